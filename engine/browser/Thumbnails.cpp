// Thumbnail geometry, the readers by file type, the old layered file's preview, and the
// thumbnail workers on the shared pool.
#include "engine/browser/Thumbnails.h"

#include "engine/core/DibImage.h"
#include "engine/core/GifFile.h"
#include "engine/core/ImageLoad.h"
#include "engine/core/PcxTgaFiles.h"
#include "engine/core/PngFile.h"
#include "engine/core/RawFile.h"
#include "engine/core/TiffFile.h"
#include "platform/archive.h"
#include "platform/jpeg.h"

#include <sys/stat.h>
#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <memory>
#include <vector>

namespace engine {

namespace {

using platform::LONG;

constexpr std::int32_t kOlderLayeredMarker = 11564;
// A preview is a small picture at the head of the file: a head larger than this, or a picture
// of more pixels, is no preview worth decoding on a thumbnail worker.
constexpr std::size_t kLargestPreviewFile = std::size_t { 256 } << 20;
constexpr std::uint64_t kLargestPreviewPixels = std::uint64_t { 64 } << 20;

bool isRegularFile(const std::string& path, std::size_t* size = nullptr)
{
    struct stat info { };
    if (::stat(path.c_str(), &info) != 0 || !S_ISREG(info.st_mode) || info.st_size < 0)
        return false;
    if (size)
        *size = std::size_t(info.st_size);
    return true;
}

// At most `limit` bytes from the head of a regular file; a file that is no regular file (a
// FIFO would block its reader) gives nothing.
bool readHead(const std::string& path, std::size_t limit, std::vector<std::uint8_t>& out)
{
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
    if (fd < 0)
        return false;
    struct stat info { };
    if (::fstat(fd, &info) != 0 || !S_ISREG(info.st_mode) || info.st_size < 0) {
        ::close(fd);
        return false;
    }
    out.resize(std::min<std::size_t>(std::size_t(info.st_size), limit));
    std::size_t filled = 0;
    while (filled < out.size()) {
        const ssize_t n = ::read(fd, out.data() + filled, out.size() - filled);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            break;
        filled += std::size_t(n);
    }
    ::close(fd);
    out.resize(filled);
    return true;
}

bool stopped(const std::atomic<std::int32_t>* cancel)
{
    return cancel && cancel->load(std::memory_order_relaxed) == 0;
}

} // namespace

platform::RECT FitThumbnailRect(int pictureWidth, int pictureHeight, int thumbnailWidth, int thumbnailHeight)
{
    const std::int64_t boxWidth = std::max(1, thumbnailWidth - 4);
    const std::int64_t boxHeight = std::max(1, thumbnailHeight - 4);
    std::int64_t w = std::max(1, pictureWidth), h = std::max(1, pictureHeight);
    if (w > boxWidth || h > boxHeight) {
        // The larger ratio wins: compare w / boxWidth with h / boxHeight without division.
        if (w * boxHeight >= h * boxWidth) {
            h = std::max<std::int64_t>(1, h * boxWidth / w);
            w = boxWidth;
        } else {
            w = std::max<std::int64_t>(1, w * boxHeight / h);
            h = boxHeight;
        }
    }
    const auto left = LONG((thumbnailWidth - w) / 2);
    const auto top = LONG((thumbnailHeight - h) / 2);
    return { left, top, LONG(left + w), LONG(top + h) };
}

platform::HGLOBAL ReadOwnFormatPreviewBytes(const std::uint8_t* data, std::size_t size)
{
    if (!data || size < 8)
        return nullptr;
    platform::CArchive ar(std::span<const std::uint8_t>(data, size));
    try {
        std::int32_t marker = 0, hasImage = 0;
        ar >> marker;
        if (marker != kOlderLayeredMarker)
            return nullptr;
        ar >> hasImage;
        if (!hasImage)
            return nullptr;
        // The image's reader checks every stored size against the bytes really there.
        platform::CObject* object = ar.ReadObject(&CDibImage::classCDibImage);
        // A reference to an earlier object is no picture of this file (none came before).
        if (!object || !ar.LastObjectWasNew())
            return nullptr;
        std::unique_ptr<CDibImage> image(static_cast<CDibImage*>(object));
        platform::HGLOBAL dib = image->Detach();
        if (!dib)
            return nullptr;
        const void* header = platform::GlobalLock(dib);
        const std::uint64_t pixels = header
            ? std::uint64_t(std::max(0, DibWidth(header))) * std::uint64_t(std::abs(std::int64_t(DibHeight(header))))
            : 0;
        platform::GlobalUnlock(dib);
        if (pixels == 0 || pixels > kLargestPreviewPixels) {
            platform::GlobalFree(dib);
            return nullptr;
        }
        return dib;
    } catch (const platform::ArchiveException&) {
        return nullptr;
    } catch (const std::bad_alloc&) {
        return nullptr;
    }
}

platform::HGLOBAL ReadOwnFormatPreview(const std::string& path)
{
    std::vector<std::uint8_t> bytes;
    if (!readHead(path, kLargestPreviewFile, bytes))
        return nullptr;
    return ReadOwnFormatPreviewBytes(bytes.data(), bytes.size());
}

platform::HGLOBAL ReadThumbnailPicture(const std::string& path, ImageFileType type,
    const std::atomic<std::int32_t>& run, int wantedWidth, int wantedHeight)
{
    platform::HGLOBAL dib = nullptr;
    switch (type) {
    case 201:
        dib = ReadBmpFile(path, nullptr, nullptr);
        break;
    case 202:
        dib = ReadGifFile(path.c_str(), nullptr, nullptr, &run, nullptr, nullptr, nullptr);
        break;
    case 203:
        dib = platform::DecodeJpegFileReduced(path, wantedWidth, wantedHeight, nullptr, nullptr);
        break;
    case 204:
        dib = LoadPhotoCdImage(path, 1);
        break;
    case 205:
        dib = ReadPcxFile(path, &run);
        break;
    case 207: {
        CTga reader;
        dib = reader.Read(path, &run);
        break;
    }
    case 208:
    case 212: {
        RawDecoderObject decoder;
        std::unique_ptr<CDibImage> image(LoadRawImageEx(decoder, path, &run, nullptr, nullptr));
        if (image)
            dib = image->Detach();
        if (!dib && type == 208 && !stopped(&run))
            dib = ReadTiffSimple(path, run);
        break;
    }
    case 209:
        dib = ReadPngThumbnail(path, nullptr, nullptr, nullptr, run);
        break;
    default:
        break;
    }
    return dib;
}

platform::HGLOBAL ReadThumbnailDib(const std::string& path, ImageFileType type, const std::atomic<std::int32_t>* cancel,
    int wantedWidth, int wantedHeight)
{
    if (stopped(cancel) || !isRegularFile(path))
        return nullptr;
    // Without a worker's run flag the read goes to its end.
    static const std::atomic<std::int32_t> running { 1 };
    platform::HGLOBAL dib = ReadThumbnailPicture(path, type, cancel ? *cancel : running, wantedWidth, wantedHeight);
    if (dib && stopped(cancel)) {
        platform::GlobalFree(dib);
        dib = nullptr;
    }
    return dib;
}

} // namespace engine

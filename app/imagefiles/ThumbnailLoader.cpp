// Thumbnail and preview loading: the reader chosen by type code, JPEGs decoded at a reduced DCT
// scale, and one filtered resize to the fitted size.
#include "app/imagefiles/ThumbnailLoader.h"

#include "app/image/CDibImage.h"
#include "app/image/DibResample.h"
#include "app/image/PackedDib.h"
#include "app/imagefiles/AviFrame.h"
#include "app/imagefiles/RawDecoder.h"
#include "app/imagefiles/PhotoCdFile.h"
#include "platform/archive.h"
#include "platform/exif.h"
#include "platform/files.h"
#include "platform/jpeg.h"
#include "platform/pathnames.h"

#include <atomic>
#include <csetjmp>
#include <cstdio>
#include <cstring>
#include <utility>
#include <vector>

#include <jerror.h>
#include <jpeglib.h>

namespace app {

namespace {

enum : FileTypeCode {
    kCodeVideo = 100,
    kCodeVka = 200,
    kCodeJpeg = 203,
    kCodeTiff = 208,
    kCodeCameraRaw = 219,
    kCodePhotoCd = 204,
};

// Pictures beyond this side are refused before any allocation.
constexpr int kMaxSide = 65500;
constexpr long kMaxDecoderMemory = 512L << 20;
// Largest picture the decoder hands out (after its DCT scaling): 192 MB of 24-bit pixels.
constexpr std::int64_t kMaxOutputPixels = std::int64_t(64) << 20;

std::atomic<ForeignPictureReader> g_foreignReader { nullptr };

bool stopped(const int* continueFlag)
{
    return continueFlag && *continueFlag == 0;
}

// --- JPEG at a reduced scale.

struct JpegError {
    jpeg_error_mgr manager;
    std::jmp_buf jump;
    bool truncated;
};

void jpegErrorExit(j_common_ptr info)
{
    std::longjmp(reinterpret_cast<JpegError*>(info->err)->jump, 1);
}

void jpegEmitMessage(j_common_ptr info, int level)
{
    // A file cut short, or whose data ends before its picture does, decodes with filling; that
    // is a made-up picture, so it is refused.
    if (level < 0 && (info->err->msg_code == JWRN_JPEG_EOF || info->err->msg_code == JWRN_HIT_MARKER))
        reinterpret_cast<JpegError*>(info->err)->truncated = true;
}

void jpegOutputMessage(j_common_ptr)
{
}

struct JpegDecoder {
    jpeg_decompress_struct info {};
    JpegError error {};
    FILE* file = nullptr;
    platform::HGLOBAL dib = nullptr;
    std::vector<std::uint8_t> line;
    bool created = false;
    ~JpegDecoder()
    {
        if (created)
            jpeg_destroy_decompress(&info);
        if (file)
            std::fclose(file);
        if (dib)
            platform::GlobalFree(dib);
    }
};

// Largest denominator of 1, 2, 4, 8 whose scaled size still reaches twice the wanted size.
unsigned scaleDenominator(unsigned width, unsigned height, int wantedWidth, int wantedHeight)
{
    if (wantedWidth <= 0 || wantedHeight <= 0)
        return 1;
    for (unsigned denominator : { 8u, 4u, 2u }) {
        const unsigned w = (width + denominator - 1) / denominator;
        const unsigned h = (height + denominator - 1) / denominator;
        if (w >= 2u * unsigned(wantedWidth) && h >= 2u * unsigned(wantedHeight))
            return denominator;
    }
    return 1;
}

} // namespace

platform::HGLOBAL ReadJpegReduced(const std::string& path, int wantedWidth, int wantedHeight, platform::SIZE* fullSize)
{
    // Everything the jump may cross lives in this object, which the jump leaves intact.
    JpegDecoder d;
    d.file = std::fopen(path.c_str(), "rb");
    if (!d.file)
        return nullptr;
    d.info.err = jpeg_std_error(&d.error.manager);
    d.error.manager.error_exit = jpegErrorExit;
    d.error.manager.emit_message = jpegEmitMessage;
    d.error.manager.output_message = jpegOutputMessage;
    if (setjmp(d.error.jump))
        return nullptr;
    jpeg_create_decompress(&d.info);
    d.created = true;
    // A small file may declare a huge progressive picture whose coefficients alone would fill
    // the memory; past this the decoder fails instead of allocating.
    d.info.mem->max_memory_to_use = kMaxDecoderMemory;
    jpeg_stdio_src(&d.info, d.file);
    jpeg_save_markers(&d.info, JPEG_APP0 + 1, 0xFFFF);
    if (jpeg_read_header(&d.info, TRUE) != JPEG_HEADER_OK)
        return nullptr;
    if (d.info.image_width == 0 || d.info.image_height == 0 || d.info.image_width > unsigned(kMaxSide)
        || d.info.image_height > unsigned(kMaxSide))
        return nullptr;
    const int orientation = platform::SavedMarkersOrientation(d.info.marker_list);
    if (fullSize) {
        *fullSize = { LONG(d.info.image_width), LONG(d.info.image_height) };
        if (platform::OrientationSwapsAxes(orientation))
            std::swap(fullSize->cx, fullSize->cy);
    }

    const bool cmyk = d.info.jpeg_color_space == JCS_CMYK || d.info.jpeg_color_space == JCS_YCCK;
    if (!cmyk && d.info.num_components != 1 && d.info.num_components != 3)
        return nullptr;
    d.info.out_color_space = cmyk ? JCS_CMYK : JCS_EXT_BGR;
    d.info.scale_num = 1;
    d.info.scale_denom = scaleDenominator(d.info.image_width, d.info.image_height, wantedWidth, wantedHeight);
    jpeg_start_decompress(&d.info);

    const int width = int(d.info.output_width);
    const int height = int(d.info.output_height);
    if (std::int64_t(width) * height > kMaxOutputPixels)
        return nullptr;
    // Each row is decoded into a line of its own first, so that a file whose data ends in its
    // first row is refused before the picture's memory is taken.
    d.line.resize(std::size_t(width) * (cmyk ? 4 : 3));
    JSAMPROW line = d.line.data();
    if (jpeg_read_scanlines(&d.info, &line, 1) != 1 || d.error.truncated)
        return nullptr;
    d.dib = CreateDib(width, height, 24);
    if (!d.dib)
        return nullptr;
    auto* block = static_cast<std::uint8_t*>(platform::GlobalLock(d.dib));
    std::uint8_t* bits = DibBitsAddress(block);
    const std::int64_t rowBytes = platform::DibRowBytes(width, 24);
    for (int y = 0;;) {
        // DIB rows are stored bottom-up.
        std::uint8_t* row = bits + rowBytes * (height - 1 - y);
        if (cmyk) {
            // Adobe writes CMYK inverted: each stored value is 255 minus the ink.
            for (int x = 0; x < width; ++x) {
                const unsigned k = line[4 * x + 3];
                row[3 * x + 0] = std::uint8_t((line[4 * x + 2] * k + 127) / 255);
                row[3 * x + 1] = std::uint8_t((line[4 * x + 1] * k + 127) / 255);
                row[3 * x + 2] = std::uint8_t((line[4 * x + 0] * k + 127) / 255);
            }
        } else {
            std::memcpy(row, line, std::size_t(width) * 3);
        }
        if (++y == height || jpeg_read_scanlines(&d.info, &line, 1) != 1 || d.error.truncated)
            break;
    }
    platform::GlobalUnlock(d.dib);
    if (d.error.truncated || d.info.output_scanline < d.info.output_height)
        return nullptr;
    jpeg_finish_decompress(&d.info);
    if (d.error.truncated)
        return nullptr;
    platform::HGLOBAL result = d.dib;
    d.dib = nullptr;
    return TurnDibUpright(result, orientation);
}

platform::SIZE FitSizeToLimit(int width, int height, int limitWidth, int limitHeight)
{
    if (width <= limitWidth && height <= limitHeight)
        return { width, height };
    // The ratios are kept in single precision, which decides the last pixel (640 by 480 fits
    // 182 by 182 as 181 by 136).
    const float heightRatio = float(height) / float(limitHeight);
    const float widthRatio = float(width) / float(limitWidth);
    const float ratio = heightRatio < widthRatio ? widthRatio : heightRatio;
    return { LONG(double(width) / double(ratio)), LONG(double(height) / double(ratio)) };
}

platform::SIZE FitSizeToBox(int width, int height, int boxWidth, int boxHeight)
{
    return FitSizeToLimit(width, height, boxWidth - 2 * kThumbnailMargin, boxHeight - 2 * kThumbnailMargin);
}

platform::SIZE FitSizeToThumbnail(int width, int height)
{
    return FitSizeToBox(width, height, kThumbnailBox, kThumbnailBox);
}

void SetForeignPictureReader(ForeignPictureReader reader)
{
    g_foreignReader.store(reader);
}

std::unique_ptr<CDibImage> ReadLayeredPicture(platform::CArchive& ar)
{
    std::int32_t marker = 0, hasImage = 0;
    ar >> marker;
    if (marker != kLayeredFileMarker)
        throw platform::ArchiveException(platform::ArchiveException::generic, "not a layered photo file");
    ar >> hasImage;
    if (!hasImage)
        return nullptr;
    platform::CObject* object = ar.ReadObject(&CDibImage::classCDibImage);
    // A reference to an object read before is no picture of this file (and none was read before).
    if (!object || !ar.LastObjectWasNew())
        throw platform::ArchiveException(platform::ArchiveException::badClass, "no picture in the file");
    return std::unique_ptr<CDibImage>(static_cast<CDibImage*>(object));
}

std::unique_ptr<CDibImage> ReadVkaArchiveImage(const std::string& path)
{
    const auto bytes = platform::ReadFileBytes(path);
    if (!bytes)
        return nullptr;
    platform::CArchive ar(
        std::span<const std::uint8_t>(reinterpret_cast<const std::uint8_t*>(bytes->data()), bytes->size()));
    try {
        return ReadLayeredPicture(ar);
    } catch (const platform::ArchiveException&) {
        return nullptr;
    }
}

namespace {

// The picture as a packed DIB by type code; `fullSize` gets the picture's own size, which for a
// JPEG is larger than the reduced DIB. For a camera raw file the DIB is the stored thumbnail and
// `cameraSize` gets the size of the camera's picture.
platform::HGLOBAL readPicture(const std::string& path, FileTypeCode type, platform::SIZE wanted,
    platform::SIZE& fullSize, const int* continueFlag = nullptr, platform::SIZE* cameraSize = nullptr)
{
    platform::HGLOBAL dib = nullptr;
    if (type == kCodeCameraRaw || type == kCodeTiff) {
        // A camera file's own thumbnail.
        RawDecoder decoder;
        platform::SIZE rawSize {};
        std::unique_ptr<CDibImage> thumbnail(LoadRawThumbnail(decoder, path, continueFlag, &rawSize, nullptr));
        if (thumbnail)
            dib = thumbnail->Detach();
        if (dib) {
            fullSize = { DibHandleWidth(dib), DibHandleHeight(dib) };
            if (cameraSize && type == kCodeCameraRaw)
                *cameraSize = rawSize;
        }
        if (dib || type == kCodeCameraRaw || stopped(continueFlag))
            return dib;
    }
    switch (type) {
    case kCodeVka:
        if (auto image = ReadVkaArchiveImage(path))
            dib = image->Detach();
        break;
    case kCodeJpeg:
        // A JPEG that our decoder refuses is broken; another reader would only make up the rest.
        return ReadJpegReduced(path, wanted.cx, wanted.cy, &fullSize);
    case kCodeVideo:
        dib = LoadAviFirstFrame(path);
        break;
    case kCodePhotoCd:
        // The smallest size: a thumbnail asks the user for nothing.
        dib = LoadPhotoCd(path, 0);
        break;
    default: {
        CDibImage image;
        if (image.LoadFile(path, type, 1))
            dib = image.Detach();
        break;
    }
    }
    if (!dib)
        if (ForeignPictureReader reader = g_foreignReader.load())
            dib = reader(path);
    if (dib)
        fullSize = { DibHandleWidth(dib), DibHandleHeight(dib) };
    return dib;
}

// The DIB brought to the size, or the DIB itself when it has it already; the source is consumed.
platform::HGLOBAL fitDib(platform::HGLOBAL dib, platform::SIZE size)
{
    if (DibHandleWidth(dib) == size.cx && DibHandleHeight(dib) == size.cy)
        return dib;
    platform::HGLOBAL resized = ResizeDib(dib, size.cx, size.cy, RESIZE_FILTERED);
    platform::GlobalFree(dib);
    return resized;
}

} // namespace

platform::HGLOBAL CreateThumbnailImage(const std::string& path, const int* continueFlag, FileTypeCode type,
    platform::SIZE* fullSize, platform::SIZE* thumbnailSize)
{
    if (stopped(continueFlag))
        return nullptr;
    const int limit = kThumbnailBox - 2 * kThumbnailMargin;
    platform::SIZE full {}, camera {};
    platform::HGLOBAL dib = readPicture(path, type, { limit, limit }, full, continueFlag, &camera);
    if (!dib)
        return nullptr;
    if (stopped(continueFlag) || full.cx <= 0 || full.cy <= 0) {
        platform::GlobalFree(dib);
        return nullptr;
    }
    const platform::SIZE fitted = FitSizeToThumbnail(full.cx, full.cy);
    if (fitted.cx < 1 || fitted.cy < 1) {
        platform::GlobalFree(dib);
        return nullptr;
    }
    dib = fitDib(dib, fitted);
    if (!dib)
        return nullptr;
    // The list shows a camera file at the size of the camera's picture, not of its preview.
    if (fullSize)
        *fullSize = camera.cx > 0 ? camera : full;
    if (thumbnailSize)
        *thumbnailSize = fitted;
    return dib;
}

platform::HGLOBAL LoadImageAsBitmap(const std::string& path, FileTypeCode type, platform::SIZE* wantedSize)
{
    platform::SIZE full {};
    platform::HGLOBAL dib = nullptr;
    switch (type) {
    case kCodeVka:
    case kCodeVideo:
        dib = readPicture(path, type, {}, full);
        break;
    default:
        if (ForeignPictureReader reader = g_foreignReader.load())
            dib = reader(path);
        if (dib)
            full = { DibHandleWidth(dib), DibHandleHeight(dib) };
        break;
    }
    if (!dib)
        return nullptr;
    if (wantedSize && (wantedSize->cx != 0 || wantedSize->cy != 0)) {
        const platform::SIZE fitted = FitSizeToLimit(full.cx, full.cy, wantedSize->cx, wantedSize->cy);
        if (fitted.cx < 1 || fitted.cy < 1) {
            platform::GlobalFree(dib);
            return nullptr;
        }
        *wantedSize = fitted;
        dib = fitDib(dib, fitted);
    }
    return dib;
}

void SplitFolderAndName(std::string* folder, std::string* name, const std::string& path)
{
    const auto slash = path.rfind('/');
    if (name)
        *name = slash == std::string::npos ? path : path.substr(slash + 1);
    if (folder)
        *folder = slash == std::string::npos ? std::string() : path.substr(0, slash + 1);
}

std::string FindExtension(const std::string& path)
{
    return platform::GetFileExtension(path);
}

} // namespace app

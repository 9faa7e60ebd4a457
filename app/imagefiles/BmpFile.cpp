// BMP reader and writer.
#include "app/imagefiles/BmpFile.h"

#include "app/base/AppGlobals.h"
#include "app/image/ImageDocument.h"
#include "app/image/PackedDib.h"
#include "platform/files.h"
#include "platform/gdi.h"
#include "platform/runlength.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <memory>
#include <utility>

namespace app {

namespace {

using platform::BITMAPFILEHEADER;
using platform::BITMAPINFOHEADER;

// Larger pictures are refused before anything is allocated for them.
constexpr std::int64_t kMaxDimension = 1 << 17;
constexpr std::int64_t kMaxPixels = std::int64_t { 1 } << 28;

struct FileCloser {
    void operator()(std::FILE* f) const { std::fclose(f); }
};
using FilePtr = std::unique_ptr<std::FILE, FileCloser>;

struct HandleFreer {
    void operator()(platform::GlobalBlock* h) const { FreeGlobalHandle(h); }
};
using HandlePtr = std::unique_ptr<platform::GlobalBlock, HandleFreer>;

bool IsSupportedLayout(const BITMAPINFOHEADER& h)
{
    switch (h.biCompression) {
    case platform::BI_RGB:
        return h.biBitCount == 1 || h.biBitCount == 4 || h.biBitCount == 8 || h.biBitCount == 16 || h.biBitCount == 24
            || h.biBitCount == 32;
    case platform::BI_RLE8:
        return h.biBitCount == 8 && h.biHeight > 0; // compressed rows are always bottom-up
    case platform::BI_RLE4:
        return h.biBitCount == 4 && h.biHeight > 0;
    case platform::BI_BITFIELDS:
        return h.biBitCount == 16 || h.biBitCount == 32;
    default:
        return false;
    }
}

bool IsCompressed(std::uint32_t compression)
{
    return compression == platform::BI_RLE8 || compression == platform::BI_RLE4;
}

// The rows of a top-down DIB, reversed in place so that the bottom row comes first.
void ReverseRows(std::uint8_t* bits, std::int64_t rowBytes, std::int64_t height)
{
    for (std::int64_t top = 0, bottom = height - 1; top < bottom; ++top, --bottom)
        std::swap_ranges(bits + top * rowBytes, bits + (top + 1) * rowBytes, bits + bottom * rowBytes);
}

std::int64_t FileLength(std::FILE* file)
{
    if (std::fseek(file, 0, SEEK_END) != 0)
        return -1;
    long length = std::ftell(file);
    std::rewind(file);
    return length;
}

} // namespace

platform::HGLOBAL ReadBmpFile(const std::string& path, std::uint32_t* compression, std::uint32_t* bitCount)
{
    FilePtr file(std::fopen(path.c_str(), "rb"));
    if (!file)
        return nullptr;
    std::int64_t fileLength = FileLength(file.get());
    if (fileLength < 0)
        return nullptr;

    // The pixel-data offset of the file header, when there is one.
    std::int64_t pixelOffset = -1;
    BITMAPFILEHEADER fileHeader {};
    if (std::fread(&fileHeader, sizeof fileHeader, 1, file.get()) == 1
        && fileHeader.bfType == platform::kBitmapFileType)
        pixelOffset = fileHeader.bfOffBits;
    std::rewind(file.get());

    HandlePtr dib(ReadDibHeader(file.get()));
    if (!dib)
        return nullptr;
    BITMAPINFOHEADER header {};
    std::int64_t tableBytes = 0;
    {
        platform::GlobalLockGuard lock(dib.get());
        if (!lock)
            return nullptr;
        std::memcpy(&header, lock.data(), sizeof header);
        tableBytes = DibColorTableSize(lock.data());
    }
    if (!IsSupportedLayout(header) || header.biWidth <= 0 || header.biHeight == 0)
        return nullptr;
    std::int64_t width = header.biWidth;
    std::int64_t height = header.biHeight < 0 ? -std::int64_t { header.biHeight } : header.biHeight;
    if (width > kMaxDimension || height > kMaxDimension || width * height > kMaxPixels)
        return nullptr;

    long afterTable = std::ftell(file.get());
    if (afterTable < 0)
        return nullptr;
    std::int64_t rowBytes = platform::DibRowBytes(width, header.biBitCount);
    std::int64_t imageSize = header.biSizeImage;
    if (IsCompressed(header.biCompression)) {
        if (imageSize <= 0)
            return nullptr;
    } else {
        // Rows are addressed by their real length, whatever the field says (some writers count
        // the bit-field masks into it, others leave it 0).
        imageSize = rowBytes * height;
    }

    // Pixels start at the file header's offset when it leaves a gap after the colour table and
    // still holds the whole image; otherwise right after the colour table.
    std::int64_t dataStart = afterTable;
    if (pixelOffset > afterTable && pixelOffset + imageSize <= fileLength)
        dataStart = pixelOffset;
    if (dataStart + imageSize > fileLength)
        return nullptr; // the header promises more than the file holds
    // Run-length data ends at its own end-of-bitmap code, and some writers store a size field
    // smaller than the data: the rest of the file is taken, so no row is cut off. Sound data never
    // needs more than a two-byte run for each pixel of the padded row (some writers code the
    // padding too) and an end of line for each row.
    if (IsCompressed(header.biCompression)) {
        std::int64_t mostNeeded = (4 * rowBytes + 2) * height + 2;
        imageSize = std::min(fileLength - dataStart, std::max(imageSize, mostNeeded));
    }
    if (std::fseek(file.get(), static_cast<long>(dataStart), SEEK_SET) != 0)
        return nullptr;

    std::int64_t headerBytes = header.biSize + tableBytes;
    if (!platform::GlobalReAlloc(dib.get(), static_cast<std::size_t>(headerBytes + imageSize),
            platform::GMEM_MOVEABLE | platform::GMEM_ZEROINIT))
        return nullptr;
    {
        platform::GlobalLockGuard lock(dib.get());
        if (!lock)
            return nullptr;
        auto* info = static_cast<BITMAPINFOHEADER*>(lock.data());
        std::uint8_t* bits = lock.bytes() + headerBytes;
        if (std::fread(bits, 1, static_cast<std::size_t>(imageSize), file.get()) != static_cast<std::size_t>(imageSize))
            return nullptr;
        info->biSizeImage = static_cast<std::uint32_t>(imageSize);
        // A cut run-length file would show its missing rows as colour 0 wherever it is decoded.
        if (IsCompressed(header.biCompression)
            && !platform::DecodeRle(bits, static_cast<std::size_t>(imageSize),
                header.biCompression == platform::BI_RLE4, header.biWidth, static_cast<int>(height), nullptr))
            return nullptr;
        if (info->biHeight < 0) {
            info->biHeight = static_cast<std::int32_t>(height);
            ReverseRows(bits, rowBytes, height);
        }
        if (!IsDibBlockSound(lock.data(), platform::GlobalSize(dib.get())))
            return nullptr;
    }
    if (compression)
        *compression = header.biCompression;
    if (bitCount)
        *bitCount = header.biBitCount;
    return dib.release();
}

int WriteBmpFile(platform::HGLOBAL dib, const std::string& path, ImageDocument* document)
{
    if (!dib || !IsDibHandleSound(dib))
        return 0;
    platform::GlobalLockGuard lock(dib);
    if (!lock)
        return 0;
    auto* info = static_cast<BITMAPINFOHEADER*>(lock.data());
    bool core = info->biSize == sizeof(platform::BITMAPCOREHEADER);

    if (!core && document && document->m_resolutionX != ReadAppGlobalBlock().defaultResolutionX) {
        auto pelsPerMetre = static_cast<std::int32_t>(document->m_resolutionX * 100 / 2.54);
        info->biXPelsPerMeter = pelsPerMetre;
        info->biYPelsPerMeter = pelsPerMetre;
    }

    std::int64_t headerBytes = info->biSize + DibColorTableSize(info);
    std::int64_t imageSize = !core && IsCompressed(info->biCompression)
        ? std::int64_t { info->biSizeImage }
        : DibRowLength(info) * (DibHeight(info) < 0 ? -std::int64_t { DibHeight(info) } : DibHeight(info));
    std::int64_t dibBytes = headerBytes + imageSize;

    BITMAPFILEHEADER fileHeader {};
    fileHeader.bfType = platform::kBitmapFileType;
    fileHeader.bfSize = static_cast<std::uint32_t>(dibBytes + sizeof fileHeader);
    fileHeader.bfOffBits = static_cast<std::uint32_t>(sizeof fileHeader + headerBytes);

    std::string bytes;
    bytes.reserve(static_cast<std::size_t>(dibBytes) + sizeof fileHeader);
    bytes.append(reinterpret_cast<const char*>(&fileHeader), sizeof fileHeader);
    bytes.append(reinterpret_cast<const char*>(lock.bytes()), static_cast<std::size_t>(dibBytes));
    return platform::WriteFileReplacing(path, bytes) ? 1 : 0;
}

} // namespace app

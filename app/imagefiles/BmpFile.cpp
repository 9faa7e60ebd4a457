// BMP reader and writer.
#include "app/imagefiles/BmpFile.h"

#include "app/base/AppGlobals.h"
#include "app/image/ImageDocument.h"
#include "app/image/PackedDib.h"
#include "platform/bmp.h"
#include "platform/density.h"
#include "platform/files.h"
#include "platform/gdi.h"

#include <string>

namespace app {

namespace {

using platform::BITMAPFILEHEADER;
using platform::BITMAPINFOHEADER;

bool IsCompressed(std::uint32_t compression)
{
    return compression == platform::BI_RLE8 || compression == platform::BI_RLE4;
}

} // namespace

platform::HGLOBAL ReadBmpFile(const std::string& path, std::uint32_t* compression, std::uint32_t* bitCount)
{
    return platform::ReadBmpPicture(path, compression, bitCount);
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
        const std::int32_t pelsPerMetre = platform::PixelsPerMetreFromDpi(document->m_resolutionX);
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

// Packed-DIB basics of the shared format codecs.
#include "platform/codecdib.h"

#include "platform/saveformats.h"

#include <cstring>

namespace platform {

namespace {

bool KnownDepth(int bits)
{
    return bits == 1 || bits == 4 || bits == 8 || bits == 24;
}

} // namespace

HGLOBAL NewCodecDib(int width, int height, int bits, bool zeroFill)
{
    if (width <= 0 || height <= 0 || width > 0xFFFF || height > 0xFFFF || !KnownDepth(bits))
        return nullptr;
    // 8 bits give 256 entries and 1 bit gives 2; a 24-bit picture has no table, so its rows follow
    // the header directly.
    const std::size_t colours = bits <= 8 ? std::size_t(1) << bits : 0;
    const std::size_t rows = static_cast<std::size_t>(DibRowBytes(width, bits)) * std::size_t(height);
    const std::size_t headerBytes = sizeof(BITMAPINFOHEADER) + colours * sizeof(RGBQUAD);
    HGLOBAL dib = GlobalAlloc(zeroFill ? GHND : (GMEM_MOVEABLE | GMEM_NOZEROFILL), headerBytes + rows);
    if (!dib)
        return nullptr;
    GlobalLockGuard lock(dib);
    if (!lock) {
        GlobalFree(dib);
        return nullptr;
    }
    // Without zero fill the header and table are still cleared, and so is each row's tail past its
    // last pixel byte: writers fill the pixels only.
    std::memset(lock.data(), 0, headerBytes);
    if (!zeroFill) {
        const std::size_t stride = static_cast<std::size_t>(DibRowBytes(width, bits));
        // Rounds down, so a last byte that is only partly used is cleared too: 10 pixels at 1 bit
        // give 1 used byte of a 4-byte row, and bytes 1 to 3 are zeroed, including the one that
        // holds the last two pixels.
        const std::size_t used = (std::size_t(width) * bits) / 8;
        if (used < stride)
            for (int y = 0; y < height; ++y)
                std::memset(lock.bytes() + headerBytes + stride * std::size_t(y) + used, 0, stride - used);
    }
    auto* header = static_cast<BITMAPINFOHEADER*>(lock.data());
    header->biSize = sizeof(BITMAPINFOHEADER);
    header->biWidth = width;
    header->biHeight = height;
    header->biPlanes = 1;
    header->biBitCount = static_cast<WORD>(bits);
    header->biCompression = BI_RGB;
    header->biSizeImage = static_cast<DWORD>(rows);
    return dib;
}

// Rows are stored bottom-up, so y = 0 lies height - 1 strides past the colour table. Neither y nor
// the header is checked here, and a negative height would give a wrong address; IsPlainCodecDib
// tests the header beforehand.
const std::uint8_t* CodecDibRow(const void* header, int y)
{
    const auto* h = static_cast<const BITMAPINFOHEADER*>(header);
    const std::size_t stride = static_cast<std::size_t>(DibRowBytes(h->biWidth, h->biBitCount));
    const std::uint8_t* bits = static_cast<const std::uint8_t*>(header) + h->biSize + CodecDibColors(header) * 4;
    return bits + stride * std::size_t(h->biHeight - 1 - y);
}

std::uint8_t* CodecDibRow(void* header, int y)
{
    return const_cast<std::uint8_t*>(CodecDibRow(static_cast<const void*>(header), y));
}

unsigned CodecDibColors(const void* header)
{
    const auto* h = static_cast<const BITMAPINFOHEADER*>(header);
    if (h->biBitCount > 8)
        return 0;
    const unsigned full = 1u << h->biBitCount;
    // A count of 0 means the full table, and a larger count is cut to it. A smaller one is kept
    // and moves the rows forward: 16 entries at 8 bits put them 64 bytes after the header, not
    // 1024.
    return h->biClrUsed == 0 || h->biClrUsed > full ? full : h->biClrUsed;
}

// The size test comes first because the header fields can only be read once the block is known to
// hold 40 bytes. A block longer than needed passes.
bool IsPlainCodecDib(const void* block, std::size_t size)
{
    if (!block || size < sizeof(BITMAPINFOHEADER))
        return false;
    const auto* h = static_cast<const BITMAPINFOHEADER*>(block);
    if (h->biSize != sizeof(BITMAPINFOHEADER) || h->biCompression != BI_RGB || !KnownDepth(h->biBitCount)
        || h->biWidth <= 0 || h->biHeight <= 0 || h->biWidth > 0xFFFF || h->biHeight > 0xFFFF)
        return false;
    // Summed in 64 bits: 65535 by 65535 pixels at 24 bits need about 12.9 billion bytes, which
    // would wrap in 32 bits and pass as a small block.
    const std::uint64_t need = sizeof(BITMAPINFOHEADER) + std::uint64_t(CodecDibColors(block)) * 4
        + std::uint64_t(DibRowBytes(h->biWidth, h->biBitCount)) * std::uint64_t(h->biHeight);
    return need <= size;
}

// A depth of 0 asks to keep the source's depth and is replaced by it once the compression fits: 0
// with BI_RLE8 becomes 8 for an 8-bit source, but is refused and stays 0 for a 24-bit one. With a
// depth given, sourceDepth plays no part.
bool ConversionTargetAllowed(int sourceDepth, DWORD compression, int& depth)
{
    if (depth == 0) {
        if (!(compression == BI_RGB || (compression == BI_RLE4 && sourceDepth == 4)
                || (compression == BI_RLE8 && sourceDepth == 8)))
            return false;
        depth = sourceDepth;
    }
    switch (depth) {
    case 1:
    case 24:
        return compression == BI_RGB;
    case 4:
        return compression == BI_RGB || compression == BI_RLE4;
    case 8:
        return compression == BI_RGB || compression == BI_RLE8;
    case 16:
    case 32:
        return compression == BI_RGB || compression == BI_BITFIELDS;
    default:
        return false;
    }
}

} // namespace platform

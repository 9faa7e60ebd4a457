// BMP reading shared by both programs.
#include "platform/bmp.h"

#include "platform/codecdib.h"
#include "platform/gdi.h"
#include "platform/runlength.h"

#include <algorithm>
#include <cstring>
#include <memory>
#include <utility>

namespace platform {

namespace {

constexpr DWORD kCoreHeaderSize = sizeof(BITMAPCOREHEADER);
constexpr DWORD kInfoHeaderSize = sizeof(BITMAPINFOHEADER);
constexpr DWORD kV5HeaderSize = 124;

// Larger pictures are refused before anything is allocated for them.
constexpr std::int64_t kMaxDimension = 1 << 17;

// Information headers come in five lengths: the plain 40 bytes, 52 and 56 with the colour masks
// (and the alpha mask) inside the header, 108 with colour space fields and 124 with a profile.
// Every one shares the first 40 bytes, and the masks sit at byte 40 in all but the plain one.
bool IsInfoHeaderSize(DWORD size)
{
    return size == kInfoHeaderSize || size == 52 || size == 56 || size == sizeof(BITMAPV4HEADER)
        || size == kV5HeaderSize;
}

// A 124-byte header may name a colour profile by its place behind the header; that place is not
// part of the block, so the header stops pointing at it.
void DropProfileReference(std::uint8_t* header)
{
    constexpr std::size_t kCsTypeOffset = 56, kProfileDataOffset = 112;
    constexpr DWORD kProfileLinked = 0x4C494E4B, kProfileEmbedded = 0x4D424544, kSrgb = 0x73524742;
    DWORD csType;
    std::memcpy(&csType, header + kCsTypeOffset, sizeof csType);
    if (csType == kProfileLinked || csType == kProfileEmbedded)
        std::memcpy(header + kCsTypeOffset, &kSrgb, sizeof kSrgb);
    std::memset(header + kProfileDataOffset, 0, 2 * sizeof(DWORD)); // offset and size
}

DWORD ColorsForDepth(int bitCount) { return bitCount == 1 ? 2 : bitCount == 4 ? 16 : bitCount == 8 ? 256 : 0; }

struct FileCloser {
    void operator()(std::FILE* f) const { std::fclose(f); }
};
using FilePtr = std::unique_ptr<std::FILE, FileCloser>;

struct BlockFreer {
    void operator()(GlobalBlock* h) const { GlobalFree(h); }
};
using BlockPtr = std::unique_ptr<GlobalBlock, BlockFreer>;

bool IsSupportedLayout(const BITMAPINFOHEADER& h)
{
    switch (h.biCompression) {
    case BI_RGB:
        return h.biBitCount == 1 || h.biBitCount == 4 || h.biBitCount == 8 || h.biBitCount == 16 || h.biBitCount == 24
            || h.biBitCount == 32;
    case BI_RLE8:
        return h.biBitCount == 8 && h.biHeight > 0; // compressed rows are always bottom-up
    case BI_RLE4:
        return h.biBitCount == 4 && h.biHeight > 0;
    case BI_BITFIELDS:
        return h.biBitCount == 16 || h.biBitCount == 32;
    default:
        return false;
    }
}

bool IsCompressed(std::uint32_t compression) { return compression == BI_RLE8 || compression == BI_RLE4; }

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

HGLOBAL ReadPackedDibHeader(std::FILE* file)
{
    if (!file)
        return nullptr;
    long start = std::ftell(file);
    if (start < 0)
        return nullptr;
    std::uint8_t fileHeader[sizeof(BITMAPFILEHEADER)];
    if (std::fread(fileHeader, 1, sizeof fileHeader, file) != sizeof fileHeader)
        return nullptr;
    if (fileHeader[0] != 'B' || fileHeader[1] != 'M') {
        if (std::fseek(file, start, SEEK_SET) != 0)
            return nullptr;
    }
    BITMAPINFOHEADER header {};
    if (std::fread(&header, 1, sizeof header, file) != sizeof header)
        return nullptr;
    DWORD hsize = header.biSize;
    bool coreFile = hsize == kCoreHeaderSize;
    if (coreFile) {
        BITMAPCOREHEADER c;
        std::memcpy(&c, &header, sizeof c);
        header = BITMAPINFOHEADER {};
        header.biSize = kInfoHeaderSize;
        header.biWidth = c.bcWidth;
        header.biHeight = c.bcHeight;
        header.biPlanes = c.bcPlanes;
        header.biBitCount = c.bcBitCount;
        header.biClrUsed = header.biClrImportant = ColorsForDepth(c.bcBitCount);
        if (std::fseek(file, -static_cast<long>(kInfoHeaderSize - kCoreHeaderSize), SEEK_CUR) != 0)
            return nullptr;
    } else if (!IsInfoHeaderSize(hsize)) {
        return nullptr;
    }
    if (header.biSizeImage == 0) {
        std::int64_t height = header.biHeight < 0 ? -std::int64_t(header.biHeight) : header.biHeight;
        std::int64_t rowBytes = DibRowBytes(header.biWidth, header.biBitCount);
        // Checked before multiplying: a wild width, depth and height overflow the product.
        if (rowBytes < 0 || (height != 0 && rowBytes > 0xFFFFFFFFll / height))
            return nullptr;
        header.biSizeImage = static_cast<DWORD>(rowBytes * height);
    }
    if (header.biClrUsed == 0)
        header.biClrUsed = ColorsForDepth(header.biBitCount);
    // A table never needs more than 256 entries; a larger count is a damaged or hostile file.
    if (header.biClrUsed > 256)
        return nullptr;
    DWORD colors = header.biClrUsed;
    DWORD blockHeaderSize = coreFile ? kInfoHeaderSize : hsize;
    std::size_t blockSize = blockHeaderSize + colors * sizeof(RGBQUAD) + 3 * sizeof(DWORD);
    HGLOBAL block = GlobalAlloc(GPTR, blockSize);
    if (!block)
        return nullptr;
    bool ok = true;
    {
        GlobalLockGuard lock(block);
        std::uint8_t* p = lock.bytes();
        std::memcpy(p, &header, sizeof header);
        std::size_t tableOffset = blockHeaderSize;
        if (hsize > kInfoHeaderSize) {
            const std::size_t rest = hsize - kInfoHeaderSize;
            ok = std::fread(p + kInfoHeaderSize, 1, rest, file) == rest;
            if (ok && hsize == kV5HeaderSize)
                DropProfileReference(p);
        } else if (header.biCompression == BI_BITFIELDS) {
            ok = std::fread(p + kInfoHeaderSize, 1, 3 * sizeof(DWORD), file) == 3 * sizeof(DWORD);
            tableOffset += 3 * sizeof(DWORD);
        }
        if (ok && colors) {
            std::uint8_t* table = p + tableOffset;
            if (coreFile) {
                ok = std::fread(table, 1, colors * sizeof(RGBTRIPLE), file) == colors * sizeof(RGBTRIPLE);
                // Widen in place from the last entry backwards so no triple is overwritten early.
                for (DWORD i = colors; ok && i-- > 0;) {
                    RGBTRIPLE t;
                    std::memcpy(&t, table + i * sizeof(RGBTRIPLE), sizeof t);
                    RGBQUAD q { t.rgbtBlue, t.rgbtGreen, t.rgbtRed, 0 };
                    std::memcpy(table + i * sizeof(RGBQUAD), &q, sizeof q);
                }
            } else {
                ok = std::fread(table, 1, colors * sizeof(RGBQUAD), file) == colors * sizeof(RGBQUAD);
            }
        }
    }
    if (!ok) {
        GlobalFree(block);
        return nullptr;
    }
    return block;
}

HGLOBAL ReadBmpPicture(const std::string& path, std::uint32_t* compression, std::uint32_t* bitCount)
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
    if (std::fread(&fileHeader, sizeof fileHeader, 1, file.get()) == 1 && fileHeader.bfType == kBitmapFileType)
        pixelOffset = fileHeader.bfOffBits;
    std::rewind(file.get());

    BlockPtr dib(ReadPackedDibHeader(file.get()));
    if (!dib)
        return nullptr;
    BITMAPINFOHEADER header {};
    std::int64_t tableBytes = 0;
    {
        GlobalLockGuard lock(dib.get());
        if (!lock)
            return nullptr;
        std::memcpy(&header, lock.data(), sizeof header);
        tableBytes = std::int64_t { header.biClrUsed } * 4;
        if (header.biSize == kInfoHeaderSize && header.biCompression == BI_BITFIELDS)
            tableBytes += 3 * sizeof(DWORD);
    }
    if (!IsSupportedLayout(header) || header.biWidth <= 0 || header.biHeight == 0)
        return nullptr;
    std::int64_t width = header.biWidth;
    std::int64_t height = header.biHeight < 0 ? -std::int64_t { header.biHeight } : header.biHeight;
    if (width > kMaxDimension || height > kMaxDimension || width * height > kMaxPicturePixels)
        return nullptr;

    long afterTable = std::ftell(file.get());
    if (afterTable < 0)
        return nullptr;
    std::int64_t rowBytes = DibRowBytes(width, header.biBitCount);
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
    if (!GlobalReAlloc(dib.get(), static_cast<std::size_t>(headerBytes + imageSize), GMEM_MOVEABLE | GMEM_ZEROINIT))
        return nullptr;
    {
        GlobalLockGuard lock(dib.get());
        if (!lock)
            return nullptr;
        auto* info = static_cast<BITMAPINFOHEADER*>(lock.data());
        std::uint8_t* bits = lock.bytes() + headerBytes;
        if (std::fread(bits, 1, static_cast<std::size_t>(imageSize), file.get()) != static_cast<std::size_t>(imageSize))
            return nullptr;
        info->biSizeImage = static_cast<std::uint32_t>(imageSize);
        // A cut run-length file would show its missing rows as colour 0 wherever it is decoded.
        if (IsCompressed(header.biCompression)
            && !DecodeRle(bits, static_cast<std::size_t>(imageSize), header.biCompression == BI_RLE4, header.biWidth,
                static_cast<int>(height), nullptr))
            return nullptr;
        if (info->biHeight < 0) {
            info->biHeight = static_cast<std::int32_t>(height);
            ReverseRows(bits, rowBytes, height);
        }
    }
    if (compression)
        *compression = header.biCompression;
    if (bitCount)
        *bitCount = header.biBitCount;
    return dib.release();
}

namespace {

constexpr std::size_t kProfileDataField = 112;

template <typename T> T fieldAt(const void* header, std::size_t offset)
{
    T value;
    std::memcpy(&value, static_cast<const std::uint8_t*>(header) + offset, sizeof value);
    return value;
}

// The header's size and its colour table's bytes (with the three masks a plain 40-byte header
// keeps behind it): what stands before the rows unless a profile does too. Size 0 when the
// header's form is not known.
struct HeadBytes {
    DWORD size = 0;
    std::int64_t table = 0;
};
HeadBytes headBytes(const void* header)
{
    HeadBytes head { BmpHeaderKnownSize(header), 0 };
    if (head.size == kCoreHeaderSize) {
        const BITMAPCOREHEADER core = fieldAt<BITMAPCOREHEADER>(header, 0);
        head.table = core.bcBitCount <= 8 ? std::int64_t { 3 } << core.bcBitCount : 0;
    } else if (head.size != 0) {
        const BITMAPINFOHEADER info = fieldAt<BITMAPINFOHEADER>(header, 0);
        if (info.biClrUsed != 0)
            head.table = std::int64_t { info.biClrUsed } * 4;
        else if (info.biBitCount <= 8)
            head.table = std::int64_t { 4 } << info.biBitCount;
        if (head.size == kInfoHeaderSize && info.biCompression == BI_BITFIELDS)
            head.table += 3 * sizeof(DWORD);
    }
    return head;
}

// What a file header can state: the packed DIB and the 14 bytes before it within 32 bits.
DWORD asFileSize(std::int64_t bytes)
{
    return bytes > 0 && bytes <= std::int64_t { UINT32_MAX } - std::int64_t { sizeof(BITMAPFILEHEADER) }
        ? static_cast<DWORD>(bytes)
        : 0;
}

} // namespace

DWORD BmpHeaderKnownSize(const void* header)
{
    const DWORD size = fieldAt<DWORD>(header, 0);
    return size == kCoreHeaderSize || size == kInfoHeaderSize || size == sizeof(BITMAPV4HEADER)
            || size == kV5HeaderSize
        ? size
        : 0;
}

DWORD BmpBitsOffset(const void* header)
{
    const HeadBytes head = headBytes(header);
    if (head.size == 0)
        return 0;
    std::int64_t offset = head.size + head.table;
    if (head.size == kV5HeaderSize && offset >= fieldAt<DWORD>(header, kProfileDataField))
        offset += fieldAt<DWORD>(header, kProfileDataField + 4);
    return asFileSize(offset);
}

DWORD BmpImageSize(const void* header)
{
    const HeadBytes head = headBytes(header);
    if (head.size == 0)
        return 0;
    std::int64_t bytes = head.size + head.table;
    if (head.size == kCoreHeaderSize) {
        const BITMAPCOREHEADER core = fieldAt<BITMAPCOREHEADER>(header, 0);
        return asFileSize(bytes + DibRowBytes(core.bcWidth, core.bcBitCount) * core.bcHeight);
    }
    const BITMAPINFOHEADER info = fieldAt<BITMAPINFOHEADER>(header, 0);
    if (info.biSizeImage != 0) {
        bytes += info.biSizeImage;
    } else if (info.biCompression != BI_RGB && info.biCompression != BI_BITFIELDS) {
        return 0;
    } else {
        if (info.biWidth < 0)
            return 0;
        const std::int64_t rowBytes = DibRowBytes(info.biWidth, info.biBitCount);
        const std::int64_t rows = info.biHeight < 0 ? -std::int64_t { info.biHeight } : info.biHeight;
        // Checked before multiplying: a lying header must not wrap round to a plausible size.
        if (rowBytes != 0 && rows > std::int64_t { UINT32_MAX } / rowBytes)
            return 0;
        bytes += rowBytes * rows;
    }
    if (head.size == kV5HeaderSize)
        bytes = std::max<std::int64_t>(bytes, fieldAt<DWORD>(header, kProfileDataField))
            + fieldAt<DWORD>(header, kProfileDataField + 4);
    return asFileSize(bytes);
}

int MakeBmpFileHeader(const void* header, BITMAPFILEHEADER* fileHeader)
{
    const DWORD size = BmpImageSize(header);
    const DWORD offset = BmpBitsOffset(header);
    if (size == 0 || offset == 0)
        return 0;
    *fileHeader = BITMAPFILEHEADER {};
    fileHeader->bfType = kBitmapFileType;
    fileHeader->bfSize = size + sizeof(BITMAPFILEHEADER);
    fileHeader->bfOffBits = offset + sizeof(BITMAPFILEHEADER);
    return 1;
}

} // namespace platform

// Packed DIB functions: header arithmetic, pixel access, creation, copying and palettes.
#include "app/image/PackedDib.h"

#include "app/res/resource.h"
#include "app/res/strings.h"
#include "platform/bmp.h"
#include "platform/msgbox.h"
#include "platform/webcolors.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>

namespace app {

using platform::BITMAPCOREHEADER;
using platform::BITMAPINFOHEADER;
using platform::DibRowBytes;
using platform::kPaletteBlockBytes;
using platform::kPaletteVersion;
using platform::RGBQUAD;
using platform::RGBTRIPLE;

void ShowLowMemoryMessage()
{
    platform::MessageBox(AppStringTable().Get(res::IDS_MEMORY_LOW), {}, platform::MB_OK);
}

namespace {

constexpr DWORD kCoreHeaderSize = sizeof(BITMAPCOREHEADER);
constexpr DWORD kInfoHeaderSize = sizeof(BITMAPINFOHEADER);
constexpr DWORD kV4HeaderSize = sizeof(platform::BITMAPV4HEADER);
constexpr DWORD kV5HeaderSize = 124;

// Information headers come in five lengths: the plain 40 bytes, 52 and 56 with the colour masks
// (and the alpha mask) inside the header, 108 with colour space fields and 124 with a profile.
// Every one shares the first 40 bytes, and the masks sit at byte 40 in all but the plain one.
bool isInfoHeaderSize(DWORD size)
{
    return size == kInfoHeaderSize || size == 52 || size == 56 || size == kV4HeaderSize || size == kV5HeaderSize;
}

// Both header kinds begin with their own size as a DWORD, so this works before the kind is known.
// The copy avoids any alignment demand on the pointer.
DWORD headerSize(const void* header)
{
    DWORD size;
    std::memcpy(&size, header, sizeof size);
    return size;
}

bool isCore(const void* header)
{
    return headerSize(header) == kCoreHeaderSize;
}

const BITMAPINFOHEADER* info(const void* header)
{
    return static_cast<const BITMAPINFOHEADER*>(header);
}
const BITMAPCOREHEADER* core(const void* header)
{
    return static_cast<const BITMAPCOREHEADER*>(header);
}

// The depths that ReadRowPixel and WriteRowPixel handle. 16 and 32 bits are valid DIB depths but
// have no pixel access here.
bool isPixelDepth(int bitCount)
{
    return bitCount == 1 || bitCount == 4 || bitCount == 8 || bitCount == 24;
}

// Rounds up to the next DIB depth: 12 becomes 16, and 0 or a negative value becomes 1. Anything
// above 32 falls through to 4.
int roundDibDepth(int bitCount)
{
    if (bitCount <= 1)
        return 1;
    if (bitCount <= 4)
        return 4;
    if (bitCount <= 8)
        return 8;
    if (bitCount <= 16)
        return 16;
    if (bitCount <= 24)
        return 24;
    if (bitCount <= 32)
        return 32;
    return 4;
}

// Neither checks the index nor updates palNumEntries; the palette builders set the count
// themselves once the entries are in.
void setEntry(LOGPALETTE* block, int index, PALETTEENTRY entry)
{
    entry.peFlags = 0;
    block->palPalEntry[index] = entry;
}

} // namespace

LONG DibWidth(const void* header)
{
    return isCore(header) ? core(header)->bcWidth : info(header)->biWidth;
}

LONG DibHeight(const void* header)
{
    return isCore(header) ? core(header)->bcHeight : info(header)->biHeight;
}

WORD DibBitCountOf(const void* header)
{
    return isCore(header) ? core(header)->bcBitCount : info(header)->biBitCount;
}

DWORD DibCompressionOf(const void* header)
{
    // A core header has no compression field, and its pixels are plain rows.
    return isCore(header) ? platform::BI_RGB : info(header)->biCompression;
}

WORD DibNumColors(const void* header)
{
    // A declared count wins at every depth, so a 24-bit DIB may carry a table too. Zero means the
    // full table of the depth: 256 entries for 8 bits, none for 24.
    if (!isCore(header) && info(header)->biClrUsed != 0)
        return static_cast<WORD>(info(header)->biClrUsed);
    return ColorCountForDepth(DibBitCountOf(header));
}

WORD DibHeaderNumColors(const void* header)
{
    return DibNumColors(header);
}

DWORD DibPaletteSize(const void* header)
{
    // Core tables use 3 bytes an entry and the others 4, so 256 colours take 768 or 1024 bytes.
    return DibNumColors(header) * (isCore(header) ? sizeof(RGBTRIPLE) : sizeof(RGBQUAD));
}

DWORD DibColorTableSize(const void* header)
{
    DWORD size = DibPaletteSize(header);
    // Only the plain 40-byte header has its three masks behind it; longer headers count them in
    // their own size, and adding them again would shift the pixels by 12 bytes. A 40-byte header
    // with 16-bit masked pixels and no colours puts its pixels at offset 52.
    if (headerSize(header) == kInfoHeaderSize && info(header)->biCompression == platform::BI_BITFIELDS)
        size += 3 * sizeof(DWORD);
    return size;
}

const std::uint8_t* FindDibBits(const void* header)
{
    // Masks behind a 40-byte header are not counted, so the result equals DibBitsAddress except
    // for such BI_BITFIELDS blocks.
    return static_cast<const std::uint8_t*>(header) + headerSize(header) + DibPaletteSize(header);
}

const std::uint8_t* DibBitsAddress(const void* header)
{
    return static_cast<const std::uint8_t*>(header) + headerSize(header) + DibColorTableSize(header);
}

std::int64_t DibRowLength(const void* header)
{
    return DibRowBytes(DibWidth(header), DibBitCountOf(header));
}

const std::uint8_t* DibPixelAddress(const void* header, int x, int y)
{
    // Here y counts from the top while rows are stored bottom first: with a height of 10, y = 0 is
    // stored row 9. Below 8 bits the result is the byte that contains the pixel: x = 5 at 4 bits
    // gives byte 2, and the caller picks the nibble.
    std::int64_t offset = std::int64_t(x) * DibBitCountOf(header) / 8
        + DibRowLength(header) * (std::int64_t(DibHeight(header)) - y - 1);
    return DibBitsAddress(header) + offset;
}

const std::uint8_t* DibPixelAddressBottomUp(const void* header, int x, int y)
{
    // Here y counts stored rows, so 0 is the bottom line of the picture.
    std::int64_t offset = std::int64_t(x) * DibBitCountOf(header) / 8 + DibRowLength(header) * y;
    return DibBitsAddress(header) + offset;
}

bool IsDibBlockSound(const void* data, std::size_t size)
{
    // Each test guards the reads after it: four bytes before the size field is read, then a known
    // header size, then the whole header before its fields are used.
    if (!data || size < sizeof(DWORD))
        return false;
    DWORD hsize = headerSize(data);
    if (hsize != kCoreHeaderSize && !isInfoHeaderSize(hsize))
        return false;
    if (size < hsize)
        return false;
    std::int64_t width = DibWidth(data);
    std::int64_t height = DibHeight(data);
    int bitCount = DibBitCountOf(data);
    // The address functions take the height as a positive row count with the bottom row first, so
    // a negative height would send them outside the block.
    if (width < 0 || height < 0)
        return false;
    if (bitCount != 1 && bitCount != 4 && bitCount != 8 && bitCount != 16 && bitCount != 24 && bitCount != 32)
        return false;
    DWORD compression = DibCompressionOf(data);
    // DibNumColors returns a WORD, so a count of 0x10000 would come out as 0 and the table would
    // be measured as empty.
    if (hsize != kCoreHeaderSize && info(data)->biClrUsed > 0xFFFF)
        return false;
    // The table must fit before any pixel address is computed from it.
    std::uint64_t bitsOffset = std::uint64_t(hsize) + DibColorTableSize(data);
    // Must come before the last line, where size - bitsOffset is unsigned and would wrap to a huge
    // value.
    if (bitsOffset > size)
        return false;
    std::uint64_t pixelBytes;
    switch (compression) {
    case platform::BI_RGB:
        // Even the largest positive dimensions fit: rows of nearly 2^33 bytes times nearly 2^31
        // rows stay just under 2^64.
        pixelBytes = std::uint64_t(DibRowBytes(width, bitCount)) * std::uint64_t(height);
        break;
    case platform::BI_BITFIELDS:
        if (bitCount != 16 && bitCount != 32)
            return false;
        pixelBytes = std::uint64_t(DibRowBytes(width, bitCount)) * std::uint64_t(height);
        break;
    case platform::BI_RLE8:
    case platform::BI_RLE4:
        // A core header can't get here, since DibCompressionOf reports BI_RGB for it; that makes
        // reading biSizeImage below valid.
        if (bitCount != (compression == platform::BI_RLE8 ? 8 : 4))
            return false;
        // Run-length rows have no fixed length, so only the declared size can be checked. The row
        // and pixel address functions don't apply to such data.
        pixelBytes = info(data)->biSizeImage;
        break;
    default:
        return false;
    }
    return pixelBytes <= size - bitsOffset;
}

bool IsDibHandleSound(HGLOBAL dib)
{
    platform::GlobalLockGuard lock(dib);
    return lock && IsDibBlockSound(lock.data(), platform::GlobalSize(dib));
}

LONG DibHandleWidth(HGLOBAL dib)
{
    platform::GlobalLockGuard lock(dib);
    // Twelve bytes are a whole core header and also reach the end of biHeight in an information
    // header, so one size test serves both kinds.
    return lock && platform::GlobalSize(dib) >= kCoreHeaderSize ? DibWidth(lock.data()) : 0;
}

LONG DibHandleHeight(HGLOBAL dib)
{
    platform::GlobalLockGuard lock(dib);
    return lock && platform::GlobalSize(dib) >= kCoreHeaderSize ? DibHeight(lock.data()) : 0;
}

WORD DibBitCount(HGLOBAL dib)
{
    platform::GlobalLockGuard lock(dib);
    return lock && platform::GlobalSize(dib) >= kCoreHeaderSize ? DibBitCountOf(lock.data()) : 0;
}

WORD ColorCountForDepth(int bitCount)
{
    switch (bitCount) {
    case 1:
        return 2;
    case 4:
        return 16;
    case 8:
        return 256;
    default:
        return 0;
    }
}

WORD DibColorCount(HGLOBAL dib)
{
    return ColorCountForDepth(DibBitCount(dib));
}

int GetDibPixel(int x, int y, DWORD& value, const void* header)
{
    int bitCount = DibBitCountOf(header);
    if (!isPixelDepth(bitCount))
        return 0;
    // The row's start is taken, not the pixel's address, because ReadRowPixel finds byte and bit
    // from x itself. Neither x nor y is checked, so the caller keeps them inside the picture.
    const std::uint8_t* row = DibPixelAddress(header, 0, y);
    return ReadRowPixel(x, value, row, bitCount);
}

int SetDibPixel(int x, int y, DWORD value, void* header)
{
    int bitCount = DibBitCountOf(header);
    if (!isPixelDepth(bitCount))
        return 0;
    // As in GetDibPixel, y counts from the top and the caller keeps x and y in range.
    std::uint8_t* row = DibPixelAddress(header, 0, y);
    return WriteRowPixel(x, value, row, bitCount);
}

HGLOBAL AllocDibForWriting(std::size_t bitsOffset, int width, int height, int bitCount)
{
    if (width < 0 || height < 0 || bitCount <= 0)
        return nullptr;
    const std::int64_t rowBytes = DibRowBytes(width, bitCount);
    const std::int64_t imageBytes = rowBytes * height;
    // The image size has to fit the 32-bit biSizeImage field.
    if (imageBytes > 0xFFFFFFFFll)
        return nullptr;
    HGLOBAL dib = platform::GlobalAlloc(
        platform::GMEM_MOVEABLE | platform::GMEM_NOZEROFILL, bitsOffset + static_cast<std::size_t>(imageBytes));
    if (!dib)
        return nullptr;
    platform::GlobalLockGuard lock(dib);
    std::memset(lock.data(), 0, bitsOffset);
    // A partly filled last byte is zeroed too: sub-byte writers set bits in it.
    const std::size_t written = static_cast<std::size_t>(std::int64_t(width) * bitCount / 8);
    // Counted from the last whole byte of pixels, not from the end of the pixels. Ten 1-bit pixels
    // fill 1 whole byte of a 4-byte row, so 3 bytes are cleared, including the one with the last
    // two pixels. Five 24-bit pixels leave 1 byte.
    const std::size_t padding = static_cast<std::size_t>(rowBytes) - written;
    if (padding) {
        std::uint8_t* row = lock.bytes() + bitsOffset + written;
        for (int y = 0; y < height; ++y, row += rowBytes)
            std::memset(row, 0, padding);
    }
    return dib;
}

namespace {

// Builds the header on the stack first, because DibColorTableSize needs its depth to size the
// block. Both public creators end here and differ only in who fills the pixels.
HGLOBAL createInfoDib(int width, int height, int bitCount, bool zeroPixels)
{
    if (width < 0 || height < 0)
        return nullptr;
    bitCount = roundDibDepth(bitCount);
    BITMAPINFOHEADER header {};
    header.biSize = kInfoHeaderSize;
    header.biWidth = width;
    header.biHeight = height;
    header.biPlanes = 1;
    header.biBitCount = static_cast<WORD>(bitCount);
    header.biCompression = platform::BI_RGB;
    std::int64_t imageBytes = DibRowBytes(width, bitCount) * height;
    // The difference total - imageBytes is the offset of the pixels, for example 40 + 1024 = 1064
    // at 8 bits, and goes to AllocDibForWriting as such.
    std::int64_t total = kInfoHeaderSize + DibColorTableSize(&header) + imageBytes;
    if (imageBytes > 0xFFFFFFFFll)
        return nullptr;
    header.biSizeImage = static_cast<DWORD>(imageBytes);
    HGLOBAL dib = zeroPixels
        ? platform::GlobalAlloc(platform::GHND, static_cast<std::size_t>(total))
        : AllocDibForWriting(static_cast<std::size_t>(total - imageBytes), width, height, bitCount);
    if (!dib)
        return nullptr;
    platform::GlobalLockGuard lock(dib);
    // Copied last, since AllocDibForWriting zeroes the header area. biClrUsed stays 0, which
    // DibNumColors reads as the full table.
    std::memcpy(lock.data(), &header, sizeof header);
    return dib;
}

} // namespace

HGLOBAL CreateDib(int width, int height, int bitCount)
{
    return createInfoDib(width, height, bitCount, true);
}

HGLOBAL CreateDibForWriting(int width, int height, int bitCount)
{
    return createInfoDib(width, height, bitCount, false);
}

HGLOBAL CreateDibHandle(int bitCount, int width, int height, int colorsUsed)
{
    // Unlike CreateDib, the depth is not rounded but stored as given.
    if (width < 0 || height < 0 || bitCount <= 0 || bitCount > 32)
        return nullptr;
    std::int64_t imageBytes = DibRowBytes(width, bitCount) * height;
    if (imageBytes > 0xFFFFFFFFll)
        return nullptr;
    // Room for the header and a 256-entry table whatever the depth.
    constexpr std::size_t kHeaderAndTable = kInfoHeaderSize + 256 * sizeof(RGBQUAD);
    HGLOBAL dib = platform::GlobalAlloc(platform::GHND, static_cast<std::size_t>(imageBytes) + kHeaderAndTable);
    if (!dib)
        return nullptr;
    platform::GlobalLockGuard lock(dib);
    auto* header = static_cast<BITMAPINFOHEADER*>(lock.data());
    header->biSize = kInfoHeaderSize;
    header->biWidth = width;
    header->biHeight = height;
    header->biPlanes = 1;
    header->biBitCount = static_cast<WORD>(bitCount);
    header->biCompression = platform::BI_RGB;
    header->biSizeImage = static_cast<DWORD>(imageBytes);
    DWORD used = colorsUsed < 0 ? 0 : static_cast<DWORD>(colorsUsed);
    DWORD limit = ColorCountForDepth(bitCount);
    // For paletted depths, 0 or too many becomes the full table: 300 colours at 4 bits turn into
    // 16. Other depths keep the caller's count, with negatives taken as 0.
    if (limit != 0 && (used == 0 || used > limit))
        used = limit;
    header->biClrUsed = used;
    if (bitCount <= 8) {
        auto* table = reinterpret_cast<RGBQUAD*>(lock.bytes() + kInfoHeaderSize);
        for (int i = 0; i < 256; ++i) {
            PALETTEENTRY c = Vga16Color(i % 16);
            table[i] = RGBQUAD { c.peBlue, c.peGreen, c.peRed, 0 };
        }
    }
    return dib;
}

namespace {

// A copy of the whole block in a new block made with the flags; both end unlocked.
HGLOBAL copyWholeBlock(HGLOBAL block, unsigned flags)
{
    if (!block)
        return nullptr;
    // The whole block is copied by its allocated size, without looking at the contents, so it need
    // not be a DIB.
    std::size_t size = platform::GlobalSize(block);
    // Every byte is copied over, so the new block needs no fill.
    HGLOBAL copy = platform::GlobalAlloc(flags | platform::GMEM_NOZEROFILL, size);
    if (!copy)
        return nullptr;
    platform::GlobalLockGuard from(block);
    platform::GlobalLockGuard to(copy);
    // If either lock fails the new block is freed here, as the caller gets only null and could not
    // release it.
    if (!from || !to) {
        platform::GlobalFree(copy);
        return nullptr;
    }
    if (size)
        std::memcpy(to.data(), from.data(), size);
    return copy;
}

} // namespace

HGLOBAL CopyGlobalBlock(HGLOBAL block)
{
    return copyWholeBlock(block, platform::GMEM_MOVEABLE);
}

HGLOBAL DuplicateDib(HGLOBAL dib)
{
    return copyWholeBlock(dib, platform::GHND | platform::GMEM_DDESHARE);
}

HGLOBAL ReadDibHeader(std::FILE* file)
{
    return platform::ReadPackedDibHeader(file);
}

int GetDibInfoHeader(HGLOBAL dib, BITMAPINFOHEADER& out)
{
    platform::GlobalLockGuard lock(dib);
    if (!lock)
        return 0;
    std::size_t size = platform::GlobalSize(dib);
    out = BITMAPINFOHEADER {};
    // The core layout differs, so its fields are widened one by one. Compression keeps the 0 set
    // above, which is BI_RGB.
    if (size >= kCoreHeaderSize && isCore(lock.data())) {
        const BITMAPCOREHEADER* c = core(lock.data());
        out.biSize = kInfoHeaderSize;
        out.biWidth = c->bcWidth;
        out.biHeight = c->bcHeight;
        out.biPlanes = c->bcPlanes;
        out.biBitCount = c->bcBitCount;
    } else {
        // A short block leaves the remaining fields zero. From a longer header only the first 40
        // bytes are taken, and biSize keeps the original length, such as 124.
        std::memcpy(&out, lock.data(), std::min(size, sizeof out));
    }
    if (out.biSizeImage == 0) {
        // Headers with rows stored top first have a negative height, and the size needs its
        // magnitude. Widening before the negation keeps the lowest 32-bit value from overflowing.
        // For 5 x -10 at 24 bits the size is 16 * 10 = 160.
        std::int64_t height = out.biHeight < 0 ? -std::int64_t(out.biHeight) : out.biHeight;
        out.biSizeImage = static_cast<DWORD>(DibRowBytes(out.biWidth, out.biBitCount) * height);
    }
    if (out.biClrUsed == 0)
        out.biClrUsed = DibHeaderNumColors(&out);
    return 1;
}

PALETTEENTRY Vga16Color(int index)
{
    // Indices wrap modulo 16. The static table has four extra colours at 8 to 11, so 7 stays 7 but
    // 8 reads entry 12 and 15 reads entry 19.
    index &= 15;
    return kStaticSystemColors[index < 8 ? index : index + 4];
}

void FillWebSafePalette(LOGPALETTE* block)
{
    if (!block)
        return;
    // The 216 colours are the 6 x 6 x 6 cube. Entries from 216 on keep whatever the block held,
    // and the count set below leaves them out.
    for (int i = 0; i < 216; ++i) {
        const COLORREF c = platform::WebSafeColor(i);
        setEntry(block, i, PALETTEENTRY { platform::GetRValue(c), platform::GetGValue(c), platform::GetBValue(c), 0 });
    }
    block->palVersion = kPaletteVersion;
    block->palNumEntries = 216;
}

HPALETTE CreateUniformPalette(LOGPALETTE* block)
{
    if (!block)
        return nullptr;
    // The block stays filled after the palette is made, which lets CreateVga16PaletteNearest look
    // colours up in it by palette index.
    FillWebSafePalette(block);
    return platform::CreatePalette(block);
}

HPALETTE CreateVga16Palette(LOGPALETTE* block)
{
    if (!block)
        return nullptr;
    for (int i = 0; i < 16; ++i)
        setEntry(block, i, Vga16Color(i));
    block->palVersion = kPaletteVersion;
    block->palNumEntries = 16;
    return platform::CreatePalette(block);
}

HPALETTE CreateVga16PaletteNearest(LOGPALETTE* block)
{
    if (!block)
        return nullptr;
    LOGPALETTE* uniformBlock = AllocPaletteBlock();
    if (!uniformBlock)
        return nullptr;
    HPALETTE uniform = CreateUniformPalette(uniformBlock);
    for (int i = 0; i < 16; ++i) {
        PALETTEENTRY c = Vga16Color(i);
        // The index found in the palette is also valid in uniformBlock, because the palette was
        // created from that block in the same order. The result holds web-safe colours standing in
        // for the 16 VGA ones.
        unsigned nearest = platform::GetNearestPaletteIndex(uniform, platform::RGB(c.peRed, c.peGreen, c.peBlue));
        setEntry(block, i, uniformBlock->palPalEntry[nearest]);
    }
    platform::DeletePalette(uniform);
    FreePaletteBlock(uniformBlock);
    block->palVersion = kPaletteVersion;
    block->palNumEntries = 16;
    return platform::CreatePalette(block);
}

HPALETTE CreateTwoColorPalette(LOGPALETTE* block)
{
    if (!block)
        return nullptr;
    // Black must be index 0 and white index 1, so that a set bit in a 1-bit picture shows as
    // white.
    setEntry(block, 0, PALETTEENTRY { 0, 0, 0, 0 });
    setEntry(block, 1, PALETTEENTRY { 255, 255, 255, 0 });
    block->palVersion = kPaletteVersion;
    block->palNumEntries = 2;
    return platform::CreatePalette(block);
}

HPALETTE CreateHalftonePalette()
{
    // The parts fill all 256 entries: static colours at 0-9, the cube at 10-225, greys at 226-245
    // and the other static colours at 246-255. Changing the length of one part breaks that total.
    LOGPALETTE block {};
    int i = 0;
    for (int s = 0; s < 10; ++s)
        setEntry(&block, i++, kStaticSystemColors[s]);
    LOGPALETTE uniform {};
    FillWebSafePalette(&uniform);
    for (int u = 215; u >= 0; --u) // darkest first, like the static colours
        setEntry(&block, i++, uniform.palPalEntry[u]);
    for (int k = 1; k <= 20; ++k) {
        // The ramp runs from 12 to 242 in integer steps; black and white are left out, as the
        // static colours already have them.
        BYTE v = static_cast<BYTE>(k * 255 / 21);
        setEntry(&block, i++, PALETTEENTRY { v, v, v, 0 });
    }
    for (int s = 10; s < 20; ++s)
        setEntry(&block, i++, kStaticSystemColors[s]);
    block.palVersion = kPaletteVersion;
    block.palNumEntries = 256;
    return platform::CreatePalette(&block);
}

LOGPALETTE* CreateLogPalette(HPALETTE palette, int count)
{
    if (!palette)
        return nullptr;
    // Zeroed, so entries past the copied ones read as black. It comes from the C heap and must go
    // to FreeLogPalette, not to FreePaletteBlock, which expects global memory.
    auto* block = static_cast<LOGPALETTE*>(std::calloc(1, kPaletteBlockBytes));
    if (!block)
        return nullptr;
    block->palVersion = kPaletteVersion;
    GetPaletteEntriesInto(palette, block, count);
    return block;
}

void FreeLogPalette(LOGPALETTE* block)
{
    std::free(block);
}

void GetPaletteEntriesInto(HPALETTE palette, LOGPALETTE* block, int count)
{
    if (!palette || !block)
        return;
    // A negative count becomes 0, and 256 is all the block can hold.
    unsigned wanted = static_cast<unsigned>(std::clamp(count, 0, 256));
    unsigned copied = platform::GetPaletteEntries(palette, 0, wanted, block->palPalEntry);
    // Stores the number really copied, which is smaller than asked for when the palette is
    // shorter. The version field is left alone, so CreateLogPalette sets it itself.
    block->palNumEntries = static_cast<WORD>(copied);
}

LOGPALETTE* AllocPaletteBlock()
{
    HGLOBAL block = platform::GlobalAlloc(platform::GHND, kPaletteBlockBytes);
    // The block stays locked for as long as the caller uses the pointer. The handle is not handed
    // out; FreePaletteBlock gets it back from the address.
    void* data = block ? platform::GlobalLock(block) : nullptr;
    if (!data) {
        platform::GlobalFree(block);
        ShowLowMemoryMessage();
        return nullptr;
    }
    return static_cast<LOGPALETTE*>(data);
}

void FreePaletteBlock(LOGPALETTE* block)
{
    HGLOBAL handle = platform::GlobalHandle(block);
    if (!handle)
        return;
    // Undoes the lock AllocPaletteBlock left in place, before the block is freed.
    platform::GlobalUnlock(handle);
    platform::GlobalFree(handle);
}

void FreeGlobalHandle(HGLOBAL block)
{
    if (!block)
        return;
    // Releases one lock first, so a handle the caller still has locked once can be passed
    // directly.
    platform::GlobalUnlock(block);
    platform::GlobalFree(block);
}

} // namespace app

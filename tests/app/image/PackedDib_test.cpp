// Packed DIB arithmetic, pixel access, block checks, header reading and palettes.
#include "app/image/PackedDib.h"
#include "platform/bmp.h"
#include "tests/platform/picture_memory.h"

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

using namespace app;
using platform::BITMAPCOREHEADER;
using platform::BITMAPINFOHEADER;

namespace {

// biSizeImage stays 0, so cases with compressed data must set it themselves.
BITMAPINFOHEADER infoHeader(
    int width, int height, int bitCount, DWORD clrUsed = 0, DWORD compression = platform::BI_RGB)
{
    BITMAPINFOHEADER h {};
    h.biSize = 40;
    h.biWidth = width;
    h.biHeight = height;
    h.biPlanes = 1;
    h.biBitCount = WORD(bitCount);
    h.biCompression = compression;
    h.biClrUsed = clrUsed;
    return h;
}

// A block that starts with the header and is `size` bytes long.
std::vector<std::uint8_t> blockOf(const void* header, std::size_t headerBytes, std::size_t size)
{
    // The smaller of the two lengths is copied, so a case can ask for a block that ends inside its
    // own header.
    std::vector<std::uint8_t> block(size, 0);
    std::memcpy(block.data(), header, std::min(headerBytes, size));
    return block;
}

// Owns the handle: locks it for its whole life, then unlocks and frees it. It must not be copied,
// since each copy would free the same handle. Tests check `data` for null before using it.
struct LockedDib {
    explicit LockedDib(HGLOBAL h)
        : handle(h)
        , data(platform::GlobalLock(h))
    {
    }
    ~LockedDib()
    {
        platform::GlobalUnlock(handle);
        platform::GlobalFree(handle);
    }
    HGLOBAL handle;
    void* data;
};

} // namespace

TEST(PackedDibHeader, ColourCountsAndTableSizes)
{
    BITMAPINFOHEADER h8used17 = infoHeader(4, 4, 8, 17);
    BITMAPINFOHEADER h24 = infoHeader(4, 4, 24);
    BITMAPINFOHEADER h8 = infoHeader(4, 4, 8);
    BITMAPINFOHEADER h16fields = infoHeader(4, 4, 16, 0, platform::BI_BITFIELDS);
    BITMAPCOREHEADER core8 { 12, 4, 4, 1, 8 };
    // A colours used field of 17 wins over the 256 that 8 bits allow, and 24-bit pictures have no
    // table.
    EXPECT_EQ(DibNumColors(&h8used17), 17);
    EXPECT_EQ(DibNumColors(&h24), 0);
    EXPECT_EQ(DibHeaderNumColors(&h8used17), 17);
    EXPECT_EQ(DibHeaderNumColors(&core8), 256);
    // A core header is followed by 3-byte entries, an information header by 4-byte ones: 256 * 3 =
    // 768 against 256 * 4 = 1024.
    EXPECT_EQ(DibPaletteSize(&core8), 768u);
    EXPECT_EQ(DibPaletteSize(&h8), 1024u);
    // With BI_BITFIELDS three 4-byte colour masks stand where the table would be.
    EXPECT_EQ(DibColorTableSize(&h16fields), 12u);
    EXPECT_EQ(DibWidth(&core8), 4);
    EXPECT_EQ(DibBitCountOf(&core8), 8);
    EXPECT_EQ(FindDibBits(&core8) - reinterpret_cast<const std::uint8_t*>(&core8), 12 + 768);

    BITMAPINFOHEADER w33 = infoHeader(33, 1, 1);
    BITMAPINFOHEADER w5 = infoHeader(5, 1, 24);
    // Rows round up to whole 32-bit units: 33 bits become 64, which is 8 bytes, and 5 * 24 = 120
    // bits become 128, which is 16 bytes.
    EXPECT_EQ(DibRowLength(&w33), 8);
    EXPECT_EQ(DibRowLength(&w5), 16);
}

TEST(PackedDibCreate, DepthsAndColourCounts)
{
    // A depth between two supported ones goes up to the next, so 5 becomes 8. Below 1 gives 1,
    // while a request above 32 falls back to 4.
    struct Case {
        int asked, made;
    } rounding[] = { { 0, 1 }, { 1, 1 }, { 2, 4 }, { 5, 8 }, { 12, 16 }, { 24, 24 }, { 32, 32 }, { 33, 4 } };
    for (const Case& c : rounding) {
        LockedDib dib(CreateDib(3, 2, c.asked));
        ASSERT_NE(dib.data, nullptr);
        EXPECT_EQ(DibBitCountOf(dib.data), c.made) << c.asked;
        EXPECT_TRUE(IsDibBlockSound(dib.data, platform::GlobalSize(dib.handle)));
    }
    // Zero colours asked for means the full table of the depth, and too many are cut to it: 20 at
    // 4 bits is stored as 16. A smaller count such as 17 at 8 bits is kept.
    struct Used {
        int bits, asked;
        DWORD stored;
    } used[] = { { 1, 5, 2 }, { 1, 0, 2 }, { 4, 20, 16 }, { 8, 0, 256 }, { 8, 17, 17 }, { 24, 0, 0 } };
    for (const Used& u : used) {
        LockedDib dib(CreateDibHandle(u.bits, 3, 2, u.asked));
        ASSERT_NE(dib.data, nullptr);
        EXPECT_EQ(static_cast<BITMAPINFOHEADER*>(dib.data)->biClrUsed, u.stored) << u.bits << "/" << u.asked;
        // From the bit count alone, whatever the colours used say.
        EXPECT_EQ(DibColorCount(dib.handle), ColorCountForDepth(u.bits)) << u.bits << "/" << u.asked;
        EXPECT_TRUE(IsDibBlockSound(dib.data, platform::GlobalSize(dib.handle)));
    }
    LockedDib vga(CreateDibHandle(8, 1, 1, 0));
    const auto* table = reinterpret_cast<const platform::RGBQUAD*>(static_cast<std::uint8_t*>(vga.data) + 40);
    EXPECT_EQ(table[9].rgbRed, 255); // VGA 9 is bright red, repeated every 16 entries
    EXPECT_EQ(table[16 + 9].rgbRed, 255);
    EXPECT_EQ(table[7].rgbRed, 192);
}

// A DIB for a writer that fills every pixel may come from a reused area: its header equals
// CreateDib's and its row padding (with a partly used last byte) reads zero all the same.
TEST(PackedDibCreate, ForWritingHasCreateDibsHeaderAndZeroPadding)
{
    // Each width leaves something unused at the row end. 701 * 3 = 2103 bytes are stored in 2104;
    // 1001 bytes in 1004. 3001 pixels at 1 bit fill 375 bytes and one bit of the 376th, so the
    // padding is just seven bits. 2001 pixels at 4 bits end in half a byte, with three more bytes
    // behind it.
    struct Case {
        int width, height, bitCount;
    } cases[] = { { 701, 500, 24 }, { 1001, 1100, 8 }, { 3001, 3000, 1 }, { 2001, 1100, 4 } };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.bitCount);
        LockedDib zeroed(CreateDib(c.width, c.height, c.bitCount));
        ASSERT_NE(zeroed.data, nullptr);
        const std::size_t size = platform::GlobalSize(zeroed.handle);
        // Blocks below this size would not exercise the reuse of picture memory that the rest of
        // the case depends on.
        ASSERT_GE(size, platform::kPictureBlockMinBytes);
        // Must come directly before the allocation under test. `zeroed` is still held at this
        // point, so its memory cannot be the area that gets reused.
        testsupport::LeaveDirtyPictureMemory(size);
        LockedDib written(CreateDibForWriting(c.width, c.height, c.bitCount));
        ASSERT_NE(written.data, nullptr);
        ASSERT_EQ(platform::GlobalSize(written.handle), size);
        const std::size_t bitsOffset = 40 + DibColorTableSize(zeroed.data);
        EXPECT_EQ(std::memcmp(written.data, zeroed.data, bitsOffset), 0);
        // The byte left by the dirty memory still shows, which proves that the area was reused and
        // that its pixels were not cleared. Without this check the padding test could pass on
        // fresh zero memory.
        EXPECT_EQ(static_cast<std::uint8_t*>(written.data)[bitsOffset], 0xAB); // pixels are the writer's
        EXPECT_TRUE(testsupport::RowPaddingIsZero(written.handle, bitsOffset - 40));
    }
    // Called after the loop, when the handles of the last case have been freed, so that no dirty
    // area is left for later tests.
    platform::ReleaseKeptPictureMemory();
}

TEST(PackedDibPixels, BitAndNibblePlacesAndRowOrder)
{
    LockedDib one(CreateDib(16, 2, 1));
    ASSERT_EQ(SetDibPixel(9, 0, 1, one.data), 1);
    // Sixteen 1-bit pixels take 2 bytes, padded to 4, so the second stored row starts at offset 4.
    const std::uint8_t* lastRow = DibBitsAddress(one.data) + 4; // y = 0 is the last stored row
    EXPECT_EQ(lastRow[0], 0);
    // Pixel 9 is in byte 9 / 8 = 1 at bit 9 % 8 = 1 counted from the top, and 0x80 >> 1 is 0x40.
    EXPECT_EQ(lastRow[1], 0x40);
    EXPECT_EQ(DibPixelAddress(one.data, 0, 0), lastRow);
    // This variant counts rows in storage order, so its row 0 is the bottom line of the picture.
    EXPECT_EQ(DibPixelAddressBottomUp(one.data, 0, 0), DibBitsAddress(one.data));
    // A value wider than one bit sets only its own pixel; the neighbouring bits must stay clear.
    SetDibPixel(0, 0, 7, one.data);
    EXPECT_EQ(lastRow[0], 0x80);
    SetDibPixel(0, 0, 0, one.data);
    EXPECT_EQ(lastRow[0], 0);

    LockedDib four(CreateDib(8, 1, 4));
    std::uint8_t* row = DibBitsAddress(four.data);
    // Even x uses the high nibble and odd x the low one. Pixels 2 and 3 share byte 1, so writing 5
    // to pixel 3 has to keep the A.
    row[1] = 0xA0;
    SetDibPixel(3, 0, 0x5, four.data);
    EXPECT_EQ(row[1], 0xA5);
    DWORD value = 0;
    GetDibPixel(2, 0, value, four.data);
    EXPECT_EQ(value, 0xAu);

    LockedDib rgb(CreateDib(2, 1, 24));
    SetDibPixel(1, 0, platform::RGB(1, 2, 3), rgb.data);
    const std::uint8_t* p = DibBitsAddress(rgb.data) + 3;
    EXPECT_EQ(p[0], 3); // stored blue, green, red
    EXPECT_EQ(p[2], 1);
    GetDibPixel(1, 0, value, rgb.data);
    EXPECT_EQ(value, platform::RGB(1, 2, 3));

    LockedDib sixteen(CreateDib(2, 1, 16));
    // A copy of the whole block, header included, so that a stray write anywhere in it would show.
    std::vector<std::uint8_t> before(static_cast<std::uint8_t*>(sixteen.data),
        static_cast<std::uint8_t*>(sixteen.data) + platform::GlobalSize(sixteen.handle));
    EXPECT_EQ(SetDibPixel(0, 0, 0xFFFF, sixteen.data), 0);
    EXPECT_EQ(GetDibPixel(0, 0, value, sixteen.data), 0);
    EXPECT_EQ(0, std::memcmp(before.data(), sixteen.data, before.size())) << "other depths touch nothing";
}

TEST(PackedDibBlock, LyingHeadersAreRefused)
{
    BITMAPINFOHEADER good = infoHeader(5, 3, 24);
    // Five 24-bit pixels are 15 bytes, stored in rows of 16, and there are three rows.
    const std::size_t goodSize = 40 + 16 * 3;
    // The 4096-byte blocks are far larger than small pictures like these need, so there it is the
    // header field that causes the refusal and not a lack of data. The huge width is the
    // exception: 0x7FFFFFFF * 24 bits does not fit in 32 bits, and a row length that wrapped round
    // could look small enough to pass.
    struct Case {
        const char* what;
        BITMAPINFOHEADER header;
        std::size_t size;
        bool sound;
    } cases[] = {
        { "whole 24-bit", good, goodSize, true },
        { "one byte short", good, goodSize - 1, false },
        { "header only", good, 40, false },
        { "shorter than its header", good, 20, false },
        { "header size 41",
            [] {
                auto h = infoHeader(5, 3, 24);
                // The block is one byte longer as well, so it is not refused merely for being
                // short.
                h.biSize = 41;
                return h;
            }(),
            goodSize + 1, false },
        { "bit count 3", infoHeader(5, 3, 3), 4096, false },
        { "negative width", infoHeader(-5, 3, 24), 4096, false },
        { "top-down rows", infoHeader(5, -3, 24), 4096, false },
        { "rows beyond a huge width", infoHeader(0x7FFFFFFF, 2, 24), 4096, false },
        { "8-bit table", infoHeader(2, 2, 8), 40 + 1024 + 8, true },
        { "8-bit table cut", infoHeader(2, 2, 8), 40 + 1024, false },
        { "colours used beyond the block", infoHeader(2, 2, 8, 0x10000), 40 + 1024 + 8, false },
        { "RLE8 data inside",
            [] {
                auto h = infoHeader(4, 4, 8, 2, platform::BI_RLE8);
                // For compressed data the stored size counts instead of width times height.
                // Header, two table entries and 6 data bytes make 40 + 8 + 6 = 54, exactly the
                // block.
                h.biSizeImage = 6;
                return h;
            }(),
            40 + 8 + 6, true },
        { "RLE8 data beyond",
            [] {
                auto h = infoHeader(4, 4, 8, 2, platform::BI_RLE8);
                // Claims 600 data bytes where the block holds 6.
                h.biSizeImage = 600;
                return h;
            }(),
            40 + 8 + 6, false },
        { "RLE4 on 8 bits",
            [] {
                // RLE4 encodes 4-bit pixels, so it contradicts the bit count of 8.
                auto h = infoHeader(4, 4, 8, 2, platform::BI_RLE4);
                return h;
            }(),
            4096, false },
        { "bit fields on 24 bits", infoHeader(2, 2, 24, 0, platform::BI_BITFIELDS), 4096, false },
        { "JPEG compression", infoHeader(2, 2, 24, 0, 4), 4096, false },
    };
    for (const Case& c : cases) {
        std::vector<std::uint8_t> block = blockOf(&c.header, sizeof c.header, c.size);
        EXPECT_EQ(IsDibBlockSound(block.data(), block.size()), c.sound) << c.what;
    }
    BITMAPCOREHEADER core { 12, 3, 2, 1, 4 };
    // A 4-bit core DIB has 16 triples, 48 bytes. Its two rows of 12 bits take 4 bytes each, so
    // removing a single byte makes it unsound.
    std::vector<std::uint8_t> coreBlock = blockOf(&core, 12, 12 + 48 + 8);
    EXPECT_TRUE(IsDibBlockSound(coreBlock.data(), coreBlock.size()));
    EXPECT_FALSE(IsDibBlockSound(coreBlock.data(), coreBlock.size() - 1));
    EXPECT_FALSE(IsDibBlockSound(nullptr, 100));
}

namespace {

// A temporary file holding the bytes, positioned at its start.
struct TempFile {
    explicit TempFile(const std::vector<std::uint8_t>& bytes)
        : file(std::tmpfile())
    {
        std::fwrite(bytes.data(), 1, bytes.size(), file);
        // Besides going back to the start, this is the repositioning that C requires between
        // writing to a stream and reading from it.
        std::rewind(file);
    }
    ~TempFile() { std::fclose(file); }
    std::FILE* file;
};

// Copies the object's memory as it is, so T must be a plain structure whose layout equals the file
// format.
template <typename T> void append(std::vector<std::uint8_t>& out, const T& value)
{
    const auto* p = reinterpret_cast<const std::uint8_t*>(&value);
    out.insert(out.end(), p, p + sizeof value);
}

} // namespace

TEST(ReadPackedDibHeader, FileHeaderOptionalAndTableBehindEachHeaderKind)
{
    // A 108-byte header: the table follows the whole header, not the first 40 bytes.
    std::vector<std::uint8_t> v4;
    // The pixel offset is the sum of the file header, the 108-byte header and two 4-byte colours.
    platform::BITMAPFILEHEADER fileHeader { platform::kBitmapFileType, 0, 0, 0, 14 + 108 + 8 };
    append(v4, fileHeader);
    platform::BITMAPV4HEADER header4 {};
    header4.info = infoHeader(2, 2, 8, 2);
    header4.info.biSize = 108;
    append(v4, header4);
    append(v4, platform::RGBQUAD { 1, 2, 3, 0 });
    append(v4, platform::RGBQUAD { 4, 5, 6, 0 });
    {
        TempFile f(v4);
        LockedDib dib(ReadDibHeader(f.file)); // the picture model's name for the shared reader
        ASSERT_NE(dib.data, nullptr);
        const std::uint8_t* table = static_cast<std::uint8_t*>(dib.data) + 108;
        EXPECT_EQ(table[0], 1);
        // Byte 4 is the blue of the second entry, since each entry is four bytes with blue first.
        EXPECT_EQ(table[4], 4);
        // The header in the file says 0. The reader fills in the size: two rows of 2 bytes, each
        // padded to 4.
        EXPECT_EQ(static_cast<BITMAPINFOHEADER*>(dib.data)->biSizeImage, 8u);
    }
    // A bare core DIB (no "BM"): widened to an information header, triples to quads.
    std::vector<std::uint8_t> bare = { 'j', 'u', 'n', 'k', '!' }; // the DIB starts inside the file
    append(bare, BITMAPCOREHEADER { 12, 3, 1, 1, 1 });
    append(bare, platform::RGBTRIPLE { 10, 20, 30 });
    append(bare, platform::RGBTRIPLE { 40, 50, 60 });
    bare.resize(bare.size() + 64, 0); // pixels and slack for the 40-byte read
    {
        TempFile f(bare);
        // Skips the junk. The reader has to work from the current position, not from the start of
        // the file.
        std::fseek(f.file, 5, SEEK_SET);
        LockedDib dib(platform::ReadPackedDibHeader(f.file));
        ASSERT_NE(dib.data, nullptr);
        auto* h = static_cast<BITMAPINFOHEADER*>(dib.data);
        EXPECT_EQ(h->biSize, 40u);
        EXPECT_EQ(h->biWidth, 3);
        // A core header has no such field, so the count comes from the 1-bit depth.
        EXPECT_EQ(h->biClrUsed, 2u);
        const auto* quads = reinterpret_cast<const platform::RGBQUAD*>(h + 1);
        EXPECT_EQ(quads[0].rgbBlue, 10);
        EXPECT_EQ(quads[0].rgbRed, 30);
        EXPECT_EQ(quads[1].rgbBlue, 40);
        EXPECT_EQ(quads[1].rgbReserved, 0);
        // 5 junk bytes, 12 of header and two 3-byte colours give 23, even though the reader may
        // have read further ahead.
        EXPECT_EQ(std::ftell(f.file), 5 + 12 + 6) << "positioned right behind the colour table";
    }
}

TEST(ReadPackedDibHeader, RefusesShortAndLyingHeaders)
{
    // After the 14-byte file header only 16 bytes are left, too few for an information header.
    std::vector<std::uint8_t> shortFile(30, 0);
    shortFile[0] = 'B';
    shortFile[1] = 'M';
    std::vector<std::uint8_t> oddSize;
    append(oddSize, infoHeader(2, 2, 8));
    // Changes the low byte of biSize from 40 to 64, a header size that is refused. The block is
    // then made long enough that length is not the reason.
    oddSize[0] = 64;
    oddSize.resize(2000, 0);
    std::vector<std::uint8_t> hugeTable;
    // At 4 bytes an entry this count overflows 32 bits, so a size computed there would wrap.
    append(hugeTable, infoHeader(2, 2, 8, 0x7FFFFFFF));
    hugeTable.resize(2000, 0);
    std::vector<std::uint8_t> cutTable;
    append(cutTable, infoHeader(2, 2, 8));
    // An 8-bit table needs 1024 bytes and only 100 follow the header.
    cutTable.resize(40 + 100, 0);
    for (const auto* bytes : { &shortFile, &oddSize, &hugeTable, &cutTable }) {
        TempFile f(*bytes);
        EXPECT_EQ(platform::ReadPackedDibHeader(f.file), nullptr);
        // The first reader has moved the file position, so the second gets a file of its own.
        TempFile again(*bytes);
        EXPECT_EQ(ReadDibHeader(again.file), nullptr);
    }
    EXPECT_EQ(DibColorCount(nullptr), 0);
}

TEST(Palettes, StandardTables)
{
    LOGPALETTE* block = AllocPaletteBlock();
    ASSERT_NE(block, nullptr);
    // 8 bytes up to and including the entry pointer field's place would not do: the 4 bytes of
    // version and count, plus 257 entries of 4 bytes, make 1032.
    EXPECT_EQ(platform::GlobalSize(platform::GlobalHandle(block)), 1032u);

    // Each creator fills the shared block and makes a palette from it. The next call overwrites
    // the block, so its entries are checked before that.
    HPALETTE uniform = CreateUniformPalette(block);
    EXPECT_EQ(platform::GetPaletteEntryCount(uniform), 216u);
    EXPECT_EQ(block->palPalEntry[0].peRed, 255);
    // Six levels per channel, 51 apart, give 6 * 6 * 6 = 216 colours. They run from 255 downwards
    // with blue changing fastest, hence 204 in the second entry.
    EXPECT_EQ(block->palPalEntry[1].peBlue, 204);
    EXPECT_EQ(block->palPalEntry[215].peGreen, 0);
    platform::DeletePalette(uniform);

    HPALETTE nearest = CreateVga16PaletteNearest(block);
    // VGA 7 (192,192,192) has the uniform neighbour (204,204,204); VGA 1 (128,0,0) (153,0,0).
    EXPECT_EQ(block->palPalEntry[7].peRed, 204);
    // 128 is 25 away from 153 but 26 away from 102, so the upper level is the nearer one.
    EXPECT_EQ(block->palPalEntry[1].peRed, 153);
    EXPECT_EQ(block->palNumEntries, 16);
    platform::DeletePalette(nearest);

    HPALETTE two = CreateTwoColorPalette(block);
    EXPECT_EQ(platform::GetPaletteEntryCount(two), 2u);
    LOGPALETTE* copy = CreateLogPalette(two, 256);
    // Asking for 256 entries only sets the room; the count is what the palette really holds.
    EXPECT_EQ(copy->palNumEntries, 2);
    EXPECT_EQ(copy->palPalEntry[1].peGreen, 255);
    FreeLogPalette(copy);
    platform::DeletePalette(two);
    FreePaletteBlock(block);

    HPALETTE halftone = CreateHalftonePalette();
    PALETTEENTRY entries[256];
    ASSERT_EQ(platform::GetPaletteEntries(halftone, 0, 256, entries), 256u);
    EXPECT_EQ(entries[0].peRed, 0);
    EXPECT_EQ(entries[255].peRed, 255);
    EXPECT_EQ(entries[255].peBlue, 255);
    platform::DeletePalette(halftone);
    // Without a block to fill there is no palette, and the null result needs no deleting.
    EXPECT_EQ(CreateVga16Palette(nullptr), nullptr);
}

// TGA: files made by ImageMagick and netpbm against ImageMagick's decode, hand-made files for the
// format's rules, written files read back by netpbm, and hostile files.
#include "app/imagefiles/TgaFile.h"

#include "app/document/CImageDoc.h"
#include "app/image/CDibImage.h"
#include "image_file_test_support.h"
#include "tests/crashers.h"
#include "tests/support/oversized_pictures.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using namespace app;
using namespace platform;
using namespace testsupport;

namespace {

// Header fields in the order the tests' brace lists rely on: { idLength, mapType, type, mapFirst,
// mapLength, entryBits, width, height, depth, descriptor }. The lists are positional, so moving a
// field silently changes every hand-made file. The defaults describe an uncompressed 24-bit
// picture of one pixel.
struct TgaSpec {
    int idLength = 0, mapType = 0, type = 2, mapFirst = 0, mapLength = 0, entryBits = 0;
    int width = 1, height = 1, depth = 24, descriptor = 0;
};

// Builds a whole file in memory: the 18-byte header, idLength filler bytes, then rest, which holds
// the colour map (if there is one) followed by the pixel data. Nothing is checked for consistency,
// so a test can claim sizes that its data doesn't honour.
std::vector<std::uint8_t> Tga(const TgaSpec& s, const std::vector<std::uint8_t>& rest)
{
    std::vector<std::uint8_t> out = { static_cast<std::uint8_t>(s.idLength), static_cast<std::uint8_t>(s.mapType),
        static_cast<std::uint8_t>(s.type) };
    // TGA words are little-endian, low byte first: 257 map entries become 0x01, 0x01, and 256
    // become 0x00, 0x01.
    for (int v : { s.mapFirst, s.mapLength })
        out.insert(out.end(), { static_cast<std::uint8_t>(v), static_cast<std::uint8_t>(v >> 8) });
    out.push_back(static_cast<std::uint8_t>(s.entryBits));
    // The two zeros are the picture's x and y origin, which come before width and height in the
    // header.
    for (int v : { 0, 0, s.width, s.height })
        out.insert(out.end(), { static_cast<std::uint8_t>(v), static_cast<std::uint8_t>(v >> 8) });
    out.push_back(static_cast<std::uint8_t>(s.depth));
    out.push_back(static_cast<std::uint8_t>(s.descriptor));
    out.insert(out.end(), s.idLength, 'i');
    out.insert(out.end(), rest.begin(), rest.end());
    return out;
}

class TgaFileTest : public ::testing::Test {
protected:
    // Goes through a real file because CTga reads from a path. Each call overwrites the same
    // hand.tga. The caller owns the returned handle and either wraps it in Handle or passes it to
    // GlobalFree.
    HGLOBAL Read(const std::vector<std::uint8_t>& bytes, const std::int32_t* flag = nullptr)
    {
        std::string path = scratch_.File("hand.tga");
        WriteBytes(path, AsString(bytes));
        CTga tga;
        return tga.Read(path, flag);
    }
    ScratchFolder scratch_;
};

TEST_F(TgaFileTest, ToolFilesMatchImageMagicksDecode)
{
    struct Case {
        const char* name;
        // Depth expected of the DIB, which can differ from the file's: rgba32 comes out as 24
        // bits.
        int bitCount;
    } cases[] = { { "rgb24", 24 }, { "rgb24rle", 24 }, { "palette8", 8 }, { "palette8rle", 8 }, { "grey", 8 },
        { "rgba32", 24 }, { "ppm_rgb", 24 }, { "ppm_cmap", 8 }, { "rgb24rle_top", 24 }, { "palette8rle_top", 8 } };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        CTga tga;
        Handle dib(tga.Read(DataFile(std::string("tga/") + c.name + ".tga")));
        ASSERT_NE(dib.h, nullptr);
        EXPECT_EQ(DibBitCount(dib.h), c.bitCount);
        EXPECT_TRUE(SamePixels(dib.h, ReadRgbPnm(DataFile(std::string("tga/") + c.name + ".ppm"))));
    }
    // The same picture again through the document's image, so that the route by LoadFile is
    // covered as well as CTga on its own.
    CImageDoc document;
    ASSERT_EQ(document.GetImage()->LoadFile(DataFile("tga/rgb24rle.tga"), 207, 0), 1);
    EXPECT_TRUE(SamePixels(document.GetImage()->GetHandle(), ReadRgbPnm(DataFile("tga/rgb24rle.ppm"))));
}

TEST_F(TgaFileTest, OrientationDepthsRunsAndMaps)
{
    // Two rows of one pixel, stored bottom first, and the same stored top first.
    Handle bottomUp(Read(Tga({ 0, 0, 2, 0, 0, 0, 1, 2, 24, 0 }, { 1, 2, 3, 4, 5, 6 })));
    // Descriptor bit 0x20 marks the top row as stored first. Bytes are blue, green, red, so the
    // top pixel 4, 5, 6 is RGB(6, 5, 4) in both files.
    Handle topDown(Read(Tga({ 0, 0, 2, 0, 0, 0, 1, 2, 24, 0x20 }, { 4, 5, 6, 1, 2, 3 })));
    ASSERT_NE(bottomUp.h, nullptr);
    ASSERT_NE(topDown.h, nullptr);
    EXPECT_EQ(DibToRgb(bottomUp.h), DibToRgb(topDown.h));
    EXPECT_EQ(DibColourAt(topDown.h, 0, 0), RGB(6, 5, 4));

    // 15 and 16 bits: 0x7FFF is white, 0x001F pure blue, bit 15 ignored; the five-bit steps.
    for (int depth : { 15, 16 }) {
        // The third pixel is 0x000B, blue step 11 of 31. Scaled to the full range that is 11 * 255
        // / 31 = 90, where a plain shift by three would give 88.
        Handle dib(Read(Tga({ 0, 0, 2, 0, 0, 0, 3, 1, depth, 0 }, { 0xFF, 0x7F, 0x1F, 0x80, 0x0B, 0x00 })));
        ASSERT_NE(dib.h, nullptr);
        EXPECT_EQ(DibColourAt(dib.h, 0, 0), RGB(255, 255, 255));
        EXPECT_EQ(DibColourAt(dib.h, 1, 0), RGB(0, 0, 255));
        EXPECT_EQ(DibColourAt(dib.h, 2, 0), RGB(0, 0, 90));
    }

    // A run packet reaching past a row's end goes on with the same pixel; a raw packet too.
    Handle runs(Read(Tga({ 0, 0, 10, 0, 0, 0, 2, 2, 24, 0x20 }, { 0x82, 9, 8, 7, 0x00, 1, 2, 3 })));
    ASSERT_NE(runs.h, nullptr);
    // 0x82 is a run of 2 + 1 = 3 pixels, filling the top row and the first pixel of the next. 0x00
    // is then a raw packet of one pixel, for the last place.
    EXPECT_EQ(DibColourAt(runs.h, 1, 0), RGB(7, 8, 9));
    EXPECT_EQ(DibColourAt(runs.h, 0, 1), RGB(7, 8, 9));
    EXPECT_EQ(DibColourAt(runs.h, 1, 1), RGB(3, 2, 1));

    // An image-ID field of 200 bytes is skipped; 16-bit map entries are expanded.
    Handle mapped(Read(Tga({ 200, 1, 1, 0, 2, 16, 2, 1, 8, 0 }, { 0x00, 0x7C, 0xE0, 0x03, 1, 0 })));
    ASSERT_NE(mapped.h, nullptr);
    // Entry 0 is 0x7C00, red, and entry 1 is 0x03E0, green. The indices are 1, 0, so green comes
    // first.
    EXPECT_EQ(DibColourAt(mapped.h, 0, 0), RGB(0, 255, 0));
    EXPECT_EQ(DibColourAt(mapped.h, 1, 0), RGB(255, 0, 0));

    // A grey file's ramp replaces whatever map it carries; a 1-bit grey file is black and white.
    Handle grey(Read(Tga({ 0, 1, 3, 0, 1, 24, 2, 1, 8, 0 }, { 9, 9, 9, 0, 200 })));
    ASSERT_NE(grey.h, nullptr);
    // Index 200 lies far beyond the file's single map entry, so this colour can only come from the
    // ramp.
    EXPECT_EQ(DibColourAt(grey.h, 1, 0), RGB(200, 200, 200));
    Handle bits(Read(Tga({ 0, 0, 3, 0, 0, 0, 9, 1, 1, 0 }, { 0x80, 0x80 })));
    ASSERT_NE(bits.h, nullptr);
    EXPECT_EQ(DibColourAt(bits.h, 0, 0), RGB(255, 255, 255));
    // Nine pixels need two bytes a row. The leftmost pixel is the highest bit, so pixel 8 is the
    // top bit of the second byte.
    EXPECT_EQ(DibColourAt(bits.h, 8, 0), RGB(255, 255, 255));
    EXPECT_EQ(DibColourAt(bits.h, 1, 0), RGB(0, 0, 0));

    // A 4-bit colour-mapped file whose map holds 256 entries keeps the first 16.
    std::vector<std::uint8_t> map(256 * 3);
    for (std::size_t i = 0; i < map.size(); ++i)
        map[i] = static_cast<std::uint8_t>(i);
    // One byte holds both pixels, high half first: index 1, then index 15. Entry 15 starts at byte
    // 45 and holds 45, 46, 47, hence RGB(47, 46, 45).
    map.push_back(0x1F);
    Handle four(Read(Tga({ 0, 1, 1, 0, 256, 24, 2, 1, 4, 0 }, map)));
    ASSERT_NE(four.h, nullptr);
    EXPECT_EQ(DibBitCount(four.h), 4);
    EXPECT_EQ(DibColourAt(four.h, 1, 0), RGB(47, 46, 45));
}

TEST_F(TgaFileTest, RefusedFiles)
{
    // Most rows break one rule and carry enough data for the rest, so the refusal can be pinned on
    // that rule. The 257-entry file, for example, has 257 * 3 + 1 = 772 bytes: a full map and its
    // one pixel.
    struct Case {
        const char* what;
        TgaSpec spec;
        std::vector<std::uint8_t> rest;
    } cases[] = {
        { "first map entry 1", { 0, 1, 1, 1, 1, 24, 1, 1, 8, 0 }, { 1, 2, 3, 0 } },
        { "257 map entries", { 0, 1, 1, 0, 257, 24, 1, 1, 8, 0 }, std::vector<std::uint8_t>(772, 0) },
        { "map type 1 without entries", { 0, 1, 1, 0, 0, 24, 1, 1, 8, 0 }, { 0 } },
        { "32-bit map entries", { 0, 1, 1, 0, 1, 32, 1, 1, 8, 0 }, { 1, 2, 3, 4, 0 } },
        { "colour-mapped without map type", { 0, 0, 1, 0, 0, 0, 1, 1, 8, 0 }, { 0 } },
        { "interleaved", { 0, 0, 2, 0, 0, 0, 1, 1, 24, 0x40 }, { 1, 2, 3 } },
        { "12 bits", { 0, 0, 3, 0, 0, 0, 1, 1, 12, 0 }, { 1, 2 } },
        { "type 4", { 0, 0, 4, 0, 0, 0, 1, 1, 8, 0 }, { 1 } },
        { "grey of 3 bytes", { 0, 0, 3, 0, 0, 0, 1, 1, 24, 0 }, { 1, 2, 3 } },
        { "zero width", { 0, 0, 2, 0, 0, 0, 0, 1, 24, 0 }, { 1, 2, 3 } },
        { "pixels cut short", { 0, 0, 2, 0, 0, 0, 2, 1, 24, 0 }, { 1, 2, 3, 4 } },
        { "runs cut short", { 0, 0, 10, 0, 0, 0, 4, 1, 24, 0 }, { 0x81, 1, 2, 3 } },
        { "65535 square", { 0, 0, 10, 0, 0, 0, 65535, 65535, 32, 0 }, { 0xFF, 1, 2, 3, 4 } },
    };
    for (const Case& c : cases) {
        HGLOBAL dib = Read(Tga(c.spec, c.rest));
        EXPECT_EQ(dib, nullptr) << c.what;
        // Does nothing for the expected null, and frees the picture if a file was wrongly
        // accepted.
        GlobalFree(dib);
    }
    // A flag that is already zero makes the read give up, even though this file reads well without
    // one.
    std::int32_t stop = 0;
    EXPECT_EQ(Read(AsBytes(ReadBytes(DataFile("tga/rgb24.tga"))), &stop), nullptr);

    // Every cut of the tool files before their last pixel is refused; byte flips do no harm.
    for (const char* name : { "tga/rgb24.tga", "tga/rgb24rle.tga", "tga/palette8rle.tga", "tga/ppm_cmap.tga" }) {
        SCOPED_TRACE(name);
        const std::vector<std::uint8_t> bytes = AsBytes(ReadBytes(DataFile(name)));
        const std::vector<std::uint8_t> cutEnd(bytes.begin(), bytes.end() - 1);
        // Starts at n = 0, so an empty file is among the cuts.
        for (std::size_t n = 0; n < bytes.size(); n += 2) {
            HGLOBAL dib = Read(std::vector<std::uint8_t>(bytes.begin(), bytes.begin() + n));
            // ImageMagick's files end with their last pixel (no footer).
            if (n < bytes.size() - 1) {
                EXPECT_EQ(dib, nullptr) << n;
            }
            GlobalFree(dib);
        }
        // A flipped byte may still leave a readable picture, so no result is expected here; the
        // read only has to return. Each pass starts from a fresh copy, so just one byte differs
        // from the good file.
        for (std::size_t i = 0; i < bytes.size(); ++i) {
            std::vector<std::uint8_t> flipped = bytes;
            flipped[i] ^= (i % 5 == 0 ? 0xFF : 0x81);
            GlobalFree(Read(flipped));
        }
    }
}

TEST_F(TgaFileTest, PicturesPastThePixelLimitAreRefusedBeforeAllocating)
{
    // The same construction within the limit reads, so a refusal below is the size's alone.
    std::string path = scratch_.File("fits.tga");
    WriteBytes(path, IndexedRunLengthTga(300, 200, 300 * 200));
    CTga reader;
    Handle fits(reader.Read(path));
    ASSERT_NE(fits.h, nullptr);
    EXPECT_EQ(DibBitCount(fits.h), 8);

    // A run packet takes two bytes here and covers up to 128 pixels. The first file thus has room
    // for (4096 - 21) / 2 = 2037 packets, or 260,736 pixels, against 3.6 billion claimed. The
    // second has data for every pixel, so running out of input can't be what refuses it.
    struct Case {
        const char* what;
        std::string bytes;
    } cases[] = {
        { "4 KB claiming 60000 square", IndexedRunLengthTga(60000, 60000, (4096 - 21) / 2 * 128) },
        { "runs for every pixel just past 2^28",
            IndexedRunLengthTga(kJustTooWide, kJustTooTall, std::uint64_t(kJustTooWide) * kJustTooTall) },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        path = scratch_.File("huge.tga");
        WriteBytes(path, c.bytes);
        HGLOBAL dib = nullptr;
        // Only the read is measured. Building and writing the input stay outside the lambda, since
        // their own buffers would otherwise count against the limit.
        const auto largest = LargestAllocation([&] {
            CTga tga;
            dib = tga.Read(path);
        });
        EXPECT_EQ(dib, nullptr);
        GlobalFree(dib);
        EXPECT_LT(largest.value_or(0), kRefusalAllocationLimit);
    }
}

TEST_F(TgaFileTest, WrittenFilesReadBackInNetpbm)
{
    ASSERT_TRUE(HaveTool("tgatoppm"));
    std::vector<COLORREF> table, sixteen, two = { RGB(10, 20, 30), RGB(250, 240, 230) };
    for (int i = 0; i < 256; ++i)
        table.push_back(RGB(i, 255 - i, (i * 7) & 0xFF));
    for (int i = 0; i < 16; ++i)
        sixteen.push_back(RGB(i * 16, 200 - i * 9, 33 + i));
    // None of these widths fills a DIB row to its four-byte boundary (7 pixels of 24 bits are 21
    // bytes, padded to 24), so padding that leaked into the file would shift the later rows.
    struct Case {
        int bits, width;
        std::vector<COLORREF> table;
    } cases[] = { { 1, 11, two }, { 4, 5, sixteen }, { 8, 13, table }, { 24, 7, {} } };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.bits);
        Handle dib(MakeDib(c.bits, c.width, 3, c.table, [&](int x, int y) -> std::uint32_t {
            if (c.bits == 24)
                return RGB(x * 30, y * 80, 0xC5);
            // The remainder keeps the index inside the colour table: 0 to 1 for 1 bit, 0 to 15 for
            // 4 bits.
            return static_cast<std::uint32_t>((x * 3 + y) % (1 << c.bits));
        }));
        std::string path = scratch_.File("out.tga");
        ASSERT_EQ(WriteTgaFile(path, dib.h), 0);
        RgbImage decoded;
        ASSERT_TRUE(DecodeWithTool("tgatoppm " + Quoted(path), decoded));
        // netpbm judges the file independently. Reading it back with CTga alone would miss a
        // mistake shared by reader and writer.
        EXPECT_TRUE(SamePixels(dib.h, decoded));
        CTga tga;
        Handle back(tga.Read(path));
        // Compared as RGB because the depth may change on the way: a 4-bit DIB is written with
        // 8-bit indices.
        EXPECT_EQ(DibToRgb(back.h), DibToRgb(dib.h));
        const std::string bytes = ReadBytes(path);
        EXPECT_EQ(bytes[17], 0x20);
        // Header offsets: 5 is the low byte of the map length, 7 the entry size and 16 the pixel
        // depth.
        if (c.bits == 4) {
            // 16 entries of 24 bits, then an index a byte: five bytes a row.
            EXPECT_EQ(bytes[5], 16);
            EXPECT_EQ(bytes[7], 24);
            EXPECT_EQ(bytes[16], 8);
            EXPECT_EQ(bytes.size(), 18u + 16 * 3 + 3 * 5);
        }
    }
    Handle rle(MakeDib(8, 2, 2, table, [](int, int) -> std::uint32_t { return 1; }));
    GlobalLockGuard lock(rle.h);
    // Only the header is changed, which is enough for the writer to return 1 instead of 0. The
    // lock is declared after rle, so it is released before the handle is freed.
    reinterpret_cast<BITMAPINFOHEADER*>(lock.data())->biCompression = BI_RLE8;
    EXPECT_EQ(WriteTgaFile(scratch_.File("rle.tga"), rle.h), 1);
}

// A crasher may yield null or a picture; either is accepted and freed. What counts is that the
// read returns and that its largest single allocation stays within the limit.
TEST(TgaFile, FuzzedCrashersFailCleanly)
{
    for (const std::string& file : CrasherFiles("tga")) {
        SCOPED_TRACE(file);
        const auto largest = LargestAllocation([&] {
            CTga tga;
            GlobalFree(tga.Read(file));
        });
        EXPECT_LE(largest.value_or(0), kCrasherAllocationLimit);
    }
}

} // namespace

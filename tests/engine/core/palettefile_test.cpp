// Palette files: the layout of raw red, green, blue triples, what readers take of odd files,
// and the exchange with ImageMagick's raw RGB coder (its "PAL" coder is a YUV format).
#include "engine/core/PaletteFile.h"
#include "tests/engine/core/fixtures.h"

#include <gtest/gtest.h>

#include <fstream>
#include <sstream>
#include <string>
#include <vector>

namespace engine {
namespace {

// Checks palette loading and saving against real files in the test's own directory. Inputs are
// either written byte by byte through write() or produced by SavePaletteFile, then read back with
// LoadPaletteFile into a 256-entry array, comparing status, count and channels. The last test
// passes files in both directions through ImageMagick, so a layout mistake shared by our reader
// and writer would still show.
class PaletteFiles : public enginetest::IsolatedTest {
protected:
    std::string write(const std::string& name, const std::string& bytes)
    {
        // The temporary stream is destroyed at the end of this statement, which flushes and closes
        // the file before a caller opens it by the returned path.
        std::ofstream(path(name), std::ios::binary) << bytes;
        return path(name);
    }
};

TEST_F(PaletteFiles, ReadersTakeWholeEntriesUpTo256)
{
    struct Case {
        const char* what;
        std::size_t bytes;
        unsigned count;
    };
    // 770 bytes are 256 * 3 + 2, so a full table has two bytes left over; 1200 bytes hold 400
    // entries, of which 256 are counted.
    for (Case c : { Case { "empty", 0, 0 }, { "one entry", 3, 1 }, { "two and a byte", 7, 2 },
             { "two and two bytes", 8, 2 }, { "256 entries and two bytes", 770, 256 }, { "400 entries", 1200, 256 } }) {
        std::string bytes;
        // Values run from 1 to 251 and never hit 0, so an entry that was not filled can't pass for
        // a loaded one.
        for (std::size_t i = 0; i < c.bytes; ++i)
            bytes.push_back(static_cast<char>(i % 251 + 1));
        platform::PALETTEENTRY entries[kPaletteFileMaxEntries] {};
        for (auto& e : entries)
            e.peFlags = 0x5A;
        PaletteFileLoad load = LoadPaletteFile(write("odd.pal", bytes), entries);
        EXPECT_EQ(load.status, PaletteFileStatus::Ok) << c.what;
        EXPECT_EQ(load.count, c.count) << c.what;
        for (unsigned i = 0; i < load.count; ++i) {
            // Entry i starts at byte 3 * i: for i = 100, red is byte 300, 300 % 251 + 1 = 50, and
            // blue is byte 302, giving 52.
            EXPECT_EQ(entries[i].peRed, (3 * i) % 251 + 1) << c.what;
            EXPECT_EQ(entries[i].peBlue, (3 * i + 2) % 251 + 1) << c.what;
            EXPECT_EQ(entries[i].peFlags, 0x5A) << c.what; // flags are not part of the file
        }
    }
    // The bytes of an incomplete last entry land in it, uncounted.
    platform::PALETTEENTRY entries[kPaletteFileMaxEntries] {};
    // Seven bytes make two entries plus the red of a third; its green keeps the zero from the
    // initializer.
    LoadPaletteFile(write("seven.pal", "\x01\x02\x03\x04\x05\x06\x07"), entries);
    EXPECT_EQ(entries[2].peRed, 7);
    EXPECT_EQ(entries[2].peGreen, 0);

    EXPECT_EQ(LoadPaletteFile(path("missing.pal"), entries).status, PaletteFileStatus::OpenFailed);
    // A directory has to be told apart from a missing name: the status is ReadError, not
    // OpenFailed.
    EXPECT_EQ(LoadPaletteFile(dir.string(), entries).status, PaletteFileStatus::ReadError);
}

TEST_F(PaletteFiles, SavedTablesLoadBackAndReplaceTheFileWhole)
{
    platform::PALETTEENTRY table[3] = { { 255, 0, 0, 9 }, { 1, 2, 3, 9 }, { 0, 128, 255, 9 } };
    const std::string file = path("three.pal");
    ASSERT_TRUE(SavePaletteFile(file, table, 3));
    std::ifstream in(file, std::ios::binary);
    std::string bytes((std::istreambuf_iterator<char>(in)), {});
    // The explicit length 9 is needed because the data contains zero bytes, where a plain literal
    // would end. The flags value 9 must not appear.
    EXPECT_EQ(bytes, std::string("\xFF\x00\x00\x01\x02\x03\x00\x80\xFF", 9));

    platform::PALETTEENTRY back[kPaletteFileMaxEntries] {};
    PaletteFileLoad load = LoadPaletteFile(file, back);
    ASSERT_EQ(load.count, 3u);
    EXPECT_EQ(back[2].peGreen, 128);

    // Saving no entries succeeds and must cut the earlier nine bytes down to an empty file.
    ASSERT_TRUE(SavePaletteFile(file, table, 0));
    EXPECT_EQ(std::filesystem::file_size(file), 0u);
    EXPECT_FALSE(SavePaletteFile(path("no/such/folder.pal"), table, 3));
}

TEST_F(PaletteFiles, ExchangeWithImageMagick)
{
    // This check comes first because building a std::string from a null pointer is undefined.
    if (!enginetest::ConvertTool())
        GTEST_SKIP() << "ImageMagick is not installed";
    const std::string convert = enginetest::ConvertTool();

    // Ours, read by ImageMagick as raw 8-bit RGB, one pixel per entry.
    platform::PALETTEENTRY table[4] = { { 255, 0, 0, 0 }, { 0, 255, 0, 0 }, { 12, 34, 56, 0 }, { 255, 255, 255, 0 } };
    const std::string ours = path("ours.pal");
    ASSERT_TRUE(SavePaletteFile(ours, table, 4));
    // Raw RGB has no header, so the size and depth must be given; "-compress none" makes the PPM
    // plain text that >> can parse.
    std::string text = enginetest::RunTool(convert + " -size 4x1 -depth 8 'rgb:" + ours + "' -compress none ppm:-");
    std::istringstream ppm(text);
    std::string magic;
    int w = 0, h = 0, max = 0;
    ppm >> magic >> w >> h >> max;
    ASSERT_EQ(magic, "P3");
    ASSERT_EQ(w, 4);
    for (const auto& e : table) {
        int r, g, b;
        ppm >> r >> g >> b;
        EXPECT_EQ(r, e.peRed);
        EXPECT_EQ(g, e.peGreen);
        EXPECT_EQ(b, e.peBlue);
    }

    // ImageMagick's, loaded by us: five colours written as raw RGB.
    const std::string theirs = path("theirs.pal");
    // Each xc: canvas is one pixel and +append joins them left to right, giving 15 bytes in the
    // order of the expected table.
    enginetest::RunTool(
        convert + " xc:red xc:lime xc:'rgb(10,20,30)' xc:navy xc:white +append -depth 8 'rgb:" + theirs + "'");
    platform::PALETTEENTRY loaded[kPaletteFileMaxEntries] {};
    PaletteFileLoad load = LoadPaletteFile(theirs, loaded);
    ASSERT_EQ(load.status, PaletteFileStatus::Ok);
    ASSERT_EQ(load.count, 5u);
    const unsigned expected[5][3] = { { 255, 0, 0 }, { 0, 255, 0 }, { 10, 20, 30 }, { 0, 0, 128 }, { 255, 255, 255 } };
    for (unsigned i = 0; i < 5; ++i) {
        EXPECT_EQ(loaded[i].peRed, expected[i][0]) << i;
        EXPECT_EQ(loaded[i].peGreen, expected[i][1]) << i;
        EXPECT_EQ(loaded[i].peBlue, expected[i][2]) << i;
    }
}

} // namespace
} // namespace engine

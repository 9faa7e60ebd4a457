// The engine's file type tables and the extension lookup over them.
#include "engine/core/FileTypes.h"

#include <gtest/gtest.h>

#include <algorithm>

namespace engine {
namespace {

// File type codes are looked up by extension in tables that exist only between BuildFileTypeTables
// and FreeFileTypeTables, so the fixture builds them before each of its tests and frees them
// afterwards. The groups hold named entries with several patterns each, and the extension table
// holds single patterns with their codes. Splitting an entry and matching a pattern work on plain
// strings and are tested without the fixture.
class FileTypesTest : public testing::Test {
protected:
    void SetUp() override { BuildFileTypeTables(); }
    void TearDown() override { FreeFileTypeTables(); }
};

TEST_F(FileTypesTest, TableHasEveryPatternOnceWithTheRawGroupAsTwenty)
{
    ASSERT_NE(ExtensionTable(), nullptr);
    const auto& table = *ExtensionTable();
    EXPECT_EQ(table.size(), 179u);
    // Many raw extensions share code 212, so they are counted by code.
    EXPECT_EQ(std::count_if(table.begin(), table.end(), [](const ExtensionEntry& e) { return e.code == 212; }), 20);
    for (const ExtensionEntry& e : table)
        EXPECT_EQ(e.pattern.find_first_of("abcdefghijklmnopqrstuvwxyz?"), std::string::npos) << e.pattern;
    // These count entries, not patterns: one entry such as "*.bmp;*.dib;*.rle" holds three. A
    // group added without a number here is expected to be empty.
    const int counts[kFileTypeGroupCount] = { 13, 8, 7, 13, 8, 4, 22 };
    for (int g = 0; g < kFileTypeGroupCount; ++g) {
        ASSERT_NE(FileTypeGroup(g), nullptr);
        EXPECT_EQ(FileTypeGroup(g)->size(), static_cast<std::size_t>(counts[g]));
    }
    EXPECT_EQ((*FileTypeGroup(3))[0].name, "Image Quillory");
    EXPECT_EQ((*FileTypeGroup(3))[1].patterns, "*.bmp;*.dib;*.rle");
}

TEST_F(FileTypesTest, LookupGivesTheCodeOfTheFirstMatchingPattern)
{
    struct Case {
        const char* name;
        ImageFileType code;
    };
    // Case is ignored and only the last extension of the file name counts, so a dot in a folder
    // name gives 0. "a.tiff" gives 0 because a pattern must cover the whole extension.
    const Case cases[] = {
        { "a.JPEG", 203 }, { "a.jpg", 203 }, { "a.jpe", 203 }, { "a.TIF", 208 }, { "a.tiff", 0 },
        { "a.vka", 200 }, { "a.bmp", 201 }, { "a.RLE", 201 }, { "a.nef", 212 }, { "a.lnk", 4 },
        { "a.zip", 6 }, { "a.z", 6 }, { "a.cxx", 554 }, { "a.cpp", 554 }, { "a.txt", 300 },
        { "a.eml", 300 }, { "a.mp3", 500 }, { "a.xls", 501 }, { "a.wks", 403 }, { "a.wps", 305 },
        { "a.pdf", 501 }, { "a.xyz", 0 }, { "noextension", 0 }, { "folder.jpg/readme", 0 }, { "", 0 },
        { "/photos/holiday.final.PNG", 209 },
    };
    for (const Case& c : cases) {
        EXPECT_EQ(FindImageFileType(c.name), c.code) << c.name;
        // The odd value shows that the lookup also writes 0 when nothing matches; its result is 1
        // either way.
        GetEngineSettings().imageFileType = 999;
        EXPECT_EQ(LookupFileTypeByExtension(c.name), 1);
        EXPECT_EQ(GetEngineSettings().imageFileType, c.code) << c.name;
    }
    // Without tables a lookup gives 0. TearDown frees them a second time, which has to work.
    FreeFileTypeTables();
    EXPECT_EQ(FindImageFileType("a.jpg"), 0);
}

TEST(FileTypeText, SplitAndMatch)
{
    struct Split {
        const char* text;
        const char* name;
        const char* patterns;
    };
    // The patterns are what stands between the last two bars, so "A|B|C|" keeps "A|B" as its name.
    // With fewer than two bars the text stays whole and the patterns are empty.
    const Split splits[] = {
        { "Bitmap|*.bmp;*.dib|", "Bitmap", "*.bmp;*.dib" },
        { "A|B|C|", "A|B", "C" },
        { "no bars", "no bars", "" },
        { "one|", "one|", "" },
        { "", "", "" },
    };
    for (const Split& s : splits) {
        std::string text = s.text;
        EXPECT_EQ(SplitTypeEntry(text), s.patterns) << s.text;
        EXPECT_EQ(text, s.name) << s.text;
    }

    struct Match {
        const char* pattern;
        const char* extension;
        bool matches;
    };
    // A question mark stands for exactly one character, which is why "*.J?" fails on ".J". A star
    // may take in the dot, as in "*CXX".
    const Match matches[] = {
        { "*.JPG", ".JPG", true }, { "*.JPG", ".JPGX", false }, { "*.JP?", ".JPE", true },
        { "*.J?", ".J", false }, { "*.*", ".ANY", true }, { "*CXX", ".CXX", true },
        { "*.F", ".TIFF", false }, { "*.TIF", ".TIFF", false }, { "*", ".X", true }, { "", ".X", false },
    };
    for (const Match& m : matches)
        EXPECT_EQ(MatchExtensionPattern(m.pattern, m.extension), m.matches) << m.pattern << " " << m.extension;
}

} // namespace
} // namespace engine

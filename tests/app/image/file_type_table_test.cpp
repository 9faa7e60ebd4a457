// The file-type table: its build from the string resources and the extension lookup.
#include "app/image/FileTypeTable.h"

#include <gtest/gtest.h>

#include <map>
#include <thread>

using namespace app;

namespace {

class FileTypeTableTest : public ::testing::Test {
protected:
    // A fatal failure here makes GoogleTest skip the test body, so no test looks anything up in a
    // table that was not built. TearDown still runs.
    void SetUp() override { ASSERT_TRUE(BuildFileTypeTable()); }
    void TearDown() override
    {
        // The table and its groups are released by separate calls, one per group index, so each
        // test starts from a full rebuild.
        FreeFileTypeTable();
        for (int g = 0; g < kFileTypeGroupCount; ++g)
            FreeFileTypeGroup(g);
    }
};

TEST_F(FileTypeTableTest, LooksUpExtensions)
{
    struct Case {
        const char* path;
        FileTypeCode code;
    };
    // The extension after the last dot decides: "image.unknown.jpg" gives 203 but
    // "image.jpg.unknown" gives 0, and the dot in "folder.old/readme" belongs to the folder.
    // "x.xaif" gets 501 because the pattern "*AIF" has no dot of its own.
    const Case cases[] = {
        { "C:/Photos/IMG_0001.JPG", 203 },
        { "c:/photos/img_0001.jpg", 203 },
        { "photo.jpeg", 203 },
        { "photo.jpe", 203 },
        { "photo.tiff", 208 },
        { "shot.NEF", 219 },
        { "shot.cr2", 219 },
        { "SHOT.X3F", 219 },
        { "shot.raw", 219 },
        { "a.bmp", 201 },
        { "a.RLE", 201 },
        { "a.png", 209 },
        { "a.vka", 200 },
        { "a.dcx", 210 },
        { "a.p7", 216 },
        { "a.wbmp", 214 },
        { "a.art", 501 },
        { "a.qif", 501 },
        { "folder.old/readme", 0 },
        { "sound.aif", 501 },
        { "sound.aiff", 501 },
        { "sound.aifc", 501 },
        { "x.xaif", 501 },
        { "x.aaif", 0 },
        { "archive.tar.gz", 6 },
        { "movie.mpg", 500 },
        { "clip.mov", 501 },
        { "mail.eml", 550 },
        { "notes.txt", 550 },
        { "app.exe", 5 },
        { "page.htm", 557 },
        { "page.html", 557 },
        { "a.cxx", 554 },
        { "letter.doc", 302 },
        { "a.wmf", 21 },
        { "a.wav", 104 },
        { "nodot", 0 },
        { "image.bmp2", 0 },
        { "image.", 0 },
        { "image.jpg.unknown", 0 },
        { "image.unknown.jpg", 203 },
    };
    // Each path goes through the direct lookup and through the two calls that return 1 and leave
    // their code for GetCurrentFileType. They return 1 for an unknown extension too; the code 0 is
    // what tells it apart.
    for (const Case& c : cases) {
        EXPECT_EQ(FindFileTypeCode(c.path), c.code) << c.path;
        EXPECT_EQ(LookupFileTypeByExtension(c.path), 1) << c.path;
        EXPECT_EQ(GetCurrentFileType(), c.code) << c.path;
        EXPECT_EQ(SetFileTypeFromName(c.path), 1);
        EXPECT_EQ(GetCurrentFileType(), c.code) << c.path;
    }
}

TEST_F(FileTypeTableTest, TableHoldsEveryPatternOnceUpperCaseAndEachFindsItsOwnCode)
{
    const auto& records = FileTypeTableRecords();
    // Adding or removing a pattern in the string resources changes this count, so the number has
    // to follow.
    EXPECT_EQ(records.size(), 214u);
    std::map<std::string, FileTypeCode> seen;
    for (const FileTypeRecord& r : records) {
        for (char c : r.pattern)
            EXPECT_FALSE(c >= 'a' && c <= 'z') << r.pattern;
        // emplace reports false when the key is already there, which exposes a pattern listed
        // under two types.
        EXPECT_TRUE(seen.emplace(r.pattern, r.code).second) << "twice: " << r.pattern;
        // Patterns name their extension after the '*'; no other record may claim it first.
        std::string extension = r.pattern.substr(1);
        // "*.JPG" leaves ".JPG", ready for use, while "*AIF" leaves "AIF" and needs the dot added
        // to make the name "x.AIF".
        if (extension[0] != '.')
            extension = "." + extension;
        EXPECT_EQ(FindFileTypeCode("x" + extension), r.code) << r.pattern;
    }
    EXPECT_EQ(seen.at("*AIF"), 501);
    EXPECT_EQ(seen.at("*AIFF"), 501);
    EXPECT_EQ(seen.at("*CXX"), 554);
}

TEST_F(FileTypeTableTest, GroupsCarryNamesAndCodes)
{
    struct Expect {
        int group;
        int index;
        const char* name;
        FileTypeCode code;
    };
    const Expect expects[] = {
        { 0, 0, "Icon", 1 },
        { 0, 5, "Archive", 6 },
        { 0, 9, "Database", 501 },
        { 0, 13, "Outlook Express", 550 },
        { 1, 0, "Ami Pro", 301 },
        { 1, 2, "WordPerfect", 501 },
        { 1, 6, "Acrobat PDF", 501 },
        { 2, 9, "Adobe Postscript and Encapsulated PostScript", 29 },
        { 2, 6, "CorelDRAW", 501 },
        { 3, 0, "Image Quillory", 200 },
        { 3, 10, "DCX ", 210 },
        { 3, 17, "AOL ART", 501 },
        { 3, 19, "Digital Camera Raw Files", 219 },
        { 4, 3, "MPEG and MP3", 500 },
        { 4, 9, "Windows Media Audio", 501 },
        { 5, 0, "Plain Text", 550 },
        { 5, 21, "TEX", 571 },
    };
    for (const Expect& e : expects) {
        const auto& items = FileTypeGroupItems(e.group);
        // Stops the test before a list that is too short is indexed past its end.
        ASSERT_LT(static_cast<std::size_t>(e.index), items.size());
        EXPECT_EQ(items[e.index].name, e.name);
        EXPECT_EQ(items[e.index].code, e.code) << e.name;
    }
    // A group item keeps its patterns as one lower-case text joined by semicolons, whereas the
    // table holds them singly and in upper case.
    EXPECT_EQ(FileTypeGroupItems(3)[1].patterns, "*.bmp;*.dib;*.rle");
    EXPECT_TRUE(FileTypeGroupItems(6).empty());
}

TEST_F(FileTypeTableTest, WithoutTableEveryLookupGivesZeroAndFreeingTwiceIsHarmless)
{
    // TearDown frees everything once more after this test, so it too relies on repeated freeing.
    // The index -1 must be ignored.
    FreeFileTypeTable();
    FreeFileTypeTable();
    FreeFileTypeGroup(3);
    FreeFileTypeGroup(3);
    FreeFileTypeGroup(-1);
    EXPECT_EQ(LookupFileTypeByExtension("a.jpg"), 1);
    EXPECT_EQ(GetCurrentFileType(), 0);
}

TEST_F(FileTypeTableTest, CurrentFileTypeBelongsToTheThreadThatLookedItUp)
{
    LookupFileTypeByExtension("a.png");
    // Starts at a value that is neither expected code, so 201 can only come from the worker.
    FileTypeCode other = 1;
    std::thread worker([&] {
        LookupFileTypeByExtension("a.bmp");
        other = GetCurrentFileType();
    });
    // Joining first makes the worker's write to other visible here. A code shared between threads
    // would now read 201 instead of this thread's 209.
    worker.join();
    EXPECT_EQ(other, 201);
    EXPECT_EQ(GetCurrentFileType(), 209);
}

TEST(FileTypePattern, WildcardsMatchAsTheTableNeeds)
{
    // The pattern has to use up the whole text, and each '?' needs one character. The star in
    // "*AIF" settles on the first 'A' of ".AAIF" and is not tried again at the second, so that
    // match fails.
    EXPECT_TRUE(MatchFileTypePattern("*.JPG", ".JPG"));
    EXPECT_FALSE(MatchFileTypePattern("*.JPG", ".JPGX"));
    EXPECT_FALSE(MatchFileTypePattern("*.JP", ".JPG"));
    EXPECT_TRUE(MatchFileTypePattern("*.J?G", ".JPG"));
    EXPECT_FALSE(MatchFileTypePattern("*.JPG?", ".JPG"));
    EXPECT_TRUE(MatchFileTypePattern("*", ".ANY"));
    EXPECT_TRUE(MatchFileTypePattern("*AIF", ".XAIF"));
    EXPECT_FALSE(MatchFileTypePattern("*AIF", ".AAIF"));
}

} // namespace

// Project and style files: hand-built files of both versions load field by field, saving a
// loaded file gives its bytes back, damaged files are refused, saves replace whole files.
#include "app/wizard/ProjectFileFormat.h"
#include "app/wizard/projectfiles.h"
#include "platform/files.h"

#include "project_fixture.h"

#include <csignal>
#include <cstdint>
#include <sys/resource.h>

namespace fs = std::filesystem;
using namespace app;
using P = ProjectSettings;

namespace {

// The integers of a version-3 file in stored order, numbered from 1.
const std::vector<int P::*> kStoredInts = {
    &P::toEffect, &P::toFadeIn, &P::jpegOnly, &P::toLoop, &P::toRandom, &P::toRename, &P::backgroundScale,
    &P::shadowOn, &P::backgroundColor, &P::frameColor, &P::borderColor, &P::shadowBackgroundColor, &P::shadowColor,
    &P::backgroundOpacity, &P::backgroundPattern, &P::backgroundType, &P::resolutionX, &P::resolutionY,
    &P::toBanner, &P::toFlip, &P::toColumns, &P::toRows, &P::toWidth, &P::toHeight, &P::frameFuzzy,
    &P::frameFuzzyWidth, &P::frameGlowWidth, &P::frameInner, &P::frameNeonWidth, &P::frameOuter, &P::framePattern,
    &P::framePatternWidth, &P::frameRoundCorner, &P::frameType, &P::frameUp, &P::frameWidth, &P::borderFuzzy,
    &P::borderFuzzyWidth, &P::borderGlowWidth, &P::borderInner, &P::borderNeonWidth, &P::borderOuter,
    &P::borderPattern, &P::borderPatternWidth, &P::borderRoundCorner, &P::borderType, &P::borderUp,
    &P::borderWidth, &P::pictureX, &P::pictureY, &P::toPlayer, &P::shadowOpacity, &P::shadowSize, &P::shadowX,
    &P::shadowY, &P::toType, &P::layoutType, &P::photoCount, &P::limitNumber, &P::limitSize, &P::limitUnit,
    &P::toIEffect, &P::toColor, &P::picturePos, &P::pictureIX, &P::pictureIY, &P::toShortcut, &P::toDesktop};

// The texts of the project form in stored order.
const std::vector<std::string P::*> kStoredTexts = {
    &P::projectName, &P::sourcePathList, &P::workingFileList, &P::framedFileList, &P::outputFolder,
    &P::title, &P::subtitle, &P::renameMask, &P::bannerImage, &P::backgroundImage};

// Writes the value low byte first whatever the host's byte order: 1001 (0x3E9) becomes E9 03 00
// 00. A negative int cast to unsigned keeps its bit pattern, so -1 is stored as FF FF FF FF.
void put32(std::string& out, std::uint32_t v)
{
    for (int i = 0; i < 4; ++i)
        out.push_back(static_cast<char>(v >> (8 * i)));
}

// The stored length counts the closing NUL: "Warm" gives length 5, four letters and a NUL. An
// empty text is therefore length 1 and one NUL, not length 0.
void putText(std::string& out, const std::string& text)
{
    put32(out, static_cast<std::uint32_t>(text.size() + 1));
    out += text;
    out.push_back('\0');
}

// The non-ASCII letters make the byte count differ from the letter count, so a length taken in
// characters would show: text 1 has 15 letters but 16 bytes in UTF-8. The number in each other
// text shows up a swapped field.
std::string textNumber(int n)
{
    return n == 1 ? "Reise nach Köln" : "/home/ü/" + std::to_string(n) + "|";
}

// Each integer gets a value of its own, so a field read from the wrong slot fails: integer 17
// holds 1017. Integer 9 (backgroundColor) holds a value that fills three bytes, and integer 62
// (toIEffect) a negative one.
int intValue(int n)
{
    return n == 9 ? 0x00ABCDEF : (n == 62 ? -1 : 1000 + n);
}

// A file built from the stored layout: texts numbered 1..10, integer n holding intValue(n).
std::string handBuiltFile(bool version3, std::uint32_t groups = 1, std::size_t firstInt = 1)
{
    std::string out = version3 ? "Tessaline 03" : "Tessaline 02";
    put32(out, groups);
    for (int n = 1; n <= 10; ++n)
        putText(out, textNumber(n));
    // Version 2 has no integers 20 to 24 (toFlip to toHeight). The others keep their version-3
    // numbers, so such a file is 5 * 4 = 20 bytes shorter.
    for (int n = static_cast<int>(firstInt); n <= 68; ++n)
        if (version3 || n < 20 || n > 24)
            put32(out, static_cast<std::uint32_t>(intValue(n)));
    return out;
}

// Fills the record with values that handBuiltFile never stores (-7 and "old"), so a field the
// decoder leaves alone can be told from one it has read.
ProjectSettings sentinelRecord()
{
    ProjectSettings r;
    for (int P::*field : kStoredInts)
        r.*field = -7;
    for (std::string P::*field : kStoredTexts)
        r.*field = "old";
    r.styleName = r.styleText = "old";
    r.fileGroups = 5;
    return r;
}

} // namespace

// Loads each version over a sentinel record, then encodes that record again. Version 3 must give
// the same bytes back, while version 2 comes out in the newer, longer form.
TEST(ProjectFileFormat, BothVersionsLoadFieldByFieldAndSaveBack)
{
    for (bool version3 : {true, false}) {
        SCOPED_TRACE(version3 ? "Tessaline 03" : "Tessaline 02");
        const std::string bytes = handBuiltFile(version3);
        ProjectSettings r = sentinelRecord();
        ASSERT_TRUE(DecodeProjectFile(bytes, r, false));
        for (int n = 1; n <= 10; ++n)
            EXPECT_EQ(r.*kStoredTexts[n - 1], textNumber(n)) << "text " << n;
        for (int n = 1; n <= 68; ++n) {
            // A version-2 load must leave the five integers it lacks at the record's own -7
            // instead of zeroing them.
            bool absent = !version3 && n >= 20 && n <= 24;
            EXPECT_EQ(r.*kStoredInts[n - 1], absent ? -7 : intValue(n)) << "integer " << n;
        }
        EXPECT_EQ(r.fileGroups, 5); // the header's word is not taken into the record

        // The hand-built header carries group word 1 while the record still holds 5, so the two
        // are brought into line before the bytes are compared.
        r.fileGroups = 1;
        std::optional<std::string> saved = EncodeProjectFile(r, r.projectName, false);
        ASSERT_TRUE(saved);
        if (version3) {
            EXPECT_EQ(*saved, bytes);
        } else {
            // Saved again as version 3 with all 68 integers; the five new ones as they were.
            ASSERT_EQ(saved->size(), bytes.size() + 20);
            EXPECT_EQ(saved->substr(0, 12), "Tessaline 03");
            ProjectSettings again = sentinelRecord();
            ASSERT_TRUE(DecodeProjectFile(*saved, again, false));
            // The -7 was never in the version-2 file: it stayed in the record through the load and
            // was then written out. Integer 68 is checked as well because a wrong count before it
            // would shift it.
            EXPECT_EQ(again.toFlip, -7);
            EXPECT_EQ(again.toDesktop, intValue(68));
        }
    }
}

TEST(ProjectFileFormat, EmptyAndZeroLengthTexts)
{
    ProjectSettings r = sentinelRecord();
    for (std::string P::*field : kStoredTexts)
        r.*field = "";
    std::string bytes = *EncodeProjectFile(r, "", false);
    // The first text starts at byte 16, after the 12-byte version and the 4-byte group word. The
    // explicit length 5 is needed because the literal holds NULs, at which a plain string
    // construction would stop.
    EXPECT_EQ(bytes.substr(16, 5), std::string("\x01\0\0\0\0", 5)); // length 1, one NUL

    std::string zero = "Tessaline 03";
    put32(zero, 1);
    // With length 0 no NUL follows, so the next text's length comes straight after. If the decoder
    // skipped a NUL anyway, sourcePathList below would not read as "t".
    put32(zero, 0); // a stored length of 0
    for (int n = 2; n <= 10; ++n)
        putText(zero, "t");
    for (int n = 1; n <= 68; ++n)
        put32(zero, 0);
    ProjectSettings z = sentinelRecord();
    ASSERT_TRUE(DecodeProjectFile(zero, z, false));
    EXPECT_EQ(z.projectName, "");
    EXPECT_EQ(z.sourcePathList, "t");
}

TEST(ProjectFileFormat, DamagedFilesAreRefused)
{
    const std::string good = handBuiltFile(true);
    // Tries each shorter prefix, from the empty file to one byte short of the whole, so the cut
    // falls once at every place in the version, group word, texts and integers.
    for (std::size_t cut = 0; cut < good.size(); ++cut) {
        ProjectSettings r = sentinelRecord();
        ASSERT_FALSE(DecodeProjectFile(std::string_view(good).substr(0, cut), r, false)) << "cut at " << cut;
    }
    // Fields before the cut keep what was read: here the cut lies inside the third text.
    ProjectSettings r = sentinelRecord();
    // The third text starts at 16 + 21 + 16 = 53. Six bytes further is past its length word and
    // two bytes into its letters, so the cut is at 59.
    std::size_t third = 16 + (4 + textNumber(1).size() + 1) + (4 + textNumber(2).size() + 1) + 6;
    EXPECT_FALSE(DecodeProjectFile(std::string_view(good).substr(0, third), r, false));
    EXPECT_EQ(r.projectName, textNumber(1));
    EXPECT_EQ(r.sourcePathList, textNumber(2));
    EXPECT_EQ(r.workingFileList, "old");

    // Lengths that lie: negative, huge, one past the end.
    const std::size_t firstLength = 16;
    // Read as signed numbers, the first three are -1, the lowest int and the highest int. The last
    // is the size of the whole file, although only size - 20 bytes follow the first length word.
    for (std::uint32_t lie : {0xFFFFFFFFu, 0x80000000u, 0x7FFFFFFFu, static_cast<std::uint32_t>(good.size())}) {
        std::string bad = good;
        for (int i = 0; i < 4; ++i)
            bad[firstLength + i] = static_cast<char>(lie >> (8 * i));
        ProjectSettings b;
        EXPECT_FALSE(DecodeProjectFile(bad, b, false)) << lie;
    }
    // The cases are an unknown number, a wrong letter case, a missing zero and a short text. The
    // last has only 11 characters, so the file shrinks by one byte and the group word's first byte
    // lands in the version's twelfth place.
    for (const char* version : {"Tessaline 04", "tessaline 03", "Tessaline 3 ", "Tessaline 0"}) {
        std::string bad = good;
        bad.replace(0, 12, std::string(version).substr(0, 12));
        ProjectSettings b;
        EXPECT_FALSE(DecodeProjectFile(bad, b, false)) << version;
    }
}

// What each framed file was made with follows the integers, where a reader of the older form
// stops: both read the rest of the file alike, and a file without it reads as before.
TEST(ProjectFileFormat, FramedFilesKeepWhatTheyWereMadeWith)
{
    ProjectSettings r = sentinelRecord();
    // The names hold a space and the | that ends entries in the path lists, so the record must not
    // be split at either.
    r.framedWith = { { "/r/a.jpg", "0123456789abcdef" }, { "/r/b c.png", "fedcba9876543210" },
        { "/r/x|y.jpg", "00112233445566ff" } };
    const std::string bytes = *EncodeProjectFile(r, "name", false);
    const std::string without = *EncodeProjectFile(sentinelRecord(), "name", false);
    // The record must be purely an addition at the end: with the same fields otherwise, the bytes
    // before it may not change, or older files would no longer load alike.
    ASSERT_EQ(bytes.substr(0, without.size()), without);

    ProjectSettings back = sentinelRecord();
    ASSERT_TRUE(DecodeProjectFile(bytes, back, false));
    EXPECT_EQ(back.framedWith, r.framedWith);
    EXPECT_EQ(back.toDesktop, r.toDesktop);
    // The style form carries none of it.
    EXPECT_EQ(*EncodeProjectFile(r, "name", true), *EncodeProjectFile(sentinelRecord(), "name", true));

    ProjectSettings older = sentinelRecord();
    // The entry is put in before the load to show that a file without the record leaves framedWith
    // as it was and does not clear it.
    older.framedWith = { { "/kept", "x" } };
    ASSERT_TRUE(DecodeProjectFile(without, older, false));
    EXPECT_EQ(older.framedWith.size(), 1u);

    // Cut inside the record, the file is damaged.
    for (std::size_t cut = without.size() + 1; cut < bytes.size(); ++cut) {
        ProjectSettings c = sentinelRecord();
        EXPECT_FALSE(DecodeProjectFile(std::string_view(bytes).substr(0, cut), c, false)) << cut;
    }
}

// The files fixed on Step 4 follow the framed files' record: kept across a reopen, while a file
// written before them, with or without framed files, still reads and keeps the list it had.
TEST(ProjectFileFormat, FixedFilesFollowTheFramedFiles)
{
    ProjectSettings r = sentinelRecord();
    r.framedWith = { { "/r/a.jpg", "0123456789abcdef" } };
    // The second name contains a space, digits and |, so it comes back whole only if the stored
    // list does not take those for its own separators or lengths.
    r.fixedFiles = { "/r/a.jpg", "/r/x|y 12|.jpg" };
    const std::string bytes = *EncodeProjectFile(r, "name", false);
    ProjectSettings framedOnly = r;
    framedOnly.fixedFiles.clear();
    const std::string older = *EncodeProjectFile(framedOnly, "name", false);
    ASSERT_EQ(bytes.substr(0, older.size()), older) << "readers of the framed files stop before the list";

    ProjectSettings back = sentinelRecord();
    ASSERT_TRUE(DecodeProjectFile(bytes, back, false));
    EXPECT_EQ(back.fixedFiles, r.fixedFiles);
    EXPECT_EQ(back.framedWith, r.framedWith);

    // Fixed files alone still carry an (empty) framed files' record before them.
    ProjectSettings fixedOnly = sentinelRecord();
    fixedOnly.fixedFiles = { "/r/b.jpg" };
    ProjectSettings alone = sentinelRecord();
    ASSERT_TRUE(DecodeProjectFile(*EncodeProjectFile(fixedOnly, "name", false), alone, false));
    EXPECT_EQ(alone.fixedFiles, fixedOnly.fixedFiles);
    EXPECT_TRUE(alone.framedWith.empty());

    // Covers both earlier forms, one ending after the framed files' record and one ending after
    // the integers. Neither may clear the list already in the record.
    for (const std::string& earlier : { older, *EncodeProjectFile(sentinelRecord(), "name", false) }) {
        ProjectSettings kept = sentinelRecord();
        kept.fixedFiles = { "/kept" };
        ASSERT_TRUE(DecodeProjectFile(earlier, kept, false));
        EXPECT_EQ(kept.fixedFiles, std::set<std::string> { "/kept" });
    }
    // The project's type comes last; a file without it leaves the record's.
    ProjectSettings typed = r;
    typed.projectType = 19872;
    const std::string withType = *EncodeProjectFile(typed, "name", false);
    // The type is appended after the fixed files, so everything before it must stay byte for byte
    // the same.
    ASSERT_EQ(withType.substr(0, bytes.size()), bytes);
    ProjectSettings typedBack = sentinelRecord();
    ASSERT_TRUE(DecodeProjectFile(withType, typedBack, false));
    EXPECT_EQ(typedBack.projectType, 19872);
    EXPECT_EQ(typedBack.fixedFiles, r.fixedFiles);
    ProjectSettings untyped = sentinelRecord();
    // A value other than the 19872 used above, so the check below shows that the record's own type
    // survived the load.
    untyped.projectType = 19874;
    ASSERT_TRUE(DecodeProjectFile(bytes, untyped, false));
    EXPECT_EQ(untyped.projectType, 19874);
    // Losing a single byte of the type is damage, whereas a file that ends just before the type is
    // a complete older one.
    EXPECT_FALSE(DecodeProjectFile(std::string_view(withType).substr(0, withType.size() - 1), untyped, false));

    // The style form carries none of it; a cut inside the list is damage.
    EXPECT_EQ(*EncodeProjectFile(r, "name", true), *EncodeProjectFile(sentinelRecord(), "name", true));
    // Starts one byte past older.size(), since a cut exactly there gives a whole file of the
    // earlier form, which must load.
    for (std::size_t cut = older.size() + 1; cut < bytes.size(); ++cut) {
        ProjectSettings c = sentinelRecord();
        EXPECT_FALSE(DecodeProjectFile(std::string_view(bytes).substr(0, cut), c, false)) << cut;
    }
}

// The last argument of the decoder selects the style form. There the first two texts go to
// styleName and styleText, and projectName and sourcePathList stay untouched.
TEST(ProjectFileFormat, StyleFormTakesOnlyItsGroups)
{
    // Group word 8: the output requirements, the style texts, the background image and the
    // values every style carries; a long output folder is passed over.
    std::string bytes = "Tessaline 03";
    put32(bytes, 8);
    putText(bytes, "Warm");
    putText(bytes, "note");
    putText(bytes, "ignored");
    putText(bytes, "ignored");
    // The text is skipped but its length must still be honoured: if the decoder stopped short, the
    // texts after it, down to "/bg.png", and all the integers would be read from the wrong place.
    putText(bytes, std::string(200000, 'o'));
    for (int n = 6; n <= 9; ++n)
        putText(bytes, "x");
    putText(bytes, "/bg.png");
    for (int n = 1; n <= 68; ++n)
        put32(bytes, static_cast<std::uint32_t>(intValue(n)));

    ProjectSettings r = sentinelRecord();
    ASSERT_TRUE(DecodeProjectFile(bytes, r, true));
    EXPECT_EQ(r.styleName, "Warm");
    EXPECT_EQ(r.styleText, "note");
    EXPECT_EQ(r.backgroundImage, "/bg.png");
    for (std::string P::*field : {&P::projectName, &P::sourcePathList, &P::workingFileList, &P::framedFileList,
                                  &P::outputFolder, &P::title, &P::subtitle, &P::renameMask, &P::bannerImage})
        EXPECT_EQ(r.*field, "old");
    // Positions in kStoredInts, counted from 1. Left out are, among others, 17 and 18 (the
    // resolution), 20 to 24, 49 and 50 (pictureX and pictureY) and 58 (photoCount).
    const std::vector<int> always = {7, 8, 9, 10, 11, 12, 13, 14, 15, 16, 25, 26, 27, 28, 29, 30, 31, 32, 33, 34,
                                     35, 36, 37, 38, 39, 40, 41, 42, 43, 44, 45, 46, 47, 48, 52, 53, 54, 55, 57};
    const std::vector<int> requirements = {3, 59, 60, 61};
    for (int n = 1; n <= 68; ++n) {
        // The two lists share no number, so the sum is 0 or 1. Integer 3 is a requirement and must
        // read 1003; integer 17 is in neither list and must stay -7.
        bool taken = std::count(always.begin(), always.end(), n) + std::count(requirements.begin(), requirements.end(), n);
        EXPECT_EQ(r.*kStoredInts[n - 1], taken ? intValue(n) : -7) << "integer " << n;
    }

    // The style form writes the style texts and empty photo lists.
    r.fileGroups = 14;
    // The name argument has no effect in the style form: the first text written is the record's
    // styleName, as the check for "Warm" below shows.
    std::string style = *EncodeProjectFile(r, "unused", true);
    ProjectSettings back = sentinelRecord();
    // Read back as a project file on purpose, so the style's texts appear in the plain stored
    // order, where the style form would put the first two elsewhere.
    ASSERT_TRUE(DecodeProjectFile(style, back, false));
    EXPECT_EQ(back.projectName, "Warm");
    EXPECT_EQ(back.sourcePathList, "note");
    EXPECT_EQ(back.workingFileList, "");
    EXPECT_EQ(back.framedFileList, "");
}

using ProjectFileOnDisk = ProjectFixture;

// SaveProjectFile takes no record: it writes the current project, which record() gives access to.
// LoadProjectFile fills the record passed in, so the two can be compared.
TEST_F(ProjectFileOnDisk, SaveAndLoadThroughTheProjectFolder)
{
    record().sourcePathList = "/photos/a.jpg|";
    record().resolutionX = 1024;
    record().unchanged = 0;
    EXPECT_EQ(SaveProjectFile("Trip", 0), 1);
    // A successful save sets the flag back to 1; the failed save in the next test must leave it at
    // 0.
    EXPECT_EQ(record().unchanged, 1);
    EXPECT_EQ(record().fileGroups, 1);
    auto bytes = platform::ReadFileBytes(projectFile("Trip"));
    ASSERT_TRUE(bytes);
    EXPECT_EQ(*bytes, *EncodeProjectFile(record(), "Trip", false));

    ProjectSettings loaded;
    ASSERT_EQ(LoadProjectFile(loaded, "Trip", 0), 1);
    EXPECT_EQ(loaded.projectName, "Trip");
    EXPECT_EQ(loaded.sourcePathList, "/photos/a.jpg|");
    EXPECT_EQ(loaded.resolutionX, 1024);

    // Every stored field comes back as it was written.
    for (std::size_t i = 0; i < kStoredInts.size(); ++i)
        record().*kStoredInts[i] = static_cast<int>(i * 7919) - 99;
    // Starts at 1 because text 0, the project name, comes from the name given to the save and not
    // from the record. The three escaped bytes are the euro sign in UTF-8.
    for (std::size_t i = 1; i < kStoredTexts.size(); ++i)
        record().*kStoredTexts[i] = "Text " + std::to_string(i) + " \xE2\x82\xAC";
    ASSERT_EQ(SaveProjectFile("Trip", 0), 1);
    ASSERT_EQ(LoadProjectFile(loaded, "Trip", 0), 1);
    // The values run from -99 in steps of 7919, up to 530474 for the last field. Fields such as
    // jpegOnly get them too, so the load must return numbers as stored, without limiting them to a
    // range.
    for (std::size_t i = 0; i < kStoredInts.size(); ++i)
        EXPECT_EQ(loaded.*kStoredInts[i], record().*kStoredInts[i]) << "integer " << i + 1;
    for (std::size_t i = 1; i < kStoredTexts.size(); ++i)
        EXPECT_EQ(loaded.*kStoredTexts[i], record().*kStoredTexts[i]) << "text " << i + 1;

    // Refused are an empty name, names that would lead out of the project folder, and reserved
    // names such as "Project" and "Styles", which are folders under the data root. Saving and
    // loading must agree on this, and neither shows a message.
    for (const char* bad : {"", "a/b", "..", "Project", "Styles", "Patterns", "Levels Files"}) {
        EXPECT_EQ(SaveProjectFile(bad, 0), 0) << bad;
        EXPECT_EQ(LoadProjectFile(loaded, bad, 0), 0) << bad;
    }
    EXPECT_EQ(LoadProjectFile(loaded, "Missing", 0), 0);
    EXPECT_TRUE(messages.empty());
}

TEST_F(ProjectFileOnDisk, FailedSaveKeepsTheOldFileAndTheChanges)
{
    ASSERT_EQ(SaveProjectFile("Trip", 0), 1);
    const auto before = platform::ReadFileBytes(projectFile("Trip"));
    // Makes the new file larger than the 1024 bytes allowed below, so the write is certain to fail
    // partway.
    record().title = std::string(4096, 't');
    record().unchanged = 0;
    {
        // Writes past 1 KB fail (for the superuser too) while the limit holds.
        std::signal(SIGXFSZ, SIG_IGN);
        // By default SIGXFSZ ends the process; once it is ignored, the write returns an error
        // instead. Only the soft limit is lowered, because a process without privileges may raise
        // that again up to the hard limit.
        rlimit saved{};
        getrlimit(RLIMIT_FSIZE, &saved);
        rlimit small = saved;
        small.rlim_cur = 1024;
        setrlimit(RLIMIT_FSIZE, &small);
        EXPECT_EQ(SaveProjectFile("Trip", 0), 0);
        // The limit holds for the whole process, so it is lifted before anything else writes a
        // file.
        setrlimit(RLIMIT_FSIZE, &saved);
        std::signal(SIGXFSZ, SIG_DFL);
    }
    // The old file must be whole, not merely present: a save that wrote straight into it would
    // have cut it off at the limit.
    EXPECT_EQ(platform::ReadFileBytes(projectFile("Trip")), before);
    EXPECT_EQ(record().unchanged, 0);
    ASSERT_EQ(messages.size(), 1u);
    EXPECT_EQ(messages[0], "Failed to write the project file \"" + projectFile("Trip") + "\": File too large");
    // Exactly one entry may be in the folder, the old Trip.tqj. A temporary file left by the
    // failed save would make it two.
    EXPECT_EQ(std::distance(fs::directory_iterator(projects), fs::directory_iterator()), 1); // no leftovers
}

TEST_F(ProjectFileOnDisk, ReadOnlyProjectFileIsNotOpened)
{
    ASSERT_EQ(SaveProjectFile("Trip", 0), 1);
    // Without an option, fs::permissions replaces the whole mode, giving 0444. The file can still
    // be read, yet the load must refuse it; adding the owner's write bit is enough to make it
    // load.
    fs::permissions(projectFile("Trip"), fs::perms::owner_read | fs::perms::group_read | fs::perms::others_read);
    ProjectSettings loaded;
    EXPECT_EQ(LoadProjectFile(loaded, "Trip", 0), 0);
    fs::permissions(projectFile("Trip"), fs::perms::owner_write, fs::perm_options::add);
    EXPECT_EQ(LoadProjectFile(loaded, "Trip", 0), 1);
}

// For a style (kind 1) the name comes from the record's styleName, so the name argument is left
// empty.
TEST_F(ProjectFileOnDisk, StyleFilesAskBeforeReplacing)
{
    record().styleName = "Warm";
    // With group word 2 the title travels with the style, which lets the title show below which
    // save reached the disk. With word 8, in the format test above, the title was passed over.
    record().fileGroups = 2;
    record().title = "Summer";
    ASSERT_EQ(SaveProjectFile("", 1), 1);
    const fs::path style = data / "Styles" / "Warm.tqs";
    ASSERT_TRUE(fs::exists(style));
    EXPECT_TRUE(messages.empty());

    record().title = "Winter";
    // The fixture's message box returns this value. On No the save must report 0 and leave the
    // file with "Summer".
    answer = platform::IDNO;
    EXPECT_EQ(SaveProjectFile("", 1), 0);
    EXPECT_EQ(messages.back(), "The style existed.  Do you want to overwrite it?");
    ProjectSettings loaded;
    ASSERT_EQ(LoadProjectFile(loaded, "Warm", 1), 1);
    EXPECT_EQ(loaded.title, "Summer");
    answer = platform::IDYES;
    EXPECT_EQ(SaveProjectFile("", 1), 1);
    ASSERT_EQ(LoadProjectFile(loaded, "Warm", 1), 1);
    EXPECT_EQ(loaded.title, "Winter");

    // A folder takes the place of the style file. The answer is still Yes here, so the refusal
    // cannot come from the user's choice.
    fs::create_directories(data / "Styles" / "Cold.tqs");
    record().styleName = "Cold";
    EXPECT_EQ(SaveProjectFile("", 1), 0);
    EXPECT_EQ(messages.back(), "The style name existed as a folder name");
    // Joined to the Styles folder unchecked, this name would lead to Escape.tqs one level up, in
    // the data root, which is why that path is looked at below.
    record().styleName = "../Escape";
    EXPECT_EQ(SaveProjectFile("", 1), 0);
    EXPECT_FALSE(fs::exists(data / "Escape.tqs"));
}

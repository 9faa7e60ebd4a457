// The project record: profile defaults and keys, reset values, group copy and scaling.
#include "app/shell/projectsettings.h"

#include "profile_fixture.h"

#include <gtest/gtest.h>

using namespace app;

namespace {

// Checks how a project record is loaded from the profile, reset, copied by groups and scaled. One
// table of member pointers lists the integer fields with their expected values; it is used both to
// fill a record with wrong values and to check it afterwards, so a field that loading or resetting
// forgets still holds the wrong value and fails. The profile tests run on a fresh profile folder,
// while the copy and scale tests need none and start from a reset record. An integer field missing
// from the table is not covered by the defaults test.
struct Expect {
    const char* name;
    // A pointer to member, so one loop can reach the field in whichever record it is applied to.
    int ProjectSettings::*field;
    int loaded; // from an empty profile
    // Differs from the loaded value in a single row, backgroundScale, which is 1 from an empty
    // profile and 0 after a reset.
    int reset;
};

const Expect kDefaults[] = {
    {"resolutionX", &ProjectSettings::resolutionX, 800, 800},
    {"resolutionY", &ProjectSettings::resolutionY, 600, 600},
    {"pictureX", &ProjectSettings::pictureX, 640, 640},
    {"pictureY", &ProjectSettings::pictureY, 480, 480},
    {"backgroundColor", &ProjectSettings::backgroundColor, 0xFFFFFF, 0xFFFFFF},
    {"frameColor", &ProjectSettings::frameColor, 0xFFFFFF, 0xFFFFFF},
    {"borderColor", &ProjectSettings::borderColor, 0xFFFFFF, 0xFFFFFF},
    {"backgroundScale", &ProjectSettings::backgroundScale, 1, 0},
    {"backgroundOpacity", &ProjectSettings::backgroundOpacity, 100, 100},
    {"backgroundPattern", &ProjectSettings::backgroundPattern, 6, 6},
    {"framePattern", &ProjectSettings::framePattern, 6, 6},
    {"borderPattern", &ProjectSettings::borderPattern, 6, 6},
    {"frameFuzzy", &ProjectSettings::frameFuzzy, 6, 6},
    {"borderFuzzy", &ProjectSettings::borderFuzzy, 6, 6},
    {"frameWidth", &ProjectSettings::frameWidth, 10, 10},
    {"frameFuzzyWidth", &ProjectSettings::frameFuzzyWidth, 10, 10},
    {"frameNeonWidth", &ProjectSettings::frameNeonWidth, 10, 10},
    {"frameGlowWidth", &ProjectSettings::frameGlowWidth, 10, 10},
    {"frameRoundCorner", &ProjectSettings::frameRoundCorner, 10, 10},
    {"framePatternWidth", &ProjectSettings::framePatternWidth, 10, 10},
    {"borderWidth", &ProjectSettings::borderWidth, 10, 10},
    {"borderFuzzyWidth", &ProjectSettings::borderFuzzyWidth, 10, 10},
    {"borderNeonWidth", &ProjectSettings::borderNeonWidth, 10, 10},
    {"borderGlowWidth", &ProjectSettings::borderGlowWidth, 10, 10},
    {"borderRoundCorner", &ProjectSettings::borderRoundCorner, 10, 10},
    {"borderPatternWidth", &ProjectSettings::borderPatternWidth, 10, 10},
    {"frameInner", &ProjectSettings::frameInner, 3, 3},
    {"frameOuter", &ProjectSettings::frameOuter, 3, 3},
    {"borderInner", &ProjectSettings::borderInner, 3, 3},
    {"borderOuter", &ProjectSettings::borderOuter, 3, 3},
    {"frameUp", &ProjectSettings::frameUp, 0, 0},
    {"shadowOn", &ProjectSettings::shadowOn, 0, 0},
    {"shadowOpacity", &ProjectSettings::shadowOpacity, 100, 100},
    {"shadowX", &ProjectSettings::shadowX, 8, 8},
    {"shadowY", &ProjectSettings::shadowY, 8, 8},
    {"shadowSize", &ProjectSettings::shadowSize, 16, 16},
    {"shadowColor", &ProjectSettings::shadowColor, 0, 0},
    {"shadowBackgroundColor", &ProjectSettings::shadowBackgroundColor, 0, 0},
    {"toType", &ProjectSettings::toType, 1, 1},
    {"toPlayer", &ProjectSettings::toPlayer, 0, 0},
    {"toBanner", &ProjectSettings::toBanner, 1, 1},
    {"toFlip", &ProjectSettings::toFlip, 1, 1},
    {"toRows", &ProjectSettings::toRows, 1, 1},
    {"toColumns", &ProjectSettings::toColumns, 20, 20},
    {"toWidth", &ProjectSettings::toWidth, 640, 640},
    {"toHeight", &ProjectSettings::toHeight, 480, 480},
    {"toRename", &ProjectSettings::toRename, 0, 0},
    {"jpegOnly", &ProjectSettings::jpegOnly, 1, 1},
    {"toFadeIn", &ProjectSettings::toFadeIn, 1, 1},
    {"toLoop", &ProjectSettings::toLoop, 0, 0},
    {"toRandom", &ProjectSettings::toRandom, 0, 0},
    {"toEffect", &ProjectSettings::toEffect, 0, 0},
    {"toShortcut", &ProjectSettings::toShortcut, 1, 1},
    {"toDesktop", &ProjectSettings::toDesktop, 0, 0},
    {"toIEffect", &ProjectSettings::toIEffect, -1, -1},
    {"toColor", &ProjectSettings::toColor, 0, 0},
    {"picturePos", &ProjectSettings::picturePos, 0, 0},
    {"pictureIX", &ProjectSettings::pictureIX, 10, 10},
    {"pictureIY", &ProjectSettings::pictureIY, 10, 10},
    {"layoutType", &ProjectSettings::layoutType, 0, 0},
    {"limitNumber", &ProjectSettings::limitNumber, 0, 0},
    {"limitSize", &ProjectSettings::limitSize, 0, 0},
    {"limitUnit", &ProjectSettings::limitUnit, 0, 0},
};

// A record whose every field holds something other than a default.
ProjectSettings dirtyRecord()
{
    ProjectSettings r;
    // 777 appears nowhere in the table as an expected value, so a field left untouched can't pass
    // by chance.
    for (const Expect& e : kDefaults)
        r.*e.field = 777;
    r.projectName = "Trip";
    r.workFolder = "/w";
    r.resizeFolder = "/w/Resize";
    r.workingFileList = "a|";
    r.sourcePathList = "b|";
    r.framedFileList = "c|";
    r.photoCount = 3;
    r.reloadPhotos = r.sequenceChanged = r.fileGroups = 1;
    // 0 marks a changed project; clearing the session has to bring it back to 1.
    r.unchanged = 0;
    r.styleName = "style";
    r.title = r.subtitle = r.bannerImage = r.renameMask = r.outputFolder = r.backgroundImage = "x";
    return r;
}

// The part of the record that belongs to one working session: names, folders, file lists, counts
// and flags. Loading and resetting must both clear it, so the two share this check.
void expectSessionCleared(const ProjectSettings& r)
{
    EXPECT_TRUE(r.projectName.empty());
    EXPECT_TRUE(r.workFolder.empty());
    EXPECT_TRUE(r.resizeFolder.empty());
    EXPECT_TRUE(r.workingFileList.empty());
    EXPECT_TRUE(r.sourcePathList.empty());
    EXPECT_TRUE(r.framedFileList.empty());
    EXPECT_EQ(r.photoCount, 0);
    EXPECT_EQ(r.reloadPhotos, 0);
    EXPECT_EQ(r.sequenceChanged, 0);
    EXPECT_EQ(r.fileGroups, 0);
    EXPECT_EQ(r.unchanged, 1);
    EXPECT_EQ(r.styleName, "style"); // left alone
}

} // namespace

using ProjectRecord = FreshProfile;

TEST_F(ProjectRecord, EmptyProfileAndResetGiveTheTablesValues)
{
    // Starts from a dirty record, not a new one, because a new one could hide a field that is
    // never written.
    ProjectSettings loaded = dirtyRecord();
    // The pattern index is the fallback for missing pattern keys. This constant gives the 6 of the
    // pattern rows; the next test passes 12 and gets 12.
    LoadProjectSettings(loaded, kDefaultPatternIndex);
    ProjectSettings reset = dirtyRecord();
    ResetProjectSettings(reset, kDefaultPatternIndex);
    for (const Expect& e : kDefaults) {
        EXPECT_EQ(loaded.*e.field, e.loaded) << e.name;
        EXPECT_EQ(reset.*e.field, e.reset) << e.name;
    }
    // Loading supplies these texts when the keys are missing, while resetting leaves both empty.
    EXPECT_EQ(loaded.title, "Pictures");
    EXPECT_EQ(loaded.subtitle, "By Tessaline");
    EXPECT_EQ(reset.title, "");
    EXPECT_EQ(reset.subtitle, "");
    for (const ProjectSettings* r : {&loaded, &reset}) {
        EXPECT_EQ(r->outputFolder, "");
        EXPECT_EQ(r->bannerImage, "");
        EXPECT_EQ(r->renameMask, "");
        EXPECT_EQ(r->backgroundImage, "");
        expectSessionCleared(*r);
    }
}

TEST_F(ProjectRecord, ProfileValuesUnderTheirStoredKeys)
{
    // The stored key is spelled this way in both sections. A load that read "outer" instead would
    // give 99 for the frame.
    platform::WriteProfileInt("Frame", "outner", 5);
    platform::WriteProfileInt("Frame", "outer", 99); // the key nobody reads
    platform::WriteProfileInt("Border", "outner", 7);
    // A stored 0 must be told apart from a missing key, which would give 800.
    platform::WriteProfileInt("Background", "x", 0);
    platform::WriteProfileInt("Drop shadow", "background color", 0x123456);
    platform::WriteProfileInt("To", "ieffect", 3);
    platform::WriteProfileInt("Welcome", "jpeg", 0);
    platform::WriteProfileString("To", "to", "/out");
    platform::WriteProfileString("To", "banner image file", "/b.png");
    // The same for texts: an empty title that was stored stays empty and is not replaced by
    // "Pictures".
    platform::WriteProfileString("To", "title", "");
    // The only pattern key written, so this one keeps 40 while the other two take the fallback.
    platform::WriteProfileInt("Border", "pattern", 40);

    ProjectSettings r;
    LoadProjectSettings(r, 12);
    EXPECT_EQ(r.frameOuter, 5);
    EXPECT_EQ(r.borderOuter, 7);
    EXPECT_EQ(r.resolutionX, 0); // 0 stays: the photo's own size
    EXPECT_EQ(r.shadowBackgroundColor, 0x123456);
    EXPECT_EQ(r.toIEffect, 3);
    EXPECT_EQ(r.jpegOnly, 0);
    EXPECT_EQ(r.outputFolder, "/out");
    EXPECT_EQ(r.bannerImage, "/b.png");
    EXPECT_EQ(r.title, "");
    // Pattern keys that are missing follow the current pattern of the moment.
    EXPECT_EQ(r.backgroundPattern, 12);
    EXPECT_EQ(r.framePattern, 12);
    EXPECT_EQ(r.borderPattern, 40);
}

TEST(ProjectRecordCopy, GroupsCopyTheirFieldsOnly)
{
    ProjectSettings source;
    // Both records start from the same reset, so a difference in the target can come only from the
    // fields changed here and then copied.
    ResetProjectSettings(source, 1);
    source.resolutionX = 1024;
    source.picturePos = 1;
    source.layoutType = 2;
    source.borderColor = 0xFF;
    source.shadowBackgroundColor = 0x10;
    source.limitSize = 50;
    source.toFadeIn = 0;
    source.toEffect = 4;
    source.outputFolder = "/out";
    source.title = "T";
    source.photoCount = 9;
    source.fileGroups = 2;
    source.projectName = "Source";
    source.workingFileList = "s|";
    source.styleName = "S";
    source.unchanged = 0;

    // Each row switches on a single group. A field copied under the wrong flag then fails twice:
    // in the row where it is missing and in the row where it turns up.
    struct Case {
        bool style, size, requirements, output, list;
    } cases[] = {{true, false, false, false, false}, {false, true, false, false, false},
                 {false, false, true, false, false}, {false, false, false, true, false},
                 {false, false, false, false, true}};
    for (const Case& c : cases) {
        ProjectSettings d;
        ResetProjectSettings(d, 1);
        d.projectName = "Mine";
        d.unchanged = 1;
        // Only a recognisable pointer value: it points at no photo, so the test compares it and
        // doesn't read through it.
        ProcessedPhoto* photo = reinterpret_cast<ProcessedPhoto*>(&d);
        d.photos.push_back(photo);
        CopyProjectSettings(source, d, c.style, c.size, c.requirements, c.output, c.list);
        EXPECT_EQ(d.resolutionX, c.size ? 1024 : 800);
        EXPECT_EQ(d.picturePos, c.size ? 1 : 0);
        EXPECT_EQ(d.layoutType, c.style ? 2 : 0);
        EXPECT_EQ(d.borderColor, c.style ? 0xFF : 0xFFFFFF);
        EXPECT_EQ(d.shadowBackgroundColor, c.style ? 0x10 : 0);
        EXPECT_EQ(d.limitSize, c.requirements ? 50 : 0);
        EXPECT_EQ(d.toFadeIn, c.output ? 0 : 1);
        EXPECT_EQ(d.toEffect, c.output ? 4 : 0);
        EXPECT_EQ(d.outputFolder, c.output ? "/out" : "");
        EXPECT_EQ(d.title, c.output ? "T" : "");
        // The list group carries the count and the file groups, but not the photo pointers or the
        // working file list checked below.
        EXPECT_EQ(d.photoCount, c.list ? 9 : 0);
        EXPECT_EQ(d.fileGroups, c.list ? 2 : 0);
        // Never copied, whatever the groups.
        EXPECT_EQ(d.projectName, "Mine");
        EXPECT_EQ(d.workingFileList, "");
        EXPECT_EQ(d.styleName, "");
        EXPECT_EQ(d.unchanged, 1);
        // Stops the test on a wrong size, because the next line indexes the first element.
        ASSERT_EQ(d.photos.size(), 1u);
        EXPECT_EQ(d.photos[0], photo);
    }
}

TEST(ProjectRecordScale, DividesTheSizesAndTruncates)
{
    ProjectSettings r;
    ResetProjectSettings(r, 1);
    // Odd sizes show the truncation: 801 / 2 = 400.5 becomes 400, and 3 / 2 = 1.5 becomes 1.
    r.resolutionX = 801;
    r.pictureIX = 9;
    r.picturePos = 5;
    // The negative case tells truncation from rounding down: -4.5 becomes -4, where rounding down
    // would give -5.
    r.shadowX = -9;
    r.frameFuzzy = 7;
    r.borderRoundCorner = 3;
    r.shadowOpacity = 100;
    ScaleProjectSettings(r, 2.0f);
    EXPECT_EQ(r.resolutionX, 400);
    EXPECT_EQ(r.resolutionY, 300);
    EXPECT_EQ(r.pictureIX, 4);
    EXPECT_EQ(r.picturePos, 5);   // a position, not a size
    EXPECT_EQ(r.shadowX, -4);     // toward zero
    EXPECT_EQ(r.frameFuzzy, 3);
    EXPECT_EQ(r.borderRoundCorner, 1);
    EXPECT_EQ(r.shadowSize, 8);
    EXPECT_EQ(r.shadowOpacity, 100); // not a size

    // A factor that is no positive number leaves the record as it was.
    for (float bad : {0.0f, -2.0f, std::numeric_limits<float>::quiet_NaN(), std::numeric_limits<float>::infinity()}) {
        // Works on a copy, so each bad factor meets the same values. NaN and infinity need their
        // own cases: NaN fails every ordered comparison, and infinity passes a plain test for
        // being positive.
        ProjectSettings same = r;
        ScaleProjectSettings(same, bad);
        EXPECT_EQ(same.resolutionX, 400);
    }
    // 2,000,000,000 / 0.001 is about 2 * 10^12, far beyond int. Converting such a float directly
    // is undefined, so the result has to be limited first.
    r.resolutionX = 2'000'000'000;
    ScaleProjectSettings(r, 0.001f);
    EXPECT_EQ(r.resolutionX, std::numeric_limits<int>::max());
}

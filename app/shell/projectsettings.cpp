// Loading, resetting, copying and scaling the project record.
#include "app/shell/projectsettings.h"

#include "platform/profile.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace app {

namespace {

// Fills, resets, copies and scales a project record, with two tables describing its stored
// settings. Each row ties a profile section and key to a record field through a member pointer,
// with one value for loading and one for resetting. Loading and resetting walk both tables and
// then clear the fields that belong only to the session. Copying and scaling name their fields
// themselves, so a new setting needs a row in a table and, where it applies, an entry in those
// methods too. Nothing here writes to the profile.
constexpr int kCurrentPattern = std::numeric_limits<int>::min(); // stands for the current pattern

// A whole-number setting. Its two values may differ: the background scale is 1 when the profile
// has none, but resets to 0.
struct IntKey {
    const char* section;
    const char* key;
    // Names a member rather than an object's address, so one constant table serves any record.
    int ProjectSettings::*field;
    // Counts only when the profile holds no value for the key.
    int profileDefault;
    int resetValue;
};

// A text setting. resetValue must not be null, because it is assigned straight to a std::string;
// "" stands for no text.
struct TextKey {
    const char* section;
    const char* key;
    std::string ProjectSettings::*field;
    const char* profileDefault;
    const char* resetValue;
};

using P = ProjectSettings;

// Stored spellings kept ("outner"). "Welcome"/"jpeg" is read here and never written back.
const IntKey kIntKeys[] = {
    {"Layout", "type", &P::layoutType, 0, 0},
    {"Welcome", "unit", &P::limitUnit, 0, 0},
    {"Welcome", "number", &P::limitNumber, 0, 0},
    {"Welcome", "size", &P::limitSize, 0, 0},
    {"Background", "type", &P::backgroundType, 0, 0},
    {"Background", "pattern", &P::backgroundPattern, kCurrentPattern, kCurrentPattern},
    {"Background", "opacity", &P::backgroundOpacity, 100, 100},
    {"Background", "color", &P::backgroundColor, 0xFFFFFF, 0xFFFFFF},
    {"Background", "scale", &P::backgroundScale, 1, 0},
    {"Background", "x", &P::resolutionX, 800, 800},
    {"Background", "y", &P::resolutionY, 600, 600},
    {"Picture", "x", &P::pictureX, 640, 640},
    {"Picture", "y", &P::pictureY, 480, 480},
    {"Picture", "pos", &P::picturePos, 0, 0},
    {"Picture", "ix", &P::pictureIX, 10, 10},
    {"Picture", "iy", &P::pictureIY, 10, 10},
    {"Frame", "type", &P::frameType, 0, 0},
    {"Frame", "width", &P::frameWidth, 10, 10},
    {"Frame", "inner", &P::frameInner, 3, 3},
    {"Frame", "outner", &P::frameOuter, 3, 3},
    {"Frame", "up", &P::frameUp, 0, 0},
    {"Frame", "neon width", &P::frameNeonWidth, 10, 10},
    {"Frame", "fuzzy width", &P::frameFuzzyWidth, 10, 10},
    {"Frame", "glow width", &P::frameGlowWidth, 10, 10},
    {"Frame", "pattern width", &P::framePatternWidth, 10, 10},
    {"Frame", "pattern", &P::framePattern, kCurrentPattern, kCurrentPattern},
    {"Frame", "fuzzy", &P::frameFuzzy, 6, 6},
    {"Frame", "round corner", &P::frameRoundCorner, 10, 10},
    {"Frame", "color", &P::frameColor, 0xFFFFFF, 0xFFFFFF},
    {"Border", "type", &P::borderType, 0, 0},
    {"Border", "width", &P::borderWidth, 10, 10},
    {"Border", "inner", &P::borderInner, 3, 3},
    {"Border", "outner", &P::borderOuter, 3, 3},
    {"Border", "up", &P::borderUp, 0, 0},
    {"Border", "neon width", &P::borderNeonWidth, 10, 10},
    {"Border", "fuzzy width", &P::borderFuzzyWidth, 10, 10},
    {"Border", "glow width", &P::borderGlowWidth, 10, 10},
    {"Border", "pattern width", &P::borderPatternWidth, 10, 10},
    {"Border", "pattern", &P::borderPattern, kCurrentPattern, kCurrentPattern},
    {"Border", "fuzzy", &P::borderFuzzy, 6, 6},
    {"Border", "round corner", &P::borderRoundCorner, 10, 10},
    {"Border", "color", &P::borderColor, 0xFFFFFF, 0xFFFFFF},
    {"Drop shadow", "shadow", &P::shadowOn, 0, 0},
    {"Drop shadow", "opacity", &P::shadowOpacity, 100, 100},
    {"Drop shadow", "x", &P::shadowX, 8, 8},
    {"Drop shadow", "y", &P::shadowY, 8, 8},
    {"Drop shadow", "size", &P::shadowSize, 16, 16},
    {"Drop shadow", "color", &P::shadowColor, 0, 0},
    {"Drop shadow", "background color", &P::shadowBackgroundColor, 0, 0},
    {"To", "type", &P::toType, 1, 1},
    {"To", "player", &P::toPlayer, 0, 0},
    {"To", "banner", &P::toBanner, 1, 1},
    {"To", "row", &P::toRows, 1, 1},
    {"To", "column", &P::toColumns, 20, 20},
    {"To", "width", &P::toWidth, 640, 640},
    {"To", "height", &P::toHeight, 480, 480},
    {"To", "flip", &P::toFlip, 1, 1},
    {"To", "rename", &P::toRename, 0, 0},
    {"Welcome", "jpeg", &P::jpegOnly, 1, 1},
    {"To", "loop", &P::toLoop, 0, 0},
    {"To", "random", &P::toRandom, 0, 0},
    {"To", "fadein", &P::toFadeIn, 1, 1},
    {"To", "effect", &P::toEffect, 0, 0},
    {"To", "ieffect", &P::toIEffect, -1, -1},
    {"To", "color", &P::toColor, 0, 0},
    {"To", "desktop", &P::toDesktop, 0, 0},
    {"To", "shortcut", &P::toShortcut, 1, 1},
};

// Title and subtitle get a text when the profile has none, but become empty on reset. The other
// rows are empty in both cases.
const TextKey kTextKeys[] = {
    {"Background", "image file", &P::backgroundImage, "", ""},
    {"To", "title", &P::title, "Pictures", ""},
    {"To", "subtitle", &P::subtitle, "By Tessaline", ""},
    {"To", "banner image file", &P::bannerImage, "", ""},
    {"To", "rename mask", &P::renameMask, "", ""},
    {"To", "to", &P::outputFolder, "", ""},
};

// What both loading and resetting leave behind: no names, folders or lists, no flags set.
void clearSessionFields(ProjectSettings& record)
{
    // These fields have no row in either table, so without this a record that is filled again
    // would keep the previous project's names and files.
    record.photoCount = 0;
    record.projectName.clear();
    record.workFolder.clear();
    record.resizeFolder.clear();
    record.workingFileList.clear();
    record.sourcePathList.clear();
    record.framedFileList.clear();
    record.framedWith.clear();
    record.fixedFiles.clear();
    record.projectType = 0;
    record.reloadPhotos = 0;
    record.sequenceChanged = 0;
    record.fileGroups = 0;
    // The project steps offer to save only when this is zero, so a record just loaded or reset
    // raises no question. Code that edits the record has to clear the flag.
    record.unchanged = 1;
}

// Swaps the marker for the given index and passes other values through: with current pattern 7,
// the marker gives 7 and 100 stays 100. The marker is the smallest int because small values, -1
// included, occur as real defaults.
int resolve(int value, int currentPattern)
{
    return value == kCurrentPattern ? currentPattern : value;
}

} // namespace

// Overwrites every field that has a table row and then the session fields, so the record needs no
// preparation. The reference returned is the same record.
ProjectSettings& LoadProjectSettings(ProjectSettings& record, int currentPattern)
{
    // k.field binds before .*, so this sets the member that the row names. The marker is resolved
    // before the lookup, so the profile is given a real pattern index as its default.
    for (const IntKey& k : kIntKeys)
        record.*k.field = platform::GetProfileInt(k.section, k.key, resolve(k.profileDefault, currentPattern));
    for (const TextKey& k : kTextKeys)
        record.*k.field = platform::GetProfileString(k.section, k.key, k.profileDefault);
    clearSessionFields(record);
    return record;
}

// Does not read the profile: the result depends on the tables and currentPattern alone, whatever
// the user has stored.
ProjectSettings& ResetProjectSettings(ProjectSettings& record, int currentPattern)
{
    for (const IntKey& k : kIntKeys)
        record.*k.field = resolve(k.resetValue, currentPattern);
    for (const TextKey& k : kTextKeys)
        record.*k.field = k.resetValue;
    clearSessionFields(record);
    return record;
}

// Copies the chosen groups from s to d; a group that is off leaves d's fields alone. The first
// four flags together cover every field of the two tables, each in exactly one group. Names, work
// folders, file lists, project type and the unchanged flag are in no group, so d keeps its own,
// and a caller that counts the copy as an edit must clear the flag itself.
void CopyProjectSettings(const ProjectSettings& s, ProjectSettings& d, bool style, bool size, bool requirements,
                         bool output, bool list)
{
    if (size) {
        d.resolutionX = s.resolutionX;
        d.resolutionY = s.resolutionY;
        d.pictureX = s.pictureX;
        d.pictureY = s.pictureY;
        d.picturePos = s.picturePos;
        d.pictureIX = s.pictureIX;
        d.pictureIY = s.pictureIY;
    }
    if (style) {
        d.layoutType = s.layoutType;
        d.backgroundType = s.backgroundType;
        d.backgroundPattern = s.backgroundPattern;
        d.backgroundOpacity = s.backgroundOpacity;
        d.backgroundColor = s.backgroundColor;
        d.backgroundImage = s.backgroundImage;
        d.backgroundScale = s.backgroundScale;
        // Frame and border have the same thirteen settings, so each pair carries both and the two
        // cannot drift apart. The first pair spells out its type, and the braced ones after it
        // take the same type.
        for (auto [frame, border] : {std::pair{&P::frameType, &P::borderType},
                                     {&P::frameWidth, &P::borderWidth},
                                     {&P::frameInner, &P::borderInner},
                                     {&P::frameOuter, &P::borderOuter},
                                     {&P::frameUp, &P::borderUp},
                                     {&P::frameNeonWidth, &P::borderNeonWidth},
                                     {&P::frameFuzzyWidth, &P::borderFuzzyWidth},
                                     {&P::frameGlowWidth, &P::borderGlowWidth},
                                     {&P::framePatternWidth, &P::borderPatternWidth},
                                     {&P::framePattern, &P::borderPattern},
                                     {&P::frameFuzzy, &P::borderFuzzy},
                                     {&P::frameRoundCorner, &P::borderRoundCorner},
                                     {&P::frameColor, &P::borderColor}}) {
            d.*frame = s.*frame;
            d.*border = s.*border;
        }
        d.shadowOn = s.shadowOn;
        d.shadowOpacity = s.shadowOpacity;
        d.shadowX = s.shadowX;
        d.shadowY = s.shadowY;
        d.shadowSize = s.shadowSize;
        d.shadowColor = s.shadowColor;
        d.shadowBackgroundColor = s.shadowBackgroundColor;
    }
    if (requirements) {
        d.limitUnit = s.limitUnit;
        d.limitNumber = s.limitNumber;
        d.limitSize = s.limitSize;
    }
    if (output) {
        // jpegOnly goes with the output settings although its key is in the "Welcome" section,
        // whose other three settings belong to the requirements group.
        for (int P::*field : {&P::toType, &P::toPlayer, &P::toBanner, &P::toFlip, &P::toRows, &P::toColumns,
                              &P::toWidth, &P::toHeight, &P::toRename, &P::jpegOnly, &P::toLoop, &P::toRandom,
                              &P::toFadeIn, &P::toEffect, &P::toIEffect, &P::toDesktop, &P::toShortcut, &P::toColor})
            d.*field = s.*field;
        d.title = s.title;
        d.subtitle = s.subtitle;
        d.bannerImage = s.bannerImage;
        d.renameMask = s.renameMask;
        d.outputFolder = s.outputFolder;
    }
    // Of the fields that clearSessionFields resets, these four numbers are the only ones copied.
    if (list) {
        d.photoCount = s.photoCount;
        d.sequenceChanged = s.sequenceChanged;
        d.fileGroups = s.fileGroups;
        d.reloadPhotos = s.reloadPhotos;
    }
}

// Divides the lengths by factor, so 2 halves and 0.5 doubles them: 800 becomes 400 or 1600. An
// unusable factor leaves the record as it was. Lost fractions do not come back: 10 scaled by 4
// gives 2, and that scaled by 0.25 gives 8, so work on a copy when the full-size values are still
// needed.
void ScaleProjectSettings(ProjectSettings& record, float factor)
{
    // A factor that is not a positive number would divide by zero or flip the sizes.
    if (!(factor > 0.0f) || !std::isfinite(factor))
        return;
    // Only lengths belong in this list. Types, colours, opacities, pattern indices and on/off
    // values would lose their meaning if divided, and the output's own toWidth and toHeight stay
    // as set.
    for (int P::*field :
         {&P::resolutionX, &P::resolutionY, &P::pictureX, &P::pictureY, &P::pictureIX, &P::pictureIY, &P::frameWidth,
          &P::frameInner, &P::frameOuter, &P::frameNeonWidth, &P::frameFuzzyWidth, &P::frameGlowWidth,
          &P::framePatternWidth, &P::frameFuzzy, &P::frameRoundCorner, &P::borderWidth, &P::borderInner,
          &P::borderOuter, &P::borderNeonWidth, &P::borderFuzzyWidth, &P::borderGlowWidth, &P::borderPatternWidth,
          &P::borderFuzzy, &P::borderRoundCorner, &P::shadowX, &P::shadowY, &P::shadowSize}) {
        // Cuts toward zero: 10 / 4 gives 2 and -10 / 4 gives -2. A small length can drop to 0, as
        // 3 / 4 does, and is not raised again.
        double scaled = std::trunc(static_cast<double>(record.*field) / static_cast<double>(factor));
        // A factor below 1 enlarges; keep the result a representable int.
        scaled = std::clamp(scaled, static_cast<double>(std::numeric_limits<int>::min()),
                            static_cast<double>(std::numeric_limits<int>::max()));
        // The clamp has to come before this cast, because converting a double outside the range of
        // int is undefined behaviour. Both limits are exact as doubles, so 2000000000 / 0.5 ends
        // as 2147483647.
        record.*field = static_cast<int>(scaled);
    }
}

} // namespace app

// The record of the current project: names and folders, photo lists, output requirements,
// layout and style, and the options of the final step; new records start from the profile.
#pragma once

#include <map>
#include <set>
#include <string>
#include <vector>

namespace app {

struct ProcessedPhoto; // one made photo; owned by the wizard, never by the record

// The pattern index the pattern pickers start with when nothing chose another.
constexpr int kDefaultPatternIndex = 6;

struct ProjectSettings {
    std::string outputFolder;
    std::string projectName;
    std::string workFolder;
    std::string resizeFolder;
    int limitNumber = 0;
    int limitSize = 0;
    int limitUnit = 0;
    int photoCount = 0;
    std::string workingFileList; // each entry followed by '|'
    std::string sourcePathList;  // each entry followed by '|'
    int reloadPhotos = 0;
    std::string framedFileList; // each entry followed by '|'
    // What each framed file was made with: its path to the fingerprint of the framing settings
    // (FramingFingerprint). A framed file of other settings than the current ones is made again.
    std::map<std::string, std::string> framedWith;
    // The framed files the user fixed on Step 4 (View and Edit, the fix buttons) since they were
    // made: framing them again loses the fixes. Kept in the project file with `framedWith`.
    std::set<std::string> fixedFiles;
    // The project's own type (19871..19874, the final page it was made for), kept in the project
    // file beside `framedWith`; 0 where the file does not say (written before it was kept).
    int projectType = 0;
    int layoutType = 0;
    int backgroundType = 0;
    int backgroundColor = 0; // 0x00BBGGRR
    int backgroundPattern = 0;
    std::string backgroundImage;
    int backgroundScale = 0;
    int resolutionX = 0;
    int resolutionY = 0;
    int backgroundOpacity = 0;
    int pictureX = 0;
    int pictureY = 0;
    int frameType = 0;
    int frameWidth = 0;
    int frameOuter = 0;
    int frameInner = 0;
    int frameUp = 0;
    int frameFuzzy = 0;
    int frameFuzzyWidth = 0;
    int frameNeonWidth = 0;
    int frameGlowWidth = 0;
    int frameRoundCorner = 0;
    int framePattern = 0;
    int framePatternWidth = 0;
    int frameColor = 0;
    int shadowOn = 0;
    int shadowOpacity = 0;
    int shadowX = 0;
    int shadowY = 0;
    int shadowSize = 0;
    int shadowColor = 0;
    int shadowBackgroundColor = 0;
    int toType = 0;
    int toPlayer = 0;
    int toBanner = 0;
    int toFlip = 0;
    int toRows = 0;
    int toColumns = 0;
    int toWidth = 0;
    int toHeight = 0;
    std::string title;
    std::string subtitle;
    std::string bannerImage;
    std::string renameMask;
    int toRename = 0;
    int jpegOnly = 0;
    int toFadeIn = 0;
    int toLoop = 0;
    int toRandom = 0;
    int toEffect = 0;
    int toShortcut = 0;
    int toDesktop = 0;
    std::vector<ProcessedPhoto*> photos; // in output order; not owned
    int sequenceChanged = 0;
    int toIEffect = 0;
    int toColor = 0;
    int picturePos = 0;
    int pictureIX = 0;
    int pictureIY = 0;
    std::string styleName;
    std::string styleText;
    int fileGroups = 0;
    int borderType = 0;
    int borderWidth = 0;
    int borderOuter = 0;
    int borderInner = 0;
    int borderUp = 0;
    int borderFuzzy = 0;
    int borderFuzzyWidth = 0;
    int borderNeonWidth = 0;
    int borderGlowWidth = 0;
    int borderRoundCorner = 0;
    int borderPattern = 0;
    int borderPatternWidth = 0;
    int borderColor = 0;
    int unchanged = 1; // 1 while nothing needs saving
};

// Fills the record from the profile, each missing key taking its default; the pattern keys
// default to the pattern store's current pattern. Names, folders and lists are emptied, the
// flags cleared and the record marked unchanged. Returns the record.
ProjectSettings& LoadProjectSettings(ProjectSettings& record, int currentPattern);
// The same with the built-in values (empty title and subtitle, background scale 0).
ProjectSettings& ResetProjectSettings(ProjectSettings& record, int currentPattern);
// Copies the chosen groups of fields; names, folders, lists, photos, the style name and text
// and the unchanged flag are never copied.
void CopyProjectSettings(const ProjectSettings& source, ProjectSettings& destination, bool style, bool size,
                         bool requirements, bool output, bool list);
// Divides the sizes by the factor, truncating toward zero (the style preview's scaled copy).
void ScaleProjectSettings(ProjectSettings& record, float factor);

} // namespace app

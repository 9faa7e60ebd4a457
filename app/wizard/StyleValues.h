// What the Layout and Style page edits of the Frame and Border groups, which of their controls
// each style uses, and how the page's values reach the record and the profile.
#pragma once

#include "app/shell/projectsettings.h"

#include <string>
#include <utility>
#include <vector>

namespace app {

// The values of one style as the Frame and Border panels show them: the one size edit stands
// for the width of the style type.
struct StyleValues {
    int type = 0;
    int size = 10;
    int outer = 3;
    int inner = 3;
    int up = 0;
    int fuzzy = 6;
    int roundCorner = 10;
    int color = 0xFFFFFF;
    int pattern = 0;
};

// Which controls of the Frame and Border panels a style type uses.
struct StyleControls {
    bool size, outerInner, bevel, fuzzy, pattern, roundCorner, color;
};
StyleControls StyleControlsFor(int type);

// The Frame group (border false) or the Border group (border true) of the record.
StyleValues LoadStyleValues(const ProjectSettings& record, bool border);
// Writes the type and what that type keeps into the record and the profile ("Frame" or "Border").
void SaveStyleValues(ProjectSettings& record, bool border, const StyleValues& values);

// A 3D style whose inner and outer sizes together exceed its size cannot be drawn.
bool StyleSizesFit(const StyleValues& values);

// Each panel's values from the record into the profile as well.
void SaveLayoutPanel(const ProjectSettings& record);
void SaveBackgroundPanel(const ProjectSettings& record);
void SavePicturePanel(const ProjectSettings& record);
void SaveShadowPanel(const ProjectSettings& record);
// What a style file carries of the above (all but the picture), with the Frame and Border groups'
// values of their types: a style loaded into the record becomes the next new project's.
void SaveStylePanels(ProjectSettings& record);

// The profile's style sections (layout, background, picture, frame, border, shadow) as they
// stand, taken before the user edits a style and put back when the user refuses the edit.
struct StyleProfileValues {
    std::vector<std::pair<std::string, std::vector<std::pair<std::string, std::string>>>> sections;
};
StyleProfileValues ReadStyleProfile();
void RestoreStyleProfile(const StyleProfileValues& values);

// The preset sizes of the picture: its texts and sizes, the last "Use original photo size" 0 by 0.
struct PictureSizePreset {
    const char* text;
    int width, height;
};
extern const PictureSizePreset kPictureSizePresets[9];

} // namespace app

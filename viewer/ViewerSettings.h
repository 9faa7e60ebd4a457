// The viewer's settings file "tessaline3d.config" beside the program: an INI file whose section
// "Viewer" sets colours and timings. A missing file, key or bad value keeps the default.
#pragma once

#include <string>

namespace viewer {

inline constexpr const char* kSettingsFileName = "tessaline3d.config";
inline constexpr const char* kSettingsSection = "Viewer";

struct ViewerSettings {
    unsigned background = 0x101010; // 0xRRGGBB
    unsigned text = 0xF0F0F0;       // 0xRRGGBB
    int tilt = 25;                  // degrees the wall turns away, 0 to 60
    int bannerTime = 2500;          // milliseconds the banner shows before the wall, 0 to 60000
    int flipTime = 700;             // milliseconds of a page flip, 50 to 5000
};

ViewerSettings ReadViewerSettings(const std::string& path);

} // namespace viewer

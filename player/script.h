// The slideshow script: a private-profile file whose section "Settings" says what to play and how.
#pragma once

#include "platform/gdi.h"

#include <optional>
#include <string>
#include <vector>

namespace player {

inline constexpr const char* kSettingsSection = "Settings";

struct ScriptSettings {
    unsigned count = 0; // numbered picture keys "1" .. count
    bool loop = false;
    bool random = false;
    bool fadeIn = true;
    bool effect = false;
    int effectKind = -1; // a TransitionKind
    platform::COLORREF color = 0;
};

// The script named by the first argument; without one, the program file's path with its
// extension (".exe" and the like) replaced by ".ini", or ".ini" appended when its name has none.
// Empty when there is neither.
std::string ScriptPathFor(int argc, const char* const* argv, const std::string& programPath);

// The settings of the script, or nothing when it names no pictures (Count 0 or missing,
// no such file, no path).
std::optional<ScriptSettings> ReadScriptSettings(const std::string& scriptPath);

// The non-empty values of the keys "1" .. count in key order, unchanged.
std::vector<std::string> BuildPictureList(const std::string& scriptPath, unsigned count);

// The file a picture name of the script stands for: a relative name is taken from the script's
// own folder, so the show plays whatever folder the player was started from.
std::string PictureFilePath(const std::string& scriptPath, const std::string& picture);

} // namespace player

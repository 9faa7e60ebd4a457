// Shortcut files: freedesktop .desktop entries, and sh launchers that run a program beside them.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace app {

using HRESULT = std::int32_t;
constexpr HRESULT S_OK = 0;
constexpr HRESULT E_FAIL = static_cast<HRESULT>(0x80004005u);
constexpr HRESULT E_INVALIDARG = static_cast<HRESULT>(0x80070057u);

// Window show commands; a desktop entry has no use for them, callers still pass one.
constexpr int SW_HIDE = 0;
constexpr int SW_SHOWNORMAL = 1;

// Writes a desktop entry at shortcutPath that starts the target with the arguments (each
// passed as one argument), in the working folder when one is given, with the description as
// its comment and the icon file when one is given. The icon index has no meaning in a desktop
// entry. S_OK, E_INVALIDARG for texts a desktop entry cannot carry, E_FAIL when the file
// cannot be written.
HRESULT CreateShortcut(const std::string& shortcutPath, const std::string& target, const std::string& description,
                       const std::vector<std::string>& arguments, const std::string& workingFolder,
                       const std::string& iconFile, int iconIndex, int showCommand);

// Makes a shortcut named `name` in the folder that starts the target program; its path goes
// to shortcutPath. With `absolute` it is a desktop entry "<name>.desktop" that runs the target
// by its full path in the target's folder; without it an executable sh launcher "<name>.sh"
// that runs the target's file name in the launcher's own folder, so the folder can be moved.
// The name must be a plain file name (no '/', not "." or ".."): E_INVALIDARG otherwise.
HRESULT CreateCommandShortcut(const std::string& folder, const std::string& target, std::string& shortcutPath,
                              const std::string& name, int showCommand, bool absolute);

} // namespace app

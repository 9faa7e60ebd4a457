// The user's folders from the XDG user directories.
#pragma once

#include <string>

namespace platform {

// The folder of an XDG user directory ("DOCUMENTS", "DESKTOP", "PICTURES", ...), read from
// $XDG_CONFIG_HOME/user-dirs.dirs (~/.config without it) with a leading $HOME expanded, the
// last line winning. Without a line: $HOME/Desktop for the desktop, $HOME for the others, as
// xdg-user-dir answers. Empty without an absolute $HOME. No trailing '/'.
std::string GetUserDirectory(const std::string& name);

// $XDG_DATA_HOME (~/.local/share), $XDG_CONFIG_HOME (~/.config) and $XDG_CACHE_HOME
// (~/.cache); empty without $HOME.
std::string GetDataHome();
std::string GetConfigHome();
std::string GetCacheHome();

} // namespace platform

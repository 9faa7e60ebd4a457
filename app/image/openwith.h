// Opening a file with the program the desktop associates with it.
#pragma once

#include <string>

namespace app {

// Hands the file to the desktop's opener (xdg-open) in the file's folder; the opener chooses
// the program, or asks the user when none is associated. False for an empty path or when the
// opener cannot be started.
bool OpenWithShell(const std::string& path);

} // namespace app

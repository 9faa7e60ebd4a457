// Showing a program's help file, or saying plainly why it cannot be shown.
#pragma once

#include <string>

namespace platform {

// Hands the help file to the desktop's opener. When the file is missing or no opener starts, a
// message says so and what to do: a help key or button that does nothing looks broken.
// True when the opener was started.
bool ShowHelpFile(const std::string& helpFile);

} // namespace platform

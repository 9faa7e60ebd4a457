// Texts of the main program's string resources.
#pragma once

#include <string>

namespace app {

// The text of a string resource; empty when the table has no such id.
// Returns its own copy, so callers on any thread may keep it.
std::string LoadResString(unsigned id);

} // namespace app

// Photo CD files read at a chosen resolution into a packed DIB.
#pragma once

#include "platform/memory.h"

#include <string>

namespace app {

// Reads the image pack at the resolution index (0 Base/64 to 6 64Base; any other value means 3,
// Base) into a new 24-bit packed DIB, or null when the file is no image pack, ends early, or the
// resolution is not one this decoder gives (4Base and up).
platform::HGLOBAL LoadPhotoCd(const std::string& path, int index);

} // namespace app

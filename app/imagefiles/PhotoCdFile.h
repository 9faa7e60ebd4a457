// Photo CD files read at a chosen resolution into a packed DIB.
#pragma once

#include "platform/memory.h"

#include <string>

namespace app {

// Reads the image pack at the resolution index (0 Base/64 to 6 64Base; any other value means 3,
// Base) into a new 24-bit packed DIB, or null when the file is no image pack, ends early, has
// broken residuals, or does not hold the resolution (64Base never: it lives in other files).
platform::HGLOBAL LoadPhotoCd(const std::string& path, int index);

} // namespace app

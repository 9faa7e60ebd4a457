// Wireless bitmaps (type 0): one bit a pixel, white for 1.
#pragma once

#include "platform/memory.h"

#include <string>

namespace app {

// Reads a type 0 wireless bitmap into a new 1-bit packed DIB (black, white), or null.
platform::HGLOBAL ReadWbmpFile(const std::string& path);

} // namespace app

// GIF files: the first image of a file into a 1-, 4- or 8-bit packed DIB, and single-image writing.
// The codec is shared with the engine (platform/gif.h).
#pragma once

#include "platform/gif.h"

namespace app {

using platform::ReadGifFile;
using platform::WriteGifFile;

} // namespace app

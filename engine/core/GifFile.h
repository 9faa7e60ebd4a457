// The engine's GIF files: the codec shared with the main program (platform/gif.h).
#pragma once

#include "platform/gif.h"

namespace engine {

using platform::IsAnimatedGif;
using platform::ReadGifFile;
using platform::WriteGifFile;

} // namespace engine

// Named blocks of bytes kept with a photo: comments, colour profiles, APP markers. The record is
// shared with the engine (platform/namedblock.h).
#pragma once

#include "platform/namedblock.h"

namespace app {

using platform::NamedDataBlock;
using platform::TaggedBytes;

} // namespace app

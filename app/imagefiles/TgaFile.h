// Truevision TGA pictures: colour-mapped, true-colour and grey, raw or run-length coded.
// The codec is shared with the engine (platform/tga.h).
#pragma once

#include "platform/tga.h"

namespace app {

using platform::CTga;
using platform::WriteTgaFile;

} // namespace app

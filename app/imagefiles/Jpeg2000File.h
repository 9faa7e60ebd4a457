// JPEG 2000 files (JP2 boxes or a bare codestream), decoded with OpenJPEG.
#pragma once

#include "platform/memory.h"

#include <string>

namespace app {

// Decodes the first image into a new packed DIB: 8-bit grey for one component, 24-bit for three
// or more (a fourth is ignored). Null for anything it cannot decode whole.
platform::HGLOBAL ReadJpeg2000File(const std::string& path);

} // namespace app

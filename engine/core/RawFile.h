// The engine's camera raw driver over the decoder shared with the main program (platform/raw.h).
#pragma once

#include "platform/raw.h"

#include <string>

namespace engine {

class CDibImage;

// One decoder object serves one load: constructed before it, destroyed after it.
using RawDecoderObject = platform::RawDecoder;

// The photo as a new 24-bit image in the camera's orientation, or null (not a camera raw file,
// or one that cannot be decoded: the caller then tries the file as TIFF).
CDibImage* LoadRawImage(RawDecoderObject& decoder, const std::string& path);

} // namespace engine

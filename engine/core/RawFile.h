// The engine's camera raw driver over the decoder shared with the main program (platform/raw.h).
#pragma once

#include "platform/gdi.h"
#include "platform/raw.h"
#include "platform/systime.h"

#include <atomic>
#include <cstdint>
#include <string>

namespace engine {

class CDibImage;

// One decoder object serves one load: constructed before it, destroyed after it.
using RawDecoderObject = platform::RawDecoder;

// The photo as a new 24-bit image in the camera's orientation, or null (not a camera raw file,
// or one that cannot be decoded: the caller then tries the file as TIFF).
CDibImage* LoadRawImage(RawDecoderObject& decoder, const std::string& path);

// The thumbnail the camera stored in the file as a new image, or null (none stored, not a camera
// raw file, or the run flag read 0 after the decode or before a row was copied). The run flag,
// when given, is kept non-zero by the browser while the thumbnail is wanted. The sensor data's
// size and the shooting time as the camera's clock showed it go to the outputs that are given.
CDibImage* LoadRawImageEx(RawDecoderObject& decoder, const std::string& path, const std::atomic<std::int32_t>* runFlag,
    platform::SIZE* rawSize, platform::SYSTEMTIME* shotTime);

} // namespace engine

// The first frame of an AVI video: the RIFF structure walked to the first video stream's first
// frame, which is decoded when it is an uncompressed DIB or a Motion-JPEG frame.
#pragma once

#include "platform/memory.h"

#include <cstddef>
#include <cstdint>
#include <string>

namespace app {

// A 24-bit (or 8-bit with its colour table) packed DIB of the first frame, or null for a file
// that is no AVI, has no video stream or frame, or codes its frames otherwise.
platform::HGLOBAL LoadAviFirstFrame(const std::string& path);
platform::HGLOBAL ReadAviFirstFrame(const std::uint8_t* data, std::size_t size);

// A new block holding a copy of a packed DIB of the video decoder's kind (40-byte header with a
// non-zero image size, no colour table), or null; `available` bounds what may be read.
platform::HGLOBAL CopyFrameDib(const void* packedDib, std::size_t available);

} // namespace app

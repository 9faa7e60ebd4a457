// JPEG in memory for the engine's previews: a packed DIB encoded at a quality, and decoded back
// into a 24-bit packed DIB.
#pragma once

#include "engine/core/Dib.h"

#include <cstddef>
#include <cstdint>
#include <vector>

namespace engine {

// The 24-bit (or 8-bit grey-table) DIB as a baseline JPEG at the quality (1..100); empty when
// the DIB cannot be encoded.
std::vector<std::uint8_t> EncodeJpegMemory(HGLOBAL dib, int quality, bool progressive);
// A 24-bit packed DIB of the JPEG data; null for data that is not a JPEG libjpeg can decode.
HGLOBAL DecodeJpegMemory(const std::uint8_t* data, std::size_t size);

} // namespace engine

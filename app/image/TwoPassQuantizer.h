// Two-pass colour quantizer: median-cut box selection, then serpentine Floyd-Steinberg mapping.
#pragma once

#include <cstdint>

namespace app {

// Chooses up to wantedColours (2..256) colours for width x height pixels of three bytes each
// (blue, green, red, no row padding) and writes them to the three 256-entry component maps
// (blue, green, red). With an output buffer every pixel also gets its dithered palette index.
// Returns 0 on success, 1 when memory runs out or the arguments cannot be quantized.
int QuantizeTwoPass(const std::uint8_t* pixels, int width, int height, std::uint8_t* output,
    std::uint8_t* map0, std::uint8_t* map1, std::uint8_t* map2, int wantedColours);

// The bound applied to a dithering error of -255..255 before it is carried on.
int LimitDitherError(int error);

} // namespace app

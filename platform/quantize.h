// Colour quantizers shared by both programs: the dithering two-pass quantizer over a 5-6-5-bit
// histogram and the variance-driven box cut over a 5-5-5-bit histogram.
#pragma once

#include "platform/gdi.h"

#include <cstdint>

namespace platform {

// Chooses up to wantedColours (2..256) colours for width x height pixels of three bytes each
// (blue, green, red, no row padding) and writes them to the three 256-entry component maps
// (blue, green, red). With an output buffer every pixel also gets its dithered palette index.
// Entries beyond the number of colours chosen, which chosenColours receives when given, are not
// written. Returns 0 on success, 1 when memory runs out or the arguments cannot be quantized.
int QuantizeTwoPass(const std::uint8_t* pixels, int width, int height, std::uint8_t* output,
    std::uint8_t* map0, std::uint8_t* map1, std::uint8_t* map2, int wantedColours, int* chosenColours = nullptr);

// The bound applied to a dithering error of -255..255 before it is carried on.
int LimitDitherError(int error);

// Cells of the 5-bit colour cube: (red >> 3) << 10 | (green >> 3) << 5 | (blue >> 3).
constexpr int kBoxCellCount = 32768;

inline int BoxCellOf(int red, int green, int blue)
{
    return ((red >> 3) << 10) | ((green >> 3) << 5) | (blue >> 3);
}

// Colours placed ahead of the boxes of a 256-entry box palette.
enum BoxReservedColours {
    kBoxReserveNone = 0,
    kBoxReserveBlackWhite = 1,
    kBoxReserveStaticColours = 2,
    kBoxReserveColourCube = 3,
};

// The reserved colours of a kind (black and white, the 20 static colours, or the 6 x 6 x 6 cube
// from white down to black with red slowest); returns how many were written to out (room for 216).
int ReservedBoxColours(int kind, PALETTEENTRY* out);

// Cuts the colour cube into boxes from a histogram of kBoxCellCount counts (scaled down in place
// to 16 bits) and writes the palette to out: with exactly 256 colours asked for, the reserved
// colours of the kind come first and the boxes fill the rest, otherwise there are up to
// colourCount (2..256) boxes and nothing is reserved. Boxes are ordered by pixel count, most used
// first. When cellMap is given each of its kBoxCellCount cells gets the entry of the box that
// holds it. Returns the number of entries written, or -1 when memory runs out.
int CutBoxPalette(std::uint32_t* histogram, std::uint8_t* cellMap, PALETTEENTRY* out, int colourCount, int reservedKind);

} // namespace platform

// The engine's colour quantizers: the dithering median cut over a 5-6-5-bit histogram and the box
// quantizer over a 5-5-5-bit cube with its fixed reserved colours and cell map.
#pragma once

#include "platform/gdi.h"
#include "platform/memory.h"
#include "platform/quantize.h"

#include <cstdint>

namespace engine {

using platform::HGLOBAL;
using platform::HPALETTE;
using platform::LOGPALETTE;

// Colours placed ahead of the boxes of a 256-entry box palette.
enum ReservedColors {
    kReserveNone = platform::kBoxReserveNone,
    kReserveBlackWhite = platform::kBoxReserveBlackWhite,
    kReserveStaticColors = platform::kBoxReserveStaticColours,
    kReserveColorCube = platform::kBoxReserveColourCube,
};

// Bytes of a box quantizer's cell map (one palette index per cell of the 5-5-5 cube).
constexpr std::size_t kCellMapBytes = platform::kBoxCellCount;

// Chooses up to colours entries for width x height packed blue-green-red pixels (top row first)
// into the three component arrays and, with indices, writes each pixel's dithered entry.
// chosenColours, when given, gets the number of entries written. 0 on success, 1 on failure.
inline int QuantizeMedianCut(const std::uint8_t* pixels, int width, int height, std::uint8_t* indices,
    std::uint8_t* blues, std::uint8_t* greens, std::uint8_t* reds, int colours, int* chosenColours = nullptr)
{
    return platform::QuantizeTwoPass(pixels, width, height, indices, blues, greens, reds, colours, chosenColours);
}

// Adds the pixels of a region of a sound, uncompressed DIB (1, 4, 8, 16, 24 or 32 bits; bits may
// be null for the bits after the colour table) to a histogram of platform::kBoxCellCount counts.
// x and y count from the first stored row; a width or height of -1, or one past the picture,
// means the whole extent. Counts stop at the largest 32-bit value.
void AccumulateBoxHistogram(const void* header, const std::uint8_t* bits, int x, int y, int width, int height,
    std::uint32_t* histogram);

// Builds the palette block (version 0x300) and the cell map from a filled histogram (scaled in
// place) and returns a palette object of it; reserved colours only share a palette of 256.
HPALETTE BuildBoxPalette(std::uint32_t* histogram, std::uint8_t* cellMap, LOGPALETTE* palette, int colours,
    int reserved);

// The box palette of a whole DIB; null when the DIB is not sound or memory runs out.
HPALETTE CreateBoxPalette(HGLOBAL dib, std::uint8_t* cellMap, LOGPALETTE* palette, int colours, int reserved);

// A new 8-bit DIB of the same size whose table is the palette and whose pixels are the cell map's
// entries for their colours; null when the DIB is not sound or memory runs out.
HGLOBAL MapDibToBoxPalette(HGLOBAL dib, HPALETTE palette, const std::uint8_t* cellMap);

} // namespace engine

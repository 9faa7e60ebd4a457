// Colour reduction by a variance-driven median cut over a 5-bit-per-channel histogram.
#pragma once

#include "platform/gdi.h"
#include "platform/memory.h"
#include "platform/quantize.h"

#include <cstdint>

namespace app {

// Cells of the 5-bit colour cube: (red >> 3) << 10 | (green >> 3) << 5 | (blue >> 3).
constexpr int kColourCellCount = platform::kBoxCellCount;
// Byte size of an inverse map: one palette index per cell.
constexpr std::size_t kInverseMapBytes = kColourCellCount;

// Colours placed at the start of a 256-entry palette before the cut boxes.
enum MedianCutReserve {
    kReserveNone = platform::kBoxReserveNone,
    kReserveBlackWhite = platform::kBoxReserveBlackWhite,
    kReserveSystemColours = platform::kBoxReserveStaticColours,
    kReserveUniformColours = platform::kBoxReserveColourCube,
};

// Builds an optimized palette of at most colourCount (2..256) entries for the DIB (1, 4, 8, 16, 24
// or 32 bits), writes it into the palette block and, when inverseMap is given, fills its 32768
// cells with palette indices. A colours-used field of 0 in a paletted header is set to 2^bits.
// Returns the created palette, or null when memory runs out or the DIB cannot be reduced.
platform::HPALETTE BuildMedianCutPalette(platform::BITMAPINFOHEADER* header, std::uint8_t* inverseMap,
    platform::LOGPALETTE* palette, int colourCount, int reserveKind);

// Maps every pixel of the DIB through the inverse map into a new 8-bit DIB whose colour table is
// the palette. bits may be null for the bits after the colour table. Null on failure.
platform::HGLOBAL ReduceDibTo8Bit(const platform::BITMAPINFOHEADER* header, const std::uint8_t* bits,
    platform::HPALETTE palette, const std::uint8_t* inverseMap);

// Adds the pixels of a rectangle of stored rows to a 32768-cell histogram; a negative or too
// large width or height means the whole image. Counts stop at 0xFFFFFFFF.
void AccumulateHistogram(const platform::BITMAPINFOHEADER* header, const std::uint8_t* bits, int x, int y,
    int width, int height, std::uint32_t* histogram);

} // namespace app

// Depth and compression conversion of packed DIBs, the palettes they need, alpha flattening and
// the red/blue swap.
#pragma once

#include "platform/gdi.h"
#include "platform/memory.h"

#include <cstdint>

namespace app {

// How a palette is made for a DIB without a colour table.
enum PaletteType : std::int32_t {
    kPaletteHalftone = 0,  // black and white, the VGA 16, the halftone palette
    kPaletteUniform = 1,   // black and white, the VGA 16 taken from the uniform colours, the 216 uniform colours
    kPaletteMedianCut = 2, // optimized by median cut
    kPaletteTwoPass = 3,   // optimized by the two-pass quantizer
    kPaletteCustom = 4,    // the caller's palette where one is given
};

// A new DIB of the asked compression (BI_RGB, BI_RLE4, BI_RLE8, BI_BITFIELDS) and depth (0: the
// source's), or null for an impossible target or a failure. The source is never changed.
platform::HGLOBAL ConvertDibDepth(platform::HGLOBAL dib, platform::DWORD compression, int depth, int dither,
    int paletteKind, int reservedColours, const platform::LOGPALETTE* customPalette);

// ConvertDibDepth for a picture whose transparent parts take a key colour once it is reduced: a
// reduction of a true-colour picture to a palette keeps an entry of exactly that colour besides
// the colours it finds (the median cut shares one entry fewer among them), so that the matte and
// the writer find the key. Other conversions are ConvertDibDepth's.
platform::HGLOBAL ConvertDibDepthKeepingColour(platform::HGLOBAL dib, platform::DWORD compression, int depth,
    int dither, int paletteKind, int reservedColours, const platform::LOGPALETTE* customPalette,
    platform::COLORREF kept);

// The palette of the DIB's colour table, or one made by kind for colourCount (2, 16, 256) colours;
// the entries are also left in the caller's 256-entry block. Null when no palette applies.
platform::HPALETTE CreateDibPalette(platform::HGLOBAL dib, platform::LOGPALETTE* block, int paletteKind,
    int colourCount, int reservedColours);

// Flattens width x height alpha bytes into the DIB, in place: transparent pixels become the
// colour (a COLORREF; white for -1), partly transparent ones are blended onto it (with a colour) or cut at
// half (without). Returns 1; 0 when neither handle nor alpha is given.
int ApplyTransparencyMatte(platform::HGLOBAL dib, std::int32_t colour, const std::uint8_t* alpha);

// A copy of a 24- or 32-bit DIB with the first and third byte of every pixel exchanged.
platform::HGLOBAL SwapRedBlueDib(platform::HGLOBAL dib);

} // namespace app

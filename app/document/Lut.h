// Lookup tables of the darkroom adjustments: one 256-entry table per stored byte of a pixel,
// applied to pixel rows.
#pragma once

#include "app/imagefiles/PixelRegion.h"

#include <array>
#include <cstdint>
#include <vector>

namespace app {

struct Lut {
    int n = 0;
    std::vector<std::array<std::uint8_t, 256>> tables;
};

Lut* LutNew();
void LutFree(Lut* lut);

// Value of table k of n at x (0..1), as a fraction 0..1.
using LutFunction = double (*)(void* data, int n, int k, double x);

// Replaces the tables by n new ones: entry j of table k = function(data, n, k, j / 255) x 255
// + 0.5, truncated and kept inside 0..255 (a value that is not a number gives 0).
void LutSetup(Lut* lut, LutFunction function, void* data, int n);

// Maps every row of the source into the destination (regions of one size and kind): colour
// byte k through table k, and the alpha byte through the table after the colour tables when
// there is one and both regions have alpha. Bytes without a table are copied.
void LutProcess(const Lut* lut, const PixelRegion* source, PixelRegion* destination);

} // namespace app

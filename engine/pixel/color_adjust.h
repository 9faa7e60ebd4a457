// Per-pixel colour adjustments: colour balance, hue-saturation, threshold, desaturate and red eye.
// Each works on pixel regions (colour bytes blue, green, red; alpha in its own plane), so an image
// map can run it on the rows it previews.
#pragma once

#include "engine/pixel/regions.h"

#include <cstdint>

namespace engine {

class CDibImage;

// Colour balance ranges.
enum ColorBalanceRange : int { kBalanceShadows = 0, kBalanceMidtones = 1, kBalanceHighlights = 2 };

// How strongly a push of +-100 moves each level in each range: [range][push above 0][level].
struct ColorBalanceTransfers {
    double weight[3][2][256];
};
// Built once, on first use, and only read afterwards.
const ColorBalanceTransfers& ColorBalanceInitTransfers();

// The values of one colour pair (cyan-red, magenta-green or yellow-blue) for shadows, midtones
// and highlights give that colour's 256-entry lookup.
void ColorBalanceCreateLookup(const double values[3], std::uint8_t lookup[256]);

struct ColorBalanceLookups {
    std::uint8_t red[256];
    std::uint8_t green[256];
    std::uint8_t blue[256];
};
// Cyan-red, magenta-green and yellow-blue: three values each (shadows, midtones, highlights).
void ColorBalanceCreateLookupTables(
    const double cyanRed[3], const double magentaGreen[3], const double yellowBlue[3], ColorBalanceLookups* lookups);
// Maps src into dest (same size, 3 or 4 colour bytes); with preserveLuminosity each pixel keeps
// its HLS lightness.
void ColorBalanceRegion(
    const PixelRegion* src, const PixelRegion* dest, const ColorBalanceLookups* lookups, bool preserveLuminosity);

// Hue-saturation: per hue sector (red, yellow, green, cyan, blue, magenta) the new hue, lightness
// and saturation of each old one.
struct HueSaturationTransfers {
    int hue[6][256];
    int lightness[6][256];
    int saturation[6][256];
};
// Seven values each: [0] for every sector ("Master"), [k + 1] for sector k. Hue in degrees,
// lightness and saturation in percent.
void HueSaturationCalculateTransfers(const double hue[7], const double lightness[7], const double saturation[7],
    HueSaturationTransfers* transfers);
// The sector of an HLS hue on the 0..255 circle.
int HueSaturationSector(int hue);
void HueSaturationRegion(const PixelRegion* src, const PixelRegion* dest, const HueSaturationTransfers* transfers);

// Colour bytes become 255 where low <= value <= high, else 0; the value is the largest colour
// byte of a colour layer (colour set), the first byte otherwise. Alpha is copied.
void ThresholdRegion(const PixelRegion* src, const PixelRegion* dest, int low, int high, bool colour);

// Every pixel of the whole image becomes the grey (max + min) / 2 of its colour bytes.
void DesaturateImage(CDibImage* image);
// Colour rows of `count` pixels of `bytes` (3 or 4) colour bytes each, desaturated in place.
void DesaturateRow(std::uint8_t* row, int count, int bytes);
// The same grey written into dest (same size); a grey region is copied as it is. Alpha is copied.
void DesaturateRegion(const PixelRegion* src, const PixelRegion* dest);

// Under every non-zero mask byte the red byte becomes (green + blue) / 2.
void RedEyeRegion(const PixelRegion* image, const PixelRegion* mask);

} // namespace engine

// Lookup tables: every channel of a region mapped through a 256-entry byte table built from a value function.
#include "engine/pixel/lut.h"

#include "engine/core/DibImage.h"

#include <algorithm>
#include <memory>
#include <cmath>
#include <cstdlib>

namespace engine {

// Turns a function on 0..1 into byte tables and runs image regions through them. Setup calls the
// value function 256 times per channel; after that, mapping a pixel costs one read per mapped
// channel. The invert, threshold, posterize, brightness-contrast and levels setups differ only in
// the value function and the data they hand it. The order is new, setup, process, free; after a
// failed setup there are no tables, and processing then changes nothing.
LookupTable* LookupTableNew()
{
    auto* lut = static_cast<LookupTable*>(TempBufAlloc(sizeof(LookupTable)));
    if (lut)
        *lut = LookupTable {};
    return lut;
}

// The old tables are released first, so one lookup table can be set up again with another
// function. It must already be initialised, as LookupTableNew does, or a stray pointer would be
// released. f is called only before this returns, so userData may point to a local of the caller.
bool LookupTableSetup(LookupTable* lut, LutValueFunc f, void* userData, int channels)
{
    TempBufRelease(lut->tables);
    lut->tables = nullptr;
    lut->channels = 0;
    if (channels < 1 || channels > 4)
        return false;
    lut->tables = static_cast<std::uint8_t(*)[256]>(TempBufAlloc(sizeof(std::uint8_t[256]) * channels));
    if (!lut->tables)
        return false;
    lut->channels = channels;
    for (int k = 0; k < channels; ++k) {
        for (int j = 0; j < 256; ++j) {
            const float v = static_cast<float>(j) / 255.0f;
            // Adding 0.5 before truncating rounds to the nearest byte: inverting 100 gives 155 /
            // 255, then 155.5, stored as 155.
            const double value = std::trunc(f(userData, channels, k, v) * 255.0 + 0.5);
            // A value that is not a number (an overflowing power times a zero range) counts as 0.
            lut->tables[k][j] = static_cast<std::uint8_t>(value >= 255 ? 255 : (value > 0 ? value : 0));
        }
    }
    return true;
}

bool LookupTableSetupExact(LookupTable* lut, LutValueFunc f, void* userData, int channels)
{
    return LookupTableSetup(lut, f, userData, channels);
}

void LookupTableFree(LookupTable* lut)
{
    if (!lut)
        return;
    // The tables go first, because their only pointer lies inside the block released next.
    TempBufRelease(lut->tables);
    TempBufRelease(lut);
}

namespace {

// Every byte of a row of `Bytes`-byte pixels mapped: the stride known here, so the loop is a plain
// run of table reads (masks and colour pictures go through this pixel by pixel otherwise).
template <int Bytes> void MapPackedRow(const LookupTable* lut, const std::uint8_t* s, std::uint8_t* d, int width)
{
    const std::uint8_t* tables[Bytes];
    for (int k = 0; k < Bytes; ++k)
        tables[k] = lut->tables[k];
    for (int p = 0; p < width; ++p, s += Bytes, d += Bytes)
        for (int k = 0; k < Bytes; ++k)
            d[k] = tables[k][s[k]];
}

} // namespace

void LookupTableProcess(const LookupTable* lut, const PixelRegion* src, const PixelRegion* dest)
{
    if (!lut->tables)
        return;
    RegionAccess rs(*src), rd(*dest);
    const int n = lut->channels;
    const int sb = src->bytes;
    const int db = dest->bytes;
    // One or two channels mean a single colour table, otherwise three. The count is then held to
    // the bytes both regions have, so a one-channel table on a 3-byte region maps only its first
    // byte.
    const int colourTables = (n == 1 || n == 2) ? 1 : 3;
    const int mapped = std::min({ colourTables, sb, db });
    const bool mapAlpha = n == 2 || n == 4;
    for (int h = 0; h < src->height; ++h) {
        const std::uint8_t* s = rs.color(src->x, src->y + h);
        std::uint8_t* d = rd.color(dest->x, dest->y + h);
        if (!s || !d)
            continue;
        if (mapped == 1 && sb == 1 && db == 1)
            MapPackedRow<1>(lut, s, d, src->width);
        else if (mapped == 3 && sb == 3 && db == 3)
            MapPackedRow<3>(lut, s, d, src->width);
        else
            for (int p = 0; p < src->width; ++p)
                for (int k = 0; k < mapped; ++k)
                    d[static_cast<std::ptrdiff_t>(p) * db + k]
                        = lut->tables[k][s[static_cast<std::ptrdiff_t>(p) * sb + k]];
        // Alpha has its own row pointers and uses the last table. With 1 or 3 channels, or without
        // an alpha row on either side, the destination's alpha stays as it was.
        const std::uint8_t* sa = rs.alpha(src->x, src->y + h);
        std::uint8_t* da = rd.alpha(dest->x, dest->y + h);
        if (mapAlpha && sa && da)
            for (int p = 0; p < src->width; ++p)
                da[p] = lut->tables[n - 1][sa[p]];
    }
}

void LookupTableProcessRows(const PixelRegion* src, const PixelRegion* dest, const LookupTable* lut)
{
    LookupTableProcess(lut, src, dest);
}

// Source and destination can be the same region because each byte is read before it is overwritten
// and no pixel depends on another.
void LookupTableProcessInPlace(const LookupTable* lut, const PixelRegion* region)
{
    LookupTableProcess(lut, region, region);
}

namespace {

bool IsAlphaTable(int channels, int channel)
{
    return (channels == 2 || channels == 4) && channel == channels - 1;
}

double InvertValue(void*, int n, int k, double v)
{
    return IsAlphaTable(n, k) ? v : 1.0 - v;
}

double ThresholdValue(void* data, int n, int k, double v)
{
    if (IsAlphaTable(n, k))
        return v;
    return v >= *static_cast<double*>(data) ? 1.0 : 0.0;
}

double PosterizeValue(void* data, int n, int k, double v)
{
    if (IsAlphaTable(n, k))
        return v;
    // At least two levels, so the division below is never by zero. With 4 levels, byte 102 (0.4)
    // gives floor(1.7) / 3, stored as 85.
    const int levels = std::max(*static_cast<int*>(data), 2);
    return std::floor(v * (levels - 1) + 0.5) / (levels - 1);
}

struct BrightnessContrast {
    double brightness;
    double contrast;
};

double BrightnessContrastValue(void* data, int n, int k, double v)
{
    if (IsAlphaTable(n, k))
        return v;
    const auto& bc = *static_cast<BrightnessContrast*>(data);
    // Negative brightness scales towards 0, positive moves towards 1: at 0.5, an input of 0.4
    // becomes 0.7.
    v = bc.brightness < 0 ? v * (1 + bc.brightness) : v + (1 - v) * bc.brightness;
    // Contrast bends the distance to the nearer end, so both halves of the curve mirror each other
    // around 0.5. Negative distances are cut to 0, since pow of a negative base with a fractional
    // power is not a number.
    double m = v > 0.5 ? 1 - v : v;
    m = std::max(m, 0.0);
    double power;
    if (bc.contrast < 0)
        power = 1 + bc.contrast;
    else
        power = bc.contrast == 1.0 ? 127 : 1 / (1 - bc.contrast);
    m = 0.5 * std::pow(2 * m, power);
    return v > 0.5 ? 1 - m : m;
}

struct Levels {
    const double* gamma;
    const int* lowIn;
    const int* highIn;
    const int* lowOut;
    const int* highOut;
};

double LevelsValue(void* data, int n, int k, double v)
{
    const auto& lv = *static_cast<Levels*>(data);
    double x = v;
    // A colour table applies its own setting first, then the overall one (entry 0).
    for (int j = n == 1 ? 0 : k + 1; j >= 0; j -= k + 1) {
        if (j == 0 && IsAlphaTable(n, k))
            return x;
        // With limits 50 and 200, byte 125 becomes 0.5. Equal limits skip the division, leaving
        // the distance from the limit in byte units.
        if (lv.highIn[j] != lv.lowIn[j])
            x = (255 * x - lv.lowIn[j]) / (lv.highIn[j] - lv.lowIn[j]);
        else
            x = 255 * x - lv.lowIn[j];
        // Negative values keep their sign around the power, which pow could not take directly; a
        // gamma of 0 skips the step.
        if (lv.gamma[j] != 0)
            x = x >= 0 ? std::pow(x, 1 / lv.gamma[j]) : -std::pow(-x, 1 / lv.gamma[j]);
        if (lv.highOut[j] < lv.lowOut[j])
            x = lv.lowOut[j] - x * (lv.lowOut[j] - lv.highOut[j]);
        else
            x = x * (lv.highOut[j] - lv.lowOut[j]) + lv.lowOut[j];
        x /= 255;
    }
    return x;
}

// A failed setup frees the new table, so callers have just one failure to check for: null.
LookupTable* NewWith(bool (*setup)(LookupTable*, int), int channels)
{
    LookupTable* lut = LookupTableNew();
    if (lut && !setup(lut, channels)) {
        LookupTableFree(lut);
        return nullptr;
    }
    return lut;
}

} // namespace

bool InvertLutSetup(LookupTable* lut, int channels)
{
    return LookupTableSetup(lut, InvertValue, nullptr, channels);
}

LookupTable* InvertLutNew(int channels)
{
    return NewWith(InvertLutSetup, channels);
}

void InvertImageArea(CDibImage* image, CImageDoc* document)
{
    if (!image || !image->PixelsAddressable() || image->bitsPerPixel < 8)
        return;
    int x1 = 0, y1 = 0, x2 = 0, y2 = 0;
    image->GetSelectionBounds(document, &x1, &y1, &x2, &y2);
    // Clamping keeps the region inside the image, and a selection entirely outside it ends up
    // empty and is dropped below.
    x1 = std::clamp(x1, 0, image->width), x2 = std::clamp(x2, 0, image->width);
    y1 = std::clamp(y1, 0, image->height), y2 = std::clamp(y2, 0, image->height);
    if (x2 <= x1 || y2 <= y1)
        return;
    PixelRegion region;
    PixelRegionInit(&region, image, x1, y1, x2 - x1, y2 - y1, true);
    // One table per byte of the region's pixels; the deleter frees them on every way out.
    std::unique_ptr<LookupTable, void (*)(LookupTable*)> invert(InvertLutNew(region.bytes), LookupTableFree);
    if (!invert)
        return;
    LookupTableProcessInPlace(invert.get(), &region);
    image->InvalidateArea(x1, y1, x2 - x1, y2 - y1);
}

bool ThresholdLutSetup(LookupTable* lut, double threshold, int channels)
{
    // The address of a parameter is enough here, because the setup finishes with it before
    // returning.
    return LookupTableSetup(lut, ThresholdValue, &threshold, channels);
}

LookupTable* ThresholdLutNew(double threshold, int channels)
{
    LookupTable* lut = LookupTableNew();
    if (lut && !ThresholdLutSetup(lut, threshold, channels)) {
        LookupTableFree(lut);
        return nullptr;
    }
    return lut;
}

bool PosterizeLutSetup(LookupTable* lut, int levels, int channels)
{
    return LookupTableSetup(lut, PosterizeValue, &levels, channels);
}

bool BrightnessContrastLutSetup(LookupTable* lut, double brightness, double contrast, int channels)
{
    BrightnessContrast bc { brightness, contrast };
    return LookupTableSetup(lut, BrightnessContrastValue, &bc, channels);
}

bool LevelsLutSetup(LookupTable* lut, const double* gamma, const int* lowIn, const int* highIn, const int* lowOut,
    const int* highOut, int channels)
{
    Levels lv { gamma, lowIn, highIn, lowOut, highOut };
    return LookupTableSetup(lut, LevelsValue, &lv, channels);
}

} // namespace engine

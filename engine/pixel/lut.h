// Lookup tables: every channel of a region mapped through a 256-entry byte table built from a value function.
#pragma once

#include "engine/pixel/regions.h"

#include <cstdint>

namespace engine {

class CDibImage;
class CImageDoc;

struct LookupTable {
    int channels = 0;
    std::uint8_t (*tables)[256] = nullptr; // one table per channel; for 2 and 4 channels the last is alpha
};

// Value of channel `channel` (of `channels`) at the input v in 0..1; the answer is a value in 0..1.
using LutValueFunc = double (*)(void* userData, int channels, int channel, double value);

LookupTable* LookupTableNew();
// False when the tables cannot be allocated (the lookup table is then empty).
bool LookupTableSetup(LookupTable* lut, LutValueFunc f, void* userData, int channels);
bool LookupTableSetupExact(LookupTable* lut, LutValueFunc f, void* userData, int channels);
void LookupTableProcess(const LookupTable* lut, const PixelRegion* src, const PixelRegion* dest);
void LookupTableProcessRows(const PixelRegion* src, const PixelRegion* dest, const LookupTable* lut);
void LookupTableProcessInPlace(const LookupTable* lut, const PixelRegion* region);
void LookupTableFree(LookupTable* lut);

bool InvertLutSetup(LookupTable* lut, int channels);
LookupTable* InvertLutNew(int channels);
// Inverts the colours of the image within the document's selection bounds (the whole image
// without a selection); alpha is kept. No undo step is recorded.
void InvertImageArea(CDibImage* image, CImageDoc* document);
bool ThresholdLutSetup(LookupTable* lut, double threshold, int channels);
LookupTable* ThresholdLutNew(double threshold, int channels);
bool PosterizeLutSetup(LookupTable* lut, int levels, int channels);
bool BrightnessContrastLutSetup(LookupTable* lut, double brightness, double contrast, int channels);
// Arrays of five: entry 0 the overall setting, entry k + 1 the setting of table k.
bool LevelsLutSetup(LookupTable* lut, const double* gamma, const int* lowIn, const int* highIn, const int* lowOut,
    const int* highOut, int channels);

} // namespace engine

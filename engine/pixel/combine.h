// Combining regions: the mode result of a paint mode merged into a destination with opacity, mask and
// affected channels, and the initialisation of a destination from one source.
#pragma once

#include "engine/pixel/regions.h"

#include <cstdint>

namespace engine {

// src1 is the lower source, src2 the upper one.
enum CombineType : int {
    kCombineIndexed = 0, // indexed onto indexed, neither with alpha
    kCombineIndexedAlpha = 1, // indexed with alpha onto indexed without
    kCombineIndexedAlphaAlpha = 2, // indexed with alpha onto indexed with alpha
    kCombineColormap = 3, // indexed with alpha, through a colour map, onto intensity with alpha
    kCombineChannelMask = 4, // a channel shown as a mask in a colour
    kCombineChannelSelection = 5, // a channel shown as a selection in a colour
    kCombineIntensity = 6, // neither with alpha
    kCombineIntensityAlphaOnto = 7, // src2 with alpha onto src1 without
    kCombineOntoIntensityAlpha = 8, // src2 without alpha onto src1 with alpha
    kCombineAlphaAlpha = 9, // both with alpha
    kCombineBehind = 20,
    kCombineBehindIndexed = 21,
    kCombineReplace = 22,
    kCombineReplaceIndexed = 23,
    kCombineErase = 24,
    kCombineEraseIndexed = 25,
    kCombineAntiErase = 26,
    kCombineAntiEraseIndexed = 27,
    kCombineNone = 28, // the destination row stays as it is
};

enum InitialType : int {
    kInitChannelMask = 0,
    kInitChannelSelection = 1,
    kInitIndexed = 2,
    kInitIndexedAlpha = 3,
    kInitIntensity = 4,
    kInitIntensityAlpha = 5,
};

// affect: one flag per colour byte of src1, then one for alpha. colour: 3 bytes for types 3 to 5 (a colour
// map of 3 bytes per index for type 3). dest may be src1 itself. False when the scratch rows cannot be
// allocated (nothing is changed then) or the arguments are unusable.
bool CombineRegions(const PixelRegion* src1, const PixelRegion* src2, const PixelRegion* dest, const PixelRegion* mask,
    const std::uint8_t* colour, int opacity, int mode, const int* affect, int type);
// The replace blend of painting: src1 and src2 have alpha and the same bytes per pixel.
bool CombineRegionsReplaceBlend(const PixelRegion* src1, const PixelRegion* src2, const PixelRegion* dest,
    const PixelRegion* mask, int opacity, const int* affect);
bool InitRegion(const PixelRegion* src, const PixelRegion* dest, const PixelRegion* mask, const std::uint8_t* colour,
    int opacity, int mode, const int* affect, int type);

} // namespace engine

// Whole-region fills, copies, blends, alpha and mask operations, and marking a mask by colour.
#pragma once

#include "engine/pixel/regions.h"

#include <cstdint>

namespace engine {

// Colours are the region's colour bytes followed by one alpha byte. Regions share the first one's size.
void ColorRegion(const PixelRegion* region, const std::uint8_t* colour);
void CopyRegion(const PixelRegion* src, const PixelRegion* dest);
void BlendRegion(const PixelRegion* src1, const PixelRegion* src2, const PixelRegion* dest, int blend);
void AddAlphaRegion(const PixelRegion* src, const PixelRegion* dest);
void ExtractAlphaRegion(const PixelRegion* src, const PixelRegion* mask, const PixelRegion* dest);
void SwapRegion(const PixelRegion* r1, const PixelRegion* r2);
void ApplyMaskToRegion(const PixelRegion* src, const PixelRegion* mask, int opacity);
void CombineMaskAndRegion(const PixelRegion* src, const PixelRegion* mask, int opacity);
void GrayToColorRegion(const PixelRegion* src, const PixelRegion* dest);
// A row of BGR pixels as the grey a mask takes of a colour picture: its luminance, truncated.
void MaskGreyRow(const std::uint8_t* bgr, std::uint8_t* grey, int count);

// type 0 or 1: intensity source, 2: indexed source through the colour map (3 bytes per index).
void ExtractFromRegion(const PixelRegion* src, const PixelRegion* dest, const PixelRegion* mask,
    const std::uint8_t* colourMap, const std::uint8_t* background, int type, bool srcHasAlpha, bool cut);

void MarkSimilarRegion(const PixelRegion* src, const PixelRegion* mask, const std::uint8_t* colour, int bytes,
    int threshold, bool antialias);
void MarkDifferentRegion(const PixelRegion* src, const PixelRegion* mask, const std::uint8_t* colour, int bytes,
    int threshold, bool antialias);
void UnmarkSimilarRegion(const PixelRegion* src, const PixelRegion* mask, const std::uint8_t* colour, int bytes,
    int threshold, bool antialias);
void UnmarkDifferentRegion(const PixelRegion* src, const PixelRegion* mask, const std::uint8_t* colour, int bytes,
    int threshold, bool antialias);

} // namespace engine

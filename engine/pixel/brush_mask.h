// Brush masks of the dabs: the brush mask at the dab's scale, then hard, soft at the dab's
// sub-pixel position, or shaped by the pen pressure, each kept in a cache for the next dab.
#pragma once

#include "engine/pixel/regions.h"

namespace engine {

class CGBrush;

enum BrushMaskKind : int {
    kBrushMaskHard = 0, // every non-zero value becomes 255
    kBrushMaskSoft = 1, // sub-pixel positioned
    kBrushMaskPressure = 2, // soft, then reshaped by the pen pressure
};

// The size of a mask at a scale: max(1, int(sqrt(scale) x size + 0.5)); negative scales count as 0.
void BrushMaskSize(const TempBuf* mask, double scale, int* width, int* height);

// The mask of a dab of the brush mask at (x, y): null for scale 0 or when memory fails. Hard, soft
// and pressure masks are two pixels wider and taller than the scaled mask, which sits one pixel in.
// A mask handed out stays valid until the next request of the same kind.
TempBuf* BrushMaskForDab(const TempBuf* brushMask, int kind, double scale, double x, double y, double pressure);
TempBuf* BrushMaskScaled(const TempBuf* brushMask, double scale);
TempBuf* BrushMaskHard(const TempBuf* scaled);
TempBuf* BrushMaskSoft(const TempBuf* scaled, double x, double y);
TempBuf* BrushMaskPressure(const TempBuf* scaled, double x, double y, double pressure);

void BrushMaskCachesFree();
void BrushMaskCachesReset();
// A new brush came into use: when its mask is the one the soft masks were built from, they are
// rebuilt (its pixels may have changed).
void BrushMaskNoteBrush(const CGBrush* brush);
// A brush mask is being freed: nothing cached may be taken for a later mask at the same address.
void BrushMaskForgetSource(const TempBuf* mask);

} // namespace engine

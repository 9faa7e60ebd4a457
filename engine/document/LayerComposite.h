// The one blending core that lays a layer's part onto a merged or composed picture: the layer
// merges and the document's composite both go through it, so that they agree pixel for pixel.
#pragma once

#include "engine/pixel/regions.h"

#include <memory>

namespace engine {

class CDibImage;
class CSprite;

// Whether the layer's image shows, and whether it has an alpha plane.
bool LayerVisible(const CSprite* layer);
bool LayerHasAlpha(const CSprite* layer);

// Lays src (with its mask region, or null) onto dest in the paint mode at the opacity (0..255)
// with the affected channels (one flag per colour byte of dest, then alpha). The combination
// type follows from which of the two has an alpha plane. False when memory fails.
// opaqueRowsFlat: where dest has alpha but a whole row of it is already full, the row is
// combined as onto an opaque picture, which is what it is; a flattening of the same layers
// then gives the same bytes. A mode that takes opacity away always keeps the alpha arithmetic.
bool CompositeLayerPart(const PixelRegion& dest, const PixelRegion& src, const PixelRegion* mask, int opacity,
    int mode, const int* affect, bool opaqueRowsFlat);

// Lays the first layer of a pass down: its pixels are copied (alpha from its own plane, or
// opaque), scaled by the opacity and mask where those are not full.
bool InitLayerPart(
    const PixelRegion& dest, const PixelRegion& src, const PixelRegion* mask, int opacity, int mode, const int* affect);

// A 24-bit stand-in for a grey layer image, at the same offset, so that every layer lays onto
// a colour picture alike; null when memory fails.
std::unique_ptr<CDibImage> ColourStandIn(const CDibImage& grey);

} // namespace engine

// Reshaping 1-byte masks in place: grow, shrink and border with an elliptical radius, the Gaussian blur of
// a mask and the distance map of the shape-burst gradients.
#pragma once

#include "engine/pixel/regions.h"

#include <cstdint>
#include <vector>

namespace engine {

// Heights of the ellipse of radii (rx, ry) at column offsets -rx..rx (entry i + rx); empty unless rx >= 1.
std::vector<std::int16_t> ComputeEllipseHeights(int rx, int ry);

// Each returns false when its work buffers cannot be allocated; the region is then unchanged.
bool GaussianBlurRegion(const PixelRegion* region, double radiusX, double radiusY);
bool GrowRegion(const PixelRegion* region, int rx, int ry);
bool ShrinkRegion(const PixelRegion* region, int rx, int ry, bool edgeLock);
bool BorderRegion(const PixelRegion* region, int rx, int ry);
// The mask must be buffer-backed; the distance region is a buffer of floats of the same size (bytes 4).
// Returns the largest distance, or a negative value when the regions are unusable or memory fails.
float ShapeburstRegion(const PixelRegion* mask, const PixelRegion* distance);

} // namespace engine

// Region scaling with linear, cubic or nearest-neighbour interpolation, area-averaged subsampling and
// square integer convolution.
#pragma once

#include "engine/pixel/regions.h"

namespace engine {

enum ScaleInterpolationKind : int {
    kInterpolationLinear = 0,
    kInterpolationCubic = 1,
    kInterpolationNone = 2,
};

// The engine-wide interpolation of ScaleRegion (linear until the preferences change it).
extern int ScaleInterpolation;

enum ConvolveMode : int {
    kConvolveNormal = 0,
    kConvolveAbsolute = 1, // negative sums made positive
    kConvolveNegative = 2, // 128 added to every result
};

// Each returns false when its work rows cannot be allocated or the regions do not fit together
// (source and destination must carry the same channels); the destination is then not written.
bool ScaleRegion(const PixelRegion* src, const PixelRegion* dest);
bool ScaleRegionNearest(const PixelRegion* src, const PixelRegion* dest);
bool SubsampleRegion(const PixelRegion* src, const PixelRegion* dest, int step);
// matrix holds n x n integers row by row, n odd.
bool ConvolveRegion(const PixelRegion* src, const PixelRegion* dest, const int* matrix, int n, int divisor, int mode);
bool ConvolveAlphaPlane(
    const PixelRegion* src, const PixelRegion* dest, const int* matrix, int n, int divisor, int mode);

// Row helpers of the scaler: a row of c channels per pixel, w pixels wide, widened or narrowed to W.
// src is indexed from -2 to w + 1 pixels (the end pixels repeated twice).
void ExpandLine(double* dest, const double* src, int c, int w, int W, int interpolation);
void ShrinkLine(double* dest, const double* src, int c, int w, int W);

} // namespace engine

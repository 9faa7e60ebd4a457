// The transform machinery: pixels resampled through a 3 x 3 projective matrix with nearest,
// linear or cubic interpolation, the block reader it samples through, the options the transform
// tools share and the matrix that maps the unit square onto four corners.
#pragma once

#include "engine/pixel/geometry.h"

#include <cstdint>

namespace engine {

class CDibImage;
class CImageDoc;

// Pixels cut out for a transform, or the transformed result, at a canvas position. The record
// owns the image.
struct TransformBuffer {
    std::int32_t x = 0;
    std::int32_t y = 0;
    std::int32_t width = 0;
    std::int32_t height = 0;
    CDibImage* image = nullptr;
};
// Deletes the image, then the record; null is allowed.
void TransformBufferFree(TransformBuffer* buffer);

// A block of pixels around a sample position, interleaved (colour bytes, then alpha when the image
// has an alpha plane), with the fill pixel where the block reaches outside the image.
struct PixelSurround {
    CDibImage* image = nullptr;
    std::uint8_t* buffer = nullptr;
    std::int32_t size = 0;
    std::int32_t bytes = 0;
    std::int32_t width = 0;
    std::int32_t height = 0;
    std::uint8_t fill[4] = { 0, 0, 0, 0 };
    std::int32_t rowStride = 0;
};
// False (nothing allocated) for an image whose pixels cannot be reached or without memory.
bool PixelSurroundInit(PixelSurround* surround, CDibImage* image, int width, int height, const std::uint8_t fill[4]);
// The block whose top-left pixel is (x, y) of the image.
std::uint8_t* PixelSurroundLock(PixelSurround* surround, int x, int y);
int PixelSurroundRowStride(const PixelSurround* surround);
void PixelSurroundFree(PixelSurround* surround);

// The Catmull-Rom spline through p0..p3, between p1 (t = 0) and p2 (t = 1).
double CubicInterpolate(double t, double p0, double p1, double p2, double p3);

// The options the rotate, scale and skew tools share; one record per process, made on first use.
struct TransformOptions {
    std::int32_t kind = 3;
    std::int32_t kindDefault = 3;
    std::uint8_t antialias = 1;
    std::uint8_t antialiasDefault = 1;
    std::int32_t direction = 0; // 0: the matrix maps source to result
    std::int32_t directionDefault = 0;
    std::uint8_t guideLines = 1;
    std::uint8_t guideLinesDefault = 1;
    std::uint8_t clip = 0; // keep the result in the source rectangle
    std::uint8_t clipDefault = 0;
};
// Null until a transform tool loads its options.
TransformOptions* GetTransformOptions();
TransformOptions* TransformOptionsNew();
// Kind from [Default] "transform" (0 rotate, 1 scale, anything else skew); "antialias" and "clip"
// from the kind's section.
void TransformOptionsLoad(TransformOptions* options);
// The current values, or the defaults while no record exists.
bool TransformOptionsAntialias();
bool TransformOptionsClip();
int TransformOptionsDirection();
bool TransformOptionsGuideLines();

// The largest result a transform may make: each side at most 65535 pixels and no more pixels
// than any picture reader accepts.
bool TransformSizeAllowed(long long width, long long height);

// A new buffer with the source resampled through the matrix; the source is not changed. The fill
// is the background colour with alpha 0 (255 for an 8-bit source). Null, with nothing allocated,
// when the matrix cannot be inverted, maps a source corner to w <= 0, gives an empty result or one
// beyond TransformSizeAllowed, or memory fails.
TransformBuffer* TransformResample(
    CImageDoc* document, CDibImage* edited, const TransformBuffer* source, bool interpolate, const Matrix3* matrix);

// The matrix that maps the unit square's corners (0, 0), (1, 0), (0, 1), (1, 1) onto the four
// corners in that order. False, with the matrix untouched, when three corners lie on one line.
bool SquareToQuadMatrix(const Vector2 corners[4], Matrix3* matrix);

} // namespace engine

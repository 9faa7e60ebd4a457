// Gradients: the blend tool's options, the shapes and repeats of a gradient between two points,
// its fill of a layer's selection rectangle and the adaptive supersampler that smooths it.
#pragma once

#include "engine/pixel/geometry.h"
#include "engine/pixel/regions.h"
#include "engine/pixel/tools.h"

#include <cstdint>

namespace engine {

class CImageDoc;

enum BlendMode : int {
    kBlendForegroundToBackground = 0, // in RGB
    kBlendForegroundToBackgroundHsv = 1,
    kBlendForegroundToTransparent = 2,
};

enum GradientType : int {
    kGradientLinear = 0,
    kGradientBilinear = 1,
    kGradientRadial = 2,
    kGradientSquare = 3,
    kGradientConicalSymmetric = 4,
    kGradientConicalAsymmetric = 5,
    kGradientShapeburstAngular = 6,
    kGradientShapeburstSpherical = 7,
    kGradientShapeburstDimpled = 8,
    kGradientSpiralClockwise = 9,
    kGradientSpiralAnticlockwise = 10,
};

enum RepeatMode : int {
    kRepeatNone = 0,
    kRepeatSawtooth = 1,
    kRepeatTriangular = 2,
};

struct BlendOptions : PaintOptions {
    double offset = 0.0, offsetDefault = 0.0; // percent, 0..100
    std::int32_t blendMode = kBlendForegroundToBackground, blendModeDefault = kBlendForegroundToBackground;
    std::int32_t gradientType = kGradientLinear, gradientTypeDefault = kGradientLinear;
    std::int32_t repeat = kRepeatNone, repeatDefault = kRepeatNone;
    std::int32_t supersample = 0, supersampleDefault = 0;
    std::int32_t maxDepth = 3, maxDepthDefault = 3;
    double threshold = 0.2, thresholdDefault = 0.2;
};

// The process-wide record, made on first use.
BlendOptions& BlendOptionsNew();
// Reads "offset", "gradient type" and "supersampling" of "blend", the brush-mask switches, and
// the opacity and paint mode ("qpaint" while quick paint is on).
void BlendOptionsLoad();
// The paint-options head, blend mode, gradient type and repeat back to their defaults.
void BlendOptionsReset();
// The stored "gradient type" as a GradientType; other values keep `current`.
int GradientTypeFromSetting(int stored, int current);
int BlendOpacity(); // percent
int BlendPaintMode();

using RepeatFunc = double (*)(double factor);
double RepeatNone(double factor);
double RepeatSawtooth(double factor);
double RepeatTriangular(double factor);

// What one fill renders from. Colours hold blue in .b, green in .g and red in .r, 0..1; in HSV
// blend mode they hold hue in .b, saturation in .g and value in .r.
struct BlendRenderData {
    double offset = 0; // percent
    double startX = 0, startY = 0;
    int blendMode = kBlendForegroundToBackground;
    int gradientType = kGradientLinear;
    RgbaColor color1 {}, color2 {};
    double distance = 0;
    double unitX = 0, unitY = 0;
    RepeatFunc repeat = RepeatNone;
};

// The gradient's colour at (x, y) of the fill region.
void BlendRenderPixel(double x, double y, RgbaColor* out, void* renderData);
// The factor (after the repeat) of a row of pixels (x0 + i, y) for i below count.
void BlendFactorRow(const BlendRenderData& data, double x0, double y, int count, double* factors);

// The render data of a fill from (startX, startY) to (endX, endY), region coordinates: colours
// from the editor's foreground and background ("blend"/"reverse" swaps them).
BlendRenderData BlendRenderSetup(
    int blendMode, int gradientType, double offset, int repeat, double startX, double startY, double endX, double endY);

// The shapeburst types' map: the distance of each pixel of the rectangle from the edge of the
// layer's shape (its alpha, or the selection when there is one), divided by the largest.
bool BlendShapeburstPrepare(CDibImage* image, CImageDoc* document, int x, int y, int width, int height);
// The map's value at (x, y), clamped into it; 0 without a map.
float BlendShapeburstValue(int x, int y);
void BlendShapeburstFree();

// Renders the gradient into region (width x height, its own colour bytes and alpha plane);
// coordinates relative to the region. False when nothing could be rendered.
bool BlendFillRegion(CDibImage* image, CImageDoc* document, const PixelRegion* region, int width, int height,
    int blendMode, int gradientType, double offset, int repeat, int supersample, int maxDepth, double threshold,
    double startX, double startY, double endX, double endY);

// Fills the image's selection rectangle with the gradient and lays it on with the opacity
// (percent) and paint mode as one undo step "Gradient". False, with nothing changed, when the
// two points coincide or nothing could be filled.
bool Blend(CDibImage* image, CImageDoc* document, int blendMode, int paintMode, int gradientType, int opacity,
    double offset, int repeat, int supersample, int maxDepth, double threshold, double startX, double startY,
    double endX, double endY);

// One sample point of the supersampler.
struct SupersampleSample {
    std::uint8_t ready = 0;
    RgbaColor color {};
};
using SupersampleRenderFunc = void (*)(double x, double y, RgbaColor* out, void* data);
using SupersamplePutFunc = void (*)(int x, int y, const RgbaColor* colour, void* data);

// The sum of the absolute differences of the four components.
double SampleColorDistance(const RgbaColor& a, const RgbaColor& b);
// Renders the pixels (x1, y1)-(x2, y2), inclusive, each from the four corners of its square,
// subdividing a square (to maxDepth levels, 2^maxDepth sub-samples a side) where its corners
// differ by at least the threshold; corners shared by neighbouring pixels are sampled once.
// Calls put once per pixel, row by row; returns the number of samples taken.
long long AdaptiveSupersampleArea(int x1, int y1, int x2, int y2, int maxDepth, double threshold,
    SupersampleRenderFunc render, void* renderData, SupersamplePutFunc put, void* putData);

} // namespace engine

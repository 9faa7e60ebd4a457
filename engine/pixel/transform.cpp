// The transform machinery: projective resampling, its block reader, the shared options and the
// unit-square-to-quad matrix.
#include "engine/pixel/transform.h"

#include "engine/core/DibImage.h"
#include "engine/core/EngineSettings.h"
#include "engine/core/ProfileValues.h"
#include "engine/pixel/regions.h"
#include "engine/pixel/scale.h"
#include "engine/pixel/tools.h"
#include "platform/codecdib.h"
#include "platform/profile.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <memory>

namespace engine {

// Resamples an image through a 3 x 3 matrix into a new image and builds the matrix that maps the
// unit square to a quadrilateral. TransformResample checks its input, picks the sampling, fill and
// result rectangle, then walks the result pixels and maps their centres back to the source. Where
// neighbours reach past the source edge, they are read through a PixelSurround, which supplies
// fill for the missing ones. The transform options are one shared record, consulted for direction
// and clipping. Results belong to the caller; TransformBufferFree deletes the image together with
// the buffer and accepts null.
void TransformBufferFree(TransformBuffer* buffer)
{
    if (!buffer)
        return;
    delete buffer->image;
    delete buffer;
}

// ---- block reader ----

namespace {

// Bytes of one interleaved pixel: a colour source always carries a coverage byte (255 where the
// image has no alpha plane), a grey source its value and, with an alpha plane, that byte.
int surroundBytes(const ImagePlanes& planes)
{
    return planes.bytes == 3 ? 4 : 1 + (planes.alpha ? 1 : 0);
}

// One pixel of the image in interleaved form.
inline void readInterleaved(const ImagePlanes& p, int x, int y, std::uint8_t* out)
{
    // Rows are reached through rowStep from the top row, whereas the alpha plane is indexed by
    // width alone, as rows with no padding. The caller has to keep x and y on the image, since
    // nothing is tested here.
    const std::uint8_t* c = p.topRow + p.rowStep * y + std::ptrdiff_t(x) * p.bytes;
    const std::uint8_t* a = p.alpha ? p.alpha + std::ptrdiff_t(y) * p.width + x : nullptr;
    if (p.bytes == 3) {
        out[0] = c[0], out[1] = c[1], out[2] = c[2];
        out[3] = a ? *a : 255;
    } else {
        out[0] = c[0];
        if (a)
            out[1] = *a;
    }
}

} // namespace

bool PixelSurroundInit(PixelSurround* surround, CDibImage* image, int width, int height, const std::uint8_t fill[4])
{
    *surround = PixelSurround {};
    ImagePlanes planes;
    // On failure the surround stays in its empty state, as it was reset just before.
    if (width <= 0 || height <= 0 || !GetImagePlanes(image, &planes))
        return false;
    const int bytes = surroundBytes(planes);
    // One buffer serves every later lock, so it is allocated once per job rather than once per
    // pixel. PixelSurroundFree gives it back.
    auto* buffer = static_cast<std::uint8_t*>(TempBufAlloc(std::size_t(width) * height * bytes));
    if (!buffer)
        return false;
    surround->image = image;
    surround->buffer = buffer;
    surround->size = width * height * bytes;
    surround->bytes = bytes;
    surround->width = width;
    surround->height = height;
    // Four bytes are copied whatever the pixel size, so the caller's array must have four. A lock
    // uses only the first `bytes` of them.
    std::memcpy(surround->fill, fill, 4);
    surround->rowStride = width * bytes;
    return true;
}

// Copies the block whose top left pixel is (x, y) into the buffer and returns it. The position may
// be negative: a 4 x 4 block at x = -1 has fill in its first column and image columns 0 to 2 after
// it. The next lock overwrites the block, so a caller must finish with one before asking for
// another.
std::uint8_t* PixelSurroundLock(PixelSurround* surround, int x, int y)
{
    ImagePlanes p;
    GetImagePlanes(surround->image, &p);
    const int bytes = surround->bytes;
    surround->rowStride = surround->width * bytes;
    std::uint8_t* out = surround->buffer;
    const bool inside = x >= 0 && y >= 0 && x + surround->width <= p.width && y + surround->height <= p.height;
    for (int j = y; j < y + surround->height; ++j) {
        if (inside) {
            // The whole block lies on the image: no test per pixel.
            for (int i = x; i < x + surround->width; ++i, out += bytes)
                readInterleaved(p, i, j, out);
            continue;
        }
        for (int i = x; i < x + surround->width; ++i, out += bytes) {
            if (i >= 0 && j >= 0 && i < p.width && j < p.height)
                readInterleaved(p, i, j, out);
            else
                std::memcpy(out, surround->fill, std::size_t(bytes));
        }
    }
    return surround->buffer;
}

int PixelSurroundRowStride(const PixelSurround* surround)
{
    return surround->rowStride;
}

void PixelSurroundFree(PixelSurround* surround)
{
    TempBufRelease(surround->buffer);
    *surround = PixelSurround {};
}

double CubicInterpolate(double t, double p0, double p1, double p2, double p3)
{
    return ((((-p0 + 3 * p1 - 3 * p2 + p3) * t + (2 * p0 - 5 * p1 + 4 * p2 - p3)) * t + (p2 - p0)) * t + 2 * p1) / 2;
}

// ---- options ----

namespace {
std::unique_ptr<TransformOptions> g_transformOptions;

const char* kindSection(int kind)
{
    return kind == kToolRotate ? "rotate" : kind == kToolScale ? "scale" : "skew";
}
} // namespace

TransformOptions* GetTransformOptions()
{
    return g_transformOptions.get();
}

TransformOptions* TransformOptionsNew()
{
    // Made once and then shared, so calling this again returns the same record with its current
    // values.
    if (!g_transformOptions)
        g_transformOptions = std::make_unique<TransformOptions>();
    return g_transformOptions.get();
}

void TransformOptionsLoad(TransformOptions* options)
{
    const int choice = platform::GetProfileInt("Default", "transform", 0);
    // The kind has to be known before the switches are read, because it names the profile section
    // they come from. Any choice other than 0 or 1 means skew.
    options->kind = options->kindDefault = choice == 0 ? kToolRotate : choice == 1 ? kToolScale : kToolSkew;
    const char* section = kindSection(options->kind);
    options->antialias = options->antialiasDefault = ReadProfileSwitch(section, "antialias", 1) ? 1 : 0;
    options->clip = options->clipDefault = ReadProfileSwitch(section, "clip", 0) ? 1 : 0;
    // Guide lines and direction aren't read from the profile, so a load puts them back to these
    // values.
    options->guideLines = options->guideLinesDefault = 1;
    options->direction = options->directionDefault = 0;
}

bool TransformOptionsAntialias()
{
    // Until the options record exists, this and the following getters answer with the values
    // TransformOptionsLoad falls back to: antialias on, clip off, direction 0, guide lines on.
    return !g_transformOptions || g_transformOptions->antialias;
}
bool TransformOptionsClip()
{
    return g_transformOptions && g_transformOptions->clip;
}
int TransformOptionsDirection()
{
    return g_transformOptions ? g_transformOptions->direction : 0;
}
bool TransformOptionsGuideLines()
{
    return !g_transformOptions || g_transformOptions->guideLines;
}

bool TransformSizeAllowed(long long width, long long height)
{
    // The sides are tested before the product, so the multiplication only runs on values already
    // bounded by the largest canvas side.
    return width > 0 && height > 0 && width <= kLargestCanvasSide && height <= kLargestCanvasSide
        && width * height <= platform::kMaxPicturePixels;
}

// ---- resampling ----

namespace {

enum class Sampling { Nearest, Linear, Cubic };

inline std::uint8_t coverageByte(double a)
{
    return a <= 0 ? 0 : a >= 255 ? 255 : static_cast<std::uint8_t>(std::floor(a + 0.5));
}

inline std::uint8_t colourByte(double v)
{
    // Rounds first and clamps afterwards, which also takes in the overshoot of the cubic curve:
    // 286.875 becomes 255 and a negative value becomes 0.
    const double r = std::floor(v + 0.5);
    return r <= 0 ? 0 : r >= 255 ? 255 : static_cast<std::uint8_t>(r);
}

inline double lerp2(double dx, double dy, double p00, double p10, double p01, double p11)
{
    // Interpolates along x in the upper and lower rows, then along y between them. With dx = 0.25,
    // dy = 0.5, an upper pair of 0 and 100 and a lower pair of 100 and 200, the rows give 25 and
    // 125 and the result is 75.
    return (1 - dy) * (p00 + dx * (p10 - p00)) + dy * (p01 + dx * (p11 - p01));
}

// Linear sample of a colour source from its four neighbours, colour weighted by coverage.
inline void linearColour(double dx, double dy, const std::uint8_t* c00, const std::uint8_t* c10,
    const std::uint8_t* c01, const std::uint8_t* c11, double a00, double a10, double a01, double a11,
    std::uint8_t* colour, std::uint8_t* coverage)
{
    const double a = lerp2(dx, dy, a00, a10, a01, a11);
    // Dividing by the interpolated coverage undoes the weighting. Halfway between a value of 200
    // at coverage 255 and a 0 at coverage 0, the weighted sum is 25500 and the coverage 127.5, so
    // the colour stays 200 instead of darkening to 100. Zero coverage gives colour 0 rather than a
    // division by zero.
    const double reciprocal = a <= 0 ? 0 : 1 / a;
    *coverage = coverageByte(a);
    for (int k = 0; k < 3; ++k)
        colour[k] = colourByte(
            reciprocal * lerp2(dx, dy, a00 * c00[k], a10 * c10[k], a01 * c01[k], a11 * c11[k]));
}

// Cubic sample of a 4 x 4 interleaved block; coverage at byte `alphaIndex`, colour bytes before it.
void cubicSample(const std::uint8_t* block, int stride, int bytes, int alphaIndex, double dx, double dy,
    std::uint8_t* colour, std::uint8_t* coverage)
{
    // Holds the four horizontal results, first for the coverage and then again for each colour
    // channel. The vertical pass joins them.
    double rows[4];
    for (int j = 0; j < 4; ++j) {
        const std::uint8_t* p = block + j * stride + alphaIndex;
        rows[j] = CubicInterpolate(dx, p[0], p[bytes], p[2 * bytes], p[3 * bytes]);
    }
    const double a = CubicInterpolate(dy, rows[0], rows[1], rows[2], rows[3]);
    // The cubic curve can take the coverage below zero as well, and such a sample gets colour 0.
    const double reciprocal = a <= 0 ? 0 : 1 / a;
    *coverage = coverageByte(a);
    // For a grey source alphaIndex is 0, so this loop doesn't run and the value itself is returned
    // as the coverage.
    for (int k = 0; k < alphaIndex; ++k) {
        for (int j = 0; j < 4; ++j) {
            const std::uint8_t* p = block + j * stride;
            auto w = [&](int i) { return double(p[i * bytes + alphaIndex]) * p[i * bytes + k]; };
            rows[j] = CubicInterpolate(dx, w(0), w(1), w(2), w(3));
        }
        colour[k] = colourByte(reciprocal * CubicInterpolate(dy, rows[0], rows[1], rows[2], rows[3]));
    }
}

struct ResampleJob {
    ImagePlanes src;
    ImagePlanes dst;
    // Takes a position on the result to its position on the source. Depending on the direction
    // option it is the inverted matrix or the caller's matrix itself.
    Matrix3 inverse;
    // In both rectangles the right and bottom edges are exclusive.
    int x1 = 0, y1 = 0, x2 = 0, y2 = 0; // source rectangle on the canvas
    int tx1 = 0, ty1 = 0, tx2 = 0, ty2 = 0; // result rectangle
    bool colourSource = true; // 24 bits; else 8 bits, whose value is the coverage
    bool resultAlpha = false;
    std::uint8_t fill[4] = { 0, 0, 0, 0 };
};

// Writes result pixel x of a row: colour bytes (3 or 1) and, for a colour result with alpha, the
// coverage byte.
struct RowOut {
    std::uint8_t* colour;
    std::uint8_t* alpha;
    int bytes;
    void put(int x, const std::uint8_t* c, std::uint8_t a) const
    {
        std::uint8_t* o = colour + std::ptrdiff_t(x) * bytes;
        if (bytes == 3) {
            o[0] = c[0], o[1] = c[1], o[2] = c[2];
            if (alpha)
                alpha[x] = a;
        } else {
            // A grey result has a single byte, taken from the coverage argument, and the colour
            // argument is ignored. That is why callers pass the grey value as coverage.
            o[0] = a;
        }
    }
};

// Fills the result row by row. Sampling and the affine case are template parameters, so the choice
// between them is made at compile time and not for every pixel.
template <Sampling S, bool Affine> void resampleRows(const ResampleJob& job, PixelSurround* surround)
{
    const ImagePlanes& s = job.src;
    const Matrix3& I = job.inverse;
    const int width = job.tx2 - job.tx1;
    double px = 0, py = 0;
    for (int y = job.ty1; y < job.ty2; ++y) {
        const RowOut out { job.dst.topRow + job.dst.rowStep * (y - job.ty1),
            job.resultAlpha ? job.dst.alpha + std::ptrdiff_t(y - job.ty1) * job.dst.width : nullptr, job.dst.bytes };
        // Pixel centres are mapped, so that a quarter turn or a flip lands every result pixel on
        // the middle of exactly one source pixel and the mapped rectangle holds all of them.
        const double cx = job.tx1 + 0.5, cy = y + 0.5;
        // The full product is computed once per row. Moving one pixel to the right then only adds
        // the first column of the matrix to the three sums.
        double sx = I.m[0][0] * cx + I.m[0][1] * cy + I.m[0][2];
        double sy = I.m[1][0] * cx + I.m[1][1] * cy + I.m[1][2];
        double sw = I.m[2][0] * cx + I.m[2][1] * cy + I.m[2][2];
        for (int x = 0; x < width; ++x, sx += I.m[0][0], sy += I.m[1][0], sw += I.m[2][0]) {
            // With an affine matrix the divisor is 1, so the perspective division is skipped.
            if (Affine || sw == 1) {
                px = sx, py = sy;
            } else if (sw != 0) {
                px = sx / sw, py = sy / sw;
            }
            // Nearest takes the pixel the centre falls in; the interpolations weigh the pixels
            // whose centres surround it.
            constexpr double kToIndex = S == Sampling::Nearest ? 0.0 : 0.5;
            // An unchanged picture shows the offset at work: result pixel 10 has its centre at
            // 10.5. Nearest floors that to 10, while the interpolations get 10.0, so index 10 with
            // fraction 0 and the source pixel unchanged. A position of 10.75 gives 10.25, which
            // weighs pixels 10 and 11 by 0.75 and 0.25.
            const double qx = px - kToIndex, qy = py - kToIndex;
            const double fx = std::floor(qx), fy = std::floor(qy);
            // Positions far off the source are fill; testing as doubles keeps huge values safe.
            if (!(fx >= job.x1 - 4.0 && fx <= job.x2 + 4.0 && fy >= job.y1 - 4.0 && fy <= job.y2 + 4.0)) {
                // The test above is written as a negation, so a position that is not a number also
                // ends up here. Its margin of 4 is wider than the reach of the cubic block, so no
                // sample that touches the source is lost.
                out.put(x, job.fill, job.colourSource ? job.fill[3] : job.fill[0]);
                continue;
            }
            // The range test has to come first, since converting a double that doesn't fit an int
            // is undefined.
            const int ix = int(fx), iy = int(fy);
            const double dx = qx - fx, dy = qy - fy;
            std::uint8_t colour[3] = { 0, 0, 0 };
            std::uint8_t coverage = 0;
            if constexpr (S == Sampling::Nearest) {
                if (ix >= job.x1 && ix < job.x2 && iy >= job.y1 && iy < job.y2) {
                    // Starts as zeros because a grey source fills only one or two of the four
                    // bytes.
                    std::uint8_t pixel[4] = { 0, 0, 0, 0 };
                    // Positions are on the canvas while the planes start at 0, so the origin of
                    // the source rectangle is taken off.
                    readInterleaved(s, ix - job.x1, iy - job.y1, pixel);
                    out.put(x, pixel, job.colourSource ? pixel[3] : pixel[0]);
                } else {
                    out.put(x, job.fill, job.colourSource ? job.fill[3] : job.fill[0]);
                }
                continue;
            } else if constexpr (S == Sampling::Linear) {
                // Goes on when at least one of the 2 x 2 neighbours lies in the source rectangle;
                // otherwise the pixel is plain fill.
                if (!(ix + 1 >= job.x1 && ix < job.x2 && iy + 1 >= job.y1 && iy < job.y2)) {
                    out.put(x, job.fill, job.colourSource ? job.fill[3] : job.fill[0]);
                    continue;
                }
                const int bx = ix - job.x1, by = iy - job.y1;
                if (bx >= 0 && by >= 0 && bx + 1 < s.width && by + 1 < s.height) {
                    // The whole neighbourhood lies on the source: read it where it is.
                    const std::uint8_t* r0 = s.topRow + s.rowStep * by + std::ptrdiff_t(bx) * s.bytes;
                    const std::uint8_t* r1 = r0 + s.rowStep;
                    if (job.colourSource) {
                        // Without an alpha plane the pixels count as fully covered, the same value
                        // readInterleaved supplies, so this path and the block reader agree.
                        double a00 = 255, a10 = 255, a01 = 255, a11 = 255;
                        if (s.alpha) {
                            const std::uint8_t* a = s.alpha + std::ptrdiff_t(by) * s.width + bx;
                            a00 = a[0], a10 = a[1], a01 = a[s.width], a11 = a[s.width + 1];
                        }
                        linearColour(dx, dy, r0, r0 + 3, r1, r1 + 3, a00, a10, a01, a11, colour, &coverage);
                    } else {
                        coverage = coverageByte(lerp2(dx, dy, r0[0], r0[1], r1[0], r1[1]));
                    }
                } else {
                    // At the edge the missing neighbours come as fill. For a colour source their
                    // coverage is 0, so they lower the coverage of the sample but add nothing to
                    // its colour.
                    const std::uint8_t* b = PixelSurroundLock(surround, bx, by);
                    const int n = surround->bytes, stride = PixelSurroundRowStride(surround);
                    if (job.colourSource)
                        linearColour(dx, dy, b, b + n, b + stride, b + stride + n, b[3], b[n + 3], b[stride + 3],
                            b[stride + n + 3], colour, &coverage);
                    else
                        coverage = coverageByte(lerp2(dx, dy, b[0], b[n], b[stride], b[stride + n]));
                }
            } else {
                // The cubic block runs from ix - 1 to ix + 2, and here too one column and one row
                // inside the source are enough to go on.
                if (!(ix + 2 >= job.x1 && ix - 1 < job.x2 && iy + 2 >= job.y1 && iy - 1 < job.y2)) {
                    out.put(x, job.fill, job.colourSource ? job.fill[3] : job.fill[0]);
                    continue;
                }
                // The block starts one pixel left of and above the sample, which puts the position
                // between its second and third pixels, as CubicInterpolate expects.
                const std::uint8_t* b = PixelSurroundLock(surround, ix - 1 - job.x1, iy - 1 - job.y1);
                cubicSample(b, PixelSurroundRowStride(surround), surround->bytes, job.colourSource ? 3 : 0, dx, dy, colour,
                    &coverage);
            }
            out.put(x, colour, coverage);
        }
    }
}

template <Sampling S> void resampleAll(const ResampleJob& job, PixelSurround* surround)
{
    const Matrix3& I = job.inverse;
    // With a last row of exactly 0, 0, 1 the divisor is 1 for every pixel. Any other last row
    // takes the version that divides.
    if (I.m[2][0] == 0 && I.m[2][1] == 0 && I.m[2][2] == 1)
        resampleRows<S, true>(job, surround);
    else
        resampleRows<S, false>(job, surround);
}

// The result rectangle from the source corners mapped by the bounding matrix; false when a corner
// goes to w <= 0 (the quad passes through infinity) or the rectangle is empty or too large.
bool resultRectangle(const Matrix3& bounds, int x1, int y1, int x2, int y2, int* tx1, int* ty1, int* tx2, int* ty2)
{
    double minX = 0, minY = 0, maxX = 0, maxY = 0;
    // The corners are the outer edges of the rectangle, not pixel centres, so the bounds enclose
    // whole pixels.
    const double corners[4][2] = { { double(x1), double(y1) }, { double(x2), double(y1) }, { double(x1), double(y2) },
        { double(x2), double(y2) } };
    for (int i = 0; i < 4; ++i) {
        const double x = corners[i][0], y = corners[i][1];
        const double w = bounds.m[2][0] * x + bounds.m[2][1] * y + bounds.m[2][2];
        // Written as a negation so that a w that is not a number is refused too.
        if (!(w > 0))
            return false;
        const double X = (bounds.m[0][0] * x + bounds.m[0][1] * y + bounds.m[0][2]) / w;
        const double Y = (bounds.m[1][0] * x + bounds.m[1][1] * y + bounds.m[1][2]) / w;
        if (!std::isfinite(X) || !std::isfinite(Y))
            return false;
        // The first corner sets the bounds and the other three widen them, so the starting zeros
        // never count.
        minX = i ? std::min(minX, X) : X, maxX = i ? std::max(maxX, X) : X;
        minY = i ? std::min(minY, Y) : Y, maxY = i ? std::max(maxY, Y) : Y;
    }
    // Limits the bounds to 2^30 either way, so that the conversions to int below can't overflow.
    // The outputs stay unwritten up to this test.
    constexpr double kReach = 1 << 30;
    if (minX < -kReach || minY < -kReach || maxX > kReach || maxY > kReach)
        return false;
    // Every pixel the mapped rectangle touches, with values a rounding error off a whole number
    // taken as that number, so that a quarter turn keeps exactly its size.
    auto snap = [](double v) {
        // Without this, an edge computed as 100.0000000001 would be raised to 101 by the ceiling
        // and add an empty column. It counts as 100 instead.
        const double r = std::round(v);
        return std::fabs(v - r) < 1e-6 ? r : v;
    };
    *tx1 = int(std::floor(snap(minX))), *ty1 = int(std::floor(snap(minY)));
    *tx2 = int(std::ceil(snap(maxX))), *ty2 = int(std::ceil(snap(maxY)));
    // Widened before subtracting, because the difference of two values near 2^30 in opposite
    // directions doesn't fit an int.
    return TransformSizeAllowed(static_cast<long long>(*tx2) - *tx1, static_cast<long long>(*ty2) - *ty1);
}

// The divisor w is linear in x and y, so when it is positive at the four corners it is positive
// over the whole rectangle between them.
bool cornersInFront(const Matrix3& m, int x1, int y1, int x2, int y2)
{
    for (int x : { x1, x2 })
        for (int y : { y1, y2 })
            if (!(m.m[2][0] * x + m.m[2][1] * y + m.m[2][2] > 0))
                return false;
    return true;
}

} // namespace

TransformBuffer* TransformResample(
    CImageDoc* document, CDibImage* edited, const TransformBuffer* source, bool interpolate, const Matrix3* matrix)
{
    (void)document;
    ResampleJob job;
    // Null also comes back for a singular matrix, an empty source, a result that is too large or a
    // failed allocation. The source stays with the caller in each case.
    if (!source || !source->image || !matrix || !GetImagePlanes(source->image, &job.src))
        return nullptr;
    job.colourSource = job.src.bytes == 3;

    Sampling sampling = Sampling::Nearest;
    // Interpolation needs three things: the caller asks for it, the matrix isn't simple and the
    // setting isn't off. Otherwise the pixels are copied by nearest position and no new values
    // arise.
    if (interpolate && !Matrix3IsSimple(matrix) && ScaleInterpolation != kInterpolationNone)
        sampling = ScaleInterpolation == kInterpolationCubic ? Sampling::Cubic : Sampling::Linear;

    if (job.colourSource) {
        const platform::COLORREF background = GetEngineSettings().backgroundColor;
        // Filled in the order blue, green, red, to match the byte order of the picture.
        job.fill[0] = platform::GetBValue(background);
        job.fill[1] = platform::GetGValue(background);
        job.fill[2] = platform::GetRValue(background);
        // For an edited image of 8 bits or fewer the fill becomes the grey of the background. Red
        // 100, green 50 and blue 200 give 30 + 29.5 + 22 = 81.5, stored as 81. The cast cuts off
        // fractions, so the added 0.001 keeps a sum that rounding left just under a whole number
        // from dropping by one.
        if (edited && edited->bitsPerPixel <= 8)
            job.fill[0] = job.fill[1] = job.fill[2]
                = static_cast<std::uint8_t>(0.30 * job.fill[2] + 0.59 * job.fill[1] + 0.11 * job.fill[0] + 0.001);
        // Coverage 0 makes the surroundings transparent where the result has alpha. Without alpha
        // the background colour itself shows.
        job.fill[3] = 0;
    } else {
        job.fill[0] = 255;
    }

    // A matrix without an inverse has no result; nothing is made.
    Matrix3 inverse;
    Matrix3Identity(&inverse);
    if (Matrix3Determinant(matrix) == 0)
        return nullptr;
    Matrix3Invert(matrix, &inverse);
    // Sampling needs the way from result to source and the bounds need the opposite way. In
    // direction 0 the caller's matrix gives the bounds and its inverse does the sampling;
    // otherwise the two swap roles.
    const bool forward = TransformOptionsDirection() == 0;
    job.inverse = forward ? inverse : *matrix;
    const Matrix3& bounds = forward ? *matrix : inverse;

    job.x1 = source->x, job.y1 = source->y;
    // The smaller of the recorded and the actual size is used, so sampling never reads past the
    // image's planes.
    job.x2 = job.x1 + std::min(source->width, job.src.width);
    job.y2 = job.y1 + std::min(source->height, job.src.height);
    // Tested here as well as in resultRectangle, because the branch that keeps the source
    // rectangle doesn't call that function.
    if (job.x2 <= job.x1 || job.y2 <= job.y1 || !cornersInFront(bounds, job.x1, job.y1, job.x2, job.y2))
        return nullptr;

    // A grey source keeps its rectangle whatever the options say. A colour source does so only
    // with clipping on while a tool is active; otherwise the result grows or shrinks to fit.
    const bool keepRectangle = !job.colourSource || (ActiveTool() && TransformOptionsClip());
    if (keepRectangle) {
        job.tx1 = job.x1, job.ty1 = job.y1, job.tx2 = job.x2, job.ty2 = job.y2;
    } else if (!resultRectangle(bounds, job.x1, job.y1, job.x2, job.y2, &job.tx1, &job.ty1, &job.tx2, &job.ty2)) {
        return nullptr;
    }

    // Held by a unique_ptr until the end, so the early returns below release the unfinished image.
    auto result = std::make_unique<CDibImage>();
    const int width = job.tx2 - job.tx1, height = job.ty2 - job.ty1;
    if (job.colourSource) {
        if (!result->Create(width, height, source->image->bitsPerPixel))
            return nullptr;
        job.resultAlpha = job.src.alpha != nullptr;
        if (job.resultAlpha && !result->CreateAlpha(255))
            return nullptr;
    } else if (!result->CreateGray8(width, height)) {
        return nullptr;
    }
    // Read only after CreateAlpha, so that the planes include the result's alpha plane.
    if (!GetImagePlanes(result.get(), &job.dst))
        return nullptr;

    PixelSurround surround;
    // The block side matches the neighbourhood of the sampling: 4 for cubic, 2 for linear. Nearest
    // reads the source directly and never locks its block.
    const int block = sampling == Sampling::Cubic ? 4 : sampling == Sampling::Linear ? 2 : 1;
    if (!PixelSurroundInit(&surround, source->image, block, block, job.fill))
        return nullptr;
    switch (sampling) {
    case Sampling::Nearest:
        resampleAll<Sampling::Nearest>(job, &surround);
        break;
    case Sampling::Linear:
        resampleAll<Sampling::Linear>(job, &surround);
        break;
    case Sampling::Cubic:
        resampleAll<Sampling::Cubic>(job, &surround);
        break;
    }
    PixelSurroundFree(&surround);
    // Ownership of the image passes to the new buffer. Its position is that of the result
    // rectangle on the canvas, which can differ from the source's.
    return new TransformBuffer { job.tx1, job.ty1, width, height, result.release() };
}

// ---- unit square to quad ----

bool SquareToQuadMatrix(const Vector2 corners[4], Matrix3* matrix)
{
    // Three corners on one line fold the square flat: no inverse, nothing to show.
    for (int a = 0; a < 4; ++a)
        for (int b = a + 1; b < 4; ++b)
            for (int c = b + 1; c < 4; ++c) {
                // Twice the signed area of the triangle through three corners, which is zero when
                // they lie on one line. The loops visit the four possible triples, and on failure
                // the caller's matrix is left as it was.
                const double cross = (corners[b].x - corners[a].x) * (corners[c].y - corners[a].y)
                    - (corners[b].y - corners[a].y) * (corners[c].x - corners[a].x);
                if (cross == 0)
                    return false;
            }
    const double X0 = corners[0].x, Y0 = corners[0].y, X1 = corners[1].x, Y1 = corners[1].y;
    const double X2 = corners[2].x, Y2 = corners[2].y, X3 = corners[3].x, Y3 = corners[3].y;
    // Corners 0, 1, 2 and 3 are the images of (0,0), (1,0), (0,1) and (1,1), so corner 3 lies
    // opposite corner 0. dx3 and dy3 measure how far the quad is from a parallelogram.
    const double dx1 = X1 - X3, dx2 = X2 - X3, dx3 = X0 - X1 + X3 - X2;
    const double dy1 = Y1 - Y3, dy2 = Y2 - Y3, dy3 = Y0 - Y1 + Y3 - Y2;
    Matrix3 m;
    // A parallelogram needs no perspective. Corners (0,0), (2,0), (0,3) and (2,3) give a plain
    // scaling by 2 and 3.
    if (dx3 == 0 && dy3 == 0) {
        m.m[0][0] = X1 - X0, m.m[0][1] = X3 - X1, m.m[0][2] = X0;
        m.m[1][0] = Y1 - Y0, m.m[1][1] = Y3 - Y1, m.m[1][2] = Y0;
        m.m[2][0] = 0, m.m[2][1] = 0;
    } else {
        const double det = dx1 * dy2 - dy1 * dx2;
        if (det == 0)
            return false;
        // The two perspective terms solve the pair of equations that puts (1,1) on corner 3. For
        // corners (0,0), (1,0), (0,1) and (2,2) the determinant is -3 and both terms are -1/3, so
        // (1,1) has w = 1/3 and x = (2/3) / (1/3) = 2.
        m.m[2][0] = (dx3 * dy2 - dy3 * dx2) / det;
        m.m[2][1] = (dx1 * dy3 - dy1 * dx3) / det;
        // Adding the perspective term times the corner cancels the division at that corner: (1,0)
        // gives X1 * (1 + m[2][0]) over 1 + m[2][0], which is X1.
        m.m[0][0] = X1 - X0 + m.m[2][0] * X1, m.m[0][1] = X2 - X0 + m.m[2][1] * X2, m.m[0][2] = X0;
        m.m[1][0] = Y1 - Y0 + m.m[2][0] * Y1, m.m[1][1] = Y2 - Y0 + m.m[2][1] * Y2, m.m[1][2] = Y0;
    }
    m.m[2][2] = 1;
    *matrix = m;
    return true;
}

} // namespace engine

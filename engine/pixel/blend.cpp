// Gradients between two points in eleven shapes, three repeats and two colour spaces, rendered
// row by row or through the adaptive supersampler, and laid on a layer as one undo step.
#include "engine/pixel/blend.h"

#include "engine/core/DibImage.h"
#include "engine/core/EngineSettings.h"
#include "engine/core/ProfileValues.h"
#include "engine/pixel/channel.h"
#include "engine/pixel/colorspace.h"
#include "engine/pixel/morphology.h"
#include "engine/pixel/paint_core.h"
#include "engine/res/resource.h"
#include "platform/profile.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <memory>
#include <numbers>
#include <type_traits>
#include <vector>

namespace engine {

namespace {

// Turns two end points, a colour mode, a shape and a repeat into pixels. Blend bounds the work to
// the selection, has BlendFillRegion fill a temporary buffer and then composites that buffer onto
// the image. BlendRenderSetup gathers the colours and geometry once; after that each pixel goes
// from a shape factor through the repeat to a colour mix, either a row at a time or through the
// Supersampler, which calls back for single points. The shapeburst shapes read their factor from
// the shared map g_shapeburst instead, so BlendShapeburstPrepare must have succeeded before they
// are rendered.
constexpr const char* kSection = "blend";
constexpr double kPi = std::numbers::pi;
// Deeper subdivision would make the sample block grow beyond any use (4^depth samples a pixel).
constexpr int kDeepestSupersample = 8;

// Filled by BlendOptionsLoad and handed out by the getters below. Blend does not read these two;
// its caller passes opacity and mode as arguments.
int g_opacity = 100;
int g_paintMode = 0;

// Distances scaled to 0..1, stored row by row and addressed from the map's own top left corner. A
// width or height of 0 means that there is no map.
struct ShapeburstMap {
    std::vector<float> values;
    int width = 0;
    int height = 0;
};
// One map serves the whole module: each prepare replaces it, and it stays in place after a fill
// until the next prepare or BlendShapeburstFree.
ShapeburstMap g_shapeburst;

// Lets Blend hold its buffer in a unique_ptr, so that its early returns release it too.
struct TempBufDeleter {
    void operator()(TempBuf* buf) const { TempBufFree(buf); }
};

void optionsReset()
{
    BlendOptionsReset();
}

// The factor's ramp from the offset on: 0 below it, then up to 1 at r = 1.
inline double offsetRamp(double r, double o)
{
    // At offset 100% the ramp has no length and the division below would be by zero, so the factor
    // becomes a step at r = 1.
    if (o == 1.0)
        return r >= 1.0 ? 1.0 : 0.0;
    // With o = 0.25, r = 0.5 gives 0.25 / 0.75 = 0.33. Beyond r = 1 the result exceeds 1 on
    // purpose of the repeat, which decides what happens there.
    return r < o ? 0.0 : (r - o) / (1.0 - o);
}

inline double conicalPower(double a, double offset)
{
    // The offset is taken in percent here, not as a fraction, so the exponent runs from 1 to 11.
    // An offset of 10 squares the factor: 0.5 becomes 0.25.
    return std::clamp(std::pow(a, 1.0 + offset / 10.0), 0.0, 1.0);
}

// The gradient's factor, before the repeat, at (px, py) from the start point; (x, y) is the
// pixel for the shapeburst map.
template <int Type> inline double factorOf(const BlendRenderData& d, double px, double py, double x, double y)
{
    const double o = d.offset / 100.0;
    // These shapes ignore the end points and the offset; only the map counts. At m = 0.5 angular
    // gives 0.5, spherical 1 - sin(45 degrees) = 0.29 and dimpled cos(45 degrees) = 0.71; at m = 1
    // all three reach 0, the first colour.
    if constexpr (Type == kGradientShapeburstAngular || Type == kGradientShapeburstSpherical
        || Type == kGradientShapeburstDimpled) {
        const double m = BlendShapeburstValue(static_cast<int>(x), static_cast<int>(y));
        if constexpr (Type == kGradientShapeburstAngular)
            return 1.0 - m;
        else if constexpr (Type == kGradientShapeburstSpherical)
            return 1.0 - std::sin(m * kPi / 2.0);
        else
            return std::cos(m * kPi / 2.0);
    } else {
        // Keeps the divisions below from dividing by zero when both end points coincide. Blend
        // refuses that case, but BlendFillRegion does not.
        if (d.distance == 0.0)
            return 0.0;
        if constexpr (Type == kGradientLinear) {
            // The dot product projects the pixel onto the drag direction, so r is 0 at the start
            // point and 1 at the end point. Pixels behind the start have a negative r and get 0
            // from the ramp.
            return offsetRamp((px * d.unitX + py * d.unitY) / d.distance, o);
        } else if constexpr (Type == kGradientBilinear) {
            const double r = (px * d.unitX + py * d.unitY) / d.distance;
            // With offset 100 the signed r is tested, so only the end point's side turns to 1.
            // Below that the absolute value mirrors the ramp around the start point.
            return o == 1.0 ? (r >= 1.0 ? 1.0 : 0.0) : offsetRamp(std::fabs(r), o);
        } else if constexpr (Type == kGradientRadial) {
            return offsetRamp(std::sqrt(px * px + py * py) / d.distance, o);
        } else if constexpr (Type == kGradientSquare) {
            // The larger axis distance makes the contours squares; setup measures the distance the
            // same way for this type. Truncation makes the factor change only at whole pixel
            // distances.
            return offsetRamp(std::max(std::fabs(std::trunc(px)), std::fabs(std::trunc(py))) / d.distance, o);
        } else {
            // The start point itself has no angle, and the symmetric cone would divide by a zero
            // length, so a middle value is returned.
            if (px == 0.0 && py == 0.0)
                return 0.5;
            if constexpr (Type == kGradientConicalSymmetric) {
                // The cosine of the angle to the drag direction. Rounding could push it just past
                // 1, where acos gives no number, hence the clamp. The factor before the power is 0
                // along the drag, 0.5 at right angles and 1 opposite.
                const double c = std::clamp((px * d.unitX + py * d.unitY) / std::sqrt(px * px + py * py), -1.0, 1.0);
                return conicalPower(std::acos(c) / kPi, d.offset);
            } else {
                // Both angles use the same argument order and the same shift into 0..2 pi, so only
                // their difference matters.
                const double a0 = std::atan2(d.unitX, d.unitY) + kPi;
                const double a1 = std::atan2(px, py) + kPi;
                if constexpr (Type == kGradientConicalAsymmetric) {
                    // The difference lies between -2 pi and 2 pi, and one added turn makes a
                    // negative one valid. With a1 = 1 and a0 = 4 it is -3, then 3.28, which is
                    // 0.52 of a turn.
                    double a = a1 - a0;
                    if (a < 0)
                        a += 2 * kPi;
                    return conicalPower(a / (2 * kPi), d.offset);
                } else {
                    // Swapping the operands reverses the direction in which the spiral winds.
                    double a = Type == kGradientSpiralClockwise ? a1 - a0 : a0 - a1;
                    if (a < 0)
                        a += 2 * kPi;
                    // The factor gains one cycle per drag length outward and one per turn. At
                    // offset 0, a point 1.5 lengths out and a quarter turn round gives 1.75, so
                    // 0.75. The result is already in 0..1, so the repeats leave it unchanged.
                    return std::fmod(d.offset + std::sqrt(px * px + py * py) / d.distance + a / (2 * kPi), 1.0);
                }
            }
        }
    }
}

// Writes factors before the repeat is applied. The pixel's own x and y go along with the relative
// ones because the shapeburst map is indexed by pixel, not by distance from the start point.
template <int Type> void factorRow(const BlendRenderData& d, double x0, double y, int count, double* out)
{
    const double py = y - d.startY;
    for (int i = 0; i < count; ++i) {
        const double x = x0 + i;
        out[i] = factorOf<Type>(d, x - d.startX, py, x, y);
    }
}

// Calls work with the gradient type as a compile-time constant, so that each shape's pixel
// loop is compiled on its own.
template <typename Work> decltype(auto) withGradientType(int type, Work work)
{
    using std::integral_constant;
    // A type that is not listed renders as linear, so callers need not check the number first.
    switch (type) {
    case kGradientBilinear:
        return work(integral_constant<int, kGradientBilinear> {});
    case kGradientRadial:
        return work(integral_constant<int, kGradientRadial> {});
    case kGradientSquare:
        return work(integral_constant<int, kGradientSquare> {});
    case kGradientConicalSymmetric:
        return work(integral_constant<int, kGradientConicalSymmetric> {});
    case kGradientConicalAsymmetric:
        return work(integral_constant<int, kGradientConicalAsymmetric> {});
    case kGradientShapeburstAngular:
        return work(integral_constant<int, kGradientShapeburstAngular> {});
    case kGradientShapeburstSpherical:
        return work(integral_constant<int, kGradientShapeburstSpherical> {});
    case kGradientShapeburstDimpled:
        return work(integral_constant<int, kGradientShapeburstDimpled> {});
    case kGradientSpiralClockwise:
        return work(integral_constant<int, kGradientSpiralClockwise> {});
    case kGradientSpiralAnticlockwise:
        return work(integral_constant<int, kGradientSpiralAnticlockwise> {});
    default:
        return work(integral_constant<int, kGradientLinear> {});
    }
}

// Chooses the type anew for each point, which suits the supersampler's scattered calls; whole rows
// go through BlendFactorRow, which chooses once.
double factorAt(const BlendRenderData& d, double x, double y)
{
    const double px = x - d.startX, py = y - d.startY;
    return withGradientType(
        d.gradientType, [&](auto type) { return factorOf<decltype(type)::value>(d, px, py, x, y); });
}

// Factor 0 gives color1 and 1 gives color2. In the HSV mode the mix runs on the converted
// components, going straight from one hue number to the other and not the shorter way round the
// colour circle.
inline RgbaColor mixColour(const BlendRenderData& d, double factor)
{
    RgbaColor c;
    c.r = d.color1.r + factor * (d.color2.r - d.color1.r);
    c.g = d.color1.g + factor * (d.color2.g - d.color1.g);
    c.b = d.color1.b + factor * (d.color2.b - d.color1.b);
    c.a = d.color1.a + factor * (d.color2.a - d.color1.a);
    // The argument order must match the one in BlendRenderSetup, since the components were stored
    // in those swapped places.
    if (d.blendMode == kBlendForegroundToBackgroundHsv)
        HsvToRgbDouble(&c.b, &c.g, &c.r);
    return c;
}

inline std::uint8_t toByte(double component)
{
    // The fraction is dropped, not rounded: 0.5 gives 127.5 and is stored as 127.
    const double v = 255.0 * component;
    // Written so that a value that is not a number gives 0.
    return v >= 255.0 ? 255 : (v > 0.0 ? static_cast<std::uint8_t>(v) : 0);
}

// One pixel's colour bytes (blue, green, red, or a grey for 1 and 2 bytes) and alpha.
inline void storePixel(const RgbaColor& c, int bytes, std::uint8_t* colour, std::uint8_t* alpha)
{
    if (bytes >= 3) {
        colour[0] = toByte(c.b);
        colour[1] = toByte(c.g);
        colour[2] = toByte(c.r);
    } else {
        // The small addition keeps white at 255: the weighted sum may land just below 1 and would
        // then be cut to 254. Black stays 0, as 0.001 * 255 is below 1.
        const std::uint8_t grey = toByte(0.30 * c.r + 0.59 * c.g + 0.11 * c.b + 0.001);
        std::memset(colour, grey, static_cast<std::size_t>(bytes));
    }
    *alpha = toByte(c.a);
}

RgbaColor colourOf(platform::COLORREF colour)
{
    return RgbaColor { platform::GetRValue(colour) / 255.0, platform::GetGValue(colour) / 255.0,
        platform::GetBValue(colour) / 255.0, 1.0 };
}

// What BlendPutPixel writes into: one row of interleaved pixels, set into the region when its
// last pixel arrives.
struct PutRow {
    // Borrowed; the region must outlive the sampling run.
    const PixelRegion* region = nullptr;
    int width = 0;
    int bytes = 0;
    // Holds width * (bytes + 1) bytes, each pixel's colour followed by its alpha. BlendFillRegion
    // sizes it before sampling starts, and it is reused for each row.
    std::vector<std::uint8_t> row;
};

void blendPutPixel(int x, int y, const RgbaColor* colour, void* data)
{
    auto* put = static_cast<PutRow*>(data);
    std::uint8_t* pixel = put->row.data() + static_cast<std::size_t>(x) * (put->bytes + 1);
    storePixel(*colour, put->bytes, pixel, pixel + put->bytes);
    // Relies on the sampler delivering each row from left to right and starting at x = 0; the last
    // column then means that the row is complete.
    if (x == put->width - 1)
        PixelRegionSetRow(put->region, put->region->x, put->region->y + y, put->width, put->row.data());
}

// The supersampler's state for one area.
class Supersampler {
public:
    // A pixel is a grid of n_ by n_ cells with samples on the cell corners, hence n_ + 1 per side:
    // depth 3 gives n_ = 8 and 81 samples. n_ must stay declared before block_, whose size is
    // computed from it.
    Supersampler(int maxDepth, double threshold, SupersampleRenderFunc render, void* data)
        : n_(1 << maxDepth)
        , maxDepth_(maxDepth)
        , threshold_(threshold)
        , render_(render)
        , data_(data)
        , block_(static_cast<std::size_t>(n_ + 1) * (n_ + 1))
    {
    }

    // Renders the area with both ends included and returns how many samples were computed. Samples
    // on a pixel's border are handed to the pixel on the right and the one below, so they are not
    // rendered twice.
    long long run(int x1, int y1, int x2, int y2, SupersamplePutFunc put, void* putData)
    {
        // Neighbours share their border sample, so 3 pixels at n_ = 4 need 13 entries, not 15.
        const std::size_t rowLength = static_cast<std::size_t>(x2 - x1 + 1) * n_ + 1;
        std::vector<SupersampleSample> top(rowLength), bottom(rowLength);
        long long total = 0;
        for (int y = y1; y <= y2; ++y) {
            // After the swap this buffer holds samples of an earlier row, which must not pass for
            // the current one.
            for (SupersampleSample& s : bottom)
                s.ready = 0;
            // The first pixel of a row has no left neighbour, so column 0 still holds the previous
            // row's last pixel and is cleared.
            for (int r = 0; r <= n_; ++r)
                at(0, r).ready = 0;
            for (int x = x1; x <= x2; ++x) {
                // Column 0 is left out because it carries the samples taken over from the left
                // neighbour.
                for (int r = 0; r <= n_; ++r)
                    for (int c = 1; c <= n_; ++c)
                        at(c, r).ready = 0;
                const std::size_t edge = static_cast<std::size_t>(x - x1) * n_;
                // Brings in the bottom edge of the pixel above. This also overwrites the top left
                // corner, which is why the corner is written back to top after each pixel.
                for (int c = 0; c <= n_; ++c)
                    at(c, 0) = top[edge + c];
                RgbaColor colour {};
                total += subPixel(x, y, 1, 0, 0, n_, n_, &colour);
                put(x, y, &colour, putData);
                // The next pixel copies its top left corner from here; without this line that copy
                // would discard a corner that was just rendered.
                top[edge + n_] = at(n_, 0);
                for (int c = 0; c <= n_; ++c)
                    bottom[edge + c] = at(c, n_);
                // The right edge becomes the next pixel's left edge. This must come after the
                // bottom edge is saved, since it overwrites column 0.
                for (int r = 0; r <= n_; ++r)
                    at(0, r) = at(n_, r);
            }
            std::swap(top, bottom);
        }
        return total;
    }

private:
    SupersampleSample& at(int column, int row) { return block_[static_cast<std::size_t>(row) * (n_ + 1) + column]; }

    // Takes one square of the grid, renders those corners that are not ready and splits into four
    // quadrants when the corners differ too much. The result is the mean of the four corners or
    // quadrants, so each quadrant weighs a quarter however deeply it was split.
    long long subPixel(int x, int y, int depth, int x1, int y1, int x3, int y3, RgbaColor* out)
    {
        long long count = 0;
        SupersampleSample* corners[4] = { &at(x1, y1), &at(x3, y1), &at(x1, y3), &at(x3, y3) };
        const int cx[4] = { x1, x3, x1, x3 }, cy[4] = { y1, y1, y3, y3 };
        for (int i = 0; i < 4; ++i) {
            if (corners[i]->ready)
                continue;
            // Maps grid positions to image positions around the pixel. At n_ = 4 column 0 lies at
            // x - 0.5 and column 4 at x + 0.5, which is column 0 of the next pixel, so shared
            // samples agree.
            render_(x + static_cast<double>(cx[i] - n_ / 2) / n_, y + static_cast<double>(cy[i] - n_ / 2) / n_,
                &corners[i]->color, data_);
            corners[i]->ready = 1;
            ++count;
        }
        // Copies, because the recursion replaces them with quadrant means while the block must
        // keep the raw samples for neighbouring squares.
        RgbaColor colours[4] = { corners[0]->color, corners[1]->color, corners[2]->color, corners[3]->color };
        // n_ is a power of two, so the halves are whole until a square is one cell wide. At depth
        // 0 the grid has one cell and is never split.
        if (depth <= maxDepth_ && x3 - x1 > 1 && differ(colours)) {
            const int x2 = (x1 + x3) / 2, y2 = (y1 + y3) / 2;
            count += subPixel(x, y, depth + 1, x1, y1, x2, y2, &colours[0]);
            count += subPixel(x, y, depth + 1, x2, y1, x3, y2, &colours[1]);
            count += subPixel(x, y, depth + 1, x1, y2, x2, y3, &colours[2]);
            count += subPixel(x, y, depth + 1, x2, y2, x3, y3, &colours[3]);
        }
        out->r = (colours[0].r + colours[1].r + colours[2].r + colours[3].r) / 4.0;
        out->g = (colours[0].g + colours[1].g + colours[2].g + colours[3].g) / 4.0;
        out->b = (colours[0].b + colours[1].b + colours[2].b + colours[3].b) / 4.0;
        out->a = (colours[0].a + colours[1].a + colours[2].a + colours[3].a) / 4.0;
        return count;
    }

    // Compares all six pairs. A threshold of 0 or less makes every square split down to the
    // deepest level.
    bool differ(const RgbaColor colours[4]) const
    {
        for (int i = 0; i < 4; ++i)
            for (int j = i + 1; j < 4; ++j)
                if (SampleColorDistance(colours[i], colours[j]) >= threshold_)
                    return true;
        return false;
    }

    int n_;
    int maxDepth_;
    double threshold_;
    SupersampleRenderFunc render_;
    void* data_;
    std::vector<SupersampleSample> block_;
};

} // namespace

// ---- options ----

BlendOptions& BlendOptionsNew()
{
    BlendOptions& options = PaintOptionsRecord<BlendOptions>(kToolBlend);
    // Set on each call, so the record has its reset hook whichever function asks for it first.
    options.reset = optionsReset;
    return options;
}

int GradientTypeFromSetting(int stored, int current)
{
    // The setting has its own numbering, 0 to 6, for seven of the shapes. Any other number keeps
    // the current type.
    switch (stored) {
    case 0:
        return kGradientLinear;
    case 1:
        return kGradientBilinear;
    case 2:
        return kGradientRadial;
    case 3:
        return kGradientSquare;
    case 4:
        return kGradientConicalSymmetric;
    case 5:
        return kGradientShapeburstAngular;
    case 6:
        return kGradientShapeburstSpherical;
    default:
        return current;
    }
}

// Values read here are stored together with their defaults, so a later reset returns to the loaded
// settings rather than to fixed ones.
void BlendOptionsLoad()
{
    BlendOptions& options = BlendOptionsNew();
    // Created on the first load only; later loads refill the same record.
    if (!options.pressureOptions)
        options.pressureOptions = PressureOptionsNew();
    PressureOptionsLoad(options.pressureOptions, false);
    options.offset = options.offsetDefault = ReadProfileSize(kSection, "offset", 0, 0, 100);
    options.gradientType = options.gradientTypeDefault
        = GradientTypeFromSetting(platform::GetProfileInt(kSection, "gradient type", 0), options.gradientType);
    options.supersample = options.supersampleDefault = ReadProfileSwitch(kSection, "supersampling", 0);
    g_opacity = ReadPaintToolOpacity(kSection);
    g_paintMode = ReadPaintToolMode(kSection, g_paintMode);
}

void BlendOptionsReset()
{
    BlendOptions& options = BlendOptionsNew();
    options.buildUp = options.buildUpDefault;
    // The pressure record exists only once options were loaded, so a reset before that skips it.
    if (options.pressureOptions) {
        PressureOptions& p = *options.pressureOptions;
        p.opacity = p.opacityDefault;
        p.pressure = p.pressureDefault;
        p.rate = p.rateDefault;
        p.size = p.sizeDefault;
        p.color = p.colorDefault;
    }
    options.blendMode = options.blendModeDefault;
    options.gradientType = options.gradientTypeDefault;
    options.repeat = options.repeatDefault;
}

int BlendOpacity()
{
    return g_opacity;
}

int BlendPaintMode()
{
    return g_paintMode;
}

// ---- repeats ----

double RepeatNone(double factor)
{
    return std::clamp(factor, 0.0, 1.0);
}

double RepeatSawtooth(double factor)
{
    // 1.25 gives 0.25 and -0.25 gives 0.75, so the ramp rises in the same direction on both sides
    // of zero. Exactly 1 wraps to 0.
    return factor >= 0.0 ? std::fmod(factor, 1.0) : 1.0 - std::fmod(-factor, 1.0);
}

double RepeatTriangular(double factor)
{
    // Odd cycles run backwards: 0.25 stays, 1.25 becomes 0.75 and 2.25 is 0.25 again. Negative
    // factors mirror the positive ones.
    const double a = std::fabs(factor);
    const double fraction = std::fmod(a, 1.0);
    return std::fmod(std::floor(a), 2.0) == 1.0 ? 1.0 - fraction : fraction;
}

// ---- rendering ----

void BlendRenderPixel(double x, double y, RgbaColor* out, void* renderData)
{
    // The point must be in the same coordinates as the start point held in the render data.
    const auto& d = *static_cast<const BlendRenderData*>(renderData);
    *out = mixColour(d, d.repeat(factorAt(d, x, y)));
}

void BlendFactorRow(const BlendRenderData& d, double x0, double y, int count, double* factors)
{
    withGradientType(d.gradientType, [&](auto type) { factorRow<decltype(type)::value>(d, x0, y, count, factors); });
    // Gives the same result as calling RepeatNone, without a call through the pointer for each
    // pixel.
    if (d.repeat == RepeatNone) {
        for (int i = 0; i < count; ++i)
            factors[i] = std::clamp(factors[i], 0.0, 1.0);
    } else {
        for (int i = 0; i < count; ++i)
            factors[i] = d.repeat(factors[i]);
    }
}

BlendRenderData BlendRenderSetup(
    int blendMode, int gradientType, double offset, int repeat, double startX, double startY, double endX, double endY)
{
    BlendRenderData d;
    const EngineSettings& settings = GetEngineSettings();
    d.color1 = colourOf(settings.foregroundColor);
    d.color2 = colourOf(settings.backgroundColor);
    // The swap comes before the mode is handled, so a reversed fade to transparent starts from the
    // background colour.
    if (ReadProfileSwitch(kSection, "reverse", 0))
        std::swap(d.color1, d.color2);
    if (blendMode == kBlendForegroundToBackgroundHsv) {
        // Converted with blue in the place of red, and back the same way.
        RgbToHsvDouble(&d.color1.b, &d.color1.g, &d.color1.r);
        RgbToHsvDouble(&d.color2.b, &d.color2.g, &d.color2.r);
    } else if (blendMode == kBlendForegroundToTransparent) {
        // Both ends keep the same colour, so only the alpha changes along the gradient.
        d.color2 = d.color1;
        d.color2.a = 0.0;
    }
    d.blendMode = blendMode;
    d.gradientType = gradientType;
    // Clamping does not remove a value that is not a number, so that case is caught first and
    // becomes 0.
    d.offset = std::isnan(offset) ? 0.0 : std::clamp(offset, 0.0, 100.0);
    d.startX = startX;
    d.startY = startY;
    const double dx = endX - startX, dy = endY - startY;
    // Must agree with the measure in factorOf. A drag of 30 by 40 has length 40 for the square
    // shape and 50 for the others.
    d.distance
        = gradientType == kGradientSquare ? std::max(std::fabs(dx), std::fabs(dy)) : std::sqrt(dx * dx + dy * dy);
    // With no distance the direction is not computed; factorOf returns before it would use it.
    if (d.distance > 0.0) {
        d.unitX = dx / d.distance;
        d.unitY = dy / d.distance;
    }
    d.repeat = repeat == kRepeatSawtooth ? RepeatSawtooth : repeat == kRepeatTriangular ? RepeatTriangular : RepeatNone;
    return d;
}

// ---- shapeburst map ----

bool BlendShapeburstPrepare(CDibImage* image, CImageDoc* document, int x, int y, int width, int height)
{
    // Dropping the old map first means that a failed prepare leaves none behind. The rectangle is
    // given in the image's coordinates.
    BlendShapeburstFree();
    if (!image || width <= 0 || height <= 0)
        return false;
    const std::size_t count = static_cast<std::size_t>(width) * height;
    // Stays fully set when there is neither a selection mask nor an alpha plane, so the whole
    // rectangle is then the shape.
    std::vector<std::uint8_t> mask(count, 255);
    PixelRegion maskArea;
    PixelRegionInitBuffer(&maskArea, mask.data(), 0, 0, width, height, 1, true);
    CChannel* selection = GetPaintCoreServices().SelectionMask(document);
    if (selection && selection->mask) {
        // A selection takes precedence over alpha. Starting from 0 makes parts of the rectangle
        // outside the mask plane count as unselected.
        std::fill(mask.begin(), mask.end(), std::uint8_t(0));
        const CDibImage* plane = selection->mask;
        PixelRegion whole;
        PixelRegionInit(&whole, const_cast<CDibImage*>(plane), 0, 0, plane->width, plane->height, false);
        const RegionAccess access(whole);
        // The selection plane is in document coordinates, so the layer's offset is added.
        const int sx = x + image->offsetX, sy = y + image->offsetY;
        // Clips the columns to the plane. With sx = -5, width 20 and a wide enough plane, from is
        // 0 and to is 15, and the 15 bytes land at column 5 of the mask row. Without overlap from
        // is not below to, and nothing is copied.
        const int from = std::max(sx, 0), to = std::min(sx + width, plane->width);
        for (int row = 0; row < height && from < to; ++row) {
            const std::uint8_t* source
                = sy + row >= 0 && sy + row < plane->height ? access.color(from, sy + row) : nullptr;
            if (source)
                std::memcpy(mask.data() + static_cast<std::size_t>(row) * width + (from - sx), source, to - from);
        }
    } else if (image->alpha) {
        for (int row = 0; row < height; ++row) {
            const std::uint8_t* alpha
                = y + row >= 0 && y + row < image->height ? image->GetAlphaPtr(x, y + row) : nullptr;
            if (alpha && x >= 0 && x + width <= image->width)
                std::memcpy(mask.data() + static_cast<std::size_t>(row) * width, alpha, width);
        }
    }
    g_shapeburst.values.assign(count, 0.0f);
    PixelRegion distance;
    // Presents the float vector as a region with sizeof(float) bytes per pixel, so the distances
    // are written straight into the map.
    PixelRegionInitBuffer(&distance, reinterpret_cast<std::uint8_t*>(g_shapeburst.values.data()), 0, 0, width, height,
        static_cast<int>(sizeof(float)), true);
    const float largest = ShapeburstRegion(&maskArea, &distance);
    // A negative result means failure, and the half made map is dropped.
    if (largest < 0) {
        BlendShapeburstFree();
        return false;
    }
    // Scales the deepest point to 1. A largest value of 0 leaves the zeros alone instead of
    // dividing by zero.
    if (largest > 0)
        for (float& v : g_shapeburst.values)
            v /= largest;
    g_shapeburst.width = width;
    g_shapeburst.height = height;
    return true;
}

float BlendShapeburstValue(int x, int y)
{
    if (g_shapeburst.width <= 0 || g_shapeburst.height <= 0)
        return 0.0f;
    // Sampling can reach past the last pixel: at depth 0 the right corners of the last pixel ask
    // for x = width, which becomes width - 1.
    x = std::clamp(x, 0, g_shapeburst.width - 1);
    y = std::clamp(y, 0, g_shapeburst.height - 1);
    return g_shapeburst.values[static_cast<std::size_t>(y) * g_shapeburst.width + x];
}

void BlendShapeburstFree()
{
    // Assigning a new map gives up the old values and sets the size to 0, which readers take as no
    // map.
    g_shapeburst = ShapeburstMap {};
}

// ---- fills ----

bool BlendFillRegion(CDibImage* image, CImageDoc* document, const PixelRegion* region, int width, int height,
    int blendMode, int gradientType, double offset, int repeat, int supersample, int maxDepth, double threshold,
    double startX, double startY, double endX, double endY)
{
    // The colour and alpha go to separate planes, so a region without an alpha plane is refused.
    // The end points are relative to the region's top left pixel.
    if (!region || width <= 0 || height <= 0 || !region->alpha || region->bytes < 1)
        return false;
    BlendRenderData data = BlendRenderSetup(blendMode, gradientType, offset, repeat, startX, startY, endX, endY);
    // The test relies on the three shapeburst types following one another in the enumeration.
    if (gradientType >= kGradientShapeburstAngular && gradientType <= kGradientShapeburstDimpled) {
        // The region stands for the image's selection rectangle, whose shape the map follows.
        int left = 0, top = 0, right = 0, bottom = 0;
        // Without an image the corner stays at 0, 0, and the prepare below then fails, so
        // shapeburst fills need an image.
        if (image)
            image->GetSelectionBounds(document, &left, &top, &right, &bottom);
        if (!BlendShapeburstPrepare(image, document, left, top, width, height))
            return false;
    }
    const int bytes = region->bytes;
    if (supersample) {
        PutRow put;
        put.region = region;
        put.width = width;
        put.bytes = bytes;
        put.row.assign(static_cast<std::size_t>(width) * (bytes + 1), 0);
        // The area's ends are inclusive, hence the - 1. It starts at 0 because blendPutPixel adds
        // the region's position itself.
        AdaptiveSupersampleArea(
            0, 0, width - 1, height - 1, maxDepth, threshold, BlendRenderPixel, &data, blendPutPixel, &put);
        return true;
    }
    const RegionAccess out(*region);
    std::vector<double> factors(static_cast<std::size_t>(width));
    for (int y = 0; y < height; ++y) {
        std::uint8_t* colour = out.color(region->x, region->y + y);
        std::uint8_t* alpha = out.alpha(region->x, region->y + y);
        // Rows that the region cannot address are skipped, and the fill still succeeds.
        if (!colour || !alpha)
            continue;
        BlendFactorRow(data, 0.0, y, width, factors.data());
        for (int x = 0; x < width; ++x)
            storePixel(mixColour(data, factors[static_cast<std::size_t>(x)]), bytes,
                colour + static_cast<std::size_t>(x) * bytes, alpha + x);
    }
    return true;
}

bool Blend(CDibImage* image, CImageDoc* document, int blendMode, int paintMode, int gradientType, int opacity,
    double offset, int repeat, int supersample, int maxDepth, double threshold, double startX, double startY,
    double endX, double endY)
{
    // Besides addressable pixels it needs 8 or 24 bits per pixel, so the fill gets 1 or 3 colour
    // bytes.
    if (!image || !image->PixelsAddressable() || (image->bitsPerPixel != 8 && image->bitsPerPixel != 24))
        return false;
    // A gradient needs a direction: with both ends on one point there is nothing to draw.
    if (!(startX != endX || startY != endY))
        return false;
    int left = 0, top = 0, right = 0, bottom = 0;
    image->GetSelectionBounds(document, &left, &top, &right, &bottom);
    const int width = right - left, height = bottom - top;
    if (width <= 0 || height <= 0)
        return false;
    const int bytes = image->bitsPerPixel / 8;
    // The extra channel is the alpha, which the buffer keeps in its own plane; the region below
    // therefore counts only the colour bytes and gets the alpha pointer separately.
    std::unique_ptr<TempBuf, TempBufDeleter> buffer(TempBufNew(width, height, bytes + 1, left, top, nullptr, false));
    if (!buffer || !buffer->alpha)
        return false;
    PixelRegion region;
    PixelRegionInitBuffer(&region, buffer->data, 0, 0, width, height, bytes, true);
    region.alpha = buffer->alpha;
    // Moves the end points into buffer coordinates: with left = 100, a start at 130 becomes 30.
    // The image's pixels are still untouched here, so a failed fill changes none of them.
    const bool filled = BlendFillRegion(image, document, &region, width, height, blendMode, gradientType, offset,
        repeat, supersample, maxDepth, threshold, startX - left, startY - top, endX - left, endY - top);
    if (!filled)
        return false;
    const PaintColorMask colourMask = ReadPaintColorMask();
    SetPaintColorMask(colourMask);
    // Converts percent to 0..255 with rounding: 25 gives 63.75, which becomes 64.
    const int imageOpacity = static_cast<int>(std::clamp(opacity, 0, 100) * 255 * 0.01 + 0.5);
    ApplyRegionToImage(image, document, &region, true, res::IDS_UNDO_GRADIENT, imageOpacity, paintMode, left, top,
        nullptr, colourMask.type);
    image->ClearCachedState();
    // The invalidated area is in document coordinates, so the layer's offset is added to the image
    // rectangle.
    const platform::RECT rect { left + image->offsetX, top + image->offsetY, right + image->offsetX,
        bottom + image->offsetY };
    GetPaintCoreServices().InvalidateArea(document, rect);
    return true;
}

// ---- supersampling ----

double SampleColorDistance(const RgbaColor& a, const RgbaColor& b)
{
    // The sum of the four component differences, so thresholds relate to a range of 0 to 4 for
    // components in 0..1. Opaque black and opaque white are 3 apart.
    return std::fabs(a.r - b.r) + std::fabs(a.g - b.g) + std::fabs(a.b - b.b) + std::fabs(a.a - b.a);
}

long long AdaptiveSupersampleArea(int x1, int y1, int x2, int y2, int maxDepth, double threshold,
    SupersampleRenderFunc render, void* renderData, SupersamplePutFunc put, void* putData)
{
    if (!render || !put || x2 < x1 || y2 < y1)
        return 0;
    // Clamping also keeps a negative depth away from the shift in the constructor. At the limit of
    // 8 the grid is 256 cells wide, a block of 257 * 257 samples.
    Supersampler sampler(std::clamp(maxDepth, 0, kDeepestSupersample), threshold, render, renderData);
    return sampler.run(x1, y1, x2, y2, put, putData);
}

} // namespace engine

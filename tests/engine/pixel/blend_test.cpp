// Gradients: every shape, repeat and colour mode against numpy's geometry, the shapeburst types
// over the engine's own distance map, the supersampler's sample counts and the blend options.
#include "engine/pixel/blend.h"

#include "adjust_reference.h"
#include "engine/core/DibImage.h"
#include "engine/core/EngineSettings.h"
#include "engine/pixel/colorspace.h"
#include "engine/pixel/morphology.h"
#include "engine/pixel/paint_funcs.h"
#include "pixel_test_util.h"
#include "platform/profile.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <numbers>
#include <string>
#include <vector>

using namespace engine;

namespace {

// Runs each test against empty profile sections and puts the two engine colours back afterwards,
// so that no test depends on what an earlier one stored or painted with.
class BlendTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // Taken by value before a test can change anything; the settings themselves are one shared
        // object reached by reference.
        saved_ = GetEngineSettings();
        // Tests write keys such as "reverse" and "opacity" here. Clearing the sections first makes
        // each test start from the loader's defaults.
        for (const char* section : { "blend", "qpaint", "brushmask" })
            platform::DeleteProfileValue(section);
    }
    void TearDown() override
    {
        // The two colours are the only settings the tests in this fixture change, so only they are
        // put back. A test that changes another field must restore it here as well.
        EngineSettings& s = GetEngineSettings();
        s.foregroundColor = saved_.foregroundColor;
        s.backgroundColor = saved_.backgroundColor;
        BlendShapeburstFree();
    }
    EngineSettings saved_;
};

// The tables below fill this by position, so a field added or moved here silently shifts the
// values in every table.
struct GradientCase {
    const char* name;
    int type;
    int repeat;
    // A percentage of the distance from start to end that stays colour 1 before the blend begins.
    double offset;
    double sx, sy, ex, ey;
    unsigned fg, bg; // 0xRRGGBB
    int mode;
};

// Splits 0xRRGGBB into the channels the platform colour wants: 0xC81E5A becomes red 200, green 30,
// blue 90. Black and white read the same in either byte order, which is why some tests assign them
// directly.
platform::COLORREF colorRef(unsigned rgb)
{
    return platform::RGB((rgb >> 16) & 255, (rgb >> 8) & 255, rgb & 255);
}

// The fill of a width x height region: blue, green, red and alpha bytes of each pixel, row by row.
std::vector<int> renderPlanes(const GradientCase& c, int width, int height, bool supersample = false)
{
    // The fill takes no colour arguments; the settings are its only source for them, so they must
    // be set before the call.
    GetEngineSettings().foregroundColor = colorRef(c.fg);
    GetEngineSettings().backgroundColor = colorRef(c.bg);
    pixeltest::Planes planes(width, height, 3, true);
    PixelRegion region = planes.region();
    // EXPECT and not ASSERT, because a fatal assertion returns without a value and will not
    // compile in a function that returns a vector. The null image will do for the geometric
    // shapes; the shapeburst test has to pass a real one.
    EXPECT_TRUE(BlendFillRegion(nullptr, nullptr, &region, width, height, c.mode, c.type, c.offset, c.repeat,
        supersample, 3, 0.2, c.sx, c.sy, c.ex, c.ey));
    std::vector<int> out;
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x) {
            const std::uint8_t* p = planes.px(x, y);
            // Four values per pixel, in the order the reference rows are compared with; alpha
            // comes from its own plane.
            out.insert(out.end(), { p[0], p[1], p[2], planes.a(x, y) });
        }
    return out;
}

// Runs the reference script for one case and flattens its rows into the layout of renderPlanes.
// The result is empty when the script yields no rows, which the caller takes as a reason to skip.
std::vector<int> numpyPlanes(const GradientCase& c, int width, int height)
{
    char arguments[256];
    // Seventeen significant digits carry a double through text unchanged, so both sides compute
    // from identical coordinates. The arguments are positional, so their order has to agree with
    // the script.
    std::snprintf(arguments, sizeof arguments, "%d %d %.17g %.17g %.17g %.17g %.17g %d %d 0x%06X 0x%06X %d", c.type,
        c.repeat, c.offset, c.sx, c.sy, c.ex, c.ey, width, height, c.fg, c.bg, c.mode);
    std::vector<int> out;
    for (const auto& row : testsupport::PixelReference("blend_reference.py", arguments))
        out.insert(out.end(), row.begin(), row.end());
    return out;
}

// Each case's fill against numpy's, every byte within the tolerance.
template <std::size_t N> void expectLikeNumpy(const GradientCase (&cases)[N], int width, int height, int tolerance)
{
    for (const GradientCase& c : cases) {
        const std::vector<int> expected = numpyPlanes(c, width, height);
        // The skip returns from this helper only. The calling test carries on with whatever
        // follows the call, as the HSV test does with its direct conversion check.
        if (expected.empty())
            GTEST_SKIP() << "python3 with numpy is not available";
        // Checked before the loop so that indexing the expected bytes by the rendered size stays
        // in range.
        ASSERT_EQ(expected.size(), std::size_t(width * height * 4)) << c.name;
        const std::vector<int> got = renderPlanes(c, width, height);
        // The message turns the index back into a place: at width 48, index 197 is pixel 49, so
        // column 1 of row 1, byte 1.
        for (std::size_t i = 0; i < got.size(); ++i)
            ASSERT_LE(std::abs(got[i] - expected[i]), tolerance)
                << c.name << " at pixel (" << i / 4 % width << ", " << i / 4 / width << ") byte " << i % 4;
    }
}

} // namespace

TEST_F(BlendTest, LinearGradientHalfWayAndOffset)
{
    // From black to white each colour channel equals the gradient factor itself, so the expected
    // values below are plain fractions of the distance.
    GetEngineSettings().foregroundColor = 0x000000;
    GetEngineSettings().backgroundColor = 0xFFFFFF;
    BlendRenderData d = BlendRenderSetup(kBlendForegroundToBackground, kGradientLinear, 0, kRepeatNone, 0, 0, 100, 0);
    RgbaColor c {};
    for (const auto& [x, expected] : { std::pair { 50.0, 0.5 }, std::pair { -20.0, 0.0 }, std::pair { 0.0, 0.0 },
             std::pair { 100.0, 1.0 }, std::pair { 130.0, 1.0 }, std::pair { 25.0, 0.25 } }) {
        // The axis is horizontal, so y = 7 must not matter. Points before the start or past the
        // end hold the end colours: -20 gives 0 and 130 gives 1.
        BlendRenderPixel(x, 7, &c, &d);
        EXPECT_DOUBLE_EQ(c.r, expected) << x;
        EXPECT_DOUBLE_EQ(c.a, 1.0) << x;
    }
    // Offset 50: colour 1 up to half the distance, then the blend over the second half.
    d = BlendRenderSetup(kBlendForegroundToBackground, kGradientLinear, 50, kRepeatNone, 0, 0, 100, 0);
    // At x = 75 the point is a quarter of the distance past the offset, out of the remaining half:
    // (0.75 - 0.5) / 0.5 = 0.5.
    for (const auto& [x, expected] :
        { std::pair { 30.0, 0.0 }, std::pair { 50.0, 0.0 }, std::pair { 75.0, 0.5 }, std::pair { 100.0, 1.0 } }) {
        BlendRenderPixel(x, 0, &c, &d);
        EXPECT_DOUBLE_EQ(c.g, expected) << x;
    }
    // Offset 100 jumps from colour 1 to colour 2 at the end point.
    d = BlendRenderSetup(kBlendForegroundToBackground, kGradientLinear, 100, kRepeatNone, 0, 0, 100, 0);
    // No distance is left for a blend, so 0.99 of the way is still exactly colour 1.
    BlendRenderPixel(99, 0, &c, &d);
    EXPECT_EQ(c.b, 0.0);
    BlendRenderPixel(100, 0, &c, &d);
    EXPECT_EQ(c.b, 1.0);
    // "reverse" swaps the colours.
    platform::WriteProfileInt("blend", "reverse", 1);
    // Set up afresh after the profile write; the start point now shows the white background.
    d = BlendRenderSetup(kBlendForegroundToBackground, kGradientLinear, 0, kRepeatNone, 0, 0, 100, 0);
    BlendRenderPixel(0, 0, &c, &d);
    EXPECT_EQ(c.r, 1.0);
}

TEST_F(BlendTest, ShapesRepeatsAndColourModesMatchNumpy)
{
    constexpr int kW = 48, kH = 32;
    // The cases pair each shape with off-centre starts, slanted axes, half-pixel points and ends
    // outside the region. Colours with three different channels also expose swapped bytes, which
    // black and white cannot.
    const GradientCase cases[] = {
        { "linear", kGradientLinear, kRepeatNone, 0, 0, 0, 100, 0, 0x000000, 0xFFFFFF, kBlendForegroundToBackground },
        { "linear offset", kGradientLinear, kRepeatNone, 50, 3, 5, 40, 20, 0xC81E5A, 0x0AFA3C,
            kBlendForegroundToBackground },
        { "bi-linear", kGradientBilinear, kRepeatNone, 10, 24, 16, 36, 10, 0xC81E5A, 0x0AFA3C,
            kBlendForegroundToBackground },
        { "radial sawtooth", kGradientRadial, kRepeatSawtooth, 0, 20, 12, 27, 12, 0x000000, 0xFFFFFF,
            kBlendForegroundToBackground },
        { "radial triangular", kGradientRadial, kRepeatTriangular, 0, 20, 12, 27, 12, 0x102030, 0xF0E0D0,
            kBlendForegroundToBackground },
        { "linear sawtooth beyond the end", kGradientLinear, kRepeatSawtooth, 0, 5, 0, 20, 3, 0x000000, 0xFFFFFF,
            kBlendForegroundToBackground },
        { "square", kGradientSquare, kRepeatNone, 20, 20.5, 13.5, 35, 20, 0x336699, 0xFFCC00,
            kBlendForegroundToBackground },
        { "conical symmetric", kGradientConicalSymmetric, kRepeatNone, 0, 24, 16, 40, 30, 0x000000, 0xFFFFFF,
            kBlendForegroundToBackground },
        { "conical symmetric offset", kGradientConicalSymmetric, kRepeatNone, 20, 24, 16, 10, 3, 0x000000, 0xFFFFFF,
            kBlendForegroundToBackground },
        { "conical asymmetric", kGradientConicalAsymmetric, kRepeatTriangular, 5, 24, 16, 40, 30, 0x000000, 0xFFFFFF,
            kBlendForegroundToBackground },
        { "spiral clockwise", kGradientSpiralClockwise, kRepeatNone, 0, 24, 16, 34, 16, 0x000000, 0xFFFFFF,
            kBlendForegroundToBackground },
        { "spiral anticlockwise", kGradientSpiralAnticlockwise, kRepeatNone, 0, 24, 16, 24, 6, 0x000000, 0xFFFFFF,
            kBlendForegroundToBackground },
        { "to transparent", kGradientLinear, kRepeatNone, 0, 0, 0, 47, 0, 0xC81E5A, 0x0AFA3C,
            kBlendForegroundToTransparent },
    };
    // Tolerance 0: the truncation to bytes must agree as well as the geometry.
    expectLikeNumpy(cases, kW, kH, 0);
}

TEST_F(BlendTest, HsvModeMatchesColorsysWithBlackForeground)
{
    constexpr int kW = 40, kH = 6;
    // Black (the editor's starting foreground) has no hue and no saturation: the gradient runs
    // from it by value alone.
    const GradientCase cases[] = {
        { "black to red", kGradientLinear, kRepeatNone, 0, 0, 0, 39, 0, 0x000000, 0xFF0000,
            kBlendForegroundToBackgroundHsv },
        { "black to white", kGradientLinear, kRepeatNone, 0, 0, 0, 39, 0, 0x000000, 0xFFFFFF,
            kBlendForegroundToBackgroundHsv },
        { "orange to blue", kGradientLinear, kRepeatNone, 0, 0, 0, 39, 5, 0xFF8000, 0x2040C0,
            kBlendForegroundToBackgroundHsv },
        { "green to magenta", kGradientRadial, kRepeatTriangular, 0, 3, 3, 12, 3, 0x20E040, 0xC010B0,
            kBlendForegroundToBackgroundHsv },
    };
    // One step of slack, since the trip through HSV and back may land on either side of a byte
    // boundary.
    expectLikeNumpy(cases, kW, kH, 1);
    double h = 0, s = 0, v = 0;
    // Converts in place: red, green and blue go in through the same variables that return hue,
    // saturation and value. For black the largest channel is 0, so a plain saturation quotient
    // would be 0 / 0, and a NaN would fail these comparisons.
    RgbToHsvDouble(&h, &s, &v);
    EXPECT_EQ(h, 0.0);
    EXPECT_EQ(s, 0.0);
    EXPECT_EQ(v, 0.0);
}

TEST_F(BlendTest, ShapeburstTypesFollowTheEnginesDistanceMap)
{
    constexpr int kW = 40, kH = 30;
    CDibImage image;
    image.Create(kW, kH, 24);
    image.CreateAlpha(0);
    std::vector<std::uint8_t> shape(kW * kH, 0);
    // A disc of radius 12 around (18, 14) joined with an overlapping rectangle, x 26 to 36 and y 4
    // to 25, so the distances are not those of a single simple shape.
    for (int y = 0; y < kH; ++y)
        for (int x = 0; x < kW; ++x)
            if ((x - 18) * (x - 18) + (y - 14) * (y - 14) <= 144 || (x > 25 && x < 37 && y > 3 && y < 26)) {
                // The image's alpha and the mask must describe the same shape: the fill works from
                // the first, the expected map from the second.
                image.SetAlpha(x, y, 255);
                shape[y * kW + x] = 255;
            }
    // The engine's own map, divided by its largest value.
    std::vector<float> map(kW * kH, 0.0f);
    PixelRegion maskArea, distance;
    PixelRegionInitBuffer(&maskArea, shape.data(), 0, 0, kW, kH, 1, false);
    // The floats are handed over as raw bytes, four to a pixel, so the pixel size here must stay
    // the size of a float.
    PixelRegionInitBuffer(&distance, reinterpret_cast<std::uint8_t*>(map.data()), 0, 0, kW, kH, 4, true);
    const float largest = ShapeburstRegion(&maskArea, &distance);
    // The largest distance is the divisor for every expected value below.
    ASSERT_GT(largest, 0.0f);
    GetEngineSettings().foregroundColor = 0x000000;
    GetEngineSettings().backgroundColor = 0xFFFFFF;
    struct Case {
        int type;
        // Maps the normalised distance m, 0 at the outside and 1 at the deepest point, to the
        // share of colour 2.
        double (*f)(double m);
    };
    // All three start at 1 for m = 0 and fall to 0 at m = 1, differing in between: m = 0.5 gives
    // bytes 127, 74 and 180 in this order.
    for (const Case& c : { Case { kGradientShapeburstAngular, [](double m) { return 1.0 - m; } },
             Case { kGradientShapeburstSpherical, [](double m) { return 1.0 - std::sin(m * std::numbers::pi / 2.0); } },
             Case { kGradientShapeburstDimpled, [](double m) { return std::cos(m * std::numbers::pi / 2.0); } } }) {
        pixeltest::Planes planes(kW, kH, 3, true);
        PixelRegion region = planes.region();
        ASSERT_TRUE(BlendFillRegion(&image, nullptr, &region, kW, kH, kBlendForegroundToBackground, c.type, 0,
            kRepeatNone, 0, 3, 0.2, 5, 5, 30, 5));
        int inside = 0;
        for (int y = 0; y < kH; ++y)
            for (int x = 0; x < kW; ++x) {
                const double m = map[y * kW + x] / largest;
                // The cast truncates, and the comparison is exact, so rounding here would break
                // it.
                const int expected = static_cast<int>(255.0 * std::clamp(c.f(m), 0.0, 1.0));
                // The gradient is grey, so one colour byte stands for all three.
                ASSERT_EQ(planes.px(x, y)[1], expected) << c.type << " at " << x << "," << y;
                // Counts pixels deeper than half the largest distance, to show that the comparison
                // covered the interior as well as the flat outside.
                inside += m > 0.5;
            }
        EXPECT_GT(inside, 0);
    }
}

namespace {

// Shared by the render and put callbacks below: one counts samples, the other charges them to
// pixels. Both must therefore reach the same object.
struct CountingArea {
    int width = 0;
    long long samples = 0;
    std::vector<long long> perPixel;
    long long lastTotal = 0;
    double edge = 1e9; // colour 1 from this x on
};

// Ignores y, so the edge is a vertical line; with the default edge, far right of the areas sampled
// here, the picture is uniform.
void countingRender(double x, double, RgbaColor* out, void* data)
{
    auto* area = static_cast<CountingArea*>(data);
    ++area->samples;
    const double v = x >= area->edge ? 1.0 : 0.0;
    *out = RgbaColor { v, v, v, 1.0 };
}

void countingPut(int, int, const RgbaColor*, void* data)
{
    auto* area = static_cast<CountingArea*>(data);
    // The samples taken since the previous pixel was put are this pixel's cost. That holds because
    // a pixel is put after its own samples and before those of the next.
    area->perPixel.push_back(area->samples - area->lastTotal);
    area->lastTotal = area->samples;
}

} // namespace

TEST_F(BlendTest, SupersamplingTakesEachSampleOnceAndSubdividesOnlyAtEdges)
{
    // A uniform area: the first pixel takes its four corners, the rest of the first row and the
    // first pixel of every later row two, every other pixel one.
    CountingArea uniform;
    // The bounds are inclusive: 0 to 4 by 0 to 2 is 15 pixels, whose shared corners form a grid of
    // 6 by 4 points.
    const long long total
        = AdaptiveSupersampleArea(0, 0, 4, 2, 3, 0.2, countingRender, &uniform, countingPut, &uniform);
    EXPECT_EQ(total, 6 * 4);
    EXPECT_EQ(uniform.samples, total);
    // Row by row: the first costs 4 + 4 * 2 = 12, the two later ones 2 + 4 * 1 = 6 each, together
    // the 24 grid points.
    const std::vector<long long> expected = { 4, 2, 2, 2, 2, 2, 1, 1, 1, 1, 2, 1, 1, 1, 1 };
    EXPECT_EQ(uniform.perPixel, expected);

    // An edge inside the third pixel of a row subdivides that pixel (and only pixels whose
    // corners straddle it); its colour is the covered share.
    CountingArea edged;
    edged.edge = 2.2;
    std::vector<RgbaColor> colours;
    // The put callback gets a single data pointer, so the counter and the colour list travel
    // together. The render callback still gets the counter directly.
    struct Both {
        CountingArea* area;
        std::vector<RgbaColor>* colours;
    } both { &edged, &colours };
    const long long taken = AdaptiveSupersampleArea(
        0, 0, 4, 0, 3, 0.2, countingRender, &edged,
        [](int x, int y, const RgbaColor* c, void* data) {
            auto* b = static_cast<Both*>(data);
            b->colours->push_back(*c);
            countingPut(x, y, c, b->area);
        },
        &both);
    ASSERT_EQ(colours.size(), 5u);
    EXPECT_EQ(colours[0].r, 0.0);
    EXPECT_EQ(colours[4].r, 1.0);
    // Pixels are centred on their coordinates, so this one spans 1.5 to 2.5 and the edge at 2.2
    // leaves 0.3 of it covered. The bounds allow for the limited subdivision depth.
    EXPECT_GT(colours[2].r, 0.2);
    EXPECT_LT(colours[2].r, 0.4);
    // Two samples are the plain cost of a first-row pixel after the first, so more than two proves
    // a subdivision, and exactly two in the last pixel proves there was none.
    EXPECT_GT(edged.perPixel[2], 2);
    EXPECT_EQ(edged.perPixel[4], 2);
    EXPECT_GT(taken, 10);
    // The first column lies past the last, so the area is empty and takes no samples.
    EXPECT_EQ(AdaptiveSupersampleArea(3, 0, 2, 0, 3, 0.2, countingRender, &edged, countingPut, &edged), 0);

    // A smooth gradient looks the same supersampled, within a step.
    const GradientCase smooth { "smooth", kGradientLinear, kRepeatNone, 0, 0, 0, 60, 20, 0x000000, 0xFFFFFF,
        kBlendForegroundToBackground };
    const std::vector<int> plain = renderPlanes(smooth, 30, 10);
    const std::vector<int> sampled = renderPlanes(smooth, 30, 10, true);
    for (std::size_t i = 0; i < plain.size(); ++i)
        ASSERT_LE(std::abs(plain[i] - sampled[i]), 3) << i;
}

TEST_F(BlendTest, RepeatFunctions)
{
    struct Case {
        double factor, none, sawtooth, triangular;
    };
    // None clamps to 0 and 1, sawtooth keeps the fraction above the floor, and triangular runs
    // backwards in every second period. So 1.25 gives 1, 0.25 and 0.75, while -0.25 gives 0, 0.75
    // and 0.25.
    for (const Case& c : { Case { 0.25, 0.25, 0.25, 0.25 }, Case { 1.25, 1.0, 0.25, 0.75 },
             Case { 2.25, 1.0, 0.25, 0.25 }, Case { -0.25, 0.0, 0.75, 0.25 }, Case { -1.25, 0.0, 0.75, 0.75 } }) {
        EXPECT_DOUBLE_EQ(RepeatNone(c.factor), c.none) << c.factor;
        EXPECT_DOUBLE_EQ(RepeatSawtooth(c.factor), c.sawtooth) << c.factor;
        EXPECT_DOUBLE_EQ(RepeatTriangular(c.factor), c.triangular) << c.factor;
    }
}

TEST_F(BlendTest, OptionsComeFromTheProfileAndResetKeepsOffsetAndSupersampling)
{
    // A reference to the options that loading and resetting change, so the checks below see each
    // new state without fetching it again.
    BlendOptions& options = BlendOptionsNew();
    options.gradientType = kGradientLinear;
    BlendOptionsLoad();
    EXPECT_STREQ(options.title, "Blend Tool");
    EXPECT_EQ(options.offset, 0.0);
    EXPECT_EQ(options.gradientType, kGradientLinear);
    EXPECT_EQ(options.supersample, 0);
    EXPECT_EQ(options.maxDepth, 3);
    EXPECT_EQ(options.threshold, 0.2);
    EXPECT_EQ(options.blendMode, kBlendForegroundToBackground);
    EXPECT_EQ(options.repeat, kRepeatNone);
    EXPECT_EQ(BlendOpacity(), 100);
    EXPECT_EQ(BlendPaintMode(), 0);

    struct Case {
        int stored, type;
    };
    // Stored numbers outside the known range, here 9 and -1, load as the spherical shapeburst.
    for (const Case& c : { Case { 4, kGradientConicalSymmetric }, Case { 5, kGradientShapeburstAngular },
             Case { 6, kGradientShapeburstSpherical }, Case { 9, kGradientShapeburstSpherical },
             Case { -1, kGradientShapeburstSpherical }, Case { 2, kGradientRadial } }) {
        platform::WriteProfileInt("blend", "gradient type", c.stored);
        BlendOptionsLoad();
        EXPECT_EQ(options.gradientType, c.type) << c.stored;
    }
    platform::WriteProfileInt("blend", "offset", 30);
    platform::WriteProfileInt("blend", "supersampling", 1);
    platform::WriteProfileInt("blend", "opacity", 60);
    platform::WriteProfileInt("blend", "paint mode", 3);
    // The stored values reach the options only through this load.
    BlendOptionsLoad();
    // Changed in memory only, to give the reset something to undo while the loaded offset and
    // supersampling stay.
    options.repeat = kRepeatTriangular;
    options.blendMode = kBlendForegroundToTransparent;
    options.reset();
    EXPECT_EQ(options.offset, 30.0);
    EXPECT_EQ(options.supersample, 1);
    EXPECT_EQ(options.repeat, kRepeatNone);
    EXPECT_EQ(options.blendMode, kBlendForegroundToBackground);
    EXPECT_EQ(BlendOpacity(), 60);
    EXPECT_EQ(BlendPaintMode(), kPaintMultiply);
}

TEST_F(BlendTest, CoincidingEndsDrawNothing)
{
    CDibImage image;
    image.Create(20, 10, 24);
    image.FillColor(platform::RGB(9, 99, 199));
    // One row of 20 pixels at three bytes each, copied so that it can be compared after both
    // calls.
    const std::vector<std::uint8_t> before(image.GetPixelAddress(0, 9), image.GetPixelAddress(0, 9) + 60);
    EXPECT_FALSE(Blend(&image, nullptr, 0, 0, kGradientLinear, 100, 0, 0, 0, 3, 0.2, 5, 5, 5, 5));
    // The second call has supersampling on, so the refusal is checked for both ways of filling.
    EXPECT_FALSE(Blend(&image, nullptr, 0, 0, kGradientConicalAsymmetric, 100, 0, 0, 1, 3, 0.2, 5, 5, 5, 5));
    EXPECT_EQ(std::vector<std::uint8_t>(image.GetPixelAddress(0, 9), image.GetPixelAddress(0, 9) + 60), before);
    // A direct fill with coinciding ends is colour 1 all over, never a division by zero.
    const GradientCase flat { "flat", kGradientRadial, kRepeatSawtooth, 0, 4, 4, 4, 4, 0x000000, 0xFFFFFF,
        kBlendForegroundToBackground };
    // Colour 1 is black and opaque, which leaves 0 for the colour bytes and 255 for alpha.
    for (int v : renderPlanes(flat, 6, 3))
        EXPECT_TRUE(v == 0 || v == 255);
}

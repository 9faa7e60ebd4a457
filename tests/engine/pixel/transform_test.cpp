// The projective resampler against an independent numpy mapping and ImageMagick's distort, the
// exact paths of quarter turns and flips, masks, clipping, refused transforms and the square-to-quad
// matrix.
#include "engine/core/DibImage.h"
#include "engine/core/EngineSettings.h"
#include "engine/pixel/regions.h"
#include "engine/pixel/scale.h"
#include "engine/pixel/tools.h"
#include "engine/pixel/transform.h"
#include "tests/engine/core/fixtures.h"
#include "tests/engine/pixel/adjust_reference.h"
#include "tests/engine/pixel/engine_image_util.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <memory>
#include <numbers>
#include <string>
#include <vector>

namespace {

using namespace engine;

// Tests TransformResample together with the matrix and block-reading helpers around it. Most tests
// wrap a small picture in a TransformBuffer that gives its place in the layer, build a Matrix3
// from AboutCentre, Perspective or literal numbers, and compare the result's rectangle and bytes
// with a numpy script, ImageMagick or values worked out by hand. Results are held in Buffer, which
// frees them with TransformBufferFree. The interpolation mode and background colour are global, so
// tests set them through a Settings object that restores them. Tests that need an outside program
// skip themselves when it is missing.
struct BufferDeleter {
    void operator()(TransformBuffer* b) const { TransformBufferFree(b); }
};
using Buffer = std::unique_ptr<TransformBuffer, BufferDeleter>;

// The reference picture: colour byte c of (x, y) is (7x + 13y + 50c) mod 256, alpha (37x + 11y) mod 256.
TransformBuffer Source(CDibImage* image, int x, int y)
{
    // The buffer only points at the caller's image, so the image must outlive it. It is a plain
    // value and must not be given to a Buffer, whose deleter is for results.
    return TransformBuffer { x, y, image->width, image->height, image };
}

std::unique_ptr<CDibImage> Picture(int w, int h)
{
    // Byte 1 of pixel (2, 1) is 14 + 13 + 50 = 77. The wrap at 256 puts hard jumps into the
    // picture, where a slightly wrong sampling position shows clearly.
    return pixeltest::MakeImage(w, h, [](int x, int y, int c) { return (7 * x + 13 * y + 50 * c) % 256; }, true);
}

// The four bytes (b, g, r, a) of a result pixel; a grey result gives its value four times.
std::vector<int> PixelOf(const TransformBuffer& b, int x, int y)
{
    const std::uint8_t* p = b.image->GetPixelAddress(x, y);
    // Grey images have one byte per pixel, so this case must be taken before the colour bytes are
    // read.
    if (b.image->bitsPerPixel == 8)
        return { p[0], p[0], p[0], p[0] };
    // Alpha lies in a separate plane with width bytes to a row and no padding; an image without
    // one counts as opaque.
    return { p[0], p[1], p[2], b.image->alpha ? b.image->alpha[y * b.image->width + x] : 255 };
}

// Saves both globals in the initialiser list, before the body overwrites them, and restores them
// in the destructor. That also covers a test that returns early through a failed ASSERT or a skip.
struct Settings {
    Settings(int interpolation, platform::COLORREF background)
        : savedInterpolation(ScaleInterpolation)
        , savedBackground(GetEngineSettings().backgroundColor)
    {
        ScaleInterpolation = interpolation;
        GetEngineSettings().backgroundColor = background;
    }
    ~Settings()
    {
        ScaleInterpolation = savedInterpolation;
        GetEngineSettings().backgroundColor = savedBackground;
    }
    int savedInterpolation;
    platform::COLORREF savedBackground;
};

// Each step acts after the ones before it: the centre moves to the origin, scaling and rotation
// happen there, and the centre moves back, so it stays fixed. With cx = 12 and sx = 1.7, x = 22
// becomes 10, then 17, then 29.
Matrix3 AboutCentre(double cx, double cy, double angle, double sx, double sy)
{
    Matrix3 m;
    Matrix3Identity(&m);
    Matrix3Translate(&m, -cx, -cy);
    Matrix3Scale(&m, sx, sy);
    Matrix3Rotate(&m, angle);
    Matrix3Translate(&m, cx, cy);
    return m;
}

Matrix3 Perspective(int x, int y, int w, int h, const Vector2 quad[4])
{
    // Source rectangle onto the unit square, then the square onto the quad.
    Matrix3 q, m;
    // The quad's corners are ordered top left, top right, bottom left, bottom right, matching the
    // unit square's (0, 0), (1, 0), (0, 1), (1, 1), and not going round the outline.
    EXPECT_TRUE(SquareToQuadMatrix(quad, &q));
    Matrix3Identity(&m);
    Matrix3Translate(&m, -x, -y);
    Matrix3Scale(&m, 1.0 / w, 1.0 / h);
    // The product is left in m, with q acting last. For x = 12 and w = 40, a source x of 32 is
    // first moved to 20, then scaled to 0.5, and only then sent into the quad.
    Matrix3Multiply(&q, &m);
    return m;
}

std::string MatrixArguments(const Matrix3& m)
{
    std::string out;
    char text[40];
    for (const auto& row : m.m)
        for (double v : row) {
            // Seventeen significant digits bring a double back exactly, so the script works with
            // the very same matrix. The leading space separates the number from the argument
            // before it.
            std::snprintf(text, sizeof text, " %.17g", v);
            out += text;
        }
    return out;
}

const Vector2 kQuad[4] = { { 14, 9 }, { 60, 16 }, { 6, 52 }, { 55, 44 } };

// Every sampling mode on four matrices against the numpy mapping of the same rules: the result's
// rectangle exactly, every byte within one level.
TEST(TransformResample, MatchesTheNumpyMapping)
{
    // The offset is not zero and the sides differ, so a lost offset or swapped axes would show up.
    constexpr int w = 40, h = 30, ox = 12, oy = 8;
    auto picture = Picture(w, h);
    const TransformBuffer source = Source(picture.get(), ox, oy);
    const struct {
        const char* name;
        Matrix3 m;
    } cases[] = {
        { "rotate 30", AboutCentre(ox + w / 2, oy + h / 2, 30 * std::numbers::pi / 180, 1, 1) },
        { "scale 1.7 x 0.6", AboutCentre(ox, oy, 0, 1.7, 0.6) },
        { "skew", Matrix3 { { { 1, 0.45, -3 }, { -0.2, 1, 2 }, { 0, 0, 1 } } } },
        { "perspective", Perspective(ox, oy, w, h, kQuad) },
    };
    const platform::COLORREF background = platform::RGB(200, 120, 40);
    for (const auto& c : cases)
        for (int mode : { kInterpolationNone, kInterpolationLinear, kInterpolationCubic }) {
            SCOPED_TRACE(std::string(c.name) + ", mode " + std::to_string(mode));
            // For the mode without interpolation the global stays at linear, and the false flag
            // passed to TransformResample asks for nearest sampling; the flag must win over the
            // global.
            Settings settings(mode == kInterpolationNone ? kInterpolationLinear : mode, background);
            const int referenceMode = mode == kInterpolationNone ? 0 : mode == kInterpolationLinear ? 1 : 2;
            // The script gets its mode as 0, 1 or 2, then size, offset and the nine matrix
            // numbers. The final 40 120 200 is the background in blue, green, red order, the order
            // in which PixelOf returns bytes.
            const auto lines = testsupport::PixelReference("transform_reference.py",
                "resample " + std::to_string(referenceMode) + " " + std::to_string(w) + " " + std::to_string(h) + " "
                    + std::to_string(ox) + " " + std::to_string(oy) + MatrixArguments(c.m) + " 40 120 200");
            if (lines.empty())
                GTEST_SKIP() << "python3 with numpy is not installed (scripts/deps installs it)";
            Buffer result(TransformResample(nullptr, picture.get(), &source, mode != kInterpolationNone, &c.m));
            ASSERT_TRUE(result);
            ASSERT_EQ(lines[0], (std::vector<int> { result->x, result->y, result->width, result->height }));
            ASSERT_EQ(lines.size(), std::size_t(result->width) * result->height + 1);
            int worst = 0, mismatched = 0;
            for (int y = 0; y < result->height; ++y)
                for (int x = 0; x < result->width; ++x) {
                    const auto ours = PixelOf(*result, x, y);
                    const auto& theirs = lines[1 + y * result->width + x];
                    for (int k = 0; k < 4; ++k) {
                        // Differences are gathered and judged once per case, so a wrong mapping
                        // gives one message with a count and not thousands.
                        const int d = std::abs(ours[k] - theirs[k]);
                        worst = std::max(worst, d);
                        mismatched += d > 1;
                    }
                }
            EXPECT_LE(worst, 1) << mismatched << " bytes differ by more than one level";
        }
}

// Quarter turns, flips and translations take source pixels whole, even with interpolation on: the
// bytes equal numpy's rot90 and flip of the picture.
TEST(TransformResample, QuarterTurnsAndFlipsCopyPixelsExactly)
{
    // Both sides are odd, but w / 2 and h / 2 are integer divisions, so the turns are about whole
    // coordinates: (5 + 11, 3 + 8) = (16, 11). Pixel centres then land on pixel centres. A pivot
    // such as (16.5, 11) would put them between pixels for a quarter turn.
    constexpr int w = 23, h = 17;
    auto picture = Picture(w, h);
    const TransformBuffer source = Source(picture.get(), 5, 3);
    Settings settings(kInterpolationCubic, platform::RGB(255, 255, 255));
    const struct {
        int turns, flip;
        // The angles are rounded multiples of pi, so such a matrix can hold tiny values in place
        // of zeros, and the exact path must still be taken.
        Matrix3 m;
    } cases[] = {
        { 1, 0, AboutCentre(5 + w / 2, 3 + h / 2, std::numbers::pi / 2, 1, 1) },
        { 2, 0, AboutCentre(5 + w / 2, 3 + h / 2, std::numbers::pi, 1, 1) },
        { 3, 0, AboutCentre(9, 11, -std::numbers::pi / 2, 1, 1) },
        { 0, 1, AboutCentre(7, 0, 0, -1, 1) },
        { 0, 2, AboutCentre(0, 4, 0, 1, -1) },
        { 0, 0, Matrix3 { { { 1, 0, 6 }, { 0, 1, -9 }, { 0, 0, 1 } } } },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE("turns " + std::to_string(c.turns) + ", flip " + std::to_string(c.flip));
        const auto lines = testsupport::PixelReference("transform_reference.py",
            "turn " + std::to_string(c.turns) + " " + std::to_string(c.flip) + " " + std::to_string(w) + " "
                + std::to_string(h));
        if (lines.empty())
            GTEST_SKIP() << "python3 with numpy is not installed (scripts/deps installs it)";
        Buffer result(TransformResample(nullptr, picture.get(), &source, true, &c.m));
        ASSERT_TRUE(result);
        // Only the size is compared, since the script is told neither the offset nor the pivot.
        ASSERT_EQ(lines[0], (std::vector<int> { result->width, result->height }));
        for (int y = 0; y < result->height; ++y)
            for (int x = 0; x < result->width; ++x)
                ASSERT_EQ(PixelOf(*result, x, y), lines[1 + y * result->width + x]) << "at " << x << ", " << y;
    }
}

// A rotation's corners are the background colour, transparent; an 8-bit mask keeps its rectangle
// and is 255 where nothing maps; with "clip" on a tool's transform keeps the layer's rectangle.
TEST(TransformResample, FillsOutsideAndKeepsRectanglesWhereAsked)
{
    Settings settings(kInterpolationLinear, platform::RGB(10, 20, 30));
    auto opaque = pixeltest::MakeImage(40, 30, [](int x, int y, int c) { return (x + y + c) * 3; }, true);
    // With every source alpha at 255, a lower alpha in the result can only come from outside the
    // picture.
    std::fill(opaque->alpha, opaque->alpha + 40 * 30, std::uint8_t(255));
    const TransformBuffer source = Source(opaque.get(), 0, 0);
    const Matrix3 rotate = AboutCentre(20, 15, 30 * std::numbers::pi / 180, 1, 1);
    Buffer turned(TransformResample(nullptr, opaque.get(), &source, true, &rotate));
    ASSERT_TRUE(turned);
    // A 40 x 30 picture turned by 30 degrees needs about 40 * 0.866 + 30 * 0.5 = 49.6 pixels of
    // width, so the result must have grown.
    EXPECT_GT(turned->width, 40);
    const int right = turned->width - 1, bottom = turned->height - 1;
    // The expected bytes are RGB(10, 20, 30) in blue, green, red order, followed by alpha 0.
    for (auto [x, y] : { std::pair { 0, 0 }, { right, 0 }, { 0, bottom }, { right, bottom } })
        EXPECT_EQ(PixelOf(*turned, x, y), (std::vector<int> { 30, 20, 10, 0 })) << x << ", " << y;
    EXPECT_EQ(PixelOf(*turned, turned->width / 2, turned->height / 2)[3], 255);

    CDibImage mask;
    ASSERT_TRUE(mask.CreateGray8(20, 10));
    // The mask is zero throughout, so a 255 in the result can only be the fill for places where
    // nothing maps.
    for (int y = 0; y < 10; ++y)
        std::fill_n(mask.GetPixelAddress(0, y), 20, std::uint8_t(0));
    const TransformBuffer maskSource = Source(&mask, 5, 7);
    const Matrix3 maskTurn = AboutCentre(15, 12, 30 * std::numbers::pi / 180, 1, 1);
    Buffer maskResult(TransformResample(nullptr, &mask, &maskSource, true, &maskTurn));
    ASSERT_TRUE(maskResult);
    EXPECT_EQ((std::vector<int> { maskResult->x, maskResult->y, maskResult->width, maskResult->height }),
        (std::vector<int> { 5, 7, 20, 10 }));
    EXPECT_EQ(maskResult->image->bitsPerPixel, 8);
    // Pixel (19, 0) lies at (9.5, -4.5) from the centre. Turned back by 30 degrees it comes from
    // about (6, -8.6), well beyond the half height of 5; (0, 9) is its mirror image. The other two
    // corners land only about half a pixel outside, where interpolation could mix in the mask's
    // zeros.
    EXPECT_EQ(maskResult->image->GetPixelAddress(19, 0)[0], 255);
    EXPECT_EQ(maskResult->image->GetPixelAddress(0, 9)[0], 255);
    EXPECT_EQ(maskResult->image->GetPixelAddress(10, 5)[0], 0);

    // The options are not passed to TransformResample: it depends on this record and on the active
    // tool, so both must be in place before the call.
    TransformOptions* options = TransformOptionsNew();
    options->clip = 1;
    ActiveToolNew(kToolRotate);
    const TransformBuffer placed = Source(opaque.get(), 3, 4);
    Buffer clipped(TransformResample(nullptr, opaque.get(), &placed, true, &rotate));
    // The tool and the clip switch are put back before the ASSERT, because a failing one returns
    // at once and would leave them set for later tests.
    ActiveToolFree();
    options->clip = 0;
    ASSERT_TRUE(clipped);
    EXPECT_EQ((std::vector<int> { clipped->x, clipped->y, clipped->width, clipped->height }),
        (std::vector<int> { 3, 4, 40, 30 }));
}

// A matrix without an inverse, a corner sent behind the viewer and results too large are refused
// before any result exists.
TEST(TransformResample, RefusesTransformsWithoutASoundResult)
{
    auto picture = Picture(16, 12);
    const TransformBuffer source = Source(picture.get(), 0, 0);
    // The singular matrix has determinant 1 * 4 - 2 * 2 = 0. At x = 16 the next one gives w = 1 -
    // 16 / 16 = 0, and at y = 12 the third gives w = 1 - 1.2 = -0.2. The 70000 wide result is only
    // 1.2 high, so its width alone must be enough to refuse it. The last is 16e-9 wide, less than
    // any pixel.
    const struct {
        const char* name;
        Matrix3 m;
    } cases[] = {
        { "singular", Matrix3 { { { 1, 2, 0 }, { 2, 4, 0 }, { 0, 0, 1 } } } },
        { "corner at w = 0", Matrix3 { { { 1, 0, 0 }, { 0, 1, 0 }, { -1.0 / 16, 0, 1 } } } },
        { "corner behind", Matrix3 { { { 1, 0, 0 }, { 0, 1, 0 }, { 0, -0.1, 1 } } } },
        { "100000 x 100000", AboutCentre(0, 0, 0, 100000.0 / 16, 100000.0 / 12) },
        { "70000 wide", AboutCentre(0, 0, 0, 70000.0 / 16, 0.1) },
        { "empty", AboutCentre(0, 0, 0, 1e-9, 1) },
    };
    Settings settings(kInterpolationLinear, platform::RGB(255, 255, 255));
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Buffer result(TransformResample(nullptr, picture.get(), &source, true, &c.m));
        // Refusal is a null result, for which the unique_ptr never calls its deleter.
        EXPECT_FALSE(result);
    }
}

// Away from the edges the linear resampler agrees with ImageMagick's bilinear distort (point
// filter, pixel centres mapped as here) within 2 levels, on an opaque picture.
TEST(TransformResample, AgreesWithImageMagickAwayFromTheEdges)
{
    const char* convert = enginetest::ConvertTool();
    if (!convert)
        GTEST_SKIP() << "ImageMagick's convert is not installed";
    constexpr int w = 64, h = 48;
    auto picture = pixeltest::MakeImage(w, h,
        [](int x, int y, int c) {
            // The waves stay between about 38 and 218, so no byte is clipped, and they change
            // slowly, so small differences in rounding positions stay within the tolerance.
            return int(128 + 90 * std::sin(x * 0.21 + c) * std::cos(y * 0.17 - c) + 0.5);
        },
        false);
    std::vector<std::uint8_t> rgb;
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            const std::uint8_t* p = picture->GetPixelAddress(x, y);
            // The picture stores blue, green, red while PPM wants red, green, blue.
            rgb.insert(rgb.end(), { p[2], p[1], p[0] });
        }
    // mkdtemp writes the final name over the X characters, so this must be a writable array.
    char folder[] = "/tmp/tess-transform-XXXXXX";
    ASSERT_TRUE(mkdtemp(folder));
    const std::string in = std::string(folder) + "/in.ppm", out = std::string(folder) + "/out.ppm";
    enginetest::WritePpm(in, w, h, rgb);

    const Vector2 quad[4] = { { 6, 4 }, { 58, 10 }, { 3, 44 }, { 61, 40 } };
    const struct {
        const char* name;
        Matrix3 m;
        // Must describe the same mapping as m. For the perspective case each source corner is
        // followed by its target, so 0,0 goes to 6,4 and 64,48 to 61,40, the first and last
        // corners of quad.
        std::string distort;
    } cases[] = {
        { "SRT 30", AboutCentre(32, 24, 30 * std::numbers::pi / 180, 1, 1), "SRT '32,24 1 30'" },
        { "SRT 1.7 x 0.6", AboutCentre(32, 24, 0, 1.7, 0.6), "SRT '32,24 1.7,0.6 0'" },
        { "Perspective", Perspective(0, 0, w, h, quad),
            "Perspective '0,0 6,4  64,0 58,10  0,48 3,44  64,48 61,40'" },
    };
    // Black matches the -virtual-pixel setting in the command, so both sides see the same
    // surroundings.
    Settings settings(kInterpolationLinear, platform::RGB(0, 0, 0));
    const TransformBuffer source = Source(picture.get(), 0, 0);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string command = std::string(convert) + " '" + in
            + "' -virtual-pixel black -filter point -interpolate bilinear -distort " + c.distort + " -depth 8 '" + out
            + "' 2>&1";
        enginetest::RunTool(command);
        int ow = 0, oh = 0;
        std::vector<std::uint8_t> theirs;
        ASSERT_TRUE(enginetest::ReadPpm(out, ow, oh, theirs)) << command;
        Buffer result(TransformResample(nullptr, picture.get(), &source, true, &c.m));
        ASSERT_TRUE(result);
        Matrix3 inverse;
        // The inverse leads from an output pixel back to its source point, which decides whether
        // that pixel is compared.
        Matrix3Invert(&c.m, &inverse);
        int compared = 0, worst = 0;
        for (int y = 0; y < oh; ++y)
            for (int x = 0; x < ow; ++x) {
                double sx, sy;
                Matrix3TransformPoint(&inverse, x + 0.5, y + 0.5, &sx, &sy);
                // The -distort output keeps the input's canvas, so x and y are layer coordinates,
                // while our result starts at its own x and y.
                const int rx = x - result->x, ry = y - result->y;
                // Points within 2 pixels of the source's edge are left out, as blending with the
                // surroundings may differ there. The range checks on rx and ry must pass before
                // PixelOf reads the result.
                if (sx < 2 || sy < 2 || sx > w - 2 || sy > h - 2 || rx < 0 || ry < 0 || rx >= result->width
                    || ry >= result->height)
                    continue;
                const auto ours = PixelOf(*result, rx, ry);
                for (int k = 0; k < 3; ++k)
                    worst = std::max(worst, std::abs(ours[2 - k] - theirs[(std::size_t(y) * ow + x) * 3 + k]));
                ++compared;
            }
        // Guards against passing with almost nothing compared: more than 64 * 48 / 3 = 1024 pixels
        // must have counted.
        EXPECT_GT(compared, w * h / 3);
        EXPECT_LE(worst, 2);
    }
    std::filesystem::remove_all(folder);
}

// The block reader gives the same bytes wherever the block lies, with the fill pixel off the image.
TEST(PixelSurround, ReadsBlocksOnAndOffTheImage)
{
    auto picture = Picture(6, 5);
    const std::uint8_t fill[4] = { 1, 2, 3, 4 };
    PixelSurround s;
    ASSERT_TRUE(PixelSurroundInit(&s, picture.get(), 4, 4, fill));
    // On the 6 x 5 picture, the 4 x 4 block at (1, 1) lies wholly inside, the one at (-2, 3)
    // crosses the left and bottom edges, and the one at (4, -1) crosses the right and top edges.
    for (auto [bx, by] : { std::pair { 1, 1 }, { -2, 3 }, { 4, -1 } }) {
        const std::uint8_t* block = PixelSurroundLock(&s, bx, by);
        // Four pixels of four bytes each make 16. This is checked after every lock, before the
        // loop below relies on it for addressing.
        ASSERT_EQ(PixelSurroundRowStride(&s), 16);
        for (int j = 0; j < 4; ++j)
            for (int i = 0; i < 4; ++i) {
                const int x = bx + i, y = by + j;
                const std::uint8_t* p = block + j * 16 + i * 4;
                std::vector<int> want { 1, 2, 3, 4 };
                if (x >= 0 && y >= 0 && x < 6 && y < 5) {
                    const std::uint8_t* c = picture->GetPixelAddress(x, y);
                    // The image keeps alpha in its own plane, but the block holds it as the fourth
                    // byte of each pixel.
                    want = { c[0], c[1], c[2], picture->alpha[y * 6 + x] };
                }
                EXPECT_EQ((std::vector<int> { p[0], p[1], p[2], p[3] }), want) << x << ", " << y;
            }
    }
    PixelSurroundFree(&s);
}

TEST(SquareToQuadMatrix, MapsTheUnitCornersOntoTheQuad)
{
    const struct {
        Vector2 quad[4];
        // The map is affine exactly when the quad is a parallelogram, that is when corners 0 and 3
        // add up to the same as corners 1 and 2. For the second quad both sums are (130, 50); for
        // the last, x gives 10 + 70 = 80 against 90 + 0 = 90.
        bool affine;
    } cases[] = {
        { { { 14, 9 }, { 60, 16 }, { 6, 52 }, { 55, 44 } }, false },
        { { { 0, 0 }, { 100, 0 }, { 30, 50 }, { 130, 50 } }, true }, // a parallelogram
        { { { 5, 5 }, { 25, 5 }, { 5, 15 }, { 25, 15 } }, true },
        { { { 10, 10 }, { 90, 0 }, { 0, 80 }, { 70, 60 } }, false },
    };
    const double unit[4][2] = { { 0, 0 }, { 1, 0 }, { 0, 1 }, { 1, 1 } };
    for (const auto& c : cases) {
        Matrix3 m;
        ASSERT_TRUE(SquareToQuadMatrix(c.quad, &m));
        for (int k = 0; k < 4; ++k) {
            double x, y;
            Matrix3TransformPoint(&m, unit[k][0], unit[k][1], &x, &y);
            EXPECT_NEAR(x, c.quad[k].x, 1e-9);
            EXPECT_NEAR(y, c.quad[k].y, 1e-9);
        }
        if (c.affine) {
            // Compared exactly and not within a tolerance: any rest in the bottom row would make
            // the divisor vary with position, so the map would no longer be affine.
            EXPECT_EQ(m.m[2][0], 0);
            EXPECT_EQ(m.m[2][1], 0);
        } else {
            // The sum of squares is nonzero if either perspective term is, so one of the two may
            // still be zero.
            EXPECT_NE(m.m[2][0] * m.m[2][0] + m.m[2][1] * m.m[2][1], 0);
        }
    }
}

// Three corners on one line fold the square flat: refused, the matrix left as it was.
TEST(SquareToQuadMatrix, RefusesThreeCornersOnALine)
{
    // The line runs through corners 0, 1, 2 in the first quad, 0, 1, 3 in the second and 0, 2, 3
    // in the third. In the last, corners 0 and 1 coincide, which puts them on a line with any
    // third corner.
    const Vector2 cases[][4] = {
        { { 0, 0 }, { 10, 0 }, { 20, 0 }, { 5, 9 } },
        { { 0, 0 }, { 10, 10 }, { 3, 7 }, { 20, 20 } },
        { { 0, 0 }, { 10, 0 }, { 0, 10 }, { 0, 20 } },
        { { 0, 0 }, { 0, 0 }, { 0, 10 }, { 10, 10 } },
    };
    for (const auto& quad : cases) {
        // The sevens mark the matrix, so a refusal that had already written part of its answer
        // would show in the first or last entry.
        Matrix3 m { { { 7, 7, 7 }, { 7, 7, 7 }, { 7, 7, 7 } } };
        EXPECT_FALSE(SquareToQuadMatrix(quad, &m));
        EXPECT_EQ(m.m[0][0], 7);
        EXPECT_EQ(m.m[2][2], 7);
    }
}

} // namespace

// Neighbourhood filters and the Sobel edge image of the engine image.
#include "engine/core/DibImage.h"
#include "engine/core/Services.h"
#include "fixtures.h"
#include "tests/engine/selection_document.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <functional>
#include <vector>

using namespace engine;
using enginetest::ConvertTool;
using enginetest::Dib24;
using enginetest::Greys;
using enginetest::Pattern;
using enginetest::SelectionDocument;
using Image = enginetest::TestImage;

namespace {

// A picture with gentle gradients and some texture, so edge magnitudes stay mostly unsaturated.
std::vector<std::uint8_t> Gentle(int w, int h)
{
    auto noise = Pattern(w, h, 4);
    std::vector<std::uint8_t> out;
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
            for (int c = 0; c < 3; ++c)
                out.push_back(static_cast<std::uint8_t>(
                    (x * (3 + c) + y * 2 + noise[(static_cast<std::size_t>(y) * w + x) * 3 + c] % 9) % 256));
    return out;
}

class NeighbourhoodTest : public enginetest::IsolatedTest {
protected:
    // ImageMagick's 16-bit result of an operation, as samples 0..65535; empty without it.
    std::vector<int> Magick16(int w, int h, const std::vector<std::uint8_t>& rgb, const std::string& operation)
    {
        if (!ConvertTool())
            return {};
        enginetest::WritePpm(path("in.ppm"), w, h, rgb);
        enginetest::RunTool(std::string(ConvertTool()) + " " + path("in.ppm") + " " + operation + " -depth 16 "
            + path("out.ppm"));
        std::vector<int> out;
        FILE* f = std::fopen(path("out.ppm").c_str(), "rb");
        int rw = 0, rh = 0, max = 0;
        if (f && std::fscanf(f, "P6 %d %d %d", &rw, &rh, &max) == 3 && rw == w && rh == h && max == 65535) {
            std::fgetc(f);
            for (int i = 0; i < w * h * 3; ++i) {
                int hi = std::fgetc(f), lo = std::fgetc(f);
                out.push_back(hi * 256 + lo);
            }
        }
        if (f)
            std::fclose(f);
        if (out.size() != static_cast<std::size_t>(w) * h * 3) {
            ADD_FAILURE() << "convert failed: " << operation;
            out.clear();
        }
        return out;
    }
};

TEST_F(NeighbourhoodTest, MedianMatchesImageMagickInside)
{
    // Inside the picture both take the plain window median; at the edges this filter moves
    // its window inward while ImageMagick repeats edge pixels, so only the inside is compared.
    const int w = 23, h = 17;
    auto rgb = Pattern(w, h, 8);
    for (unsigned n : { 2u, 4u }) {
        Image image(w, h, rgb);
        ASSERT_EQ(image.dib.MedianFilter(n), 1);
        int side = static_cast<int>(n) + 1;
        auto reference = Magick16(w, h, rgb, "-statistic Median " + std::to_string(side) + "x" + std::to_string(side));
        if (reference.empty())
            GTEST_SKIP() << "ImageMagick is not installed";
        auto out = image.rgb();
        int half = side / 2;
        for (int y = half; y < h - half; ++y)
            for (int x = half; x < w - half; ++x)
                for (int c = 0; c < 3; ++c) {
                    std::size_t i = (static_cast<std::size_t>(y) * w + x) * 3 + c;
                    ASSERT_EQ(out[i] * 257, reference[i]) << "n " << n << " at " << x << "," << y;
                }
    }
}

TEST_F(NeighbourhoodTest, SmoothEliminatesPeaks)
{
    // A 3x3 picture with n = 2 is one window for every pixel: each gets the window's answer.
    struct Case {
        const char* name;
        std::vector<int> levels;
        int expected;
    };
    const std::vector<Case> cases = {
        { "uniform", { 7, 7, 7, 7, 7, 7, 7, 7, 7 }, 7 },
        { "median at the minimum: next larger", { 3, 3, 3, 3, 3, 9, 8, 9, 9 }, 8 },
        { "median at the maximum: next smaller", { 9, 9, 9, 9, 9, 1, 2, 2, 5 }, 5 },
        { "only the top differs", { 4, 4, 4, 4, 4, 4, 4, 4, 6 }, 6 },
        { "plain median", { 1, 2, 3, 4, 5, 6, 7, 8, 9 }, 5 },
    };
    for (const auto& c : cases) {
        Image image(3, 3, Greys(c.levels));
        ASSERT_EQ(image.dib.Smooth(2), 1) << c.name;
        EXPECT_EQ(image.rgb(), std::vector<std::uint8_t>(27, static_cast<std::uint8_t>(c.expected))) << c.name;
    }
}

TEST_F(NeighbourhoodTest, WindowFiltersTreatAlpha)
{
    auto make = [](bool locked) {
        auto image = std::make_unique<Image>(3, 3, std::uint8_t { 50 });
        image->dib.CreateAlpha(255);
        image->dib.SetAlpha(0, 0, 0);
        image->dib.alphaLocked = locked ? 1 : 0;
        return image;
    };
    auto median = make(false), locked = make(true), smooth = make(true);
    ASSERT_EQ(median->dib.MedianFilter(2), 1);
    EXPECT_EQ(median->dib.GetAlpha(0, 0), 255);
    ASSERT_EQ(locked->dib.MedianFilter(2), 1);
    EXPECT_EQ(locked->dib.GetAlpha(0, 0), 0);
    // Smooth filters alpha whenever there is some, by its own rule: the median is the top of
    // the window and nothing between differs from it, so the bottom value is taken.
    ASSERT_EQ(smooth->dib.Smooth(2), 1);
    EXPECT_EQ(smooth->dib.GetAlpha(2, 2), 0);
}

TEST_F(NeighbourhoodTest, ReduceNoise)
{
    // Too narrow: unchanged.
    auto rgb = Pattern(4, 6);
    Image narrow(4, 6, rgb);
    EXPECT_EQ(narrow.dib.ReduceNoise(), 1);
    EXPECT_EQ(narrow.rgb(), rgb);

    // A centre of 100 among 104s: (80*100 + 364*104 + 444/2 - 1) / 444 = 103. A far colour
    // takes no part, and the two outer columns on each side never change.
    std::vector<int> levels(7 * 7, 104);
    levels[3 * 7 + 3] = 100;
    levels[0 * 7 + 1] = 250;
    levels[3 * 7 + 1] = 10;
    Image image(7, 7, Greys(levels));
    ASSERT_EQ(image.dib.ReduceNoise(), 1);
    EXPECT_EQ(image.red(3, 3), 103);
    EXPECT_EQ(image.red(1, 3), 10);
    EXPECT_EQ(image.red(1, 0), 250);
    // Row 0 takes the result computed for the window of rows 0..4, centred on row 2.
    EXPECT_EQ(image.red(2, 0), image.red(2, 2));
    EXPECT_EQ(image.red(4, 4), 104);
}

TEST_F(NeighbourhoodTest, DespeckleLowersASpeckAndKeepsFlatAreas)
{
    // Each direction's two lowering passes take at most 2 off a peak: 4 directions, 16 levels.
    std::vector<int> levels(9 * 9, 100);
    levels[4 * 9 + 4] = 250;
    Image image(9, 9, Greys(levels));
    ASSERT_EQ(image.dib.Despeckle(), 1);
    EXPECT_EQ(image.red(4, 4), 234);

    // Flat areas away from the picture's (zero) surround keep their level.
    Image flat(12, 12, std::uint8_t { 100 });
    ASSERT_EQ(flat.dib.Despeckle(), 1);
    for (int y = 3; y < 9; ++y)
        for (int x = 3; x < 9; ++x)
            EXPECT_EQ(flat.red(x, y), 100) << x << "," << y;
    EXPECT_LT(flat.red(0, 0), 100);
}

TEST_F(NeighbourhoodTest, OilPaint)
{
    auto rgb = Pattern(9, 9, 3);
    Image copy(9, 9, rgb);
    ASSERT_EQ(copy.dib.OilPaint(0), 1);
    EXPECT_EQ(copy.rgb(), rgb);
    EXPECT_EQ(copy.dib.OilPaint(-1), 0);

    // Radius 2: the top 2 and the bottom 3 rows, and the 2 columns on each side, stay.
    Image image(9, 9, rgb);
    ASSERT_EQ(image.dib.OilPaint(2), 1);
    auto out = image.rgb();
    for (int y = 0; y < 9; ++y)
        for (int x = 0; x < 9; ++x) {
            bool kept = y < 2 || y > 5 || x < 2 || x > 6;
            std::size_t i = (static_cast<std::size_t>(y) * 9 + x) * 3;
            if (kept) {
                EXPECT_TRUE(std::equal(out.begin() + i, out.begin() + i + 3, rgb.begin() + i)) << x << "," << y;
            }
        }

    // Radius 1 visits (x-1, y-1), (x-1, y+1) and the centre row: the most frequent luma wins,
    // the last pixel to raise the count gives the colour.
    Image small(3, 4, Greys({ 60, 0, 0, 90, 30, 60, 60, 0, 0, 0, 0, 0 }));
    ASSERT_EQ(small.dib.OilPaint(1), 1);
    EXPECT_EQ(small.red(1, 1), 60);
}

TEST_F(NeighbourhoodTest, Emboss3DShadesFlatAreasWithTheElevation)
{
    Image flat(5, 4, Greys(std::vector<int>(20, 200)));
    ASSERT_EQ(flat.dib.Emboss3D(0, 45, 30, 20), 1);
    EXPECT_EQ(flat.rgb(), std::vector<std::uint8_t>(60, 127)); // sin 30 degrees * 255
    Image coloured(5, 4, Greys(std::vector<int>(20, 200)));
    ASSERT_EQ(coloured.dib.Emboss3D(1, 45, 30, 20), 1);
    EXPECT_EQ(coloured.rgb(), std::vector<std::uint8_t>(60, 99)); // 127.5 * 200 / 256

    // A step lit from its bright side is brighter than one lit from its dark side.
    std::vector<int> levels;
    for (int y = 0; y < 4; ++y)
        for (int x = 0; x < 6; ++x)
            levels.push_back(x < 3 ? 40 : 160);
    Image fromLeft(6, 4, Greys(levels)), fromRight(6, 4, Greys(levels));
    ASSERT_EQ(fromLeft.dib.Emboss3D(0, 0, 30, 20), 1);
    ASSERT_EQ(fromRight.dib.Emboss3D(0, 180, 30, 20), 1);
    EXPECT_NE(fromLeft.red(2, 1), fromRight.red(2, 1));
}

TEST_F(NeighbourhoodTest, SobelEdgeRoundsItsMagnitudeAndHandlesEachBorderMode)
{
    for (unsigned v : { 0u, 1u, 2u, 3u, 12u, 13u, 2080800u })
        EXPECT_EQ(RoundedSqrt(v), static_cast<unsigned>(std::lround(std::sqrt(static_cast<double>(v))))) << v;

    // Flat: 0. A ramp of step s has gradient 8 s; with divisor 2 the byte is 5 times the
    // magnitude, saturating from 51 on.
    struct Case {
        int step;
        int borderMode;
        int inside;
        int leftColumn;
    };
    const std::vector<Case> cases = {
        { 0, 1, 0, 0 },
        { 6, 1, 240, 120 }, // the nearest edge pixel repeats: half the gradient
        { 7, 1, 255, 140 },
        { 6, 0, 240, 255 }, // wrapped: the far bright side is the left neighbour
        { 6, 2, 240, 255 }, // zero bytes outside: a steep rise from black
    };
    for (const auto& c : cases) {
        std::vector<int> levels;
        for (int y = 0; y < 4; ++y)
            for (int x = 0; x < 6; ++x)
                levels.push_back(40 + x * c.step);
        Image image(6, 4, Greys(levels));
        DetectEdgesSobel(nullptr, &image.dib, 2.0, c.borderMode, 0);
        EXPECT_EQ(image.red(2, 1), c.inside) << c.step << " mode " << c.borderMode;
        EXPECT_EQ(image.red(0, 1), c.leftColumn) << c.step << " mode " << c.borderMode;
    }
}

TEST_F(NeighbourhoodTest, SobelMatchesImageMagickGradients)
{
    // ImageMagick gives Gx and Gy (scaled by 1/8 around a 50% bias, edge pixels repeated);
    // their magnitude times 5 is the byte for divisor 2. This filter rounds the magnitude
    // before scaling, so the two may differ by up to 2.5 levels plus the 16-bit steps.
    const int w = 19, h = 13;
    auto rgb = Gentle(w, h);
    auto gx = Magick16(w, h, rgb,
        "-virtual-pixel edge -define convolve:scale=0.125 -define convolve:bias=50% -morphology Correlate "
        "'3x3: -1,0,1 -2,0,2 -1,0,1'");
    auto gy = Magick16(w, h, rgb,
        "-virtual-pixel edge -define convolve:scale=0.125 -define convolve:bias=50% -morphology Correlate "
        "'3x3: -1,-2,-1 0,0,0 1,2,1'");
    if (gx.empty() || gy.empty())
        GTEST_SKIP() << "ImageMagick is not installed";
    Image image(w, h, rgb);
    DetectEdgesSobel(nullptr, &image.dib, 2.0, 1, 0);
    auto out = image.rgb();
    int unsaturated = 0;
    for (std::size_t i = 0; i < out.size(); ++i) {
        double x = (gx[i] - 32768) * 8.0 / 257, y = (gy[i] - 32768) * 8.0 / 257;
        double expected = std::min(255.0, std::sqrt(x * x + y * y) * 5);
        unsaturated += expected < 250;
        ASSERT_NEAR(out[i], expected, 3.0) << "byte " << i;
    }
    EXPECT_GT(unsaturated, static_cast<int>(out.size()) / 2);
}

TEST_F(NeighbourhoodTest, SobelOfTheSelectionOnly)
{
    SelectionDocument document;
    DocumentServices* previous = SetDocumentServices(&document);
    auto* doc = reinterpret_cast<CImageDoc*>(&document); // only passed through to the services
    std::vector<int> levels;
    for (int y = 0; y < 6; ++y)
        for (int x = 0; x < 8; ++x)
            levels.push_back(40 + x * 6);
    Image image(8, 6, Greys(levels));
    image.dib.document = doc;
    image.dib.offsetX = 10;
    image.dib.offsetY = 20;
    // In document coordinates; moved by the layer offset and clamped to the image.
    document.selection = { 12, 21, 15, 40 };
    DetectEdgesSobel(doc, &image.dib, 2.0, 1, 1);
    for (int y = 0; y < 6; ++y)
        for (int x = 0; x < 8; ++x) {
            bool inside = x >= 2 && x < 5 && y >= 1;
            EXPECT_EQ(image.red(x, y), inside ? 240 : 40 + x * 6) << x << "," << y;
        }
    ASSERT_EQ(document.invalidated.size(), 1u);
    EXPECT_EQ(document.invalidated[0].left, 12);
    EXPECT_EQ(document.invalidated[0].bottom, 26);
    SetDocumentServices(previous);
}

// A grey picture's edges are its grey lane's edges beside other colours, in every border mode:
// between grey rows one lane is worked for three. The mixed picture is grey on some rows only, so
// rows of both kinds roll through the window.
TEST_F(NeighbourhoodTest, SobelOfGreyRowsIsTheirLaneAmongColours)
{
    const int w = 23, h = 17;
    const auto gentle = Gentle(w, h);
    // `never` has the mixed picture's last two lanes and a first lane off by one on its grey
    // rows, so no row of it is grey.
    std::vector<std::uint8_t> grey, mixed, never;
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            const std::uint8_t level = gentle[(static_cast<std::size_t>(y) * w + x) * 3];
            const bool greyRow = y % 5 < 2;
            for (int c = 0; c < 3; ++c) {
                const std::uint8_t value
                    = c == 0 || greyRow ? level : gentle[(static_cast<std::size_t>(y) * w + x) * 3 + c];
                grey.push_back(level);
                mixed.push_back(value);
                never.push_back(c == 0 ? static_cast<std::uint8_t>(level ^ 1) : value);
            }
        }
    for (int borderMode : { 0, 1, 2 }) {
        Image greyImage(w, h, grey), mixedImage(w, h, mixed), neverImage(w, h, never);
        for (Image* each : { &greyImage, &mixedImage, &neverImage })
            DetectEdgesSobel(nullptr, &each->dib, 2.0, borderMode, 0);
        const auto greyOut = greyImage.rgb(), mixedOut = mixedImage.rgb(), neverOut = neverImage.rgb();
        bool sameFirst = true, sameOthers = true;
        for (std::size_t i = 0; i < greyOut.size(); ++i) {
            sameFirst = sameFirst && greyOut[i] == mixedOut[i / 3 * 3];
            sameOthers = sameOthers && (i % 3 == 0 || mixedOut[i] == neverOut[i]);
        }
        EXPECT_TRUE(sameFirst) << "mode " << borderMode;
        EXPECT_TRUE(sameOthers) << "mode " << borderMode;
    }
}

TEST_F(NeighbourhoodTest, SobelOfAFlatPictureWithOneDarkPixelAnywhere)
{
    // Flat grey rows are written as zeros over their flat middle: a dark pixel at any column, the
    // middle and both ends included, still gives its edge on every side of it.
    const int w = 21, h = 7, row = 3;
    for (int dark = -1; dark < w; ++dark) {
        std::vector<int> levels(static_cast<std::size_t>(w) * h, 200);
        if (dark >= 0)
            levels[static_cast<std::size_t>(row) * w + dark] = 90;
        Image image(w, h, Greys(levels));
        DetectEdgesSobel(nullptr, &image.dib, 2.0, 1, 0);
        auto at = [&](int x, int y) {
            return levels[static_cast<std::size_t>(std::clamp(y, 0, h - 1)) * w + std::clamp(x, 0, w - 1)];
        };
        std::vector<int> expected;
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < w; ++x) {
                const int gx = 2 * (at(x + 1, y) - at(x - 1, y)) + at(x + 1, y - 1) + at(x + 1, y + 1)
                    - at(x - 1, y - 1) - at(x - 1, y + 1);
                const int gy = 2 * (at(x, y + 1) - at(x, y - 1)) + at(x - 1, y + 1) + at(x + 1, y + 1)
                    - at(x - 1, y - 1) - at(x + 1, y - 1);
                expected.push_back(std::min(255, int(std::lround(std::sqrt(double(gx * gx + gy * gy)))) * 5));
            }
        EXPECT_EQ(image.rgb(), Greys(expected)) << "dark pixel at " << dark;
    }
}

TEST_F(NeighbourhoodTest, NarrowPicturesAndLargeWindowsStayInside)
{
    for (auto [w, h] : std::vector<std::pair<int, int>> { { 1, 1 }, { 1, 5 }, { 2, 5 }, { 5, 1 }, { 5, 2 } }) {
        auto rgb = Pattern(w, h);
        Image image(w, h, rgb);
        image.dib.CreateAlpha(200);
        EXPECT_EQ(image.dib.MedianFilter(9), 1);
        EXPECT_EQ(image.dib.Smooth(4000000000u), 1);
        EXPECT_EQ(image.dib.ReduceNoise(), 1);
        EXPECT_EQ(image.dib.Despeckle(), 1);
        EXPECT_EQ(image.dib.OilPaint(3), 1);
        EXPECT_EQ(image.dib.Emboss3D(1, 30, 45, 20), 1);
        for (int mode : { 0, 1, 2 })
            DetectEdgesSobel(nullptr, &image.dib, 1.0, mode, 0);
    }
    // A window larger than the picture is the whole picture.
    Image image(3, 2, Greys({ 1, 2, 3, 4, 5, 6 }));
    ASSERT_EQ(image.dib.MedianFilter(10), 1);
    EXPECT_EQ(image.rgb(), Greys(std::vector<int>(6, 4)));
}

} // namespace

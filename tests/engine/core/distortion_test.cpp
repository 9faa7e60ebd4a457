// Distortion, spread and motion filters of the engine image.
#include "engine/core/DibImage.h"
#include "engine/core/EngineSettings.h"
#include "fixtures.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <vector>

using namespace engine;
using enginetest::ConvertTool;
using enginetest::Dib24;
using enginetest::Greys;
using enginetest::Pattern;
using Image = enginetest::TestImage;

namespace {

using DistortionTest = enginetest::IsolatedTest;

TEST_F(DistortionTest, BilinearSamplingIsShiftedHalfAPixel)
{
    // 2x2 levels 0, 40 / 80, 120; fill 200.
    Image image(2, 2, Greys({ 0, 40, 80, 120 }));
    const std::uint8_t fill[3] = { 200, 200, 200 };
    struct Case {
        double x, y;
        int expected;
    };
    for (const Case& c : std::vector<Case> {
             { 0, 0, 60 }, // the average of all four
             { -0.5, -0.5, 0 }, // exactly on pixel (0, 0)
             { 1, 1, 180 }, // (120 + 3 * 200) / 4: three corners outside
             { -1, 0, 120 }, // p = -0.5: the left corners are fill
             { 1.5, 0, 200 }, // p = 2: outside
             { std::nan(""), 0, 200 },
         }) {
        std::uint8_t out[3];
        image.dib.SampleBilinear(c.x, c.y, fill, out);
        EXPECT_EQ(out[0], c.expected) << c.x << "," << c.y;
    }
    image.dib.CreateAlpha(255);
    image.dib.SetAlpha(0, 0, 55);
    EXPECT_EQ(image.dib.SampleAlphaBilinear(0, 0, 255), 205);
}

TEST_F(DistortionTest, TwirlWaveAndPinch)
{
    const int w = 12, h = 8;
    auto rgb = Pattern(w, h, 2);
    // Angle 0 twirls by 60 degrees; corners outside the circle on the longer side stay.
    Image zero(w, h, rgb), sixty(w, h, rgb);
    ASSERT_EQ(zero.dib.Twirl(0, 0), 1);
    ASSERT_EQ(sixty.dib.Twirl(60, 0), 1);
    EXPECT_EQ(zero.rgb(), sixty.rgb());
    EXPECT_NE(zero.rgb(), rgb);
    EXPECT_EQ(zero.red(0, 0), rgb[0]);
    EXPECT_EQ(zero.red(w - 1, h - 1), rgb[rgb.size() - 3]);

    // Amplitude 0: each pixel averages with its right and lower neighbours, the fill at the ends.
    Image wave(3, 2, Greys({ 0, 40, 80, 120, 160, 200 }));
    ASSERT_EQ(wave.dib.Wave(0, 10, platform::RGB(100, 100, 100)), 1);
    EXPECT_EQ(wave.rgb(), Greys({ 80, 120, 120, 120, 140, 125 }));
    EXPECT_EQ(wave.dib.Wave(5, 0, 0), 0);

    // Factors 100 and -10 are the same strength (1) in opposite senses.
    Image out(w, h, rgb), in(w, h, rgb);
    ASSERT_EQ(out.dib.Pinch(100, 0), 1);
    ASSERT_EQ(in.dib.Pinch(-10, 0), 1);
    EXPECT_NE(out.rgb(), in.rgb());
    EXPECT_EQ(out.red(0, 0), rgb[0]);
}

TEST_F(DistortionTest, SpreadOfSizeZeroKeepsEveryPixel)
{
    auto rgb = Pattern(9, 7, 6);
    Image still(9, 7, rgb);
    ASSERT_EQ(still.dib.Watercolor(0), 1);
    EXPECT_EQ(still.rgb(), rgb);
    Image spread(9, 7, rgb);
    ASSERT_EQ(spread.dib.Watercolor(6), 1);
    EXPECT_NE(spread.rgb(), rgb);
    ASSERT_EQ(spread.dib.Watercolor(4294967295u), 1); // the largest size does not wrap to nothing
    Image thin(2, 7, Pattern(2, 7));
    EXPECT_EQ(thin.dib.Watercolor(3), 0);
}

TEST_F(DistortionTest, MotionBlurIdentities)
{
    auto rgb = Pattern(10, 6, 12);
    struct Case {
        const char* name;
        std::function<int(CDibImage&)> run;
    };
    for (const Case& c : std::vector<Case> {
             { "linear distance 1", [](CDibImage& i) { return i.MotionBlurLinear(0, 1, 0); } },
             { "linear distance 0", [](CDibImage& i) { return i.MotionBlurLinear(30, 0, 0); } },
             { "linear without direction", [](CDibImage& i) { return i.MotionBlurLinear(45, 1, 0); } },
             { "radial angle 0", [](CDibImage& i) { return i.MotionBlurRadial(0, 0, 0); } },
             { "zoom amount 1", [](CDibImage& i) { return i.MotionBlurZoom(0, 1, 0); } },
             { "zoom amount 0", [](CDibImage& i) { return i.MotionBlurZoom(0, 0, 0); } },
         }) {
        Image image(10, 6, rgb);
        ASSERT_EQ(c.run(image.dib), 1) << c.name;
        EXPECT_EQ(image.rgb(), rgb) << c.name;
    }
}

TEST_F(DistortionTest, LinearBlurAveragesAlongTheLineAndReusesBlurredPixels)
{
    // Distance 3 at angle 0: the pixel and two to its right, fewer at the right edge.
    Image right(5, 1, Greys({ 0, 30, 60, 90, 120 }));
    ASSERT_EQ(right.dib.MotionBlurLinear(0, 3, 0), 1);
    EXPECT_EQ(right.rgb(), Greys({ 30, 60, 90, 105, 120 }));
    // At 180 degrees the samples lie to the left, already blurred.
    Image left(4, 1, Greys({ 90, 0, 0, 0 }));
    ASSERT_EQ(left.dib.MotionBlurLinear(180, 2, 0), 1);
    EXPECT_EQ(left.rgb(), Greys({ 90, 45, 22, 11 }));
}

TEST_F(DistortionTest, LinearBlurMatchesImageMagickMotionBlur)
{
    // ImageMagick's motion blur with radius 5 takes 11 samples in the blur's direction; with a
    // huge sigma their weights are equal to 1 part in 10^4. Away from the far edges both are
    // the plain average, up to this filter's truncation against ImageMagick's rounding.
    const int w = 31, h = 27;
    auto rgb = Pattern(w, h, 21);
    for (int angle : { 0, 90 }) {
        Image image(w, h, rgb);
        ASSERT_EQ(image.dib.MotionBlurLinear(angle, 11, 0), 1);
        if (!ConvertTool())
            GTEST_SKIP() << "ImageMagick is not installed";
        enginetest::WritePpm(path("in.ppm"), w, h, rgb);
        enginetest::RunTool(std::string(ConvertTool()) + " " + path("in.ppm") + " -motion-blur 5x1000+"
            + std::to_string(angle) + " " + path("out.ppm"));
        int rw = 0, rh = 0;
        std::vector<std::uint8_t> reference;
        ASSERT_TRUE(enginetest::ReadPpm(path("out.ppm"), rw, rh, reference));
        auto out = image.rgb();
        for (int y = 0; y < (angle ? h - 10 : h); ++y)
            for (int x = 0; x < (angle ? w : w - 10); ++x)
                for (int c = 0; c < 3; ++c) {
                    std::size_t i = (static_cast<std::size_t>(y) * w + x) * 3 + c;
                    ASSERT_NEAR(out[i], reference[i], 1) << angle << " at " << x << "," << y;
                }
    }
}

TEST_F(DistortionTest, RadialAndZoomBlurs)
{
    // Zoom and radial blurs leave their centre pixel and change the rest.
    auto rgb = Pattern(9, 9, 14);
    Image zoom(9, 9, rgb);
    ASSERT_EQ(zoom.dib.MotionBlurZoom(0, 20, 0), 1);
    EXPECT_NE(zoom.rgb(), rgb);
    EXPECT_EQ(zoom.red(4, 4), rgb[(4 * 9 + 4) * 3]); // the centre

    Image radial(9, 9, rgb);
    radial.dib.CreateAlpha(255);
    radial.dib.SetAlpha(8, 4, 0);
    ASSERT_EQ(radial.dib.MotionBlurRadial(90, 0, 0), 1);
    EXPECT_NE(radial.rgb(), rgb);
    EXPECT_EQ(radial.red(4, 4), rgb[(4 * 9 + 4) * 3]);
    EXPECT_GT(radial.dib.GetAlpha(8, 4), 0); // alpha is averaged too
    EXPECT_EQ(radial.dib.MotionBlurRadial(-720, 0, 0), 1);

    // Narrow pictures and long blurs stay inside.
    for (auto [w, h] : std::vector<std::pair<int, int>> { { 1, 1 }, { 1, 4 }, { 2, 4 }, { 4, 1 } }) {
        Image image(w, h, Pattern(w, h));
        image.dib.CreateAlpha(100);
        EXPECT_EQ(image.dib.MotionBlurLinear(33, 1000, 0), 1);
        EXPECT_EQ(image.dib.MotionBlurRadial(359, 0, 0), 1);
        EXPECT_EQ(image.dib.MotionBlurZoom(0, 100000, 0), 1);
        EXPECT_EQ(image.dib.Twirl(90, 0), 1);
        EXPECT_EQ(image.dib.Pinch(-50, 0), 1);
        EXPECT_EQ(image.dib.Wave(1e12, 3, 0), 1);
    }
}

} // namespace

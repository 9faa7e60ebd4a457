// Lookup tables, integer colour spaces and histograms.
#include "engine/core/DibImage.h"
#include "engine/pixel/colorspace.h"
#include "engine/pixel/histogram.h"
#include "engine/pixel/lut.h"

#include "pixel_test_util.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cstdint>

using namespace engine;
using pixeltest::Planes;

namespace {

// Frees the table at the end of the scope, also when a failing ASSERT returns from the test early.
struct LutHolder {
    LookupTable* lut = LookupTableNew();
    ~LutHolder() { LookupTableFree(lut); }
};

} // namespace

TEST(LookupTable, GeneratorsAndAlphaTable)
{
    LutHolder h;
    ASSERT_TRUE(InvertLutSetup(h.lut, 4));
    EXPECT_EQ(h.lut->tables[0][0], 255);
    EXPECT_EQ(h.lut->tables[2][255], 0);
    EXPECT_EQ(h.lut->tables[1][100], 155);
    for (int j = 0; j < 256; ++j)
        ASSERT_EQ(h.lut->tables[3][j], j) << "the alpha table stays the identity";

    // One level is treated as two, 0 and 255. The step lies between 127 / 255 = 0.498 and 128 /
    // 255 = 0.502.
    for (int levels : { 1, 2 }) {
        ASSERT_TRUE(PosterizeLutSetup(h.lut, levels, 1));
        EXPECT_EQ(h.lut->tables[0][127], 0);
        EXPECT_EQ(h.lut->tables[0][128], 255);
    }
    ASSERT_TRUE(PosterizeLutSetup(h.lut, 3, 1));
    // Three levels are 0, 0.5 and 1: 100 / 255 × 2 = 0.78 rounds to step 1, and 0.5 × 255 = 127.5
    // is stored as 128.
    EXPECT_EQ(h.lut->tables[0][100], 128);

    ASSERT_TRUE(ThresholdLutSetup(h.lut, 0.5, 3));
    EXPECT_EQ(h.lut->tables[0][127], 0);
    EXPECT_EQ(h.lut->tables[0][128], 255);

    ASSERT_TRUE(BrightnessContrastLutSetup(h.lut, 0, 0, 3));
    for (int j = 0; j < 256; ++j)
        ASSERT_EQ(h.lut->tables[1][j], j);
    // Contrast 1.0 uses the power 127: everything but the middle goes to an end.
    ASSERT_TRUE(BrightnessContrastLutSetup(h.lut, 0, 1.0, 1));
    EXPECT_EQ(h.lut->tables[0][100], 0);
    EXPECT_EQ(h.lut->tables[0][160], 255);
    ASSERT_TRUE(BrightnessContrastLutSetup(h.lut, 0.5, 0, 1));
    // Brightness 0.5 lifts black to 0.5, which rounds from 127.5 to 128.
    EXPECT_EQ(h.lut->tables[0][0], 128);

    // Entry 0 of each array is the overall setting and entry k + 1 belongs to table k, hence five
    // entries for four tables.
    const double gamma[5] = { 1, 1, 1, 1, 1 };
    const int low[5] = {}, high[5] = { 255, 255, 255, 255, 255 };
    ASSERT_TRUE(LevelsLutSetup(h.lut, gamma, low, high, low, high, 4));
    for (int k = 0; k < 4; ++k)
        for (int j = 0; j < 256; ++j)
            ASSERT_EQ(h.lut->tables[k][j], j);
    // A colour table applies its own setting, then the overall one.
    const int lowIn[5] = { 0, 100, 0, 0, 0 };
    const int highOut[5] = { 128, 255, 255, 255, 255 };
    ASSERT_TRUE(LevelsLutSetup(h.lut, gamma, lowIn, high, low, highOut, 3));
    // Table 0 first maps its low input 100 to 0 and 255 to 255; the overall output limit then
    // brings 255 down to 128. Table 1 has no change of its own and gets only the overall step.
    EXPECT_EQ(h.lut->tables[0][100], 0);
    EXPECT_EQ(h.lut->tables[0][255], 128);
    EXPECT_EQ(h.lut->tables[1][255], 128);

    EXPECT_FALSE(LookupTableSetup(h.lut, nullptr, nullptr, 5));
    // 0 makes the next allocation fail and -1 ends that. The setting outlives the call, so it must
    // be put back before other tests allocate.
    TempBufFailAllocation(0);
    EXPECT_FALSE(InvertLutSetup(h.lut, 3));
    TempBufFailAllocation(-1);
    // After the failure the table reports no channels rather than the three of the levels setup.
    EXPECT_EQ(h.lut->channels, 0);
}

TEST(LookupTable, ProcessMapsColourAndAlphaByChannelCount)
{
    Planes p(2, 2, 3, true);
    for (std::size_t i = 0; i < p.color.size(); ++i)
        p.color[i] = std::uint8_t(i * 10);
    p.alpha = { 10, 20, 30, 40 };
    LutHolder h;
    ASSERT_TRUE(InvertLutSetup(h.lut, 3));
    PixelRegion r = p.region();
    LookupTableProcessInPlace(h.lut, &r);
    // Pixel (1, 1) starts at byte 9 of the packed colour, so its third byte is 11 × 10 = 110
    // before the inversion.
    EXPECT_EQ(p.px(1, 1)[2], 255 - 110);
    EXPECT_EQ(p.a(1, 1), 40) << "three tables leave alpha alone";

    LookupTable* four = InvertLutNew(4);
    ASSERT_NE(four, nullptr);
    four->tables[3][40] = 7;
    Planes out(2, 2, 3, true);
    PixelRegion ro = out.region();
    LookupTableProcess(four, &r, &ro);
    // The region still holds the inverted picture, so inverting 145 gives back 110, while the
    // changed fourth table turns alpha 40 into 7.
    EXPECT_EQ(out.px(1, 1)[2], 110);
    EXPECT_EQ(out.a(1, 1), 7);
    LookupTableFree(four);

    // The exact setup and the row callback's argument order give the same mapping.
    LutHolder exact;
    ASSERT_TRUE(LookupTableSetupExact(exact.lut, [](void*, int, int, double v) { return v * v; }, nullptr, 3));
    EXPECT_EQ(exact.lut->channels, 3);
    // The function works on 0 to 1: (128 / 255)² × 255 = 64.25, stored as 64.
    EXPECT_EQ(exact.lut->tables[1][128], 64);
    Planes squared(2, 2, 3, true);
    PixelRegion rs = squared.region();
    // Here the table comes last, after source and destination. The source is still the inverted
    // picture, hence the indices 145 and 255 below.
    LookupTableProcessRows(&r, &rs, exact.lut);
    EXPECT_EQ(squared.px(1, 1)[2], exact.lut->tables[2][145]);
    EXPECT_EQ(squared.px(0, 0)[0], exact.lut->tables[0][255]);
}

TEST(ColourSpaces, KnownValuesAndRoundTrips)
{
    int r = 255, g = 0, b = 0;
    // The conversion overwrites its arguments: red becomes hue, green saturation, blue value. The
    // hue circle spans 255, so blue at two thirds is 170.
    RgbToHsvInt(&r, &g, &b);
    EXPECT_EQ(r, 0);
    EXPECT_EQ(g, 255);
    EXPECT_EQ(b, 255);
    r = 0, g = 0, b = 255;
    RgbToHsvInt(&r, &g, &b);
    EXPECT_EQ(r, 170);
    for (int hue : { 0, 17, 128, 254, 255 }) {
        // Without saturation the hue has no effect and all three channels take the value, even at
        // the ends of the hue range.
        int h = hue, s = 0, v = 77;
        HsvToRgbInt(&h, &s, &v);
        EXPECT_TRUE(h == 77 && s == 77 && v == 77) << hue;
    }
    r = 40, g = 200, b = 120;
    RgbToHlsInt(&r, &g, &b);
    // The second argument becomes lightness, (200 + 40) / 2 = 120.
    EXPECT_EQ(g, 120);
    EXPECT_EQ(RgbToLightnessInt(40, 200, 120), 120);
    // Round trips stay within a few levels for saturated colours.
    for (int c = 0; c < 256; c += 15) {
        // Saturation runs from 255 down to 128, and only value and saturation are compared, not
        // hue.
        int h = c, s = 255 - c / 2, v = 200;
        int r2 = h, g2 = s, b2 = v;
        HsvToRgbInt(&r2, &g2, &b2);
        int h2 = r2, s2 = g2, v2 = b2;
        RgbToHsvInt(&h2, &s2, &v2);
        EXPECT_NEAR(v2, 200, 1);
        EXPECT_NEAR(s2, s, 3);
    }
    int h = 0, l = 128, s = 255;
    HlsToRgbInt(&h, &l, &s);
    EXPECT_EQ(h, 255);
    // Lightness 128 is just above the middle of 255, so the low channels may come out as 1, from 2
    // × 128 - 255.
    EXPECT_LE(s, 1);
    // One component: rising over the first sixth, held to half the circle, falling to two thirds,
    // low after that; hues outside the circle are brought back onto it.
    struct Component {
        double hue;
        int expected;
    };
    // A sixth of the circle is 42.5, so 21.25 is halfway up: 127.5, cut to 127. Both -233.75 + 255
    // and 276.25 - 255 land on that same hue.
    for (const Component& c : { Component { 21.25, 127 }, Component { 100, 255 }, Component { 148.75, 127 },
             Component { 200, 0 }, Component { -233.75, 127 }, Component { 276.25, 127 } })
        EXPECT_EQ(HlsComponent(0.0, 1.0, c.hue), c.expected) << c.hue;
}

TEST(Histogram, CountsWeightsAndStatistics)
{
    Histogram* h = HistogramNew();
    ASSERT_NE(h, nullptr);
    Planes grey(4, 4, 1, false);
    std::fill(grey.color.begin(), grey.color.end(), 128);
    Planes mask(4, 4, 1, false);
    std::fill(mask.color.begin(), mask.color.end(), 128);
    PixelRegion rg = grey.region(), rm = mask.region();
    ASSERT_TRUE(HistogramCalculate(h, &rg, &rm));
    EXPECT_EQ(HistogramChannels(h), 1);
    // A mask weights each pixel by its value / 255, so counts are fractions: sixteen pixels at 128
    // / 255 each.
    EXPECT_DOUBLE_EQ(HistogramValue(h, 0, 128), 16 * 128 / 255.0);
    EXPECT_DOUBLE_EQ(HistogramValue(h, 1, 128), 0);
    EXPECT_EQ(HistogramMedian(h, 0, 0, 255), 128);
    EXPECT_DOUBLE_EQ(HistogramMean(h, 0, 0, 255), 128);
    EXPECT_DOUBLE_EQ(HistogramStdDev(h, 0, 0, 255), 0);
    // A reversed range gives -1 for the median; a value or channel outside the histogram counts as
    // 0.
    EXPECT_EQ(HistogramMedian(h, 0, 200, 100), -1);
    EXPECT_DOUBLE_EQ(HistogramValue(h, 0, 256), 0);
    EXPECT_DOUBLE_EQ(HistogramValue(h, 5, 1), 0);

    Planes colour(2, 1, 3, false);
    colour.color = { 10, 20, 30, 200, 100, 0 };
    PixelRegion rc = colour.region();
    // Calculating again replaces the grey counts, so the same histogram can be reused.
    ASSERT_TRUE(HistogramCalculate(h, &rc, nullptr));
    EXPECT_EQ(HistogramChannels(h), 3);
    // Channel 0 counts each pixel's largest component, here 30 and 200: mean 115, deviation 85.
    // Channels 1 to 3 follow the bytes in order.
    EXPECT_DOUBLE_EQ(HistogramValue(h, 0, 30), 1);
    EXPECT_DOUBLE_EQ(HistogramValue(h, 0, 200), 1);
    EXPECT_DOUBLE_EQ(HistogramValue(h, 3, 30), 1);
    EXPECT_DOUBLE_EQ(HistogramCount(h, 0, 255), 2);
    EXPECT_DOUBLE_EQ(HistogramMean(h, 0, 0, 255), 115);
    EXPECT_DOUBLE_EQ(HistogramStdDev(h, 0, 0, 255), 85);
    // This is the highest count in one bin, not the brightest value: 10 and 200 occur once each.
    EXPECT_DOUBLE_EQ(HistogramMaximum(h, 1), 1);
    HistogramFree(h);
}

// A colour channel's statistics over a range count that channel's pixels in it: here the value
// channel has none in 0..10 while blue has ten.
TEST(Histogram, ColourChannelStatisticsDivideByTheirOwnCount)
{
    Histogram* h = HistogramNew();
    Planes colour(10, 1, 3, false);
    for (int x = 0; x < 10; ++x) {
        const std::uint8_t blue = x < 8 ? 3 : 8;
        std::copy_n(std::array<std::uint8_t, 3> { 200, 100, blue }.begin(), 3, colour.color.begin() + 3 * x);
    }
    PixelRegion r = colour.region();
    ASSERT_TRUE(HistogramCalculate(h, &r, nullptr));
    struct Case {
        int channel, start, end;
        double mean, deviation;
        int median;
    };
    // For blue, the mean is (8 × 3 + 2 × 8) / 10 = 4 and the variance (8 × 1 + 2 × 16) / 10 = 4,
    // so the deviation is 2. The value channel is 200 throughout, so 0 to 10 is empty: mean and
    // deviation are then 0 and the median -1.
    const Case cases[] = {
        { 3, 0, 10, 4.0, 2.0, 3 }, // blue: eight 3s and two 8s
        { 2, 90, 110, 100.0, 0.0, 100 }, // green
        { 1, 0, 255, 200.0, 0.0, 200 }, // red over everything
        { 0, 0, 10, 0.0, 0.0, -1 }, // the value channel holds nothing there
    };
    for (const Case& c : cases) {
        EXPECT_DOUBLE_EQ(HistogramMean(h, c.channel, c.start, c.end), c.mean) << c.channel;
        EXPECT_DOUBLE_EQ(HistogramStdDev(h, c.channel, c.start, c.end), c.deviation) << c.channel;
        EXPECT_EQ(HistogramMedian(h, c.channel, c.start, c.end), c.median) << c.channel;
    }
    EXPECT_DOUBLE_EQ(HistogramCount(h, 0, 10), 0) << "the range count stays the value channel's";
    HistogramFree(h);
}

namespace engine {
namespace {

// Without a selection the whole picture turns to its complement; alpha stays as it was.
TEST(InvertImageArea, InvertsEveryColourByteAndKeepsAlpha)
{
    CDibImage image;
    ASSERT_TRUE(image.Create(5, 3, 24));
    ASSERT_TRUE(image.CreateAlpha(255));
    for (int y = 0; y < 3; ++y)
        for (int x = 0; x < 5; ++x) {
            // Red follows x and green follows y, so a pixel that is skipped, inverted twice or
            // misplaced would show.
            image.SetPixelRGB(x, y, platform::RGB(x * 50, y * 60, 7));
            // Varying alpha replaces the uniform 255, so an alpha that was inverted or reset would
            // show too.
            image.SetAlpha(x, y, static_cast<std::uint8_t>(x * 40 + y));
        }
    InvertImageArea(&image, nullptr);
    for (int y = 0; y < 3; ++y)
        for (int x = 0; x < 5; ++x) {
            platform::COLORREF c = 0;
            ASSERT_TRUE(image.GetPixelRGB(x, y, &c));
            EXPECT_EQ(c, platform::RGB(255 - x * 50, 255 - y * 60, 248)) << x << "," << y;
            EXPECT_EQ(image.GetAlpha(x, y), x * 40 + y);
        }
}

} // namespace
} // namespace engine

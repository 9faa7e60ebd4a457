// HLS conversions on the 0..240 scale and the luminance adjustment built on them.
#include "platform/colorhls.h"

#include <gtest/gtest.h>

#include <cstdlib>

using namespace platform;

TEST(ColorHls, PrimariesGreysAndRoundTrips)
{
    struct Case {
        COLORREF color;
        int hue, luminance, saturation;
    } cases[] = {
        { RGB(255, 0, 0), 0, 120, 240 },     { RGB(0, 255, 0), 80, 120, 240 },
        { RGB(0, 0, 255), 160, 120, 240 },   { RGB(255, 255, 0), 40, 120, 240 },
        { RGB(255, 255, 255), 160, 240, 0 }, { RGB(0, 0, 0), 160, 0, 0 },
        { RGB(128, 128, 128), 160, 120, 0 }, { RGB(255, 128, 128), 0, 180, 240 },
    };
    for (const Case& c : cases) {
        int h, l, s;
        ColorRGBToHLS(c.color, h, l, s);
        EXPECT_EQ(h, c.hue) << std::hex << c.color;
        EXPECT_EQ(l, c.luminance) << std::hex << c.color;
        EXPECT_EQ(s, c.saturation) << std::hex << c.color;
    }
    for (int r = 0; r < 256; r += 17)
        for (int g = 0; g < 256; g += 51)
            for (int b = 0; b < 256; b += 85) {
                int h, l, s;
                ColorRGBToHLS(RGB(r, g, b), h, l, s);
                COLORREF back = ColorHLSToRGB(h, l, s);
                EXPECT_LE(std::abs(GetRValue(back) - r), 3) << r << "," << g << "," << b;
                EXPECT_LE(std::abs(GetGValue(back) - g), 3) << r << "," << g << "," << b;
                EXPECT_LE(std::abs(GetBValue(back) - b), 3) << r << "," << g << "," << b;
            }
}

TEST(ColorHls, AdjustLumaScalesTowardsWhiteOrBlackKeepingTheHue)
{
    const COLORREF base = RGB(82, 142, 181);
    int h0, l0, s0;
    ColorRGBToHLS(base, h0, l0, s0);
    EXPECT_EQ(ColorAdjustLuma(base, 0, true), base);
    EXPECT_EQ(ColorAdjustLuma(base, 1000, true), RGB(255, 255, 255));
    EXPECT_EQ(ColorAdjustLuma(base, -1000, true), RGB(0, 0, 0));
    struct Case {
        int n;
        int luminance;
    } cases[] = { { 500, l0 + (240 - l0) / 2 }, { -500, l0 / 2 }, { -210, l0 - l0 * 210 / 1000 }, { -333, l0 - l0 * 333 / 1000 } };
    for (const Case& c : cases) {
        int h, l, s;
        ColorRGBToHLS(ColorAdjustLuma(base, c.n, true), h, l, s);
        EXPECT_NEAR(l, c.luminance, 1) << c.n;
        EXPECT_NEAR(h, h0, 2) << c.n;
    }
    int h, l, s;
    ColorRGBToHLS(ColorAdjustLuma(base, 30, false), h, l, s);
    EXPECT_NEAR(l, l0 + 30, 1);
}

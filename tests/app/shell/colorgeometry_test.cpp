// Hue-in-degrees conversions and the picker's plane helpers.
#include "app/shell/ColorGeometry.h"

#include <gtest/gtest.h>

#include <cstdlib>

using namespace app;

// Checks the RGB and HSV conversions with hue in whole degrees, first against fixed colours and
// then by sending a grid of colours there and back, and after that the distance, angle and polar
// helpers of the colour plane. The two tests are plain calls that share no state, so their order
// is free.
TEST(ColorGeometry, RgbAndHsvInDegrees)
{
    struct Case {
        RgbTriple rgb;
        HsvTriple hsv;
    } cases[] = {
        { { 255, 0, 0 }, { 0, 255, 255 } },     { { 0, 255, 0 }, { 120, 255, 255 } },
        { { 128, 128, 128 }, { 0, 0, 128 } },   { { 255, 0, 1 }, { 359, 255, 255 } },
        { { 0, 0, 255 }, { 240, 255, 255 } },   { { 255, 128, 0 }, { 30, 255, 255 } },
    };
    // Hue is cut to whole degrees: 255, 0, 1 lies at 60 * -1 / 255 = -0.24, which wraps to 359.76
    // and reads 359.
    for (const Case& c : cases) {
        HsvTriple hsv = RgbTripleToHsv(c.rgb);
        EXPECT_EQ(hsv.hue, c.hsv.hue);
        EXPECT_EQ(hsv.saturation, c.hsv.saturation);
        EXPECT_EQ(hsv.value, c.hsv.value);
    }
    RgbTriple blue = HsvTripleToRgb({ 240, 255, 255 });
    EXPECT_EQ(blue.red, 0);
    EXPECT_EQ(blue.green, 0);
    EXPECT_EQ(blue.blue, 255);
    RgbTriple grey = HsvTripleToRgb({ 0, 0, 200 });
    EXPECT_EQ(grey.red, 200);
    EXPECT_EQ(grey.green, 200);
    EXPECT_EQ(grey.blue, 200);
    // Round trips lose at most the truncations.
    for (int r = 0; r < 256; r += 51)
        for (int g = 0; g < 256; g += 51)
            for (int b = 0; b < 256; b += 51) {
                RgbTriple back = HsvTripleToRgb(RgbTripleToHsv({ r, g, b }));
                EXPECT_LE(std::abs(back.red - r) + std::abs(back.green - g) + std::abs(back.blue - b), 9)
                    << r << "," << g << "," << b;
            }
}

TEST(ColorGeometry, AnglesDistancesAndPolarPoints)
{
    EXPECT_EQ(PointDistance(0, 0, 3, 4), 5);
    // The distance is the integer part, so the root of 2 comes back as 1.
    EXPECT_EQ(PointDistance(0, 0, 1, 1), 1);
    EXPECT_DOUBLE_EQ(PointAngle(5, 5, 5, 5), 0);
    EXPECT_NEAR(PointAngle(10, 0, 10, 10), 3.14159265358 / 2, 1e-9); // straight up
    EXPECT_EQ(PolarToPoint(0, 255, 100, 100), (PlanePoint { 200, 100 }));
    // Plane y grows downward, so 90 degrees at full saturation gives 100 - 100 = 0.
    EXPECT_EQ(PolarToPoint(90, 255, 100, 100), (PlanePoint { 100, 0 }));
    EXPECT_EQ(PolarToPoint(180, 0, 100, 100), (PlanePoint { 100, 100 }));
}

// The heap DIB's layout and the picker's plane geometry.
#include "platform/colorgeometry.h"
#include "platform/webcolors.h"

#include "app/image/PackedDib.h"

#include <gtest/gtest.h>

#include <cstdlib>

using namespace app;
using namespace platform;

// Checks the conversions between RGB and HSV triples and the plane geometry of points, lines and
// angles. Hue is expected in whole degrees from 0 to 359, saturation and brightness from 0 to 255.
// Known triples are converted first, then colours go to HSV and back with a small allowance,
// because whole numbers lose fractions on the way. The geometry uses screen coordinates, where y
// grows downwards while angles turn upwards. The tests share no state, so their order does not
// matter.
TEST(ColorGeometry, RgbHsvBothWays)
{
    struct Case {
        RgbTriple rgb;
        HsvTriple hsv;
    };
    // Grey has no hue of its own and must give 0 for hue and saturation. For (255, 0, 1) the hue
    // is 360 - 60 * 1 / 255 = 359.76, which must be cut to 359, not rounded up to 360.
    for (Case c : { Case { { 255, 0, 0 }, { 0, 255, 255 } }, Case { { 0, 255, 0 }, { 120, 255, 255 } },
             Case { { 128, 128, 128 }, { 0, 0, 128 } }, Case { { 255, 0, 1 }, { 359, 255, 255 } },
             Case { { 0, 0, 255 }, { 240, 255, 255 } } }) {
        const HsvTriple h = RgbTripleToHsv(c.rgb);
        EXPECT_EQ(h.hue, c.hsv.hue) << c.rgb.red << "," << c.rgb.green << "," << c.rgb.blue;
        EXPECT_EQ(h.saturation, c.hsv.saturation);
        EXPECT_EQ(h.brightness, c.hsv.brightness);
    }
    const RgbTriple blue = HsvTripleToRgb(HsvTriple { 240, 255, 255 }, platform::ColorArithmetic::Quotient);
    EXPECT_EQ(blue.red, 0);
    EXPECT_EQ(blue.green, 0);
    EXPECT_EQ(blue.blue, 255);
    const RgbTriple grey = HsvTripleToRgb(HsvTriple { 0, 0, 200 }, platform::ColorArithmetic::Quotient);
    EXPECT_EQ(grey.red, 200);
    EXPECT_EQ(grey.green, 200);
    EXPECT_EQ(grey.blue, 200);
    // Round trips of the six sectors stay within a step of truncation.
    for (RgbTriple c : { RgbTriple { 200, 100, 50 }, RgbTriple { 100, 200, 50 }, RgbTriple { 50, 200, 100 },
             RgbTriple { 50, 100, 200 }, RgbTriple { 100, 50, 200 }, RgbTriple { 200, 50, 100 } }) {
        // The six colours have hues near 20, 100, 140, 220, 260 and 340, one in each 60 degree
        // sector. For (200, 100, 50) the saturation is 150 * 255 / 200 = 191.25, kept as 191.
        const RgbTriple back = HsvTripleToRgb(RgbTripleToHsv(c), platform::ColorArithmetic::Quotient);
        EXPECT_NEAR(back.red, c.red, 4);
        EXPECT_NEAR(back.green, c.green, 4);
        EXPECT_NEAR(back.blue, c.blue, 4);
    }
}

TEST(ColorGeometry, PlaneGeometry)
{
    // Equal x values would mean a division by zero, so a marker value stands for the slope.
    EXPECT_EQ(LineSlope(5, 1, 5, 9), kVerticalSlope);
    const LineRecord vertical { 10, 0, kVerticalSlope, 0 };
    const LineRecord diagonal { 0, 0, 1, 0 };
    const platform::POINT p = IntersectLines(vertical, diagonal);
    EXPECT_EQ(p.x, 10);
    EXPECT_EQ(p.y, 10);
    // A line has no single crossing with itself; the x expected then is 0.
    EXPECT_EQ(IntersectLines(diagonal, diagonal).x, 0);
    // A level first line crosses a sloped one where the sloped one says.
    const platform::POINT level = IntersectLines({ 0, 5, 0, 5 }, { 0, 0, 1, 0 });
    EXPECT_EQ(level.x, 5);
    EXPECT_EQ(level.y, 5);

    // Saturation 255 reaches 100 away from the centre (100, 100), so angle 0 ends at x = 200.
    EXPECT_EQ(PolarToPoint(0, 255, 100, 100).x, 200);
    EXPECT_EQ(PolarToPoint(0, 255, 100, 100).y, 100);
    EXPECT_EQ(PolarToPoint(180, 255, 100, 100).x, 0);
    EXPECT_EQ(PolarToPoint(180, 255, 100, 100).y, 100);
    EXPECT_EQ(PointDistance(0, 0, 3, 4), 5);
    // The root of 2, about 1.41, must come back as 1.
    EXPECT_EQ(PointDistance(0, 0, 1, 1), 1);
    EXPECT_DOUBLE_EQ(PointAngle(5, 5, 5, 5), 0);
    EXPECT_NEAR(PointAngle(5, 0, 5, 5), 1.5707963, 1e-6); // straight up on screen

    // Along a line from (0, 0) towards (10, 0) and towards (0, 10): the side of the second point.
    const platform::POINT right = PointAlongLine(0, 0, 10, 0, 5, 10);
    EXPECT_EQ(right.x, 5);
    EXPECT_EQ(right.y, 0);
    const platform::POINT left = PointAlongLine(0, 0, -10, 0, 5, 10);
    EXPECT_EQ(left.x, -5);
    const platform::POINT down = PointAlongLine(0, 0, 0, 10, 5, 10);
    EXPECT_EQ(down.y, 5);
}

TEST(ColorGeometry, RgbHsvTableAndRoundTrips)
{
    struct Case {
        RgbTriple rgb;
        HsvTriple hsv;
    } cases[] = {
        { { 255, 0, 0 }, { 0, 255, 255 } },     { { 0, 255, 0 }, { 120, 255, 255 } },
        { { 128, 128, 128 }, { 0, 0, 128 } },   { { 255, 0, 1 }, { 359, 255, 255 } },
        { { 0, 0, 255 }, { 240, 255, 255 } },   { { 255, 128, 0 }, { 30, 255, 255 } },
    };
    // The last case has hue 60 * 128 / 255 = 30.1, cut to 30.
    for (const Case& c : cases) {
        HsvTriple hsv = RgbTripleToHsv(c.rgb);
        EXPECT_EQ(hsv.hue, c.hsv.hue);
        EXPECT_EQ(hsv.saturation, c.hsv.saturation);
        EXPECT_EQ(hsv.brightness, c.hsv.brightness);
    }
    RgbTriple blue = HsvTripleToRgb(HsvTriple { 240, 255, 255 }, platform::ColorArithmetic::Quotient);
    EXPECT_EQ(blue.red, 0);
    EXPECT_EQ(blue.green, 0);
    EXPECT_EQ(blue.blue, 255);
    RgbTriple grey = HsvTripleToRgb(HsvTriple { 0, 0, 200 }, platform::ColorArithmetic::Quotient);
    EXPECT_EQ(grey.red, 200);
    EXPECT_EQ(grey.green, 200);
    EXPECT_EQ(grey.blue, 200);
    // Round trips lose at most the truncations.
    for (int r = 0; r < 256; r += 51)
        for (int g = 0; g < 256; g += 51)
            for (int b = 0; b < 256; b += 51) {
                RgbTriple back = HsvTripleToRgb(RgbTripleToHsv(RgbTriple { r, g, b }), platform::ColorArithmetic::Quotient);
                // The grid includes black, where the largest channel is 0 and cannot serve as a
                // divisor for the saturation. The limit of 9 is for the three channels together.
                EXPECT_LE(std::abs(back.red - r) + std::abs(back.green - g) + std::abs(back.blue - b), 9)
                    << r << "," << g << "," << b;
            }
}

TEST(ColorGeometry, AnglesDistancesAndPolarPointsAroundTheCentre)
{
    EXPECT_EQ(PointDistance(0, 0, 3, 4), 5);
    EXPECT_EQ(PointDistance(0, 0, 1, 1), 1);
    EXPECT_DOUBLE_EQ(PointAngle(5, 5, 5, 5), 0);
    EXPECT_NEAR(PointAngle(10, 0, 10, 10), 3.14159265358 / 2, 1e-9); // straight up
    EXPECT_EQ(PolarToPoint(0, 255, 100, 100).x, 200);
    EXPECT_EQ(PolarToPoint(0, 255, 100, 100).y, 100);
    EXPECT_EQ(PolarToPoint(90, 255, 100, 100).x, 100);
    EXPECT_EQ(PolarToPoint(90, 255, 100, 100).y, 0);
    // With saturation 0 the angle no longer matters: the point is the centre.
    EXPECT_EQ(PolarToPoint(180, 0, 100, 100).x, 100);
    EXPECT_EQ(PolarToPoint(180, 0, 100, 100).y, 100);
}

// The colour field's floating-point HSV conversions against Python's colorsys, their refusal of
// values out of range, and the hue ramp's bytes.
#include "engine/pixel/colorspace.h"

#include "hsv_reference.h"

#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <string>
#include <vector>

using namespace engine;

namespace {

double num(const std::string& word) { return std::stod(word); }

// Smallest distance between two hues on the circle, so that 0 and 360 count as equal.
double hueDistance(double a, double b)
{
    const double d = std::fabs(a - b);
    return std::min(d, 360.0 - d);
}

TEST(EngineHsv, RgbToHsvAgreesWithColorsys)
{
    const auto& cases = testsupport::HsvReference("rgb");
    if (cases.empty())
        GTEST_SKIP() << "python3 is not installed";
    for (const auto& c : cases) {
        double h = -7, s = -7, v = -7;
        ASSERT_EQ(RgbToHsv(num(c[1]) / 255, num(c[2]) / 255, num(c[3]) / 255, &h, &s, &v), 0);
        SCOPED_TRACE(c[1] + " " + c[2] + " " + c[3]);
        EXPECT_LE(hueDistance(h, num(c[4])), 1e-9);
        EXPECT_GE(h, 0.0);
        EXPECT_LT(h, 360.0);
        EXPECT_NEAR(s, num(c[5]), 1e-9);
        EXPECT_NEAR(v, num(c[6]), 1e-9);
    }
}

TEST(EngineHsv, HsvToRgbAndColorRefAgreeWithColorsys)
{
    const auto& cases = testsupport::HsvReference("hsv");
    if (cases.empty())
        GTEST_SKIP() << "python3 is not installed";
    for (const auto& c : cases) {
        const double h = num(c[1]), s = num(c[2]), v = num(c[3]);
        SCOPED_TRACE(c[1] + " " + c[2] + " " + c[3]);
        std::array<double, 3> rgb { -7, -7, -7 };
        ASSERT_EQ(HsvToRgb(h, s, v, &rgb[0], &rgb[1], &rgb[2]), 0);
        const platform::COLORREF colour = HsvToColorRef(h, s, v);
        const std::array<int, 3> bytes { platform::GetRValue(colour), platform::GetGValue(colour),
            platform::GetBValue(colour) };
        for (int i = 0; i < 3; ++i) {
            EXPECT_NEAR(rgb[i], num(c[4 + i]), 1e-9);
            const int expected = std::stoi(c[7 + i]);
            // On a rounding tie either neighbour is right; the two computations may differ by an ulp.
            if (c[10].find("rgb"[i]) != std::string::npos)
                EXPECT_LE(std::abs(bytes[i] - expected), 1) << "channel " << i;
            else
                EXPECT_EQ(bytes[i], expected) << "channel " << i;
        }
    }
}

TEST(EngineHsv, OutOfRangeFailsAndLeavesTheOutputs)
{
    const double nan = std::nan("");
    const std::array<double, 3> rgbCases[] = {
        { -0.001, 0.5, 0.5 }, { 0.5, 1.001, 0.5 }, { 0.5, 0.5, -1 }, { 2, 2, 2 },
    };
    for (const auto& in : rgbCases) {
        double h = 11, s = 12, v = 13;
        EXPECT_EQ(RgbToHsv(in[0], in[1], in[2], &h, &s, &v), -1);
        EXPECT_EQ(h, 11);
        EXPECT_EQ(s, 12);
        EXPECT_EQ(v, 13);
    }
    const std::array<double, 3> hsvCases[] = {
        { -0.5, 0.5, 0.5 }, { 360.001, 0.5, 0.5 }, { 10, -0.1, 0.5 }, { 10, 1.1, 0.5 }, { 10, 0.5, -0.1 },
        { 10, 0.5, 1.5 }, { nan, 0.5, 0.5 }, { 10, nan, 0.5 }, { 10, 0.5, nan }, { 10, 0, 1.5 },
    };
    for (const auto& in : hsvCases) {
        double r = 11, g = 12, b = 13;
        EXPECT_EQ(HsvToRgb(in[0], in[1], in[2], &r, &g, &b), -1) << in[0] << " " << in[1] << " " << in[2];
        EXPECT_EQ(r, 11);
        EXPECT_EQ(g, 12);
        EXPECT_EQ(b, 13);
        EXPECT_EQ(HsvToColorRef(in[0], in[1], in[2]), 0u);
    }
    // The edges themselves are in range.
    double r, g, b;
    EXPECT_EQ(HsvToRgb(360, 1, 1, &r, &g, &b), 0);
    EXPECT_EQ(HsvToColorRef(360, 1, 1), platform::RGB(255, 0, 0));
    EXPECT_EQ(HsvToColorRef(0, 0, 1), platform::RGB(255, 255, 255));
}

// One pixel of a ramp as red, green, blue.
std::array<int, 3> rgbAt(const std::vector<unsigned char>& row, int i)
{
    return { row[3 * i + 2], row[3 * i + 1], row[3 * i] };
}

TEST(EngineHsv, HueRampSegmentsFollowTheCircle)
{
    // Full saturation and value: hi = 255, lo = 0; sixty pixels make six segments of ten.
    std::vector<unsigned char> row(3 * 60 + 3, 0xEE);
    FillHueRamp(row.data(), 60, 1.0, 1.0);
    EXPECT_EQ(row[180], 0xEE) << "wrote past its row";
    // Each segment's first and last pixel: (start colour, end colour). A rising channel steps by
    // (255 << 20) / 9 and ends at 254 after truncation; a falling one ends at 0 or 1.
    const std::array<int, 3> firstAndLast[6][2] = {
        { { 255, 0, 0 }, { 255, 254, 0 } },
        { { 255, 255, 0 }, { 0, 255, 0 } },
        { { 0, 255, 0 }, { 0, 255, 254 } },
        { { 0, 255, 255 }, { 0, 0, 255 } },
        { { 0, 0, 255 }, { 254, 0, 255 } },
        { { 255, 0, 255 }, { 255, 0, 0 } },
    };
    for (int k = 0; k < 6; ++k) {
        EXPECT_EQ(rgbAt(row, 10 * k), firstAndLast[k][0]) << "segment " << k + 1;
        EXPECT_EQ(rgbAt(row, 10 * k + 9), firstAndLast[k][1]) << "segment " << k + 1;
    }
    // Mid-segment: the fifth pixel of segment 1 has green 4 × (255 / 9).
    EXPECT_EQ(rgbAt(row, 4), (std::array<int, 3> { 255, 113, 0 }));
    EXPECT_EQ(rgbAt(row, 14), (std::array<int, 3> { 141, 255, 0 }));

    // Sixty-one pixels: the last segment takes the extra pixel, and the last pixel is written.
    std::vector<unsigned char> odd(3 * 61, 0xEE);
    FillHueRamp(odd.data(), 61, 1.0, 1.0);
    EXPECT_EQ(rgbAt(odd, 60), (std::array<int, 3> { 255, 0, 0 }));
    EXPECT_EQ(rgbAt(odd, 50), (std::array<int, 3> { 255, 0, 255 }));

    // Saturation 0.5 at value 0.6: hi = 153, lo = trunc(0.5 × hi).
    std::vector<unsigned char> pale(3 * 60);
    FillHueRamp(pale.data(), 60, 0.5, 0.6);
    EXPECT_EQ(rgbAt(pale, 0), (std::array<int, 3> { 153, 76, 76 }));
    EXPECT_EQ(rgbAt(pale, 30), (std::array<int, 3> { 76, 153, 153 }));
}

TEST(EngineHsv, NarrowHueRampsNeedNoStep)
{
    // Rows of fewer than twelve pixels have one-pixel and empty segments: a one-pixel segment
    // shows its starting level, an empty one writes nothing.
    struct Case {
        int n;
        std::vector<std::array<int, 3>> pixels;
    };
    const Case cases[] = {
        { 1, { { 255, 0, 255 } } }, // only the last segment: red hi, green lo, blue falling from hi
        { 6, { { 255, 0, 0 }, { 255, 255, 0 }, { 0, 255, 0 }, { 0, 255, 255 }, { 0, 0, 255 }, { 255, 0, 255 } } },
        { 3, { { 255, 255, 0 }, { 0, 255, 255 }, { 255, 0, 255 } } },
        // Ends at 1, 2, 4, 5, 6, 8: two-pixel segments go straight from one level to the other.
        { 8, { { 255, 0, 0 }, { 255, 255, 0 }, { 0, 255, 0 }, { 0, 255, 255 }, { 0, 255, 255 }, { 0, 0, 255 },
                 { 255, 0, 255 }, { 255, 0, 0 } } },
    };
    for (const Case& c : cases) {
        std::vector<unsigned char> row(3 * c.n + 3, 0xEE);
        FillHueRamp(row.data(), c.n, 1.0, 1.0);
        for (int i = 0; i < c.n; ++i)
            EXPECT_EQ(rgbAt(row, i), c.pixels[i]) << "n " << c.n << " pixel " << i;
        EXPECT_EQ(row[3 * c.n], 0xEE);
    }
    std::vector<unsigned char> none(3, 0xEE);
    FillHueRamp(none.data(), 0, 1.0, 1.0);
    FillHueRamp(none.data(), -4, 1.0, 1.0);
    EXPECT_EQ(none[0], 0xEE);
}

} // namespace

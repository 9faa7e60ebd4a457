// HLS and HSV on the 0..255 scale against Python's colorsys, and the colour-sum order.
#include "app/image/ColorModels.h"

#include "../../support/command_output.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <sstream>
#include <vector>

using namespace app;

namespace {

// colorsys over a grid of 8-bit colours, each line: r g b, then hls x 255, then hsv x 255;
// and over a grid of integer (h, l, s) and (h, s, v) triples, their RGB x 255.
const char* kColorsysScript = R"(
import colorsys
g = list(range(0, 256, 15)) + [1, 127, 128, 254]
for r in g:
  for gr in g:
    for b in g:
      h, l, s = colorsys.rgb_to_hls(r / 255, gr / 255, b / 255)
      hh, ss, vv = colorsys.rgb_to_hsv(r / 255, gr / 255, b / 255)
      print('F', r, gr, b, h * 255, l * 255, s * 255, hh * 255, ss * 255, vv * 255)
for a in range(0, 255, 17):
  for b in range(0, 256, 17):
    for c in range(0, 256, 17):
      print('L', a, b, c, *[x * 255 for x in colorsys.hls_to_rgb(a / 255, b / 255, c / 255)])
      print('V', a, b, c, *[x * 255 for x in colorsys.hsv_to_rgb(a / 255, b / 255, c / 255)])
)";

// One level, and the rounding of Python's printed reals.
constexpr double kOneLevel = 1 + 1e-9;

bool havePython()
{
    return std::system("python3 -c 'import colorsys' >/dev/null 2>&1") == 0;
}

// Hue distance on the circle of 255.
double hueDistance(double a, double b)
{
    const double d = std::fabs(a - b);
    return std::min(d, 255 - d);
}

} // namespace

TEST(ColourModels, AgreeWithPythonColorsysWithinOneLevel)
{
    if (!havePython())
        GTEST_SKIP() << "python3 with colorsys is not installed";
    std::istringstream lines(testsupport::CommandOutput("python3 -c \"" + std::string(kColorsysScript) + "\""));
    int forward = 0, backward = 0;
    std::string kind;
    while (lines >> kind) {
        if (kind == "F") {
            int r, g, b;
            double h, l, s, hh, ss, vv;
            lines >> r >> g >> b >> h >> l >> s >> hh >> ss >> vv;
            SCOPED_TRACE(::testing::Message() << "rgb " << r << " " << g << " " << b);
            int x = r, y = g, z = b;
            RgbToHls(x, y, z);
            const int sum = std::max({ r, g, b }) + std::min({ r, g, b });
            // Pale colours divide by 511 - max - min where colorsys divides by 510 - max - min:
            // the same saturation on a scale one level longer.
            const double expectedS = sum > 255 && s > 0 ? s * (510.0 - sum) / (511.0 - sum) : s;
            if (s > 0) {
                EXPECT_LE(hueDistance(x, h), kOneLevel);
            }
            EXPECT_LE(std::fabs(y - l), kOneLevel);
            EXPECT_LE(std::fabs(z - expectedS), kOneLevel);
            x = r, y = g, z = b;
            RgbToHsv(x, y, z);
            if (ss > 0) {
                EXPECT_LE(hueDistance(x, hh), kOneLevel);
            }
            EXPECT_LE(std::fabs(y - ss), kOneLevel);
            EXPECT_LE(std::fabs(z - vv), kOneLevel);
            ++forward;
        } else {
            int a, b, c;
            double r, g, bl;
            lines >> a >> b >> c >> r >> g >> bl;
            SCOPED_TRACE(::testing::Message() << kind << " " << a << " " << b << " " << c);
            int x = a, y = b, z = c;
            if (kind == "L")
                HlsToRgb(x, y, z);
            else
                HsvToRgb(x, y, z);
            EXPECT_LE(std::fabs(x - r), kOneLevel);
            EXPECT_LE(std::fabs(y - g), kOneLevel);
            EXPECT_LE(std::fabs(z - bl), kOneLevel);
            ++backward;
        }
    }
    EXPECT_GT(forward, 5000);
    EXPECT_GT(backward, 4000);
}

TEST(ColourModels, RoundTrips)
{
    // Hue is kept in 255 steps a turn, so a component that moves with the hue can come back
    // up to 6 levels off (one step is 6 levels of a sector); greys and primaries come back exact
    // but for the lightness or value truncation.
    for (int r = 0; r < 256; r += 5)
        for (int g = 0; g < 256; g += 5)
            for (int b = 0; b < 256; b += 5) {
                SCOPED_TRACE(::testing::Message() << r << " " << g << " " << b);
                int x = r, y = g, z = b;
                RgbToHsv(x, y, z);
                HsvToRgb(x, y, z);
                EXPECT_LE(std::abs(x - r), 7);
                EXPECT_LE(std::abs(y - g), 7);
                EXPECT_LE(std::abs(z - b), 7);
                x = r, y = g, z = b;
                RgbToHls(x, y, z);
                HlsToRgb(x, y, z);
                EXPECT_LE(std::abs(x - r), 8);
                EXPECT_LE(std::abs(y - g), 8);
                EXPECT_LE(std::abs(z - b), 8);
            }
    for (int v = 0; v < 256; ++v) {
        int x = v, y = v, z = v;
        RgbToHsv(x, y, z);
        HsvToRgb(x, y, z);
        EXPECT_EQ(x, v);
        EXPECT_EQ(z, v);
    }
}

TEST(ColourModels, KnownValues)
{
    int a = 255, b = 0, c = 0;
    RgbToHls(a, b, c);
    EXPECT_EQ(a, 0);
    EXPECT_EQ(b, 127);
    EXPECT_EQ(c, 255);
    HlsToRgb(a, b, c); // the lightness was truncated to 127
    EXPECT_EQ(a, 254);
    EXPECT_EQ(b, 0);
    EXPECT_EQ(c, 0);
    a = 0, b = 0, c = 255;
    RgbToHsv(a, b, c);
    EXPECT_EQ(a, 170);
    EXPECT_EQ(b, 255);
    EXPECT_EQ(c, 255);
    EXPECT_EQ(RgbLightness(10, 100, 200), 105);
    EXPECT_EQ(HlsValue(0.2, 0.8, 85), 204); // flat top of the curve: hi x 255
}

TEST(ColourModels, HueOfAWholeTurnIsTheFirstSector)
{
    // Hue 255 lands in sector 6, one past the table: it is hue 0 again.
    for (int s : { 1, 100, 255 })
        for (int v : { 1, 128, 255 }) {
            int h0 = 0, s0 = s, v0 = v, h1 = 255, s1 = s, v1 = v;
            HsvToRgb(h0, s0, v0);
            HsvToRgb(h1, s1, v1);
            EXPECT_EQ(h1, h0);
            EXPECT_EQ(s1, s0);
            EXPECT_EQ(v1, v0);
            EXPECT_EQ(h1, v) << "red is the value";
        }
}

TEST(ColourModels, CompareColourSumsIsAStrictWeakOrder)
{
    auto compare = [](std::uint32_t a, std::uint32_t b) { return CompareColourSums(&a, &b); };
    EXPECT_EQ(compare(5, 5), 0);
    EXPECT_EQ(compare(0x000300, 0x000001), 1);
    EXPECT_EQ(compare(0x000001, 0x000300), -1);
    // Equal sums, different colours: one order, whichever way round they are asked.
    EXPECT_EQ(compare(1, 256), -compare(256, 1));
    EXPECT_NE(compare(1, 256), 0);

    std::vector<std::uint32_t> colours;
    std::uint32_t state = 7;
    for (int i = 0; i < 3000; ++i) {
        state = state * 1664525u + 1013904223u;
        // Few distinct sums, many colours of each: the case an inconsistent order breaks.
        colours.push_back((state >> 8) & 0x030303);
    }
    std::sort(colours.begin(), colours.end(), [&](std::uint32_t a, std::uint32_t b) { return compare(a, b) < 0; });
    for (std::size_t i = 1; i < colours.size(); ++i)
        EXPECT_LE(compare(colours[i - 1], colours[i]), 0) << i;
    for (std::uint32_t a : { 0x010000u, 0x000100u, 0x000001u })
        for (std::uint32_t b : { 0x010000u, 0x000100u, 0x000001u })
            for (std::uint32_t c : { 0x010000u, 0x000100u, 0x000001u })
                if (compare(a, b) < 0 && compare(b, c) < 0) {
                    EXPECT_LT(compare(a, c), 0);
                }
}

// The edge search of the intelligent scissors: the gradient map's border, strength and direction,
// snapping to the strongest nearby edge, and the least-cost path between seeds.
#include "engine/pixel/scissors.h"
#include "tests/engine/pixel/engine_image_util.h"

#include <gtest/gtest.h>

#include <cstdlib>

namespace engine {
namespace {

using pixeltest::MakeImage;

// Light on the left, dark from column `edge` on.
std::unique_ptr<CDibImage> VerticalStep(int w, int h, int edge)
{
    return MakeImage(w, h, [edge](int x, int, int) { return x < edge ? 220 : 30; });
}

// Noise from a fixed sequence: every pixel differs from its neighbours.
std::unique_ptr<CDibImage> Noise(int w, int h)
{
    return MakeImage(w, h, [](int x, int y, int c) { return (x * 7919 + y * 104729 + c * 31 + x * y * 13) % 256; });
}

int Magnitude(const PixelArray<std::uint8_t>& map, int w, int x, int y)
{
    return map[(static_cast<std::size_t>(y) * w + x) * 2];
}
int Direction(const PixelArray<std::uint8_t>& map, int w, int x, int y)
{
    return map[(static_cast<std::size_t>(y) * w + x) * 2 + 1];
}

// Consecutive points are 8-neighbours and none repeats.
void ExpectConnected(const std::vector<ScissorsPoint>& points)
{
    for (std::size_t i = 1; i < points.size(); ++i) {
        const int dx = std::abs(points[i].x - points[i - 1].x), dy = std::abs(points[i].y - points[i - 1].y);
        EXPECT_TRUE(dx <= 1 && dy <= 1 && dx + dy > 0) << "step " << i;
    }
}

class ScissorsSearchTest : public ::testing::Test {
protected:
    void TearDown() override { ScissorsFreeSearch(&tool); }
    std::vector<ScissorsPoint> curve(int x1, int y1, int x2, int y2)
    {
        ScissorsCurve c;
        c.x1 = x1, c.y1 = y1, c.x2 = x2, c.y2 = y2;
        ScissorsComputeCurve(&tool, &c);
        return c.points;
    }
    ScissorsTool tool;
};

TEST(ScissorsGradientMapTest, BordersAreZeroAndEdgesHaveStrengthAndDirection)
{
    auto noise = Noise(23, 17);
    auto map = ScissorsGradientMap(noise.get(), 0, 0, 23, 17);
    ASSERT_TRUE(map);
    int strong = 0;
    for (int y = 0; y < 17; ++y)
        for (int x = 0; x < 23; ++x) {
            if (x == 0 || y == 0 || x == 22 || y == 16) {
                EXPECT_EQ(Magnitude(map, 23, x, y), 0) << x << "," << y;
                EXPECT_EQ(Direction(map, 23, x, y), kScissorsNoDirection) << x << "," << y;
            } else {
                strong += Magnitude(map, 23, x, y) > 0;
            }
        }
    EXPECT_GT(strong, 100);

    // A step across x: the strongest change lies on the two columns beside it, pointing across
    // (direction 127); along y it is the ends of the range (0 or 254). Flat ground is 0 and has none.
    auto step = VerticalStep(20, 12, 10);
    auto across = ScissorsGradientMap(step.get(), 0, 0, 20, 12);
    ASSERT_TRUE(across);
    for (int x : { 9, 10 }) {
        EXPECT_GT(Magnitude(across, 20, x, 5), 100);
        EXPECT_EQ(Direction(across, 20, x, 5), 127);
    }
    EXPECT_EQ(Magnitude(across, 20, 4, 5), 0);
    EXPECT_EQ(Direction(across, 20, 4, 5), kScissorsNoDirection);
    auto rows = MakeImage(12, 20, [](int, int y, int) { return y < 10 ? 220 : 30; });
    auto down = ScissorsGradientMap(rows.get(), 0, 0, 12, 20);
    ASSERT_TRUE(down);
    const int d = Direction(down, 12, 5, 9);
    EXPECT_TRUE(d == 0 || d == 254) << d;
}

TEST(ScissorsGradientMapTest, EightBitImageReadsItsGreyAsTheColour)
{
    CDibImage grey;
    ASSERT_TRUE(grey.Create(19, 13, 8));
    auto colour = MakeImage(19, 13, [](int x, int y, int) { return (x * 37 + y * y * 11) % 256; });
    for (int y = 0; y < 13; ++y)
        for (int x = 0; x < 19; ++x)
            *grey.GetPixelAddress(x, y) = *colour->GetPixelAddress(x, y);
    auto a = ScissorsGradientMap(&grey, 0, 0, 19, 13);
    auto b = ScissorsGradientMap(colour.get(), 0, 0, 19, 13);
    ASSERT_TRUE(a && b);
    EXPECT_EQ(std::vector<std::uint8_t>(a.get(), a.get() + 19 * 13 * 2),
        std::vector<std::uint8_t>(b.get(), b.get() + 19 * 13 * 2));
}

TEST_F(ScissorsSearchTest, SnappingFindsTheEdgeAndLeavesFlatGroundAlone)
{
    auto step = VerticalStep(60, 40, 30);
    int x = 22, y = 20;
    ScissorsSnapToEdge(&tool, step.get(), &x, &y);
    EXPECT_TRUE(x == 29 || x == 30) << x;
    EXPECT_EQ(y, 20);
    // Too far from the edge: nothing in the window, the point stays.
    x = 5, y = 7;
    ScissorsSnapToEdge(&tool, step.get(), &x, &y);
    EXPECT_EQ(x, 5);
    EXPECT_EQ(y, 7);

    // A flat image has only zero magnitudes, the border included: no point moves.
    ScissorsFreeSearch(&tool);
    auto flat = MakeImage(30, 20, [](int, int, int) { return 90; });
    for (auto [px, py] : { std::pair { 0, 0 }, { 29, 19 }, { 12, 0 }, { 3, 4 } }) {
        x = px, y = py;
        ScissorsSnapToEdge(&tool, flat.get(), &x, &y);
        EXPECT_EQ(x, px);
        EXPECT_EQ(y, py);
    }
}

TEST_F(ScissorsSearchTest, FlatImageGivesStraightCurves)
{
    auto flat = MakeImage(40, 30, [](int, int, int) { return 128; });
    int x = 5, y = 10;
    ScissorsSnapToEdge(&tool, flat.get(), &x, &y); // builds the map
    for (auto [xs, xe] : { std::pair { 5, 25 }, { 25, 5 } }) {
        const auto points = curve(xs, 10, xe, 10);
        ASSERT_EQ(points.size(), 21u);
        for (std::size_t i = 0; i < points.size(); ++i) {
            EXPECT_EQ(points[i].y, 10);
            EXPECT_EQ(points[i].x, xe + (xs > xe ? static_cast<int>(i) : -static_cast<int>(i)));
        }
    }
    const auto column = curve(7, 3, 7, 20);
    ASSERT_EQ(column.size(), 18u);
    for (const ScissorsPoint& p : column)
        EXPECT_EQ(p.x, 7);
}

TEST_F(ScissorsSearchTest, CurveFollowsAnEdgeInsteadOfTheStraightLine)
{
    // Seeds on either side of a step: the straight line between them would cross the edge
    // columns for about a seventh of its length, the path runs along them for most of it.
    auto step = VerticalStep(60, 60, 30);
    int x = 30, y = 5;
    ScissorsSnapToEdge(&tool, step.get(), &x, &y);
    const auto points = curve(27, 5, 33, 55);
    ASSERT_GE(points.size(), 51u);
    EXPECT_EQ(points.front().x, 33);
    EXPECT_EQ(points.front().y, 55);
    EXPECT_EQ(points.back().x, 27);
    EXPECT_EQ(points.back().y, 5);
    ExpectConnected(points);
    int onEdge = 0;
    for (const ScissorsPoint& p : points)
        onEdge += p.x == 29 || p.x == 30;
    EXPECT_GT(onEdge, 40);
}

TEST_F(ScissorsSearchTest, SeedsOnTheBorderAndTinyImagesGiveConnectedPaths)
{
    auto noise = Noise(31, 21);
    tool.image = noise.get();
    const int seeds[][4] = { { 0, 0, 30, 20 }, { 30, 20, 0, 0 }, { 30, 0, 0, 20 }, { 0, 20, 30, 0 },
        { 0, 0, 0, 20 }, { 30, 5, 30, 5 }, { -4, -9, 45, 99 } };
    for (const auto& s : seeds) {
        const auto points = curve(s[0], s[1], s[2], s[3]);
        ASSERT_FALSE(points.empty());
        EXPECT_EQ(points.front().x, std::clamp(s[2], 0, 30));
        EXPECT_EQ(points.front().y, std::clamp(s[3], 0, 20));
        EXPECT_EQ(points.back().x, std::clamp(s[0], 0, 30));
        EXPECT_EQ(points.back().y, std::clamp(s[1], 0, 20));
        ExpectConnected(points);
        for (const ScissorsPoint& p : points)
            EXPECT_TRUE(p.x >= 0 && p.x < 31 && p.y >= 0 && p.y < 21);
    }

    for (auto [w, h] : { std::pair { 1, 1 }, { 2, 1 }, { 1, 3 }, { 3, 3 } }) {
        ScissorsFreeSearch(&tool);
        auto tiny = Noise(w, h);
        int x = 0, y = 0;
        ScissorsSnapToEdge(&tool, tiny.get(), &x, &y);
        EXPECT_TRUE(x >= 0 && x <= w && y >= 0 && y <= h);
        const auto points = curve(0, 0, w - 1, h - 1);
        ASSERT_FALSE(points.empty());
        EXPECT_EQ(points.back().x, 0);
        ExpectConnected(points);
    }
}

} // namespace
} // namespace engine

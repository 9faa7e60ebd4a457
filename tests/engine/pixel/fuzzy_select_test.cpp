// Fuzzy select: the colour and hue tests against hand-computed values, and the grown region
// against an independent breadth-first flood fill, up to a 5000 x 5000 image.
#include "engine/core/DibImage.h"
#include "engine/pixel/fuzzy_select.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <deque>
#include <memory>
#include <random>
#include <vector>

namespace engine {
namespace {

struct DiffCase {
    int difference;
    bool antialias;
    int threshold;
    int want;
};

TEST(FuzzySelectTest, ColourTestTable)
{
    const DiffCase cases[] = {
        { 0, false, 0, 255 }, { 1, false, 0, 0 }, { 10, false, 10, 255 }, { 11, false, 10, 0 },
        { 0, true, 10, 255 }, { 10, true, 10, 255 }, { 11, true, 10, 204 }, { 15, true, 10, 0 },
        { 1, true, 0, 0 }, // antialias needs a threshold above 0
    };
    for (const auto& c : cases) {
        const std::uint8_t seed[3] { 100, 100, 100 };
        const std::uint8_t pixel[3] { 100, static_cast<std::uint8_t>(100 + c.difference), 100 };
        EXPECT_EQ(PixelColorDifference(seed, pixel, 255, c.antialias, c.threshold, 3, false), c.want)
            << c.difference << " " << c.antialias << " " << c.threshold;
    }
    // With an alpha plane the alpha difference counts, and a transparent pixel never matches.
    const std::uint8_t seed[4] { 1, 2, 3, 255 };
    const std::uint8_t same[3] { 1, 2, 3 };
    EXPECT_EQ(PixelColorDifference(seed, same, 250, false, 4, 3, true), 0);
    EXPECT_EQ(PixelColorDifference(seed, same, 251, false, 4, 3, true), 255);
    const std::uint8_t clear[4] { 1, 2, 3, 0 };
    EXPECT_EQ(PixelColorDifference(clear, same, 0, false, 255, 3, true), 0);
}

TEST(FuzzySelectTest, HueTestBringsRedsTogether)
{
    // Pure red is hue 0 (255 after the shift); red 255, blue 30 has hue 255 - 30 * 255 / (6 * 255),
    // 250, with the same saturation and value.
    const std::uint8_t red[3] { 0, 0, 255 };
    const std::uint8_t nearRed[3] { 30, 0, 255 };
    FuzzyHueMatched = false;
    EXPECT_EQ(HueDifference(red, nearRed, 255, false, 10, 3, false), 255);
    EXPECT_TRUE(FuzzyHueMatched);
    // Saturation 215 against the seed's 255: (255 - 215) / 3 = 13 reaches the threshold.
    const std::uint8_t paleRed[3] { 40, 40, 255 };
    EXPECT_EQ(HueDifference(red, paleRed, 255, false, 10, 3, false), 0);
    // A pixel more saturated than the seed passes that step.
    EXPECT_EQ(HueDifference(paleRed, red, 255, false, 10, 3, false), 255);
    const std::uint8_t green[3] { 0, 255, 0 };
    EXPECT_EQ(HueDifference(red, green, 255, false, 10, 3, false), 0);
}

std::unique_ptr<CDibImage> grey(int w, int h)
{
    auto image = std::make_unique<CDibImage>();
    EXPECT_TRUE(image->Create(w, h, 24));
    image->FillColor(0x808080);
    return image;
}

// The 4-connected component of pixels equal to the seed, by a plain queue.
std::vector<std::uint8_t> floodFill(const CDibImage& image, int sx, int sy)
{
    const int w = image.width, h = image.height;
    std::vector<std::uint8_t> out(static_cast<std::size_t>(w) * h);
    COLORREF seed = 0;
    image.GetPixelRGB(sx, sy, &seed);
    std::vector<std::uint8_t*> rows(static_cast<std::size_t>(h));
    for (int y = 0; y < h; ++y)
        rows[static_cast<std::size_t>(y)] = image.GetPixelAddress(0, y);
    const std::uint8_t* s = image.GetPixelAddress(sx, sy);
    const std::uint8_t want[3] { s[0], s[1], s[2] };
    auto same = [&](int x, int y) {
        const std::uint8_t* p = rows[static_cast<std::size_t>(y)] + 3 * x;
        return p[0] == want[0] && p[1] == want[1] && p[2] == want[2];
    };
    std::deque<std::pair<int, int>> queue { { sx, sy } };
    out[static_cast<std::size_t>(sy) * w + sx] = 255;
    while (!queue.empty()) {
        auto [x, y] = queue.front();
        queue.pop_front();
        const int nx[4] { x - 1, x + 1, x, x }, ny[4] { y, y, y - 1, y + 1 };
        for (int k = 0; k < 4; ++k) {
            if (nx[k] < 0 || ny[k] < 0 || nx[k] >= w || ny[k] >= h)
                continue;
            std::uint8_t& o = out[static_cast<std::size_t>(ny[k]) * w + nx[k]];
            if (!o && same(nx[k], ny[k])) {
                o = 255;
                queue.emplace_back(nx[k], ny[k]);
            }
        }
    }
    (void)seed;
    return out;
}

std::vector<std::uint8_t> maskOf(const CChannel& c)
{
    std::vector<std::uint8_t> out(static_cast<std::size_t>(c.Width()) * c.Height());
    for (int y = 0; y < c.Height(); ++y) {
        const std::uint8_t* row = c.mask->GetPixelAddress(0, y);
        std::copy(row, row + c.Width(), out.begin() + static_cast<std::ptrdiff_t>(y) * c.Width());
    }
    return out;
}

TEST(FuzzySelectTest, RandomPicturesGrowTheFloodFillComponent)
{
    std::mt19937 rng(125);
    for (int round = 0; round < 10; ++round) {
        auto image = grey(30 + round * 7, 25 + round * 3);
        for (int y = 0; y < image->height; ++y)
            for (int x = 0; x < image->width; ++x)
                if (rng() % 5 < 2)
                    image->SetPixel(x, y, 0x102030);
        const int sx = static_cast<int>(rng() % image->width), sy = static_cast<int>(rng() % image->height);
        std::unique_ptr<CChannel> c(FuzzySelect(nullptr, image.get(), false, 0, sx, sy, false));
        ASSERT_TRUE(c);
        EXPECT_EQ(maskOf(*c), floodFill(*image, sx, sy)) << "round " << round;
    }
}

// A flat 5000 x 5000 picture, and one cut by walls into a single serpentine corridor whose
// region a recursive growth would follow row by row.
TEST(FuzzySelectTest, LargeRegionsCompleteWithoutRecursion)
{
    auto flat = grey(5000, 5000);
    std::unique_ptr<CChannel> all(FuzzySelect(nullptr, flat.get(), false, 0, 2500, 2500, false));
    ASSERT_TRUE(all);
    EXPECT_EQ(maskOf(*all), floodFill(*flat, 2500, 2500));

    auto maze = grey(2000, 2000);
    for (int y = 1; y < maze->height; y += 2) {
        const int gap = (y / 2) % 2 ? 0 : maze->width - 1;
        for (int x = 0; x < maze->width; ++x)
            if (x != gap)
                maze->SetPixel(x, y, 0);
    }
    std::unique_ptr<CChannel> path(FuzzySelect(nullptr, maze.get(), false, 0, 0, 0, false));
    ASSERT_TRUE(path);
    EXPECT_EQ(maskOf(*path), floodFill(*maze, 0, 0));
}

TEST(FuzzySelectTest, RectangleTransparencyAndOutsideSeed)
{
    auto image = grey(40, 30);
    std::unique_ptr<CChannel> boxed(FuzzySelectInRect(nullptr, image.get(), false, 0, 10, 10, 5, 6, 20, 16, false));
    ASSERT_TRUE(boxed);
    for (int y = 0; y < 30; ++y)
        for (int x = 0; x < 40; ++x)
            ASSERT_EQ(boxed->mask->GetPixelAddress(x, y)[0], (x >= 5 && x < 20 && y >= 6 && y < 16) ? 255 : 0);

    image->CreateAlpha(255);
    image->SetAlpha(11, 10, 0);
    std::unique_ptr<CChannel> c(FuzzySelect(nullptr, image.get(), false, 255, 10, 10, false));
    EXPECT_EQ(c->mask->GetPixelAddress(11, 10)[0], 0);
    EXPECT_EQ(c->mask->GetPixelAddress(12, 10)[0], 255);

    EXPECT_EQ(FuzzySelect(nullptr, image.get(), false, 0, 40, 0, false), nullptr);
    EXPECT_EQ(FuzzySelect(nullptr, image.get(), false, 0, -1, 3, false), nullptr);
}

// Select by colour takes every pixel like the seed, connected or not, only inside the rectangle
// cut to the image, and never a transparent one.
TEST(FuzzySelectTest, SelectByColorMaskTakesUnconnectedPixelsInsideTheCutRectangle)
{
    std::mt19937 rng(53);
    auto image = grey(37, 23);
    for (int y = 0; y < image->height; ++y)
        for (int x = 0; x < image->width; ++x)
            if (rng() % 3 == 0)
                image->SetPixel(x, y, 0x102030);
    image->SetPixel(0, 0, 0x102030);
    std::uint8_t seed[4] {};
    std::copy(image->GetPixelAddress(0, 0), image->GetPixelAddress(0, 0) + 3, seed);
    auto likeSeed = [&image, &seed](int x, int y) { return std::equal(seed, seed + 3, image->GetPixelAddress(x, y)); };
    struct Box {
        int x1, y1, x2, y2;
    };
    int taken = 0;
    for (const Box& b : { Box { 0, 0, 37, 23 }, Box { -5, -9, 20, 100 }, Box { 30, 5, 1000, 6 }, Box { 9, 9, 3, 3 } }) {
        std::unique_ptr<CChannel> c(SelectByColorMaskInRect(image.get(), seed, false, 0, nullptr, b.x1, b.y1, b.x2, b.y2));
        ASSERT_TRUE(c);
        const std::vector<std::uint8_t> got = maskOf(*c);
        for (int y = 0; y < image->height; ++y)
            for (int x = 0; x < image->width; ++x) {
                const bool inside = x >= b.x1 && x < b.x2 && y >= b.y1 && y < b.y2;
                const std::uint8_t v = got[static_cast<std::size_t>(y) * image->width + x];
                ASSERT_EQ(v, inside && likeSeed(x, y) ? 255 : 0) << x << "," << y;
                taken += v != 0;
            }
    }
    EXPECT_GT(taken, 37 * 23 / 3);

    // With an alpha plane the seed's alpha takes part and a clear pixel is never taken.
    ASSERT_TRUE(image->CreateAlpha(255));
    image->SetAlpha(1, 0, 0);
    image->SetAlpha(2, 0, 128);
    for (int x = 0; x < 3; ++x)
        image->SetPixel(x, 0, 0x102030);
    seed[3] = 255;
    std::unique_ptr<CChannel> c(SelectByColorMask(image.get(), seed, false, 0, nullptr));
    ASSERT_TRUE(c);
    EXPECT_EQ(c->mask->GetPixelAddress(0, 0)[0], 255);
    EXPECT_EQ(c->mask->GetPixelAddress(1, 0)[0], 0);
    EXPECT_EQ(c->mask->GetPixelAddress(2, 0)[0], 0);
    EXPECT_EQ(SelectByColorMask(nullptr, seed, false, 0, nullptr), nullptr);
}

} // namespace
} // namespace engine

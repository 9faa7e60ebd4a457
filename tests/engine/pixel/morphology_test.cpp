// Mask grow, shrink, border, blur and distance map.
#include "engine/pixel/morphology.h"

#include "pixel_test_util.h"

#include <gtest/gtest.h>

#include <cmath>

using namespace engine;
using pixeltest::Planes;

namespace {

Planes RandomMask(int w, int h, std::uint32_t seed, int setPercent)
{
    Planes p(w, h, 1, false);
    pixeltest::TestRandom random { seed };
    for (auto& v : p.color) {
        const int r = random.Byte();
        v = std::uint8_t(r * 100 / 256 < setPercent ? 128 + random.Byte() / 2 : random.Byte() / 2);
    }
    return p;
}

// Independent morphology: the extreme over every pixel of the elliptical footprint, each column offset i
// reaching floor(ry / rx * sqrt(rx^2 - t^2) + 0.5) rows up and down (t = |i| - 0.5, 0 at the centre).
Planes BruteForce(const Planes& in, int rx, int ry, bool grow, int outside)
{
    Planes out = in;
    for (int y = 0; y < in.height; ++y)
        for (int x = 0; x < in.width; ++x) {
            int best = grow ? 0 : 255;
            for (int i = -rx; i <= rx; ++i) {
                const double t = i == 0 ? 0 : std::abs(i) - 0.5;
                const int reach = int(std::floor(double(ry) / rx * std::sqrt(double(rx) * rx - t * t) + 0.5));
                for (int j = -reach; j <= reach; ++j) {
                    const int xx = x + i, yy = y + j;
                    const bool inside = xx >= 0 && yy >= 0 && xx < in.width && yy < in.height;
                    const int v = inside ? in.color[std::size_t(yy) * in.width + xx] : outside;
                    best = grow ? std::max(best, v) : std::min(best, v);
                }
            }
            out.color[std::size_t(y) * in.width + x] = std::uint8_t(best);
        }
    return out;
}

// Independent border: each pixel takes the ellipse's falloff 255 (1 - sqrt(d)) of the nearest outline pixel
// around it, d = tj^2 / ry^2 + ti^2 / rx^2 with ti = |i| - 0.5 and tj = |j| - 0.5 (0 on the axes). An outline
// pixel is a set one with an unset neighbour; rows beyond the mask repeat its edge rows.
Planes BruteForceBorder(const Planes& in, int rx, int ry)
{
    const int w = in.width, h = in.height;
    auto setAt = [&](int x, int y) { return in.color[std::size_t(std::clamp(y, 0, h - 1)) * w + x] >= 128; };
    Planes out = in;
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            int best = 0;
            for (int i = -rx; i <= rx; ++i)
                for (int j = -ry; j <= ry; ++j) {
                    const int xx = x + i, yy = y + j;
                    if (xx < 0 || yy < 0 || xx >= w || yy >= h || !setAt(xx, yy))
                        continue;
                    bool outline = false;
                    for (int dy = -1; dy <= 1; ++dy)
                        for (int dx = -1; dx <= 1; ++dx)
                            if (xx + dx >= 0 && xx + dx < w && !setAt(xx + dx, yy + dy))
                                outline = true;
                    if (!outline)
                        continue;
                    const double ti = i ? std::abs(i) - 0.5 : 0, tj = j ? std::abs(j) - 0.5 : 0;
                    const double d = tj * tj / (double(ry) * ry) + ti * ti / (double(rx) * rx);
                    if (d < 1)
                        best = std::max(best, int(255 * (1 - std::sqrt(d))));
                }
            out.color[std::size_t(y) * w + x] = std::uint8_t(best);
        }
    return out;
}

} // namespace

TEST(Morphology, EllipseHeights)
{
    EXPECT_EQ(ComputeEllipseHeights(1, 1), (std::vector<std::int16_t> { 1, 1, 1 }));
    EXPECT_EQ(ComputeEllipseHeights(2, 2), (std::vector<std::int16_t> { 1, 2, 2, 2, 1 }));
    EXPECT_EQ(ComputeEllipseHeights(3, 2), (std::vector<std::int16_t> { 1, 2, 2, 2, 2, 2, 1 }));
    EXPECT_TRUE(ComputeEllipseHeights(0, 3).empty());
}

TEST(Morphology, GrowAndShrinkMatchAnIndependentEllipticalMorphology)
{
    struct Case {
        int w, h, rx, ry, percent;
    } cases[] = { { 23, 17, 1, 1, 10 }, { 31, 29, 3, 2, 8 }, { 40, 25, 2, 5, 5 }, { 20, 20, 6, 6, 3 },
        { 33, 21, 4, 1, 90 }, { 12, 40, 1, 7, 85 }, { 5, 4, 9, 9, 50 } };
    std::uint32_t seed = 1;
    for (const Case& c : cases) {
        const Planes mask = RandomMask(c.w, c.h, seed++, c.percent);
        Planes grown = mask;
        PixelRegion rg = grown.region();
        ASSERT_TRUE(GrowRegion(&rg, c.rx, c.ry));
        EXPECT_EQ(grown.color, BruteForce(mask, c.rx, c.ry, true, 0).color) << "grow " << c.rx << "x" << c.ry;
        for (bool edgeLock : { false, true }) {
            Planes shrunk = mask;
            PixelRegion rs = shrunk.region();
            ASSERT_TRUE(ShrinkRegion(&rs, c.rx, c.ry, edgeLock));
            EXPECT_EQ(shrunk.color, BruteForce(mask, c.rx, c.ry, false, edgeLock ? 255 : 0).color)
                << "shrink " << c.rx << "x" << c.ry << " edge lock " << edgeLock;
        }
    }
}

TEST(Morphology, GrowOfAnAllOrNothingMaskMatchesAnIndependentEllipticalMorphology)
{
    // Masks of only 0 and 255 take their own road; sparse dots, dense noise, and radii beyond the
    // mask's size.
    struct Case {
        int w, h, rx, ry, percent;
    } cases[] = { { 23, 17, 1, 1, 10 }, { 31, 29, 3, 2, 8 }, { 40, 25, 2, 5, 2 }, { 20, 20, 6, 6, 3 },
        { 33, 21, 4, 1, 90 }, { 12, 40, 1, 7, 60 }, { 5, 4, 9, 9, 20 }, { 30, 9, 25, 40, 1 } };
    std::uint32_t seed = 11;
    for (const Case& c : cases) {
        Planes mask = RandomMask(c.w, c.h, seed++, c.percent);
        for (auto& v : mask.color)
            v = v >= 128 ? 255 : 0;
        Planes grown = mask;
        PixelRegion rg = grown.region();
        ASSERT_TRUE(GrowRegion(&rg, c.rx, c.ry));
        EXPECT_EQ(grown.color, BruteForce(mask, c.rx, c.ry, true, 0).color) << "grow " << c.rx << "x" << c.ry;
    }
}

TEST(Morphology, GrowShrinkEdgeCases)
{
    Planes dot(5, 5, 1, false);
    dot.color[12] = 255;
    PixelRegion r = dot.region();
    ASSERT_TRUE(GrowRegion(&r, 1, 1));
    for (int y = 0; y < 5; ++y)
        for (int x = 0; x < 5; ++x)
            EXPECT_EQ(dot.px(x, y)[0], (std::abs(x - 2) <= 1 && std::abs(y - 2) <= 1) ? 255 : 0);

    Planes full(6, 6, 1, false);
    std::fill(full.color.begin(), full.color.end(), 255);
    Planes locked = full;
    PixelRegion rl = locked.region(), rf = full.region();
    ASSERT_TRUE(ShrinkRegion(&rl, 2, 2, true));
    EXPECT_EQ(locked.color, std::vector<std::uint8_t>(36, 255));
    ASSERT_TRUE(ShrinkRegion(&rf, 2, 2, false));
    EXPECT_EQ(full.px(2, 2)[0], 255) << "the ellipse's ends reach one row only";
    EXPECT_EQ(full.px(1, 3)[0], 0);
    EXPECT_EQ(full.px(3, 4)[0], 0);
    Planes big(7, 7, 1, false);
    std::fill(big.color.begin(), big.color.end(), 255);
    PixelRegion rb = big.region();
    ASSERT_TRUE(ShrinkRegion(&rb, 2, 2, false));
    EXPECT_EQ(big.px(3, 3)[0], 255) << "only the band of the radius goes";
    EXPECT_EQ(big.px(1, 3)[0], 0);

    // Radii below 1 change nothing; a failed allocation leaves the mask as it was.
    const Planes before = dot;
    ASSERT_TRUE(GrowRegion(&r, 0, 3));
    EXPECT_EQ(dot.color, before.color);
    TempBufFailAllocation(0);
    EXPECT_FALSE(GrowRegion(&r, 2, 2));
    TempBufFailAllocation(-1);
    EXPECT_EQ(dot.color, before.color);
}

TEST(Morphology, Border)
{
    Planes rect(8, 7, 1, false);
    for (int y = 2; y < 5; ++y)
        for (int x = 1; x < 6; ++x)
            rect.px(x, y)[0] = 255;
    Planes outline = rect;
    PixelRegion ro = outline.region();
    ASSERT_TRUE(BorderRegion(&ro, 1, 1));
    for (int y = 0; y < 7; ++y)
        for (int x = 0; x < 8; ++x) {
            const bool inRect = x >= 1 && x < 6 && y >= 2 && y < 5;
            const bool edge = inRect && (x == 1 || x == 5 || y == 2 || y == 4);
            EXPECT_EQ(outline.px(x, y)[0], edge ? 255 : 0) << x << "," << y;
        }

    // Wider borders fall off with the ellipse around the outline and reach 255 on it.
    Planes wide = rect;
    PixelRegion rw = wide.region();
    ASSERT_TRUE(BorderRegion(&rw, 2, 2));
    EXPECT_EQ(wide.px(1, 3)[0], 255);
    EXPECT_GT(wide.px(0, 3)[0], 0);
    EXPECT_LT(wide.px(0, 3)[0], 255);
    EXPECT_EQ(wide.px(7, 0)[0], 0);
    // Symmetric shape, symmetric border.
    for (int y = 0; y < 7; ++y)
        for (int x = 0; x < 7; ++x)
            EXPECT_EQ(wide.px(x, y)[0], wide.px(6 - x, y)[0]) << x << "," << y;

    Planes cleared = rect;
    PixelRegion rc = cleared.region();
    ASSERT_TRUE(BorderRegion(&rc, 0, 3));
    EXPECT_EQ(cleared.color, std::vector<std::uint8_t>(56, 0));
    ASSERT_TRUE(BorderRegion(&rw, -1, 2));
}

TEST(Morphology, BorderMatchesAnIndependentEllipticalFalloff)
{
    // Noise of many outline pixels, sparse dots, a disc; round and flattened ellipses, radii beyond
    // the mask.
    Planes disc(37, 31, 1, false);
    for (int y = 0; y < 31; ++y)
        for (int x = 0; x < 37; ++x)
            disc.px(x, y)[0] = (x - 18) * (x - 18) + (y - 15) * (y - 15) < 120 ? 255 : 0;
    struct Case {
        Planes mask;
        int rx, ry;
    } cases[] = { { RandomMask(26, 19, 5, 50), 3, 2 }, { RandomMask(26, 19, 6, 50), 2, 5 },
        { RandomMask(40, 33, 7, 97), 6, 6 }, { RandomMask(30, 20, 8, 80), 1, 4 }, { RandomMask(9, 7, 9, 60), 12, 15 },
        { disc, 4, 4 }, { disc, 9, 3 }, { disc, 1, 2 }, { disc, 40, 40 } };
    for (const Case& c : cases) {
        Planes bordered = c.mask;
        PixelRegion r = bordered.region();
        ASSERT_TRUE(BorderRegion(&r, c.rx, c.ry));
        EXPECT_EQ(bordered.color, BruteForceBorder(c.mask, c.rx, c.ry).color)
            << c.mask.width << "x" << c.mask.height << " radii " << c.rx << "," << c.ry;
    }
}

TEST(Morphology, GaussianBlurMatchesItsClampedConvolution)
{
    Planes flat(9, 6, 1, false);
    std::fill(flat.color.begin(), flat.color.end(), 200);
    PixelRegion rf = flat.region();
    ASSERT_TRUE(GaussianBlurRegion(&rf, 3, 2));
    for (std::uint8_t v : flat.color)
        EXPECT_NEAR(v, 200, 1);

    // Against a direct convolution: weights trunc(255 exp(-i^2 / 2 sigma^2)) over offsets -L .. L - 1,
    // the line's ends repeated, the sum divided by the weights' total.
    const double radius = 4;
    Planes mask = RandomMask(30, 1, 77, 40);
    for (int x = 10; x < 16; ++x)
        mask.color[x] = 255; // a run among the noise
    Planes blurred = mask;
    PixelRegion rb = blurred.region();
    ASSERT_TRUE(GaussianBlurRegion(&rb, radius, 0));
    const double sigma = std::sqrt(-radius * radius / (2 * std::log(1.0 / 255)));
    const double s2 = 2 * sigma * sigma;
    int L = int(std::ceil(std::sqrt(-s2 * std::log(1.0 / 255))));
    std::vector<long long> weight;
    long long total = 0;
    for (int i = -L; i < L; ++i) {
        weight.push_back(i == 0 ? 255 : (long long)(std::exp(-double(i) * i / s2) * 255));
        total += weight.back();
    }
    for (int x = 0; x < 30; ++x) {
        long long sum = 0;
        for (int i = -L; i < L; ++i)
            sum += weight[i + L] * mask.color[std::clamp(x + i, 0, 29)];
        EXPECT_EQ(blurred.color[x], sum / total) << x;
    }
    // The vertical pass sees columns the same way.
    Planes column(1, 30, 1, false);
    column.color = mask.color;
    PixelRegion rcol = column.region();
    ASSERT_TRUE(GaussianBlurRegion(&rcol, 0, radius));
    EXPECT_EQ(column.color, blurred.color);
}

TEST(Morphology, ShapeburstDistances)
{
    Planes mask(5, 5, 1, false);
    std::fill(mask.color.begin(), mask.color.end(), 255);
    std::vector<float> distance(25, -1);
    PixelRegion rm = mask.region();
    PixelRegion rd;
    PixelRegionInitBuffer(&rd, reinterpret_cast<std::uint8_t*>(distance.data()), 0, 0, 5, 5, 4, false);
    // Distances grow by one pixel a ring; where the edge is nearer than the neighbours allow, the fraction
    // is the mask value over 256.
    const float centre = 3.0f + 255.0f / 256;
    EXPECT_FLOAT_EQ(ShapeburstRegion(&rm, &rd), centre);
    EXPECT_FLOAT_EQ(distance[0], 1.0f);
    EXPECT_FLOAT_EQ(distance[6], 2.0f);
    EXPECT_FLOAT_EQ(distance[12], centre);
    // The right and bottom edges count as edges too.
    EXPECT_LT(distance[4], 2.0f);
    EXPECT_LT(distance[24], 2.0f);

    // An unset pixel in the middle pulls its neighbourhood down.
    mask.px(2, 2)[0] = 0;
    ShapeburstRegion(&rm, &rd);
    EXPECT_LT(distance[12], 1.0f);
    EXPECT_LT(ShapeburstRegion(&rm, &rd), centre);

    PixelRegion wrong = rd;
    wrong.bytes = 1;
    EXPECT_LT(ShapeburstRegion(&rm, &wrong), 0.0f);
}

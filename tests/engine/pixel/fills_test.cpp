// Region fills, copies, blends, alpha and mask operations and marking by colour.
#include "engine/pixel/fills.h"

#include "pixel_test_util.h"

#include <gtest/gtest.h>

using namespace engine;
using pixeltest::Planes;

TEST(RegionFills, ColorCopyBlendSwap)
{
    Planes p(3, 2, 3, true);
    PixelRegion r = p.region();
    const std::uint8_t colour[4] = { 10, 20, 30, 128 };
    ColorRegion(&r, colour);
    for (int y = 0; y < 2; ++y)
        for (int x = 0; x < 3; ++x) {
            EXPECT_EQ(p.px(x, y)[0], 10);
            EXPECT_EQ(p.px(x, y)[2], 30);
            EXPECT_EQ(p.a(x, y), 128);
        }

    Planes noAlpha(3, 2, 3, false);
    std::fill(noAlpha.color.begin(), noAlpha.color.end(), 7);
    Planes withAlpha(3, 2, 3, true);
    std::fill(withAlpha.alpha.begin(), withAlpha.alpha.end(), 99);
    PixelRegion rn = noAlpha.region(), rw = withAlpha.region();
    CopyRegion(&rn, &rw);
    EXPECT_EQ(withAlpha.color, noAlpha.color);
    EXPECT_EQ(withAlpha.alpha, std::vector<std::uint8_t>(6, 99)) << "alpha untouched when the source has none";

    Planes d(3, 2, 3, true);
    PixelRegion rd = d.region();
    BlendRegion(&r, &rn, &rd, 0);
    EXPECT_EQ(d.color, p.color);
    EXPECT_EQ(d.a(0, 0), 128);
    BlendRegion(&r, &rn, &rd, 255);
    EXPECT_EQ(d.color, noAlpha.color);
    EXPECT_EQ(d.a(0, 0), 255) << "a missing alpha counts as opaque";

    SwapRegion(&r, &rw);
    EXPECT_EQ(p.px(0, 0)[0], 7);
    EXPECT_EQ(withAlpha.px(0, 0)[0], 10);
    EXPECT_EQ(p.a(1, 1), 99);
}

TEST(RegionFills, AlphaAndMaskOperations)
{
    Planes p(4, 1, 3, true);
    p.alpha = { 0, 100, 200, 255 };
    Planes mask(4, 1, 1, false);
    mask.color = { 255, 255, 0, 128 };
    PixelRegion r = p.region(), rm = mask.region();

    Planes extracted(4, 1, 1, false);
    PixelRegion re = extracted.region();
    ExtractAlphaRegion(&r, &rm, &re);
    EXPECT_EQ(extracted.color, (std::vector<std::uint8_t> { 0, 100, 0, 128 }));

    Planes q = p;
    PixelRegion rq = q.region();
    ApplyMaskToRegion(&rq, &rm, 255);
    EXPECT_EQ(q.alpha, (std::vector<std::uint8_t> { 0, 100, 0, 128 }));
    q = p;
    CombineMaskAndRegion(&rq, &rm, 255);
    EXPECT_EQ(q.alpha, (std::vector<std::uint8_t> { 255, 255, 200, 255 }));

    Planes grey(2, 1, 1, false);
    grey.color = { 33, 44 };
    Planes colour(2, 1, 3, true);
    PixelRegion rg = grey.region(), rc = colour.region();
    GrayToColorRegion(&rg, &rc);
    EXPECT_EQ(colour.color, (std::vector<std::uint8_t> { 33, 33, 33, 44, 44, 44 }));
    EXPECT_EQ(colour.alpha, (std::vector<std::uint8_t> { 255, 255 }));

    Planes flat(2, 1, 3, false);
    AddAlphaRegion(&rc, &rq);
    EXPECT_EQ(q.a(0, 0), 255);
}

TEST(RegionFills, ExtractWithCut)
{
    // Without source alpha: the destination takes the mask as alpha and the cut paints the background.
    Planes src(2, 1, 3, false);
    src.color = { 10, 20, 30, 40, 50, 60 };
    Planes mask(2, 1, 1, false);
    mask.color = { 255, 0 };
    Planes dest(2, 1, 3, true);
    PixelRegion rs = src.region(), rm = mask.region(), rd = dest.region();
    const std::uint8_t background[3] = { 1, 2, 3 };
    ExtractFromRegion(&rs, &rd, &rm, nullptr, background, 0, false, true);
    EXPECT_EQ(dest.color, (std::vector<std::uint8_t> { 10, 20, 30, 40, 50, 60 }));
    EXPECT_EQ(dest.alpha, (std::vector<std::uint8_t> { 255, 0 }));
    EXPECT_EQ(src.color, (std::vector<std::uint8_t> { 1, 2, 3, 40, 50, 60 }));

    // With source alpha the cut takes the selected part out of the alpha.
    Planes alphaSrc(2, 1, 3, true);
    alphaSrc.alpha = { 200, 200 };
    PixelRegion ra = alphaSrc.region();
    ExtractFromRegion(&ra, &rd, &rm, nullptr, background, 0, true, true);
    EXPECT_EQ(dest.alpha, (std::vector<std::uint8_t> { 200, 0 }));
    EXPECT_EQ(alphaSrc.alpha, (std::vector<std::uint8_t> { 0, 200 }));
}

TEST(RegionFills, MarkingByColour)
{
    Planes src(4, 1, 3, false);
    src.color = { 100, 100, 100, 101, 100, 100, 110, 100, 100, 200, 100, 100 };
    const std::uint8_t colour[3] = { 100, 100, 100 };
    Planes mask(4, 1, 1, false);
    PixelRegion rs = src.region(), rm = mask.region();
    MarkSimilarRegion(&rs, &rm, colour, 3, 50, false);
    EXPECT_EQ(mask.color, (std::vector<std::uint8_t> { 255, 0, 0, 0 })) << "exact matches only without antialias";

    std::fill(mask.color.begin(), mask.color.end(), 0);
    MarkSimilarRegion(&rs, &rm, colour, 3, 10, true);
    // d = 0, 1, 10, 100 against threshold 10: x = 1.5, 1.4, 0.5, -8.5.
    EXPECT_EQ(mask.color, (std::vector<std::uint8_t> { 255, 255, 255, 0 }));
    MarkDifferentRegion(&rs, &rm, colour, 3, 20, true);
    // x = 1.5, 1.45, 1.0, -3.5 -> similarity 255, 255, 255, 0.
    EXPECT_EQ(mask.color, (std::vector<std::uint8_t> { 0, 0, 0, 255 }));

    mask.color = { 255, 255, 255, 255 };
    UnmarkDifferentRegion(&rs, &rm, colour, 3, 0, false);
    EXPECT_EQ(mask.color, (std::vector<std::uint8_t> { 255, 0, 0, 0 }));
    UnmarkSimilarRegion(&rs, &rm, colour, 3, 0, false);
    EXPECT_EQ(mask.color, (std::vector<std::uint8_t> { 0, 0, 0, 0 }));

    // Graded similarity between half and full distance.
    mask.color = { 0, 0, 0, 0 };
    Planes one(1, 1, 3, false);
    one.color = { 130, 100, 100 };
    PixelRegion ro = one.region();
    Planes m1(1, 1, 1, false);
    PixelRegion rm1 = m1.region();
    MarkSimilarRegion(&ro, &rm1, colour, 3, 25, true);
    EXPECT_EQ(m1.color[0], static_cast<int>((1.5 - 30.0 / 25) * 512));
}

// Picture-sized copies and alpha extractions run in slices of rows on several threads and give
// the bytes of one pass; a copy onto other rows of its own picture stays one pass.
TEST(RegionFills, SlicesOfRowsGiveTheBytesOfOnePass)
{
    if (!pixeltest::SeveralProcessors())
        GTEST_SKIP() << "one processor: nothing runs side by side";
    const int w = 1200, h = 900;
    auto check = [&](const char* what, auto work) {
        Planes a = pixeltest::BusyPlanes(w, h, 3, true, 4), b = pixeltest::BusyPlanes(w, h, 1, false, 5);
        Planes aAlone = a, bAlone = b;
        work(a, b);
        pixeltest::OnOneProcessor([&] { work(aAlone, bAlone); });
        EXPECT_TRUE(a.color == aAlone.color && a.alpha == aAlone.alpha) << what;
        EXPECT_TRUE(b.color == bAlone.color) << what;
    };
    check("alpha into a grey buffer", [](Planes& a, Planes& b) {
        PixelRegion ra = a.region(), rb = b.region();
        ExtractAlphaRegion(&ra, nullptr, &rb);
    });
    check("alpha into a colour byte", [](Planes& a, Planes&) {
        Planes other = pixeltest::BusyPlanes(a.width, a.height, 3, true, 6);
        PixelRegion ro = other.region(), ra = a.region();
        ExtractAlphaRegion(&ro, nullptr, &ra);
    });
    check("copy between buffers", [](Planes& a, Planes&) {
        Planes other = pixeltest::BusyPlanes(a.width, a.height, 3, true, 7);
        PixelRegion ro = other.region(), ra = a.region();
        CopyRegion(&ro, &ra);
    });
    check("copy a few rows down in place", [](Planes& a, Planes&) {
        PixelRegion from = a.region(), to = a.region();
        from.height = to.height = a.height - 2;
        to.y = 2;
        CopyRegion(&from, &to);
    });
    // The extraction is the alpha itself.
    Planes a = pixeltest::BusyPlanes(w, h, 3, true, 8), grey(w, h, 1, false);
    PixelRegion ra = a.region(), rg = grey.region();
    ExtractAlphaRegion(&ra, nullptr, &rg);
    EXPECT_TRUE(grey.color == a.alpha);
}

// The grey a mask takes of a colour is the truncated luminance in floating point, for every
// colour there is: the whole-number sums, where that truncation falls short, included.
TEST(RegionFills, MaskGreyOfEveryColourIsTheTruncatedLuminance)
{
    std::vector<std::uint8_t> row(256 * 3), grey(256);
    int wrong = 0;
    for (int red = 0; red < 256; ++red)
        for (int green = 0; green < 256; ++green) {
            for (int blue = 0; blue < 256; ++blue) {
                row[std::size_t(blue) * 3] = std::uint8_t(blue);
                row[std::size_t(blue) * 3 + 1] = std::uint8_t(green);
                row[std::size_t(blue) * 3 + 2] = std::uint8_t(red);
            }
            MaskGreyRow(row.data(), grey.data(), 256);
            for (int blue = 0; blue < 256; ++blue)
                wrong += grey[std::size_t(blue)] != std::uint8_t(0.30 * red + 0.59 * green + 0.11 * blue);
        }
    EXPECT_EQ(wrong, 0);
}

// Combining regions: the combination types, the replace blend, initialisation and ImageMagick's over.
#include "engine/pixel/combine.h"
#include "engine/pixel/paint_funcs.h"

#include "pixel_test_util.h"

#include <gtest/gtest.h>

using namespace engine;
using pixeltest::Planes;

namespace {

const int kAll[5] = { 1, 1, 1, 1, 1 };

Planes Solid(int w, int h, std::uint8_t b, std::uint8_t g, std::uint8_t r, int alpha)
{
    Planes p(w, h, 3, alpha >= 0);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            p.px(x, y)[0] = b;
            p.px(x, y)[1] = g;
            p.px(x, y)[2] = r;
            if (alpha >= 0)
                p.a(x, y) = std::uint8_t(alpha);
        }
    return p;
}

// Composites upper onto lower in place and returns pixel (0, 0) as B, G, R, A.
std::array<int, 4> Over(
    Planes lower, Planes upper, int opacity, int mode, int type, const int* affect = kAll, Planes* mask = nullptr)
{
    PixelRegion r1 = lower.region(), r2 = upper.region();
    PixelRegion rm = mask ? mask->region() : PixelRegion {};
    EXPECT_TRUE(CombineRegions(&r1, &r2, &r1, mask ? &rm : nullptr, nullptr, opacity, mode, affect, type));
    return { lower.px(0, 0)[0], lower.px(0, 0)[1], lower.px(0, 0)[2], lower.alpha.empty() ? -1 : lower.a(0, 0) };
}

} // namespace

TEST(CombineRegions, TypesOnSinglePixels)
{
    using P = std::array<int, 4>;
    // Type 9, opaque upper at full opacity: the upper pixel.
    EXPECT_EQ(
        Over(Solid(1, 1, 1, 2, 3, 77), Solid(1, 1, 40, 50, 60, 255), 255, kPaintNormal, 9), (P { 40, 50, 60, 255 }));
    // Type 9, transparent upper: the lower pixel unchanged.
    EXPECT_EQ(Over(Solid(1, 1, 1, 2, 3, 77), Solid(1, 1, 40, 50, 60, 0), 255, kPaintNormal, 9), (P { 1, 2, 3, 77 }));
    // Type 6 halfway between black and white.
    EXPECT_EQ(Over(Solid(1, 1, 0, 0, 0, -1), Solid(1, 1, 255, 255, 255, -1), 128, kPaintNormal, 6)[0], 128);
    // Type 7 weighs the upper alpha and the opacity.
    EXPECT_EQ(Over(Solid(1, 1, 0, 0, 0, -1), Solid(1, 1, 255, 255, 255, 128), 255, kPaintNormal, 7)[2], 128);
    // Type 8 with a mask of 0 leaves the lower pixel.
    Planes zero(1, 1, 1, false);
    EXPECT_EQ(Over(Solid(1, 1, 9, 9, 9, 200), Solid(1, 1, 99, 99, 99, -1), 255, kPaintNormal, 8, kAll, &zero),
        (P { 9, 9, 9, 200 }));
    // Erase then anti erase.
    EXPECT_EQ(Over(Solid(1, 1, 5, 6, 7, 255), Solid(1, 1, 0, 0, 0, 255), 255, kPaintErase, 9), (P { 5, 6, 7, 0 }));
    EXPECT_EQ(Over(Solid(1, 1, 5, 6, 7, 0), Solid(1, 1, 0, 0, 0, 255), 255, kPaintAntiErase, 9)[3], 255);
    // Replace without a mask takes the upper pixel even at a low opacity.
    EXPECT_EQ(
        Over(Solid(1, 1, 5, 6, 7, 255), Solid(1, 1, 50, 60, 70, 10), 100, kPaintReplace, 9), (P { 50, 60, 70, 10 }));
    // Unaffected channels keep the lower bytes; without the alpha flag a mode that affects alpha keeps a1.
    const int noGreenNoAlpha[4] = { 1, 0, 1, 0 };
    EXPECT_EQ(Over(Solid(1, 1, 5, 6, 7, 100), Solid(1, 1, 50, 60, 70, 255), 255, kPaintNormal, 9, noGreenNoAlpha),
        (P { 50, 6, 70, 100 }));
    // Behind over a lower source without alpha combines nothing.
    EXPECT_EQ(Over(Solid(1, 1, 5, 6, 7, -1), Solid(1, 1, 50, 60, 70, 255), 255, kPaintBehind, 7)[0], 5);
}

TEST(CombineRegions, ChannelDisplayAndInit)
{
    const std::uint8_t red[3] = { 0, 0, 255 };
    Planes base = Solid(2, 1, 10, 20, 30, 255);
    Planes channel(2, 1, 1, false);
    channel.color = { 255, 0 };
    PixelRegion r1 = base.region(), r2 = channel.region();
    ASSERT_TRUE(CombineRegions(&r1, &r2, &r1, nullptr, red, 255, kPaintNormal, kAll, kCombineChannelMask));
    EXPECT_EQ(base.px(0, 0)[2], 30) << "a set channel leaves the pixel";
    EXPECT_EQ(base.px(1, 0)[2], 255) << "an empty channel shows the colour";
    EXPECT_EQ(base.px(1, 0)[0], 0);
    EXPECT_EQ(base.a(1, 0), 255);

    Planes src = Solid(2, 1, 10, 20, 30, 200);
    Planes dest(2, 1, 3, true);
    PixelRegion rs = src.region(), rd = dest.region();
    const int noAlpha[4] = { 1, 1, 1, 0 };
    ASSERT_TRUE(InitRegion(&rs, &rd, nullptr, nullptr, 255, kPaintNormal, noAlpha, kInitIntensity));
    EXPECT_EQ(dest.px(1, 0)[1], 20);
    EXPECT_EQ(dest.a(0, 0), 0);
    ASSERT_TRUE(InitRegion(&rs, &rd, nullptr, nullptr, 128, kPaintNormal, kAll, kInitIntensityAlpha));
    EXPECT_EQ(dest.a(0, 0), Mul255(128, 200));
    EXPECT_FALSE(InitRegion(&rs, &rd, nullptr, nullptr, 255, kPaintNormal, kAll, 9));
}

TEST(CombineRegions, ReplaceBlend)
{
    Planes a = Solid(1, 1, 0, 0, 0, 255), b = Solid(1, 1, 255, 255, 255, 255), d(1, 1, 3, true);
    Planes mask(1, 1, 1, false);
    PixelRegion ra = a.region(), rb = b.region(), rd = d.region(), rm = mask.region();
    ASSERT_TRUE(CombineRegionsReplaceBlend(&ra, &rb, &rd, &rm, 255, kAll));
    EXPECT_EQ(d.px(0, 0)[0], 0);
    mask.color[0] = 255;
    ASSERT_TRUE(CombineRegionsReplaceBlend(&ra, &rb, &rd, &rm, 255, kAll));
    EXPECT_EQ(d.px(0, 0)[0], 253) << "255 x 255 / 65536 of the way";
    EXPECT_EQ(d.a(0, 0), 255);
}

TEST(CombineRegions, ScratchFailureIsReportedAndChangesNothing)
{
    Planes lower = Solid(8, 2, 1, 2, 3, 100), upper = Solid(8, 2, 9, 9, 9, 255);
    const Planes before = lower;
    PixelRegion r1 = lower.region(), r2 = upper.region();
    TempBufFailAllocation(0);
    EXPECT_FALSE(CombineRegions(&r1, &r2, &r1, nullptr, nullptr, 255, kPaintNormal, kAll, 9));
    TempBufFailAllocation(-1);
    EXPECT_EQ(lower.color, before.color);
    // A type naming an alpha plane the region lacks is refused.
    Planes flat = Solid(8, 2, 1, 2, 3, -1);
    PixelRegion rf = flat.region();
    EXPECT_FALSE(CombineRegions(&rf, &r2, &rf, nullptr, nullptr, 255, kPaintNormal, kAll, 9));
}

TEST(CombineRegions, DissolveIsTheSameHoweverTheRegionIsCut)
{
    Planes lower = Solid(64, 32, 0, 0, 0, -1), upper = Solid(64, 32, 200, 100, 50, -1);
    Planes whole = lower;
    PixelRegion r1 = whole.region(), r2 = upper.region();
    ASSERT_TRUE(CombineRegions(&r1, &r2, &r1, nullptr, nullptr, 128, kPaintDissolve, kAll, kCombineIntensity));
    Planes pieces = lower;
    for (int y0 = 0; y0 < 32; y0 += 8)
        for (int x0 = 0; x0 < 64; x0 += 16) {
            PixelRegion p1 = pieces.region(), p2 = upper.region();
            PixelRegionResize(&p1, x0, y0, 16, 8);
            PixelRegionResize(&p2, x0, y0, 16, 8);
            ASSERT_TRUE(CombineRegions(&p1, &p2, &p1, nullptr, nullptr, 128, kPaintDissolve, kAll, kCombineIntensity));
        }
    EXPECT_EQ(whole.color, pieces.color);
    // Surviving pixels show half of the upper colour (the opacity weighs them once more), the others none.
    const auto kept = std::count(whole.color.begin(), whole.color.end(), Blend255(200, 0, 128));
    EXPECT_GT(kept, 64 * 32 / 4);
    EXPECT_LT(kept, 64 * 32 * 3 / 4);
}

// Normal compositing of two pictures with alpha against ImageMagick's over operator.
TEST(CombineRegions, NormalMatchesImageMagickOver)
{
    const std::string convert = pixeltest::FindConvert();
    if (convert.empty())
        GTEST_SKIP() << "ImageMagick's convert is not installed";
    const int w = 61, h = 47;
    Planes lower(w, h, 3, true), upper(w, h, 3, true);
    pixeltest::TestRandom random { 2024 };
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
            for (Planes* p : { &lower, &upper }) {
                for (int k = 0; k < 3; ++k)
                    p->px(x, y)[k] = std::uint8_t(random.Byte());
                const int pick = random.Byte();
                p->a(x, y) = std::uint8_t(pick < 30 ? 0 : (pick > 225 ? 255 : random.Byte()));
            }
    const auto dir = pixeltest::TempDir("over");
    pixeltest::WritePam(dir / "lower.pam", lower);
    pixeltest::WritePam(dir / "upper.pam", upper);
    ASSERT_TRUE(pixeltest::Run(pixeltest::Quote(convert) + " " + pixeltest::Quote(dir / "lower.pam") + " "
        + pixeltest::Quote(dir / "upper.pam") + " -compose over -composite -depth 8 "
        + pixeltest::Quote(dir / "out.pam")));
    Planes want = pixeltest::ReadPam(dir / "out.pam");
    ASSERT_EQ(want.width, w);
    ASSERT_FALSE(want.alpha.empty());

    PixelRegion r1 = lower.region(), r2 = upper.region();
    ASSERT_TRUE(CombineRegions(&r1, &r2, &r1, nullptr, nullptr, 255, kPaintNormal, kAll, kCombineAlphaAlpha));
    // A colour difference counts as much as it shows: weighted by the pixel's alpha. Where little of a pixel
    // is left, the integer rounding of its alpha moves the colour further than it moves what is seen.
    int worstAlpha = 0;
    double worst = 0;
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            worstAlpha = std::max(worstAlpha, std::abs(lower.a(x, y) - want.a(x, y)));
            for (int k = 0; k < 3; ++k)
                worst = std::max(worst, std::abs(lower.px(x, y)[k] - want.px(x, y)[k]) * want.a(x, y) / 255.0);
        }
    EXPECT_LE(worstAlpha, 1);
    EXPECT_LE(worst, 1.0);
}

#include "engine/core/DibImage.h"

// Layers are engine images: their bottom-up rows and separate alpha planes composite like buffers do.
TEST(CombineRegions, OverEngineImagesInPlace)
{
    const int w = 13, h = 9;
    Planes lower(w, h, 3, true), upper(w, h, 3, true);
    pixeltest::TestRandom random { 99 };
    for (Planes* p : { &lower, &upper }) {
        for (auto& v : p->color)
            v = std::uint8_t(random.Byte());
        for (auto& v : p->alpha)
            v = std::uint8_t(random.Byte());
    }
    CDibImage bottom, top;
    ASSERT_TRUE(bottom.Create(w, h, 24));
    ASSERT_TRUE(top.Create(w, h, 24));
    ASSERT_TRUE(bottom.CreateAlpha(0));
    ASSERT_TRUE(top.CreateAlpha(0));
    PixelRegion rb, rt;
    PixelRegionInit(&rb, &bottom, 0, 0, w, h, false);
    PixelRegionInit(&rt, &top, 0, 0, w, h, false);
    PixelRegion lowerRegion = lower.region(), upperRegion = upper.region();
    const int allBytes = w * 4;
    std::vector<std::uint8_t> row(allBytes);
    for (int y = 0; y < h; ++y) {
        PixelRegionGetRow(&lowerRegion, 0, y, w, row.data(), 1);
        PixelRegionSetRow(&rb, 0, y, w, row.data());
        PixelRegionGetRow(&upperRegion, 0, y, w, row.data(), 1);
        PixelRegionSetRow(&rt, 0, y, w, row.data());
    }
    // A part of the picture, from (2, 3), 9 x 5, against the same part cut out into buffers of its own
    // (a buffer's alpha rows are as wide as its region).
    auto cut = [](Planes& p) {
        Planes part(9, 5, 3, true);
        for (int y = 0; y < 5; ++y)
            for (int x = 0; x < 9; ++x) {
                std::copy_n(p.px(x + 2, y + 3), 3, part.px(x, y));
                part.a(x, y) = p.a(x + 2, y + 3);
            }
        return part;
    };
    Planes lowerPart = cut(lower), upperPart = cut(upper);
    PixelRegionResize(&rb, 2, 3, 9, 5);
    PixelRegionResize(&rt, 2, 3, 9, 5);
    PixelRegion lp = lowerPart.region(), up = upperPart.region();
    ASSERT_TRUE(CombineRegions(&rb, &rt, &rb, nullptr, nullptr, 200, kPaintScreen, kAll, kCombineAlphaAlpha));
    ASSERT_TRUE(CombineRegions(&lp, &up, &lp, nullptr, nullptr, 200, kPaintScreen, kAll, kCombineAlphaAlpha));
    for (int y = 0; y < 5; ++y)
        for (int x = 0; x < 9; ++x) {
            lower.a(x + 2, y + 3) = lowerPart.a(x, y);
            std::copy_n(lowerPart.px(x, y), 3, lower.px(x + 2, y + 3));
        }
    PixelRegionResize(&rb, 0, 0, w, h);
    std::vector<std::uint8_t> fromImage(allBytes), fromBuffer(allBytes);
    for (int y = 0; y < h; ++y) {
        PixelRegionGetRow(&rb, 0, y, w, fromImage.data(), 1);
        PixelRegion whole = lower.region();
        PixelRegionGetRow(&whole, 0, y, w, fromBuffer.data(), 1);
        ASSERT_EQ(fromImage, fromBuffer) << "row " << y;
    }
}

// Indexed pixels are taken whole: the upper index wherever its effective alpha reaches one half.
TEST(CombineRegions, IndexedTypesAndColourMap)
{
    Planes lower(2, 1, 1, false), upper(2, 1, 1, false);
    lower.color = { 1, 2 };
    upper.color = { 7, 8 };
    PixelRegion r1 = lower.region(), r2 = upper.region();
    ASSERT_TRUE(CombineRegions(&r1, &r2, &r1, nullptr, nullptr, 127, kPaintNormal, kAll, kCombineIndexed));
    EXPECT_EQ(lower.color, (std::vector<std::uint8_t> { 1, 2 }));
    ASSERT_TRUE(CombineRegions(&r1, &r2, &r1, nullptr, nullptr, 128, kPaintNormal, kAll, kCombineIndexed));
    EXPECT_EQ(lower.color, (std::vector<std::uint8_t> { 7, 8 }));

    // Index and alpha interleaved in the upper source.
    Planes plain(2, 1, 1, false), withAlpha(2, 1, 2, false);
    plain.color = { 1, 2 };
    withAlpha.color = { 7, 200, 8, 100 };
    PixelRegion rp = plain.region(), ra = withAlpha.region();
    ASSERT_TRUE(CombineRegions(&rp, &ra, &rp, nullptr, nullptr, 255, kPaintNormal, kAll, kCombineIndexedAlpha));
    EXPECT_EQ(plain.color, (std::vector<std::uint8_t> { 7, 2 }));

    // Both interleaved: where the upper index is taken the alpha becomes opaque.
    Planes both(2, 1, 2, false);
    both.color = { 1, 30, 2, 40 };
    PixelRegion rb = both.region();
    ASSERT_TRUE(CombineRegions(&rb, &ra, &rb, nullptr, nullptr, 255, kPaintNormal, kAll, kCombineIndexedAlphaAlpha));
    EXPECT_EQ(both.color, (std::vector<std::uint8_t> { 7, 255, 2, 40 }));

    // Through a colour map onto colour with interleaved alpha.
    std::vector<std::uint8_t> map(256 * 3, 0);
    map[7 * 3 + 0] = 11;
    map[7 * 3 + 1] = 22;
    map[7 * 3 + 2] = 33;
    Planes colour(2, 1, 4, false);
    colour.color = { 1, 2, 3, 4, 5, 6, 7, 8 };
    PixelRegion rc = colour.region();
    ASSERT_TRUE(CombineRegions(&rc, &ra, &rc, nullptr, map.data(), 255, kPaintNormal, kAll, kCombineColormap));
    EXPECT_EQ(colour.color, (std::vector<std::uint8_t> { 11, 22, 33, 255, 5, 6, 7, 8 }));
    EXPECT_FALSE(CombineRegions(&rc, &ra, &rc, nullptr, nullptr, 255, kPaintNormal, kAll, kCombineColormap));

    // Initialising colour from indices.
    Planes indices(2, 1, 1, false), out(2, 1, 3, true);
    indices.color = { 7, 0 };
    PixelRegion ri = indices.region(), ro = out.region();
    ASSERT_TRUE(InitRegion(&ri, &ro, nullptr, map.data(), 255, kPaintNormal, kAll, kInitIndexed));
    EXPECT_EQ(out.color, (std::vector<std::uint8_t> { 11, 22, 33, 0, 0, 0 }));
    EXPECT_EQ(out.alpha, (std::vector<std::uint8_t> { 255, 255 }));
}

// With every colour byte affected rows go through the vector kernels; with one left out they go
// pixel by pixel. The bytes both write agree, with masks, opacities and a mode in front.
TEST(CombineRegions, KernelRowsAgreeWithThePixelByPixelPath)
{
    struct Case {
        int type;
        int opacity;
        int mode;
        bool masked;
    };
    const Case cases[] = {
        { kCombineIntensity, 200, kPaintNormal, true },
        { kCombineIntensity, 77, kPaintNormal, false },
        { kCombineIntensityAlphaOnto, 255, kPaintNormal, false },
        { kCombineIntensityAlphaOnto, 150, kPaintScreen, true },
        { kCombineOntoIntensityAlpha, 255, kPaintNormal, false },
        { kCombineOntoIntensityAlpha, 90, kPaintMultiply, true },
        { kCombineAlphaAlpha, 255, kPaintNormal, false },
        { kCombineAlphaAlpha, 180, kPaintNormal, true },
        { kCombineAlphaAlpha, 255, kPaintDifference, false },
    };
    const int w = 71, h = 3;
    const int notRed[4] = { 1, 1, 0, 1 };
    for (const Case& c : cases) {
        const bool lowerAlpha = c.type == kCombineOntoIntensityAlpha || c.type == kCombineAlphaAlpha;
        const bool upperAlpha = c.type == kCombineIntensityAlphaOnto || c.type == kCombineAlphaAlpha;
        Planes lower(w, h, 3, lowerAlpha), upper(w, h, 3, upperAlpha), mask(w, h, 1, false);
        pixeltest::TestRandom random { static_cast<std::uint32_t>(7 + c.type * 31 + c.opacity) };
        for (Planes* p : { &lower, &upper, &mask }) {
            for (auto& v : p->color)
                v = std::uint8_t(random.Byte());
            for (auto& v : p->alpha)
                v = std::uint8_t(random.Byte() < 40 ? 0 : random.Byte());
        }
        Planes rows = lower, pixels = lower;
        PixelRegion rm = mask.region(), r2 = upper.region();
        PixelRegion r1 = rows.region(), p1 = pixels.region();
        ASSERT_TRUE(CombineRegions(&r1, &r2, &r1, c.masked ? &rm : nullptr, nullptr, c.opacity, c.mode, kAll, c.type));
        ASSERT_TRUE(
            CombineRegions(&p1, &r2, &p1, c.masked ? &rm : nullptr, nullptr, c.opacity, c.mode, notRed, c.type));
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < w; ++x) {
                ASSERT_EQ(rows.px(x, y)[0], pixels.px(x, y)[0]) << "type " << c.type << " mode " << c.mode << " at " << x;
                ASSERT_EQ(rows.px(x, y)[1], pixels.px(x, y)[1]) << "type " << c.type << " mode " << c.mode << " at " << x;
                ASSERT_EQ(pixels.px(x, y)[2], lower.px(x, y)[2]);
            }
        EXPECT_EQ(rows.alpha, pixels.alpha) << "type " << c.type << " mode " << c.mode;
    }
}

// A picture-sized combination runs in slices of rows on several threads: every case gives the
// bytes of one pass, also where the rows read lie elsewhere in the picture being written.
TEST(CombineRegions, SlicesOfRowsGiveTheBytesOfOnePass)
{
    if (!pixeltest::SeveralProcessors())
        GTEST_SKIP() << "one processor: nothing runs side by side";
    const int w = 900, h = 700;
    struct Case {
        int mode, type, opacity;
        bool masked, lowerAlpha, upperAlpha;
        int shift; // > 0: the upper rows are the lower picture's own, `shift` rows up
    };
    const Case cases[] = { { kPaintNormal, kCombineAlphaAlpha, 255, false, true, true, 0 },
        { kPaintMultiply, kCombineAlphaAlpha, 200, true, true, true, 0 },
        { kPaintDissolve, kCombineIntensityAlphaOnto, 180, false, false, true, 0 },
        { kPaintScreen, kCombineOntoIntensityAlpha, 255, true, true, false, 0 },
        { kPaintNormal, kCombineIntensity, 128, false, false, false, 3 } };
    for (const Case& k : cases) {
        auto combine = [&](Planes& lower, Planes& upper, Planes& mask) {
            PixelRegion r1 = lower.region(), r2 = upper.region(), rm = mask.region();
            if (k.shift) {
                r2 = r1;
                r1.y = k.shift, r1.height = h - k.shift, r2.height = h - k.shift;
            }
            EXPECT_TRUE(
                CombineRegions(&r1, &r2, &r1, k.masked ? &rm : nullptr, nullptr, k.opacity, k.mode, kAll, k.type));
        };
        Planes lower = pixeltest::BusyPlanes(w, h, 3, k.lowerAlpha, 1);
        Planes upper = pixeltest::BusyPlanes(w, h, 3, k.upperAlpha, 2);
        Planes mask = pixeltest::BusyPlanes(w, h, 1, false, 3);
        Planes lowerAlone = lower, upperAlone = upper;
        combine(lower, upper, mask);
        pixeltest::OnOneProcessor([&] { combine(lowerAlone, upperAlone, mask); });
        EXPECT_TRUE(lower.color == lowerAlone.color) << k.mode << " " << k.type;
        EXPECT_TRUE(lower.alpha == lowerAlone.alpha) << k.mode << " " << k.type;
    }
}

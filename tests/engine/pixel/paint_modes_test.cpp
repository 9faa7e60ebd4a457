// The 19 paint modes over every pair of byte values, against a reference written from their formulas.
#include "engine/pixel/combine.h"
#include "engine/pixel/paint_funcs.h"

#include "pixel_test_util.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>

using namespace engine;
using pixeltest::Planes;

namespace ref {

// Reference integer products written out step by step: intermediate values signed, shifts arithmetic.
int M255(int a, int b)
{
    // Adding 128 rounds to nearest, and adding t >> 8 before the last shift turns a division by
    // 256 into one by 255. For 200 and 100: t = 20128, 20128 >> 8 = 78, and 20206 >> 8 = 78, where
    // the exact quotient is 78.43.
    const int t = a * b + 128;
    return ((t >> 8) + t) >> 8;
}
// The same idea for three factors, dividing by 255 twice in one step so that rounding happens
// once. With all three at 255, t = 16613978, and adding t >> 7 = 129796 gives 16743774, which
// shifts down to 255.
int M255x3(int a, int b, int w)
{
    const int t = a * b * w + 32603;
    return ((t >> 7) + t) >> 16;
}
// Weight w of a over b. The difference may be negative, and the arithmetic shift then rounds down:
// a = 0, b = 255, w = 128 gives -128 from M255 and 127 as the result, where truncation toward zero
// would give 128.
int B255(int a, int b, int w)
{
    return static_cast<std::uint8_t>(M255(a - b, w) + b);
}

struct Rgb {
    int r, g, b;
};

// Hue on a scale of 255, with 42.5 for each sixth of the circle, so pure green is 2 * 42.5 = 85.
// hi must be greater than lo, since their difference is the divisor; both callers handle grey
// before calling. On a tie for the maximum, red is taken before green and green before blue.
double HueSixths(const Rgb& c, int hi, int lo)
{
    const double d = hi - lo;
    double h = c.r == hi ? (c.g - c.b) / d : (c.g == hi ? 2 + (c.b - c.r) / d : 4 + (c.r - c.g) / d);
    h *= 42.5;
    if (h < 0)
        h += 255;
    if (h > 255)
        h -= 255;
    return h;
}

// Hue and saturation are truncated to whole numbers before any mode uses them, and this loss is
// part of the expected result. Grey gets hue 0, and black also avoids the division by hi.
std::array<int, 3> ToHsv(const Rgb& c)
{
    const int hi = std::max({ c.r, c.g, c.b }), lo = std::min({ c.r, c.g, c.b });
    const double s = hi == 0 ? 0 : (hi - lo) * 255.0 / hi;
    const double h = s == 0 ? 0 : HueSixths(c, hi, lo);
    return { int(h), int(s), hi };
}

Rgb FromHsv(std::array<int, 3> hsv)
{
    if (hsv[1] == 0)
        return { hsv[2], hsv[2], hsv[2] };
    const double h6 = hsv[0] * 6.0 / 255.0;
    // The sector stays within 0 to 5. The smallest negative hue is -42.5 / 255, which wraps to
    // 254.83 and is truncated to 254, and 254 * 6 / 255 is still below 6. A hue of 255 would index
    // past the table.
    const int sector = int(h6);
    const double f = h6 - sector, s = hsv[1] / 255.0, v = hsv[2] / 255.0;
    const double p = v * (1 - s), q = v * (1 - s * f), t = v * (1 - s * (1 - f));
    const double table[6][3] = { { v, t, p }, { q, v, p }, { p, v, t }, { p, q, v }, { t, p, v }, { v, p, q } };
    const double* o = table[sector];
    return { int(o[0] * 255), int(o[1] * 255), int(o[2] * 255) };
}

// Returned in the order hue, lightness, saturation, which FromHls expects. Lightness is an integer
// half, so an odd sum loses its fraction.
std::array<int, 3> ToHls(const Rgb& c)
{
    const int hi = std::max({ c.r, c.g, c.b }), lo = std::min({ c.r, c.g, c.b });
    const int l = (hi + lo) / 2;
    if (hi == lo)
        return { 0, l, 0 };
    // The branch is chosen on the unrounded half, so a sum of 255 takes the first one. The second
    // divides by 511 less the sum: hi = 255 and lo = 1 give 254 * 255 / 255 = 254.
    const double s = (hi + lo) / 2.0 < 128 ? (hi - lo) * 255.0 / (hi + lo) : (hi - lo) * 255.0 / (511 - hi - lo);
    return { int(HueSixths(c, hi, lo)), l, int(s) };
}

// One channel as a function of hue: it climbs from m1 to m2 over the first 42.5, stays at m2 up to
// 127.5, falls back by 170 and rests at m1 for the remainder. The hue is wrapped first because
// callers pass it shifted by 85 either way.
int HlsPart(double m1, double m2, double h)
{
    if (h > 255)
        h -= 255;
    if (h < 0)
        h += 255;
    double v = m1;
    if (h < 42.5)
        v = m1 + (m2 - m1) * h / 42.5;
    else if (h < 127.5)
        v = m2;
    else if (h < 170)
        v = m1 + (m2 - m1) * (170 - h) / 42.5;
    return int(v * 255);
}

Rgb FromHls(std::array<int, 3> hls)
{
    const int h = hls[0], l = hls[1], s = hls[2];
    if (s == 0)
        return { l, l, l };
    // m2 is the larger channel level on a 0 to 1 scale, and m1 mirrors it around the lightness.
    // The divisor 65025 is 255 * 255, as both factors are in byte units.
    const double m2 = l < 128 ? l * (255.0 + s) / 65025.0 : (l + s - l * s / 255.0) / 255.0;
    const double m1 = l / 127.5 - m2;
    // The three channels read the same curve a third of the circle apart. At hue 0, red is read at
    // 85 and gets m2, green at 0 gets m1, and blue wraps from -85 to 170 and gets m1 as well.
    return { HlsPart(m1, m2, h + 85), HlsPart(m1, m2, h), HlsPart(m1, m2, h - 85) };
}

// s1 is the lower byte and s2 the upper one. Modes with no formula for single bytes return -1,
// which no formula here can yield, and ModeColour uses that to tell them apart.
int Arithmetic(int mode, int s1, int s2)
{
    switch (mode) {
    case 3:
        return M255(s1, s2);
    case 4:
        return 255 - M255(255 - s1, 255 - s2);
    case 5:
        // The factor 2 * s2 goes up to 510, beyond a byte, which is why M255 works on int. With
        // both at 128 the inner product is 127, the sum 255, and the result stays 128.
        return M255(s1, s1 + M255(2 * s2, 255 - s1));
    case 6:
        return std::abs(s1 - s2);
    case 7:
        return std::min(s1 + s2, 255);
    case 8:
        return std::max(s1 - s2, 0);
    case 9:
        return std::min(s1, s2);
    case 10:
        return std::max(s1, s2);
    case 15:
        // The + 1 keeps the divisor above zero. An upper value of 255 leaves s1 as it is, and 127
        // doubles it: 100 * 256 / 128 = 200. Larger quotients stop at 255.
        return int(std::min(unsigned(s1) * 256u / unsigned(s2 + 1), 255u));
    default:
        return -1;
    }
}

// The mode result of one B, G, R pixel.
std::array<int, 3> ModeColour(int mode, const std::uint8_t* lo, const std::uint8_t* up)
{
    // Pixels are stored blue, green, red, so the order is reversed here and reversed back on
    // return.
    const Rgb l { lo[2], lo[1], lo[0] }, u { up[2], up[1], up[0] };
    Rgb out;
    switch (mode) {
    case 11:
    case 12:
    case 14: {
        auto a = ToHsv(l), b = ToHsv(u);
        // These modes swap one HSV component of the lower pixel for that of the upper: 11 the hue,
        // 12 the saturation, 14 the value.
        const int which = mode == 11 ? 0 : (mode == 12 ? 1 : 2);
        a[which] = b[which];
        out = FromHsv(a);
        break;
    }
    case 13: {
        auto a = ToHls(l), b = ToHls(u);
        // Hue and saturation come from the upper pixel, lightness from the lower one.
        out = FromHls({ b[0], a[1], b[2] });
        break;
    }
    default:
        // A trial call with zeros asks whether the mode has a byte formula. Those without one
        // yield the upper pixel unchanged.
        if (Arithmetic(mode, 0, 0) >= 0)
            return { Arithmetic(mode, lo[0], up[0]), Arithmetic(mode, lo[1], up[1]), Arithmetic(mode, lo[2], up[2]) };
        return { up[0], up[1], up[2] };
    }
    return { out.b, out.g, out.r };
}

// The dissolve generator and its shuffled table of row seeds.
struct Lcg {
    std::uint32_t s;
    int next()
    {
        // The 32-bit state wraps around on overflow, which unsigned arithmetic defines. The result
        // is bits 16 to 30, a value from 0 to 32767.
        s = s * 214013u + 2531011u;
        return int((s >> 16) & 0x7FFF);
    }
};

const std::array<std::uint32_t, 4096>& Seeds()
{
    static std::array<std::uint32_t, 4096> t = [] {
        std::array<std::uint32_t, 4096> v {};
        Lcg g { 314159265u };
        for (auto& e : v)
            e = std::uint32_t(g.next());
        // The shuffle goes on with the same generator that filled the table, so both loops and
        // their order are part of the expected pattern. Element i is swapped with one from i to
        // 4095, and the divisor is at least 1 at the last step.
        for (int i = 0; i < 4096; ++i)
            std::swap(v[i], v[i + g.next() % (4096 - i)]);
        return v;
    }();
    return t;
}

// The row picks the seed and x draws are thrown away first, so the value depends on the position
// alone and not on where processing began. Rows 4096 apart share a pattern.
int DissolveDraw(int x, int y)
{
    Lcg g { Seeds()[y % 4096] };
    for (int i = 0; i < x; ++i)
        g.next();
    return g.next() & 255;
}

bool AffectsAlpha(int mode)
{
    return mode <= 2 || mode >= 16;
}

} // namespace ref

namespace {

// Lower and upper pictures in which byte 0 runs through every pair (s1 = row, s2 = column).
void MakeTable(Planes& lower, Planes& upper, bool withAlpha)
{
    lower = Planes(256, 256, 3, withAlpha);
    upper = Planes(256, 256, 3, withAlpha);
    for (int y = 0; y < 256; ++y)
        for (int x = 0; x < 256; ++x) {
            std::uint8_t* l = lower.px(x, y);
            std::uint8_t* u = upper.px(x, y);
            l[0] = std::uint8_t(y);
            // The products wrap at 256 on purpose. They give the other two channels varied values,
            // so the modes that mix channels meet many different colours, though only byte 0 is
            // exhaustive.
            l[1] = std::uint8_t(y * 5 + x);
            l[2] = std::uint8_t(x * 3 + y * 7 + 17);
            u[0] = std::uint8_t(x);
            u[1] = std::uint8_t(x * 11 + y * 3);
            u[2] = std::uint8_t(x * 7 + y * 13 + 91);
            if (withAlpha) {
                lower.a(x, y) = std::uint8_t(x * 13 + y * 7);
                upper.a(x, y) = std::uint8_t(x * 3 + y * 29 + 5);
            }
        }
}

const int kAffectAll[5] = { 1, 1, 1, 1, 1 };

} // namespace

TEST(PaintModes, ByteProductsRoundToTheNearestValue)
{
    for (int a = 0; a < 256; ++a) {
        EXPECT_EQ(Mul255(a, 255), a);
        // Halves never arise, because 2 * a * b is even while 255 times an odd number is odd. The
        // floating-point reference is therefore unambiguous.
        for (int b = 0; b < 256; ++b)
            ASSERT_EQ(Mul255(a, b), static_cast<int>(std::floor(a * b / 255.0 + 0.5))) << a << " " << b;
    }
    EXPECT_EQ(Blend255(200, 100, 0), 100);
    EXPECT_EQ(Blend255(200, 100, 255), 200);
    EXPECT_EQ(Blend255(0, 255, 128), 127);
}

TEST(PaintModes, PropertyTable)
{
    EXPECT_STREQ(GetPaintModeInfo(kPaintMultiply).name, "Multiply (Burn)");
    EXPECT_STREQ(GetPaintModeInfo(kPaintDivide).name, "Divide (Dodge)");
    EXPECT_STREQ(GetPaintModeInfo(kPaintAntiErase).name, "Anti Erase");
    EXPECT_STREQ(GetPaintModeInfo(kPaintSubtract).name, "Subtraction");
    for (int m = 0; m < kPaintModeCount; ++m)
        EXPECT_EQ(GetPaintModeInfo(m).affectsAlpha, ref::AffectsAlpha(m)) << m;
    EXPECT_TRUE(GetPaintModeInfo(kPaintErase).decreasesOpacity);
    EXPECT_FALSE(GetPaintModeInfo(kPaintErase).increasesOpacity);
}

// Without alpha and at full opacity the destination is the mode result itself.
TEST(PaintModes, EveryModeOverTheFullByteTable)
{
    Planes lower, upper;
    MakeTable(lower, upper, false);
    for (int mode = 0; mode < kPaintModeCount; ++mode) {
        // The destination begins as a copy of the lower picture, so a mode that writes nothing
        // leaves the lower pixels in place.
        Planes dest = lower;
        PixelRegion r1 = lower.region(), r2 = upper.region(), rd = dest.region();
        ASSERT_TRUE(CombineRegions(&r1, &r2, &rd, nullptr, nullptr, 255, mode, kAffectAll, kCombineIntensity));
        int wrong = 0;
        for (int y = 0; y < 256; ++y)
            for (int x = 0; x < 256; ++x) {
                auto want = ref::ModeColour(mode, lower.px(x, y), upper.px(x, y));
                // A lower picture without alpha is opaque, so nothing painted behind it can show
                // and its own pixels are expected.
                if (mode == kPaintBehind)
                    want = { lower.px(x, y)[0], lower.px(x, y)[1], lower.px(x, y)[2] };
                const std::uint8_t* got = dest.px(x, y);
                if (got[0] != want[0] || got[1] != want[1] || got[2] != want[2])
                    if (wrong++ < 3)
                        ADD_FAILURE() << GetPaintModeInfo(mode).name << " at s1=" << y << " s2=" << x << ": "
                                      << int(got[0]) << "," << int(got[1]) << "," << int(got[2]) << " want " << want[0]
                                      << "," << want[1] << "," << want[2];
            }
        EXPECT_EQ(wrong, 0) << GetPaintModeInfo(mode).name;
    }
}

// With alpha on both sides and part opacity, each mode goes through its own combination.
TEST(PaintModes, EveryModeCompositedWithAlpha)
{
    Planes lower, upper;
    MakeTable(lower, upper, true);
    // Below 255, so that opacity takes part in the coverage instead of dropping out of the
    // products.
    const int opacity = 180;
    for (int mode = 0; mode < kPaintModeCount; ++mode) {
        Planes dest = lower;
        PixelRegion r1 = lower.region(), r2 = upper.region(), rd = dest.region();
        ASSERT_TRUE(CombineRegions(&r1, &r2, &rd, nullptr, nullptr, opacity, mode, kAffectAll, kCombineAlphaAlpha));
        int wrong = 0;
        for (int y = 0; y < 256; ++y)
            for (int x = 0; x < 256; ++x) {
                const std::uint8_t* lo = lower.px(x, y);
                const int a1 = lower.a(x, y), a2 = upper.a(x, y);
                std::array<int, 3> res = ref::ModeColour(mode, lo, upper.px(x, y));
                // Modes 3 to 15 can act only where both layers have something, so they take the
                // smaller alpha. The others use the upper alpha, and dissolve then drops it to 0
                // where the draw exceeds it.
                int resAlpha = (mode >= 3 && mode <= 15) ? std::min(a1, a2) : a2;
                if (mode == kPaintDissolve)
                    resAlpha = ref::DissolveDraw(x, y) > a2 ? 0 : a2;
                std::array<int, 3> col;
                int alpha;
                if (mode == kPaintBehind) {
                    // s is the new paint's coverage and n the total once it lies under the
                    // existing pixel. For resAlpha = 255 and a1 = 100: s = 180, M255(75, 100) =
                    // 29, n = 209, and the lower colour weighs 100 / 209. The guard covers n = 0,
                    // where both layers are empty.
                    const int s = ref::M255x3(opacity, resAlpha, 255);
                    const int n = s + ref::M255(255 - s, a1);
                    const float ratio = n ? float(a1) / float(n) : 0.0f;
                    for (int k = 0; k < 3; ++k)
                        col[k] = int(res[k] * (1.0f - ratio) + lo[k] * ratio + 0.0001);
                    alpha = n;
                } else if (mode == kPaintReplace) {
                    // The weight is 255 and not the opacity, so replace gives the upper colour and
                    // alpha in full even at opacity 180.
                    for (int k = 0; k < 3; ++k)
                        col[k] = ref::B255(res[k], lo[k], 255);
                    alpha = ref::B255(resAlpha, a1, 255);
                } else if (mode == kPaintErase || mode == kPaintAntiErase) {
                    // Both erase modes move alpha alone and keep the lower colour. With a1 = 200
                    // and resAlpha = 255 the strength is 180: erasing gives 200 - 141 = 59, anti
                    // erase gives 200 + 39 = 239.
                    col = { lo[0], lo[1], lo[2] };
                    alpha = mode == kPaintErase ? a1 - ref::M255(a1, ref::M255x3(resAlpha, 255, opacity))
                                                : a1 + ref::M255(ref::M255x3(opacity, resAlpha, 255), 255 - a1);
                } else {
                    const int s = ref::M255(opacity, resAlpha);
                    // The total is the old alpha plus the paint's share of what was still
                    // transparent. For a1 = 128 and s = 90: 128 + M255(127, 90) = 128 + 45 = 173,
                    // so the new colour weighs 90 / 173.
                    const int n = a1 + ref::M255(255 - a1, s);
                    for (int k = 0; k < 3; ++k) {
                        // With no paint the lower colour must survive untouched. When s equals n,
                        // as over an empty pixel or at full strength, the result is taken exactly,
                        // without a trip through floating point.
                        if (s == 0 || n == 0)
                            col[k] = lo[k];
                        else if (s == n)
                            col[k] = res[k];
                        else {
                            const float ratio = float(s) / float(n);
                            // The small addend lifts values that float rounding left just under a
                            // whole number, so truncation does not lose a level.
                            col[k] = int(res[k] * ratio + lo[k] * (1.0f - ratio) + 0.0001);
                        }
                    }
                    // Modes that do not affect alpha keep a1. Where a1 is 0 their smaller alpha
                    // was 0 too, so n is also 0.
                    alpha = ref::AffectsAlpha(mode) ? n : (a1 ? a1 : n);
                }
                const std::uint8_t* got = dest.px(x, y);
                if (got[0] != col[0] || got[1] != col[1] || got[2] != col[2] || dest.a(x, y) != alpha)
                    if (wrong++ < 3)
                        ADD_FAILURE() << GetPaintModeInfo(mode).name << " at (" << x << "," << y << "): " << int(got[0])
                                      << "," << int(got[1]) << "," << int(got[2]) << "/" << int(dest.a(x, y))
                                      << " want " << col[0] << "," << col[1] << "," << col[2] << "/" << alpha;
            }
        EXPECT_EQ(wrong, 0) << GetPaintModeInfo(mode).name;
    }
}

TEST(PaintModes, CombinationTypesChosenPerMode)
{
    std::uint8_t lo[3] = { 1, 2, 3 }, up[3] = { 4, 5, 6 }, a[1] = { 9 }, scratch[3], scratchAlpha[1];
    // The combination depends on the mode and on which layers carry alpha. Dissolve makes its own
    // alpha, so it is treated as if the upper layer had some even when it has none, and behind has
    // nothing to do over an opaque lower layer.
    struct Case {
        int mode;
        bool alpha1, alpha2;
        int type;
    } cases[] = {
        { kPaintNormal, false, false, kCombineIntensity },
        { kPaintNormal, false, true, kCombineIntensityAlphaOnto },
        { kPaintNormal, true, false, kCombineOntoIntensityAlpha },
        { kPaintMultiply, true, true, kCombineAlphaAlpha },
        { kPaintDissolve, false, false, kCombineIntensityAlphaOnto },
        { kPaintDissolve, true, false, kCombineAlphaAlpha },
        { kPaintBehind, false, true, kCombineNone },
        { kPaintBehind, true, true, kCombineBehind },
        { kPaintReplace, false, false, kCombineReplace },
        { kPaintErase, true, true, kCombineErase },
        { kPaintErase, false, true, kCombineIntensityAlphaOnto },
        { kPaintAntiErase, true, true, kCombineAntiErase },
        { kPaintAntiErase, true, false, kCombineOntoIntensityAlpha },
    };
    for (const Case& c : cases) {
        // The row function receives the address of this pointer and may aim it at another row, so
        // it is pointed back at the scratch buffer for each case.
        std::uint8_t* result = scratch;
        std::uint8_t* resultAlpha = scratchAlpha;
        bool affects = false;
        EXPECT_EQ(ApplyPaintModeRow(
                      lo, up, &result, a, a, &resultAlpha, 0, 0, 255, 1, c.mode, 3, 3, c.alpha1, c.alpha2, &affects),
            c.type)
            << GetPaintModeInfo(c.mode).name << " " << c.alpha1 << c.alpha2;
        EXPECT_EQ(affects, ref::AffectsAlpha(c.mode));
    }
    // Modes that compute nothing hand the upper row back instead of copying it.
    std::uint8_t* result = scratch;
    // Both result pointers may have been moved by the loop. The last argument is null here because
    // the alpha flag is not wanted.
    std::uint8_t* resultAlpha = scratchAlpha;
    ApplyPaintModeRow(lo, up, &result, a, a, &resultAlpha, 0, 0, 255, 1, kPaintNormal, 3, 3, true, true, nullptr);
    EXPECT_EQ(result, up);
    // Hue on grey rows is the upper row itself.
    result = scratch;
    // The same three bytes are now passed as three grey pixels of one byte each, instead of one
    // colour pixel.
    ApplyPaintModeRow(lo, up, &result, a, a, &resultAlpha, 0, 0, 255, 3, kPaintHue, 1, 1, false, false, nullptr);
    EXPECT_EQ(result, up);

    const std::uint8_t* indexed = nullptr;
    EXPECT_EQ(ApplyIndexedPaintModeRow(lo, up, &indexed, kPaintBehind, true, true), kCombineBehindIndexed);
    EXPECT_EQ(ApplyIndexedPaintModeRow(lo, up, &indexed, kPaintReplace, false, false), kCombineReplaceIndexed);
    EXPECT_EQ(ApplyIndexedPaintModeRow(lo, up, &indexed, kPaintAntiErase, true, true), kCombineIndexedAlphaAlpha);
    EXPECT_EQ(ApplyIndexedPaintModeRow(lo, up, &indexed, kPaintNormal, true, false), kCombineNone);
    // Indexed rows are also handed back by pointer, not copied.
    EXPECT_EQ(indexed, up);
}

// The dissolve pattern comes from the engine's own generator, not the C library's: seeding the C library
// first changes nothing, and the pattern depends only on the image position.
TEST(PaintModes, DissolveUsesItsOwnGeneratorPerPosition)
{
    ASSERT_TRUE(PaintFuncsSetup());
    Planes upper(300, 40, 3, false), full(300, 40, 3, true);
    std::srand(12345);
    std::uint8_t* result = full.color.data();
    for (int y = 0; y < 40; ++y) {
        std::uint8_t* row = full.px(0, y);
        std::uint8_t* rowAlpha = &full.a(0, y);
        // Opacity 128 keeps a pixel when its draw is at most 128. A kept pixel gets alpha 255 and
        // not 128, since dissolve thins out pixels and does not fade them.
        DissolveRow(upper.px(0, y), row, nullptr, rowAlpha, 0, y + 4000, 128, 300, 3, false);
        for (int x = 0; x < 300; ++x)
            ASSERT_EQ(full.a(x, y), ref::DissolveDraw(x, (y + 4000) % 4096) > 128 ? 0 : 255) << x << "," << y;
    }
    (void)result;
    // A piece processed on its own draws the same values as the whole row.
    std::srand(999);
    std::vector<std::uint8_t> piece(50 * 3), pieceAlpha(50);
    // Starting at x = 120 on image row 4007, this covers the same positions as columns 120 to 169
    // of row 7 above, so the draws before it must be skipped correctly.
    DissolveRow(upper.px(120, 7), piece.data(), nullptr, pieceAlpha.data(), 120, 4007, 128, 50, 3, false);
    for (int i = 0; i < 50; ++i)
        EXPECT_EQ(pieceAlpha[i], full.a(120 + i, 7));
    // Full opacity without alpha keeps every pixel.
    DissolveRow(upper.px(0, 0), piece.data(), nullptr, pieceAlpha.data(), 0, 0, 255, 50, 3, false);
    // A draw is at most 255 and so never exceeds full opacity.
    EXPECT_EQ(std::count(pieceAlpha.begin(), pieceAlpha.end(), 255), 50);
    PaintFuncsFree();
}

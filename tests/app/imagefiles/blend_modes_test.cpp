// Blend modes: every mode against a computation of its own in plain arithmetic, the alpha
// combinations, dissolve's pattern, and rows wider than any fixed buffer.
#include "app/imagefiles/BlendModes.h"

#include "app/image/CDibImage.h"
#include "app/imagefiles/PixelRegion.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdlib>
#include <functional>
#include <vector>

using namespace app;

namespace {

const int kAll[4] = { 1, 1, 1, 1 };

// A buffer of pixels with or without an alpha plane, viewed as one region.
struct Buffer {
    int width, height, bytes;
    std::vector<std::uint8_t> color, alpha;
    Buffer(int w, int h, int n, bool withAlpha)
        : width(w)
        , height(h)
        , bytes(n)
        , color(std::size_t(w) * h * n)
        , alpha(withAlpha ? std::size_t(w) * h : 0)
    {
    }
    PixelRegion Region()
    {
        PixelRegion r;
        r.colorData = color.data();
        r.alphaData = alpha.empty() ? nullptr : alpha.data();
        r.stride = width * bytes;
        r.width = width;
        r.height = height;
        r.bytesPerPixel = bytes;
        return r;
    }
    std::uint8_t* At(int x, int y) { return color.data() + (std::size_t(y) * width + x) * bytes; }
};

void Composite(Buffer& bottom, Buffer& layer, int opacity, int mode, int kind, Buffer* mask = nullptr)
{
    PixelRegion b = bottom.Region(), l = layer.Region();
    PixelRegion m = mask ? mask->Region() : PixelRegion {};
    CompositeLayerRegion(&b, &l, &b, mask ? &m : nullptr, nullptr, opacity, mode, kAll, kind);
}

// --- The independent computation: real arithmetic, rounded to the nearest integer.
int Round(double v) { return static_cast<int>(std::floor(v + 0.5)); }
int Mul(double a, double b) { return Round(a * b / 255.0); }

// Hue, saturation and value in 0..1 by the textbook rule.
void ToHsv(double r, double g, double b, double& h, double& s, double& v)
{
    const double max = std::max({ r, g, b }), min = std::min({ r, g, b });
    v = max;
    s = max > 0 ? (max - min) / max : 0;
    h = 0;
    if (max > min) {
        if (max == r)
            h = (g - b) / (max - min);
        else if (max == g)
            h = 2 + (b - r) / (max - min);
        else
            h = 4 + (r - g) / (max - min);
        h /= 6;
        if (h < 0)
            h += 1;
    }
}

void FromHsv(double h, double s, double v, double rgb[3])
{
    const double c = v * s, hp = h * 6, x = c * (1 - std::fabs(std::fmod(hp, 2) - 1));
    double r = 0, g = 0, b = 0;
    if (hp < 1) { r = c; g = x; }
    else if (hp < 2) { r = x; g = c; }
    else if (hp < 3) { g = c; b = x; }
    else if (hp < 4) { g = x; b = c; }
    else if (hp < 5) { r = x; b = c; }
    else { r = c; b = x; }
    rgb[0] = r + v - c;
    rgb[1] = g + v - c;
    rgb[2] = b + v - c;
}

// Hue, lightness, saturation in 0..1 by the textbook rule.
void ToHls(double r, double g, double b, double& h, double& l, double& s)
{
    double v;
    ToHsv(r, g, b, h, s, v);
    const double max = std::max({ r, g, b }), min = std::min({ r, g, b });
    l = (max + min) / 2;
    s = max == min ? 0 : (l < 0.5 ? (max - min) / (max + min) : (max - min) / (2 - max - min));
}

void FromHls(double h, double l, double s, double rgb[3])
{
    const double c = (1 - std::fabs(2 * l - 1)) * s;
    const double v = l + c / 2;
    FromHsv(h, v > 0 ? c / v : 0, v, rgb);
}

// The colour an RGB layer pixel shows over an RGB bottom pixel in a mode (red, green, blue in 0..255).
std::array<int, 3> ModeColour(int mode, const int s1[3], const int s2[3])
{
    std::array<int, 3> out {};
    if (mode >= kModeHue && mode <= kModeValue) {
        double h1, a1, b1, h2, a2, b2, rgb[3];
        if (mode == kModeColor) {
            ToHls(s1[0] / 255.0, s1[1] / 255.0, s1[2] / 255.0, h1, a1, b1);
            ToHls(s2[0] / 255.0, s2[1] / 255.0, s2[2] / 255.0, h2, a2, b2);
            FromHls(h2, a1, b2, rgb);
        } else {
            ToHsv(s1[0] / 255.0, s1[1] / 255.0, s1[2] / 255.0, h1, a1, b1);
            ToHsv(s2[0] / 255.0, s2[1] / 255.0, s2[2] / 255.0, h2, a2, b2);
            if (mode == kModeHue) h1 = h2;
            if (mode == kModeSaturation) a1 = a2;
            if (mode == kModeValue) b1 = b2;
            FromHsv(h1, a1, b1, rgb);
        }
        for (int c = 0; c < 3; ++c)
            out[std::size_t(c)] = Round(rgb[c] * 255);
        return out;
    }
    for (int c = 0; c < 3; ++c) {
        const int a = s1[c], b = s2[c];
        int v = b;
        switch (mode) {
        case kModeMultiply: v = Mul(a, b); break;
        case kModeScreen: v = 255 - Mul(255 - a, 255 - b); break;
        case kModeOverlay: v = Mul(a, a + Mul(2.0 * b, 255 - a)); break;
        case kModeDifference: v = std::abs(a - b); break;
        case kModeAddition: v = std::min(a + b, 255); break;
        case kModeSubtraction: v = std::max(a - b, 0); break;
        case kModeDarkenOnly: v = std::min(a, b); break;
        case kModeLightenOnly: v = std::max(a, b); break;
        case kModeDivide: v = std::min(a * 256 / (b + 1), 255); break;
        default: break; // the layer's own colour
        }
        out[std::size_t(c)] = v;
    }
    return out;
}

TEST(BlendModes, ArithmeticAndTable)
{
    EXPECT_EQ(BlendMul(255, 255), 255);
    EXPECT_EQ(BlendMul(255, 0), 0);
    EXPECT_EQ(BlendMul(128, 128), 64);
    EXPECT_EQ(BlendMul3(255, 255, 255), 255);
    for (int a = 0; a < 256; a += 3)
        for (int b = 0; b < 256; b += 5) {
            EXPECT_EQ(BlendMul(a, b), Mul(a, b));
            // The three-way product divides by a power of two: a step short at times.
            EXPECT_NEAR(BlendMul3(a, b, 200), a * b * 200.0 / 65025, 1.0);
        }
    // Full weight gives the layer's sample exactly, so a full-weight row may be copied.
    for (int d = -255; d <= 255; ++d)
        EXPECT_EQ(BlendMul(d, 255), d);
    EXPECT_EQ(CombineKindFor(2, 3), -1); // grey bottom, RGB layer
    EXPECT_EQ(CombineKindFor(1, 4), kColorAlphaColorAlpha);
    EXPECT_EQ(CombineKindFor(5, 1), -1);
    EXPECT_STREQ(kPaintModeNames[kModeMultiply], "Multiply (Burn)");
    EXPECT_STREQ(kPaintModeNames[kModeAntiErase], "Anti Erase");
}

// Every mode on opaque RGB rows at two opacities: the mode's colour, then mixed by opacity.
TEST(BlendModes, EveryModeOnOpaqueRows)
{
    const std::vector<std::array<int, 3>> bottoms = { { 0, 0, 0 }, { 255, 255, 255 }, { 200, 40, 90 },
        { 17, 130, 250 }, { 128, 128, 128 }, { 90, 200, 10 } };
    const std::vector<std::array<int, 3>> layers = { { 255, 255, 255 }, { 0, 0, 0 }, { 60, 220, 30 },
        { 250, 5, 128 }, { 128, 64, 200 }, { 10, 10, 240 } };
    const int width = static_cast<int>(bottoms.size() * layers.size());
    for (int mode = 0; mode < kPaintModeCount; ++mode) {
        for (int opacity : { 255, 200 }) {
            SCOPED_TRACE(std::string(kPaintModeNames[mode]) + " at " + std::to_string(opacity));
            Buffer bottom(width, 1, 3, false), layer(width, 1, 3, false);
            for (int i = 0; i < width; ++i)
                for (int c = 0; c < 3; ++c) {
                    bottom.At(i, 0)[2 - c] = static_cast<std::uint8_t>(bottoms[std::size_t(i) / layers.size()][std::size_t(c)]);
                    layer.At(i, 0)[2 - c] = static_cast<std::uint8_t>(layers[std::size_t(i) % layers.size()][std::size_t(c)]);
                }
            const Buffer before = bottom;
            Composite(bottom, layer, opacity, mode, kColorColor);
            for (int i = 0; i < width; ++i) {
                const int s1[3] = { before.color[3 * i + 2], before.color[3 * i + 1], before.color[3 * i] };
                const int s2[3] = { layer.color[3 * i + 2], layer.color[3 * i + 1], layer.color[3 * i] };
                std::array<int, 3> shown = ModeColour(mode, s1, s2);
                for (int c = 0; c < 3; ++c) {
                    int expected = s1[c] + Round((shown[std::size_t(c)] - s1[c]) * (mode == kModeReplace ? 255 : opacity) / 255.0);
                    if (mode == kModeBehind || mode == kModeDissolve)
                        continue; // below, with alpha
                    // The colour models truncate to 0..255 integers at every step (hue in
                    // steps of 1/255 of the circle): a few steps apart.
                    const int slack = mode >= kModeHue && mode <= kModeValue ? 5 : 0;
                    EXPECT_NEAR(bottom.color[3 * i + 2 - c], expected, slack) << "pixel " << i << " byte " << c;
                }
            }
            if (mode == kModeBehind) { // no alpha in the bottom: nothing to show behind
                EXPECT_EQ(bottom.color, before.color);
            }
        }
    }
}

TEST(BlendModes, AlphaCombinations)
{
    // Opacity 0 leaves colour and alpha; an opaque layer at full opacity takes the pixel over.
    for (int opacity : { 0, 255 }) {
        Buffer bottom(1, 1, 3, true), layer(1, 1, 3, true);
        bottom.color = { 10, 20, 30 };
        bottom.alpha = { 70 };
        layer.color = { 200, 100, 50 };
        layer.alpha = { 255 };
        Composite(bottom, layer, opacity, kModeNormal, kColorAlphaColorAlpha);
        EXPECT_EQ(bottom.color, (opacity ? std::vector<std::uint8_t> { 200, 100, 50 } : std::vector<std::uint8_t> { 10, 20, 30 }));
        EXPECT_EQ(bottom.alpha[0], opacity ? 255 : 70);
    }
    // Half a layer over half a bottom: alpha 128 + (127 * 128 / 255); colour mixed by k / A.
    {
        Buffer bottom(1, 1, 3, true), layer(1, 1, 3, true);
        bottom.color = { 0, 0, 0 };
        bottom.alpha = { 128 };
        layer.color = { 255, 255, 255 };
        layer.alpha = { 128 };
        Composite(bottom, layer, 255, kModeNormal, kColorAlphaColorAlpha);
        const int a = 128 + Mul(127, 128);
        EXPECT_EQ(bottom.alpha[0], a);
        EXPECT_EQ(bottom.color[0], static_cast<int>(255.0 * 128 / a + 0.0001));
    }
    // Darken with both alphas composites with min(a1, a2); the bottom keeps its alpha.
    {
        Buffer bottom(1, 1, 3, true), layer(1, 1, 3, true);
        bottom.color = { 200, 200, 200 };
        bottom.alpha = { 100 };
        layer.color = { 0, 0, 0 };
        layer.alpha = { 255 };
        Composite(bottom, layer, 255, kModeDarkenOnly, kColorAlphaColorAlpha);
        const int a = 100 + Mul(155, 100);
        EXPECT_EQ(bottom.alpha[0], 100);
        EXPECT_EQ(bottom.color[0], static_cast<int>(200.0 * (1 - 100.0 / a) + 0.0001));
    }
    // Erase and anti-erase change only alpha; replace without a mask copies the layer at any opacity.
    {
        Buffer bottom(1, 1, 3, true), layer(1, 1, 3, true);
        bottom.color = { 1, 2, 3 };
        bottom.alpha = { 200 };
        layer.color = { 9, 9, 9 };
        layer.alpha = { 255 };
        Composite(bottom, layer, 128, kModeErase, kColorAlphaColorAlpha);
        EXPECT_EQ(bottom.color, (std::vector<std::uint8_t> { 1, 2, 3 }));
        EXPECT_EQ(bottom.alpha[0], 200 - Mul(200, 128));
        const int erased = bottom.alpha[0];
        Composite(bottom, layer, 255, kModeAntiErase, kColorAlphaColorAlpha);
        EXPECT_EQ(bottom.alpha[0], erased + Mul(255 - erased, 255));
        layer.alpha = { 40 };
        Composite(bottom, layer, 100, kModeReplace, kColorAlphaColorAlpha);
        EXPECT_EQ(bottom.color, layer.color);
        EXPECT_EQ(bottom.alpha[0], 40);
    }
    // A mask of 0 keeps the bottom; indexed pixels switch at half weight.
    {
        Buffer bottom(2, 1, 3, false), layer(2, 1, 3, false), mask(2, 1, 1, false);
        bottom.color = { 1, 1, 1, 2, 2, 2 };
        layer.color = { 9, 9, 9, 8, 8, 8 };
        mask.color = { 0, 255 };
        Composite(bottom, layer, 255, kModeNormal, kColorColor, &mask);
        EXPECT_EQ(bottom.color, (std::vector<std::uint8_t> { 1, 1, 1, 8, 8, 8 }));
        Buffer indices(2, 1, 1, false), over(2, 1, 1, true);
        indices.color = { 3, 3 };
        over.color = { 7, 7 };
        over.alpha = { 127, 128 };
        Composite(indices, over, 255, kModeNormal, kIndexedIndexedAlpha);
        EXPECT_EQ(indices.color, (std::vector<std::uint8_t> { 3, 7 }));
    }
    // Hue on grey rows is normal.
    {
        Buffer bottom(1, 1, 1, false), layer(1, 1, 1, false);
        bottom.color = { 10 };
        layer.color = { 250 };
        Composite(bottom, layer, 255, kModeHue, kColorColor);
        EXPECT_EQ(bottom.color[0], 250);
    }
}

TEST(BlendModes, DissolveKeepsItsPatternAndLeavesTheLibraryGenerator)
{
    const int width = 400, height = 3;
    auto run = [&](int opacity) {
        Buffer bottom(width, height, 3, false), layer(width, height, 3, false);
        std::fill(layer.color.begin(), layer.color.end(), 200);
        Composite(bottom, layer, opacity, kModeDissolve, kColorColor);
        return bottom.color;
    };
    std::srand(77);
    const int expectedNext = std::rand();
    std::srand(77);
    const std::vector<std::uint8_t> first = run(128);
    EXPECT_EQ(std::rand(), expectedNext); // the C library's sequence is untouched
    EXPECT_EQ(run(128), first);
    int kept = 0;
    for (std::size_t i = 0; i < first.size(); i += 3) {
        // A kept pixel is mixed at the opacity again, not copied.
        EXPECT_TRUE(first[i] == 0 || first[i] == BlendMul(200, 128)) << i;
        kept += first[i] != 0;
    }
    EXPECT_NEAR(kept, width * height / 2, width * height / 10);
    // Rows differ from each other.
    EXPECT_FALSE(std::equal(first.begin(), first.begin() + width * 3, first.begin() + width * 3));
}

TEST(BlendModes, RowsWiderThanAnyFixedBufferComposite)
{
    const int width = 5000;
    Buffer bottom(width, 2, 3, true), layer(width, 2, 3, true);
    std::fill(bottom.color.begin(), bottom.color.end(), 200);
    std::fill(bottom.alpha.begin(), bottom.alpha.end(), 255);
    std::fill(layer.color.begin(), layer.color.end(), 100);
    std::fill(layer.alpha.begin(), layer.alpha.end(), 255);
    Composite(bottom, layer, 255, kModeMultiply, kColorAlphaColorAlpha);
    for (std::size_t i = 0; i < bottom.color.size(); ++i)
        ASSERT_EQ(bottom.color[i], BlendMul(200, 100)) << i;
}

TEST(BlendModes, OntoAPictureClipped)
{
    CDibImage image;
    ASSERT_EQ(image.Create(4, 3, 24), 1);
    Buffer layer(3, 2, 3, false);
    std::fill(layer.color.begin(), layer.color.end(), 90);
    PixelRegion region = layer.Region();
    CompositeLayerOnImage(image, nullptr, &region, 255, kModeReplace, 2, 2);
    DWORD value = 0;
    image.GetPixel(3, 2, value);
    EXPECT_EQ(value, platform::RGB(90, 90, 90));
    image.GetPixel(1, 2, value);
    EXPECT_EQ(value, 0u);
    image.GetPixel(3, 1, value);
    EXPECT_EQ(value, 0u);
}

} // namespace

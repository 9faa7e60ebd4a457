// Blend modes. Each row runs in two stages: the mode stage works out the colour (and for some
// modes the alpha) the layer shows over the bottom; the combination stage mixes that into the
// bottom by opacity, mask and alpha. Work rows are sized to the row, so any width composites.
#include "app/imagefiles/BlendModes.h"

#include "app/image/CDibImage.h"
#include "app/image/ColorModels.h"
#include "app/image/ImageDocument.h"
#include "app/imagefiles/PixelRegion.h"

#include <algorithm>
#include <array>
#include <cstdlib>
#include <cstring>
#include <random>
#include <vector>

namespace app {

const char* const kPaintModeNames[kPaintModeCount] = { "Normal", "Dissolve", "Behind", "Multiply (Burn)", "Screen",
    "Overlay", "Difference", "Addition", "Subtraction", "Darken Only", "Lighten Only", "Hue", "Saturation", "Color",
    "Value", "Divide (Dodge)", "Erase", "Replace", "Anti Erase" };

namespace {

constexpr bool kAffectsAlpha[kPaintModeCount]
    = { true, true, true, false, false, false, false, false, false, false, false, false, false, false, false, false,
          true, true, true };

constexpr int kCombineTable[6][5] = {
    { -1, -1, -1, kColorColor, kColorColorAlpha },
    { -1, -1, -1, kColorAlphaColor, kColorAlphaColorAlpha },
    { -1, kColorColor, kColorColorAlpha, -1, -1 },
    { -1, kColorAlphaColor, kColorAlphaColorAlpha, -1, -1 },
    { -1, kIndexedIndexed, kIndexedIndexedAlpha, -1, -1 },
    { -1, -1, kIndexedAlphaIndexedAlpha, -1, -1 },
};

// The dissolve pattern's generator: a generator of the call's own (the C library's is shared by
// the whole program), seeded from a fixed table by the row and advanced by the column, so the
// pattern depends only on the pixel's position.
using DissolveGenerator = std::minstd_rand;

const std::array<std::uint32_t, 4096>& DissolveSeeds()
{
    static const std::array<std::uint32_t, 4096> seeds = [] {
        std::array<std::uint32_t, 4096> table {};
        DissolveGenerator generator(314159265);
        for (auto& seed : table)
            seed = static_cast<std::uint32_t>(generator());
        for (std::size_t i = 0; i < table.size(); ++i)
            std::swap(table[i], table[i + generator() % (table.size() - i)]);
        return table;
    }();
    return seeds;
}

int Blend(int s1, int s2, int k) { return (s1 + BlendMul(s2 - s1, k)) & 0xFF; }

std::uint8_t RatioMix(int s1, int s2, float r)
{
    return static_cast<std::uint8_t>(static_cast<float>(s2) * r + static_cast<float>(s1) * (1 - r) + 0.0001f);
}

// One row of every region taking part, and what the combination reads as the layer.
struct Rows {
    const std::uint8_t* s1 = nullptr; // bottom colour
    const std::uint8_t* a1 = nullptr; // bottom alpha
    const std::uint8_t* s2 = nullptr; // layer colour (the mode stage's result)
    const std::uint8_t* a2 = nullptr; // layer alpha (the mode stage's result)
    const std::uint8_t* m = nullptr; // mask, or null
    std::uint8_t* d = nullptr; // destination colour
    std::uint8_t* da = nullptr; // destination alpha, or null
    int n1 = 0, n2 = 0; // colour bytes of bottom and layer
    int width = 0;
};

// The mode stage for colour rows; returns the combination kind and points rows.s2 and rows.a2
// at what the layer shows.
int ApplyLayerMode(Rows& rows, std::vector<std::uint8_t>& workColor, std::vector<std::uint8_t>& workAlpha, int x,
    int y, int opacity, int mode, bool bottomAlpha, bool layerAlpha, bool& affectsAlpha)
{
    const int start = bottomAlpha ? (layerAlpha ? kColorAlphaColorAlpha : kColorAlphaColor)
                                  : (layerAlpha ? kColorColorAlpha : kColorColor);
    affectsAlpha = kAffectsAlpha[mode];
    const int n = rows.n1, width = rows.width;
    switch (mode) {
    case kModeNormal:
        return start;
    case kModeDissolve: {
        workColor.assign(rows.s2, rows.s2 + std::size_t(width) * rows.n2);
        workAlpha.resize(std::size_t(width));
        DissolveGenerator generator(DissolveSeeds()[std::size_t(y) % 4096]);
        generator.discard(static_cast<unsigned long long>(std::max(x, 0)));
        for (int i = 0; i < width; ++i) {
            const int r = static_cast<int>(generator() & 0xFF);
            workAlpha[std::size_t(i)] = layerAlpha ? (rows.a2[i] < r ? 0 : rows.a2[i]) : (opacity >= r ? 255 : 0);
        }
        rows.s2 = workColor.data();
        rows.a2 = workAlpha.data();
        return bottomAlpha ? kColorAlphaColorAlpha : kColorColorAlpha;
    }
    case kModeBehind:
        return bottomAlpha ? kBehindColor : kNoCombination;
    case kModeErase:
        return bottomAlpha && layerAlpha ? kEraseColor : start;
    case kModeReplace:
        return kReplaceColor;
    case kModeAntiErase:
        return bottomAlpha && layerAlpha ? kAntiEraseColor : start;
    default:
        break;
    }
    // Modes 3 to 15: a colour of the mode's rule, and an alpha when the layer has one.
    if ((mode >= kModeHue && mode <= kModeValue) && n < 3)
        return start;
    workColor.resize(std::size_t(width) * n);
    for (int i = 0; i < width; ++i) {
        const std::uint8_t* p1 = rows.s1 + std::size_t(i) * n;
        const std::uint8_t* p2 = rows.s2 + std::size_t(i) * rows.n2;
        std::uint8_t* out = workColor.data() + std::size_t(i) * n;
        if (mode >= kModeHue && mode <= kModeValue) {
            int b[3] = { p1[2], p1[1], p1[0] }, l[3] = { p2[2], p2[1], p2[0] };
            if (mode == kModeColor) {
                RgbToHls(b[0], b[1], b[2]);
                RgbToHls(l[0], l[1], l[2]);
                b[0] = l[0];
                b[2] = l[2];
                HlsToRgb(b[0], b[1], b[2]);
            } else {
                RgbToHsv(b[0], b[1], b[2]);
                RgbToHsv(l[0], l[1], l[2]);
                const int which = mode - kModeHue - (mode == kModeValue ? 1 : 0);
                b[which] = l[which];
                HsvToRgb(b[0], b[1], b[2]);
            }
            out[0] = static_cast<std::uint8_t>(b[2]);
            out[1] = static_cast<std::uint8_t>(b[1]);
            out[2] = static_cast<std::uint8_t>(b[0]);
            continue;
        }
        for (int c = 0; c < n; ++c) {
            const int s1 = p1[c], s2 = p2[c];
            int v = 0;
            switch (mode) {
            case kModeMultiply: v = BlendMul(s1, s2); break;
            case kModeScreen: v = 255 - BlendMul(255 - s1, 255 - s2); break;
            case kModeOverlay: v = BlendMul(s1, s1 + BlendMul(2 * s2, 255 - s1)); break;
            case kModeDifference: v = std::abs(s1 - s2); break;
            case kModeAddition: v = std::min(s1 + s2, 255); break;
            case kModeSubtraction: v = std::max(s1 - s2, 0); break;
            case kModeDarkenOnly: v = std::min(s1, s2); break;
            case kModeLightenOnly: v = std::max(s1, s2); break;
            default: v = static_cast<int>(std::min(unsigned(s1) * 256 / unsigned(s2 + 1), 255u)); break; // divide
            }
            out[c] = static_cast<std::uint8_t>(v);
        }
    }
    rows.s2 = workColor.data();
    if (layerAlpha) {
        workAlpha.resize(std::size_t(width));
        for (int i = 0; i < width; ++i)
            workAlpha[std::size_t(i)] = bottomAlpha ? std::min(rows.a1[i], rows.a2[i]) : rows.a2[i];
        rows.a2 = workAlpha.data();
    }
    return start;
}

// The mode stage for indexed rows: the layer row is used as it is.
int SelectIndexedCombine(int mode, bool bottomAlpha, bool layerAlpha)
{
    const int start = bottomAlpha ? (layerAlpha ? kIndexedAlphaIndexedAlpha : kNoCombination)
                                  : (layerAlpha ? kIndexedIndexedAlpha : kIndexedIndexed);
    switch (mode) {
    case kModeBehind:
        return bottomAlpha ? kBehindIndexed : kNoCombination;
    case kModeErase:
        return bottomAlpha && layerAlpha ? kEraseIndexed : start;
    case kModeReplace:
        return kReplaceIndexed;
    default:
        return start;
    }
}

// The alpha-weighted colour of kinds 8 and 9: the destination colour for weight k and new alpha A.
void MixByAlpha(const Rows& rows, int i, int k, int alpha, const int affect[4])
{
    const int n = rows.n1;
    const std::uint8_t* p1 = rows.s1 + std::size_t(i) * n;
    const std::uint8_t* p2 = rows.s2 + std::size_t(i) * rows.n2;
    std::uint8_t* d = rows.d + std::size_t(i) * n;
    for (int c = 0; c < n; ++c) {
        if (k > 0 && alpha > 0 && affect[c])
            d[c] = k == alpha ? p2[c] : RatioMix(p1[c], p2[c], static_cast<float>(k) / static_cast<float>(alpha));
        else
            d[c] = p1[c];
    }
}

void CombineRow(int kind, const Rows& rows, int o, const int affect[4], bool affectsAlpha, bool layerAlphaPlane)
{
    const int n = rows.n1;
    // Full weight on every channel: the layer's colour is the result (blend(s1, s2, 255) = s2).
    if (kind == kColorColor && o == 255 && !rows.m && affect[0] && (n < 2 || (affect[1] && affect[2]))) {
        std::memmove(rows.d, rows.s2, std::size_t(rows.width) * n);
        return;
    }
    for (int i = 0; i < rows.width; ++i) {
        const int m = rows.m ? rows.m[i] : 255;
        const int a1 = rows.a1 ? rows.a1[i] : 255;
        const int a2 = rows.a2 ? rows.a2[i] : 255;
        const std::uint8_t* p1 = rows.s1 + std::size_t(i) * n;
        const std::uint8_t* p2 = rows.s2 + std::size_t(i) * rows.n2;
        std::uint8_t* d = rows.d + std::size_t(i) * n;
        auto writeAlpha = [&](int value) {
            if (rows.da)
                rows.da[i] = static_cast<std::uint8_t>(value);
        };
        switch (kind) {
        case kColorColor:
        case kColorColorAlpha: {
            int k = kind == kColorColor ? (rows.m ? BlendMul(o, m) : o) : (rows.m ? BlendMul3(o, a2, m) : BlendMul(o, a2));
            for (int c = 0; c < n; ++c)
                d[c] = static_cast<std::uint8_t>(affect[c] ? Blend(p1[c], p2[c], k) : p1[c]);
            break;
        }
        case kColorAlphaColor:
        case kColorAlphaColorAlpha: {
            int k;
            if (kind == kColorAlphaColor)
                k = rows.m ? (o == 255 ? m : BlendMul(o, m)) : o;
            else if (rows.m)
                k = o == 255 ? BlendMul(a2, m) : BlendMul3(a2, m, o);
            else
                k = o == 255 ? a2 : BlendMul(o, a2);
            const int alpha = a1 + BlendMul(255 - a1, k);
            MixByAlpha(rows, i, k, alpha, affect);
            int out;
            if (kind == kColorAlphaColor)
                out = (!affect[n] || (!affectsAlpha && a1 > 0)) ? a1 : alpha;
            else if (affectsAlpha)
                out = affect[n] ? alpha : a1;
            else
                out = a1 > 0 ? a1 : (affect[n] ? alpha : a1);
            writeAlpha(out);
            break;
        }
        case kIndexedIndexed:
        case kIndexedIndexedAlpha: {
            int k = kind == kIndexedIndexed ? (rows.m ? BlendMul(o, m) : o) : (rows.m ? BlendMul3(o, a2, m) : BlendMul(o, a2));
            for (int c = 0; c < n; ++c)
                d[c] = (affect[c] && k >= 128) ? p2[c] : p1[c];
            break;
        }
        case kIndexedAlphaIndexedAlpha: {
            int k = rows.m ? BlendMul3(o, a2, m) : BlendMul(o, a2);
            d[0] = (affect[0] && k >= 128) ? p2[0] : p1[0];
            writeAlpha((affect[1] && k >= 128) ? 255 : a1);
            break;
        }
        case kReplaceColor: {
            const int f = rows.m ? BlendMul(o, m) : 255;
            for (int c = 0; c < std::min(n, rows.n2); ++c)
                d[c] = static_cast<std::uint8_t>(affect[c] ? Blend(p1[c], p2[c], f) : p1[c]);
            writeAlpha(affect[n] && layerAlphaPlane ? a1 + BlendMul(f, a2 - a1) : a1);
            break;
        }
        case kEraseColor:
        case kAntiEraseColor: {
            for (int c = 0; c < n; ++c)
                d[c] = p1[c];
            const int k = BlendMul3(o, a2, m);
            writeAlpha(kind == kEraseColor ? a1 - BlendMul(a1, k) : a1 + BlendMul(255 - a1, k));
            break;
        }
        default:
            // No combination, and the kinds no caller of this program asks for: nothing written.
            return;
        }
    }
}

// Colour bytes of a region's pixels.
int ColorBytes(const PixelRegion* region) { return region->bytesPerPixel; }

} // namespace

int BlendMul(int a, int b)
{
    const int t = a * b + 128;
    return (t + (t >> 8)) >> 8;
}

int BlendMul3(int a, int b, int d)
{
    const int t = a * b * d + 32603;
    return (t + (t >> 7)) >> 16;
}

int CombineKindFor(int bottomType, int layerBytes)
{
    if (bottomType < 0 || bottomType > 5 || layerBytes < 0 || layerBytes > 4)
        return -1;
    return kCombineTable[bottomType][layerBytes];
}

void CompositeLayerRegion(const PixelRegion* bottom, const PixelRegion* layer, PixelRegion* destination,
    const PixelRegion* mask, const void* /*extra*/, int opacity, int mode, const int affect[4], int kind)
{
    if (!bottom || !layer || !destination || mode < 0 || mode >= kPaintModeCount)
        return;
    const bool bottomAlpha = kind == kIndexedAlphaIndexedAlpha || kind == kColorAlphaColorAlpha || kind == kColorAlphaColor;
    const bool layerAlpha = kind == kIndexedIndexedAlpha || kind == kColorColorAlpha || kind == kIndexedAlphaIndexedAlpha
        || kind == kColorAlphaColorAlpha;
    const int width = std::min({ bottom->width, layer->width, destination->width });
    const int height = std::min({ bottom->height, layer->height, destination->height });
    // Every source must hold what the kind reads of it.
    if (width <= 0 || (bottomAlpha && !PixelRegionHasAlpha(bottom)) || (layerAlpha && !PixelRegionHasAlpha(layer))
        || ColorBytes(bottom) < 1 || ColorBytes(bottom) > 3 || ColorBytes(layer) != ColorBytes(bottom)
        || ColorBytes(destination) != ColorBytes(bottom))
        return;
    // The regions are looked at over the common rectangle.
    PixelRegion b = *bottom, l = *layer, d = *destination;
    b.width = l.width = d.width = width;
    PixelRegion mk;
    if (mask) {
        mk = *mask;
        mk.width = width;
        if (mk.height < height || ColorBytes(&mk) != 1)
            return;
    }
    std::vector<std::uint8_t> workColor, workAlpha;
    for (int row = 0; row < height; ++row) {
        Rows rows;
        std::uint8_t *s1 = nullptr, *a1 = nullptr, *s2 = nullptr, *a2 = nullptr, *m = nullptr, *ma = nullptr;
        if (!PixelRegionRow(&b, row, s1, a1) || !PixelRegionRow(&l, row, s2, a2) || !PixelRegionRow(&d, row, rows.d, rows.da)
            || (mask && !PixelRegionRow(&mk, row, m, ma)))
            return;
        rows.s1 = s1;
        rows.a1 = bottomAlpha ? a1 : nullptr;
        rows.s2 = s2;
        rows.a2 = layerAlpha ? a2 : nullptr;
        rows.m = m;
        rows.n1 = ColorBytes(&b);
        rows.n2 = ColorBytes(&l);
        rows.width = width;
        int rowKind = kind;
        bool affectsAlpha = false;
        if (kind <= kIndexedAlphaIndexedAlpha) {
            rowKind = SelectIndexedCombine(mode, bottomAlpha, layerAlpha);
        } else if (kind >= kColorColor && kind <= kColorAlphaColorAlpha) {
            rowKind = ApplyLayerMode(rows, workColor, workAlpha, b.x, b.y + row, opacity, mode, bottomAlpha, layerAlpha,
                affectsAlpha);
            // Dissolve gives the layer an alpha of its own.
            if (rows.a2 == nullptr && (rowKind == kColorColorAlpha || rowKind == kColorAlphaColorAlpha))
                return;
        }
        // Replace, erase and anti-erase read the alpha planes the regions have.
        if (rowKind == kReplaceColor || rowKind == kEraseColor || rowKind == kAntiEraseColor) {
            rows.a1 = a1;
            if (!rows.a2)
                rows.a2 = a2;
        }
        CombineRow(rowKind, rows, opacity, affect, affectsAlpha, a2 != nullptr);
    }
}

void GetActiveChannels(const ImageDocument* document, int flags[4])
{
    for (int i = 0; i < 4; ++i)
        flags[i] = document ? document->m_channelFlags[i] : 1;
}

void CompositeLayerOnImage(CDibImage& image, ImageDocument* document, const PixelRegion* layer, int opacity,
    int mode, int x, int y, const PixelRegion* mask)
{
    if (!layer || (image.GetDepth() != 8 && image.GetDepth() != 24))
        return;
    int affect[4];
    GetActiveChannels(document, affect);
    // Palette pictures are composited as grey values.
    const int bottomType = image.GetDepth() > 8 ? (image.HasAlpha() ? 1 : 0) : (image.HasAlpha() ? 3 : 2);
    const int kind = CombineKindFor(bottomType, layer->bytesPerPixel + (PixelRegionHasAlpha(layer) ? 1 : 0));
    if (kind < 0)
        return;
    const platform::SIZE size = image.GetSize();
    const int x1 = std::clamp(x, 0, int(size.cx)), y1 = std::clamp(y, 0, int(size.cy));
    const int x2 = std::clamp(x + layer->width, 0, int(size.cx)), y2 = std::clamp(y + layer->height, 0, int(size.cy));
    if (x2 <= x1 || y2 <= y1)
        return;
    PixelRegion bottom, destination;
    PixelRegionInit(&bottom, &image, x1, y1, x2 - x1, y2 - y1, 0);
    PixelRegionInit(&destination, &image, x1, y1, x2 - x1, y2 - y1, 1);
    PixelRegion moved = *layer;
    PixelRegionSetBounds(&moved, layer->x + x1 - x, layer->y + y1 - y, x2 - x1, y2 - y1);
    PixelRegion movedMask;
    if (mask) {
        movedMask = *mask;
        PixelRegionSetBounds(&movedMask, mask->x + x1 - x, mask->y + y1 - y, x2 - x1, y2 - y1);
    }
    CompositeLayerRegion(&bottom, &moved, &destination, mask ? &movedMask : nullptr, nullptr, opacity, mode, affect, kind);
}

} // namespace app

// Combining regions: the mode result of a paint mode merged into a destination with opacity, mask and
// affected channels, and the initialisation of a destination from one source.
#include "engine/pixel/combine.h"

#include "engine/pixel/blend_rows.h"
#include "engine/pixel/paint_funcs.h"
#include "platform/row_slices.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <memory>

namespace engine {

namespace {

struct RowArgs {
    const std::uint8_t* src1;
    const std::uint8_t* alpha1; // null: src1 has no separate alpha row
    const std::uint8_t* src2;
    const std::uint8_t* alpha2;
    std::uint8_t* dest;
    std::uint8_t* destAlpha;
    const std::uint8_t* mask;
    const std::uint8_t* colour;
    int opacity;
    const int* affect;
    bool modeAffectsAlpha;
    int length;
    int bytes1;
    int bytes2;
    std::uint8_t* weightScratch; // one byte per pixel of the row
};

using ScratchRow = PixelArray<std::uint8_t>;

inline int MaskAt(const RowArgs& a, int p)
{
    return a.mask ? a.mask[p] : 255;
}

inline void CopySrc1Pixel(const RowArgs& a, int p)
{
    const std::uint8_t* s1 = a.src1 + static_cast<std::ptrdiff_t>(p) * a.bytes1;
    std::uint8_t* d = a.dest + static_cast<std::ptrdiff_t>(p) * a.bytes1;
    if (d != s1)
        std::memcpy(d, s1, a.bytes1);
}

bool AllColoursAffected(const RowArgs& a)
{
    for (int k = 0; k < a.bytes1; ++k)
        if (!a.affect[k])
            return false;
    return true;
}

// 3-byte pixels on both sides with every colour byte affected go through the row kernels.
bool RowKernelFits(const RowArgs& a)
{
    return a.bytes1 == 3 && a.bytes2 == 3 && a.weightScratch && AllColoursAffected(a);
}

// 1-byte pixels on both sides, the byte affected (masks and grey pictures): one byte a pixel,
// without the per-byte checks of the general loop.
bool GreyRowFits(const RowArgs& a)
{
    return a.bytes1 == 1 && a.bytes2 == 1 && a.affect[0];
}

void CombineIntensityRow(const RowArgs& a)
{
    if (RowKernelFits(a)) {
        std::uint8_t* weight = a.weightScratch;
        for (int p = 0; p < a.length; ++p)
            weight[p] = static_cast<std::uint8_t>(a.mask ? Mul255(a.opacity, a.mask[p]) : a.opacity);
        BlendRow3(a.src1, a.src2, weight, a.dest, a.length);
        return;
    }
    if (GreyRowFits(a)) {
        for (int p = 0; p < a.length; ++p)
            a.dest[p] = Blend255(a.src2[p], a.src1[p], a.mask ? Mul255(a.opacity, a.mask[p]) : a.opacity);
        return;
    }
    const int c = std::min(a.bytes1, a.bytes2);
    for (int p = 0; p < a.length; ++p) {
        const int w = a.mask ? Mul255(a.opacity, a.mask[p]) : a.opacity;
        const std::uint8_t* s1 = a.src1 + static_cast<std::ptrdiff_t>(p) * a.bytes1;
        const std::uint8_t* s2 = a.src2 + static_cast<std::ptrdiff_t>(p) * a.bytes2;
        std::uint8_t* d = a.dest + static_cast<std::ptrdiff_t>(p) * a.bytes1;
        for (int k = 0; k < a.bytes1; ++k)
            d[k] = (k < c && a.affect[k]) ? Blend255(s2[k], s1[k], w) : s1[k];
    }
}

void CombineIntensityAlphaOntoRow(const RowArgs& a)
{
    if (RowKernelFits(a)) {
        const std::uint8_t* weight = a.alpha2;
        if (a.mask || a.opacity != 255) {
            std::uint8_t* scaled = a.weightScratch;
            for (int p = 0; p < a.length; ++p)
                scaled[p] = static_cast<std::uint8_t>(
                    a.mask ? Mul255x3(a.opacity, a.alpha2[p], a.mask[p]) : Mul255(a.opacity, a.alpha2[p]));
            weight = scaled;
        }
        BlendRow3(a.src1, a.src2, weight, a.dest, a.length);
        return;
    }
    if (GreyRowFits(a)) {
        for (int p = 0; p < a.length; ++p)
            a.dest[p] = Blend255(a.src2[p], a.src1[p],
                a.mask ? Mul255x3(a.opacity, a.alpha2[p], a.mask[p]) : Mul255(a.opacity, a.alpha2[p]));
        return;
    }
    const int c = std::min(a.bytes1, a.bytes2);
    for (int p = 0; p < a.length; ++p) {
        const int w = a.mask ? Mul255x3(a.opacity, a.alpha2[p], a.mask[p]) : Mul255(a.opacity, a.alpha2[p]);
        const std::uint8_t* s1 = a.src1 + static_cast<std::ptrdiff_t>(p) * a.bytes1;
        const std::uint8_t* s2 = a.src2 + static_cast<std::ptrdiff_t>(p) * a.bytes2;
        std::uint8_t* d = a.dest + static_cast<std::ptrdiff_t>(p) * a.bytes1;
        for (int k = 0; k < a.bytes1; ++k)
            d[k] = (k < c && a.affect[k]) ? Blend255(s2[k], s1[k], w) : s1[k];
    }
}

// The effective alpha of the upper pixel for types 8 and 9.
template <bool UpperHasAlpha> inline int UpperStrength(const RowArgs& a, int p)
{
    const int m = MaskAt(a, p);
    if (UpperHasAlpha) {
        const int a2 = a.alpha2[p];
        if (!a.mask)
            return a.opacity == 255 ? a2 : Mul255(a.opacity, a2);
        return a.opacity == 255 ? Mul255(a2, m) : Mul255x3(a.opacity, a2, m);
    }
    return a.opacity == 255 ? m : Mul255(a.opacity, m);
}

inline void WriteOverAlpha(const RowArgs& a, int p, int a1, int n, int affectAlpha)
{
    if (!a.destAlpha)
        return;
    if (a.modeAffectsAlpha)
        a.destAlpha[p] = static_cast<std::uint8_t>(affectAlpha ? n : a1);
    else
        a.destAlpha[p] = static_cast<std::uint8_t>(a1 ? a1 : (affectAlpha ? n : 0));
}

// Types 8 and 9: the upper pixel laid over a lower pixel that has alpha, each colour byte the
// exact mix of the two by the upper strength within the new coverage (OverByte).
template <bool UpperHasAlpha> void CombineOverAlphaRow(const RowArgs& a)
{
    const int bytes1 = a.bytes1;
    const int bytes2 = a.bytes2;
    const int c = std::min(bytes1, bytes2);
    const int affectAlpha = a.affect[bytes1];

    if (RowKernelFits(a)) {
        const std::uint8_t* strength = a.alpha2;
        if (!UpperHasAlpha || a.mask || a.opacity != 255) {
            std::uint8_t* made = a.weightScratch;
            for (int p = 0; p < a.length; ++p)
                made[p] = static_cast<std::uint8_t>(UpperStrength<UpperHasAlpha>(a, p));
            strength = made;
        }
        // The kernel writes the coverage itself where it is the new alpha; otherwise the lower
        // alpha, still unchanged, decides it afterwards.
        const bool coverageIsAlpha = a.destAlpha && a.modeAffectsAlpha && affectAlpha;
        OverRow3(a.src1, a.alpha1, a.src2, strength, a.dest, coverageIsAlpha ? a.destAlpha : nullptr, a.length);
        if (a.destAlpha && !coverageIsAlpha)
            for (int p = 0; p < a.length; ++p) {
                const int a1 = a.alpha1[p];
                WriteOverAlpha(a, p, a1, OverCoverage(a1, strength[p]), affectAlpha);
            }
        return;
    }

    for (int p = 0; p < a.length; ++p) {
        const int s = UpperStrength<UpperHasAlpha>(a, p);
        const int a1 = a.alpha1[p];
        const int n = OverCoverage(a1, s);
        const std::uint8_t* s1 = a.src1 + static_cast<std::ptrdiff_t>(p) * bytes1;
        const std::uint8_t* s2 = a.src2 + static_cast<std::ptrdiff_t>(p) * bytes2;
        std::uint8_t* d = a.dest + static_cast<std::ptrdiff_t>(p) * bytes1;
        for (int k = 0; k < bytes1; ++k)
            d[k] = (k < c && a.affect[k]) ? OverByte(s1[k], s2[k], s, n) : s1[k];
        WriteOverAlpha(a, p, a1, n, affectAlpha);
    }
}

inline int Alpha1(const RowArgs& a, int p)
{
    return a.alpha1 ? a.alpha1[p] : 255;
}
inline int Alpha2(const RowArgs& a, int p)
{
    return a.alpha2 ? a.alpha2[p] : 255;
}

void BehindRow(const RowArgs& a)
{
    const int c = std::min(a.bytes1, a.bytes2);
    for (int p = 0; p < a.length; ++p) {
        const int a1 = Alpha1(a, p);
        const int s = Mul255x3(a.opacity, Alpha2(a, p), MaskAt(a, p));
        const int n = s + Mul255(255 - s, a1);
        const float ratio = n ? static_cast<float>(a1) / static_cast<float>(n) : 0.0f;
        const std::uint8_t* s1 = a.src1 + static_cast<std::ptrdiff_t>(p) * a.bytes1;
        const std::uint8_t* s2 = a.src2 + static_cast<std::ptrdiff_t>(p) * a.bytes2;
        std::uint8_t* d = a.dest + static_cast<std::ptrdiff_t>(p) * a.bytes1;
        for (int k = 0; k < a.bytes1; ++k) {
            if (k < c && a.affect[k])
                d[k] = static_cast<std::uint8_t>(s2[k] * (1.0f - ratio) + s1[k] * ratio + 0.0001);
            else
                d[k] = s1[k];
        }
        if (a.destAlpha)
            a.destAlpha[p] = static_cast<std::uint8_t>(a.affect[a.bytes1] ? n : a1);
    }
}

void ReplaceRow(const RowArgs& a)
{
    const int c = std::min(a.bytes1, a.bytes2);
    for (int p = 0; p < a.length; ++p) {
        const int w = a.mask ? Mul255(a.opacity, a.mask[p]) : 255;
        const std::uint8_t* s1 = a.src1 + static_cast<std::ptrdiff_t>(p) * a.bytes1;
        const std::uint8_t* s2 = a.src2 + static_cast<std::ptrdiff_t>(p) * a.bytes2;
        std::uint8_t* d = a.dest + static_cast<std::ptrdiff_t>(p) * a.bytes1;
        for (int k = 0; k < a.bytes1; ++k)
            d[k] = (k < c && a.affect[k]) ? Blend255(s2[k], s1[k], w) : s1[k];
        if (a.destAlpha) {
            const int a1 = Alpha1(a, p);
            if (a.alpha1 && !a.alpha2)
                a.destAlpha[p] = static_cast<std::uint8_t>(a1);
            else
                a.destAlpha[p] = a.affect[a.bytes1] ? Blend255(Alpha2(a, p), a1, w) : static_cast<std::uint8_t>(a1);
        }
    }
}

void EraseRow(const RowArgs& a, bool anti)
{
    // Only the alpha changes: an erase in place (the usual case) leaves the colour bytes alone,
    // and the alpha loop runs without them.
    if (a.dest != a.src1)
        for (int p = 0; p < a.length; ++p)
            CopySrc1Pixel(a, p);
    if (!a.destAlpha)
        return;
    for (int p = 0; p < a.length; ++p) {
        const int a1 = Alpha1(a, p);
        const int m = MaskAt(a, p);
        const int a2 = Alpha2(a, p);
        a.destAlpha[p] = static_cast<std::uint8_t>(
            anti ? a1 + Mul255(Mul255x3(a.opacity, a2, m), 255 - a1) : a1 - Mul255(a1, Mul255x3(a2, m, a.opacity)));
    }
}

void CombineChannelRow(const RowArgs& a, bool asSelection)
{
    for (int p = 0; p < a.length; ++p) {
        const int channel = a.src2[static_cast<std::ptrdiff_t>(p) * a.bytes2];
        int w = asSelection ? Mul255(channel, a.opacity) : Mul255(255 - channel, a.opacity);
        const int a1 = Alpha1(a, p);
        if (w <= 0) {
            CopySrc1Pixel(a, p);
            if (a.destAlpha)
                a.destAlpha[p] = static_cast<std::uint8_t>(a1);
            continue;
        }
        const int n = a1 + Mul255(255 - a1, w);
        if (n != 255)
            w = w * 255 / n;
        const std::uint8_t* s1 = a.src1 + static_cast<std::ptrdiff_t>(p) * a.bytes1;
        std::uint8_t* d = a.dest + static_cast<std::ptrdiff_t>(p) * a.bytes1;
        for (int k = 0; k < a.bytes1; ++k)
            d[k] = static_cast<std::uint8_t>(Mul255(s1[k], 255 - w) + Mul255(a.colour[std::min(k, 2)], w));
        if (a.destAlpha)
            a.destAlpha[p] = static_cast<std::uint8_t>(n);
    }
}

// Indexed rows take whole pixels: the upper index where the effective alpha reaches one half.
void CombineIndexedFamilyRow(const RowArgs& a, int code)
{
    // Codes 1 and 2 carry their alpha as the last byte of each pixel.
    const bool upperInterleaved = code == kCombineIndexedAlpha || code == kCombineIndexedAlphaAlpha;
    const bool lowerInterleaved = code == kCombineIndexedAlphaAlpha;
    const int colourBytes = lowerInterleaved ? a.bytes1 - 1 : a.bytes1;
    const int upperColour = upperInterleaved ? a.bytes2 - 1 : a.bytes2;
    const int c = std::max(0, std::min(colourBytes, upperColour));
    for (int p = 0; p < a.length; ++p) {
        const std::uint8_t* s1 = a.src1 + static_cast<std::ptrdiff_t>(p) * a.bytes1;
        const std::uint8_t* s2 = a.src2 + static_cast<std::ptrdiff_t>(p) * a.bytes2;
        std::uint8_t* d = a.dest + static_cast<std::ptrdiff_t>(p) * a.bytes1;
        const int m = MaskAt(a, p);
        const int a2 = upperInterleaved ? s2[a.bytes2 - 1] : Alpha2(a, p);
        const int a1 = Alpha1(a, p);
        if (d != s1)
            std::memcpy(d, s1, a.bytes1);
        if (a.destAlpha && a.alpha1 && a.destAlpha != a.alpha1)
            a.destAlpha[p] = static_cast<std::uint8_t>(a1);
        auto takeUpper = [&] {
            for (int k = 0; k < c; ++k)
                if (a.affect[k])
                    d[k] = s2[k];
        };
        switch (code) {
        case kCombineIndexed:
            if (Mul255(a.opacity, m) >= 128)
                takeUpper();
            break;
        case kCombineIndexedAlpha:
            if (Mul255x3(a.opacity, a2, m) >= 128)
                takeUpper();
            break;
        case kCombineIndexedAlphaAlpha:
            if (Mul255x3(a.opacity, a2, m) >= 128) {
                takeUpper();
                d[a.bytes1 - 1] = 255;
            }
            break;
        case kCombineBehindIndexed:
            if (Mul255x3(a.opacity, a2, m) >= 128 && a1 >= 128) {
                takeUpper();
                if (a.destAlpha && a.affect[colourBytes])
                    a.destAlpha[p] = static_cast<std::uint8_t>(a2);
            }
            break;
        case kCombineReplaceIndexed:
            if (Mul255(a.opacity, m) != 0) {
                takeUpper();
                if (a.destAlpha)
                    a.destAlpha[p] = static_cast<std::uint8_t>((a.alpha1 && !a.alpha2) ? a1 : a2);
            }
            break;
        case kCombineEraseIndexed:
        case kCombineAntiEraseIndexed:
            if (a.destAlpha)
                a.destAlpha[p] = static_cast<std::uint8_t>(
                    Mul255x3(a.opacity, a2, m) >= 128 ? (code == kCombineEraseIndexed ? 0 : 255) : a1);
            break;
        default:
            break;
        }
    }
}

void CombineColormapRow(const RowArgs& a)
{
    const int colourBytes = std::min(a.bytes1 - 1, 3);
    for (int p = 0; p < a.length; ++p) {
        const std::uint8_t* s1 = a.src1 + static_cast<std::ptrdiff_t>(p) * a.bytes1;
        const std::uint8_t* s2 = a.src2 + static_cast<std::ptrdiff_t>(p) * a.bytes2;
        std::uint8_t* d = a.dest + static_cast<std::ptrdiff_t>(p) * a.bytes1;
        if (Mul255x3(a.opacity, s2[a.bytes2 - 1], MaskAt(a, p)) >= 128) {
            const std::uint8_t* entry = a.colour + 3 * s2[0];
            for (int k = 0; k < colourBytes; ++k)
                d[k] = entry[k];
            d[a.bytes1 - 1] = 255;
        } else if (d != s1) {
            std::memcpy(d, s1, a.bytes1);
        }
    }
}

void DispatchRow(const RowArgs& a, int code)
{
    switch (code) {
    case kCombineIntensity:
        CombineIntensityRow(a);
        break;
    case kCombineIntensityAlphaOnto:
        CombineIntensityAlphaOntoRow(a);
        break;
    case kCombineOntoIntensityAlpha:
        CombineOverAlphaRow<false>(a);
        break;
    case kCombineAlphaAlpha:
        CombineOverAlphaRow<true>(a);
        break;
    case kCombineBehind:
        BehindRow(a);
        break;
    case kCombineReplace:
        ReplaceRow(a);
        break;
    case kCombineErase:
        EraseRow(a, false);
        break;
    case kCombineAntiErase:
        EraseRow(a, true);
        break;
    case kCombineChannelMask:
        CombineChannelRow(a, false);
        break;
    case kCombineChannelSelection:
        CombineChannelRow(a, true);
        break;
    case kCombineColormap:
        CombineColormapRow(a);
        break;
    case kCombineIndexed:
    case kCombineIndexedAlpha:
    case kCombineIndexedAlphaAlpha:
    case kCombineBehindIndexed:
    case kCombineReplaceIndexed:
    case kCombineEraseIndexed:
    case kCombineAntiEraseIndexed:
        CombineIndexedFamilyRow(a, code);
        break;
    default: // kCombineNone
        break;
    }
}

bool UpperHasAlpha(int type)
{
    return type == kCombineIndexedAlpha || type == kCombineIndexedAlphaAlpha || type == kCombineIntensityAlphaOnto
        || type == kCombineAlphaAlpha;
}

bool LowerHasAlpha(int type)
{
    return type == kCombineIndexedAlphaAlpha || type == kCombineAlphaAlpha || type == kCombineOntoIntensityAlpha;
}

ScratchRow AllocScratch(std::size_t size)
{
    return AllocPixelArray<std::uint8_t>(static_cast<long long>(size));
}

} // namespace

bool CombineRegions(const PixelRegion* src1, const PixelRegion* src2, const PixelRegion* dest, const PixelRegion* mask,
    const std::uint8_t* colour, int opacity, int mode, const int* affect, int type)
{
    if (!src1 || !src2 || !dest || !affect || type < 0 || type > 9)
        return false;
    if ((type >= kCombineColormap && type <= kCombineChannelSelection) && !colour)
        return false;
    const int width = src1->width;
    const int height = src1->height;
    if (width <= 0 || height <= 0)
        return true;
    RegionAccess r1(*src1), r2(*src2), rd(*dest);
    const RegionAccess rm(mask ? *mask : PixelRegion {});
    const bool intensity = type >= kCombineIntensity;
    const bool hasAlpha1 = LowerHasAlpha(type);
    const bool hasAlpha2 = UpperHasAlpha(type);
    // Intensity sources keep alpha in separate planes; a type that names a plane the region lacks is unusable.
    if (intensity && ((hasAlpha1 && !r1.hasAlpha()) || (hasAlpha2 && !r2.hasAlpha())))
        return false;

    std::size_t colourSize = 0;
    const int widest = std::max({ src1->bytes, src2->bytes, dest->bytes, 1 });
    if (!PixelBufferSize(width, widest, 1, &colourSize))
        return false;
    // Each row is worked from the same rows of the sources alone, so slices of rows give the
    // bytes of one pass, each slice with scratch rows of its own.
    const int workers = RowsIndependent(*dest, { src1, src2, mask })
        ? platform::RowSliceWorkers(height, std::int64_t(width) * widest * 4)
        : 1;
    const std::size_t slices = std::size_t(workers);
    ScratchRow scratch = AllocScratch(colourSize * slices);
    ScratchRow scratchAlpha = AllocScratch(std::size_t(width) * slices);
    ScratchRow weightScratch = AllocScratch(std::size_t(width) * slices);
    if (!scratch || !scratchAlpha || !weightScratch)
        return false;

    const bool affectsAlphaDefault = GetPaintModeInfo(mode).affectsAlpha;
    platform::RunRowSlices(height, workers, [&](int begin, int end) {
        const std::size_t slice = std::size_t(platform::RowSliceIndex(height, workers, begin));
        std::uint8_t* sliceScratch = scratch.get() + slice * colourSize;
        std::uint8_t* sliceAlpha = scratchAlpha.get() + slice * std::size_t(width);
        std::uint8_t* sliceWeights = weightScratch.get() + slice * std::size_t(width);
        for (int h = begin; h < end; ++h) {
            const int y1 = src1->y + h;
            const std::uint8_t* s1 = r1.color(src1->x, y1);
            const std::uint8_t* s2 = r2.color(src2->x, src2->y + h);
            std::uint8_t* d = rd.color(dest->x, dest->y + h);
            if (!s1 || !s2 || !d)
                continue;
            RowArgs a {};
            a.src1 = s1;
            a.alpha1 = r1.alpha(src1->x, y1);
            a.src2 = s2;
            a.alpha2 = r2.alpha(src2->x, src2->y + h);
            a.dest = d;
            a.destAlpha = rd.alpha(dest->x, dest->y + h);
            a.mask = mask ? rm.color(mask->x, mask->y + h) : nullptr;
            a.colour = colour;
            a.opacity = opacity;
            a.affect = affect;
            a.modeAffectsAlpha = affectsAlphaDefault;
            a.length = width;
            a.bytes1 = src1->bytes;
            a.bytes2 = src2->bytes;
            a.weightScratch = sliceWeights;
            int code = type;
            if (type <= kCombineIndexedAlphaAlpha) {
                const std::uint8_t* result = nullptr;
                code = ApplyIndexedPaintModeRow(s1, s2, &result, mode, hasAlpha1, hasAlpha2);
                a.src2 = result;
            } else if (intensity) {
                std::uint8_t* result = sliceScratch;
                std::uint8_t* resultAlpha = sliceAlpha;
                bool affects = affectsAlphaDefault;
                code = ApplyPaintModeRow(s1, s2, &result, a.alpha1, a.alpha2, &resultAlpha, src1->x, y1, opacity,
                    width, mode, src1->bytes, src2->bytes, hasAlpha1, hasAlpha2, &affects);
                a.src2 = result;
                a.alpha2 = resultAlpha;
                a.modeAffectsAlpha = affects;
                if (!hasAlpha1)
                    a.alpha1 = nullptr;
            }
            if ((code == kCombineIntensityAlphaOnto || code == kCombineAlphaAlpha) && !a.alpha2)
                continue;
            if ((code == kCombineOntoIntensityAlpha || code == kCombineAlphaAlpha) && !a.alpha1)
                continue;
            DispatchRow(a, code);
        }
    });
    return true;
}

bool CombineRegionsReplaceBlend(const PixelRegion* src1, const PixelRegion* src2, const PixelRegion* dest,
    const PixelRegion* mask, int opacity, const int* affect)
{
    if (!src1 || !src2 || !dest || !affect)
        return false;
    if (src1->bytes != src2->bytes)
        return true; // nothing to do for unequal layouts
    RegionAccess r1(*src1), r2(*src2), rd(*dest);
    const RegionAccess rm(mask ? *mask : PixelRegion {});
    const int bytes = src1->bytes;
    for (int h = 0; h < src1->height; ++h) {
        const std::uint8_t* s1 = r1.color(src1->x, src1->y + h);
        const std::uint8_t* s2 = r2.color(src2->x, src2->y + h);
        std::uint8_t* d = rd.color(dest->x, dest->y + h);
        const std::uint8_t* a1row = r1.alpha(src1->x, src1->y + h);
        const std::uint8_t* a2row = r2.alpha(src2->x, src2->y + h);
        std::uint8_t* darow = rd.alpha(dest->x, dest->y + h);
        const std::uint8_t* m = mask ? rm.color(mask->x, mask->y + h) : nullptr;
        if (!s1 || !s2 || !d)
            continue;
        for (int p = 0; p < src1->width; ++p, s1 += bytes, s2 += bytes, d += bytes) {
            const double f = (m ? m[p] : 255) * opacity / 65536.0;
            const int a1 = a1row ? a1row[p] : 255;
            const int a2 = a2row ? a2row[p] : 255;
            const double alpha = a1 + f * (a2 - a1);
            for (int k = 0; k < bytes; ++k) {
                if (!affect[k]) {
                    d[k] = s1[k];
                    continue;
                }
                double value;
                if (alpha != 0)
                    value = (a1 * s1[k] + f * (a2 * s2[k] - a1 * s1[k])) / alpha + 0.5;
                else
                    value = s1[k] + f * (s2[k] - s1[k]) + 0.5;
                d[k] = static_cast<std::uint8_t>(std::min(static_cast<int>(value), 255));
            }
            if (darow)
                darow[p] = static_cast<std::uint8_t>(affect[bytes] ? static_cast<int>(alpha + 0.5) : a1);
        }
    }
    return true;
}

bool InitRegion(const PixelRegion* src, const PixelRegion* dest, const PixelRegion* mask, const std::uint8_t* colour,
    int opacity, int mode, const int* affect, int type)
{
    if (!src || !dest || !affect || type < 0 || type > 5)
        return false;
    if ((type == kInitIndexed || type == kInitIndexedAlpha) && !colour)
        return false;
    const int width = src->width;
    RegionAccess rs(*src), rd(*dest);
    const RegionAccess rm(mask ? *mask : PixelRegion {});
    const int sb = src->bytes;
    const int db = dest->bytes;
    const bool dissolve = type == kInitIntensityAlpha && mode == kPaintDissolve;
    if (type == kInitIntensityAlpha && !rs.hasAlpha())
        return false;
    ScratchRow scratch, scratchAlpha;
    if (dissolve) {
        std::size_t size = 0;
        if (!PixelBufferSize(width, std::max(sb, 1), 1, &size))
            return false;
        scratch = AllocScratch(size);
        scratchAlpha = AllocScratch(static_cast<std::size_t>(std::max(width, 1)));
        if (!scratch || !scratchAlpha)
            return false;
    }
    for (int h = 0; h < src->height; ++h) {
        const std::uint8_t* s = rs.color(src->x, src->y + h);
        const std::uint8_t* sa = rs.alpha(src->x, src->y + h);
        std::uint8_t* d = rd.color(dest->x, dest->y + h);
        std::uint8_t* da = rd.alpha(dest->x, dest->y + h);
        const std::uint8_t* m = mask ? rm.color(mask->x, mask->y + h) : nullptr;
        if (!s || !d)
            continue;
        if (dissolve) {
            DissolveRow(s, scratch.get(), sa, scratchAlpha.get(), src->x, src->y + h, opacity, width, sb, true);
            s = scratch.get();
            sa = scratchAlpha.get();
        }
        for (int p = 0; p < width; ++p) {
            const std::uint8_t* sp = s + static_cast<std::ptrdiff_t>(p) * sb;
            std::uint8_t* dp = d + static_cast<std::ptrdiff_t>(p) * db;
            const int mv = m ? m[p] : 255;
            int alpha = 255;
            switch (type) {
            case kInitChannelMask:
            case kInitChannelSelection:
                std::memset(dp, sp[0], db);
                break;
            case kInitIndexed:
            case kInitIndexedAlpha: {
                const std::uint8_t* entry = colour + 3 * sp[0];
                for (int k = 0; k < db; ++k)
                    dp[k] = entry[std::min(k, 2)];
                if (type == kInitIndexedAlpha) {
                    const int indexAlpha = sa ? sa[p] : (sb > 1 ? sp[sb - 1] : 255);
                    alpha = Mul255x3(opacity, indexAlpha, mv) >= 128 ? 255 : 0;
                }
                break;
            }
            default: {
                for (int k = 0; k < db; ++k)
                    dp[k] = (k < sb && affect[k]) ? sp[k] : 0;
                if (type == kInitIntensity)
                    alpha = (!affect[db] || opacity == 0) ? 0 : (m ? Mul255(opacity, mv) : opacity);
                else
                    alpha = !affect[db] ? 0 : (m ? Mul255x3(opacity, sa[p], mv) : Mul255(opacity, sa[p]));
                break;
            }
            }
            if (da)
                da[p] = static_cast<std::uint8_t>(alpha);
        }
    }
    return true;
}

} // namespace engine

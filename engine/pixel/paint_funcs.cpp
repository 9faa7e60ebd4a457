// Paint modes: byte arithmetic, start-up tables and the per-row mode functions of the compositor.
#include "engine/pixel/paint_funcs.h"

#include "engine/pixel/colorspace.h"
#include "engine/pixel/combine.h"
#include "engine/pixel/regions.h"

#include <algorithm>
#include <array>
#include <cstdlib>
#include <cstring>

namespace engine {

namespace {

const PaintModeInfo kModeInfo[kPaintModeCount] = {
    { true, true, false, "Normal" },
    { true, true, false, "Dissolve" },
    { true, true, false, "Behind" },
    { false, false, false, "Multiply (Burn)" },
    { false, false, false, "Screen" },
    { false, false, false, "Overlay" },
    { false, false, false, "Difference" },
    { false, false, false, "Addition" },
    { false, false, false, "Subtraction" },
    { false, false, false, "Darken Only" },
    { false, false, false, "Lighten Only" },
    { false, false, false, "Hue" },
    { false, false, false, "Saturation" },
    { false, false, false, "Color" },
    { false, false, false, "Value" },
    { false, false, false, "Divide (Dodge)" },
    { true, false, true, "Erase" },
    { true, true, true, "Replace" },
    { true, true, false, "Anti Erase" },
};

using RandomTable = std::array<std::uint32_t, kRandomTableSize>;

// The shuffled table of seeds, one per image row modulo its size, so that a dissolved pixel depends only
// on its image position.
const RandomTable& GetRandomTable()
{
    static const RandomTable table = [] {
        RandomTable t {};
        DissolveRandom random { 314159265u };
        for (auto& entry : t)
            entry = static_cast<std::uint32_t>(random.Next());
        for (int i = 0; i < kRandomTableSize; ++i) {
            const int r = random.Next();
            std::swap(t[i], t[i + r % (kRandomTableSize - i)]);
        }
        return t;
    }();
    return table;
}

std::uint8_t* gScratch = nullptr;
std::size_t gScratchSize = 0;
constexpr std::size_t kInitialScratch = 1021;

} // namespace

const PaintModeInfo& GetPaintModeInfo(int mode)
{
    return kModeInfo[(mode >= 0 && mode < kPaintModeCount) ? mode : 0];
}

bool PaintFuncsSetup()
{
    GetRandomTable();
    return PaintFuncsGetBuffer(kInitialScratch) != nullptr;
}

void PaintFuncsFree()
{
    TempBufRelease(gScratch);
    gScratch = nullptr;
    gScratchSize = 0;
}

std::uint8_t* PaintFuncsGetBuffer(std::size_t size)
{
    if (gScratch && size <= gScratchSize)
        return gScratch;
    void* grown = TempBufRealloc(gScratch, std::max(size, kInitialScratch));
    if (!grown)
        return nullptr;
    gScratch = static_cast<std::uint8_t*>(grown);
    gScratchSize = std::max(size, kInitialScratch);
    return gScratch;
}

std::uint32_t PaintFuncsRandomEntry(int index)
{
    return GetRandomTable()[index & (kRandomTableSize - 1)];
}

namespace {

// The common frame of the byte-wise modes: one formula per colour byte, alpha the smaller of the two.
template <typename Formula>
void ArithmeticRow(const std::uint8_t* lower, const std::uint8_t* upper, std::uint8_t* result,
    const std::uint8_t* lowerAlpha, const std::uint8_t* upperAlpha, std::uint8_t* resultAlpha, int length, int bytes1,
    int bytes2, bool hasAlpha1, bool hasAlpha2, Formula f)
{
    // Only bytes both pixels have are combined, so that unequal layouts never read past a row.
    const int c = std::min(bytes1, bytes2);
    if (c == 3 && bytes1 == 3 && bytes2 == 3) {
        for (int i = 0; i < length * 3; ++i)
            result[i] = static_cast<std::uint8_t>(f(lower[i], upper[i]));
    } else {
        for (int p = 0; p < length; ++p) {
            const std::uint8_t* l = lower + static_cast<std::ptrdiff_t>(p) * bytes1;
            const std::uint8_t* u = upper + static_cast<std::ptrdiff_t>(p) * bytes2;
            std::uint8_t* r = result + static_cast<std::ptrdiff_t>(p) * bytes2;
            for (int k = 0; k < c; ++k)
                r[k] = static_cast<std::uint8_t>(f(l[k], u[k]));
        }
    }
    if (hasAlpha1 && hasAlpha2 && resultAlpha && lowerAlpha && upperAlpha) {
        for (int p = 0; p < length; ++p)
            resultAlpha[p] = std::min(lowerAlpha[p], upperAlpha[p]);
    } else if (hasAlpha2 && resultAlpha && upperAlpha) {
        std::memcpy(resultAlpha, upperAlpha, length);
    }
}

void ResultAlpha(const std::uint8_t* lowerAlpha, const std::uint8_t* upperAlpha, std::uint8_t* resultAlpha, int p,
    bool hasAlpha1, bool hasAlpha2)
{
    if (hasAlpha1 && hasAlpha2 && resultAlpha && lowerAlpha && upperAlpha)
        resultAlpha[p] = std::min(lowerAlpha[p], upperAlpha[p]);
    else if (hasAlpha2 && resultAlpha && upperAlpha)
        resultAlpha[p] = upperAlpha[p];
}

} // namespace

#define TESS_ROW_PARAMS                                                                                                \
    const std::uint8_t *lower, const std::uint8_t *upper, std::uint8_t *result, const std::uint8_t *lowerAlpha,        \
        const std::uint8_t *upperAlpha, std::uint8_t *resultAlpha, int length, int bytes1, int bytes2, bool hasAlpha1, \
        bool hasAlpha2
#define TESS_ROW_FORWARD                                                                                               \
    lower, upper, result, lowerAlpha, upperAlpha, resultAlpha, length, bytes1, bytes2, hasAlpha1, hasAlpha2

void MultiplyRow(TESS_ROW_PARAMS)
{
    ArithmeticRow(TESS_ROW_FORWARD, [](int s1, int s2) { return Mul255(s1, s2); });
}

void ScreenRow(TESS_ROW_PARAMS)
{
    ArithmeticRow(TESS_ROW_FORWARD, [](int s1, int s2) { return 255 - Mul255(255 - s1, 255 - s2); });
}

void OverlayRow(TESS_ROW_PARAMS)
{
    ArithmeticRow(TESS_ROW_FORWARD, [](int s1, int s2) { return Mul255(s1, s1 + Mul255(2 * s2, 255 - s1)); });
}

void DifferenceRow(TESS_ROW_PARAMS)
{
    ArithmeticRow(TESS_ROW_FORWARD, [](int s1, int s2) { return s1 > s2 ? s1 - s2 : s2 - s1; });
}

void AdditionRow(TESS_ROW_PARAMS)
{
    ArithmeticRow(TESS_ROW_FORWARD, [](int s1, int s2) { return std::min(s1 + s2, 255); });
}

void SubtractRow(TESS_ROW_PARAMS)
{
    ArithmeticRow(TESS_ROW_FORWARD, [](int s1, int s2) { return std::max(s1 - s2, 0); });
}

void DarkenRow(TESS_ROW_PARAMS)
{
    ArithmeticRow(TESS_ROW_FORWARD, [](int s1, int s2) { return std::min(s1, s2); });
}

void LightenRow(TESS_ROW_PARAMS)
{
    ArithmeticRow(TESS_ROW_FORWARD, [](int s1, int s2) { return std::max(s1, s2); });
}

void DivideRow(TESS_ROW_PARAMS)
{
    ArithmeticRow(TESS_ROW_FORWARD, [](int s1, int s2) {
        return static_cast<int>(std::min(static_cast<unsigned>(s1) * 256u / static_cast<unsigned>(s2 + 1), 255u));
    });
}

void HsvReplaceRow(TESS_ROW_PARAMS, int mode)
{
    for (int p = 0; p < length; ++p) {
        const std::uint8_t* l = lower + static_cast<std::ptrdiff_t>(p) * bytes1;
        const std::uint8_t* u = upper + static_cast<std::ptrdiff_t>(p) * bytes2;
        std::uint8_t* out = result + static_cast<std::ptrdiff_t>(p) * bytes2;
        int h1 = l[2], s1 = l[1], v1 = l[0];
        int h2 = u[2], s2 = u[1], v2 = u[0];
        RgbToHsvInt(&h1, &s1, &v1);
        RgbToHsvInt(&h2, &s2, &v2);
        if (mode == kPaintHue)
            h1 = h2;
        else if (mode == kPaintSaturation)
            s1 = s2;
        else
            v1 = v2;
        HsvToRgbInt(&h1, &s1, &v1);
        out[2] = static_cast<std::uint8_t>(h1);
        out[1] = static_cast<std::uint8_t>(s1);
        out[0] = static_cast<std::uint8_t>(v1);
        ResultAlpha(lowerAlpha, upperAlpha, resultAlpha, p, hasAlpha1, hasAlpha2);
    }
}

void ColorReplaceRow(TESS_ROW_PARAMS)
{
    for (int p = 0; p < length; ++p) {
        const std::uint8_t* l = lower + static_cast<std::ptrdiff_t>(p) * bytes1;
        const std::uint8_t* u = upper + static_cast<std::ptrdiff_t>(p) * bytes2;
        std::uint8_t* out = result + static_cast<std::ptrdiff_t>(p) * bytes2;
        int h1 = l[2], l1 = l[1], s1 = l[0];
        int h2 = u[2], l2 = u[1], s2 = u[0];
        RgbToHlsInt(&h1, &l1, &s1);
        RgbToHlsInt(&h2, &l2, &s2);
        h1 = h2;
        s1 = s2;
        HlsToRgbInt(&h1, &l1, &s1);
        out[2] = static_cast<std::uint8_t>(h1);
        out[1] = static_cast<std::uint8_t>(l1);
        out[0] = static_cast<std::uint8_t>(s1);
        ResultAlpha(lowerAlpha, upperAlpha, resultAlpha, p, hasAlpha1, hasAlpha2);
    }
}

#undef TESS_ROW_PARAMS
#undef TESS_ROW_FORWARD

void AddAlphaRow(const std::uint8_t* src, std::uint8_t* dest, std::uint8_t* destAlpha, int length, int bytes)
{
    if (src != dest)
        std::memmove(dest, src, static_cast<std::size_t>(length) * bytes);
    if (destAlpha)
        std::memset(destAlpha, 255, length);
}

void DissolveRow(const std::uint8_t* upper, std::uint8_t* result, const std::uint8_t* upperAlpha,
    std::uint8_t* resultAlpha, int x, int y, int opacity, int length, int bytes, bool hasAlpha)
{
    if (!hasAlpha)
        AddAlphaRow(upper, result, resultAlpha, length, bytes);
    // Every row of an image position draws the same sequence, however the region is cut.
    const int row = ((y % kRandomTableSize) + kRandomTableSize) % kRandomTableSize;
    DissolveRandom random { PaintFuncsRandomEntry(row) };
    for (int i = 0; i < x; ++i)
        random.Next();
    if (upper != result)
        std::memmove(result, upper, static_cast<std::size_t>(length) * bytes);
    if (!resultAlpha)
        return;
    for (int p = 0; p < length; ++p) {
        const int r = random.Next() & 255;
        if (hasAlpha && upperAlpha)
            resultAlpha[p] = r > upperAlpha[p] ? 0 : upperAlpha[p];
        else
            resultAlpha[p] = r > opacity ? 0 : 255;
    }
}

int ApplyPaintModeRow(const std::uint8_t* lower, const std::uint8_t* upper, std::uint8_t** result,
    const std::uint8_t* lowerAlpha, const std::uint8_t* upperAlpha, std::uint8_t** resultAlpha, int x, int y,
    int opacity, int length, int mode, int bytes1, int bytes2, bool hasAlpha1, bool hasAlpha2, bool* affectsAlphaOut)
{
    int type = kCombineIntensity;
    if (hasAlpha1 && hasAlpha2)
        type = kCombineAlphaAlpha;
    else if (hasAlpha2)
        type = kCombineIntensityAlphaOnto;
    else if (hasAlpha1)
        type = kCombineOntoIntensityAlpha;

    if (affectsAlphaOut)
        *affectsAlphaOut = GetPaintModeInfo(mode).affectsAlpha;

    auto passUpper = [&] {
        *result = const_cast<std::uint8_t*>(upper);
        *resultAlpha = const_cast<std::uint8_t*>(upperAlpha);
    };
    std::uint8_t* out = *result;
    std::uint8_t* outAlpha = *resultAlpha;
    // The mode functions are called once per row, never per pixel.
    auto computeRow = [&](auto rowFunction) {
        rowFunction(lower, upper, out, lowerAlpha, upperAlpha, outAlpha, length, bytes1, bytes2, hasAlpha1, hasAlpha2);
    };

    switch (mode) {
    case kPaintDissolve:
        DissolveRow(upper, out, upperAlpha, outAlpha, x, y, opacity, length, bytes2, hasAlpha2);
        return hasAlpha1 ? kCombineAlphaAlpha : kCombineIntensityAlphaOnto;
    case kPaintMultiply:
        computeRow(MultiplyRow);
        break;
    case kPaintScreen:
        computeRow(ScreenRow);
        break;
    case kPaintOverlay:
        computeRow(OverlayRow);
        break;
    case kPaintDifference:
        computeRow(DifferenceRow);
        break;
    case kPaintAddition:
        computeRow(AdditionRow);
        break;
    case kPaintSubtract:
        computeRow(SubtractRow);
        break;
    case kPaintDarkenOnly:
        computeRow(DarkenRow);
        break;
    case kPaintLightenOnly:
        computeRow(LightenRow);
        break;
    case kPaintDivide:
        computeRow(DivideRow);
        break;
    case kPaintHue:
    case kPaintSaturation:
    case kPaintValue:
        if (bytes1 > 2 && bytes2 > 2)
            computeRow([mode](auto... args) { HsvReplaceRow(args..., mode); });
        else
            passUpper();
        break;
    case kPaintColor:
        if (bytes1 > 2 && bytes2 > 2)
            computeRow(ColorReplaceRow);
        else
            passUpper();
        break;
    case kPaintBehind:
        passUpper();
        return (hasAlpha1 && hasAlpha2) ? kCombineBehind : kCombineNone;
    case kPaintReplace:
        passUpper();
        return kCombineReplace;
    case kPaintErase:
        passUpper();
        return (hasAlpha1 && hasAlpha2) ? kCombineErase : type;
    case kPaintAntiErase:
        passUpper();
        return (hasAlpha1 && hasAlpha2) ? kCombineAntiErase : type;
    default: // normal, and any unknown code
        passUpper();
        break;
    }
    return type;
}

int ApplyIndexedPaintModeRow(const std::uint8_t*, const std::uint8_t* upper, const std::uint8_t** result, int mode,
    bool hasAlpha1, bool hasAlpha2)
{
    *result = upper;
    const bool both = hasAlpha1 && hasAlpha2;
    switch (mode) {
    case kPaintBehind:
        return both ? kCombineBehindIndexed : kCombineNone;
    case kPaintReplace:
        return kCombineReplaceIndexed;
    case kPaintErase:
        if (both)
            return kCombineEraseIndexed;
        break;
    default:
        break;
    }
    if (both)
        return kCombineIndexedAlphaAlpha;
    if (hasAlpha2)
        return kCombineIndexedAlpha;
    if (hasAlpha1)
        return kCombineNone;
    return kCombineIndexed;
}

} // namespace engine

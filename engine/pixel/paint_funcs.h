// Paint modes: byte arithmetic, start-up tables and the per-row mode functions of the compositor.
#pragma once

#include <cstddef>
#include <cstdint>

namespace engine {

// a x b / 255 for bytes, rounded.
inline int Mul255(int a, int b)
{
    const int t = a * b + 128;
    return ((t >> 8) + t) >> 8;
}

// a x b x w / 255^2, rounded.
inline int Mul255x3(int a, int b, int w)
{
    const int t = a * b * w + 32603;
    return ((t >> 7) + t) >> 16;
}

// A blend from b towards a by w / 255, kept as a byte.
inline std::uint8_t Blend255(int a, int b, int w)
{
    return static_cast<std::uint8_t>(Mul255(a - b, w) + b);
}

enum PaintMode : int {
    kPaintNormal = 0,
    kPaintDissolve = 1,
    kPaintBehind = 2,
    kPaintMultiply = 3,
    kPaintScreen = 4,
    kPaintOverlay = 5,
    kPaintDifference = 6,
    kPaintAddition = 7,
    kPaintSubtract = 8,
    kPaintDarkenOnly = 9,
    kPaintLightenOnly = 10,
    kPaintHue = 11,
    kPaintSaturation = 12,
    kPaintColor = 13,
    kPaintValue = 14,
    kPaintDivide = 15,
    kPaintErase = 16,
    kPaintReplace = 17,
    kPaintAntiErase = 18,
};
constexpr int kPaintModeCount = 19;

struct PaintModeInfo {
    bool affectsAlpha;
    bool increasesOpacity;
    bool decreasesOpacity;
    const char* name;
};
// Properties of a mode; a code outside 0..18 gets the properties of "Normal".
const PaintModeInfo& GetPaintModeInfo(int mode);

// The linear congruential generator of the dissolve pattern; each caller keeps its own state.
struct DissolveRandom {
    std::uint32_t state = 0;
    int Next()
    {
        state = state * 214013u + 2531011u;
        return static_cast<int>((state >> 16) & 0x7FFF);
    }
};

constexpr int kRandomTableSize = 4096;

// Builds the random and addition tables and the scratch buffer; false when memory fails.
bool PaintFuncsSetup();
void PaintFuncsFree();
// The shared scratch buffer, grown to at least size bytes; null when it cannot grow.
std::uint8_t* PaintFuncsGetBuffer(std::size_t size);
// Entry i of the random table (the tables are built on first use when PaintFuncsSetup was not called).
std::uint32_t PaintFuncsRandomEntry(int index);

// Computes one row of the mode result. result and resultAlpha arrive pointing at scratch rows and may be
// redirected to the upper source's rows. Returns the combination type that finishes the job.
int ApplyPaintModeRow(const std::uint8_t* lower, const std::uint8_t* upper, std::uint8_t** result,
    const std::uint8_t* lowerAlpha, const std::uint8_t* upperAlpha, std::uint8_t** resultAlpha, int x, int y,
    int opacity, int length, int mode, int bytes1, int bytes2, bool hasAlpha1, bool hasAlpha2, bool* affectsAlphaOut);
int ApplyIndexedPaintModeRow(const std::uint8_t* lower, const std::uint8_t* upper, const std::uint8_t** result,
    int mode, bool hasAlpha1, bool hasAlpha2);

// The mode functions share one argument list.
#define TESS_PAINT_ROW_ARGS                                                                                            \
    const std::uint8_t *lower, const std::uint8_t *upper, std::uint8_t *result, const std::uint8_t *lowerAlpha,        \
        const std::uint8_t *upperAlpha, std::uint8_t *resultAlpha, int length, int bytes1, int bytes2, bool hasAlpha1, \
        bool hasAlpha2
void DarkenRow(TESS_PAINT_ROW_ARGS);
void LightenRow(TESS_PAINT_ROW_ARGS);
void MultiplyRow(TESS_PAINT_ROW_ARGS);
void DivideRow(TESS_PAINT_ROW_ARGS);
void ScreenRow(TESS_PAINT_ROW_ARGS);
void OverlayRow(TESS_PAINT_ROW_ARGS);
void AdditionRow(TESS_PAINT_ROW_ARGS);
void SubtractRow(TESS_PAINT_ROW_ARGS);
void DifferenceRow(TESS_PAINT_ROW_ARGS);
void ColorReplaceRow(TESS_PAINT_ROW_ARGS);
void HsvReplaceRow(TESS_PAINT_ROW_ARGS, int mode);
#undef TESS_PAINT_ROW_ARGS

void DissolveRow(const std::uint8_t* upper, std::uint8_t* result, const std::uint8_t* upperAlpha,
    std::uint8_t* resultAlpha, int x, int y, int opacity, int length, int bytes, bool hasAlpha);
// Copies the colour bytes and gives every pixel alpha 255.
void AddAlphaRow(const std::uint8_t* src, std::uint8_t* dest, std::uint8_t* destAlpha, int length, int bytes);

} // namespace engine

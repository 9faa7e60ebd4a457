// Sizes and resolutions in pixels, inches and centimetres, as the size dialogs keep them: every
// unit of a dimension at once, recomputed from the one the user types.
#pragma once

#include "engine/core/Units.h"

#include <cstdint>
#include <string>

namespace engine {

// Index of a width or height unit list: pixels, inches, centimetres.
enum SizeUnit : int { kSizePixels = 0, kSizeInches = 1, kSizeCm = 2 };
// Index of a Resize dialog's unit list.
enum ResizeUnit : int { kResizePixels = 0, kResizePercent = 1, kResizeInches = 2, kResizeCm = 3 };
// Index of a resolution unit list.
enum ResolutionUnit : int { kResolutionPerInch = 0, kResolutionPerCm = 1 };

// One dimension in every unit at once.
struct DimensionMeasure {
    std::int32_t pixels = 0;
    double inches = 0.0;
    double cm = 0.0;
};

// A resolution in pixels per inch and, as typed or derived, in pixels per centimetre.
struct Resolution {
    std::int32_t res = 72;
    double resCm = 72 * kInchesPerCm;
};

// The conversions; a resolution of 0 counts as 1, and pixels are truncated toward zero (a
// result beyond the integer range is held at its end).
double PixelsToInches(std::int32_t pixels, std::int32_t res);
double PixelsToCm(std::int32_t pixels, std::int32_t res);
std::int32_t InchesToPixels(double inches, std::int32_t res);
std::int32_t CmToPixels(double cm, std::int32_t res);

// A pixel count from a real: truncated toward zero, held at the integer's ends, 0 for NaN.
std::int32_t TruncatePixels(double value);

// Inches and centimetres from the pixels.
void MeasureFromPixels(DimensionMeasure& measure, std::int32_t res);
// The user typed text in the dimension's unit: that unit takes the parsed value and the two
// others are recomputed from it.
void TypeDimension(DimensionMeasure& measure, SizeUnit unit, const std::string& text, std::int32_t res);
// The edit's text for the unit: "%d" for pixels, "%.2f" otherwise.
std::string FormatDimension(const DimensionMeasure& measure, SizeUnit unit);

// The user typed a resolution in the unit; a result of 0 becomes 1.
void TypeResolution(Resolution& resolution, ResolutionUnit unit, const std::string& text);
// After a resolution change: a physical size keeps its value and its pixels follow; a pixel
// size keeps its pixels and its physical values follow.
void ApplyResolution(DimensionMeasure& measure, SizeUnit unit, std::int32_t res);
// "%d" of pixels per inch or "%.2f" of pixels per centimetre.
std::string FormatResolution(const Resolution& resolution, ResolutionUnit unit);

// The leading integer of a text (0 when it has none), and the leading number.
std::int32_t ParseLeadingInt(const std::string& text);
double ParseLeadingReal(const std::string& text);
// A number with two decimals, in the C locale's form whatever the user's locale.
std::string FormatTwoDecimals(double value);

} // namespace engine

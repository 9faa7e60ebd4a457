// The transform panels' and the object size dialog's numbers.
#include "engine/dialogs/document/TransformPanelValues.h"

#include "engine/core/Units.h"
#include "engine/dialogs/document/SizeUnits.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <limits>

namespace engine {

namespace {

double usable(std::int32_t res)
{
    return res == 0 ? 1.0 : static_cast<double>(res);
}

// Index into ScaleSide's arrays for a scale unit other than percent.
int slotOf(int unit)
{
    switch (unit) {
    case kScaleUnitInches: return 1;
    case kScaleUnitCm: return 2;
    default: return 0;
    }
}

// An unsigned whole number of pixels as "%u" shows it; a negative or huge value is held at an end.
std::string formatUnsigned(double value)
{
    const std::int32_t pixels = std::max(TruncatePixels(value), 0);
    return std::to_string(pixels);
}

} // namespace

void SetScaleSide(ScaleSide& side, double framePixels, double newPixels, std::int32_t res)
{
    const double r = usable(res);
    side.frame[0] = framePixels;
    side.frame[1] = framePixels / r;
    side.frame[2] = framePixels * kCmPerInch / r;
    side.size[0] = newPixels;
    side.size[1] = newPixels / r;
    side.size[2] = newPixels * kCmPerInch / r;
    side.percent = newPixels * 100.0 / (framePixels == 0 ? 1.0 : framePixels);
}

void TypeScaleSide(ScaleSide& side, int unit, const std::string& text, std::int32_t res)
{
    const double v = ParseLeadingReal(text);
    const double r = usable(res);
    if (unit == kScaleUnitPercent) {
        for (int i = 0; i < 3; ++i)
            side.size[i] = side.frame[i] * v / 100.0;
        side.percent = v;
        return;
    }
    const int slot = slotOf(unit);
    if (side.frame[slot] == 0)
        side.frame[slot] = 1;
    switch (slot) {
    case 0:
        side.size[0] = v;
        side.size[1] = v / r;
        side.size[2] = v * kCmPerInch / r;
        break;
    case 1:
        side.size[1] = v;
        side.size[0] = TruncatePixels(r * v);
        side.size[2] = v * kCmPerInch;
        break;
    default:
        side.size[2] = v;
        side.size[0] = TruncatePixels(r * v * kInchesPerCm);
        side.size[1] = v * kInchesPerCm;
        break;
    }
    side.percent = v * 100.0 / side.frame[slot];
}

std::string FormatScaleSide(const ScaleSide& side, int unit)
{
    switch (unit) {
    case kScaleUnitPixels: return std::to_string(TruncatePixels(side.size[0]));
    case kScaleUnitPercent: return FormatTwoDecimals(side.percent);
    default: return FormatTwoDecimals(side.size[slotOf(unit)]);
    }
}

std::int32_t ScaleSidePixels(const ScaleSide& side)
{
    return TruncatePixels(side.size[0]);
}

bool ObjectSideIsZero(const std::string& text, int unit)
{
    return unit == kObjectSizePercent ? ParseLeadingReal(text) == 0.0 : ParseLeadingInt(text) == 0;
}

bool RecomputeObjectSize(ObjectSize& size, int constraint)
{
    if (constraint != 1 && constraint != 2)
        return true;
    const bool fromHeight = constraint == 1;
    const std::string& sourceText = fromHeight ? size.heightText : size.widthText;
    const int sourceUnit = fromHeight ? size.heightUnit : size.widthUnit;
    const std::int32_t sourceInitial = fromHeight ? size.initialHeight : size.initialWidth;
    const std::int32_t targetInitial = fromHeight ? size.initialWidth : size.initialHeight;
    const int targetUnit = fromHeight ? size.widthUnit : size.heightUnit;
    const std::int32_t source = ParseLeadingInt(sourceText);
    if (source == 0)
        return false;
    double percentage = source;
    if (sourceUnit == kObjectSizePixels) {
        // A side measured against nothing has no proportion to pass on.
        if (sourceInitial == 0)
            return false;
        percentage = static_cast<double>(source) * 100.0 / sourceInitial;
    }
    std::string& target = fromHeight ? size.widthText : size.heightText;
    target = targetUnit == kObjectSizePixels ? formatUnsigned(percentage * targetInitial * 0.01)
                                              : FormatTwoDecimals(percentage);
    return true;
}

std::string ConvertObjectSide(const std::string& text, int fromUnit, int toUnit, std::int32_t initial)
{
    if (fromUnit == toUnit)
        return text;
    const double value = ParseLeadingReal(text);
    if (toUnit == kObjectSizePercent)
        return FormatTwoDecimals(initial == 0 ? 0.0 : value * 100.0 / initial);
    return formatUnsigned(value * initial * 0.01);
}

} // namespace engine

// The Resize dialog's size arithmetic. Percentages are worked in single precision, as the
// sizes people have always been shown for them were.
#include "engine/dialogs/document/ResizeValues.h"

#include "engine/pixel/scale.h"

#include <limits>

namespace engine {

namespace {

SizeUnit physicalUnit(ResizeUnit unit)
{
    return unit == kResizeInches ? kSizeInches : unit == kResizeCm ? kSizeCm : kSizePixels;
}

void setInches(DimensionMeasure& measure, double inches, std::int32_t res)
{
    measure.inches = inches;
    measure.cm = inches * kCmPerInch;
    measure.pixels = InchesToPixels(inches, res);
}

void setCm(DimensionMeasure& measure, double cm, std::int32_t res)
{
    measure.cm = cm;
    measure.inches = cm * kInchesPerCm;
    measure.pixels = CmToPixels(cm, res);
}

// The typed side takes the value v in its unit; the percentage it now is.
float takeTyped(ResizeSide& side, double v, std::int32_t res)
{
    switch (side.unit) {
    case kResizePercent:
        side.measure.pixels = TruncatePixels(side.present.pixels * v * 0.01);
        side.measure.inches = v * side.present.inches * 0.01;
        side.measure.cm = v * side.present.cm * 0.01;
        return static_cast<float>(v);
    case kResizeInches:
        setInches(side.measure, v, res);
        return static_cast<float>(v) * 100.0f / static_cast<float>(side.present.inches);
    case kResizeCm:
        setCm(side.measure, v, res);
        return static_cast<float>(v) * 100.0f / static_cast<float>(side.present.cm);
    default:
        side.measure.pixels = TruncatePixels(v);
        MeasureFromPixels(side.measure, res);
        return static_cast<float>(v) * 100.0f / static_cast<float>(side.present.pixels);
    }
}

// The tied side follows the percentage p.
void follow(ResizeSide& side, float p, std::int32_t res)
{
    side.percent = p;
    switch (side.unit) {
    case kResizePercent:
        side.measure.pixels = TruncatePixels(static_cast<float>(side.present.pixels) * p * 0.01);
        side.measure.inches = p * side.present.inches * 0.01;
        side.measure.cm = p * side.present.cm * 0.01;
        break;
    case kResizeInches:
        setInches(side.measure, p * side.present.inches * 0.01, res);
        break;
    case kResizeCm:
        setCm(side.measure, p * side.present.cm * 0.01, res);
        break;
    default:
        // Counted in pixels, the side is rounded to the nearest pixel.
        side.measure.pixels = TruncatePixels(static_cast<float>(side.present.pixels) * p * 0.01f + 0.5);
        MeasureFromPixels(side.measure, res);
        break;
    }
}

} // namespace

ResizeValues MakeResizeValues(std::int32_t width, std::int32_t height, std::uint64_t fileSize, std::int32_t res)
{
    ResizeValues values;
    values.resolution.res = res == 0 ? 1 : res;
    values.resolution.resCm = values.resolution.res * kInchesPerCm;
    values.fileSize = fileSize;
    for (auto [side, pixels] : { std::pair { &values.width, width }, std::pair { &values.height, height } }) {
        side->measure.pixels = pixels;
        MeasureFromPixels(side->measure, values.resolution.res);
        side->present = side->measure;
    }
    return values;
}

std::string FormatResizeSide(const ResizeSide& side)
{
    if (side.unit == kResizePercent)
        return FormatTwoDecimals(side.percent);
    return FormatDimension(side.measure, physicalUnit(side.unit));
}

bool TypeResizeSide(ResizeValues& values, bool width, ResizeConstraint constraint, const std::string& text)
{
    if (constraint == (width ? kConstraintHeight : kConstraintWidth))
        return false;
    const double v = ParseLeadingReal(text);
    if (v == 0.0)
        return false;
    ResizeSide& typed = width ? values.width : values.height;
    const float p = takeTyped(typed, v, values.resolution.res);
    typed.percent = p;
    if (constraint != kConstraintNone)
        follow(width ? values.height : values.width, p, values.resolution.res);
    return true;
}

void ApplyResizeResolution(ResizeValues& values)
{
    for (ResizeSide* side : { &values.width, &values.height })
        ApplyResolution(side->measure, physicalUnit(side->unit), values.resolution.res);
}

std::uint64_t EstimateResizedSize(
    std::uint64_t fileSize, std::int32_t newWidth, std::int32_t newHeight, std::int32_t width, std::int32_t height)
{
    if (newWidth <= 0 || newHeight <= 0 || width <= 0 || height <= 0)
        return 0;
    // A pixel count needs 64 bits, and its product with the file size up to 128.
    using Wide = unsigned __int128;
    const Wide scaled = Wide(fileSize) * (Wide(newWidth) * Wide(newHeight)) / (Wide(width) * Wide(height));
    constexpr std::uint64_t kMost = std::numeric_limits<std::uint64_t>::max();
    return scaled > kMost ? kMost : static_cast<std::uint64_t>(scaled);
}

int QualityForInterpolation(int interpolation)
{
    if (interpolation == kInterpolationCubic)
        return kQualityBicubic;
    if (interpolation == kInterpolationLinear)
        return kQualityBilinear;
    return kQualityNearest;
}

} // namespace engine

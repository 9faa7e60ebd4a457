// The size dialogs' unit conversions and their update rules.
#include "engine/dialogs/document/SizeUnits.h"

#include <charconv>
#include <cmath>
#include <limits>

namespace engine {

namespace {

std::int32_t usableResolution(std::int32_t res)
{
    return res == 0 ? 1 : res;
}

// Truncation toward zero; a huge typed size stays at the integer's end instead of overflowing.
std::int32_t truncatePixels(double value)
{
    if (std::isnan(value))
        return 0;
    constexpr double kMost = std::numeric_limits<std::int32_t>::max();
    constexpr double kLeast = std::numeric_limits<std::int32_t>::min();
    if (value >= kMost)
        return std::numeric_limits<std::int32_t>::max();
    if (value <= kLeast)
        return std::numeric_limits<std::int32_t>::min();
    return static_cast<std::int32_t>(value);
}

// The text after leading blanks and an optional '+', which from_chars does not take.
const char* numberStart(const std::string& text)
{
    const char* p = text.c_str();
    while (*p == ' ' || *p == '\t' || *p == '\n' || *p == '\r' || *p == '\f' || *p == '\v')
        ++p;
    if (*p == '+' && p[1] != '-')
        ++p;
    return p;
}

} // namespace

std::int32_t TruncatePixels(double value)
{
    return truncatePixels(value);
}

double PixelsToInches(std::int32_t pixels, std::int32_t res)
{
    return static_cast<double>(pixels) / usableResolution(res);
}

double PixelsToCm(std::int32_t pixels, std::int32_t res)
{
    return static_cast<double>(pixels) * kCmPerInch / usableResolution(res);
}

std::int32_t InchesToPixels(double inches, std::int32_t res)
{
    return truncatePixels(usableResolution(res) * inches);
}

std::int32_t CmToPixels(double cm, std::int32_t res)
{
    return truncatePixels(usableResolution(res) * cm * kInchesPerCm);
}

void MeasureFromPixels(DimensionMeasure& measure, std::int32_t res)
{
    measure.inches = PixelsToInches(measure.pixels, res);
    measure.cm = PixelsToCm(measure.pixels, res);
}

void TypeDimension(DimensionMeasure& measure, SizeUnit unit, const std::string& text, std::int32_t res)
{
    switch (unit) {
    case kSizePixels:
        measure.pixels = ParseLeadingInt(text);
        MeasureFromPixels(measure, res);
        break;
    case kSizeInches:
        measure.inches = ParseLeadingReal(text);
        measure.cm = measure.inches * kCmPerInch;
        measure.pixels = InchesToPixels(measure.inches, res);
        break;
    case kSizeCm:
        measure.cm = ParseLeadingReal(text);
        measure.inches = measure.cm * kInchesPerCm;
        measure.pixels = CmToPixels(measure.cm, res);
        break;
    }
}

std::string FormatDimension(const DimensionMeasure& measure, SizeUnit unit)
{
    switch (unit) {
    case kSizeInches:
        return FormatTwoDecimals(measure.inches);
    case kSizeCm:
        return FormatTwoDecimals(measure.cm);
    default:
        return std::to_string(measure.pixels);
    }
}

void TypeResolution(Resolution& resolution, ResolutionUnit unit, const std::string& text)
{
    if (unit == kResolutionPerCm) {
        resolution.resCm = ParseLeadingReal(text);
        resolution.res = truncatePixels(resolution.resCm * kCmPerInch);
    } else {
        resolution.res = ParseLeadingInt(text);
        resolution.resCm = resolution.res * kInchesPerCm;
    }
    // No picture has fewer than one pixel per inch: a resolution below that, which would turn
    // every physical size negative and reach the files written, is used as 1, like no number.
    if (resolution.res <= 0)
        resolution.res = 1;
}

void ApplyResolution(DimensionMeasure& measure, SizeUnit unit, std::int32_t res)
{
    if (unit == kSizeInches)
        measure.pixels = InchesToPixels(measure.inches, res);
    else if (unit == kSizeCm)
        measure.pixels = CmToPixels(measure.cm, res);
    else
        MeasureFromPixels(measure, res);
}

std::string FormatResolution(const Resolution& resolution, ResolutionUnit unit)
{
    return unit == kResolutionPerCm ? FormatTwoDecimals(resolution.resCm) : std::to_string(resolution.res);
}

std::int32_t ParseLeadingInt(const std::string& text)
{
    const char* start = numberStart(text);
    const char* end = text.c_str() + text.size();
    long long value = 0;
    auto [stop, error] = std::from_chars(start, end, value);
    if (stop == start)
        return 0;
    if (error == std::errc::result_out_of_range)
        return *start == '-' ? std::numeric_limits<std::int32_t>::min() : std::numeric_limits<std::int32_t>::max();
    if (value > std::numeric_limits<std::int32_t>::max())
        return std::numeric_limits<std::int32_t>::max();
    if (value < std::numeric_limits<std::int32_t>::min())
        return std::numeric_limits<std::int32_t>::min();
    return static_cast<std::int32_t>(value);
}

double ParseLeadingReal(const std::string& text)
{
    const char* start = numberStart(text);
    const char* end = text.c_str() + text.size();
    double value = 0.0;
    auto [stop, error] = std::from_chars(start, end, value, std::chars_format::general);
    if (stop == start || error != std::errc() || !std::isfinite(value))
        return 0.0;
    return value;
}

std::string FormatTwoDecimals(double value)
{
    char buffer[400];
    auto [stop, error] = std::to_chars(buffer, buffer + sizeof buffer, value, std::chars_format::fixed, 2);
    if (error != std::errc())
        return "0.00";
    return std::string(buffer, stop);
}

} // namespace engine

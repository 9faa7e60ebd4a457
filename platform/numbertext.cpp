// Number texts read in the C locale's manner, whatever the user's locale.
#include "platform/numbertext.h"

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <climits>
#include <charconv>
#include <cmath>
#include <cstdlib>
#include <iomanip>
#include <locale>
#include <sstream>

namespace platform {
namespace {

bool onlyBlanks(const char* at)
{
    while (*at && std::isspace(static_cast<unsigned char>(*at)))
        ++at;
    return *at == '\0';
}

bool isLoneSign(const std::string& text) { return text == "+" || text == "-"; }

// Reads one number after blanks and an optional '+'; the end of what was read, or null.
const char* readFloat(const std::string& text, float& value)
{
    const char* at = text.c_str();
    const char* end = at + text.size();
    while (at < end && std::isspace(static_cast<unsigned char>(*at)))
        ++at;
    if (at < end && *at == '+' && (at + 1 == end || at[1] != '-'))
        ++at;
    auto [stop, error] = std::from_chars(at, end, value, std::chars_format::general);
    if (error == std::errc::result_out_of_range) {
        // Too large in magnitude for a float: it lies beyond any range.
        value = (*at == '-') ? -HUGE_VALF : HUGE_VALF;
        return stop;
    }
    return error == std::errc() ? stop : nullptr;
}

} // namespace

int ReadLeadingInt(const std::string& text)
{
    errno = 0;
    long value = std::strtol(text.c_str(), nullptr, 10);
    if (value > INT_MAX)
        return INT_MAX;
    if (value < INT_MIN)
        return INT_MIN;
    return static_cast<int>(value);
}

NumberTextCheck CheckIntegerText(const std::string& text, long minimum, long maximum)
{
    if (isLoneSign(text))
        return kNumberLoneSign;
    const char* start = text.c_str();
    char* end = nullptr;
    errno = 0;
    long value = std::strtol(start, &end, 10);
    if (end == start || !onlyBlanks(end))
        return kNumberNotANumber;
    // A number too long for a long lies beyond any range.
    if (errno == ERANGE || value > maximum || value < minimum)
        return kNumberOutOfRange;
    return kNumberValid;
}

NumberTextCheck CheckFloatText(const std::string& text, float minimum, float maximum)
{
    if (isLoneSign(text))
        return kNumberLoneSign;
    float value = 0;
    const char* end = readFloat(text, value);
    // "nan" would pass every range test, so a number here is a finite one or an overflow.
    if (!end || !onlyBlanks(end) || std::isnan(value))
        return kNumberNotANumber;
    // An infinity ("inf", or a number too large for a float) is never a value, whatever the range.
    if (std::isinf(value) || value > maximum || value < minimum)
        return kNumberOutOfRange;
    return kNumberValid;
}

float ReadFloatText(const std::string& text)
{
    float value = 0;
    return readFloat(text, value) && std::isfinite(value) ? value : 0.0f;
}

int GDecimals(float value)
{
    std::ostringstream out;
    out.imbue(std::locale::classic());
    out << std::uppercase << std::setprecision(6) << double(value);
    std::string text = out.str();
    std::size_t dot = text.find('.');
    return dot == std::string::npos ? 0 : int(text.size() - dot - 1);
}

std::string FormatFixed(double value, int decimals)
{
    // Room for the largest double written out in full with its decimals.
    char text[400];
    const auto [end, error] = std::to_chars(
        text, text + sizeof text, value, std::chars_format::fixed, std::clamp(decimals, 0, 60));
    return error == std::errc() ? std::string(text, end) : std::string();
}

std::string FormatFixedField(double value, int decimals, int width)
{
    std::string text = FormatFixed(value, decimals);
    if (text.size() < std::size_t(std::max(width, 0)))
        text.append(std::size_t(width) - text.size(), ' ');
    return text;
}

} // namespace platform

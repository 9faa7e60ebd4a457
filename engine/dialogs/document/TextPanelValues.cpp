// The text panel's sizes and font record fields.
#include "engine/dialogs/document/TextPanelValues.h"

#include "platform/numbertext.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstring>
#include <limits>

namespace engine {

std::string TwipsToPointString(long twips)
{
    if (twips < 0)
        return {};
    const long halfPoints = (twips + 5) / 10;
    // A half point is written with a '.', which the size box reads back whatever the locale.
    if (halfPoints % 2 == 0)
        return std::to_string(halfPoints / 2);
    return platform::FormatFixed(static_cast<double>(halfPoints) * 0.5, 1);
}

int ParseTwipSize(const std::string& text)
{
    std::size_t first = text.find_first_not_of(" \t");
    if (first == std::string::npos)
        return -1;
    std::size_t last = text.find_last_not_of(" \t");
    const char* start = text.data() + first;
    const char* end = text.data() + last + 1;
    if (*start == '+')
        ++start;
    double points = 0;
    auto [stop, error] = std::from_chars(start, end, points, std::chars_format::general);
    if (stop != end || error != std::errc() || !std::isfinite(points))
        return -2;
    if (points < 0)
        return 0;
    // Checked before the multiplication, so no size overflows the integer it lands in.
    if (points > static_cast<double>(kLargestTwipSize) / 20.0 + 1.0)
        return -2;
    return static_cast<int>(points * 20.0);
}

bool IsInvalidTwipSize(int twips)
{
    return twips == -2 || (twips >= 0 && twips < kSmallestTwipSize) || twips > kLargestTwipSize;
}

std::int32_t FontHeightFromTwips(int twips)
{
    return static_cast<std::int32_t>(-static_cast<double>(twips) * 0.05);
}

void SetFaceName(LogFont& font, const std::string& face)
{
    std::memset(font.faceName, 0, sizeof font.faceName);
    std::memcpy(font.faceName, face.data(), std::min(face.size(), sizeof font.faceName - 1));
}

void ApplyFontStyle(LogFont& font, int style)
{
    font.weight = style == 1 || style == 3 ? 700 : 400;
    font.italic = style == 2 || style == 3 ? 1 : 0;
}

int FontStyleOf(const LogFont& font)
{
    return (font.weight == 700 ? 1 : 0) + (font.italic ? 2 : 0);
}

bool SetFontAngle(LogFont& font, double degrees)
{
    const double tenths = degrees * 10.0;
    if (!std::isfinite(tenths) || tenths >= static_cast<double>(std::numeric_limits<std::int32_t>::max())
        || tenths <= static_cast<double>(std::numeric_limits<std::int32_t>::min()))
        return false;
    font.escapement = font.orientation = static_cast<std::int32_t>(tenths);
    return true;
}

} // namespace engine

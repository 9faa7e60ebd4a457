// Size texts of the wizard pages.
#include "app/wizard/FormatFileSize.h"

#include "app/base/AppGlobals.h"
#include "app/res/resource.h"
#include "app/res/strings.h"

#include <charconv>

namespace app {

std::string FormatFileSize(std::uint64_t bytes)
{
    return FormatFileSize(bytes, g_decimalSeparator);
}

std::string FormatFileSize(std::uint64_t bytes, char decimalSeparator)
{
    const platform::StringTable& strings = AppStringTable();
    if (bytes < 1000)
        return std::to_string(bytes) + " " + strings.Get(res::IDS_SIZE_BYTES);
    unsigned unitId;
    int shift;
    if (bytes <= 999999) {
        unitId = res::IDS_SIZE_KB;
        shift = 10;
    } else if (bytes <= 999999999) {
        unitId = res::IDS_SIZE_MB;
        shift = 20;
    } else {
        unitId = res::IDS_SIZE_GB;
        shift = 30;
    }
    // Whole part plus the remainder scaled down, so that 64-bit counts keep their precision.
    double value = double(bytes >> shift)
        + double(bytes & ((std::uint64_t(1) << shift) - 1)) / double(std::uint64_t(1) << shift);
    // Formatted without the process locale, whose separator is applied below.
    char number[64];
    auto result = std::to_chars(number, number + sizeof number, value, std::chars_format::fixed, 2);
    std::string text(number, result.ptr);
    text += strings.Get(unitId);
    if (decimalSeparator != '.') {
        std::size_t dot = text.rfind('.');
        if (dot != std::string::npos)
            text[dot] = decimalSeparator;
    }
    return text;
}

} // namespace app

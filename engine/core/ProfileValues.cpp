// Profile values read defensively.
#include "engine/core/ProfileValues.h"

#include "platform/profile.h"

#include <charconv>
#include <cmath>

namespace engine {

// Fetches settings from the profile and replaces or limits values that do not fit, each function
// by its own rule. The fallback serves both as the value for a missing key and as the answer to an
// unusable one.
int ReadProfileSwitch(const std::string& section, const std::string& key, int fallback)
{
    return platform::GetProfileInt(section, key, fallback) != 0 ? 1 : 0;
}

int ReadProfileChoice(const std::string& section, const std::string& key, int fallback, int last)
{
    int value = platform::GetProfileInt(section, key, fallback);
    return value >= 0 && value <= last ? value : fallback;
}

int ReadProfileSize(const std::string& section, const std::string& key, int fallback, int least, int largest)
{
    int value = platform::GetProfileInt(section, key, fallback);
    if (value < least)
        return fallback;
    // With limits 10 and 100, a stored 5 gives the fallback and 500 gives 100.
    return value > largest ? largest : value;
}

platform::COLORREF ReadProfileColor(const std::string& section, const std::string& key, platform::COLORREF fallback)
{
    int value = platform::GetProfileInt(section, key, static_cast<int>(fallback));
    // A fallback of COLORREF(-1) survives: read back as -1, it fails the range test and is
    // returned as given.
    return value >= 0 && value <= 0xFFFFFF ? static_cast<platform::COLORREF>(value) : fallback;
}

double ReadProfileReal(const std::string& section, const std::string& key, double fallback, double least, double largest)
{
    std::string text = platform::GetProfileString(section, key, {});
    std::size_t first = text.find_first_not_of(" \t");
    std::size_t last = text.find_last_not_of(" \t");
    if (first == std::string::npos)
        return fallback;
    double value = 0;
    const char* end = text.data() + last + 1;
    auto [stop, ec] = std::from_chars(text.data() + first, end, value);
    // The number must fill the trimmed text, so "2,5" fails at the comma; from_chars also accepts
    // "inf" and "nan", which isfinite turns away.
    if (ec != std::errc() || stop != end || !std::isfinite(value) || value < least)
        return fallback;
    return value > largest ? largest : value;
}

} // namespace engine

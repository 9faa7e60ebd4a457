// Number texts read in the C locale's manner, whatever the user's locale.
#include "app/shell/NumberText.h"

#include <cctype>
#include <cerrno>
#include <climits>
#include <cstdlib>

namespace app {
namespace {

bool onlyBlanks(const char* at)
{
    while (*at && std::isspace(static_cast<unsigned char>(*at)))
        ++at;
    return *at == '\0';
}

bool isLoneSign(const std::string& text) { return text == "+" || text == "-"; }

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

} // namespace app

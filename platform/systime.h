// The kernel's broken-down time record.
#pragma once

#include <cstdint>

namespace platform {

struct SYSTEMTIME {
    std::uint16_t wYear;
    std::uint16_t wMonth; // 1 = January
    std::uint16_t wDayOfWeek; // 0 = Sunday
    std::uint16_t wDay;
    std::uint16_t wHour;
    std::uint16_t wMinute;
    std::uint16_t wSecond;
    std::uint16_t wMilliseconds;
};

static_assert(sizeof(SYSTEMTIME) == 16);

} // namespace platform

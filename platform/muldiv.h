// MulDiv: a * b / c through a 64-bit product, rounded to nearest with halves away from zero.
#pragma once

#include <cstdint>
#include <limits>

namespace platform {

// -1 when c is 0 or the result does not fit in 32 bits (callers that care test for it).
inline std::int32_t MulDiv(std::int32_t a, std::int32_t b, std::int32_t c)
{
    if (c == 0)
        return -1;
    std::int64_t product = static_cast<std::int64_t>(a) * b;
    std::int64_t divisor = c;
    if (divisor < 0) {
        product = -product;
        divisor = -divisor;
    }
    const std::int64_t half = divisor / 2;
    const std::int64_t q = product < 0 ? (product - half) / divisor : (product + half) / divisor;
    if (q > std::numeric_limits<std::int32_t>::max() || q < std::numeric_limits<std::int32_t>::min())
        return -1;
    return static_cast<std::int32_t>(q);
}

} // namespace platform

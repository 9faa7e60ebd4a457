// Picture density: dots per inch, as documents keep it, and pixels per metre, as BMP headers and
// PNG's pHYs chunk store it.
#pragma once

#include <algorithm>
#include <cstdint>
#include <limits>

namespace platform {

namespace density_detail {

// a / b rounded to the nearest (halves away from zero), held within a 32-bit int.
constexpr std::int32_t RoundedQuotient(std::int64_t a, std::int64_t b)
{
    const std::int64_t q = (a >= 0 ? a + b / 2 : a - b / 2) / b;
    return static_cast<std::int32_t>(std::clamp<std::int64_t>(
        q, std::numeric_limits<std::int32_t>::min(), std::numeric_limits<std::int32_t>::max()));
}

} // namespace density_detail

// Both ways round to the nearest: a density written one way and read back the other stays what
// it was (300 dpi is 11811.02 pixels per metre, and 11811 is 299.9994 dpi), where cutting the
// fractions off would lose a dot on every save.
constexpr std::int32_t PixelsPerMetreFromDpi(std::int64_t dotsPerInch)
{
    return density_detail::RoundedQuotient(dotsPerInch * 10000, 254);
}

constexpr std::int32_t DpiFromPixelsPerMetre(std::int64_t pixelsPerMetre)
{
    return density_detail::RoundedQuotient(pixelsPerMetre * 254, 10000);
}

} // namespace platform

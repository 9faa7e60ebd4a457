// The colour value comparison of the main program's palette sorts.
#include "app/image/ColorModels.h"

#include <algorithm>
#include <cstdint>
#include <cstring>

namespace app {

int CompareColourSums(const void* a, const void* b)
{
    std::uint32_t first, second;
    std::memcpy(&first, a, 4);
    std::memcpy(&second, b, 4);
    if (first == second)
        return 0;
    auto sum = [](std::uint32_t v) { return int(v & 0xFF) + int((v >> 8) & 0xFF) + int((v >> 16) & 0xFF); };
    const int sa = sum(first), sb = sum(second);
    if (sa != sb)
        return sa > sb ? 1 : -1;
    return first > second ? 1 : -1;
}

} // namespace app

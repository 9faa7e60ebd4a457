// The one colour-likeness test of the magic wand, the colour mask and colour-to-transparency;
// kept apart from the other services so pixel code can be built without them.
#include "engine/core/Services.h"

#include <algorithm>
#include <cstdlib>

namespace engine {

int PixelColorDifference(const std::uint8_t* seed, const std::uint8_t* pixel, int pixelAlpha, bool antialias,
    int threshold, int colourBytes, bool hasAlpha)
{
    if (hasAlpha && pixelAlpha == 0)
        return 0;
    int largest = 0;
    for (int c = 0; c < colourBytes; ++c)
        largest = std::max(largest, std::abs(seed[c] - pixel[c]));
    if (hasAlpha)
        largest = std::max(largest, std::abs(seed[colourBytes] - pixelAlpha));
    if (antialias && threshold > 0) {
        const float a = 1.5f - static_cast<float>(largest) / static_cast<float>(threshold);
        if (a <= 0)
            return 0;
        if (a < 0.5f)
            return static_cast<int>(a * 512);
        return 255;
    }
    return largest <= threshold ? 255 : 0;
}

} // namespace engine

// Pictures the layer tests build their documents from.
#pragma once

#include "engine/core/DibImage.h"

namespace layertest {

// Colour (x, y, 7) at every pixel, so that any shift or cut shows; with alpha, 255 or, when
// `varyAlpha`, a value that differs from pixel to pixel.
inline engine::CDibImage* Patterned(int w, int h, bool withAlpha, bool varyAlpha = false)
{
    auto* image = new engine::CDibImage;
    image->Create(w, h, 24);
    if (withAlpha)
        image->CreateAlpha(255);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            image->SetPixel(x, y, platform::RGB(x, y, 7));
            if (withAlpha && varyAlpha)
                image->SetAlpha(x, y, static_cast<std::uint8_t>(100 + x * 10 + y));
        }
    return image;
}

} // namespace layertest

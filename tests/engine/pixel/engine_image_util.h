// Engine test images: 24-bit pictures filled by a formula, with an optional alpha plane, and their bytes.
#pragma once

#include "engine/core/DibImage.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

namespace pixeltest {

// Colour byte c of pixel (x, y) is value(x, y, c); alpha, when asked for, is (37x + 11y) mod 256.
inline std::unique_ptr<engine::CDibImage> MakeImage(
    int w, int h, const std::function<int(int, int, int)>& value, bool withAlpha = false)
{
    auto image = std::make_unique<engine::CDibImage>();
    EXPECT_TRUE(image->Create(w, h, 24));
    if (withAlpha)
        image->CreateAlpha(0);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            std::uint8_t* p = image->GetPixelAddress(x, y);
            for (int c = 0; c < 3; ++c)
                p[c] = static_cast<std::uint8_t>(value(x, y, c));
            if (withAlpha)
                image->alpha[y * w + x] = static_cast<std::uint8_t>((x * 37 + y * 11) % 256);
        }
    return image;
}

// Colour bytes row by row, then the alpha plane.
inline std::vector<int> Bytes(engine::CDibImage& image)
{
    std::vector<int> out;
    for (int y = 0; y < image.height; ++y)
        for (int x = 0; x < image.width; ++x)
            for (int c = 0; c < 3; ++c)
                out.push_back(image.GetPixelAddress(x, y)[c]);
    if (image.alpha)
        out.insert(out.end(), image.alpha, image.alpha + image.width * image.height);
    return out;
}

} // namespace pixeltest

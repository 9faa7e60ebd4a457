// A photo-like picture shared by the benchmarks, 12 megapixels unless another size is asked for:
// smooth light with some texture, so that neither codecs nor colour reducers have it easy.
#pragma once

#include "app/image/PackedDib.h"
#include "app/imagefiles/JpegFile.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <filesystem>
#include <string>

namespace benchphoto {

constexpr int kWidth = 4000;
constexpr int kHeight = 3000;

inline platform::HGLOBAL MakePhoto(int width = kWidth, int height = kHeight)
{
    platform::HGLOBAL dib = app::CreateDib(width, height, 24);
    platform::GlobalLockGuard lock(dib);
    std::uint32_t noise = 12345;
    for (int y = 0; y < height; ++y) {
        std::uint8_t* row = app::DibPixelAddress(lock.data(), 0, y);
        for (int x = 0; x < width; ++x) {
            noise = noise * 1664525u + 1013904223u;
            int grain = int(noise >> 28) - 8;
            double light = 0.5 + 0.5 * std::sin(x * 0.003) * std::cos(y * 0.004);
            row[x * 3] = std::uint8_t(std::clamp(int(60 + 120 * light) + grain, 0, 255));
            row[x * 3 + 1] = std::uint8_t(std::clamp(int(90 + 100 * std::sin(y * 0.002)) + grain, 0, 255));
            row[x * 3 + 2] = std::uint8_t(std::clamp(int(200 * light + 20 * std::sin(x * 0.05)) + grain, 0, 255));
        }
    }
    return dib;
}

// A copy of a picture's block, for a call that takes the picture over.
inline platform::HGLOBAL CopyOf(platform::HGLOBAL dib)
{
    const std::size_t size = platform::GlobalSize(dib);
    platform::HGLOBAL copy = platform::GlobalAlloc(platform::GMEM_MOVEABLE, size);
    std::memcpy(platform::GlobalLock(copy), platform::GlobalLock(dib), size);
    platform::GlobalUnlock(copy);
    platform::GlobalUnlock(dib);
    return copy;
}

// The photo as a JPEG of quality 90 in the temporary folder, written once per process.
inline const std::string& JpegPath()
{
    static const std::string path = [] {
        std::string p = (std::filesystem::temp_directory_path() / "tess-bench-12mp.jpg").string();
        platform::HGLOBAL dib = MakePhoto();
        app::WriteJpegToFile(dib, p, 90, 0, nullptr, 0, 0);
        platform::GlobalFree(dib);
        return p;
    }();
    return path;
}

} // namespace benchphoto

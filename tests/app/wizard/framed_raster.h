// A framed file's picture as an outside reader (ImageMagick) sees it, for tests of the colours
// and transparency the framing writes.
#pragma once

#include "../../support/command_output.h"

#include <array>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <sstream>
#include <string>

namespace testsupport {

// Red, green, blue and alpha of each pixel, rows from the top.
struct RgbaRaster {
    int width = 0, height = 0;
    std::string rgba;
    std::array<int, 4> At(int x, int y) const
    {
        const std::size_t i = 4 * (std::size_t(y) * std::size_t(width) + std::size_t(x));
        return { std::uint8_t(rgba[i]), std::uint8_t(rgba[i + 1]), std::uint8_t(rgba[i + 2]), std::uint8_t(rgba[i + 3]) };
    }
};

inline RgbaRaster RgbaOf(const std::filesystem::path& path)
{
    RgbaRaster raster;
    std::istringstream size(CommandOutput("identify -format '%w %h' '" + path.string() + "'"));
    size >> raster.width >> raster.height;
    raster.rgba = CommandOutput("convert '" + path.string() + "' -depth 8 rgba:-");
    return raster;
}

// Colours that a person takes for the same, every channel within 24 (or the tolerance given).
inline bool NearColour(const std::array<int, 3>& a, const std::array<int, 3>& b, int tolerance = 24)
{
    for (int c = 0; c < 3; ++c)
        if (std::abs(a[c] - b[c]) > tolerance)
            return false;
    return true;
}

// A photo of a disc on a transparent ground against its framed picture, scaled by a whole factor
// without a crop.
struct FramedDisc {
    int ground = 0, lost = 0; // pixels of the ground, and those of them not transparent
    int disc = 0, hidden = 0; // pixels of the disc, and those of them not opaque
    int strange = 0; // pixels shown in a colour the photo has not near their place (within the tolerance)
    double cover = 0; // the part of the picture covered, by alpha
    double photoCover = 0; // the same of the photo
};

// The disc has its centre and radius in the photo's pixels; pixels within four of its edge, as far
// as the scaling's filter reaches from the edge pixels, belong to neither the ground nor the disc,
// and show a colour the photo has within that reach.
inline FramedDisc CompareFramedDisc(const RgbaRaster& photo, const RgbaRaster& frame, double centreX, double centreY,
    double radius, int tolerance)
{
    constexpr int kReach = 4;
    FramedDisc out;
    const int scale = photo.width > 0 ? frame.width / photo.width : 0;
    if (scale <= 0 || frame.height != photo.height * scale)
        return out;
    auto photoShows = [&](int x, int y, const std::array<int, 4>& framed) {
        for (int v = y / scale - kReach; v <= y / scale + kReach; ++v)
            for (int u = x / scale - kReach; u <= x / scale + kReach; ++u) {
                if (u < 0 || v < 0 || u >= photo.width || v >= photo.height)
                    continue;
                const std::array<int, 4> p = photo.At(u, v);
                if (p[3] == 255 && NearColour({ framed[0], framed[1], framed[2] }, { p[0], p[1], p[2] }, tolerance))
                    return true;
            }
        return false;
    };
    for (int y = 0; y < photo.height; ++y)
        for (int x = 0; x < photo.width; ++x)
            out.photoCover += photo.At(x, y)[3] / 255.0 / (double(photo.width) * photo.height);
    for (int y = 0; y < frame.height; ++y)
        for (int x = 0; x < frame.width; ++x) {
            const std::array<int, 4> framed = frame.At(x, y);
            out.cover += framed[3] / 255.0 / (double(frame.width) * frame.height);
            const double fromCentre = std::hypot((x + 0.5) / scale - centreX, (y + 0.5) / scale - centreY);
            if (fromCentre > radius + kReach) {
                ++out.ground;
                out.lost += framed[3] != 0;
            } else if (fromCentre < radius - kReach) {
                ++out.disc;
                out.hidden += framed[3] != 255;
            }
            out.strange += framed[3] != 0 && !photoShows(x, y, framed);
        }
    return out;
}

} // namespace testsupport

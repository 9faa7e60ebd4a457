// The built-in brushes' artwork: discs, soft discs, squares, soft squares and slanted
// calligraphic nibs, each at the size its name gives.
#include "engine/pixel/brush_art.h"

#include "engine/pixel/brush.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <map>
#include <vector>

namespace engine {

const char* const kBuiltInBrushNames[kBuiltInBrushCount] = {"1circle", "3circle", "3fcircle", "5circle", "5fcircle",
    "7circle", "7fcircle", "9circle", "9fcircle", "11circle", "11fcircle", "13circle", "13fcircle", "15circle",
    "15fcircle", "17circle", "17fcircle", "19circle", "19fcircle", "PIXEL", "5x5square", "5x5squareblur",
    "10x10square", "10x10squareblur", "20x20square", "20x20quareblur", "callig4", "callig1", "callig3", "callig2"};

namespace {

constexpr int kSpacing = 20;
constexpr int kCalligraphySize = 21;

using Mask = std::vector<std::uint8_t>;

std::uint8_t toByte(double value)
{
    return static_cast<std::uint8_t>(std::lround(std::clamp(value, 0.0, 1.0) * 255.0));
}

// A hard disc: a pixel belongs when its centre lies inside the circle, trimmed a little so that
// small discs round off their corners.
Mask disc(int size)
{
    Mask mask(static_cast<std::size_t>(size) * size);
    const double centre = (size - 1) / 2.0;
    const double limit = (size / 2.0) * (size / 2.0) - 0.5;
    for (int y = 0; y < size; ++y)
        for (int x = 0; x < size; ++x) {
            const double dx = x - centre, dy = y - centre;
            mask[static_cast<std::size_t>(y) * size + x] = dx * dx + dy * dy <= std::max(limit, 0.0) ? 255 : 0;
        }
    return mask;
}

// A soft disc: full at the centre, falling smoothly to nothing at the cell's edge.
Mask fuzzyDisc(int size)
{
    Mask mask(static_cast<std::size_t>(size) * size);
    const double centre = (size - 1) / 2.0;
    const double radius = size / 2.0 + 0.5;
    for (int y = 0; y < size; ++y)
        for (int x = 0; x < size; ++x) {
            const double dx = x - centre, dy = y - centre;
            const double f = 1.0 - (dx * dx + dy * dy) / (radius * radius);
            mask[static_cast<std::size_t>(y) * size + x] = toByte(f > 0.0 ? f * f : 0.0);
        }
    return mask;
}

Mask square(int size)
{
    return Mask(static_cast<std::size_t>(size) * size, 255);
}

// A square whose outer fifth (at least one pixel) fades towards the edge.
Mask blurredSquare(int size)
{
    Mask mask(static_cast<std::size_t>(size) * size);
    const int fade = std::max(1, size / 5);
    auto ramp = [&](int i) {
        const int fromEdge = std::min(i, size - 1 - i);
        return fromEdge >= fade ? 1.0 : (fromEdge + 1.0) / (fade + 1.0);
    };
    for (int y = 0; y < size; ++y)
        for (int x = 0; x < size; ++x)
            mask[static_cast<std::size_t>(y) * size + x] = toByte(ramp(x) * ramp(y));
    return mask;
}

// A flat nib: a long thin ellipse turned to the angle, edges smoothed by 4 x 4 sampling.
Mask nib(double degrees, double halfLength, double halfWidth)
{
    const int size = kCalligraphySize;
    Mask mask(static_cast<std::size_t>(size) * size);
    const double radians = degrees * 3.14159265358979323846 / 180.0;
    const double c = std::cos(radians), s = std::sin(radians);
    const double centre = (size - 1) / 2.0;
    for (int y = 0; y < size; ++y)
        for (int x = 0; x < size; ++x) {
            int inside = 0;
            for (int sy = 0; sy < 4; ++sy)
                for (int sx = 0; sx < 4; ++sx) {
                    const double px = x - centre + (sx - 1.5) / 4.0;
                    const double py = y - centre + (sy - 1.5) / 4.0;
                    const double u = (px * c + py * s) / halfLength;
                    const double v = (-px * s + py * c) / halfWidth;
                    inside += u * u + v * v <= 1.0 ? 1 : 0;
                }
            mask[static_cast<std::size_t>(y) * size + x] = toByte(inside / 16.0);
        }
    return mask;
}

struct Art {
    int width;
    int height;
    Mask mask;
};

Art makeArt(const std::string& name)
{
    if (name == "PIXEL")
        return {1, 1, Mask(1, 255)};
    if (name.starts_with("callig")) {
        // Four nib angles, like the edge of a broad pen held at different slants.
        static const std::map<std::string, double> kAngles
            = {{"callig1", 45.0}, {"callig2", 135.0}, {"callig3", 0.0}, {"callig4", 90.0}};
        return {kCalligraphySize, kCalligraphySize, nib(kAngles.at(name), 10.0, 1.6)};
    }
    if (name.find("square") != std::string::npos || name.find("quare") != std::string::npos) {
        const int size = std::stoi(name);
        const bool soft = name.ends_with("blur");
        return {size, size, soft ? blurredSquare(size) : square(size)};
    }
    const int size = std::stoi(name);
    const bool soft = name.find("fcircle") != std::string::npos;
    return {size, size, soft ? fuzzyDisc(size) : disc(size)};
}

std::map<std::string, std::string> buildResources()
{
    std::map<std::string, std::string> resources;
    for (const char* name : kBuiltInBrushNames) {
        Art art = makeArt(name);
        resources.emplace(name, MakeBrushResourceBytes(name, art.width, art.height, art.mask.data(), 2, kSpacing));
    }
    return resources;
}

} // namespace

const std::string* FindBrushResource(const std::string& name)
{
    static const std::map<std::string, std::string> kResources = buildResources();
    auto it = kResources.find(name);
    return it == kResources.end() ? nullptr : &it->second;
}

} // namespace engine

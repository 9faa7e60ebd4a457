// Procedural drawing of the built-in background patterns: metals, tiles, papers, woods, stones,
// marbles, granites and a few cloths, each from periodic noise so that the picture tiles.
#include "platform/patternart.h"

#include "platform/bmp.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace platform {
namespace {

enum class Kind { Metal, Tile, Paper, Wood, Stone, Marble, Granite, Bark, Brick, Canvas, Silk, Ocean };

struct Rgb {
    double r, g, b;
};

Rgb mix(Rgb a, Rgb b, double t)
{
    t = std::clamp(t, 0.0, 1.0);
    return { a.r + (b.r - a.r) * t, a.g + (b.g - a.g) * t, a.b + (b.b - a.b) * t };
}

Rgb scale(Rgb c, double f) { return { c.r * f, c.g * f, c.b * f }; }

Rgb hex(std::uint32_t v) { return { double(v >> 16 & 0xFF), double(v >> 8 & 0xFF), double(v & 0xFF) }; }

// One entry per built-in pattern: what it shows, its size and the colours it is drawn in.
struct Recipe {
    Kind kind;
    int width, height;
    std::uint32_t light, dark; // main colours, 0xRRGGBB
    int variant;               // kind-specific: tile count, grain, vein count ...
};

constexpr Recipe kRecipes[kPatternArtCount] = {
    // Metal 1 to 5: brushed silver, steel, gold, copper, bronze.
    { Kind::Metal, 101, 102, 0xD8DCE0, 0x8C9096, 0 },
    { Kind::Metal, 101, 102, 0xB8C4D0, 0x5E6B78, 1 },
    { Kind::Metal, 120, 96, 0xF0D890, 0x9A7A2A, 2 },
    { Kind::Metal, 128, 128, 0xE8A878, 0x8A4A26, 3 },
    { Kind::Metal, 96, 120, 0xC8A870, 0x6A5028, 4 },
    // Tile 1 to 12: variant = columns * 16 + rows, +256 for a two-colour checkerboard.
    { Kind::Tile, 64, 64, 0xE8E4DC, 0xB8B0A4, 2 * 16 + 2 },
    { Kind::Tile, 96, 94, 0x6E9CC8, 0xF0F0F0, 256 + 4 * 16 + 4 },
    { Kind::Tile, 120, 120, 0xC86A3C, 0x8E4426, 3 * 16 + 3 },
    { Kind::Tile, 80, 80, 0x2E6E4E, 0xE0D8C0, 256 + 4 * 16 + 4 },
    { Kind::Tile, 100, 60, 0xF4F0E6, 0x9CB8C8, 4 * 16 + 2 },
    { Kind::Tile, 128, 128, 0x202020, 0xF2F2F2, 256 + 4 * 16 + 4 },
    { Kind::Tile, 72, 72, 0xD8C088, 0xA88848, 3 * 16 + 3 },
    { Kind::Tile, 90, 60, 0x8AAAD0, 0x4A6A98, 3 * 16 + 2 },
    { Kind::Tile, 30, 54, 0xE0C8B0, 0xB09078, 1 * 16 + 2 },
    { Kind::Tile, 112, 112, 0xB03030, 0xF0E8D8, 256 + 4 * 16 + 4 },
    { Kind::Tile, 150, 100, 0x9AB890, 0x5C7A54, 3 * 16 + 2 },
    { Kind::Tile, 160, 160, 0xE8D8B8, 0x7A5A3A, 256 + 8 * 16 + 8 },
    // Paper, Paper - Blue.
    { Kind::Paper, 128, 128, 0xF4F0E6, 0xD8D0BC, 0 },
    { Kind::Paper, 128, 128, 0xD8E4F4, 0xA8BCD8, 1 },
    // Wood 1, Wood 2, Apple, Ash, Birch, Brown Oak, Elm, Holly, Red Oak, White Oak, Yew.
    { Kind::Wood, 200, 120, 0xC8925A, 0x7A4A22, 7 },
    { Kind::Wood, 337, 215, 0xA8683A, 0x5A2E14, 11 },
    { Kind::Wood, 160, 100, 0xD8A070, 0x9A5A34, 6 },
    { Kind::Wood, 180, 120, 0xE6D2AE, 0xB09670, 9 },
    { Kind::Wood, 160, 110, 0xF0E2C0, 0xCDB88C, 5 },
    { Kind::Wood, 200, 140, 0x8A5A34, 0x4A2C16, 12 },
    { Kind::Wood, 180, 100, 0xB8865A, 0x6E4A2A, 8 },
    { Kind::Wood, 150, 100, 0xF2EADA, 0xD6CAB0, 4 },
    { Kind::Wood, 200, 130, 0xC8805C, 0x7E4430, 10 },
    { Kind::Wood, 200, 130, 0xDCC096, 0x9E7E54, 10 },
    { Kind::Wood, 170, 110, 0xD08850, 0x8A4422, 9 },
    // Stone 1 to 20: odd variants are cobbles, even ones mottled slabs.
    { Kind::Stone, 128, 128, 0xA8A49C, 0x5E5A54, 1 },
    { Kind::Stone, 128, 128, 0xC8BCA4, 0x8A7C64, 0 },
    { Kind::Stone, 140, 120, 0x9098A0, 0x4A5058, 1 },
    { Kind::Stone, 100, 100, 0xD8C8A8, 0xA08868, 0 },
    { Kind::Stone, 150, 110, 0xB49A80, 0x6A5040, 1 },
    { Kind::Stone, 120, 120, 0x7C8084, 0x3C4044, 0 },
    { Kind::Stone, 160, 128, 0xC4B494, 0x7A6A4C, 1 },
    { Kind::Stone, 128, 96, 0xB07A60, 0x6A3E2E, 0 },
    { Kind::Stone, 110, 110, 0xA0A890, 0x5A6450, 1 },
    { Kind::Stone, 140, 140, 0xE0DCD0, 0xA8A294, 0 },
    { Kind::Stone, 128, 128, 0x8C7C6C, 0x4A3E34, 1 },
    { Kind::Stone, 96, 96, 0xBCC4CC, 0x707A86, 0 },
    { Kind::Stone, 180, 120, 0xD0B890, 0x8C7250, 1 },
    { Kind::Stone, 120, 100, 0x988878, 0x584C40, 0 },
    { Kind::Stone, 130, 130, 0xC0A8A0, 0x786058, 1 },
    { Kind::Stone, 100, 140, 0xA4A4A4, 0x545454, 0 },
    { Kind::Stone, 150, 150, 0xB8AC8C, 0x6E6448, 1 },
    { Kind::Stone, 128, 160, 0x9CA4AC, 0x545C66, 0 },
    { Kind::Stone, 200, 150, 0xC4A884, 0x7C6040, 1 },
    { Kind::Stone, 160, 100, 0x8E8A80, 0x4C4840, 0 },
    // Marble 1 (white), Marble 2 (green).
    { Kind::Marble, 200, 200, 0xF4F2EE, 0x8C8A88, 3 },
    { Kind::Marble, 200, 160, 0x6AA088, 0x1E3C30, 4 },
    // Granite 1 to 6.
    { Kind::Granite, 128, 128, 0xB8B4B0, 0x303030, 0 },
    { Kind::Granite, 128, 128, 0xC89C90, 0x3A2A28, 1 },
    { Kind::Granite, 100, 100, 0x707478, 0x18181C, 2 },
    { Kind::Granite, 140, 120, 0xD8CCB8, 0x5A4A3A, 3 },
    { Kind::Granite, 120, 120, 0x58606C, 0x101418, 4 },
    { Kind::Granite, 160, 128, 0xA89080, 0x402E28, 5 },
    // Tree Bark, Brick, Canvas, Silk, Ocean.
    { Kind::Bark, 96, 160, 0x7A6048, 0x2A1E14, 0 },
    { Kind::Brick, 61, 97, 0xB24A32, 0xD6D0C4, 0 },
    { Kind::Canvas, 120, 120, 0xE2D6BC, 0xB8A886, 0 },
    { Kind::Silk, 160, 120, 0xF0D8E0, 0xB07890, 0 },
    { Kind::Ocean, 68, 74, 0x4AA0D0, 0x0A3468, 0 },
};

// Hash of a lattice point: the same three numbers always give the same value in [0, 1).
double hash01(int x, int y, std::uint32_t seed)
{
    std::uint32_t h = std::uint32_t(x) * 0x8DA6B343u ^ std::uint32_t(y) * 0xD8163841u ^ seed * 0xCB1AB31Fu;
    h ^= h >> 15;
    h *= 0x2C1B3C6Du;
    h ^= h >> 12;
    h *= 0x297A2D39u;
    h ^= h >> 15;
    return (h & 0xFFFFFF) / double(0x1000000);
}

int wrap(int i, int period) { return ((i % period) + period) % period; }

double smooth(double t) { return t * t * (3 - 2 * t); }

// Value noise over a lattice of periodX by periodY cells; u and v are in lattice units, so the
// noise repeats every periodX along u and periodY along v.
double noise(double u, double v, int periodX, int periodY, std::uint32_t seed)
{
    int x0 = int(std::floor(u)), y0 = int(std::floor(v));
    double fx = smooth(u - x0), fy = smooth(v - y0);
    int xa = wrap(x0, periodX), xb = wrap(x0 + 1, periodX);
    int ya = wrap(y0, periodY), yb = wrap(y0 + 1, periodY);
    double top = hash01(xa, ya, seed) + (hash01(xb, ya, seed) - hash01(xa, ya, seed)) * fx;
    double bottom = hash01(xa, yb, seed) + (hash01(xb, yb, seed) - hash01(xa, yb, seed)) * fx;
    return top + (bottom - top) * fy;
}

// Fractal noise in [0, 1) over the picture: (s, t) run from 0 to 1 across it, the coarsest
// octave has cellsX by cellsY cells.
double fbm(double s, double t, int cellsX, int cellsY, int octaves, std::uint32_t seed)
{
    double sum = 0, weight = 0, amplitude = 1;
    for (int o = 0; o < octaves; ++o) {
        int px = cellsX << o, py = cellsY << o;
        sum += amplitude * noise(s * px, t * py, px, py, seed + o * 101);
        weight += amplitude;
        amplitude *= 0.5;
    }
    return sum / weight;
}

// Distance to the nearest and second-nearest feature point of a periodic cell grid, in cell units.
void cellular(double s, double t, int cells, std::uint32_t seed, double& nearest, double& second)
{
    double u = s * cells, v = t * cells;
    int cx = int(std::floor(u)), cy = int(std::floor(v));
    nearest = second = 9;
    for (int dy = -1; dy <= 1; ++dy)
        for (int dx = -1; dx <= 1; ++dx) {
            int gx = cx + dx, gy = cy + dy;
            int wx = wrap(gx, cells), wy = wrap(gy, cells);
            double px = gx + 0.15 + 0.7 * hash01(wx, wy, seed), py = gy + 0.15 + 0.7 * hash01(wx, wy, seed + 7);
            double d = std::hypot(px - u, py - v);
            if (d < nearest) {
                second = nearest;
                nearest = d;
            } else if (d < second) {
                second = d;
            }
        }
}

constexpr double kTwoPi = 6.283185307179586;

Rgb drawPixel(const Recipe& r, int number, int x, int y)
{
    const double s = (x + 0.5) / r.width, t = (y + 0.5) / r.height;
    const std::uint32_t seed = std::uint32_t(number) * 7919u;
    const Rgb light = hex(r.light), dark = hex(r.dark);
    switch (r.kind) {
    case Kind::Metal: {
        // Fine streaks along the rows, a broad sheen across them.
        double streak = fbm(s, t, 2, r.height / 2, 3, seed);
        double sheen = 0.5 + 0.5 * std::sin(kTwoPi * (s + t));
        double grain = hash01(x / 7, y, seed + 3) * 0.15;
        return mix(dark, light, 0.25 + 0.45 * sheen + 0.35 * (streak - 0.5) * 2 + grain);
    }
    case Kind::Tile: {
        int cols = (r.variant >> 4) & 15, rows = r.variant & 15;
        bool checker = r.variant & 256;
        int col = std::min(cols - 1, x * cols / r.width), row = std::min(rows - 1, y * rows / r.height);
        int left = col * r.width / cols, right = (col + 1) * r.width / cols;
        int top = row * r.height / rows, bottom = (row + 1) * r.height / rows;
        const int grout = std::max(1, std::min(r.width / cols, r.height / rows) / 14);
        const Rgb groutColour { 150, 146, 140 };
        if (x - left < grout || y - top < grout)
            return groutColour;
        Rgb face = checker ? ((col + row) % 2 ? dark : light) : mix(light, dark, 0.3 * hash01(col, row, seed));
        face = scale(face, 0.94 + 0.1 * fbm(s, t, cols * 2, rows * 2, 3, seed));
        // A glazed edge: lit along the top and left, shaded along the bottom and right.
        int inX = x - left - grout, inY = y - top - grout;
        int fromRight = right - 1 - x, fromBottom = bottom - 1 - y;
        if (inX < 2 || inY < 2)
            return mix(face, { 255, 255, 255 }, 0.35);
        if (fromRight < 2 || fromBottom < 2)
            return scale(face, 0.72);
        return face;
    }
    case Kind::Paper: {
        double fibre = fbm(s, t, 16, 16, 4, seed);
        double fleck = hash01(x, y, seed + 9);
        return mix(light, dark, 0.55 * (fibre - 0.3) + 0.12 * fleck);
    }
    case Kind::Wood: {
        // Rings across the board, bent by low noise; grain streaks along it.
        double warp = fbm(s, t, 2, 2, 3, seed);
        double ring = t * r.variant + 2.0 * warp + 0.4 * std::sin(kTwoPi * s);
        double f = ring - std::floor(ring);
        double band = std::pow(f, 3.0);
        double streak = fbm(s, t, 3, r.height / 3, 2, seed + 5);
        return mix(light, dark, 0.15 + 0.6 * band + 0.35 * (streak - 0.5));
    }
    case Kind::Stone: {
        if (r.variant == 1) {
            double d1, d2;
            cellular(s, t, 4, seed, d1, d2);
            double edge = d2 - d1; // small near the joints between cobbles
            double body = fbm(s, t, 8, 8, 4, seed);
            Rgb stone = mix(light, dark, 0.15 + 0.6 * (body - 0.3) + 0.25 * d1);
            if (edge < 0.06)
                return scale(dark, 0.55);
            if (edge < 0.12)
                return mix(scale(dark, 0.7), stone, (edge - 0.06) / 0.06);
            return stone;
        }
        double mottle = fbm(s, t, 3, 3, 5, seed);
        double fine = hash01(x, y, seed + 1);
        return mix(light, dark, 1.6 * (mottle - 0.5) + 0.5 + 0.18 * (fine - 0.5));
    }
    case Kind::Marble: {
        double turbulence = fbm(s, t, 3, 3, 5, seed);
        double v = std::sin(kTwoPi * (s + t * (r.variant - 2) + 2.2 * turbulence));
        double vein = std::pow(1 - std::abs(v), 6.0) * (0.4 + 0.6 * fbm(s, t, 5, 5, 2, seed + 13));
        double cloud = fbm(s, t, 4, 4, 3, seed + 11);
        return mix(mix(light, scale(light, 0.85), cloud), dark, vein * 0.8);
    }
    case Kind::Granite: {
        double base = fbm(s, t, 4, 4, 3, seed);
        double speck = noise(x / 1.6, y / 1.6, std::max(1, int(r.width / 1.6)), std::max(1, int(r.height / 1.6)), seed + 2);
        double fleck = hash01(x, y, seed + 4);
        Rgb c = mix(light, scale(light, 0.8), base);
        if (speck < 0.28)
            c = mix(dark, c, speck / 0.28 * 0.5);
        else if (speck > 0.8)
            c = mix(c, { 245, 240, 235 }, (speck - 0.8) * 3);
        if (fleck > 0.97)
            c = { 20, 20, 20 };
        return c;
    }
    case Kind::Bark: {
        // Ridges along the trunk with deep fissures between them.
        double ridge = fbm(s, t, 6, 2, 4, seed);
        double fissure = std::abs(std::sin(kTwoPi * (s * 6 + 0.8 * fbm(s, t, 2, 3, 3, seed + 3))));
        double crack = fissure < 0.18 ? 1 - fissure / 0.18 : 0;
        return mix(mix(dark, light, ridge * 1.4 - 0.1), scale(dark, 0.5), crack);
    }
    case Kind::Brick: {
        const int rows = 6, mortar = 2;
        int row = y * rows / r.height;
        int top = row * r.height / rows;
        int shift = (row % 2) ? r.width / 2 : 0;
        int bx = (x + shift) % r.width;
        double shade = 0.85 + 0.25 * hash01(row, (x + shift) / r.width, seed);
        if (y - top < mortar || bx < mortar)
            return mix(dark, scale(dark, 0.8), hash01(x, y, seed));
        double clay = fbm(s, t, 4, 6, 4, seed + 1);
        return scale(light, shade * (0.85 + 0.3 * clay));
    }
    case Kind::Canvas: {
        // Over-under weave of threads four pixels wide.
        const int thread = 4;
        int i = x / thread, j = y / thread;
        bool warpOnTop = ((i + j) & 1) == 0;
        double across = warpOnTop ? (x % thread + 0.5) / thread : (y % thread + 0.5) / thread;
        double round = std::sin(3.14159265 * across);
        double fleck = hash01(x, y, seed);
        double slub = fbm(s, t, 6, 6, 2, seed + 3);
        return mix(scale(dark, 0.8), light, 0.1 + 0.8 * round + 0.15 * fleck + 0.2 * (slub - 0.5));
    }
    case Kind::Silk: {
        double sheen = 0.5 + 0.5 * std::sin(kTwoPi * (s + t + 0.6 * fbm(s, t, 2, 2, 3, seed)));
        double thread = (y % 2) ? 0.96 : 1.0;
        return scale(mix(dark, light, 0.35 + 0.65 * sheen), thread);
    }
    case Kind::Ocean: {
        double swell = fbm(s, t, 3, 3, 4, seed);
        double wave = std::sin(kTwoPi * (t * 4 + 1.5 * swell + 0.25 * std::sin(kTwoPi * s)));
        Rgb water = mix(dark, light, 0.5 + 0.5 * wave);
        if (wave > 0.85)
            water = mix(water, { 235, 245, 250 }, (wave - 0.85) * 5);
        return water;
    }
    }
    return light;
}

std::uint8_t channel(double v) { return std::uint8_t(std::clamp(std::lround(v), 0L, 255L)); }

} // namespace

SIZE PatternArtSize(int number)
{
    if (number < 1 || number > kPatternArtCount)
        return { 0, 0 };
    const Recipe& r = kRecipes[number - 1];
    return { r.width, r.height };
}

std::vector<std::uint8_t> MakePatternArt(int number)
{
    if (number < 1 || number > kPatternArtCount)
        return {};
    const Recipe& r = kRecipes[number - 1];
    const std::size_t stride = (std::size_t(r.width) * 3 + 3) & ~std::size_t(3);
    const std::size_t pixelBytes = stride * r.height;
    const std::size_t headers = sizeof(BITMAPFILEHEADER) + sizeof(BITMAPINFOHEADER);

    BITMAPINFOHEADER info {};
    info.biSize = sizeof(BITMAPINFOHEADER);
    info.biWidth = r.width;
    info.biHeight = r.height;
    info.biPlanes = 1;
    info.biBitCount = 24;
    info.biCompression = BI_RGB;
    info.biSizeImage = DWORD(pixelBytes);
    info.biXPelsPerMeter = info.biYPelsPerMeter = 3780; // 96 dots an inch
    BITMAPFILEHEADER file {};
    MakeBmpFileHeader(&info, &file);

    std::vector<std::uint8_t> bmp(headers + pixelBytes, 0);
    std::memcpy(bmp.data(), &file, sizeof file);
    std::memcpy(bmp.data() + sizeof file, &info, sizeof info);
    for (int y = 0; y < r.height; ++y) {
        std::uint8_t* row = bmp.data() + headers + stride * std::size_t(r.height - 1 - y);
        for (int x = 0; x < r.width; ++x) {
            Rgb c = drawPixel(r, number, x, y);
            row[x * 3] = channel(c.b);
            row[x * 3 + 1] = channel(c.g);
            row[x * 3 + 2] = channel(c.r);
        }
    }
    return bmp;
}

} // namespace platform

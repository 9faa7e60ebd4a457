// Lens flare: five elements round the light itself, then nineteen reflections strung along the line from
// the light through the image's middle, each brightening the pixels it covers towards white.
#include "engine/pixel/lens_flare.h"

#include "engine/core/DibImage.h"
#include "engine/pixel/regions.h"

#include <cmath>
#include <cstdint>

namespace engine {

LensFlareReflection LensFlareReflections[kLensFlareReflections];

namespace {

struct FlareElement {
    float radius;
    float color[3];
};

struct ReflectionSpec {
    int kind;
    double size; // of matt
    double factor; // along the line from the light through the middle
    int red, green, blue;
};

constexpr ReflectionSpec kReflectionSpecs[kLensFlareReflections] = {
    { 1, 0.027, 0.6699, 0, 14, 113 },
    { 1, 0.01, 0.2692, 90, 181, 142 },
    { 1, 0.005, -0.0112, 56, 140, 106 },
    { 2, 0.031, 0.649, 9, 29, 19 },
    { 2, 0.015, 0.4696, 24, 14, 0 },
    { 2, 0.037, 0.4087, 24, 14, 0 },
    { 2, 0.022, -0.2003, 42, 19, 0 },
    { 2, 0.025, -0.4103, 0, 9, 17 },
    { 2, 0.058, -0.4503, 0, 4, 10 },
    { 2, 0.017, -0.5112, 5, 5, 14 },
    { 2, 0.2, -1.496, 9, 4, 0 },
    { 2, 0.5, -1.496, 9, 4, 0 },
    { 3, 0.075, 0.4487, 34, 19, 0 },
    { 3, 0.1, 1.0, 14, 26, 0 },
    { 3, 0.039, -1.301, 10, 25, 13 },
    { 4, 0.19, 1.309, 9, 0, 17 },
    { 4, 0.195, 1.309, 9, 16, 5 },
    { 4, 0.2, 1.309, 17, 4, 0 },
    { 4, 0.038, -1.301, 17, 4, 0 },
};

FlareElement Element(double radius, int red, int green, int blue)
{
    return { static_cast<float>(radius), { red / 255.0f, green / 255.0f, blue / 255.0f } };
}

void Apply(unsigned char* pixel, int bytes, float strength, const float color[3])
{
    LensFlareBrighten(pixel, bytes, strength, color[0], color[1], color[2]);
}

// The strength of one reflection at distance r from its centre; 0 where it does not reach.
float ReflectionStrength(const LensFlareReflection& reflection, float r)
{
    const float size = reflection.size;
    switch (reflection.kind) {
    case 1: {
        const float p = (size - r) / size;
        return p > 0 ? p * p : 0;
    }
    case 2: {
        const float p = (size - r) / (size * 0.15f);
        return p > 0 ? (p > 1 ? 1 : p) : 0;
    }
    case 3: {
        const float p = (size - r) / (size * 0.12f);
        return p > 0 ? (p > 1 ? 1 - p * 0.12f : p) : 0;
    }
    default: {
        const float q = std::fabs((r - size) / (size * 0.04f));
        return q < 1 ? 1 - q : 0;
    }
    }
}

} // namespace

void LensFlareBrighten(unsigned char* pixel, int bytes, float strength, float red, float green, float blue)
{
    for (int b = 0; b < bytes; ++b) {
        const float k = b == 2 ? red : (b == 1 ? green : blue);
        const int v = pixel[b];
        pixel[b] = static_cast<unsigned char>(v + (255 - v) * k * strength);
    }
}

void LensFlareInitReflections(int xs, int ys, int width, int height, double matt)
{
    const int cx = width / 2, cy = height / 2;
    for (int i = 0; i < kLensFlareReflections; ++i) {
        const ReflectionSpec& spec = kReflectionSpecs[i];
        LensFlareReflection& reflection = LensFlareReflections[i];
        reflection.kind = spec.kind;
        reflection.size = static_cast<float>(spec.size * matt);
        reflection.x = static_cast<int>(cx + (cx - xs) * spec.factor);
        reflection.y = static_cast<int>(cy + (cy - ys) * spec.factor);
        reflection.color[0] = spec.red / 255.0f;
        reflection.color[1] = spec.green / 255.0f;
        reflection.color[2] = spec.blue / 255.0f;
    }
}

void LensFlare(CDibImage* image, CImageDoc* document, int xs, int ys)
{
    ImagePlanes planes;
    if (!image || !GetImagePlanes(image, &planes) || planes.width <= 0 || planes.height <= 0)
        return;
    int x1 = 0, y1 = 0, x2 = planes.width, y2 = planes.height;
    image->GetSelectionBounds(document, &x1, &y1, &x2, &y2);
    const int w = x2 - x1;
    if (w <= 0 || y2 <= y1)
        return;
    const double matt = planes.width;
    const FlareElement core = Element(matt * 0.0375, 239, 239, 239);
    const FlareElement glow = Element(matt * 0.078125, 245, 245, 245);
    const FlareElement innerRing = Element(matt * 0.1796875, 255, 38, 43);
    const FlareElement outerRing = Element(matt * 0.3359375, 69, 59, 64);
    const FlareElement halo = Element(matt * 0.084375, 80, 15, 4);
    LensFlareInitReflections(xs, ys, planes.width, planes.height, matt);

    PixelRegion region;
    PixelRegionInit(&region, image, x1, y1, w, y2 - y1, true);
    const int bytes = planes.bytes;
    const int step = bytes + (PixelRegionHasAlpha(&region) ? 1 : 0);
    auto row = AllocPixelArray<std::uint8_t>(static_cast<long long>(w) * step);
    if (!row)
        return;
    // Each pixel depends on itself only, so the rows are brightened in place; the alpha byte read with
    // each pixel goes back as it came.
    for (int y = y1; y < y2; ++y) {
        PixelRegionGetRow(&region, x1, y, w, row.get(), 1);
        std::uint8_t* pixel = row.get();
        for (int x = x1; x < x2; ++x, pixel += step) {
            const float r = static_cast<float>(std::hypot(double(x - xs), double(y - ys)));
            for (const FlareElement* squared : { &core, &glow, &innerRing }) {
                const float p = (squared->radius - r) / squared->radius;
                if (p > 0)
                    Apply(pixel, bytes, p * p, squared->color);
            }
            const float p = (outerRing.radius - r) / outerRing.radius;
            if (p > 0)
                Apply(pixel, bytes, p, outerRing.color);
            const float q = std::fabs((r - halo.radius) / (halo.radius * 0.07f));
            if (q < 1)
                Apply(pixel, bytes, 1 - q, halo.color);
            for (const LensFlareReflection& reflection : LensFlareReflections) {
                const float d = static_cast<float>(std::hypot(double(x - reflection.x), double(y - reflection.y)));
                const float s = ReflectionStrength(reflection, d);
                if (s > 0)
                    Apply(pixel, bytes, s, reflection.color);
            }
        }
        PixelRegionSetRow(&region, x1, y, w, row.get());
    }
    image->InvalidateArea(x1, y1, w, y2 - y1);
}

} // namespace engine

// Lighting: each pixel is a point of a flat surface in a unit square, lit by a point light or the sun
// and seen from a viewpoint above it (Phong: ambient, diffuse and specular terms).
#include "engine/pixel/lighting.h"

#include "engine/core/DibImage.h"
#include "engine/pixel/blur_iir.h"

#include <algorithm>
#include <cmath>
#include <numbers>

namespace engine {

LightingValues LightingSettings;
std::uint8_t LightingSineTable[256];
std::uint8_t LightingSphericalTable[256];
std::uint8_t LightingExponentialTable[256];

void LightingSetDialogDefaults(const RgbaColor& lightColor)
{
    LightingValues& s = LightingSettings;
    Vector3Set(&s.viewpoint, 0.5, 0.5, 0.25);
    Vector3Set(&s.normal, 0, 0, 1);
    Vector3Set(&s.lightPosition, 1, 0, 1);
    Vector3Set(&s.lightDirection, -1, -1, 1);
    s.lightColor = lightColor;
    s.lightType = kLightPoint;
    s.ambient = 0.3;
    s.diffuseIntensity = 1.0;
    s.diffuseReflectivity = 0.4;
    s.specularReflectivity = 0.6;
    s.highlight = 27;
}

void LightingBuildTables()
{
    constexpr double pi = std::numbers::pi;
    for (int i = 0; i < 256; ++i) {
        LightingSineTable[i] = static_cast<std::uint8_t>((std::sin(i * pi / 255 - pi / 2) + 1) * 0.5 * 255);
        LightingSphericalTable[i] = static_cast<std::uint8_t>(std::sqrt(std::sin(i * pi / 512)) * 255);
        LightingExponentialTable[i]
            = static_cast<std::uint8_t>(std::min(255.0, std::exp(-255.0 / (8 * (i + 5))) * 293.25));
    }
}

int LightingInit(CDibImage* image, CImageDoc* document, bool preview, int previewWidth, int previewHeight)
{
    LightingValues& s = LightingSettings;
    LightingBuildTables();
    s.image = image;
    s.region = PixelRegion {};
    s.x1 = s.y1 = s.x2 = s.y2 = s.width = s.height = 0;
    s.pixelCount = 0;
    s.bytes = 3;
    ImagePlanes planes;
    if (image && GetImagePlanes(image, &planes)) {
        s.width = planes.width;
        s.height = planes.height;
        s.x2 = s.width;
        s.y2 = s.height;
        image->GetSelectionBounds(document, &s.x1, &s.y1, &s.x2, &s.y2);
        PixelRegionInit(&s.region, image, 0, 0, s.width, s.height, false);
        s.pixelCount = static_cast<long long>(s.width) * s.height;
        s.bytes = planes.bytes + (PixelRegionHasAlpha(&s.region) ? 1 : 0);
    }
    s.preview.reset();
    if (preview) {
        s.preview = std::make_unique<CDibImage>();
        if (!s.preview->Create(previewWidth, previewHeight, 24))
            s.preview.reset();
    }
    return 1;
}

void LightingInitBuffers(int width, int height)
{
    LightingValues& s = LightingSettings;
    s.bufferWidth = width;
    s.bufferHeight = height;
    s.xStep = s.width > 0 ? 1.0 / s.width : 0;
    s.yStep = s.height > 0 ? 1.0 / s.height : 0;
    const std::size_t n = static_cast<std::size_t>(std::max(0, width));
    for (auto& row : s.vectorRows)
        row.assign(n, Vector3 {});
    for (auto& row : s.wideRows)
        row.assign(2 * n + 1, Vector3 {});
    for (auto& row : s.extraRows)
        row.assign(n, Vector3 {});
    s.bumpColumns.assign(n, 0);
}

Vector3 LightingImageToUnitReal(double x, double y)
{
    const double w = LightingSettings.width, h = LightingSettings.height;
    if (w < h)
        return { x / h + (1 - w / h) / 2, y / h, 0 };
    return { x / w, (1 - h / w) / 2 + y / w, 0 };
}

Vector3 LightingImageToUnit(int x, int y)
{
    return LightingImageToUnitReal(x, y);
}

void LightingUnitToImage(double u, double v, double* x, double* y)
{
    const double w = LightingSettings.width, h = LightingSettings.height;
    if (w < h) {
        *x = (u - (1 - w / h) / 2) * (h - 1);
        *y = v * (h - 1);
    } else {
        *x = u * (w - 1);
        *y = (v - (1 - h / w) / 2) * (w - 1);
    }
}

RgbaColor LightingGetPixel(int x, int y)
{
    const LightingValues& s = LightingSettings;
    // Points of the unit square beyond a non-square image's sides have no pixel under them.
    if (!s.image || x < 0 || y < 0 || x >= s.width || y >= s.height)
        return s.background;
    std::uint8_t p[4] = {};
    PixelRegionGetPixel(&s.region, p, x, y);
    const int colourBytes = PixelRegionHasAlpha(&s.region) ? s.bytes - 1 : s.bytes;
    RgbaColor c {};
    if (colourBytes >= 3)
        c = { p[2] / 255.0, p[1] / 255.0, p[0] / 255.0, 1.0 };
    else
        c = { p[0] / 255.0, p[0] / 255.0, p[0] / 255.0, 1.0 };
    if (s.bytes == 4 && colourBytes == 3)
        c.a = p[3] / 255.0;
    return c;
}

bool LightingInsideSelection(int x, int y)
{
    const LightingValues& s = LightingSettings;
    return s.x1 <= x && x < s.x2 && s.y1 <= y && y < s.y2;
}

RgbaColor LightingGetInterpolatedPixel(double x, double y, int* inside)
{
    const int nearestX = static_cast<int>(std::floor(x + 0.5));
    const int nearestY = static_cast<int>(std::floor(y + 0.5));
    if (!LightingInsideSelection(nearestX, nearestY)) {
        *inside = 0;
        return LightingSettings.background;
    }
    *inside = 1;
    // The four pixels around the point: the blend weighs them by the point's fractional part,
    // so they must start at its whole part. Starting at the nearest pixel instead would shift
    // every point past a half by a whole pixel.
    const int x0 = static_cast<int>(std::floor(x));
    const int y0 = static_cast<int>(std::floor(y));
    if (!LightingInsideSelection(x0, y0) || !LightingInsideSelection(x0 + 1, y0 + 1))
        return LightingGetPixel(nearestX, nearestY);
    const RgbaColor corners[4] = { LightingGetPixel(x0, y0), LightingGetPixel(x0 + 1, y0),
        LightingGetPixel(x0, y0 + 1), LightingGetPixel(x0 + 1, y0 + 1) };
    return BilinearRgba(x, y, corners);
}

namespace {

const Vector3& Light()
{
    const LightingValues& s = LightingSettings;
    return s.lightType == kLightPoint ? s.lightPosition : s.lightDirection;
}

bool BumpHidesColumn(double x)
{
    const LightingValues& s = LightingSettings;
    if (!s.bump)
        return false;
    const long long column = static_cast<long long>(std::floor(x + 0.5));
    return column >= 0 && column < static_cast<long long>(s.bumpColumns.size()) && s.bumpColumns[column] == 0;
}

// The colour under the point, nearest or interpolated, lit; transparent black where the bump buffer
// hides the column.
RgbaColor ShadePoint(const Vector3& point, bool interpolated)
{
    const LightingValues& s = LightingSettings;
    double x = 0, y = 0;
    LightingUnitToImage(point.x, point.y, &x, &y);
    if (BumpHidesColumn(x))
        return { 0, 0, 0, 0 };
    int inside = 0;
    const RgbaColor colour = interpolated
        ? LightingGetInterpolatedPixel(x, y, &inside)
        : LightingGetPixel(static_cast<int>(std::floor(x + 0.5)), static_cast<int>(std::floor(y + 0.5)));
    return PhongShade(point, s.viewpoint, s.normal, Light(), colour, s.lightColor, s.lightType);
}

} // namespace

RgbaColor LightingShade(const Vector3& point)
{
    return ShadePoint(point, false);
}

RgbaColor LightingShadeInterpolated(const Vector3& point)
{
    return ShadePoint(point, true);
}

RgbaColor PhongShade(const Vector3& position, const Vector3& viewpoint, const Vector3& normal, const Vector3& light,
    const RgbaColor& color, const RgbaColor& lightColor, int lightType)
{
    const LightingValues& s = LightingSettings;
    RgbaColor result = color;
    result.r *= s.ambient;
    result.g *= s.ambient;
    result.b *= s.ambient;
    Vector3 l = light;
    if (lightType == kLightPoint)
        Vector3Subtract(&l, &light, &position);
    Vector3Normalize(&l);
    const double nl = 2 * Vector3Dot(&normal, &l);
    if (nl >= 0) {
        Vector3 v;
        Vector3Subtract(&v, &viewpoint, &position);
        Vector3Normalize(&v);
        Vector3 r = normal;
        Vector3Scale(&r, nl);
        Vector3Subtract(&r, &r, &l);
        const double h = std::pow(Vector3Dot(&r, &v), s.highlight);
        const double d = s.diffuseReflectivity * nl;
        const double sp = s.specularReflectivity * h;
        RgbaColor m { (color.r * d + lightColor.r * sp) * s.diffuseIntensity,
            (color.g * d + lightColor.g * sp) * s.diffuseIntensity,
            (color.b * d + lightColor.b * sp) * s.diffuseIntensity, 0 };
        RgbaClamp(&m);
        RgbAdd(&result, &m);
    }
    RgbaClamp(&result);
    return result;
}

} // namespace engine

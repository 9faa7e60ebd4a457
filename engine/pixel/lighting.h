// Lighting: shades an image as a lit surface with the Phong model, in a unit square that keeps the
// image's aspect.
#pragma once

#include "engine/pixel/geometry.h"
#include "engine/pixel/regions.h"

#include <cstdint>
#include <memory>
#include <vector>

namespace engine {

class CDibImage;
class CImageDoc;

enum LightType : std::int32_t {
    kLightPoint = 0,
    kLightDirectional = 1,
};

// The process-wide settings and the state of the image being lit. The dialog writes the settings;
// LightingInit and LightingInitBuffers fill the rest.
struct LightingValues {
    double ambient = 0;
    double diffuseIntensity = 0;
    double diffuseReflectivity = 0;
    double specularReflectivity = 0;
    double highlight = 0;
    std::int32_t lightType = kLightPoint;
    Vector3 lightPosition {};
    Vector3 lightDirection {};
    RgbaColor lightColor {};
    Vector3 viewpoint {};
    Vector3 normal {};
    std::int32_t bump = 0;
    RgbaColor background {};

    CDibImage* image = nullptr;
    PixelRegion region {};
    int x1 = 0, y1 = 0, x2 = 0, y2 = 0; // selection rectangle, right and bottom exclusive
    int width = 0;
    int height = 0;
    long long pixelCount = 0;
    int bytes = 0; // 3, or 4 with alpha
    std::unique_ptr<CDibImage> preview;

    // Set by LightingInitBuffers.
    int bufferWidth = 0;
    int bufferHeight = 0;
    double xStep = 0;
    double yStep = 0;
    std::vector<Vector3> vectorRows[3];
    std::vector<Vector3> wideRows[2]; // 2 x width + 1 each
    std::vector<Vector3> extraRows[3];
    std::vector<std::uint8_t> bumpColumns;
};
extern LightingValues LightingSettings;

// The height curves, 256 entries each.
extern std::uint8_t LightingSineTable[256];
extern std::uint8_t LightingSphericalTable[256];
extern std::uint8_t LightingExponentialTable[256];

// The values the Lighting dialog opens with; the light's colour comes from the caller (the profile).
void LightingSetDialogDefaults(const RgbaColor& lightColor);

// Takes the image and its selection rectangle in the document (the whole image without one) for the
// functions below; with preview set, also makes a 24-bit preview image of the given size. Returns 1.
int LightingInit(CDibImage* image, CImageDoc* document, bool preview, int previewWidth, int previewHeight);
void LightingInitBuffers(int width, int height);
void LightingBuildTables();

Vector3 LightingImageToUnit(int x, int y);
Vector3 LightingImageToUnitReal(double x, double y);
void LightingUnitToImage(double u, double v, double* x, double* y);

// Colour of pixel (x, y), components 0..1; the background colour outside the image.
RgbaColor LightingGetPixel(int x, int y);
bool LightingInsideSelection(int x, int y);
RgbaColor LightingGetInterpolatedPixel(double x, double y, int* inside);

RgbaColor LightingShade(const Vector3& point);
RgbaColor LightingShadeInterpolated(const Vector3& point);
RgbaColor PhongShade(const Vector3& position, const Vector3& viewpoint, const Vector3& normal, const Vector3& light,
    const RgbaColor& color, const RgbaColor& lightColor, int lightType);

} // namespace engine

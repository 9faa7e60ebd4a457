// Web Tile, the lens-flare click and Lighting on the active image of a document.
#include "engine/document/EffectCommands.h"

#include "engine/core/DibImage.h"
#include "engine/core/ProfileValues.h"
#include "engine/document/CImageDoc.h"
#include "engine/document/ServiceWindows.h"
#include "engine/pixel/lens_flare.h"
#include "engine/pixel/lighting.h"
#include "engine/pixel/regions.h"
#include "engine/pixel/web_tile.h"
#include "engine/res/resource.h"
#include "platform/profile.h"
#include "platform/waitcursor.h"

#include <algorithm>
#include <cstdint>
#include <vector>

namespace engine {

namespace {

constexpr const char* kLightingSection = "lighting";
constexpr const char* kLightingColorKey = "color";

// The active image once a text layer in the way has become pixels; null when the user kept the
// text layer or nothing is active.
CDibImage* rasterImage(CImageDoc& document)
{
    document.SetViewMode(kViewEdit);
    if (!document.GetActiveImage() || !document.EnsureRasterLayer(true))
        return nullptr;
    return document.GetActiveImage();
}

std::uint8_t toByte(double v)
{
    return static_cast<std::uint8_t>(std::clamp(v, 0.0, 1.0) * 255.0);
}

// Every pixel of the image shaded with the current lighting values. A pixel's colour is blended
// from the pixels around its point, the row above included, so all rows are lit before any is
// written back: reading a row already lit would light it twice.
void renderLighting(CDibImage* image)
{
    LightingValues& s = LightingSettings;
    if (s.width <= 0 || s.height <= 0)
        return;
    // The whole image is lit, selection or not: a point outside the selection's rectangle reads
    // its own pixels, not the empty background that would black it out.
    s.x1 = 0, s.y1 = 0, s.x2 = s.width, s.y2 = s.height;
    LightingInitBuffers(s.width, s.height);
    PixelRegion region;
    PixelRegionInit(&region, image, 0, 0, s.width, s.height, true);
    const bool alpha = PixelRegionHasAlpha(&region);
    const int colourBytes = alpha ? s.bytes - 1 : s.bytes;
    const std::size_t rowBytes = static_cast<std::size_t>(s.width) * s.bytes;
    std::vector<std::uint8_t> lit(rowBytes * static_cast<std::size_t>(s.height));
    for (int y = 0; y < s.height; ++y) {
        std::uint8_t* p = lit.data() + rowBytes * static_cast<std::size_t>(y);
        for (int x = 0; x < s.width; ++x, p += s.bytes) {
            const RgbaColor c = LightingShadeInterpolated(LightingImageToUnit(x, y));
            if (colourBytes >= 3) {
                p[0] = toByte(c.b), p[1] = toByte(c.g), p[2] = toByte(c.r);
            } else {
                std::fill(p, p + colourBytes, toByte(c.r));
            }
            if (alpha)
                p[colourBytes] = toByte(c.a);
        }
    }
    for (int y = 0; y < s.height; ++y)
        PixelRegionSetRow(&region, 0, y, s.width, lit.data() + rowBytes * static_cast<std::size_t>(y));
    image->InvalidateArea(0, 0, s.width, s.height);
}

} // namespace

void OnWebTile(CImageDoc& document)
{
    if (CDibImage* image = rasterImage(document)) {
        const platform::WaitCursor wait;
        MakeWebTile(image, &document);
    }
}

bool OnUpdateWebTile(const CImageDoc& document)
{
    if (document.viewMode == kViewImageMap)
        return false;
    return document.viewMode != kViewEdit
        || (!document.activeChannel && !document.floatingLayer && document.activeLayer);
}

void LensFlareAt(CImageDoc& document, int x, int y)
{
    CDibImage* image = rasterImage(document);
    if (!image)
        return;
    image->PushUndo(res::IDS_UNDO_FLARE, true, platform::RECT {});
    LensFlare(image, &document, x, y);
}

void OnLighting(CImageDoc& document)
{
    CDibImage* image = rasterImage(document);
    if (!image)
        return;
    const platform::COLORREF colour = ReadProfileColor(kLightingSection, kLightingColorKey, platform::RGB(255, 255, 255));
    LightingSetDialogDefaults(
        { platform::GetRValue(colour) / 255.0, platform::GetGValue(colour) / 255.0, platform::GetBValue(colour) / 255.0, 1.0 });
    LightingInit(image, &document, false, 0, 0);
    ServiceWindows* windows = GetServiceWindows();
    if (!windows || !windows->RunLightingDialog(document, *image))
        return;
    const platform::WaitCursor wait;
    image->PushUndo(res::IDS_UNDO_LIGHTING, true, platform::RECT {});
    renderLighting(image);
    const RgbaColor& light = LightingSettings.lightColor;
    platform::WriteProfileInt(kLightingSection, kLightingColorKey,
        static_cast<int>(platform::RGB(toByte(light.r), toByte(light.g), toByte(light.b))));
}

} // namespace engine

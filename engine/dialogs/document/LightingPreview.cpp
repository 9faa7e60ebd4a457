// The Lighting dialog's preview geometry, its lit pixels and the light's handle.
#include "engine/dialogs/document/LightingPreview.h"

#include "engine/core/DibImage.h"
#include "engine/pixel/lighting.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <vector>

namespace engine {

namespace {

// Fits the image into the preview box, shades it there and places the light's handle over it, all
// from the shared LightingSettings. LightingPreviewRect gives the one image rectangle that
// rendering, handle placement and dragging work from, so the three agree on where the image sits.
// Shading turns each preview pixel into image units and then into lighting space, while the handle
// goes through the screen projection and a drag through its inverse. Pixel positions are rounded
// here with halves going up, for negative values too: -2.5 becomes -2.
int roundHalfUp(double v)
{
    return static_cast<int>(std::floor(v + 0.5));
}

// The screen mapping looks at the plane from the other side: the viewpoint's height negated.
Vector3 mirroredViewpoint()
{
    // The height is negated on a copy, so the viewpoint in the settings stays as it was.
    Vector3 v = LightingSettings.viewpoint;
    v.z = -v.z;
    return v;
}

} // namespace

void ProjectToScreen(int ox, int oy, int pw, int ph, double* x, double* y, const Vector3& viewpoint, const Vector3& point)
{
    Vector3dTo2d(ox, oy, pw, ph, x, y, &viewpoint, &point);
}

void UnprojectFromScreen(int ox, int oy, int pw, int ph, int x, int y, const Vector3& viewpoint, Vector3* point)
{
    Vector2dTo3d(ox, oy, pw, ph, x, y, &viewpoint, point);
}

Vector3 LightingPreviewToSpace(double x, double y)
{
    return LightingImageToUnitReal(x, y);
}

RgbaColor LightingShadePreviewPixel(const Vector3& position)
{
    return LightingShade(position);
}

LightingImageRect LightingPreviewRect(int previewWidth, int previewHeight, int imageWidth, int imageHeight)
{
    // An image without area gets an empty rectangle, which also keeps the divisions below from
    // dividing by zero.
    if (imageWidth <= 0 || imageHeight <= 0)
        return {};
    double pw = 0, ph = 0;
    // A 400 x 300 image in a 200 x 200 preview gets pw = 160 and ph = 160 / 400 * 300 = 120,
    // placed at (20, 40).
    if (imageWidth >= imageHeight) {
        pw = previewWidth - 40.0;
        ph = pw / imageWidth * imageHeight;
    } else {
        ph = previewHeight - 40.0;
        pw = ph / imageHeight * imageWidth;
    }
    const double ox = (previewWidth - pw) / 2, oy = (previewHeight - ph) / 2;
    // A preview under 40 pixels makes the sizes negative; they are held at 0, so callers see an
    // empty image rather than a negative extent.
    return { roundHalfUp(ox), roundHalfUp(oy), std::max(0, roundHalfUp(pw)), std::max(0, roundHalfUp(ph)) };
}

bool LightingRenderPreview()
{
    const LightingValues& s = LightingSettings;
    CDibImage* preview = s.preview.get();
    if (!preview || preview->width <= 0 || preview->height <= 0)
        return false;
    const int previewWidth = preview->width, previewHeight = preview->height;
    const LightingImageRect r = LightingPreviewRect(previewWidth, previewHeight, s.width, s.height);
    // The image coordinate of each column and row is worked out once, before the pixel loop. With
    // 160 columns for an image 400 wide, column 80 samples x = 200. An empty rectangle skips both
    // loops, and with them the division by its size.
    std::vector<double> columns(static_cast<std::size_t>(r.width)), rows(static_cast<std::size_t>(r.height));
    for (int i = 0; i < r.width; ++i)
        columns[static_cast<std::size_t>(i)] = static_cast<double>(i) / r.width * s.width;
    for (int j = 0; j < r.height; ++j)
        rows[static_cast<std::size_t>(j)] = static_cast<double>(j) / r.height * s.height;
    // The buffers take the image's size, not the preview's, because the samples are in image
    // units.
    LightingInitBuffers(s.width, s.height);
    for (int y = 0; y < previewHeight; ++y) {
        const bool inRows = y >= r.top && y < r.top + r.height;
        for (int x = 0; x < previewWidth; ++x) {
            std::uint8_t* p = preview->GetPixelAddress(x, y);
            if (!p)
                return false;
            if (!inRows || x < r.left || x >= r.left + r.width) {
                p[0] = p[1] = p[2] = 200;
                continue;
            }
            RgbaColor c = LightingShadePreviewPixel(LightingPreviewToSpace(
                columns[static_cast<std::size_t>(x - r.left)], rows[static_cast<std::size_t>(y - r.top)]));
            if (c.a < 1.0) {
                // The squares are counted from the preview's corner, not the image's: (0, 0) gets
                // 0.4 and (16, 0) gets 0.6.
                const double grey = ((y % 32 < 16) != (x % 32 < 16)) ? 0.6 : 0.4;
                const RgbaColor cell { grey, grey, grey, 1.0 };
                // A partly transparent colour is blended with the opaque square behind it; a fully
                // transparent one is simply replaced by the square.
                if (c.a > 0)
                    RgbaComposite(&c, &cell, kCompositeBehind);
                else
                    c = cell;
            }
            // The preview stores blue first, so red goes to the third byte.
            RgbGetBytes(&c, &p[2], &p[1], &p[0]);
        }
    }
    return true;
}

LightingHandle LightingHandleAt(int previewWidth, int previewHeight)
{
    const LightingValues& s = LightingSettings;
    const LightingImageRect r = LightingPreviewRect(previewWidth, previewHeight, s.width, s.height);
    const Vector3 viewpoint = mirroredViewpoint();
    LightingHandle h;
    h.centreX = r.left + r.width / 2;
    h.centreY = r.top + r.height / 2;
    int left = 0, top = 0, width = 8, height = 8;
    if (s.lightType == kLightPoint) {
        double x = 0, y = 0;
        ProjectToScreen(r.left, r.top, r.width, r.height, &x, &y, viewpoint, s.lightPosition);
        h.x = roundHalfUp(x), h.y = roundHalfUp(y);
        // The 8 x 8 box has the handle at its middle.
        left = h.x - 4, top = h.y - 4;
    } else {
        double cx = 0, cy = 0;
        ProjectToScreen(r.left, r.top, r.width, r.height, &cx, &cy, viewpoint, Vector3 { 0.5, 0.5, 0 });
        // The sun has no position, so its handle stands off the projected image centre by its
        // direction times a quarter of the preview's height: with a height of 200, a direction x
        // of 0.6 puts it 30 pixels to the right.
        const int q = previewHeight / 4;
        const double dx = q * s.lightDirection.x, dy = q * s.lightDirection.y;
        h.x = static_cast<int>(cx + dx), h.y = static_cast<int>(cy + dy);
        // The box spans the handle and the image's centre with 4 pixels to spare on each side, so
        // an offset of 30 makes it 38 wide.
        left = std::min(h.x, h.centreX) - 4, top = std::min(h.y, h.centreY) - 4;
        width = static_cast<int>(std::abs(dx)) + 8, height = static_cast<int>(std::abs(dy)) + 8;
        h.circle = h.x - 4 >= 0 && h.y - 4 >= 0 && h.x + 4 <= previewWidth && h.y + 4 <= previewHeight;
        h.line = h.x >= 0 && h.y >= 0 && h.centreX >= 0 && h.centreY >= 0 && h.centreX < previewWidth
            && h.centreY < previewHeight;
    }
    // A box starting outside the preview is not drawn; one running past its far edges is cut.
    if (left < 0 || top < 0 || left >= previewWidth || top >= previewHeight)
        return h;
    // Only the box is cut; the handle's own position stays, and LightingHandleHit measures from it
    // even when nothing is shown.
    width = std::min(width, previewWidth - left);
    height = std::min(height, previewHeight - top);
    h.shown = width > 0 && height > 0;
    h.boxLeft = left, h.boxTop = top, h.boxWidth = width, h.boxHeight = height;
    return h;
}

bool LightingHandleHit(int previewWidth, int previewHeight, int x, int y)
{
    const int type = LightingSettings.lightType;
    if (type != kLightPoint && type != kLightDirectional)
        return false;
    const LightingHandle h = LightingHandleAt(previewWidth, previewHeight);
    // The rounded distance must be below 8, so a press grabs the handle from less than 7.5 pixels
    // away.
    return roundHalfUp(std::hypot(x - h.x, y - h.y)) < 8;
}

void LightingMoveLight(int previewWidth, int previewHeight, int x, int y)
{
    LightingValues& s = LightingSettings;
    const LightingImageRect r = LightingPreviewRect(previewWidth, previewHeight, s.width, s.height);
    Vector3* light = s.lightType == kLightPoint ? &s.lightPosition : &s.lightDirection;
    // This needs the same rectangle and mirrored viewpoint as LightingHandleAt, or a dragged point
    // light would be drawn away from the mouse.
    UnprojectFromScreen(r.left, r.top, r.width, r.height, x, y, mirroredViewpoint(), light);
}

} // namespace engine

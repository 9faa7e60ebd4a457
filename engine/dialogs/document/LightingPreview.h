// The Lighting dialog's preview: where the image sits in the preview box, the lit preview
// pixels, and the light's handle with the screen mapping it is dragged through.
#pragma once

#include "engine/pixel/geometry.h"

namespace engine {

class CDibImage;

// The screen position of a point seen from the viewpoint on the plane z = 0, mapped into the
// rectangle (ox, oy, pw, ph).
void ProjectToScreen(int ox, int oy, int pw, int ph, double* x, double* y, const Vector3& viewpoint, const Vector3& point);
// The inverse for the point's x and y at its own height; z stays.
void UnprojectFromScreen(int ox, int oy, int pw, int ph, int x, int y, const Vector3& viewpoint, Vector3* point);

// The lighting position of a preview sample given in image units, and its lit colour; the same
// maths the Lighting command renders the image with.
Vector3 LightingPreviewToSpace(double x, double y);
RgbaColor LightingShadePreviewPixel(const Vector3& position);

// The image's place in a preview of the size: its longer side fills the preview less 40
// pixels, its proportions kept, centred.
struct LightingImageRect {
    int left = 0;
    int top = 0;
    int width = 0;
    int height = 0;
};
LightingImageRect LightingPreviewRect(int previewWidth, int previewHeight, int imageWidth, int imageHeight);

// Lights the lighting settings' image into its 24-bit preview image: grey around the image,
// transparent parts over a 16-pixel checkerboard. False without a preview image.
bool LightingRenderPreview();

// The light's handle in preview coordinates and the box it is drawn in.
struct LightingHandle {
    int x = 0;
    int y = 0;
    // The box, already shortened to the preview; shown is false when nothing is drawn.
    bool shown = false;
    int boxLeft = 0;
    int boxTop = 0;
    int boxWidth = 0;
    int boxHeight = 0;
    // The sun: its circle when it lies wholly inside the preview, and its line to the image's
    // centre when the handle is not left of or above the preview and the centre inside it.
    bool circle = false;
    bool line = false;
    int centreX = 0;
    int centreY = 0;
};
LightingHandle LightingHandleAt(int previewWidth, int previewHeight);
// True when a press at (x, y) in preview coordinates grabs the handle.
bool LightingHandleHit(int previewWidth, int previewHeight, int x, int y);
// The light (point: its position, sun: its direction) follows the mouse at (x, y); z stays.
void LightingMoveLight(int previewWidth, int previewHeight, int x, int y);

} // namespace engine

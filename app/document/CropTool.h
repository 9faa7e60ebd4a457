// The crop tool: a rectangle drawn, moved and resized over the editor view, held to the chosen
// print proportion, and the crop of the picture to it.
#pragma once

#include "app/document/DarkroomTools.h"
#include "app/document/DrawCore.h"
#include "platform/gdi.h"

#include <functional>

namespace app {

class CDibImage;
class CImageDoc;

// What the current drag does.
constexpr int kCropNewRectangle = 0;
constexpr int kCropMove = 1;
constexpr int kCropResizeTopLeft = 2;
constexpr int kCropResizeBottomRight = 3;
constexpr int kCropOnRelease = 4;

// Crop types (profile "crop"/"type"): the print proportion the rectangle keeps.
constexpr int kCropType35x5 = 0;
constexpr int kCropType4x6 = 1;
constexpr int kCropType5x7 = 2;
constexpr int kCropType8x10 = 3;
constexpr int kCropTypeFree = 4;
constexpr int kCropTypeImageAspect = 5;

struct CropState {
    DrawCore* outline = nullptr;
    int pressX = 0, pressY = 0; // image point of the press, moved along during a move or resize
    int lastX = 0, lastY = 0; // image point of the last motion handled
    int screenX1 = 0, screenY1 = 0, screenX2 = 0, screenY2 = 0; // view client coordinates
    int handleWidth = 0, handleHeight = 0; // view pixels
    int x1 = 0, y1 = 0, x2 = 0, y2 = 0; // image pixels, in order after every step
    int function = kCropNewRectangle;
    double imageProportion = 0; // width / height of the picture when the rectangle started
};

// The crop window: it carries out the crop of the tool it is given and hides when the tool stops.
class CropWindow {
public:
    // Set while the tool holds a rectangle; the Crop button is enabled exactly then.
    virtual void SetCropTool(ToolRecord* tool) = 0;
    virtual void HideCropWindow() = 0;

protected:
    ~CropWindow() = default;
};

// How the first crop tool makes the crop window (the window code installs it); without one
// there is no window.
void SetCropWindowFactory(std::function<CropWindow*()> factory);

CropState* CropStateOf(ToolRecord* tool);

// The crop tool (type 4) and its callbacks.
ToolRecord* CropToolNew();
void CropToolFree(ToolRecord* tool);
void CropPress(ToolRecord* tool, const ToolEvent* event, ToolView* view);
void CropMotion(ToolRecord* tool, const ToolEvent* event, ToolView* view);
void CropRelease(ToolRecord* tool, const ToolEvent* event, ToolView* view);
void CropArrowKeys(ToolRecord* tool, const ToolEvent* event, ToolView* view);
// 0 pause, 1 resume, 2 halt.
void CropControl(ToolRecord* tool, int action);
// Draws (or, drawn again, removes) the rectangle's guide lines and corner handles.
void CropDraw(void* tool);
// Takes the outline off, gives up the window and the view (whose mode goes back to none).
void CropToolStop(ToolRecord* tool);
// The active crop tool's rectangle follows the crop type just chosen.
void CropFollowProportion();
// The crop window's Crop button: refuses an empty rectangle with "No zero width or height",
// else crops the view's document and stops the tool.
void CropExecute(ToolRecord* tool);

// The height follows the width in the proportion of the crop type from the profile: a rectangle
// narrower than tall stays upright, any other one lies on its side. Where that height would reach
// below a picture of the given height, the width gives way instead, in the same proportion.
void CropApplyProportion(int& x1, int& y1, int& x2, int& y2, double imageProportion, int imageHeight);
// The picture cut to the rectangle (right and bottom exclusive) as one undo step "Resize".
void CropImage(CImageDoc* document, int x1, int y1, int x2, int y2);
// The picture becomes width by height with the old one placed at the offset; what the old one
// does not cover is the fill colour, or transparent black when the picture has alpha or alpha
// is asked for. One undo step "Resize".
void ResizeCanvas(CImageDoc* document, CDibImage* image, int width, int height, int offsetX, int offsetY,
    platform::COLORREF fill, int alpha);

} // namespace app

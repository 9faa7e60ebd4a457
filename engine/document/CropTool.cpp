// The crop tool: the rectangle follows the pointer inside the image (or the active layer), its
// corner handles resize it, the arrow keys move or resize it, and a click inside crops.
#include "engine/document/CropTool.h"

#include "engine/core/ProfileValues.h"
#include "engine/document/ToolViewServices.h"
#include "engine/pixel/paths.h"
#include "engine/pixel/paint_core.h"

#include <algorithm>
#include <cmath>

namespace engine {

namespace {

// Asked for the panel when a new rectangle is started and none is bound. While it is null the tool
// works without a panel.
CropPanel* (*g_panelSource)() = nullptr;
CropPanel* g_panel = nullptr; // bound to the tool

void resetNothing()
{
}

// Read again at each press, arrow key and apply, so a switch changed in the meantime counts. The
// value and its default are set together.
void readLayerOnly()
{
    CropOptions& options = TheCropOptions();
    options.layerOnly = options.layerOnlyDefault
        = static_cast<std::uint8_t>(ReadProfileSwitch("crop", "layer only", 0));
}

CImageDoc* documentOf(CImageObjectView* view)
{
    return GetPathServices().ViewDocument(view);
}

// Where the rectangle may go: the active layer with "layer only", else the canvas.
RECT cropBounds(CImageObjectView* view)
{
    const CImageDoc* doc = documentOf(view);
    if (!doc)
        return RECT {};
    if (TheCropOptions().layerOnly && doc->activeLayer)
        return doc->activeLayer->GetRect();
    return RECT { 0, 0, doc->canvasWidth, doc->canvasHeight };
}

// With enlarging allowed the value passes unchanged. Otherwise it is held in range: 120 in 0 to
// 100 gives 100.
int limitTo(int value, int low, int high)
{
    return TheCropOptions().allowEnlarge ? value : std::max(low, std::min(value, high));
}

void canvasPoint(CImageObjectView* view, const ToolEvent* event, int* x, int* y)
{
    ClientToCanvasPixel(view, event->x, event->y, x, y);
}

// Drawing and hit testing use the client corners, so this must run after every change to the
// canvas corners or to the view. Handles are 10 pixels at most and shrink with the rectangle: one
// 6 pixels wide gets handles 6 wide.
void computeClientCorners(CropTool* c, CImageObjectView* view)
{
    PaintCoreServices& services = GetPaintCoreServices();
    services.CanvasToClient(view, c->x1, c->y1, &c->clientX1, &c->clientY1);
    services.CanvasToClient(view, c->x2, c->y2, &c->clientX2, &c->clientY2);
    c->handleWidth = std::min(c->clientX2 - c->clientX1, 10);
    c->handleHeight = std::min(c->clientY2 - c->clientY1, 10);
}

void normalise(CropTool* c)
{
    if (c->x1 > c->x2)
        std::swap(c->x1, c->x2);
    if (c->y1 > c->y2)
        std::swap(c->y1, c->y2);
}

void cropDraw(DrawCore* core, ToolRecord* tool)
{
    const CropTool* c = CropToolOf(tool);
    if (!c)
        return;
    if (OutlineCanvas* canvas = core->canvas) {
        const CImageDoc* doc = documentOf(core->view);
        const int width = doc ? doc->canvasWidth : 0, height = doc ? doc->canvasHeight : 0;
        const int x1 = c->clientX1, y1 = c->clientY1, x2 = c->clientX2, y2 = c->clientY2;
        const int hw = c->handleWidth, hh = c->handleHeight;
        canvas->Line(x1, y1, width, y1);
        canvas->Line(x1, y1, x1, height);
        canvas->Line(x2, y2, 0, y2);
        canvas->Line(x2, y2, x2, 0);
        canvas->FillRect(x1, y1, x1 + hw, y1 + hh);
        canvas->FillRect(x2 - hw, y2 - hh, x2, y2);
        canvas->FillRect(x2 - hw, y1, x2, y1 + hh);
        canvas->FillRect(x1, y2 - hh, x1 + hw, y2);
    }
    // The panel gets canvas pixels, not client ones. As this happens at each draw, its numbers
    // follow a drag without further calls.
    if (g_panel)
        g_panel->SetCropRect(c->x1, c->y1, c->x2 - c->x1, c->y2 - c->y1);
}

void bindPanel(ToolRecord* tool, CImageObjectView* view)
{
    g_panel = g_panelSource ? g_panelSource() : nullptr;
    if (!g_panel)
        return;
    g_panel->SetTool(tool);
    g_panel->SetFromImage(documentOf(view));
}

// Ends the rectangle: the outline goes, the panel shows the image again and the tool rests.
void releaseBinding(ToolRecord* tool)
{
    if (CropTool* c = CropToolOf(tool))
        DrawCoreStop(c->core, tool);
    if (g_panel) {
        g_panel->SetTool(nullptr);
        g_panel->SetFromImage(documentOf(tool->view));
        g_panel = nullptr;
    }
    // Cleared last, because stopping the outline and resetting the panel above still need the
    // tool's state and view.
    tool->state = kToolInactive;
    tool->view = nullptr;
    tool->drawable = nullptr;
}

// Takes a shown rectangle off while the panel's values change it, and puts it back after.
class ShownWhileChanging {
public:
    // Whether the rectangle is shown is decided once, so the resume in the destructor always
    // matches the pause made here.
    explicit ShownWhileChanging(ToolRecord* tool)
        : tool_(tool)
        , shown_(tool->state != kToolInactive && CropToolOf(tool))
    {
        if (shown_)
            DrawCorePause(CropToolOf(tool_)->core, tool_);
    }
    ~ShownWhileChanging()
    {
        if (shown_)
            DrawCoreResume(CropToolOf(tool_)->core, tool_);
    }
    ShownWhileChanging(const ShownWhileChanging&) = delete;
    ShownWhileChanging& operator=(const ShownWhileChanging&) = delete;

private:
    ToolRecord* tool_;
    bool shown_;
};

// The handles are tested before the inside, so a press on a corner resizes and does not crop. The
// other two corners move the rectangle. Where handles overlap the first match wins: on a 6 by 6
// rectangle every point belongs to the top left one. A point outside starts a new rectangle.
int functionAt(const CropTool* c, int cx, int cy)
{
    const int x1 = c->clientX1, y1 = c->clientY1, x2 = c->clientX2, y2 = c->clientY2;
    const int hw = c->handleWidth, hh = c->handleHeight;
    auto inBox = [&](int left, int top, int right, int bottom) {
        return left <= cx && cx <= right && top <= cy && cy <= bottom;
    };
    if (inBox(x1, y1, x1 + hw, y1 + hh))
        return kCropTopLeft;
    if (inBox(x2 - hw, y2 - hh, x2, y2))
        return kCropBottomRight;
    if (inBox(x1, y2 - hh, x1 + hw, y2) || inBox(x2 - hw, y1, x2, y1 + hh))
        return kCropMove;
    if (x1 < cx && cx < x2 && y1 < cy && cy < y2)
        return kCropApply;
    return kCropCreate;
}

void cropPress(ToolRecord* tool, ToolEvent* event, CImageObjectView* view)
{
    CropTool* c = CropToolOf(tool);
    if (!c)
        return;
    readLayerOnly();
    // A rectangle shown in another view does not count, so a press in this view starts a new one.
    const bool shown = tool->state != kToolInactive && tool->view == view;
    c->function = shown ? functionAt(c, event->x, event->y) : kCropCreate;
    int x = 0, y = 0;
    canvasPoint(view, event, &x, &y);
    if (c->function == kCropCreate) {
        // The old outline is stopped before the view and corners change, since it was drawn with
        // the old ones.
        DrawCoreStop(c->core, tool);
        tool->view = view;
        tool->drawable = GetPaintCoreServices().ActiveImage(view);
        c->x1 = c->x2 = x;
        c->y1 = c->y2 = y;
        computeClientCorners(c, view);
        if (!g_panel)
            bindPanel(tool, view);
        DrawCoreStart(c->core, view, tool);
    }
    // The start point is what the drag is measured from; the last point lets cropMotion skip
    // events that stay on the same canvas pixel.
    c->startX = c->lastX = x;
    c->startY = c->lastY = y;
    GetPaintCoreServices().CaptureMouse(view, true);
    tool->state = kToolActive;
}

void cropMotion(ToolRecord* tool, ToolEvent* event, CImageObjectView* view)
{
    CropTool* c = CropToolOf(tool);
    // After a press inside, movement is ignored, so the release crops exactly the rectangle that
    // was pressed.
    if (!c || tool->state == kToolInactive || c->function == kCropApply)
        return;
    int x = 0, y = 0;
    canvasPoint(view, event, &x, &y);
    if (x == c->lastX && y == c->lastY)
        return;
    // The outline is taken off while the corners still match what is on screen; changing them
    // first would leave the old one behind.
    DrawCorePause(c->core, tool);
    const RECT b = cropBounds(view);
    int incX = x - c->startX, incY = y - c->startY;
    switch (c->function) {
    case kCropCreate:
        // Worked out afresh from the press point each time, so dragging back across it is allowed;
        // normalise then puts the corners in order.
        c->x1 = limitTo(c->startX, b.left, b.right), c->y1 = limitTo(c->startY, b.top, b.bottom);
        c->x2 = limitTo(x, b.left, b.right), c->y2 = limitTo(y, b.top, b.bottom);
        break;
    case kCropMove:
        // The shift is limited, not the corners, so the size is kept. With x from 10 to 60 in
        // bounds of 0 to 100, a drag of 70 is cut to 40 and gives 50 to 100. The start point then
        // moves on, so the next event counts only its own distance.
        incX = limitTo(incX, b.left - c->x1, b.right - c->x2);
        incY = limitTo(incY, b.top - c->y1, b.bottom - c->y2);
        c->x1 += incX, c->x2 += incX, c->y1 += incY, c->y2 += incY;
        c->startX = x, c->startY = y;
        break;
    case kCropTopLeft:
        c->x1 = limitTo(c->x1 + incX, b.left, b.right), c->y1 = limitTo(c->y1 + incY, b.top, b.bottom);
        // Dragged past the opposite corner, the handle pushes that corner along and does not turn
        // the rectangle over: x1 at 80 takes an x2 of 60 to 80.
        c->x2 = std::max(c->x2, c->x1), c->y2 = std::max(c->y2, c->y1);
        c->startX = x, c->startY = y;
        break;
    case kCropBottomRight:
        c->x2 = limitTo(c->x2 + incX, b.left, b.right), c->y2 = limitTo(c->y2 + incY, b.top, b.bottom);
        c->x1 = std::min(c->x1, c->x2), c->y1 = std::min(c->y1, c->y2);
        c->startX = x, c->startY = y;
        break;
    default:
        break;
    }
    normalise(c);
    c->lastX = x, c->lastY = y;
    computeClientCorners(c, view);
    DrawCoreResume(c->core, tool);
}

void cropToRectangle(ToolRecord* tool, CImageObjectView* view)
{
    CropTool* c = CropToolOf(tool);
    if (!c)
        return;
    ToolWillChange(tool, view);
    // The outline goes first: it was drawn over the canvas the crop is about to change.
    DrawCoreStop(c->core, tool);
    const CropOptions& options = TheCropOptions();
    CropImage(documentOf(view), c->x1, c->y1, c->x2, c->y2, options.layerOnly != 0, options.type == 0);
    // Runs after the crop, so the panel is filled from the image as the crop left it.
    releaseBinding(tool);
}

void cropRelease(ToolRecord* tool, ToolEvent*, CImageObjectView* view)
{
    CropTool* c = CropToolOf(tool);
    // The mouse is let go first, whatever the press was for; only a press inside the rectangle
    // goes on to crop.
    GetPaintCoreServices().CaptureMouse(view, false);
    if (!c || c->function != kCropApply)
        return;
    cropToRectangle(tool, view);
}

void cropArrowKeys(ToolRecord* tool, ToolKeyEvent* event, CImageObjectView* view)
{
    CropTool* c = CropToolOf(tool);
    if (!c || tool->state == kToolInactive)
        return;
    // The arrow keys move the rectangle by 1 canvas pixel, or 25 with Shift. With Ctrl they move
    // only the bottom right corner.
    const int step = (event->state & kToolKeyShift) ? 25 : 1;
    int sx = 0, sy = 0;
    switch (event->key) {
    case 37:
        sx = -step;
        break;
    case 38:
        sy = -step;
        break;
    case 39:
        sx = step;
        break;
    case 40:
        sy = step;
        break;
    default:
        // Other keys leave before the pause below, so each pause is matched by a resume.
        return;
    }
    DrawCorePause(c->core, tool);
    readLayerOnly();
    const RECT b = cropBounds(view);
    if (event->state & kToolKeyCtrl) {
        c->x2 = limitTo(c->x2 + sx, b.left, b.right), c->y2 = limitTo(c->y2 + sy, b.top, b.bottom);
        c->x1 = std::min(c->x1, c->x2), c->y1 = std::min(c->y1, c->y2);
    } else {
        const CImageDoc* doc = documentOf(view);
        const int width = doc ? doc->canvasWidth : 0, height = doc ? doc->canvasHeight : 0;
        // Moving is held to the canvas: with x2 at 790 on a canvas 800 wide, a step of 25 is cut
        // to 10 and the size stays the same.
        sx = limitTo(sx, -c->x1, width - c->x2), sy = limitTo(sy, -c->y1, height - c->y2);
        c->x1 += sx, c->x2 += sx, c->y1 += sy, c->y2 += sy;
    }
    computeClientCorners(c, view);
    DrawCoreResume(c->core, tool);
}

void cropControl(ToolRecord* tool, int action, CImageObjectView* view)
{
    CropTool* c = CropToolOf(tool);
    if (!c)
        return;
    switch (action) {
    case kToolPause:
        DrawCorePause(c->core, tool);
        break;
    case kToolResume:
        // The view may have scrolled or zoomed during the pause, so the client corners are worked
        // out again before drawing.
        computeClientCorners(c, view);
        DrawCoreResume(c->core, tool);
        break;
    case kToolHalt:
        releaseBinding(tool);
        break;
    default:
        break;
    }
}

} // namespace

// Set up once, at the first call; all later calls share the same record.
CropOptions& TheCropOptions()
{
    static CropOptions options = [] {
        CropOptions o;
        ToolOptionsInit(&o, "Crop & Resize", resetNothing);
        return o;
    }();
    return options;
}

CropTool* CropToolOf(ToolRecord* tool)
{
    // Another tool's private record is something else.
    return tool && tool->type == kToolCrop ? static_cast<CropTool*>(tool->privateRecord) : nullptr;
}

void SetCropPanelSource(CropPanel* (*source)())
{
    g_panelSource = source;
}

// The rectangle stays unset until the first press, which starts a new one because the tool is not
// yet active.
ToolRecord* CropToolNew()
{
    readLayerOnly();
    ToolRecord* tool = ToolNew(kToolCrop);
    auto* c = new CropTool;
    c->core = DrawCoreNew(cropDraw);
    tool->privateRecord = c;
    tool->flag3 = 0;
    tool->buttonPress = cropPress;
    tool->buttonRelease = cropRelease;
    tool->motion = cropMotion;
    tool->arrowKeys = cropArrowKeys;
    tool->control = cropControl;
    return tool;
}

void CropToolFree(ToolRecord* tool)
{
    CropTool* c = CropToolOf(tool);
    if (!c)
        return;
    if (tool->state != kToolInactive)
        DrawCoreStop(c->core, tool);
    // Must come before the record is deleted, because releaseBinding still reads the crop record
    // through the tool.
    if (g_panel)
        releaseBinding(tool);
    DrawCoreFree(c->core);
    delete c;
    tool->privateRecord = nullptr;
}

void CropToolSetOrigin(int x, int y)
{
    ToolRecord* tool = PanelTool(kToolCrop);
    if (!tool || tool->type != kToolCrop || !tool->privateRecord)
        return;
    CropTool* c = CropToolOf(tool);
    // cropDraw sends these values to the panel, so a panel that hands the same ones back causes no
    // further drawing.
    if (x == c->x1 && y == c->y1)
        return;
    ShownWhileChanging shown(tool);
    // The second corner moves first, while x1 and y1 still hold the old origin. Moving from 10 to
    // 20 takes an x2 of 60 to 70, so the size is kept.
    c->x2 += x - c->x1, c->y2 += y - c->y1;
    c->x1 = x, c->y1 = y;
    computeClientCorners(c, tool->view);
}

void CropToolSetSize(int width, int height)
{
    ToolRecord* tool = PanelTool(kToolCrop);
    if (!tool || tool->type != kToolCrop || !tool->privateRecord)
        return;
    CropTool* c = CropToolOf(tool);
    if (width == c->x2 - c->x1 && height == c->y2 - c->y1)
        return;
    ShownWhileChanging shown(tool);
    // The top left corner stays in place and only the bottom right one moves.
    c->x2 = c->x1 + width, c->y2 = c->y1 + height;
    computeClientCorners(c, tool->view);
}

void CropToolApply(ToolRecord* tool)
{
    if (!tool || tool->type != kToolCrop || !tool->privateRecord || tool->state == kToolInactive || !tool->view)
        return;
    // "Layer only" may have been switched in the panel since the rectangle was drawn; a click
    // inside reads it at its press as well.
    readLayerOnly();
    cropToRectangle(tool, tool->view);
}

void RegisterCropTool()
{
    RegisterToolType(kToolCrop, ToolTableRow { CropToolNew, CropToolFree, nullptr });
}

} // namespace engine

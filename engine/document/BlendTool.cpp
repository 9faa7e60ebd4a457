// The blend tool: press, drag (Ctrl snaps the line to 15-degree steps) and release lay the
// gradient; the line and its end crosses are drawn on the view by inversion meanwhile.
#include "engine/document/BlendTool.h"

#include "engine/core/DibImage.h"
#include "engine/document/CImageDoc.h"
#include "engine/pixel/blend.h"
#include "engine/pixel/paint_core.h"

#include <cmath>

namespace engine {

namespace {

// Turns a mouse drag into a gradient on the tool's drawable. A press fixes the start point and
// starts the draw core, each motion moves the end point, and the release removes the line and
// passes both points to Blend with the current options. The points live in the tool's private
// record in layer coordinates, and the draw core calls back to BlendDrawLine, which maps them to
// the view. Since the line is drawn by inversion, the points may change only while the draw core
// is paused or stopped. The handlers reach the record through this type check and do no gradient
// work when it yields null.
BlendToolRecord* recordOf(ToolRecord* tool)
{
    // Another tool's private record is something else.
    return tool && tool->type == kToolBlend ? static_cast<BlendToolRecord*>(tool->privateRecord) : nullptr;
}

// A layer coordinate as a whole pixel; points far off the layer are held where ints reach.
std::int32_t wholePixel(double value)
{
    // Floor rounds towards the lower pixel on both sides of zero: -0.5 becomes -1, where a plain
    // cast would give 0 and make pixel 0 twice as wide.
    return DabPixel(std::floor(value));
}

void layerPoint(CImageObjectView* view, const ToolEvent* event, std::int32_t* x, std::int32_t* y)
{
    double lx = 0, ly = 0;
    GetPaintCoreServices().ClientToLayer(view, event->x, event->y, &lx, &ly);
    *x = wholePixel(lx);
    *y = wholePixel(ly);
}

void BlendDrawLine(DrawCore* draw, ToolRecord* tool)
{
    const BlendToolRecord* record = recordOf(tool);
    if (!draw->canvas || !record)
        return;
    PaintCoreServices& services = GetPaintCoreServices();
    int sx = 0, sy = 0, ex = 0, ey = 0;
    services.LayerToClient(draw->view, record->startX, record->startY, &sx, &sy);
    services.LayerToClient(draw->view, record->endX, record->endY, &ex, &ey);
    // The arms are added after the mapping to client pixels, so the crosses keep their size at any
    // zoom.
    for (auto [x, y] : { std::pair { sx, sy }, std::pair { ex, ey } }) {
        draw->canvas->Line(x - 7, y, x + 8, y);
        draw->canvas->Line(x, y - 7, x, y + 8);
    }
    draw->canvas->Line(sx, sy, ex, ey);
}

void BlendButtonPress(ToolRecord* tool, ToolEvent* event, CImageObjectView* view)
{
    BlendToolRecord* record = recordOf(tool);
    if (!record)
        return;
    CDibImage* image = tool->drawable;
    CImageDoc* document = image ? image->document : nullptr;
    if (document) {
        // Over a text layer the gradient goes into a new layer above it.
        if (document->ActiveTextLayerInTheWay())
            ToolWillChange(tool, view);
        if (!document->NewLayerOverTextLayer(true))
            return;
        // The active image is fetched again because a new layer may have replaced the one the tool
        // held; the release paints on tool->drawable.
        if (CDibImage* active = document->GetActiveImage())
            tool->drawable = active;
    }
    layerPoint(view, event, &record->startX, &record->startY);
    // Start and end coincide until the first motion, which is how the release recognises a click
    // without a drag. Both must be set before DrawCoreStart, as the drawing callback reads them.
    record->endX = record->startX;
    record->endY = record->startY;
    GetPaintCoreServices().CaptureMouse(view, true);
    tool->view = view;
    tool->state = kToolActive;
    DrawCoreStart(record->drawCore, view, tool);
}

void BlendMotion(ToolRecord* tool, ToolEvent* event, CImageObjectView* view)
{
    BlendToolRecord* record = recordOf(tool);
    if (!record)
        return;
    // The pause comes before the end point changes, so the old line is inverted back at the place
    // where it was drawn; moving the point first would leave its traces on the view.
    DrawCorePause(record->drawCore, tool);
    layerPoint(view, event, &record->endX, &record->endY);
    // Ctrl is read anew at each motion, and the snap works on the offset from the start, so the
    // start point stays fixed. The release takes no position from its own event: the end left here
    // is the one the gradient uses.
    if (event->state & kToolEventCtrl) {
        int dx = record->endX - record->startX, dy = record->endY - record->startY;
        SnapLineTo15Degrees(&dx, &dy);
        record->endX = record->startX + dx;
        record->endY = record->startY + dy;
    }
    DrawCoreResume(record->drawCore, tool);
}

void BlendButtonRelease(ToolRecord* tool, ToolEvent*, CImageObjectView* view)
{
    BlendToolRecord* record = recordOf(tool);
    // The capture is given up before the record is checked, so the mouse is released even when
    // there is no record to work with.
    GetPaintCoreServices().CaptureMouse(view, false);
    if (!record)
        return;
    // The line goes before any pixel changes, because inverting it over a new gradient would not
    // restore the view.
    DrawCoreStop(record->drawCore, tool);
    tool->state = kToolInactive;
    CDibImage* image = tool->drawable;
    // A drag of no length has no direction to lay a gradient along, so nothing is announced or
    // painted.
    if (!image || (record->startX == record->endX && record->startY == record->endY))
        return;
    ToolWillChange(tool, view);
    const BlendOptions& options = BlendOptionsNew();
    Blend(image, image->document, options.blendMode, BlendPaintMode(), options.gradientType, BlendOpacity(),
        options.offset, options.repeat, options.supersample, options.maxDepth, options.threshold, record->startX,
        record->startY, record->endX, record->endY);
}

// Lets other code take the line off the view for a while and put it back, or drop it for good on
// halt. No action here paints: only the release lays a gradient.
void BlendToolControl(ToolRecord* tool, int action, CImageObjectView*)
{
    BlendToolRecord* record = recordOf(tool);
    if (!record)
        return;
    switch (action) {
    case kToolPause:
        DrawCorePause(record->drawCore, tool);
        break;
    case kToolResume:
        DrawCoreResume(record->drawCore, tool);
        break;
    case kToolHalt:
        DrawCoreStop(record->drawCore, tool);
        break;
    default:
        break;
    }
}

void ignoreCursor(ToolRecord*, ToolEvent*, CImageObjectView*)
{
}

} // namespace

ToolRecord* BlendToolNew()
{
    BlendOptionsLoad();
    ToolRecord* tool = ToolNew(kToolBlend);
    auto* record = new BlendToolRecord;
    record->drawCore = DrawCoreNew(BlendDrawLine);
    // The tool owns the record and its draw core from here on; BlendToolFree gives both back.
    tool->privateRecord = record;
    tool->flag1 = 1;
    tool->buttonPress = BlendButtonPress;
    tool->buttonRelease = BlendButtonRelease;
    tool->motion = BlendMotion;
    tool->cursorUpdate = ignoreCursor;
    tool->control = BlendToolControl;
    return tool;
}

void BlendToolInit(CImageObjectView*)
{
    BlendOptionsLoad();
}

void BlendToolFree(ToolRecord* tool)
{
    BlendToolRecord* record = recordOf(tool);
    if (!record)
        return;
    // A tool freed in the middle of a drag still has its line on the view, so the draw core is
    // stopped while it and the record's points still exist.
    if (tool->state == kToolActive)
        DrawCoreStop(record->drawCore, tool);
    DrawCoreFree(record->drawCore);
    BlendShapeburstFree();
    delete record;
    // With the pointer cleared, recordOf yields null, so a second free or a late callback returns
    // early instead of using the deleted record.
    tool->privateRecord = nullptr;
}

void RegisterBlendTool()
{
    RegisterToolType(kToolBlend, ToolTableRow { BlendToolNew, BlendToolFree, BlendToolInit });
}

} // namespace engine

// The curves record between the dialog, the view and the layer: graph and tool events change the
// curves, the dialog is asked to redraw, and the layer previews the table of all five curves.
#include "engine/document/CurvesTool.h"

#include "engine/core/DibImage.h"
#include "engine/document/CImageDoc.h"
#include "engine/pixel/paint_core.h"
#include "engine/res/resource.h"

#include <cmath>
#include <memory>

namespace engine {

namespace {

void previewWhenOn(CurvesRecord* r)
{
    if (r->preview)
        CurvesPreview(r);
}

void applyCurves(AdjustmentRecord* base)
{
    auto* r = static_cast<CurvesRecord*>(base);
    if (CurvesLutSetup(r->lut, &r->state, AdjustmentChannelCount(r->layer)))
        ImageMapApply(r->imageMap, ImageMapLookupTableFunc, r->lut);
}

// The curves tool forgets the view and layer it was on once the adjustment ends, so that its next
// press on the image starts a new one.
void releaseTool()
{
    ToolRecord* tool = ActiveTool();
    if (tool && tool->type == kToolCurves) {
        tool->view = nullptr;
        tool->drawable = nullptr;
    }
}

// The colour under the view point on the record's layer; nothing picked outside it.
CurvesPick pickAt(CurvesRecord* r, const ToolEvent* event, CImageObjectView* view)
{
    double lx = 0, ly = 0;
    GetPaintCoreServices().ClientToLayer(view, event->x, event->y, &lx, &ly);
    CurvesPick pick;
    pick.layerX = static_cast<int>(std::floor(lx));
    pick.layerY = static_cast<int>(std::floor(ly));
    std::unique_ptr<std::uint8_t[]> colour(ImageMapGetColor(r->imageMap, pick.layerX, pick.layerY));
    if (!colour)
        return pick;
    pick.inside = true;
    pick.blue = colour[0];
    pick.green = colour[1];
    pick.red = colour[2];
    pick.alpha = r->layer && r->layer->alpha ? colour[3] : -1;
    return pick;
}

} // namespace

CurvesRecord* CurvesDialogRecord()
{
    static CurvesRecord record;
    return &record;
}

CurvesRecord* CurvesToolInit(CImageObjectView* view, CDibImage* layer)
{
    CurvesRecord* r = CurvesDialogRecord();
    CurvesStateInit(&r->state);
    r->colour = 1;
    AdjustmentOpen(r, view, layer, res::IDS_UNDO_CURVE);
    if (!r->lut)
        r->lut = LookupTableNew();
    CurvesLutSetup(r->lut, &r->state, AdjustmentChannelCount(layer));
    CurvesUpdate(r, kCurvesRedrawGraph);
    return r;
}

void CurvesUpdate(CurvesRecord* record, int flags)
{
    if (record && record->update)
        record->update(record, flags);
}

void CurvesSetChannel(CurvesRecord* record, int choice)
{
    if (!record || choice < 0 || choice >= kCurveChannels)
        return;
    // A grey layer's list holds only value and alpha.
    record->state.channel = record->colour ? choice : (choice < 2 ? 1 : 2);
    CurvesUpdate(record, kCurvesRedrawGraphAndBars);
}

void CurvesGraphEvent(CurvesRecord* record, const AdjustmentWidgetEvent& event)
{
    if (!record)
        return;
    switch (event.kind) {
    case kWidgetPaint:
        CurvesUpdate(record, kCurvesRedrawGraph);
        break;
    case kWidgetPress:
        CurvesGraphPress(&record->state, event.x, event.y);
        CurvesUpdate(record, kCurvesRedrawGraphAndBar);
        break;
    case kWidgetRelease:
        CurvesGraphRelease(&record->state);
        previewWhenOn(record);
        break;
    default:
        break;
    }
}

void CurvesGraphMotion(CurvesRecord* record, const AdjustmentWidgetEvent& event)
{
    if (!record || event.kind != kWidgetDrag)
        return;
    CurvesGraphDrag(&record->state, event.x, event.y);
    CurvesUpdate(record, kCurvesRedrawGraphAndBar);
}

void CurvesReset(CurvesRecord* record)
{
    if (!record)
        return;
    CurvesReset(&record->state, record->state.channel);
    CurvesCalculate(&record->state, record->state.channel);
    CurvesUpdate(record, kCurvesRedrawGraphAndBar);
    previewWhenOn(record);
}

bool CurvesLoadSave(CurvesRecord* record, bool load, const std::string& path)
{
    if (!record || !CurvesLoadSave(load, path, &record->state))
        return false;
    if (load) {
        CurvesUpdate(record, kCurvesRedrawAll);
        previewWhenOn(record);
    }
    return true;
}

void CurvesPreview(CurvesRecord* record)
{
    if (record && record->imageMap)
        applyCurves(record);
}

void CurvesApply(CurvesRecord* record)
{
    if (!record)
        return;
    AdjustmentCommit(record, applyCurves);
    releaseTool();
}

void CurvesCancelActive(CurvesRecord* record)
{
    if (!record)
        return;
    AdjustmentAbort(record);
    releaseTool();
}

void CurvesToolPress(ToolRecord* tool, ToolEvent* event, CImageObjectView* view)
{
    CurvesRecord* r = CurvesDialogRecord();
    CDibImage* active = GetPaintCoreServices().ActiveImage(view);
    // Once OK or Cancel has ended the curves, a press opens nothing: a hidden adjustment would
    // keep the document from recording every later change.
    if (!active || !r->imageMap)
        return;
    if (active != tool->drawable) {
        tool->drawable = active;
        AdjustmentOpen(r, view, active, res::IDS_UNDO_CURVE);
        r->colour = 1;
    }
    tool->state = kToolActive;
    tool->view = view;
    CurvesToolPress(&r->state, pickAt(r, event, view));
    CurvesUpdate(r, kCurvesRedrawGraph);
}

void CurvesToolMotion(ToolRecord* tool, ToolEvent* event, CImageObjectView* view)
{
    if (tool->state != kToolActive)
        return;
    CurvesRecord* r = CurvesDialogRecord();
    CurvesToolMotion(&r->state, pickAt(r, event, view));
    CurvesUpdate(r, kCurvesRedrawGraph);
}

void CurvesToolRelease(ToolRecord* tool, ToolEvent* event, CImageObjectView* view)
{
    if (tool->state != kToolActive)
        return;
    CurvesRecord* r = CurvesDialogRecord();
    const int keys = static_cast<int>(event->state & (kToolEventShift | kToolEventCtrl));
    CurvesToolRelease(&r->state, pickAt(r, event, view), keys);
    CurvesUpdate(r, kCurvesRedrawGraph);
    // Points added from the image show on the layer as points dragged on the graph do.
    if (keys)
        previewWhenOn(r);
}

} // namespace engine

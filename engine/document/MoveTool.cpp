// The move tool and the selection drag: the press picks what moves, the drag moves it while the
// pointer moves (showing an outline by inversion) and records everything in one "Layer Move"
// group, which a right- or middle-button release takes back at once.
#include "engine/document/MoveTool.h"

#include "engine/core/Utilities.h"
#include "engine/document/ToolViewServices.h"
#include "engine/pixel/paths.h"
#include "engine/pixel/paint_core.h"
#include "engine/res/resource.h"
#include "platform/keystate.h"
#include "platform/msgbox.h"

#include <algorithm>
#include <cmath>
#include <memory>
#include <vector>

namespace engine {

namespace {

ToolOptions* g_moveOptions = nullptr;

// One drag at a time, so its state is process-wide.
struct SelectionDrag {
    ToolRecord* tool = nullptr;
    CImageDoc* document = nullptr;
    int kind = kDragLayers;
    // Pointer positions in canvas coordinates less the edited image's offset at the press; the
    // offset stays fixed for the whole drag so that moving the image does not move the origin.
    int offsetX = 0, offsetY = 0;
    int originX = 0, originY = 0;
    int snappedX = 0, snappedY = 0;
    int dx = 0, dy = 0; // accumulated
    std::vector<BoundarySegment> inside, outside;
    ToolEventFunc release = nullptr, motion = nullptr, cursorUpdate = nullptr;
    ToolControlFunc control = nullptr;
    std::uint8_t flag1 = 0, flag2 = 0;
    bool firstMove = true;
    RECT outline {}; // drawn
    RECT snapOutline {}; // the moved outline the snapping works with
    DrawCore* core = nullptr;
    // The drag's own steps, so that a right-button release takes back exactly the drag, whatever
    // the undo settings.
    std::unique_ptr<CImageDoc::OwnWork> work;
};
SelectionDrag g_drag;

PaintCoreServices& paint()
{
    return GetPaintCoreServices();
}
ToolViewServices& viewServices()
{
    return GetToolViewServices();
}

bool isEmptyRect(const RECT& r)
{
    return r.right <= r.left || r.bottom <= r.top;
}
RECT unionRects(const RECT& a, const RECT& b)
{
    if (isEmptyRect(a))
        return b;
    if (isEmptyRect(b))
        return a;
    return RECT { std::min(a.left, b.left), std::min(a.top, b.top), std::max(a.right, b.right),
        std::max(a.bottom, b.bottom) };
}
RECT canvasRect(const CImageDoc& doc)
{
    return RECT { 0, 0, doc.canvasWidth, doc.canvasHeight };
}

// The active layer, and with it every linked layer when it is linked itself.
std::vector<CSprite*> movingLayers(const CImageDoc& doc)
{
    std::vector<CSprite*> out;
    CSprite* active = doc.activeLayer;
    if (!active)
        return out;
    out.push_back(active);
    if (active->linked)
        for (CSprite* each : doc.layers.layers)
            if (each != active && each->linked)
                out.push_back(each);
    return out;
}

// A text layer counts with its whole image, others with their non-transparent content.
RECT contentRect(const CSprite& layer)
{
    const RECT r = layer.GetRect();
    const CDibImage* image = layer.GetImage();
    if (layer.kind == kLayerText || !image)
        return r;
    int x1 = 0, y1 = 0, x2 = 0, y2 = 0;
    image->GetOpaqueBounds(&x1, &y1, &x2, &y2);
    return RECT { r.left + x1, r.top + y1, r.left + x2, r.top + y2 };
}

RECT movingLayersRect(const CImageDoc& doc, bool emptyWhenLocked)
{
    RECT bounds {};
    for (const CSprite* each : movingLayers(doc)) {
        if (emptyWhenLocked && each->locked)
            return RECT {};
        bounds = unionRects(bounds, IntersectRects(contentRect(*each), canvasRect(doc)));
    }
    return bounds;
}

void clientOf(CImageObjectView* view, double x, double y, int* cx, int* cy)
{
    paint().CanvasToClient(view, x, y, cx, cy);
}

void frameCanvasRect(DrawCore* core, const RECT& r)
{
    if (!core->canvas || isEmptyRect(r))
        return;
    int x1 = 0, y1 = 0, x2 = 0, y2 = 0;
    clientOf(core->view, r.left, r.top, &x1, &y1);
    clientOf(core->view, r.right, r.bottom, &x2, &y2);
    core->canvas->FrameRect(x1, y1, x2, y2);
}

void drawSegments(DrawCore* core, const std::vector<BoundarySegment>& segments, int dx, int dy)
{
    if (!core->canvas)
        return;
    for (const BoundarySegment& s : segments) {
        int x1 = 0, y1 = 0, x2 = 0, y2 = 0;
        clientOf(core->view, s.x1 + dx, s.y1 + dy, &x1, &y1);
        clientOf(core->view, s.x2 + dx, s.y2 + dy, &x2, &y2);
        core->canvas->Line(x1, y1, x2, y2);
    }
}

// ---- the move tool's own outline and guide ----

void drawNothing(DrawCore*, ToolRecord*)
{
}

void drawMoveOutline(DrawCore* core, ToolRecord* tool)
{
    if (const MoveTool* move = MoveToolOf(tool))
        frameCanvasRect(core, move->bounds);
}

void stopOutline(MoveTool* move, ToolRecord* tool)
{
    if (!move->outline)
        return;
    DrawCoreStop(move->outline, tool);
    DrawCoreFree(move->outline);
    move->outline = nullptr;
}

// The dragged guide's line across the view, by inversion: drawing it twice takes it away.
void invertGuideLine(MoveTool* move)
{
    const CImageDoc::Guide* guide = move->guide;
    if (!move->guideCanvas || !guide || guide->position < 0)
        return;
    const RECT client = viewServices().ClientRect(move->guideView);
    int x = 0, y = 0;
    clientOf(move->guideView, guide->position, guide->position, &x, &y);
    if (guide->orientation == 1)
        move->guideCanvas->Line(x, client.top, x, client.bottom);
    else
        move->guideCanvas->Line(client.left, y, client.right, y);
}

void releaseGuideCanvas(MoveTool* move)
{
    delete move->guideCanvas;
    move->guideCanvas = nullptr;
}

void holdGuide(MoveTool* move, CImageObjectView* view, CImageDoc::Guide* guide)
{
    move->guide = guide;
    move->guideView = view;
    if (!move->guideCanvas)
        move->guideCanvas = NewOutlineCanvas(view);
}

// ---- the selection drag ----

void snapAt(CImageObjectView* view, int clientX, int clientY)
{
    SelectionDrag& d = g_drag;
    double px = 0, py = 0;
    paint().ClientToCanvas(view, clientX, clientY, &px, &py);
    px -= d.offsetX, py -= d.offsetY;
    // The origin follows every step of the drag; only the layer-group outline moves with it, so
    // the other kinds add what the drag has moved so far, or a layer brought near a guide over
    // several mouse moves would be measured where its last step alone would put it.
    const int movedX = d.kind == kDragLayerOutline ? 0 : d.dx;
    const int movedY = d.kind == kDragLayerOutline ? 0 : d.dy;
    double cornerX = px - d.originX + movedX + d.snapOutline.left;
    double cornerY = py - d.originY + movedY + d.snapOutline.top;
    ToolViewServices& services = viewServices();
    if (d.document && !d.document->guides.empty() && services.SnapsToGuides(view)) {
        const double w = d.snapOutline.right - d.snapOutline.left, h = d.snapOutline.bottom - d.snapOutline.top;
        int x1 = 0, y1 = 0, x2 = 0, y2 = 0;
        clientOf(view, cornerX, cornerY, &x1, &y1);
        clientOf(view, cornerX + w, cornerY + h, &x2, &y2);
        double sx = x1, sy = y1;
        services.SnapRectToGuides(view, x1, y1, x2, y2, &sx, &sy);
        paint().ClientToCanvas(
            view, static_cast<int>(std::lround(sx)), static_cast<int>(std::lround(sy)), &cornerX, &cornerY);
    }
    d.snappedX = static_cast<int>(std::floor(cornerX + 0.5)) + d.originX - movedX - d.snapOutline.left;
    d.snappedY = static_cast<int>(std::floor(cornerY + 0.5)) + d.originY - movedY - d.snapOutline.top;
}

void drawDrag(DrawCore* core, ToolRecord*)
{
    const SelectionDrag& d = g_drag;
    switch (d.kind) {
    case kDragSelectionOutline:
        if (!d.document || !d.document->floatingLayer)
            drawSegments(core, d.inside, d.dx, d.dy);
        drawSegments(core, d.outside, d.dx, d.dy);
        break;
    case kDragLiftSelection: {
        RECT r = d.outline;
        r.left += d.offsetX, r.right += d.offsetX + 1, r.top += d.offsetY, r.bottom += d.offsetY + 1;
        frameCanvasRect(core, r);
        break;
    }
    case kDragLayers:
        if (d.document)
            frameCanvasRect(core, movingLayersRect(*d.document, false));
        break;
    case kDragFloating:
        drawSegments(core, d.inside, d.dx, d.dy);
        break;
    case kDragLayerOutline:
        frameCanvasRect(core, d.outline);
        break;
    default:
        break;
    }
}

// The floating layer is put down on its base while layers move under it, and lifted again.
void moveFloating(CSprite* floating, int dx, int dy)
{
    floating->DropOntoBase(true);
    floating->MoveBy(dx, dy, true);
    floating->LiftFromBase(true);
}

void dragMotion(ToolRecord* tool, ToolEvent* event, CImageObjectView* view)
{
    SelectionDrag& d = g_drag;
    if (tool->state != kToolActive || !d.document)
        return;
    CImageDoc& doc = *d.document;
    DrawCorePause(d.core, tool);
    snapAt(view, event->x, event->y);
    if (d.snappedX != d.originX || d.snappedY != d.originY) {
        const int mx = d.snappedX - d.originX, my = d.snappedY - d.originY;
        d.dx += mx, d.dy += my;
        d.firstMove = false;
        d.originX = d.snappedX, d.originY = d.snappedY;
        switch (d.kind) {
        case kDragSelectionOutline:
            break;
        case kDragLiftSelection:
            // Lifted here, the selection then moves as the floating layer it became.
            if (doc.FloatSelection(doc.GetActiveImage(), 0, 0) && doc.floatingLayer) {
                d.kind = kDragFloating;
                moveFloating(doc.floatingLayer, mx, my);
            }
            break;
        case kDragLayers: {
            CSprite* floating = doc.floatingLayer;
            if (floating)
                floating->DropOntoBase(true);
            for (CSprite* each : movingLayers(doc))
                if (each != floating)
                    each->MoveBy(mx, my, true);
            if (floating)
                floating->LiftFromBase(true);
            break;
        }
        case kDragFloating:
            if (doc.floatingLayer)
                moveFloating(doc.floatingLayer, mx, my);
            break;
        case kDragLayerOutline: {
            const RECT old = d.outline;
            for (CSprite* each : movingLayers(doc))
                each->MoveBy(mx, my, false);
            d.outline = movingLayersRect(doc, false);
            d.snapOutline.left += mx, d.snapOutline.right += mx;
            d.snapOutline.top += my, d.snapOutline.bottom += my;
            doc.InvalidateAreas(&old, &d.outline);
            break;
        }
        default:
            break;
        }
    }
    DrawCoreResume(d.core, tool);
}

void dragControl(ToolRecord* tool, int action, CImageObjectView*)
{
    if (!g_drag.core)
        return;
    if (action == kToolPause)
        DrawCorePause(g_drag.core, tool);
    else if (action == kToolResume)
        DrawCoreResume(g_drag.core, tool);
    else if (action == kToolHalt)
        DrawCoreStop(g_drag.core, tool);
}

void ignoreCursor(ToolRecord*, ToolEvent*, CImageObjectView*)
{
}

void dragRelease(ToolRecord* tool, ToolEvent* event, CImageObjectView* view)
{
    SelectionDrag& d = g_drag;
    paint().PauseMarchingAnts(view, false);
    paint().CaptureMouse(view, false);
    if (d.core) {
        DrawCoreStop(d.core, tool);
        DrawCoreFree(d.core);
        d.core = nullptr;
    }
    tool->state = kToolInactive;
    tool->buttonRelease = d.release;
    tool->motion = d.motion;
    tool->control = d.control;
    tool->cursorUpdate = d.cursorUpdate;
    tool->flag1 = d.flag1;
    tool->flag2 = d.flag2;
    CImageDoc* doc = d.document;
    d.document = nullptr;
    d.tool = nullptr;
    const std::unique_ptr<CImageDoc::OwnWork> work = std::move(d.work);
    if (!doc)
        return;

    if (d.kind == kDragSelectionOutline) {
        if (doc->selection && (d.dx != 0 || d.dy != 0)) {
            doc->selection->Translate(d.dx, d.dy, 0, 0, true);
            doc->ResetSelectionOutline();
        }
    }
    const bool moved = !d.firstMove;
    CSprite* floating = doc->floatingLayer;
    if (moved && d.kind == kDragFloating) {
        if (floating && floating->GetImage())
            floating->GetImage()->ClearCachedState();
    } else if (moved && d.kind != kDragSelectionOutline) {
        // A moved layer covers the canvas again from its corner, so that what it moved over is
        // its own to paint; what lies right or below the canvas is kept.
        const COLORREF background = GetEngineSettings().backgroundColor;
        for (CSprite* each : movingLayers(*doc)) {
            if (each->kind != kLayerText) {
                const RECT r = each->GetRect();
                each->FitToCanvas(std::max<int>(doc->canvasWidth, r.right), std::max<int>(doc->canvasHeight, r.bottom),
                    r.left, r.top, background, false);
            }
            if (CDibImage* image = each->GetImage())
                image->ClearCachedState();
        }
    } else if (!moved && d.kind == kDragFloating && floating && floating->base)
        floating->Glue();
    doc->EndUndoGroup(res::IDS_UNDO_LAYER_MOVE);
    if (work && (event->state & (kToolEventRightButton | kToolEventMiddleButton)))
        work->TakeBack();

    MoveToolShowOutline(tool, view);
    viewServices().RedrawImage(view);
}

// A tool freed in the middle of a drag (its view closing) still closes the drag's undo group, so
// that later steps do not land inside it.
void abandonDrag(ToolRecord* tool)
{
    SelectionDrag& d = g_drag;
    if (d.tool != tool)
        return;
    if (d.core) {
        DrawCoreStop(d.core, tool);
        DrawCoreFree(d.core);
    }
    if (d.document)
        d.document->EndUndoGroup(res::IDS_UNDO_LAYER_MOVE);
    d.work.reset();
    d = SelectionDrag {};
}

// ---- the move tool's callbacks ----

bool anyLinkedLocked(const CImageDoc& doc)
{
    return std::any_of(doc.layers.layers.begin(), doc.layers.layers.end(),
        [](const CSprite* each) { return each->linked && each->locked; });
}

void movePress(ToolRecord* tool, ToolEvent* event, CImageObjectView* view)
{
    MoveTool* move = MoveToolOf(tool);
    if (!move)
        return;
    tool->view = view;
    releaseGuideCanvas(move);
    move->guide = nullptr;
    move->guideView = nullptr;
    CImageDoc* doc = GetPathServices().ViewDocument(view);
    if (!doc)
        return;

    int kind = kDragLayers;
    if (platform::IsKeyDown(platform::kVkMenu) && !doc->NothingSelected())
        kind = kDragSelectionOutline;
    else if (!platform::IsKeyDown(platform::kVkShift)) {
        if (CImageDoc::Guide* guide = viewServices().HitTestGuide(view, event->x, event->y)) {
            ToolWillChange(tool, view);
            doc->AddGuidesUndo(guide);
            viewServices().DrawGuide(view, guide, true);
            doc->UnlistGuide(guide);
            doc->ReinsertGuide(guide);
            viewServices().RedrawImage(view);
            holdGuide(move, view, guide);
            tool->flag1 = 1;
            tool->state = kToolActive;
            invertGuideLine(move);
            paint().CaptureMouse(view, true);
            return;
        }
        if (doc->NothingSelected() && !doc->floatingLayer) {
            kind = kDragLayerOutline;
            double x = 0, y = 0;
            paint().ClientToCanvas(view, event->x, event->y, &x, &y);
            const int px = static_cast<int>(std::floor(x)), py = static_cast<int>(std::floor(y));
            const RECT& b = move->bounds;
            if (px < b.left || px >= b.right || py < b.top || py >= b.bottom) {
                CSprite* hit = doc->LayerAtPoint(px, py);
                if (!hit)
                    return;
                if (hit->locked || (hit->linked && anyLinkedLocked(*doc))) {
                    platform::MessageBox(LoadResCString(res::IDS_LAYER_LOCKED_NO_MOVE));
                    return;
                }
                ToolWillChange(tool, view);
                if (hit != doc->activeLayer)
                    doc->SetActiveLayer(hit);
                kind = kDragLayers;
            }
        } else if (!doc->NothingSelected()) {
            ToolWillChange(tool, view);
            doc->FloatSelection(doc->GetActiveImage(), 0, 0);
        }
    }
    // The drag holds its own undo group from here: an adjustment in progress ends before it.
    ToolWillChange(tool, view);
    stopOutline(move, tool);
    SelectionDragStart(tool, view, event, kind);
    tool->state = kToolActive;
    paint().CaptureMouse(view, true);
}

void moveMotion(ToolRecord* tool, ToolEvent* event, CImageObjectView* view)
{
    MoveTool* move = MoveToolOf(tool);
    if (!move || !move->guide || tool->state != kToolActive)
        return;
    double x = 0, y = 0;
    paint().ClientToCanvas(view, event->x, event->y, &x, &y);
    invertGuideLine(move);
    move->guide->position = static_cast<int>(std::floor(move->guide->orientation == 1 ? x : y));
    invertGuideLine(move);
}

void moveRelease(ToolRecord* tool, ToolEvent*, CImageObjectView* view)
{
    MoveTool* move = MoveToolOf(tool);
    if (!move)
        return;
    tool->state = kToolInactive;
    paint().PauseMarchingAnts(view, false);
    paint().CaptureMouse(view, false);
    if (CImageDoc::Guide* guide = move->guide) {
        tool->flag1 = 0;
        CImageDoc* doc = GetPathServices().ViewDocument(view);
        // The visible part of the canvas: a guide dropped beyond it is deleted.
        const RECT client = viewServices().ClientRect(view);
        double x1 = 0, y1 = 0, x2 = 0, y2 = 0;
        paint().ClientToCanvas(view, client.left, client.top, &x1, &y1);
        paint().ClientToCanvas(view, client.right, client.bottom, &x2, &y2);
        const int width = doc ? doc->canvasWidth : 0, height = doc ? doc->canvasHeight : 0;
        const bool vertical = guide->orientation == 1;
        const double low = std::max(0.0, vertical ? x1 : y1);
        const double high = std::min<double>(vertical ? width : height, vertical ? x2 : y2);
        invertGuideLine(move);
        if (guide->position < low || guide->position > high) {
            if (doc)
                doc->RemoveGuide(guide);
            move->guide = nullptr;
            move->guideView = nullptr;
        }
        viewServices().RedrawImage(view);
        if (move->guide)
            viewServices().DrawGuide(view, move->guide, false);
    }
    releaseGuideCanvas(move);
}

void moveArrowKeys(ToolRecord* tool, ToolKeyEvent* event, CImageObjectView* view)
{
    const int step = (event->state & kToolKeyShift) ? 25 : 1;
    int dx = 0, dy = 0;
    switch (event->key) {
    case 37:
        dx = -step;
        break;
    case 38:
        dy = -step;
        break;
    case 39:
        dx = step;
        break;
    case 40:
        dy = step;
        break;
    default:
        return;
    }
    ToolWillChange(tool, view);
    if (event->state & kToolKeyAlt)
        viewServices().Nudge(view, 0, 0, dx, dy);
    else
        viewServices().Nudge(view, dx, dy, 0, 0);
}

void moveCursor(ToolRecord* tool, ToolEvent* event, CImageObjectView* view)
{
    CImageDoc* doc = GetPathServices().ViewDocument(view);
    PaintCoreServices& services = paint();
    if (!doc) {
        services.SetCursor(view, kPaintCursorStandard);
        return;
    }
    if ((event->state & kToolKeyAlt) && !doc->NothingSelected()) {
        services.SetCursor(view, kPaintCursorSelectionMove);
        return;
    }
    if (event->state & kToolKeyShift) {
        services.SetCursor(view, kPaintCursorLayerMove);
        return;
    }
    if (viewServices().HitTestGuide(view, event->x, event->y)) {
        tool->view = view;
        services.SetCursor(view, kPaintCursorGuide);
        return;
    }
    double x = 0, y = 0;
    services.ClientToCanvas(view, event->x, event->y, &x, &y);
    const CSprite* hit = doc->LayerAtPoint(static_cast<int>(std::floor(x)), static_cast<int>(std::floor(y)));
    if (!hit)
        services.SetCursor(view, kPaintCursorStandard);
    else if (doc->floatingLayer && hit != doc->floatingLayer)
        services.SetCursor(view, kPaintCursorSelectionMove);
    else if (hit == doc->activeLayer)
        services.SetCursor(view, kPaintCursorLayerMove);
    else
        services.SetCursor(view, kPaintCursorGuide);
}

void moveControl(ToolRecord* tool, int action, CImageObjectView* view)
{
    MoveTool* move = MoveToolOf(tool);
    if (!move)
        return;
    switch (action) {
    case kToolPause:
        if (move->outline)
            DrawCorePause(move->outline, tool);
        break;
    case kToolResume:
        if (move->guide)
            viewServices().DrawGuide(move->guideView, move->guide, false);
        else
            MoveToolShowOutline(tool, view);
        break;
    case kToolHalt:
        stopOutline(move, tool);
        break;
    default:
        break;
    }
}

} // namespace

MoveTool* MoveToolOf(ToolRecord* tool)
{
    // Another tool's private record is something else.
    return tool && tool->type == kToolMove ? static_cast<MoveTool*>(tool->privateRecord) : nullptr;
}

ToolRecord* MoveToolNew()
{
    if (!g_moveOptions)
        g_moveOptions = ToolOptionsNew("Move Tool");
    ToolRecord* tool = ToolNew(kToolMove);
    auto* move = new MoveTool;
    move->outline = DrawCoreNew(drawNothing);
    tool->privateRecord = move;
    tool->flag2 = 0;
    tool->buttonPress = movePress;
    tool->buttonRelease = moveRelease;
    tool->motion = moveMotion;
    tool->arrowKeys = moveArrowKeys;
    tool->cursorUpdate = moveCursor;
    tool->control = moveControl;
    return tool;
}

void MoveToolFree(ToolRecord* tool)
{
    MoveTool* move = MoveToolOf(tool);
    if (!move)
        return;
    abandonDrag(tool);
    if (tool->state != kToolInactive)
        stopOutline(move, tool);
    DrawCoreFree(move->outline);
    if (move->guide)
        viewServices().DrawGuide(move->guideView, move->guide, true);
    releaseGuideCanvas(move);
    delete move;
    tool->privateRecord = nullptr;
}

void MoveToolShowOutline(ToolRecord* tool, CImageObjectView* view)
{
    MoveTool* move = MoveToolOf(tool);
    if (!move)
        return;
    RECT bounds {};
    if (CImageDoc* doc = GetPathServices().ViewDocument(view)) {
        if (!doc->NothingSelected()) {
            int x1 = 0, y1 = 0, x2 = 0, y2 = 0;
            doc->GetSelectionBox(&x1, &y1, &x2, &y2);
            bounds = RECT { x1, y1, x2, y2 };
        } else if (doc->floatingLayer)
            bounds = doc->floatingLayer->GetRect();
        else
            bounds = movingLayersRect(*doc, true);
    }
    paint().PauseMarchingAnts(view, true);
    tool->flag1 = 1;
    // The old outline goes with the bounds it was drawn with.
    stopOutline(move, tool);
    move->bounds = bounds;
    move->outline = DrawCoreNew(drawMoveOutline);
    DrawCoreStart(move->outline, view, tool);
    tool->state = kToolActive;
    tool->view = view;
}

void MoveToolStartGuide(ToolRecord* tool, CImageObjectView* view, bool vertical)
{
    CImageDoc* doc = GetPathServices().ViewDocument(view);
    if (!doc)
        return;
    MoveTool* move = MoveToolOf(tool);
    if (!move)
        return;
    // A new guide is a change with its own step: the tool's record beside an adjustment's
    // becomes the active one.
    ToolWillChange(tool, view);
    paint().PauseMarchingAnts(view, true);
    if (move->guide)
        viewServices().DrawGuide(move->guideView, move->guide, true);
    CImageDoc::Guide* guide = vertical ? doc->AddVerticalGuide() : doc->AddHorizontalGuide();
    // The drag holds the new, still unplaced guide: a step freed at once (no undo kept) must not
    // take it away under the drag.
    ++guide->references;
    doc->AddGuidesUndo(guide);
    --guide->references;
    holdGuide(move, view, guide);
    tool->view = view;
    tool->state = kToolActive;
}

void SelectionDragStart(ToolRecord* tool, CImageObjectView* view, ToolEvent* event, int kind)
{
    CImageDoc* doc = GetPathServices().ViewDocument(view);
    if (!doc)
        return;
    SelectionDrag& d = g_drag;
    d = SelectionDrag {};
    d.tool = tool;
    d.document = doc;
    d.work = std::make_unique<CImageDoc::OwnWork>(*doc);
    doc->BeginUndoGroup(res::IDS_UNDO_LAYER_MOVE);
    if (kind == kDragLiftSelection && doc->floatingLayer)
        kind = kDragFloating;
    if (kind == kDragLayers && doc->activeLayer && doc->activeLayer == doc->floatingLayer)
        kind = kDragFloating;
    d.kind = kind;
    const CDibImage* image = kind == kDragLayerOutline ? nullptr : doc->GetActiveImage();
    if (image)
        d.offsetX = image->offsetX, d.offsetY = image->offsetY;
    double x = 0, y = 0;
    paint().ClientToCanvas(view, event->x, event->y, &x, &y);
    d.originX = d.snappedX = static_cast<int>(std::floor(x)) - d.offsetX;
    d.originY = d.snappedY = static_cast<int>(std::floor(y)) - d.offsetY;
    const std::vector<BoundarySegment>* inside = nullptr;
    const std::vector<BoundarySegment>* outside = nullptr;
    if (doc->GetSelectionBoundary(&inside, &outside)) {
        if (inside)
            d.inside = *inside;
        if (outside)
            d.outside = *outside;
    }
    d.release = tool->buttonRelease;
    d.motion = tool->motion;
    d.control = tool->control;
    d.cursorUpdate = tool->cursorUpdate;
    d.flag1 = tool->flag1;
    d.flag2 = tool->flag2;
    d.firstMove = true;
    const MoveTool* move = MoveToolOf(tool);
    d.outline = d.snapOutline = move ? move->bounds : RECT {};

    snapAt(view, event->x, event->y);
    tool->buttonRelease = dragRelease;
    tool->motion = dragMotion;
    tool->control = dragControl;
    tool->cursorUpdate = ignoreCursor;
    tool->flag1 = tool->flag2 = 0;
    paint().PauseMarchingAnts(view, true);
    d.core = DrawCoreNew(drawDrag);
    DrawCoreStart(d.core, view, tool);
}

void RegisterMoveTool()
{
    RegisterToolType(kToolMove, ToolTableRow { MoveToolNew, MoveToolFree, nullptr });
}

} // namespace engine

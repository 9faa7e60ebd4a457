// The intelligent scissors tool: seeds, curves and the live wire drawn by inversion, the closed
// chain scan-converted into a mask at the canvas size, and the mask combined with the selection.
#include "engine/document/ScissorsTool.h"

#include "engine/core/ProfileValues.h"
#include "engine/document/ToolViewServices.h"
#include "engine/pixel/channel.h"
#include "engine/pixel/paint_core.h"
#include "engine/pixel/paths.h"
#include "engine/pixel/scan_convert.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>

namespace engine {

namespace {

constexpr int kCrossReach = 12; // client pixels
constexpr int kCircleReach = 4;
constexpr int kHitReach = 3; // canvas pixels around a seed or curve point
constexpr std::size_t kLongestDrawnCurve = 2048;

// scissorsDraw inverts exactly the parts these bits name. The bits set before a pause or stop must
// therefore match what is on the canvas at that moment, or inverting would leave lines behind or
// add new ones.
enum DrawBits : int {
    kDrawSeed = 1,
    kDrawCurves = 2,
    kDrawActiveCurve = 4,
    kDrawLiveWire = 8,
};

// The two switches come from the profile, with feather off and antialias on when nothing is
// stored. values[0], the feather radius LassoSelectFinish passes on, goes back to 0 each time a
// tool is created.
void loadOptions()
{
    SelectionOptions& o = TheScissorsOptions();
    o.flagsA[0] = static_cast<std::uint8_t>(ReadProfileSwitch("poly", "feather", 0));
    o.flagsB[0] = static_cast<std::uint8_t>(ReadProfileSwitch("poly", "antialias", 1));
    o.values[0] = 0;
}

CImageDoc* documentOf(CImageObjectView* view)
{
    return GetPathServices().ViewDocument(view);
}

void canvasPoint(CImageObjectView* view, const ToolEvent* event, int* x, int* y)
{
    double cx = 0, cy = 0;
    GetPaintCoreServices().ClientToCanvas(view, event->x, event->y, &cx, &cy);
    *x = static_cast<int>(std::floor(std::clamp(cx, -1e9, 1e9)));
    *y = static_cast<int>(std::floor(std::clamp(cy, -1e9, 1e9)));
}

// The point, snapped to an edge unless Shift is held, inside the active image.
void placePoint(ScissorsTool* s, CImageObjectView* view, const ToolEvent* event, int* x, int* y)
{
    canvasPoint(view, event, x, y);
    CDibImage* image = GetPaintCoreServices().ActiveImage(view);
    if (!image)
        return;
    // The source image changes only while no gradient map exists, so a map already built is not
    // paired with another image.
    if (!s->gradientMap)
        s->image = image;
    // Snapping comes before the clamp, so whatever point it picks still ends inside the image.
    // Without an active image neither step runs and the plain canvas point stands.
    if (!(event->state & kToolEventShift))
        ScissorsSnapToEdge(s, image, x, y);
    *x = std::clamp(*x, 0, std::max(0, image->width - 1));
    *y = std::clamp(*y, 0, std::max(0, image->height - 1));
}

// The endpoints are set before the curve is computed from them. The caller owns the result:
// s->curves and s->liveWire hold such curves, and ScissorsToolReset deletes them.
ScissorsCurve* newCurve(ScissorsTool* s, int x1, int y1, int x2, int y2)
{
    auto* curve = new ScissorsCurve;
    curve->x1 = x1, curve->y1 = y1, curve->x2 = x2, curve->y2 = y2;
    ScissorsComputeCurve(s, curve);
    return curve;
}

void client(CImageObjectView* view, int x, int y, int* cx, int* cy)
{
    GetPaintCoreServices().CanvasToClient(view, x, y, cx, cy);
}

// Only the centre is converted to client coordinates; the reach is added afterwards, so the circle
// keeps its size on screen at any zoom.
void circle(OutlineCanvas* canvas, CImageObjectView* view, int x, int y)
{
    int cx = 0, cy = 0;
    client(view, x, y, &cx, &cy);
    canvas->Ellipse(cx - kCircleReach, cy - kCircleReach, cx + kCircleReach, cy + kCircleReach);
}

void line(OutlineCanvas* canvas, CImageObjectView* view, int x1, int y1, int x2, int y2)
{
    int a = 0, b = 0, c = 0, d = 0;
    client(view, x1, y1, &a, &b);
    client(view, x2, y2, &c, &d);
    canvas->Line(a, b, c, d);
}

// A curve of more than 2048 points is skipped whole, not shortened. This affects drawing alone:
// buildMask and ScissorsOperation still use all its points.
void polyline(OutlineCanvas* canvas, CImageObjectView* view, const ScissorsCurve* curve)
{
    if (curve->points.size() > kLongestDrawnCurve)
        return;
    for (std::size_t i = 1; i < curve->points.size(); ++i)
        line(canvas, view, curve->points[i - 1].x, curve->points[i - 1].y, curve->points[i].x, curve->points[i].y);
}

// The draw core's callback, used both to show and to take away the outline, since inverting the
// same lines twice restores the pixels. It reads the seeds and curves as they are now, so these
// should change only while the outline is paused or stopped.
void scissorsDraw(DrawCore* core, ToolRecord* tool)
{
    ScissorsTool* s = ScissorsToolOf(tool);
    OutlineCanvas* canvas = core->canvas;
    if (!canvas || !s)
        return;
    CImageObjectView* view = core->view;
    canvas->PrepareInvert();
    if (s->draw & kDrawSeed) {
        int cx = 0, cy = 0;
        client(view, s->x, s->y, &cx, &cy);
        canvas->Line(cx - kCrossReach, cy, cx + kCrossReach, cy);
        canvas->Line(cx, cy - kCrossReach, cx, cy + kCrossReach);
        // Without a live wire a straight line joins the last seed to the one being placed. With
        // the wire bit set, the wire below shows that path instead.
        if (!s->firstPoint && !(s->draw & kDrawLiveWire))
            line(canvas, view, s->ix, s->iy, s->x, s->y);
    }
    if ((s->draw & kDrawLiveWire) && !s->firstPoint) {
        ScissorsCurve* wire = s->liveWire;
        // The wire is kept from call to call and recomputed only when one of its ends has moved. A
        // redraw between the same two seeds reuses the points already found.
        if (!wire || wire->x1 != s->ix || wire->y1 != s->iy || wire->x2 != s->x || wire->y2 != s->y) {
            delete wire;
            s->liveWire = wire = newCurve(s, s->ix, s->iy, s->x, s->y);
        }
        polyline(canvas, view, wire);
    }
    if ((s->draw & kDrawCurves) && !s->firstPoint) {
        // Every curve below gets a circle at its start, so an open chain needs one more at its
        // last seed. In a closed chain that seed is the first curve's start, and a second circle
        // there would invert the first one away.
        if (!s->connected)
            circle(canvas, view, s->ix, s->iy);
        for (const ScissorsCurve* curve : s->curves) {
            polyline(canvas, view, curve);
            circle(canvas, view, curve->x1, curve->y1);
        }
    }
    if (s->draw & kDrawActiveCurve) {
        if (s->curve1)
            line(canvas, view, s->curve1->x2, s->curve1->y2, s->nx, s->ny);
        if (s->curve2)
            line(canvas, view, s->curve2->x1, s->curve2->y1, s->nx, s->ny);
        circle(canvas, view, s->nx, s->ny);
    }
}

// The closed chain as a mask of the canvas: the points are canvas coordinates, so a smaller
// layer must not cut the area.
void buildMask(ScissorsTool* s, CImageDoc* document)
{
    if (!document)
        return;
    ScanConverter* converter = ScanConverterNew(document->canvasWidth, document->canvasHeight, 1);
    if (!converter)
        return;
    // Curves go in from last to first while the points inside each keep their stored order. The
    // two orders together decide how one curve meets the next in the outline.
    for (auto it = s->curves.rbegin(); it != s->curves.rend(); ++it) {
        std::vector<ScanConvertPoint> points;
        points.reserve((*it)->points.size());
        for (const ScissorsPoint& p : (*it)->points)
            points.push_back({ static_cast<double>(p.x), static_cast<double>(p.y) });
        ScanConverterAddPoints(converter, static_cast<int>(points.size()), points.data());
    }
    // The tool owns the mask. If the conversion gives none, the chain stays closed without a mask,
    // and insideMask and LassoSelectFinish both check for that.
    delete s->mask;
    s->mask = ScanConverterToChannel(converter, document);
    ScanConverterFree(converter);
    if (s->mask)
        s->mask->InvalidateBounds();
}

// The range is tested before the pixel is read because canvasPoint does not limit its result to
// the canvas. Any nonzero value counts, so partly covered edge pixels are inside too.
bool insideMask(const ScissorsTool* s, int x, int y)
{
    return s->connected && s->mask && x >= 0 && y >= 0 && x < s->mask->Width() && y < s->mask->Height()
        && s->mask->Value(x, y) != 0;
}

// Shift and Ctrl intersect, Shift adds, Ctrl subtracts; neither replaces.
int operationFromKeys(std::uint32_t state)
{
    const bool shift = state & kToolEventShift, ctrl = state & kToolEventCtrl;
    // Both keys together are tested first, because either single test below would match them as
    // well.
    if (shift && ctrl)
        return kChannelIntersect;
    if (shift)
        return kChannelAdd;
    if (ctrl)
        return kChannelSubtract;
    return kChannelReplace;
}

// What a press does depends on s->state and s->connected. State 0 starts a chain with its first
// seed, an open chain (state 3) begins its next seed, and a closed chain takes no more seeds: a
// press inside it makes the selection, and one outside changes nothing.
void scissorsPress(ToolRecord* tool, ToolEvent* event, CImageObjectView* view)
{
    ScissorsTool* s = ScissorsToolOf(tool);
    if (!s)
        return;
    // A chain belongs to the view it was started in. A press in another view drops it, and since
    // the reset returns s->state to 0, the same press then starts a new chain there.
    if (tool->state != kToolInactive && tool->view != view) {
        DrawCoreStop(s->core, tool);
        ScissorsToolReset(s);
    }
    tool->state = kToolActive;
    tool->view = view;
    if (s->state == 0) {
        s->state = 1;
        s->draw = kDrawSeed;
        placePoint(s, view, event, &s->x, &s->y);
        s->ix = s->x, s->iy = s->y;
        DrawCoreStart(s->core, view, tool);
    } else if (s->connected) {
        int x = 0, y = 0;
        // The plain point is used here, since snapping to an edge could carry a click across the
        // outline.
        canvasPoint(view, event, &x, &y);
        if (insideMask(s, x, y))
            LassoSelectFinish(tool, event, view);
        return;
    } else {
        // The press position is not read here: x and y still hold the point from the last motion,
        // which keeps following the pointer in state 3.
        s->state = 1;
        s->draw = kDrawSeed | kDrawLiveWire;
        DrawCoreResume(s->core, tool);
    }
    GetPaintCoreServices().CaptureMouse(view, true);
}

void scissorsMotion(ToolRecord* tool, ToolEvent* event, CImageObjectView* view)
{
    ScissorsTool* s = ScissorsToolOf(tool);
    if (!s || tool->state == kToolInactive || s->state == 0)
        return;
    if (s->state == 1)
        s->draw = kDrawSeed | kDrawLiveWire;
    else if (s->state == 2)
        s->draw = kDrawActiveCurve;
    // The old outline must be taken away with the old coordinates, so x and y are worked out in
    // locals and stored only between pause and resume.
    DrawCorePause(s->core, tool);
    int x = 0, y = 0;
    placePoint(s, view, event, &x, &y);
    s->x = x, s->y = y;
    // Until the first release the start moves with the pointer, so the first seed lands where the
    // button goes up. Later seeds leave ix and iy alone, and the wire runs from there to x and y.
    if (s->state == 1 && s->firstPoint)
        s->ix = x, s->iy = y;
    else if (s->state == 2)
        s->nx = x, s->ny = y;
    DrawCoreResume(s->core, tool);
}

void scissorsRelease(ToolRecord* tool, ToolEvent*, CImageObjectView* view)
{
    ScissorsTool* s = ScissorsToolOf(tool);
    if (!s || s->state == 3 || tool->state == kToolInactive)
        return;
    GetPaintCoreServices().CaptureMouse(view, false);
    // Names everything on the canvas, including the finished curves that motion left untouched, so
    // that the stop clears it all before the chain changes.
    s->draw = s->state == 1 ? kDrawSeed | kDrawCurves | kDrawLiveWire : kDrawCurves | kDrawActiveCurve | kDrawLiveWire;
    DrawCoreStop(s->core, tool);
    if (s->state == 1) {
        if (s->firstPoint) {
            s->firstPoint = 0;
        } else {
            if (!s->curves.empty()) {
                const ScissorsCurve* first = s->curves.front();
                // The reach is at most 3 canvas pixels on each axis. With the first seed at (100,
                // 50), a release at (103, 47) closes the chain and is moved to exactly (100, 50),
                // while one at (104, 50) just adds a seed.
                if (std::abs(first->x1 - s->x) < kHitReach + 1 && std::abs(first->y1 - s->y) < kHitReach + 1) {
                    s->x = first->x1, s->y = first->y1;
                    s->connected = 1;
                }
            }
            // A release on the last seed adds no curve of zero length. Otherwise the new end
            // becomes the next start, so neighbouring curves share exact coordinates, which
            // ScissorsOperation relies on.
            if (s->x != s->ix || s->y != s->iy) {
                s->curves.push_back(newCurve(s, s->ix, s->iy, s->x, s->y));
                s->ix = s->x, s->iy = s->y;
            }
        }
    } else if (s->state == 2) {
        if (s->curve1) {
            s->curve1->x2 = s->nx, s->curve1->y2 = s->ny;
            ScissorsComputeCurve(s, s->curve1);
        }
        if (s->curve2) {
            s->curve2->x1 = s->nx, s->curve2->y1 = s->ny;
            ScissorsComputeCurve(s, s->curve2);
        }
    }
    s->state = 3;
    s->draw = kDrawCurves;
    DrawCoreStart(s->core, view, tool);
    // Built after the closing curve has joined the list, since the mask is made from s->curves
    // alone.
    if (s->connected)
        buildMask(s, documentOf(view));
}

void scissorsControl(ToolRecord* tool, int action, CImageObjectView*)
{
    ScissorsTool* s = ScissorsToolOf(tool);
    if (!s)
        return;
    s->draw = s->state == 1 ? kDrawSeed | kDrawCurves : s->state == 2 ? kDrawCurves | kDrawActiveCurve : kDrawCurves;
    if (action == kToolPause) {
        DrawCorePause(s->core, tool);
    } else if (action == kToolResume) {
        DrawCoreResume(s->core, tool);
    } else if (action == kToolHalt) {
        // Halting discards the whole chain but keeps the tool record, so the next press begins
        // again with a first seed.
        DrawCoreStop(s->core, tool);
        ScissorsToolReset(s);
        tool->state = kToolInactive;
    }
}

// Nothing is returned to the caller: ScissorsOperation leaves its answer in s->operation.
void scissorsQuery(ToolRecord* tool, void* argument, CImageObjectView* view)
{
    auto* event = static_cast<ToolEvent*>(argument);
    if (!event)
        return;
    int x = 0, y = 0;
    canvasPoint(view, event, &x, &y);
    ScissorsOperation(tool, x, y, event->state);
}

} // namespace

// One set of options shared by every scissors tool, initialised on the first call. loadOptions
// then overwrites three of its fields whenever a tool is created.
SelectionOptions& TheScissorsOptions()
{
    static SelectionOptions options = [] {
        SelectionOptions o;
        SelectionOptionsInit(&o, kToolIntelligentScissors, nullptr);
        return o;
    }();
    return options;
}

ScissorsTool* ScissorsToolOf(ToolRecord* tool)
{
    // Another tool's private record is something else.
    return tool && tool->type == kToolIntelligentScissors ? static_cast<ScissorsTool*>(tool->privateRecord) : nullptr;
}

// Frees the chain, wire and mask and returns to waiting for a first seed. It does not touch the
// draw core, so a caller with an outline showing stops the core first, while the curves it draws
// from still exist.
void ScissorsToolReset(ScissorsTool* s)
{
    for (ScissorsCurve* curve : s->curves)
        delete curve;
    s->curves.clear();
    delete s->liveWire;
    s->liveWire = nullptr;
    delete s->mask;
    s->mask = nullptr;
    ScissorsFreeSearch(s);
    // These point into s->curves and own nothing, so they are cleared along with the curves just
    // deleted.
    s->curve1 = s->curve2 = nullptr;
    s->firstPoint = 1;
    s->connected = 0;
    s->state = 0;
    ScissorsComputeTables();
}

ToolRecord* ScissorsToolNew()
{
    loadOptions();
    ToolRecord* tool = ToolNew(kToolIntelligentScissors);
    auto* s = new ScissorsTool;
    s->core = DrawCoreNew(scissorsDraw);
    s->operation = -1;
    tool->privateRecord = s;
    tool->flag2 = 0;
    tool->buttonPress = scissorsPress;
    tool->buttonRelease = scissorsRelease;
    tool->motion = scissorsMotion;
    tool->control = scissorsControl;
    tool->slot7 = scissorsQuery;
    ScissorsToolReset(s);
    return tool;
}

// The core is stopped while the chain still exists, then freed. The tool record itself is not
// deleted here; its cleared privateRecord makes a second call return at once.
void ScissorsToolFree(ToolRecord* tool)
{
    ScissorsTool* s = ScissorsToolOf(tool);
    if (!s)
        return;
    if (tool->state != kToolInactive)
        DrawCoreStop(s->core, tool);
    DrawCoreFree(s->core);
    ScissorsToolReset(s);
    delete s;
    tool->privateRecord = nullptr;
}

bool LassoSelectIsClosed(ToolRecord* tool)
{
    const ScissorsTool* s = ScissorsToolOf(tool);
    return s && s->connected;
}

// True for an open chain with at least one curve whose last seed is not already the first one.
bool LassoSelectCanClose(ToolRecord* tool)
{
    const ScissorsTool* s = ScissorsToolOf(tool);
    return s && !s->connected && !s->firstPoint && !s->curves.empty()
        && (s->curves.front()->x1 != s->ix || s->curves.front()->y1 != s->iy);
}

// Closes the chain without a click near the first seed, by computing one more curve from the last
// seed back to it. It then ends as a closing release does: state 3, only the curves drawn, and the
// mask built. Without a finished curve it returns 0 and changes nothing.
int LassoSelectClose(ToolRecord* tool)
{
    ScissorsTool* s = ScissorsToolOf(tool);
    if (!s || s->firstPoint || s->curves.empty())
        return 0;
    CImageObjectView* view = tool->view;
    GetPaintCoreServices().CaptureMouse(view, false);
    GetPaintCoreServices().InvalidateView(view);
    DrawCoreStop(s->core, tool);
    s->x = s->curves.front()->x1, s->y = s->curves.front()->y1;
    s->connected = 1;
    if (s->x == s->ix && s->y == s->iy)
        return 0;
    s->curves.push_back(newCurve(s, s->ix, s->iy, s->x, s->y));
    s->ix = s->x, s->iy = s->y;
    s->state = 3;
    s->draw = kDrawCurves;
    DrawCoreStart(s->core, view, tool);
    buildMask(s, documentOf(view));
    return 1;
}

// Combines the mask of a closed chain with the document's selection inside one undo group, then
// resets the tool. The chain is dropped even when the document has no selection object to receive
// it.
void LassoSelectFinish(ToolRecord* tool, ToolEvent* event, CImageObjectView* view)
{
    ScissorsTool* s = ScissorsToolOf(tool);
    if (!s || !s->connected || !s->mask)
        return;
    ToolWillChange(tool, view);
    tool->state = kToolInactive;
    DrawCoreStop(s->core, tool);
    CImageDoc* document = documentOf(view);
    if (document && document->selection) {
        document->BeginUndoGroup(kScissorsUndoText);
        int operation = GetPathServices().SelectionMode(view);
        // The keys count only while the view's mode is Replace. Shift then turns it into Add and
        // stores that in the view, whereas a view already set to Subtract ignores the keys. A null
        // event means no keys.
        if (operation == kChannelReplace) {
            operation = operationFromKeys(event ? event->state : 0);
            if (operation != kChannelReplace)
                GetPathServices().SetSelectionMode(view, operation);
            else
                document->selection->Clear(true);
        }
        document->selection->PushUndo(kScissorsUndoText);
        const SelectionOptions& options = TheScissorsOptions();
        if (options.flagsA[0])
            s->mask->Feather(document->selection, options.values[0], options.values[0],
                static_cast<ChannelOp>(operation), 0, 0);
        else
            s->mask->CombineMask(document->selection, static_cast<ChannelOp>(operation), 0, 0);
        document->EndUndoGroup(kScissorsUndoText);
        document->ResetSelectionOutline();
    }
    ScissorsToolReset(s);
    GetPaintCoreServices().InvalidateView(view);
}

// Tells what lies under a canvas point, testing seeds first, then curve points, then the closed
// area. It gives 4 on a seed, 5 on a curve, the combine operation inside a closed chain, -1
// outside one and -2 when an open chain has nothing there.
int ScissorsOperation(ToolRecord* tool, int x, int y, std::uint32_t state)
{
    ScissorsTool* s = ScissorsToolOf(tool);
    if (!s)
        return -2;
    auto near = [x, y](int px, int py) { return std::abs(px - x) <= kHitReach && std::abs(py - y) <= kHitReach; };
    int result = -2;
    for (ScissorsCurve* curve : s->curves) {
        if (near(curve->x1, curve->y1) || near(curve->x2, curve->y2)) {
            // The curves ending and starting at the seed.
            const bool atEnd = near(curve->x2, curve->y2);
            // With curves (10,10)-(40,10) and (40,10)-(40,50), the point (42,9) hits the end of
            // the first. The seed is then (40,10), curve1 the first curve and curve2 the second.
            // At either end of an open chain one of them stays null.
            s->curve1 = nullptr, s->curve2 = nullptr;
            for (ScissorsCurve* other : s->curves) {
                const int sx = atEnd ? curve->x2 : curve->x1, sy = atEnd ? curve->y2 : curve->y1;
                if (other->x2 == sx && other->y2 == sy)
                    s->curve1 = other;
                if (other->x1 == sx && other->y1 == sy)
                    s->curve2 = other;
            }
            result = 4;
            break;
        }
    }
    if (result == -2)
        for (const ScissorsCurve* curve : s->curves)
            for (const ScissorsPoint& p : curve->points)
                if (result == -2 && near(p.x, p.y))
                    result = 5;
    if (result == -2 && s->connected)
        result = insideMask(s, x, y) ? operationFromKeys(state) : -1;
    s->operation = result;
    return result;
}

void RegisterScissorsTool()
{
    RegisterToolType(kToolIntelligentScissors, ToolTableRow { ScissorsToolNew, ScissorsToolFree, nullptr });
}

} // namespace engine

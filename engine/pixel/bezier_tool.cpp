// The path tool: building, editing and closing bezier sub-curves with the mouse, selecting the
// closed area, and drawing the curve and its handles by inversion.
#include "engine/pixel/bezier_tool.h"

#include "engine/core/DibImage.h"
#include "engine/core/ProfileValues.h"
#include "engine/pixel/bezier.h"
#include "engine/pixel/channel.h"
#include "engine/pixel/paint_core.h"
#include "engine/pixel/paths.h"
#include "platform/keystate.h"

#include <cmath>
#include <cstddef>
#include <unordered_set>
#include <vector>

namespace engine {

namespace {

// Chosen afresh at each press from the key held down: Escape gives delete, Insert gives insert,
// anything else gives add.
enum EditMode : int {
    kEditInsert = 1,
    kEditDelete = 2,
    kEditAdd = 3,
};

// Measured on the view, so hitRadius divides it by the zoom and a point is equally easy to hit at
// each magnification.
constexpr double kHitClientPixels = 4;
// In view pixels, not canvas pixels: handles keep their size when the zoom changes.
constexpr int kHandleRadius = 4;
// A sub-curve with more points than this loses one anchor to a delete click, a shorter one goes.
constexpr std::size_t kLargestRemovedWhole = 7;

// Set by BezierToolButtonPress before it calls the handler for the curve's state. The press
// handlers read it instead of taking a parameter, so it must be up to date before they run.
int g_editMode = kEditAdd;
// Canvas position of the previous motion event. It means something only while the curve has
// kBezierDragging set; the first motion of a drag overwrites it.
double g_lastDragX = 0;
double g_lastDragY = 0;

// The curve of a path tool's record; none for a record of another tool, whose private record is
// something else.
BezierCurve* curveOf(const ToolRecord* tool)
{
    // The type test must come before the cast, because privateRecord is untyped. Callers treat a
    // null result as nothing to do.
    return tool && tool->type == kToolBezierSelection ? static_cast<BezierCurve*>(tool->privateRecord) : nullptr;
}

// ---- coordinates ----

// The view converts into the active layer's coordinates; the curve lives on the canvas.
void clientToCanvas(CImageObjectView* view, int x, int y, double* canvasX, double* canvasY)
{
    PaintCoreServices& services = GetPaintCoreServices();
    services.ClientToLayer(view, x, y, canvasX, canvasY);
    // ClientToLayer answers relative to the active layer, so the layer's offset is added: layer x
    // 5 in a layer at offset 20 is canvas x 25. Without an active image the value is taken as it
    // is.
    if (const CDibImage* image = services.ActiveImage(view))
        *canvasX += image->offsetX, *canvasY += image->offsetY;
}

void canvasToClient(CImageObjectView* view, double x, double y, int* clientX, int* clientY)
{
    PaintCoreServices& services = GetPaintCoreServices();
    // Takes off the same offset that clientToCanvas adds, and does so before the service call,
    // which expects layer coordinates.
    if (const CDibImage* image = services.ActiveImage(view))
        x -= image->offsetX, y -= image->offsetY;
    services.LayerToClient(view, x, y, clientX, clientY);
}

double hitRadius(CImageObjectView* view)
{
    const double zoom = GetPaintCoreServices().Zoom(view);
    // Four view pixels are 2 canvas pixels at zoom 2 and 8 at zoom 0.5. A zoom of zero or less
    // falls back to 4 instead of dividing by it.
    return zoom > 0 ? kHitClientPixels / zoom : kHitClientPixels;
}

bool hits(const BezierPoint* p, double x, double y, double radius)
{
    // The edges of the box are cut to whole pixels and count as inside. A point at x 10.5 with
    // radius 4 has edges 6.5 and 14.5, so it is hit from 6 to 14.
    return x >= std::trunc(p->x - radius) && x <= std::trunc(p->x + radius) && y >= std::trunc(p->y - radius)
        && y <= std::trunc(p->y + radius);
}

// ---- sub-curves as lists ----

struct SubCurve {
    // Borrowed pointers in link order; the curve still owns the points, so dropping a list frees
    // nothing.
    std::vector<BezierPoint*> points;
    bool ring = false;
};

// Takes a snapshot of the links as lists. Editing a list changes nothing in the curve until relink
// writes it back, and any change to the links makes earlier snapshots stale.
std::vector<SubCurve> subCurvesOf(const BezierCurve* curve)
{
    std::vector<SubCurve> subs;
    for (BezierPoint* first : BezierSubCurves(curve)) {
        SubCurve sub;
        // Remembering visited points ends the walk on a ring, which has no null link to stop at.
        std::unordered_set<const BezierPoint*> seen;
        BezierPoint* p = first;
        for (; p && seen.insert(p).second; p = p->next)
            sub.points.push_back(p);
        // The walk ends either on null, for an open sub-curve, or on a point already seen; coming
        // back to the first one makes it a ring.
        sub.ring = p == first;
        subs.push_back(std::move(sub));
    }
    return subs;
}

// Makes the curve's links, first and last point and count those of the lists.
void relink(BezierCurve* curve, std::vector<SubCurve>& subs)
{
    // Everything is rebuilt from the lists, so points left out of them become unreachable and the
    // caller must free them. The current anchor and control are not touched here.
    curve->points = curve->lastPoint = nullptr;
    curve->count = 0;
    BezierPoint* previousLast = nullptr;
    for (SubCurve& sub : subs) {
        const std::size_t n = sub.points.size();
        // An empty list is passed over, so the sub-curves on either side of it get linked to each
        // other.
        if (n == 0)
            continue;
        for (std::size_t i = 0; i < n; ++i) {
            BezierPoint* p = sub.points[i];
            // The ends of a ring link to each other, while the ends of an open sub-curve get null.
            // Other code relies on that null to notice that a segment is incomplete.
            p->prev = i > 0 ? sub.points[i - 1] : (sub.ring ? sub.points[n - 1] : nullptr);
            p->next = i + 1 < n ? sub.points[i + 1] : (sub.ring ? sub.points[0] : nullptr);
            // Cleared on each point first, then set again on the last point of a sub-curve once
            // the next non-empty one is reached. A stale link from an earlier order would
            // otherwise survive.
            p->nextCurve = nullptr;
        }
        if (previousLast)
            previousLast->nextCurve = sub.points[0];
        else
            curve->points = sub.points[0];
        previousLast = sub.points[n - 1];
        curve->count += static_cast<std::int32_t>(n);
    }
    curve->lastPoint = previousLast;
}

// The anchor a point belongs to: itself, or for a control the next point when that is an
// anchor, else the previous one.
BezierPoint* anchorOf(BezierPoint* p)
{
    if (p->type == kBezierAnchor)
        return p;
    // In anchor A, control 1, control 2, anchor B, control 2 is followed by B and belongs to it,
    // while control 1 is followed by another control and belongs to A.
    if (p->next && p->next->type == kBezierAnchor)
        return p->next;
    return p->prev;
}

// Points at the four list positions of the segment starting at `start`, or false when the
// sub-curve ends before it or it does not start at an anchor. A ring's last segment runs on
// round its start, as the mask takes it.
bool segmentAt(const SubCurve& sub, std::size_t start, std::size_t index[4])
{
    const std::size_t n = sub.points.size();
    if (sub.points[start]->type != kBezierAnchor)
        return false;
    // An open sub-curve needs three more points after the start: with five points, start 0 is a
    // segment and start 3 is not. A ring needs just three points, since its last segment may end
    // on its own first anchor.
    if (sub.ring ? n < 3 : start + 3 >= n)
        return false;
    // The remainder wraps a ring's indices: in a ring of six, start 3 gives 3, 4, 5, 0, and in a
    // ring of five it gives 3, 4, 0, 1. For an open sub-curve the test above keeps the sum below
    // n.
    for (std::size_t i = 0; i < 4; ++i)
        index[i] = (start + i) % n;
    return true;
}

// ---- drawing helpers ----

// Pauses the outline when it is drawn, so that a change is erased with the old shape and
// redrawn with the new; false when nothing was drawn.
bool pauseDrawing(BezierCurve* curve, ToolRecord* tool)
{
    DrawCore* core = curve->drawCore;
    // An outline that is already paused counts as drawn even though it is not visible, so nested
    // pauses stay balanced with their resumes.
    if (!core || (!core->visible && core->pausedCount == 0))
        return false;
    DrawCorePause(core, tool);
    return true;
}

// Takes the result of pauseDrawing. Each path out of an edit has to come through here unless the
// curve is meant to stay undrawn; a missed resume leaves the outline paused.
void resumeDrawing(BezierCurve* curve, ToolRecord* tool, bool paused)
{
    if (paused)
        DrawCoreResume(curve->drawCore, tool);
}

// ---- editing ----

// Makes the hit point current: an anchor with the point after it as control, or a control with
// its anchor.
bool pickPoint(BezierCurve* curve, double x, double y, double radius)
{
    // The first hit in curve order wins. When an anchor and its incoming control share a place, as
    // after a plain click, the control comes earlier in the list and is the one picked.
    for (const SubCurve& sub : subCurvesOf(curve))
        for (BezierPoint* p : sub.points) {
            if (!hits(p, x, y, radius))
                continue;
            if (p->type == kBezierAnchor) {
                curve->currentAnchor = p;
                // Null for an anchor that ends an open sub-curve; BezierToolMotion then ignores
                // the drag.
                curve->currentControl = p->next;
            } else {
                curve->currentControl = p;
                curve->currentAnchor = anchorOf(p);
            }
            return true;
        }
    return false;
}

// Deletes the whole sub-curve of the hit point when it is short or `whole` is asked for, else
// the hit anchor with its two controls. False when nothing is hit.
bool deletePoint(BezierCurve* curve, double x, double y, double radius, bool whole)
{
    // Works on the lists and writes them back at the end. Just the first sub-curve with a hit is
    // changed, even if another one has a point at the same place.
    std::vector<SubCurve> subs = subCurvesOf(curve);
    for (std::size_t s = 0; s < subs.size(); ++s) {
        SubCurve& sub = subs[s];
        const std::size_t n = sub.points.size();
        std::size_t hit = n;
        for (std::size_t i = 0; i < n && hit == n; ++i)
            if (hits(sub.points[i], x, y, radius))
                hit = i;
        if (hit == n)
            continue;

        // Collected here and freed last, after the current pointers and the links have let go of
        // them.
        std::vector<BezierPoint*> removed;
        bool openRemoved = false;
        // Click-built sub-curves have 2, 5, 8 ... points while open, so one of 5 goes whole and
        // one of 8 loses an anchor. Among rings, 6 points go whole and 9 leave 6.
        if (whole || n <= kLargestRemovedWhole) {
            removed = sub.points;
            // Must be read before the erase below, which invalidates the reference `sub`.
            openRemoved = !sub.ring;
            subs.erase(subs.begin() + std::ptrdiff_t(s));
        } else {
            // A hit on a control deletes the anchor it belongs to, so its position has to be
            // looked up again in the list.
            BezierPoint* anchor = anchorOf(sub.points[hit]);
            std::size_t a = 0;
            while (a < n && sub.points[a] != anchor)
                ++a;
            if (a == n)
                a = hit;
            // The first anchor of an open sub-curve has its controls after it.
            const std::size_t from = sub.ring ? (a + n - 1) % n : (a == 0 ? 0 : a - 1);
            // Three neighbouring points go together, so that what remains still alternates anchor,
            // control, control. Removing anchor 3 of a nine-point ring drops 2, 3 and 4; control 1
            // and control 5 then form the joined segment between anchors 0 and 6.
            std::vector<bool> drop(n, false);
            for (std::size_t k = 0; k < 3; ++k) {
                const std::size_t i = sub.ring ? (from + k) % n : from + k;
                // Past the end when the last anchor of an open sub-curve has no control after it;
                // then two points go instead of three.
                if (i < n)
                    drop[i] = true;
            }
            std::vector<BezierPoint*> kept;
            for (std::size_t i = 0; i < n; ++i)
                (drop[i] ? removed : kept).push_back(sub.points[i]);
            sub.points = std::move(kept);
        }
        // BezierToolMotion dereferences the current anchor and control, so they must not keep
        // pointing at points about to be freed.
        for (BezierPoint* p : removed) {
            if (curve->currentAnchor == p)
                curve->currentAnchor = nullptr;
            if (curve->currentControl == p)
                curve->currentControl = nullptr;
        }
        // Relinking comes before freeing, so that no surviving point links to freed memory, and
        // before the count is tested below.
        relink(curve, subs);
        for (BezierPoint* p : removed)
            delete p;
        // Nothing is left, so the curve goes back to its start state and the next press in add
        // mode begins a new one.
        if (curve->count == 0)
            BezierCurveReset(curve);
        else if (openRemoved) {
            // What is left are rings.
            curve->closed = 1;
            curve->state = kBezierEditing;
        }
        return true;
    }
    return false;
}

// Carries the click into the walk's callback, which is a plain function pointer and cannot
// capture. Step -1 means that no point came near enough.
struct StepSearch {
    double x = 0, y = 0, radius = 0;
    int step = -1;
};

double lerp(double a, double b, double t)
{
    return a + (b - a) * t;
}

// ---- the press by state ----

bool pressStart(ToolRecord* tool, BezierCurve* curve, CImageObjectView* view, double x, double y)
{
    // Insert and delete have nothing to work on yet, so the press is ignored and the mouse is not
    // captured.
    if (g_editMode != kEditAdd)
        return false;
    tool->state = kToolActive;
    tool->view = view;
    BezierToolLink link = BezierGetToolLink();
    // The link is registered with no view when the tool is made; the view is filled in here.
    // Another tool's link is left alone.
    if (link.tool == tool) {
        link.view = view;
        BezierSetToolLink(link);
    }
    curve->state = kBezierAdding;
    curve->draw = kBezierDrawCurrent;
    // The flag is true when points already exist, so the new anchor then opens a further sub-curve
    // instead of extending the last one.
    curve->currentAnchor = BezierAddPoint(curve, kBezierAnchor, x, y, curve->points != nullptr);
    // Placed on top of the anchor: a drag after the press pulls it out into a handle, and a plain
    // click leaves it there.
    curve->currentControl = BezierAddPoint(curve, kBezierControl, x, y, false);
    if (curve->drawCore)
        DrawCoreStart(curve->drawCore, view, tool);
    return true;
}

// The first anchor of the last sub-curve when that sub-curve is open.
BezierPoint* openSubCurveStart(const BezierCurve* curve)
{
    // Looks at the last sub-curve only, as that is the one being built. Null means there is
    // nothing to close: no points, already a ring, or a list that starts with a control.
    const std::vector<SubCurve> subs = subCurvesOf(curve);
    if (subs.empty() || subs.back().ring || subs.back().points.empty())
        return nullptr;
    BezierPoint* first = subs.back().points.front();
    return first->type == kBezierAnchor ? first : nullptr;
}

// Answers whether the press may turn into a drag, in which case the caller captures the mouse.
// Deleting answers false even when it succeeds.
bool pressAdding(ToolRecord* tool, BezierCurve* curve, ToolEvent* event, double x, double y, double radius)
{
    if (g_editMode == kEditDelete) {
        const bool paused = pauseDrawing(curve, tool);
        if (!deletePoint(curve, x, y, radius, (event->state & kToolEventShift) != 0)) {
            resumeDrawing(curve, tool, paused);
            return false;
        }
        // An emptied curve stays undrawn until the next click starts it afresh.
        if (curve->count > 0) {
            // The current anchor may just have been deleted, so the whole curve is drawn rather
            // than the segments around it.
            curve->draw = kBezierDrawCurve | kBezierDrawHandles;
            resumeDrawing(curve, tool, paused);
        }
        return false;
    }
    if (g_editMode == kEditInsert) {
        // The first click makes two points and each later one adds three, so five points is the
        // first count at which a click-built curve holds a full segment.
        if (curve->count < 5)
            return false;
        const bool paused = pauseDrawing(curve, tool);
        const bool inserted = BezierSplitSegment(curve, x, y, radius);
        resumeDrawing(curve, tool, paused);
        return inserted;
    }
    BezierPoint* anchor = curve->currentAnchor;
    // A press on the current anchor adds nothing; the drag that may follow moves the control that
    // is already current.
    if (anchor && hits(anchor, x, y, radius))
        return true;
    // The current anchor's own handles are tested before a new anchor is considered, so they can
    // be adjusted while the curve is still being built.
    if (anchor && anchor->next && hits(anchor->next, x, y, radius)) {
        curve->currentControl = anchor->next;
        return true;
    }
    if (anchor && anchor->prev && hits(anchor->prev, x, y, radius)) {
        curve->currentControl = anchor->prev;
        return true;
    }
    const bool paused = pauseDrawing(curve, tool);
    BezierPoint* first = openSubCurveStart(curve);
    if (first && hits(first, x, y, radius)) {
        // The closing segment needs its second control, so this one is appended before the ring is
        // linked. Five points A c c A c become a ring of six with two segments.
        BezierAddPoint(curve, kBezierControl, x, y, false);
        BezierCloseSubCurve(first);
        curve->currentAnchor = first;
        curve->currentControl = first->next;
        curve->closed = 1;
        curve->state = kBezierEditing;
    } else {
        // From here on just the current anchor's surroundings are drawn, so the anchor being left
        // is marked to get its handle in the next drawing.
        if (anchor)
            anchor->redraw = 1;
        // The order matters, as each call appends after the last point: incoming control, anchor,
        // outgoing control. All three lie on the click until a drag moves the controls.
        BezierAddPoint(curve, kBezierControl, x, y, false);
        curve->currentAnchor = BezierAddPoint(curve, kBezierAnchor, x, y, false);
        curve->currentControl = BezierAddPoint(curve, kBezierControl, x, y, false);
        curve->draw = kBezierDrawCurrent | kBezierDrawHandles;
    }
    resumeDrawing(curve, tool, paused);
    return true;
}

void selectInside(ToolRecord* tool, BezierCurve* curve, ToolEvent* event, CImageObjectView* view)
{
    PathServices& services = GetPathServices();
    int operation = services.SelectionMode(view);
    bool clearFirst = false;
    // Shift and Ctrl count only while the view's mode is replace; a mode already set to another
    // operation is used as it stands.
    if (operation == kChannelReplace) {
        const bool shift = (event->state & kToolEventShift) != 0;
        const bool ctrl = (event->state & kToolEventCtrl) != 0;
        if (shift && ctrl)
            operation = kChannelIntersect;
        else if (shift)
            operation = kChannelAdd;
        else if (ctrl)
            operation = kChannelSubtract;
        // Replacing is the view's mode already and stays so.
        services.SetSelectionMode(view, operation);
        // Replacing is carried out as removing the old selection and then adding the area to
        // nothing.
        if (operation == kChannelReplace) {
            clearFirst = true;
            operation = kChannelAdd;
        }
    }
    BezierToSelection(curve, tool, view, operation, clearFirst);
}

bool insideMask(const BezierCurve* curve, double x, double y)
{
    const CChannel* mask = curve->mask;
    // Written as !(x >= 0) so that NaN is refused too. The range test has to precede the
    // conversion to int; with width 100, x 99.7 reads column 99 and x 100 is outside.
    if (!mask || !(x >= 0) || !(y >= 0) || x >= mask->Width() || y >= mask->Height())
        return false;
    return mask->Value(static_cast<int>(x), static_cast<int>(y)) != 0;
}

// The order of the tests sets the priority: insert and delete modes, then a point under the click,
// then the closed area, then a new sub-curve. Points come before the area because handles can lie
// inside it.
bool pressEditing(ToolRecord* tool, BezierCurve* curve, ToolEvent* event, CImageObjectView* view, double x, double y,
    double radius)
{
    const bool paused = pauseDrawing(curve, tool);
    curve->draw = kBezierDrawCurve | kBezierDrawHandles;
    // Dropped before anything else, so a press that picks no point leaves nothing for a motion to
    // drag.
    curve->currentAnchor = curve->currentControl = nullptr;
    if (g_editMode == kEditInsert) {
        const bool inserted = curve->count >= 5 && BezierSplitSegment(curve, x, y, radius);
        resumeDrawing(curve, tool, paused);
        return inserted;
    }
    if (g_editMode == kEditDelete) {
        deletePoint(curve, x, y, radius, (event->state & kToolEventShift) != 0);
        // The outline is resumed after a miss as well; it stays paused only when the delete
        // emptied the curve.
        if (curve->count > 0)
            resumeDrawing(curve, tool, paused);
        return false;
    }
    if (pickPoint(curve, x, y, radius)) {
        resumeDrawing(curve, tool, paused);
        return true;
    }
    if (insideMask(curve, x, y)) {
        resumeDrawing(curve, tool, paused);
        ToolWillChange(tool, view);
        selectInside(tool, curve, event, view);
        return false;
    }
    // A click outside starts another sub-curve.
    curve->closed = 0;
    // Back to adding: the finished rings remain and the new sub-curve is open. With the closed
    // flag at 0 the release does not rebuild the mask.
    curve->state = kBezierAdding;
    curve->currentAnchor = BezierAddPoint(curve, kBezierAnchor, x, y, true);
    curve->currentControl = BezierAddPoint(curve, kBezierControl, x, y, false);
    resumeDrawing(curve, tool, paused);
    return false;
}

// Accepts null, since the anchors at the ends of an open sub-curve lack a neighbour on one side.
void moveBy(BezierPoint* p, double dx, double dy)
{
    if (p) {
        p->x += dx;
        p->y += dy;
    }
}

void bezierControl(ToolRecord* tool, int action, CImageObjectView*)
{
    BezierCurve* curve = curveOf(tool);
    if (!curve || !curve->drawCore)
        return;
    switch (action) {
    case kToolPause:
        DrawCorePause(curve->drawCore, tool);
        break;
    case kToolResume:
        DrawCoreResume(curve->drawCore, tool);
        break;
    case kToolHalt:
        // Drawing stops before the reset, because drawing reads the points that the reset frees.
        DrawCoreStop(curve->drawCore, tool);
        BezierCurveReset(curve);
        break;
    default:
        break;
    }
}

void bezierInit(CImageObjectView*)
{
    BezierOptionsLoad();
}

// ---- drawing ----

struct ClientPolyline {
    // The walker hands over points in batches. Keeping the last point here joins the end of one
    // batch to the start of the next without a gap.
    OutlineCanvas* canvas = nullptr;
    bool hasLast = false;
    BezierIntPoint last;
};

void drawPolyline(BezierCurve*, const BezierIntPoint* points, int count, void* record)
{
    auto* line = static_cast<ClientPolyline*>(record);
    for (int i = 0; i < count; ++i) {
        if (line->hasLast)
            line->canvas->Line(line->last.x, line->last.y, points[i].x, points[i].y);
        line->last = points[i];
        line->hasLast = true;
    }
}

// Reads the view positions stored in the points, so BezierToolDraw must have refreshed them first.
// Following the links lets a ring's last segment run round to its first anchor; a null link on the
// way draws nothing.
void drawSegment(OutlineCanvas* canvas, BezierCurve* curve, const BezierPoint* anchor)
{
    double x[4], y[4];
    const BezierPoint* p = anchor;
    for (int i = 0; i < 4; ++i, p = p->next) {
        if (!p)
            return;
        x[i] = p->clientX;
        y[i] = p->clientY;
    }
    ClientPolyline line;
    line.canvas = canvas;
    BezierSegmentPoints(curve, x, y, kBezierSubdivisions, drawPolyline, &line);
}

void drawSquare(OutlineCanvas* canvas, int x, int y)
{
    const int r = kHandleRadius;
    canvas->Line(x - r, y - r, x + r, y - r);
    canvas->Line(x + r, y - r, x + r, y + r);
    canvas->Line(x + r, y + r, x - r, y + r);
    canvas->Line(x - r, y + r, x - r, y - r);
}

void drawCircle(OutlineCanvas* canvas, int x, int y, bool filled)
{
    const int r = kHandleRadius;
    if (filled) {
        // One span per row, so that every pixel is inverted once.
        for (int dy = -r; dy <= r; ++dy) {
            // With radius 4 the half width is 4 at rows 0 and 1, 3 at rows 2 and 3, and 0 at row
            // 4. The extra pixel at the right end keeps that last row from being a line of no
            // length.
            const int half = static_cast<int>(std::sqrt(double(r * r - dy * dy)) + 0.5);
            canvas->Line(x - half, y + dy, x + half + 1, y + dy);
        }
        return;
    }
    // A polygon of 16 sides stands in for the circle. It starts at the rightmost point, and the
    // last side comes back to it because i = 16 is a full turn.
    constexpr int kSides = 16;
    int px = x + r, py = y;
    for (int i = 1; i <= kSides; ++i) {
        const double angle = 2 * M_PI * i / kSides;
        const int nx = x + static_cast<int>(std::lround(r * std::cos(angle)));
        const int ny = y + static_cast<int>(std::lround(r * std::sin(angle)));
        canvas->Line(px, py, nx, ny);
        px = nx, py = ny;
    }
}

} // namespace

// ---- the tool ----

void BezierOptionsLoad()
{
    BezierOptions& options = BezierSelectOptions();
    // 255 is the largest value the byte field can hold.
    options.feather = static_cast<std::uint8_t>(ReadProfileSize("bezier", "feather", 0, 0, 255));
    options.antialias = static_cast<std::uint8_t>(ReadProfileSwitch("bezier", "antialias", 1));
}

ToolRecord* BezierToolNew()
{
    BezierOptionsLoad();
    ToolRecord* tool = ToolNew(kToolBezierSelection);
    auto* curve = new BezierCurve;
    curve->drawCore = DrawCoreNew(BezierToolDraw);
    BezierCurveReset(curve);
    tool->flag1 = 1;
    tool->flag3 = 0;
    // The record holds the curve from here on; BezierToolFree deletes it.
    tool->privateRecord = curve;
    tool->buttonPress = BezierToolButtonPress;
    tool->buttonRelease = BezierToolButtonRelease;
    tool->motion = BezierToolMotion;
    tool->control = bezierControl;
    // The path code reaches the tool through this link. The view stays null until the first press
    // on one.
    BezierSetToolLink({ tool, curve, curve->drawCore, nullptr });
    return tool;
}

void BezierToolFree(ToolRecord* tool)
{
    // The path code must not reach a tool that is gone.
    if (BezierGetToolLink().tool == tool)
        BezierSetToolLink({});
    BezierCurve* curve = curveOf(tool);
    if (!curve)
        return;
    // The draw core goes first, as its draw function reads the curve's points. The tool record
    // itself is not freed here.
    if (curve->drawCore) {
        DrawCoreStop(curve->drawCore, tool);
        DrawCoreFree(curve->drawCore);
        curve->drawCore = nullptr;
    }
    BezierCurveDelete(curve);
    // Makes curveOf answer null, so a further call on the same record does nothing.
    tool->privateRecord = nullptr;
}

void RegisterBezierTool()
{
    RegisterToolType(kToolBezierSelection, ToolTableRow { BezierToolNew, BezierToolFree, bezierInit });
}

void BezierToolButtonPress(ToolRecord* tool, ToolEvent* event, CImageObjectView* view)
{
    BezierCurve* curve = curveOf(tool);
    if (!curve || !event)
        return;
    tool->drawable = GetPaintCoreServices().ActiveImage(view);
    // The points are canvas coordinates of the view they were clicked on, so a press on another
    // view discards them. Drawing stops before the reset frees them, and the press then starts a
    // new curve.
    if (tool->state == kToolActive && tool->view != view) {
        if (curve->drawCore)
            DrawCoreStop(curve->drawCore, tool);
        BezierCurveReset(curve);
        tool->state = kToolInactive;
    }
    double x = 0, y = 0;
    clientToCanvas(view, event->x, event->y, &x, &y);
    const double radius = hitRadius(view);
    if (platform::IsKeyDown(platform::kVkEscape))
        g_editMode = kEditDelete;
    else if (platform::IsKeyDown(platform::kVkInsert))
        g_editMode = kEditInsert;
    else
        g_editMode = kEditAdd;

    bool capture = false;
    // The dragging bit can sit on top of the state: 2 with 8 set is 10, which would match no case
    // unless the bit is masked off.
    switch (curve->state & ~kBezierDragging) {
    case kBezierStart:
        capture = pressStart(tool, curve, view, x, y);
        break;
    case kBezierAdding:
        capture = pressAdding(tool, curve, event, x, y, radius);
        break;
    case kBezierEditing:
        capture = pressEditing(tool, curve, event, view, x, y, radius);
        break;
    default:
        break;
    }
    // Captured only when a drag may follow the press; the release lets go in either case.
    if (capture)
        GetPaintCoreServices().CaptureMouse(view, true);
}

void BezierToolButtonRelease(ToolRecord* tool, ToolEvent*, CImageObjectView* view)
{
    BezierCurve* curve = curveOf(tool);
    if (!curve)
        return;
    // Ends the drag, so the next motion takes a new reference position instead of jumping from the
    // old one.
    curve->state &= ~kBezierDragging;
    GetPaintCoreServices().CaptureMouse(view, false);
    // Dragging may have moved the outline, and insideMask reads the mask at the next press, so the
    // area is rebuilt from the points as they now lie.
    if (curve->closed)
        BezierConvertToMask(curve, view, kBezierSubdivisions, false);
    GetPaintCoreServices().InvalidateView(view);
    // The document's path takes the curve as it now stands.
    ToolWillChange(tool, view);
    BezierStoreAsPath(curve, view);
}

// Alt with Shift moves the current anchor's sub-curve, Alt alone the whole curve, Ctrl the anchor
// with its two neighbours, and no key the current control. Points change between the pause and the
// resume, so the old shape is erased before the new one is drawn.
void BezierToolMotion(ToolRecord* tool, ToolEvent* event, CImageObjectView* view)
{
    BezierCurve* curve = curveOf(tool);
    if (!curve || !event || tool->state != kToolActive || !curve->currentAnchor || !curve->currentControl)
        return;
    const bool alt = platform::IsKeyDown(platform::kVkMenu);
    const bool shift = (event->state & kToolEventShift) != 0;
    const bool ctrl = (event->state & kToolEventCtrl) != 0;
    const bool paused = pauseDrawing(curve, tool);
    // Alt can move points anywhere on the curve, so all of it is drawn; the other drags touch only
    // the segments meeting at the current anchor.
    curve->draw = alt ? kBezierDrawCurve | kBezierDrawHandles : kBezierDrawCurrent | kBezierDrawHandles;
    double x = 0, y = 0;
    clientToCanvas(view, event->x, event->y, &x, &y);
    // The first motion after a press takes its own position as the reference, so it gives dx and
    // dy of 0 and nothing jumps.
    if (!(curve->state & kBezierDragging)) {
        curve->state |= kBezierDragging;
        g_lastDragX = x, g_lastDragY = y;
    }
    const double dx = x - g_lastDragX, dy = y - g_lastDragY;
    BezierPoint* anchor = curve->currentAnchor;
    BezierPoint* control = curve->currentControl;
    if (alt && shift) {
        for (const SubCurve& sub : subCurvesOf(curve)) {
            bool current = false;
            for (const BezierPoint* p : sub.points)
                current = current || p == anchor;
            if (current)
                for (BezierPoint* p : sub.points)
                    moveBy(p, dx, dy);
        }
    } else if (alt) {
        for (const SubCurve& sub : subCurvesOf(curve))
            for (BezierPoint* p : sub.points)
                moveBy(p, dx, dy);
    } else if (ctrl) {
        moveBy(anchor, dx, dy);
        // The tests around the neighbours keep a very short ring, where they can be the anchor
        // itself or one and the same point, from being moved twice.
        if (anchor->prev != anchor)
            moveBy(anchor->prev, dx, dy);
        if (anchor->next != anchor && anchor->next != anchor->prev)
            moveBy(anchor->next, dx, dy);
    } else {
        // Moves by whole pixels and keeps the control's own fraction: from 10.25 with the mouse at
        // 13.9 the step is 3, giving 13.25.
        control->x += std::trunc(x - control->x);
        control->y += std::trunc(y - control->y);
        // Null at the end of an open sub-curve, where there is no handle to mirror.
        BezierPoint* opposite = anchor->next == control ? anchor->prev : anchor->next;
        if (!shift && opposite && opposite != control && opposite->type == kBezierControl) {
            // The other handle is mirrored through the anchor by a whole-pixel distance: anchor 20
            // and control 23.5 put it at 17. Shift skips this, so the two handles can form a
            // corner.
            opposite->x = anchor->x - std::trunc(control->x - anchor->x);
            opposite->y = anchor->y - std::trunc(control->y - anchor->y);
        }
    }
    resumeDrawing(curve, tool, paused);
    // Each event moves points by the distance since the previous one, so the reference has to
    // advance every time.
    g_lastDragX = x, g_lastDragY = y;
}

void BezierToolDraw(DrawCore* core, ToolRecord* tool)
{
    BezierCurve* curve = curveOf(tool);
    if (!curve || !core)
        return;
    CImageObjectView* view = core->view ? core->view : tool->view;
    std::vector<SubCurve> subs = subCurvesOf(curve);
    // Refreshed at each drawing, as scrolling or zooming changes where canvas points fall. The
    // segments and handles below read these stored positions.
    for (const SubCurve& sub : subs)
        for (BezierPoint* p : sub.points)
            canvasToClient(view, p->x, p->y, &p->clientX, &p->clientY);
    OutlineCanvas* canvas = core->canvas;
    const bool all = (curve->draw & kBezierDrawCurve) != 0;

    if (canvas && all) {
        // Steps of three go from anchor to anchor. segmentAt refuses the unfinished tail: with
        // five open points, 0 is drawn and 3 is not.
        for (const SubCurve& sub : subs)
            for (std::size_t s = 0; s < sub.points.size(); s += 3) {
                std::size_t index[4];
                if (segmentAt(sub, s, index))
                    drawSegment(canvas, curve, sub.points[s]);
            }
    } else if (canvas && (curve->draw & kBezierDrawCurrent) && curve->currentAnchor) {
        // In a ring of three points, going back three links returns to the anchor itself. Both
        // segments would then be the same one, and inverting it twice would erase it, so the first
        // is left out.
        BezierPoint* anchor = curve->currentAnchor;
        // The segment ending at the current anchor, then the one starting there.
        if (anchor->prev && anchor->prev->prev && anchor->prev->prev->prev
            && anchor->prev->prev->prev->type == kBezierAnchor && anchor->prev->prev->prev != anchor)
            drawSegment(canvas, curve, anchor->prev->prev->prev);
        if (anchor->next && anchor->next->next && anchor->next->next->next)
            drawSegment(canvas, curve, anchor);
    }
    if (curve->draw == 0)
        return;

    // The current anchor gets a hollow circle and its controls a line and a square; the other
    // anchors below get filled circles.
    BezierPoint* current = curve->currentAnchor;
    if (current && canvas) {
        drawCircle(canvas, current->clientX, current->clientY, false);
        for (BezierPoint* control : { current->prev, current->next })
            if (control && control != current && control->type == kBezierControl) {
                canvas->Line(current->clientX, current->clientY, control->clientX, control->clientY);
                drawSquare(canvas, control->clientX, control->clientY);
            }
    }
    for (const SubCurve& sub : subs)
        for (BezierPoint* p : sub.points) {
            // When just the current part is drawn, only anchors marked for redrawing get a circle.
            if (p == current || p->type != kBezierAnchor || !(all || p->redraw))
                continue;
            p->redraw = 0;
            if (canvas)
                drawCircle(canvas, p->clientX, p->clientY, true);
        }
}

void BezierSelectClose(ToolRecord* tool)
{
    BezierCurve* curve = curveOf(tool);
    if (!curve)
        return;
    CImageObjectView* view = tool->view;
    // Announced before any point or link changes, and only when there is a sub-curve to close.
    if (openSubCurveStart(curve))
        ToolWillChange(tool, view);
    const bool paused = pauseDrawing(curve, tool);
    if (BezierPoint* first = openSubCurveStart(curve)) {
        BezierCloseSubCurve(first);
        curve->currentAnchor = first;
        curve->currentControl = first->next;
        curve->closed = 1;
        curve->state = kBezierEditing;
        curve->draw = kBezierDrawCurve | kBezierDrawHandles;
        // Built right after the ring is linked, since a press inside the area is recognised by
        // this mask.
        BezierConvertToMask(curve, view, kBezierSubdivisions, false);
        // Closed by a double or right click, no release of the tool follows: the document's
        // path, which is saved, stroked and shown again, is closed here.
        BezierStoreAsPath(curve, view);
    }
    GetPaintCoreServices().InvalidateView(view);
    resumeDrawing(curve, tool, paused);
}

bool BezierCanClose(const ToolRecord* tool)
{
    const BezierCurve* curve = curveOf(tool);
    return curve && openSubCurveStart(curve);
}

bool BezierHasOutline(const ToolRecord* tool)
{
    const BezierCurve* curve = curveOf(tool);
    return curve && curve->draw != 0;
}

bool BezierIsSingleClick(const ToolRecord* tool)
{
    const BezierCurve* curve = curveOf(tool);
    if (!curve || !curve->lastPoint || !curve->lastPoint->prev)
        return false;
    const BezierPoint* before = curve->lastPoint->prev;
    const std::vector<SubCurve> subs = subCurvesOf(curve);
    // True when the last sub-curve is just its first anchor and one control. The exact comparison
    // works because pressStart and pressEditing give both the same coordinates; a drag that moves
    // the control makes the answer false.
    const bool startsSubCurve = !subs.empty() && !subs.back().points.empty() && subs.back().points.front() == before;
    return startsSubCurve && before->x == curve->lastPoint->x && before->y == curve->lastPoint->y;
}

// Finds the first segment passing within the radius of the place, puts a new anchor on it and
// makes that current. False leaves the curve unchanged.
bool BezierSplitSegment(BezierCurve* curve, double x, double y, double radius)
{
    if (!curve)
        return false;
    std::vector<SubCurve> subs = subCurvesOf(curve);
    for (SubCurve& sub : subs)
        for (std::size_t s = 0; s < sub.points.size(); s += 3) {
            std::size_t index[4];
            if (!segmentAt(sub, s, index))
                continue;
            double px[4], py[4];
            for (int i = 0; i < 4; ++i)
                px[i] = sub.points[index[i]]->x, py[i] = sub.points[index[i]]->y;
            StepSearch search { x, y, radius, -1 };
            BezierSegmentSteps(
                px, py, kBezierSubdivisions,
                [](const BezierIntPoint& p, int step, void* record) {
                    auto* found = static_cast<StepSearch*>(record);
                    // The start point belongs to no step, and splitting there would put the new
                    // anchor on top of the old one.
                    if (step < 0)
                        return true;
                    // Later steps overwrite earlier ones, so the last point within the radius
                    // counts unless the walk meets the exact place, where it stops.
                    if (std::fabs(found->x - p.x) <= found->radius && std::fabs(found->y - p.y) <= found->radius)
                        found->step = step;
                    return !(p.x == found->x && p.y == found->y);
                },
                &search);
            if (search.step < 0)
                continue;
            // De Casteljau at t keeps the segment's shape in its two halves.
            const double t = search.step / double(kBezierSubdivisions);
            // For x values 0, 10, 20, 30 and t 0.5, the first round gives 5, 15, 25, the second 10
            // and 20, and the new anchor lands on 15.
            const double x01 = lerp(px[0], px[1], t), y01 = lerp(py[0], py[1], t);
            const double x12 = lerp(px[1], px[2], t), y12 = lerp(py[1], py[2], t);
            const double x23 = lerp(px[2], px[3], t), y23 = lerp(py[2], py[3], t);
            const double x012 = lerp(x01, x12, t), y012 = lerp(y01, y12, t);
            const double x123 = lerp(x12, x23, t), y123 = lerp(y12, y23, t);
            // The two old controls are reused as the outer ones, next to the old anchors, so only
            // the three points between them are new.
            BezierPoint* p1 = sub.points[index[1]];
            BezierPoint* p2 = sub.points[index[2]];
            p1->x = std::trunc(x01), p1->y = std::trunc(y01);
            p2->x = x23, p2->y = y23;
            auto made = [](int type, double mx, double my) {
                auto* p = new BezierPoint;
                p->type = type;
                p->x = mx;
                p->y = my;
                return p;
            };
            BezierPoint* before = made(kBezierControl, x012, y012);
            BezierPoint* anchor = made(kBezierAnchor, lerp(x012, x123, t), lerp(y012, y123, t));
            BezierPoint* after = made(kBezierControl, x123, y123);
            // Goes between the two old controls, turning A c c A into A c c A c c A. `sub` refers
            // into `subs`, so the relink below takes in the new points and the curve owns them
            // from then on.
            sub.points.insert(sub.points.begin() + std::ptrdiff_t(index[1] + 1), { before, anchor, after });
            relink(curve, subs);
            // The new anchor and its incoming control become current, so a drag after the press
            // shapes the curve at the split.
            curve->currentAnchor = anchor;
            curve->currentControl = before;
            return true;
        }
    return false;
}

} // namespace engine

// Bezier curves: points and sub-curves, the segment walker, masks, selections, stroking and the
// exchange with the document's path.
#include "engine/pixel/bezier.h"

#include "engine/core/DibImage.h"
#include "engine/pixel/channel.h"
#include "engine/pixel/paint_core.h"
#include "engine/pixel/paths.h"
#include "engine/pixel/scan_convert.h"
#include "engine/pixel/tools.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <limits>
#include <unordered_set>

namespace engine {

namespace {

// Turns cubic Bezier curves, kept as linked points, into integer pixel points and from those into
// masks, selections and paint strokes, and copies curves to and from the document's path. Points
// are joined by next and prev inside a sub-curve, while nextCurve on a sub-curve's last point
// leads to the next one; a closed sub-curve is a ring. Masks and strokes share one route:
// forEachSegment finds the segments, BezierSegmentAt scales four points, BezierSegmentPoints
// delivers batches, and a callback either adds scan edges or collects points. The tool link and
// the selection options are state shared by all callers.
constexpr unsigned kPathSelectUndo = 1069; // "Path Select"
constexpr unsigned kCommandPathTool = 10860;

// The flat-edge formula multiplies a row count by a column distance; 128 bits keep that product
// from overflowing.
__extension__ typedef __int128 Wide;

// Every point once, in order over the sub-curves; links that loop elsewhere end the walk.
std::vector<BezierPoint*> allPoints(const BezierCurve* curve)
{
    std::vector<BezierPoint*> points;
    std::unordered_set<const BezierPoint*> seen;
    // A ring ends at the point whose next was already seen, which is the last one added, and
    // BezierAddPoint hangs nextCurve on exactly that point.
    for (BezierPoint* sub = curve ? curve->points : nullptr; sub && !seen.count(sub);) {
        BezierPoint* last = nullptr;
        for (BezierPoint* p = sub; p && seen.insert(p).second; p = p->next) {
            points.push_back(p);
            last = p;
        }
        sub = last ? last->nextCurve : nullptr;
    }
    return points;
}

// Clamps before casting, since converting an out-of-range double to an integer is undefined. NaN
// gives 0, and a fraction is cut toward zero.
std::int32_t toInt32(double value)
{
    if (std::isnan(value))
        return 0;
    constexpr double low = std::numeric_limits<std::int32_t>::min();
    constexpr double high = std::numeric_limits<std::int32_t>::max();
    return static_cast<std::int32_t>(std::clamp(value, low, high));
}

// Halves move away from zero: 2.5 gives 3 and -2.5 gives -3.
std::int32_t roundHalfAway(double value)
{
    return toInt32(std::round(value));
}

// Calls `segment` with the first anchor of each segment of the sub-curve, in order; a ring runs
// round once.
template <typename Segment> void forEachSegment(BezierPoint* first, Segment segment)
{
    // A sub-curve may begin with up to two control points; they are passed over to reach its first
    // anchor.
    BezierPoint* anchor = first;
    for (int skip = 0; anchor && anchor->type != kBezierAnchor && skip < 2; ++skip)
        anchor = anchor->next;
    if (!anchor || anchor->type != kBezierAnchor)
        return;
    BezierPoint* const start = anchor;
    // Stops a walk whose links loop without coming back to the starting anchor.
    std::unordered_set<const BezierPoint*> walked;
    while (anchor && walked.insert(anchor).second) {
        // A segment needs three points after its anchor, so the last anchor of an open sub-curve
        // starts none. This check is also why callers can ignore the result of BezierSegmentAt.
        if (!anchor->next || !anchor->next->next || !anchor->next->next->next)
            return;
        segment(anchor);
        anchor = anchor->next->next->next;
        if (anchor == start)
            return;
    }
}

// ---- edges into the scan grid ----

struct EdgeChain {
    // Carries the last point from one batch or segment to the next. Each sub-curve needs a fresh
    // chain, or an edge would join it to the one before.
    ScanConverter* grid = nullptr;
    bool hasLast = false;
    BezierIntPoint last;
};

void addCrossing(ScanConverter* grid, std::int64_t row, Wide x)
{
    // A crossing beyond either side is pinned just outside the columns instead of being dropped,
    // so its row still counts it. A grid 100 wide with antialias 3 has 300 columns and allows -1
    // to 301.
    const Wide columns = Wide(grid->width) * grid->antialias;
    ScanConverterAddCrossing(grid, row, static_cast<std::int32_t>(std::clamp<Wide>(x, -1, columns + 1)));
}

// One crossing per row from the upper end's row down to, not including, the lower end's.
void addMaskEdge(ScanConverter* grid, std::int64_t x1, std::int64_t y1, std::int64_t x2, std::int64_t y2)
{
    // Leaving out the lower end's row keeps a shared vertex from counting twice: an edge from row
    // 2 to 5 crosses rows 2, 3 and 4, and one going on from 5 takes row 5. A level edge crosses
    // nothing.
    if (y1 == y2)
        return;
    if (y1 > y2) {
        std::swap(x1, x2);
        std::swap(y1, y2);
    }
    const std::int64_t rows = std::int64_t(grid->rows.size());
    if (y2 <= 0 || y1 >= rows)
        return;
    // The 0.0 of a vertical edge is never divided by, because both clips below test x1 != x2
    // first.
    const double slope = x1 == x2 ? 0.0 : double(y2 - y1) / double(x2 - x1);
    if (y1 < 0) {
        if (x1 != x2)
            x1 = x2 - static_cast<std::int64_t>(std::trunc(double(y2) / slope - 0.5));
        y1 = 0;
    }
    // Measured from the upper end, which the step above may have moved, so the two clips must stay
    // in this order. With 10 rows, an edge from (0,0) to (40,20) has slope 0.5 and is cut at x 20.
    if (y2 >= rows) {
        if (x1 != x2)
            x2 = x1 + static_cast<std::int64_t>(std::trunc(double(rows - y1) / slope + 0.5));
        y2 = rows;
    }
    const std::int64_t dy = y2 - y1;
    const std::int64_t adx = std::llabs(x2 - x1);
    const std::int64_t sx = x2 >= x1 ? 1 : -1;
    // A steep edge moves at most one column per row. From (0,0) to (2,4) the error starts at -2,
    // and rows 0 to 3 get x 0, 0, 1 and 1.
    if (dy >= adx) {
        std::int64_t x = x1;
        std::int64_t error = -dy / 2;
        for (std::int64_t y = y1; y < y2; ++y) {
            addCrossing(grid, y, x);
            error += adx;
            if (error > 0) {
                x += sx;
                error -= dy;
            }
        }
        return;
    }
    // A flat edge steps x and moves down a row whenever the error turns positive; the x of
    // each row's step is worked out directly, so a long edge costs its rows only.
    addCrossing(grid, y1, x1);
    // k is the number of columns stepped by the time row m is reached. With dy 3 and adx 10 it is
    // 2 for m = 1 and 6 for m = 2.
    for (std::int64_t m = 1; m < dy; ++m) {
        const Wide k = (Wide(m - 1) * adx + adx / 2) / dy + 1;
        addCrossing(grid, y1 + m, Wide(x1) + Wide(sx) * k);
    }
}

// The first point only seeds the chain; every later one adds an edge, including the edge that
// bridges two batches or two segments.
void chainPoints(BezierCurve*, const BezierIntPoint* points, int count, void* record)
{
    auto* chain = static_cast<EdgeChain*>(record);
    for (int i = 0; i < count; ++i) {
        if (chain->hasLast)
            addMaskEdge(chain->grid, chain->last.x, chain->last.y, points[i].x, points[i].y);
        chain->last = points[i];
        chain->hasLast = true;
    }
}

// Copies the points, because the batch buffer is refilled after the call returns.
void collectPoints(BezierCurve*, const BezierIntPoint* points, int count, void* record)
{
    auto* out = static_cast<std::vector<BezierIntPoint>*>(record);
    out->insert(out->end(), points, points + count);
}

// Whether two directions agree: equal, or alike in signs and in which axis leads, with slopes
// (the smaller coordinate over the larger) no further apart than the tolerance.
bool directionsAgree(std::int64_t dx1, std::int64_t dy1, std::int64_t dx2, std::int64_t dy2, double tolerance)
{
    if (dx1 == dx2 && dy1 == dy2)
        return true;
    auto sign = [](std::int64_t v) { return (v > 0) - (v < 0); };
    if (sign(dx1) != sign(dx2) || sign(dy1) != sign(dy2))
        return false;
    const std::int64_t ax1 = std::llabs(dx1), ay1 = std::llabs(dy1), ax2 = std::llabs(dx2), ay2 = std::llabs(dy2);
    if ((ax1 >= ay1) != (ax2 >= ay2))
        return false;
    // The larger coordinate cannot be 0 here: two zero directions were already found equal, and a
    // zero beside a nonzero one differs in sign.
    auto slope = [](std::int64_t a, std::int64_t b) { return double(std::min(a, b)) / double(std::max(a, b)); };
    return std::fabs(slope(ax1, ay1) - slope(ax2, ay2)) <= tolerance;
}

// Drops a point equal to the one before it, such as the middle point that both halves of a split
// polyline contain.
void appendPoint(std::vector<BezierIntPoint>& out, const BezierIntPoint& p)
{
    if (out.empty() || out.back().x != p.x || out.back().y != p.y)
        out.push_back(p);
}

// Set through BezierSetToolLink and read by BezierLoadPath, which takes its tool, curve and draw
// core from here.
BezierToolLink g_link;

} // namespace

// ---- points ----

void BezierCurveReset(BezierCurve* curve)
{
    if (!curve)
        return;
    // The points are gathered before the first delete, so no link is read from freed memory and a
    // ring's points are freed once.
    for (BezierPoint* p : allPoints(curve))
        delete p;
    delete curve->mask;
    curve->mask = nullptr;
    curve->points = curve->currentAnchor = curve->currentControl = curve->lastPoint = nullptr;
    curve->count = 0;
    curve->closed = 0;
    curve->state = kBezierStart;
    curve->draw = kBezierDrawCurve | kBezierDrawHandles;
}

// Frees the points and mask, then the curve itself, which must therefore come from new. Null does
// nothing.
void BezierCurveDelete(BezierCurve* curve)
{
    BezierCurveReset(curve);
    delete curve;
}

// Appends a point that the curve then owns. On an empty curve newSubCurve makes no difference.
// After a sub-curve is closed, the next point must start a new one, since appending would
// overwrite the link that closes the ring.
BezierPoint* BezierAddPoint(BezierCurve* curve, int type, double x, double y, bool newSubCurve)
{
    auto* point = new BezierPoint;
    point->type = type;
    point->x = x;
    point->y = y;
    if (!curve->points)
        curve->points = point;
    else if (newSubCurve)
        curve->lastPoint->nextCurve = point;
    else {
        point->prev = curve->lastPoint;
        curve->lastPoint->next = point;
    }
    curve->lastPoint = point;
    ++curve->count;
    return point;
}

// Walks to the end and links it back to the first point. A single point becomes a ring of itself,
// and a ring that is already closed stays the same.
void BezierCloseSubCurve(BezierPoint* first)
{
    if (!first)
        return;
    std::unordered_set<const BezierPoint*> seen;
    BezierPoint* last = first;
    while (last->next && last->next != first && seen.insert(last).second)
        last = last->next;
    last->next = first;
    first->prev = last;
}

void BezierAddPathPoints(BezierCurve* curve, const std::vector<PathPoint>& points, bool closed, bool roundToPixels)
{
    // Rounds halves upward, unlike roundHalfAway: -2.5 becomes -2.
    auto place = [roundToPixels](double v) { return roundToPixels ? std::floor(v + 0.5) : v; };
    BezierPoint* subFirst = nullptr;
    for (const PathPoint& point : points) {
        // Type 3 begins a new sub-curve, except on the first point, where there is nothing to
        // break from. Every sub-curve ended this way is closed; the closed argument decides only
        // for the last one.
        const bool breaks = point.type == 3 && subFirst;
        if (breaks) {
            BezierCloseSubCurve(subFirst);
            curve->currentAnchor = curve->currentControl = nullptr;
        }
        BezierPoint* added = BezierAddPoint(
            curve, point.type == 2 ? kBezierControl : kBezierAnchor, place(point.x), place(point.y), breaks);
        if (breaks || !subFirst)
            subFirst = added;
    }
    if (closed && subFirst) {
        BezierCloseSubCurve(subFirst);
        curve->currentAnchor = subFirst;
        curve->currentControl = subFirst->next;
    }
}

// Follows the same links as allPoints but keeps just the first point of each sub-curve.
std::vector<BezierPoint*> BezierSubCurves(const BezierCurve* curve)
{
    std::vector<BezierPoint*> starts;
    std::unordered_set<const BezierPoint*> seen;
    for (BezierPoint* sub = curve ? curve->points : nullptr; sub && !seen.count(sub);) {
        starts.push_back(sub);
        BezierPoint* last = nullptr;
        for (BezierPoint* p = sub; p && seen.insert(p).second; p = p->next)
            last = p;
        sub = last ? last->nextCurve : nullptr;
    }
    return starts;
}

// ---- the walker ----

bool BezierSegmentAt(const BezierPoint* anchor, double scale, double x[4], double y[4])
{
    // On false, the arrays may already hold some of the points.
    const BezierPoint* p = anchor;
    for (int i = 0; i < 4; ++i, p = p->next) {
        if (!p)
            return false;
        x[i] = p->x * scale;
        y[i] = p->y * scale;
    }
    return true;
}

// Visits the rounded points of one cubic, leaving out a point equal to the last visited. The start
// point is truncated and reported as step -1; a visitor that returns false ends the walk. With
// controls 0, 1, 2, 3 on both axes and 4 subdivisions, the values 0.75, 1.5, 2.25 and 3 round to
// 1, 2, 2 and 3, so steps 0, 1 and 3 are reported.
void BezierSegmentSteps(const double x[4], const double y[4], int subdivisions, BezierStepFunc visit, void* record)
{
    subdivisions = std::max(subdivisions, 1);
    const double d = 1.0 / subdivisions, d2 = d * d, d3 = d2 * d;
    // The cubic's coefficients (basis times geometry), then its forward differences.
    auto differences = [&](const double* g, double out[4]) {
        const double a = -g[0] + 3 * g[1] - 3 * g[2] + g[3];
        const double b = 3 * g[0] - 6 * g[1] + 3 * g[2];
        const double c = -3 * g[0] + 3 * g[1];
        // Start value, then first, second and third differences; the third is constant for a
        // cubic, so each step costs only additions.
        out[0] = g[0];
        out[1] = a * d3 + b * d2 + c * d;
        out[2] = 6 * a * d3 + 2 * b * d2;
        out[3] = 6 * a * d3;
    };
    double fx[4], fy[4];
    differences(x, fx);
    differences(y, fy);
    BezierIntPoint last { toInt32(std::trunc(fx[0])), toInt32(std::trunc(fy[0])) };
    if (!visit(last, -1, record))
        return;
    double px = fx[0], py = fy[0];
    for (int i = 0; i < subdivisions; ++i) {
        // Each value takes its difference before that difference is advanced; the reverse order
        // would run a step ahead.
        px += fx[1], fx[1] += fx[2], fx[2] += fx[3];
        py += fy[1], fy[1] += fy[2], fy[2] += fy[3];
        const BezierIntPoint p { roundHalfAway(px), roundHalfAway(py) };
        if (p.x != last.x || p.y != last.y) {
            last = p;
            if (!visit(p, i, record))
                return;
        }
    }
}

// Groups the walker's points so that the consumer is called per batch. The buffer lives on this
// stack frame, so a consumer must not keep the pointer.
void BezierSegmentPoints(BezierCurve* curve, const double x[4], const double y[4], int subdivisions,
    BezierPointsFunc consumer, void* record)
{
    struct Batches {
        BezierCurve* curve;
        BezierPointsFunc consumer;
        void* record;
        BezierIntPoint points[kBezierBatch];
        int held = 0;
    } batches { curve, consumer, record, {}, 0 };
    BezierSegmentSteps(
        x, y, subdivisions,
        [](const BezierIntPoint& p, int, void* to) {
            auto* b = static_cast<Batches*>(to);
            // A full buffer is handed on only when another point arrives; whatever remains goes
            // out after the walk.
            if (b->held == kBezierBatch) {
                b->consumer(b->curve, b->points, b->held, b->record);
                b->held = 0;
            }
            b->points[b->held++] = p;
            return true;
        },
        &batches);
    if (batches.held)
        consumer(curve, batches.points, batches.held, record);
}

// ---- masks and selections ----

void BezierConvertToMaskSized(
    BezierCurve* curve, int width, int height, CImageDoc* document, int subdivisions, bool antialias)
{
    if (!curve)
        return;
    // The old mask goes first, so a grid that cannot be made leaves the curve without one.
    delete curve->mask;
    curve->mask = nullptr;
    // Points are multiplied by the same factor the grid is made with, so that both use the same
    // coordinates.
    const int scale = antialias ? 3 : 1;
    ScanConverter* grid = ScanConverterNew(width, height, scale);
    if (!grid)
        return;
    for (BezierPoint* sub : BezierSubCurves(curve)) {
        EdgeChain chain;
        chain.grid = grid;
        forEachSegment(sub, [&](BezierPoint* anchor) {
            double x[4], y[4];
            BezierSegmentAt(anchor, scale, x, y);
            BezierSegmentPoints(curve, x, y, subdivisions, chainPoints, &chain);
        });
    }
    curve->mask = ScanConverterToChannel(grid, document);
    ScanConverterFree(grid);
    curve->mask->InvalidateBounds();
}

void BezierConvertToMask(BezierCurve* curve, CImageObjectView* view, int subdivisions, bool antialias)
{
    PathServices& services = GetPathServices();
    CImageDoc* document = services.ViewDocument(view);
    int width = 0, height = 0;
    // Without a canvas size the curve keeps the mask it had.
    if (!curve || !services.CanvasSize(document, &width, &height))
        return;
    BezierConvertToMaskSized(curve, width, height, document, subdivisions, antialias);
}

// One set of options for the whole program; changes made through the reference affect later
// selections.
BezierOptions& BezierSelectOptions()
{
    static BezierOptions options;
    return options;
}

void BezierToSelection(BezierCurve* curve, ToolRecord*, CImageObjectView* view, int operation, bool clearFirst)
{
    PathServices& services = GetPathServices();
    CChannel* selection = services.DocumentSelection(services.ViewDocument(view));
    if (!curve || !selection)
        return;
    const BezierOptions& options = BezierSelectOptions();
    // Only the antialiased case builds a mask here. Otherwise the curve's existing mask is used,
    // such as the one BezierLoadPath makes for a closed path.
    if (options.antialias)
        BezierConvertToMask(curve, view, kBezierSubdivisions, true);
    // Checked before the selection is touched, so a curve without a mask leaves it as it was.
    if (!curve->mask)
        return;
    if (clearFirst)
        services.RemoveSelection(view);
    selection->PushUndo(kPathSelectUndo);
    const auto op = static_cast<ChannelOp>(operation);
    if (options.feather == 0)
        curve->mask->CombineMask(selection, op, 0, 0);
    else
        curve->mask->Feather(selection, options.feather, options.feather, op, 0, 0);
}

// Replaces straight runs by their two ends. A run of 33 or more points is straight if both halves
// point the way its chord does; otherwise it is split at the middle. Shorter runs are copied,
// minus consecutive repeats. An empty input adds nothing.
void SimplifyPolyline(const std::vector<BezierIntPoint>& points, int first, int last, double tolerance,
    std::vector<BezierIntPoint>& out)
{
    first = std::max(first, 0);
    last = std::min(last, int(points.size()) - 1);
    while (last - first + 1 >= 33) {
        const int middle = first + (last - first) / 2;
        const BezierIntPoint& a = points[std::size_t(first)];
        const BezierIntPoint& m = points[std::size_t(middle)];
        const BezierIntPoint& b = points[std::size_t(last)];
        const std::int64_t chordX = std::int64_t(b.x) - a.x, chordY = std::int64_t(b.y) - a.y;
        if (directionsAgree(std::int64_t(m.x) - a.x, std::int64_t(m.y) - a.y, chordX, chordY, tolerance)
            && directionsAgree(std::int64_t(b.x) - m.x, std::int64_t(b.y) - m.y, chordX, chordY, tolerance)) {
            appendPoint(out, a);
            appendPoint(out, b);
            return;
        }
        // Recursion takes the first half and the loop the second, so the depth grows only with the
        // logarithm of the length.
        SimplifyPolyline(points, first, middle, tolerance, out);
        first = middle;
    }
    for (int i = first; i <= last; ++i)
        appendPoint(out, points[std::size_t(i)]);
}

void BezierStrokePath(BezierCurve* curve, CImageObjectView* view, bool)
{
    if (!curve)
        return;
    PathServices& services = GetPathServices();
    CDibImage* image = GetPaintCoreServices().ActiveImage(view);
    const double offsetX = image ? image->offsetX : 0, offsetY = image ? image->offsetY : 0;
    for (BezierPoint* sub : BezierSubCurves(curve)) {
        std::vector<BezierIntPoint> walked;
        forEachSegment(sub, [&](BezierPoint* anchor) {
            double x[4], y[4];
            // Walks in thirds of a pixel for smoother strokes. An x of 10.4 becomes 31.2, rounds
            // to 31 and returns below as about 10.33, less the image's offset.
            BezierSegmentAt(anchor, 3.0, x, y);
            BezierSegmentPoints(curve, x, y, kBezierSubdivisions, collectPoints, &walked);
        });
        // A sub-curve without one whole segment paints nothing.
        if (walked.empty())
            continue;
        std::vector<BezierIntPoint> thin;
        SimplifyPolyline(walked, 0, int(walked.size()) - 1, 0.0, thin);
        std::vector<double> points;
        points.reserve(thin.size() * 2);
        for (const BezierIntPoint& p : thin) {
            points.push_back(p.x * 0.3333333333333333 - offsetX);
            points.push_back(p.y * 0.3333333333333333 - offsetY);
        }
        services.PaintStrokePoints(view, image, points);
    }
    GetPaintCoreServices().InvalidateView(view);
}

void BezierStoreAsPath(BezierCurve* curve, CImageObjectView* view)
{
    if (!curve)
        return;
    PathServices& services = GetPathServices();
    CImageDoc* document = services.ViewDocument(view);
    if (!document)
        return;
    // Replaced, not edited in place: the document learns of every change of the path it keeps.
    const PathRecord* path = services.DocumentPath(document);
    // Kind and reserved are carried over from the path being replaced, or are 1 and 0 if there is
    // none. They are read before the call is made.
    services.ReplaceDocumentPath(document,
        PathNew(path ? path->kind : 1, PathFromBezier(curve), curve->closed != 0, curve->state, path ? path->reserved : 0));
}

// ---- the path tool's side ----

void BezierSetToolLink(const BezierToolLink& link)
{
    g_link = link;
}

const BezierToolLink& BezierGetToolLink()
{
    return g_link;
}

void BezierLoadPath(CImageObjectView* view, const PathRecord* path)
{
    if (!path)
        return;
    PathServices& services = GetPathServices();
    ToolRecord* active = ActiveTool();
    // The linked tool must be the active one, of the right type and in its active state; otherwise
    // the path tool's command is sent first.
    const bool ready = g_link.tool && g_link.curve && g_link.tool == active && active->type == kToolBezierSelection
        && active->state == kToolActive;
    if (!ready)
        services.SendCommand(view, kCommandPathTool);
    // Read only after the command, which may have changed the link. If there is still no tool or
    // curve, nothing is loaded.
    ToolRecord* tool = g_link.tool;
    BezierCurve* curve = g_link.curve;
    if (!tool || !curve)
        return;
    // What is drawn is erased while the old points still exist: drawing inverts.
    if (g_link.drawCore)
        DrawCoreStop(g_link.drawCore, tool);
    BezierCurveReset(curve);
    tool->view = view;
    tool->drawable = GetPaintCoreServices().ActiveImage(view);
    BezierAddPathPoints(curve, path->points, path->closed != 0, false);
    // The plain mask made here is what BezierToSelection uses when antialiasing is off.
    if (path->closed && curve->points) {
        curve->closed = 1;
        BezierConvertToMask(curve, view, kBezierSubdivisions, false);
    }
    if (curve->count > 0) {
        // State and draw flags are set before drawing starts. Resetting the curve turned both
        // flags on, so the empty case has to clear them itself.
        curve->state = path->state;
        curve->draw = kBezierDrawCurve | kBezierDrawHandles;
        if (g_link.drawCore)
            DrawCoreStart(g_link.drawCore, view, tool);
    } else {
        curve->state = kBezierStart;
        curve->draw = 0;
    }
}

} // namespace engine

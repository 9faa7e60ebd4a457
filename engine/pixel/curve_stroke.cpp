// The click-point curve stroke: its points, the inverting preview and the flattening.
#include "engine/pixel/curve_stroke.h"

#include "engine/pixel/paint_core.h"
#include "engine/pixel/paths.h"
#include "engine/pixel/tools.h"

#include <cmath>

namespace engine {

namespace {

// A stroke gathers control points in layer coordinates, and SubdivideBezier turns all of them into
// one Bezier curve cut into line segments. Preview and final flattening both write to the one
// store g_segments, so each pass clears it first and its contents last only until the next
// drawing. The preview inverts the screen, so it is erased by drawing it again with the same
// points and switches; a change to the points therefore sits between an erasing and a drawing
// redraw. Finish takes the preview off, flattens the curve, hands it to PaintStrokePoints and
// frees the stroke.
CurveStroke* g_current = nullptr;
// Set and cleared together with g_current. Whoever frees the stroke must null both, or the next
// mouse event follows a dangling pointer.
CurveStroke* g_pending = nullptr;
std::vector<double> g_segments;

// The preview shows the curve in 8 parts; the painted stroke is cut into 32.
constexpr int kPreviewDepth = 3;
// A depth of d halves the curve d times, giving 2^d parts. Each part adds the sides of its own
// control polygon, so a curve of 4 points flattens to at most 32 * 3 = 96 segments.
constexpr int kFlattenDepth = 5;
constexpr int kMarkerSize = 8;

// The overlay is created with a figure callback that draws nothing, because the lines here go
// straight to its canvas.
void noOverlayFigure(DrawCore*, ToolRecord*) {}

OutlineCanvas* Canvas(const CurveStroke* stroke)
{
    return stroke && stroke->overlay ? stroke->overlay->canvas : nullptr;
}

platform::POINT ToClient(const CurveStroke* stroke, double x, double y)
{
    int cx = 0, cy = 0;
    GetPaintCoreServices().LayerToClient(stroke->view, x, y, &cx, &cy);
    return { cx, cy };
}

platform::POINT ToLayer(platform::POINT client, CImageObjectView* view)
{
    double x = 0, y = 0;
    GetPaintCoreServices().ClientToLayer(view, client.x, client.y, &x, &y);
    // floor keeps the rounding direction the same on both sides of the layer's origin: -0.5
    // becomes -1, where a plain cast would give 0 and make column 0 twice as wide.
    return { static_cast<platform::LONG>(std::floor(x)), static_cast<platform::LONG>(std::floor(y)) };
}

void DrawSegments(const CurveStroke* stroke, OutlineCanvas* canvas)
{
    // Four numbers make one segment. The test is written as i + 3 < size so that an empty store
    // does not wrap an unsigned subtraction.
    for (std::size_t i = 0; i + 3 < g_segments.size(); i += 4) {
        const platform::POINT a = ToClient(stroke, g_segments[i], g_segments[i + 1]);
        const platform::POINT b = ToClient(stroke, g_segments[i + 2], g_segments[i + 3]);
        canvas->Line(a.x, a.y, b.x, b.y);
    }
}

void DrawSquareMarker(OutlineCanvas* canvas, platform::POINT c)
{
    const int h = kMarkerSize / 2;
    canvas->Line(c.x - h, c.y - h, c.x + h, c.y - h);
    canvas->Line(c.x + h, c.y - h, c.x + h, c.y + h);
    canvas->Line(c.x + h, c.y + h, c.x - h, c.y + h);
    canvas->Line(c.x - h, c.y + h, c.x - h, c.y - h);
}

// The ring marker of the moving point, as a polygon of short sides.
void DrawCircleMarker(const CurveStroke* stroke, bool markers)
{
    OutlineCanvas* canvas = Canvas(stroke);
    if (!markers || !canvas || stroke->points.empty())
        return;
    // The ring belongs to whatever point is last now, so it has to be erased before points.back()
    // is changed.
    const platform::POINT c = ToClient(stroke, stroke->points.back().x, stroke->points.back().y);
    constexpr int kSides = 16;
    const double r = kMarkerSize / 2.0;
    for (int i = 0; i < kSides; ++i) {
        const double a0 = 2 * M_PI * i / kSides, a1 = 2 * M_PI * (i + 1) / kSides;
        canvas->Line(c.x + int(std::lround(r * std::cos(a0))), c.y + int(std::lround(r * std::sin(a0))),
            c.x + int(std::lround(r * std::cos(a1))), c.y + int(std::lround(r * std::sin(a1))));
    }
}

std::vector<double> Coordinates(const CurveStroke* stroke)
{
    std::vector<double> xy;
    xy.reserve(stroke->points.size() * 2);
    for (const platform::POINT& p : stroke->points) {
        xy.push_back(p.x);
        xy.push_back(p.y);
    }
    return xy;
}

// The preview drawn with the markers and the control polygon set for this one drawing only: the
// moving curve is drawn without markers, the finished one without its polygon.
void RedrawWith(const CurveStroke* stroke, bool markers, bool polygon)
{
    // The switches are one shared object that CurveStrokeRedraw reads for itself, so they are
    // overwritten for the call and put back afterwards. Callers pass their values by copy, which
    // is why they may read them from the same object.
    CurveStrokeOptions& options = GetCurveStrokeOptions();
    const CurveStrokeOptions kept = options;
    options.showMarkers = markers;
    options.showPolygon = polygon;
    CurveStrokeRedraw(stroke);
    options = kept;
}

void Finish(CurveStroke* stroke, CImageObjectView* view)
{
    const CurveStrokeOptions& options = GetCurveStrokeOptions();
    // The last mouse move left the ring on the overlay; drawing it once more removes it.
    DrawCircleMarker(stroke, options.showMarkers);
    if (OutlineCanvas* canvas = Canvas(stroke); canvas && options.showMarkers)
        for (const platform::POINT& p : stroke->points)
            DrawSquareMarker(canvas, ToClient(stroke, p.x, p.y));
    if (options.close) {
        // The open curve comes off before the first point is appended, since afterwards it could
        // no longer be redrawn the same way. The repeated point becomes the last control point, so
        // closing bends the end of the curve back to its start instead of adding a straight side.
        RedrawWith(stroke, false, options.showPolygon);
        stroke->points.push_back(stroke->points.front());
        RedrawWith(stroke, false, false);
    } else if (options.showPolygon) {
        // Erases curve and polygon together, then draws the curve alone, so the final erase below
        // can leave the polygon out in every case.
        RedrawWith(stroke, false, true);
        RedrawWith(stroke, false, false);
    }
    // The outline overlay keeps what is drawn on it: the preview comes off before the curve is
    // painted, or it would stay over the painted curve.
    RedrawWith(stroke, false, false);
    int count = 0;
    const std::vector<double>& points = CurveStrokeFlatten(stroke, &count);
    // The count is 0 when every flattened point falls on the same integer position. Nothing is
    // painted then, but the stroke still ends and the mouse is released.
    if (count > 0) {
        PathServices& services = GetPathServices();
        services.PaintStrokePoints(view, GetPaintCoreServices().ActiveImage(view), points);
    }
    // The stroke is gone from here on; callers of Finish must not touch it again.
    CurveStrokeFree(stroke);
    g_current = g_pending = nullptr;
    GetPaintCoreServices().CaptureMouse(view, false);
}

} // namespace

CurveStrokeOptions& GetCurveStrokeOptions()
{
    static CurveStrokeOptions options;
    return options;
}

CurveStroke* CurveStrokeCurrent() { return g_current; }
CurveStroke* CurveStrokePending() { return g_pending; }

const std::vector<double>& CurveStrokeSegments() { return g_segments; }

void CurveStrokeResetSegments() { g_segments.clear(); }

// clear() would keep the capacity; swapping with an empty temporary gives the memory back.
void CurveStrokeFreeSegments() { std::vector<double>().swap(g_segments); }

// Appends to g_segments without clearing it, so a caller wanting only this curve resets the store
// first. The n points are x, y pairs of a single curve of degree n - 1; one point alone adds
// nothing.
void SubdivideBezier(const double* points, int n, double t, int depth)
{
    if (n <= 0)
        return;
    if (depth <= 0) {
        // Coordinates are cut to integers, and a side that ends where it began is skipped. px, py
        // then stay put, so the next stored side still starts where the last one ended.
        int px = static_cast<int>(points[0]), py = static_cast<int>(points[1]);
        for (int i = 1; i < n; ++i) {
            const int x = static_cast<int>(points[2 * i]), y = static_cast<int>(points[2 * i + 1]);
            if (x == px && y == py)
                continue;
            g_segments.insert(g_segments.end(), { double(px), double(py), double(x), double(y) });
            px = x, py = y;
        }
        return;
    }
    // De Casteljau's construction: the left half collects the first point of every level, the
    // right half is what the last level leaves.
    std::vector<double> right(points, points + 2 * n);
    // With (0,0), (4,8), (8,0) and t = 0.5, the first level gives (2,4), (6,4) and the second
    // (4,4). left becomes (0,0), (2,4), (4,4) and right (4,4), (6,4), (8,0), sharing the point at
    // t.
    std::vector<double> left(2 * n);
    left[0] = points[0], left[1] = points[1];
    for (int k = n - 1; k >= 1; --k) {
        // j must run upwards: each entry is overwritten in place from itself and its right
        // neighbour, which still has to hold the previous level's value.
        for (int j = 0; j < k; ++j) {
            right[2 * j] = t * right[2 * j + 2] + (1 - t) * right[2 * j];
            right[2 * j + 1] = t * right[2 * j + 3] + (1 - t) * right[2 * j + 1];
        }
        left[2 * (n - k)] = right[0];
        left[2 * (n - k) + 1] = right[1];
    }
    // The left half goes first so that the segments are stored in the direction of the stroke.
    SubdivideBezier(left.data(), n, t, depth - 1);
    SubdivideBezier(right.data(), n, t, depth - 1);
}

const std::vector<double>& CurveStrokeFlatten(const CurveStroke* stroke, int* count)
{
    // A null stroke leaves the store empty and the count 0. The result refers to the store itself,
    // so any later redraw overwrites it.
    CurveStrokeResetSegments();
    if (stroke) {
        const std::vector<double> xy = Coordinates(stroke);
        SubdivideBezier(xy.data(), static_cast<int>(stroke->points.size()), 0.5, kFlattenDepth);
    }
    *count = static_cast<int>(g_segments.size() / 2);
    return g_segments;
}

CurveStroke* CurveStrokeNew(int x, int y, CImageObjectView* view)
{
    auto* stroke = new CurveStroke;
    stroke->points.push_back({ x, y });
    stroke->view = view;
    stroke->overlay = DrawCoreNew(noOverlayFigure);
    DrawCoreStart(stroke->overlay, view, nullptr);
    return stroke;
}

void CurveStrokeFree(CurveStroke* stroke)
{
    if (!stroke)
        return;
    // Frees the overlay along with the stroke but leaves g_current and g_pending alone; the
    // callers that end a stroke null them.
    DrawCoreFree(stroke->overlay);
    delete stroke;
}

void CurveStrokeInsertPoint(CurveStroke* stroke, int x, int y, int position)
{
    if (!stroke)
        return;
    auto& points = stroke->points;
    if (position < 0 || position >= static_cast<int>(points.size()))
        points.push_back({ x, y });
    else
        points.insert(points.begin() + position, { x, y });
}

void CurveStrokeRedraw(const CurveStroke* stroke)
{
    OutlineCanvas* canvas = Canvas(stroke);
    if (!canvas)
        return;
    const CurveStrokeOptions& options = GetCurveStrokeOptions();
    const std::vector<double> xy = Coordinates(stroke);
    const int n = static_cast<int>(stroke->points.size());
    if (options.showMarkers)
        for (const platform::POINT& p : stroke->points)
            DrawSquareMarker(canvas, ToClient(stroke, p.x, p.y));
    if (options.showPolygon) {
        // At depth 0 the points are joined as they are, which is the control polygon. The store is
        // cleared again before the curve, or the polygon would be drawn a second time and invert
        // itself away.
        CurveStrokeResetSegments();
        SubdivideBezier(xy.data(), n, 0.5, 0);
        DrawSegments(stroke, canvas);
    }
    CurveStrokeResetSegments();
    SubdivideBezier(xy.data(), n, 0.5, kPreviewDepth);
    DrawSegments(stroke, canvas);
}

void CurveStrokeBegin(platform::POINT point, CImageObjectView* view)
{
    // A curve left open in another view ends there unpainted: its points belong to that
    // view's picture, and that view lets go of the mouse.
    if (g_current && g_current->view != view)
        CurveStrokeAbandon(g_current->view, true);
    // A stroke already open on this view is kept without a new point; only the capture is renewed.
    if (!g_current) {
        const platform::POINT p = ToLayer(point, view);
        g_current = g_pending = CurveStrokeNew(p.x, p.y, view);
    }
    GetPaintCoreServices().CaptureMouse(view, true);
}

void CurveStrokeTrack(platform::POINT point, CImageObjectView* view)
{
    CurveStroke* stroke = g_pending;
    if (!stroke || stroke->points.empty() || stroke->view != view)
        return;
    const CurveStrokeOptions& options = GetCurveStrokeOptions();
    const platform::POINT p = ToLayer(point, view);
    // From two points on, a preview is showing and must be erased with the old last point. With
    // only one point nothing has been drawn yet, so the second is simply added.
    if (stroke->points.size() >= 2) {
        DrawCircleMarker(stroke, options.showMarkers);
        RedrawWith(stroke, false, options.showPolygon);
        stroke->points.back() = p;
    } else {
        stroke->points.push_back(p);
    }
    RedrawWith(stroke, false, options.showPolygon);
    DrawCircleMarker(stroke, options.showMarkers);
}

void FreehandStrokeTrack(platform::POINT point, bool finish, CImageObjectView* view)
{
    if (!CurveStrokeCanFinish(view))
        return;
    CurveStroke* stroke = g_current ? g_current : g_pending;
    const platform::POINT p = ToLayer(point, view);
    // A finish does not add its own position: the curve ends at the last point already in the
    // stroke.
    if (finish) {
        Finish(stroke, view);
        return;
    }
    const bool polygon = GetCurveStrokeOptions().showPolygon;
    RedrawWith(stroke, false, polygon);
    // The new point becomes the last one, which CurveStrokeTrack goes on moving; the one before it
    // is now fixed.
    CurveStrokeInsertPoint(stroke, p.x, p.y, -1);
    RedrawWith(stroke, false, polygon);
}

bool CurveStrokeOpenOn(const CImageObjectView* view)
{
    const CurveStroke* stroke = g_current ? g_current : g_pending;
    return stroke && stroke->view == view;
}

bool CurveStrokeCanFinish(const CImageObjectView* view)
{
    const CurveStroke* stroke = g_current ? g_current : g_pending;
    return stroke && stroke->view == view && stroke->points.size() >= 2;
}

void CurveStrokeShowPreview(CImageObjectView* view)
{
    const CurveStroke* stroke = g_current ? g_current : g_pending;
    if (!stroke || stroke->view != view || stroke->points.size() < 2)
        return;
    const CurveStrokeOptions& options = GetCurveStrokeOptions();
    // Draws without erasing first, so the overlay must hold no preview of this curve: a second
    // call would take it off again.
    RedrawWith(stroke, false, options.showPolygon);
    DrawCircleMarker(stroke, options.showMarkers);
}

void CurveStrokeAbandon(CImageObjectView* view, bool showing)
{
    CurveStroke* stroke = g_current ? g_current : g_pending;
    // A null view matches a stroke on any view.
    if (!stroke || (view && stroke->view != view))
        return;
    if (showing) {
        const CurveStrokeOptions& options = GetCurveStrokeOptions();
        // A single point has drawn nothing yet.
        if (stroke->points.size() >= 2) {
            DrawCircleMarker(stroke, options.showMarkers);
            RedrawWith(stroke, false, options.showPolygon);
        }
        // Uses the stroke's own view, as the argument may be null. When showing is false, neither
        // the overlay drawing nor the mouse capture is touched.
        GetPaintCoreServices().CaptureMouse(stroke->view, false);
    }
    CurveStrokeFree(stroke);
    g_current = g_pending = nullptr;
}

} // namespace engine

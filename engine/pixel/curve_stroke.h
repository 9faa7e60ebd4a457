// The click-point curve stroke: each left click adds a control point of one Bezier curve, drawn
// in inverting colours while the pointer moves; a right click or double click flattens it into
// line segments that the view paints with its current tool.
#pragma once

#include "platform/gdi.h"

#include <vector>

namespace engine {

class CImageObjectView;
struct DrawCore;

struct CurveStroke {
    std::vector<platform::POINT> points; // click order, integer layer coordinates
    DrawCore* overlay = nullptr; // inverting outline drawing on the view; owned
    CImageObjectView* view = nullptr;
};

// The drawing switches, all off unless a caller turns them on: close the curve back to its
// first point when it ends, show the control polygon, and show point markers.
struct CurveStrokeOptions {
    bool close = false;
    bool showPolygon = false;
    bool showMarkers = false;
};
CurveStrokeOptions& GetCurveStrokeOptions();

// The stroke being made (current) and the one the next click belongs to (pending); the same
// stroke while a curve is being made, none otherwise.
CurveStroke* CurveStrokeCurrent();
CurveStroke* CurveStrokePending();

// Left button down without capture: starts a stroke at the point (client coordinates) when
// none is being made, and captures the mouse.
void CurveStrokeBegin(platform::POINT point, CImageObjectView* view);
// A stroke with its first point (layer coordinates) and its overlay on the view.
CurveStroke* CurveStrokeNew(int x, int y, CImageObjectView* view);
// Mouse move: the last point follows the pointer (a second point is added after the first);
// only a curve made on this view follows it.
void CurveStrokeTrack(platform::POINT point, CImageObjectView* view);
// Left click with capture (finish false: adds a point) or right click / double click (finish
// true: paints the curve with the view's tool and ends the stroke). A stroke of fewer than two
// points is left as it is.
void FreehandStrokeTrack(platform::POINT point, bool finish, CImageObjectView* view);
// Drops the unfinished curve being made on the view unpainted (on any view when null), so that
// nothing keeps the view once the user turns to another tool or the view goes. showing: the
// view is still on screen, and the curve's preview is taken off it and the mouse let go.
void CurveStrokeAbandon(CImageObjectView* view, bool showing);
// True while a curve is being made on the view.
bool CurveStrokeOpenOn(const CImageObjectView* view);
// Whether the curve open on the view has the two points a finish paints.
bool CurveStrokeCanFinish(const CImageObjectView* view);
// Draws the open curve of the view as a mouse move leaves it (after the view's outlines were
// laid out afresh for a new scroll position or zoom).
void CurveStrokeShowPreview(CImageObjectView* view);
// Inserts a point before `position`, or at the end for -1.
void CurveStrokeInsertPoint(CurveStroke* stroke, int x, int y, int position);
// The curve cut into 32 parts, as x, y pairs of the start and end of every line segment (the
// segment store itself); count is the number of points.
const std::vector<double>& CurveStrokeFlatten(const CurveStroke* stroke, int* count);
// Flattens the control polygon of n points into the segment store: depth 0 adds its sides
// between integer points that differ; each further depth splits the curve at t in two.
void SubdivideBezier(const double* points, int n, double t, int depth);
// Draws the curve (and the polygon and markers as the switches say) on the overlay; drawing it
// again erases it.
void CurveStrokeRedraw(const CurveStroke* stroke);
void CurveStrokeFree(CurveStroke* stroke);
// Empties the segment store; and frees it (engine exit).
void CurveStrokeResetSegments();
void CurveStrokeFreeSegments();
// The segment store: x1, y1, x2, y2 of every segment.
const std::vector<double>& CurveStrokeSegments();

} // namespace engine

// Bezier curves of the path tool: their points and sub-curves, walking a cubic segment into
// pixels, turning a closed curve into a mask and a selection, thinning stroke points, and the
// exchange with the document's path.
#pragma once

#include "engine/pixel/path.h"

#include <cstdint>
#include <vector>

namespace engine {

class CChannel;
class CImageDoc;
class CImageObjectView;
struct DrawCore;
struct ToolRecord;

enum BezierPointType : std::int32_t {
    kBezierAnchor = 1,
    kBezierControl = 2,
};

enum BezierState : std::int32_t {
    kBezierStart = 1,
    kBezierAdding = 2,
    kBezierEditing = 4, // closed
    kBezierDragging = 8, // a bit over the others
};

// What the tool's draw function draws.
enum BezierDrawParts : std::int32_t {
    kBezierDrawCurve = 1,
    kBezierDrawCurrent = 2,
    kBezierDrawHandles = 4,
};

// One point, owned by its curve. A sub-curve runs anchor, control, control, anchor, ...; a
// closed one is a ring. The last point of a sub-curve leads to the next sub-curve.
struct BezierPoint {
    std::int32_t type = kBezierAnchor;
    double x = 0; // canvas coordinates of the edited image
    double y = 0;
    std::int32_t clientX = 0; // position on the view at the last drawing
    std::int32_t clientY = 0;
    BezierPoint* next = nullptr;
    BezierPoint* prev = nullptr;
    BezierPoint* nextCurve = nullptr;
    std::int32_t redraw = 0; // the next handle drawing draws this anchor
};

struct BezierCurve {
    std::int32_t state = kBezierStart;
    std::int32_t draw = kBezierDrawCurve | kBezierDrawHandles;
    std::int32_t closed = 0;
    DrawCore* drawCore = nullptr;
    BezierPoint* points = nullptr; // first point of the first sub-curve
    BezierPoint* currentAnchor = nullptr;
    BezierPoint* currentControl = nullptr;
    BezierPoint* lastPoint = nullptr;
    std::int32_t count = 0;
    CChannel* mask = nullptr; // the area of the closed path; owned
};

// Frees every point and the mask and returns the curve to its start state (state 1, draw 5).
void BezierCurveReset(BezierCurve* curve);
// Reset, then the record itself.
void BezierCurveDelete(BezierCurve* curve);
// Appends a point after the curve's last point, or as the first point of a new sub-curve (the
// previous last point then leads to it). Returns the point.
BezierPoint* BezierAddPoint(BezierCurve* curve, int type, double x, double y, bool newSubCurve);
// Links the sub-curve starting at `first` into a ring; its last point keeps its link to the
// following sub-curve.
void BezierCloseSubCurve(BezierPoint* first);

// Appends path points: type 2 as controls, others as anchors; a type-3 point first closes the
// sub-curve before it into a ring and starts a new one. With `closed` the last sub-curve is
// closed too and its first anchor and the control after it become current. With
// `roundToPixels` each coordinate is rounded to the nearest whole pixel.
void BezierAddPathPoints(BezierCurve* curve, const std::vector<PathPoint>& points, bool closed, bool roundToPixels);

// Every sub-curve's first point, in order.
std::vector<BezierPoint*> BezierSubCurves(const BezierCurve* curve);

// ---- the walker ----
struct BezierIntPoint {
    std::int32_t x = 0;
    std::int32_t y = 0;
};
constexpr int kBezierBatch = 256;
constexpr int kBezierSubdivisions = 1000;
// Receives the walker's points in batches of at most kBezierBatch.
using BezierPointsFunc = void (*)(BezierCurve* curve, const BezierIntPoint* points, int count, void* record);
// Walks the cubic through the four points by forward differences in `subdivisions` steps: the
// start truncated, every later point rounded half away from zero, each point handed over only
// when it differs from the one before. Coordinates are limited to the int32 range.
void BezierSegmentPoints(BezierCurve* curve, const double x[4], const double y[4], int subdivisions,
    BezierPointsFunc consumer, void* record);
// The same walk point by point, each handed over with the index (from 0) of the step that made
// it, the start point with -1; the walk ends early when `visit` answers false.
using BezierStepFunc = bool (*)(const BezierIntPoint& point, int step, void* record);
void BezierSegmentSteps(const double x[4], const double y[4], int subdivisions, BezierStepFunc visit, void* record);
// The four points of the segment starting at the anchor, times `scale`; false when the
// sub-curve ends before the segment does.
bool BezierSegmentAt(const BezierPoint* anchor, double scale, double x[4], double y[4]);

// ---- masks and selections ----
// Replaces the curve's mask with the closed path's area at the given size (owner the document),
// 3 x 3 supersampled with antialias. Points outside are clipped; a curve wholly outside adds
// nothing.
void BezierConvertToMaskSized(
    BezierCurve* curve, int width, int height, CImageDoc* document, int subdivisions, bool antialias);
// The same at the canvas size of the view's document (the points are canvas coordinates, so
// the mask must cover the canvas whatever the active layer's size). Nothing without a document.
void BezierConvertToMask(BezierCurve* curve, CImageObjectView* view, int subdivisions, bool antialias);

// The tool's selection options.
struct BezierOptions {
    std::uint8_t feather = 0; // radius in pixels; 0 none
    std::uint8_t antialias = 1;
};
BezierOptions& BezierSelectOptions();

// Combines the curve's area into the document's selection with the operation (ChannelOp),
// after removing the selection first when asked; one undo step "Path Select".
void BezierToSelection(BezierCurve* curve, ToolRecord* tool, CImageObjectView* view, int operation, bool clearFirst);

// Appends points[first .. last] to `out`, dropping the inner points of stretches whose halves
// keep the chord's direction within the tolerance; a point equal to the last one appended is
// not appended again.
void SimplifyPolyline(const std::vector<BezierIntPoint>& points, int first, int last, double tolerance,
    std::vector<BezierIntPoint>& out);

// Strokes each sub-curve with the view's current paint tool: its segments' points at three
// times the canvas scale, thinned, scaled back and moved into the active image's coordinates.
// Segments follow the links, so a ring runs round to its first anchor; `open` says the path is
// open, whose last sub-curve is no ring.
void BezierStrokePath(BezierCurve* curve, CImageObjectView* view, bool open);

// The document's path takes the curve's points, closed flag and state (made when it has none).
void BezierStoreAsPath(BezierCurve* curve, CImageObjectView* view);

// The path tool as the path code sees it: its record, curve, draw core and view, registered by
// the tool while it exists and cleared when it is freed.
struct BezierToolLink {
    ToolRecord* tool = nullptr;
    BezierCurve* curve = nullptr;
    DrawCore* drawCore = nullptr;
    CImageObjectView* view = nullptr;
};
void BezierSetToolLink(const BezierToolLink& link);
const BezierToolLink& BezierGetToolLink();
// Loads the path into the view's path tool (the view is asked to make one when the active tool
// is not an active path tool): a closed path becomes a closed curve with its mask.
void BezierLoadPath(CImageObjectView* view, const PathRecord* path);

} // namespace engine

// The path tool: clicks add anchors with their controls, drags shape the curve, a click on the
// first anchor closes it, and a click inside a closed path selects its area. Esc held while
// clicking deletes, Insert inserts; the curve becomes the document's path after each release.
#pragma once

#include "engine/pixel/tools.h"

namespace engine {

struct BezierCurve;

// Made by the tool table for type kToolBezierSelection; the tool registers itself as the path
// code's tool until it is freed.
ToolRecord* BezierToolNew();
void BezierToolFree(ToolRecord* tool);
// The selection options from the "bezier" section: "feather" (0) and "antialias" (1).
void BezierOptionsLoad();
void RegisterBezierTool();

void BezierToolButtonPress(ToolRecord* tool, ToolEvent* event, CImageObjectView* view);
void BezierToolButtonRelease(ToolRecord* tool, ToolEvent* event, CImageObjectView* view);
void BezierToolMotion(ToolRecord* tool, ToolEvent* event, CImageObjectView* view);
// Draws the parts the curve's draw flags ask for by inversion; drawing twice erases.
void BezierToolDraw(DrawCore* core, ToolRecord* tool);

// Closes the open last sub-curve into a ring and makes its area the curve's mask (the view's
// right click and double click).
void BezierSelectClose(ToolRecord* tool);
// Whether the curve has an open sub-curve for BezierSelectClose to close.
bool BezierCanClose(const ToolRecord* tool);
bool BezierHasOutline(const ToolRecord* tool);
// Whether the curve is a single click: the last point's previous point starts its sub-curve and
// both lie at the same place.
bool BezierIsSingleClick(const ToolRecord* tool);

// Inserts an anchor with its two controls on the first segment that passes within `radius` of
// (x, y), keeping the segment's shape; the new anchor becomes current. False when no segment
// passes there.
bool BezierSplitSegment(BezierCurve* curve, double x, double y, double radius);

} // namespace engine

// Tracing the outlines of a selection mask pixel edge by pixel edge, cutting them at their
// corners into curves, and turning fitted splines into the flat point values of a path.
#pragma once

#include "engine/pixel/spline_fit.h"
#include "platform/gdi.h"

#include <vector>

namespace engine {

class CDibImage;
class CImageDoc;

// Edge codes of a pixel; the next edge of e is (e + 1) mod 4, and of kEdgeNone itself.
enum PixelEdge : int { kEdgeRight = 0, kEdgeTop = 1, kEdgeLeft = 2, kEdgeBottom = 3, kEdgeNone = 4 };

// One traced outline: pixel corners with y counting up from the window's bottom (the pixel in
// (row, col) has its lower-left corner at (col, height - row)). Outer outlines run
// counter-clockwise (clockwise false), holes clockwise.
struct PixelOutline {
    std::vector<platform::POINT> points;
    bool clockwise = false;
};

// Corner search values.
namespace corners {
constexpr int kSurround = 4;
constexpr double kThreshold = 100;
constexpr double kAlwaysThreshold = 60;
} // namespace corners

// The window of the mask that the tracing reads while one conversion runs: the rectangle at
// (x1, y1) of width x height of the 8-bit mask image. Rows count from the window's top.
void SetSelectionWindow(const CDibImage* mask, int x1, int y1, int width, int height);
void ClearSelectionWindow();

// The mask value at (col + x1, row + y1); 0 outside the window.
int SelectionPixelValue(int row, int col);
// Unselected: a value below 127.
bool SelectionPixelIsWhite(int row, int col);
bool IsOutlineEdge(int edge, int row, int col);

std::vector<PixelOutline> FindOutlinePixels();
std::vector<CurveList> SplitAtCorners(const std::vector<PixelOutline>& outlines);
// Indices of the outline's corners in ascending order, none next to another.
std::vector<int> FindCorners(const PixelOutline& outline);
// Sorts the corners and drops each one that directly follows the one before.
std::vector<int> RemoveAdjacentCorners(std::vector<int> corners, int lastIndex);

// The path values of the spline lists of at least two splines, three points of (x, y, type) a
// spline, in canvas coordinates of a window at (x1, y1) of the given height; empty when no list
// qualifies.
std::vector<double> PathValuesFromSplines(const std::vector<SplineList>& lists, int x1, int y1, int height);
// Makes those values for the current window and hands them to the document as its new closed
// path; the document keeps its path when there are none or they are refused.
void SplinesToPathPoints(const std::vector<SplineList>& lists, CImageDoc* document);

// Traces the document's selection and makes its outlines the document's path. Always true.
bool SelectionToPath(CImageDoc* document);

} // namespace engine

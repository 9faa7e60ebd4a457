// Outline tracing of the selection mask, corner finding and the path values of fitted splines.
#include "engine/pixel/selection_path.h"

#include "engine/pixel/channel.h"
#include "engine/pixel/paths.h"
#include "engine/pixel/regions.h"

#include <cmath>
#include <cstddef>
#include <cstdio>
#include <utility>

namespace engine {

namespace {

// The mask window of the conversion that is running.
struct SelectionWindow {
    // Points into the mask's own pixels, so the mask has to stay alive and unchanged until
    // ClearSelectionWindow.
    ImagePlanes planes;
    int x1 = 0, y1 = 0;
    int width = 0, height = 0;
};
// Shared by pixel lookup, tracing and the path output; rows and columns are relative to its
// corner. There is one for the whole process, so conversions cannot overlap or nest.
SelectionWindow window;

// The order has to be right, top, left, bottom, because a turn on one pixel moves to the following
// side of a counter-clockwise walk.
int NextEdge(int edge) { return edge == kEdgeNone ? kEdgeNone : (edge + 1) % 4; }

bool Valid(int row, int col) { return row >= 0 && row < window.height && col >= 0 && col < window.width; }

// The tracing state of one conversion: which edges of which pixels are already on an outline.
class OutlineTracer {
public:
    OutlineTracer()
        : marked(static_cast<std::size_t>(window.width) * static_cast<std::size_t>(window.height))
    {
    }

    // Scans from the top left and follows an outline from the first unmarked edge of each selected
    // pixel. Since FindOneOutline marks every edge it passes, an outline already walked is not
    // started again.
    std::vector<PixelOutline> Trace()
    {
        std::vector<PixelOutline> outlines;
        for (int row = 0; row < window.height; ++row)
            for (int col = 0; col < window.width; ++col) {
                if (SelectionPixelIsWhite(row, col))
                    continue;
                const int edge = NextUnmarkedOutlineEdge(row, col, kEdgeTop);
                if (edge == kEdgeNone)
                    continue;
                // Outer outlines are met first at a top edge, holes at a bottom edge.
                PixelOutline outline;
                outline.clockwise = edge == kEdgeBottom;
                FindOneOutline(edge, row, col, outline);
                outlines.push_back(std::move(outline));
            }
        return outlines;
    }

private:
    std::uint8_t& Marks(int row, int col) { return marked[static_cast<std::size_t>(row) * window.width + col]; }

    int NextUnmarkedOutlineEdge(int row, int col, int start)
    {
        int edge = start;
        do {
            if (IsOutlineEdge(edge, row, col) && !(Marks(row, col) & (1u << edge)))
                return edge;
            edge = NextEdge(edge);
        } while (edge != start);
        return kEdgeNone;
    }

    // Adds the corner at which the walk leaves the edge, in whole-pixel coordinates with y
    // pointing up. In a window 10 high, the pixel at row 2, column 3 gives (3, 9) for its top, (3,
    // 8) for its left, (4, 8) for its bottom and (4, 9) for its right edge.
    static void AppendCoordinate(PixelOutline& outline, int edge, int row, int col)
    {
        const int y = window.height - row;
        switch (edge) {
        case kEdgeRight: outline.points.push_back({ col + 1, y + 1 }); break;
        case kEdgeTop: outline.points.push_back({ col, y + 1 }); break;
        case kEdgeLeft: outline.points.push_back({ col, y }); break;
        case kEdgeBottom: outline.points.push_back({ col + 1, y }); break;
        default:
            std::printf("append_coordinate: Bad edge (%d)\n", edge);
            outline.points.push_back({ col, y });
            break;
        }
    }

    static bool EdgeAt(int edge, int row, int col) { return Valid(row, col) && IsOutlineEdge(edge, row, col); }

    // Goes one edge on, keeping the selection on the left hand. It first tries the same side of
    // the pixel ahead, then the facing side of the outer diagonal pixel, which makes an inner
    // corner; failing both, it turns to the next side of the same pixel. Pixels that touch only at
    // a corner are thereby joined into one outline.
    static void NextOutlineEdge(int* edge, int* row, int* col)
    {
        const int r = *row, c = *col;
        switch (*edge) {
        case kEdgeRight:
            if (EdgeAt(kEdgeRight, r - 1, c))
                *row = r - 1;
            else if (EdgeAt(kEdgeBottom, r - 1, c + 1))
                *row = r - 1, *col = c + 1, *edge = kEdgeBottom;
            break;
        case kEdgeTop:
            if (EdgeAt(kEdgeTop, r, c - 1))
                *col = c - 1;
            else if (EdgeAt(kEdgeRight, r - 1, c - 1))
                *row = r - 1, *col = c - 1, *edge = kEdgeRight;
            break;
        case kEdgeLeft:
            if (EdgeAt(kEdgeLeft, r + 1, c))
                *row = r + 1;
            else if (EdgeAt(kEdgeTop, r + 1, c - 1))
                *row = r + 1, *col = c - 1, *edge = kEdgeTop;
            break;
        case kEdgeBottom:
            if (EdgeAt(kEdgeBottom, r, c + 1))
                *col = c + 1;
            else if (EdgeAt(kEdgeLeft, r + 1, c + 1))
                *row = r + 1, *col = c + 1, *edge = kEdgeLeft;
            break;
        default: std::printf("next_outline_edge: Bad edge value (%d)\n", *edge); break;
        }
        if (*row == r && *col == c)
            *edge = NextEdge(*edge);
    }

    // Stops on the starting edge rather than the starting pixel, because a thin selection passes
    // the same pixel on several sides. The first point is not repeated at the end.
    void FindOneOutline(int edge, int row, int col, PixelOutline& outline)
    {
        const int startEdge = edge, startRow = row, startCol = col;
        do {
            AppendCoordinate(outline, edge, row, col);
            Marks(row, col) |= static_cast<std::uint8_t>(1u << edge);
            NextOutlineEdge(&edge, &row, &col);
        } while (edge != startEdge || row != startRow || col != startCol);
    }

    std::vector<std::uint8_t> marked;
};

// The angle between the sums of the vectors to the corner-surround points on either side.
std::optional<double> FindCornerVectors(const PixelOutline& outline, int p)
{
    const int length = static_cast<int>(outline.points.size());
    const platform::POINT& at = outline.points[p];
    Vector2 in { 0, 0 }, out { 0, 0 };
    for (int k = 1; k <= corners::kSurround; ++k) {
        // The remainder of a negative number is negative or zero in C++, hence the added length: p
        // = 1, k = 4 and length 20 give index 17.
        const platform::POINT& before = outline.points[((p - k) % length + length) % length];
        const platform::POINT& after = outline.points[(p + k) % length];
        in.x += before.x - at.x, in.y += before.y - at.y;
        out.x += after.x - at.x, out.y += after.y - at.y;
    }
    // On a straight stretch the two sums point opposite ways, so a small angle means a sharp
    // corner.
    return VectorAngle(in, out);
}

} // namespace

// Resets first, so unusable input leaves an empty window in which every pixel reads as 0 and no
// outline is found.
void SetSelectionWindow(const CDibImage* mask, int x1, int y1, int width, int height)
{
    window = SelectionWindow {};
    if (!mask || !GetImagePlanes(mask, &window.planes) || width <= 0 || height <= 0)
        return;
    window.x1 = x1, window.y1 = y1;
    window.width = width, window.height = height;
}

void ClearSelectionWindow() { window = SelectionWindow {}; }

int SelectionPixelValue(int row, int col)
{
    // Column width and row height lie just outside the window.
    if (row < 0 || col < 0 || col >= window.width || row >= window.height)
        return 0;
    const int x = col + window.x1, y = row + window.y1;
    const ImagePlanes& p = window.planes;
    if (!p.topRow || x < 0 || y < 0 || x >= p.width || y >= p.height)
        return 0;
    return p.topRow[p.rowStep * y + static_cast<std::ptrdiff_t>(x) * p.bytes];
}

bool SelectionPixelIsWhite(int row, int col) { return SelectionPixelValue(row, col) < 127; }

// A side is on an outline when the pixel is selected and the pixel across is not; the window's
// border counts as unselected even if the mask goes on beyond it.
bool IsOutlineEdge(int edge, int row, int col)
{
    if (SelectionPixelIsWhite(row, col))
        return false;
    switch (edge) {
    case kEdgeRight: return col == window.width - 1 || SelectionPixelIsWhite(row, col + 1);
    case kEdgeTop: return row == 0 || SelectionPixelIsWhite(row - 1, col);
    case kEdgeLeft: return col == 0 || SelectionPixelIsWhite(row, col - 1);
    case kEdgeBottom: return row == window.height - 1 || SelectionPixelIsWhite(row + 1, col);
    default: std::printf("is_outline_edge: Bad edge value(%d)\n", edge); return false;
    }
}

std::vector<PixelOutline> FindOutlinePixels() { return OutlineTracer().Trace(); }

// Sorts the indices and keeps the first of each neighbouring pair: 4, 5, 6 becomes 4, 6. With
// lastIndex 19, the list 0, 9, 19 becomes 0, 9, as 19 and 0 meet around the outline.
std::vector<int> RemoveAdjacentCorners(std::vector<int> corners, int lastIndex)
{
    const std::size_t n = corners.size();
    for (std::size_t i = 0; i + 1 < n; ++i) {
        std::size_t smallest = i;
        for (std::size_t j = i + 1; j < n; ++j)
            if (corners[j] < corners[smallest])
                smallest = j;
        if (smallest != i) {
            std::swap(corners[i], corners[smallest]);
            std::printf("needed exchange\n");
        }
    }
    std::vector<int> kept;
    if (n == 0)
        return kept;
    for (std::size_t j = 0; j + 1 < n; ++j) {
        kept.push_back(corners[j]);
        if (corners[j + 1] == corners[j] + 1)
            ++j;
    }
    const int last = corners[n - 1];
    // The last and the first index are neighbours around the outline.
    if (kept.empty() || (last != kept.back() + 1 && !(last == lastIndex && corners[0] == 0)))
        kept.push_back(last);
    return kept;
}

// Walks the outline once. From each point sharp enough to qualify it looks ahead for the sharpest
// one nearby; points at or below kAlwaysThreshold are all taken, the others only as the best of
// their stretch.
std::vector<int> FindCorners(const PixelOutline& outline)
{
    const int length = static_cast<int>(outline.points.size());
    std::vector<int> found;
    for (int p = 0; p < length; ++p) {
        std::optional<double> angle = FindCornerVectors(outline, p);
        // An angle that cannot be measured (coinciding neighbours) marks no corner.
        if (!angle || std::fabs(*angle) > corners::kThreshold)
            continue;
        double best = *angle;
        int bestIndex = p;
        std::vector<int> equallyGood;
        int q = p;
        for (int i = p + 1;; ++i) {
            if (angle && *angle <= corners::kAlwaysThreshold && q >= p)
                found.push_back(q);
            // The look-ahead reaches up to kSurround points past the best so far, so each better
            // point extends it, and it stops at the end of the outline.
            if (i >= bestIndex + corners::kSurround || i >= length)
                break;
            q = i % length;
            angle = FindCornerVectors(outline, q);
            if (!angle)
                continue;
            if (EpsilonEqual(*angle, best)) {
                equallyGood.push_back(q);
            } else if (*angle < best) {
                best = *angle;
                i = bestIndex = q;
                equallyGood.clear();
            }
        }
        // A best at or below kAlwaysThreshold was added inside the loop already. Ties come in
        // together, and RemoveAdjacentCorners thins out neighbours among them.
        if (best > corners::kAlwaysThreshold && bestIndex >= p) {
            found.push_back(bestIndex);
            found.insert(found.end(), equallyGood.begin(), equallyGood.end());
        }
        if (q < p)
            break;
        p = q;
    }
    return RemoveAdjacentCorners(std::move(found), length - 1);
}

std::vector<CurveList> SplitAtCorners(const std::vector<PixelOutline>& outlines)
{
    std::vector<CurveList> lists;
    lists.reserve(outlines.size());
    for (const PixelOutline& outline : outlines) {
        CurveList list;
        list.clockwise = outline.clockwise;
        const int length = static_cast<int>(outline.points.size());
        const std::vector<int> cuts
            = length > 2 * corners::kSurround + 2 ? FindCorners(outline) : std::vector<int> {};
        // Curves are held by pointer, so the raw next and previous links stay valid when the list
        // is moved into the result.
        auto newCurve = [&list]() -> Curve& {
            list.curves.push_back(std::make_unique<Curve>());
            return *list.curves.back();
        };
        auto addPoints = [&outline](Curve& curve, int first, int last) {
            for (int i = first; i <= last; ++i)
                curve.points.push_back({ { double(outline.points[i].x), double(outline.points[i].y) }, 0 });
        };
        if (cuts.empty()) {
            Curve& whole = newCurve();
            whole.cyclic = true;
            addPoints(whole, 0, length - 1);
        } else {
            for (std::size_t i = 0; i + 1 < cuts.size(); ++i)
                addPoints(newCurve(), cuts[i], cuts[i + 1]);
            // The last curve runs over the end of the point array: with cuts 4 and 10 in 20
            // points, the curves are 4 to 10, and 10 to 19 followed by 0 to 4. Neighbouring curves
            // share their corner point; a single cut gives one curve from the corner round to
            // itself.
            Curve& wrapped = newCurve();
            addPoints(wrapped, cuts.back(), length - 1);
            addPoints(wrapped, 0, cuts.front());
        }
        const std::size_t n = list.curves.size();
        for (std::size_t i = 0; i < n; ++i) {
            list.curves[i]->next = list.curves[(i + 1) % n].get();
            list.curves[i]->previous = list.curves[(i + n - 1) % n].get();
        }
        lists.push_back(std::move(list));
    }
    return lists;
}

std::vector<double> PathValuesFromSplines(const std::vector<SplineList>& lists, int x1, int y1, int height)
{
    // Counts with the same size test as the writing loop, so the values written below cannot run
    // past the array.
    std::size_t count = 0;
    for (const SplineList& list : lists)
        if (list.size() >= 2)
            count += list.size();
    std::vector<double> values(count * 9, 0.0);
    std::size_t at = 0;
    auto put = [&](const Vector2& p, int type) {
        values[at++] = std::floor(p.x + 0.5) + x1;
        // Turns y back to pointing down and takes off the extra 1 of AppendCoordinate: in a window
        // 10 high with y1 = 0, y = 9 becomes 2, the upper side of row 2.
        values[at++] = height - std::floor(p.y + 0.5) + 1 + y1;
        values[at++] = type;
    };
    bool firstList = true;
    for (const SplineList& list : lists) {
        if (list.size() < 2)
            continue;
        for (std::size_t k = 0; k < list.size(); ++k) {
            const Spline& s = list[k];
            if (s.degree != 1 && s.degree != 3)
                continue;
            // Each written list after the first starts a new stroke of the path.
            put(s.start, k == 0 && !firstList ? 3 : 1);
            // A straight spline puts its controls on its two end points. The end is not written as
            // an anchor, since the next spline's start stands for it.
            put(s.degree == 1 ? s.start : s.control1, 2);
            put(s.degree == 1 ? s.end : s.control2, 2);
        }
        firstList = false;
    }
    return values;
}

void SplinesToPathPoints(const std::vector<SplineList>& lists, CImageDoc* document)
{
    const std::vector<double> values = PathValuesFromSplines(lists, window.x1, window.y1, window.height);
    if (values.empty())
        return;
    // Three points a spline, so the point count is always a multiple of three: a closed path.
    const int closed = (values.size() / 3) % 3 == 0 ? 1 : 0;
    // The count passed is that of the numbers, not of the points.
    PathSetPoints(1, closed, static_cast<int>(values.size()), values.data(), document);
}

bool SelectionToPath(CImageDoc* document)
{
    CChannel* selection = GetPathServices().DocumentSelection(document);
    if (!selection || !selection->mask)
        return true;
    int x1 = 0, y1 = 0, x2 = 0, y2 = 0;
    // Limits the work to the selection's bounds; the offsets are added back when the path values
    // are written.
    selection->Bounds(&x1, &y1, &x2, &y2);
    SetSelectionWindow(selection->mask, x1, y1, x2 - x1, y2 - y1);
    std::vector<SplineList> splines = FittedSplines(FindOutlinePixels());
    SplinesToPathPoints(splines, document);
    // Has to come after SplinesToPathPoints, which still reads the window's offset and height.
    ClearSelectionWindow();
    return true;
}

} // namespace engine

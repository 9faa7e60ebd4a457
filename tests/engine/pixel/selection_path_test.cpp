// Selection to path: tracing the outlines of masks, corners, and the path values of the fitted
// splines of rectangles, rings and single pixels.
#include "engine/pixel/selection_path.h"

#include "engine/pixel/channel.h"
#include "engine/pixel/regions.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <memory>
#include <set>
#include <string>
#include <utility>
#include <vector>

namespace engine {
namespace {

// A selection mask of its own, written pixel by pixel, that a test traces through the window.
struct MaskFixture {
    // planes points into the mask that channel owns, so pixels can be written through planes only
    // while channel lives.
    std::unique_ptr<CChannel> channel;
    ImagePlanes planes;

    MaskFixture(int width, int height)
        : channel(NewSelectionMask(width, height, nullptr))
    {
        // The plane addresses are fetched once, here, and Set relies on them for the fixture's
        // whole life.
        GetImagePlanes(channel->mask, &planes);
    }
    // The window is state outside the fixture: the tracing functions read it without being handed
    // a mask. The destructor body runs before channel is destroyed, so the window is cleared while
    // its mask still exists.
    ~MaskFixture() { ClearSelectionWindow(); }
    // There is no range check, so x and y must lie inside the mask. y counts rows from the top
    // one.
    void Set(int x, int y, int value) { planes.topRow[planes.rowStep * y + x] = std::uint8_t(value); }
    // x1 and y1 are exclusive: Fill(5, 5, 35, 30) sets 30 x 25 pixels.
    void Fill(int x0, int y0, int x1, int y1, int value = 255)
    {
        for (int y = y0; y < y1; ++y)
            for (int x = x0; x < x1; ++x)
                Set(x, y, value);
    }
    // The window over the selection's bounds, as the command sets it.
    RECT Window()
    {
        // Set writes mask bytes behind the channel's back, so bounds it may have kept have to be
        // dropped before they are asked for.
        channel->InvalidateBounds();
        int x1, y1, x2, y2;
        // The right and bottom bounds are exclusive, which makes the differences below the width
        // and height: pixels 3..12 across give 3 and 13, a width of 10.
        channel->Bounds(&x1, &y1, &x2, &y2);
        SetSelectionWindow(channel->mask, x1, y1, x2 - x1, y2 - y1);
        return { x1, y1, x2, y2 };
    }
};

// One triple of the flat path values. In the tests below type 1 marks the anchor that begins a
// segment, 2 a control point, and 3 the first anchor of a further stroke.
struct PathValue {
    double x, y;
    int type;
};

std::vector<PathValue> Points(const std::vector<double>& values)
{
    std::vector<PathValue> points;
    // Testing i + 2 keeps the reads in range: an empty vector gives no points, and an incomplete
    // triple at the end would be skipped.
    for (std::size_t i = 0; i + 2 < values.size(); i += 3)
        points.push_back({ values[i], values[i + 1], int(values[i + 2]) });
    return points;
}

// Traces the window and fits it, with the diagnostics kept off the test output.
std::vector<SplineList> TraceAndFit(std::vector<PixelOutline>* outlines = nullptr)
{
    // GoogleTest allows one stdout capture at a time, so a caller must not have one open when it
    // calls TraceAndFit.
    testing::internal::CaptureStdout();
    std::vector<PixelOutline> traced = FindOutlinePixels();
    std::vector<SplineList> splines = FittedSplines(traced);
    testing::internal::GetCapturedStdout();
    // The outlines are moved out only after the fit, which still needs them.
    if (outlines)
        *outlines = std::move(traced);
    return splines;
}

TEST(SelectionPath, FilledRectangleGivesFourLinesOnItsCorners)
{
    // A rectangle clear of the borders, one in the mask's corner, and a large one. The 3 x 3 case
    // has 12 outline points, just above the ten up to which no corners are looked for.
    for (const RECT r : { RECT { 3, 4, 13, 10 }, RECT { 0, 0, 3, 3 }, RECT { 5, 2, 25, 30 } }) {
        MaskFixture mask(32, 32);
        mask.Fill(r.left, r.top, r.right, r.bottom);
        const RECT window = mask.Window();
        const int w = r.right - r.left, h = r.bottom - r.top;
        std::vector<PixelOutline> outlines;
        const std::vector<SplineList> splines = TraceAndFit(&outlines);
        ASSERT_EQ(outlines.size(), 1u);
        // The outline has one point per unit of perimeter: 10 x 6 pixels give 2 * 16 = 32.
        EXPECT_EQ(outlines[0].points.size(), std::size_t(2 * (w + h)));
        EXPECT_FALSE(outlines[0].clockwise);
        ASSERT_EQ(splines.size(), 1u);
        ASSERT_EQ(splines[0].size(), 4u) << w << "x" << h;
        for (const Spline& s : splines[0])
            EXPECT_EQ(s.degree, 1);

        const std::vector<PathValue> points
            = Points(PathValuesFromSplines(splines, window.left, window.top, window.bottom - window.top));
        // Four lines, each written as one anchor and two control points, make 12.
        ASSERT_EQ(points.size(), 12u);
        std::set<std::pair<double, double>> anchors;
        for (std::size_t i = 0; i < points.size(); ++i) {
            EXPECT_EQ(points[i].type, i % 3 == 0 ? 1 : 2);
            if (i % 3 == 0)
                anchors.insert({ points[i].x, points[i].y });
        }
        // Sets are compared because the starting corner does not matter here. The outline is
        // relative to the window and counts y upwards, while these corners are image coordinates
        // counted downwards, so the check also covers the shift by the window's origin and the
        // turning over of y.
        const std::set<std::pair<double, double>> corners { { r.left, r.top }, { r.right, r.top },
            { r.right, r.bottom }, { r.left, r.bottom } };
        EXPECT_EQ(anchors, corners);
    }
}

TEST(SelectionPath, RingGivesAnOuterListAndAHoleStartingANewStroke)
{
    MaskFixture mask(40, 40);
    mask.Fill(5, 5, 35, 30);
    // Value 0 cuts a hole 13 wide and 11 high out of the 30 x 25 block.
    mask.Fill(12, 11, 25, 22, 0);
    const RECT window = mask.Window();
    std::vector<PixelOutline> outlines;
    const std::vector<SplineList> splines = TraceAndFit(&outlines);
    // The order matters to the path: the outer outline comes first and runs anticlockwise, the
    // hole follows and runs clockwise.
    ASSERT_EQ(outlines.size(), 2u);
    EXPECT_FALSE(outlines[0].clockwise);
    EXPECT_TRUE(outlines[1].clockwise);
    EXPECT_EQ(outlines[1].points.size(), std::size_t(2 * (13 + 11)));
    ASSERT_EQ(splines.size(), 2u);
    ASSERT_EQ(splines[0].size(), 4u);
    ASSERT_EQ(splines[1].size(), 4u);
    const std::vector<PathValue> points
        = Points(PathValuesFromSplines(splines, window.left, window.top, window.bottom - window.top));
    // Two lists of four lines at three points each: indices 0 to 11 are the outer outline, 12 to
    // 23 the hole.
    ASSERT_EQ(points.size(), 24u);
    EXPECT_EQ(points[0].type, 1);
    // Type 3 is what separates the strokes. The very first anchor has the plain type 1, and so
    // have the remaining anchors of both lists.
    EXPECT_EQ(points[12].type, 3);
    for (std::size_t i : { 3u, 6u, 9u, 15u, 18u, 21u })
        EXPECT_EQ(points[i].type, 1) << i;
    // The hole's anchors are its own corners.
    std::set<std::pair<double, double>> hole;
    for (std::size_t i = 12; i < 24; i += 3)
        hole.insert({ points[i].x, points[i].y });
    EXPECT_EQ(hole, (std::set<std::pair<double, double>> { { 12, 11 }, { 25, 11 }, { 25, 22 }, { 12, 22 } }));
}

TEST(SelectionPath, SinglePixelIsOneCyclicCurveOfFourPoints)
{
    MaskFixture mask(8, 8);
    mask.Set(3, 5, 255);
    // Called for its side effect: it narrows the window to the one selected pixel, and the outline
    // points below are relative to that window.
    mask.Window();
    testing::internal::CaptureStdout();
    const std::vector<PixelOutline> outlines = FindOutlinePixels();
    testing::internal::GetCapturedStdout();
    ASSERT_EQ(outlines.size(), 1u);
    // Corners of the one pixel, counted upwards from the window's bottom, started at its top.
    const std::vector<std::pair<int, int>> expected { { 0, 2 }, { 0, 1 }, { 1, 1 }, { 1, 2 } };
    // The loop indexes both lists, so a difference in length has to stop the test here. The
    // expected order runs down the left side and up the right, anticlockwise. The window's bottom
    // edge is at y 1, not 0, so the only row lies between 1 and 2.
    ASSERT_EQ(outlines[0].points.size(), expected.size());
    for (std::size_t i = 0; i < expected.size(); ++i) {
        EXPECT_EQ(outlines[0].points[i].x, expected[i].first);
        EXPECT_EQ(outlines[0].points[i].y, expected[i].second);
    }
    const std::vector<CurveList> lists = SplitAtCorners(outlines);
    ASSERT_EQ(lists.size(), 1u);
    // With four points the outline is too short to be searched for corners, so it stays whole as
    // one closed curve.
    ASSERT_EQ(lists[0].curves.size(), 1u);
    EXPECT_TRUE(lists[0].curves[0]->cyclic);
    EXPECT_EQ(lists[0].curves[0]->Length(), 4);
    // A list of fewer than two splines writes no path.
    EXPECT_TRUE(PathValuesFromSplines({ SplineList(1) }, 0, 0, 1).empty());
}

TEST(SelectionPath, OutlinesOfTenPointsOrFewerHaveNoCorners)
{
    MaskFixture mask(10, 10);
    mask.Fill(2, 2, 5, 4); // 3 x 2: ten corners
    mask.Window();
    testing::internal::CaptureStdout();
    const std::vector<PixelOutline> outlines = FindOutlinePixels();
    testing::internal::GetCapturedStdout();
    ASSERT_EQ(outlines.size(), 1u);
    // 2 * (3 + 2) = 10 sits exactly on the limit, which still counts as too short. The 3 x 3
    // rectangle above, with 12 points, is split into four lines.
    ASSERT_EQ(outlines[0].points.size(), 10u);
    const std::vector<CurveList> lists = SplitAtCorners(outlines);
    ASSERT_EQ(lists[0].curves.size(), 1u);
    EXPECT_TRUE(lists[0].curves[0]->cyclic);
}

TEST(SelectionPath, ValuesFrom127AreInside)
{
    for (const int value : { 126, 127, 128 }) {
        MaskFixture mask(6, 6);
        mask.Fill(1, 1, 4, 4, value);
        mask.Window();
        // White means outside the selection: 126 reads as white and leaves nothing to trace, 127
        // and 128 read as selected and give one outline.
        EXPECT_EQ(SelectionPixelIsWhite(0, 0), value < 127);
        testing::internal::CaptureStdout();
        const std::size_t found = FindOutlinePixels().size();
        testing::internal::GetCapturedStdout();
        EXPECT_EQ(found, value < 127 ? 0u : 1u) << value;
    }
}

// The column just right of the window and the row just below it are outside it, even where the
// mask is selected there, and at the image's edge nothing beyond the mask is read.
TEST(SelectionPath, WindowEndsBeforeColumnWidthAndRowHeight)
{
    MaskFixture mask(10, 8);
    mask.Fill(0, 0, 10, 8);
    // The window is 5 wide and 4 high with its origin at mask column 2, row 1.
    SetSelectionWindow(mask.channel->mask, 2, 1, 5, 4);
    // The row is the first argument and the column the second, so these two are the last column
    // and the last row of the window.
    EXPECT_EQ(SelectionPixelValue(0, 4), 255);
    EXPECT_EQ(SelectionPixelValue(3, 0), 255);
    // Column 5 would be mask pixel (7, 1), which holds 255; the answer is 0 because the window
    // ends before it.
    EXPECT_EQ(SelectionPixelValue(0, 5), 0);
    EXPECT_EQ(SelectionPixelValue(4, 0), 0);
    // Negative positions also fall on selected mask pixels here, (2, 0) and (1, 1), and must still
    // read as outside.
    EXPECT_EQ(SelectionPixelValue(-1, 0), 0);
    EXPECT_EQ(SelectionPixelValue(0, -1), 0);
    // Now window and mask coincide, so row 8 and column 10 have no mask pixel behind them.
    SetSelectionWindow(mask.channel->mask, 0, 0, 10, 8);
    EXPECT_EQ(SelectionPixelValue(7, 9), 255);
    EXPECT_EQ(SelectionPixelValue(8, 9), 0);
    EXPECT_EQ(SelectionPixelValue(7, 10), 0);
    // The whole mask selected traces as one rectangle.
    testing::internal::CaptureStdout();
    const std::vector<PixelOutline> outlines = FindOutlinePixels();
    testing::internal::GetCapturedStdout();
    ASSERT_EQ(outlines.size(), 1u);
    EXPECT_EQ(outlines[0].points.size(), std::size_t(2 * (10 + 8)));
}

TEST(SelectionPath, AdjacentCornersKeepOnlyTheFirst)
{
    struct Case {
        std::vector<int> in;
        // Index of the outline's last point. The outline is closed, so this point is a neighbour
        // of point 0.
        int lastIndex;
        std::vector<int> out;
    };
    // The input is sorted first: 7, 2, 3 becomes 2, 3, 7 and loses 3. In 2, 3, 4 the 4 survives,
    // because its neighbour 3 has already gone. With a last index of 19, corner 19 touches corner
    // 0 across the wrap and is dropped, but stays when the first corner is 1.
    const std::vector<Case> cases {
        { {}, 9, {} },
        { { 4 }, 9, { 4 } },
        { { 7, 2, 3 }, 20, { 2, 7 } },
        { { 2, 3, 4 }, 20, { 2, 4 } },
        { { 0, 5, 19 }, 19, { 0, 5 } },
        { { 1, 5, 19 }, 19, { 1, 5, 19 } },
        { { 5, 6 }, 19, { 5 } },
    };
    for (const Case& c : cases) {
        testing::internal::CaptureStdout();
        EXPECT_EQ(RemoveAdjacentCorners(c.in, c.lastIndex), c.out);
        testing::internal::GetCapturedStdout();
    }
    testing::internal::CaptureStdout();
    RemoveAdjacentCorners({ 3, 1, 2 }, 10);
    // Each exchange of the sort prints a line: 3, 1, 2 becomes 1, 3, 2 and then 1, 2, 3.
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "needed exchange\nneeded exchange\n");
}

// Shapes with bridges one pixel wide, diagonal contacts and holes: every outline closes, every
// pixel edge between selected and unselected pixels is traced exactly once, and the fit ends.
TEST(SelectionPath, RandomMasksTraceEveryEdgeOnce)
{
    std::uint32_t seed = 777;
    // The fixed seed gives the same masks on every run. The unsigned product wraps at 32 bits by
    // design, and the upper half is used because the low bits of such a generator repeat quickly.
    auto next = [&seed]() { return (seed = seed * 1664525u + 1013904223u) >> 16; };
    for (int round = 0; round < 40; ++round) {
        // Both sides range from 3 to 22 pixels.
        const int w = 3 + int(next() % 20), h = 3 + int(next() % 20);
        MaskFixture mask(w, h);
        int edges = 0;
        std::vector<std::vector<bool>> on(h, std::vector<bool>(w));
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < w; ++x)
                if (next() % 100 < 55) {
                    on[y][x] = true;
                    mask.Set(x, y, 255);
                }
        // Positions beyond the mask count as unselected, so sides lying on the mask's border are
        // counted as edges too.
        auto at = [&](int x, int y) { return x >= 0 && y >= 0 && x < w && y < h && on[y][x]; };
        // The expected count comes from the test's own grid, not from engine code. A lone pixel
        // adds 4; a side shared by two selected pixels adds nothing.
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < w; ++x)
                if (at(x, y))
                    edges += !at(x + 1, y) + !at(x - 1, y) + !at(x, y + 1) + !at(x, y - 1);
        mask.Window();
        std::vector<PixelOutline> outlines;
        const std::vector<SplineList> splines = TraceAndFit(&outlines);
        std::size_t traced = 0;
        for (const PixelOutline& o : outlines) {
            traced += o.points.size();
            for (std::size_t i = 0; i < o.points.size(); ++i) {
                const auto& a = o.points[i];
                // The modulo joins the last point back to the first, so the closing step is
                // checked as well.
                const auto& b = o.points[(i + 1) % o.points.size()];
                EXPECT_EQ(std::abs(a.x - b.x) + std::abs(a.y - b.y), 1);
            }
        }
        // Every step is one unit long, so the number of points equals the number of edges traced;
        // a missed edge would make the sum too small, a repeated one too large.
        EXPECT_EQ(traced, std::size_t(edges)) << round;
        for (const SplineList& list : splines)
            for (const Spline& s : list)
                EXPECT_TRUE(std::isfinite(s.control1.x) && std::isfinite(s.control2.y));
    }
}

} // namespace
} // namespace engine

// The path tool driven by synthetic mouse events: building and shaping curves, closing them,
// deleting and inserting points, selecting the closed area, the path after each release, its
// outline on the overlay and what the path code may still reach once the tool is gone.
#include "engine/pixel/bezier_tool.h"
#include "engine/pixel/bezier.h"
#include "engine/pixel/channel.h"
#include "engine/pixel/paint_core.h"
#include "engine/pixel/paths.h"
#include "engine/pixel/tools.h"
#include "path_test_services.h"
#include "platform/keystate.h"
#include "platform/profile.h"

#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <map>
#include <set>
#include <string>
#include <vector>

namespace engine {
namespace {

// The view's side: one-to-one coordinates and a recorded mouse capture.
class ViewServices : public PaintCoreServices {
public:
    // Installs itself as the one global set of services and the destructor takes it out again, so
    // only one instance should live at a time.
    ViewServices() { SetPaintCoreServices(this); }
    ~ViewServices() override { SetPaintCoreServices(nullptr); }
    // Keeps just the latest request, which tells whether the pointer is captured now.
    void CaptureMouse(CImageObjectView*, bool capture) override { captured = capture; }
    CDibImage* ActiveImage(CImageObjectView*) override { return image; }
    bool captured = false;
    CDibImage* image = nullptr;
};

class ModePathServices : public pathtest::RecordingPathServices {
public:
    using RecordingPathServices::RecordingPathServices;
    // The mode is plain state: a test sets it before a click and reads afterwards what the tool
    // stored.
    int SelectionMode(CImageObjectView*) override { return mode; }
    void SetSelectionMode(CImageObjectView*, int stored) override { mode = stored; }
    int mode = kChannelReplace;
};

// Inverted lines on the overlay: a line drawn an even number of times is gone.
std::map<std::array<int, 4>, int> g_overlay;

// Imitates inverting pixels by counting parity. The lines live in the global map and not in the
// canvas, so one canvas can erase what another drew.
class XorCanvas : public OutlineCanvas {
public:
    void PrepareInvert() override {}
    void Line(int x1, int y1, int x2, int y2) override
    {
        // The ends are put in a fixed order so that a line drawn backwards cancels the same line
        // drawn forwards: (5, 5) to (1, 2) is kept as 1, 2, 5, 5.
        std::array<int, 4> key { x1, y1, x2, y2 };
        if (std::make_pair(x2, y2) < std::make_pair(x1, y1))
            key = { x2, y2, x1, y1 };
        g_overlay[key] ^= 1;
    }
};

OutlineCanvas* makeCanvas(CImageObjectView*)
{
    return new XorCanvas;
}

// Sums the parities instead of taking the map's size, because an erased line stays in the map with
// the value 0.
int overlayLines()
{
    int shown = 0;
    for (const auto& [line, parity] : g_overlay)
        shown += parity;
    return shown;
}

// Drives the tool through its own press, motion and release functions, as mouse events would.
// Shift and Ctrl travel in the event's state, while other keys are looked up in the keys set
// through the key source installed in SetUp.
class BezierToolTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        savedOptions_ = BezierSelectOptions();
        views.image = &paths.image;
        // The source refers to this fixture, so TearDown has to put the previous one back before
        // the fixture goes.
        previousKeys_ = platform::SetKeyStateSource([this](int key) { return keys.count(key) != 0; });
        // The tool type is registered before the tool is made, so that making it also sets up the
        // curve and the link read below.
        RegisterBezierTool();
        // Making the tool reads its options from the profile, which is why the options for exact
        // masks are set only after this.
        tool = ActiveToolNew(kToolBezierSelection);
        // The curve belongs to the tool; this pointer has to be fetched again whenever a test
        // makes a new tool.
        curve = BezierGetToolLink().curve;
        ASSERT_NE(curve, nullptr);
        // Exact masks, so that selections compare by value.
        BezierSelectOptions() = BezierOptions { 0, 0 };
    }
    void TearDown() override
    {
        // The tool goes first, while its type is still registered and the view's services still
        // exist.
        ActiveToolFree();
        // An empty row takes the registration back, so that other tests do not find the path tool.
        RegisterToolType(kToolBezierSelection, ToolTableRow {});
        platform::SetKeyStateSource(previousKeys_);
        BezierSelectOptions() = savedOptions_;
    }

    CImageObjectView* view() { return paths.view(); }
    ToolEvent event(int x, int y, std::uint32_t state)
    {
        ToolEvent e;
        e.x = x, e.y = y, e.state = state;
        return e;
    }
    void press(int x, int y, std::uint32_t state = 0)
    {
        ToolEvent e = event(x, y, state);
        tool->buttonPress(tool, &e, view());
    }
    void drag(int x, int y, std::uint32_t state = 0)
    {
        ToolEvent e = event(x, y, state);
        tool->motion(tool, &e, view());
    }
    // Besides sending the event, checks after every release that the document's path matches the
    // curve point by point, so each test that uses it also tests the storing. A failed ASSERT here
    // leaves only this helper, not the test that called it.
    void release(int x, int y)
    {
        ToolEvent e = event(x, y, 0);
        tool->buttonRelease(tool, &e, view());
        // The document's path is the curve as it now stands.
        ASSERT_NE(paths.path, nullptr);
        const std::vector<PathPoint> expected = PathFromBezier(curve);
        ASSERT_EQ(paths.path->points.size(), expected.size());
        for (std::size_t i = 0; i < expected.size(); ++i) {
            EXPECT_EQ(paths.path->points[i].type, expected[i].type) << i;
            EXPECT_EQ(paths.path->points[i].x, expected[i].x) << i;
            EXPECT_EQ(paths.path->points[i].y, expected[i].y) << i;
        }
        EXPECT_EQ(paths.path->closed, curve->closed);
        EXPECT_EQ(paths.path->state, curve->state);
    }
    void click(int x, int y, std::uint32_t state = 0)
    {
        press(x, y, state);
        release(x, y);
    }
    // A press with the key held, as the tool reads it from the keyboard.
    void pressHolding(int key, int x, int y, std::uint32_t state = 0)
    {
        // Replaces the whole set, so any key held before is let go; it is emptied again before the
        // release that follows.
        keys = { key };
        press(x, y, state);
        keys.clear();
    }
    // Clicks the corners of a square from (20, 20) to (60, 60) and closes it on the first.
    void closedSquare()
    {
        // The fifth click falls on the first anchor and closes the curve without adding a point:
        // four anchors with two controls each make 12 points.
        for (auto [x, y] : { std::pair { 20, 20 }, { 60, 20 }, { 60, 60 }, { 20, 60 }, { 20, 20 } })
            click(x, y);
    }
    void load(const std::vector<PathPoint>& points, bool closed)
    {
        // The tool is made active on the view beforehand, so that BezierLoadPath fills this tool
        // and does not ask the view for one.
        tool->state = kToolActive;
        tool->view = view();
        // A closed path is given state 4 and an open one state 2, the pairs that storing a curve
        // produces.
        const auto path = PathNew(1, points, closed, closed ? 4 : 2, 0);
        BezierLoadPath(view(), path.get());
    }
    // A fresh copy on each call, so a list taken before an action can be compared with one taken
    // after it.
    std::vector<PathPoint> points() { return PathFromBezier(curve); }

    ModePathServices paths { 100, 80 };
    ViewServices views;
    std::set<int> keys;
    ToolRecord* tool = nullptr;
    BezierCurve* curve = nullptr;

private:
    BezierOptions savedOptions_;
    platform::KeyStateSource previousKeys_;
};

// Three anchors are placed by dragging. An open curve of n anchors has 3n - 1 points, so the
// counts go 2, 5, 8.
TEST_F(BezierToolTest, DragPlacesTheControlAndMirrorsTheOppositeUnlessShiftIsHeld)
{
    press(10, 10);
    EXPECT_TRUE(views.captured);
    EXPECT_EQ(curve->state, kBezierAdding);
    drag(20, 5);
    release(20, 5);
    EXPECT_FALSE(views.captured);
    ASSERT_EQ(points().size(), 2u);
    EXPECT_EQ(points()[1].x, 20);
    EXPECT_EQ(points()[1].y, 5);

    // The second anchor adds three points: the control before it at index 2, itself at 3 and the
    // control after it at 4.
    press(50, 10);
    drag(55, 12);
    // A second motion in the same drag, so the mirrored control must follow the latest position
    // and not the first.
    drag(60, 20);
    release(60, 20);
    std::vector<PathPoint> p = points();
    ASSERT_EQ(p.size(), 5u);
    EXPECT_EQ(p[3].type, 1);
    EXPECT_EQ(p[4].x, 60);
    EXPECT_EQ(p[4].y, 20);
    // Mirroring (60, 20) through the anchor (50, 10) gives (40, 0).
    EXPECT_EQ(p[2].x, 40) << "mirrored through the anchor";
    EXPECT_EQ(p[2].y, 0);

    press(90, 40);
    drag(95, 50, kToolEventShift);
    release(95, 50);
    p = points();
    ASSERT_EQ(p.size(), 8u);
    EXPECT_EQ(p[7].x, 95);
    EXPECT_EQ(p[7].y, 50);
    // The control before the anchor stays where the press put it, on the anchor itself at (90,
    // 40).
    EXPECT_EQ(p[5].x, 90) << "Shift leaves the opposite control";
    EXPECT_EQ(p[5].y, 40);

    // Pressing near the current anchor's control picks it; dragging it mirrors the other one.
    press(96, 51);
    // Without Shift the mirror works again: (100, 60) through (90, 40) gives (80, 20). The pressed
    // point was picked, so no anchor is added.
    drag(100, 60);
    release(100, 60);
    p = points();
    EXPECT_EQ(p[7].x, 100);
    EXPECT_EQ(p[5].x, 80);
    EXPECT_EQ(p[5].y, 20);
}

TEST_F(BezierToolTest, MotionWithAltOrCtrlMovesPointsByThePointersMovement)
{
    struct Case {
        const char* name;
        bool alt;
        std::uint32_t state;
        std::vector<int> moved; // indexes of the points that move
    };
    // Indexes 0 to 5 are the closed ring and 6 to 10 the open sub-curve, whose second anchor is 9
    // with neighbours 8 and 10.
    const Case cases[] {
        { "Ctrl: the anchor and its two neighbours", false, kToolEventCtrl, { 8, 9, 10 } },
        { "Alt: every point", true, 0, { 0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10 } },
        { "Alt and Shift: the current sub-curve", true, kToolEventShift, { 6, 7, 8, 9, 10 } },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Each case starts from an empty curve and an idle tool, since the one before moved its
        // points.
        BezierCurveReset(curve);
        tool->state = kToolInactive;
        // A closed ring of six points, then an open sub-curve of five begun outside it.
        click(10, 10), click(10, 30), click(10, 10);
        click(40, 40), click(60, 40);
        press(60, 40); // the current anchor, kept
        // The ring has two anchors with two controls each, 6 points; the open sub-curve adds 2 for
        // its first click and 3 for its second.
        ASSERT_EQ(curve->count, 11);
        const std::vector<PathPoint> before = points();
        keys.clear();
        // Alt is read from the keyboard, so it goes into the key set; Ctrl and Shift come with the
        // event.
        if (c.alt)
            keys.insert(platform::kVkMenu);
        // The first motion stays where the press was and the second goes 3 right and 4 down. The
        // points must move by that difference, not jump to the pointer.
        drag(60, 40, c.state);
        drag(63, 44, c.state);
        keys.clear();
        release(63, 44);
        const std::vector<PathPoint> after = points();
        ASSERT_EQ(after.size(), before.size());
        for (std::size_t i = 0; i < after.size(); ++i) {
            bool moves = false;
            for (int m : c.moved)
                moves = moves || m == int(i);
            // Points outside the list are checked for not moving at all.
            EXPECT_EQ(after[i].x - before[i].x, moves ? 3 : 0) << "point " << i;
            EXPECT_EQ(after[i].y - before[i].y, moves ? 4 : 0) << "point " << i;
        }
    }
}

TEST_F(BezierToolTest, EscClickRemovesShortSubCurvesWholeAndOneAnchorOfLongerOnes)
{
    // Points lie 10 apart on a row with anchors at indexes 0, 3 and 6, so the second anchor is at
    // x = 40.
    auto line = [](int n) {
        std::vector<PathPoint> p;
        for (int i = 0; i < n; ++i)
            p.push_back(PathPointNew(i % 3 == 0 ? 1 : 2, 10 + 10 * i, 10));
        return p;
    };
    struct Case {
        const char* name;
        int points;
        std::uint32_t state;
        int left;
    };
    // Seven points still go whole and eight do not: eight is the first length with three anchors,
    // where two remain after one is taken out.
    const Case cases[] {
        { "5 points go whole", 5, 0, 0 },
        { "7 points go whole", 7, 0, 0 },
        { "8 points lose an anchor and its controls", 8, 0, 5 },
        { "Shift removes 8 points whole", 8, kToolEventShift, 0 },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        load(line(c.points), false);
        ASSERT_EQ(curve->count, c.points);
        pressHolding(platform::kVkEscape, 40, 10, c.state); // the second anchor
        // Deleting starts no drag, so the mouse is not captured.
        EXPECT_FALSE(views.captured);
        release(40, 10);
        ASSERT_EQ(curve->count, c.left);
        if (c.left == 0) {
            EXPECT_EQ(curve->state, kBezierStart);
            EXPECT_EQ(curve->points, nullptr);
        } else {
            // Indexes 2, 3 and 4 (x = 30, 40, 50) are gone, which leaves 10, 20, 60, 70, 80 with
            // the anchors at 10 and 70.
            const std::vector<PathPoint> p = points();
            EXPECT_EQ(p[0].x, 10);
            EXPECT_EQ(p[1].x, 20);
            EXPECT_EQ(p[2].x, 60) << "the neighbours are linked";
            EXPECT_EQ(p[3].x, 70);
            EXPECT_EQ(p[3].type, 1);
        }
    }

    // Removing the open sub-curve behind a closed one leaves a closed path.
    BezierCurveReset(curve);
    tool->state = kToolInactive;
    closedSquare();
    click(90, 70); // outside: a new sub-curve
    ASSERT_EQ(curve->state, kBezierAdding);
    // Twelve points of the square plus the new anchor and its control.
    ASSERT_EQ(curve->count, 14);
    pressHolding(platform::kVkEscape, 90, 70);
    release(90, 70);
    // Once the open sub-curve is gone, the closed flag and the editing state must return, or the
    // square could no longer be clicked as a closed path.
    EXPECT_EQ(curve->count, 12);
    EXPECT_EQ(curve->closed, 1);
    EXPECT_EQ(curve->state, kBezierEditing);
    // A click that hits nothing deletes nothing.
    pressHolding(platform::kVkEscape, 40, 40);
    // (40, 40) is the middle of the square, 20 pixels from each side, so no point is near enough
    // to be hit.
    release(40, 40);
    EXPECT_EQ(curve->count, 12);
}

TEST_F(BezierToolTest, InsertClickSplitsASegmentWithoutChangingTheShape)
{
    // A circle of radius 30 about (50, 40).
    const double k = 0.5523 * 30;
    // Starts at the rightmost point and passes through the bottom, left and top; the first segment
    // is the quarter from (80, 40) to (50, 70).
    const double c[12][2] { { 80, 40 }, { 80, 40 + k }, { 50 + k, 70 }, { 50, 70 }, { 50 - k, 70 }, { 20, 40 + k },
        { 20, 40 }, { 20, 40 - k }, { 50 - k, 10 }, { 50, 10 }, { 50 + k, 10 }, { 80, 40 - k } };
    std::vector<PathPoint> circle;
    for (int i = 0; i < 12; ++i)
        circle.push_back(PathPointNew(i % 3 == 0 ? 1 : 2, c[i][0], c[i][1]));
    load(circle, true);
    BezierConvertToMask(curve, view(), kBezierSubdivisions, false);
    // The mask is copied out row by row, so pixel (x, y) is at y * 100 + x. Values are kept, not
    // the pointer, because the curve's mask may be made anew.
    std::vector<int> before;
    for (int y = 0; y < 80; ++y)
        for (int x = 0; x < 100; ++x)
            before.push_back(curve->mask->Value(x, y));

    // The point at 45 degrees on the first quarter: 30 * 0.7071 rounds to 21, which gives (71,
    // 61).
    const int cx = 50 + int(std::lround(30 * std::cos(M_PI / 4))), cy = 40 + int(std::lround(30 * std::sin(M_PI / 4)));
    pressHolding(platform::kVkInsert, cx, cy);
    EXPECT_TRUE(views.captured);
    release(cx, cy);
    // An insertion adds one anchor and its two controls, so 12 points become 15.
    ASSERT_EQ(curve->count, 15);
    const std::vector<PathPoint> p = points();
    // Control, anchor, control between the first segment's controls.
    EXPECT_EQ(p[2].type, 2);
    EXPECT_EQ(p[3].type, 1);
    EXPECT_EQ(p[4].type, 2);
    EXPECT_NEAR(p[3].x, cx, 1.5);
    EXPECT_NEAR(p[3].y, cy, 1.5);
    // The new anchor becomes the current one, with the control before it picked, ready to be
    // dragged.
    EXPECT_EQ(curve->currentAnchor->x, p[3].x);
    EXPECT_EQ(curve->currentControl, curve->currentAnchor->prev);
    int differ = 0;
    for (int y = 0; y < 80; ++y)
        for (int x = 0; x < 100; ++x)
            differ += curve->mask->Value(x, y) != before[std::size_t(y * 100 + x)];
    // Splitting a cubic leaves its shape alone; the few pixels allowed are for rounding along the
    // rim.
    EXPECT_LE(differ, 4) << "the halves follow the old segment";

    // Nowhere near the curve, or on a curve of fewer than five points: nothing is inserted.
    pressHolding(platform::kVkInsert, 50, 40);
    // The press was at the circle's centre, 30 pixels from the curve in every direction.
    EXPECT_EQ(curve->count, 15);
    BezierCurveReset(curve);
    tool->state = kToolInactive;
    click(10, 10);
    drag(30, 30);
    pressHolding(platform::kVkInsert, 20, 20);
    // One anchor and its control form no segment yet, so there is nothing to split.
    EXPECT_EQ(curve->count, 2);
}

TEST_F(BezierToolTest, ClickInsideTheClosedPathCombinesItWithTheSelection)
{
    // The square covers 20 to 60 on both axes, so (30, 30) is inside it and (90, 70) is outside.
    closedSquare();
    ASSERT_EQ(curve->closed, 1);
    ASSERT_EQ(curve->state, kBezierEditing);
    ASSERT_EQ(curve->count, 12);
    ASSERT_NE(curve->mask, nullptr);
    EXPECT_EQ(curve->mask->Value(40, 40), 255);
    EXPECT_EQ(curve->lastPoint->next, curve->points) << "a ring";

    struct Case {
        const char* name;
        int mode;
        std::uint32_t state;
        int stored;
        int both, pathOnly, oldOnly; // selection after the click
    };
    // In the first four cases the view is in replace mode and the keys choose the operation; in
    // the last the view's own subtract mode wins over Shift. The stored value is the mode the view
    // is left with.
    const Case cases[] {
        { "replace", kChannelReplace, 0, kChannelReplace, 255, 255, 0 },
        { "Shift and Ctrl intersect", kChannelReplace, kToolEventShift | kToolEventCtrl, kChannelIntersect, 255, 0,
            0 },
        { "Shift adds", kChannelReplace, kToolEventShift, kChannelAdd, 255, 255, 255 },
        { "Ctrl subtracts", kChannelReplace, kToolEventCtrl, kChannelSubtract, 0, 0, 255 },
        { "the view's subtract mode, keys aside", kChannelSubtract, kToolEventShift, kChannelSubtract, 0, 0, 255 },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        paths.selection->Clear(false);
        // The old selection covers 0 to 40 and the path 20 to 60. So (30, 30) lies in both, (50,
        // 50) only in the path and (5, 5) only in the old selection, which is enough to tell the
        // operations apart.
        paths.selection->CombineRect(kChannelAdd, 0, 0, 40, 40);
        paths.mode = c.mode;
        press(30, 30, c.state);
        // The click selects and ends there; no point is being dragged, so the mouse stays free.
        EXPECT_FALSE(views.captured);
        release(30, 30);
        EXPECT_EQ(paths.mode, c.stored);
        EXPECT_EQ(paths.selection->Value(30, 30), c.both);
        EXPECT_EQ(paths.selection->Value(50, 50), c.pathOnly);
        EXPECT_EQ(paths.selection->Value(5, 5), c.oldOnly);
        EXPECT_EQ(curve->count, 12) << "the path stays as it is";
        EXPECT_EQ(curve->state, kBezierEditing);
    }

    // Outside, the click begins another sub-curve.
    press(90, 70);
    release(90, 70);
    // An open sub-curve makes the whole path count as open, even though the square before it is
    // still closed. The new anchor has type 3, the mark of a sub-curve's start.
    EXPECT_EQ(curve->closed, 0);
    EXPECT_EQ(curve->state, kBezierAdding);
    ASSERT_EQ(points().size(), 14u);
    EXPECT_EQ(points()[12].type, 3);
}

TEST_F(BezierToolTest, SelectCloseClosesTheOpenCurveIntoAMask)
{
    click(20, 20);
    // True after one click and false after the second, so it tells a lone anchor from a curve that
    // has a segment.
    EXPECT_TRUE(BezierIsSingleClick(tool));
    click(60, 20);
    EXPECT_FALSE(BezierIsSingleClick(tool));
    click(40, 60);
    // Closes the curve without a click on its first anchor; the closed flag, the ring, the current
    // anchor and the mask must all be brought up to date by this one call.
    BezierSelectClose(tool);
    EXPECT_EQ(curve->closed, 1);
    EXPECT_EQ(curve->state, kBezierEditing);
    EXPECT_EQ(curve->currentAnchor, curve->points);
    EXPECT_EQ(curve->lastPoint->next, curve->points);
    ASSERT_NE(curve->mask, nullptr);
    // The triangle has its corners at (20, 20), (60, 20) and (40, 60), so (40, 30) is well inside.
    EXPECT_EQ(curve->mask->Value(40, 30), 255);
    EXPECT_EQ(curve->mask->Value(5, 5), 0);
    EXPECT_TRUE(BezierHasOutline(tool));
    // The closing stretch runs from the last anchor round to the first and takes insertions.
    ASSERT_EQ(curve->count, 8);
    // (30, 40) is midway between the last anchor (40, 60) and the first (20, 20), so the press
    // lies on the closing stretch; the insertion takes the count from 8 to 11.
    pressHolding(platform::kVkInsert, 30, 40);
    release(30, 40);
    EXPECT_EQ(curve->count, 11);
}

TEST_F(BezierToolTest, OptionsComeFromTheBezierSectionWhenTheToolIsMadeOrInitialised)
{
    struct Case {
        const char* name;
        int feather, antialias; // -1: not in the profile
        int expectFeather, expectAntialias;
    };
    const Case cases[] {
        { "defaults", -1, -1, 0, 1 },
        { "stored values", 6, 0, 6, 0 },
        { "a radius beyond a byte is held to the largest", 999, 1, 255, 1 },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Drops the whole section first, so that a value written by one case is not read by the
        // next.
        platform::DeleteProfileValue("bezier");
        if (c.feather >= 0)
            platform::WriteProfileInt("bezier", "feather", c.feather);
        if (c.antialias >= 0)
            platform::WriteProfileInt("bezier", "antialias", c.antialias);
        // 77 is none of the expected values, so a pass shows that the options were really read
        // again.
        BezierSelectOptions() = BezierOptions { 77, 77 };
        // The new tool takes the place of the fixture's, so both pointers are fetched again.
        tool = ActiveToolNew(kToolBezierSelection);
        curve = BezierGetToolLink().curve;
        EXPECT_EQ(BezierSelectOptions().feather, c.expectFeather);
        EXPECT_EQ(BezierSelectOptions().antialias, c.expectAntialias);
        BezierSelectOptions() = BezierOptions { 77, 77 };
        // Initialising the tool must read the profile as making it does, so the options are
        // spoiled once more beforehand.
        ActiveToolInit(kToolBezierSelection, view(), nullptr);
        EXPECT_EQ(BezierSelectOptions().feather, c.expectFeather);
    }
    // Removes the stored values so that later tests make their tools with the defaults.
    platform::DeleteProfileValue("bezier");
}

TEST_F(BezierToolTest, FreedToolErasesItsOutlineAndIsOutOfThePathCodesReach)
{
    SetOutlineCanvasFactory(makeCanvas);
    // The map is global and may hold lines from another test, which would upset the count.
    g_overlay.clear();
    press(30, 30);
    drag(45, 35);
    release(45, 35);
    EXPECT_GT(overlayLines(), 0);
    ActiveToolFree();
    EXPECT_EQ(overlayLines(), 0) << "drawn twice, erased";
    // From here the fixture's own tool and curve pointers are stale, so they are not used until a
    // new tool is made below.
    EXPECT_EQ(BezierGetToolLink().tool, nullptr);
    EXPECT_EQ(BezierGetToolLink().curve, nullptr);

    // The path code asks the view for a new tool instead of reaching into the freed one.
    const auto square = PathNew(1,
        { PathPointNew(1, 10, 10), PathPointNew(2, 30, 10), PathPointNew(2, 50, 10), PathPointNew(1, 50, 30),
            PathPointNew(2, 50, 50), PathPointNew(2, 10, 50) },
        true, 4, 0);
    BezierLoadPath(view(), square.get());
    // The load asked the view for a tool, which it does when the link is empty.
    EXPECT_EQ(paths.commands, std::vector<unsigned> { 10860 });

    // A loaded closed path is drawn whole and erased whole.
    tool = ActiveToolNew(kToolBezierSelection);
    // The curve pointer is renewed along with the tool, since load and the checks after it use
    // both.
    curve = BezierGetToolLink().curve;
    load(square->points, true);
    EXPECT_EQ(curve->draw, kBezierDrawCurve | kBezierDrawHandles);
    EXPECT_GT(overlayLines(), 40);
    ActiveToolFree();
    // Every line must have been drawn an even number of times; one drawn from changed points would
    // not cancel and would remain.
    EXPECT_EQ(overlayLines(), 0);
    // The factory is global too, and is taken out so that other tests do not draw into this map.
    SetOutlineCanvasFactory(nullptr);
}

} // namespace
} // namespace engine

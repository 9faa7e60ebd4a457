// Bezier curves: the walker against a numpy Bernstein evaluation, masks (supersampled steps,
// clipping at the top, the canvas size), the selection, thinning, stroking and loading a path
// into the path tool.
#include "engine/pixel/bezier.h"
#include "engine/pixel/channel.h"
#include "engine/pixel/paths.h"
#include "engine/pixel/tools.h"
#include "adjust_reference.h"
#include "path_test_services.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

namespace engine {
namespace {

// Checks the curve code against results worked out independently: numpy samples of the same
// segment, the area of a true disc, and hand-counted points. The mask, selection, store and load
// tests share one path: they make a RecordingPathServices with a canvas size, build a curve or
// path, run the engine call with the services' view, then read back the mask, selection, strokes,
// stored path or commands. Walk gathers what the segment walker reports through its callback. The
// selection options and the tool link are shared state, so the tests that change them put them
// back before they end.
struct Walk {
    std::vector<BezierIntPoint> points;
    std::vector<int> batches;
};

// Called by BezierSegmentPoints once per batch. The untyped last argument is the pointer given to
// the walker, so it must point to a Walk. The points are copied, and the batch's size is kept
// apart so that the test can check the limit on each batch.
void record(BezierCurve*, const BezierIntPoint* points, int count, void* to)
{
    auto* walk = static_cast<Walk*>(to);
    walk->points.insert(walk->points.end(), points, points + count);
    walk->batches.push_back(count);
}

TEST(BezierWalkTest, PointsFollowTheBernsteinCurveWithoutRepeats)
{
    // Each row is x, y pairs in the order start, two controls, end.
    const std::vector<std::vector<double>> segments {
        { 0, 0, 30, -20, 70, 90, 100, 10 },
        { 5.5, 7.25, 200, 3, -50, 400, 300, 300 },
        { 0, 0, 1000, 0, 1000, 1000, 0, 1000 }, // long enough for several batches
        { 12, 12, 12, 12, 12, 12, 12, 12 }, // one pixel
    };
    for (const auto& s : segments) {
        // Splits a row into the separate x and y arrays the walker takes; the first row gives x 0,
        // 30, 70, 100 and y 0, -20, 90, 10.
        const double x[4] { s[0], s[2], s[4], s[6] }, y[4] { s[1], s[3], s[5], s[7] };
        Walk walk;
        // No curve is passed because record ignores that argument; the walk goes in as the last
        // one and comes back to record as its untyped pointer.
        BezierSegmentPoints(nullptr, x, y, kBezierSubdivisions, record, &walk);
        std::string arguments = "bezier 20000";
        for (double v : s)
            arguments += " " + std::to_string(v);
        const auto samples = testsupport::PixelReference("path_reference.py", arguments);
        // An empty result means the script could not run, so there is nothing to compare with. The
        // skip leaves the whole test, not just this segment.
        if (samples.empty())
            GTEST_SKIP() << "python3 with numpy is not installed (scripts/deps installs it)";
        ASSERT_FALSE(walk.points.empty());
        // The start is truncated while the end is rounded: the second segment starts at x 5.5 and
        // must give 5, where rounding would give 6.
        EXPECT_EQ(walk.points.front().x, int(std::trunc(s[0])));
        EXPECT_EQ(walk.points.back().x, int(std::lround(s[6])));
        EXPECT_EQ(walk.points.back().y, int(std::lround(s[7])));
        for (int count : walk.batches)
            EXPECT_LE(count, kBezierBatch);
        // Every point is held against all samples, so a walk that strays from the curve fails even
        // when its ends are right.
        for (std::size_t i = 0; i < walk.points.size(); ++i) {
            const BezierIntPoint& p = walk.points[i];
            if (i > 0) {
                EXPECT_FALSE(p.x == walk.points[i - 1].x && p.y == walk.points[i - 1].y) << "repeat at " << i;
            }
            // Starts above any distance that can occur here, so the first sample always replaces
            // it.
            long nearest = 1L << 40;
            // Samples are in thousandths of a pixel, hence the factor 1000. The distance is the
            // larger of the two axis differences: pixel 5 against a sample at 5500 is 500 away on
            // that axis.
            for (const auto& sample : samples)
                nearest = std::min(nearest, std::max(std::labs(p.x * 1000L - sample[0]), std::labs(p.y * 1000L - sample[1])));
            // 1000 thousandths allow a point to be one whole pixel off on either axis, which
            // leaves room for turning real positions into integers.
            EXPECT_LE(nearest, 1000) << "point " << i << " (" << p.x << "," << p.y << ") of segment from " << s[0];
        }
        // Picks out the long third segment, which must need at least three batches; otherwise the
        // batch limit would hardly be tested.
        if (s[4] == 1000) {
            EXPECT_GT(walk.batches.size(), 2u);
        }
        // All four points of this segment coincide, so after repeats are dropped a single pixel is
        // left.
        if (s[0] == 12) {
            EXPECT_EQ(walk.points.size(), 1u);
        }
    }
}

// A closed circle of four segments.
std::unique_ptr<BezierCurve, void (*)(BezierCurve*)> Circle(double cx, double cy, double r)
{
    // The usual control distance for drawing a quarter circle as a cubic Bezier; for r = 20 it is
    // 11.046.
    const double k = 0.5523 * r;
    // Anchors sit at indexes 0, 3, 6 and 9, each followed by the two controls leading to the next.
    // The last two controls lead back to the first anchor, which is not repeated.
    const double p[12][2] { { cx + r, cy }, { cx + r, cy + k }, { cx + k, cy + r }, { cx, cy + r }, { cx - k, cy + r },
        { cx - r, cy + k }, { cx - r, cy }, { cx - r, cy - k }, { cx - k, cy - r }, { cx, cy - r }, { cx + k, cy - r },
        { cx + r, cy - k } };
    std::unique_ptr<BezierCurve, void (*)(BezierCurve*)> curve(new BezierCurve, BezierCurveDelete);
    std::vector<PathPoint> points;
    // Type 1 marks an anchor and type 2 a control, so every third point is an anchor.
    for (int i = 0; i < 12; ++i)
        points.push_back(PathPointNew(i % 3 == 0 ? 1 : 2, p[i][0], p[i][1]));
    BezierAddPathPoints(curve.get(), points, true, false);
    curve->closed = 1;
    return curve;
}

// Compares the antialiased mask of a circle with the values nine samples per pixel can give, and
// its sum with the area of the disc.
TEST(BezierMaskTest, SupersampledMaskHasNinthStepsAndTheCircleArea)
{
    pathtest::RecordingPathServices services(80, 60);
    auto curve = Circle(40, 30, 20);
    BezierConvertToMask(curve.get(), services.view(), kBezierSubdivisions, true);
    ASSERT_NE(curve->mask, nullptr);
    EXPECT_EQ(curve->mask->Width(), 80);
    EXPECT_EQ(curve->mask->Height(), 60);
    long sum = 0;
    int partial = 0;
    for (int y = 0; y < 60; ++y)
        for (int x = 0; x < 80; ++x) {
            // With k of 9 samples covered the value is k * 255 / 9 in integer division: 28 for
            // one, 85 for three, 255 for nine. Any other value means a different sampling or
            // rounding.
            const int v = curve->mask->Value(x, y);
            bool step = false;
            for (int k = 0; k <= 9; ++k)
                step = step || v == k * 255 / 9;
            ASSERT_TRUE(step) << v << " at " << x << "," << y;
            // Counts rim pixels only, those neither empty nor full; a mask made without
            // supersampling would have none.
            partial += v != 0 && v != 255;
            sum += v;
        }
    EXPECT_GT(partial, 40);
    // Dividing by 255 turns the sum into an area in pixels. The disc has 400 pi, about 1256.6, and
    // 3 percent allows about 37.7 either way.
    EXPECT_NEAR(sum / 255.0, M_PI * 400, M_PI * 400 * 0.03);
    EXPECT_EQ(curve->mask->Value(40, 30), 255);
    EXPECT_EQ(curve->mask->Value(5, 5), 0);
}

// A curve above the canvas and one crossing its top edge are filled, to show that rows with
// negative y are dropped without disturbing the rows below.
TEST(BezierMaskTest, TopIsClippedAndACurveWhollyAboveAddsNothing)
{
    pathtest::RecordingPathServices services(80, 60);
    auto above = Circle(40, -30, 20);
    for (bool antialias : { false, true }) {
        // The circle spans y from -50 to -10, so no row of the canvas meets it. The same curve is
        // converted twice, so the second pass also has an earlier mask to deal with.
        BezierConvertToMask(above.get(), services.view(), kBezierSubdivisions, antialias);
        ASSERT_NE(above->mask, nullptr);
        EXPECT_TRUE(above->mask->IsEmpty()) << antialias;
    }
    // A circle across the top edge gives its lower half; pixels that differ from the disc lie
    // on its rim.
    auto across = Circle(40, 0, 20);
    BezierConvertToMask(across.get(), services.view(), kBezierSubdivisions, false);
    int inside = 0;
    for (int y = 0; y < 60; ++y)
        for (int x = 0; x < 80; ++x) {
            // Measured from the pixel's centre to the circle's centre at (40, 0), hence the added
            // halves.
            const double d = std::hypot(x + 0.5 - 40, y + 0.5);
            const bool disc = d < 20;
            inside += disc;
            // A pixel may disagree with the disc only within 1.5 pixels of the rim, where rounding
            // decides; a hole or a stray run farther away fails.
            if ((across->mask->Value(x, y) == 255) != disc) {
                EXPECT_LT(std::fabs(d - 20), 1.5) << x << "," << y;
            }
        }
    // The half disc has an area of 200 pi, about 628, so this shows that the loop really compared
    // a filled region.
    EXPECT_GT(inside, 500);
}

// The mask takes its size from the canvas, not from the curve, and is left alone when there is no
// view to give one.
TEST(BezierMaskTest, MaskCoversTheCanvasAndNeedsADocument)
{
    pathtest::RecordingPathServices services(120, 90);
    auto curve = Circle(100, 70, 10); // beyond where a small layer would end
    BezierConvertToMask(curve.get(), services.view(), kBezierSubdivisions, false);
    ASSERT_NE(curve->mask, nullptr);
    EXPECT_EQ(curve->mask->Width(), 120);
    EXPECT_EQ(curve->mask->Value(100, 70), 255);
    // Hostile coordinates are limited before they become integers.
    auto far = Circle(1e12, -1e12, 1e11);
    // This circle lies wholly above the canvas, with y between -1.1e12 and -0.9e12, so the right
    // result is still an empty mask and not a missing one.
    BezierConvertToMask(far.get(), services.view(), kBezierSubdivisions, true);
    ASSERT_NE(far->mask, nullptr);
    EXPECT_TRUE(far->mask->IsEmpty());
    // Without a view there is no canvas: the curve keeps what it had.
    CChannel* kept = curve->mask;
    // The pointer is compared, not the pixels, to show that the curve still holds the very mask it
    // had.
    BezierConvertToMask(curve.get(), nullptr, kBezierSubdivisions, false);
    EXPECT_EQ(curve->mask, kept);
}

TEST(BezierSelectionTest, CombinesIntoTheSelectionByOperationAndOptions)
{
    pathtest::RecordingPathServices services(80, 60);
    // This is a reference to the shared options, so the copy taken next is written back at the
    // end; without that, later tests would run with a feather of 4.
    BezierOptions& options = BezierSelectOptions();
    const BezierOptions saved = options;
    auto curve = Circle(40, 30, 20);
    // A patch in the corner, clear of the circle's span of 20 to 60 by 10 to 50, so old and new
    // selection can be told apart.
    services.selection->CombineRect(kChannelAdd, 0, 0, 10, 10);

    options.antialias = 0, options.feather = 0;
    BezierConvertToMask(curve.get(), services.view(), kBezierSubdivisions, false);
    BezierToSelection(curve.get(), nullptr, services.view(), kChannelAdd, false);
    EXPECT_EQ(services.selection->Value(2, 2), 255) << "added to what was there";
    EXPECT_EQ(services.selection->Value(40, 30), 255);

    // With the last argument true the old selection is cleared before the circle is added, so (2,
    // 2) drops from 255 to 0.
    BezierToSelection(curve.get(), nullptr, services.view(), kChannelAdd, true);
    EXPECT_EQ(services.selection->Value(2, 2), 0) << "cleared first";
    EXPECT_EQ(services.selection->Value(40, 30), 255);

    // The curve's mask was last made without antialiasing, so the partial values expected below
    // have to come from the options in force when the selection is made.
    options.antialias = 1;
    BezierToSelection(curve.get(), nullptr, services.view(), kChannelAdd, true);
    int partial = 0;
    for (int y = 0; y < 60; ++y)
        for (int x = 0; x < 80; ++x)
            partial += services.selection->Value(x, y) % 255 != 0;
    EXPECT_GT(partial, 0) << "antialiased rim";

    options.antialias = 0, options.feather = 4;
    BezierToSelection(curve.get(), nullptr, services.view(), kChannelAdd, true);
    // The rim crosses x = 40 at y = 10. Feathering must leave something just inside it and less
    // than full selection on it.
    EXPECT_GT(services.selection->Value(40, 12), 0);
    EXPECT_LT(services.selection->Value(40, 10), 255) << "feathered across the rim";
    options = saved;
}

// Simplification is run with tolerance 0, where only points that lie exactly on a straight run may
// go.
TEST(BezierStrokeTest, SimplifyKeepsCornersAndDropsStraightRuns)
{
    std::vector<BezierIntPoint> straight;
    for (int i = 0; i < 100; ++i)
        straight.push_back({ 3 * i, 7 });
    std::vector<BezierIntPoint> out;
    // The range is given by its first and last index, both included. All 100 points lie on one
    // line, so only the ends stay, and the last x is 3 * 99 = 297.
    SimplifyPolyline(straight, 0, 99, 0.0, out);
    ASSERT_EQ(out.size(), 2u);
    EXPECT_EQ(out[1].x, 297);

    std::vector<BezierIntPoint> corner;
    // Fifty points run right to (49, 0) and fifty more run down from it, so the corner is at index
    // 49.
    for (int i = 0; i < 50; ++i)
        corner.push_back({ i, 0 });
    for (int i = 1; i <= 50; ++i)
        corner.push_back({ 49, i });
    // Emptied between runs so that the sizes below count one run only.
    out.clear();
    SimplifyPolyline(corner, 0, int(corner.size()) - 1, 0.0, out);
    bool hasCorner = false;
    for (std::size_t i = 0; i < out.size(); ++i) {
        hasCorner = hasCorner || (out[i].x == 49 && out[i].y == 0);
        // The corner ends one run and begins the next, yet must not be written twice in a row.
        if (i > 0) {
            EXPECT_FALSE(out[i].x == out[i - 1].x && out[i].y == out[i - 1].y);
        }
    }
    EXPECT_TRUE(hasCorner);
    EXPECT_LT(out.size(), corner.size());
    // Short ranges come through point by point, repeats once.
    const std::vector<BezierIntPoint> shortRun { { 1, 1 }, { 1, 1 }, { 2, 5 }, { 9, 9 } };
    out.clear();
    // Four points with one repeat leave three.
    SimplifyPolyline(shortRun, 0, 3, 0.0, out);
    EXPECT_EQ(out.size(), 3u);
}

TEST(BezierStrokeTest, StrokeHandsEachSubCurveToTheViewInImageCoordinates)
{
    pathtest::RecordingPathServices services(80, 60);
    // Strokes are expected in the image's own coordinates, so the offset is taken off: (10, 10)
    // becomes (5, 8) and (40, 10) becomes (35, 8).
    services.image.offsetX = 5, services.image.offsetY = 2;
    // A straight open segment, then a closed square-ish sub-curve.
    std::vector<PathPoint> points { PathPointNew(1, 10, 10), PathPointNew(2, 20, 10), PathPointNew(2, 30, 10),
        PathPointNew(1, 40, 10), PathPointNew(2, 40, 10), PathPointNew(2, 40, 10) };
    auto path = PathNew(1, points, false, 2, 0);
    PathStroke(services.view(), path.get());
    ASSERT_EQ(services.strokes.size(), 1u);
    const std::vector<double>& stroke = services.strokes[0];
    // A stroke is a flat list of x, y pairs, so four numbers are two points.
    ASSERT_EQ(stroke.size(), 4u) << "thinned to its two ends";
    EXPECT_NEAR(stroke[0], 5, 1e-9);
    EXPECT_NEAR(stroke[1], 8, 1e-9);
    EXPECT_NEAR(stroke[2], 35, 1e-9);
    EXPECT_NEAR(stroke[3], 8, 1e-9);
    EXPECT_EQ(services.strokeImages[0], &services.image);

    // Cleared so that the next count covers the closed path alone. In that path the point of type
    // 3 begins the second sub-curve, giving two of six points each and thus two strokes.
    services.strokes.clear();
    auto closed = PathNew(1,
        { PathPointNew(1, 10, 10), PathPointNew(2, 20, 10), PathPointNew(2, 30, 10), PathPointNew(1, 40, 10),
            PathPointNew(2, 40, 20), PathPointNew(2, 40, 30), PathPointNew(3, 50, 50), PathPointNew(2, 60, 50),
            PathPointNew(2, 60, 60), PathPointNew(1, 50, 60), PathPointNew(2, 45, 60), PathPointNew(2, 45, 55) },
        true, 4, 0);
    PathStroke(services.view(), closed.get());
    ASSERT_EQ(services.strokes.size(), 2u);
    // The closed sub-curves run back to their first anchor.
    for (const auto& each : services.strokes) {
        // The size is checked first because the last pair is read from the end of the list.
        ASSERT_GE(each.size(), 4u);
        EXPECT_NEAR(each[0], each[each.size() - 2], 1e-9);
        EXPECT_NEAR(each[1], each[each.size() - 1], 1e-9);
    }
}

TEST(BezierStoreTest, CurveBecomesTheDocumentsPathWithSubCurveBreaks)
{
    pathtest::RecordingPathServices services(80, 60);
    auto curve = Circle(20, 20, 10);
    // The circle is closed on itself before the next anchor is added, so that (60, 40) begins a
    // new sub-curve and is not joined to the circle.
    BezierCloseSubCurve(curve->points);
    BezierAddPoint(curve.get(), kBezierAnchor, 60, 40, true);
    BezierAddPoint(curve.get(), kBezierControl, 61, 41, false);
    curve->state = kBezierAdding;
    curve->closed = 0;
    BezierStoreAsPath(curve.get(), services.view());
    ASSERT_NE(services.path, nullptr);
    EXPECT_EQ(services.replaced, 1) << "made when the document has none";
    // Twelve points of the circle plus the new anchor and its control; the break shows as type 3
    // at index 12.
    ASSERT_EQ(services.path->points.size(), 14u);
    EXPECT_EQ(services.path->points[12].type, 3);
    EXPECT_EQ(services.path->points[12].x, 60);
    EXPECT_EQ(services.path->points[13].type, 2);
    EXPECT_EQ(services.path->state, 2);
    EXPECT_EQ(services.path->closed, 0);
    // The next store hands the document a new path too, so that it learns of the change; the
    // path's own kind and spare value stay.
    services.path->kind = 5, services.path->reserved = 9;
    // Both fields change between the stores so that the second path can be seen to take them
    // afresh: adding was stored as state 2, editing is stored as 4.
    curve->closed = 1, curve->state = kBezierEditing;
    BezierStoreAsPath(curve.get(), services.view());
    EXPECT_EQ(services.replaced, 2);
    EXPECT_EQ(services.path->closed, 1);
    EXPECT_EQ(services.path->state, 4);
    EXPECT_EQ(services.path->kind, 5);
    EXPECT_EQ(services.path->reserved, 9);
    EXPECT_EQ(services.path->points.size(), 14u);
}

// Stands in as the draw core's callback, since the load test checks only whether the core is
// marked visible.
void drawNothing(DrawCore*, ToolRecord*) {}

TEST(BezierLoadTest, PathLoadsIntoThePathToolOrAsksTheViewForOne)
{
    pathtest::RecordingPathServices services(80, 60);
    const auto square = PathNew(1,
        { PathPointNew(1, 10, 10), PathPointNew(2, 30, 10), PathPointNew(2, 50, 10), PathPointNew(1, 50, 30),
            PathPointNew(2, 50, 50), PathPointNew(2, 10, 50) },
        true, 4, 0);
    // With an empty link there is no tool to load into, so the view gets a command instead.
    BezierSetToolLink({});
    BezierLoadPath(services.view(), square.get());
    EXPECT_EQ(services.commands, std::vector<unsigned> { 10860 });

    ToolRecord* tool = ActiveToolNew(kToolBezierSelection);
    tool->state = kToolActive;
    BezierCurve* curve = new BezierCurve;
    DrawCore* core = DrawCoreNew(drawNothing);
    // The tool, curve and draw core are made by hand and linked, so that the load can be checked
    // without the tool's own set-up.
    BezierSetToolLink({ tool, curve, core, services.view() });
    BezierLoadPath(services.view(), square.get());
    // Still the one command from the first load; a second would mean that the linked tool was
    // passed over.
    EXPECT_EQ(services.commands.size(), 1u) << "the active path tool is used";
    EXPECT_EQ(curve->count, 6);
    EXPECT_EQ(curve->closed, 1);
    EXPECT_EQ(curve->state, 4);
    EXPECT_EQ(curve->draw, 5);
    EXPECT_EQ(curve->currentAnchor, curve->points);
    EXPECT_EQ(curve->lastPoint->next, curve->points) << "a ring";
    // Loading a closed path also fills its mask, with no separate conversion by the caller.
    ASSERT_NE(curve->mask, nullptr);
    EXPECT_EQ(curve->mask->Value(30, 30), 255);
    // The test never set these two; the load ties the tool to the view and its image.
    EXPECT_EQ(tool->view, services.view());
    EXPECT_EQ(tool->drawable, &services.image);
    EXPECT_EQ(core->visible, 1);

    // Loading an empty path over a full one must drop the old points and the mask as well.
    const auto empty = PathNew(1, {}, false, 2, 0);
    BezierLoadPath(services.view(), empty.get());
    EXPECT_EQ(curve->count, 0);
    EXPECT_EQ(curve->state, 1);
    EXPECT_EQ(curve->draw, 0);
    EXPECT_EQ(curve->mask, nullptr);

    // The link is emptied before the objects are released, so it never points to freed ones. The
    // curve and core were made here, so they are released here.
    BezierSetToolLink({});
    BezierCurveDelete(curve);
    DrawCoreFree(core);
    ActiveToolFree();
}

} // namespace
} // namespace engine

// The click-point curve stroke: flattening lines and curves into segments, the inverting preview
// that erases itself, and the clicks that add points, finish the curve or leave it unfinished.
#include "engine/pixel/curve_stroke.h"

#include "engine/pixel/paint_core.h"
#include "engine/pixel/paths.h"
#include "engine/pixel/tools.h"

#include <gtest/gtest.h>

#include <cmath>
#include <map>
#include <tuple>
#include <vector>

namespace engine {
namespace {

CImageObjectView* FakeView() { return reinterpret_cast<CImageObjectView*>(std::uintptr_t(0x1000)); }
CDibImage* FakeImage() { return reinterpret_cast<CDibImage*>(std::uintptr_t(0x2000)); }

// The view's stroke operation, recording what it is asked to paint.
struct RecordingPaths : PathServices {
    struct Call {
        CImageObjectView* view;
        CDibImage* image;
        std::vector<double> points;
    };
    std::vector<Call> strokes;
    void PaintStrokePoints(CImageObjectView* view, CDibImage* image, const std::vector<double>& points) override
    {
        strokes.push_back({ view, image, points });
    }
};

// Client coordinates are the layer's shifted by (100, 50); the capture is recorded.
struct ShiftedView : PaintCoreServices {
    bool captured = false;
    void ClientToLayer(CImageObjectView*, int x, int y, double* lx, double* ly) override
    {
        *lx = x - 100;
        *ly = y - 50;
    }
    void LayerToClient(CImageObjectView*, double lx, double ly, int* x, int* y) override
    {
        *x = int(std::lround(lx)) + 100;
        *y = int(std::lround(ly)) + 50;
    }
    void CaptureMouse(CImageObjectView*, bool capture) override { captured = capture; }
    CDibImage* ActiveImage(CImageObjectView*) override { return FakeImage(); }
};

// Lines drawn on the overlay, counted by their ends: what is drawn an odd number of times shows.
struct InvertingCanvas : OutlineCanvas {
    static inline std::map<std::tuple<int, int, int, int>, int>* lines = nullptr;
    void PrepareInvert() override {}
    void Line(int x1, int y1, int x2, int y2) override { ++(*lines)[{ x1, y1, x2, y2 }]; }
};

class CurveStrokeTest : public testing::Test {
protected:
    void SetUp() override
    {
        InvertingCanvas::lines = &lines;
        SetOutlineCanvasFactory([](CImageObjectView*) -> OutlineCanvas* { return new InvertingCanvas; });
        SetPathServices(&paths);
        SetPaintCoreServices(&view);
    }
    void TearDown() override
    {
        // Ends any stroke a test left unfinished.
        if (CurveStrokeCurrent()) {
            CurveStrokeTrack({ 1, 1 }, FakeView());
            FreehandStrokeTrack({ 1, 1 }, true, FakeView());
        }
        SetOutlineCanvasFactory(nullptr);
        SetPathServices(nullptr);
        SetPaintCoreServices(nullptr);
        CurveStrokeFreeSegments();
        InvertingCanvas::lines = nullptr;
    }
    int Showing() const
    {
        int n = 0;
        for (const auto& [line, count] : lines)
            n += count % 2;
        return n;
    }

    std::map<std::tuple<int, int, int, int>, int> lines;
    RecordingPaths paths;
    ShiftedView view;
};

std::vector<double> Flatten(const std::vector<platform::POINT>& points)
{
    CurveStroke stroke;
    stroke.points = points;
    int count = 0;
    const std::vector<double> flat = CurveStrokeFlatten(&stroke, &count);
    EXPECT_EQ(std::size_t(count) * 2, flat.size());
    return flat;
}

// Start and end of every segment in order: each segment has length, and each starts where the
// one before it ended.
void ExpectChained(const std::vector<double>& flat)
{
    ASSERT_EQ(flat.size() % 4, 0u);
    for (std::size_t i = 0; i < flat.size(); i += 4) {
        EXPECT_TRUE(flat[i] != flat[i + 2] || flat[i + 1] != flat[i + 3]) << "zero-length segment at " << i;
        if (i > 0) {
            EXPECT_EQ(flat[i], flat[i - 2]);
            EXPECT_EQ(flat[i + 1], flat[i - 1]);
        }
    }
}

TEST_F(CurveStrokeTest, TwoPointsGiveAStraightLineInAtMost32Segments)
{
    for (const auto& [x1, y1] : { std::pair { 40, 10 }, std::pair { 3, 0 }, std::pair { -25, 70 } }) {
        const std::vector<double> flat = Flatten({ { 0, 0 }, { x1, y1 } });
        ASSERT_FALSE(flat.empty());
        EXPECT_LE(flat.size() / 4, 32u);
        ExpectChained(flat);
        EXPECT_EQ(flat.front(), 0);
        EXPECT_EQ(flat[flat.size() - 2], x1);
        EXPECT_EQ(flat.back(), y1);
        const double length = std::hypot(x1, y1);
        for (std::size_t i = 0; i < flat.size(); i += 2) {
            // Distance from the line through the ends, within the truncation to whole pixels.
            const double d = std::fabs(flat[i] * y1 - flat[i + 1] * x1) / length;
            EXPECT_LT(d, 1.0) << flat[i] << "," << flat[i + 1];
        }
    }
}

TEST_F(CurveStrokeTest, ThreePointsFollowTheQuadraticBezierWithinAPixel)
{
    const double p[3][2] = { { 10, 80 }, { 60, 0 }, { 120, 90 } };
    const std::vector<double> flat = Flatten({ { 10, 80 }, { 60, 0 }, { 120, 90 } });
    ASSERT_FALSE(flat.empty());
    ExpectChained(flat);
    EXPECT_EQ(flat[0], 10);
    EXPECT_EQ(flat[1], 80);
    EXPECT_EQ(flat[flat.size() - 2], 120);
    EXPECT_EQ(flat.back(), 90);
    // Points are truncated to the pixel the curve passes through: measured from pixel centres.
    for (std::size_t i = 0; i < flat.size(); i += 2) {
        double best = 1e9;
        for (int k = 0; k <= 2000; ++k) {
            const double t = k / 2000.0, u = 1 - t;
            const double x = u * u * p[0][0] + 2 * u * t * p[1][0] + t * t * p[2][0];
            const double y = u * u * p[0][1] + 2 * u * t * p[1][1] + t * t * p[2][1];
            best = std::min(best, std::hypot(x - (flat[i] + 0.5), y - (flat[i + 1] + 0.5)));
        }
        EXPECT_LE(best, 1.0) << flat[i] << "," << flat[i + 1];
    }
    // The curve bends towards the middle point: its lowest row is well above the ends.
    double top = 1e9;
    for (std::size_t i = 1; i < flat.size(); i += 2)
        top = std::min(top, flat[i]);
    EXPECT_LT(top, 45);
}

TEST_F(CurveStrokeTest, RepeatedPointsGiveNoZeroLengthSegments)
{
    EXPECT_TRUE(Flatten({ { 5, 5 }, { 5, 5 }, { 5, 5 } }).empty());
    EXPECT_TRUE(Flatten({ { 7, 7 } }).empty());
    const std::vector<double> flat = Flatten({ { 0, 0 }, { 0, 0 }, { 2, 1 }, { 2, 1 }, { 3, 1 } });
    ASSERT_FALSE(flat.empty());
    ExpectChained(flat);
}

TEST_F(CurveStrokeTest, ClicksBuildTheCurveAndTheRightClickPaintsIt)
{
    CurveStrokeBegin({ 110, 60 }, FakeView());
    ASSERT_NE(CurveStrokeCurrent(), nullptr);
    EXPECT_EQ(CurveStrokePending(), CurveStrokeCurrent());
    EXPECT_TRUE(view.captured);
    ASSERT_EQ(CurveStrokeCurrent()->points.size(), 1u);
    EXPECT_EQ(CurveStrokeCurrent()->points[0].x, 10); // layer coordinates
    EXPECT_EQ(CurveStrokeCurrent()->points[0].y, 10);

    // A right click after one point leaves the curve unfinished.
    FreehandStrokeTrack({ 110, 60 }, true, FakeView());
    EXPECT_NE(CurveStrokeCurrent(), nullptr);
    EXPECT_TRUE(paths.strokes.empty());
    EXPECT_EQ(Showing(), 0);

    // The last point follows the pointer; the preview shows only the latest curve.
    CurveStrokeTrack({ 140, 60 }, FakeView());
    CurveStrokeTrack({ 150, 62 }, FakeView());
    ASSERT_EQ(CurveStrokeCurrent()->points.size(), 2u);
    EXPECT_EQ(CurveStrokeCurrent()->points[1].x, 50);
    const int straight = Showing();
    EXPECT_GT(straight, 0);
    EXPECT_LE(straight, 8);
    FreehandStrokeTrack({ 150, 62 }, false, FakeView());
    CurveStrokeTrack({ 190, 140 }, FakeView());
    ASSERT_EQ(CurveStrokeCurrent()->points.size(), 3u);
    EXPECT_EQ(CurveStrokeCurrent()->points[2].x, 90);
    EXPECT_EQ(CurveStrokeCurrent()->points[2].y, 90);
    // Every line shown is a side of the preview of these three points, drawn on the view.
    CurveStrokeResetSegments();
    const double xy[] = { 10, 10, 50, 12, 90, 90 };
    SubdivideBezier(xy, 3, 0.5, 3);
    const std::vector<double> preview = CurveStrokeSegments();
    for (const auto& [line, count] : lines) {
        if (count % 2 == 0)
            continue;
        bool found = false;
        for (std::size_t i = 0; i < preview.size(); i += 4)
            found = found
                || line == std::tuple { int(preview[i]) + 100, int(preview[i + 1]) + 50, int(preview[i + 2]) + 100,
                       int(preview[i + 3]) + 50 };
        EXPECT_TRUE(found) << std::get<0>(line) << "," << std::get<1>(line);
    }
    EXPECT_EQ(Showing(), int(preview.size() / 4));

    FreehandStrokeTrack({ 190, 140 }, true, FakeView());
    EXPECT_EQ(CurveStrokeCurrent(), nullptr);
    EXPECT_EQ(CurveStrokePending(), nullptr);
    EXPECT_FALSE(view.captured);
    ASSERT_EQ(paths.strokes.size(), 1u);
    EXPECT_EQ(paths.strokes[0].view, FakeView());
    EXPECT_EQ(paths.strokes[0].image, FakeImage());
    const std::vector<double> expected = Flatten({ { 10, 10 }, { 50, 12 }, { 90, 90 } });
    EXPECT_EQ(paths.strokes[0].points, expected);
    // 32 parts, each drawn as its control polygon of two sides.
    EXPECT_LE(expected.size() / 4, 64u);
}

TEST_F(CurveStrokeTest, ClosingAddsTheFirstPointAtTheEnd)
{
    GetCurveStrokeOptions().close = true;
    CurveStrokeBegin({ 100, 50 }, FakeView());
    CurveStrokeTrack({ 140, 50 }, FakeView());
    FreehandStrokeTrack({ 140, 50 }, false, FakeView());
    CurveStrokeTrack({ 140, 90 }, FakeView());
    FreehandStrokeTrack({ 140, 90 }, true, FakeView());
    GetCurveStrokeOptions().close = false;
    ASSERT_EQ(paths.strokes.size(), 1u);
    const std::vector<double>& points = paths.strokes[0].points;
    EXPECT_EQ(points[0], 0);
    EXPECT_EQ(points[1], 0);
    EXPECT_EQ(points[points.size() - 2], 0);
    EXPECT_EQ(points.back(), 0);
}

} // namespace
} // namespace engine

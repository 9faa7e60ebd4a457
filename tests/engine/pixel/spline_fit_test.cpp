// Spline fitting: lines for straight runs, close cubics for arcs, the line and end-point clean-ups,
// and degenerate curves that must fail cleanly instead of giving NaN or hanging.
#include "engine/pixel/spline_fit.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

namespace engine {
namespace {

Curve MakeCurve(const std::vector<Vector2>& points, bool cyclic = false)
{
    Curve c;
    c.cyclic = cyclic;
    for (const Vector2& p : points)
        c.points.push_back({ p, 0 });
    return c;
}

// Builds the list with its curves linked in a ring, and gives all of them the same cyclic flag.
CurveList MakeList(const std::vector<std::vector<Vector2>>& curves, bool cyclic = false)
{
    CurveList list;
    // Curves are held by pointer, so their addresses stay put when the vector grows or the list is
    // returned, and the links set below remain valid.
    for (const auto& points : curves)
        list.curves.push_back(std::make_unique<Curve>(MakeCurve(points, cyclic)));
    const std::size_t n = list.curves.size();
    for (std::size_t i = 0; i < n; ++i) {
        // The ring closes at both ends; a single curve becomes its own neighbour on both sides.
        list.curves[i]->next = list.curves[(i + 1) % n].get();
        // Adding n before subtracting 1 keeps the unsigned index from wrapping below zero: with i
        // = 0 and n = 3 it gives 2.
        list.curves[i]->previous = list.curves[(i + n - 1) % n].get();
    }
    return list;
}

// An empty list counts as finite, so tests that expect splines must check the size themselves.
bool AllFinite(const SplineList& splines)
{
    for (const Spline& s : splines)
        for (const Vector2& p : { s.start, s.control1, s.control2, s.end })
            if (!std::isfinite(p.x) || !std::isfinite(p.y))
                return false;
    return true;
}

// The smallest distance from p to the chain of splines, by dense sampling.
double DistanceToSplines(const SplineList& splines, const Vector2& p)
{
    // An empty list leaves this huge value, which fails any sensible limit. Sampling can only
    // overstate the true distance, so a result under the limit is conclusive.
    double best = 1e300;
    for (const Spline& s : splines)
        for (int i = 0; i <= 400; ++i) {
            const Vector2 q = EvaluateSpline(s, i / 400.0);
            best = std::min(best, std::hypot(q.x - p.x, q.y - p.y));
        }
    return best;
}

// The control points are laid on the ends, so the shape is straight whatever the degree. Degree
// and linearity are labels for the clean-up steps to act on.
Spline MakeSpline(double x0, double y0, double x1, double y1, int degree, double linearity = 0)
{
    Spline s;
    s.start = s.control1 = { x0, y0 };
    s.control2 = s.end = { x1, y1 };
    s.degree = degree;
    s.linearity = linearity;
    return s;
}

TEST(SplineFit, StraightRunsOfElevenPointsFitOneLine)
{
    // Level, plumb, steep and slanting runs. The last step has no exact binary form, which is why
    // linearity is compared with a tiny limit instead of zero.
    for (const Vector2 step : { Vector2 { 1, 0 }, Vector2 { 0, -1 }, Vector2 { 1, 2 }, Vector2 { -0.7, 0.3 } }) {
        std::vector<Vector2> points;
        for (int i = 0; i <= 10; ++i)
            points.push_back({ 5 + step.x * i, -3 + step.y * i });
        Curve curve = MakeCurve(points);
        const std::optional<SplineList> fitted = FitCurve(curve);
        ASSERT_TRUE(fitted.has_value());
        ASSERT_EQ(fitted->size(), 1u);
        EXPECT_EQ((*fitted)[0].degree, 1);
        EXPECT_DOUBLE_EQ((*fitted)[0].start.x, points.front().x);
        EXPECT_DOUBLE_EQ((*fitted)[0].end.y, points.back().y);
        EXPECT_LT((*fitted)[0].linearity, 1e-9);

        // Through the whole list, knees, smoothing and all.
        CurveList list = MakeList({ points });
        const SplineList splines = FitCurveList(list, false);
        ASSERT_EQ(splines.size(), 1u);
        EXPECT_EQ(splines[0].degree, 1);
    }
}

TEST(SplineFit, ShortCurvesGiveLinesAndOnePointGivesNothing)
{
    // With n = 3 the middle point (4, 2) lies well off the chord from (1, 1) to (6, 7), which
    // passes x = 4 at 4.6. A line is still expected: curves this short are not measured against
    // their points.
    for (int n : { 2, 3 }) {
        std::vector<Vector2> points { { 1, 1 }, { 4, 2 }, { 6, 7 } };
        points.resize(n);
        Curve curve = MakeCurve(points);
        const auto fitted = FitCurve(curve);
        ASSERT_TRUE(fitted.has_value());
        ASSERT_EQ(fitted->size(), 1u);
        EXPECT_EQ((*fitted)[0].degree, 1);
        // A line is stored like a cubic, with its control points on its two ends.
        EXPECT_DOUBLE_EQ((*fitted)[0].control1.x, 1);
        EXPECT_DOUBLE_EQ((*fitted)[0].control2.x, points.back().x);
        EXPECT_DOUBLE_EQ((*fitted)[0].end.y, points.back().y);
    }
    // One point has no direction and no length, so the result is an empty optional and a message,
    // not an empty list.
    Curve single = MakeCurve({ { 3, 3 } });
    testing::internal::CaptureStdout();
    EXPECT_FALSE(FitCurve(single).has_value());
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "Tried to fit curve with less than two points\n");
}

// A quarter circle of radius 30 needs cubics, and they must pass close to every point.
TEST(SplineFit, ArcsFitWithCubicsNearEveryPoint)
{
    std::vector<Vector2> points;
    // 61 points, 1.5 degrees or about 0.79 units apart.
    for (int i = 0; i <= 60; ++i) {
        const double a = i * (M_PI / 2) / 60;
        points.push_back({ 30 * std::cos(a), 30 * std::sin(a) });
    }
    Curve curve = MakeCurve(points);
    const auto fitted = FitCurve(curve);
    ASSERT_TRUE(fitted.has_value());
    ASSERT_FALSE(fitted->empty());
    EXPECT_EQ((*fitted)[0].degree, 3);
    for (const Vector2& p : points)
        EXPECT_LT(DistanceToSplines(*fitted, p), 0.5) << p.x << "," << p.y;
    // The fit takes its ends from the curve's own end points instead of approximating them.
    EXPECT_DOUBLE_EQ(fitted->front().start.x, 30);
    EXPECT_NEAR(fitted->back().end.y, 30, 1e-12);

    // A half circle is split at its worst point into pieces that still meet.
    points.clear();
    // The ripple of five half waves is more than one cubic can follow. It vanishes at both ends,
    // since sin(0) and sin(5 pi) are 0.
    for (int i = 0; i <= 120; ++i) {
        const double a = i * M_PI / 120;
        points.push_back({ 30 * std::cos(a), 30 * std::sin(a) + 3 * std::sin(5 * a) });
    }
    Curve wavy = MakeCurve(points);
    const auto pieces = FitCurve(wavy);
    ASSERT_TRUE(pieces.has_value());
    EXPECT_GT(pieces->size(), 1u);
    // Neighbouring pieces share the point at which the curve was split, so their ends agree
    // without a gap.
    for (std::size_t i = 1; i < pieces->size(); ++i) {
        EXPECT_DOUBLE_EQ((*pieces)[i].start.x, (*pieces)[i - 1].end.x);
        EXPECT_DOUBLE_EQ((*pieces)[i].start.y, (*pieces)[i - 1].end.y);
    }
    for (const Vector2& p : points)
        EXPECT_LT(DistanceToSplines(*pieces, p), 0.5) << p.x << "," << p.y;
}

TEST(SplineFit, BadLinesBecomeCubicsOnlyBesideACubic)
{
    struct Case {
        double linearity;
        bool withCubic;
        int degree;
    };
    // The limit lies between 0.005 and 0.02. Above it the line turns cubic if the list holds a
    // cubic; a list of lines only is left as it is, however poor the value.
    for (const Case c : { Case { 0.02, true, 3 }, Case { 0.005, true, 1 }, Case { 0.02, false, 1 } }) {
        SplineList splines { MakeSpline(0, 0, 10, 0, 1, c.linearity),
            MakeSpline(10, 0, 10, 10, c.withCubic ? 3 : 1, 0.5) };
        ChangeBadLines(splines);
        EXPECT_EQ(splines[0].degree, c.degree) << c.linearity << " " << c.withCubic;
        // The points stay where they were.
        EXPECT_DOUBLE_EQ(splines[0].control1.x, 0);
        EXPECT_DOUBLE_EQ(splines[0].control2.x, 10);
    }
}

TEST(SplineFit, AlignEndpointsSnapsSmallDifferencesAndTheNeighboursFollow)
{
    // Three splines in a ring; the middle one is nearly plumb.
    auto ring = [](double dx) {
        // Each spline ends where the next one starts, and the last returns to the start of the
        // first; AlignEndpoints has to keep those joints closed.
        return SplineList { MakeSpline(0, 0, 10, 0, 1), MakeSpline(10, 0, 10 + dx, 20, 3),
            MakeSpline(10 + dx, 20, 0, 0, 1) };
    };
    SplineList snapped = ring(0.3);
    AlignEndpoints(snapped);
    // Both ends move to the mean, (10 + 10.3) / 2 = 10.15. The touching ends of the two neighbours
    // must move with them, or the ring would break open.
    EXPECT_DOUBLE_EQ(snapped[1].start.x, 10.15);
    EXPECT_DOUBLE_EQ(snapped[1].end.x, 10.15);
    EXPECT_DOUBLE_EQ(snapped[0].end.x, 10.15);
    EXPECT_DOUBLE_EQ(snapped[2].start.x, 10.15);
    EXPECT_DOUBLE_EQ(snapped[0].start.x, 0);

    // A difference of 0.6 is too large to be taken for a nearly plumb spline, while the 0.4 in the
    // next case still snaps.
    SplineList left = ring(0.6);
    AlignEndpoints(left);
    EXPECT_DOUBLE_EQ(left[1].start.x, 10);
    EXPECT_DOUBLE_EQ(left[1].end.x, 10.6);

    // The y coordinates are handled apart from x; the first and last splines are neighbours.
    SplineList level { MakeSpline(0, 5, 10, 5.4, 1), MakeSpline(10, 5.4, 0, 5, 1) };
    // The y values 5 and 5.4 meet at 5.2. With two splines in the ring, each is both the previous
    // and the next neighbour of the other, so all four ends change together. The x values differ
    // by 10 and are not touched.
    AlignEndpoints(level);
    for (const Spline& s : level) {
        EXPECT_DOUBLE_EQ(s.start.y, 5.2);
        EXPECT_DOUBLE_EQ(s.end.y, 5.2);
    }
}

TEST(SplineFit, SmoothingKeepsShortCurvesAndOpenEnds)
{
    Curve four = MakeCurve({ { 0, 0 }, { 1, 0 }, { 1, 1 }, { 2, 1 } });
    const auto before = four.points;
    // Four points are too few to smooth, but that is not a failure: the call succeeds and changes
    // nothing.
    ASSERT_TRUE(SmoothCurve(four));
    for (std::size_t i = 0; i < before.size(); ++i) {
        EXPECT_EQ(four.points[i].point.x, before[i].point.x);
        EXPECT_EQ(four.points[i].point.y, before[i].point.y);
    }
    // Seven points are enough. Point 3 is (2, 1), one unit off the diagonal x = y before
    // smoothing.
    Curve stairs = MakeCurve({ { 0, 0 }, { 1, 0 }, { 1, 1 }, { 2, 1 }, { 2, 2 }, { 3, 2 }, { 3, 3 } });
    ASSERT_TRUE(SmoothCurve(stairs));
    // Smoothing shifts points but neither adds nor removes them, and the ends of an open curve
    // stay fixed so that it still meets its neighbours.
    ASSERT_EQ(stairs.Length(), 7);
    EXPECT_EQ(stairs.points.front().point.x, 0);
    EXPECT_EQ(stairs.points.back().point.y, 3);
    // The staircase is pulled towards its diagonal.
    EXPECT_LT(std::fabs(stairs.points[3].point.x - stairs.points[3].point.y), 1);
}

TEST(SplineFit, KneesOfAStaircaseAreRemovedInTheOutlineDirection)
{
    // The three inner points turn alternately: (1, 0) and (2, 1) one way, (1, 1) the other.
    const std::vector<Vector2> stairs { { 0, 0 }, { 1, 0 }, { 1, 1 }, { 2, 1 }, { 2, 2 } };
    Curve cw = MakeCurve(stairs);
    RemoveKneePoints(cw, true);
    Curve ccw = MakeCurve(stairs);
    RemoveKneePoints(ccw, false);
    // One direction drops the outer corners of the steps, the other the inner ones.
    ASSERT_EQ(cw.Length() + ccw.Length(), 2 * 2 + 3);
    // The first and last points are never knees.
    EXPECT_EQ(cw.points.front().point.x, 0);
    EXPECT_EQ(ccw.points.back().point.y, 2);
}

TEST(SplineFit, AnglesOfZeroVectorsAreUnknownNotNaN)
{
    // A zero vector has no direction, and dividing by its length would give NaN, so the answer is
    // an empty optional that callers must test for.
    EXPECT_FALSE(VectorAngle({ 0, 0 }, { 1, 0 }).has_value());
    EXPECT_FALSE(FoldedAngle({ 1, 1 }, { 0, 0 }).has_value());
    EXPECT_NEAR(*VectorAngle({ 1, 0 }, { 0, 3 }), 90, 1e-12);
    // A cosine slightly past 1 through rounding is taken as 1. Values just short of the limit are
    // drawn in too: the true angle for -0.999995 is about 179.82 degrees, yet exactly 180 is
    // expected.
    EXPECT_DOUBLE_EQ(*AngleDegrees(1.000001), 0);
    EXPECT_DOUBLE_EQ(*AngleDegrees(-0.999995), 180);
    // 1.1 is too far out to be a rounding error, so it is refused, and so is NaN.
    EXPECT_FALSE(AngleDegrees(1.1).has_value());
    EXPECT_FALSE(AngleDegrees(std::nan("")).has_value());
    EXPECT_NEAR(*FoldedAngle({ 1, 0 }, { 1, 1 }), 45, 1e-12);
    // Opposite vectors are 180 degrees apart, which folds to -90; the 45 degrees above pass
    // through unchanged.
    EXPECT_NEAR(*FoldedAngle({ 1, 0 }, { -1, 0 }), -90, 1e-12);
}

TEST(SplineFit, NewtonStepsThatCannotBeComputedFailTheFit)
{
    // A spline shrunk to one point has no derivative to step along.
    Curve curve = MakeCurve({ { 0, 0 }, { 1, 0 }, { 2, 0 } });
    curve.points[1].t = 0.5;
    // All four control points coincide, so both derivatives are zero for every t and the Newton
    // step would divide zero by zero.
    Spline point = MakeSpline(1, 1, 1, 1, 3);
    EXPECT_EQ(Reparameterize(curve, point), Reparameterization::Undefined);
    // The failed step must not leave its result in the curve.
    EXPECT_TRUE(std::isfinite(curve.points[1].t));
}

TEST(SplineFit, CurvesWithoutLengthHaveNoParameters)
{
    Curve still = MakeCurve(std::vector<Vector2>(5, Vector2 { 2, 3 }));
    // Parameters are distances along the curve divided by its total length, which is zero here, so
    // the call has to refuse.
    EXPECT_FALSE(SetInitialParameters(still));
    for (const CurvePoint& p : still.points)
        EXPECT_TRUE(std::isfinite(p.t));
    // The steps are 0, 5 and 5 long, 10 in total, which gives the parameters 0, 0, 0.5 and 1. A
    // repeated point simply shares its predecessor's parameter.
    Curve run = MakeCurve({ { 0, 0 }, { 0, 0 }, { 3, 4 }, { 6, 8 } });
    ASSERT_TRUE(SetInitialParameters(run));
    EXPECT_EQ(run.points[1].t, 0);
    EXPECT_DOUBLE_EQ(run.points[2].t, 0.5);
    EXPECT_DOUBLE_EQ(run.points[3].t, 1);
}

// Coincident and repeated points: each curve that cannot be fitted is reported and left out,
// and nothing that is returned holds NaN.
TEST(SplineFit, DegenerateCurvesFailCleanly)
{
    struct Case {
        const char* name;
        std::vector<Vector2> points;
        bool cyclic;
    };
    // The name only labels a failed check. Not all of these have to fail: two distinct points, for
    // instance, are a plain line.
    const std::vector<Case> cases {
        { "all equal", std::vector<Vector2>(12, Vector2 { 4, 4 }), false },
        { "all equal cyclic", std::vector<Vector2>(12, Vector2 { 4, 4 }), true },
        { "repeated points", { { 0, 0 }, { 0, 0 }, { 1, 0 }, { 1, 0 }, { 2, 0 }, { 2, 0 }, { 3, 1 }, { 3, 1 } }, false },
        { "back and forth", { { 0, 0 }, { 3, 0 }, { 0, 0 }, { 3, 0 }, { 0, 0 }, { 3, 0 } }, false },
        { "two equal", { { 2, 2 }, { 2, 2 } }, false },
        { "two points", { { 0, 0 }, { 5, 5 } }, false },
        { "one point cyclic", { { 1, 1 } }, true },
    };
    for (const Case& c : cases) {
        CurveList list = MakeList({ c.points }, c.cyclic);
        testing::internal::CaptureStdout();
        testing::internal::CaptureStderr();
        const SplineList splines = FitCurveList(list, false);
        const std::string out = testing::internal::GetCapturedStdout();
        testing::internal::GetCapturedStderr();
        // A case may end in two ways: with splines, which must be finite, or with none, and then
        // the message has to name the curve.
        EXPECT_TRUE(AllFinite(splines)) << c.name;
        if (splines.empty()) {
            EXPECT_NE(out.find("Could not fit curve #0"), std::string::npos) << c.name;
        }
    }
    // A zero-length curve among good ones drops out alone.
    CurveList mixed = MakeList({ { { 0, 0 }, { 5, 0 }, { 10, 0 }, { 15, 0 }, { 20, 0 } },
        std::vector<Vector2>(6, Vector2 { 20, 0 }), { { 20, 0 }, { 20, 5 }, { 20, 10 }, { 20, 15 }, { 20, 20 } } });
    // The middle curve sits on the joint (20, 0) of its neighbours, so the two straight runs still
    // meet without it.
    testing::internal::CaptureStdout();
    testing::internal::CaptureStderr();
    const SplineList splines = FitCurveList(mixed, false);
    const std::string out = testing::internal::GetCapturedStdout();
    testing::internal::GetCapturedStderr();
    // The number is the curve's position in the list, counted from 0. The line break in the
    // pattern keeps #1 from matching a longer number.
    EXPECT_NE(out.find("Could not fit curve #1\n"), std::string::npos);
    // One line for each of the two good runs.
    ASSERT_EQ(splines.size(), 2u);
    EXPECT_TRUE(AllFinite(splines));
}

// Random walks with stalls and reversals: every fit ends and returns finite splines.
TEST(SplineFit, RandomRoughCurvesEndWithFiniteSplines)
{
    // A fixed seed, so a failing round can be repeated.
    std::uint32_t seed = 12345;
    auto next = [&seed]() { return (seed = seed * 1664525u + 1013904223u) >> 16; };
    for (int round = 0; round < 200; ++round) {
        std::vector<Vector2> points;
        Vector2 p { 0, 0 };
        // Between 2 and 61 points, so that one-point curves do not arise here.
        const int n = 2 + int(next() % 60);
        for (int i = 0; i < n; ++i) {
            // 0 stands still and repeats the previous point; 1 to 4 move one unit along an axis,
            // so a walk can also turn straight back.
            const int step = int(next() % 5);
            if (step == 1)
                p.x += 1;
            else if (step == 2)
                p.y += 1;
            else if (step == 3)
                p.x -= 1;
            else if (step == 4)
                p.y -= 1;
            points.push_back(p);
        }
        // Even rounds are cyclic and every third round passes true as the direction below, so all
        // four combinations occur.
        CurveList list = MakeList({ points }, round % 2 == 0);
        testing::internal::CaptureStdout();
        testing::internal::CaptureStderr();
        const SplineList splines = FitCurveList(list, round % 3 == 0);
        testing::internal::GetCapturedStdout();
        testing::internal::GetCapturedStderr();
        // An empty result passes as well: a rough curve may fail to fit, but it must not hang or
        // return NaN.
        EXPECT_TRUE(AllFinite(splines)) << round;
    }
}

} // namespace
} // namespace engine

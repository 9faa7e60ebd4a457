// Spline fitting of the curves cut from traced selection outlines.
#include "engine/pixel/spline_fit.h"

#include "engine/pixel/selection_path.h"

#include <cfloat>
#include <cmath>
#include <cstdio>
#include <utility>

namespace engine {

namespace {

Vector2 Add(const Vector2& a, const Vector2& b) { return { a.x + b.x, a.y + b.y }; }
Vector2 Sub(const Vector2& a, const Vector2& b) { return { a.x - b.x, a.y - b.y }; }
Vector2 Scale(const Vector2& a, double s) { return { a.x * s, a.y * s }; }
double Dot(const Vector2& a, const Vector2& b) { return a.x * b.x + a.y * b.y; }
double Distance(const Vector2& a, const Vector2& b) { return std::hypot(a.x - b.x, a.y - b.y); }
bool Finite(const Vector2& v) { return std::isfinite(v.x) && std::isfinite(v.y); }

bool SplineFinite(const Spline& s)
{
    return Finite(s.start) && Finite(s.control1) && Finite(s.control2) && Finite(s.end);
}

// Point on the cubic through four control points at t (Bernstein form).
Vector2 Cubic(const Vector2* v, double t)
{
    const double u = 1 - t;
    const double b0 = u * u * u, b1 = 3 * t * u * u, b2 = 3 * t * t * u, b3 = t * t * t;
    return { v[0].x * b0 + v[1].x * b1 + v[2].x * b2 + v[3].x * b3,
        v[0].y * b0 + v[1].y * b1 + v[2].y * b2 + v[3].y * b3 };
}

// A knee is a right-angled step of single pixels that turns against the direction of its outline.
// With y counting up, a counter-clockwise run that arrives from (1, 0) and leaves to (0, 1) moves
// left and then up, a right turn, so it is a knee; for a clockwise outline the left turns are.
bool IsKnee(int inX, int inY, int outX, int outY, bool clockwise)
{
    if (clockwise)
        return (inX == -1 && outY == 1) || (inY == 1 && outX == 1) || (inX == 1 && outY == -1)
            || (inY == -1 && outX == -1);
    return (inY == 1 && outX == -1) || (inX == 1 && outY == 1) || (inY == -1 && outX == 1)
        || (inX == -1 && outY == -1);
}

// IsKnee looks at one component of each vector only, so a diagonal such as (1, 1) would match
// there; requiring exactly one nonzero component keeps diagonals out.
bool OneAxis(int x, int y) { return (x != 0) != (y != 0); }

Curve SubCurve(const Curve& curve, int first, int last)
{
    // The part is a fresh curve: open even when cut from a cyclic one, without tangents or links,
    // which the caller has to set. Both first and last are included, so two parts cut at the same
    // index share that point.
    Curve part;
    part.points.assign(curve.points.begin() + first, curve.points.begin() + last + 1);
    return part;
}

} // namespace

// The tolerance is absolute, not relative to the size of the values. The plain comparison also
// accepts equal infinities, whose difference would be NaN.
bool EpsilonEqual(double a, double b) { return a == b || std::fabs(a - b) <= fit::kEpsilon; }

std::optional<double> AngleDegrees(double cosine)
{
    // Rounding can push the dot product of two unit vectors slightly past 1, for example to
    // 1.000001, where the arc cosine would be NaN.
    if (EpsilonEqual(cosine, 1))
        cosine = 1;
    else if (EpsilonEqual(cosine, -1))
        cosine = -1;
    // Written as a negated range so that NaN, which fails both comparisons, also ends up here.
    if (!(cosine >= -1 && cosine <= 1))
        return std::nullopt;
    return std::acos(cosine) * 57.29577951308232;
}

std::optional<double> VectorAngle(const Vector2& a, const Vector2& b)
{
    const double la = std::hypot(a.x, a.y), lb = std::hypot(b.x, b.y);
    if (!(la > 0) || !(lb > 0))
        return std::nullopt;
    return AngleDegrees(Dot(Scale(a, 1 / la), Scale(b, 1 / lb)));
}

// Angles above 45 degrees are replaced by 90 minus the angle, so the result runs from -90 to 45:
// opposite vectors, as on a straight run, give -90, a right angle gives 0 and 45 stays 45.
// SmoothCurve compares two such values.
std::optional<double> FoldedAngle(const Vector2& a, const Vector2& b)
{
    const std::optional<double> angle = VectorAngle(a, b);
    if (angle && *angle > 45)
        return 90 - *angle;
    return angle;
}

Vector2 EvaluateSpline(const Spline& spline, double t)
{
    // A line ignores its control points, so changing the degree alone switches a fitted spline
    // between its straight and its cubic form.
    if (spline.degree == 1)
        return Add(Scale(spline.start, 1 - t), Scale(spline.end, t));
    // Repeated interpolation between neighbouring control points: each level leaves one point
    // fewer, until v[0] is the point on the curve.
    Vector2 v[4] = { spline.start, spline.control1, spline.control2, spline.end };
    for (int level = 3; level > 0; --level)
        for (int j = 0; j < level; ++j)
            v[j] = Add(Scale(v[j], 1 - t), Scale(v[j + 1], t));
    return v[0];
}

// Builds the surviving points in a separate list, so indices into the old one stay valid during
// the pass. The ends of an open curve are kept without a test, as the corners where curves meet; a
// cyclic curve has every point tested.
void RemoveKneePoints(Curve& curve, bool clockwise)
{
    const int length = curve.Length();
    if (length == 0 || (!curve.cyclic && length < 3))
        return;
    const int offset = curve.cyclic ? 0 : 1;
    const auto& p = curve.points;
    // The cast loses nothing while the points are whole pixel corners, so this has to run before
    // SmoothCurve moves them to fractions.
    auto ix = [&](int i) { return static_cast<int>(p[i].point.x); };
    auto iy = [&](int i) { return static_cast<int>(p[i].point.y); };
    std::vector<CurvePoint> kept;
    kept.reserve(p.size());
    int previous = curve.cyclic ? length - 1 : 0;
    if (!curve.cyclic)
        kept.push_back(p[0]);
    for (int i = offset; i <= length - offset - 1; ++i) {
        const int next = (i + 1) % length;
        const int inX = ix(previous) - ix(i), inY = iy(previous) - iy(i);
        const int outX = ix(next) - ix(i), outY = iy(next) - iy(i);
        if (OneAxis(inX, inY) && OneAxis(outX, outY) && IsKnee(inX, inY, outX, outY, clockwise))
            continue;
        kept.push_back(p[i]);
        // The incoming vector starts from the last point kept, not from the neighbour just
        // dropped. After a removal it is therefore usually diagonal, and the following point is
        // not taken for a knee as well.
        previous = i;
    }
    if (!curve.cyclic)
        kept.push_back(p[length - 1]);
    curve.points = std::move(kept);
}

int FindCurveVectors(const Curve& curve, int p, int n, Vector2* in, Vector2* out)
{
    const int length = curve.Length();
    const auto& pts = curve.points;
    auto sumSide = [&](int direction, int count, Vector2* sum) {
        *sum = { 0, 0 };
        int used = 0;
        for (int k = 1; k <= count; ++k) {
            int index = p + direction * k;
            // The second modulo brings negative indices back into range: with 10 points, index -1
            // gives -1, then 9, then 9.
            if (curve.cyclic)
                index = ((index % length) + length) % length;
            else if (index < 0 || index >= length)
                break;
            *sum = Add(*sum, Sub(pts[index].point, pts[p].point));
            ++used;
        }
        return used;
    };
    // Both sums must cover the same number of neighbours. At p = 8 of an open curve of 10 points
    // with n = 4, the incoming side finds 4 and the outgoing side 1, so the incoming sum is taken
    // again with 1.
    const int inCount = sumSide(-1, n, in);
    const int outCount = sumSide(1, inCount, out);
    if (outCount < inCount)
        sumSide(-1, outCount, in);
    return outCount;
}

// Each pass pulls every point but the ends of an open curve towards its neighbours. On failure the
// curve keeps the result of the passes completed so far, and FitCurveList then leaves it out.
bool SmoothCurve(Curve& curve)
{
    const int length = curve.Length();
    if (length < 5)
        return true;
    const int offset = curve.cyclic ? 0 : 1;
    for (int pass = 0; pass < fit::kSmoothingPasses; ++pass) {
        // New positions are collected apart, so every point of a pass is computed from the
        // positions before that pass, independent of the order.
        std::vector<CurvePoint> smoothed;
        smoothed.reserve(curve.points.size());
        if (!curve.cyclic)
            smoothed.push_back(curve.points.front());
        for (int p = offset; p <= length - offset - 1; ++p) {
            Vector2 in, out, altIn, altOut;
            int count = FindCurveVectors(curve, p, fit::kSmoothingSurround, &in, &out);
            const int altCount = FindCurveVectors(curve, p, fit::kAlternativeSmoothingSurround, &altIn, &altOut);
            const std::optional<double> wide = FoldedAngle(in, out);
            const std::optional<double> narrow = FoldedAngle(altIn, altOut);
            if (!wide || !narrow || count == 0)
                return false;
            const Vector2 altSum = Add(altIn, altOut);
            // When the close neighbours show a clearly sharper bend than the wider ones, only the
            // close ones are used. A right angle close by folds to 0 and a straight wider view to
            // -90; the difference of 90 passes the limit of 10.
            if (*narrow - *wide >= fit::kSmoothingAngleDifference && altSum.x != 0 && altSum.y != 0) {
                in = altIn, out = altOut, count = altCount;
            }
            CurvePoint moved = curve.points[p];
            // Dividing by the count makes this a share of the mean pull. With one neighbour on
            // each side at (-1, 0) and (0, 1), the point moves by (-0.33, 0.33); on an evenly
            // spaced straight run the sums cancel and it stays.
            moved.point = Add(moved.point, Scale(Add(in, out), fit::kSmoothingFraction / count));
            smoothed.push_back(moved);
        }
        if (!curve.cyclic)
            smoothed.push_back(curve.points.back());
        curve.points = std::move(smoothed);
    }
    return true;
}

// Sums the vectors from the end point to up to three inner points and adds their number to the
// caller's count, so two halves can share one mean. The sign f makes both ends point along the
// direction of travel: for x = 0, 1, 2, 3 either end yields (6, 0) and a count of 3.
Vector2 FindHalfTangent(const Curve& curve, bool atStart, int* count)
{
    const int length = curve.Length();
    const int f = atStart ? 1 : -1;
    const int end = atStart ? 0 : length - 1;
    Vector2 tangent { 0, 0 };
    for (int k = 1; k <= fit::kTangentSurround; ++k) {
        const int index = end + k * f;
        if (index < 0 || index >= length)
            break;
        tangent = Add(tangent, Scale(Sub(curve.points[index].point, curve.points[end].point), f));
        ++*count;
    }
    return tangent;
}

bool FindTangent(Curve& curve, bool atStart, bool acrossCurves)
{
    std::optional<Vector2>& slot = atStart ? curve.startTangent : curve.endTangent;
    // A tangent already set is kept. The subdivision depends on this to hand the tangents of the
    // whole curve and of the split point down to the halves.
    if (slot)
        return true;
    int count = 0;
    Vector2 tangent = FindHalfTangent(curve, atStart, &count);
    const Curve* other = atStart ? curve.previous : curve.next;
    if (acrossCurves && other)
        tangent = Add(tangent, FindHalfTangent(*other, !atStart, &count));
    if (count == 0)
        return false;
    slot = Scale(tangent, 1.0 / count);
    return true;
}

// Gives each point its share of the distance travelled along the polyline as its parameter. Points
// (0, 0), (3, 0), (3, 1) get 0, 0.75 and 1.
bool SetInitialParameters(Curve& curve)
{
    auto& p = curve.points;
    if (p.empty())
        return false;
    p[0].t = 0;
    for (std::size_t i = 1; i < p.size(); ++i)
        p[i].t = p[i - 1].t + Distance(p[i].point, p[i - 1].point);
    const double total = p.back().t;
    if (!(total > 0) || !std::isfinite(total))
        return false;
    for (std::size_t i = 1; i < p.size(); ++i)
        p[i].t /= total;
    return true;
}

// Least squares with the end points fixed and each control point allowed to move only along its
// end tangent, which leaves two unknown lengths, alpha1 and alpha2. The sums collect their two
// normal equations, solved below by determinants. The parameters in the points must have been set
// before.
std::optional<Spline> FitOneSpline(const Curve& curve)
{
    const Vector2 p0 = curve.points.front().point, p3 = curve.points.back().point;
    // A missing tangent becomes a zero vector, which zeroes its sums and ends in the zero
    // determinant below.
    const Vector2 t1 = curve.startTangent.value_or(Vector2 { 0, 0 });
    const Vector2 t2 = curve.endTangent.value_or(Vector2 { 0, 0 });
    double c11 = 0, c12 = 0, c22 = 0, x1 = 0, x2 = 0;
    for (const CurvePoint& cp : curve.points) {
        const double t = cp.t, u = 1 - t;
        const double b0 = u * u * u, b1 = 3 * t * u * u, b2 = 3 * t * t * u, b3 = t * t * t;
        const Vector2 a1 = Scale(t1, b1), a2 = Scale(t2, b2);
        c11 += Dot(a1, a1);
        c12 += Dot(a1, a2);
        c22 += Dot(a2, a2);
        // What remains of the point once both control points are placed on their end points; the
        // tangent terms have to supply this rest.
        const Vector2 d = Sub(cp.point, Add(Scale(p0, b0 + b1), Scale(p3, b2 + b3)));
        x1 += Dot(d, a1);
        x2 += Dot(d, a2);
    }
    const double det = c11 * c22 - c12 * c12;
    if (det == 0) {
        std::fprintf(stderr, "zero determinant of C0*C1\n");
        return std::nullopt;
    }
    const double alpha1 = (x1 * c22 - x2 * c12) / det;
    // The end tangent points forwards, out of the curve, so a control point lying back inside it
    // comes with a negative alpha2.
    const double alpha2 = (c11 * x2 - c12 * x1) / det;
    Spline spline;
    spline.start = p0;
    spline.control1 = Add(p0, Scale(t1, alpha1));
    spline.control2 = Add(p3, Scale(t2, alpha2));
    spline.end = p3;
    spline.degree = 3;
    // The test for zero lets a tiny determinant through, and dividing by that can still overflow
    // to infinite or NaN control points.
    if (!SplineFinite(spline))
        return std::nullopt;
    return spline;
}

double FindError(const Curve& curve, const Spline& spline, int* worst)
{
    // Starting above zero means that even a perfect fit reports a small positive error, so the
    // caller can divide by it in its next round. In that case worst stays 0.
    double largest = FLT_MIN, total = 0;
    *worst = 0;
    for (int i = 0; i < curve.Length(); ++i) {
        const double d = Distance(EvaluateSpline(spline, curve.points[i].t), curve.points[i].point);
        if (d > largest) {
            largest = d;
            *worst = i;
        }
        total += d;
    }
    if (largest == FLT_MIN && !EpsilonEqual(total, 0))
        std::printf("No worst point found; something is wrong\n");
    return largest;
}

// One Newton step per point towards the parameter where the spline passes closest to it, the root
// of (S - P) . S' = 0. The parameters are changed in place, so after an early return the points
// already visited, including the one that came farther, keep their new values.
Reparameterization Reparameterize(Curve& curve, const Spline& spline)
{
    const Vector2 v[4] = { spline.start, spline.control1, spline.control2, spline.end };
    Vector2 d1[3], d2[2];
    // Control points of the derivatives: differences times 3 for the first, differences of those
    // times 2 for the second.
    for (int k = 0; k < 3; ++k)
        d1[k] = Scale(Sub(v[k + 1], v[k]), 3);
    for (int k = 0; k < 2; ++k)
        d2[k] = Scale(Sub(d1[k + 1], d1[k]), 2);
    for (CurvePoint& cp : curve.points) {
        const double t = cp.t, u = 1 - t;
        const Vector2 s = Cubic(v, t);
        const Vector2 s1 = Add(Add(Scale(d1[0], u * u), Scale(d1[1], 2 * t * u)), Scale(d1[2], t * t));
        const Vector2 s2 = Add(Scale(d2[0], u), Scale(d2[1], t));
        const Vector2 diff = Sub(s, cp.point);
        const double denominator = Dot(s1, s1) + Dot(diff, s2);
        // A vanishing or undefined Newton step means the spline cannot place this point.
        if (denominator == 0 || !std::isfinite(denominator))
            return Reparameterization::Undefined;
        const double next = t - Dot(diff, s1) / denominator;
        cp.t = next;
        if (Distance(Cubic(v, next), cp.point) > std::hypot(diff.x, diff.y))
            return Reparameterization::Farther;
    }
    return Reparameterization::NoFarther;
}

// Looks for the place where a run nearly parallel to an axis meets a sloping one. With summed
// vectors (10, 0) on one side and (10, 3) on the other, the first has one component below the
// threshold and the second none, so the point qualifies.
bool TestSubdivisionPoint(const Curve& curve, int index, Vector2* best)
{
    Vector2 in, out;
    // Demands the full number of neighbours on both sides, so points close to the ends of an open
    // curve never qualify.
    if (FindCurveVectors(curve, index, fit::kSubdivisionSurround, &in, &out) != fit::kSubdivisionSurround)
        return false;
    in = { std::fabs(in.x), std::fabs(in.y) };
    out = { std::fabs(out.x), std::fabs(out.y) };
    constexpr double T = fit::kSubdivisionThreshold;
    auto oneBelow = [](const Vector2& v) { return (v.x < T && v.y > T) || (v.y < T && v.x > T); };
    auto bothAbove = [](const Vector2& v) { return v.x > T && v.y > T; };
    if (!((oneBelow(in) && bothAbove(out)) || (oneBelow(out) && bothAbove(in))))
        return false;
    for (const Vector2& v : { in, out }) {
        if (v.x < T && v.x < best->x)
            best->x = v.x;
        if (v.y < T && v.y < best->y)
            best->y = v.y;
    }
    return true;
}

int FindSubdivision(const Curve& curve, int worst)
{
    const int length = curve.Length();
    // The search covers a tenth of the points in each direction: 4 for a curve of 45. Below 10
    // points it is 0 and the worst point itself is returned.
    const int search = static_cast<int>(length * fit::kSubdivisionSearch);
    Vector2 best { FLT_MAX, FLT_MAX };
    int found = -1;
    // Backwards the search stops at point 0 and forwards before the last point, so it never
    // wraps around a cyclic curve.
    for (int index = worst, n = 0; worst != 0 && n < search && index > 0; --index, ++n)
        if (TestSubdivisionPoint(curve, index, &best))
            found = index;
    // Each hit overwrites the one before, so the result is the candidate farthest from the worst
    // point within the range. A hit backwards wins over anything forwards.
    if (found >= 0)
        return found;
    int index = worst + 1;
    for (int n = 0; n < search && index < length - 1; ++n) {
        if (TestSubdivisionPoint(curve, index, &best))
            found = index;
        ++index;
    }
    return found >= 0 ? found : worst;
}

bool SplineLinearEnough(Spline& spline, const Curve& curve)
{
    double a, b, c;
    // The line through both end points as ax + by + c = 0. Ends with nearly the same x get the
    // upright form, since the slope would divide by almost zero.
    if (EpsilonEqual(spline.start.x, spline.end.x)) {
        a = 1, b = 0, c = -spline.start.x;
    } else {
        const double slope = (spline.end.y - spline.start.y) / (spline.end.x - spline.start.x);
        a = -slope, b = 1, c = slope * spline.start.x - spline.start.y;
    }
    const double norm = std::sqrt(a * a + b * b);
    double sum = 0;
    for (const CurvePoint& cp : curve.points) {
        const Vector2 s = EvaluateSpline(spline, cp.t);
        sum += std::fabs(a * s.x + b * s.y + c) / norm;
    }
    const double length = curve.Length();
    const double mean = sum / length;
    // Divided by the point count a second time, so the same mean deviation weighs less on a long
    // curve: a mean of 0.3 gives 0.015 over 20 points and 0.0075 over 40. Only the first exceeds
    // the limit in ChangeBadLines.
    spline.linearity = mean / length;
    return mean < fit::kLineThreshold;
}

void ChangeBadLines(SplineList& splines)
{
    bool anyCubic = false;
    for (const Spline& s : splines)
        anyCubic = anyCubic || s.degree == 3;
    if (!anyCubic)
        return;
    // Restoring the degree is enough, because a line made from a cubic fit still holds its fitted
    // control points. Lines from FitWithLine have linearity 0 and stay lines.
    for (Spline& s : splines)
        if (s.degree == 1 && s.linearity > fit::kLineReversionThreshold)
            s.degree = 3;
}

// Treats the list as a ring in which the last spline joins the first. Moving an end also changes
// the neighbouring spline, which may then come within the threshold itself, so the passes repeat
// until one changes nothing.
void AlignEndpoints(SplineList& splines)
{
    const std::size_t n = splines.size();
    bool changed = true;
    while (changed) {
        changed = false;
        for (std::size_t i = 0; i < n; ++i) {
            for (double Vector2::*axis : { &Vector2::x, &Vector2::y }) {
                Spline& s = splines[i];
                const double from = s.start.*axis, to = s.end.*axis;
                // Ends that already agree within the tolerance count as settled; otherwise ever
                // smaller differences would keep setting the changed flag. For y values 10 and
                // 10.4, both become 10.2.
                if (EpsilonEqual(from, to) || std::fabs(from - to) > fit::kAlignThreshold)
                    continue;
                const double mean = (from + to) / 2;
                s.start.*axis = mean;
                s.end.*axis = mean;
                // The neighbours share these end points, so they must take the same value or the
                // outline would break open.
                splines[(i + 1) % n].start.*axis = mean;
                splines[(i + n - 1) % n].end.*axis = mean;
                changed = true;
            }
        }
    }
}

// Joins the first and last point directly; of three points the middle one has no influence. The
// control points lie on the ends, so the spline has four usable points like a cubic.
SplineList FitWithLine(const Curve& curve)
{
    Spline line;
    line.start = line.control1 = curve.points.front().point;
    line.control2 = line.end = curve.points.back().point;
    line.degree = 1;
    line.linearity = 0;
    return { line };
}

// Alternates between fitting a cubic and improving the parameters while that pays off, then
// accepts the best fit or splits the curve and fits both halves through FitCurve, which may come
// back here.
std::optional<SplineList> FitWithLeastSquares(Curve& curve)
{
    // The outer ends take their direction from the curve's own points alone, so the curves on both
    // sides of a corner do not bend towards each other.
    if (!FindTangent(curve, true, false) || !FindTangent(curve, false, false))
        return std::nullopt;
    if (!SetInitialParameters(curve))
        return std::nullopt;
    double previousError = FLT_MAX, bestError = FLT_MAX;
    Spline best;
    int worst = 0;
    for (;;) {
        const std::optional<Spline> spline = FitOneSpline(curve);
        if (!spline)
            return std::nullopt;
        const double error = FindError(curve, *spline, &worst);
        if (error <= previousError) {
            best = *spline;
            bestError = error;
        }
        // Goes on only while the error falls by at least 1 percent and is no larger than 1. From
        // 0.50 to 0.48 is 4 percent and continues, to 0.498 is 0.4 percent and stops. The first
        // round compares with FLT_MAX and so counts as a full improvement.
        if (1 - error / previousError < fit::kReparameterizeImprovement || error > fit::kReparameterizeThreshold)
            break;
        const Reparameterization step = Reparameterize(curve, *spline);
        if (step == Reparameterization::Undefined)
            return std::nullopt;
        if (step == Reparameterization::Farther)
            break;
        previousError = error;
    }
    if (bestError < fit::kErrorThreshold) {
        if (SplineLinearEnough(best, curve))
            best.degree = 1;
        return SplineList { best };
    }

    const int length = curve.Length();
    const int split = FindSubdivision(curve, worst);
    // A split at either end would hand the same curve back to this fit without end.
    if (split <= 0 || split >= length - 1)
        return std::nullopt;
    Curve left = SubCurve(curve, 0, split);
    Curve right = SubCurve(curve, split, length - 1);
    left.startTangent = curve.startTangent;
    right.endTangent = curve.endTangent;
    // The halves are temporary, so the whole curve keeps its own link to its successor.
    left.previous = &curve;
    left.next = &right;
    right.previous = &left;
    right.next = curve.next;
    if (!FindTangent(left, false, true))
        return std::nullopt;
    // Both halves use the same tangent at the split, averaged over points on either side of it, so
    // the splines meet there without a kink. It has to be set before the right half is fitted,
    // which would otherwise derive its own.
    right.startTangent = left.endTangent;
    std::optional<SplineList> leftSplines = FitCurve(left);
    std::optional<SplineList> rightSplines = FitCurve(right);
    // One failed half is only reported and leaves a gap in the chain; the curve as a whole fails
    // when both do.
    if (!leftSplines && !rightSplines)
        return std::nullopt;
    if (!leftSplines)
        std::fprintf(stderr, "warning: could not fit left spline list.\n");
    if (!rightSplines)
        std::fprintf(stderr, "warning: could not fit right spline list.\n");
    SplineList joined = leftSplines ? std::move(*leftSplines) : SplineList {};
    if (rightSplines)
        joined.insert(joined.end(), rightSplines->begin(), rightSplines->end());
    return joined;
}

std::optional<SplineList> FitCurve(Curve& curve)
{
    const int length = curve.Length();
    if (length < 2) {
        std::printf("Tried to fit curve with less than two points\n");
        return std::nullopt;
    }
    if (length <= 3)
        return FitWithLine(curve);
    return FitWithLeastSquares(curve);
}

SplineList FitCurveList(CurveList& list, bool clockwise)
{
    std::vector<bool> smoothed(list.curves.size(), true);
    for (auto& curve : list.curves)
        if (!fit::kKeepKnees)
            RemoveKneePoints(*curve, clockwise);
    for (std::size_t i = 0; i < list.curves.size(); ++i)
        smoothed[i] = SmoothCurve(*list.curves[i]);
    if (!list.curves.empty()) {
        Curve& first = *list.curves.front();
        // A cyclic curve is closed by repeating its first point, so the fit runs all the way
        // round. This must follow the smoothing, where the repeated point would be a neighbour at
        // distance zero and make SmoothCurve fail. A loop of three points stays open and becomes a
        // single line.
        if (first.cyclic && first.Length() != 3 && first.Length() > 0)
            first.points.push_back(first.points.front());
    }
    SplineList result;
    for (std::size_t i = 0; i < list.curves.size(); ++i) {
        std::optional<SplineList> splines;
        if (smoothed[i])
            splines = FitCurve(*list.curves[i]);
        if (!splines) {
            std::printf("Could not fit curve #%u\n", static_cast<unsigned>(i));
            continue;
        }
        // Runs on the splines of one curve at a time, so a cubic beyond a corner does not turn
        // this curve's lines back into cubics.
        ChangeBadLines(*splines);
        result.insert(result.end(), splines->begin(), splines->end());
    }
    // Comes last, because the ring of splines is complete only after all curves have been added.
    AlignEndpoints(result);
    return result;
}

// Adds a list for every curve list in the same order, even an empty one when nothing could be
// fitted, so positions in the result match those of the cut outlines.
std::vector<SplineList> FittedSplines(const std::vector<PixelOutline>& outlines)
{
    std::vector<CurveList> lists = SplitAtCorners(outlines);
    std::vector<SplineList> result;
    result.reserve(lists.size());
    for (CurveList& list : lists)
        result.push_back(FitCurveList(list, list.clockwise));
    return result;
}

} // namespace engine

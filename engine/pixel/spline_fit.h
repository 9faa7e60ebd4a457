// Fitting traced outline curves with chains of straight and cubic Bezier splines: knee removal,
// smoothing, least squares with Newton-Raphson reparameterisation and subdivision at the worst
// point, then lines made cubic beside curves and nearly level or plumb ends snapped together.
#pragma once

#include "engine/pixel/geometry.h"

#include <memory>
#include <optional>
#include <vector>

namespace engine {

// One point of a curve with its parameter on the spline being fitted.
struct CurvePoint {
    Vector2 point {};
    double t = 0;
};

// A run of outline points between two corners (or a whole outline without corners). The
// tangents are found on first use; the links reach the neighbouring curves of the outline, whose
// points lend their direction to the tangents at the ends.
struct Curve {
    std::vector<CurvePoint> points;
    bool cyclic = false;
    std::optional<Vector2> startTangent;
    std::optional<Vector2> endTangent;
    Curve* previous = nullptr;
    Curve* next = nullptr;

    int Length() const { return static_cast<int>(points.size()); }
};

// The curves cut from one outline, in order and linked in a ring, with the outline's direction.
struct CurveList {
    std::vector<std::unique_ptr<Curve>> curves;
    bool clockwise = false;
};

struct Spline {
    Vector2 start { -100, -100 };
    Vector2 control1 { -100, -100 };
    Vector2 control2 { -100, -100 };
    Vector2 end { -100, -100 };
    int degree = -1; // -1 unset, 1 line, 3 cubic
    double linearity = 0;
};

using SplineList = std::vector<Spline>;

struct PixelOutline;

// Values of the fitting that no caller changes.
namespace fit {
constexpr bool kKeepKnees = false;
constexpr int kSmoothingPasses = 4;
constexpr int kSmoothingSurround = 2;
constexpr int kAlternativeSmoothingSurround = 1;
constexpr double kSmoothingAngleDifference = 10;
constexpr double kSmoothingFraction = 0.33;
constexpr int kTangentSurround = 3;
constexpr double kErrorThreshold = 0.4;
constexpr double kReparameterizeImprovement = 0.01;
constexpr double kReparameterizeThreshold = 1.0;
constexpr double kSubdivisionSearch = 0.1;
constexpr int kSubdivisionSurround = 4;
constexpr double kSubdivisionThreshold = 0.03;
constexpr double kLineThreshold = 0.5;
constexpr double kLineReversionThreshold = 0.01;
constexpr double kAlignThreshold = 0.5;
constexpr double kEpsilon = 0.00001;
} // namespace fit

// Cuts every outline at its corners and fits each curve list: one spline list per outline.
std::vector<SplineList> FittedSplines(const std::vector<PixelOutline>& outlines);
// Curves that cannot be fitted are reported on the standard output and left out.
SplineList FitCurveList(CurveList& list, bool clockwise);
// None for a curve of fewer than two points and for a curve whose fit cannot be computed
// (coincident points, a singular system, a subdivision that would not shorten the curve).
std::optional<SplineList> FitCurve(Curve& curve);
SplineList FitWithLine(const Curve& curve);
std::optional<SplineList> FitWithLeastSquares(Curve& curve);

void RemoveKneePoints(Curve& curve, bool clockwise);
// False when an angle along the curve cannot be computed (two coincident neighbours).
bool SmoothCurve(Curve& curve);
// Sums of the vectors to up to n neighbours on each side of point p; the count of neighbours
// used on each side (the same on both).
int FindCurveVectors(const Curve& curve, int p, int n, Vector2* in, Vector2* out);
std::optional<double> FoldedAngle(const Vector2& a, const Vector2& b);
// False when the tangent has no neighbours to take its direction from.
bool FindTangent(Curve& curve, bool atStart, bool acrossCurves);
Vector2 FindHalfTangent(const Curve& curve, bool atStart, int* count);
// False when the curve has no length (all its points coincide).
bool SetInitialParameters(Curve& curve);
// None for a singular system ("zero determinant of C0*C1" on the error output).
std::optional<Spline> FitOneSpline(const Curve& curve);
double FindError(const Curve& curve, const Spline& spline, int* worst);
// How a Newton-Raphson pass over the parameters went: every point came no farther from the
// spline, one came farther (the points after it keep their parameters), or a step could not be
// computed.
enum class Reparameterization { NoFarther, Farther, Undefined };
Reparameterization Reparameterize(Curve& curve, const Spline& spline);
int FindSubdivision(const Curve& curve, int worst);
bool TestSubdivisionPoint(const Curve& curve, int index, Vector2* best);
bool SplineLinearEnough(Spline& spline, const Curve& curve);
void ChangeBadLines(SplineList& splines);
void AlignEndpoints(SplineList& splines);
Vector2 EvaluateSpline(const Spline& spline, double t);

// The angle between two vectors in degrees; none when either is a zero vector.
std::optional<double> VectorAngle(const Vector2& a, const Vector2& b);
// The arc cosine in degrees, with values within the tolerance of 1 or -1 taken as exactly that;
// none for a value that has no arc cosine.
std::optional<double> AngleDegrees(double cosine);
bool EpsilonEqual(double a, double b);

} // namespace engine

// The five outline effects and the animator that plays them.
#include "player/transitions.h"

#include <cstdlib>
#include <ctime>

namespace player {

namespace {

// Plays an outline effect in short slices, each effect computing the figure of a step from the
// frame alone. Begin picks the effect and fills the frame; Step then sends the set-up phase, draws
// new steps, erases old ones and finally sends the end phase. Erasing means drawing the same
// figure again on an inverting surface, so the frame's geometry, parameter and scratch must not
// change between the two.
constexpr Fixed Degrees(int degrees) { return degrees * kFixedOne; }

POINT Add(POINT a, POINT b) { return {a.x + b.x, a.y + b.y}; }
POINT Subtract(POINT a, POINT b) { return {a.x - b.x, a.y - b.y}; }

bool IsDrawPhase(const TransitionFrame& frame)
{
    return frame.phase == kPhaseDraw || frame.phase == kPhaseErase;
}

void DrawTransformed(TransitionFrame& frame, std::span<const POINT> points, const Matrix2D& M)
{
    // Callers may pass at most four points. When a scale of 0 collapses them into one,
    // DrawPolygonOutline finds first and last equal and draws nothing.
    std::array<POINT, 4> moved {};
    for (std::size_t i = 0; i < points.size(); ++i)
        moved[i] = Matrix2D::Transform(points[i], M);
    DrawPolygonOutline(*frame.surface, std::span<const POINT>(moved.data(), points.size()));
}

} // namespace

void SpinEffect(TransitionFrame& frame)
{
    if (!IsDrawPhase(frame))
        return;
    const int i = frame.step;
    const int N = frame.steps;
    const Fixed s = FixedDiv(i, N);
    // The turn runs out as the figure grows: with 50 steps and 360 degrees, step 25 is half size
    // at 180 degrees.
    const Fixed a = FixedDiv((N - i) * frame.parameter, N);
    const Matrix2D M = Matrix2D::Multiply(Matrix2D::Scale(s, s, 0, 0), Matrix2D::Rotate(a, 0, 0));
    const POINT E = frame.extent;
    const POINT q1 = Matrix2D::Transform(E, M);
    const POINT q2 = Matrix2D::Transform({E.x, -E.y}, M);
    const POINT mid = frame.mid;
    // The rectangle is symmetric about mid, so two transformed corners give all four; this order
    // follows its sides, not its diagonals.
    const std::array<POINT, 4> figure {Subtract(mid, q1), Subtract(mid, q2), Add(mid, q1), Add(mid, q2)};
    DrawPolygonOutline(*frame.surface, figure);
}

void VortexEffect(TransitionFrame& frame)
{
    const POINT mid = frame.mid;
    if (frame.phase == kPhaseSetUp) {
        frame.scratch.rot72 = Matrix2D::Rotate(0x480000, mid.x, mid.y);
        return;
    }
    if (!IsDrawPhase(frame))
        return;
    const int i = frame.step;
    const int N = frame.steps;
    const POINT E = frame.extent;
    const POINT h {E.x * i / N, E.y * i / N};
    // Scales the distance of the rectangle centres from mid: 4/3 at step 0 and 2/3 at step 25 of
    // 50, while h grows from nothing.
    const Fixed s = FixedDiv((N - i) * 4, N * 3);
    const Fixed a = FixedDiv(frame.parameter * i, N);
    Matrix2D M = Matrix2D::Multiply(Matrix2D::Translate(E.x, E.y), Matrix2D::Scale(s, s, mid.x, mid.y));
    M = Matrix2D::Multiply(M, Matrix2D::Rotate(a, mid.x, mid.y));
    // M first shifts mid to the corner mid + E, then draws it in and turns it about mid, so the
    // centres spiral inwards.
    POINT p = Matrix2D::Transform(mid, M);
    for (int k = 0; k < 5; ++k) {
        DrawOutlineRect(*frame.surface, p, h);
        p = Matrix2D::Transform(p, frame.scratch.rot72);
    }
}

void ScatterGatherEffect(TransitionFrame& frame)
{
    if (!IsDrawPhase(frame))
        return;
    const int i = frame.step;
    const int N = frame.steps;
    const int n = frame.parameter;
    if (n <= 0)
        return;
    const POINT E = frame.extent;
    const POINT h {i * E.x / (N * n), i * E.y / (N * n)};
    // Falls from 3.0 at step 0 to 1.04 at step 49 of 50, so the tiles draw together towards their
    // grid places.
    const Fixed s = FixedDiv(3 * N - 2 * i, N);
    const Matrix2D M = Matrix2D::Multiply(Matrix2D::Scale(s, s, 0, 0), Matrix2D::Translate(frame.mid.x, frame.mid.y));
    for (int a = 0; a < n; ++a) {
        for (int b = 0; b < n; ++b) {
            // For n = 4 the factors are -3, -1, 1 and 3 quarters of the extent, offsets from the
            // centre that M then moves to mid.
            const POINT p {(2 * a - n + 1) * E.x / n, (2 * b - n + 1) * E.y / n};
            DrawOutlineRect(*frame.surface, Matrix2D::Transform(p, M), h);
        }
    }
}

void SpikeEffect(TransitionFrame& frame)
{
    const POINT mid = frame.mid;
    auto& scratch = frame.scratch;
    if (frame.phase == kPhaseSetUp) {
        const RECT& r = frame.rect;
        // The border walked in four sides of four quarters: bottom, right, top, left.
        const std::array<POINT, 5> corners {{{r.left, r.bottom}, {r.right, r.bottom}, {r.right, r.top},
                                             {r.left, r.top}, {r.left, r.bottom}}};
        for (int side = 0; side < 4; ++side) {
            const POINT U = corners[side];
            const POINT V = corners[side + 1];
            for (int j = 0; j < 4; ++j) {
                const int k = side * 4 + j;
                const POINT first {((4 - j) * U.x + j * V.x) / 4, ((4 - j) * U.y + j * V.y) / 4};
                // Equals the first point of the next quarter, integer division included, so
                // neighbouring triangles share their border point exactly.
                const POINT second {((3 - j) * U.x + (j + 1) * V.x) / 4, ((3 - j) * U.y + (j + 1) * V.y) / 4};
                scratch.triangles[k] = {mid, first, second};
                scratch.centroids[k] = {(mid.x + first.x + second.x) / 3, (mid.y + first.y + second.y) / 3};
            }
        }
        // extent.y is negative, so this is four fifths of the half width less the half height: 400
        // and -300 give 80.
        const int radius = 4 * (frame.extent.x + frame.extent.y) / 5;
        const POINT base {mid.x, mid.y + radius};
        for (int k = 0; k < 16; ++k) {
            // The angles fall from 33 to -297 degrees and so run counterclockwise, the same way
            // round as the walk along the border.
            scratch.targets[k] = Matrix2D::Transform(base, Matrix2D::Rotate(Degrees(33 - 22 * k), mid.x, mid.y));
            scratch.toTarget[k] = Matrix2D::Translate(scratch.targets[k].x - scratch.centroids[k].x,
                                                      scratch.targets[k].y - scratch.centroids[k].y);
        }
        return;
    }
    if (!IsDrawPhase(frame))
        return;
    const int i = frame.step;
    const int N = frame.steps;
    const Fixed s = FixedDiv(i, N);
    for (int k = 0; k < 16; ++k) {
        const POINT g = scratch.centroids[k];
        Matrix2D M = Matrix2D::Scale(s, s, g.x, g.y);
        // In the first half the triangle grows and turns at its target; the turn is down to 7.2
        // degrees at step 24 of 50 (from 180), so the second half can go on without one.
        if (i < N / 2) {
            const Fixed a = (kFixedOne - FixedDiv(2 * i, N)) * frame.parameter;
            M = Matrix2D::Multiply(Matrix2D::Multiply(M, Matrix2D::Rotate(a, g.x, g.y)), scratch.toTarget[k]);
        } else {
            const Fixed u = FixedDiv(2 * i - N, N);
            // Lerp gives its first matrix at 1.0, so u = 0 leaves the triangle at its target and a
            // growing u brings it back to its own place. Only the translation changes, as both
            // diagonals are 1.0.
            M = Matrix2D::Multiply(M, Matrix2D::Lerp(Matrix2D::Identity(), scratch.toTarget[k], u));
        }
        DrawTransformed(frame, scratch.triangles[k], M);
    }
}

void FireworksEffect(TransitionFrame& frame)
{
    const POINT mid = frame.mid;
    const POINT E = frame.extent;
    if (frame.phase == kPhaseSetUp) {
        const POINT base {mid.x, mid.y + 5 * (E.x + E.y) / 3};
        for (int k = 0; k < 10; ++k)
            frame.scratch.ends[k] = Matrix2D::Transform(base, Matrix2D::Rotate(Degrees(36 * k), mid.x, mid.y));
        return;
    }
    if (!IsDrawPhase(frame))
        return;
    const Fixed s = FixedDiv(frame.step, frame.steps);
    const std::array<POINT, 4> corners {{{-E.x, E.y}, {E.x, E.y}, {E.x, -E.y}, {-E.x, -E.y}}};
    for (int k = 0; k < 10; ++k) {
        Matrix2D M = Matrix2D::Multiply(Matrix2D::Scale(s, s, 0, 0),
                                        Matrix2D::Rotate((kFixedOne - s) * frame.parameter, 0, 0));
        // mid is the value at 1.0, so the rectangles start out at their ends and close in on the
        // centre as they grow.
        const POINT to = LerpPoint(mid, frame.scratch.ends[k], s);
        M = Matrix2D::Multiply(M, Matrix2D::Translate(to.x, to.y));
        DrawTransformed(frame, corners, M);
    }
}

TransitionFrame MakeTransitionFrame(const RECT& rect, int parameter, int trail, int steps, OutlineSurface& surface)
{
    TransitionFrame frame;
    frame.rect = rect;
    frame.parameter = parameter;
    frame.trail = trail;
    frame.steps = steps;
    const int W = rect.right - rect.left;
    const int H = rect.bottom - rect.top;
    frame.mid = {W / 2, H / 2};
    // An 801 by 600 rectangle at (0, 0) gives mid (400, 300) and extent (401, -300). The origin
    // matters, since mid leaves out left and top.
    frame.extent = {rect.right - W / 2, rect.top - H / 2};
    frame.surface = &surface;
    return frame;
}

TransitionAnimator::TransitionAnimator(OutlineSurface& surface)
    : surface_(surface)
{
    Reset();
}

void TransitionAnimator::Reset()
{
    trail_ = 6;
    steps_ = 50;
    delay_ = 5;
    kind_ = kTransitionRandom;
}

void TransitionAnimator::SetKind(int kind)
{
    kind_ = kind;
    switch (kind) {
    case kTransitionSpin:
    case kTransitionFireworks: parameter_ = 360; break;
    case kTransitionVortex:
    case kTransitionSpike: parameter_ = 180; break;
    case kTransitionScatterGather: parameter_ = 4; break;
    default: break;
    }
}

// An earlier run must have been stepped to its end, because its remaining slices are what erases
// the figures still on screen.
bool TransitionAnimator::Begin(const RECT& rect)
{
    int kind = kind_;
    if (kind == kTransitionRandom) {
        std::srand(static_cast<unsigned>(std::time(nullptr)));
        SetKind(std::rand() % 5);
        kind = kind_;
        // SetKind has overwritten the random setting; putting it back makes the next run choose
        // anew, while parameter_ stays that of the chosen effect.
        kind_ = kTransitionRandom;
    }
    static constexpr std::array<TransitionEffect, 5> effects {SpinEffect, VortexEffect, ScatterGatherEffect,
                                                             SpikeEffect, FireworksEffect};
    // The table follows the TransitionKind values, and the range test comes first because SetKind
    // accepts any int.
    effect_ = kind >= 0 && kind < 5 ? effects[kind] : nullptr;
    if (!effect_)
        return false;

    frame_ = MakeTransitionFrame(rect, parameter_, trail_, steps_, surface_);
    slice_ = 0;
    return true;
}

void TransitionAnimator::Call(int phase, int step)
{
    frame_.phase = phase;
    frame_.step = step;
    effect_(frame_);
}

bool TransitionAnimator::Step()
{
    if (!effect_)
        return false;
    // Cycle c draws step c, pauses, then erases step c - trail: a slice runs from one pause to the next.
    if (slice_ == 0) {
        Call(kPhaseSetUp, 0);
    } else {
        const int cycle = slice_ - 1;
        // With a trail of 6, slice 7 erases step 0 before it draws step 7, so at most seven steps
        // stand during a pause.
        if (cycle >= trail_)
            Call(kPhaseErase, cycle - trail_);
    }
    // With 50 steps, slices 50 to 55 only erase; slice 56 has just erased step 49, the last one
    // drawn, and goes on to the end phase.
    if (slice_ < steps_ + trail_) {
        if (slice_ < steps_)
            Call(kPhaseDraw, slice_);
        ++slice_;
        return true;
    }
    Call(kPhaseEnd, 0);
    effect_ = nullptr;
    return false;
}

void TransitionAnimator::Run(const RECT& rect)
{
    if (!Begin(rect))
        return;
    while (Step()) {
    }
}

} // namespace player

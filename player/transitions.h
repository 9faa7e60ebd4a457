// Outline transitions: a trail of inverted figures derived from the window rectangle plays over
// the old picture and leaves it as it was.
#pragma once

#include "player/fixedpoint.h"
#include "player/outline.h"

#include <array>

namespace player {

using platform::RECT;

enum TransitionKind : int {
    kTransitionRandom = -1,
    kTransitionSpin = 0,
    kTransitionVortex = 1,
    kTransitionScatterGather = 2,
    kTransitionSpike = 3,
    kTransitionFireworks = 4,
};

enum TransitionPhase : int { kPhaseSetUp = 0, kPhaseDraw = 1, kPhaseErase = 2, kPhaseEnd = 3 };

// What an effect keeps from its set-up for the steps of one run.
struct TransitionScratch {
    Matrix2D rot72; // Vortex
    std::array<std::array<POINT, 3>, 16> triangles {}; // Spike
    std::array<POINT, 16> centroids {};
    std::array<POINT, 16> targets {};
    std::array<Matrix2D, 16> toTarget {};
    std::array<POINT, 10> ends {}; // Fireworks
};

// One run, handed to the effect at every call. extent.y is minus the half height.
struct TransitionFrame {
    RECT rect {};
    int parameter = 0;
    int trail = 0;
    int steps = 0;
    int step = 0;
    POINT extent {};
    POINT mid {};
    OutlineSurface* surface = nullptr;
    int phase = kPhaseSetUp;
    TransitionScratch scratch;
};

// A run's frame for the rectangle: Mid is the centre, the extent (half width rounded up,
// minus the half height) as the effects expect it.
TransitionFrame MakeTransitionFrame(const RECT& rect, int parameter, int trail, int steps, OutlineSurface& surface);

// Each effect draws (phase 1) or redraws (phase 2) the figure of `step` from the frame alone.
using TransitionEffect = void (*)(TransitionFrame& frame);
void SpinEffect(TransitionFrame& frame);
void VortexEffect(TransitionFrame& frame);
void ScatterGatherEffect(TransitionFrame& frame);
void SpikeEffect(TransitionFrame& frame);
void FireworksEffect(TransitionFrame& frame);

// Plays one transition over a rectangle whose origin is (0, 0). The caller pauses delay()
// milliseconds after every Step() that returns true, which keeps the window responsive
// between the steps; Run() plays a whole transition without pauses.
class TransitionAnimator {
public:
    explicit TransitionAnimator(OutlineSurface& surface);

    void Reset();
    void SetKind(int kind);
    int Kind() const { return kind_; }
    int Parameter() const { return parameter_; }
    int Delay() const { return delay_; }

    // Chooses the effect (a random one for kind -1); false when the kind names none.
    bool Begin(const RECT& rect);
    // The drawing between two pauses; false once the run has ended.
    bool Step();
    void Run(const RECT& rect);

private:
    void Call(int phase, int step);

    OutlineSurface& surface_;
    int trail_ = 6;
    int steps_ = 50;
    int delay_ = 5;
    int kind_ = kTransitionRandom;
    int parameter_ = 0;
    TransitionEffect effect_ = nullptr;
    TransitionFrame frame_;
    int slice_ = 0;
};

} // namespace player

// The marching ants of a selection outline, without the window: outline segments moved into a
// view's coordinates, the outline's pixels sorted into eight dash buckets, and which buckets
// each step of the dash draws.
#pragma once

#include "engine/pixel/boundary.h"

#include <array>
#include <cstdint>
#include <functional>
#include <vector>

namespace engine {

struct AntsPoint {
    std::int32_t x = 0, y = 0;
};
struct ScreenSegment {
    std::int32_t x1 = 0, y1 = 0, x2 = 0, y2 = 0;
};

// Both ends through the canvas-to-client mapping; a segment with the selection on its other
// side (open 0) moves one pixel onto the selected pixels: left when vertical, else up.
std::vector<ScreenSegment> TransformSegments(
    const std::vector<BoundarySegment>& segments, const std::function<AntsPoint(int x, int y)>& canvasToClient);

// The outline's pixels, each segment walked from its start up to (not including) its end, in
// bucket (x - y) & 7. Points a bucket has no room for are dropped, and the user is told once.
using AntsBuckets = std::array<std::vector<AntsPoint>, 8>;
AntsBuckets RenderPoints(const std::vector<ScreenSegment>& segments);

// The buckets one dash step draws in white and in black: all eight at phase 0 (0-3 white,
// 4-7 black), otherwise one of each.
struct AntsStep {
    std::vector<int> white;
    std::vector<int> black;
};
AntsStep AntsStepForPhase(int phase);

} // namespace engine

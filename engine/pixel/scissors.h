// The edge-following search of the intelligent scissors: a gradient map of the image (edge
// strength and direction per pixel), snapping a point to the strongest nearby edge, and the
// least-cost path between two seeds along strong edges.
#pragma once

#include "engine/pixel/regions.h"

#include <cstdint>
#include <list>
#include <vector>

namespace engine {

class CChannel;
class CDibImage;
struct DrawCore;

struct ScissorsPoint {
    std::int32_t x = 0;
    std::int32_t y = 0;
};

// The part of the chain between two consecutive seeds.
struct ScissorsCurve {
    std::int32_t x1 = 0, y1 = 0; // the seed it starts at
    std::int32_t x2 = 0, y2 = 0; // the seed it ends at
    std::vector<ScissorsPoint> points; // from (x2, y2) back to (x1, y1), both included
};

// The scissors tool's private record.
struct ScissorsTool {
    DrawCore* core = nullptr;
    std::int32_t operation = -1; // the last operation query's result
    std::int32_t x = 0, y = 0; // current point
    std::int32_t ix = 0, iy = 0; // the last seed placed
    std::int32_t nx = 0, ny = 0; // the new position of a seed being adjusted
    TempBuf* costBuffer = nullptr; // 4-byte cells over the search box
    ScissorsCurve* liveWire = nullptr; // from the last seed to the pointer
    ScissorsCurve* curve1 = nullptr; // ending at a seed being adjusted
    ScissorsCurve* curve2 = nullptr; // starting at it
    std::list<ScissorsCurve*> curves;
    std::uint8_t firstPoint = 1;
    std::uint8_t connected = 0;
    std::int32_t state = 0; // 0 nothing, 1 placing a seed, 2 adjusting a seed, 3 waiting
    std::int32_t draw = 0; // bits: 1 current seed, 2 curves, 4 active curve, 8 live wire
    CChannel* mask = nullptr;
    CDibImage* image = nullptr; // the image the gradient map was built from
    PixelArray<std::uint8_t> gradientMap; // magnitude then direction per pixel, row by row
    std::int32_t mapWidth = 0, mapHeight = 0;
};

// A direction byte meaning "no direction": a weak edge or a border pixel.
constexpr std::uint8_t kScissorsNoDirection = 255;

// The process-wide weight tables; computed on the first call, later calls do nothing.
void ScissorsComputeTables();

// A new map of 2 bytes per pixel of the image rectangle, magnitude (0 to 255) then direction (0
// to 254, or kScissorsNoDirection); null when the image cannot be read or memory fails.
PixelArray<std::uint8_t> ScissorsGradientMap(CDibImage* image, int x, int y, int width, int height);

// Moves (x, y) to the strongest distance-weighted edge within 16 pixels of the image; a point
// with nothing stronger than 0 around it stays.
void ScissorsSnapToEdge(ScissorsTool* tool, CDibImage* image, int* x, int* y);

// Fills the curve's points with the least-cost path from its start seed to its end seed (the end
// limited to the image). Without a readable image, or when memory fails, the curve becomes the
// two seeds alone.
void ScissorsComputeCurve(ScissorsTool* tool, ScissorsCurve* curve);

// Frees the gradient map and the cost buffer.
void ScissorsFreeSearch(ScissorsTool* tool);

} // namespace engine

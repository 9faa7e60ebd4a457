// Resized copies of packed DIBs: plain stepping, or two-pass filtered resampling with a
// triangle or Lanczos3 kernel.
#pragma once

#include "platform/memory.h"

#include <cstdint>
#include <vector>

namespace engine {

using platform::HGLOBAL;

constexpr unsigned kResizeFiltered = 0x10000;
constexpr unsigned kResizeTriangle = 0x100000;

using ResampleKernel = double (*)(double x);
double TriangleFilter(double x);
double Sinc(double x);
double Lanczos3Filter(double x);

// One source sample of a target column or row.
struct Contribution {
    std::int32_t index;
    double weight;
};
// The contribution lists of one pass: for each of `targetSize` positions, the mirrored source
// indices and unnormalized weights.
std::vector<std::vector<Contribution>> BuildContributions(
    int sourceSize, int targetSize, ResampleKernel kernel, double support);

// New DIBs of the same depth and colour table; null on failure. The source is not changed.
HGLOBAL ResizeDib(HGLOBAL dib, int newWidth, int newHeight, unsigned flags);
HGLOBAL ResizeDibFiltered(HGLOBAL dib, int newWidth, int newHeight, bool triangle);
HGLOBAL ResampleDib(HGLOBAL dib, ResampleKernel kernel, double support, int newWidth, int newHeight);
HGLOBAL ResizeDibStepping(HGLOBAL dib, int newWidth, int newHeight);
// Copies one row by stepping: each target pixel takes the source pixel the error term picks.
void ScaleDibRow(const std::uint8_t* source, int sourceWidth, std::uint8_t* target, int targetWidth, int bits);

} // namespace engine

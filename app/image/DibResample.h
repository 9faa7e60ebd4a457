// Resampling of packed DIBs to a new size: a separable filtered resampler with precomputed
// contributor lists, and a filter-free integer stepping resize.
#pragma once

#include "app/image/PackedDib.h"

#include <cstdint>
#include <vector>

namespace app {

// Flags of ResizeDib.
constexpr DWORD RESIZE_FILTERED = 0x10000; // contributor lists; without it integer stepping
constexpr DWORD RESIZE_TRIANGLE = 0x100000; // with RESIZE_FILTERED: triangle instead of Lanczos3

using ResampleFilter = double (*)(double);

// Longest side a resize makes; far beyond any photo, and it bounds the contributor lists.
constexpr int kMaxResizeSide = 1 << 17;

constexpr double kLanczosSupport = 3.0;
constexpr double kTriangleSupport = 1.0;
constexpr double kHermiteSupport = 1.0;

// sin(pi x) / (pi x) with pi taken as 3.141592, and 1 at 0.
double Sinc(double x);
double LanczosFilter(double t);
double TriangleFilter(double t);
double HermiteFilter(double t);

// The weighted source positions of every output position along one axis. Source indices are
// reflected at the edges and, where even reflection leaves the source (sources only a few
// pixels long), clamped to the nearest edge pixel. Weights are not normalised.
struct ContributorLists {
    std::vector<int> first; // per output position: offset of its first pair
    std::vector<int> count; // per output position: number of pairs
    std::vector<int> index; // source index of each pair
    std::vector<double> weight; // weight of each pair
};
ContributorLists BuildContributorLists(int sourceLength, int newLength, ResampleFilter filter, double support);

// New DIB of the given size (caller owns it) or null. The source is left as it was.
// Sources of 1, 4, 8 and 24 bits; other depths, compressed sources, sizes below 1 and sides
// above 131072 pixels give null.
HGLOBAL ResizeDib(HGLOBAL dib, int newWidth, int newHeight, DWORD flags);
// The two-pass filtered resampler: rows to the new width, then columns to the new height.
HGLOBAL ResampleDib(HGLOBAL dib, ResampleFilter filter, double support, int newWidth, int newHeight);
// Nearest-row and nearest-column stepping, no filtering.
HGLOBAL StepResizeDib(HGLOBAL dib, int newWidth, int newHeight);

} // namespace app

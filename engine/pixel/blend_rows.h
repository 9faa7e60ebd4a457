// Row kernels of the normal blend of 3-byte pixels (onto an opaque picture, and over a picture
// with alpha) and the alpha scans that split a row into runs; all run on whole rows with the
// widest vectors the machine has.
#pragma once

#include "engine/pixel/paint_funcs.h"

#include <cstdint>

namespace engine {

// The alpha a lower pixel of alpha a1 has once an upper one of strength s lies over it.
inline int OverCoverage(int a1, int s)
{
    return a1 + Mul255(255 - a1, s);
}

// One colour byte of the upper pixel (strength s) over the lower one, whose coverage is now n:
// the exact mix, truncated; where nothing covers the pixel it keeps the lower byte.
inline std::uint8_t OverByte(int lower, int upper, int s, int n)
{
    return static_cast<std::uint8_t>(n ? (lower * (n - s) + upper * s) / n : lower);
}

// Every colour byte becomes Blend255(upper, lower, weight of its pixel). dest may be lower.
void BlendRow3(
    const std::uint8_t* lower, const std::uint8_t* upper, const std::uint8_t* weight, std::uint8_t* dest, int count);

// The upper pixels, each showing with its strength, over lower pixels with alpha: the colour
// bytes become OverByte of the pixel's coverage, which goes to coverage unless that is null.
// dest and coverage may be lower and lowerAlpha.
void OverRow3(const std::uint8_t* lower, const std::uint8_t* lowerAlpha, const std::uint8_t* upper,
    const std::uint8_t* strength, std::uint8_t* dest, std::uint8_t* coverage, int count);

// Scans of alpha rows for the runs that need no blending: the end of the run of `value` that
// starts at from, and the first position from `from` whose byte is 0 or 255 (end when none).
int RunEnd(const std::uint8_t* row, int from, int end, std::uint8_t value);
int NextFullOrClear(const std::uint8_t* row, int from, int end);

} // namespace engine

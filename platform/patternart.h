// The built-in background pattern pictures, drawn by code so that both programs offer the same ones.
#pragma once

#include "platform/gdi.h"

#include <cstdint>
#include <vector>

namespace platform {

// Built-in patterns are numbered 1 to kPatternArtCount.
constexpr int kPatternArtCount = 63;

// Width and height of pattern n; {0, 0} outside 1 .. kPatternArtCount.
SIZE PatternArtSize(int number);

// Pattern n as a complete 24-bit BMP file (file header, info header, bottom-up rows); empty
// outside 1 .. kPatternArtCount. The same number always gives the same bytes, and every
// picture repeats without a seam when laid side by side.
std::vector<std::uint8_t> MakePatternArt(int number);

} // namespace platform

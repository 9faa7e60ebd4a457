// The built-in brushes' artwork: each brush resource made by a fixed generator in the brush
// resource layout, so that the brushes look the same on every run and machine.
#pragma once

#include <string>

namespace engine {

// The resource names of the built-in brushes, in the order of the brush table.
constexpr int kBuiltInBrushCount = 30;
extern const char* const kBuiltInBrushNames[kBuiltInBrushCount];

// The bytes of the brush resource of that name; null when there is none.
const std::string* FindBrushResource(const std::string& name);

} // namespace engine

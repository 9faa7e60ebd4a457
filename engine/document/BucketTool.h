// The bucket-fill tool: a click fills the area around the point on the active layer.
#pragma once

#include "engine/pixel/tools.h"

#include <cstdint>

namespace engine {

struct BucketOptions : PaintOptions {
    std::int32_t fillSetting = 0; // as stored: 0 foreground .. 5 clear, see MapFillSetting
    std::int32_t opacity = 100; // percent
    std::int32_t paintMode = 0;
};
// The tool's options, loaded by the tool's init.
BucketOptions& TheBucketOptions();

// Process-wide switches of the fill option panel; all start at 0.
extern int BucketThreshold; // "fuzz", 0 to 255
extern int BucketAntialias;
extern int BucketContiguous;

// The seed of a click, in layer coordinates.
struct BucketSeed {
    std::int32_t x = 0;
    std::int32_t y = 0;
};

// Fills the tool table's row for kToolBucketFill.
void RegisterBucketTool();

} // namespace engine

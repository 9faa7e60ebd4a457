// The parameter record of the engine's entry point, shared by the main program and the engine.
#pragma once

#include "platform/gdi.h"
#include "platform/memory.h"

#include <cstddef>
#include <cstdint>

namespace platform {

// Thirteen fields in this order; the two image handles are pointer-sized here, so the record
// is 64 bytes with the handles at 40 and 48.
struct ProcessParams {
    COLORREF Color;
    COLORREF BackColor;
    std::int32_t Value1;
    std::int32_t Value2;
    std::int32_t Value3;
    std::int32_t Value4;
    std::int32_t LayerX;
    std::int32_t LayerY;
    std::int32_t CanvasWidth;
    std::int32_t CanvasHeight;
    HGLOBAL Image;
    HGLOBAL BackImage;
    std::int32_t Op;
};
static_assert(offsetof(ProcessParams, CanvasHeight) == 36);
static_assert(offsetof(ProcessParams, Image) == 40);
static_assert(offsetof(ProcessParams, BackImage) == 48);
static_assert(offsetof(ProcessParams, Op) == 56);
static_assert(sizeof(ProcessParams) == 64);

// The operations; any other value returns the photo flattened and unchanged.
enum ProcessOp : std::int32_t {
    kProcessFuzzyBorder = 1,
    kProcessBorder3D = 2,
    kProcessNeonBorder = 3,
    kProcessGlowBorder = 4,
    kProcessRoundCorners = 5,
    kProcessDropShadow = 6,
    kProcessMatCanvas = 7,
};

} // namespace platform

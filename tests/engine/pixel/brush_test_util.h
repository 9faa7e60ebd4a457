// A square brush of full-strength pixels for the paint tests; no mask at all for side 0.
#pragma once

#include "engine/pixel/brush.h"
#include "engine/pixel/regions.h"

#include <cstring>
#include <memory>

namespace pixeltest {

inline std::unique_ptr<engine::CGBrush> SquareBrush(int side, int spacing = 20)
{
    auto brush = std::make_unique<engine::CGBrush>();
    if (side > 0) {
        brush->mask = engine::TempBufNew(side, side, 1, 0, 0, nullptr, false);
        std::memset(brush->mask->data, 255, static_cast<std::size_t>(side) * side);
    }
    brush->spacing = spacing;
    brush->xAxis[0] = side / 2;
    brush->yAxis[1] = side / 2;
    return brush;
}

} // namespace pixeltest

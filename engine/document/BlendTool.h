// The blend tool: a drag on the editing view lays a gradient from the press to the release
// point over the active layer's selection rectangle.
#pragma once

#include "engine/pixel/tools.h"

#include <cstdint>

namespace engine {

struct BlendToolRecord {
    DrawCore* drawCore = nullptr;
    std::int32_t startX = 0, startY = 0; // layer coordinates
    std::int32_t endX = 0, endY = 0;
};

ToolRecord* BlendToolNew();
void BlendToolInit(CImageObjectView* view);
void BlendToolFree(ToolRecord* tool);

// Fills the tool table's row for kToolBlend.
void RegisterBlendTool();

} // namespace engine

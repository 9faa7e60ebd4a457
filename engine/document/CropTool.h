// The crop tool: a rectangle dragged out, moved and resized by its corner handles or the arrow
// keys, and a click inside it that crops the canvas (or only the active layer) to it.
#pragma once

#include "engine/document/CImageDoc.h"
#include "engine/pixel/tools.h"

#include <cstdint>

namespace engine {

// "Crop & Resize": pairs of current and default values.
struct CropOptions : ToolOptions {
    std::uint8_t layerOnly = 0, layerOnlyDefault = 0; // [crop] "layer only", read at every press
    std::uint8_t allowEnlarge = 0, allowEnlargeDefault = 0; // the rectangle may leave the image
    std::int32_t type = 0, typeDefault = 0; // 0 crop the layers too, 1 resize only the canvas
};
CropOptions& TheCropOptions();

// What the present drag does.
enum CropFunction : int {
    kCropCreate = 0,
    kCropMove = 1,
    kCropTopLeft = 2,
    kCropBottomRight = 3,
    kCropApply = 4,
};

struct CropTool {
    DrawCore* core = nullptr;
    std::int32_t startX = 0, startY = 0; // canvas coordinates
    std::int32_t lastX = 0, lastY = 0;
    std::int32_t clientX1 = 0, clientY1 = 0, clientX2 = 0, clientY2 = 0;
    std::int32_t handleWidth = 0, handleHeight = 0;
    std::int32_t x1 = 0, y1 = 0, x2 = 0, y2 = 0; // the rectangle, x2 and y2 exclusive
    std::int32_t function = kCropCreate;
};
CropTool* CropToolOf(ToolRecord* tool);

// The crop panel of the tool-options bar, while it is bound to the tool.
class CropPanel {
public:
    virtual ~CropPanel() = default;
    virtual void SetCropRect(int x, int y, int width, int height) = 0;
    virtual void SetFromImage(CImageDoc* document) = 0;
    // The tool the panel's Crop button and typed values act on; null when unbound.
    virtual void SetTool(ToolRecord* tool) = 0;
};
// The tool-options bar's current crop panel; without a bar (null) the tool works unbound.
void SetCropPanelSource(CropPanel* (*source)());

ToolRecord* CropToolNew();
void CropToolFree(ToolRecord* tool);
// The panel's typed values: only for the active crop tool and a changed origin or size.
void CropToolSetOrigin(int x, int y);
void CropToolSetSize(int width, int height);
// The panel's Crop button: crops to the shown rectangle and ends it, as a click inside it does.
// Nothing happens while no rectangle is shown.
void CropToolApply(ToolRecord* tool);

// Crops the canvas with every layer, channel and guide to the rectangle (with cropLayers the
// layers are cut to it too, and a layer left with nothing is deleted), or only the active layer,
// in one "Crop" undo group. An empty rectangle changes nothing.
void CropImage(CImageDoc* document, int x1, int y1, int x2, int y2, bool layerOnly, bool cropLayers);

// Fills the tool table's row for kToolCrop.
void RegisterCropTool();

} // namespace engine

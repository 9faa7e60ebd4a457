// The built-in brush table, the current brush, the brush preview and the picker strips of the
// brush and pattern panels.
#pragma once

#include "engine/pixel/brush.h"
#include "engine/pixel/brush_art.h"
#include "platform/memory.h"

#include <vector>

namespace engine {

class CDibImage;

// Cells of the picker strips.
constexpr int kPickerCell = 28;
constexpr int kBrushStripWidth = kBuiltInBrushCount * kPickerCell; // 840
constexpr int kPatternStripCells = 63;
constexpr int kPatternStripWidth = kPatternStripCells * kPickerCell; // 1764

// Index of the current built-in brush (5 at start) and the custom generated brush,
// used instead while the switch is on; the brush panels set them.
extern int CurrentBrushIndex;
extern int CustomBrushOn;
extern CGBrushGenerated* CustomBrush;

void LoadBuiltInBrushes();
void FreeBuiltInBrushes();
// Deletes the custom brush (at exit; the brush and mask bar makes it when the editor frame is made).
void FreeCustomBrush();
// The slot's brush; null for an empty slot or an index outside the table.
CGBrush* GetBuiltInBrush(int index);
CGBrush* GetCurrentBrush();

// An 8-bit grey image of the rectangle's size with the brush mask dark on white; null when the
// brush or its mask is missing.
CDibImage* MakeBrushPreview(const CGBrush* brush, int left, int top, int right, int bottom);

// The strips as packed DIBs (header, colour table, pixels), which the caller frees; null when
// memory fails. The brush strip is 8-bit and top-down, grey 255 - i at index i, so a mask value
// shows dark on white; the pattern strip is 24-bit and bottom-up, the patterns in list order.
platform::HGLOBAL CreateBrushStripDib();
platform::HGLOBAL CreatePatternStripDib(const std::vector<const CDibImage*>& patterns);

} // namespace engine

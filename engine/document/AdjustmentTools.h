// The tools of the colour adjustments with a dialog record here: brightness-contrast, levels,
// colour balance, hue-saturation, posterize, threshold and curves.
#pragma once

#include "engine/pixel/tools.h"

namespace engine {

// A tool record of an adjustment: its options (only a title) made once for the type, a private
// record of 8 zero bytes, and the control callback, which answers halt.
ToolRecord* AdjustmentToolNew(int type, const char* title, ToolControlFunc control);
// Frees the private record that AdjustmentToolNew made.
void AdjustmentToolFreePrivate(ToolRecord* tool);

// Fills the tool table's rows of the adjustment tools: init opens the adjustment on the view's
// active image; halt and free cancel it. The curves tool also picks colours on the view.
void RegisterAdjustmentTools();

} // namespace engine

// The tools of the colour adjustments with a dialog record here: brightness-contrast and levels.
#pragma once

namespace engine {

// Fills the tool table's rows of kToolBrightnessContrast and kToolLevels: init opens the
// adjustment on the view's active image; halt and free cancel it.
void RegisterAdjustmentTools();

} // namespace engine

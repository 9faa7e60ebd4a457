// The Levels dialog's two sliders as pictures: the record's bar on top and the handles hanging
// below it at the record's handle positions.
#pragma once

#include "engine/document/Levels.h"

#include <QImage>

namespace engine {

// Wide enough for a handle at the last level; 15 rows of bar and 10 of handles.
constexpr int kLevelsSliderWidth = kLevelsBarWidth + 5;
constexpr int kLevelsSliderHeight = 25;

// The input slider: low (black), gamma (grey) and high (white) handles; the output slider: low
// (black) and high (white).
QImage LevelsSliderPicture(const LevelsRecord& record, bool input);

} // namespace engine

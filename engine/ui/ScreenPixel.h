// One pixel of the screen, for colour picks that may land outside the editor's own pictures.
#pragma once

#include "platform/gdi.h"

#include <QPoint>

namespace engine {

// The colour the screen shows at the global point. False where no screen lies there, or where
// the display server does not let a program read the screen (Wayland, as a rule).
bool ReadScreenPixel(QPoint global, platform::COLORREF* colour);

} // namespace engine

// One pixel of the screen, for the colour picks of both programs, which may land outside their
// own pictures.
#pragma once

#include "platform/gdi.h"

#include <QPoint>

class QWidget;

namespace platform {

// The colour the screen shows at the global point. False where no screen lies there, or where
// the display server does not let a program read the screen (Wayland, as a rule).
bool ReadScreenPixel(QPoint global, COLORREF* colour);

// The colour the user sees at the global point. Over the widget, where no other window covers
// it, the widget's own rendering, which any display server lets the program read; anywhere else
// the screen's (ReadScreenPixel). The widget may be null: the screen's, then.
bool ReadShownPixel(QWidget* widget, QPoint global, COLORREF* colour);

} // namespace platform

// Putting a heap DIB on a painter.
#pragma once

#include "app/shell/DibWrapper.h"

class QPainter;

namespace app {

// Draws the source rectangle (x, y counted from the top) of the DIB at (x, y) of the painter, one
// pixel for one pixel; the part outside the DIB is left alone. Returns the number of rows drawn.
int DrawDib(QPainter& painter, const CDIB& dib, int x, int y, int width, int height, int sourceX, int sourceY);

} // namespace app

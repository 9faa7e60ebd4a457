// Pictures in the cells of the brush and pattern picker strips.
#pragma once

#include <QImage>

namespace engine {

class CDibImage;

// Draws the image into cell `cell` of the strip: a side shorter than the cell is centred in
// it, a longer one is cut to the cell around its middle. False when nothing could be drawn.
bool DrawImageInCell(QImage& strip, const CDibImage& image, int cell);

} // namespace engine

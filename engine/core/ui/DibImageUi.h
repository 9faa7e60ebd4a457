// The engine image on screen: drawing and the clipboard.
#pragma once

#include "engine/core/DibImage.h"

class QPainter;

namespace engine {

// Paints the image: null rectangles mean the whole image, an empty one paints nothing and
// gives 0; scaled when the two differ in size. A null palette means the image's own.
int Draw(const CDibImage& image, QPainter& dc, const RECT* dest = nullptr, const RECT* source = nullptr,
    HPALETTE palette = nullptr);
// Puts the image on the clipboard; false without pixels or without a running application.
bool CopyToClipboard(const CDibImage& image);
// Replaces the image by the clipboard's picture, made 24-bit; false when there is none.
bool PasteFromClipboard(CDibImage& image);

} // namespace engine

// The picture object on screen: drawing, screen images and the clipboard.
#pragma once

#include "app/image/CDibImage.h"

#include <QImage>

class QPainter;

namespace app {

// Paints the picture. A null rectangle means the picture's rectangle, an empty one paints
// nothing and gives 0; a null palette means the picture's own. Returns PaintDibRect's result.
int Draw(const CDibImage& image, QPainter& dc, const platform::RECT* dest = nullptr,
    const platform::RECT* source = nullptr, HPALETTE palette = nullptr);
// A screen image of the picture; the caller owns it.
QImage CreateBitmap(const CDibImage& image);
// Puts a copy of the picture on the clipboard; false without a DIB or a clipboard.
bool CopyToClipboard(const CDibImage& image);

} // namespace app

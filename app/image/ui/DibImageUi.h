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
// An image over the picture's pixels in place. On success the picture forgets its DIB (its
// width and height still read as before) and the returned image owns the memory, which it frees
// when the last copy of it goes. On failure the picture keeps its DIB and a null image returns.
QImage CreateGdiplusBitmap(CDibImage& image);
// Puts a copy of the picture on the clipboard; false without a DIB or a clipboard.
bool CopyToClipboard(const CDibImage& image);

} // namespace app

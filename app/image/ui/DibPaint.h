// Packed DIBs on screen: painting through QPainter and conversion to and from QImage, which
// stand in for device contexts and device-dependent bitmaps.
#pragma once

#include "app/image/PackedDib.h"

#include <QImage>

class QPainter;

namespace app {

// Paints the source rectangle (top-down image coordinates) into the destination rectangle.
// Returns the number of scan lines painted; 0 for a null handle or a DIB that cannot be shown.
int PaintDib(QPainter& dc, const platform::RECT& dest, HGLOBAL dib, const platform::RECT& source, HPALETTE palette,
    bool stretch);
// PaintDib, stretching exactly when the two rectangles differ in size.
int PaintDibRect(QPainter& dc, const platform::RECT& dest, HGLOBAL dib, const platform::RECT& source, HPALETTE palette);
// A screen image (32 bits per pixel) of the DIB; null for a null handle or unreadable DIB.
// On a true-colour screen the DIB's own colour table decides the colours, not the palette.
QImage DibToBitmap(HGLOBAL dib, HPALETTE palette);
// A new packed DIB of the image at 1, 8 or 24 bits; null on failure. The palette gives the
// colours of an indexed image that carries no colour table of its own.
HGLOBAL BitmapToDib(const QImage& bitmap, HPALETTE palette);

// Rows [top, bottom) of a sound DIB block, top-down, as a 32-bit image; null when its pixels are
// compressed or its depth unknown.
QImage DibRowsToImage(const void* header, std::size_t size, int top, int bottom);

} // namespace app

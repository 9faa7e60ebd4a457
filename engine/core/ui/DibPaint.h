// Packed DIBs on screen: painting through QPainter, and screen images (QImage) in place of
// device-dependent bitmaps.
#pragma once

#include "engine/core/Dib.h"

#include <QColor>
#include <QImage>

class QPainter;

namespace engine {

inline QColor ToQColor(COLORREF colour)
{
    return QColor(platform::GetRValue(colour), platform::GetGValue(colour), platform::GetBValue(colour));
}

// A top-down RGB32 image of an uncompressed DIB of 1, 4, 8, 16 (5-5-5), 24 or 32 bits; a null
// image for anything else or a DIB whose header does not fit its block.
QImage DibToImage(HGLOBAL dib);
// Paints the source rectangle (image coordinates, y from the top) to the destination: scaled
// into it with stretch (nearest pixels, no smoothing), else unscaled from the source's corner
// at the destination's size. Returns the rows painted, 0 when nothing could be.
int PaintDib(QPainter& dc, const RECT& dest, HGLOBAL dib, const RECT& source, HPALETTE palette, bool stretch);
// PaintDib, stretching only when the two rectangles differ in size.
int PaintDibFit(QPainter& dc, const RECT& dest, HGLOBAL dib, const RECT& source, HPALETTE palette);
// A packed DIB of a screen image at 1, 4, 8 or 24 bits by its depth; a deeper image gives 24
// bits, an indexed one keeps its colour table.
HGLOBAL DibFromBitmap(const QImage& bitmap, HPALETTE palette);
// The same at a chosen bit count (0: by the image's depth) and compression: BI_RGB, or run-length
// data at its own depth (BI_RLE8 at 8 bits, BI_RLE4 at 4); other pairings give null. Fewer than
// 24 bits map each colour to the nearest entry of the palette (the standard palette of the depth
// when null).
HGLOBAL BitmapToDib(const QImage& bitmap, unsigned compression, int bits, HPALETTE palette);

} // namespace engine

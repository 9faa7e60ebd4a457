// Heap DIB rows turned into a QImage of the rectangle and drawn.
#include "app/shell/ui/DibDraw.h"

#include <QImage>
#include <QPainter>

#include <algorithm>

namespace app {

namespace {

// Copies the wanted part of a DIB into a temporary 32-bit image and paints that image in one call.
// DrawDib clips the request to the picture first, so pixelAt, which checks no bounds itself, is
// asked only for columns inside the row. pixelAt goes through the colour table up to 8 bits and
// reads blue, green, red bytes directly above that.
QRgb pixelAt(const CDIB& dib, const std::uint8_t* row, int x)
{
    const platform::RGBQUAD* table = dib.GetColorTable();
    auto indexed = [&](unsigned index) {
        const platform::RGBQUAD& c = table[index];
        return qRgb(c.rgbRed, c.rgbGreen, c.rgbBlue);
    };
    switch (dib.GetHeader()->biBitCount) {
    case 1:
        // The leftmost pixel is the highest bit: x = 10 reads byte 1 shifted right by 5.
        return indexed((row[x / 8] >> (7 - x % 8)) & 1);
    case 4:
        return indexed(x % 2 ? row[x / 2] & 0x0F : row[x / 2] >> 4);
    case 8:
        return indexed(row[x]);
    case 24:
        return qRgb(row[3 * x + 2], row[3 * x + 1], row[3 * x]);
    case 32:
        return qRgb(row[4 * x + 2], row[4 * x + 1], row[4 * x]);
    default:
        return qRgb(0, 0, 0);
    }
}

} // namespace

int DrawDib(QPainter& painter, const CDIB& dib, int x, int y, int width, int height, int sourceX, int sourceY)
{
    if (!dib.GetHeader())
        return 0;
    // Clip the source rectangle to the picture.
    const int left = std::max(sourceX, 0), top = std::max(sourceY, 0);
    const int right = std::min(sourceX + width, dib.GetWidth());
    const int bottom = std::min(sourceY + height, dib.GetHeight());
    if (right <= left || bottom <= top)
        return 0;
    QImage image(right - left, bottom - top, QImage::Format_RGB32);
    for (int row = top; row < bottom; ++row) {
        auto* out = reinterpret_cast<QRgb*>(image.scanLine(row - top));
        const std::uint8_t* in = dib.GetRow(row);
        for (int column = left; column < right; ++column)
            out[column - left] = pixelAt(dib, in, column);
    }
    // What clipping cuts off at the left or top shifts the target equally: sourceX = -5 with x =
    // 20 draws from 25.
    painter.drawImage(x + (left - sourceX), y + (top - sourceY), image);
    return bottom - top;
}

} // namespace app

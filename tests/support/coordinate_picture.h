// A picture whose every pixel tells where it is (red = x, green = y, both modulo 256), so a
// test reads from one pixel on screen which part of the picture shows there.
#pragma once

#include <QImage>
#include <QPixmap>

namespace testsupport {

inline QPixmap coordinatePicture(int width, int height)
{
    QImage image(width, height, QImage::Format_RGB32);
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x)
            image.setPixel(x, y, qRgb(x % 256, y % 256, 60));
    return QPixmap::fromImage(image);
}

} // namespace testsupport

// One pixel of the screen, read through the screen's own grab.
#include "engine/ui/ScreenPixel.h"

#include <QGuiApplication>
#include <QImage>
#include <QPixmap>
#include <QScreen>

namespace engine {

// Finds the screen under a global point and grabs a single pixel from it.
bool ReadScreenPixel(QPoint global, platform::COLORREF* colour)
{
    QScreen* screen = QGuiApplication::screenAt(global);
    if (!screen || !colour)
        return false;
    // The grab counts from the screen's own corner: on a screen that starts at x 1920, global x
    // 2000 becomes 80.
    const QPoint local = global - screen->geometry().topLeft();
    const QImage shot = screen->grabWindow(0, local.x(), local.y(), 1, 1).toImage();
    if (shot.isNull() || shot.width() < 1 || shot.height() < 1)
        return false;
    const QRgb pixel = shot.pixel(0, 0);
    *colour = platform::RGB(qRed(pixel), qGreen(pixel), qBlue(pixel));
    return true;
}

} // namespace engine

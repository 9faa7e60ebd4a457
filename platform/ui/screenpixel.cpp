// One pixel of the screen, read through the screen's own grab or the widget's rendering.
#include "platform/ui/screenpixel.h"

#include <QApplication>
#include <QGuiApplication>
#include <QImage>
#include <QPixmap>
#include <QScreen>
#include <QWidget>

namespace platform {

bool ReadScreenPixel(QPoint global, COLORREF* colour)
{
    QScreen* screen = QGuiApplication::screenAt(global);
    if (!screen || !colour)
        return false;
    const QPoint local = global - screen->geometry().topLeft();
    const QImage shot = screen->grabWindow(0, local.x(), local.y(), 1, 1).toImage();
    if (shot.isNull() || shot.width() < 1 || shot.height() < 1)
        return false;
    const QRgb pixel = shot.pixel(0, 0);
    *colour = RGB(qRed(pixel), qGreen(pixel), qBlue(pixel));
    return true;
}

bool ReadShownPixel(QWidget* widget, QPoint global, COLORREF* colour)
{
    if (!colour)
        return false;
    if (widget) {
        const QPoint local = widget->mapFromGlobal(global);
        const QWidget* under = QApplication::widgetAt(global);
        if (widget->rect().contains(local) && (!under || under->window() == widget->window())) {
            const QImage shown = widget->grab(QRect(local, QSize(1, 1))).toImage();
            if (shown.isNull())
                return false;
            const QRgb pixel = shown.pixel(0, 0);
            *colour = RGB(qRed(pixel), qGreen(pixel), qBlue(pixel));
            return true;
        }
    }
    return ReadScreenPixel(global, colour);
}

} // namespace platform

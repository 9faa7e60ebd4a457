// The engine image on screen.
#include "engine/core/ui/DibImageUi.h"

#include "engine/core/ui/DibPaint.h"

#include <QClipboard>
#include <QGuiApplication>

namespace engine {

int Draw(const CDibImage& image, QPainter& dc, const RECT* dest, const RECT* source, HPALETTE palette)
{
    if (!image.HasDib())
        return 0;
    RECT whole { 0, 0, image.width, image.height };
    RECT to = dest ? *dest : whole, from = source ? *source : whole;
    if (platform::IsRectEmpty(to) || platform::IsRectEmpty(from))
        return 0;
    return PaintDibFit(dc, to, image.dib, from, palette ? palette : image.palette);
}

bool CopyToClipboard(const CDibImage& image)
{
    if (!qobject_cast<QGuiApplication*>(QCoreApplication::instance()) || !image.HasDib())
        return false;
    QImage picture = DibToImage(image.dib);
    if (picture.isNull())
        return false;
    QGuiApplication::clipboard()->setImage(picture);
    return true;
}

bool PasteFromClipboard(CDibImage& image)
{
    if (!qobject_cast<QGuiApplication*>(QCoreApplication::instance()))
        return false;
    QImage picture = QGuiApplication::clipboard()->image();
    if (picture.isNull())
        return false;
    HGLOBAL dib = DibFromBitmap(picture, image.palette);
    if (!dib || !image.Attach(dib))
        return false;
    if (image.bitsPerPixel != 24)
        image.ConvertTo24Bit();
    return true;
}

} // namespace engine

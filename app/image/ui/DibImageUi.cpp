// The picture object on screen.
#include "app/image/ui/DibImageUi.h"

#include "app/image/ui/DibPaint.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QPainter>

#include <cstring>
#include <utility>
#include <vector>

namespace app {

int Draw(
    const CDibImage& image, QPainter& dc, const platform::RECT* dest, const platform::RECT* source, HPALETTE palette)
{
    const platform::RECT whole = image.GetRect();
    const platform::RECT to = dest ? *dest : whole;
    const platform::RECT from = source ? *source : whole;
    if (platform::IsRectEmpty(to) || platform::IsRectEmpty(from))
        return 0;
    return PaintDibRect(dc, to, image.GetHandle(), from, palette ? palette : image.GetPalette());
}

QImage CreateBitmap(const CDibImage& image)
{
    return DibToBitmap(image.GetHandle(), image.GetPalette());
}

bool CopyToClipboard(const CDibImage& image)
{
    if (!image.GetHandle() || !QGuiApplication::instance())
        return false;
    QClipboard* clipboard = QGuiApplication::clipboard();
    if (!clipboard)
        return false;
    QImage copy = DibToBitmap(image.GetHandle(), image.GetPalette());
    if (copy.isNull())
        return false;
    clipboard->setImage(copy);
    return true;
}

} // namespace app

// Inverted outlines over a widget.
#include "app/document/ui/OutlineOverlay.h"

#include <QEvent>
#include <QPainter>

#include <algorithm>

namespace app {

OutlineOverlay::OutlineOverlay(QWidget* parent)
    : QWidget(parent)
{
    setAttribute(Qt::WA_TransparentForMouseEvents);
    setAttribute(Qt::WA_NoSystemBackground);
    setGeometry(parent->rect());
    parent->installEventFilter(this);
    raise();
}

bool OutlineOverlay::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == parentWidget() && event->type() == QEvent::Resize)
        setGeometry(parentWidget()->rect());
    return QWidget::eventFilter(watched, event);
}

void OutlineOverlay::Toggle(const Shape& shape)
{
    const auto found = std::find(m_shapes.begin(), m_shapes.end(), shape);
    if (found != m_shapes.end())
        m_shapes.erase(found);
    else
        m_shapes.push_back(shape);
    update();
}

void OutlineOverlay::InvertFrame(const platform::RECT& rect)
{
    if (rect.right <= rect.left || rect.bottom <= rect.top)
        return;
    Toggle(QRect(QPoint(rect.left, rect.top), QPoint(rect.right - 1, rect.bottom - 1)));
}

void OutlineOverlay::InvertLine(int x1, int y1, int x2, int y2)
{
    Toggle(QLine(x1, y1, x2, y2));
}

void OutlineOverlay::paintEvent(QPaintEvent*)
{
    // The parent has already painted into the same backing store, so NOT of the destination
    // inverts its pixels under the pen, as an inverting raster operation does.
    QPainter painter(this);
    painter.setCompositionMode(QPainter::RasterOp_NotDestination);
    painter.setPen(QPen(Qt::white, 1));
    painter.setBrush(Qt::NoBrush);
    for (const Shape& shape : m_shapes) {
        if (const auto* rect = std::get_if<QRect>(&shape)) {
            // Four edges that do not share corners, so no pixel is inverted twice.
            const QRect& r = *rect;
            if (r.width() == 1 || r.height() == 1) {
                painter.fillRect(r, Qt::white);
                continue;
            }
            painter.fillRect(QRect(r.left(), r.top(), r.width(), 1), Qt::white);
            painter.fillRect(QRect(r.left(), r.bottom(), r.width(), 1), Qt::white);
            painter.fillRect(QRect(r.left(), r.top() + 1, 1, r.height() - 2), Qt::white);
            painter.fillRect(QRect(r.right(), r.top() + 1, 1, r.height() - 2), Qt::white);
        } else {
            painter.drawLine(std::get<QLine>(shape));
        }
    }
}

} // namespace app

// The drop-down pickers' face: frame, arrow separator and arrow.
#include "platform/ui/dropdownface.h"

#include <QPainter>
#include <QWidget>

namespace platform {
namespace {

const QColor kGrey(0x80, 0x80, 0x80);

// A line from (x1, y1) towards (x2, y2) without its last point, as the pickers have always drawn
// their lines.
void lineTo(QPainter& painter, int x1, int y1, int x2, int y2)
{
    // Without this a line of no length would still draw one point.
    if (x1 == x2 && y1 == y2)
        return;
    // Steps the end back by one pixel in each direction of travel: from x 10 to x 5 draws 10 down
    // to 6.
    const int dx = x2 > x1 ? 1 : x2 < x1 ? -1 : 0, dy = y2 > y1 ? 1 : y2 < y1 ? -1 : 0;
    painter.drawLine(x1, y1, x2 - dx, y2 - dy);
}

} // namespace

FaceArea DrawDropDownFace(QPainter& painter, const QWidget& widget, bool raised)
{
    int left = 0, top = 0, right = widget.width(), bottom = widget.height();
    painter.save();
    painter.fillRect(widget.rect(), widget.palette().color(QPalette::Button));
    if (raised) {
        painter.setPen(Qt::white);
        lineTo(painter, left, bottom - 1, left, top);
        lineTo(painter, left, top, right - 1, top);
        painter.setPen(kGrey);
        lineTo(painter, right - 1, top - 1, right - 1, bottom - 1);
        lineTo(painter, right - 1, bottom - 1, left + 1, bottom - 1);
        // The edges move in two steps. The separator below still uses the old right edge, while
        // the arrow and the returned area use the moved one. At width 40 the separator takes
        // columns 30 and 31.
        ++left;
        ++bottom;
        painter.setPen(Qt::white);
        lineTo(painter, right - 9, top, right - 9, bottom - 1);
        painter.setPen(kGrey);
        lineTo(painter, right - 10, top, right - 10, bottom - 1);
        ++top;
        ++right;
    }
    const int m = bottom / 2;
    painter.setPen(widget.isEnabled() ? QColor(Qt::black) : kGrey);
    // The arrow is rows of five, three and one pixels. With right at 41 they cover 33 to 37, 34 to
    // 36 and 35.
    lineTo(painter, right - 4, m - 1, right - 9, m - 1);
    lineTo(painter, right - 5, m, right - 8, m);
    if (widget.isEnabled()) {
        painter.setPen(Qt::black);
        painter.drawPoint(right - 6, m + 1);
    } else {
        // When disabled, white replaces the right-hand pixel of each grey row and forms the tip,
        // for an etched look.
        painter.setPen(Qt::white);
        painter.drawPoint(right - 4, m - 1);
        painter.drawPoint(right - 5, m);
        painter.drawPoint(right - 6, m + 1);
    }
    painter.restore();
    return { left, top, right, bottom };
}

void DrawDropDownContent(QPainter& painter, const FaceArea& area, const QImage& strip, QSize cellSize, int current,
    const QPen& ellipsePen, const QColor& ellipseFill)
{
    if (!strip.isNull() && current >= 0) {
        // Cells lie side by side in one row: cell 3 of width 16 starts at x 48.
        const QRect source(current * cellSize.width(), 0, cellSize.width(), cellSize.height());
        painter.drawImage(QPoint(16 - cellSize.width() / 2, 16 - cellSize.height() / 2), strip, source);
        return;
    }
    painter.save();
    painter.setPen(ellipsePen);
    painter.setBrush(ellipseFill);
    // The right margin is wider to stay clear of the arrow.
    painter.drawEllipse(QRect(QPoint(area.left + 7, area.top + 6), QPoint(area.right - 18, area.bottom - 7)));
    painter.restore();
}

} // namespace platform

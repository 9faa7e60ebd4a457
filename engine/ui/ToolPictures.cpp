// The pictures of the editor's tools (the tool image list): the toolbar's drop-down buttons and
// the tool-option panels show them.
#include "engine/ui/ToolPictures.h"

#include "engine/ui/FrameCommands.h"

#include <QPainter>
#include <QPainterPath>
#include <QPixmap>

namespace engine {

namespace {

// The tool pictures, drawn in 16 by 16 pixels; indexes as the tool image list numbers them.
void drawToolPicture(QPainter& p, int index)
{
    // Every picture starts from this solid pen and an empty brush. A case may change either
    // without restoring it, since one call draws one picture and ToolPicture makes a new painter
    // each time. The case numbers are the list's indexes, so renumbering them would give tools the
    // wrong pictures.
    const QPen ink(QColor(32, 32, 32), 1.2);
    p.setPen(ink);
    p.setBrush(Qt::NoBrush);
    const QPen dashed(QColor(32, 32, 32), 1, Qt::DashLine);
    switch (index) {
    case 0: // pick: a dropper
        p.drawLine(3, 13, 10, 6);
        p.setBrush(QColor(32, 32, 32));
        p.drawEllipse(QRectF(9, 2, 5, 5));
        break;
    case 1: // hand
        p.setBrush(QColor(240, 210, 170));
        p.drawRoundedRect(QRectF(4, 6, 8, 8), 2, 2);
        // Four fingers at x 5, 7, 9 and 11. The outer two stop at y 4 and the inner two reach y 2.
        for (int f = 0; f < 4; ++f)
            p.drawLine(5 + 2 * f, 6, 5 + 2 * f, 2 + (f == 0 || f == 3 ? 2 : 0));
        break;
    case 2: // rectangle marquee
        p.setPen(dashed);
        p.drawRect(2, 3, 12, 10);
        break;
    case 3: // rounded marquee
        p.setPen(dashed);
        p.drawRoundedRect(QRectF(2, 3, 12, 10), 4, 4);
        break;
    case 4: // elliptic marquee
        p.setPen(dashed);
        p.drawEllipse(QRectF(2, 3, 12, 10));
        break;
    case 5: { // lasso
        QPainterPath loop;
        loop.moveTo(4, 12);
        // Control points may lie outside the 16 by 16 area, as here at x -2 and y -1: they only
        // pull the curve, which itself stays inside.
        loop.cubicTo(-2, 4, 10, -1, 14, 5);
        loop.cubicTo(16, 10, 8, 11, 6, 9);
        p.drawPath(loop);
        // The tail starts where the loop began, at (4, 12). The loop is left open, as its end is
        // at (6, 9).
        p.drawLine(4, 12, 3, 15);
        break;
    }
    case 6: { // polygon lasso
        const QPointF corners[] = { { 2, 12 }, { 5, 3 }, { 13, 2 }, { 14, 10 }, { 8, 14 } };
        // drawPolygon joins the last corner to the first, so the array doesn't repeat the starting
        // point.
        p.drawPolygon(corners, 5);
        break;
    }
    case 7: // scissors
        p.drawEllipse(QRectF(2, 10, 4, 4));
        p.drawEllipse(QRectF(10, 10, 4, 4));
        // The blades cross at x 8, midway between the two handles.
        p.drawLine(5, 10, 12, 2);
        p.drawLine(11, 10, 4, 2);
        break;
    case 8: // fuzzy select: a wand with a spark
        p.drawLine(2, 14, 10, 6);
        p.drawLine(12, 1, 12, 7);
        p.drawLine(9, 4, 15, 4);
        break;
    case 9: { // path
        QPainterPath path;
        path.moveTo(2, 13);
        path.cubicTo(4, 2, 12, 14, 14, 3);
        p.drawPath(path);
        // The brush is set only after the curve is drawn, because drawPath would otherwise fill
        // the area the curve encloses. The squares are centred on its ends, (2, 13) and (14, 3).
        p.setBrush(QColor(32, 32, 32));
        p.drawRect(1, 12, 2, 2);
        p.drawRect(13, 2, 2, 2);
        break;
    }
    case 10: // move: four arrows
        p.drawLine(8, 1, 8, 15);
        p.drawLine(1, 8, 15, 8);
        // Each arrowhead is two short strokes running back from the tip of a shaft.
        p.drawLine(8, 1, 6, 3), p.drawLine(8, 1, 10, 3);
        p.drawLine(8, 15, 6, 13), p.drawLine(8, 15, 10, 13);
        p.drawLine(1, 8, 3, 6), p.drawLine(1, 8, 3, 10);
        p.drawLine(15, 8, 13, 6), p.drawLine(15, 8, 13, 10);
        break;
    case 11: // crop
        p.drawLine(4, 1, 4, 12), p.drawLine(4, 12, 15, 12);
        p.drawLine(1, 4, 12, 4), p.drawLine(12, 4, 12, 15);
        break;
    case 12: // scale
        // The solid 8 by 8 square and the dashed 12 by 12 one share their bottom left corner (2,
        // 14), so the picture reads as growth up and to the right.
        p.drawRect(2, 6, 8, 8);
        p.setPen(dashed);
        p.drawRect(2, 2, 12, 12);
        break;
    case 13: // rotate
        // Qt takes arc angles in sixteenths of a degree, counter-clockwise from three o'clock. The
        // arc runs from 30 to 310 degrees, and the arrowhead stands in the 80-degree gap on the
        // right.
        p.drawArc(QRectF(2, 2, 12, 12), 30 * 16, 280 * 16);
        p.drawLine(13, 4, 13, 8), p.drawLine(13, 8, 9, 8);
        break;
    case 14: { // skew
        const QPointF corners[] = { { 5, 3 }, { 15, 3 }, { 11, 13 }, { 1, 13 } };
        p.drawPolygon(corners, 4);
        break;
    }
    case 15: { // text
        QFont font = p.font();
        // A size in pixels keeps the letter within the 16-pixel box whatever the screen's
        // resolution in dots per inch.
        font.setPixelSize(14);
        font.setBold(true);
        p.setFont(font);
        p.drawText(QRect(0, 0, 16, 16), Qt::AlignCenter, "T");
        break;
    }
    case 16: { // gradient
        // The ramp's ends match the rectangle's left and right edges, x 2 and 14, so the full
        // range from black to white shows.
        QLinearGradient ramp(2, 0, 14, 0);
        ramp.setColorAt(0, Qt::black);
        ramp.setColorAt(1, Qt::white);
        p.setBrush(ramp);
        p.drawRect(2, 3, 12, 10);
        break;
    }
    case 17: { // fill: a tipped bucket and a drop
        const QPointF bucket[] = { { 3, 6 }, { 9, 2 }, { 13, 8 }, { 7, 12 } };
        p.setBrush(QColor(200, 200, 200));
        p.drawPolygon(bucket, 4);
        // The brush changes between the shapes, so the bucket has to be drawn before the drop's
        // colour is set.
        p.setBrush(QColor(40, 80, 200));
        p.drawEllipse(QRectF(12, 10, 3, 4));
        break;
    }
    case 18: p.drawLine(2, 14, 14, 2); break; // line
    case 19: p.drawRect(2, 3, 12, 10); break; // rectangle
    case 20: p.drawRoundedRect(QRectF(2, 3, 12, 10), 4, 4); break; // rounded rectangle
    case 21: p.drawEllipse(QRectF(2, 3, 12, 10)); break; // ellipse
    case 22: { // curve
        QPainterPath curve;
        curve.moveTo(2, 12);
        curve.cubicTo(5, 0, 10, 16, 14, 4);
        p.drawPath(curve);
        break;
    }
    case 23: // pencil
        p.drawLine(3, 13, 12, 4);
        p.drawLine(5, 14, 14, 5);
        p.drawLine(3, 13, 2, 15), p.drawLine(2, 15, 5, 14);
        break;
    case 24: // air brush: a nozzle and a spray
        p.drawRect(8, 6, 6, 4);
        // The remainder scatters the dots without a table: they fall at (2, 4), (5, 6), (3, 8),
        // (6, 10) and (4, 12).
        for (int dot = 0; dot < 5; ++dot)
            p.drawPoint(2 + (dot * 3) % 5, 4 + dot * 2);
        break;
    case 25: // brush
        p.drawLine(14, 2, 7, 9);
        p.setBrush(QColor(32, 32, 32));
        p.drawEllipse(QRectF(2, 9, 6, 5));
        break;
    case 26: { // eraser
        const QPointF block[] = { { 2, 11 }, { 9, 4 }, { 14, 8 }, { 7, 15 } };
        p.setBrush(QColor(240, 170, 180));
        p.drawPolygon(block, 4);
        break;
    }
    case 27: // blur: a drop
        p.setBrush(QColor(120, 160, 220));
        p.drawEllipse(QRectF(4, 6, 8, 8));
        // Two lines meeting at (8, 1) give the round body its point.
        p.drawLine(8, 1, 5, 7), p.drawLine(8, 1, 11, 7);
        break;
    case 28: { // sharpen: a cone
        const QPointF cone[] = { { 8, 1 }, { 13, 14 }, { 3, 14 } };
        p.drawPolygon(cone, 3);
        break;
    }
    case 29: // smudge: a finger
        p.drawRoundedRect(QRectF(6, 1, 5, 12), 2, 2);
        p.drawLine(3, 15, 13, 15);
        break;
    case 30: // dodge: a paddle
        p.drawEllipse(QRectF(6, 1, 8, 8));
        p.drawLine(7, 8, 2, 14);
        break;
    case 31: // burn: a hand making a hole
        p.setBrush(QColor(240, 210, 170));
        p.drawEllipse(QRectF(2, 3, 12, 10));
        // The white hole must come after the filled hand, which would otherwise cover it.
        p.setBrush(Qt::white);
        p.drawEllipse(QRectF(7, 7, 3, 3));
        break;
    case 32: // clone: a stamp
        p.drawRect(3, 11, 10, 3);
        p.drawRect(6, 4, 4, 7);
        p.drawEllipse(QRectF(5, 1, 6, 4));
        break;
    case 33: // red eye
        p.drawEllipse(QRectF(1, 4, 14, 8));
        // Set after the outline of the eye, so that only the iris is filled.
        p.setBrush(QColor(220, 20, 20));
        p.drawEllipse(QRectF(5, 5, 6, 6));
        break;
    case 34: // measure: a ruler
        p.drawRect(1, 5, 14, 6);
        // Ticks at x 3, 6, 9 and 12, reaching from the top edge at y 5 halfway down the ruler.
        for (int tick = 3; tick < 15; tick += 3)
            p.drawLine(tick, 5, tick, 8);
        break;
    case 35: // zoom: a lens
        p.drawEllipse(QRectF(2, 2, 9, 9));
        p.drawLine(10, 10, 14, 14);
        break;
    // An index above 35 draws nothing, so ToolPicture returns a blank icon for it, not a null one.
    default: break;
    }
}

} // namespace

QIcon ToolPicture(int index)
{
    // A null icon lets a caller tell "no picture" with isNull(). LoadToolPanelIcon relies on this
    // when its lookup gives a negative index.
    if (index < 0)
        return {};
    QPixmap picture(16, 16);
    // A new QPixmap has undefined contents, so it is cleared before drawing. Transparency lets the
    // toolbar or panel show through.
    picture.fill(Qt::transparent);
    QPainter painter(&picture);
    painter.setRenderHint(QPainter::Antialiasing);
    drawToolPicture(painter, index);
    // Painting must be finished before the pixmap is handed to the icon.
    painter.end();
    return QIcon(picture);
}

QIcon LoadToolPanelIcon(unsigned dialogId)
{
    return ToolPicture(ToolPanelImageIndex(dialogId));
}

} // namespace engine

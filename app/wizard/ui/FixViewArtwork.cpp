// The fix icons and the wizard's cursors, each a few strokes on a transparent picture.
#include "app/wizard/ui/FixViewArtwork.h"

#include "app/shell/ui/Artwork.h"

#include <QPainter>
#include <QPainterPath>

#include <functional>

namespace app {

namespace {

constexpr int kFixIconCount = 38;

// Paints one 13 x 13 cell of the strip.
using IconPainter = std::function<void(QPainter&)>;

void drawIcon(QPainter& p, int index, const IconPainter& paint)
{
    p.save();
    p.translate(index * kFixIconSize, 0);
    p.setClipRect(0, 0, kFixIconSize, kFixIconSize);
    paint(p);
    p.restore();
}

// A histogram-like bar chart: auto levels.
void paintLevels(QPainter& p)
{
    const int heights[] = { 3, 6, 10, 8, 5, 9, 4 };
    const QColor colours[] = { Qt::red, QColor(0, 160, 0), Qt::blue };
    for (int i = 0; i < 7; ++i)
        p.fillRect(1 + i * 11 / 7 + i / 2, 12 - heights[i], 2, heights[i], colours[i % 3]);
}

// A circle half black, half white: contrast.
void paintContrast(QPainter& p)
{
    p.setPen(Qt::black);
    p.setBrush(Qt::white);
    p.drawEllipse(1, 1, 10, 10);
    p.setBrush(Qt::black);
    p.drawPie(1, 1, 10, 10, 90 * 16, 180 * 16);
}

// Wavy lines: smoothing.
void paintSmooth(QPainter& p)
{
    p.setPen(QPen(QColor(0, 90, 200), 1.2));
    for (int row = 0; row < 3; ++row) {
        QPainterPath wave;
        const double y = 3 + row * 3.5;
        wave.moveTo(0.5, y);
        wave.cubicTo(4, y - 2.5, 8, y + 2.5, 12.5, y);
        p.drawPath(wave);
    }
}

// A jagged spike: sharpening.
void paintSharpen(QPainter& p)
{
    p.setPen(QPen(Qt::black, 1));
    const QPoint spike[] = { { 0, 11 }, { 3, 11 }, { 5, 2 }, { 6, 1 }, { 7, 2 }, { 9, 11 }, { 12, 11 } };
    p.drawPolyline(spike, 7);
}

// Soft overlapping dots: blur.
void paintBlur(QPainter& p)
{
    p.setPen(Qt::NoPen);
    for (int r = 6; r >= 1; --r) {
        p.setBrush(QColor(60, 90, 160, 40 + (6 - r) * 30));
        p.drawEllipse(QPointF(6.5, 6.5), r, r);
    }
}

// A square half in colour, half in its opposite: negative.
void paintNegative(QPainter& p)
{
    p.fillRect(1, 1, 5, 11, QColor(255, 160, 0));
    p.fillRect(6, 1, 6, 11, QColor(0, 95, 255));
    p.setPen(Qt::black);
    p.drawRect(1, 1, 10, 10);
}

// A grey ramp: black and white.
void paintBlackAndWhite(QPainter& p)
{
    for (int x = 1; x < 12; ++x)
        p.fillRect(x, 1, 1, 11, QColor::fromRgb(x * 23, x * 23, x * 23));
    p.setPen(Qt::black);
    p.drawRect(1, 1, 10, 10);
}

// A sepia frame with a little landscape: old photo.
void paintOldPhoto(QPainter& p)
{
    p.fillRect(1, 1, 11, 11, QColor(112, 74, 38));
    p.fillRect(2, 2, 9, 9, QColor(222, 196, 150));
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(140, 100, 60));
    const QPoint hill[] = { { 2, 10 }, { 5, 5 }, { 8, 8 }, { 10, 6 }, { 10, 10 } };
    p.drawPolygon(hill, 5);
}

// A dropper: colour cast.
void paintDropper(QPainter& p)
{
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(QPen(Qt::black, 1.2));
    p.drawLine(QPointF(1.5, 11.5), QPointF(7, 6));
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(60, 60, 60));
    p.drawEllipse(QPointF(9.5, 3.5), 2.5, 2.5);
    p.setBrush(QColor(0, 150, 220));
    p.drawEllipse(QPointF(1.8, 11.2), 1.4, 1.4);
}

// An eye with a red pupil: red eye.
void paintRedEye(QPainter& p)
{
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(QPen(Qt::black, 1));
    p.setBrush(Qt::white);
    QPainterPath eye;
    eye.moveTo(0.5, 6.5);
    eye.quadTo(6.5, 0, 12.5, 6.5);
    eye.quadTo(6.5, 13, 0.5, 6.5);
    p.drawPath(eye);
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(220, 0, 0));
    p.drawEllipse(QPointF(6.5, 6.5), 2.6, 2.6);
}

// A curved arrow turning back: undo.
void paintUndo(QPainter& p)
{
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(QPen(QColor(0, 70, 170), 1.5));
    QPainterPath arc;
    arc.moveTo(3, 5);
    arc.cubicTo(7, 1.5, 12.5, 4, 11, 9);
    arc.lineTo(8, 11.5);
    p.drawPath(arc);
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(0, 70, 170));
    const QPointF head[] = { { 0.5, 5.5 }, { 5, 1.5 }, { 5.5, 7.5 } };
    p.drawPolygon(head, 3);
}

} // namespace

QPixmap LoadFixIcons()
{
    QPixmap strip(kFixIconSize * kFixIconCount, kFixIconSize);
    strip.fill(Qt::transparent);
    QPainter p(&strip);
    drawIcon(p, 3, paintNegative);
    drawIcon(p, 23, paintUndo);
    drawIcon(p, 25, paintSharpen);
    drawIcon(p, 26, paintBlackAndWhite);
    drawIcon(p, 27, paintLevels);
    drawIcon(p, 30, paintOldPhoto);
    drawIcon(p, 32, paintRedEye);
    drawIcon(p, 33, paintSmooth);
    drawIcon(p, 34, paintContrast);
    drawIcon(p, 35, paintDropper);
    drawIcon(p, 37, paintBlur);
    return strip;
}

QCursor LoadNoDropCursor()
{
    return MakeDrawnCursor(
        [](QPainter& p) {
            p.setPen(QPen(Qt::black, 1));
            p.setBrush(Qt::white);
            p.drawPolygon(QPolygonF({ QPointF(1.5, 1.5), QPointF(1.5, 18.5), QPointF(5.5, 14.5), QPointF(8.5, 21.5),
                QPointF(11, 20.5), QPointF(8.5, 13.5), QPointF(13.5, 13.5) }));
            // The sign: a red ring crossed by a bar, on white so it shows on any background.
            const QPointF centre(21.5, 22.5);
            p.setPen(QPen(Qt::white, 5));
            p.setBrush(Qt::NoBrush);
            p.drawEllipse(centre, 6.5, 6.5);
            p.setPen(QPen(QColor(210, 0, 0), 2.5));
            p.drawEllipse(centre, 6.5, 6.5);
            p.drawLine(centre + QPointF(-4.6, -4.6), centre + QPointF(4.6, 4.6));
        },
        1, 1);
}

} // namespace app

// The main frame's pictures: an envelope, a folder with an arrow, a film strip and a photo wall.
#include "app/shell/ui/Artwork.h"

#include <QPainter>
#include <QPainterPath>

namespace app {

namespace {

void drawEnvelope(QPainter& p, const QRectF& r)
{
    QRectF body(r.left() + r.width() * 0.08, r.top() + r.height() * 0.22, r.width() * 0.84, r.height() * 0.56);
    p.setPen(QPen(QColor(40, 70, 130), r.width() / 20.0));
    p.setBrush(QColor(250, 245, 225));
    p.drawRect(body);
    QPainterPath flap;
    flap.moveTo(body.topLeft());
    flap.lineTo(body.center().x(), body.top() + body.height() * 0.6);
    flap.lineTo(body.topRight());
    p.setBrush(Qt::NoBrush);
    p.drawPath(flap);
}

void drawFolderWithArrow(QPainter& p, const QRectF& r)
{
    qreal w = r.width();
    p.setPen(QPen(QColor(150, 105, 20), w / 24.0));
    p.setBrush(QColor(245, 200, 80));
    QPainterPath folder;
    folder.moveTo(r.left() + w * 0.06, r.top() + w * 0.25);
    folder.lineTo(r.left() + w * 0.38, r.top() + w * 0.25);
    folder.lineTo(r.left() + w * 0.45, r.top() + w * 0.33);
    folder.lineTo(r.left() + w * 0.94, r.top() + w * 0.33);
    folder.lineTo(r.left() + w * 0.94, r.top() + w * 0.85);
    folder.lineTo(r.left() + w * 0.06, r.top() + w * 0.85);
    folder.closeSubpath();
    p.drawPath(folder);
    QPainterPath arrow;
    arrow.moveTo(r.left() + w * 0.30, r.top() + w * 0.55);
    arrow.lineTo(r.left() + w * 0.55, r.top() + w * 0.55);
    arrow.lineTo(r.left() + w * 0.55, r.top() + w * 0.43);
    arrow.lineTo(r.left() + w * 0.78, r.top() + w * 0.60);
    arrow.lineTo(r.left() + w * 0.55, r.top() + w * 0.77);
    arrow.lineTo(r.left() + w * 0.55, r.top() + w * 0.65);
    arrow.lineTo(r.left() + w * 0.30, r.top() + w * 0.65);
    arrow.closeSubpath();
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(30, 120, 40));
    p.drawPath(arrow);
}

void drawFilmStrip(QPainter& p, const QRectF& r)
{
    qreal w = r.width();
    QRectF strip(r.left() + w * 0.1, r.top() + w * 0.15, w * 0.8, w * 0.7);
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(45, 45, 50));
    p.drawRect(strip);
    p.setBrush(QColor(235, 235, 235));
    for (int i = 0; i < 4; ++i) {
        qreal x = strip.left() + w * 0.05 + i * w * 0.19;
        p.drawRect(QRectF(x, strip.top() + w * 0.04, w * 0.1, w * 0.07));
        p.drawRect(QRectF(x, strip.bottom() - w * 0.11, w * 0.1, w * 0.07));
    }
    QPainterPath play;
    play.moveTo(strip.center().x() - w * 0.12, strip.center().y() - w * 0.15);
    play.lineTo(strip.center().x() + w * 0.16, strip.center().y());
    play.lineTo(strip.center().x() - w * 0.12, strip.center().y() + w * 0.15);
    play.closeSubpath();
    p.setBrush(QColor(230, 80, 60));
    p.drawPath(play);
}

void drawPhotoWall(QPainter& p, const QRectF& r)
{
    qreal w = r.width();
    const QColor colours[] = {QColor(90, 150, 220), QColor(120, 190, 90), QColor(230, 170, 60),
                              QColor(200, 90, 120), QColor(90, 180, 180), QColor(160, 110, 200)};
    p.setPen(QPen(Qt::white, w / 32.0));
    for (int row = 0; row < 2; ++row)
        for (int column = 0; column < 3; ++column) {
            // A wall seen at an angle: the right columns are smaller.
            qreal scale = 1.0 - column * 0.15;
            qreal cellW = w * 0.28 * scale;
            qreal x = r.left() + w * 0.04 + column * w * 0.31;
            qreal y = r.top() + w * 0.5 - (1 - row) * cellW - (row == 0 ? w * 0.02 : -w * 0.02);
            p.setBrush(colours[row * 3 + column]);
            p.drawRect(QRectF(x, y, cellW, cellW));
        }
}

} // namespace

QPixmap ProjectTypeStrip(int cell)
{
    QPixmap strip(cell * 4, cell);
    strip.fill(Qt::transparent);
    QPainter p(&strip);
    p.setRenderHint(QPainter::Antialiasing);
    drawEnvelope(p, QRectF(0, 0, cell, cell));
    drawFolderWithArrow(p, QRectF(cell, 0, cell, cell));
    drawFilmStrip(p, QRectF(cell * 2, 0, cell, cell));
    drawPhotoWall(p, QRectF(cell * 3, 0, cell, cell));
    return strip;
}

QPixmap LoadShortcutImages()
{
    return ProjectTypeStrip(32);
}

QPixmap LoadCaptionIcons()
{
    return ProjectTypeStrip(16);
}

namespace {

// A framed photo on a mat, drawn on a 49-pixel grid and scaled to the square asked for.
QPixmap framedPhoto(int size)
{
    QPixmap picture(size, size);
    picture.fill(Qt::transparent);
    QPainter p(&picture);
    p.setRenderHint(QPainter::Antialiasing);
    p.scale(size / 49.0, size / 49.0);
    p.setPen(QPen(QColor(110, 70, 30), 4));
    p.setBrush(QColor(245, 240, 228));
    p.drawRect(QRectF(4, 4, 41, 41));
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(120, 170, 230));
    p.drawRect(QRectF(12, 12, 25, 25));
    p.setBrush(QColor(80, 150, 70));
    QPainterPath hill;
    hill.moveTo(12, 37);
    hill.lineTo(22, 24);
    hill.lineTo(30, 31);
    hill.lineTo(37, 26);
    hill.lineTo(37, 37);
    hill.closeSubpath();
    p.drawPath(hill);
    p.setBrush(QColor(250, 210, 60));
    p.drawEllipse(QPointF(30, 18), 3, 3);
    return picture;
}

} // namespace

QPixmap LoadWizardHeader()
{
    return framedPhoto(49);
}

QPixmap LoadProgramIcon()
{
    return framedPhoto(32);
}

QPixmap CellOf(const QPixmap& strip, int index, int cell)
{
    return strip.copy(index * cell, 0, cell, strip.height());
}

} // namespace app

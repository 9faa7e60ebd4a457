// The program's own pictures: the main frame's envelope, folder with an arrow, film strip and
// photo wall; the style page's layout sketches, mat paper and refresh arrows.
#include "app/shell/ui/Artwork.h"

#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>
#include <QtMath>

#include <algorithm>
#include <cmath>
#include <cstdint>

namespace app {

namespace {

// Draws small pictures with QPainter, loading no image files, and returns them as pixmaps or
// cursors. The first four helpers each fill one square cell of ProjectTypeStrip, which the
// shortcut and caption loaders request at 32 and 16 pixels; CellOf cuts single cells out again.
// These helpers leave their pen and brush set on the shared painter, so each must set its own
// before drawing. drawLandscape restores the painter instead, because the layout sketches and the
// banner go on drawing after it. The cursors share MakeDrawnCursor, which supplies the canvas and
// the hot spot.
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
    // The flap is an open path, and with a brush set Qt would close and fill it; only its two
    // strokes are wanted.
    p.setBrush(Qt::NoBrush);
    p.drawPath(flap);
}

void drawFolderWithArrow(QPainter& p, const QRectF& r)
{
    // Vertical offsets are shares of the width too, so the folder keeps its shape only in a square
    // cell, which is what the strip passes.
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
    // Without this the arrow would get the folder's brown outline.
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
        // Holes start 0.05 of the cell inside the strip and repeat every 0.19, so the fourth ends
        // at 0.72 of the strip's 0.8 width.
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
    // One colour for each of the 2 by 3 cells, picked by row * 3 + column; more rows or columns
    // need more colours.
    const QColor colours[] = {QColor(90, 150, 220), QColor(120, 190, 90), QColor(230, 170, 60),
                              QColor(200, 90, 120), QColor(90, 180, 180), QColor(160, 110, 200)};
    p.setPen(QPen(Qt::white, w / 32.0));
    for (int row = 0; row < 2; ++row)
        for (int column = 0; column < 3; ++column) {
            // A wall seen at an angle: the right columns are smaller.
            qreal scale = 1.0 - column * 0.15;
            // The widths come to 0.28, 0.238 and 0.196 of the cell while the columns start 0.31
            // apart, so the gaps widen to the right.
            qreal cellW = w * 0.28 * scale;
            qreal x = r.left() + w * 0.04 + column * w * 0.31;
            // Both rows are anchored to the middle line: the upper one ends at 0.48 and the lower
            // one starts at 0.52, so smaller columns shrink towards the middle from above and
            // below.
            qreal y = r.top() + w * 0.5 - (1 - row) * cellW - (row == 0 ? w * 0.02 : -w * 0.02);
            p.setBrush(colours[row * 3 + column]);
            p.drawRect(QRectF(x, y, cellW, cellW));
        }
}


// A small landscape photo: sky, a sun and two hills, cut to the rectangle.
void drawLandscape(QPainter& p, const QRectF& r)
{
    // The clip, pen and brush set here must not reach the caller, which still draws outlines and
    // text bars outside this rectangle.
    p.save();
    p.setClipRect(r);
    p.setPen(Qt::NoPen);
    QLinearGradient sky(r.topLeft(), r.bottomLeft());
    sky.setColorAt(0, QColor(70, 130, 210));
    sky.setColorAt(1, QColor(170, 210, 245));
    p.setBrush(sky);
    p.drawRect(r);
    p.setBrush(QColor(250, 205, 50));
    // Both radii come from the width to keep the sun round; in a rectangle over about 2.5 times as
    // wide as tall it would pass the top edge, where the clip cuts it.
    p.drawEllipse(QPointF(r.left() + r.width() * 0.7, r.top() + r.height() * 0.28), r.width() * 0.11,
                  r.width() * 0.11);
    QPainterPath far;
    far.moveTo(r.left(), r.top() + r.height() * 0.7);
    far.lineTo(r.left() + r.width() * 0.35, r.top() + r.height() * 0.42);
    far.lineTo(r.left() + r.width() * 0.7, r.top() + r.height() * 0.68);
    far.lineTo(r.right(), r.top() + r.height() * 0.55);
    far.lineTo(r.bottomRight());
    far.lineTo(r.bottomLeft());
    far.closeSubpath();
    p.setBrush(QColor(70, 125, 70));
    p.drawPath(far);
    p.setBrush(QColor(110, 170, 80));
    p.drawRect(QRectF(r.left(), r.top() + r.height() * 0.8, r.width(), r.height() * 0.2));
    p.restore();
}

// A rectangle of the shape w by h, as large as fits into the area, centred in it.
QRectF fitted(const QRectF& area, qreal w, qreal h)
{
    // The smaller ratio wins so that neither side overflows. A 3 by 4 shape in a 72 by 52 area
    // gets min(24, 13) = 13 and becomes 39 by 52. Only the proportion of w to h matters, and
    // neither may be zero.
    const qreal scale = std::min(area.width() / w, area.height() / h);
    QRectF r(0, 0, w * scale, h * scale);
    r.moveCenter(area.center());
    return r;
}

} // namespace

QPixmap ProjectTypeStrip(int cell)
{
    QPixmap strip(cell * 4, cell);
    // A new pixmap's pixels are undefined until filled.
    strip.fill(Qt::transparent);
    QPainter p(&strip);
    p.setRenderHint(QPainter::Antialiasing);
    drawEnvelope(p, QRectF(0, 0, cell, cell));
    // Each picture starts at its index times the cell size, the same sum CellOf uses to find it.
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
    // Drawn afresh at this size, 64 by 16 in all, so pen widths follow the cell instead of being
    // shrunk from the larger strip.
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
    // The divisor is a floating-point number on purpose: whole-number division would make the
    // scale 0 for the 32-pixel icon. There the factor is about 0.65, and the 4-unit frame comes
    // out about 2.6 pixels wide.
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

// The switch draws the sample photo and may narrow the slide; the outline after it follows
// whatever slide was left. A number outside 0 to 2 is drawn as the last layout.
QPixmap LoadLayoutPicture(int layout)
{
    // The slide is wide, the photo tall, so that each layout shows what it does with the difference.
    constexpr int kWidth = 80, kHeight = 60;
    const QColor mat(226, 212, 186);
    const QColor edge(60, 60, 60);
    const QRectF area(4, 4, kWidth - 8, kHeight - 8);
    const qreal photoW = 3, photoH = 4;
    QPixmap picture(kWidth, kHeight);
    picture.fill(Qt::white);
    QPainter p(&picture);
    QRectF slide = area;
    switch (layout) {
    case 0: // cropped: the photo fills the slide, its top and bottom cut away
        drawLandscape(p, slide);
        break;
    case 1: // fitted whole: the mat shows at the sides
        p.fillRect(slide, mat);
        drawLandscape(p, fitted(slide, photoW, photoH));
        break;
    case 2: { // a smaller picture with mat on all four edges
        p.fillRect(slide, mat);
        // This rectangle hides the pixmap of the same name until the case ends. The insets leave
        // about 40 by 33 pixels, in which the photo becomes about 25 by 33.
        const QRectF picture = slide.adjusted(slide.width() * 0.22, slide.height() * 0.18, -slide.width() * 0.22,
                                              -slide.height() * 0.18);
        drawLandscape(p, fitted(picture, photoW, photoH));
        p.setPen(QPen(QColor(120, 100, 70), 1));
        p.setBrush(Qt::NoBrush);
        p.drawRect(fitted(picture, photoW, photoH).adjusted(-1, -1, 0, 0));
        break;
    }
    default: // the slide takes the photo's shape
        slide = fitted(area, photoW, photoH);
        drawLandscape(p, slide);
        break;
    }
    p.setPen(QPen(edge, 1));
    p.setBrush(Qt::NoBrush);
    // A one-pixel outline also covers the row and column at its right and bottom ends, so moving
    // only the top left corner out by one puts the line just outside the slide on all sides.
    p.drawRect(slide.adjusted(-1, -1, 0, 0));
    return picture;
}

QPixmap LoadDefaultBackgroundPicture()
{
    constexpr int kSize = 100;
    QImage paper(kSize, kSize, QImage::Format_RGB32);
    paper.fill(Qt::white);
    // Warm paper with a fixed grain, darker towards its edges, on a white margin.
    std::uint32_t seed = 0x9E3779B9u;
    for (int y = 6; y < kSize - 6; ++y)
        for (int x = 6; x < kSize - 6; ++x) {
            // A xorshift generator with a fixed start gives the same grain on every call; it
            // relies on 32-bit wrap-around and a start other than 0, from which it never reaches
            // 0.
            seed ^= seed << 13;
            seed ^= seed >> 17;
            seed ^= seed << 5;
            const int dx = 2 * x - kSize, dy = 2 * y - kSize;
            // The grain runs from -5 to 5, and the darkening grows with the squared distance from
            // the middle: 0 there, 13 halfway down the left edge, 27 in the top left corner.
            const int grain = int(seed % 11) - 5 - (dx * dx + dy * dy) * 18 / (kSize * kSize);
            // The upper limit of 254 keeps the paper from matching the pure white margin, which
            // the caller turns transparent.
            paper.setPixel(x, y, qRgb(std::clamp(238 + grain, 0, 254), std::clamp(228 + grain, 0, 254),
                                      std::clamp(212 + grain, 0, 254)));
        }
    QPixmap picture = QPixmap::fromImage(paper);
    QPainter p(&picture);
    p.setPen(QPen(QColor(170, 150, 120), 1));
    // The outline covers pixels 6 to 93, the outermost ring of the paper; no brush is set, so the
    // grain stays.
    p.drawRect(6, 6, kSize - 13, kSize - 13);
    return picture;
}

QPixmap LoadRefreshIcon()
{
    constexpr int kSize = 32;
    QPixmap icon(kSize, kSize);
    icon.fill(Qt::transparent);
    QPainter p(&icon);
    p.setRenderHint(QPainter::Antialiasing);
    const QColor green(30, 130, 60);
    const QRectF ring(6, 6, kSize - 12, kSize - 12);
    p.setPen(QPen(green, 3, Qt::SolidLine, Qt::FlatCap));
    // Two arcs, each ending in an arrow head that points along the turn.
    p.drawArc(ring, 100 * 16, 150 * 16);
    // Qt counts arcs in sixteenths of a degree, counter-clockwise from three o'clock. The arcs end
    // at 250 and at 430, which is 70, leaving two gaps of 30 degrees.
    p.drawArc(ring, 280 * 16, 150 * 16);
    p.setPen(Qt::NoPen);
    p.setBrush(green);
    const QPointF centre = ring.center();
    const qreal radius = ring.width() / 2;
    // These are the end angles of the two arcs and must change with them.
    for (qreal end : { 250.0, 70.0 }) {
        const qreal a = qDegreesToRadians(end);
        // The sine is subtracted because y grows downwards on screen; 70 degrees gives a point
        // near (19.4, 6.6).
        const QPointF tip(centre.x() + radius * std::cos(a), centre.y() - radius * std::sin(a));
        // Tangent in the direction the arc runs (counter-clockwise on screen).
        const QPointF along(-std::sin(a), -std::cos(a));
        const QPointF out(std::cos(a), -std::sin(a));
        QPolygonF head;
        // The head reaches 5 pixels ahead of the arc's end and 1 behind it, and is 10 wide at its
        // base.
        head << tip + along * 5 << tip + out * 5 - along * 1 << tip - out * 5 - along * 1;
        p.drawPolygon(head);
    }
    return icon;
}

QPixmap CellOf(const QPixmap& strip, int index, int cell)
{
    // The cell size must be the one the strip was drawn with: index 2 at 32 pixels takes columns
    // 64 to 95. The copy is independent of the strip.
    return strip.copy(index * cell, 0, cell, strip.height());
}

QPixmap LoadBannerPicture()
{
    constexpr int kSize = 128;
    QPixmap picture(kSize, kSize);
    picture.fill(QColor(236, 236, 236));
    QPainter p(&picture);
    p.setRenderHint(QPainter::Antialiasing);
    // A photo card with a landscape and two title lines under it: a banner still to be chosen.
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(0, 0, 0, 45));
    // The shadow goes first, 3.5 pixels right and down, so the card hides all but its right and
    // lower rims.
    p.drawRoundedRect(QRectF(14, 14, 104, 104), 4, 4);
    p.setPen(QPen(QColor(150, 150, 150), 1));
    p.setBrush(QColor(252, 252, 252));
    // The half-pixel offset centres the one-pixel outline on whole pixels, keeping it sharp under
    // antialiasing.
    p.drawRoundedRect(QRectF(10.5, 10.5, 104, 104), 4, 4);
    drawLandscape(p, QRectF(18, 18, 88, 62));
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(110, 110, 110));
    p.drawRoundedRect(QRectF(18, 88, 66, 7), 3, 3);
    p.setBrush(QColor(175, 175, 175));
    p.drawRoundedRect(QRectF(18, 100, 46, 5), 2, 2);
    return picture;
}

QCursor MakeDrawnCursor(const std::function<void(QPainter&)>& paint, int hotX, int hotY)
{
    QPixmap picture(32, 32);
    picture.fill(Qt::transparent);
    QPainter p(&picture);
    p.setRenderHint(QPainter::Antialiasing);
    paint(p);
    // The painter must let go of the picture before the cursor takes it.
    p.end();
    return QCursor(picture, hotX, hotY);
}

QCursor LoadColorCastCursor()
{
    return MakeDrawnCursor(
        [](QPainter& p) {
            // A wide white stroke under a narrower black one leaves a light rim, so the dropper
            // shows on dark and light photos alike. The hot spot at 1, 30 belongs to this stroke's
            // lower end and must move with it.
            p.setPen(QPen(Qt::white, 4));
            p.drawLine(QPointF(2, 29), QPointF(17, 14));
            p.setPen(QPen(Qt::black, 2));
            p.drawLine(QPointF(2, 29), QPointF(17, 14));
            p.setPen(QPen(Qt::white, 1));
            p.setBrush(QColor(50, 50, 50));
            p.drawEllipse(QPointF(22, 9), 6, 6);
        },
        1, 30);
}

QCursor LoadRedEyeCursor()
{
    return MakeDrawnCursor(
        [](QPainter& p) {
            // White comes first and the thin black line over it, for the same rim. The arms stop
            // at 11 and start again at 19, leaving the middle free for the red dot around the hot
            // spot.
            for (const QColor& colour : { QColor(Qt::white), QColor(Qt::black) }) {
                p.setPen(QPen(colour, colour == Qt::white ? 3 : 1));
                p.drawLine(15, 1, 15, 11);
                p.drawLine(15, 19, 15, 29);
                p.drawLine(1, 15, 11, 15);
                p.drawLine(19, 15, 29, 15);
            }
            p.setPen(QPen(Qt::black, 1));
            p.setBrush(QColor(220, 0, 0));
            p.drawEllipse(QPointF(15.5, 15.5), 3, 3);
        },
        15, 15);
}

} // namespace app

// The custom colour page: two views of one colour, kept in step with six number boxes.
#include "platform/ui/colorpicker.h"

#include "platform/numbertext.h"

#include <QEvent>
#include <QGroupBox>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QToolButton>

#include <algorithm>
#include <cmath>

namespace platform {
namespace {

// The cube picture: black corner and the ends of the red, green and blue axes.
constexpr QSize kCubeSize { 190, 190 };
// The corner is inside the picture, not at an edge, because the three axes leave it in different
// directions. Pixel offsets from this point are what buildPictures turns into colour components.
constexpr QPoint kCubeCorner { 102, 108 };
// The index is the component throughout: 0 red, 1 green, 2 blue. Red runs straight up for 99
// pixels, green down to the left and blue down to the right; applyRgbPoint relies on these
// directions when it limits the mouse.
constexpr QPoint kCubeAxisEnds[3] = { { 102, 9 }, { 23, 147 }, { 181, 147 } };
// The wheel picture: a disc of radius 100 around (100, 100).
constexpr int kWheelRadius = 100;
// The extra pixel makes room for both rims: columns 0 to 200 with the centre at 100.
constexpr QSize kWheelSize { 2 * kWheelRadius + 1, 2 * kWheelRadius + 1 };
constexpr int kBarWidth = 20;

// Edits and their spin buttons: red, green, blue, hue, saturation, brightness.
constexpr const char* kEditIds[6] = { "1049", "1050", "1051", "1010", "1012", "1014" };
// The order of the boxes is shared by these tables, the values in setSpinPositions and the
// pointers in onNumberChanged, so a change to one must be made in all of them.
constexpr const char* kSpinIds[6] = { "1003", "1005", "1007", "1011", "1013", "1015" };
constexpr const char* kEditLabels[6] = { "R:", "G:", "B:", "H:", "S:", "B:" };

QColor qcolor(RgbTriple c) { return QColor(c.red, c.green, c.blue); }

// The centre is always 5 pixels from the left and top edges, whatever the size. Size 11 reaches 5
// pixels to each side, size 10 only 4 to the right and below. applyRgbPoint adds 5 to a marker's
// top to get the centre row back.
QRect squareAround(QPoint centre, int size) { return QRect(centre.x() - 5, centre.y() - 5, size, size); }

void drawSwatch(QPainter& painter, const QRect& r, QColor colour)
{
    painter.fillRect(r, colour);
    painter.setPen(Qt::black);
    // drawRect with a one-pixel pen covers one pixel more than the rectangle's width and height,
    // hence the shrinking by one.
    painter.drawRect(r.adjusted(0, 0, -1, -1));
    QRect inner = r.adjusted(1, 1, -2, -2);
    painter.setPen(QColor(192, 192, 192));
    painter.drawLine(inner.topLeft(), inner.topRight());
    painter.drawLine(inner.topLeft(), inner.bottomLeft());
    // The dark lines come second, so they win the two corner pixels they share with the light
    // ones.
    painter.setPen(QColor(128, 128, 128));
    painter.drawLine(inner.bottomLeft(), inner.bottomRight());
    painter.drawLine(inner.topRight(), inner.bottomRight());
}

} // namespace

// --- CColorPickerDlg

CColorPickerDlg::CColorPickerDlg(COLORREF* color, std::string* hexText, QWidget* parent, CustomColorStyle style)
    : QWidget(parent)
    , m_style(style)
    , m_color(color)
    , m_hex(hexText)
{
    setObjectName("130");
    setWindowTitle("Custom Color");
    // The old components are set only here. OnSetActive leaves them alone, so the Old swatch keeps
    // the colour the page was created with.
    m_red = m_oldRed = GetRValue(*color);
    m_green = m_oldGreen = GetGValue(*color);
    m_blue = m_oldBlue = GetBValue(*color);
    HsvTriple hsv = RgbTripleToHsv(Rgb());
    m_hue = hsv.hue;
    m_saturation = hsv.saturation;
    m_brightness = hsv.brightness;

    auto* rgbBox = new QGroupBox("RGB", this);
    rgbBox->setObjectName("1000");
    rgbBox->setGeometry(8, 8, 200, 222);
    auto* hsbBox = new QGroupBox("HSB", this);
    hsbBox->setObjectName("1001");
    hsbBox->setGeometry(216, 8, 276, 246);
    // The RGB boxes stand in a column and the HSB boxes in a row. Box 2 lands at (12, 298), box 4
    // at (308, 264).
    for (int i = 0; i < 6; ++i) {
        const bool rgb = i < 3;
        const int x = rgb ? 12 : 216 + (i - 3) * 92;
        const int y = rgb ? 238 + i * 30 : 264;
        auto* label = new QLabel(kEditLabels[i], this);
        label->setGeometry(x, y + 3, 18, 18);
        m_edits[i] = new QLineEdit(this);
        m_edits[i]->setObjectName(kEditIds[i]);
        m_edits[i]->setGeometry(x + 20, y, 44, 24);
        m_spins[i] = new CIntSpinButton(m_edits[i], this);
        m_spins[i]->setObjectName(kSpinIds[i]);
        m_spins[i]->move(x + 65, y + 1);
        // The hue button goes up to 360, but onNumberChanged stores at most 359, so 360 becomes
        // 359.
        m_spins[i]->SetRange(0, i == 3 ? 360 : 255);
        connect(m_edits[i], &QLineEdit::textChanged, this, [this, i](const QString& text) { onNumberChanged(i, text); });
    }
    auto* oldLabel = new QLabel("Old", this);
    oldLabel->setGeometry(110, 236, 45, 16);
    auto* newLabel = new QLabel("New", this);
    newLabel->setGeometry(160, 236, 45, 16);
    // The two swatch widgets only hold an id and a place. paintEvent paints the colours itself in
    // the rectangles copied from them below.
    auto* oldSwatch = new QWidget(this);
    oldSwatch->setObjectName("1008");
    oldSwatch->setGeometry(110, 254, 45, 64);
    auto* newSwatch = new QWidget(this);
    newSwatch->setObjectName("1009");
    newSwatch->setGeometry(160, 254, 45, 64);
    setFixedSize(500, 330);

    // Places of the views inside their group boxes.
    m_rgbArea = rgbBox->geometry();
    // The group boxes are direct children of the page, so their geometry is already in the
    // coordinates that mouse events and painting use.
    m_hsbArea = hsbBox->geometry();
    m_oldSwatch = oldSwatch->geometry();
    m_newSwatch = newSwatch->geometry();
    // With the box at (216, 8) the wheel's top left comes to (231, 33), its centre to (331, 133),
    // and the bar to x 452, 20 wide and 201 high. Only the top left of this rectangle is used
    // afterwards.
    QRect hsb = m_hsbArea.adjusted(5, 5, -5, -5);
    hsb.setLeft(hsb.left() + 10);
    hsb.setTop(hsb.top() + 20);
    m_wheelOrigin = hsb.topLeft();
    m_wheelCentre = m_wheelOrigin + QPoint(kWheelRadius, kWheelRadius);
    m_bar = QRect(hsb.left() + kWheelSize.width() + 20, hsb.top(), kBarWidth, kWheelSize.height());
    // The same steps put the cube picture at (10, 23) and its black corner at (112, 131).
    QRect rgb = m_rgbArea.adjusted(5, 5, -5, -5);
    rgb.setTop(rgb.top() + 10);
    rgb.setLeft(rgb.left() - 3);
    m_cubeOrigin = rgb.topLeft();
    m_corner = m_cubeOrigin + kCubeCorner;
    for (int axis = 0; axis < 3; ++axis) {
        m_axisEnd[axis] = m_cubeOrigin + kCubeAxisEnds[axis];
        // Lengths are whole pixels and serve both directions: computeBox turns a component into a
        // distance with them, applyRgbPoint a distance into a component.
        m_axisLength[axis] = PointDistance(m_corner.x(), m_corner.y(), m_axisEnd[axis].x(), m_axisEnd[axis].y());
    }
    buildPictures();
    computeMarkers();
    computeBox();
    setSpinPositions();
    // Set last, so that text changes caused by filling the boxes above are ignored by
    // onNumberChanged and creating the page never writes to the caller's colour or text.
    m_initialised = true;
}

void CColorPickerDlg::buildPictures()
{
    const QColor face = palette().color(QPalette::Button);
    // The cube seen from its black corner: the three faces that meet there fill a hexagon.
    m_cube = QImage(kCubeSize, QImage::Format_RGB32);
    // The axes as vectors from the black corner, the form the equations below need.
    const QPoint axes[3] = { kCubeAxisEnds[0] - kCubeCorner, kCubeAxisEnds[1] - kCubeCorner, kCubeAxisEnds[2] - kCubeCorner };
    for (int y = 0; y < kCubeSize.height(); ++y)
        for (int x = 0; x < kCubeSize.width(); ++x) {
            const double vx = x - kCubeCorner.x(), vy = y - kCubeCorner.y();
            QColor colour = face;
            // Each pass tries the face on which one component is zero. The offset from the corner
            // is solved as s times one axis plus t times the other, and s and t are the two
            // remaining components as fractions. Pixel (102, 147) has offset (0, 39), which on the
            // green-blue face gives s = t = 0.5 and the colour (0, 128, 128).
            for (int zero = 0; zero < 3; ++zero) {
                const QPoint a = axes[(zero + 1) % 3], b = axes[(zero + 2) % 3];
                const double det = double(a.x()) * b.y() - double(a.y()) * b.x();
                const double s = (vx * b.y() - vy * b.x()) / det, t = (double(a.x()) * vy - double(a.y()) * vx) / det;
                // The small tolerance keeps edge pixels that fall just outside by rounding. It is
                // why the components are clamped below: 1.004 would otherwise give 256.
                if (s < -0.004 || t < -0.004 || s > 1.004 || t > 1.004)
                    continue;
                int c[3] = {};
                c[(zero + 1) % 3] = std::clamp(int(s * 255 + 0.5), 0, 255);
                c[(zero + 2) % 3] = std::clamp(int(t * 255 + 0.5), 0, 255);
                colour = QColor(c[0], c[1], c[2]);
                break;
            }
            m_cube.setPixelColor(x, y, colour);
        }
    // The wheel: hue as the angle counter-clockwise from the right, saturation as the distance.
    m_wheel = QImage(kWheelSize, QImage::Format_RGB32);
    for (int y = 0; y < kWheelSize.height(); ++y)
        for (int x = 0; x < kWheelSize.width(); ++x) {
            // Pixels beyond the radius take the button-face colour, so the square picture looks
            // like a disc on the page.
            int distance = PointDistance(x, y, kWheelRadius, kWheelRadius);
            if (distance > kWheelRadius) {
                m_wheel.setPixelColor(x, y, face);
                continue;
            }
            // The angle is in radians and may be negative; -57 degrees becomes hue 303.
            int hue = int(PointAngle(x, y, kWheelRadius, kWheelRadius) * 180 / 3.14159265358);
            if (hue < 0)
                hue += 360;
            // Brightness is fixed at 255, so the picture does not depend on the current colour and
            // need not be rebuilt when that changes. A distance of 50 gives saturation 127.
            m_wheel.setPixelColor(x, y, qcolor(HsvTripleToRgb(HsvTriple { hue % 360, distance * 255 / kWheelRadius, 255 }, m_style.arithmetic)));
        }
}

void CColorPickerDlg::OnSysColorChange()
{
    // The button-face colour is stored in the pictures' outer pixels, so a repaint alone would
    // still show the old one.
    buildPictures();
    update();
}

void CColorPickerDlg::changeEvent(QEvent* event)
{
    QWidget::changeEvent(event);
    // A palette change during construction needs no answer, since the constructor builds the
    // pictures itself.
    if (event->type() == QEvent::PaletteChange && m_initialised)
        OnSysColorChange();
}

void CColorPickerDlg::computeMarkers()
{
    POINT p = PolarToPoint(m_hue, m_saturation, m_wheelCentre.x(), m_wheelCentre.y());
    m_wheelMarker = squareAround(QPoint(p.x, p.y), m_style.markerSize);
    const int barBottom = m_bar.top() + m_bar.height();
    // Brightness grows upwards. With the bar from 33 to 234, brightness 255 gives y 33, 128 gives
    // 134 and 0 gives 234.
    const int y = barBottom - m_bar.height() * m_brightness / 255;
    m_barMarker = QRect(QPoint(m_bar.left() - 2, y - 4), QPoint(m_bar.left() + m_bar.width() + 2, y + 4));
}

// The component points lie on the axes (PointAlongLine from the black corner); the box's other
// corners are crossings of lines through those points, each parallel to another axis.
void CColorPickerDlg::computeBox()
{
    const int components[3] = { m_red, m_green, m_blue };
    double slopes[3];
    for (int axis = 0; axis < 3; ++axis) {
        const int length = m_axisLength[axis];
        const QPoint end = m_axisEnd[axis];
        slopes[axis] = LineSlope(end.x(), end.y(), m_corner.x(), m_corner.y());
        // The product is taken before the division to keep precision in whole numbers: red 128 on
        // the 99-pixel axis gives 12672 / 255 = 49. Component 255 gives the full length, the end
        // of the axis.
        const POINT marker = PointAlongLine(m_corner.x(), m_corner.y(), end.x(), end.y(),
            components[axis] * length / 255, length);
        // Dividing by 255 or multiplying by its reciprocal gives the same whole distance on
        // axes of this length, so the markers and the box share their points.
        m_axisPoint[axis] = QPoint(marker.x, marker.y);
        m_axisMarker[axis] = squareAround(m_axisPoint[axis], m_style.markerSize);
    }
    // A line is held as a point and a slope; the intercept starts as 0 and is filled in from the
    // other three fields.
    const auto lineThrough = [](QPoint point, double slope) {
        LineRecord line { double(point.x()), double(point.y()), slope, 0 };
        line.intercept = LineIntercept(line);
        return line;
    };
    // The slope arguments are axis numbers: each line runs through its point parallel to that
    // axis.
    const auto crossing = [&](QPoint first, int firstSlope, QPoint second, int secondSlope) {
        const POINT p = IntersectLines(lineThrough(first, slopes[firstSlope]), lineThrough(second, slopes[secondSlope]));
        return QPoint(p.x, p.y);
    };
    const QPoint& red = m_axisPoint[0];
    const QPoint& green = m_axisPoint[1];
    const QPoint& blue = m_axisPoint[2];
    m_box[0] = red;
    m_box[1] = green;
    m_box[2] = blue;
    // Red plus green lies where the line through the red point parallel to green meets the line
    // through the green point parallel to red. The next two corners follow the same pattern.
    m_box[3] = crossing(red, 1, green, 0);
    m_box[4] = crossing(red, 2, blue, 0);
    m_box[5] = crossing(green, 2, blue, 1);
    // The corner with all three components is found from corners 5 and 3, so those must be
    // computed first.
    m_box[6] = crossing(m_box[5], 0, m_box[3], 2);
    m_box[7] = m_corner;
}

void CColorPickerDlg::setSpinPositions()
{
    // The earlier value is restored, not simply cleared, because refresh calls this with the flag
    // already set and clears it itself.
    const bool wasUpdating = m_updating;
    m_updating = true;
    const int values[6] = { m_red, m_green, m_blue, m_hue, m_saturation, m_brightness };
    for (int i = 0; i < 6; ++i)
        m_spins[i]->SetPos(values[i]);
    m_updating = wasUpdating;
}

// The hexadecimal text is made from the colour just stored, so the caller's two values agree.
// Typed numbers come here at once, a drag only when the button is released.
void CColorPickerDlg::writeResult()
{
    *m_color = RGB(m_red, m_green, m_blue);
    *m_hex = CColorHls(*m_color).ToHexString();
}

void CColorPickerDlg::refresh()
{
    // While the flag is set, onNumberChanged ignores the text changes that come from writing the
    // boxes. Without it, showing a colour would count as typing one, and rounding between RGB and
    // HSB could alter it.
    m_updating = true;
    computeBox();
    computeMarkers();
    update();
    setSpinPositions();
    m_updating = false;
}

void CColorPickerDlg::OnSetActive()
{
    // Only reads the shared colour; neither it nor the text is written until the user changes
    // something.
    m_red = GetRValue(*m_color);
    m_green = GetGValue(*m_color);
    m_blue = GetBValue(*m_color);
    HsvTriple hsv = RgbTripleToHsv(Rgb());
    m_hue = hsv.hue;
    m_saturation = hsv.saturation;
    m_brightness = hsv.brightness;
    refresh();
}

void CColorPickerDlg::onNumberChanged(int box, const QString& text)
{
    if (!m_initialised || m_updating)
        return;
    int* components[6] = { &m_red, &m_green, &m_blue, &m_hue, &m_saturation, &m_brightness };
    const int value = ReadLeadingInt(text.toStdString());
    // A text that still means the stored number ends here, so the other three components are not
    // converted again without need.
    if (value == *components[box])
        return;
    *components[box] = std::clamp(value, 0, box == 3 ? 359 : 255);
    // Both directions use the same hue in degrees, so a hue typed here is the hue shown.
    if (box < 3) {
        HsvTriple hsv = RgbTripleToHsv(Rgb());
        m_hue = hsv.hue;
        m_saturation = hsv.saturation;
        m_brightness = hsv.brightness;
    } else {
        // The typed hue, saturation and brightness are kept as they are instead of being derived
        // back from the rounded RGB. At brightness 0 every hue gives black, and a round trip would
        // lose the hue.
        RgbTriple rgb = HsvTripleToRgb(Hsv(), m_style.arithmetic);
        m_red = rgb.red;
        m_green = rgb.green;
        m_blue = rgb.blue;
    }
    writeResult();
    refresh();
}

void CColorPickerDlg::applyHsvPoint(QPoint point)
{
    // Mode 1 is the wheel and sets hue and saturation; mode 2 is the bar and sets brightness
    // alone. The mode chosen on the press stays for the whole drag, even when the mouse leaves the
    // view.
    if (m_hsvDrag == 1) {
        int hue = int(PointAngle(point.x(), point.y(), m_wheelCentre.x(), m_wheelCentre.y()) * 180 / 3.14159265358);
        if (hue < 0)
            hue += 360;
        m_hue = hue;
        // Beyond the rim the saturation stays at 255 while the hue goes on following the mouse: a
        // distance of 150 gives 382, cut to 255.
        m_saturation = std::min(PointDistance(point.x(), point.y(), m_wheelCentre.x(), m_wheelCentre.y()) * 255 / kWheelRadius, 255);
    } else {
        const int barBottom = m_bar.top() + m_bar.height();
        // The reverse of the sum in computeMarkers: y 134 gives 100 * 255 / 201 = 126, and
        // positions above or below the bar are held at 255 and 0.
        m_brightness = std::clamp((barBottom - point.y()) * 255 / m_bar.height(), 0, 255);
    }
    RgbTriple rgb = HsvTripleToRgb(Hsv(), m_style.arithmetic);
    m_red = rgb.red;
    m_green = rgb.green;
    m_blue = rgb.blue;
    refresh();
}

void CColorPickerDlg::applyRgbPoint(QPoint mouse)
{
    QPoint point;
    // The mouse is held to the axis's own side of the black corner, so dragging red below the
    // corner gives 0. Red uses only the mouse's row. Green and blue use only its column and take
    // the row from the marker's present place, which refresh moves after each step.
    switch (m_dragAxis) {
    case 0: point = QPoint(m_corner.x(), std::min(mouse.y(), m_corner.y())); break;
    case 1: point = QPoint(std::min(mouse.x(), m_corner.x()), m_axisMarker[1].top() + 5); break;
    default: point = QPoint(std::max(mouse.x(), m_corner.x()), m_axisMarker[2].top() + 5); break;
    }
    const int length = m_axisLength[m_dragAxis];
    const int distance = std::min(PointDistance(m_corner.x(), m_corner.y(), point.x(), point.y()), length);
    // The distance is capped at the axis length above, so the result stays within 0 to 255. On the
    // red axis 50 pixels give 50 / 99 * 255, cut to 128.
    const int component = int(double(distance) / length * 255);
    (m_dragAxis == 0 ? m_red : m_dragAxis == 1 ? m_green : m_blue) = component;
    HsvTriple hsv = RgbTripleToHsv(Rgb());
    m_hue = hsv.hue;
    m_saturation = hsv.saturation;
    m_brightness = hsv.brightness;
    // Shows the new colour without storing it; mouseReleaseEvent does that.
    refresh();
}

void CColorPickerDlg::mousePressEvent(QMouseEvent* event)
{
    if (event->button() != Qt::LeftButton)
        return;
    const QPoint point = event->position().toPoint();
    if (m_hsbArea.contains(point)) {
        m_rgbDrag = false;
        if (PointDistance(point.x(), point.y(), m_wheelCentre.x(), m_wheelCentre.y()) <= kWheelRadius)
            m_hsvDrag = 1;
        else if (m_bar.contains(point))
            m_hsvDrag = 2;
        else
            m_hsvDrag = 0;
        // A press on the wheel or bar takes effect at once, so a plain click picks a colour. On
        // the cube a press only takes hold of a marker, and the colour changes with the first
        // move.
        if (m_hsvDrag)
            applyHsvPoint(point);
    } else if (m_rgbArea.contains(point)) {
        m_hsvDrag = 0;
        // Markers can overlap, and the first match wins. For black all three lie on the corner, so
        // red is the one taken.
        for (int axis = 0; axis < 3; ++axis)
            if (m_axisMarker[axis].contains(point)) {
                m_rgbDrag = true;
                m_dragAxis = axis;
                break;
            }
    }
}

void CColorPickerDlg::mouseMoveEvent(QMouseEvent* event)
{
    // A move event has no button of its own, so the held buttons are asked instead.
    if (!(event->buttons() & Qt::LeftButton))
        return;
    if (m_hsvDrag)
        applyHsvPoint(event->position().toPoint());
    else if (m_rgbDrag)
        applyRgbPoint(event->position().toPoint());
}

void CColorPickerDlg::mouseReleaseEvent(QMouseEvent* event)
{
    // A release without a drag must not store anything.
    if (event->button() != Qt::LeftButton || (!m_hsvDrag && !m_rgbDrag))
        return;
    m_hsvDrag = 0;
    m_rgbDrag = false;
    writeResult();
}

void CColorPickerDlg::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    drawSwatch(painter, m_oldSwatch, QColor(m_oldRed, m_oldGreen, m_oldBlue));
    painter.drawImage(m_wheelOrigin, m_wheel);
    // The bar is drawn row by row on each paint because it shows the current hue and saturation.
    // The top row has value 200 * 255 / 201 = 253, the bottom row 0.
    for (int r = 0; r < m_bar.height(); ++r) {
        const int value = (m_bar.height() - 1 - r) * 255 / m_bar.height();
        painter.fillRect(m_bar.left(), m_bar.top() + r, m_bar.width(), 1, qcolor(HsvTripleToRgb(HsvTriple { m_hue, m_saturation, value }, m_style.arithmetic)));
    }
    painter.drawImage(m_cubeOrigin, m_cube);
    drawSwatch(painter, m_newSwatch, QColor(m_red, m_green, m_blue));

    // Markers and the box in white XOR, so they show on any colour beneath.
    painter.setCompositionMode(QPainter::RasterOp_SourceXorDestination);
    // XOR with white inverts what is already there, so the pictures must be painted before this
    // point.
    painter.setBrush(Qt::NoBrush);
    painter.setPen(QPen(Qt::white, 1));
    painter.drawRect(m_wheelMarker.adjusted(0, 0, -1, -1));
    for (const QRect& marker : m_axisMarker)
        painter.drawRect(marker.adjusted(0, 0, -1, -1));
    // Nine of the box's twelve edges; the three that meet at the black corner, along the axes, are
    // left out. Each edge is listed once, as a second XOR pass would erase it.
    const std::pair<int, int> edges[] = { { 0, 3 }, { 0, 4 }, { 1, 3 }, { 1, 5 }, { 2, 4 }, { 2, 5 }, { 3, 6 }, { 4, 6 }, { 5, 6 } };
    for (auto [a, b] : edges)
        painter.drawLine(m_box[a], m_box[b]);
    painter.setPen(QPen(Qt::white, 2));
    painter.drawRect(m_barMarker);
}

} // namespace platform

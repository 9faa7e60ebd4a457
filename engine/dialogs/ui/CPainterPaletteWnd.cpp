// The colour field: coordinates of six colour models, the field image rendered straight into its
// own 24-bit bitmap, and the mouse and keys that move the picked colour.
#include "engine/dialogs/ui/CPainterPaletteWnd.h"

#include "engine/pixel/colorspace.h"

#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QPolygon>

#include <algorithm>
#include <cmath>
#include <cstdint>

namespace engine {

namespace {

constexpr platform::DWORD kVisibleStyle = 0x10000000;
// 1 / 255 as the field has always multiplied by it.
constexpr double kByteStep = 0.00392156862745098;

struct AxisRange {
    int third, x, y;
};
constexpr AxisRange kAxisRanges[6] = {
    { 255, 255, 255 }, { 255, 255, 255 }, { 255, 255, 255 },
    { 3599, 1000, 1000 }, { 1000, 3599, 1000 }, { 1000, 3599, 1000 },
};

QColor qcolor(platform::COLORREF c) { return QColor(platform::GetRValue(c), platform::GetGValue(c), platform::GetBValue(c)); }

// Maps p in [from, to] onto 0..maximum, rounding up; a field of no extent maps everything to 0.
int mapToAxis(double offset, int extent, int maximum)
{
    if (extent <= 0)
        return 0;
    return static_cast<std::int16_t>(static_cast<int>(std::ceil(offset * maximum / extent)));
}

} // namespace

void CEdgePainter::Draw3DFrame(QPainter& painter, int left, int top, int right, int bottom, int flags)
{
    const QColor shadow = QPalette().color(QPalette::Dark);
    const QColor highlight = QPalette().color(QPalette::Light);
    const bool sunken = flags & 2;
    painter.save();
    painter.setBrush(Qt::NoBrush);
    painter.setPen(QPen(sunken ? shadow : highlight, 0));
    painter.drawPolyline(QPolygon({ QPoint(left, bottom), QPoint(left, top), QPoint(right + 1, top) }));
    painter.setPen(QPen(sunken ? highlight : shadow, 0));
    painter.drawPolyline(QPolygon({ QPoint(left + 1, bottom), QPoint(right, bottom), QPoint(right, top) }));
    if (flags & 4) {
        painter.setPen(QPen(Qt::black, 0));
        // Right and bottom exclusive, as a GDI rectangle outline.
        painter.drawRect(QRect(QPoint(left + 1, top + 1), QPoint(right - 1, bottom - 1)));
    }
    painter.restore();
}

void CEdgePainter::Draw3DFrameRect(QPainter& painter, const platform::RECT& rect, int flags)
{
    Draw3DFrame(painter, rect.left, rect.top, rect.right, rect.bottom, flags);
}

void CEdgePainter::DrawTriangle(QPainter& painter, int x, int y, int direction, int size, platform::COLORREF pen,
    platform::COLORREF brush)
{
    const int c = size - 1;
    static constexpr int kCorners[8][4] = {
        { 1, 1, 1, -1 }, { 1, 1, -1, 1 }, { -1, -1, -1, 1 }, { -1, -1, 1, -1 },
        { 1, 0, 0, 1 }, { 1, 0, 0, -1 }, { -1, 0, 0, 1 }, { -1, 0, 0, -1 },
    };
    if (direction < 1 || direction > 8)
        return;
    const int* k = kCorners[direction - 1];
    painter.save();
    painter.setPen(QPen(qcolor(pen), 0));
    painter.setBrush(qcolor(brush));
    painter.drawPolygon(QPolygon({ QPoint(x, y), QPoint(x + k[0] * c, y + k[1] * c), QPoint(x + k[2] * c, y + k[3] * c) }));
    painter.restore();
}

CPainterPaletteWnd::CPainterPaletteWnd()
{
    setAttribute(Qt::WA_OpaquePaintEvent);
    setMouseTracking(true);
    setFocusPolicy(Qt::ClickFocus);
}

bool CPainterPaletteWnd::Create(platform::DWORD style, const platform::RECT& rect, QWidget* parent, platform::UINT id)
{
    setParent(parent);
    setWindowTitle(QStringLiteral("QuillPainterPaletteWnd"));
    m_id = id;
    setObjectName(QString::number(id));
    setGeometry(rect.left, rect.top, rect.right - rect.left, rect.bottom - rect.top);
    if (style & kVisibleStyle)
        show();
    SetPartners(nullptr, nullptr);
    SetAxis(0);
    update();
    return true;
}

void CPainterPaletteWnd::SetAxis(int axis)
{
    if (axis == m_axis)
        return;
    axis &= 0x7F;
    if (axis > 5)
        return;
    m_axis = axis;
    m_third = m_x = m_y = 0;
    m_xMax = kAxisRanges[axis].x;
    m_yMax = kAxisRanges[axis].y;
    update();
}

void CPainterPaletteWnd::SetColor(platform::COLORREF colour)
{
    const int red = platform::GetRValue(colour), green = platform::GetGValue(colour), blue = platform::GetBValue(colour);
    int x = 0, y = 0, third = 0;
    if (m_axis >= 3 && m_axis <= 5) {
        double h = 0, s = 0, v = 0;
        RgbToHsv(red * kByteStep, green * kByteStep, blue * kByteStep, &h, &s, &v);
        const int hue = static_cast<int>(std::ceil(h * 10)), sat = static_cast<int>(std::ceil(s * 1000)),
                  val = static_cast<int>(std::ceil(v * 1000));
        if (m_axis == 3)
            x = sat, y = val, third = hue;
        else if (m_axis == 4)
            x = hue, y = val, third = sat;
        else
            x = hue, y = sat, third = val;
    } else if (m_axis == 0) {
        x = blue, y = green, third = red;
    } else if (m_axis == 1) {
        x = blue, y = red, third = green;
    } else if (m_axis == 2) {
        x = red, y = green, third = blue;
    }
    if (x == m_x && y == m_y && third == m_third)
        return;
    m_x = x, m_y = y, m_third = third;
    m_colour = GetColor();
    NotifyColorChanged(m_colour);
    update();
}

platform::COLORREF CPainterPaletteWnd::GetColor() const
{
    auto byte = [](int c) { return static_cast<unsigned>(c * 255 / 255) & 0xFF; };
    switch (m_axis) {
    case 0: return platform::RGB(byte(m_third), byte(m_y), byte(m_x));
    case 1: return platform::RGB(byte(m_y), byte(m_third), byte(m_x));
    case 2: return platform::RGB(byte(m_x), byte(m_y), byte(m_third));
    case 3: return HsvToColorRef(m_third * 0.1, double(m_x) / m_xMax, double(m_y) / m_yMax);
    case 4: return HsvToColorRef(m_x * 0.1, m_third * 0.001, double(m_y) / m_yMax);
    case 5: return HsvToColorRef(m_x * 0.1, double(m_y) / m_yMax, m_third * 0.001);
    default: return 0;
    }
}

void CPainterPaletteWnd::SetPartners(QObject* partner1, QObject* partner2)
{
    m_partner1 = partner1;
    m_partner2 = partner2;
}

long CPainterPaletteWnd::NotifyColorChanged(platform::COLORREF colour)
{
    if (m_id == 0)
        return -1;
    const PAINTERPALETTENOTIFY notify { this, m_id, colour };
    for (QObject* partner : { m_partner1, m_partner2 })
        if (partner)
            emit PainterPaletteChanged(partner, m_id, notify);
    if (!parentWidget())
        return -1;
    emit PainterPaletteChanged(parentWidget(), m_id, notify);
    return 0;
}

bool CPainterPaletteWnd::inHitRect(QPoint p) const
{
    return p.x() >= m_hit.left && p.x() <= m_hit.right && p.y() >= m_hit.top && p.y() <= m_hit.bottom;
}

void CPainterPaletteWnd::trackTo(QPoint point)
{
    const int px = std::max<int>(m_field.left, std::min<int>(point.x(), m_field.right));
    const int py = std::max<int>(m_field.top, std::min<int>(point.y(), m_field.bottom));
    const int x = mapToAxis(px - m_field.left, m_field.right - m_field.left, m_xMax);
    const int y = mapToAxis(m_field.bottom - py, m_field.bottom - m_field.top, m_yMax);
    if (x == m_x && y == m_y)
        return;
    setUserPosition(x, y);
}

void CPainterPaletteWnd::setUserPosition(int x, int y)
{
    m_x = x;
    m_y = y;
    update();
    m_colour = GetColor();
    NotifyColorChanged(m_colour);
}

void CPainterPaletteWnd::mousePressEvent(QMouseEvent* event)
{
    const QPoint p = event->position().toPoint();
    if (event->button() == Qt::LeftButton)
        setFocus(Qt::MouseFocusReason);
    if ((event->button() == Qt::LeftButton || event->button() == Qt::MiddleButton) && inHitRect(p)) {
        m_tracking = true;
        trackTo(p);
    }
}

void CPainterPaletteWnd::mouseMoveEvent(QMouseEvent* event)
{
    const QPoint p = event->position().toPoint();
    setCursor(m_tracking || inHitRect(p) ? Qt::CrossCursor : Qt::ArrowCursor);
    if (m_tracking)
        trackTo(p);
}

void CPainterPaletteWnd::mouseReleaseEvent(QMouseEvent* event)
{
    // A drag begun with the middle button also ends only with the left one.
    if (event->button() == Qt::LeftButton && m_tracking) {
        m_tracking = false;
        m_colour = GetColor();
        NotifyColorChanged(m_colour);
    } else if (event->button() == Qt::MiddleButton) {
        setFocus(Qt::MouseFocusReason);
    }
}

void CPainterPaletteWnd::mouseDoubleClickEvent(QMouseEvent*)
{
    setFocus(Qt::MouseFocusReason);
}

void CPainterPaletteWnd::keyPressEvent(QKeyEvent* event)
{
    if (m_tracking)
        return;
    int x = m_x, y = m_y;
    switch (event->key()) {
    case Qt::Key_PageUp: x = m_xMax, y = m_yMax; break;
    case Qt::Key_PageDown: x = m_xMax, y = 0; break;
    case Qt::Key_End: x = 0, y = 0; break;
    case Qt::Key_Home: x = 0, y = m_yMax; break;
    case Qt::Key_Left: --x; break;
    case Qt::Key_Right: ++x; break;
    case Qt::Key_Up: ++y; break;
    case Qt::Key_Down: --y; break;
    default: QWidget::keyPressEvent(event); return;
    }
    x = std::clamp(x, 0, std::max(m_xMax, 0));
    y = std::clamp(y, 0, std::max(m_yMax, 0));
    if (x != m_x || y != m_y)
        setUserPosition(x, y);
}

bool CPainterPaletteWnd::focusNextPrevChild(bool)
{
    // The field keeps Tab as it keeps the arrows.
    return false;
}

void CPainterPaletteWnd::changeEvent(QEvent* event)
{
    if (event->type() == QEvent::PaletteChange || event->type() == QEvent::StyleChange)
        update();
    QWidget::changeEvent(event);
}

void CPainterPaletteWnd::resizeEvent(QResizeEvent*)
{
    const int cx = width(), cy = height();
    m_client = { 0, 0, cx, cy };
    m_field = { 3, 3, cx - 3, cy - 3 };
    m_hit = m_field;
    m_dib = cx > 0 && cy > 0 ? QImage(cx, cy, QImage::Format_BGR888) : QImage();
}

void CPainterPaletteWnd::renderField()
{
    if (m_axis != 4 && m_axis != 5)
        return;
    const int w = m_field.right - m_field.left + 1;
    const int rows = m_field.bottom - m_field.top + 1;
    if (w <= 0 || rows <= 0)
        return;
    // A field of one row shows the bottom row alone.
    const double step = rows > 1 ? 1.0 / (rows - 1) : 0.0;
    double a = 0.0;
    for (int row = 0; row < rows; ++row, a += step) {
        const double s = m_axis == 4 ? m_third * 0.001 : a;
        const double v = m_axis == 4 ? a : m_third * 0.001;
        FillHueRamp(m_dib.scanLine(m_field.bottom - row) + 3 * m_field.left, w, s, v);
    }
}

void CPainterPaletteWnd::paintEvent(QPaintEvent*)
{
    if (m_dib.isNull())
        return;
    {
        QPainter painter(&m_dib);
        painter.fillRect(m_dib.rect(), palette().color(QPalette::Button));
        const platform::RECT frame { m_client.left + 1, m_client.top + 1, m_client.right - 1, m_client.bottom - 1 };
        m_edges.Draw3DFrameRect(painter, frame, 6);
    }
    renderField();
    {
        QPainter painter(&m_dib);
        painter.setClipRect(QRect(QPoint(m_field.left, m_field.top), QPoint(m_field.right, m_field.bottom)));
        const int mx = m_field.left + (m_field.right - m_field.left) * m_x / std::max(m_xMax, 1);
        const int my = m_field.bottom - (m_field.bottom - m_field.top) * m_y / std::max(m_yMax, 1);
        const platform::COLORREF c = GetColor();
        const int largest = std::max({ platform::GetRValue(c), platform::GetGValue(c), platform::GetBValue(c) });
        painter.setPen(QPen(largest < 128 ? Qt::white : Qt::black, 1));
        painter.setBrush(Qt::NoBrush);
        painter.drawEllipse(QRect(mx - 5, my - 5, 10, 10));
    }
    QPainter(this).drawImage(0, 0, m_dib);
}

} // namespace engine

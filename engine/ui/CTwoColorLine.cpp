// The guide pen.
#include "engine/ui/CTwoColorLine.h"

#include "engine/core/ui/DibPaint.h"

#include <QPainter>
#include <QScreen>
#include <QWidget>

#include <cmath>
#include <cstdlib>

namespace engine {

namespace {
// Draws lines through a QPainter in a repeating pattern of four dashes, walking each line pixel by
// pixel and drawing one span per dash. The constructor turns the dash lengths into pixels, MoveTo
// starts the pattern afresh, and LineTo carries it on through the stored dash index, remaining
// counts and pen. A joined outline therefore needs one MoveTo, then its LineTo calls in order.
constexpr double kMmPerInch = 25.4;
}

CTwoColorLine::CTwoColorLine(QPainter* dc, platform::COLORREF colour1, platform::COLORREF colour2, int width,
    const int dashes[4], double pixelsPerMm)
    : m_pDC(dc)
{
    if (!(pixelsPerMm > 0))
        pixelsPerMm = 96 / kMmPerInch;
    for (int i = 0; i < 4; ++i) {
        // Lengths are tenths of a millimetre: at 4 pixels per mm, 20 gives 8 pixels, while 1 gives
        // 0.4, rounds to 0 and makes the line plain.
        m_nDash[i] = static_cast<int>(std::lround(dashes[i] * pixelsPerMm / 10));
        if (m_nDash[i] <= 0)
            plain_ = true;
    }
    m_pen1 = QPen(ToQColor(colour1), width);
    if (colour2 != colour1)
        m_pen2 = QPen(ToQColor(colour2), width);
    Reset();
}

double CTwoColorLine::ScreenPixelsPerMm(const QWidget* widget)
{
    const QScreen* screen = widget ? widget->screen() : nullptr;
    if (screen) {
        const double millimetres = screen->physicalSize().height();
        const int pixels = screen->geometry().height();
        if (millimetres > 0 && pixels > 0)
            return pixels / millimetres;
    }
    return 96 / kMmPerInch;
}

void CTwoColorLine::Reset()
{
    m_nDashIndex = 0;
    m_nPen = 0;
    for (int i = 0; i < 4; ++i)
        m_nRemaining[i] = m_nDash[i];
    SelectPen();
}

void CTwoColorLine::SelectPen()
{
    if (m_pDC)
        m_pDC->setPen(m_nPen == 1 && m_pen2 ? *m_pen2 : m_pen1);
}

void CTwoColorLine::MoveTo(int x, int y)
{
    Reset();
    m_x = x, m_y = y;
}

void CTwoColorLine::DrawSpan(QPoint from, QPoint to)
{
    if (!m_pDC || from == to)
        return;
    // The painter's line includes its last pixel, so the end is pulled back by one along the
    // longer axis: (0,0) to (5,0) draws to (4,0), and the next span starts at 5.
    const int dx = to.x() - from.x(), dy = to.y() - from.y();
    QPoint last = to;
    if (std::abs(dx) >= std::abs(dy))
        last.rx() -= dx > 0 ? 1 : -1;
    else
        last.ry() -= dy > 0 ? 1 : -1;
    if (last == from)
        m_pDC->drawPoint(from);
    else
        m_pDC->drawLine(from, last);
}

void CTwoColorLine::LineTo(int x, int y)
{
    const QPoint end(x, y);
    if (plain_) {
        m_nPen = 0;
        SelectPen();
        DrawSpan(QPoint(m_x, m_y), end);
        m_x = x, m_y = y;
        return;
    }
    const int dx = x - m_x, dy = y - m_y;
    const bool xMajor = std::abs(dx) >= std::abs(dy);
    const int major = xMajor ? std::abs(dx) : std::abs(dy);
    const int minor = xMajor ? std::abs(dy) : std::abs(dx);
    const int stepX = dx > 0 ? 1 : dx < 0 ? -1 : 0, stepY = dy > 0 ? 1 : dy < 0 ? -1 : 0;
    QPoint at(m_x, m_y);
    QPoint segment = at;
    // The minor axis steps when the error runs out: for 4 across and 2 down it goes 4, 2, 0, so y
    // moves at steps 2 and 4.
    int error = major;
    for (int i = 1; i <= major; ++i) {
        if (xMajor)
            at.rx() += stepX;
        else
            at.ry() += stepY;
        error -= minor;
        if (error <= 0) {
            if (xMajor)
                at.ry() += stepY;
            else
                at.rx() += stepX;
            error += major;
        }
        // The count outlives the call, so a dash cut short by the end point is finished by the
        // next LineTo.
        if (--m_nRemaining[m_nDashIndex] != 0)
            continue;
        m_nDashIndex = (m_nDashIndex + 1) % 4;
        if (m_nDashIndex == 0)
            for (int k = 0; k < 4; ++k)
                m_nRemaining[k] = m_nDash[k];
        if (CurrentPenExists())
            DrawSpan(segment, at);
        segment = at;
        m_nPen ^= 1;
        SelectPen();
        if (i == major) {
            m_x = x, m_y = y;
            return;
        }
    }
    if (CurrentPenExists())
        DrawSpan(segment, end);
    m_x = x, m_y = y;
}

} // namespace engine

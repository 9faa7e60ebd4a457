// The pickers' drop-down grid.
#include "platform/ui/selectorpopup.h"

#include <QCursor>
#include <QFontMetrics>
#include <QMouseEvent>
#include <QPainter>

#include <algorithm>

namespace platform {
namespace {

// The twenty fixed entries of a system palette (first ten and last ten); a screen here has no
// palette, so the cells between have no colour of their own and show black.
constexpr COLORREF kStaticPalette[20] = {
    RGB(0, 0, 0),       RGB(128, 0, 0),     RGB(0, 128, 0),
    RGB(128, 128, 0),   RGB(0, 0, 128),     RGB(128, 0, 128),
    RGB(0, 128, 128),   RGB(192, 192, 192), RGB(192, 220, 192),
    RGB(166, 202, 240), RGB(255, 251, 240), RGB(160, 160, 164),
    RGB(128, 128, 128), RGB(255, 0, 0),     RGB(0, 255, 0),
    RGB(255, 255, 0),   RGB(0, 0, 255),     RGB(255, 0, 255),
    RGB(0, 255, 255),   RGB(255, 255, 255),
};

QColor toQ(COLORREF c) { return QColor(GetRValue(c), GetGValue(c), GetBValue(c)); }

void sunkenFrame(QPainter& painter, const QRect& r, const QPalette& palette)
{
    painter.setPen(palette.color(QPalette::Dark));
    painter.drawLine(r.topLeft(), r.topRight());
    painter.drawLine(r.topLeft(), r.bottomLeft());
    painter.setPen(palette.color(QPalette::Light));
    painter.drawLine(r.bottomLeft(), r.bottomRight());
    painter.drawLine(r.topRight(), r.bottomRight());
}

} // namespace

CSelectorPopup::CSelectorPopup(QWidget* owner)
    : QWidget(owner, Qt::Tool | Qt::FramelessWindowHint)
{
    setFocusPolicy(Qt::StrongFocus);
    setMouseTracking(true);
}

bool CSelectorPopup::Create(int x, int y, int columns, int rows, const QImage& strip, int count, const QString& tips)
{
    if (m_created || count < 1)
        return false;
    m_columns = columns;
    m_rows = rows;
    m_count = count;
    m_strip = strip;
    m_cellWidth = strip.isNull() ? 0 : strip.width() / count;
    m_cellHeight = strip.isNull() ? 0 : strip.height();
    if (!tips.isEmpty()) {
        SetTipList(tips);
        m_tipFont = QFont(font().family());
        m_tipFont.setStyleHint(QFont::SansSerif);
        m_tipFont.setPointSize(8);
    }
    const int height = m_tips.isEmpty() ? rows * (m_cellHeight + 9) + 3
                                        : rows * (m_cellHeight + 9) + 4 + nameLineHeight();
    setGeometry(x, y, columns * (m_cellWidth + 9) + 3, height);
    m_created = true;
    return true;
}

int CSelectorPopup::nameLineHeight() const { return m_tips.isEmpty() ? 0 : QFontMetrics(m_tipFont).height(); }

void CSelectorPopup::SetTipList(const QString& text)
{
    if (text.isEmpty())
        return;
    m_tips.clear();
    QStringList parts = text.split(';');
    parts.removeLast(); // what follows the last ';' ends no tip
    m_tips = parts;
}

void CSelectorPopup::SetTipAt(const QString& text, int cell)
{
    if (cell >= 0 && cell < m_tips.size())
        m_tips[cell] = text;
}

COLORREF CSelectorPopup::GetCellColor(int cell) const
{
    if (cell >= 0 && cell < 10)
        return kStaticPalette[cell];
    if (cell >= 246 && cell < 256)
        return kStaticPalette[cell - 236];
    return RGB(0, 0, 0);
}

QRect CSelectorPopup::CellBox(int cell) const
{
    const bool image = !m_strip.isNull();
    const int boxW = image ? m_cellWidth + 8 : m_cellWidth, boxH = image ? m_cellHeight + 8 : m_cellHeight;
    const int column = cell % std::max(m_columns, 1), row = cell / std::max(m_columns, 1);
    return QRect(2 + column * (boxW + 1), 2 + row * (boxH + 1), boxW, boxH);
}

int CSelectorPopup::HitTest(QPoint point) const
{
    if (!rect().contains(point) || m_columns < 1)
        return -1;
    int row = -1, column = -1;
    for (int r = 0; r < m_rows && row < 0; ++r)
        if (CellBox(r * m_columns).bottom() >= point.y())
            row = r;
    for (int c = 0; c < m_columns && column < 0; ++c)
        if (CellBox(c).right() >= point.x())
            column = c;
    if (row < 0 || column < 0)
        return -1;
    const int cell = row * m_columns + column;
    return cell < m_count ? cell : -1;
}

void CSelectorPopup::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.fillRect(rect(), m_background);
    const QRect frame = rect().adjusted(0, 0, -1, -1);
    painter.setPen(palette().color(QPalette::Light));
    painter.drawLine(frame.topLeft(), frame.topRight());
    painter.drawLine(frame.topLeft(), frame.bottomLeft());
    painter.setPen(palette().color(QPalette::Shadow));
    painter.drawLine(frame.bottomLeft(), frame.bottomRight());
    painter.drawLine(frame.topRight(), frame.bottomRight());
    for (int cell = 0; cell < m_columns * m_rows; ++cell) {
        const QRect box = CellBox(cell);
        if (!m_strip.isNull()) {
            if (cell >= m_count)
                continue;
            const QPoint topLeft = box.center() + QPoint(1, 1) - QPoint(m_cellWidth / 2, m_cellHeight / 2);
            painter.drawImage(topLeft, m_strip, QRect(cell * m_cellWidth, 0, m_cellWidth, m_cellHeight));
            sunkenFrame(painter, box.adjusted(0, 0, -1, -1), palette());
        } else {
            sunkenFrame(painter, box.adjusted(0, 0, -1, -1), palette());
            painter.fillRect(box.adjusted(1, 1, -1, -1), toQ(GetCellColor(cell)));
        }
    }
    if (m_highlight >= 0 && m_highlight < m_count) {
        painter.setPen(Qt::black);
        painter.setBrush(Qt::NoBrush);
        painter.drawRect(CellBox(m_highlight).adjusted(-1, -1, 0, 0));
    }
    if (!m_tips.isEmpty()) {
        const int top = 2 + m_rows * (CellBox(0).height() + 1);
        QRect line(2, top, width() - 4, height() - 2 - top);
        painter.fillRect(line, Qt::white);
        sunkenFrame(painter, line.adjusted(0, 0, -1, -1), palette());
        if (m_highlight >= 0 && m_highlight < m_tips.size()) {
            painter.setFont(m_tipFont);
            painter.setPen(Qt::black);
            painter.drawText(line, Qt::AlignCenter | Qt::TextSingleLine, m_tips[m_highlight]);
        }
    }
}

void CSelectorPopup::showEvent(QShowEvent* event)
{
    QWidget::showEvent(event);
    // The open grid holds the focus, so that the user turning to another window closes it.
    activateWindow();
    setFocus(Qt::PopupFocusReason);
}

void CSelectorPopup::focusOutEvent(QFocusEvent* event)
{
    QWidget::focusOutEvent(event);
    onFocusLost();
}

void CSelectorPopup::changeEvent(QEvent* event)
{
    QWidget::changeEvent(event);
    if (event->type() == QEvent::ActivationChange && !isActiveWindow())
        onFocusLost();
}

void CSelectorPopup::onFocusLost()
{
    // The right-click menu takes the focus for a while; the grid stays open under it.
    if (m_menuBusy || !isVisible())
        return;
    releaseMouse();
    // Focus that moves to the owner (a click on its arrow) leaves the closing to the owner.
    const QWidget* owner = parentWidget();
    if (owner && owner->rect().contains(owner->mapFromGlobal(QCursor::pos())))
        return;
    hide();
    emit closedWithoutPick();
}

void CSelectorPopup::mouseMoveEvent(QMouseEvent* event)
{
    const int cell = HitTest(event->position().toPoint());
    if (cell >= 0)
        m_highlight = cell;
    repaint();
}

void CSelectorPopup::mousePressEvent(QMouseEvent* event)
{
    if (event->button() != Qt::RightButton)
        return;
    m_menuBusy = true;
    emit patternMenu(m_highlight, event->globalPosition().toPoint());
    m_menuBusy = false;
}

void CSelectorPopup::mouseReleaseEvent(QMouseEvent* event)
{
    if (event->button() != Qt::LeftButton || m_menuBusy)
        return;
    releaseMouse();
    if (m_highlight >= 0)
        emit itemChanged(m_strip.isNull() ? int(GetCellColor(m_highlight)) : m_highlight, m_highlight);
    m_highlight = -1;
    hide();
}

} // namespace platform

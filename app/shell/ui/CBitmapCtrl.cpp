// The picture view with its off-screen copy, scroll bars and dragging.
#include "app/shell/ui/CBitmapCtrl.h"

#include <QMouseEvent>
#include <QResizeEvent>
#include <QPainter>
#include <QScrollBar>
#include <QStyle>

#include <algorithm>

namespace app {

namespace {

// Shows a picture in a widget, with scroll bars where it is larger than the widget and dragging by
// the left button. SetBitmap settles the layout: which bars are needed, the area m_view they
// leave, and through PlaceBars their ranges. Scrolling and dragging change m_offsetX and
// m_offsetY, after which Redraw copies the picture into m_memory and paintEvent puts that on the
// screen. Create has to come first, since nothing is drawn while m_memory is null.
const QColor kBackground(128, 128, 128);
// A page step of the scroll bars moves this many pixels; the bars' own page is the view.
constexpr int kPageMove = 20;

} // namespace

CBitmapCtrl::CBitmapCtrl(QWidget* parent)
    : QWidget(parent)
{
    m_horizontal = new QScrollBar(Qt::Horizontal, this);
    m_vertical = new QScrollBar(Qt::Vertical, this);
    m_horizontal->hide();
    m_vertical->hide();
    for (QScrollBar* bar : { m_horizontal, m_vertical }) {
        bar->setSingleStep(1);
        connect(bar, &QScrollBar::actionTriggered, this, [this, bar](int action) { PageStep(bar, action); });
        connect(bar, &QScrollBar::valueChanged, this, [this, bar](int value) { Scrolled(bar == m_horizontal, value); });
    }
    // Qt does not erase the widget before painting, so paintEvent, the bars and the corner fill
    // must cover it between them.
    setAttribute(Qt::WA_OpaquePaintEvent);
}

CBitmapCtrl::~CBitmapCtrl() = default;

bool CBitmapCtrl::Create(const QRect& rect, QWidget* parent)
{
    m_dragging = false;
    m_centre = false;
    m_barWidth = style()->pixelMetric(QStyle::PM_ScrollBarExtent, nullptr, this);
    if (parent && parentWidget() != parent)
        setParent(parent);
    setGeometry(rect);
    m_view = QRect(QPoint(0, 0), rect.size());
    // A pixmap with a zero side is null, which the other methods take as "not created", so an
    // empty rectangle still gets one pixel.
    m_memory = QPixmap(std::max(1, rect.width()), std::max(1, rect.height()));
    if (m_memory.isNull())
        return false;
    m_offsetX = m_offsetY = 0;
    FillView();
    // Whatever picture was held before is forgotten with the window it belonged to.
    m_bitmap = QPixmap();
    m_bitmapSize = QSize();
    PlaceBars(false, false);
    show();
    return true;
}

void CBitmapCtrl::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    // The off-screen picture covers the whole control at every size, so that a moved or resized
    // control never shows what lay under it before: the picture is laid out anew over it.
    if (m_memory.isNull() || m_memory.size() == size())
        return;
    m_memory = QPixmap(std::max(1, width()), std::max(1, height()));
    SetBitmap(m_bitmap);
}

void CBitmapCtrl::FillView()
{
    if (m_memory.isNull())
        return;
    QPainter painter(&m_memory);
    painter.fillRect(QRect(QPoint(0, 0), m_memory.size()), kBackground);
}

void CBitmapCtrl::ShowImage(const QPixmap& bitmap)
{
    SetBitmap(bitmap);
}

// Lays the picture out from the top left corner. With a 400x300 control, 16-pixel bars and a
// 390x500 picture, the width fits at first, the height needs the vertical bar, and the remaining
// 384 pixels then need the horizontal one too. The view ends as 384x284, with ranges 0 to 6 and 0
// to 216.
void CBitmapCtrl::SetBitmap(const QPixmap& bitmap)
{
    m_offsetX = m_offsetY = 0;
    PlaceBars(false, false);
    m_view = QRect(QPoint(0, 0), size());
    FillView();
    m_bitmap = bitmap;
    if (m_bitmap.isNull()) {
        m_bitmapSize = QSize();
        update();
        return;
    }
    m_bitmapSize = m_bitmap.size();

    bool horizontal = false, vertical = false;
    auto fitWidth = [&] {
        if (m_view.width() < m_bitmapSize.width()) {
            horizontal = true;
            m_view.setHeight(size().height() - m_barWidth);
        } else if (m_centre) {
            // A picture narrower than the view gives a negative offset, which Redraw turns into a
            // left margin: 100 in a view of 300 gives -100.
            m_offsetX = (m_bitmapSize.width() - m_view.width()) / 2;
        }
    };
    fitWidth();
    if (m_view.height() < m_bitmapSize.height()) {
        vertical = true;
        m_view.setWidth(size().width() - m_barWidth);
        // The narrower view may now need the horizontal bar too.
        if (!horizontal) {
            m_offsetX = 0;
            fitWidth();
        }
    } else if (m_centre) {
        m_offsetY = (m_bitmapSize.height() - m_view.height()) / 2;
    }
    PlaceBars(horizontal, vertical);
    Redraw();
}

// Reads m_view and m_bitmapSize, so both must be settled before a bar is asked for. m_updatingBars
// keeps the value changes made here from reaching Scrolled and redrawing a half-finished layout.
void CBitmapCtrl::PlaceBars(bool horizontal, bool vertical)
{
    m_updatingBars = true;
    const QSize all = size();
    if (horizontal) {
        m_horizontal->setGeometry(0, all.height() - m_barWidth, all.width() - (vertical ? m_barWidth : 0), m_barWidth);
        m_horizontal->setRange(0, std::max(0, m_bitmapSize.width() - m_view.width()));
        m_horizontal->setPageStep(m_view.width());
        m_horizontal->setValue(0);
        m_horizontal->show();
    } else {
        m_horizontal->setRange(0, 0);
        m_horizontal->hide();
    }
    if (vertical) {
        m_vertical->setGeometry(all.width() - m_barWidth, 0, m_barWidth, all.height() - (horizontal ? m_barWidth : 0));
        m_vertical->setRange(0, std::max(0, m_bitmapSize.height() - m_view.height()));
        m_vertical->setPageStep(m_view.height());
        m_vertical->setValue(0);
        m_vertical->show();
    } else {
        m_vertical->setRange(0, 0);
        m_vertical->hide();
    }
    m_updatingBars = false;
}

// Keeps the offsets, the view and the bar ranges, so the scroll position survives; m_bitmapSize
// stays that of the last SetBitmap.
void CBitmapCtrl::ReplaceBitmap(const QPixmap& bitmap)
{
    m_bitmap = bitmap;
    if (m_bitmap.isNull()) {
        update();
        return;
    }
    Redraw();
}

void CBitmapCtrl::Redraw()
{
    if (!m_memory.isNull() && !m_bitmap.isNull()) {
        QPainter painter(&m_memory);
        painter.drawPixmap(-m_offsetX, -m_offsetY, m_bitmap);
    }
    update();
}

void CBitmapCtrl::paintEvent(QPaintEvent*)
{
    if (m_memory.isNull())
        return;
    QPainter painter(this);
    painter.drawPixmap(QPoint(0, 0), m_memory, QRect(QPoint(0, 0), m_view.size()));
    // The corner where both scroll bars meet belongs to neither.
    if (m_horizontal->isVisible() && m_vertical->isVisible())
        painter.fillRect(QRect(m_view.width(), m_view.height(), width() - m_view.width(), height() - m_view.height()),
            palette().window());
}

// Qt emits actionTriggered before the slider position becomes the value, so the position set here
// replaces the full page step: from 100 a step goes to 120.
void CBitmapCtrl::PageStep(QScrollBar* bar, int action)
{
    if (action == QAbstractSlider::SliderPageStepAdd)
        bar->setSliderPosition(bar->value() + kPageMove);
    else if (action == QAbstractSlider::SliderPageStepSub)
        bar->setSliderPosition(bar->value() - kPageMove);
}

void CBitmapCtrl::Scrolled(bool horizontal, int position)
{
    if (m_updatingBars)
        return;
    const int limit = horizontal ? m_bitmapSize.width() - m_view.width() : m_bitmapSize.height() - m_view.height();
    // A picture smaller than the view makes the limit negative; it then counts as 0.
    const int offset = std::min(std::max(position, 0), std::max(limit, 0));
    (horizontal ? m_offsetX : m_offsetY) = offset;
    Redraw();
}

void CBitmapCtrl::mousePressEvent(QMouseEvent* event)
{
    if (event->button() != Qt::LeftButton)
        return;
    m_dragging = true;
    m_last = event->position().toPoint();
    setCursor(Qt::ClosedHandCursor);
}

void CBitmapCtrl::mouseMoveEvent(QMouseEvent* event)
{
    if (!m_dragging)
        return;
    const QPoint at = event->position().toPoint();
    // The picture follows the pointer, so moving left by 5 raises the offset by 5.
    const int x = m_offsetX + m_last.x() - at.x();
    const int y = m_offsetY + m_last.y() - at.y();
    // Setting the bars would otherwise call Scrolled for both axes; this way one Redraw serves the
    // whole move.
    m_updatingBars = true;
    // A move past an edge is dropped for that axis while the other still follows. An axis on which
    // the picture is smaller than the view has a negative limit and stays put.
    if (x >= 0 && x <= m_bitmapSize.width() - m_view.width()) {
        m_offsetX = x;
        m_horizontal->setValue(x);
    }
    if (y >= 0 && y <= m_bitmapSize.height() - m_view.height()) {
        m_offsetY = y;
        m_vertical->setValue(y);
    }
    m_updatingBars = false;
    Redraw();
    m_last = at;
}

void CBitmapCtrl::mouseReleaseEvent(QMouseEvent* event)
{
    if (event->button() != Qt::LeftButton)
        return;
    m_dragging = false;
    unsetCursor();
}

} // namespace app

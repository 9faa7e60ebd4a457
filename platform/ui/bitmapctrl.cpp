// The picture view with its off-screen image, scroll bars and dragging.
#include "platform/ui/bitmapctrl.h"

#include <QMouseEvent>
#include <QPainter>
#include <QResizeEvent>
#include <QScrollBar>
#include <QStyle>

#include <algorithm>

namespace platform {

namespace {

const QColor kCreatedFill(128, 128, 128);
// A page step of the scroll bars moves this many pixels; the bars' own page is the view.
constexpr int kPageMove = 20;

} // namespace

CBitmapCtrl::CBitmapCtrl(QWidget* parent)
    : QAbstractScrollArea(parent)
{
    setFrameStyle(QFrame::NoFrame);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    viewport()->setAttribute(Qt::WA_OpaquePaintEvent);
    viewport()->setAutoFillBackground(false);
    for (QScrollBar* bar : { horizontalScrollBar(), verticalScrollBar() }) {
        bar->setSingleStep(1);
        connect(bar, &QScrollBar::actionTriggered, this, [this, bar](int action) { StepAction(bar, action); });
    }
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
    const QSize client = contentsRect().size();
    m_view = QRect(QPoint(0, 0), client);
    m_memory = QImage(std::max(1, client.width()), std::max(1, client.height()), QImage::Format_RGB32);
    if (m_memory.isNull())
        return false;
    m_offsetX = m_offsetY = 0;
    FillView(kCreatedFill);
    // Whatever picture was held before is forgotten with the window it belonged to.
    m_bitmap = QPixmap();
    m_bitmapSize = QSize();
    PlaceBars(false, false);
    show();
    return true;
}

void CBitmapCtrl::resizeEvent(QResizeEvent* event)
{
    QAbstractScrollArea::resizeEvent(event);
    // The off-screen image covers the whole inside at every size, so that a moved or resized
    // control never shows what lay under it before: the picture is laid out anew over it. The
    // scroll bars coming and going resize only the viewport, which changes nothing here.
    const QSize client = contentsRect().size();
    if (m_memory.isNull() || m_memory.size() == client || client.isEmpty())
        return;
    m_memory = QImage(client, QImage::Format_RGB32);
    SetBitmap(m_bitmap);
}

void CBitmapCtrl::FillView(const QColor& fill)
{
    if (!m_memory.isNull())
        m_memory.fill(fill);
}

void CBitmapCtrl::ShowImage(const QPixmap& bitmap)
{
    SetBitmap(bitmap);
}

void CBitmapCtrl::SetBitmap(const QPixmap& bitmap)
{
    m_offsetX = m_offsetY = 0;
    PlaceBars(false, false);
    const QSize client = contentsRect().size();
    m_view = QRect(QPoint(0, 0), client);
    FillView(m_showFill);
    m_bitmap = bitmap;
    if (m_bitmap.isNull()) {
        m_bitmapSize = QSize();
        if (!m_missingText.isEmpty() && !m_memory.isNull()) {
            QPainter painter(&m_memory);
            painter.setFont(font());
            painter.setPen(Qt::black);
            painter.drawText(m_memory.rect(), Qt::AlignLeft | Qt::AlignTop, m_missingText);
        }
        viewport()->update();
        return;
    }
    m_bitmapSize = m_bitmap.size();

    bool horizontal = false, vertical = false;
    auto fitWidth = [&] {
        if (m_view.width() < m_bitmapSize.width()) {
            horizontal = true;
            m_view.setHeight(client.height() - m_barWidth);
        } else if (m_centre) {
            m_offsetX = (m_bitmapSize.width() - m_view.width()) / 2;
        }
    };
    fitWidth();
    if (m_view.height() < m_bitmapSize.height()) {
        vertical = true;
        m_view.setWidth(client.width() - m_barWidth);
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

void CBitmapCtrl::PlaceBars(bool horizontal, bool vertical)
{
    m_updatingBars = true;
    QScrollBar* across = horizontalScrollBar();
    QScrollBar* down = verticalScrollBar();
    across->setRange(0, horizontal ? std::max(0, m_bitmapSize.width() - m_view.width()) : 0);
    across->setPageStep(horizontal ? m_view.width() : 0);
    across->setValue(0);
    down->setRange(0, vertical ? std::max(0, m_bitmapSize.height() - m_view.height()) : 0);
    down->setPageStep(vertical ? m_view.height() : 0);
    down->setValue(0);
    setHorizontalScrollBarPolicy(horizontal ? Qt::ScrollBarAlwaysOn : Qt::ScrollBarAlwaysOff);
    setVerticalScrollBarPolicy(vertical ? Qt::ScrollBarAlwaysOn : Qt::ScrollBarAlwaysOff);
    // The bars are laid out now, also while the control is hidden, so that they and the view
    // agree before the first paint.
    setViewportMargins(0, 0, 0, 0);
    m_updatingBars = false;
}

void CBitmapCtrl::ReplaceBitmap(const QPixmap& bitmap)
{
    m_bitmap = bitmap;
    if (m_bitmap.isNull()) {
        viewport()->update();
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
    viewport()->update();
}

void CBitmapCtrl::paintEvent(QPaintEvent*)
{
    if (m_memory.isNull())
        return;
    QPainter painter(viewport());
    painter.drawImage(QPoint(0, 0), m_memory, QRect(QPoint(0, 0), m_view.size()));
}

void CBitmapCtrl::StepAction(QScrollBar* bar, int action)
{
    // A page moves a fixed distance, and the bar's ends move one pixel like its arrows.
    switch (action) {
    case QAbstractSlider::SliderPageStepAdd:
        bar->setSliderPosition(bar->value() + kPageMove);
        break;
    case QAbstractSlider::SliderPageStepSub:
        bar->setSliderPosition(bar->value() - kPageMove);
        break;
    case QAbstractSlider::SliderToMaximum:
        bar->setSliderPosition(bar->value() + 1);
        break;
    case QAbstractSlider::SliderToMinimum:
        bar->setSliderPosition(bar->value() - 1);
        break;
    default:
        break;
    }
}

void CBitmapCtrl::scrollContentsBy(int dx, int dy)
{
    // The picture is drawn anew at the bars' positions rather than the window's pixels moved.
    if (m_updatingBars)
        return;
    if (dx)
        Scrolled(true, horizontalScrollBar()->value());
    if (dy)
        Scrolled(false, verticalScrollBar()->value());
}

void CBitmapCtrl::Scrolled(bool horizontal, int position)
{
    const int limit = horizontal ? m_bitmapSize.width() - m_view.width() : m_bitmapSize.height() - m_view.height();
    if (limit <= 0)
        return; // no bar that way: a centred offset stays
    (horizontal ? m_offsetX : m_offsetY) = std::min(std::max(position, 0), limit);
    Redraw();
}

bool CBitmapCtrl::event(QEvent* event)
{
    // Mouse events sent to the control itself, not through its viewport, scroll it too.
    switch (event->type()) {
    case QEvent::MouseButtonPress:
    case QEvent::MouseMove:
    case QEvent::MouseButtonRelease:
        return QWidget::event(event);
    default:
        return QAbstractScrollArea::event(event);
    }
}

void CBitmapCtrl::mousePressEvent(QMouseEvent* event)
{
    if (event->button() != Qt::LeftButton || !m_dragScrolling)
        return;
    m_dragging = true;
    m_last = event->position().toPoint();
    viewport()->setCursor(Qt::ClosedHandCursor);
}

void CBitmapCtrl::mouseMoveEvent(QMouseEvent* event)
{
    if (!m_dragging)
        return;
    const QPoint at = event->position().toPoint();
    const int x = m_offsetX + m_last.x() - at.x();
    const int y = m_offsetY + m_last.y() - at.y();
    m_updatingBars = true;
    if (x >= 0 && x <= m_bitmapSize.width() - m_view.width()) {
        m_offsetX = x;
        horizontalScrollBar()->setValue(x);
    }
    if (y >= 0 && y <= m_bitmapSize.height() - m_view.height()) {
        m_offsetY = y;
        verticalScrollBar()->setValue(y);
    }
    m_updatingBars = false;
    Redraw();
    m_last = at;
}

void CBitmapCtrl::mouseReleaseEvent(QMouseEvent* event)
{
    if (event->button() != Qt::LeftButton || !m_dragging)
        return;
    m_dragging = false;
    viewport()->unsetCursor();
}

} // namespace platform

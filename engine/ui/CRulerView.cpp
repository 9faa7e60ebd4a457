// The rulers of a document frame.
#include "engine/ui/CRulerView.h"

#include "engine/core/EngineSettings.h"
#include "engine/core/Units.h"
#include "engine/document/CImageDoc.h"
#include "engine/ui/AdjustmentInputGuard.h"
#include "engine/ui/CImageObjectView.h"
#include "engine/ui/ViewScrolling.h"

#include <QCoreApplication>
#include <QGridLayout>
#include <QMouseEvent>
#include <QPaintEvent>
#include <QPainter>
#include <QScrollBar>

#include <algorithm>
#include <cmath>
#include <utility>

namespace engine {

namespace {

constexpr int kRulerThickness = 16;

QFont RulerFont(bool horizontal)
{
    QFont font("Times New Roman");
    font.setPixelSize(horizontal ? 12 : 10);
    font.setWeight(QFont::Normal);
    return font;
}

} // namespace

std::vector<RulerLabel> RulerLabels(
    int length, int origin, int scroll, double zoom, double pixelsPerLabel, int labelStep)
{
    std::vector<RulerLabel> labels;
    // A resolution of 0 would put every label at one place, without end.
    if (!(pixelsPerLabel > 0))
        return labels;
    const int spacing = static_cast<int>(std::lround(zoom * pixelsPerLabel));
    if (spacing <= 0)
        return labels;
    // The labels that fall on the ruler as the picture is scrolled and zoomed, with the one just
    // before its start for the ticks that reach onto it; counting from the picture's start alone
    // left a ruler scrolled past its own length blank and ran a zoomed one far beyond its end.
    const int first = std::max(0, (scroll - origin) / spacing);
    for (int k = first; origin + k * spacing - scroll <= length; ++k)
        labels.push_back({ origin + k * spacing - scroll, k * labelStep });
    return labels;
}

namespace {
void handFocusOn(QWidget* pane)
{
    if (auto* splitter = qobject_cast<CRulerSplitterWnd*>(pane->parentWidget()))
        splitter->ActivateView();
}
} // namespace

CRulerView::CRulerView(bool horizontal, QWidget* parent)
    : QWidget(parent)
    , m_nOrientation(horizontal ? 1 : 0)
{
    // The rulers never keep the focus; it stays with the editing view.
    setFocusPolicy(Qt::NoFocus);
    setAutoFillBackground(true);
    QPalette colours = palette();
    colours.setColor(QPalette::Window, colours.color(QPalette::Button));
    setPalette(colours);
    Update(RulerUpdate {});
}

void CRulerView::TickOffsets(int labelSpacing, int out[10])
{
    // The ten ticks share the label spacing evenly, rounding each share.
    int sum = 0;
    for (int n = 0; n < 10; ++n) {
        sum += static_cast<int>(std::lround((labelSpacing - sum) / static_cast<double>(10 - n)));
        out[n] = sum;
    }
}

void CRulerView::Update(const RulerUpdate& values)
{
    bool repaint = values.forceRepaint != 0;
    if (values.zoom != m_fZoom) {
        m_fZoom = values.zoom;
        repaint = true;
    }
    m_nCanvasWidth = values.canvasWidth100, m_nCanvasHeight = values.canvasHeight100;
    m_nScrollX = values.scrollX, m_nScrollY = values.scrollY;
    m_nOriginX = values.originX, m_nOriginY = values.originY;
    RecomputeUnits();
    const int ownScroll = horizontal() ? 2 : 1;
    if (values.reason == 3) {
        const int along = horizontal() ? values.x : values.y;
        const double canvas = m_fZoom * (horizontal() ? m_nCanvasWidth : m_nCanvasHeight) / 100.0;
        if (along <= canvas) {
            (horizontal() ? m_nLastMarkerX : m_nLastMarkerY) = along;
            markerShown_ = true;
            QWidget::update();
        }
    } else {
        // A full redraw takes the marker away.
        markerShown_ = false;
        m_nLastMarkerX = m_nLastMarkerY = 0;
        if (values.reason == ownScroll)
            QWidget::repaint();
        else
            repaint = true;
    }
    if (repaint)
        QWidget::update();
}

void CRulerView::RecomputeUnits()
{
    const double resolution = resolution_;
    switch (GetEngineSettings().rulerUnit) {
    case 2:
        m_fPixelsPerLabel = resolution * kInchesPerCm, m_nLabelStep = 1;
        break;
    case 1:
        m_fPixelsPerLabel = resolution, m_nLabelStep = 1;
        break;
    default:
        m_fPixelsPerLabel = 100.0, m_nLabelStep = 100;
        break;
    }
}

void CRulerView::paintEvent(QPaintEvent*)
{
    // While the view has the mouse (a drag in progress) the rulers stay as they are.
    if (QWidget* grabber = QWidget::mouseGrabber(); grabber && qobject_cast<CImageObjectView*>(grabber))
        return;
    QPainter dc(this);
    OnDraw(dc);
    if (markerShown_) {
        // The mouse marker: a one-pixel line across the ruler, inverted.
        dc.setCompositionMode(QPainter::RasterOp_SourceXorDestination);
        dc.setPen(QPen(Qt::white, 0));
        if (horizontal())
            dc.drawLine(m_nLastMarkerX, 0, m_nLastMarkerX, height() - 1);
        else
            dc.drawLine(0, m_nLastMarkerY, width() - 1, m_nLastMarkerY);
    }
}

void CRulerView::OnDraw(QPainter& dc)
{
    const bool across = horizontal();
    const int length = across ? width() : height();
    const int thickness = across ? height() : width();
    const int origin = across ? m_nOriginX : m_nOriginY;
    const int scroll = across ? m_nScrollX : m_nScrollY;
    const double canvas = m_fZoom * (across ? m_nCanvasWidth : m_nCanvasHeight) / 100.0;
    const int white = static_cast<int>(std::min<double>(length, canvas));
    if (white > 0)
        dc.fillRect(across ? QRect(0, 0, white, thickness) : QRect(0, 0, thickness, white), Qt::white);

    const int spacing = static_cast<int>(std::lround(m_fZoom * m_fPixelsPerLabel));
    int ticks[10];
    TickOffsets(spacing, ticks);
    dc.setFont(RulerFont(across));
    dc.setPen(QPen(Qt::black, 0));
    for (const RulerLabel& label : RulerLabels(length, origin, scroll, m_fZoom, m_fPixelsPerLabel, m_nLabelStep)) {
        const int at = label.position;
        const QString text = QString::number(label.value);
        if (across) {
            dc.drawLine(at, 0, at, thickness - 1);
            // Right-aligned: the number ends where its line is.
            dc.drawText(QRect(at - 200, 0, 200, thickness), Qt::AlignRight | Qt::AlignTop, text);
        } else {
            dc.drawLine(0, at, thickness - 1, at);
            // Turned a quarter left, the number reads upwards from its line.
            dc.save();
            dc.translate(0, at);
            dc.rotate(-90);
            dc.drawText(QRect(0, 0, 200, thickness), Qt::AlignLeft | Qt::AlignTop, text);
            dc.restore();
        }
        for (int n = 0; n < 10; ++n) {
            const int tick = at + ticks[n];
            const int from
                = n == 4 ? thickness - thickness / m_nMiddleTickDivisor : thickness - thickness / m_nLongTickDivisor;
            if (across)
                dc.drawLine(tick, from, tick, thickness - 1);
            else
                dc.drawLine(from, tick, thickness - 1, tick);
        }
    }
}

void CRulerView::focusInEvent(QFocusEvent* event)
{
    QWidget::focusInEvent(event);
    handFocusOn(this);
}

CImageObjectView* CRulerView::EditingView() const
{
    auto* splitter = qobject_cast<CRulerSplitterWnd*>(parentWidget());
    return splitter ? qobject_cast<CImageObjectView*>(splitter->view()) : nullptr;
}

void CRulerView::mousePressEvent(QMouseEvent* event)
{
    CImageObjectView* view = EditingView();
    if (event->button() != Qt::LeftButton || !view) {
        QWidget::mousePressEvent(event);
        return;
    }
    guideDrag_ = view->BeginGuideDrag(horizontal());
}

void CRulerView::mouseMoveEvent(QMouseEvent* event)
{
    CImageObjectView* view = EditingView();
    if (!guideDrag_ || !view)
        return;
    // The view has the mouse while the guide is dragged: the moves are its own.
    const QPointF at = view->mapFromGlobal(event->globalPosition());
    QMouseEvent moved(QEvent::MouseMove, at, event->globalPosition(), Qt::NoButton, event->buttons(),
        event->modifiers());
    QCoreApplication::sendEvent(view, &moved);
}

void CRulerView::mouseReleaseEvent(QMouseEvent* event)
{
    CImageObjectView* view = EditingView();
    if (!std::exchange(guideDrag_, false) || !view || event->button() != Qt::LeftButton)
        return;
    view->EndGuideDrag(view->mapFromGlobal(event->globalPosition()).toPoint(), event->buttons(), event->modifiers());
}

CRulerCornerView::CRulerCornerView(QWidget* parent)
    : QWidget(parent)
{
    setFocusPolicy(Qt::NoFocus);
}

void CRulerCornerView::focusInEvent(QFocusEvent* event)
{
    QWidget::focusInEvent(event);
    handFocusOn(this);
}

void CRulerSplitterWnd::ActivateView()
{
    if (view_)
        view_->setFocus(Qt::OtherFocusReason);
}

CRulerSplitterWnd::CRulerSplitterWnd(QWidget* parent)
    : QWidget(parent)
{
    grid_ = new QGridLayout(this);
    grid_->setContentsMargins(0, 0, 0, 0);
    corner_ = new CRulerCornerView(this);
    // The corner box draws nothing and does nothing.
    MarkInputEffect(corner_, InputEffect::ChangesNothing);
    horizontal_ = new CRulerView(true, this);
    vertical_ = new CRulerView(false, this);
    grid_->addWidget(corner_, 0, 0);
    grid_->addWidget(horizontal_, 0, 1);
    grid_->addWidget(vertical_, 1, 0);
    horizontalBar_ = new QScrollBar(Qt::Horizontal, this);
    verticalBar_ = new QScrollBar(Qt::Vertical, this);
    grid_->addWidget(horizontalBar_, 2, 1);
    grid_->addWidget(verticalBar_, 1, 2);
    horizontalBar_->hide();
    verticalBar_->hide();
    grid_->setRowStretch(1, 1);
    grid_->setColumnStretch(1, 1);
    ShowRulers(false, true);
}

QWidget* CRulerSplitterWnd::SetView(QWidget* view)
{
    QWidget* previous = std::exchange(view_, view);
    if (previous) {
        grid_->removeWidget(previous);
        previous->hide();
    }
    grid_->addWidget(view, 1, 1);
    // The bars now move the new view only.
    for (QScrollBar* bar : { horizontalBar_, verticalBar_ })
        QObject::disconnect(bar, &QScrollBar::valueChanged, nullptr, nullptr);
    horizontalBar_->hide(), verticalBar_->hide();
    if (auto* editing = qobject_cast<CImageObjectView*>(view)) {
        editing->AttachScrollBars(horizontalBar_, verticalBar_);
    } else if (auto* scrolled = dynamic_cast<ScrolledView*>(view)) {
        const auto moved = [this, scrolled] {
            scrolled->ScrollToPosition(platform::POINT { horizontalBar_->value(), verticalBar_->value() });
        };
        connect(horizontalBar_, &QScrollBar::valueChanged, view, moved);
        connect(verticalBar_, &QScrollBar::valueChanged, view, moved);
    }
    return previous;
}

void ScrolledView::ScrollViewTo(QWidget& view, platform::POINT& scroll, platform::POINT position, QSize total)
{
    if (MoveScrollPosition(scroll, position, total, view.size()))
        view.update();
    if (auto* splitter = qobject_cast<CRulerSplitterWnd*>(view.parentWidget()))
        splitter->SyncScrollBars(&view, scroll, total, view.size());
}

void ScrolledView::ScrollViewAndRulersTo(QWidget& view, platform::POINT& scroll, platform::POINT position,
    QSize total, const std::function<void(int direction)>& rulerMoved)
{
    const platform::POINT before = scroll;
    ScrollViewTo(view, scroll, position, total);
    if (scroll.x != before.x)
        rulerMoved(2);
    if (scroll.y != before.y)
        rulerMoved(1);
}

void CRulerSplitterWnd::SyncScrollBars(const QWidget* view, platform::POINT scroll, QSize total, QSize client)
{
    if (view != view_ || client.isEmpty())
        return;
    const auto sync = [](QScrollBar* bar, int total, int client, int value) {
        const QSignalBlocker quiet(bar);
        bar->setRange(0, std::max(0, total - client));
        bar->setSingleStep(16);
        bar->setPageStep(std::max(1, client));
        bar->setValue(value);
        bar->setVisible(total > client);
    };
    sync(horizontalBar_, total.width(), client.width(), scroll.x);
    sync(verticalBar_, total.height(), client.height(), scroll.y);
}

void CRulerSplitterWnd::ShowRulers(bool shown, bool remember)
{
    const int size = shown ? kRulerThickness : 0;
    corner_->setFixedSize(size, size);
    horizontal_->setFixedHeight(size);
    vertical_->setFixedWidth(size);
    grid_->setSpacing(shown ? 3 : 1);
    if (remember)
        m_bRulersShown = shown ? 1 : 0;
}

void CRulerSplitterWnd::UpdateRulers(const RulerUpdate& values)
{
    // The inches and centimetres are those of the view's document.
    const auto* editing = qobject_cast<const CImageObjectView*>(view_);
    const double resolution = editing ? editing->GetDocument().resolutionX : 96;
    for (CRulerView* ruler : { horizontal_, vertical_ }) {
        ruler->SetResolution(resolution);
        ruler->Update(values);
    }
    if (m_bRulersShown)
        ShowRulers(true, false);
}

} // namespace engine

// The editing view of a document frame.
#include "engine/ui/CImageObjectView.h"

#include "engine/core/DibImage.h"
#include "engine/core/EngineSettings.h"
#include "engine/document/CImageDoc.h"
#include "engine/res/resource.h"
#include "engine/ui/CSelection.h"

#include <QApplication>
#include <QPaintEvent>
#include <QPainter>
#include <QStyle>

#include <algorithm>
#include <cmath>

namespace engine {

namespace {

int trunc(double value)
{
    return static_cast<int>(value);
}

// Margins around the canvas.
const QColor kMarginColour(128, 128, 128);

} // namespace

CImageObjectView::CImageObjectView(CImageDoc& document, QWidget* parent)
    : COffScreenObjectDIBView(document, parent)
    , m_bShowGrid(GetEngineSettings().showGrid)
{
    setAttribute(Qt::WA_OpaquePaintEvent);
}

CImageObjectView::~CImageObjectView()
{
    HideMarchingAnts();
    m_dirtyRects.RemoveAll();
}

// ---- life cycle ----

void CImageObjectView::OnInitialUpdate()
{
    initialUpdateDone_ = true;
    m_fScale = 1.0f;
    const CImageDoc& doc = GetDocument();
    if (GetEngineSettings().displayType == 1) {
        int w = width(), h = height();
        if (w <= 0 || h <= 0)
            return;
        // The scroll bars' room counts as client area.
        const int bar = style()->pixelMetric(QStyle::PM_ScrollBarExtent);
        w += bar, h += bar;
        if (doc.canvasWidth <= 0 || doc.canvasHeight <= 0)
            return;
        float f = std::min(static_cast<float>(w) / doc.canvasWidth, static_cast<float>(h) / doc.canvasHeight);
        if (f > 1)
            f = std::trunc(f);
        if (f >= 1) {
            m_fScale = f;
            m_bMagnify = 1;
        } else if (f > 0) {
            m_fReduce = 1 / f;
            m_fScale = f;
        } else {
            return;
        }
        RefreshLayout();
    } else {
        COffScreenObjectDIBView::OnInitialUpdate();
    }
    m_nTool = 1;
}

void CImageObjectView::OnUpdate(int hint, void* hintObject)
{
    switch (hint) {
    case 0:
        RefreshLayout();
        break;
    case kHintRefreshImage:
        m_dirtyRects.RemoveAll();
        ResetOffScreen();
        RefreshLayout();
        UpdateOffScreen(nullptr);
        update();
        break;
    case kHintInvalidateArea:
        if (hintObject) {
            const RECT r = *static_cast<const RECT*>(hintObject);
            m_dirtyRects.AddRect(r);
            // A widget repaints only what is marked; a hidden one paints nothing.
            const RECT c = CanvasRectToClient(r);
            update(QRect(c.left, c.top, c.right - c.left + 1, c.bottom - c.top + 1));
        }
        break;
    case 4:
    case kHintRedrawImageView:
        update();
        break;
    case kHintRefreshActiveImage:
        if (const auto* image = static_cast<const CDibImage*>(hintObject))
            m_dirtyRects.AddRect(
                RECT { image->offsetX, image->offsetY, image->offsetX + image->width, image->offsetY + image->height });
        update();
        break;
    default:
        break;
    }
}

void CImageObjectView::RefreshLayout()
{
    const CImageDoc& doc = GetDocument();
    SetScrollSizes(QSize(trunc(doc.canvasWidth * m_fScale), trunc(doc.canvasHeight * m_fScale)));
    update();
}

// ---- painting ----

void CImageObjectView::paintEvent(QPaintEvent* event)
{
    QPainter painter(this);
    OnDraw(painter, event->rect());
}

void CImageObjectView::OnDraw(QPainter& dc, const QRect& exposed)
{
    PaintCanvas(dc, exposed);
    const CImageDoc& doc = GetDocument();
    if ((doc.selection && !doc.selection->IsEmpty()) || doc.floatingLayer)
        ShowMarchingAnts();
    else
        HideMarchingAnts();
    if (!overlay_.isNull())
        dc.drawImage(0, 0, overlay_);
}

void CImageObjectView::PaintCanvas(QPainter& dc, const QRect& exposed)
{
    const CImageDoc& doc = GetDocument();
    const float s = m_fScale > 0 ? m_fScale : 1.0f;
    if (!offScreen()) {
        // Nothing shown yet: the whole canvas is taken before the first blit.
        m_dirtyRects.RemoveAll();
        if (ResetOffScreen())
            UpdateOffScreen(nullptr);
    }
    m_dirtyRects.MergeOverlapping();
    const int grow = trunc(5 / s);
    for (const RECT& each : m_dirtyRects.rects) {
        RECT r { each.left - grow, each.top - grow, each.right + grow, each.bottom + grow };
        r = ClampToCanvas(r);
        UpdateOffScreen(&r);
    }
    m_dirtyRects.RemoveAll();

    // A widget must paint all of what it was asked to: the exposed part of the canvas comes
    // from the off-screen image, the rest is margin.
    const RECT canvasOnScreen = CanvasRectToClient(RECT { 0, 0, doc.canvasWidth, doc.canvasHeight });
    const QRect canvasRect(canvasOnScreen.left, canvasOnScreen.top, canvasOnScreen.right - canvasOnScreen.left,
        canvasOnScreen.bottom - canvasOnScreen.top);
    const QRegion margins = QRegion(exposed) - QRegion(canvasRect);
    for (const QRect& each : margins)
        dc.fillRect(each, kMarginColour);
    const QRect shown = exposed & canvasRect;
    if (shown.isEmpty())
        return;
    RECT source = ClientRectToCanvas(RECT { shown.left(), shown.top(), shown.right() + 1, shown.bottom() + 1 });
    source.right += 1, source.bottom += 1;
    source = ClampToCanvas(source);
    dc.setClipRect(shown);
    DrawOffScreen(&dc, CanvasRectToClient(source), &source);
    dc.setClipping(false);
}

void CImageObjectView::resizeEvent(QResizeEvent*)
{
    if (width() > 0 && height() > 0 && m_fScale > 0)
        RefreshLayout();
    // A hidden widget hears of its size late; only a real change redraws the ants.
    if (overlay_.isNull() || overlay_.size() == size())
        return;
    overlay_ = QImage();
    if (selection_ && selection_->running())
        selection_->Start(true);
}

// ---- coordinates ----

platform::POINT CImageObjectView::ClientToCanvas(int x, int y) const
{
    return POINT { trunc((x + m_ptScroll.x - m_ptOrigin.x) / m_fScale), trunc((y + m_ptScroll.y - m_ptOrigin.y) / m_fScale) };
}

platform::RECT CImageObjectView::ClientRectToCanvas(const RECT& r) const
{
    const int dx = m_ptScroll.x - m_ptOrigin.x, dy = m_ptScroll.y - m_ptOrigin.y;
    return RECT { trunc((r.left + dx) / m_fScale), trunc((r.top + dy) / m_fScale), trunc((r.right + dx) / m_fScale),
        trunc((r.bottom + dy) / m_fScale) };
}

platform::RECT CImageObjectView::ClientRectToCanvasSorted(int x1, int y1, int x2, int y2) const
{
    return ClientRectToCanvas(RECT { std::min(x1, x2), std::min(y1, y2), std::max(x1, x2), std::max(y1, y2) });
}

platform::POINT CImageObjectView::ClientToLayer(int x, int y, const CDibImage* image) const
{
    POINT p = ClientToCanvas(x, y);
    if (image)
        p.x -= image->offsetX, p.y -= image->offsetY;
    return p;
}

void CImageObjectView::ClientToLayerF(int x, int y, const CDibImage* image, double* outX, double* outY) const
{
    double cx = (x + m_ptScroll.x - m_ptOrigin.x) / static_cast<double>(m_fScale);
    double cy = (y + m_ptScroll.y - m_ptOrigin.y) / static_cast<double>(m_fScale);
    if (image)
        cx -= image->offsetX, cy -= image->offsetY;
    *outX = cx, *outY = cy;
}

platform::POINT CImageObjectView::ClientToSprite(int x, int y, const CSprite* layer) const
{
    POINT p = ClientToCanvas(x, y);
    if (layer) {
        const POINT at = layer->GetPosition();
        p.x -= at.x, p.y -= at.y;
    }
    return p;
}

QPoint CImageObjectView::CanvasToClient(int x, int y) const
{
    return QPoint(trunc(x * m_fScale) - m_ptScroll.x + m_ptOrigin.x, trunc(y * m_fScale) - m_ptScroll.y + m_ptOrigin.y);
}

platform::RECT CImageObjectView::CanvasRectToClient(const RECT& r) const
{
    const int dx = m_ptOrigin.x - m_ptScroll.x, dy = m_ptOrigin.y - m_ptScroll.y;
    return RECT { trunc(r.left * m_fScale) + dx, trunc(r.top * m_fScale) + dy, trunc(r.right * m_fScale) + dx,
        trunc(r.bottom * m_fScale) + dy };
}

platform::POINT CImageObjectView::LayerToClient(int x, int y, const CDibImage* image) const
{
    const int ox = image ? image->offsetX : 0, oy = image ? image->offsetY : 0;
    return POINT { trunc((x + ox) * m_fScale) + m_ptOrigin.x - m_ptScroll.x,
        trunc((y + oy) * m_fScale) + m_ptOrigin.y - m_ptScroll.y };
}

platform::POINT CImageObjectView::LayerToClientF(double x, double y, const CDibImage* image) const
{
    const int ox = image ? image->offsetX : 0, oy = image ? image->offsetY : 0;
    return POINT { trunc((x + ox) * m_fScale - m_ptScroll.x + m_ptOrigin.x),
        trunc((y + oy) * m_fScale - m_ptScroll.y + m_ptOrigin.y) };
}

platform::POINT CImageObjectView::SpriteToClient(int x, int y, const CSprite* layer) const
{
    const POINT at = layer ? layer->GetPosition() : POINT {};
    return POINT { trunc((x + at.x) * m_fScale) + m_ptOrigin.x - m_ptScroll.x,
        trunc((y + at.y) * m_fScale) + m_ptOrigin.y - m_ptScroll.y };
}

platform::POINT CImageObjectView::SpriteToClientF(double x, double y, const CSprite* layer) const
{
    const POINT at = layer ? layer->GetPosition() : POINT {};
    return POINT { trunc((x + at.x) * m_fScale - m_ptScroll.x + m_ptOrigin.x),
        trunc((y + at.y) * m_fScale - m_ptScroll.y + m_ptOrigin.y) };
}

platform::RECT CImageObjectView::ScaleRectDown(const RECT& r) const
{
    return RECT { trunc(r.left / m_fScale), trunc(r.top / m_fScale), trunc(r.right / m_fScale),
        trunc(r.bottom / m_fScale) };
}

platform::RECT CImageObjectView::ScaleRectUp(const RECT& r) const
{
    return RECT { trunc(r.left * m_fScale), trunc(r.top * m_fScale), trunc(r.right * m_fScale),
        trunc(r.bottom * m_fScale) };
}

platform::RECT CImageObjectView::ClampToCanvas(const RECT& r) const
{
    const CImageDoc& doc = GetDocument();
    return RECT { std::max(r.left, 0), std::max(r.top, 0), std::min(r.right, doc.canvasWidth),
        std::min(r.bottom, doc.canvasHeight) };
}

// ---- zoom ----

void CImageObjectView::ZoomInStep()
{
    m_bLargeSize = 0;
    if (!m_bMagnify && m_fReduce > 1) {
        m_fReduce -= 1;
        m_fScale = m_fReduce != 0 ? 1 / m_fReduce : 1;
    } else {
        if (!m_bMagnify)
            m_fMagnify = 1;
        m_bMagnify = 1;
        m_fMagnify += 1;
        if (m_fMagnify >= 16)
            m_fMagnify = 16;
        m_fScale = m_fMagnify;
    }
    RefreshLayout();
}

void CImageObjectView::ZoomOutStep()
{
    m_bLargeSize = 0;
    if (m_bMagnify && m_fMagnify > 1) {
        m_fMagnify -= 1;
        if (m_fMagnify <= 1)
            m_fMagnify = 1;
        m_fScale = m_fMagnify;
    } else {
        if (m_bMagnify)
            m_fReduce = 1;
        m_bMagnify = 0;
        m_fReduce += 1;
        if (m_fReduce > 16)
            m_fReduce = 16;
        m_fScale = m_fReduce != 0 ? 1 / m_fReduce : 1;
    }
    RefreshLayout();
}

void CImageObjectView::SetZoom(float factor)
{
    if (factor >= 1) {
        m_bMagnify = 1;
        m_fScale = factor;
    } else if (factor > 0) {
        m_fScale = factor;
        m_fReduce = 1 / factor;
    } else {
        return;
    }
    RefreshLayout();
}

void CImageObjectView::OnActualPixel()
{
    m_bLargeSize = 0, m_bMagnify = 0;
    m_fReduce = 1, m_fMagnify = 1, m_fScale = 1;
    RefreshLayout();
}

void CImageObjectView::OnFitToWindow()
{
    const CImageDoc& doc = GetDocument();
    const int cw = width(), ch = height();
    if (cw <= 0 || ch <= 0 || doc.canvasWidth <= 0 || doc.canvasHeight <= 0)
        return;
    float f = std::min(static_cast<float>(cw) / doc.canvasWidth, static_cast<float>(ch) / doc.canvasHeight);
    if (f > 1)
        f = std::trunc(f);
    m_bLargeSize = 0;
    SetZoom(f);
}

void CImageObjectView::OnLargeSize()
{
    if (m_bLargeSize) {
        OnActualPixel();
    } else {
        m_bLargeSize = 1;
        m_bMagnify = 1;
        m_fMagnify = m_fScale = 4.0f;
        RefreshLayout();
    }
    update();
}

bool CImageObjectView::OnZoomCommand(unsigned id)
{
    if (id == res::ID_VIEW_ACTUAL_PIXEL)
        OnActualPixel();
    else if (id == res::ID_VIEW_ZOOM_IN)
        ZoomInStep();
    else if (id == res::ID_VIEW_ZOOM_OUT)
        ZoomOutStep();
    else if (id >= res::ID_VIEW_MAGNIFY_FIRST && id <= res::ID_VIEW_MAGNIFY_LAST) {
        m_bLargeSize = 0, m_bMagnify = 1;
        m_fMagnify = m_fScale = static_cast<float>(id - (res::ID_VIEW_MAGNIFY_FIRST - 2));
        RefreshLayout();
    } else if (id >= res::ID_VIEW_REDUCE_FIRST && id <= res::ID_VIEW_REDUCE_LAST) {
        m_bLargeSize = 0, m_bMagnify = 0;
        m_fReduce = static_cast<float>(id - (res::ID_VIEW_REDUCE_FIRST - 2));
        m_fScale = 1 / m_fReduce;
        RefreshLayout();
    } else if (id == res::ID_VIEW_FIT_TO_WINDOW)
        OnFitToWindow();
    else if (id == res::ID_VIEW_LARGE_SIZE)
        OnLargeSize();
    else
        return false;
    return true;
}

bool CImageObjectView::IsZoomCommandChecked(unsigned id) const
{
    if (id == res::ID_VIEW_ACTUAL_PIXEL)
        return m_fMagnify == 1.0f && m_fReduce == 1.0f;
    if (id >= res::ID_VIEW_MAGNIFY_FIRST && id <= res::ID_VIEW_MAGNIFY_LAST)
        return m_bMagnify && id == static_cast<unsigned>(trunc(m_fMagnify)) + (res::ID_VIEW_MAGNIFY_FIRST - 2);
    if (id >= res::ID_VIEW_REDUCE_FIRST && id <= res::ID_VIEW_REDUCE_LAST)
        return !m_bMagnify && id == static_cast<unsigned>(trunc(m_fReduce)) + (res::ID_VIEW_REDUCE_FIRST - 2);
    if (id == res::ID_VIEW_LARGE_SIZE)
        return m_bLargeSize != 0;
    return false;
}

// ---- marching ants ----

CSelection* CImageObjectView::Selection()
{
    if (!selection_)
        selection_ = std::make_unique<CSelection>(this);
    return selection_.get();
}

QImage& CImageObjectView::AntsOverlay()
{
    if (overlay_.size() != size()) {
        overlay_ = QImage(size(), QImage::Format_ARGB32_Premultiplied);
        overlay_.fill(Qt::transparent);
    }
    return overlay_;
}

void CImageObjectView::ShowMarchingAnts()
{
    // Ants that already march (or are held by a paused tool) are left as they are, so that a
    // repaint does not start them over.
    if (selection_ && (selection_->pauseCount() > 0 || selection_->running()))
        return;
    HideMarchingAnts();
    Selection()->Start(true);
}

void CImageObjectView::HideMarchingAnts()
{
    if (!selection_)
        return;
    selection_->Stop();
    selection_.reset();
}

} // namespace engine

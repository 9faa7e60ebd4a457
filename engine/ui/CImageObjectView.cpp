// The editing view of a document frame.
#include "engine/ui/CImageObjectView.h"
#include "engine/ui/PainterSurface.h"
#include "engine/ui/ViewOutline.h"

#include "engine/core/DibImage.h"
#include "engine/core/DrawLine.h"
#include "engine/core/EngineSettings.h"
#include "engine/core/Units.h"
#include "engine/core/Utilities.h"
#include "engine/core/ui/DibPaint.h"
#include "engine/document/CEngineApp.h"
#include "engine/document/CImageDoc.h"
#include "engine/pixel/curve_stroke.h"
#include "engine/pixel/measure_tool.h"
#include "engine/pixel/tools.h"
#include "engine/res/resource.h"
#include "engine/ui/CDockChildWnd.h"
#include "engine/ui/CMainFrame.h"
#include "engine/ui/CSelection.h"
#include "engine/ui/EngineWindows.h"
#include "engine/ui/ViewPrinting.h"
#include "platform/ui/changenews.h"

#include <QApplication>
#include <QLabel>
#include <QPaintEvent>
#include <QPainter>
#include <QStatusBar>
#include <QStyle>
#include <QTabletEvent>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <limits>

namespace engine {

int TabletEnabled = 0;

namespace {

int trunc(double value)
{
    return static_cast<int>(value);
}

// Margins around the canvas.

// Pen pressure arrives normalised; it is kept in steps of a 10-bit pen so that the ranges scale
// it as they would a device's own counts.
constexpr std::int32_t kPressureSteps = 1023;

// The one place the open editing views hear that the auto-save settings changed.
platform::ChangeNews& AutoSaveSettingsNews()
{
    static platform::ChangeNews news;
    return news;
}

} // namespace

CImageObjectView::CImageObjectView(CImageDoc& document, QWidget* parent)
    : COffScreenObjectDIBView(document, parent)
    , m_bShowGrid(GetEngineSettings().showGrid)
{
    setAttribute(Qt::WA_OpaquePaintEvent);
    // A click in the picture, or its window's activation, gives the view the keyboard: its keys
    // and the commands of the view and its document go where the focus is.
    setFocusPolicy(Qt::StrongFocus);
    // The rulers and the tools' cursors follow the mouse with no button down too.
    setMouseTracking(true);
    m_brBackground = QBrush(kViewMarginColour);
    m_nWheelScrollLines = ReadWheelScrollLines();
    LoadCursors();
    InstallEditingViewServices();
    InstallToolViewServices();
    connect(&autoSaveTimer_, &QTimer::timeout, this, [this] { OnTimer(kAutoSaveTimer); });
    connect(&AutoSaveSettingsNews(), &platform::ChangeNews::changed, this, [this] { RestartAutoSaveTimer(); });
    RestartAutoSaveTimer();
    // The window exists from here on: the tablet context is opened only when tablets are on.
    if (TabletEnabled) {
        m_hTabletContext = true;
        tabletEnabled_ = true;
        setAttribute(Qt::WA_TabletTracking);
    }
}

CImageObjectView::~CImageObjectView()
{
    OnDestroy();
    m_hTabletContext = false;
    HideMarchingAnts();
    m_points.clear();
    m_dirtyRects.RemoveAllRects();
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
    m_nTool = doc.toolId;
    KeepStatusPanesCurrent();
    updateGeometry();
}

void CImageObjectView::OnActivateView(bool activate)
{
    // The image toolbar comes back when the person keeps it on (another mode's view hid it).
    if (activate)
        if (QtEngineWindowHost* windows = EngineWindows(); windows && windows->mainFrame())
            windows->mainFrame()->ShowImageBar();
    if (!m_hTabletContext)
        return;
    // Only the active view takes the pen's reports.
    tabletEnabled_ = activate;
    packetWaiting_ = packetWaiting_ && activate;
}

void CImageObjectView::OnDestroy()
{
    // A curve still being clicked on this view goes with it, and so does the view's tool record
    // beside an adjustment's.
    CurveStrokeAbandon(this, false);
    BesideToolFree(this);
    // A tool started by a command (the adjustments) has no view until its first press, but
    // works on this document's picture all the same: it goes with the view.
    ToolRecord* tool = ActiveTool();
    if (tool && (tool->view == this || (tool->drawable && GetDocument().OwnsImage(tool->drawable)))) {
        ActiveToolFree();
        m_nTool = 0;
    }
}

int CImageObjectView::ReadWheelScrollLines()
{
    // Qt reads the desktop's setting; without an application there is none to read.
    if (!qobject_cast<QApplication*>(QCoreApplication::instance()))
        return 3;
    return QApplication::wheelScrollLines();
}

void CImageObjectView::OnSettingChange(const char* section)
{
    ForwardSettingChange(m_bPrinting != 0, section);
}

void CImageObjectView::AutoSaveSettingsChanged() { AutoSaveSettingsNews().Tell(); }

void CImageObjectView::RestartAutoSaveTimer()
{
    const EngineSettings& settings = GetEngineSettings();
    if (settings.autoSave)
        autoSaveTimer_.start(std::chrono::minutes(std::max(1, settings.autoSaveMinutes)));
    else
        autoSaveTimer_.stop();
}

void CImageObjectView::OnTimer(int id)
{
    if (id == kAutoSaveTimer) {
        // The switch is read as the timer fires: turned off since, it saves nothing more.
        if (GetEngineSettings().autoSave)
            GetDocument().AutoSave();
        RestartAutoSaveTimer();
        return;
    }
    if (!selection_)
        return;
    if (id == CSelection::kWaitTimer) {
        selection_->KillTimers();
        selection_->StartMarching();
    } else if (id == CSelection::kMarchTimer) {
        selection_->March();
    }
}

CDockChildWnd* CImageObjectView::GetParentFrame() const
{
    for (QWidget* up = parentWidget(); up; up = up->parentWidget())
        if (auto* frame = qobject_cast<CDockChildWnd*>(up))
            return frame;
    return nullptr;
}

void CImageObjectView::UpdateStatusPanes(double percent)
{
    CDockChildWnd* frame = GetParentFrame();
    QStatusBar* bar = frame ? frame->statusBar() : nullptr;
    if (!bar)
        return;
    const CImageDoc& doc = GetDocument();
    if (percent == 0)
        percent = m_fScale * 100.0;
    char size[64];
    std::snprintf(size, sizeof size, LoadResText(res::IDS_PATTERN_SIZE), doc.canvasWidth, doc.canvasHeight);
    const std::string texts[4] = {
        LoadResCString(res::IDS_STATUS_IMAGE),
        FormatFixed(percent, 2) + "%",
        size,
        doc.fileSize != 0
            ? LoadResCStringWith(res::IDS_ORIGINAL_SIZE, FormatFileSize(static_cast<std::uint32_t>(doc.fileSize)))
            : std::string(),
    };
    for (int i = 0; i < 4; ++i)
        frame->SetStatusPaneText(i, QString::fromStdString(texts[i]));
}

void CImageObjectView::RefreshRulers()
{
    UpdateRulers(0, m_ptScroll.x, m_ptScroll.y, 0, 0, 1);
}

void CImageObjectView::UpdateRulers(int reason, int scrollX, int scrollY, int x, int y, int forceRepaint)
{
    CDockChildWnd* frame = GetParentFrame();
    if (!frame || !frame->rulersVisible())
        return;
    const CImageDoc& doc = GetDocument();
    frame->UpdateRulers(reason, scrollX, scrollY, x, y, doc.canvasWidth * 100, doc.canvasHeight * 100, m_fScale,
        m_ptRulerOffset.x, m_ptRulerOffset.y, forceRepaint);
}

bool CImageObjectView::GetColorUnderCursor(COLORREF* colour, int* x, int* y)
{
    return GetColorAt(mapFromGlobal(QCursor::pos()), colour, x, y);
}

bool CImageObjectView::GetColorAt(QPoint client, COLORREF* colour, int* x, int* y)
{
    const POINT at = ClientToCanvas(client.x(), client.y());
    *x = at.x, *y = at.y;
    const CDibImage* image = offScreen();
    COLORREF pixel = 0;
    if (!image || !image->GetPixelRGB(at.x, at.y, &pixel) || image->GetAlpha(at.x, at.y) == 0)
        return false;
    *colour = pixel;
    return true;
}

double CImageObjectView::GridSpacing() const
{
    return GridSpacingFor(GetDocument().resolutionX);
}

void CImageObjectView::OnUpdate(int hint, void* hintObject)
{
    // Every road that changes the canvas (its size, a trim, a crop, a frame, their undo) ends in
    // an update: the scroll range follows the canvas there, whatever the hint.
    if (hint != 0 && hint != kHintRefreshImage && GetTotalSize() != CanvasScrollSize())
        RefreshLayout();
    switch (hint) {
    case 0:
        RefreshLayout();
        break;
    case kHintRefreshImage:
        m_dirtyRects.RemoveAllRects();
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

QSize CImageObjectView::CanvasScrollSize() const
{
    const CImageDoc& doc = GetDocument();
    return QSize(trunc(doc.canvasWidth * m_fScale), trunc(doc.canvasHeight * m_fScale));
}

void CImageObjectView::RefreshLayout()
{
    SetScrollSizes(CanvasScrollSize());
    ScrollToPosition(m_ptScroll);
    SyncScrollBars();
    update();
    // The rulers' scale goes with the zoom.
    RefreshRulers();
    KeepStatusPanesCurrent();
}

void CImageObjectView::KeepStatusPanesCurrent()
{
    // Blank until a click zoom fills them; from then on a zoom or canvas change by any road, or
    // this view taking the place of another, must not leave the old values showing.
    if (CDockChildWnd* frame = GetParentFrame(); frame && frame->StatusPanesWritten())
        UpdateStatusPanes(0);
}

QSize CImageObjectView::sizeHint() const
{
    const QSize canvas = CanvasScrollSize();
    return canvas.isEmpty() ? COffScreenObjectDIBView::sizeHint() : canvas;
}

// ---- painting ----

void CImageObjectView::paintEvent(QPaintEvent* event)
{
    QPainter painter(this);
    OnDraw(painter, event->rect(), false);
}

void CImageObjectView::OnDraw(QPainter& dc, const QRect& exposed, bool printing)
{
    // The outlines follow a scroll or zoom; the active tool's outlines come off while the
    // picture is drawn, and go back on after.
    if (!printing)
        FollowOutlineGeometry(*this);
    ActiveToolControl(kToolPause, this);
    ToolControl(BesideToolOf(this), kToolPause, this);
    PaintCanvas(dc, exposed);
    if (!printing) {
        DrawGrid(dc, exposed);
        DrawGuides(dc);
        const CImageDoc& doc = GetDocument();
        if ((doc.selection && !doc.selection->IsEmpty()) || doc.floatingLayer)
            ShowMarchingAnts();
        else
            HideMarchingAnts();
        if (!overlay_.isNull())
            dc.drawImage(0, 0, overlay_);
        DrawToolOverlay(dc);
    }
    ToolControl(BesideToolOf(this), kToolResume, this);
    ActiveToolControl(kToolResume, this);
    if (!printing)
        DrawOutlineMask(dc, exposed);
}

void CImageObjectView::DrawGrid(QPainter& dc, const QRect& exposed)
{
    if (!m_bShowGrid)
        return;
    const CImageDoc& doc = GetDocument();
    const double spacing = GridSpacing();
    if (!(spacing > 0) || doc.canvasWidth <= 0 || doc.canvasHeight <= 0)
        return;
    const POINT topLeft = LayerToClient(0, 0, nullptr);
    const POINT bottomRight = LayerToClient(doc.canvasWidth, doc.canvasHeight, nullptr);
    const QRect canvas(QPoint(topLeft.x, topLeft.y), QPoint(bottomRight.x - 1, bottomRight.y - 1));
    const QRect visible = canvas & exposed;
    if (visible.isEmpty())
        return;
    const EngineSettings& s = GetEngineSettings();
    const QColor colour = ToQColor(s.gridColor);

    // Grid positions along one axis whose client coordinates fall in [from, to]: only those the
    // paint can show are visited, and a fine grid at a small zoom gives each client pixel once.
    auto positions = [&](int extent, bool inclusive, int clientOrigin, int from, int to) {
        std::vector<int> out;
        const double firstCanvas = std::max(0.0, (from - clientOrigin) / static_cast<double>(m_fScale));
        long k = std::max(0L, static_cast<long>(std::floor(firstCanvas / spacing)) - 1);
        int previous = std::numeric_limits<int>::min();
        for (;; ++k) {
            const long p = std::lround(k * spacing);
            if (inclusive ? p > extent : p >= extent)
                break;
            const int client = trunc(p * static_cast<double>(m_fScale)) + clientOrigin;
            if (client > to)
                break;
            if (client >= from && client != previous)
                out.push_back(client);
            previous = client;
        }
        return out;
    };
    const int originX = topLeft.x, originY = topLeft.y;
    if (s.gridStyle == 2) {
        const auto xs = positions(doc.canvasWidth, true, originX, visible.left(), visible.right());
        const auto ys = positions(doc.canvasHeight, true, originY, visible.top(), visible.bottom());
        for (int y : ys)
            for (int x : xs)
                dc.fillRect(x, y, 1, 1, colour);
        return;
    }
    // No line on the canvas's own border at 0.
    std::vector<int> xs, ys;
    for (int x : positions(doc.canvasWidth, false, originX, visible.left(), visible.right()))
        if (x > canvas.left())
            xs.push_back(x);
    for (int y : positions(doc.canvasHeight, false, originY, visible.top(), visible.bottom()))
        if (y > canvas.top())
            ys.push_back(y);
    DrawGridLines(dc, s.gridColor, s.gridStyle, xs, canvas.top(), bottomRight.y, ys, canvas.left(), bottomRight.x);
}

void CImageObjectView::BringOffScreenUpToDate()
{
    const float s = m_fScale > 0 ? m_fScale : 1.0f;
    if (!offScreen()) {
        // Nothing shown yet: the whole canvas is taken before the first blit.
        m_dirtyRects.RemoveAllRects();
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
    m_dirtyRects.RemoveAllRects();
}

void CImageObjectView::PaintCanvas(QPainter& dc, const QRect& exposed)
{
    const CImageDoc& doc = GetDocument();
    BringOffScreenUpToDate();

    // A widget must paint all of what it was asked to: the exposed part of the canvas comes
    // from the off-screen image, the rest is margin.
    const RECT canvasOnScreen = CanvasRectToClient(RECT { 0, 0, doc.canvasWidth, doc.canvasHeight });
    const QRect canvasRect(canvasOnScreen.left, canvasOnScreen.top, canvasOnScreen.right - canvasOnScreen.left,
        canvasOnScreen.bottom - canvasOnScreen.top);
    const QRegion margins = QRegion(exposed) - QRegion(canvasRect);
    for (const QRect& each : margins)
        dc.fillRect(each, m_brBackground);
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
    OnSize(width(), height());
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
    return POINT { trunc((x + m_ptScroll.x - m_ptOrigin.x) / m_fScale),
        trunc((y + m_ptScroll.y - m_ptOrigin.y) / m_fScale) };
}

platform::RECT CImageObjectView::ClientRectToCanvas(const RECT& r) const
{
    const int dx = m_ptScroll.x - m_ptOrigin.x, dy = m_ptScroll.y - m_ptOrigin.y;
    return ScaleRectDown(RECT { r.left + dx, r.top + dy, r.right + dx, r.bottom + dy });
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
    const RECT scaled = ScaleRectUp(r);
    return RECT { scaled.left + dx, scaled.top + dy, scaled.right + dx, scaled.bottom + dy };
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

void CImageObjectView::RestoreZoomAndScroll(float zoom, int magnify, POINT scroll)
{
    if (zoom <= 0)
        return;
    m_fScale = zoom;
    m_bMagnify = magnify;
    if (magnify)
        m_fMagnify = zoom;
    else
        m_fReduce = 1 / zoom;
    m_ptScroll = scroll;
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

// ---- printing ----

void CImageObjectView::OnFilePrint(unsigned id)
{
    m_bPrinting = 1;
    RunPrintCommand(
        this, id != res::ID_FILE_PRINT_DIRECT, [this](QPainter& dc, const QRect& page) { OnPrint(dc, page); });
}

void CImageObjectView::OnFilePrintPreview()
{
    RunPrintPreview(this, [this](QPainter& dc, const QRect& page) { OnPrint(dc, page); });
}

void CImageObjectView::OnPrint(QPainter& dc, const QRect& pageRect)
{
    // A view never shown has no picture yet.
    BringOffScreenUpToDate();
    const CDibImage* picture = offScreen();
    const QRect fitted = picture ? FitPictureToPage(picture->width, picture->height, pageRect) : QRect();
    if (fitted.isEmpty())
        return;
    DrawOffScreen(&dc,
        RECT { fitted.left(), fitted.top(), fitted.left() + fitted.width(), fitted.top() + fitted.height() }, nullptr);
}

// ---- tablet ----

void CImageObjectView::tabletEvent(QTabletEvent* event)
{
    if (m_hTabletContext && tabletEnabled_) {
        packet_.cursor = static_cast<unsigned>(event->pointerType());
        packet_.buttons = static_cast<unsigned>(event->buttons());
        packet_.normalPressure = static_cast<std::int32_t>(std::lround(event->pressure() * kPressureSteps));
        packetWaiting_ = true;
    }
    // Left unaccepted, the same press, move or release comes again as a mouse event, which the
    // tools take with the pressure read here.
    event->ignore();
}

float CImageObjectView::ReadTabletPacket()
{
    if (!m_hTabletContext || !packetWaiting_) {
        m_fPressure = 0.5f;
        return m_fPressure;
    }
    packetWaiting_ = false;
    m_nTabletCursor = packet_.cursor;
    if (m_nTabletCursor != m_nRangesCursor) {
        ReadPressureRanges();
        m_nRangesCursor = m_nTabletCursor;
    }
    if (m_nPressureButton < 32 && (packet_.buttons & (1u << m_nPressureButton)))
        m_fPressure = static_cast<float>(packet_.normalPressure - m_nPressMarkLow) / m_nPressMarkRange;
    else
        m_fPressure = static_cast<float>(packet_.normalPressure - m_nPressureMin) / m_nPressureRange;
    return m_fPressure;
}

void CImageObjectView::ReadPressureRanges()
{
    // Every pen reports on the same normalised scale and has no button of its own for pressure.
    m_nPressureButton = 255;
    m_nPressureMin = 0, m_nPressureRange = kPressureSteps;
    m_nPressMarkLow = 0, m_nPressMarkRange = kPressureSteps;
}

// ---- cursors ----

namespace {

// A magnifying glass with a plus or a minus in its lens; the hot spot is the lens's middle.
QCursor MakeZoomCursor(bool zoomIn)
{
    QPixmap picture(32, 32);
    picture.fill(Qt::transparent);
    QPainter dc(&picture);
    dc.setRenderHint(QPainter::Antialiasing);
    dc.setPen(QPen(Qt::white, 4));
    dc.drawEllipse(QPointF(12, 12), 8, 8);
    dc.drawLine(QPointF(18, 18), QPointF(28, 28));
    dc.setPen(QPen(Qt::black, 2));
    dc.drawEllipse(QPointF(12, 12), 8, 8);
    dc.setPen(QPen(Qt::black, 3));
    dc.drawLine(QPointF(18, 18), QPointF(27, 27));
    dc.setPen(QPen(Qt::black, 2));
    dc.drawLine(QPointF(8, 12), QPointF(16, 12));
    if (zoomIn)
        dc.drawLine(QPointF(12, 8), QPointF(12, 16));
    dc.end();
    return QCursor(picture, 12, 12);
}

} // namespace

void CImageObjectView::LoadCursors()
{
    // Every role has a picture of its own; a few roles take the desktop's matching cursor.
    for (int role = 0; role < kCursorRoleCount; ++role)
        m_cursors[static_cast<std::size_t>(role)] = DrawToolCursor(role);
    m_cursors[kCursorZoomIn] = MakeZoomCursor(true);
    m_cursors[kCursorZoomOut] = MakeZoomCursor(false);
    m_cursors[kCursorPick] = QCursor(Qt::PointingHandCursor);
    m_cursors[kCursorMove] = QCursor(Qt::SizeAllCursor);
    m_cursors[kCursorText] = QCursor(Qt::IBeamCursor);
    m_cursors[kCursorNoTarget] = QCursor(Qt::ForbiddenCursor);
    m_cursors[kCursorHand] = QCursor(Qt::OpenHandCursor);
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
    // Ants held by a paused tool are left alone. Ants that march along the outline of the
    // selection as it is now are left marching, so that the repaints their own steps ask for do
    // not start them over; any change of the outline (a Select command, a gesture, an undo, a
    // zoom or a scroll) starts them afresh on the new one.
    if (selection_ && (selection_->pauseCount() > 0 || (selection_->running() && selection_->ShowsCurrentOutline())))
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

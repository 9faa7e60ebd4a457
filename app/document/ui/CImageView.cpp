// The photo editor's view: zoom, drawing from its own copy of the picture, commands, picks,
// printing and the active tool's events.
#include "app/document/ui/CImageView.h"

#include "app/document/ColorAdjust.h"
#include "app/document/ColorBalance.h"
#include "app/document/CropTool.h"
#include "app/document/DarkroomTools.h"
#include "app/document/HistogramWidget.h"
#include "app/document/Levels.h"
#include "app/document/ui/EditorDialogs.h"
#include "app/document/ui/OutlineOverlay.h"
#include "app/image/CChannel.h"
#include "app/image/openwith.h"
#include "app/image/ui/DibImageUi.h"
#include "app/res/resource.h"
#include "app/res/strings.h"
#include "app/shell/ui/Artwork.h"
#include "platform/msgbox.h"

#include <QApplication>
#include <QContextMenuEvent>
#include <QCoreApplication>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QMenu>
#include <QMouseEvent>
#include <QPainter>
#include <QPrintDialog>
#include <QPrintPreviewDialog>
#include <QPrinter>
#include <QScrollBar>
#include <QStyleHints>
#include <QWheelEvent>

#include <algorithm>
#include <cmath>

namespace app {

namespace {

// Shows one document's picture in a scrolling viewport and turns commands, mouse and keys into
// zooming, picks and tool events. Drawing works from a private copy: OnUpdate notes changed
// rectangles in m_dirty, and the next paint fetches those areas from the document before it draws.
// The zoom on show is m_zoom, while m_fit, m_large, m_magnify, m_magnification and m_reduction
// remember how it was chosen, so that it can be rebuilt for a new picture or stepped from. After
// m_zoom changes, RecalcScrollSizes has to run before ToView or ToImage, which use its offsets and
// the scroll bars. A click serves a waiting pick first, then the space-bar zooms, then the current
// mode.
CImageView* g_activeView = nullptr;

// Limits the zoom steps in both directions: ZoomInStep stops at 16 times the size and ZoomOutStep
// at one sixteenth. The fitted zoom and the wheel zoom do not pass through this limit.
constexpr double kMaxZoomFactor = 16.0;
// Squares of the checkerboard behind transparent pictures.
constexpr int kCheckerSize = 10;

// The checkerboard shared by every view: two squares a side.
CDibImage& checkerboard()
{
    // Made on the first call and kept from then on. It is filled only when Create succeeds, and as
    // long as it has no handle the next call tries again. At two squares a side the tile is 20 by
    // 20 pixels, so copies laid next to each other continue the pattern.
    static CDibImage board;
    if (!board.GetHandle() && board.Create(2 * kCheckerSize, 2 * kCheckerSize, 24))
        board.FillCheckerboard();
    return board;
}

// The editor's own cursors (the pick cursors are shared with the Create and Fix view).
enum class CursorKind { ZoomIn, ZoomOut, Pointer };

// The shapes are drawn by code instead of loaded. The closing pair of numbers follows each shape:
// (2, 2) is the tip of the arrow and (10, 10) the middle of the lens.
QCursor makeCursor(CursorKind kind)
{
    if (kind == CursorKind::Pointer) {
        // A plain arrow.
        return MakeDrawnCursor(
            [](QPainter& p) {
                p.setPen(QPen(Qt::black, 2));
                p.setBrush(Qt::white);
                p.drawPolygon(QPolygonF({ QPointF(2, 2), QPointF(2, 24), QPointF(8, 18), QPointF(13, 28),
                    QPointF(17, 26), QPointF(12, 17), QPointF(20, 17) }));
            },
            2, 2);
    }
    // A magnifying glass with a plus or a minus in its lens.
    return MakeDrawnCursor(
        [kind](QPainter& p) {
            p.setPen(QPen(Qt::black, 2));
            p.setBrush(Qt::white);
            p.drawEllipse(QRectF(2, 2, 16, 16));
            p.setPen(QPen(Qt::black, 4));
            p.drawLine(QPointF(16, 16), QPointF(27, 27));
            p.setPen(QPen(Qt::black, 2));
            p.drawLine(QPointF(6, 10), QPointF(14, 10));
            // Both glasses share the horizontal stroke; the upright one turns the minus into a
            // plus.
            if (kind == CursorKind::ZoomIn)
                p.drawLine(QPointF(10, 6), QPointF(10, 14));
        },
        10, 10);
}

// Rectangles that do not meet give an inverted result, not an error: left 0, right 10 against left
// 20, right 30 yields left 20, right 10. Callers therefore have to test the result with isEmpty
// before they use it.
platform::RECT intersect(const platform::RECT& a, const platform::RECT& b)
{
    return { std::max(a.left, b.left), std::max(a.top, b.top), std::min(a.right, b.right),
        std::min(a.bottom, b.bottom) };
}

// Right and bottom lie just outside the rectangle, so equal edges already mean no pixels. The
// comparison also catches the inverted rectangles that intersect can return.
bool isEmpty(const platform::RECT& r)
{
    return r.right <= r.left || r.bottom <= r.top;
}

} // namespace

CImageView::CImageView(CImageDoc* document, QWidget* parent)
    : QAbstractScrollArea(parent)
    , m_document(document)
    , m_zoomInCursor(makeCursor(CursorKind::ZoomIn))
    , m_zoomOutCursor(makeCursor(CursorKind::ZoomOut))
    , m_colorPickCursor(LoadColorCastCursor())
    , m_pointerCursor(makeCursor(CursorKind::Pointer))
    , m_redEyeCursor(LoadRedEyeCursor())
{
    // The desktop's own setting stands for the lines a wheel notch scrolls.
    m_wheelLines = QGuiApplication::styleHints()->wheelScrollLines();
    // wheelEvent multiplies by this number, so a zero would leave the wheel without effect.
    if (m_wheelLines == 0)
        m_wheelLines = 3;
    // Qt does not clear the background before an opaque paint, so viewportEvent has to cover each
    // exposed pixel itself, which is why it fills the bands around the picture.
    viewport()->setAttribute(Qt::WA_OpaquePaintEvent);
    // Move events are needed without a pressed button too: the zoom cursor follows the Alt key and
    // a tool may change its cursor as the pointer passes over its outline.
    viewport()->setMouseTracking(true);
    viewport()->setBackgroundRole(QPalette::Dark);
    setFocusPolicy(Qt::StrongFocus);
    m_overlay = new OutlineOverlay(viewport());
    // The view may live without a document, and the methods below test for that. Registration is
    // undone in the destructor.
    if (m_document)
        m_document->AddView(this);
    // The newest view counts as active at once, before it has had the keyboard focus; later
    // focusInEvent moves the role from view to view.
    g_activeView = this;
    // The crop tool's window is the crop dialog, the levels tool's the levels dialog.
    SetCropWindowFactory([] { return EditorCropWindow(); });
    SetLevelsDialogOpener([](CDibImage* image) { CLevelsDlg::Instance()->Open(image); });
}

// Null before the first view is made and after the active one is destroyed; no other view takes
// over until it gets the focus or a new one is made.
CImageView* CImageView::GetActiveView()
{
    return g_activeView;
}

namespace {

// The histogram window shows the picture of the active view: it counts again after a change.
void tellHistogramWindow(const CImageView* view)
{
    // Changes in a view that is not active are ignored, since the window shows another picture
    // then. Existence is asked first, so the window is addressed only when there is one.
    if (view == CImageView::GetActiveView() && CHistogramDlg::Exists())
        CHistogramDlg::Instance()->PostItemChanged();
}

} // namespace

void CImageView::focusInEvent(QFocusEvent* event)
{
    // Has to come before the histogram is told, because tellHistogramWindow ignores a view that is
    // not the active one.
    g_activeView = this;
    tellHistogramWindow(this);
    QAbstractScrollArea::focusInEvent(event);
}

CImageView::~CImageView()
{
    // The crop tool draws on an editor view's window: it goes with the view.
    if (ToolRecord* tool = ActiveTool(); tool && tool->type == kToolCrop)
        ActiveToolFree();
    // The document holds a pointer to this view, which must be taken out before the view is gone.
    if (m_document)
        m_document->RemoveView(this);
    // Another view may have become active since; its claim must stay.
    if (g_activeView == this)
        g_activeView = nullptr;
}

void CImageView::OnInitialUpdate()
{
    OnUpdate(nullptr, 0, nullptr);
}

// The hint chooses how much is redone. 0 just redraws, 1 takes in a new picture with its zoom, 3
// notes a changed area without drawing, 4 draws the noted areas now, and 5 copies the whole
// picture again but keeps the zoom. Other hints are ignored. Many small changes are thus cheap:
// several calls with 3, then one with 4.
void CImageView::OnUpdate(CImageDocView*, int hint, const platform::RECT* area)
{
    switch (hint) {
    case 0:
        break;
    case 1:
        m_dirty.DeleteAll();
        // Without this, RefreshDisplayCopy would paste into the old copy whenever size and depth
        // happen to agree, and the old copy would survive if the document has no picture to offer.
        m_display.reset();
        RefreshDisplayCopy(nullptr);
        ApplyZoomState();
        break;
    case 3:
        if (area)
            m_dirty.AddRect(*area);
        return;
    case 4: {
        // The changed areas are drawn at once, each overlap once.
        m_dirty.MergeOverlapping();
        QRegion region;
        for (const platform::RECT& r : m_dirty.rects()) {
            // The margin is about five pixels on the screen, expressed in image pixels: at zoom
            // 0.5 it is 10, at zoom 1 it is 5, and at zoom 16 it comes to 0. viewportEvent widens
            // its refresh by the same amount, so the redrawn part and the refreshed part match.
            const int grow = int(5 / m_zoom);
            const platform::POINT a = ToView({ r.left - grow, r.top - grow });
            const platform::POINT b = ToView({ r.right + grow, r.bottom + grow });
            region += QRect(QPoint(a.x, a.y), QPoint(b.x + 1, b.y + 1));
        }
        // repaint works at once and leads into viewportEvent, which fetches the noted areas and
        // empties m_dirty. That is why the list is not emptied here; if nothing is painted, the
        // areas wait for the next paint.
        if (!region.isEmpty())
            viewport()->repaint(region);
        tellHistogramWindow(this);
        return;
    }
    case 5:
        m_dirty.DeleteAll();
        RefreshDisplayCopy(nullptr);
        break;
    default:
        return;
    }
    // Hint 0 reports no change to the pixels, so a new count of the histogram would be wasted.
    if (hint != 0)
        tellHistogramWindow(this);
    viewport()->update();
}

platform::POINT CImageView::GetScrollPosition() const
{
    return { horizontalScrollBar()->value(), verticalScrollBar()->value() };
}

// From image pixels to viewport pixels: scale, add the centring offset, subtract the scroll
// position. At zoom 2 with no offset and a scroll position of 50, image column 100 lands at 150.
platform::POINT CImageView::ToView(platform::POINT image) const
{
    const platform::POINT scroll = GetScrollPosition();
    return { int(image.x * m_zoom) + m_offsetX - scroll.x, int(image.y * m_zoom) + m_offsetY - scroll.y };
}

// The reverse of ToView, with the result relative to the layer's corner when a layer is given.
// Nothing is clamped, so points beside the picture give coordinates outside it. The conversion
// cuts towards zero, however: at zoom 4 a point 3 pixels left of the picture gives -0.75 and so
// column 0. Where that matters, the test has to be made in view coordinates, as in PickColorCast.
platform::POINT CImageView::ToImage(platform::POINT view, const CDibImage* layer) const
{
    const platform::POINT scroll = GetScrollPosition();
    platform::POINT image { int((view.x - m_offsetX + scroll.x) / m_zoom),
        int((view.y - m_offsetY + scroll.y) / m_zoom) };
    if (layer) {
        image.x -= layer->GetLayerOffset().x;
        image.y -= layer->GetLayerOffset().y;
    }
    return image;
}

// Sets the scroll ranges for the current m_zoom, then centres a picture smaller than the viewport.
// Without a picture both zoomed sizes are 0, which leaves nothing to scroll.
void CImageView::RecalcScrollSizes()
{
    const CDibImage* image = m_document ? m_document->GetImage() : nullptr;
    const int zoomedWidth = image ? int(image->GetSize().cx * m_zoom) : 0;
    const int zoomedHeight = image ? int(image->GetSize().cy * m_zoom) : 0;
    const QSize window = viewport()->size();
    // The range is the part that does not fit: a picture 1000 pixels wide in a 400 pixel window
    // scrolls from 0 to 600. A picture that fits gets a range of 0.
    horizontalScrollBar()->setRange(0, std::max(0, zoomedWidth - window.width()));
    horizontalScrollBar()->setPageStep(std::max(1, window.width()));
    horizontalScrollBar()->setSingleStep(std::max(1, window.width() / 10));
    verticalScrollBar()->setRange(0, std::max(0, zoomedHeight - window.height()));
    verticalScrollBar()->setPageStep(std::max(1, window.height()));
    verticalScrollBar()->setSingleStep(std::max(1, window.height() / 10));
    // The scroll bars come and go at once, so that the offsets and any scrolling to a point
    // that follow see the room they leave.
    if (!m_inRecalc) {
        // Handling the posted calls can resize the viewport, and resizeEvent comes back to this
        // method. The flag keeps that inner call from handling posted calls again.
        m_inRecalc = true;
        QCoreApplication::sendPostedEvents(this, QEvent::MetaCall);
        m_inRecalc = false;
    }
    // The size is read anew because the scroll bars may have appeared or vanished since the ranges
    // were set.
    const QSize client = viewport()->size();
    // A picture 200 wide in a viewport 500 wide starts at 150. Once it is as large as the viewport
    // the offset is 0 and the scroll position alone places it.
    m_offsetX = zoomedWidth < client.width() ? (client.width() - zoomedWidth) / 2 : 0;
    m_offsetY = zoomedHeight < client.height() ? (client.height() - zoomedHeight) / 2 : 0;
}

// Changes just the zoom on show. The caller sets the flags and factors to match, because
// ApplyZoomState later rebuilds the zoom from those and not from m_zoom.
void CImageView::SetZoomAndRecalc(double zoom)
{
    m_zoom = zoom;
    RecalcScrollSizes();
    viewport()->update();
}

// Rebuilds m_zoom from the remembered choice, for the first paint and for a new picture. A fitted
// view is measured again, as the new picture may have another size; otherwise the kept factor
// applies, so a reduction of 4 gives 0.25. A reduction of 0 counts as full size to avoid dividing
// by it.
void CImageView::ApplyZoomState()
{
    if (m_fit) {
        FitToWindow();
        return;
    }
    if (m_magnify)
        m_zoom = m_magnification;
    else
        m_zoom = m_reduction == 0 ? 1.0 : 1.0 / m_reduction;
    RecalcScrollSizes();
}

void CImageView::ActualSize()
{
    m_magnify = false;
    m_magnification = m_reduction = 1.0;
    m_fit = m_large = false;
    SetZoomAndRecalc(1.0);
}

// Updates the factors and m_zoom but neither scroll bars nor screen, so the caller has to follow
// with RecalcScrollSizes or SetZoomAndRecalc. From one third the steps go to 1/2, 1, 2, 3 and on
// to the limit.
void CImageView::ZoomInStep()
{
    // A step is the user's own zoom: the window no longer fits it, nor is it Large Size.
    m_fit = m_large = false;
    if (!m_magnify && m_reduction > 1) {
        m_reduction -= 1;
        m_zoom = 1.0 / m_reduction;
    } else {
        // Crossing from reducing to enlarging starts at 1, whatever magnification was left from
        // before, so the first step shows 2.
        if (!m_magnify)
            m_magnification = 1.0;
        m_magnify = true;
        m_magnification = std::min(m_magnification + 1, kMaxZoomFactor);
        m_zoom = m_magnification;
    }
}

// The counterpart of ZoomInStep, with the same duty for the caller. From a magnification of 2 the
// steps are 1, 1/2, 1/3; at 1 the branch below takes over, sets the reduction to 1 and raises it
// to 2. A broken magnification such as 1.5 stops at 1 first.
void CImageView::ZoomOutStep()
{
    m_fit = m_large = false;
    if (m_magnify && m_magnification > 1) {
        m_magnification = std::max(m_magnification - 1, 1.0);
        m_zoom = m_magnification;
    } else {
        if (m_magnify)
            m_reduction = 1.0;
        m_magnify = false;
        m_reduction = std::min(m_reduction + 1, kMaxZoomFactor);
        m_zoom = 1.0 / m_reduction;
    }
}

// Takes the largest zoom at which the whole picture is visible. Without a picture of some size it
// leaves the zoom alone. m_fit is not touched here; the command sets it, and resizeEvent then
// calls this again for each new size.
void CImageView::FitToWindow()
{
    const CDibImage* image = m_document ? m_document->GetImage() : nullptr;
    if (!image || image->GetSize().cx <= 0 || image->GetSize().cy <= 0)
        return;
    // The whole client area, as it would be without scroll bars.
    QSize client = viewport()->size();
    // A visible bar has narrowed the viewport, yet the fitted picture needs no bars. Leaving its
    // width out would make the picture smaller than the window allows.
    if (verticalScrollBar()->isVisible())
        client.rwidth() += verticalScrollBar()->width();
    if (horizontalScrollBar()->isVisible())
        client.rheight() += horizontalScrollBar()->height();
    // The tighter direction decides. A 2000 by 1000 picture in a 1000 by 800 window gives 0.5 and
    // 0.8, so 0.5 is used. A 400 by 300 picture in the same window gives 2.5, which is then cut to
    // 2, since enlarging goes by whole factors.
    double zoom = std::min(double(client.width()) / image->GetSize().cx, double(client.height()) / image->GetSize().cy);
    // A window without any room would give a zoom of 0, by which the coordinate conversions would
    // divide.
    if (zoom <= 0)
        return;
    if (zoom > 1)
        zoom = std::floor(zoom);
    TakeFreeZoom(zoom);
    SetZoomAndRecalc(zoom);
}

// Stores a zoom that is not a step as the factor in force and resets the other one to 1. The zoom
// must be above 0. For 0.4 the reduction becomes 2.5, and the next step in goes to 1.5, a zoom of
// about 0.67.
void CImageView::TakeFreeZoom(double zoom)
{
    // The next zoom step goes on from the zoom on show, not from a magnification set before it.
    if (zoom >= 1) {
        m_magnify = true;
        m_magnification = zoom;
        m_reduction = 1.0;
    } else {
        m_magnify = false;
        m_reduction = 1.0 / zoom;
        m_magnification = 1.0;
    }
}

// The scroll bars hold values inside their range, so the ranges must already belong to the new
// zoom. Near an edge the point therefore ends up as close to the middle as the range permits.
void CImageView::ScrollToCentre(platform::POINT image)
{
    const QSize window = viewport()->size();
    horizontalScrollBar()->setValue(std::max(0, int(image.x * m_zoom) - window.width() / 2));
    verticalScrollBar()->setValue(std::max(0, int(image.y * m_zoom) - window.height() / 2));
}

// The point is given in image pixels, so it still names the same spot after the zoom has changed.
// The order matters: new factor, new ranges, then scrolling.
void CImageView::ZoomAtPoint(platform::POINT image, bool zoomIn)
{
    if (zoomIn)
        ZoomInStep();
    else
        ZoomOutStep();
    RecalcScrollSizes();
    ScrollToCentre(image);
    viewport()->update();
}

// Brings the display copy up to date, wholly for a null rectangle and otherwise for the part of it
// inside the picture. Without a source picture the copy stays as it is.
void CImageView::RefreshDisplayCopy(const platform::RECT* rect)
{
    CDibImage* source = m_document ? m_document->GetImage() : nullptr;
    if (!source || !source->GetHandle())
        return;
    const platform::RECT whole = source->GetRect();
    platform::RECT area = rect ? intersect(*rect, whole) : whole;
    // A part can be pasted only into a copy of the same size and depth. After a rotation or crop
    // that changes the size the copy is made anew, and the area grows to the whole picture so that
    // the checkerboard is laid everywhere.
    if (!m_display || m_display->GetSize().cx != whole.right || m_display->GetSize().cy != whole.bottom
        || m_display->GetDepth() != source->GetDepth()) {
        m_display = std::make_unique<CDibImage>();
        m_display->CopyFrom(*source);
        area = whole;
    } else if (!isEmpty(area)) {
        CDibImage part;
        if (source->CopyRect(part, &area, 0))
            m_display->PasteRect(part, &area);
    }
    // The fresh pixels have replaced what was composed there before, so the board is put under
    // this area again. It goes into the display copy alone; the document keeps its transparency.
    if (m_display->HasAlpha() && !isEmpty(area))
        m_display->UnderlayTiledImage(
            area.left, area.top, area.right - area.left, area.bottom - area.top, checkerboard());
}

// Draws the part of the copy that covers the given viewport area.
void CImageView::DrawImage(QPainter& painter, const QRect& area)
{
    if (!m_display || !m_display->GetHandle())
        return;
    // The image pixels under the area, one more on each side for the rounding of the zoom.
    const platform::POINT topLeft = ToImage({ area.left(), area.top() }, nullptr);
    const platform::POINT bottomRight = ToImage({ area.right() + 1, area.bottom() + 1 }, nullptr);
    const platform::RECT source
        = intersect({ topLeft.x - 1, topLeft.y - 1, bottomRight.x + 2, bottomRight.y + 2 }, m_display->GetRect());
    if (isEmpty(source))
        return;
    // The target is worked out from the widened source, not from the area asked for, so an image
    // pixel lands in the same place in a partial redraw as in a full one.
    const platform::POINT a = ToView({ source.left, source.top });
    const platform::POINT b = ToView({ source.right, source.bottom });
    const platform::RECT dest { a.x, a.y, b.x, b.y };
    Draw(*m_display, painter, &dest, &source);
}

// Left empty because viewportEvent does the painting and does not pass the paint event on.
void CImageView::paintEvent(QPaintEvent*)
{
}

// Paint events are handled here, in this order: first-time setup, refresh of changed areas, bands,
// picture. Other events go to the base class.
bool CImageView::viewportEvent(QEvent* event)
{
    if (event->type() != QEvent::Paint)
        return QAbstractScrollArea::viewportEvent(event);
    const QRect area = static_cast<QPaintEvent*>(event)->rect();
    // The zoom is applied at the first paint because the viewport has its real size by then, which
    // a fitted zoom depends on. The copy may already exist if an update came earlier.
    if (m_firstDraw) {
        m_firstDraw = false;
        if (!m_display)
            RefreshDisplayCopy(nullptr);
        ApplyZoomState();
        // A crop tool left from another view has nothing to work on here.
        if (ToolRecord* tool = ActiveTool(); tool && tool->type == kToolCrop && tool->view != this)
            ActiveToolFree();
    }
    // The changed areas come afresh from the document, with a margin for the zoom's rounding.
    if (m_display) {
        const int grow = int(5 / m_zoom);
        m_dirty.MergeOverlapping();
        for (const platform::RECT& r : m_dirty.rects()) {
            const platform::RECT grown { r.left - grow, r.top - grow, r.right + grow, r.bottom + grow };
            RefreshDisplayCopy(&grown);
        }
    }
    // Emptied even when there is no copy: a copy made later starts from the whole picture.
    m_dirty.DeleteAll();

    QPainter painter(viewport());
    const QSize window = viewport()->size();
    const CDibImage* image = m_document ? m_document->GetImage() : nullptr;
    const int zoomedWidth = image ? int(image->GetSize().cx * m_zoom) : 0;
    const int zoomedHeight = image ? int(image->GetSize().cy * m_zoom) : 0;
    const platform::POINT origin = ToView({ 0, 0 });
    // Without a copy this rectangle is empty. Since QRect puts the bottom of an empty rectangle
    // one above its top, the first two bands then meet and cover the whole viewport.
    const QRect picture(origin.x, origin.y, m_display ? zoomedWidth : 0, m_display ? zoomedHeight : 0);
    // The four bands around the picture.
    const QBrush background = palette().brush(QPalette::Dark);
    // QRect counts right and bottom as the last pixel inside, hence the + 1 where a band begins.
    // Bands may reach past the window, where they are clipped.
    painter.fillRect(QRect(0, 0, window.width(), picture.top()), background);
    painter.fillRect(QRect(0, picture.bottom() + 1, window.width(), window.height()), background);
    painter.fillRect(QRect(0, picture.top(), picture.left(), picture.height()), background);
    painter.fillRect(QRect(picture.right() + 1, picture.top(), window.width(), picture.height()), background);
    // The tool's outline comes off around the redraw and goes back on after it.
    ActiveToolControl(kToolPause, this);
    DrawImage(painter, area & picture);
    ActiveToolControl(kToolResume, this);
    return true;
}

void CImageView::resizeEvent(QResizeEvent* event)
{
    QAbstractScrollArea::resizeEvent(event);
    // The zoom has to be above 0 because the conversions divide by it. A fitted view takes a new
    // zoom from the new size; otherwise the zoom stays and just ranges and offsets change.
    if (viewport()->width() > 0 && viewport()->height() > 0 && m_zoom > 0) {
        if (m_fit)
            FitToWindow();
        else
            RecalcScrollSizes();
        viewport()->update();
    }
}

void CImageView::scrollContentsBy(int, int)
{
    // No pixels are shifted: ToView reads the scroll bars at each paint, so a redraw is enough.
    viewport()->update();
}

// Runs a command and tells whether it was handled. What is not the view's own ends up with the
// document.
bool CImageView::OnCommand(unsigned id)
{
    using namespace res;
    if (id >= ID_VIEW_ZOOM_IN_2 && id <= ID_VIEW_ZOOM_IN_16) {
        m_magnify = true;
        // The factor is part of the id: 42807 would give 4. OnUpdateCommand subtracts the same
        // number to find the checked entry, so the two places have to stay in step.
        m_magnification = id - 42803;
        m_fit = m_large = false;
        SetZoomAndRecalc(m_magnification);
        return true;
    }
    if (id >= ID_VIEW_ZOOM_OUT_2 && id <= ID_VIEW_ZOOM_OUT_8) {
        m_magnify = false;
        // Works like the magnifications with another base, but the zoom is the reciprocal: 42886
        // would give a reduction of 2 and a zoom of 0.5.
        m_reduction = id - 42884;
        m_fit = m_large = false;
        SetZoomAndRecalc(1.0 / m_reduction);
        return true;
    }
    switch (id) {
    case ID_VIEW_ACTUAL_SIZE:
        ActualSize();
        return true;
    case ID_VIEW_LARGE_SIZE:
        // The command is a switch: a second call returns to actual size, not to the zoom used
        // before.
        if (!m_large) {
            m_large = true;
            m_fit = false;
            m_magnify = true;
            m_magnification = 4;
            SetZoomAndRecalc(4);
        } else {
            ActualSize();
        }
        return true;
    case ID_VIEW_FIT_TO_WINDOW:
        // The flag outlives the command, so that a resized window or a new picture is fitted again
        // until another zoom is chosen.
        m_fit = true;
        m_large = false;
        FitToWindow();
        viewport()->update();
        return true;
    case ID_VIEW_ZOOM_IN:
        ZoomInStep();
        SetZoomAndRecalc(m_zoom);
        return true;
    case ID_VIEW_ZOOM_OUT:
        ZoomOutStep();
        SetZoomAndRecalc(m_zoom);
        return true;
    case ID_ZOOM_TOOL:
        // Leaving the zoom tool also gives up the zoom made with it and returns to actual size.
        if (m_mode == kModeZoomTool) {
            m_mode = kModeNone;
            ActualSize();
        } else {
            m_mode = kModeZoomTool;
        }
        UpdateCursor();
        return true;
    case ID_POINTER_MODE:
        m_mode = m_mode == kModePointer ? kModeNone : kModePointer;
        UpdateCursor();
        return true;
    case ID_BACKGROUND_PICKER:
        m_mode = m_mode == kModeBackgroundPicker ? kModeNone : kModeBackgroundPicker;
        UpdateCursor();
        return true;
    case ID_CROP_TOOL:
        StartCropTool();
        return true;
    case ID_HISTOGRAM_TOOL:
        ShowHistogram();
        return true;
    case ID_RED_EYE:
        StartPick(kPickRedEye);
        return true;
    case ID_COLOR_CAST:
        StartPick(kPickColorCast);
        return true;
    case ID_COPY_TO_CLIPBOARD:
        CopyToClipboard();
        return true;
    case ID_SELECT_ALL:
        SelectAll();
        return true;
    case ID_OPEN_WITH_SHELL:
        if (m_document)
            OpenWithShell(m_document->GetPathName());
        return true;
    case ID_FILE_PRINT:
        Print(true);
        return true;
    case ID_FILE_PRINT_DIRECT:
        Print(false);
        return true;
    case ID_FILE_PRINT_PREVIEW:
        PrintPreview();
        return true;
    // A change still being previewed in an adjustment dialog is settled first, so the command
    // works on the adjusted picture. This happens just for a command the document knows and
    // allows; a disabled one leaves the preview pending.
    default:
        // What the view does not handle goes on to its document.
        if (m_document && CImageDoc::HasCommand(id) && m_document->IsCommandEnabled(id))
            CommitPendingAdjustment();
        return m_document && m_document->OnCmdMsg(id);
    }
}

// Tells menus how to show a command, without changing anything. The entries compare factors
// exactly, so a fitted zoom of 0.4, held as a reduction of 2.5, checks none of the fixed ones.
CImageView::CommandState CImageView::OnUpdateCommand(unsigned id) const
{
    using namespace res;
    CommandState state;
    state.handled = true;
    if (id >= ID_VIEW_ZOOM_IN_2 && id <= ID_VIEW_ZOOM_IN_16) {
        state.checked = m_magnify && m_magnification == id - 42803;
        return state;
    }
    if (id >= ID_VIEW_ZOOM_OUT_2 && id <= ID_VIEW_ZOOM_OUT_8) {
        state.checked = !m_magnify && m_reduction == id - 42884;
        return state;
    }
    switch (id) {
    case ID_VIEW_ACTUAL_SIZE:
        // Both factors are compared because either may be the one in force.
        state.checked = m_magnification == 1 && m_reduction == 1;
        break;
    case ID_VIEW_LARGE_SIZE:
        state.checked = m_large;
        break;
    case ID_VIEW_FIT_TO_WINDOW:
        state.checked = m_fit;
        break;
    case ID_ZOOM_TOOL:
        state.checked = m_mode == kModeZoomTool;
        break;
    case ID_POINTER_MODE:
        state.checked = m_mode == kModePointer;
        break;
    case ID_BACKGROUND_PICKER:
        state.checked = m_mode == kModeBackgroundPicker;
        break;
    case ID_CROP_TOOL:
        state.checked = m_mode == kModeCrop;
        break;
    case ID_HISTOGRAM_TOOL:
        state.checked = CHistogramDlg::Exists() && CHistogramDlg::Instance()->isVisible();
        break;
    case ID_COPY_TO_CLIPBOARD:
        state.enabled = m_document && m_document->GetImage()->GetHandle();
        break;
    // These need no particular state and keep the defaults of CommandState.
    case ID_VIEW_ZOOM_IN:
    case ID_VIEW_ZOOM_OUT:
    case ID_RED_EYE:
    case ID_COLOR_CAST:
    case ID_SELECT_ALL:
    case ID_OPEN_WITH_SHELL:
    case ID_FILE_PRINT:
    case ID_FILE_PRINT_DIRECT:
    case ID_FILE_PRINT_PREVIEW:
        break;
    default:
        // For an id unknown to the document too, handled turns false and the other fields keep
        // their defaults.
        state.handled = m_document && CImageDoc::HasCommand(id);
        if (state.handled) {
            state.enabled = m_document->IsCommandEnabled(id);
            state.text = m_document->CommandMenuText(id);
        }
        break;
    }
    return state;
}

// Works as a switch: a visible window is hidden, otherwise it is opened on this document's
// picture.
void CImageView::ShowHistogram()
{
    CHistogramDlg* window = CHistogramDlg::Instance();
    if (window->isVisible()) {
        window->Hide();
        return;
    }
    if (!m_document)
        return;
    HistogramToolShow(m_document->GetImage(), window);
    HistogramToolSetChannel(HistogramToolGetState()->channel);
    window->update();
}

// Starts a pick that lasts for one left click. The mouse is captured so that a click outside the
// viewport also arrives and ends the pick, which is why the pick methods have to cope with points
// beside the picture.
void CImageView::StartPick(int pickMode)
{
    m_pickMode = pickMode;
    m_savedCursor = viewport()->cursor();
    viewport()->setCursor(pickMode == kPickRedEye ? m_redEyeCursor : m_colorPickCursor);
    CaptureMouse();
}

void CImageView::EndPick()
{
    m_pickMode = kPickNone;
    viewport()->setCursor(m_savedCursor);
    ReleaseMouse();
}

// Reads the colour as displayed by rendering a single pixel of the viewport, so the zoom and the
// checkerboard under transparent places are included. Gives an invalid colour if nothing could be
// rendered.
QColor CImageView::ScreenColorAt(QPoint view)
{
    const QImage shot = viewport()->grab(QRect(view, QSize(1, 1))).toImage();
    return shot.isNull() ? QColor() : QColor(shot.pixel(0, 0));
}

void CImageView::PickRedEye(platform::POINT point)
{
    CDibImage* image = m_document->GetImage();
    constexpr int kReach = 25;
    // The search box reaches 25 pixels each way and is cut at the picture's edges: a click at
    // column 10 gives columns 0 to 35. A click far outside leaves no box and ends the pick without
    // effect.
    const platform::RECT box
        = intersect({ point.x - kReach, point.y - kReach, point.x + kReach, point.y + kReach }, image->GetRect());
    if (isEmpty(box))
        return;
    std::unique_ptr<CChannel> mask(
        CreateRedEyeMask(m_document, image, 0, 30, point.x, point.y, box.left, box.top, box.right, box.bottom, 1));
    if (!mask)
        return;
    mask->InvalidateBounds();
    // The mask is only lent here; it still belongs to the unique_ptr and is freed on return.
    m_document->RemoveRedEyeAt(mask.get());
}

void CImageView::PickColorCast(QPoint view)
{
    CDibImage* image = m_document->GetImage();
    if (!image->GetHandle())
        return;
    // The colour is the picture's own pixel under the click: the screen shows a resampled colour
    // at any zoom but 100%. A click beside the drawn picture has no pixel to read.
    const platform::POINT topLeft = ToView({ 0, 0 });
    const platform::POINT bottomRight = ToView({ image->GetSize().cx, image->GetSize().cy });
    // Tested in view coordinates because ToImage cuts towards zero and would turn a click just
    // left of or above the picture into column or row 0.
    if (view.x() < topLeft.x || view.y() < topLeft.y || view.x() >= bottomRight.x || view.y() >= bottomRight.y)
        return;
    const platform::POINT point = ToImage({ view.x(), view.y() }, nullptr);
    // Levels by the picked colour take the cast out; a picture levels cannot change records
    // nothing, so Undo never offers an empty step.
    std::uint8_t picked[4];
    if (!PickedColourAt(*image, point.x, point.y, picked))
        return;
    QApplication::setOverrideCursor(Qt::WaitCursor);
    // The start and end marks enclose whatever AutoLevels records, so they must come in pairs; no
    // return may be put between them. The same goes for the wait cursor, which Qt keeps on a
    // stack.
    m_document->PushUndoById(res::IDS_COLOR_CAST, nullptr, 0, kUndoGroupStart, 0, 0, nullptr, nullptr);
    AutoLevels(image, picked, nullptr);
    m_document->PushUndoById(res::IDS_COLOR_CAST, nullptr, 0, kUndoGroupEnd, 0, 0, nullptr, nullptr);
    QApplication::restoreOverrideCursor();
}

// Carries out a left click by rank: a waiting pick, then space with Ctrl or Alt, then the mode.
// The space-bar zooms therefore work in the crop mode as well, without the tool seeing the click.
void CImageView::ClickAt(QPoint view, Qt::KeyboardModifiers modifiers)
{
    if (!m_document)
        return;
    const platform::POINT point = ToImage({ view.x(), view.y() }, nullptr);
    if (m_pickMode == kPickRedEye) {
        // The pick ends before its work starts, so the captured mouse and the pick cursor are
        // given back whatever comes of it. Pending adjustments follow, so that the pick sees the
        // settled picture.
        EndPick();
        CommitPendingAdjustment();
        PickRedEye(point);
        return;
    }
    if (m_pickMode == kPickColorCast) {
        EndPick();
        CommitPendingAdjustment();
        PickColorCast(view);
        return;
    }
    const bool ctrl = modifiers & Qt::ControlModifier;
    const bool alt = modifiers & Qt::AltModifier;
    if (m_spaceDown && ctrl) {
        ZoomAtPoint(point, true);
    } else if (m_spaceDown && alt) {
        ZoomAtPoint(point, false);
    } else if (m_mode == kModeZoomTool) {
        ZoomAtPoint(point, !alt);
    } else if (m_mode == kModeBackgroundPicker) {
        const CDibImage* image = m_document->GetImage();
        const bool inImage
            = point.x >= 0 && point.y >= 0 && point.x < image->GetSize().cx && point.y < image->GetSize().cy;
        // Both tests are needed: a point can lie in the picture but be scrolled out of the
        // viewport, where no displayed colour can be read.
        if (inImage && viewport()->rect().contains(view)) {
            const QColor color = ScreenColorAt(view);
            if (color.isValid())
                GetCurrentColors().first = platform::RGB(color.red(), color.green(), color.blue());
        }
    } else if (m_mode == kModeCrop) {
        ToolPress(view, modifiers);
    }
}

// Packs the modifiers into bits for the tools: Shift 1, Ctrl 2, Alt 4, so Shift with Ctrl gives 3.
int CImageView::KeyState(Qt::KeyboardModifiers modifiers) const
{
    return (modifiers & Qt::ShiftModifier ? 1 : 0) | (modifiers & Qt::ControlModifier ? 2 : 0)
        | (modifiers & Qt::AltModifier ? 4 : 0);
}

void CImageView::mousePressEvent(QMouseEvent* event)
{
    if (event->button() != Qt::LeftButton) {
        QAbstractScrollArea::mousePressEvent(event);
        return;
    }
    ClickAt(event->position().toPoint(), event->modifiers());
}

void CImageView::mouseMoveEvent(QMouseEvent* event)
{
    // While a pick is waiting its own cursor has to stay, so the zoom cursor is not set then.
    if (m_mode == kModeZoomTool && m_pickMode == kPickNone) {
        viewport()->setCursor(event->modifiers() & Qt::AltModifier ? m_zoomOutCursor : m_zoomInCursor);
        return;
    }
    if (m_mode != kModeCrop)
        return;
    ToolRecord* tool = ActiveTool();
    if (!tool || !m_document || !m_document->GetImage()->GetHandle())
        return;
    ToolEvent toolEvent = MakeToolEvent(event->position().toPoint(), event->modifiers());
    // The cursor follows each move, with or without a button. Motion is reported during a drag
    // alone, and just while the tool is active.
    if (tool->cursorUpdate)
        tool->cursorUpdate(tool, &toolEvent, this);
    if (m_buttonDown && tool->state == kToolActive && tool->motion)
        tool->motion(tool, &toolEvent, this);
}

void CImageView::mouseReleaseEvent(QMouseEvent* event)
{
    if (event->button() == Qt::LeftButton && m_mode == kModeCrop)
        ToolRelease(event->position().toPoint(), event->modifiers());
}

void CImageView::wheelEvent(QWheelEvent* event)
{
    const int delta = event->angleDelta().y();
    // Qt reports 120 for one notch. Smaller movements count as 0 notches here, which leaves the
    // zoom as it is.
    const int notches = delta / 120;
    if (m_mode == kModeZoomTool) {
        // Away from the user zooms out.
        const double zoom = m_zoom - m_zoom * notches * 0.2;
        // A notch changes the zoom by a fifth: from 1.0 one notch away gives 0.8, one towards the
        // user 1.2. Five notches away in one event would reach 0, and such an event is dropped.
        if (zoom <= 0)
            return;
        // Has to be read before m_zoom changes, as ToImage works with the zoom still on the
        // screen.
        const platform::POINT under = ToImage({ int(event->position().x()), int(event->position().y()) }, nullptr);
        m_fit = m_large = false;
        TakeFreeZoom(zoom);
        m_zoom = zoom;
        RecalcScrollSizes();
        ScrollToCentre(under);
        viewport()->update();
        return;
    }
    QScrollBar* bar = verticalScrollBar();
    // A setting of -1 scrolls by a page for each notch instead of by lines.
    if (m_wheelLines == -1) {
        for (int i = 0; i < std::abs(notches); ++i)
            bar->triggerAction(notches > 0 ? QAbstractSlider::SliderPageStepSub : QAbstractSlider::SliderPageStepAdd);
        return;
    }
    // Multiplying before dividing keeps fine wheels useful: a delta of 40 with 3 lines a notch
    // gives one line, where whole notches would give none.
    const int lines = delta * m_wheelLines / 120;
    for (int i = 0; i < std::abs(lines); ++i)
        bar->triggerAction(lines > 0 ? QAbstractSlider::SliderSingleStepSub : QAbstractSlider::SliderSingleStepAdd);
}

void CImageView::keyPressEvent(QKeyEvent* event)
{
    // Remembered for ClickAt and UpdateCursor, because a mouse event carries the modifiers but not
    // the space bar.
    if (event->key() == Qt::Key_Space && !event->isAutoRepeat())
        m_spaceDown = true;
    if (event->key() == Qt::Key_F10 && (event->modifiers() & Qt::ShiftModifier)) {
        // Shift+F10 opens the context menu by the window's top-left corner.
        std::unique_ptr<QMenu> menu(CreateContextMenu(this));
        menu->exec(viewport()->mapToGlobal(QPoint(5, 5)));
        return;
    }
    // In the zoom tool's mode the key press ends here and just settles which glass is shown.
    if (m_mode == kModeZoomTool) {
        viewport()->setCursor(event->modifiers() & Qt::AltModifier ? m_zoomOutCursor : m_zoomInCursor);
        return;
    }
    if (m_mode == kModeCrop) {
        ToolRecord* tool = ActiveTool();
        const int key = event->key();
        if (tool && tool->arrowKeys
            && (key == Qt::Key_Left || key == Qt::Key_Up || key == Qt::Key_Right || key == Qt::Key_Down)) {
            // A key has no place in the picture, so the event carries position 0, 0 and the key
            // instead.
            ToolEvent toolEvent = MakeToolEvent(QPoint(), event->modifiers());
            toolEvent.key = key == Qt::Key_Left ? kKeyLeft
                : key == Qt::Key_Up             ? kKeyUp
                : key == Qt::Key_Right          ? kKeyRight
                                                : kKeyDown;
            toolEvent.middleButton = QGuiApplication::mouseButtons() & Qt::MiddleButton;
            tool->arrowKeys(tool, &toolEvent, this);
            return;
        }
    }
    QAbstractScrollArea::keyPressEvent(event);
}

void CImageView::keyReleaseEvent(QKeyEvent* event)
{
    // Holding a key down produces repeated releases as well; those are skipped, so that the bar
    // counts as down until it is really let go.
    if (event->key() == Qt::Key_Space && !event->isAutoRepeat())
        m_spaceDown = false;
    if (m_mode == kModeZoomTool)
        viewport()->setCursor(m_zoomInCursor);
    QAbstractScrollArea::keyReleaseEvent(event);
}

// Chooses the cursor in the same order in which ClickAt chooses the action, so the pointer shows
// what a click would do. During a pick the cursor belongs to StartPick and EndPick.
void CImageView::UpdateCursor()
{
    if (m_pickMode != kPickNone)
        return;
    const Qt::KeyboardModifiers keys = QGuiApplication::keyboardModifiers();
    if (m_spaceDown && (keys & Qt::ControlModifier))
        viewport()->setCursor(m_zoomInCursor);
    else if (m_spaceDown && (keys & Qt::AltModifier))
        viewport()->setCursor(m_zoomOutCursor);
    else if (m_mode == kModeZoomTool)
        viewport()->setCursor(m_zoomInCursor);
    else if (m_mode == kModeCrop)
        viewport()->setCursor(Qt::CrossCursor);
    else if (m_mode == kModePointer)
        viewport()->setCursor(m_pointerCursor);
    else if (m_mode == kModeBackgroundPicker)
        viewport()->setCursor(m_colorPickCursor);
    else
        viewport()->unsetCursor();
}

bool CImageView::event(QEvent* event)
{
    if (event->type() == QEvent::Enter || event->type() == QEvent::KeyPress || event->type() == QEvent::KeyRelease) {
        // The base class goes first because it calls the key handlers, which update m_spaceDown
        // before the cursor is chosen from it.
        const bool handled = QAbstractScrollArea::event(event);
        // A key press in the zoom tool's mode is left out: keyPressEvent has just set the glass by
        // the Alt key, and UpdateCursor, which looks at Alt only together with the space bar,
        // would put the plus back.
        if (event->type() != QEvent::KeyPress || m_mode != kModeZoomTool)
            UpdateCursor();
        return handled;
    }
    return QAbstractScrollArea::event(event);
}

void CImageView::contextMenuEvent(QContextMenuEvent* event)
{
    // The menu is built for this one showing and freed on return, so its entries reflect the state
    // at the moment of opening.
    std::unique_ptr<QMenu> menu(CreateContextMenu(this));
    const QPoint at
        = event->reason() == QContextMenuEvent::Mouse ? event->globalPos() : viewport()->mapToGlobal(QPoint(5, 5));
    menu->exec(at);
}

// Builds the menu from OnUpdateCommand and sends each choice to OnCommand, so both have to know an
// id before it is added here. The callers in the view hold the result in a unique_ptr and delete
// it themselves.
QMenu* CImageView::CreateContextMenu(QWidget* parent)
{
    using namespace res;
    auto* menu = new QMenu(parent);
    menu->setObjectName(QString::number(IDR_IMAGE_VIEW_CONTEXT));
    auto add = [&](unsigned id, const QString& label) {
        QAction* action = menu->addAction(label);
        action->setObjectName(QString::number(id));
        const CommandState state = OnUpdateCommand(id);
        action->setEnabled(state.enabled);
        action->setCheckable(true);
        action->setChecked(state.checked);
        // The id is captured by value, since the parameter is gone when the entry is chosen.
        // Naming the view as context drops the connection if the view is destroyed.
        connect(action, &QAction::triggered, this, [this, id] { OnCommand(id); });
    };
    add(ID_VIEW_ACTUAL_SIZE, "&Actual Size");
    add(ID_VIEW_LARGE_SIZE, "Lar&ge Size");
    add(ID_VIEW_FIT_TO_WINDOW, "&Fit to Window");
    add(ID_VIEW_ZOOM_IN, "Zoom in");
    add(ID_VIEW_ZOOM_OUT, "Zoom out");
    menu->addSeparator();
    add(ID_CROP_TOOL, "Cr&op Tool...");
    add(ID_HISTOGRAM_TOOL, "&Histogram...");
    add(ID_RED_EYE, "R&ed Eye");
    add(ID_COLOR_CAST, "&Color Cast");
    menu->addSeparator();
    add(ID_COPY_TO_CLIPBOARD, "&Copy to Clipboard\tCtrl+C");
    add(ID_SELECT_ALL, "Select &All");
    add(ID_OPEN_WITH_SHELL, "&Open");
    // The photo's own commands, as the document names and enables them.
    auto addDocument = [&](unsigned id) {
        const CommandState state = OnUpdateCommand(id);
        QAction* action = menu->addAction(QString::fromStdString(state.text));
        action->setObjectName(QString::number(id));
        action->setEnabled(state.enabled);
        connect(action, &QAction::triggered, this, [this, id] { OnCommand(id); });
    };
    menu->addSeparator();
    for (unsigned id : { ID_EDIT_UNDO_PHOTO, ID_EDIT_REDO_PHOTO })
        addDocument(id);
    menu->addSeparator();
    for (unsigned id : { ID_IMAGE_ROTATE_LEFT, ID_IMAGE_ROTATE_RIGHT })
        addDocument(id);
    menu->addSeparator();
    for (unsigned id : { ID_AUTO_LEVELS, ID_AUTO_CONTRAST, ID_REDUCE_NOISE, ID_SMART_SHARPEN, ID_BLUR, ID_OLD_PHOTO,
             ID_BLACK_AND_WHITE, ID_NEGATIVE })
        addDocument(id);
    return menu;
}

void CImageView::CopyToClipboard()
{
    if (!m_document)
        return;
    QApplication::setOverrideCursor(Qt::WaitCursor);
    // The namespace is spelled out because the method's own name hides the free function. The wait
    // cursor is taken back before a failure is reported, so the message box shows the normal one.
    const bool copied = app::CopyToClipboard(*m_document->GetImage());
    QApplication::restoreOverrideCursor();
    if (!copied)
        platform::MessageBox(AppStringTable().Get(res::IDS_COPY_TO_CLIPBOARD_FAILED), {}, platform::MB_OK);
}

void CImageView::SelectAll()
{
    if (!m_document)
        return;
    QApplication::setOverrideCursor(Qt::WaitCursor);
    m_document->OnSelectAll();
    m_dirty.DeleteAll();
    viewport()->update();
    QApplication::restoreOverrideCursor();
}

void CImageView::OnPrint(QPainter& painter, const QRect& page)
{
    if (!m_display || !m_display->GetHandle())
        return;
    // QRect's right and bottom are the last pixels inside, RECT's lie one beyond, hence the + 1.
    const platform::RECT dest { page.left(), page.top(), page.right() + 1, page.bottom() + 1 };
    Draw(*m_display, painter, &dest, nullptr);
}

// Shared by printing and preview, so both give the same page. It prints the display copy, which
// does not exist yet if the view has not been painted, and is fetched then. Returns false if the
// printer cannot be started or finished.
bool CImageView::PrintTo(QPrinter& printer)
{
    if (!m_display)
        RefreshDisplayCopy(nullptr);
    QPainter painter;
    if (!painter.begin(&printer))
        return false;
    // One page: the picture as large as the page allows, in its own proportions.
    const QRect page = printer.pageLayout().paintRectPixels(printer.resolution());
    QRect target(QPoint(0, 0), page.size());
    if (m_display && m_display->GetSize().cx > 0 && m_display->GetSize().cy > 0) {
        // A 1000 by 1000 picture on a page of 2000 by 3000 becomes 2000 by 2000, placed at the top
        // left of the printable area.
        const QSize fitted
            = QSize(m_display->GetSize().cx, m_display->GetSize().cy).scaled(page.size(), Qt::KeepAspectRatio);
        target = QRect(QPoint(0, 0), fitted);
    }
    OnPrint(painter, target);
    return painter.end();
}

void CImageView::Print(bool withDialog)
{
    QPrinter printer;
    if (withDialog) {
        QPrintDialog dialog(&printer, this);
        dialog.setMinMax(1, 1);
        if (dialog.exec() != QDialog::Accepted)
            return;
    }
    PrintTo(printer);
}

void CImageView::PrintPreview()
{
    QPrinter printer;
    QPrintPreviewDialog preview(&printer, this);
    // The preview asks for the page whenever it needs it, possibly several times; each request
    // runs PrintTo on the preview's printer.
    connect(&preview, &QPrintPreviewDialog::paintRequested, this, [this](QPrinter* target) { PrintTo(*target); });
    preview.exec();
}

ToolEvent CImageView::MakeToolEvent(QPoint view, Qt::KeyboardModifiers modifiers) const
{
    ToolEvent event;
    event.x = view.x();
    event.y = view.y();
    // A mouse reports no pressure, so the tools get a fixed middle value.
    event.pressure = 0.5;
    event.state = KeyState(modifiers);
    return event;
}

void CImageView::ToolPress(QPoint view, Qt::KeyboardModifiers modifiers)
{
    // A drag the view never saw end is ended first.
    if (m_buttonDown)
        ToolRelease(QPoint(m_pressPoint.x, m_pressPoint.y), modifiers);
    m_pressPoint = { view.x(), view.y() };
    ToolRecord* tool = ActiveTool();
    if (!tool || !m_document || !m_document->GetImage()->GetHandle())
        return;
    const ToolEvent event = MakeToolEvent(view, modifiers);
    ActiveToolInit(tool->type, m_document->GetImage());
    // Set before the tool hears of the press, along with the capture, so that a drag leaving the
    // viewport still sends its moves and its release here.
    m_buttonDown = true;
    CaptureMouse();
    // Initialising may have replaced the tool.
    tool = ActiveTool();
    if (tool && tool->buttonPress)
        tool->buttonPress(tool, &event, this);
}

void CImageView::ToolRelease(QPoint view, Qt::KeyboardModifiers modifiers)
{
    ReleaseMouse();
    ToolRecord* tool = ActiveTool();
    const bool wasDown = m_buttonDown;
    // Cleared before the tool is called, so a handler that leads back here does not receive the
    // same release twice. The mouse is given back in any case, even if the tool has gone.
    m_buttonDown = false;
    if (wasDown && tool && tool->state == kToolActive && tool->buttonRelease) {
        const ToolEvent event = MakeToolEvent(view, modifiers);
        tool->buttonRelease(tool, &event, this);
    }
}

// Settles previews that are still open in the levels, brightness and contrast, and colour balance
// tools. A tool counts as pending when it holds an image map, and it must be working on this
// document's picture; adjustments of other pictures are left alone.
void CImageView::CommitPendingAdjustment()
{
    if (!m_document)
        return;
    const CDibImage* image = m_document->GetImage();
    if (LevelsState* levels = LevelsDialogState(); levels && levels->imageMap && levels->image == image)
        LevelsDialogOK();
    if (BrightnessContrastState* tones = BrightnessContrastToolState();
        tones && tones->imageMap && tones->image == image)
        BrightnessContrastApply(tones);
    if (ColorBalanceState* balance = ColorBalanceToolState(); balance && balance->imageMap && balance->image == image)
        ColorBalanceCommit(balance);
}

// Works as a switch. Turning on settles pending adjustments first, so the crop starts from the
// final pixels, then frees the old tool before making the new one. Without a document the tool is
// made but not initialised.
void CImageView::StartCropTool()
{
    if (m_mode == kModeCrop) {
        ActiveToolFree();
        if (CCropDlg::Exists())
            CCropDlg::Instance()->HideCropWindow();
        m_mode = kModeNone;
        UpdateCursor();
        return;
    }
    CommitPendingAdjustment();
    ActiveToolFree();
    m_mode = kModeCrop;
    ActiveToolNew(kToolCrop);
    if (m_document)
        ActiveToolInit(kToolCrop, m_document->GetImage());
    // The tool is looked up after its initialisation, which may have replaced it. The view stored
    // here lets the first paint of another view recognise a crop tool that does not belong to it.
    if (ToolRecord* tool = ActiveTool())
        tool->view = this;
    CCropDlg* window = CCropDlg::Instance();
    window->SetCropTool(nullptr);
    window->show();
    UpdateCursor();
}

void CImageView::CaptureMouse()
{
    if (QWidget::mouseGrabber() != viewport())
        viewport()->grabMouse();
}

// Releases just the viewport's own capture; one held by another widget stays in place.
void CImageView::ReleaseMouse()
{
    if (QWidget::mouseGrabber() == viewport())
        viewport()->releaseMouse();
}

// Brings the view back to its plain state when its tool has ended. With the button flag cleared, a
// release that comes later is not passed on as the end of a drag.
void CImageView::ToolStopped()
{
    m_mode = kModeNone;
    m_buttonDown = false;
    UpdateCursor();
}

// The canvas is lent by the overlay lying on the viewport and goes back through
// ReleaseOutlineCanvas.
OutlineCanvas* CImageView::GetOutlineCanvas()
{
    return m_overlay->GetOutlineCanvas();
}

void CImageView::ReleaseOutlineCanvas(OutlineCanvas* canvas)
{
    m_overlay->ReleaseOutlineCanvas(canvas);
}

} // namespace app

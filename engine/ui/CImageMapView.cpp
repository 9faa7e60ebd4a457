// The image-map view.
#include "engine/ui/CImageMapView.h"

#include "engine/core/DibImage.h"
#include "engine/core/Units.h"
#include "engine/core/Utilities.h"
#include "engine/core/ui/DibPaint.h"
#include "engine/document/PictureHold.h"
#include "engine/res/resource.h"
#include "engine/ui/CDockChildWnd.h"
#include "engine/ui/CMainFrame.h"
#include "engine/ui/ContextMenuKey.h"
#include "engine/ui/CMapListWnd.h"
#include "engine/ui/CRulerView.h"
#include "engine/ui/DialogBars.h"
#include "engine/ui/EngineWindows.h"
#include "engine/ui/HtmlCodeDialogs.h"
#include "engine/ui/ImageMapPages.h"
#include "engine/ui/PainterSurface.h"
#include "engine/ui/ViewPrinting.h"
#include "engine/ui/ViewScrolling.h"
#include "platform/profile.h"

#include <QApplication>
#include <QContextMenuEvent>
#include <QCursor>
#include <QFontMetrics>
#include <QKeyEvent>
#include <QLabel>
#include <QMenu>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QResizeEvent>
#include <QStatusBar>
#include <QTimer>
#include <QWheelEvent>

#include <algorithm>
#include <cmath>

namespace engine {

using platform::LONG;

// Shows a document's composed picture with its image-map areas on top and turns mouse, key, scroll
// and menu input into work on them. OnInitialUpdate copies the document's composite into the
// view's own image; later hints through OnUpdate collect dirty rectangles, which OnDraw recomposes
// and copies before it paints. Mouse events go to the tool picked by the shared CurrentDrawShape.
// The areas live in the document's drawObjects and m_selection merely points at them, so an area
// has to be forgotten here before it is destroyed. The area list window follows by messages.
MapListLink* MapListWindow = nullptr;

// Returns a reference, so a caller that writes through it changes the state itself: the main
// frame's mapListVisible while there is a main frame, otherwise a static read once from the
// profile. These are separate variables, so the reference should not be kept across the creation
// of the main frame.
int& MapListFlag()
{
    if (QtEngineWindowHost* host = EngineWindows())
        if (CMainFrame* frame = host->mainFrame())
            return frame->mapListVisible;
    static int flag = platform::GetProfileInt("Default", "map list", 1);
    return flag;
}

namespace {

// Command ids of the view.
constexpr unsigned kSelectTool = 43798, kRectTool = 43512, kCircleTool = 43510, kPolygonTool = 43506;
constexpr unsigned kEditAreaInfo = 43501, kDuplicateArea = 43731, kBringToFront = 43746, kBringToBack = 43747,
                   kBringForward = 43748, kBringBackward = 43749, kSelectAllAreas = 43777, kErase = 57632,
                   kPickColor = 43642, kToggleGrid = 43824, kRulers = 8796, kToggleMapList = 30228,
                   kViewSource = 43504;

// Built from the buttons still held after the event. Qt leaves the released button out of
// buttons(), so a left release carries no kDrawKeyButton, while a move with the left button down
// does.
unsigned keyFlags(Qt::KeyboardModifiers modifiers, Qt::MouseButtons buttons)
{
    unsigned flags = 0;
    if (buttons & Qt::LeftButton)
        flags |= kDrawKeyButton;
    if (modifiers & Qt::ShiftModifier)
        flags |= kDrawKeyShift;
    if (modifiers & Qt::ControlModifier)
        flags |= kDrawKeyCtrl;
    return flags;
}

// A RECT excludes its right and bottom edges, while a QRect built from two corners includes the
// second one. Taking 1 off keeps the size: left 0 and right 10 give the columns 0 to 9, ten wide.
QRect toQRect(const RECT& r)
{
    return QRect(QPoint(r.left, r.top), QPoint(r.right - 1, r.bottom - 1));
}

// The areas' painter: image coordinates mapped by the view's zoom and scroll position.
class MapPainter : public AreaPainter {
public:
    explicit MapPainter(QPainter& dc) : dc_(dc), surface_(dc) {}
    COLORREF GetPixel(int x, int y) override { return surface_.GetPixel(x, y); }
    void FillSolid(int x, int y, int w, int h, COLORREF c) override { surface_.FillSolid(x, y, w, h, c); }
    void MoveTo(int x, int y) override { surface_.MoveTo(x, y); }
    void LineTo(int x, int y) override { surface_.LineTo(x, y); }
    void SetPen(bool on, COLORREF colour, int width) override
    {
        if (!on) {
            dc_.setPen(Qt::NoPen);
            return;
        }
        QPen pen(ToQColor(colour), std::max(width, 1));
        pen.setCapStyle(Qt::FlatCap);
        pen.setJoinStyle(Qt::MiterJoin);
        // A pen of width 0 is cosmetic in Qt and stays one device pixel at any zoom. A wider pen
        // scales with the painter, so width 2 at zoom 4 covers 8 pixels.
        if (width <= 1)
            pen.setWidth(0);
        dc_.setPen(pen);
    }
    void SetBrush(bool on, COLORREF colour) override
    {
        dc_.setBrush(on ? QBrush(ToQColor(colour)) : QBrush(Qt::NoBrush));
    }
    void FillRect(const RECT& r) override { dc_.fillRect(toQRect(r), dc_.brush()); }
    void RoundRect(const RECT& r, int w, int h) override
    {
        QPainterPath path;
        // w and h are the full width and height of the corner ellipse, and Qt takes radii, hence
        // the halves: 10 by 6 gives radii 5 and 3.
        path.addRoundedRect(QRectF(toQRect(r)), w / 2.0, h / 2.0);
        dc_.drawPath(path);
    }
    void Ellipse(const RECT& r) override { dc_.drawEllipse(toQRect(r)); }
    void Polygon(const POINT* points, int count) override
    {
        QPolygon polygon;
        for (int i = 0; i < count; ++i)
            polygon << QPoint(points[i].x, points[i].y);
        dc_.drawPolygon(polygon, Qt::OddEvenFill);
    }
    void InvertRect(const RECT& r) override
    {
        dc_.save();
        // XOR with white flips the colour bits, so inverting the same rectangle a second time
        // brings the old pixels back. save and restore keep this mode from the shapes drawn next.
        dc_.setCompositionMode(QPainter::RasterOp_SourceXorDestination);
        dc_.fillRect(toQRect(r), Qt::white);
        dc_.restore();
    }

private:
    QPainter& dc_;
    PainterSurface surface_;
};

} // namespace

CImageMapView::CImageMapView(CImageDoc& document, QWidget* parent)
    : COffScreenMapDIBView(document, parent)
{
    setObjectName("image map view");
    setFocusPolicy(Qt::StrongFocus);
    // Without tracking, Qt sends moves just while a button is down, and the tools and rulers would
    // not hear of a free cursor.
    setMouseTracking(true);
    m_bShowGrid = GetEngineSettings().showGrid;
    document.imageMapView = this;
}

CImageMapView::~CImageMapView()
{
    if (GetDocument().imageMapView == this)
        GetDocument().imageMapView = nullptr;
    // The list shows no area of a document without its image-map view.
    if (MapListWindow)
        MapListWindow->SendMessage(kMapListForgetDocument, reinterpret_cast<platform::WPARAM>(&GetDocument()), 0);
    // A gesture in progress ends with its view.
    ResetDrawTools();
}

// ---- coordinates ----

POINT CImageMapView::ClientToImage(POINT p)
{
    // The scroll position counts zoomed pixels, so it is added before dividing. Floor picks the
    // image pixel that covers the point, also for negative coordinates: at zoom 2 and scroll 10,
    // client 5 gives 15 / 2 = 7.5 and so pixel 7.
    return POINT { static_cast<LONG>(std::floor((p.x + m_ptScroll.x) / m_fZoom)),
        static_cast<LONG>(std::floor((p.y + m_ptScroll.y) / m_fZoom)) };
}

POINT CImageMapView::ImageToClient(POINT p)
{
    // Scales and rounds first, then takes off the scroll, which is already in zoomed pixels: image
    // 7 at zoom 2 and scroll 10 gives 14 - 10 = 4.
    return POINT { static_cast<LONG>(std::lround(p.x * m_fZoom)) - m_ptScroll.x,
        static_cast<LONG>(std::lround(p.y * m_fZoom)) - m_ptScroll.y };
}

POINT CImageMapView::ClientToMapImage(POINT client) const
{
    // Rounds to the nearest whole number where ClientToImage rounds down, so the two can differ by
    // one: 7.5 gives 8 here and 7 there. GetColorUnderCursor reads through this one.
    return POINT { static_cast<LONG>(std::lround((client.x + m_ptScroll.x) / m_fZoom)),
        static_cast<LONG>(std::lround((client.y + m_ptScroll.y) / m_fZoom)) };
}

// ---- selection ----

void CImageMapView::SelectArea(CDrawObj* area, bool add)
{
    if (!add) {
        // Has to come before the clear: a null list means m_selection, and InvalidateArea adds the
        // room for handles just while the area is still selected. Cleared first, the old handles
        // would stay on screen.
        OnUpdate(kHintAreaList, nullptr);
        m_selection.clear();
    }
    // A null area with add false empties the selection. A repeat is dropped here, so this method
    // adds no area twice and m_selection keeps the order of selecting, which matters to
    // OnEditAreaInfo and OnArrange, as they take its back and its front.
    if (!area || IsSelected(area))
        return;
    m_selection.push_back(area);
    InvalidateArea(area);
    if (MapListFlag())
        sendToMapList(kMapListRefresh);
}

void CImageMapView::SelectAreasInRect(const RECT& client, bool add)
{
    if (!add)
        SelectArea(nullptr, false);
    const POINT a = ClientToImage(POINT { client.left, client.top });
    const POINT b = ClientToImage(POINT { client.right, client.bottom });
    const RECT image { a.x, a.y, b.x, b.y };
    const std::vector<CDrawObj*> areas(GetDocument().drawObjects.begin(), GetDocument().drawObjects.end());
    // A net takes every area it touches, head to tail.
    for (CDrawObj* area : areas)
        if (area->Intersects(image))
            SelectArea(area, true);
}

void CImageMapView::DeselectArea(CDrawObj* area)
{
    auto at = std::find(m_selection.begin(), m_selection.end(), area);
    if (at == m_selection.end())
        return;
    // Invalidated while still selected, so that the repaint reaches the handles too.
    InvalidateArea(area);
    m_selection.erase(at);
    if (MapListFlag())
        sendToMapList(kMapListRefresh);
}

// Drops the pointer by comparing addresses, without reading the area or asking for a repaint. A
// caller that needs one calls InvalidateArea first, as the kHintAreasRemoved branch of OnUpdate
// does.
void CImageMapView::ForgetArea(CDrawObj* area)
{
    auto at = std::find(m_selection.begin(), m_selection.end(), area);
    if (at != m_selection.end())
        m_selection.erase(at);
    // The list shows every area, selected or not: it is rebuilt for any that leaves.
    if (MapListFlag())
        sendToMapList(kMapListRebuild);
}

// Works in client coordinates and widens the area's box by its handles, if selected, and then by
// the pen width plus one. A selected area with client box 10, 10, 50, 40 and pen width 2 repaints
// 3, 2, 58, 47.
void CImageMapView::InvalidateArea(CDrawObj* area)
{
    RECT r = ImageToClient(area->GetPosition());
    if (IsSelected(area)) {
        // Room for the handles.
        r.left -= 4, r.top -= 5, r.right += 5, r.bottom += 4;
    }
    const int grow = 1 + area->m_logpen.lopnWidth.x;
    r.left -= grow, r.top -= grow, r.right += grow, r.bottom += grow;
    InvalidateClientRect(r);
}

void CImageMapView::InvalidateClientRect(const RECT& r)
{
    update(QRect(r.left, r.top, r.right - r.left, r.bottom - r.top));
}

void CImageMapView::DuplicateSelection()
{
    const std::vector<CDrawObj*> selection = m_selection;
    for (CDrawObj* area : selection)
        area->Clone(area->m_pDocument);
    // The list shows every area of the document: the copies join it.
    if (!selection.empty())
        RefreshToolPanels();
}

// ---- what the tools show ----

void CImageMapView::SetDrawCursor(DrawCursor cursor)
{
    switch (cursor) {
    case DrawCursor::SizeNWSE: setCursor(Qt::SizeFDiagCursor); break;
    case DrawCursor::SizeNS: setCursor(Qt::SizeVerCursor); break;
    case DrawCursor::SizeNESW: setCursor(Qt::SizeBDiagCursor); break;
    case DrawCursor::SizeWE: setCursor(Qt::SizeHorCursor); break;
    case DrawCursor::SizeAll: setCursor(Qt::SizeAllCursor); break;
    case DrawCursor::Cross:
    case DrawCursor::Polygon: setCursor(Qt::CrossCursor); break;
    default: setCursor(Qt::ArrowCursor); break;
    }
}

// Paints nothing itself: it keeps the rectangle in focusRect_ for paintEvent and asks for a
// repaint of the old and the new place. A different rectangle replaces the old one directly, with
// no erasing call in between.
void CImageMapView::DrawFocusRect(const RECT& client)
{
    // Drawn inverted: the same rectangle twice is gone.
    const bool same = focusRect_ && focusRect_->left == client.left && focusRect_->top == client.top
        && focusRect_->right == client.right && focusRect_->bottom == client.bottom;
    if (focusRect_)
        update(toQRect(*focusRect_).adjusted(-1, -1, 2, 2));
    if (same)
        focusRect_.reset();
    else
        focusRect_ = client;
    if (focusRect_)
        update(toQRect(*focusRect_).adjusted(-1, -1, 2, 2));
}

void CImageMapView::PostCommand(int id)
{
    // Runs from the event loop, after the handler that posted it has returned. With the view as
    // context object, Qt drops the call if the view is gone by then.
    QTimer::singleShot(0, this, [this, id] { RunCommand(static_cast<unsigned>(id)); });
}

bool CImageMapView::RunAreaSheet(CDrawObj* area, bool hasData)
{
    // The sheet writes into the area, one of the picture's, and the drawing tool that opened it
    // goes on with the area and this view once it is answered: nothing may close the picture
    // meanwhile. A close waits (it is called off, and the person asks again once the sheet is
    // answered), and so do a reload and the auto-save.
    const PictureHold hold(&GetDocument());
    if (areaSheet)
        return areaSheet(*this, area, hasData);
    return RunAreaSheetFor(this, area, hasData);
}

void CImageMapView::RefreshToolPanels()
{
    if (MapListFlag())
        sendToMapList(kMapListRebuild);
}

void CImageMapView::sendToMapList(platform::UINT message)
{
    if (MapListWindow)
        MapListWindow->SendMessage(message, 0, 0);
}

// ---- the framework's steps ----

CDockChildWnd* CImageMapView::ParentFrame() const
{
    return CDockChildWnd::FrameOf(this);
}

// Runs again from OnUpdate when the canvas or its transparency changes, so a run may replace
// m_pOffScreen, and with an image it sets the zoom back to 1. m_pMapImage points at the document's
// composite, while the copy is owned by the view.
void CImageMapView::OnInitialUpdate()
{
    OffScreenCanvasView::OnInitialUpdate();
    // The picture mapped is the document's composed canvas, copied into the view's own image.
    CImageDoc& doc = GetDocument();
    doc.CompositeArea(0, 0, doc.canvasWidth, doc.canvasHeight);
    m_pMapImage = doc.GetCompositeImage();
    if (m_pMapImage && m_pMapImage->dib) {
        auto copy = std::make_unique<CDibImage>();
        // A canvas with transparent pixels gets a copy that keeps them: the checkerboard then
        // shows under them, and the information bar reads no colour there.
        if (copy->Create(m_pMapImage->width, m_pMapImage->height, 24)
            && (!m_pMapImage->alpha || copy->CreateAlpha(0))) {
            copy->FillColor(platform::RGB(255, 255, 255));
            m_pOffScreen = std::move(copy);
            UpdateOffScreen(m_pMapImage, 0, nullptr);
        }
    }
    ResetZoom();
    if (CDockChildWnd* frame = ParentFrame())
        frame->ShowRulers(frame->rulersVisible());
    UpdateRulers(0, m_ptScroll.x, m_ptScroll.y, 0, 0, 0);
}

namespace {

CMainFrame* MainFrameOf()
{
    QtEngineWindowHost* windows = EngineWindows();
    return windows ? windows->mainFrame() : nullptr;
}

// The information bar reads the colour under the cursor from the active map view.
void invalidateInfoBar()
{
    if (CMainFrame* frame = MainFrameOf())
        frame->InvalidateInfoBar();
}

} // namespace

// Switches the main frame's bars and mode buttons to the image-map set on activation and takes
// them back on the way out. m_bActive matters beyond this method: dispatchMouse drops mouse events
// while it is false.
void CImageMapView::OnActivateView(bool activate)
{
    m_bActive = activate;
    if (activate)
        invalidateInfoBar();
    if (CMainFrame* frame = MainFrameOf()) {
        if (activate) {
            frame->ShowImageMapBar();
            frame->HideImageBar();
            frame->CheckModeButton(10846, false);
            frame->CheckModeButton(10847, false);
            frame->CheckModeButton(10848, true);
            HideToolOptionsBar();
            if (QWidget* info = frame->PanelWindow(kPanelInfo))
                info->update();
        } else {
            frame->CheckModeButton(10848, false);
            frame->HideImageMapBar();
        }
    }
    if (activate) {
        // The list is made the first time it is shown.
        if (MapListFlag() && EnsureMapListWindow()) {
            MapListWindow->ShowList(true);
            MapListWindow->SendMessage(kMapListRebuild, 0, 0);
        }
    } else if (MapListWindow) {
        MapListWindow->ShowList(false);
    }
}

void CImageMapView::OnUpdate(int hint, void* hintObject)
{
    switch (hint) {
    case 0: ResetZoom(); break;
    case kHintInvalidateArea:
        // The rectangle is in image pixels and is just collected; OnDraw recomposes it at the next
        // paint. No repaint is asked for here, that comes with kHintRepaintNow.
        if (hintObject)
            m_dirtyRects.AddRect(*static_cast<const RECT*>(hintObject));
        break;
    case kHintRepaintNow: update(); break;
    case kHintRedrawImageView: {
        m_dirtyRects.RemoveAllRects();
        // The composite may have been rebuilt: take it again.
        CImageDoc& doc = GetDocument();
        doc.CompositeArea(0, 0, doc.canvasWidth, doc.canvasHeight);
        const CDibImage* image = doc.GetCompositeImage();
        // A new canvas, one of another size or one that gained or lost its transparency gets a
        // new copy.
        if (image != m_pMapImage || !m_pOffScreen
            || (image
                && (image->width != m_pOffScreen->width || image->height != m_pOffScreen->height
                    || !image->alpha != !m_pOffScreen->alpha)))
            OnInitialUpdate();
        else
            UpdateOffScreen(m_pMapImage, 0, nullptr);
        update();
        break;
    }
    case kHintAreaList: {
        const auto* list = static_cast<const std::vector<CDrawObj*>*>(hintObject);
        for (CDrawObj* area : list ? *list : m_selection)
            InvalidateArea(area);
        break;
    }
    case kHintArea:
        if (hintObject)
            InvalidateArea(static_cast<CDrawObj*>(hintObject));
        break;
    case kHintAreasRemoved: {
        const auto* list = static_cast<const std::vector<CDrawObj*>*>(hintObject);
        // The view's own erase passes m_selection itself. OnErase repaints and clears it, and
        // ForgetArea here would take elements out of the very list being handed round to the
        // views.
        if (!list || list == &m_selection)
            break;
        for (CDrawObj* area : std::vector<CDrawObj*>(*list)) {
            // The order matters: once forgotten, the area counts as unselected and its handles
            // would be left out of the repaint.
            InvalidateArea(area);
            ForgetArea(area);
        }
        break;
    }
    default: break;
    }
}

void CImageMapView::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    // Outside the picture: a black diagonal cross hatch.
    const QSize total = GetTotalSize();
    // The picture starts at minus the scroll position and has the zoomed size. A 300 by 200
    // picture at scroll 0 in a 400 by 400 view leaves the right 100 columns and the bottom 200
    // rows to the hatch.
    const QRegion outside = QRegion(rect()) - QRegion(-m_ptScroll.x, -m_ptScroll.y, total.width(), total.height());
    painter.save();
    painter.setClipRegion(outside);
    painter.fillRect(rect(), Qt::white);
    painter.fillRect(rect(), QBrush(Qt::black, Qt::DiagCrossPattern));
    painter.restore();
    OnDraw(painter, false);
    if (focusRect_) {
        // The focus rectangle, inverted dots.
        painter.save();
        // Inverts what OnDraw has just painted, so it has to come last.
        painter.setCompositionMode(QPainter::RasterOp_SourceXorDestination);
        QPen pen(Qt::white, 0, Qt::DotLine);
        painter.setPen(pen);
        painter.setBrush(Qt::NoBrush);
        const RECT& f = *focusRect_;
        painter.drawRect(QRect(QPoint(f.left, f.top), QPoint(f.right - 1, f.bottom - 1)));
        painter.restore();
    }
}

// Paints from the bottom up: picture, grid, then areas in list order, so the last one in
// drawObjects ends on top. The recomposing that hints put off is done here, which uses up the
// dirty rectangles.
void CImageMapView::OnDraw(QPainter& dc, bool printing)
{
    if (!m_pMapImage)
        return;
    CImageDoc& doc = GetDocument();
    m_dirtyRects.MergeOverlapping();
    const QSize total = GetTotalSize();
    if (m_dirtyRects.rects.empty()) {
        DrawOffScreen(&dc, RECT { -m_ptScroll.x, -m_ptScroll.y, total.width() - m_ptScroll.x, total.height() - m_ptScroll.y },
            nullptr);
    } else {
        // The margin is about 5 client pixels expressed in image pixels: 10 at zoom 0.5, 5 at zoom
        // 1, 1 at zoom 4. The clamps below keep the grown rectangle inside the picture; one lying
        // wholly outside shrinks to zero size.
        const int grow = static_cast<int>(std::lround(5.0 / m_fZoom));
        for (const RECT& each : m_dirtyRects.rects) {
            RECT r { each.left - grow, each.top - grow, each.right + grow, each.bottom + grow };
            r.left = std::clamp<LONG>(r.left, 0, m_pMapImage->width);
            r.right = std::clamp<LONG>(r.right, 0, m_pMapImage->width);
            r.top = std::clamp<LONG>(r.top, 0, m_pMapImage->height);
            r.bottom = std::clamp<LONG>(r.bottom, 0, m_pMapImage->height);
            doc.CompositeArea(r.left, r.top, r.right - r.left, r.bottom - r.top);
            UpdateOffScreen(m_pMapImage, 0, &r);
        }
        m_dirtyRects.RemoveAllRects();
        DrawOffScreen(&dc, RECT { -m_ptScroll.x, -m_ptScroll.y, total.width() - m_ptScroll.x, total.height() - m_ptScroll.y },
            nullptr);
    }
    if (!printing)
        drawGrid(dc);
    dc.save();
    // Translate before scale keeps the scroll in zoomed pixels: a point x lands at x * zoom -
    // scroll, as in ImageToClient. In the other order the scroll would be multiplied by the zoom.
    dc.translate(-m_ptScroll.x, -m_ptScroll.y);
    dc.scale(m_fZoom, m_fZoom);
    MapPainter painter(dc);
    for (CDrawObj* area : doc.drawObjects) {
        area->Draw(painter);
        if (!printing && IsSelected(area))
            area->DrawTracker(painter, 1);
    }
    dc.restore();
    invalidateInfoBar();
}

void CImageMapView::OnFilePrint(unsigned id)
{
    // Set before the print starts, because OnSettingChange passes it on to ForwardSettingChange.
    // OnPrint clears it as well, once the page has been drawn.
    m_bPrinting = 1;
    RunPrintCommand(this, id != res::ID_FILE_PRINT_DIRECT, [this](QPainter& dc, const QRect& page) { OnPrint(dc, page); });
    // Cancelled or printed, the print is over: later setting changes reach the listeners again.
    m_bPrinting = 0;
}

void CImageMapView::OnFilePrintPreview()
{
    RunPrintPreview(this, [this](QPainter& dc, const QRect& page) { OnPrint(dc, page); });
}

void CImageMapView::OnSettingChange(const char* section)
{
    ForwardSettingChange(m_bPrinting != 0, section);
}

void CImageMapView::OnPrint(QPainter& dc, const QRect& page)
{
    // QRect's right and bottom are its last pixels, so 1 is added to get the exclusive edges of a
    // RECT: 0 to 99 becomes 0 to 100. Without an image of the view's own, nothing is drawn.
    if (m_pOffScreen)
        DrawOffScreen(&dc, RECT { page.left(), page.top(), page.right() + 1, page.bottom() + 1 }, nullptr);
    // The print commands are over once the page is out.
    m_bPrinting = 0;
}

// ---- grid ----

double CImageMapView::GridStep() const
{
    return GridSpacingFor(GetDocument().resolutionX);
}

std::vector<int> CImageMapView::GridLines(int extent) const
{
    std::vector<int> lines;
    const double step = GridStep();
    // A step that isn't positive, NaN included, gives no lines; with a step of 0 the loop below
    // would not reach extent.
    if (!(step > 0))
        return lines;
    for (long k = 1;; ++k) {
        // Rounded from k each time, so the error doesn't add up: a step of 37.8 gives 38, 76, 113,
        // 151. Position 0 is left out, and so is a line that falls on extent itself.
        const long p = std::lround(k * step);
        if (p >= extent)
            break;
        lines.push_back(static_cast<int>(p));
    }
    return lines;
}

void CImageMapView::drawGrid(QPainter& dc)
{
    if (!m_bShowGrid || !m_pMapImage)
        return;
    const EngineSettings& s = GetEngineSettings();
    const int width = static_cast<int>(std::lround(m_pMapImage->width * m_fZoom));
    const int height = static_cast<int>(std::lround(m_pMapImage->height * m_fZoom));
    const QColor colour = ToQColor(s.gridColor);
    dc.save();
    dc.translate(-m_ptScroll.x, -m_ptScroll.y);
    if (s.gridStyle == 2) {
        const double step = GridStep();
        // Style 2 draws one pixel at each crossing instead of lines, and unlike GridLines it
        // includes position 0 and a crossing on the far edge.
        for (long i = 0; std::lround(i * step) <= width; ++i)
            for (long j = 0; std::lround(j * step) <= height; ++j)
                dc.fillRect(static_cast<int>(std::lround(i * step)), static_cast<int>(std::lround(j * step)), 1, 1,
                    colour);
        dc.restore();
        return;
    }
    DrawGridLines(dc, s.gridColor, s.gridStyle, GridLines(width), 0, height, GridLines(height), 0, width);
    dc.restore();
}

// ---- mouse ----

void CImageMapView::dispatchMouse(int kind, QMouseEvent* event)
{
    // An inactive view ignores the mouse. The tool is looked up on each event because
    // CurrentDrawShape is shared and can change between two events.
    if (!m_bActive)
        return;
    CDrawTool* tool = FindDrawTool(CurrentDrawShape);
    if (!tool)
        return;
    const POINT point { event->position().toPoint().x(), event->position().toPoint().y() };
    const unsigned flags = keyFlags(event->modifiers(), event->buttons());
    switch (kind) {
    case 0: tool->OnLButtonDown(*this, flags, point); break;
    case 1: tool->OnLButtonUp(*this, flags, point); break;
    case 2:
        tool->OnMouseMove(*this, flags, point);
        // Direction 3 goes with the cursor position. OnVScroll passes 1 and OnHScroll 2, both with
        // a zero position.
        UpdateRulers(3, m_ptScroll.x, m_ptScroll.y, point.x, point.y, 0);
        break;
    default: tool->OnLButtonDblClk(*this, flags, point); break;
    }
}

void CImageMapView::mousePressEvent(QMouseEvent* event)
{
    if (event->button() == Qt::LeftButton)
        dispatchMouse(0, event);
}

void CImageMapView::mouseReleaseEvent(QMouseEvent* event)
{
    if (event->button() == Qt::LeftButton)
        dispatchMouse(1, event);
}

void CImageMapView::mouseMoveEvent(QMouseEvent* event)
{
    dispatchMouse(2, event);
}

// Qt sends a double-click in place of the second press, so the tool gets down, up, double-click,
// up.
void CImageMapView::mouseDoubleClickEvent(QMouseEvent* event)
{
    if (event->button() == Qt::LeftButton)
        dispatchMouse(3, event);
}

// ---- zoom, status, rulers, scrolling ----

void CImageMapView::ResetZoom()
{
    if (!m_pMapImage)
        return;
    m_fZoom = 1.0f;
    SetScrollSizes(QSize(m_pMapImage->width, m_pMapImage->height));
    // Scrolling to the present position looks idle, but it applies the limits of the new size.
    ScrollViewTo(*this, m_ptScroll, m_ptScroll, GetTotalSize());
    ShowStatusPanes(100);
    UpdateRulers(0, m_ptScroll.x, m_ptScroll.y, 0, 0, 0);
}

void CImageMapView::ShowStatusPanes(float percent)
{
    CDockChildWnd* frame = ParentFrame();
    if (!frame || !frame->statusBar())
        return;
    frame->SetStatusPaneText(0, QString::fromStdString(LoadResCString(res::IDS_IMAGE_MAP_PANE)));
    // 0 stands for the current zoom: 1.5 shows as 150.00%.
    if (percent == 0)
        percent = m_fZoom * 100;
    frame->SetStatusPaneText(1, QString::asprintf("%.2f%%", percent));
    if (m_pMapImage)
        frame->SetStatusPaneText(
            2, QString::asprintf(LoadResCString(58069).c_str(), m_pMapImage->width, m_pMapImage->height));
    frame->SetStatusPaneText(3, QString());
}

void CImageMapView::UpdateRulers(int direction, int scrollX, int scrollY, int x, int y, int force)
{
    if (CDockChildWnd* frame = ParentFrame())
        frame->UpdateViewRulers(direction, scrollX, scrollY, x, y, m_fZoom, force);
}

void CImageMapView::RefreshRulers()
{
    UpdateRulers(0, m_ptScroll.x, m_ptScroll.y, 0, 0, 1);
}

// Returns false when no pixel can be read at the cursor or the pixel is fully transparent. x and y
// are written in either case, colour just on true, so a caller can show the position without a
// colour.
bool CImageMapView::GetColorUnderCursor(COLORREF* colour, int* x, int* y)
{
    const QPoint client = mapFromGlobal(QCursor::pos());
    const POINT at = ClientToMapImage(POINT { client.x(), client.y() });
    *x = at.x, *y = at.y;
    const CDibImage* image = offScreen();
    COLORREF pixel = 0;
    if (!image || !image->GetPixelRGB(at.x, at.y, &pixel) || image->GetAlpha(at.x, at.y) == 0)
        return false;
    *colour = pixel;
    return true;
}

void CImageMapView::ScrollToPosition(POINT position)
{
    ScrollViewAndRulersTo(*this, m_ptScroll, position, GetTotalSize(),
        [this](int direction) { UpdateRulers(direction, m_ptScroll.x, m_ptScroll.y, 0, 0, 0); });
    invalidateInfoBar();
}

void CImageMapView::resizeEvent(QResizeEvent* event)
{
    COffScreenMapDIBView::resizeEvent(event);
    // A larger client area may leave the position beyond the new limit.
    ScrollViewTo(*this, m_ptScroll, m_ptScroll, GetTotalSize());
}

void CImageMapView::OnVScroll(int code)
{
    ScrollViewTo(*this, m_ptScroll, POINT { m_ptScroll.x, m_ptScroll.y + ScrollActionDelta(code, height()) }, GetTotalSize());
    UpdateRulers(1, m_ptScroll.x, m_ptScroll.y, 0, 0, 0);
    invalidateInfoBar();
}

void CImageMapView::OnHScroll(int code)
{
    ScrollViewTo(*this, m_ptScroll, POINT { m_ptScroll.x + ScrollActionDelta(code, width()), m_ptScroll.y }, GetTotalSize());
    UpdateRulers(2, m_ptScroll.x, m_ptScroll.y, 0, 0, 0);
    invalidateInfoBar();
}

// Splits the wheel turn into scroll actions and posts them to the event loop, so none has run yet
// when this returns; the result is their number. With the view as context object, pending ones end
// with it.
int CImageMapView::OnMouseWheel(int delta)
{
    const std::vector<int> actions = WheelScrollActions(delta, m_nWheelScrollLines);
    for (int code : actions) {
        postedScrolls.push_back(code);
        QTimer::singleShot(0, this, [this, code] { OnVScroll(code); });
    }
    return static_cast<int>(actions.size());
}

void CImageMapView::wheelEvent(QWheelEvent* event)
{
    OnMouseWheel(event->angleDelta().y());
    event->accept();
}

// Enabled states are worked out once, while the menu is built, so a menu kept for a later showing
// would have stale ones. OnContextMenu builds a new one each time and arranges its deletion.
QMenu* CImageMapView::BuildContextMenu()
{
    struct Item {
        const char* text;
        unsigned id;
    };
    static const Item kItems[] = { { "Open Image Map...", 43503 }, { nullptr, 0 }, { "View Source", 43504 },
        { nullptr, 0 }, { "Edit Area Info...", kEditAreaInfo }, { "Edit Map Info...", 43502 }, { nullptr, 0 },
        { "&Delete Area", 43753 }, { "Duplicate Area", kDuplicateArea }, { nullptr, 0 },
        { "&Bring to Front", kBringToFront }, { "Bring &Forward", kBringForward }, { "B&ring to Back", kBringToBack },
        { "Bring B&ackward", kBringBackward } };
    auto* menu = new QMenu(this);
    menu->setObjectName("385");
    for (const Item& item : kItems) {
        if (!item.text) {
            menu->addSeparator();
            continue;
        }
        QAction* action = menu->addAction(QString::fromUtf8(item.text));
        action->setObjectName(QString::number(item.id));
        CCmdUI ui;
        // The view answers its own; the rest is the document's, which disables Delete Layer here.
        const bool mine = OnUpdateCommand(item.id, ui);
        // A false result from OnUpdateCommand greys the entry even though ui.enabled is true by
        // then, as for 43503, which its switch doesn't list. With two areas selected, Duplicate
        // Area is enabled and Bring to Front isn't.
        action->setEnabled(mine && ui.enabled);
        const unsigned id = item.id;
        connect(action, &QAction::triggered, this, [this, id] { RunCommand(id); });
    }
    // The image-map defaults (area colour, map file format) are offered here.
    menu->addSeparator();
    QAction* options = menu->addAction("Image Map Options...");
    options->setObjectName("options");
    connect(options, &QAction::triggered, this, [this] { RunImageMapOptions(this); });
    return menu;
}

void CImageMapView::OnContextMenu(QPoint screen)
{
    QMenu* menu = BuildContextMenu();
    // popup returns at once with the menu still open, so the menu has to delete itself on closing.
    menu->setAttribute(Qt::WA_DeleteOnClose);
    menu->popup(screen);
}

void CImageMapView::contextMenuEvent(QContextMenuEvent* event)
{
    OnContextMenu(event->globalPos());
}

bool CImageMapView::event(QEvent* event)
{
    // The view takes Shift+F10 for its context menu before the frame's window keys see it.
    return ClaimContextMenuKey(event) || COffScreenMapDIBView::event(event);
}

void CImageMapView::keyPressEvent(QKeyEvent* event)
{
    if (IsContextMenuKey(*event)) {
        OnContextMenu(mapToGlobal(QPoint(5, 5)));
        return;
    }
    if (event->key() == Qt::Key_Escape) {
        if (CDrawTool* tool = FindDrawTool(CurrentDrawShape))
            tool->OnCancel(*this);
        return;
    }
    COffScreenMapDIBView::keyPressEvent(event);
}

// ---- commands ----

bool CImageMapView::RunCommand(unsigned id)
{
    CCmdTarget* const chain[] = { this };
    return RouteCommand(chain, id);
}

// The result tells whether the command is the view's, and ui tells how to show it. enabled is set
// to true before the switch, so a caller has to look at the result as well.
bool CImageMapView::OnUpdateCommand(unsigned id, CCmdUI& ui)
{
    const std::size_t selected = m_selection.size();
    ui.enabled = true;
    switch (id) {
    case kSelectTool: ui.checked = CurrentDrawShape == kDrawSelect; return true;
    case kRectTool: ui.checked = CurrentDrawShape == kDrawRectangle; return true;
    case kCircleTool: ui.checked = CurrentDrawShape == kDrawCircle; return true;
    case kPolygonTool: ui.checked = CurrentDrawShape == kDrawPolygon; return true;
    case kEditAreaInfo:
    case kBringToFront:
    case kBringToBack:
    case kBringForward:
    case kBringBackward: ui.enabled = selected == 1; return true;
    case kDuplicateArea:
    case kErase: ui.enabled = selected > 0; return true;
    case kSelectAllAreas: ui.enabled = !GetDocument().drawObjects.empty(); return true;
    case kPickColor: ui.checked = m_nPickMode == 3; return true;
    case kToggleGrid: ui.checked = m_bShowGrid != 0; return true;
    case kRulers: {
        CDockChildWnd* frame = ParentFrame();
        ui.enabled = m_fZoom >= 1.0f && frame;
        ui.checked = frame && frame->rulersVisible();
        return true;
    }
    case kToggleMapList: ui.checked = MapListFlag() != 0; return true;
    case res::ID_VIEW_IMAGE_TOOLBAR: {
        const CMainFrame* frame = MainFrameOf();
        ui.checked = frame && frame->ImageMapBarShown();
        return true;
    }
    case kViewSource: return true;
    case res::ID_FILE_PRINT:
    case res::ID_FILE_PRINT_DIRECT:
    case res::ID_FILE_PRINT_PREVIEW: return true;
    default: return false;
    }
}

void CImageMapView::OnCommand(unsigned id)
{
    switch (id) {
    case kSelectTool:
        // Just the polygon tool is told to cancel, and before the switch: afterwards FindDrawTool
        // would be asked for the select tool.
        if (CDrawTool* tool = FindDrawTool(CurrentDrawShape); tool && CurrentDrawShape == kDrawPolygon)
            tool->OnCancel(*this);
        CurrentDrawShape = kDrawSelect;
        break;
    case kRectTool: CurrentDrawShape = kDrawRectangle; break;
    case kCircleTool: CurrentDrawShape = kDrawCircle; break;
    case kPolygonTool: CurrentDrawShape = kDrawPolygon; break;
    case kEditAreaInfo: OnEditAreaInfo(); break;
    case kDuplicateArea: DuplicateSelection(); break;
    case kBringToFront:
    case kBringToBack:
    case kBringForward:
    case kBringBackward: OnArrange(id); break;
    case kSelectAllAreas: OnSelectAll(); break;
    case kErase: OnErase(); break;
    case kPickColor: m_nPickMode = m_nPickMode == 3 ? 0 : 3; break;
    case kToggleGrid:
        m_bShowGrid = !m_bShowGrid;
        update();
        break;
    case kRulers:
        // Rulers shown again take the scroll and zoom of now, not those they last showed.
        if (CDockChildWnd* frame = ParentFrame(); frame && frame->ToggleRulers())
            RefreshRulers();
        break;
    case res::ID_FILE_PRINT:
    case res::ID_FILE_PRINT_DIRECT: OnFilePrint(id); break;
    case res::ID_FILE_PRINT_PREVIEW: OnFilePrintPreview(); break;
    case res::ID_VIEW_IMAGE_TOOLBAR:
        if (CMainFrame* frame = MainFrameOf())
            frame->ToggleImageMapBar();
        break;
    case kViewSource: {
        CViewSourceDlg dialog(GetDocument(), ImageMapSourceOf(GetDocument()), this);
        dialog.exec();
        break;
    }
    case kToggleMapList: {
        // A reference, so the flip changes the flag that SelectArea and the others test. They send
        // the list nothing while it is off, which is why a list shown again gets a full rebuild.
        int& flag = MapListFlag();
        flag = !flag;
        if (flag)
            EnsureMapListWindow();
        if (MapListWindow) {
            MapListWindow->ShowList(flag != 0);
            if (flag)
                MapListWindow->SendMessage(kMapListRebuild, 0, 0);
        }
        platform::WriteProfileInt("Default", "map list", flag);
        break;
    }
    default: break;
    }
}

void CImageMapView::OnEditAreaInfo()
{
    if (m_selection.empty())
        return;
    // Takes the area selected last. Polygons, rectangles and circles go on to the sheet; other
    // shapes are left alone.
    CDrawObj* area = m_selection.back();
    auto* rect = dynamic_cast<CDrawRect*>(area);
    if (!dynamic_cast<CDrawPoly*>(area)
        && (!rect || (rect->m_nShape != CDrawRect::kRectangle && rect->m_nShape != CDrawRect::kCircle)))
        return;
    if (RunAreaSheet(area, true) && MapListFlag())
        sendToMapList(kMapListRebuild);
}

void CImageMapView::OnArrange(unsigned id)
{
    if (m_selection.empty())
        return;
    // OnUpdateCommand enables these commands with exactly one area selected, so front is that
    // area. Called with more, this moves the one selected first.
    CDrawObj* area = m_selection.front();
    CImageDoc& document = GetDocument();
    const std::list<CDrawObj*>& list = document.drawObjects;
    const auto at = std::find(list.begin(), list.end(), area);
    if (at == list.end())
        return;
    // An arrange that leaves the area where it is changes nothing.
    bool moved = false;
    switch (id) {
    case kBringToFront:
        moved = std::next(at) != list.end() && document.ReorderDrawObject(area, nullptr, false);
        break;
    case kBringToBack:
        moved = at != list.begin() && document.ReorderDrawObject(area, nullptr, true);
        break;
    case kBringForward:
        // Later in the list is nearer the front. In A, B, C, moving A forward names B with before
        // false and gives B, A, C.
        moved = std::next(at) != list.end() && document.ReorderDrawObject(area, *std::next(at), false);
        break;
    default:
        moved = at != list.begin() && document.ReorderDrawObject(area, *std::prev(at), true);
        break;
    }
    if (!moved)
        return;
    InvalidateArea(area);
    // The list numbers the areas in the document's order.
    RefreshToolPanels();
}

void CImageMapView::OnSelectAll()
{
    const std::vector<CDrawObj*> areas(GetDocument().drawObjects.begin(), GetDocument().drawObjects.end());
    for (CDrawObj* area : areas)
        SelectArea(area, true);
}

void CImageMapView::OnErase()
{
    if (m_selection.empty())
        return;
    CImageDoc& doc = GetDocument();
    // Other views drop the areas first, while the objects still exist, since InvalidateArea reads
    // them. This view skips the hint, as the list is its own m_selection, and repaints through the
    // next call instead.
    doc.UpdateAllViews(kHintAreasRemoved, &m_selection);
    OnUpdate(kHintAreaList, nullptr);
    const std::vector<CDrawObj*> erased = m_selection;
    for (CDrawObj* area : erased) {
        doc.RemoveDrawObject(area);
        area->Remove();
    }
    m_selection.clear();
}

// Repaints nothing when the document refuses the move. Otherwise both areas are repainted, because
// where they overlap the other one may now lie on top. Unlike OnArrange, this sends no rebuild to
// the area list.
bool CImageMapView::ReorderArea(CDrawObj* moved, CDrawObj* reference, bool before)
{
    if (!GetDocument().ReorderDrawObject(moved, reference, before))
        return false;
    InvalidateArea(moved);
    if (reference)
        InvalidateArea(reference);
    return true;
}

} // namespace engine

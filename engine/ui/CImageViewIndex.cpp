// The optimize view.
#include "engine/ui/CImageViewIndex.h"

#include "engine/core/DibImage.h"
#include "engine/core/EngineSettings.h"
#include "engine/core/Utilities.h"
#include "engine/core/ui/DibImageUi.h"
#include "engine/document/CImageDoc.h"
#include "engine/document/ColorTable.h"
#include "engine/document/OptimizeSettings.h"
#include "engine/res/resource.h"
#include "engine/ui/AdjustmentInputGuard.h"
#include "engine/ui/CDockChildWnd.h"
#include "engine/ui/CMainFrame.h"
#include "engine/ui/ContextMenuKey.h"
#include "engine/ui/CNGenericToolBar.h"
#include "engine/ui/DialogBars.h"
#include "engine/ui/EngineWindows.h"
#include "engine/ui/ViewPrinting.h"
#include "engine/ui/ViewScrolling.h"
#include "platform/msgbox.h"
#include "platform/waitcursor.h"

#include <QApplication>
#include <QContextMenuEvent>
#include <QKeyEvent>
#include <QMenu>
#include <QMouseEvent>
#include <QPaintEvent>
#include <QPainter>
#include <QTimer>
#include <QWheelEvent>

#include <algorithm>
#include <array>
#include <cstdint>
#include <cstdlib>

namespace engine {

using platform::LONG;

namespace {

// Command ids the view answers or offers.
constexpr unsigned kPickColor = 43642, kOptimize = 43800, kPreviewInBrowser = 43810;
constexpr unsigned kToolbar = res::ID_VIEW_IMAGE_TOOLBAR, kRulers = res::ID_VIEW_RULERS;
constexpr unsigned kOptimizeMode = 10846, kEditMode = 10847, kImageMapMode = 10848;
constexpr unsigned kOptimizeMenu = 336;
// This value of m_nToolMode means the picker is on, and the press, release and context menu
// handlers all test for it. OnCommand toggles between it and 0.
constexpr int kPickerOn = 3;

// Null while no window host is registered, or when the host has no main frame, so each caller
// tests the result before using it.
CMainFrame* mainFrame()
{
    QtEngineWindowHost* windows = EngineWindows();
    return windows ? windows->mainFrame() : nullptr;
}

} // namespace

// The tile repeats without a seam because its side, 32, is a multiple of the step, 8: a diagonal
// that leaves at one edge meets its continuation at the opposite edge.
QImage OptimizeViewBackgroundTile()
{
    // A light grey lattice of diagonal lines, 8 pixels apart, that repeats without a seam.
    constexpr int kSize = 32, kStep = 8;
    QImage tile(kSize, kSize, QImage::Format_RGB32);
    const QRgb face = qRgb(212, 208, 200), line = qRgb(168, 164, 156);
    for (int y = 0; y < kSize; ++y) {
        auto* row = reinterpret_cast<QRgb*>(tile.scanLine(y));
        // A pixel belongs to a line when x + y or x - y is a multiple of 8. Adding 32 keeps the
        // second sum positive without changing its remainder. At (3, 5) the first sum is 8, so the
        // pixel is line colour; at (3, 4) the sums are 7 and 31, so it is face colour.
        for (int x = 0; x < kSize; ++x)
            row[x] = ((x + y) % kStep == 0 || (x - y + kSize) % kStep == 0) ? line : face;
    }
    return tile;
}

CImageViewIndex::CImageViewIndex(CImageDoc& document, QWidget* parent)
    : COffScreenDIBViewIndex(document, parent)
    , m_hPickCursor(Qt::PointingHandCursor)
    , m_nWheelScrollLines(ReadWheelScrollLines())
{
    setObjectName("optimize view");
    // A read-only preview: its presses pick colours and open its menu, and its double click gives
    // a command, whose routing decides.
    MarkInputEffect(this, InputEffect::ChangesNothing);
    // Qt no longer erases the background before a paint, so paintEvent must cover the exposed area
    // itself: the pattern outside the picture, then the picture.
    setAttribute(Qt::WA_OpaquePaintEvent);
    setFocusPolicy(Qt::StrongFocus);
    // Without tracking, Qt reports moves only while a button is held, and the rulers would not
    // follow a freely moving mouse.
    setMouseTracking(true);
    const QImage tile = OptimizeViewBackgroundTile();
    // A QImage is null when its memory could not be allocated; a stock Qt hatch then replaces the
    // lattice.
    m_brBackground = tile.isNull() ? QBrush(Qt::black, Qt::DiagCrossPattern) : QBrush(tile);
}

CImageViewIndex::~CImageViewIndex() = default;

// May be null, so rulers and status panes are skipped when the view has no such frame.
CDockChildWnd* CImageViewIndex::ParentFrame() const
{
    return CDockChildWnd::FrameOf(this);
}

int CImageViewIndex::ReadWheelScrollLines()
{
    // Qt reads the desktop's setting; without an application there is none to read.
    if (!qobject_cast<QApplication*>(QCoreApplication::instance()))
        return 3;
    return QApplication::wheelScrollLines();
}

// ---- the framework's steps ----

void CImageViewIndex::OnInitialUpdate()
{
    COffScreenDIBViewIndex::OnInitialUpdate();
    // Passing the frame its own current setting applies that state again without changing it; the
    // rulers then get their first position below.
    if (CDockChildWnd* frame = ParentFrame())
        frame->ShowRulers(frame->rulersVisible());
    UpdateRulers(0, m_ptScroll.x, m_ptScroll.y, 0, 0, 0);
}

// Activation and deactivation mirror each other: the image bar and the image index bar change
// places, and this view's mode button is set or cleared. Nothing happens without a main frame.
void CImageViewIndex::OnActivateView(bool activate)
{
    CMainFrame* frame = mainFrame();
    if (!frame)
        return;
    if (activate) {
        frame->HideImageBar();
        frame->CheckModeButton(kOptimizeMode, true);
        frame->CheckModeButton(kEditMode, false);
        frame->CheckModeButton(kImageMapMode, false);
        frame->ShowImageIndexBar();
        HideToolOptionsBar();
        return;
    }
    // The document's Convert and Optimize window belongs with this view: it does not stay over
    // another document.
    if (OptimizeSettings* settings = GetDocument().optimize.get(); settings && settings->window && settings->window->IsShown())
        settings->window->HideWindow();
    // Only this view's own mode button is cleared here; the edit and image map buttons keep their
    // state.
    frame->CheckModeButton(kOptimizeMode, false);
    frame->HideImageIndexBar();
    frame->ShowImageBar();
}

void CImageViewIndex::OnUpdate(int hint, void* hintObject)
{
    // With this hint, a non-null hintObject must point to a CDibImage, since the cast below cannot
    // check it. A null one keeps the present preview and only refreshes the scroll position, panes
    // and picture.
    if (hint != kHintRefreshImage)
        return;
    // The document hands over its flattened image; the view shows it as the export makes it.
    if (hintObject)
        ConvertPreview(*static_cast<const CDibImage*>(hintObject));
    // The target is the present position: the call is made to fit it to the total size, which the
    // new preview may have changed.
    ScrollViewTo(*this, m_ptScroll, m_ptScroll, GetTotalSize());
    UpdateStatusPanes();
    update();
}

void CImageViewIndex::OnDraw(QPainter& dc)
{
    // The 24-bit preview is preferred for display, and OnPrint makes the same choice. Picking,
    // copying and the size pane use preview() instead.
    const CDibImage* shown = preview24() ? preview24() : preview();
    if (!shown || !shown->dib)
        return;
    // Scrolling moves the picture the opposite way. With a 200 by 100 picture scrolled to (40,
    // 10), the rectangle runs from (-40, -10) to (160, 90).
    DrawOffScreen(&dc, RECT { -m_ptScroll.x, -m_ptScroll.y, shown->width - m_ptScroll.x, shown->height - m_ptScroll.y },
        nullptr);
}

void CImageViewIndex::paintEvent(QPaintEvent* event)
{
    QPainter painter(this);
    // The pattern starts at the client area's corner, whatever the scroll position.
    const QSize total = GetTotalSize();
    // What remains is the exposed area that the picture does not cover. Filling only that part
    // avoids painting the pattern under the picture first, which would flicker.
    const QRegion outside
        = QRegion(event->rect()) - QRegion(-m_ptScroll.x, -m_ptScroll.y, total.width(), total.height());
    painter.setBrushOrigin(0, 0);
    for (const QRect& r : outside)
        painter.fillRect(r, m_brBackground);
    OnDraw(painter);
}

// ---- status panes and rulers ----

void CImageViewIndex::UpdateStatusPanes()
{
    CDockChildWnd* frame = ParentFrame();
    if (!frame)
        return;
    frame->SetStatusPaneText(0, QString::fromStdString(LoadResCString(res::IDS_OPTIMIZED_VIEW)));
    // A zoom of 0 counts as unscaled and reads as 100 percent; 0.5 reads as 50.
    const double percent = m_fZoom == 0 ? 100.0 : m_fZoom * 100.0;
    frame->SetStatusPaneText(1, QString::fromStdString(FormatFixed(percent, 2) + "%"));
    // Without a preview this pane keeps its earlier text, whereas the file size pane below is
    // emptied when the size is 0.
    if (const CDibImage* picture = preview(); picture && picture->dib)
        frame->SetStatusPaneText(2,
            QString::asprintf(LoadResText(res::IDS_PATTERN_SIZE), static_cast<int>(picture->width),
                static_cast<int>(picture->height)));
    const std::uint64_t size = GetDocument().optimizedFileSize;
    frame->SetStatusPaneText(3,
        size == 0 ? QString()
                  : QString::fromStdString(LoadResCStringWith(res::IDS_OPTIMIZED_SIZE, FormatFileSize(size))));
}

// In this view the reason is 0 for a full refresh, 1 after a vertical scroll, 2 after a horizontal
// one and 3 for a mouse move. Only the mouse move supplies x and y, in client coordinates; the
// others pass zeros.
void CImageViewIndex::UpdateRulers(int reason, int scrollX, int scrollY, int x, int y, int flag)
{
    if (CDockChildWnd* frame = ParentFrame())
        frame->UpdateViewRulers(reason, scrollX, scrollY, x, y, m_fZoom, flag);
}

// ---- scrolling ----

void CImageViewIndex::ScrollToPosition(POINT position)
{
    // The lambda reads m_ptScroll when it is called, not when it is made, so the rulers receive
    // the position as it stands at that moment.
    ScrollViewAndRulersTo(*this, m_ptScroll, position, GetTotalSize(),
        [this](int direction) { UpdateRulers(direction, m_ptScroll.x, m_ptScroll.y, 0, 0, 0); });
}

void CImageViewIndex::OnVScroll(int code)
{
    // The sum may point past either end of the picture; keeping it in range is left to
    // ScrollViewTo, which is given the total size for that.
    ScrollViewTo(*this, m_ptScroll, POINT { m_ptScroll.x, m_ptScroll.y + ScrollActionDelta(code, height()) }, GetTotalSize());
    UpdateRulers(1, m_ptScroll.x, m_ptScroll.y, 0, 0, 0);
}

void CImageViewIndex::OnHScroll(int code)
{
    ScrollViewTo(*this, m_ptScroll, POINT { m_ptScroll.x + ScrollActionDelta(code, width()), m_ptScroll.y }, GetTotalSize());
    UpdateRulers(2, m_ptScroll.x, m_ptScroll.y, 0, 0, 0);
}

// Returns the number of scroll actions queued. None has run by then, so m_ptScroll is still
// unchanged when the caller gets the count.
int CImageViewIndex::OnMouseWheel(int delta)
{
    // Each action is posted, as the scroll messages are, so a fast wheel does not repaint in between.
    int count = 0;
    for (int action : WheelScrollActions(delta, m_nWheelScrollLines)) {
        // Naming the view as the timer's context makes Qt drop a waiting action if the view is
        // destroyed first. The action is captured by value because the loop variable is gone when
        // the timer fires.
        QTimer::singleShot(0, this, [this, action] { OnVScroll(action); });
        ++count;
    }
    return count;
}

void CImageViewIndex::wheelEvent(QWheelEvent* event)
{
    OnMouseWheel(event->angleDelta().y());
    // Accepting keeps Qt from passing the wheel on to the parent widget, even when no action was
    // queued.
    event->accept();
}

void CImageViewIndex::resizeEvent(QResizeEvent* event)
{
    COffScreenDIBViewIndex::resizeEvent(event);
    // A larger client area may leave the position beyond the new limit.
    ScrollViewTo(*this, m_ptScroll, m_ptScroll, GetTotalSize());
}

// ---- the colour picker ----

std::optional<platform::COLORREF> CImageViewIndex::GetColorUnderCursor(QPoint client) const
{
    const CDibImage* picture = preview();
    const QSize total = GetTotalSize();
    // Client coordinates become picture coordinates by adding the scroll offset: a click at (10,
    // 20) with the view scrolled to (40, 0) reads the pixel at (50, 20).
    const int x = client.x() + m_ptScroll.x, y = client.y() + m_ptScroll.y;
    if (!picture || !picture->dib || !rect().contains(client) || x < 0 || y < 0 || x >= total.width()
        || y >= total.height())
        return std::nullopt;
    COLORREF value = 0;
    if (!picture->GetPixel(x, y, &value))
        return std::nullopt;
    // Above 8 bits a pixel holds its colour directly; at 8 bits or fewer the value is an index
    // that still needs the palette.
    if (picture->bitsPerPixel > 8)
        return value;
    // A palette preview holds indices; one beyond the palette shows black.
    platform::PALETTEENTRY entry {};
    if (!platform::GetPaletteEntries(picture->palette, value, 1, &entry))
        return platform::RGB(0, 0, 0);
    return platform::RGB(entry.peRed, entry.peGreen, entry.peBlue);
}

// Returns false, with nothing stored, when the point has no colour, for example on the pattern
// beside the picture.
bool CImageViewIndex::PickColor(QPoint client, bool foreground)
{
    const std::optional<COLORREF> colour = GetColorUnderCursor(client);
    if (!colour)
        return false;
    StoreEngineColor(*colour, foreground);
    // Only a foreground pick marks the colour in the colour table. A background pick, or the
    // absence of service windows, skips this and still counts as success.
    if (ServiceWindows* windows = foreground ? GetServiceWindows() : nullptr)
        windows->MarkColorTableColor(GetDocument(), *colour, false);
    return true;
}

void CImageViewIndex::mousePressEvent(QMouseEvent* event)
{
    // The left button picks the foreground colour and the right button the background colour.
    if (m_nToolMode == kPickerOn && (event->button() == Qt::LeftButton || event->button() == Qt::RightButton))
        PickColor(event->position().toPoint(), event->button() == Qt::LeftButton);
}

void CImageViewIndex::mouseReleaseEvent(QMouseEvent* event)
{
    // With the picker on, the right button picks and opens no menu.
    if (m_nToolMode == kPickerOn && event->button() == Qt::RightButton)
        event->accept();
}

void CImageViewIndex::mouseMoveEvent(QMouseEvent* event)
{
    const QPoint at = event->position().toPoint();
    UpdateRulers(3, m_ptScroll.x, m_ptScroll.y, at.x(), at.y(), 0);
}

void CImageViewIndex::mouseDoubleClickEvent(QMouseEvent* event)
{
    // Qt delivers an ordinary press before a double click, so with the picker on the first click
    // still picks a colour before the command is sent.
    if (event->button() == Qt::LeftButton)
        SendCommand(kOptimize);
}

// ---- the context menu ----

QMenu* CImageViewIndex::BuildContextMenu()
{
    // An entry with null text stands for a separator, and its id is not used.
    struct Item {
        const char* text;
        unsigned id;
    };
    static constexpr std::array<Item, 3> kItems { { { "Optimize...", kOptimize }, { nullptr, 0 },
        { "Preview in &Browser", kPreviewInBrowser } } };
    // The view owns the menu as its parent. Unless the caller arranges an earlier deletion, as
    // OnContextMenu does, each menu built stays until the view is destroyed.
    auto* menu = new QMenu(this);
    menu->setObjectName(QString::number(kOptimizeMenu));
    menu->setTitle("Optimize");
    for (const Item& item : kItems) {
        if (!item.text) {
            menu->addSeparator();
            continue;
        }
        QAction* action = menu->addAction(QString::fromUtf8(item.text));
        action->setObjectName(QString::number(item.id));
        // Greyed while nothing answers the command, as a menu item without a handler is.
        DocumentCommandTarget document(GetDocument());
        // The view comes first in the chain and the document second. OnUpdateCommand does not
        // answer either of this menu's commands, so they depend on the document.
        CCmdTarget* chain[] = { this, &document };
        CCmdUI ui;
        // The state is worked out once, while the menu is built, which is why OnContextMenu builds
        // a new menu for each opening.
        action->setEnabled(RouteUpdate(chain, item.id, ui) && ui.enabled);
        const unsigned id = item.id;
        // Only the id is captured: the chain and the document target are locals that are gone when
        // the user chooses an item, so SendCommand makes new ones.
        connect(action, &QAction::triggered, this, [this, id] { SendCommand(id); });
    }
    return menu;
}

void CImageViewIndex::OnContextMenu(QPoint screen)
{
    QMenu* menu = BuildContextMenu();
    // popup returns while the menu is still open, so the menu cannot be deleted here; this
    // attribute has Qt delete it once it closes.
    menu->setAttribute(Qt::WA_DeleteOnClose);
    menu->popup(screen);
}

void CImageViewIndex::contextMenuEvent(QContextMenuEvent* event)
{
    // Only a menu request from the mouse is swallowed while the picker is on; the keyboard can
    // still open the menu.
    if (m_nToolMode == kPickerOn && event->reason() == QContextMenuEvent::Mouse) {
        event->accept();
        return;
    }
    // From the keyboard the menu opens near the view's top-left corner.
    OnContextMenu(event->reason() == QContextMenuEvent::Mouse ? event->globalPos() : mapToGlobal(QPoint(5, 5)));
}

bool CImageViewIndex::event(QEvent* event)
{
    // The view takes Shift+F10 before the frame's keys do.
    return ClaimContextMenuKey(event) || COffScreenDIBViewIndex::event(event);
}

void CImageViewIndex::keyPressEvent(QKeyEvent* event)
{
    if (IsContextMenuKey(*event)) {
        OnContextMenu(mapToGlobal(QPoint(5, 5)));
        // The key has been used up, so the base class does not see it.
        return;
    }
    COffScreenDIBViewIndex::keyPressEvent(event);
}

// ---- commands ----

bool CImageViewIndex::SendCommand(unsigned id)
{
    DocumentCommandTarget document(GetDocument());
    CCmdTarget* chain[] = { this, &document };
    return RouteCommand(chain, id);
}

// The result says whether this view answers the command; false leaves it to the next target in the
// chain. Enabled is preset to true, so a case need only change it where a condition applies.
bool CImageViewIndex::OnUpdateCommand(unsigned id, CCmdUI& ui)
{
    ui.enabled = true;
    switch (id) {
    case kPickColor: ui.checked = m_nToolMode == kPickerOn; return true;
    case res::ID_EDIT_COPY: ui.enabled = preview() && preview()->dib; return true;
    case res::ID_FILE_PRINT:
    case res::ID_FILE_PRINT_DIRECT:
    case res::ID_FILE_PRINT_PREVIEW: return true;
    case kToolbar: {
        CMainFrame* frame = mainFrame();
        // isHidden is true only for a bar hidden explicitly, so a bar whose window is not on
        // screen still counts as shown. Before the bar exists, the state kept in the frame
        // decides.
        ui.checked = frame && frame->imageIndexToolBar() ? !frame->imageIndexToolBar()->isHidden()
                                                         : frame && frame->imageIndexButtons != 0;
        return true;
    }
    case kRulers: {
        CDockChildWnd* frame = ParentFrame();
        // Below full size the command is greyed, for example at a zoom of 0.5, but the tick still
        // shows whether the frame's rulers are on.
        ui.enabled = m_fZoom >= 1.0f && frame;
        ui.checked = frame && frame->rulersVisible();
        return true;
    }
    default: return false;
    }
}

void CImageViewIndex::OnCommand(unsigned id)
{
    switch (id) {
    case kPickColor:
        // Any mode other than the picker, not just 0, switches to the picker; choosing the command
        // again returns to 0.
        m_nToolMode = m_nToolMode == kPickerOn ? 0 : kPickerOn;
        // The pick cursor shows over the view for as long as the picker is on.
        if (m_nToolMode == kPickerOn)
            setCursor(m_hPickCursor);
        else
            unsetCursor();
        break;
    case res::ID_EDIT_COPY: CopyPreview(); break;
    case res::ID_FILE_PRINT:
    case res::ID_FILE_PRINT_DIRECT: OnFilePrint(id); break;
    case res::ID_FILE_PRINT_PREVIEW: OnFilePrintPreview(); break;
    case kToolbar:
        if (CMainFrame* frame = mainFrame()) {
            CCmdUI state;
            // Asking for the tick first makes the command invert what the user sees: a visible bar
            // gives checked, so the kept state becomes 0 and the bar is hidden.
            OnUpdateCommand(kToolbar, state);
            // The frame keeps the new state, so that the next activation shows the bar or not.
            frame->imageIndexButtons = state.checked ? 0 : 1;
            if (frame->imageIndexButtons)
                frame->ShowImageIndexBar();
            else
                frame->HideImageIndexBar();
        }
        break;
    case kRulers:
        // The rulers are updated only if the toggle succeeds, and this is the one call that passes
        // 1 as the last argument.
        if (CDockChildWnd* frame = ParentFrame(); frame && frame->ToggleRulers())
            UpdateRulers(0, m_ptScroll.x, m_ptScroll.y, 0, 0, 1);
        break;
    default: break;
    }
}

bool CImageViewIndex::CopyPreview()
{
    platform::WaitCursor wait;
    const CDibImage* picture = preview();
    // A missing preview and a failed clipboard copy end the same way, with the message below and a
    // false result.
    const bool copied = picture && picture->dib && CopyToClipboard(*picture);
    if (!copied)
        platform::MessageBox(LoadResCString(res::IDS_COPY_FAILED));
    return copied;
}

// ---- printing ----

void CImageViewIndex::OnFilePrint(unsigned id)
{
    // The flag stays set afterwards, as the editing view's does.
    m_bPrinting = 1;
    // The second argument is false only for the direct print command. Printing and print preview
    // both draw through OnPrint, so they place the picture by the same rules.
    RunPrintCommand(this, id != res::ID_FILE_PRINT_DIRECT, [this](QPainter& dc, const QRect& page) { OnPrint(dc, page); });
}

void CImageViewIndex::OnFilePrintPreview()
{
    RunPrintPreview(this, [this](QPainter& dc, const QRect& page) { OnPrint(dc, page); });
}

void CImageViewIndex::OnPrint(QPainter& dc, const QRect& page)
{
    const CDibImage* shown = preview24() ? preview24() : preview();
    // Without a picture the rectangle stays empty, and the page is left blank.
    const QRect fitted = shown && shown->dib ? FitPictureToPage(shown->width, shown->height, page) : QRect();
    if (fitted.isEmpty())
        return;
    // The far edges are computed because QRect::right() and bottom() name the last pixel inside,
    // while a RECT ends one past it. With left 10 and width 100, right() gives 109 but the RECT
    // needs 110.
    DrawOffScreen(&dc, RECT { fitted.left(), fitted.top(), fitted.left() + fitted.width(), fitted.top() + fitted.height() },
        nullptr);
}

} // namespace engine

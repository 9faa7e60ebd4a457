// The editing view's keyboard, wheel and scrolling: scroll-bar steps and the scrolling keys, the
// zoom and scroll of the wheel, the hand tool's drag, the held keys that hide the marching ants
// or go to the crop and move tools, and the context menu.
#include "engine/core/EngineSettings.h"
#include "engine/core/Utilities.h"
#include "engine/document/CImageDoc.h"
#include "engine/document/ServiceWindows.h"
#include "engine/pixel/channel.h"
#include "engine/pixel/tools.h"
#include "engine/res/resource.h"
#include "engine/ui/CImageObjectView.h"
#include "engine/ui/CMainFrame.h"
#include "engine/ui/CSelection.h"
#include "engine/ui/ContextMenuKey.h"
#include "engine/ui/DialogBars.h"
#include "engine/ui/EngineWindows.h"
#include "engine/ui/ToolOptionsHost.h"
#include "platform/keystate.h"

#include <QContextMenuEvent>
#include <QKeyEvent>
#include <QMenu>
#include <QPointer>
#include <QScrollBar>
#include <QWheelEvent>

#include <algorithm>
#include <climits>
#include <cmath>
#include <utility>

namespace engine {

namespace {

using platform::kVkDown;
using platform::kVkEnd;
using platform::kVkF10;
using platform::kVkHome;
using platform::kVkLeft;
using platform::kVkNext;
using platform::kVkPrior;
using platform::kVkRight;
using platform::kVkSpace;
using platform::kVkUp;

bool KeyDown(int key) { return platform::IsKeyDown(key); }

int VirtualKeyOfEvent(int qtKey)
{
    switch (qtKey) {
    case Qt::Key_Shift: return platform::kVkShift;
    case Qt::Key_Control: return platform::kVkControl;
    case Qt::Key_Alt: return platform::kVkMenu;
    case Qt::Key_PageUp: return kVkPrior;
    case Qt::Key_PageDown: return kVkNext;
    case Qt::Key_End: return kVkEnd;
    case Qt::Key_Home: return kVkHome;
    case Qt::Key_Left: return kVkLeft;
    case Qt::Key_Up: return kVkUp;
    case Qt::Key_Right: return kVkRight;
    case Qt::Key_Down: return kVkDown;
    case Qt::Key_F10: return kVkF10;
    case Qt::Key_Space: return kVkSpace;
    case Qt::Key_Escape: return platform::kVkEscape;
    default: return 0;
    }
}

bool IsArrowKey(int key) { return key >= kVkLeft && key <= kVkDown; }

// The marquees, the polygon and freehand lassos and the magic wand.
bool IsSelectionTool(int tool) { return tool == 1 || tool == 2 || tool == 12 || tool == 14 || tool == 17 || tool == 24; }

// One step of a scroll bar from a position, before it is kept within the range.
int ScrollStep(int code, int position, int thumb, int line, int page, int limit)
{
    switch (code) {
    case CImageObjectView::kSbLineUp: return position - line;
    case CImageObjectView::kSbLineDown: return position + line;
    case CImageObjectView::kSbPageUp: return position - page;
    case CImageObjectView::kSbPageDown: return position + page;
    case CImageObjectView::kSbThumbPosition:
    case CImageObjectView::kSbThumbTrack: return thumb;
    case CImageObjectView::kSbTop: return 0;
    case CImageObjectView::kSbBottom: return limit;
    default: return position;
    }
}

} // namespace

// ---- scrolling ----

bool CImageObjectView::HasHorizontalScrollBar() const { return GetTotalSize().width() > width(); }
bool CImageObjectView::HasVerticalScrollBar() const { return GetTotalSize().height() > height(); }

platform::POINT CImageObjectView::GetScrollLimit() const
{
    const QSize total = GetTotalSize();
    return POINT { HasHorizontalScrollBar() ? total.width() - width() : 0,
        HasVerticalScrollBar() ? total.height() - height() : 0 };
}

QSize CImageObjectView::ScrollPageSize() const
{
    const QSize total = GetTotalSize();
    return QSize(std::max(1, total.width() / 10), std::max(1, total.height() / 10));
}

QSize CImageObjectView::ScrollLineSize() const
{
    const QSize page = ScrollPageSize();
    return QSize(std::max(1, page.width() / 10), std::max(1, page.height() / 10));
}

void CImageObjectView::ScrollToPosition(POINT position)
{
    const POINT limit = GetScrollLimit();
    const POINT kept { std::clamp(position.x, 0, limit.x), std::clamp(position.y, 0, limit.y) };
    if (kept.x == m_ptScroll.x && kept.y == m_ptScroll.y)
        return;
    m_ptScroll = kept;
    // The ants are drawn at client positions: they are laid out again for the new position.
    if (selection_ && selection_->running())
        selection_->Start(true);
    SyncScrollBars();
    update();
}

void CImageObjectView::OnHScroll(int code, int position)
{
    if (!HasHorizontalScrollBar())
        return;
    const int x = ScrollStep(code, m_ptScroll.x, position, ScrollLineSize().width(), ScrollPageSize().width(),
        GetScrollLimit().x);
    ScrollToPosition(POINT { x, m_ptScroll.y });
    UpdateRulers(2, m_ptScroll.x, m_ptScroll.y, 0, 0, 0);
}

void CImageObjectView::OnVScroll(int code, int position)
{
    if (!HasVerticalScrollBar())
        return;
    const int y = ScrollStep(code, m_ptScroll.y, position, ScrollLineSize().height(), ScrollPageSize().height(),
        GetScrollLimit().y);
    ScrollToPosition(POINT { m_ptScroll.x, y });
    UpdateRulers(1, m_ptScroll.x, m_ptScroll.y, 0, 0, 0);
}

void CImageObjectView::OnSize(int width, int height)
{
    if (width == 0 || height == 0 || m_fScale == 0)
        return;
    // A larger client area may leave the position beyond the new limit.
    ScrollToPosition(m_ptScroll);
    SyncScrollBars();
    if (HasScrollBars()) {
        UpdateRulers(2, m_ptScroll.x, m_ptScroll.y, 0, 0, 0);
        UpdateRulers(1, m_ptScroll.x, m_ptScroll.y, 0, 0, 0);
    }
}

void CImageObjectView::AttachScrollBars(QScrollBar* horizontal, QScrollBar* vertical)
{
    hBar_ = horizontal, vBar_ = vertical;
    if (hBar_)
        connect(hBar_, &QScrollBar::valueChanged, this, [this](int value) {
            if (value != m_ptScroll.x)
                OnHScroll(kSbThumbTrack, value);
        });
    if (vBar_)
        connect(vBar_, &QScrollBar::valueChanged, this, [this](int value) {
            if (value != m_ptScroll.y)
                OnVScroll(kSbThumbTrack, value);
        });
    SyncScrollBars();
}

void CImageObjectView::SyncScrollBars()
{
    const POINT limit = GetScrollLimit();
    auto sync = [](QScrollBar* bar, bool shown, int limit, int value, int line, int page) {
        if (!bar)
            return;
        const QSignalBlocker quiet(bar);
        bar->setRange(0, limit);
        bar->setSingleStep(line);
        bar->setPageStep(page);
        bar->setValue(value);
        bar->setVisible(shown);
    };
    sync(hBar_, HasHorizontalScrollBar(), limit.x, m_ptScroll.x, ScrollLineSize().width(), ScrollPageSize().width());
    sync(vBar_, HasVerticalScrollBar(), limit.y, m_ptScroll.y, ScrollLineSize().height(), ScrollPageSize().height());
    // The part shown moved or changed its scale: a navigator on screen follows it (a hidden
    // one is brought up to date when it is shown again).
    if (QtEngineWindowHost* windows = EngineWindows(); windows && windows->mainFrame())
        if (const QWidget* navigator = windows->mainFrame()->GetNavigatorBar(); navigator && !navigator->isHidden())
            windows->mainFrame()->SendPanelMessage(kPanelNavigator, WM_REFRESHTOOLOPTIONS);
}

bool CImageObjectView::OnScrollCommand(unsigned id)
{
    switch (id) {
    case res::ID_SCROLL_HOME:
        OnVScroll(kSbTop), OnHScroll(kSbTop);
        break;
    case res::ID_SCROLL_END:
        OnVScroll(kSbBottom), OnHScroll(kSbBottom);
        break;
    case res::ID_SCROLL_PAGE_UP:
        OnVScroll(kSbPageUp);
        break;
    case res::ID_SCROLL_PAGE_DOWN:
        OnVScroll(kSbPageDown);
        break;
    case res::ID_SCROLL_PAGE_LEFT:
        OnHScroll(kSbPageUp);
        break;
    case res::ID_SCROLL_PAGE_RIGHT:
        OnHScroll(kSbPageDown);
        break;
    case res::ID_SCROLL_TEN_LINES_UP:
    case res::ID_SCROLL_TEN_LINES_DOWN:
        for (int i = 0; i < 10; ++i)
            OnVScroll(id == res::ID_SCROLL_TEN_LINES_UP ? kSbLineUp : kSbLineDown);
        break;
    default:
        return false;
    }
    return true;
}

// ---- wheel ----

void CImageObjectView::wheelEvent(QWheelEvent* event)
{
    const QPoint at = event->position().toPoint();
    unsigned flags = 0;
    if (event->modifiers() & Qt::ShiftModifier)
        flags |= kToolEventShift;
    if (event->modifiers() & Qt::ControlModifier)
        flags |= kToolEventCtrl;
    OnMouseWheel(flags, event->angleDelta().y(), POINT { at.x(), at.y() });
    event->accept();
}

bool CImageObjectView::OnMouseWheel(unsigned, int delta, POINT point)
{
    const POINT canvas = ClientToCanvas(point.x, point.y);
    if (m_nTool == 4) {
        const int notches = delta / 120;
        if (notches == 0)
            return true;
        const float zoom = m_fScale * (1.0f - 0.2f * static_cast<float>(notches));
        // A zoom whose scrolled canvas no longer has an int size would overflow every
        // conversion: such a turn leaves the zoom as it is, like a factor that is not positive.
        const CImageDoc& doc = GetDocument();
        const double largest = static_cast<double>(std::max(doc.canvasWidth, doc.canvasHeight)) * zoom;
        if (largest < INT_MAX / 2)
            SetZoom(zoom);
        ScrollToPosition(POINT { std::max(0, static_cast<int>(canvas.x * m_fScale - width() / 2)),
            std::max(0, static_cast<int>(canvas.y * m_fScale - height() / 2)) });
        update();
        return true;
    }
    // Each step moves the position until it reaches the end, so a burst of notches stops there.
    auto steps = [this](int count, int code) {
        for (int i = 0; i < count; ++i) {
            const int before = m_ptScroll.y;
            OnVScroll(code);
            if (m_ptScroll.y == before)
                break;
        }
    };
    if (m_nWheelScrollLines == -1) {
        const int pages = delta / 120;
        if (pages > 0)
            steps(pages, kSbPageUp);
        else if (pages < 0)
            steps(-pages, kSbPageDown);
        return true;
    }
    const long long lines = static_cast<long long>(m_nWheelScrollLines) * delta / 120;
    const int count = static_cast<int>(std::min<long long>(std::llabs(lines), INT_MAX));
    if (lines > 0)
        steps(count, kSbLineUp);
    else if (lines < 0)
        steps(count, kSbLineDown);
    return true;
}

// ---- the hand tool ----

void CImageObjectView::HandPress(POINT point)
{
    hand_ = HandDrag { true, point };
    SetCapture(true);
}

void CImageObjectView::HandMove(POINT point)
{
    if (!hand_.active)
        return;
    const int dx = point.x - hand_.last.x, dy = point.y - hand_.last.y;
    hand_.last = point;
    if (dx == 0 && dy == 0)
        return;
    POINT to { std::max(0, m_ptScroll.x - dx), std::max(0, m_ptScroll.y - dy) };
    if (!HasHorizontalScrollBar())
        to.x = 0;
    if (!HasVerticalScrollBar())
        to.y = 0;
    ScrollToPosition(to);
    if (dx != 0)
        UpdateRulers(2, m_ptScroll.x, m_ptScroll.y, 0, 0, 0);
    if (dy != 0)
        UpdateRulers(1, m_ptScroll.x, m_ptScroll.y, 0, 0, 0);
    update();
}

void CImageObjectView::HandRelease()
{
    // The scrolling done while dragging stays, however the drag ends.
    hand_.active = false;
    SetCapture(false);
}

// ---- tablet ----

bool CImageObjectView::TakeTabletPacket(double* pressure, double* xTilt, double* yTilt)
{
    if (!m_hTabletContext)
        return true;
    *pressure = ReadTabletPacket();
    *xTilt = m_fTiltX, *yTilt = m_fTiltY;
    return *pressure != 0;
}

// ---- keys ----

bool CImageObjectView::HandleKeyPress(QKeyEvent* event)
{
    const int key = VirtualKeyOfEvent(event->key());
    const Qt::KeyboardModifiers held = event->modifiers();
    if (IsContextMenuKey(*event)) {
        OnContextMenu(mapToGlobal(QPoint(5, 5)));
        return true;
    }
    if (key == platform::kVkEscape && hand_.active) {
        HandRelease();
        return true;
    }
    // The keys of the document's accelerator table that reach the view.
    const bool ctrl = held & Qt::ControlModifier, shift = held & Qt::ShiftModifier;
    unsigned command = 0;
    if (key == kVkHome && !ctrl && !shift)
        command = res::ID_SCROLL_HOME;
    else if (key == kVkEnd && !ctrl && !shift)
        command = res::ID_SCROLL_END;
    else if (key == kVkPrior)
        command = ctrl ? res::ID_SCROLL_PAGE_LEFT : shift ? res::ID_SCROLL_TEN_LINES_UP : res::ID_SCROLL_PAGE_UP;
    else if (key == kVkNext)
        command = ctrl ? res::ID_SCROLL_PAGE_RIGHT : shift ? res::ID_SCROLL_TEN_LINES_DOWN : res::ID_SCROLL_PAGE_DOWN;
    else if (event->key() == Qt::Key_D && ctrl && shift)
        command = res::ID_VIEW_GUIDES;
    if (command != 0) {
        OnViewCommand(command);
        return true;
    }
    if (key != 0)
        OnKeyDown(key);
    return false;
}

void CImageObjectView::HandleKeyRelease(QKeyEvent* event)
{
    OnKeyUp(VirtualKeyOfEvent(event->key()));
}

void CImageObjectView::OnKeyDown(int virtualKey)
{
    const bool ctrl = KeyDown(platform::kVkControl), shift = KeyDown(platform::kVkShift),
               alt = KeyDown(platform::kVkMenu);
    if (m_nTool == 4)
        setCursor(m_cursors[alt ? kCursorZoomOut : kCursorZoomIn]);
    if ((m_nTool == 38 || m_nTool == 10) && IsArrowKey(virtualKey)) {
        ToolKeyEvent event;
        event.key = static_cast<std::uint32_t>(virtualKey);
        event.state = (ctrl ? kToolKeyCtrl : 0) | (shift ? kToolKeyShift : 0);
        if (m_nTool == 10 && alt)
            event.state |= kToolKeyAlt;
        // The crop frame moves without changing the picture; the move tool says when it moves
        // pixels, a layer or a guide.
        if (ToolRecord* tool = EngineToolForPress(); tool && tool->arrowKeys)
            tool->arrowKeys(tool, &event, this);
    }
    if (IsSelectionTool(m_nTool) && !alt && (ctrl || shift))
        OverrideSelectionMode(ctrl, shift);
    if (m_bKeysHeld)
        return;
    const CImageDoc& doc = GetDocument();
    if (!doc.floatingLayer && (!doc.selection || doc.selection->IsEmpty()))
        return;
    if (!selection_)
        return;
    if (ctrl && alt) {
        m_bKeysHeld = 1;
        antsHeldByKeys_ = true;
        selection_->Pause();
        selection_->ToggleHidden();
    }
}

void CImageObjectView::OverrideSelectionMode(bool ctrl, bool shift)
{
    // A mode the user chose on the panel is left alone; one the keys set follows them, so
    // Shift then Ctrl still ends in intersect.
    if (m_bKeysHeld || (SelectionCombineMode != kChannelReplace && !m_bModeOverride))
        return;
    if (!GetEngineSettings().toolOptions)
        return;
    ToolOptionsHost* host = GetToolOptionsHost();
    if (!host || !host->BarExists())
        return;
    m_bModeOverride = 1;
    SelectionCombineMode = ctrl && shift ? kChannelIntersect : shift ? kChannelAdd : kChannelSubtract;
    host->RefreshShownPanel();
}

void CImageObjectView::OnKeyUp(int)
{
    if (m_nTool == 4)
        setCursor(m_cursors[kCursorZoomIn]);
    if (m_bModeOverride) {
        SelectionCombineMode = kChannelReplace;
        m_bModeOverride = 0;
        if (ToolOptionsHost* host = GetToolOptionsHost())
            host->RefreshShownPanel();
    }
    if (m_bKeysHeld) {
        m_bKeysHeld = 0;
        if (std::exchange(antsHeldByKeys_, false) && selection_) {
            selection_->Resume();
            selection_->ToggleHidden();
        }
    }
}

// ---- context menu ----

std::function<void(QMenu&, QPoint)>& CImageObjectView::ContextMenuRunner()
{
    static std::function<void(QMenu&, QPoint)> runner;
    return runner;
}

bool CImageObjectView::event(QEvent* event)
{
    // The view takes Shift+F10 for its own menu before the frame's window keys see it.
    return ClaimContextMenuKey(event) || COffScreenObjectDIBView::event(event);
}

void CImageObjectView::contextMenuEvent(QContextMenuEvent* event)
{
    event->accept();
    if (event->reason() != QContextMenuEvent::Mouse) {
        // From the keyboard the menu opens at the view's corner.
        OnContextMenu(mapToGlobal(QPoint(5, 5)));
        return;
    }
    // Tools that take the right button for themselves, and a right press that cancelled a
    // rubber band, open no menu.
    if (std::exchange(menuSwallowed_, false))
        return;
    if (OnRButtonUp(0, POINT { event->pos().x(), event->pos().y() }))
        return;
    OnContextMenu(event->globalPos());
}

void CImageObjectView::OnContextMenu(QPoint screenPoint)
{
    std::unique_ptr<QMenu> menu = BuildContextMenu();
    // The picture may close while its menu is open: the view goes, and the menu, its child, with it.
    const QPointer<QMenu> held(menu.get());
    if (ContextMenuRunner())
        ContextMenuRunner()(*menu, screenPoint);
    else
        menu->exec(screenPoint);
    if (!held)
        (void)menu.release();
}

} // namespace engine

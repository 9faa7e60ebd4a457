// The editor's gate for presses, keys and wheel turns while an adjustment is in progress. Every
// widget of the editor passes it, so a button, strip or window that changes a picture can never
// do so under an adjustment's preview or pending move: the adjustment ends first (a dialog as its
// Cancel, a pending move committed as its own step). A missing exception costs a cancelled
// preview, never a lost step.
#include "engine/ui/AdjustmentInputGuard.h"

#include "engine/document/AdjustmentTools.h"
#include "engine/document/CImageDoc.h"
#include "engine/document/TextLayers.h"
#include "engine/ui/CDockChildWnd.h"
#include "engine/ui/CImageMapView.h"
#include "engine/ui/CImageObjectView.h"
#include "engine/ui/CMainFrame.h"
#include "engine/ui/CRulerView.h"

#include <QAbstractItemView>
#include <QAbstractScrollArea>
#include <QAction>
#include <QApplication>
#include <QDockWidget>
#include <QEvent>
#include <QFrame>
#include <QGroupBox>
#include <QLabel>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMenu>
#include <QMenuBar>
#include <QMouseEvent>
#include <QPushButton>
#include <QScrollBar>
#include <QSizeGrip>
#include <QSplitterHandle>
#include <QStatusBar>
#include <QTabBar>
#include <QToolBar>
#include <QToolButton>

#include <typeinfo>

namespace engine {

namespace {

constexpr char kEffectProperty[] = "inputEffect";
constexpr char kBackgroundProperty[] = "bareBackground";

bool belongsTo(const QWidget* widget, const QWidget* ancestor)
{
    for (const QWidget* w = widget; w; w = w->parentWidget())
        if (w == ancestor)
            return true;
    return false;
}

// A window stands for itself, save a popup (a combo's list) or a tool window (a picker's grid
// dropped down, a floating bar, the map list), which belongs to what opened it.
bool endsTheWayUp(const QWidget* w)
{
    if (!w->isWindow() || !w->parentWidget())
        return w->isWindow();
    const Qt::WindowType type = w->windowType();
    return type != Qt::Popup && type != Qt::Tool;
}

// The window that stands for the widget's own: a popup or tool window is followed to the one
// that opened it.
const QWidget* owningWindow(const QWidget* widget)
{
    const QWidget* w = widget;
    while (!endsTheWayUp(w))
        w = w->parentWidget();
    return w;
}

// The editing views and rulers settle the adjustment for their tool themselves, and menus and
// command buttons go through the command routing, which decides per command.
bool decidedElsewhere(const QWidget* receiver)
{
    for (const QWidget* w = receiver; w; w = w->parentWidget()) {
        if (qobject_cast<const CImageObjectView*>(w) || qobject_cast<const CImageMapView*>(w)
            || qobject_cast<const CRulerView*>(w) || qobject_cast<const QMenu*>(w) || qobject_cast<const QMenuBar*>(w))
            return true;
        if (endsTheWayUp(w))
            break;
    }
    if (auto* button = qobject_cast<const QToolButton*>(receiver))
        if (const QAction* action = button->defaultAction(); action && action->data().toUInt() != 0)
            return true;
    return false;
}

// Window chrome: moving, sizing, scrolling, docking and choosing among windows change no picture.
// A press on the rulers' splitter itself lands in the gap between its panes.
bool isChrome(const CMainFrame& frame, const QWidget* receiver)
{
    if (receiver == &frame || qobject_cast<const QScrollBar*>(receiver) || qobject_cast<const QSplitterHandle*>(receiver)
        || qobject_cast<const QSizeGrip*>(receiver) || qobject_cast<const QTabBar*>(receiver)
        || qobject_cast<const QStatusBar*>(receiver) || qobject_cast<const QDockWidget*>(receiver)
        || qobject_cast<const QMdiSubWindow*>(receiver) || qobject_cast<const QMdiArea*>(receiver)
        || qobject_cast<const QToolBar*>(receiver) || qobject_cast<const CRulerSplitterWnd*>(receiver))
        return true;
    // A dock's own float and close buttons, and the empty space of the picture area.
    const QWidget* parent = receiver->parentWidget();
    if (auto* dock = qobject_cast<const QDockWidget*>(parent); dock && dock->widget() != receiver)
        return true;
    if (auto* area = qobject_cast<const QMdiArea*>(parent); area && area->viewport() == receiver)
        return true;
    return false;
}

// A bar's or group's bare background, or a label: a press there lands on nothing that acts. Only
// the plain classes themselves: a class of the editor's own that draws and takes presses (a
// swatch grid, a ruler, a picker's face) shows Qt the same meta-object as a plain widget when it
// declares none, so it is told apart by its real type, and is background only when it says so.
bool isBareBackground(const QWidget* w)
{
    // A list's or scroll area's viewport is plain too, but the area takes its presses.
    if (qobject_cast<const QAbstractScrollArea*>(w->parentWidget()))
        return false;
    if (w->property(kBackgroundProperty).toBool())
        return true;
    if (auto* group = qobject_cast<const QGroupBox*>(w))
        return typeid(*w) == typeid(QGroupBox) && !group->isCheckable();
    const std::type_info& kind = typeid(*w);
    return kind == typeid(QWidget) || kind == typeid(QFrame) || kind == typeid(QLabel);
}

// The effect the nearest widget up the parents says; a push button inside a widget that stores
// options acts unless it says otherwise itself.
InputEffect effectOf(const QWidget* receiver)
{
    bool pushButtonOnTheWay = false;
    for (const QWidget* w = receiver; w; w = w->parentWidget()) {
        const QVariant said = w->property(kEffectProperty);
        if (said.isValid()) {
            const auto effect = static_cast<InputEffect>(said.toInt());
            if (pushButtonOnTheWay && effect == InputEffect::StoresOptions)
                return InputEffect::ChangesDocument;
            return effect;
        }
        if (qobject_cast<const QPushButton*>(w))
            pushButtonOnTheWay = true;
        if (endsTheWayUp(w))
            break;
    }
    return InputEffect::ChangesDocument;
}

// Whether a change of the text settings renders text into the picture of the active editing
// view, which is where the text panel applies it.
bool textSettingsRender(const CMainFrame& frame)
{
    const CDockChildWnd* child = frame.ActiveDocumentFrame();
    const auto* view = child ? qobject_cast<const CImageObjectView*>(child->activeView()) : nullptr;
    return view && TextSettingsRenderInto(view->GetDocument());
}

} // namespace

void MarkInputEffect(QWidget* widget, InputEffect effect)
{
    widget->setProperty(kEffectProperty, static_cast<int>(effect));
}

void MarkBareBackground(QWidget* widget)
{
    widget->setProperty(kBackgroundProperty, true);
}

InputEffect InputEffectOf(const QWidget* widget)
{
    return effectOf(widget);
}

bool InputLeavesTheAdjustment(const CMainFrame& frame, const QWidget* receiver)
{
    // A modal window was opened by something that left the adjustment in progress; what it
    // changes is answered by its OK, which ends the adjustment itself.
    if (owningWindow(receiver)->isModal() || decidedElsewhere(receiver) || isChrome(frame, receiver))
        return true;
    switch (effectOf(receiver)) {
    case InputEffect::ChangesNothing:
    case InputEffect::StoresOptions:
    case InputEffect::SettlesItself:
    case InputEffect::GivesCommand: return true;
    case InputEffect::ChangesTextLayer: return !textSettingsRender(frame);
    case InputEffect::ChangesDocument: break;
    }
    return false;
}

AdjustmentInputGuard::AdjustmentInputGuard(CMainFrame& frame)
    : QObject(&frame)
    , frame_(frame)
{
}

bool AdjustmentInputGuard::eventFilter(QObject* watched, QEvent* event)
{
    switch (event->type()) {
    case QEvent::MouseButtonPress:
    case QEvent::MouseButtonDblClick:
    case QEvent::Wheel:
        // Only where it lands first: the copies handed on to the parents are not spontaneous.
        if (!event->spontaneous())
            return false;
        break;
    case QEvent::KeyPress:
        break;
    default: return false;
    }
    auto* receiver = qobject_cast<QWidget*>(watched);
    if (!receiver || !belongsTo(receiver, &frame_))
        return false;
    // A greyed control does nothing with the press, the ending included.
    if (!receiver->isEnabled())
        return false;
    // A press where no row of a list lies chooses nothing, and what the list's menu offers there
    // is decided where it is chosen.
    if (event->type() != QEvent::KeyPress && isBareBackground(receiver))
        return false;
    if (event->type() != QEvent::KeyPress && event->type() != QEvent::Wheel)
        if (auto* list = qobject_cast<const QAbstractItemView*>(receiver->parentWidget());
            list && list->viewport() == receiver
            && !list->indexAt(static_cast<QMouseEvent*>(event)->position().toPoint()).isValid())
            return false;
    if (event->type() == QEvent::KeyPress) {
        // A key goes first to the focus widget (or, sent to a widget, to that one), then up its
        // parents; only its first receiver is judged.
        const QWidget* focus = QApplication::focusWidget();
        if (focus && receiver != focus && belongsTo(focus, receiver))
            return false;
    }
    if (!InputLeavesTheAdjustment(frame_, receiver))
        EndAdjustmentInProgress();
    return false;
}

} // namespace engine

// The editor's toolbars.
#include "engine/ui/CNGenericToolBar.h"

#include <QAction>
#include <QActionEvent>
#include <QEvent>
#include <QLayout>
#include <QPainter>
#include <QToolButton>

#include <algorithm>

namespace engine {

namespace {

struct Modes {
    bool showImages = false;
    bool showText = false;
    std::vector<CNGenericToolBar*> toolbars;
};

Modes& modes()
{
    static Modes shared;
    return shared;
}

constexpr int kGripperSpace = 10;
constexpr int kSeparatorWidth = 8;

int itemWidth(const ToolBarButton& b, QSize button)
{
    return b.separator() || b.width ? b.width : button.width();
}

} // namespace

int WrapToolBar(std::vector<ToolBarButton>& buttons, QSize button, int width)
{
    int rows = 1;
    int x = 0;
    const int count = static_cast<int>(buttons.size());
    for (auto& b : buttons)
        b.state &= ~ToolBarButton::kWrap;
    // Walks back from `from` to the previous wrap point for a place the row may end.
    auto findWrap = [&](int from, auto acceptable) {
        for (int j = from; j >= 0 && !buttons[j].wraps(); --j)
            if (acceptable(buttons[j]))
                return j;
        return -1;
    };
    for (int i = 0; i < count; ++i) {
        const ToolBarButton& b = buttons[i];
        if (b.hidden())
            continue;
        const int dx = itemWidth(b, button);
        if (x + dx <= width) {
            x += dx;
            continue;
        }
        // A plain separator is the best place to end a row; else any button but a control.
        int at = findWrap(i, [](const ToolBarButton& c) { return c.separator() && c.command == 0 && !c.hidden(); });
        if (at < 0)
            at = findWrap(
                i - 1, [](const ToolBarButton& c) { return !c.hidden() && !(c.separator() && c.command != 0); });
        if (at < 0) {
            x += dx; // nowhere to wrap: the button stays on the row
            continue;
        }
        buttons[at].state |= ToolBarButton::kWrap;
        ++rows;
        x = 0;
        i = at;
    }
    return rows;
}

QSize SizeOfWrappedButtons(const std::vector<ToolBarButton>& buttons, QSize button)
{
    const int row = button.height() + 2;
    int x = 0, y = 0, w = 0, h = 0;
    for (const ToolBarButton& b : buttons) {
        if (b.hidden())
            continue;
        if (b.separator() && b.wraps()) {
            const int share = b.width * 2 / 3;
            h = std::max(h, y + row + share) + 3;
            x = 0;
            y += row + share + 3;
            continue;
        }
        if (b.separator()) {
            w = std::max(w, x + b.width);
            x += b.width;
        } else {
            w = std::max(w, x + itemWidth(b, button));
            h = std::max(h, y + row);
            x += itemWidth(b, button);
        }
        if (b.wraps()) {
            x = 0;
            y += row;
        }
    }
    return QSize(w, h);
}

QSize FitToolBar(std::vector<ToolBarButton>& buttons, QSize button, int length, bool vertical)
{
    if (!vertical) {
        const int target = WrapToolBar(buttons, button, length);
        int best = length;
        if (WrapToolBar(buttons, button, 0) != target) {
            // The narrowest width that still gives the target number of rows.
            int low = 0, high = length;
            while (low < high) {
                const int middle = (low + high) / 2;
                if (WrapToolBar(buttons, button, middle) == target) {
                    high = middle;
                } else if (low == middle) {
                    break;
                } else {
                    low = middle;
                }
            }
            best = high;
        }
        WrapToolBar(buttons, button, best);
        const QSize size = SizeOfWrappedButtons(buttons, button);
        WrapToolBar(buttons, button, size.width());
        return SizeOfWrappedButtons(buttons, button);
    }
    WrapToolBar(buttons, button, 0);
    QSize narrow = SizeOfWrappedButtons(buttons, button);
    WrapToolBar(buttons, button, kBarUnbounded);
    QSize wide = SizeOfWrappedButtons(buttons, button);
    while (narrow.width() < wide.width()) {
        WrapToolBar(buttons, button, (narrow.width() + wide.width()) / 2);
        const QSize middle = SizeOfWrappedButtons(buttons, button);
        if (length < middle.height()) {
            if (middle == narrow) {
                WrapToolBar(buttons, button, wide.width());
                return wide;
            }
            narrow = middle;
        } else if (length > middle.height()) {
            wide = middle;
        } else {
            return middle;
        }
    }
    return SizeOfWrappedButtons(buttons, button);
}

QSize CalcToolBarLayout(
    std::vector<ToolBarButton>& buttons, QSize button, unsigned mode, int length, ToolBarLayoutState& state)
{
    QSize size;
    if (state.fixedSize) {
        size = SizeOfWrappedButtons(buttons, button);
    } else if (state.dynamic) {
        int width;
        bool vertical = false;
        if (mode & LM_MRUWIDTH)
            width = state.mruWidth;
        else if (mode & LM_HORZDOCK)
            width = kBarUnbounded;
        else if (mode & LM_VERTDOCK)
            width = 0;
        else if (length != kBarLengthFree) {
            vertical = mode & LM_LENGTHY;
            width = length + (vertical ? state.insideMargins.height() : state.insideMargins.width());
        } else if (state.floating)
            width = state.mruWidth;
        else
            width = mode & LM_HORZ ? kBarUnbounded : 0;
        size = FitToolBar(buttons, button, width, vertical);
        if (mode & LM_COMMIT && state.floating)
            state.mruWidth = size.width();
    } else {
        WrapToolBar(buttons, button, mode & LM_HORZ ? kBarUnbounded : 0);
        size = SizeOfWrappedButtons(buttons, button);
    }
    size += state.insideMargins;
    return size.expandedTo(state.minimum);
}

QSize CalcToolBarDynamicLayout(
    std::vector<ToolBarButton>& buttons, QSize button, int length, unsigned mode, ToolBarLayoutState& state)
{
    if (length == kBarLengthFree && !(mode & (LM_MRUWIDTH | LM_COMMIT)) && mode & (LM_HORZDOCK | LM_VERTDOCK))
        return CalcToolBarFixedLayout(buttons, button, mode & LM_STRETCH, mode & LM_HORZDOCK, state);
    return CalcToolBarLayout(buttons, button, mode, length, state);
}

QSize CalcToolBarFixedLayout(
    std::vector<ToolBarButton>& buttons, QSize button, bool stretch, bool horizontal, ToolBarLayoutState& state)
{
    QSize size = CalcToolBarLayout(
        buttons, button, (stretch ? LM_STRETCH : 0) | (horizontal ? LM_HORZ : 0), kBarLengthFree, state);
    if (state.dockedTopOrBottom)
        size.rwidth() += 2;
    else
        size.rheight() += 4;
    return size;
}

CNGenericToolBar::CNGenericToolBar(QWidget* parent)
    : QToolBar(parent)
{
    // Every toolbar hears the mode commands from its start.
    modes().toolbars.push_back(this);
    // The gripper is the handle: the bar can be dragged to another side or out to float.
    setMovable(true);
    setFloatable(true);
    // The buttons are wrapped and placed by the bar's own rules, not by Qt's single row with
    // its overflow arrow.
    if (layout())
        layout()->setEnabled(false);
    connect(this, &QToolBar::orientationChanged, this, [this] {
        ShiftClientArea();
        LayOutButtons();
    });
    connect(this, &QToolBar::topLevelChanged, this, [this] {
        ShiftClientArea();
        LayOutButtons();
    });
    connect(this, &QToolBar::toolButtonStyleChanged, this, [this] { RecalcButtonSize(); });
    connect(this, &QToolBar::iconSizeChanged, this, [this] { RecalcButtonSize(); });
    ShiftClientArea();
}

CNGenericToolBar::~CNGenericToolBar()
{
    auto& list = modes().toolbars;
    list.erase(std::remove(list.begin(), list.end(), this), list.end());
}

bool CNGenericToolBar::showImages()
{
    return modes().showImages;
}
bool CNGenericToolBar::showText()
{
    return modes().showText;
}
const std::vector<CNGenericToolBar*>& CNGenericToolBar::toolbars()
{
    return modes().toolbars;
}

void CNGenericToolBar::ResetModes()
{
    modes().showImages = modes().showText = false;
}

bool CNGenericToolBar::OnCommand(unsigned id)
{
    Modes& m = modes();
    bool images = m.showImages, text = m.showText;
    switch (id) {
    case ID_TOOLBAR_IMAGES:
        images = true, text = false;
        break;
    case ID_TOOLBAR_IMAGES_TEXT:
        images = text = true;
        break;
    case ID_TOOLBAR_TEXT:
        images = false, text = true;
        break;
    case ID_TOOLBAR_REFRESH:
        RefreshButtons();
        RecalcButtonSize();
        adjustSize();
        if (parentWidget())
            parentWidget()->updateGeometry();
        return true;
    default:
        return false;
    }
    if (images == m.showImages && text == m.showText)
        return true;
    m.showImages = images;
    m.showText = text;
    // A copy: a toolbar may go while the others refresh.
    const std::vector<CNGenericToolBar*> listed = m.toolbars;
    for (CNGenericToolBar* toolbar : listed)
        toolbar->OnCommand(ID_TOOLBAR_REFRESH);
    return true;
}

void CNGenericToolBar::RefreshButtons()
{
    ++refreshes_;
    const bool text = showText(), images = showImages() && m_bHasImages;
    int index = 0;
    for (QAction* action : actions()) {
        if (action->isSeparator()) {
            ++index;
            continue;
        }
        QString label;
        if (text && index < static_cast<int>(m_labelIndexes.size())) {
            const int at = m_labelIndexes[index];
            if (at >= 0 && at < labels.size())
                label = labels[at];
        }
        // The button's own text: an action without a label would fall back to its name.
        if (auto* button = qobject_cast<QToolButton*>(widgetForAction(action)))
            button->setText(label);
        ++index;
    }
    const bool rows = text || m_bAlwaysText;
    setIconSize(images ? QSize(16, 16) : QSize(0, 0));
    setToolButtonStyle(rows && images ? Qt::ToolButtonTextUnderIcon
            : rows                    ? Qt::ToolButtonTextOnly
                                      : Qt::ToolButtonIconOnly);
}

std::vector<ToolBarButton> CNGenericToolBar::LayoutButtons() const
{
    std::vector<ToolBarButton> buttons;
    for (QAction* action : actions()) {
        ToolBarButton b;
        b.command = action->data().toInt();
        if (action->isSeparator()) {
            b.style = ToolBarButton::kSeparator;
            b.width = kSeparatorWidth;
        } else {
            if (action->isCheckable())
                b.style = ToolBarButton::kCheck;
            // Labels differ in length: each button is as wide as its own label.
            if (QWidget* widget = widgetForAction(action))
                b.width = widget->sizeHint().width();
        }
        if (!action->isVisible())
            b.state |= ToolBarButton::kHidden;
        buttons.push_back(b);
    }
    return buttons;
}

void CNGenericToolBar::RecalcButtonSize()
{
    QSize size(0, 0);
    for (QAction* action : actions())
        if (QWidget* widget = action->isSeparator() ? nullptr : widgetForAction(action))
            size = size.expandedTo(widget->sizeHint());
    buttonSize_ = size.isEmpty() ? QSize(23, 22) : size;
    updateGeometry();
    LayOutButtons();
}

ToolBarLayoutState CNGenericToolBar::LayoutState() const
{
    ToolBarLayoutState state;
    state.floating = isFloating();
    state.dockedTopOrBottom = orientation() == Qt::Horizontal;
    state.mruWidth = mruWidth_;
    const QMargins margins = contentsMargins();
    state.insideMargins = QSize(margins.left() + margins.right(), margins.top() + margins.bottom());
    return state;
}

QSize CNGenericToolBar::sizeHint() const
{
    std::vector<ToolBarButton> buttons = LayoutButtons();
    ToolBarLayoutState state = LayoutState();
    if (state.floating)
        return CalcToolBarDynamicLayout(buttons, buttonSize_, kBarLengthFree, LM_MRUWIDTH, state);
    return CalcToolBarFixedLayout(buttons, buttonSize_, false, orientation() == Qt::Horizontal, state);
}

QSize CNGenericToolBar::minimumSizeHint() const
{
    // Docked, the frame may cut the row short rather than grow to hold it; floating, the bar
    // may be narrowed down to one button a row.
    if (!isFloating()) {
        const QSize whole = sizeHint();
        const QMargins margins = contentsMargins();
        return orientation() == Qt::Horizontal
            ? QSize(margins.left() + margins.right() + buttonSize_.width(), whole.height())
            : QSize(whole.width(), margins.top() + margins.bottom() + buttonSize_.height());
    }
    std::vector<ToolBarButton> buttons = LayoutButtons();
    ToolBarLayoutState state = LayoutState();
    return CalcToolBarDynamicLayout(buttons, buttonSize_, kBarLengthFree, LM_VERTDOCK | LM_COMMIT, state);
}

void CNGenericToolBar::LayOutButtons()
{
    if (placing_)
        return;
    placing_ = true;
    std::vector<ToolBarButton> buttons = LayoutButtons();
    ToolBarLayoutState state = LayoutState();
    if (isFloating()) {
        // Fitted to the width it was given; the height follows the rows.
        const QSize fitted = CalcToolBarDynamicLayout(buttons, buttonSize_, width(), LM_HORZ | LM_COMMIT, state);
        mruWidth_ = state.mruWidth;
        PlaceButtons(buttons);
        if (fitted != size())
            resize(fitted);
    } else {
        CalcToolBarFixedLayout(buttons, buttonSize_, false, orientation() == Qt::Horizontal, state);
        PlaceButtons(buttons);
    }
    placing_ = false;
}

void CNGenericToolBar::PlaceButtons(const std::vector<ToolBarButton>& buttons)
{
    const QList<QAction*> items = actions();
    const QMargins margins = contentsMargins();
    const int row = buttonSize_.height() + 2;
    int x = 0, y = 0;
    for (int i = 0; i < int(buttons.size()) && i < items.size(); ++i) {
        const ToolBarButton& b = buttons[size_t(i)];
        QWidget* widget = widgetForAction(items[i]);
        if (!widget)
            continue;
        if (b.hidden()) {
            widget->hide();
            continue;
        }
        if (b.separator() && b.wraps()) {
            // The gap between the rows stands for the separator.
            widget->hide();
            x = 0;
            y += row + b.width * 2 / 3 + 3;
            continue;
        }
        const int w = itemWidth(b, buttonSize_);
        widget->setGeometry(margins.left() + x, margins.top() + y + 1, w, buttonSize_.height());
        widget->show();
        x += w;
        if (b.wraps()) {
            x = 0;
            y += row;
        }
    }
}

void CNGenericToolBar::actionEvent(QActionEvent* event)
{
    QToolBar::actionEvent(event);
    RecalcButtonSize();
}

void CNGenericToolBar::resizeEvent(QResizeEvent* event)
{
    QToolBar::resizeEvent(event);
    LayOutButtons();
}

void CNGenericToolBar::ShiftClientArea()
{
    if (isFloating()) {
        setContentsMargins(0, 0, 0, 0);
        return;
    }
    // Room for the gripper, and the client area moved in from the border.
    if (orientation() == Qt::Horizontal)
        setContentsMargins(2 + kGripperSpace, 2, 0, 0);
    else
        setContentsMargins(0, 4 + kGripperSpace, 0, 0);
}

bool CNGenericToolBar::event(QEvent* event)
{
    if (event->type() == QEvent::LayoutRequest || event->type() == QEvent::ParentChange)
        ShiftClientArea();
    return QToolBar::event(event);
}

void CNGenericToolBar::paintEvent(QPaintEvent* event)
{
    QToolBar::paintEvent(event);
    QPainter dc(this);
    const QPalette& colours = palette();
    const QColor light = colours.color(QPalette::Light), shadow = colours.color(QPalette::Dark);
    QRect r = rect().adjusted(0, 0, -1, -1);
    dc.setPen(light);
    dc.drawLine(r.topLeft(), r.topRight());
    dc.drawLine(r.topLeft(), r.bottomLeft());
    dc.setPen(shadow);
    dc.drawLine(r.bottomLeft(), r.bottomRight());
    dc.drawLine(r.topRight(), r.bottomRight());
    if (isFloating())
        return;
    // Two raised bars, three pixels thick and four apart.
    const QRect inner = rect().adjusted(1, 1, -1, -1);
    for (int bar = 0; bar < 2; ++bar) {
        const QRect b = orientation() == Qt::Horizontal
            ? QRect(inner.left() + 1 + bar * 4, inner.top() + 2, 3, inner.height() - 4)
            : QRect(inner.left() + 2, inner.top() + 1 + bar * 4, inner.width() - 4, 3);
        dc.setPen(light);
        dc.drawLine(b.topLeft(), b.topRight());
        dc.drawLine(b.topLeft(), b.bottomLeft());
        dc.setPen(shadow);
        dc.drawLine(b.bottomLeft(), b.bottomRight());
        dc.drawLine(b.topRight(), b.bottomRight());
    }
}

} // namespace engine

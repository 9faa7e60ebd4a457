// The MDI tab strip.
#include "engine/ui/CMDITabCtrl.h"

#include "engine/res/resource.h"

#include <QContextMenuEvent>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMenu>

namespace engine {

CMDITabCtrl::CMDITabCtrl(QWidget* parent)
    : QTabBar(parent)
{
    setObjectName(QString::number(res::ID_MDI_TAB_CONTROL));
    setFocusPolicy(Qt::NoFocus);
    connect(this, &QTabBar::currentChanged, this, [this](int index) { BringFrameToTop(index); });
}

bool CMDITabCtrl::Create(QWidget* frame, unsigned flags)
{
    if (!frame)
        return false;
    atTop_ = (flags & kAtTop) != 0;
    minimumTabs_ = (flags & kMinimumTwo) ? 2 : 1;
    setParent(frame);
    setShape(atTop_ ? QTabBar::RoundedNorth : QTabBar::RoundedSouth);
    setGeometry(QRect());
    mdiClient_ = frame->findChild<QMdiArea*>();
    if (mdiClient_)
        mdiClient_->stackUnder(this);
    images_ = (flags & kImages) != 0;
    if (images_)
        setIconSize(QSize(16, 16));
    return true;
}

void CMDITabCtrl::LayoutInto(QRect& free)
{
    if (count() < minimumTabs_) {
        hide();
        return;
    }
    const int height = images_ ? 29 : 28;
    const int taken = images_ ? 27 : 26;
    int y;
    if (atTop_) {
        y = free.top();
        free.setTop(free.top() + taken);
    } else {
        // QRect's bottom is the last row inside; the strip starts 2 rows above the new end.
        free.setBottom(free.bottom() - taken);
        y = free.bottom() + 1 - 2;
    }
    setGeometry(free.left(), y, free.width(), height);
    show();
}

QMdiSubWindow* CMDITabCtrl::FrameOfTab(int index) const
{
    if (index < 0 || index >= count() || !mdiClient_)
        return nullptr;
    // The address is only compared, never followed, until it is known to be a live frame.
    auto address = tabData(index).value<quintptr>();
    const auto frames = mdiClient_->subWindowList();
    for (QMdiSubWindow* frame : frames) {
        if (reinterpret_cast<quintptr>(frame) == address)
            return frame;
    }
    return nullptr;
}

void CMDITabCtrl::BringFrameToTop(int index)
{
    QMdiSubWindow* frame = FrameOfTab(index);
    if (!frame)
        return;
    frame->raise();
    if (mdiClient_)
        mdiClient_->setActiveSubWindow(frame);
}

void CMDITabCtrl::mouseDoubleClickEvent(QMouseEvent* event)
{
    if (QMdiSubWindow* frame = FrameOfTab(currentIndex()))
        frame->showMaximized();
    QTabBar::mouseDoubleClickEvent(event);
}

void CMDITabCtrl::contextMenuEvent(QContextMenuEvent* event)
{
    int index = tabAt(event->pos());
    if (index < 0)
        return;
    setCurrentIndex(index);
    BringFrameToTop(index);
    // No frame offers a menu of its own, so the frame's system menu is shown.
    QMdiSubWindow* frame = FrameOfTab(index);
    if (frame && frame->systemMenu())
        frame->systemMenu()->exec(event->globalPos());
}

} // namespace engine

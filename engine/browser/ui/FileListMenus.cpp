// The file list's own menu where no item is, and the menu key.
#include "engine/browser/ui/CFileListView.h"

#include "engine/core/Services.h"
#include "engine/res/resource.h"

#include <QContextMenuEvent>
#include <QKeyEvent>
#include <QMenu>

#include <array>

namespace engine {

namespace {

using namespace panecmd;

constexpr unsigned kSeparator = 0;
constexpr unsigned kSubmenu = 1;
constexpr unsigned kSubmenuEnd = 2;

struct BackgroundMenuLine {
    const char* text;
    unsigned id;
};

// Menu 10164: the list's views, its styles, the order, the thumbnails' size and the commands
// that need no item under the pointer.
constexpr BackgroundMenuLine kBackgroundMenu[] = {
    { "Large Ico&ns", res::ID_VIEW_LARGE_ICONS },
    { "S&mall Icons", res::ID_VIEW_SMALL_ICONS },
    { "Lis&t", res::ID_VIEW_LIST },
    { "&Details", res::ID_VIEW_DETAILS },
    { "T&humbnails", 43844 },
    { "", kSeparator },
    { "Show &Grid", 32778 },
    { "Full &Row Selection", 43845 },
    { "", kSeparator },
    { "Arrange &Icons", kSubmenu },
    { "by &Name", res::ID_SORT_BY_NAME },
    { "by Si&ze", res::ID_SORT_BY_SIZE },
    { "by &Type", res::ID_SORT_BY_TYPE },
    { "by &Date", res::ID_SORT_BY_DATE },
    { "", kSeparator },
    { "&Reverse", res::ID_SORT_REVERSE },
    { "", kSubmenuEnd },
    { "Thumbnail &Size", kSubmenu },
    { "&64  x  64", 43840 },
    { "&100 x 100", 43841 },
    { "1&30 x 130", 43842 },
    { "1&80 x 130", 43843 },
    { "", kSubmenuEnd },
    { "", kSeparator },
    { "Select &All", 57642 },
    { "&Invert Selection", res::ID_EDIT_INVERT_SELECTION },
    { "", kSeparator },
    { "&Paste", res::ID_EDIT_PASTE },
    { "&Refresh", 40998 },
    { "", kSeparator },
    { "P&roperties", ID_PROPERTIES },
    { "", kSeparator },
    { "&Print File List", res::ID_PRINT_FILE_LIST },
    { "P&rint File List Preview", res::ID_PRINT_FILE_LIST_PREVIEW },
};

} // namespace

std::array<CCmdTarget*, 2> ListMenuChain(CCmdTarget* view)
{
    // The main window owns the menu; the view answers its own commands before it.
    CCmdTarget* frame = dynamic_cast<CCmdTarget*>(EngineMainWindow());
    return { view, frame == view ? nullptr : frame };
}

void ShowListBackgroundMenu(QWidget* parent, CCmdTarget* view, const QPoint& screen)
{
    const std::array<CCmdTarget*, 2> chain = ListMenuChain(view);
    QMenu menu(parent);
    QMenu* into = &menu;
    for (const BackgroundMenuLine& line : kBackgroundMenu) {
        if (line.id == kSeparator) {
            into->addSeparator();
        } else if (line.id == kSubmenu) {
            into = menu.addMenu(QString::fromUtf8(line.text));
        } else if (line.id == kSubmenuEnd) {
            // A submenu with nothing to offer is greyed as a whole.
            bool any = false;
            for (QAction* action : into->actions())
                any = any || (!action->isSeparator() && action->isEnabled());
            into->menuAction()->setEnabled(any);
            into = &menu;
        } else {
            QAction* action = into->addAction(QString::fromUtf8(line.text));
            action->setData(line.id);
            CCmdUI ui;
            RouteUpdate(chain, line.id, ui);
            action->setEnabled(ui.enabled);
            action->setCheckable(ui.checked);
            action->setChecked(ui.checked);
        }
    }
    QAction* chosen = TrackMenu(menu, screen);
    if (chosen && chosen->data().isValid())
        RouteCommand(ListMenuChain(view), chosen->data().toUInt());
}

void CFileListView::ShowBackgroundMenu(const QPoint& screen)
{
    ShowListBackgroundMenu(this, this, screen);
}

void CFileListView::ShowKeyboardMenu()
{
    const std::vector<int> rows = SelectedRows();
    if (!rows.empty())
        ShowItemMenu(rows.front(), nullptr, kMenuShow);
    else
        ShowBackgroundMenu(viewport()->mapToGlobal(QPoint(5, 5)));
}

bool CFileListView::IsMenuKey(const QKeyEvent* event)
{
    const Qt::KeyboardModifiers keys = event->modifiers() & ~Qt::KeypadModifier;
    return (event->key() == Qt::Key_F10 && keys == Qt::ShiftModifier) || (event->key() == Qt::Key_Menu && !keys);
}

bool CFileListView::event(QEvent* event)
{
    // The menu key is the list's while it has the focus, before any shortcut of the window.
    if (event->type() == QEvent::ShortcutOverride && IsMenuKey(static_cast<QKeyEvent*>(event))
        && state() != QAbstractItemView::EditingState) {
        event->accept();
        return true;
    }
    if (state() != QAbstractItemView::EditingState && TakeMovingKey(event))
        return true;
    return CBaseListView::event(event);
}

void CFileListView::contextMenuEvent(QContextMenuEvent* event)
{
    if (event->reason() == QContextMenuEvent::Keyboard) {
        ShowKeyboardMenu();
        return;
    }
    const QPoint screen = event->globalPos();
    const QModelIndex index = indexAt(viewport()->mapFromGlobal(screen));
    if (!index.isValid()) {
        ShowBackgroundMenu(screen);
        return;
    }
    if (!selectionModel()->isSelected(index))
        SelectListItem(index.row());
    ShowItemMenu(index.row(), &screen, kMenuShow);
}

} // namespace engine

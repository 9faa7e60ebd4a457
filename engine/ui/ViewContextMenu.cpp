// The editing view's context menu: the Edit items, then the "Select" and "Zoom" popups, each
// item with its status tip from the string table; and the commands the view takes from it.
#include "engine/core/Utilities.h"
#include "engine/document/CImageDoc.h"
#include "engine/res/resource.h"
#include "engine/ui/CImageObjectView.h"
#include "engine/ui/FrameCommands.h"

#include <QAction>
#include <QMenu>

namespace engine {

namespace {

// Builds the view's context menu from constant item tables. AddItems turns a table into actions
// that carry their command id as data and send it to OnViewCommand when triggered.
// BuildContextMenu nests the popups, marks the current zoom level, and then uses the stored ids to
// enable or grey the items through IsViewCommandEnabled. ZoomMenuText reads the same zoom table,
// so its wording matches the popup's.
struct MenuItem {
    unsigned id; // 0: a separator
    // UTF-8 text in Qt's menu form: & marks the mnemonic, and what follows the tab appears in the
    // shortcut column. Null for a separator.
    const char* text;
};

// The Edit items of the editor's Edit popup; the last three sit in "Tra&nsform".
constexpr MenuItem kEditItems[] = {
    { 57643, "&Undo\tCtrl+Z" },
    { 57644, "&Redo\tCtrl+Y" },
    { 8727, "Pur&ge Undo" },
    { 0, nullptr },
    { 43053, "F&ill..." },
};
constexpr MenuItem kTransformItems[] = {
    { 33002, "&Flip" },
    { 33001, "&Mirror" },
    { 43677, "Rotate &90 CW" },
};

constexpr MenuItem kSelectItems[] = {
    { 43777, "&All\tCtrl+A" },
    { 43740, "&Deselect\tCtrl+D" },
    { 43825, "&Inverse\tCtrl+I" },
    { 43052, "By &Color..." },
};
constexpr MenuItem kModifyItems[] = {
    { 43049, "&Feather..." },
    { 43050, "&Shrink..." },
    { 43051, "&Grow..." },
    { 8654, "&Border..." },
    { 8655, "S&harpen" },
};
// Kept apart from kSelectItems so that the Modify popup can be added between the two runs.
constexpr MenuItem kSelectItemsAfterModify[] = {
    { 8657, "&Float\tCtrl+F" },
    { 8731, "To Path (&Bezier)\tCtrl+B" },
    { 8656, "To C&hannel\tCtrl+H" },
};
constexpr MenuItem kPathItems[] = {
    { 8764, "Sho&w Path\tCtrl+W" },
    { 8732, "Sa&ve Path..." },
    { 8733, "&Load Path..." },
    { 10866, "Pa&th Stroke" },
};

// The zoom popup.
constexpr MenuItem kZoomItems[] = {
    { res::ID_VIEW_ZOOM_IN, "Zoom &In\tCtrl++" },
    { res::ID_VIEW_ZOOM_OUT, "Zoom &Out\tCtrl+-" },
    { 0, nullptr },
    { res::ID_VIEW_ACTUAL_PIXEL, "Actual &Pixel" },
    { res::ID_VIEW_FIT_TO_WINDOW, "&Fit to Window\tCtrl+Shift+W" },
    { res::ID_VIEW_LARGE_SIZE, "Lar&ge Size" },
    { 0, nullptr },
    { 42805, "&200%" },
    { 42806, "&300%" },
    { 42807, "&400%" },
    { 42811, "&800%" },
    { 42819, "1&600%" },
    { 0, nullptr },
    { 42886, "&50%" },
    { 42888, "25&%" },
    { 42892, "12&.5%" },
};

// The array length is deduced from the table, so a table can grow without a count to keep in step.
template <std::size_t N>
void AddItems(CImageObjectView& view, QMenu* menu, const MenuItem (&items)[N])
{
    for (const MenuItem& item : items) {
        if (item.id == 0) {
            menu->addSeparator();
            continue;
        }
        QAction* action = menu->addAction(QString::fromUtf8(item.text));
        // BuildContextMenu finds the command again through this data. Separators and popup titles
        // get none, which reads back as 0.
        action->setData(item.id);
        action->setObjectName(QString::number(item.id));
        action->setStatusTip(StatusTip(item.id));
        // The lambda runs long after the loop has ended, so it takes its own copy of the id. The
        // view is also the connection's context object, so Qt drops the connection when the view
        // is destroyed.
        const unsigned id = item.id;
        QObject::connect(action, &QAction::triggered, &view, [&view, id] { view.OnViewCommand(id); });
    }
}

} // namespace

QString CImageObjectView::ZoomMenuText(unsigned id)
{
    // The result keeps the & and the tab with its shortcut. An unknown id gives a null string, and
    // so does 0, which matches a separator without text.
    for (const MenuItem& item : kZoomItems)
        if (item.id == id)
            return QString::fromUtf8(item.text);
    return {};
}

std::unique_ptr<QMenu> CImageObjectView::BuildContextMenu()
{
    // The caller owns the menu, yet the view is its Qt parent too, so the menu has to be released
    // before the view is destroyed.
    auto menu = std::make_unique<QMenu>(this);
    AddItems(*this, menu.get(), kEditItems);
    AddItems(*this, menu->addMenu(QStringLiteral("Tra&nsform")), kTransformItems);
    menu->addSeparator();

    QMenu* select = menu->addMenu(QString::fromStdString(LoadResCString(res::IDS_MENU_SELECT)));
    AddItems(*this, select, kSelectItems);
    AddItems(*this, select->addMenu(QStringLiteral("&Modify")), kModifyItems);
    AddItems(*this, select, kSelectItemsAfterModify);
    AddItems(*this, select->addMenu(QStringLiteral("&Path")), kPathItems);

    QMenu* zoom = menu->addMenu(QString::fromStdString(LoadResCString(res::IDS_MENU_ZOOM)));
    AddItems(*this, zoom, kZoomItems);
    for (QAction* action : zoom->actions()) {
        const unsigned id = action->data().toUInt();
        if (id == 0)
            continue;
        // Only items that name a zoom state can carry a check mark. Zoom In, Zoom Out and Fit to
        // Window stay plain.
        const bool checkable = id == res::ID_VIEW_ACTUAL_PIXEL || id == res::ID_VIEW_LARGE_SIZE
            || (id >= res::ID_VIEW_MAGNIFY_FIRST && id <= res::ID_VIEW_MAGNIFY_LAST)
            || (id >= res::ID_VIEW_REDUCE_FIRST && id <= res::ID_VIEW_REDUCE_LAST);
        action->setCheckable(checkable);
        action->setChecked(checkable && IsZoomCommandChecked(id));
    }

    // An item shows enabled only when the view takes its command and the command can run now,
    // as a menu item without a handler is greyed.
    std::vector<QMenu*> menus { menu.get() };
    // Walks the nested popups with a work list instead of recursion. Popup titles are not enabled
    // or disabled themselves, only the items inside them. The states are those of this moment, so
    // a menu kept for later would show old ones.
    while (!menus.empty()) {
        QMenu* each = menus.back();
        menus.pop_back();
        for (QAction* action : each->actions()) {
            if (action->menu())
                menus.push_back(action->menu());
            else if (const unsigned id = action->data().toUInt(); id != 0)
                action->setEnabled(IsViewCommandEnabled(id));
        }
    }
    return menu;
}

} // namespace engine

// The roads by which a person sends the frame's commands, found from the frame itself: each item of
// the menu bar, the toolbar buttons and the keys whose command no menu item sends, and the items of
// the menus that open on the picture and on the browser's file list. Walks that must reach every
// command take them from here rather than from a list.
#pragma once

#include "engine/browser/ui/BrowserShellCommands.h"
#include "engine/browser/ui/CBrowserBars.h"
#include "engine/browser/ui/CFileListView.h"
#include "engine/browser/ui/CThumbnailView.h"
#include "engine/core/EngineSettings.h"
#include "engine/ui/CImageObjectView.h"
#include "engine/ui/CMainFrame.h"
#include "tests/engine/ui/focused_document.h"
#include "tests/support/keyboard.h"

#include <QAbstractScrollArea>
#include <QApplication>
#include <QContextMenuEvent>
#include <QMenu>
#include <QMenuBar>
#include <QShortcut>
#include <QStringList>
#include <QTest>
#include <QToolBar>

#include <cstdio>
#include <functional>
#include <set>
#include <string>
#include <utility>
#include <vector>

namespace enginetest {

// One way a person sends a command: a menu item, a toolbar button, a key, an item of a menu that
// opens on the picture or the browser's list.
struct CommandRoad {
    std::string name;
    unsigned command = 0;
    std::function<void()> send;
};

// The commands that end the program or the frame rather than change a picture: the session's end
// is not a command of the picture's.
inline bool EndsTheProgram(unsigned id)
{
    return id == 41028 /* Exit */ || id == 57665 /* Close (the frame) */;
}

// The menu bar's items with their texts down to them, each top menu apart.
inline std::vector<std::vector<std::pair<QStringList, unsigned>>> MenuBarItems(engine::CMainFrame& frame)
{
    std::vector<std::vector<std::pair<QStringList, unsigned>>> tops;
    std::function<void(QMenu*, QStringList)> walk = [&](QMenu* menu, QStringList path) {
        for (QAction* action : menu->actions()) {
            if (QMenu* sub = action->menu())
                walk(sub, path + QStringList { action->text() });
            else if (const unsigned id = action->data().toUInt(); id != 0 && !action->isSeparator())
                tops.back().push_back({ path + QStringList { action->text() }, id });
        }
    };
    for (QAction* top : frame.menuBar()->actions())
        if (QMenu* menu = top->menu()) {
            tops.emplace_back();
            walk(menu, { top->text() });
        }
    return tops;
}

// The items of the menu bar's top menu at that index, each chosen down its texts.
inline std::vector<CommandRoad> MenuRoads(engine::CMainFrame& frame, std::size_t top)
{
    std::vector<CommandRoad> found;
    const auto tops = MenuBarItems(frame);
    if (top < tops.size())
        for (const auto& [path, id] : tops[top])
            found.push_back({ "menu " + path.join(" > ").toStdString(), id,
                [frame = &frame, path = path] { ChooseFromMenuBar(frame, path); } });
    return found;
}

inline std::set<unsigned> CommandsOnMenus(engine::CMainFrame& frame)
{
    std::set<unsigned> ids;
    for (const auto& top : MenuBarItems(frame))
        for (const auto& item : top)
            ids.insert(item.second);
    return ids;
}

// The buttons of the shown toolbars whose command no menu item sends, each clicked.
inline std::vector<CommandRoad> ButtonRoads(engine::CMainFrame& frame)
{
    std::vector<CommandRoad> found;
    const std::set<unsigned> onMenus = CommandsOnMenus(frame);
    std::set<unsigned> seen;
    for (QToolBar* bar : frame.findChildren<QToolBar*>())
        for (QAction* action : bar->actions())
            if (const unsigned id = action->data().toUInt();
                id != 0 && !onMenus.count(id) && bar->isVisible() && seen.insert(id).second)
                found.push_back({ "button " + action->text().toStdString(), id, [frame = &frame, id] {
                                     for (QToolBar* each : frame->findChildren<QToolBar*>())
                                         if (each->isVisible() && ClickBarButton(each, id))
                                             return;
                                 } });
    return found;
}

// The keys whose command neither a menu item nor a toolbar button sends, each pressed where the
// keyboard is.
inline std::vector<CommandRoad> KeyRoads(engine::CMainFrame& frame)
{
    std::vector<CommandRoad> found;
    std::set<unsigned> elsewhere = CommandsOnMenus(frame);
    for (QToolBar* bar : frame.findChildren<QToolBar*>())
        for (QAction* action : bar->actions())
            elsewhere.insert(action->data().toUInt());
    std::set<unsigned> seen;
    for (QShortcut* key : frame.findChildren<QShortcut*>())
        if (const unsigned id = key->property("command").toUInt();
            id != 0 && key->isEnabled() && !elsewhere.count(id) && seen.insert(id).second) {
            const QKeyCombination combination = key->key()[0];
            found.push_back({ "key " + key->key().toString().toStdString(), id,
                [combination] { testkeys::Click(combination.key(), combination.keyboardModifiers()); } });
        }
    return found;
}

// What a walk does inside the menu a road opens, before the road's item is chosen: the menu's
// loop is one of the nested loops another road may run in.
inline std::function<void()>& WhileRoadMenuIsOpen()
{
    static std::function<void()> hook;
    return hook;
}

// The items of a menu and its submenus, each sent by choosing it from the menu opened anew.
inline void MenuItemRoads(
    QMenu& menu, const std::string& path, std::vector<CommandRoad>& found, const std::function<void(unsigned)>& choose)
{
    for (QAction* action : menu.actions()) {
        if (QMenu* sub = action->menu())
            MenuItemRoads(*sub, path + action->text().toStdString() + " > ", found, choose);
        else if (const unsigned id = action->data().toUInt(); id != 0)
            found.push_back({ path + action->text().toStdString(), id, [choose, id] { choose(id); } });
    }
}

// A right click on the picture, its menu's item chosen (a greyed one cannot be).
inline void ChoosePictureMenuItem(engine::CImageObjectView& view, unsigned id)
{
    engine::CImageObjectView::ContextMenuRunner() = [id](QMenu& menu, QPoint) {
        if (WhileRoadMenuIsOpen())
            WhileRoadMenuIsOpen()();
        for (QAction* action : menu.findChildren<QAction*>(QString::number(id)))
            if (action->isEnabled()) {
                action->trigger();
                return;
            }
    };
    const QPoint at = view.CanvasToClient(12, 9);
    QTest::mousePress(&view, Qt::RightButton, {}, at);
    QTest::mouseRelease(&view, Qt::RightButton, {}, at);
    QContextMenuEvent event(QContextMenuEvent::Mouse, at, view.mapToGlobal(at));
    QApplication::sendEvent(&view, &event);
    QApplication::processEvents();
    engine::CImageObjectView::ContextMenuRunner() = [](QMenu&, QPoint) {};
}

// The items of the picture's menu, each chosen by a right click on the view the function gives
// when the road is sent.
inline std::vector<CommandRoad> PictureMenuRoads(
    engine::CImageObjectView& view, const std::function<engine::CImageObjectView*()>& viewNow)
{
    std::vector<CommandRoad> found;
    MenuItemRoads(*view.BuildContextMenu(), "picture menu ", found, [viewNow](unsigned id) {
        if (engine::CImageObjectView* now = viewNow())
            ChoosePictureMenuItem(*now, id);
    });
    return found;
}

// The file browser shown on the folder, from the View menu's command, unless it is shown already.
inline void ShowBrowser(engine::CMainFrame& frame, const QString& folder)
{
    if (auto* bar = frame.findChild<engine::CPeltoListView*>(); bar && bar->isVisible())
        return;
    std::snprintf(engine::GetEngineSettings().browserFolder, sizeof engine::GetEngineSettings().browserFolder, "%s",
        folder.toUtf8().constData());
    frame.RouteCommand(43385); // View › File Browser
    QApplication::processEvents();
}

// The browser's list shown now, the file list or the thumbnails.
inline QWidget* BrowserList(engine::CMainFrame& frame)
{
    auto* bar = frame.findChild<engine::CPeltoListView*>();
    if (!bar)
        return nullptr;
    if (bar->thumbnailView() && bar->thumbnailView()->isVisible())
        return bar->thumbnailView();
    return bar->fileList();
}

// A right click where no file is: the list's own menu.
inline void OpenListMenu(QWidget* list)
{
    auto* area = qobject_cast<QAbstractScrollArea*>(list);
    QWidget* at = area ? area->viewport() : list;
    const QPoint corner(at->width() - 3, at->height() - 3);
    QContextMenuEvent event(QContextMenuEvent::Mouse, corner, at->mapToGlobal(corner));
    QApplication::sendEvent(at, &event);
    QApplication::processEvents();
}

// The browser list's menu opened where no file is, its item chosen (a greyed one cannot be).
inline void ChooseBrowserMenuItem(QWidget* list, unsigned id)
{
    engine::SetMenuTracker([id](QMenu& menu, const QPoint&) -> QAction* {
        if (WhileRoadMenuIsOpen())
            WhileRoadMenuIsOpen()();
        for (QAction* action : menu.findChildren<QAction*>())
            if (action->data().toUInt() == id && !action->menu())
                return action->isEnabled() ? action : nullptr;
        return nullptr;
    });
    if (list)
        OpenListMenu(list);
    engine::SetMenuTracker([](QMenu&, const QPoint&) -> QAction* { return nullptr; });
}

// The items of the browser list's menu, each chosen from the menu opened on the list the function
// gives when the road is sent.
inline std::vector<CommandRoad> BrowserMenuRoads(QWidget* list, const std::function<QWidget*()>& listNow)
{
    std::vector<CommandRoad> found;
    engine::SetMenuTracker([&found, listNow](QMenu& menu, const QPoint&) -> QAction* {
        MenuItemRoads(menu, "browser menu ", found, [listNow](unsigned id) { ChooseBrowserMenuItem(listNow(), id); });
        return nullptr;
    });
    if (list)
        OpenListMenu(list);
    engine::SetMenuTracker([](QMenu&, const QPoint&) -> QAction* { return nullptr; });
    return found;
}

} // namespace enginetest

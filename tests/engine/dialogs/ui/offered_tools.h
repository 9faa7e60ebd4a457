// The tools the editor's frame offers a person: every command of its menus and toolbars that the
// picture's view takes as a tool command and enables; on request also the variants in the menus
// of the tool buttons' arrows (the lassos, the transform, blur and dodge tools, the shapes).
#pragma once

#include "engine/ui/CImageObjectView.h"
#include "engine/ui/CMainFrame.h"

#include <QAction>
#include <QApplication>
#include <QMenu>
#include <QMenuBar>
#include <QToolBar>
#include <QToolButton>
#include <QTest>

#include <functional>
#include <set>
#include <vector>

namespace enginetest {

// The arrow menu of a toolbar button filled as it is when its arrow is pressed.
inline QMenu* FilledArrowMenu(QToolBar* toolbar, QAction* action)
{
    auto* button = qobject_cast<QToolButton*>(toolbar->widgetForAction(action));
    QMenu* menu = button ? button->menu() : nullptr;
    if (menu)
        emit menu->aboutToShow();
    return menu;
}

inline std::vector<unsigned> OfferedTools(
    engine::CMainFrame& frame, const engine::CImageObjectView& view, bool withArrowMenus = false)
{
    std::set<unsigned> ids, variants;
    std::function<void(QMenu*, std::set<unsigned>&)> walk = [&](QMenu* menu, std::set<unsigned>& into) {
        for (QAction* action : menu->actions())
            if (QMenu* sub = action->menu())
                walk(sub, into);
            else if (const unsigned id = action->data().toUInt(); id != 0)
                into.insert(id);
    };
    for (QAction* top : frame.menuBar()->actions())
        if (QMenu* menu = top->menu())
            walk(menu, ids);
    for (QToolBar* toolbar : frame.findChildren<QToolBar*>())
        for (QAction* action : toolbar->actions()) {
            if (const unsigned id = action->data().toUInt(); id != 0)
                ids.insert(id);
            if (QMenu* arrow = withArrowMenus ? FilledArrowMenu(toolbar, action) : nullptr)
                walk(arrow, variants);
        }
    std::vector<unsigned> found;
    for (unsigned id : ids) {
        bool checked = false, enabled = false;
        if (view.OnUpdateToolCommand(id, &checked, &enabled) && enabled)
            found.push_back(id);
    }
    // The arrow menus' kinds of a tool (the lassos, blur and dodge) are the view's paint commands.
    for (unsigned id : variants) {
        bool checked = false, enabled = false;
        if (!ids.count(id)
            && ((view.OnUpdateToolCommand(id, &checked, &enabled) || view.OnUpdatePaintCommand(id, &checked, &enabled))
                && enabled))
            found.push_back(id);
    }
    return found;
}

// The tool chosen from the arrow menu of the toolbar button that offers it, as a person picks
// it there; false when no button offers it.
inline bool ChooseFromArrowMenu(engine::CMainFrame& frame, unsigned id)
{
    for (QToolBar* toolbar : frame.findChildren<QToolBar*>())
        for (QAction* action : toolbar->actions()) {
            QMenu* arrow = toolbar->isVisible() ? FilledArrowMenu(toolbar, action) : nullptr;
            for (QAction* item : arrow ? arrow->actions() : QList<QAction*>())
                if (item->data().toUInt() == id && item->isEnabled()) {
                    QWidget* button = toolbar->widgetForAction(action);
                    arrow->popup(button->mapToGlobal(QPoint(0, button->height())));
                    QTest::mouseClick(arrow, Qt::LeftButton, {}, arrow->actionGeometry(item).center());
                    QApplication::processEvents();
                    return true;
                }
        }
    return false;
}

} // namespace enginetest

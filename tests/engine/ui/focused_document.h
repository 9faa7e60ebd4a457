// A document shown in the engine's main frame with its view focused, as the user works on it.
#pragma once

#include "engine/core/EngineSettings.h"
#include "engine/document/CEngineApp.h"
#include "engine/document/CImageDoc.h"
#include "engine/ui/CDockChildWnd.h"
#include "engine/ui/CImageObjectView.h"
#include "engine/ui/CMainFrame.h"
#include "engine/ui/EngineWindows.h"

#include "tests/support/window_waits.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QDialog>
#include <QMdiArea>
#include <QMenu>
#include <QMenuBar>
#include <QPointer>
#include <QStyle>
#include <QTest>
#include <QTimer>

#include <functional>

namespace enginetest {

// The engine restarted with its windows and its main frame, undo unlimited; null on failure.
inline engine::CMainFrame* StartEditorFrame()
{
    engine::StopEngine();
    if (!engine::StartEngineWithWindows())
        return nullptr;
    engine::GetEngineSettings().undoMode = 0;
    return engine::EngineWindows()->EnsureMainFrame();
}

// The frame shown and active, the document's view focused in it.
inline void ShowAndFocus(engine::CMainFrame* frame, engine::CImageDoc* doc)
{
    frame->resize(1100, 700);
    frame->show();
    QApplication::setActiveWindow(frame);
    EXPECT_TRUE(testwait::Active(frame));
    auto* child = static_cast<engine::CDockChildWnd*>(doc->frame);
    frame->mdiClient()->setActiveSubWindow(child);
    child->activeView()->setFocus();
    QApplication::processEvents();
}

// A new document of the size, shown and focused.
inline engine::CImageDoc* OpenFocused(engine::CMainFrame* frame, int width, int height)
{
    engine::EngineSettings& s = engine::GetEngineSettings();
    s.newDocumentSource = 0;
    s.newCanvasWidth = width, s.newCanvasHeight = height;
    engine::CImageDoc* doc = engine::TheEngineApp()->NewImageDocument();
    EXPECT_NE(doc, nullptr);
    if (doc)
        ShowAndFocus(frame, doc);
    return doc;
}

// Chooses an item of the menu bar as a person does: a click on the menu's title, then on the
// item (one level of submenu may come between). False when an item is missing or greyed.
inline bool ChooseFromMenuBar(engine::CMainFrame* frame, const QStringList& path)
{
    // The offscreen platform hands the activation back to no window when a popup closes; a
    // person's next click would, so the focus is put back as it was.
    QPointer<QWidget> focus = QApplication::focusWidget();
    const auto giveBack = [frame, &focus] {
        QApplication::setActiveWindow(frame);
        if (focus)
            focus->setFocus();
        QApplication::processEvents();
    };
    // A menu the offscreen platform left open from the last choice would swallow the click.
    for (int guard = 0; guard < 8 && QApplication::activePopupWidget(); ++guard)
        QApplication::activePopupWidget()->close();
    QMenuBar* bar = frame->menuBar();
    QAction* top = nullptr;
    for (QAction* each : bar->actions())
        if (each->text() == path.front())
            top = each;
    if (!top)
        return false;
    QTest::mouseClick(bar, Qt::LeftButton, {}, bar->actionGeometry(top).center());
    QMenu* menu = top->menu();
    for (int level = 1; level < path.size(); ++level) {
        QAction* item = nullptr;
        for (QAction* each : menu->actions())
            if (each->text() == path[level])
                item = each;
        if (!item || !item->isEnabled() || !menu->isVisible()) {
            menu->close();
            giveBack();
            return false;
        }
        if (QMenu* submenu = item->menu()) {
            // A submenu opens as the pointer rests on its item.
            QTest::mouseMove(menu, menu->actionGeometry(item).center());
            QTest::qWait(QApplication::style()->styleHint(QStyle::SH_Menu_SubMenuPopupDelay) + 200);
            if (!submenu->isVisible())
                QTest::mouseClick(menu, Qt::LeftButton, {}, menu->actionGeometry(item).center());
            // A pointer already resting on the item from an earlier choice moves nowhere: the
            // item is made current, as the keyboard does.
            if (!submenu->isVisible()) {
                menu->setActiveAction(item);
                QApplication::processEvents();
            }
            menu = submenu;
        } else {
            QTest::mouseClick(menu, Qt::LeftButton, {}, menu->actionGeometry(item).center());
        }
    }
    giveBack();
    return true;
}

// Acts on the next modal dialog once it runs, however long the way to it takes (a submenu opens
// only after a pause). The wait belongs to the owner and ends with it.
inline void AnswerWhenModal(QObject* owner, std::function<void(QDialog&)> act)
{
    auto* wait = new QTimer(owner);
    wait->setInterval(5);
    QObject::connect(wait, &QTimer::timeout, wait, [wait, act = std::move(act)] {
        auto* dialog = qobject_cast<QDialog*>(QApplication::activeModalWidget());
        if (!dialog)
            return;
        wait->stop();
        wait->deleteLater();
        act(*dialog);
    });
    wait->start();
}

} // namespace enginetest

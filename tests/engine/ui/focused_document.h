// A document opened in the engine's main frame and worked on as a person works on it: made by the
// frame's own File command, its window activated by a click, keys pressed where the keyboard is.
#pragma once

#include "engine/core/EngineSettings.h"
#include "engine/dialogs/ui/CLayerBar.h"
#include "engine/document/CEngineApp.h"
#include "engine/document/CImageDoc.h"
#include "engine/ui/CDockChildWnd.h"
#include "engine/ui/CImageObjectView.h"
#include "engine/ui/CMDITabCtrl.h"
#include "engine/ui/CMainFrame.h"
#include "engine/ui/EngineWindows.h"

#include "tests/engine/engine_fixture.h"
#include "tests/support/keyboard.h"
#include "tests/support/window_waits.h"

#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QApplication>
#include <QDialog>
#include <QLineEdit>
#include <QMdiArea>
#include <QMenu>
#include <QMenuBar>
#include <QPointer>
#include <QStatusBar>
#include <QStyle>
#include <QTest>
#include <QTimer>
#include <QToolBar>

#include <functional>
#include <utility>

namespace enginetest {

// The engine restarted with its windows and its main frame, under its starting undo settings;
// null on failure.
inline engine::CMainFrame* StartEditorFrame()
{
    engine::StopEngine();
    if (!engine::StartEngineWithWindows())
        return nullptr;
    UseStartingUndo();
    return engine::EngineWindows()->EnsureMainFrame();
}

// Chooses an item of the menu bar as a person does: a click on the menu's title, then on the
// item (one level of submenu may come between). False when an item is missing or greyed.
inline bool ChooseFromMenuBar(engine::CMainFrame* frame, const QStringList& path);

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

// The frame shown and its window active, as the window system leaves a window a person opened
// or clicked. The offscreen platform gives the activation to every window it shows (a menu too)
// and back to none when one goes, where a window system gives it back to the window below; the
// activation is asked for here through the window system, never set in the application.
inline void ShowFrame(engine::CMainFrame* frame)
{
    if (!frame->isVisible()) {
        frame->resize(1100, 700);
        frame->show();
    }
    EXPECT_TRUE(testwait::Active(frame));
}

// The document's window made the active one as a person makes it: a click on its tab, or, with
// no tab shown, on its status bar. The product then gives the keyboard to the picture.
inline void ActivateDocumentWindow(engine::CMainFrame* frame, engine::CImageDoc* doc)
{
    auto* child = static_cast<engine::CDockChildWnd*>(doc->frame);
    if (frame->mdiClient()->activeSubWindow() == child)
        return;
    engine::CMDITabCtrl* tabs = frame->tabControl();
    for (int tab = 0; tabs && tabs->isVisible() && tab < tabs->count(); ++tab)
        if (tabs->FrameOfTab(tab) == child) {
            QTest::mouseClick(tabs, Qt::LeftButton, {}, tabs->tabRect(tab).center());
            QApplication::processEvents();
            return;
        }
    if (child->statusBar()->isVisible())
        QTest::mouseClick(child->statusBar(), Qt::LeftButton, {}, QPoint(4, child->statusBar()->height() / 2));
    QApplication::processEvents();
}

// The frame shown and active, and the document's window the active one in it. Nothing here puts
// the focus: where it lands is the product's doing.
inline void ShowAndFocus(engine::CMainFrame* frame, engine::CImageDoc* doc)
{
    ShowFrame(frame);
    ActivateDocumentWindow(frame, doc);
    QApplication::processEvents();
}

// A click in the document's picture, as a person gives it the keyboard: the frame activated
// first (a click on a window activates it; the offscreen platform needs it asked for).
inline void ClickPicture(engine::CMainFrame* frame, engine::CImageDoc* doc, QPoint at = QPoint(2, 2))
{
    ShowFrame(frame);
    QWidget* view = static_cast<engine::CDockChildWnd*>(doc->frame)->activeView();
    QTest::mouseClick(view, Qt::LeftButton, {}, at);
    QApplication::processEvents();
}

// A new white document of the size, made by File > New as a person makes one: the size typed into
// the New Image dialog, white contents, OK. Null when no new document came.
inline engine::CImageDoc* OpenFocused(engine::CMainFrame* frame, int width, int height, bool transparent = false)
{
    ShowFrame(frame);
    engine::CDockChildWnd* before = frame->ActiveDocumentFrame();
    bool answered = false;
    QObject waiting;
    AnswerWhenModal(&waiting, [&answered, width, height, transparent](QDialog& dialog) {
        testwait::Active(&dialog);
        for (const auto& [id, value] : { std::pair { "1386", width }, std::pair { "1307", height } }) {
            auto* edit = dialog.findChild<QLineEdit*>(id);
            if (!edit)
                return dialog.reject();
            QTest::mouseClick(edit, Qt::LeftButton, {}, QPoint(4, edit->height() / 2));
            QTest::keyClick(QApplication::focusWidget(), Qt::Key_A, Qt::ControlModifier);
            QTest::keyClicks(QApplication::focusWidget(), QString::number(value));
        }
        // White, or Transparent when asked.
        if (auto* contents = dialog.findChild<QAbstractButton*>(transparent ? "980" : "1322"))
            QTest::mouseClick(contents, Qt::LeftButton, {}, QPoint(4, contents->height() / 2));
        auto* ok = dialog.findChild<QAbstractButton*>("1");
        answered = ok != nullptr;
        if (ok)
            QTest::mouseClick(ok, Qt::LeftButton);
        else
            dialog.reject();
    });
    EXPECT_TRUE(ChooseFromMenuBar(frame, { "&File", "&New...\tCtrl+N" }));
    EXPECT_TRUE(answered) << "the New Image dialog did not come";
    engine::CDockChildWnd* made = frame->ActiveDocumentFrame();
    EXPECT_TRUE(made && made != before) << "File > New made no document";
    if (!made || made == before)
        return nullptr;
    ShowAndFocus(frame, &made->document());
    return &made->document();
}

// A key pressed and released as a person presses it: on whatever widget has the keyboard.
inline void PressKey(Qt::Key key, Qt::KeyboardModifiers modifiers = Qt::NoModifier)
{
    testkeys::Click(key, modifiers);
}

// Clicks the bar's button of the command as a person does; false when the bar has none shown or
// it is greyed.
inline bool ClickBarButton(QToolBar* bar, unsigned id)
{
    for (QAction* action : bar ? bar->actions() : QList<QAction*>())
        if (action->data().toUInt() == id) {
            QWidget* button = bar->widgetForAction(action);
            if (!button || !button->isVisible() || !action->isEnabled())
                return false;
            QTest::mouseClick(button, Qt::LeftButton, {}, QPoint(4, button->height() / 2));
            QApplication::processEvents();
            return true;
        }
    return false;
}

inline bool ChooseFromMenuBar(engine::CMainFrame* frame, const QStringList& path)
{
    // The offscreen platform activates the menu as it shows and gives the activation to no
    // window when it closes; a window system leaves it with the frame. The frame's activation
    // is asked for again when nothing else took it; its own focus returns with it.
    const auto giveBack = [frame] {
        QApplication::processEvents();
        QWidget* active = QApplication::activeWindow();
        // A frame the command closed or hid stays so.
        if (frame->isVisible() && !QApplication::activeModalWidget()
            && (!active || !active->isVisible() || qobject_cast<QMenu*>(active)))
            testwait::Active(frame);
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

// The Layers window opened from the menu bar, large enough to show its rows, once the frame's idle
// step has filled it with the document's layers.
inline engine::CLayerBar* OpenLayersWindow(engine::CMainFrame* frame, int rows)
{
    if (!ChooseFromMenuBar(frame, { "&Toolbox", "&Layers" }))
        return nullptr;
    auto* layers = qobject_cast<engine::CLayerBar*>(frame->PanelWindow(engine::kPanelLayerWindow));
    if (!layers)
        return nullptr;
    layers->resize(420, 360);
    EXPECT_TRUE(testwait::Until([&] { return layers->RowCount() >= rows; })) << layers->RowCount();
    return layers;
}

} // namespace enginetest

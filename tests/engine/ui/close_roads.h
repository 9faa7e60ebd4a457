// Every road a person takes to close the picture's window or the whole editor, each ending in the
// "save it first?" question: the title bar's close button, the menus, the tray panel, the tray
// icon, the main window's close button and the keys on the picture; and File > Open's dialog
// answered with a chosen file.
#pragma once

#include "engine/dialogs/ui/CImageTrayBar.h"
#include "engine/document/CImageDoc.h"
#include "engine/ui/CDockChildWnd.h"
#include "engine/ui/CMainFrame.h"
#include "engine/ui/CTrayIcon.h"
#include "engine/ui/FrameFileRoads.h"
#include "tests/engine/ui/focused_document.h"

#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QListWidget>
#include <QMenu>
#include <QPushButton>
#include <QStyle>
#include <QStyleOptionTitleBar>
#include <QSystemTrayIcon>
#include <QTest>

#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace enginetest {

// The open dialog answers with the next file asked for.
class OpenAnswer : public engine::CFileDialogProvider {
public:
    std::optional<engine::FileDialogAnswer> RunOpen(QWidget*, const engine::FileDialogRequest&) override
    {
        return engine::FileDialogAnswer { { next }, 1 };
    }
    std::optional<engine::FileDialogAnswer> RunSave(QWidget*, const engine::FileDialogRequest&) override
    {
        return std::nullopt;
    }
    std::string next;
};

struct CloseRoad {
    const char* name;
    bool closesAll; // the main window or every document goes, not only the active one
    bool keepsTheWindow; // Close All leaves the main window open
    std::function<void(engine::CMainFrame*)> close;
};

// A click on the close button of the document window's title bar.
inline void ClickTitleBarClose(engine::CDockChildWnd* child)
{
    QStyleOptionTitleBar option;
    option.initFrom(child);
    option.subControls = QStyle::SC_All;
    option.titleBarFlags = child->windowFlags();
    option.titleBarState = child->windowState();
    const int height = child->style()->pixelMetric(QStyle::PM_TitleBarHeight, &option, child);
    option.rect = QRect(0, 0, child->width(), height);
    const QPoint at
        = child->style()->subControlRect(QStyle::CC_TitleBar, &option, QStyle::SC_TitleBarCloseButton, child).center();
    // The pointer comes from elsewhere: the title bar's buttons light up as it arrives.
    QTest::mouseMove(child, child->rect().center());
    QTest::mouseMove(child, at);
    QTest::mouseClick(child, Qt::LeftButton, {}, at);
}

// The item of the tray icon's menu with the text, chosen.
inline void ChooseFromTrayMenu(engine::CMainFrame* frame, const QString& text)
{
    auto* icon = frame->trayIcon().findChild<QSystemTrayIcon*>();
    ASSERT_NE(icon, nullptr);
    emit icon->activated(QSystemTrayIcon::Context);
    QMenu* menu = frame->trayIcon().openMenu();
    ASSERT_NE(menu, nullptr);
    for (QAction* item : menu->actions())
        if (item->text() == text) {
            menu->close();
            item->trigger();
            return;
        }
    ADD_FAILURE() << "no item " << text.toStdString();
}

// The tray panel, shown from the Window menu unless it shows already.
inline engine::CImageTrayBar* ShowTray(engine::CMainFrame* frame)
{
    auto* tray = dynamic_cast<engine::CImageTrayBar*>(frame->PanelWindow(engine::kPanelTray));
    if (!tray || !tray->isVisible()) {
        EXPECT_TRUE(ChooseFromMenuBar(frame, { "&Window", "S&election Tray" }));
        tray = dynamic_cast<engine::CImageTrayBar*>(frame->PanelWindow(engine::kPanelTray));
    }
    return tray;
}

inline std::vector<CloseRoad> EveryCloseRoad()
{
    const auto key = [](QKeyCombination keys) {
        QTest::keyClick(QApplication::focusWidget(), keys.key(), keys.keyboardModifiers());
    };
    return {
        { "the document window's close button", false, false,
            [](engine::CMainFrame* frame) {
                ClickTitleBarClose(static_cast<engine::CDockChildWnd*>(frame->ActiveDocumentFrame()));
            } },
        { "File > Close", false, false,
            [](engine::CMainFrame* frame) { EXPECT_TRUE(ChooseFromMenuBar(frame, { "&File", "&Close" })); } },
        { "Window > Close Active", false, false,
            [](engine::CMainFrame* frame) { EXPECT_TRUE(ChooseFromMenuBar(frame, { "&Window", "Cl&ose Active" })); } },
        { "the tray panel's Close", false, false,
            [](engine::CMainFrame* frame) {
                engine::CImageTrayBar* tray = ShowTray(frame);
                ASSERT_NE(tray, nullptr);
                engine::CImageDoc* active = &frame->ActiveDocumentFrame()->document();
                // The list fills at the next idle pass.
                EXPECT_TRUE(testwait::Until([&] {
                    for (int row = 0; row < tray->list()->count(); ++row)
                        if (tray->ItemOfRow(row) && tray->ItemOfRow(row)->document == active)
                            return true;
                    return false;
                }));
                for (int row = 0; row < tray->list()->count(); ++row)
                    if (tray->ItemOfRow(row) && tray->ItemOfRow(row)->document == active)
                        QTest::mouseClick(tray->list()->viewport(), Qt::LeftButton, {},
                            tray->list()->visualItemRect(tray->list()->item(row)).center());
                QTest::mouseClick(tray->findChild<QPushButton*>("1711"), Qt::LeftButton);
            } },
        { "File > Close All", true, true,
            [](engine::CMainFrame* frame) { EXPECT_TRUE(ChooseFromMenuBar(frame, { "&File", "Close A&ll" })); } },
        { "Window > Close (tray icon on)", true, false,
            [](engine::CMainFrame* frame) {
                EXPECT_TRUE(ChooseFromMenuBar(frame, { "&Window", "Toggle Tray Icon" }));
                EXPECT_TRUE(ChooseFromMenuBar(frame, { "&Window", "Close" }));
            } },
        { "the tray icon's Exit", true, false,
            [](engine::CMainFrame* frame) {
                EXPECT_TRUE(ChooseFromMenuBar(frame, { "&Window", "Toggle Tray Icon" }));
                ChooseFromTrayMenu(frame, "E&xit Image Quillory");
            } },
        { "File > Exit", true, false,
            [](engine::CMainFrame* frame) { EXPECT_TRUE(ChooseFromMenuBar(frame, { "&File", "E&xit" })); } },
        { "the main window's close button", true, false,
            [](engine::CMainFrame* frame) { frame->windowHandle()->close(); } },
        { "Ctrl+Shift+O on the picture", false, false,
            [key](engine::CMainFrame*) { key(Qt::ControlModifier | Qt::ShiftModifier | Qt::Key_O); } },
        { "Alt+F4 on the picture", true, false, [key](engine::CMainFrame*) { key(Qt::AltModifier | Qt::Key_F4); } },
        // The document window's own key, as its system menu's Close names it.
        { "Ctrl+F4 on the picture", false, false,
            [key](engine::CMainFrame*) { key(Qt::ControlModifier | Qt::Key_F4); } },
    };
}

} // namespace enginetest

// The dark room bar, the navigator, the image tray and the undo history as panels of the running
// editor frame: which are built with the frame, which on first use, how their commands and the
// document's history command show them, how they follow the active document at idle time, and
// the tray going with the engine's shut-down.
#include "engine/core/EngineTables.h"
#include "engine/dialogs/document/DarkRoomAdjustments.h"
#include "engine/dialogs/ui/CDarkRoomBar.h"
#include "engine/dialogs/ui/CHistoryBar.h"
#include "engine/dialogs/ui/CImageTrayBar.h"
#include "engine/dialogs/ui/CNavigatorBar.h"
#include "engine/document/CImageDoc.h"
#include "engine/ui/CDockChildWnd.h"
#include "engine/ui/CMainFrame.h"
#include "engine/ui/DialogBars.h"
#include "engine/ui/EngineWindows.h"
#include "platform/profile.h"
#include "platform/ui/numedit.h"
#include "tests/engine/ui/focused_document.h"
#include "tests/engine/ui/ui_fixture.h"

#include <QListWidget>
#include <QMdiArea>
#include <QPointer>
#include <QPushButton>
#include <QTest>
#include <QToolButton>

#include <gtest/gtest.h>

namespace engine {
namespace {

class FramePanels : public enginetest::UiFixture {
protected:
    void SetUp() override
    {
        UiFixture::SetUp();
        // Read by the navigator's constructor, which runs with the frame's.
        platform::WriteProfileString("Default", "navigator 1", "1.50");
        frame = enginetest::StartEditorFrame();
        ASSERT_NE(frame, nullptr);
    }
    void TearDown() override
    {
        StopEngineWithWindows();
        UiFixture::TearDown();
    }
    CImageDoc* Open(int width, int height) { return enginetest::OpenFocused(frame, width, height); }
    void Activate(CImageDoc* doc)
    {
        enginetest::ShowAndFocus(frame, doc);
        frame->OnIdle();
    }
    bool Checked(unsigned id)
    {
        CCmdUI ui;
        frame->RouteUpdate(id, ui);
        return ui.checked;
    }

    CMainFrame* frame = nullptr;
};

// The frame's own panel commands: the bars built with the frame exist before anything shows
// them and get their controls only when first shown; the tray is made by its first show.
TEST_F(FramePanels, TheFramesPanelCommandsMakeSetUpAndShowTheirBars)
{
    Open(40, 30);
    auto* darkRoom = qobject_cast<CDarkRoomBar*>(frame->GetDarkRoomBar());
    auto* navigator = qobject_cast<CNavigatorBar*>(frame->GetNavigatorBar());
    ASSERT_NE(darkRoom, nullptr);
    ASSERT_NE(navigator, nullptr);
    EXPECT_FLOAT_EQ(navigator->presets[0], 1.5f);
    EXPECT_EQ(frame->PanelWindow(kPanelTray), nullptr);
    struct Case {
        unsigned command;
        int kind;
        const char* key;
        const char* control; // a control made by the bar's set-up
        bool withFrame;
    };
    const Case kCases[] = {
        { 8807, kPanelDarkroom, "darkroom", "1620", true },
        { 8835, kPanelNavigator, "navigator", "1653", true },
        { 8827, kPanelTray, "tray window", "1427", false },
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.key);
        QWidget* before = frame->PanelWindow(c.kind);
        EXPECT_EQ(before != nullptr, c.withFrame);
        if (before)
            EXPECT_EQ(before->findChild<QWidget*>(c.control), nullptr);
        ASSERT_TRUE(frame->RouteCommand(c.command));
        QWidget* panel = frame->PanelWindow(c.kind);
        ASSERT_NE(panel, nullptr);
        if (before)
            EXPECT_EQ(panel, before);
        EXPECT_TRUE(panel->isVisible());
        EXPECT_NE(panel->findChild<QWidget*>(c.control), nullptr);
        EXPECT_TRUE(Checked(c.command));
        EXPECT_EQ(platform::GetProfileInt("Default", c.key, -1), 1);
        EXPECT_FALSE(frame->HasPanelTab(c.kind));
        ASSERT_TRUE(frame->RouteCommand(c.command));
        EXPECT_FALSE(panel->isVisible());
        EXPECT_TRUE(frame->HasPanelTab(c.kind));
        ASSERT_TRUE(frame->RouteCommand(c.command));
        // Shown again, not made again.
        EXPECT_EQ(frame->PanelWindow(c.kind), panel);
        EXPECT_EQ(panel->findChildren<QWidget*>(c.control).size(), 1);
    }
    EXPECT_EQ(EnsureDarkRoomBar(*frame), darkRoom);
    EXPECT_EQ(ImageTray(), frame->PanelWindow(kPanelTray));
    QApplication::processEvents();
    frame->grab().save(QString(TESS_BUILD_DIR) + "/frame_panels.png");
}

// A bar floated and resized by the person is floated at that size again after the editor
// closes and starts anew.
TEST_F(FramePanels, AFloatingBarKeepsItsSizeAcrossStarts)
{
    Open(40, 30);
    ASSERT_TRUE(frame->RouteCommand(8835));
    auto* bar = qobject_cast<CResizableDlgBar*>(frame->PanelWindow(kPanelNavigator));
    ASSERT_NE(bar, nullptr);
    bar->setFloating(true);
    QApplication::processEvents();
    const QSize wanted = bar->minimumSizeHint().expandedTo(QSize(100, 100)) + QSize(37, 23);
    bar->resize(wanted);
    QApplication::processEvents();
    ASSERT_EQ(bar->size(), wanted);
    const std::string section = "BarState-" + std::to_string(bar->controlId());
    StopEngineWithWindows();
    EXPECT_EQ(platform::GetProfileInt(section, "szFloatCX", -1), wanted.width());
    EXPECT_EQ(platform::GetProfileInt(section, "szFloatCY", -1), wanted.height());

    frame = enginetest::StartEditorFrame();
    ASSERT_NE(frame, nullptr);
    Open(40, 30);
    ASSERT_TRUE(frame->RouteCommand(8835));
    bar = qobject_cast<CResizableDlgBar*>(frame->PanelWindow(kPanelNavigator));
    ASSERT_NE(bar, nullptr);
    bar->setFloating(true);
    QApplication::processEvents();
    EXPECT_EQ(bar->size(), wanted);
}

// The document's History command shows the undo history window through the frame, with the
// check mark and the side tab following it; at idle time the window lists the steps of the
// active document.
TEST_F(FramePanels, TheHistoryCommandShowsTheUndoHistoryWindow)
{
    CImageDoc* first = Open(20, 10);
    EXPECT_FALSE(Checked(8869));
    ASSERT_TRUE(frame->RouteCommand(8869));
    auto* history = qobject_cast<CHistoryBar*>(frame->PanelWindow(kPanelHistoryWindow));
    ASSERT_NE(history, nullptr);
    EXPECT_TRUE(history->isVisible());
    EXPECT_TRUE(Checked(8869));
    EXPECT_EQ(platform::GetProfileInt("Default", "undo history", -1), 1);
    EXPECT_FALSE(frame->HasPanelTab(kPanelHistoryWindow));
    frame->OnIdle();
    EXPECT_EQ(history->shownDocument(), first);
    CImageDoc* second = Open(30, 10);
    Activate(second);
    EXPECT_EQ(history->shownDocument(), second);
    Activate(first);
    EXPECT_EQ(history->shownDocument(), first);
    frame->grab().save(QString(TESS_BUILD_DIR) + "/frame_panels_history.png");
    ASSERT_TRUE(frame->RouteCommand(8869));
    EXPECT_FALSE(history->isVisible());
    EXPECT_FALSE(Checked(8869));
    EXPECT_TRUE(frame->HasPanelTab(kPanelHistoryWindow));
    EXPECT_EQ(platform::GetProfileInt("Default", "undo history", -1), 0);
}

// A dark room move still pending holds the document, as it holds the Edit menu's Undo: the
// history's three buttons are greyed and take back, give again or forget nothing; once the bar
// throws the move away they act on the steps again.
TEST_F(FramePanels, TheHistoryButtonsWaitWhileADarkroomMoveIsPending)
{
    enginetest::UseUnlimitedUndo(); // the test looks at or takes back its undo steps
    CImageDoc* doc = Open(40, 30);
    ASSERT_TRUE(enginetest::ChooseFromMenuBar(frame, { "&Layers", "D&uplicate" }));
    ASSERT_TRUE(enginetest::ChooseFromMenuBar(frame, { "&Layers", "D&uplicate" }));
    enginetest::PressKey(Qt::Key_Z, Qt::ControlModifier); // Edit › Undo
    ASSERT_TRUE(enginetest::ChooseFromMenuBar(frame, { "&Toolbox", "&History " }));
    ASSERT_TRUE(enginetest::ChooseFromMenuBar(frame, { "&Window", "&Darkroom" }));
    auto* history = qobject_cast<CHistoryBar*>(frame->PanelWindow(kPanelHistoryWindow));
    auto* darkRoom = qobject_cast<CDarkRoomBar*>(frame->PanelWindow(kPanelDarkroom));
    ASSERT_NE(history, nullptr);
    ASSERT_NE(darkRoom, nullptr);
    QApplication::processEvents();
    const auto button = [history](const char* id) { return history->findChild<QPushButton*>(id); };
    for (const char* id : { "1718", "1719", "37996" })
        EXPECT_TRUE(button(id)->isEnabled()) << id;
    const std::size_t steps = doc->undoRecords().size(), redoable = doc->redoRecords().size();
    ASSERT_EQ(doc->layers.layers.size(), 2u);

    // Brightness raised by the arrows beside its value, as a person does.
    QToolButton* up = nullptr;
    for (auto* arrow : darkRoom->spins[kBrightness]->findChildren<QToolButton*>())
        if (arrow->arrowType() == Qt::UpArrow)
            up = arrow;
    ASSERT_NE(up, nullptr);
    for (int click = 0; click < 5; ++click)
        QTest::mouseClick(up, Qt::LeftButton);
    QApplication::processEvents();
    ASSERT_EQ(darkRoom->edits[kBrightness]->text(), "5");
    for (const char* id : { "1718", "1719", "37996" }) {
        SCOPED_TRACE(id);
        EXPECT_FALSE(button(id)->isEnabled());
        QTest::mouseClick(button(id), Qt::LeftButton);
        QApplication::processEvents();
        EXPECT_EQ(doc->layers.layers.size(), 2u);
        EXPECT_EQ(doc->undoRecords().size(), steps);
        EXPECT_EQ(doc->redoRecords().size(), redoable);
    }

    QTest::mouseClick(darkRoom->undoButton, Qt::LeftButton);
    QApplication::processEvents();
    ASSERT_TRUE(button("1718")->isEnabled());
    QTest::mouseClick(button("1718"), Qt::LeftButton);
    QApplication::processEvents();
    EXPECT_EQ(doc->layers.layers.size(), 1u);
}

// The tray and the navigator follow the active editing view at idle time; the tray, shown by its
// command, lists every open document; the engine's shut-down frees it.
TEST_F(FramePanels, TrayAndNavigatorFollowTheActiveDocumentAndTheTrayGoesWithTheEngine)
{
    CImageDoc* first = Open(96, 48);
    CImageDoc* second = Open(50, 50);
    ASSERT_TRUE(frame->RouteCommand(8835));
    ASSERT_TRUE(frame->RouteCommand(8827));
    auto* navigator = qobject_cast<CNavigatorBar*>(frame->GetNavigatorBar());
    QPointer<CImageTrayBar> tray = ImageTray();
    ASSERT_TRUE(tray);
    Activate(first);
    EXPECT_EQ(navigator->shownDocument(), first);
    EXPECT_EQ(tray->activeDocument, first);
    EXPECT_EQ(tray->list()->count(), 2);
    Activate(second);
    EXPECT_EQ(navigator->shownDocument(), second);
    EXPECT_EQ(tray->activeDocument, second);
    frame->grab().save(QString(TESS_BUILD_DIR) + "/frame_panels_tray.png");
    ReleaseEngineTables();
    EXPECT_EQ(ImageTray(), nullptr);
    EXPECT_FALSE(tray);
    EXPECT_EQ(frame->PanelWindow(kPanelTray), nullptr);
}

} // namespace
} // namespace engine

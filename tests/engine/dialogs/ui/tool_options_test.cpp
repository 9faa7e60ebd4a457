// The tool-options window and what every panel shares: Reset All's order, the reset menu's two
// items by kind of panel, the modal run of a panel, the window's close, the position memory and
// the view's tool commands showing their panels.
#include "engine/core/EngineSettings.h"
#include "engine/dialogs/ui/CToolOptionsWnd.h"
#include "platform/profile.h"
#include "tests/engine/engine_fixture.h"

#include "tests/support/window_waits.h"

#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QApplication>
#include <QMainWindow>
#include <QMenu>
#include <QTest>
#include <QTimer>
#include <QToolButton>

#include <algorithm>
#include <functional>
#include <vector>

namespace engine {
namespace {

int g_argc = 1;
char g_name[] = "test";
char* g_argv[] = { g_name, nullptr };

class ToolOptions : public enginetest::EngineFixture {
protected:
    void SetUp() override
    {
        EngineFixture::SetUp();
        app_ = std::make_unique<QApplication>(g_argc, g_argv);
        QApplication::processEvents();
    }
    void TearDown() override
    {
        CToolPanel::SetMenuTracker(previousTracker_);
        EngineFixture::TearDown();
        app_.reset();
    }
    // The reset menu answered with the item of the command, recording the menu's items.
    void chooseFromMenu(unsigned command)
    {
        previousTracker_ = CToolPanel::SetMenuTracker([this, command](QMenu& menu, QPoint) -> unsigned {
            menuItems_.clear();
            for (QAction* item : menu.actions())
                menuItems_.push_back(item->text().toStdString() + "=" + item->data().toString().toStdString());
            return command;
        });
    }
    std::unique_ptr<QApplication> app_;
    CToolPanel::MenuTracker previousTracker_;
    std::vector<std::string> menuItems_;
};

// A panel that notes its resets in a shared log.
class RecordingPanel : public CToolPanel {
public:
    RecordingPanel(unsigned id, ResetItems items, std::vector<unsigned>& log)
        : CToolPanel(id, "recording", 0, items)
        , log_(log)
    {
    }

protected:
    bool OnResetToolOptions() override
    {
        log_.push_back(templateId());
        return true;
    }

private:
    std::vector<unsigned>& log_;
};

TEST_F(ToolOptions, ResetAllReachesTheSixteenListedPanelsInOrder)
{
    std::vector<unsigned> log;
    CToolOptionsWnd window;
    std::vector<unsigned> all(ToolPanelOrder().begin(), ToolPanelOrder().end());
    ASSERT_EQ(all.size(), 27u);
    // Added back to front, so the order of Reset All is its own and not the window's.
    std::reverse(all.begin(), all.end());
    for (unsigned id : all) {
        auto panel = std::make_unique<RecordingPanel>(id, CToolPanel::ResetItems::Both, log);
        panel->OnInitDialog();
        QObject::connect(panel.get(), &CToolPanel::resetAllRequested, &window, &CToolOptionsWnd::ResetAll);
        window.AddPanel(std::move(panel));
    }
    window.ResetAll();
    const std::vector<unsigned> expected { 30259, 30260, 30261, 30262, 30264, 30265, 30266, 30268, 30269, 30270,
        30272, 30293, 30274, 30275, 30276, 30287 };
    EXPECT_EQ(log, expected);

    // "Reset All" from a panel's menu does the same through the window.
    log.clear();
    chooseFromMenu(ID_RESET_ALL_TOOLS);
    window.Panel(127)->OnCommand(IDC_RESET_BUTTON);
    EXPECT_EQ(log, expected);
    EXPECT_EQ(menuItems_, (std::vector<std::string> { "&Reset=48147", "Reset &All=48148" }));
}

TEST_F(ToolOptions, TheResetItemsActOnlyWhereThePanelHandlesThem)
{
    struct Case {
        CToolPanel::ResetItems items;
        unsigned command;
        std::size_t ownResets;
        std::size_t allRequests;
    } cases[] = {
        { CToolPanel::ResetItems::Both, ID_RESET_TOOL, 1, 0 },
        { CToolPanel::ResetItems::Both, ID_RESET_ALL_TOOLS, 0, 1 },
        { CToolPanel::ResetItems::AllOnly, ID_RESET_TOOL, 0, 0 },
        { CToolPanel::ResetItems::AllOnly, ID_RESET_ALL_TOOLS, 0, 1 },
        { CToolPanel::ResetItems::None, ID_RESET_TOOL, 0, 0 },
        { CToolPanel::ResetItems::None, ID_RESET_ALL_TOOLS, 0, 0 },
    };
    for (const Case& c : cases) {
        std::vector<unsigned> log;
        RecordingPanel panel(30259, c.items, log);
        panel.OnInitDialog();
        std::size_t requests = 0;
        QObject::connect(&panel, &CToolPanel::resetAllRequested, [&requests] { ++requests; });
        chooseFromMenu(c.command);
        QTest::mouseClick(panel.ResetButton(), Qt::LeftButton);
        EXPECT_EQ(log.size(), c.ownResets) << static_cast<int>(c.items) << " " << c.command;
        EXPECT_EQ(requests, c.allRequests) << static_cast<int>(c.items) << " " << c.command;
        // The menu offers both items whatever the panel handles.
        EXPECT_EQ(menuItems_.size(), 2u);
    }
}

TEST_F(ToolOptions, AModalPanelEndsWithEnterAsOkAndEscapeOrCloseAsCancel)
{
    std::vector<unsigned> log;
    RecordingPanel panel(30259, CToolPanel::ResetItems::Both, log);
    // A run the key does not end is ended from outside with a result of its own.
    bool forced = false;
    auto endLater = [&panel, &forced](std::function<void()> action) {
        QTimer::singleShot(0, action);
        QTimer::singleShot(2000, &panel, [&panel, &forced] {
            if (panel.isVisible())
                forced = true, panel.done(7);
        });
    };
    endLater([&panel] { QTest::keyClick(&panel, Qt::Key_Return); });
    EXPECT_EQ(panel.DoModal(), 1);
    endLater([&panel] { QTest::keyClick(&panel, Qt::Key_Escape); });
    EXPECT_EQ(panel.DoModal(), 0);
    endLater([&panel] { panel.close(); });
    EXPECT_EQ(panel.DoModal(), 0);
    QTest::qWait(2100);
    EXPECT_FALSE(forced);

    // In the window the same keys end nothing.
    panel.show();
    QTest::keyClick(&panel, Qt::Key_Return);
    QTest::keyClick(&panel, Qt::Key_Escape);
    panel.close();
    EXPECT_TRUE(panel.isVisible());
}

TEST_F(ToolOptions, ClosingTheWindowHidesItAndTurnsTheSwitchOff)
{
    QMainWindow frame;
    GetEngineSettings().toolOptions = 1;
    CToolOptionsWnd* window = EnsureToolOptionsWindow(&frame);
    ASSERT_TRUE(window);
    EXPECT_EQ(EnsureToolOptionsWindow(&frame), window); // one window for the frame
    EXPECT_EQ(ToolOptionsWindow(), window);
    frame.show();
    EXPECT_TRUE(window->isVisible());
    const int panels = window->panelCount();
    window->close();
    EXPECT_FALSE(window->isVisible());
    EXPECT_EQ(GetEngineSettings().toolOptions, 0);
    EXPECT_EQ(platform::GetProfileInt("Default", "tool options", 1), 0);
    EXPECT_EQ(window->panelCount(), panels);
    EXPECT_EQ(ToolOptionsWindow(), window);
}

TEST_F(ToolOptions, AFloatingPlaceIsStoredUnlessOnAnEdgeAndMinusOneMovesThere)
{
    struct Move {
        int x, y, cx, cy;
        int storedX, storedY; // afterwards
        int placedX, placedY; // where the window was sent
    } moves[] = {
        { 120, 80, 300, 40, 120, 80, 120, 80 },
        { 0, 50, 300, 40, 120, 80, 0, 50 },
        { 70, 0, 300, 40, 120, 80, 70, 0 },
        { 5, 6, -1, -1, 120, 80, 120, 80 },
    };
    PanelPositionMemory memory("crop");
    memory.Load();
    for (const Move& m : moves) {
        int x = m.x, y = m.y;
        memory.OnWindowPosChanging(x, y, m.cx, m.cy);
        EXPECT_EQ(x, m.placedX);
        EXPECT_EQ(y, m.placedY);
        EXPECT_EQ(platform::GetProfileInt("crop", "x", 0), m.storedX);
        EXPECT_EQ(platform::GetProfileInt("crop", "y", 0), m.storedY);
    }
    // The object size dialog keeps its two values under two sections.
    PanelPositionMemory split("object szie", "x", "y", "object size");
    int x = 33, y = 44;
    split.OnWindowPosChanging(x, y, 10, 10);
    EXPECT_EQ(platform::GetProfileInt("object szie", "x", 0), 33);
    EXPECT_EQ(platform::GetProfileInt("object size", "y", 0), 44);
    EXPECT_EQ(platform::GetProfileInt("object szie", "y", 0), 0);
}

// The window's own place: stored while it floats, and taken again when its float button floats it.
TEST_F(ToolOptions, TheFloatButtonPutsTheWindowWhereItFloatedLast)
{
    platform::WriteProfileInt("tool options", "x", 140);
    platform::WriteProfileInt("tool options", "y", 90);
    QMainWindow frame;
    frame.resize(500, 300);
    CToolOptionsWnd* window = EnsureToolOptionsWindow(&frame);
    ASSERT_TRUE(window);
    frame.show();
    ASSERT_TRUE(testwait::Exposed(&frame));
    auto* button = window->findChild<QAbstractButton*>("qt_dockwidget_floatbutton");
    ASSERT_TRUE(button);
    QTest::mouseClick(button, Qt::LeftButton);
    ASSERT_TRUE(window->isFloating());
    QApplication::processEvents();
    EXPECT_EQ(window->pos(), QPoint(140, 90));
    window->move(210, 120);
    EXPECT_EQ(platform::GetProfileInt("tool options", "x", 0), 210);
    EXPECT_EQ(platform::GetProfileInt("tool options", "y", 0), 120);
}

TEST_F(ToolOptions, EveryToolCommandOfTheTableHasItsPanel)
{
    struct Row {
        unsigned command, panel;
    } rows[] = { { 8769, 30259 }, { 43640, 30260 }, { 43637, 30261 }, { 11002, 30262 }, { 11003, 30264 },
        { 8667, 30265 }, { 43638, 30266 }, { 43644, 30268 }, { 10806, 30276 }, { 43645, 30275 }, { 8787, 30275 },
        { 10864, 30275 }, { 43642, 30287 }, { 32856, 30293 }, { 43646, 30269 }, { 42982, 30270 }, { 10870, 30286 },
        { 43647, 30271 }, { 10860, 30274 }, { 10855, 30272 }, { 10879, 379 }, { 43649, 127 }, { 8661, 30285 },
        { 10869, 154 }, { 10872, 30294 }, { 43693, 30292 }, { 8734, 30289 }, { 43643, 30290 }, { 43798, 30291 },
        { 43648, 0 }, { 30245, 0 } };
    for (const Row& row : rows)
        EXPECT_EQ(PanelOfToolCommand(row.command), row.panel) << row.command;
}

} // namespace
} // namespace engine

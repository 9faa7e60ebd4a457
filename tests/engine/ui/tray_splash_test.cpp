// The tray icon, the splash windows and the window helpers: the tray's menu and tips, that no
// icon is shown where the desktop has no tray, and the fade of a splash window.
#include "engine/core/Utilities.h"
#include "engine/ui/CMainFrame.h"
#include "engine/ui/CTrayIcon.h"
#include "engine/ui/EngineWindows.h"
#include "tests/engine/ui/ui_fixture.h"

#include "tests/support/window_waits.h"

#include <gtest/gtest.h>

#include <QMenu>
#include <QSignalSpy>
#include <QTest>

namespace engine {
namespace {

// Drives the tray icon and the splash windows directly, by handing CTrayIcon notification numbers
// and reading back its command signal, tip and visibility. Whether the desktop has a tray is asked
// through one replaceable function shared by the whole process, so the fixture saves it before
// each test and restores it afterwards. Tests can then swap in a fixed answer and not depend on
// the desktop they run on. The screen bounds test needs no application object and runs without the
// fixture.
class Tray : public enginetest::UiFixture {
protected:
    void SetUp() override
    {
        UiFixture::SetUp();
        saved_ = CTrayIcon::trayAvailable();
    }
    void TearDown() override
    {
        CTrayIcon::trayAvailable() = saved_;
        UiFixture::TearDown();
    }
    std::function<bool()> saved_;
};

TEST_F(Tray, TheMenuRestoresByDefault)
{
    std::unique_ptr<QMenu> menu = CTrayIcon::LoadTrayMenu();
    std::vector<std::pair<std::string, unsigned>> items;
    for (QAction* action : menu->actions())
        items.emplace_back(action->isSeparator() ? "-" : action->text().toStdString(), action->data().toUInt());
    // A separator is listed as "-" and carries no data, which toUInt() reads as 0.
    EXPECT_EQ(items,
        (std::vector<std::pair<std::string, unsigned>> { { "&Restore Image Quillory", 41026 },
            { "&Maximize Image Quillory", 41046 }, { "-", 0 }, { "&About Image Quillory", 57664 },
            { "E&xit Image Quillory", 41027 } }));

    CTrayIcon tray;
    QSignalSpy commands(&tray, &CTrayIcon::command);
    // A return of 1 means the notification was handled. The double click sends the command of the
    // menu's default item without opening the menu.
    EXPECT_EQ(tray.OnTrayNotification(kTrayIconId, kTrayDoubleClick), 1);
    ASSERT_EQ(commands.count(), 1);
    EXPECT_EQ(commands[0][0].toUInt(), ID_TRAY_RESTORE);
    EXPECT_EQ(tray.OnTrayNotification(kTrayIconId, kTrayRightButtonUp), 1);
    ASSERT_NE(tray.openMenu(), nullptr);
    ASSERT_NE(tray.openMenu()->defaultAction(), nullptr);
    EXPECT_EQ(tray.openMenu()->defaultAction()->text(), "&Restore Image Quillory");
    // The separator counts as an action: Restore is 0, Maximize 1, the separator 2, About 3 and
    // Exit 4.
    tray.openMenu()->actions()[4]->trigger();
    EXPECT_EQ(commands.count(), 2);
    EXPECT_EQ(commands[1][0].toUInt(), ID_TRAY_EXIT);
    // Other icons and other mouse messages are not the tray's.
    EXPECT_EQ(tray.OnTrayNotification(901, kTrayDoubleClick), 0);
    EXPECT_EQ(tray.OnTrayNotification(kTrayIconId, 513), 0);
    EXPECT_EQ(commands.count(), 2);
}

TEST_F(Tray, TipsAreCutAndNoIconShowsWithoutATray)
{
    CTrayIcon tray;
    EXPECT_EQ(tray.tip(), "Image Quillory");
    EXPECT_EQ(tray.SetIcon(0), 1); // nothing to remove
    CTrayIcon::trayAvailable() = [] { return false; };
    QPixmap picture(16, 16);
    picture.fill(Qt::red);
    // The frame hides itself only when the icon shows: here it does not.
    EXPECT_EQ(tray.SetIcon(QIcon(picture), "tip"), 0);
    EXPECT_FALSE(tray.visible());
    CTrayIcon::trayAvailable() = [] { return true; };
    // The tip keeps 127 characters at most, so 200 are cut to 127.
    EXPECT_EQ(tray.SetIcon(QIcon(picture), QString(200, 'x')), 1);
    EXPECT_TRUE(tray.visible());
    EXPECT_EQ(tray.tip(), QString(127, 'x'));
    // Setting an icon by number passes no tip, and the long one gives way to the default.
    EXPECT_EQ(tray.SetIcon(900), 1);
    EXPECT_EQ(tray.tip(), "Image Quillory");
    EXPECT_EQ(tray.SetIcon(0), 1);
    EXPECT_FALSE(tray.visible());
}

TEST_F(Tray, TheEditorFrameOwnsAnIconThatIsNotShown)
{
    // The fixture has already started the engine without windows, so that run is ended before the
    // one with windows begins.
    StopEngine();
    ASSERT_TRUE(StartEngineWithWindows());
    CMainFrame* frame = EngineWindows()->EnsureMainFrame();
    ASSERT_NE(frame, nullptr);
    EXPECT_FALSE(frame->trayIcon().visible());
    StopEngineWithWindows();
}

TEST(WindowHelpers, ScreenBounds)
{
    platform::SetScreenSizeProvider([] { return platform::ScreenSize { 800, 600 }; });
    EXPECT_TRUE(IsPointOnScreen(0, 0));
    // On an 800 x 600 screen the last point is (799, 599): width and height themselves are
    // outside.
    EXPECT_TRUE(IsPointOnScreen(799, 599));
    EXPECT_FALSE(IsPointOnScreen(800, 10));
    EXPECT_FALSE(IsPointOnScreen(-1, 10));
    EXPECT_FALSE(IsPointOnScreen(10, -1));
    // With no provider no point is on screen, not even the origin.
    platform::SetScreenSizeProvider({});
    EXPECT_FALSE(IsPointOnScreen(0, 0));
}

TEST_F(Tray, ASplashFadesInsideItsWindowAndGoes)
{
    QPixmap picture(120, 60);
    picture.fill(QColor(200, 40, 40));
    // Nothing here deletes the splash. The QPointer turns null once the window has destroyed
    // itself.
    QPointer<CSplashScreenEx> splash = new CSplashScreenEx(picture);
    splash->SetText("Loading...", QRect(0, 40, 120, 20), Qt::AlignCenter, Qt::white);
    splash->SetStyle(CSplashScreenEx::kFadeOut);
    splash->ShowFor(50);
    // Pixel (5, 5) lies above the text, which starts at row 40, so it shows the bare picture.
    EXPECT_EQ(splash->grab().toImage().pixelColor(5, 5), QColor(200, 40, 40));
    // The wait outlasts the 50 given to ShowFor, so the opacity is read partway through the fade.
    QTest::qWait(150);
    ASSERT_FALSE(splash.isNull());
    EXPECT_LT(splash->opacity(), 1.0);
    EXPECT_GT(splash->opacity(), 0.0);
    EXPECT_TRUE(testwait::Until([&] { return splash.isNull(); }, 2000));

    QPointer<CSplashWnd> plain = new CSplashWnd(picture, 30);
    plain->show();
    EXPECT_TRUE(testwait::Until([&] { return plain.isNull(); }, 2000));
}

} // namespace
} // namespace engine

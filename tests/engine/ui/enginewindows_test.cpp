// The engine's windows: its start with the application object, the hidden main frame with its
// MDI client and tab strip, and the document frames the template makes and discards.
#include "engine/core/Services.h"
#include "engine/document/CEngineApp.h"
#include "engine/ui/CDockChildWnd.h"
#include "engine/ui/CImageObjectView.h"
#include "engine/ui/CMDITabCtrl.h"
#include "engine/ui/CMainFrame.h"
#include "engine/ui/EngineWindows.h"
#include "platform/profile.h"
#include "tests/engine/engine_fixture.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QStatusBar>

#include <memory>

namespace engine {
namespace {

int g_argc = 1;
char g_name[] = "test";
char* g_argv[] = { g_name, nullptr };

// The engine itself stops with each test's application object.
using EngineWindowsTest = enginetest::EngineFixture;

class FailingDocument : public CImageDoc {
public:
    bool OnNewDocument() override { return false; }
};

TEST_F(EngineWindowsTest, TheApplicationObjectStartsAndStopsTheEngine)
{
    {
        QApplication application(g_argc, g_argv);
        ASSERT_NE(TheEngineApp(), nullptr);
        ASSERT_NE(EngineWindows(), nullptr);
        // No widget may be made while the application object is being built: the frame
        // follows at the first turn of the event loop.
        EXPECT_EQ(EngineWindows()->mainFrame(), nullptr);
        QApplication::processEvents();
        CMainFrame* frame = EngineWindows()->mainFrame();
        ASSERT_NE(frame, nullptr);
        EXPECT_TRUE(QApplication::topLevelWidgets().contains(frame));
        EXPECT_FALSE(frame->isVisible());
        EXPECT_EQ(frame->windowTitle(), "Image Quillory");
        EXPECT_EQ(GetEngineSettings().mainWindow, frame);
        EXPECT_EQ(EngineMainWindow(), frame);
        ASSERT_NE(frame->findChild<QMdiArea*>("MDIClient"), nullptr);
        auto* tabs = frame->findChild<CMDITabCtrl*>("42");
        ASSERT_NE(tabs, nullptr);
        EXPECT_FALSE(tabs->isVisible());
        // A fresh profile.
        EXPECT_EQ(tabs->minimumTabs(), 10);
        EXPECT_EQ(EditorStatusVisible, 1);
        EXPECT_EQ(GetEngineSettings().foregroundColor, 0x808080u);
        EXPECT_EQ(GetEngineSettings().backgroundColor, 0xFFFFFFu);
        EXPECT_EQ(QuickPaintOn, 1);
        EXPECT_EQ(frame->send(platform::WM_USER + 999, 0, 0), 0);
    }
    EXPECT_EQ(TheEngineApp(), nullptr);
    EXPECT_EQ(EngineWindows(), nullptr);
    EXPECT_EQ(EngineMainWindow(), nullptr);
}

TEST_F(EngineWindowsTest, DocumentsComeAndGoWithTheirFrames)
{
    platform::WriteProfileInt("Default", "editor status", 0);
    QApplication application(g_argc, g_argv);
    QApplication::processEvents();
    const auto topLevels = QApplication::topLevelWidgets().size();
    ASSERT_EQ(topLevels, 1);
    for (int run = 0; run < 100; ++run) {
        StopEngineWithWindows();
        ASSERT_TRUE(StartEngineWithWindows());
        CEngineApp* app = TheEngineApp();
        CMainFrame* frame = EngineWindows()->mainFrame();
        QMdiArea* client = frame->mdiClient();

        GetEngineSettings().newCanvasWidth = 8; // a white canvas: the document needs a size
        GetEngineSettings().newCanvasHeight = 6;
        CImageDoc* first = app->NewImageDocument();
        ASSERT_NE(first, nullptr);
        auto* firstFrame = static_cast<CDockChildWnd*>(first->frame);
        ASSERT_NE(firstFrame, nullptr);
        EXPECT_EQ(&firstFrame->view()->GetDocument(), first);
        EXPECT_TRUE(firstFrame->view()->initialUpdateDone());
        EXPECT_EQ(client->activeSubWindow(), firstFrame);
        EXPECT_TRUE(firstFrame->statusBar()->isHidden()); // "editor status" 0
        EXPECT_FALSE(frame->isVisible());
        CImageDoc* second = app->NewImageDocument();
        ASSERT_NE(second, nullptr);
        EXPECT_EQ(DocumentFrameCount, 2);
        EXPECT_EQ(client->subWindowList().size(), 2);
        app->CloseDocument(first);
        EXPECT_EQ(DocumentFrameCount, 1);

        app->docTemplate()->SetDocumentFactory([] { return std::make_unique<FailingDocument>(); });
        EXPECT_EQ(app->NewImageDocument(), nullptr);
        EXPECT_EQ(DocumentFrameCount, 1);
        EXPECT_EQ(client->subWindowList().size(), 1);
        EXPECT_EQ(app->docTemplate()->GetDocumentCount(), 1u);
        EXPECT_EQ(second->frame, client->subWindowList()[0]);
    }
    StopEngineWithWindows();
    EXPECT_EQ(DocumentFrameCount, 0);
    EXPECT_EQ(QApplication::topLevelWidgets().size(), topLevels - 1); // the main frame went too
}

TEST_F(EngineWindowsTest, TabStripTakesItsPlaceOnlyFromItsMinimumOn)
{
    QApplication application(g_argc, g_argv);
    CMainFrame* frame = EngineWindows()->EnsureMainFrame();
    frame->resize(400, 300);
    frame->RecalcLayout();
    CMDITabCtrl* tabs = frame->tabControl();
    QMdiArea* client = frame->mdiClient();
    const int clientHeight = frame->centralWidget()->height();
    for (int i = 0; i < 9; ++i)
        tabs->addTab(QString::number(i));
    frame->RecalcLayout();
    EXPECT_TRUE(tabs->isHidden());
    EXPECT_EQ(client->geometry(), frame->centralWidget()->rect());

    tabs->addTab("10");
    frame->RecalcLayout();
    EXPECT_FALSE(tabs->isHidden());
    EXPECT_EQ(client->geometry().top(), 27); // with images
    EXPECT_EQ(client->height(), clientHeight - 27);
    EXPECT_EQ(tabs->geometry(), QRect(0, 0, frame->centralWidget()->width(), 29));

    // Below the client, without images, the strip overlaps the client's last 2 rows.
    CMDITabCtrl below;
    below.Create(frame->centralWidget(), 0);
    below.addTab("one");
    QRect free(0, 0, 200, 100);
    below.LayoutInto(free);
    EXPECT_EQ(free, QRect(0, 0, 200, 74));
    EXPECT_EQ(below.geometry(), QRect(0, 72, 200, 28));
}

TEST_F(EngineWindowsTest, TabsBringTheirFramesForward)
{
    QApplication application(g_argc, g_argv);
    CEngineApp* app = TheEngineApp();
    // The first document needs the main frame before the event loop has turned.
    GetEngineSettings().newCanvasWidth = 8; // a white canvas: the document needs a size
    GetEngineSettings().newCanvasHeight = 6;
    CImageDoc* first = app->NewImageDocument();
    CImageDoc* second = app->NewImageDocument();
    CMainFrame* frame = EngineWindows()->mainFrame();
    ASSERT_NE(frame, nullptr);
    auto* firstFrame = static_cast<QMdiSubWindow*>(first->frame);
    auto* secondFrame = static_cast<QMdiSubWindow*>(second->frame);
    CMDITabCtrl* tabs = frame->tabControl();
    tabs->setTabData(tabs->addTab("first"), QVariant::fromValue(reinterpret_cast<quintptr>(firstFrame)));
    tabs->setTabData(tabs->addTab("second"), QVariant::fromValue(reinterpret_cast<quintptr>(secondFrame)));
    tabs->setCurrentIndex(1);
    EXPECT_EQ(frame->mdiClient()->activeSubWindow(), secondFrame);
    tabs->setCurrentIndex(0);
    EXPECT_EQ(frame->mdiClient()->activeSubWindow(), firstFrame);
    EXPECT_EQ(tabs->FrameOfTab(5), nullptr);
    app->CloseDocument(first);
    EXPECT_EQ(tabs->FrameOfTab(0), nullptr); // the frame is gone, the tab no longer leads to it
}

TEST_F(EngineWindowsTest, BadFrameKeysGiveDefaults)
{
    platform::WriteProfileString("APP", "Tabs", "-3");
    platform::WriteProfileString("Default", "foreground color", "green");
    platform::WriteProfileString("Default", "background color", "-1");
    QApplication application(g_argc, g_argv);
    EXPECT_EQ(EngineWindows()->EnsureMainFrame()->tabControl()->minimumTabs(), 10);
    EXPECT_EQ(GetEngineSettings().foregroundColor, 0x808080u);
    EXPECT_EQ(GetEngineSettings().backgroundColor, 0xFFFFFFu);
}

} // namespace
} // namespace engine

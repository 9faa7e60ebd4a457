// The engine's windows: its start with the application object, the hidden main frame with its
// MDI client and tab strip, and the document frames the template makes and discards.
#include "engine/core/Dib.h"
#include "engine/core/Services.h"
#include "engine/document/CEngineApp.h"
#include "engine/document/Process.h"
#include "engine/ui/CDockChildWnd.h"
#include "engine/ui/CImageObjectView.h"
#include "engine/ui/CMDITabCtrl.h"
#include "engine/ui/CMainFrame.h"
#include "engine/ui/EngineWindows.h"
#include "platform/process_params.h"
#include "platform/profile.h"
#include "tests/engine/engine_fixture.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QStatusBar>

#include <atomic>
#include <memory>
#include <thread>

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

// Passes everything on to the editor's windows, counting the frames asked for.
class CountingFrameHost : public DocumentFrameHost {
public:
    explicit CountingFrameHost(DocumentFrameHost* windows) : windows_(windows) {}
    bool CreateDocumentFrame(CImageDoc& document) override
    {
        ++framesMade;
        return windows_->CreateDocumentFrame(document);
    }
    void InitialUpdateFrame(CImageDoc& document, bool makeVisible) override
    {
        windows_->InitialUpdateFrame(document, makeVisible);
    }
    void DestroyDocumentFrame(CImageDoc& document) override { windows_->DestroyDocumentFrame(document); }
    void UpdateViews(CImageDoc& document, int hint, void* hintObject) override
    {
        ++viewUpdates;
        windows_->UpdateViews(document, hint, hintObject);
    }
    std::atomic<int> framesMade {0};
    std::atomic<int> viewUpdates {0};

private:
    DocumentFrameHost* windows_;
};

TEST_F(EngineWindowsTest, TheEntryPointTouchesNoWindowFromItsOwnThread)
{
    // The framing run calls the entry point from a thread of its own while the editor's windows
    // live on this one: the documents of its calls get no frame, no view, no widget.
    QApplication application(g_argc, g_argv);
    QApplication::processEvents();
    CEngineApp* app = TheEngineApp();
    ASSERT_NE(EngineWindows()->mainFrame(), nullptr);
    CountingFrameHost counting(app->docTemplate()->frameHost());
    app->docTemplate()->SetFrameHost(&counting);
    const auto widgets = QApplication::allWidgets().size();
    const unsigned untitled = app->docTemplate()->untitledCount();

    platform::ProcessParams shadow {};
    shadow.Op = platform::kProcessDropShadow;
    shadow.BackColor = 0xC0C0C0;
    shadow.Value1 = 4;
    shadow.Value2 = 60;
    shadow.Value3 = shadow.Value4 = 3;
    platform::ProcessParams mat {};
    mat.Op = platform::kProcessMatCanvas;
    mat.Color = mat.BackColor = 0xFFFFFF;
    mat.CanvasWidth = 40;
    mat.CanvasHeight = 30;
    int results = 0;
    std::atomic<bool> done {false};
    std::thread engine([&] {
        for (const platform::ProcessParams& asked : { shadow, mat }) {
            platform::ProcessParams p = asked;
            p.Image = CreateEmptyDib(20, 10, 24);
            platform::HGLOBAL record = platform::GlobalAlloc(platform::GMEM_MOVEABLE, sizeof p);
            {
                platform::GlobalLockGuard lock(record);
                *static_cast<platform::ProcessParams*>(lock.data()) = p;
            }
            platform::HGLOBAL result = ::Process(record);
            results += result != nullptr;
            platform::GlobalFree(result);
            platform::GlobalFree(record);
        }
        done = true;
    });
    // This thread keeps answering, as the window's thread does during a run, so that a call that
    // wanted a window made here would get it and show up in the counts.
    while (!done)
        QApplication::processEvents(QEventLoop::AllEvents, 10);
    engine.join();
    EXPECT_EQ(results, 2);
    EXPECT_EQ(counting.framesMade, 0);
    EXPECT_EQ(counting.viewUpdates, 0);
    EXPECT_EQ(QApplication::allWidgets().size(), widgets);
    EXPECT_EQ(app->docTemplate()->GetDocumentCount(), 0u);
    EXPECT_EQ(app->docTemplate()->untitledCount(), untitled);
    app->docTemplate()->SetFrameHost(EngineWindows());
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

// The engine's windows: its start with the application object, the hidden main frame with its
// MDI client and tab strip, the document frames the template makes and discards, the views
// their panes swap between the view modes, and metafile pictures rendered to packed DIBs.
#include "engine/core/Dib.h"
#include "engine/core/DibImage.h"
#include "engine/core/Services.h"
#include "engine/core/ui/DibPaint.h"
#include "engine/document/CEngineApp.h"
#include "engine/document/ChannelCommands.h"
#include "engine/document/MetaFile.h"
#include "engine/document/Process.h"
#include "engine/pixel/channel.h"
#include "engine/ui/CDockChildWnd.h"
#include "engine/ui/CImageMapView.h"
#include "engine/ui/CImageObjectView.h"
#include "engine/ui/CImageViewIndex.h"
#include "engine/ui/CMDITabCtrl.h"
#include "engine/ui/CMainFrame.h"
#include "engine/ui/EngineWindows.h"
#include "engine/ui/MetafilePlayer.h"
#include "platform/memory.h"
#include "platform/process_params.h"
#include "platform/profile.h"
#include "tests/engine/engine_fixture.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QEvent>
#include <QImage>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QPointer>
#include <QStatusBar>

#include <atomic>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>
#include <thread>
#include <vector>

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
    // The hidden frame and the bars built with it (no window shown) are all there is.
    const auto topLevels = QApplication::topLevelWidgets().size();
    ASSERT_GE(topLevels, 1);
    for (QWidget* widget : QApplication::topLevelWidgets())
        EXPECT_FALSE(widget->isVisible()) << widget->metaObject()->className();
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
    EXPECT_EQ(QApplication::topLevelWidgets().size(), 0); // the main frame and its bars went too
}

// Selection to path is not offered while the document's view has the path creation tool, which
// edits the path itself.
TEST_F(EngineWindowsTest, SelectionToPathFollowsTheViewsTool)
{
    QApplication application(g_argc, g_argv);
    QApplication::processEvents();
    GetEngineSettings().newCanvasWidth = 8;
    GetEngineSettings().newCanvasHeight = 6;
    CImageDoc* doc = TheEngineApp()->NewImageDocument();
    ASSERT_NE(doc, nullptr);
    CImageObjectView* view = static_cast<CDockChildWnd*>(doc->frame)->view();
    ASSERT_NE(view, nullptr);
    doc->viewMode = kViewEdit;
    doc->selection->CombineRect(kChannelAdd, 1, 1, 3, 3);
    view->m_nTool = 26;
    doc->toolId = 1;
    EXPECT_FALSE(OnUpdateSelectionToPath(*doc));
    view->m_nTool = 8;
    doc->toolId = 26;
    EXPECT_TRUE(OnUpdateSelectionToPath(*doc));
    TheEngineApp()->CloseDocument(doc);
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

// The old view of a switch goes once the command that switched has returned.
void disposeOldViews()
{
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

TEST_F(EngineWindowsTest, OptimizeViewReplacesTheEditingViewWhichComesBackAsItWas)
{
    QApplication application(g_argc, g_argv);
    ASSERT_TRUE(StartEngineWithWindows());
    EngineSettings& s = GetEngineSettings();
    s.undoMode = 0;
    s.newDocumentSource = 2;
    s.backgroundColor = platform::RGB(200, 40, 40);
    s.newCanvasWidth = 60, s.newCanvasHeight = 40;
    CImageDoc* doc = TheEngineApp()->NewImageDocument();
    ASSERT_NE(doc, nullptr);
    auto* frame = static_cast<CDockChildWnd*>(doc->frame);
    ASSERT_NE(frame, nullptr);
    frame->resize(320, 240);
    frame->show();
    QPointer<CImageObjectView> editing = frame->view();
    ASSERT_TRUE(editing);
    editing->SetZoom(2.0f);
    editing->m_ptScroll = { 13, 7 };
    editing->m_nTool = 5;

    doc->OnOptimizeMode();
    disposeOldViews();
    EXPECT_EQ(doc->viewMode, kViewOptimize);
    EXPECT_FALSE(editing) << "the editing view left the pane";
    EXPECT_EQ(frame->view(), nullptr);
    CImageViewIndex* index = frame->imageViewIndex();
    ASSERT_NE(index, nullptr);
    EXPECT_EQ(frame->activeView(), index);
    EXPECT_FALSE(index->isHidden());
    ASSERT_NE(index->preview(), nullptr) << "the optimize image was converted for the view";
    EXPECT_EQ(index->preview()->width, 60);
    // The converted picture (the new canvas is white) on the patterned margin.
    const QImage shown = index->grab().toImage();
    EXPECT_EQ(shown.pixel(5, 5) & 0xFFFFFF, 0xFFFFFFu);
    EXPECT_EQ(shown.pixel(70, 50) & 0xFFFFFF, OptimizeViewBackgroundTile().pixel(70 % 32, 50 % 32) & 0xFFFFFF);
    if (const char* shots = std::getenv("TESS_SCREENSHOTS"))
        frame->grab().save(QString(shots) + "/optimize_view.png");

    doc->OnEditMode();
    disposeOldViews();
    EXPECT_EQ(doc->viewMode, kViewEdit);
    EXPECT_EQ(frame->imageViewIndex(), nullptr);
    CImageObjectView* back = frame->view();
    ASSERT_NE(back, nullptr);
    EXPECT_EQ(frame->activeView(), back);
    EXPECT_FLOAT_EQ(back->m_fScale, 2.0f);
    EXPECT_EQ(back->m_ptScroll.x, 13);
    EXPECT_EQ(back->m_ptScroll.y, 7);
    EXPECT_EQ(back->m_nTool, 5);
    EXPECT_EQ(back->GetTotalSize(), QSize(120, 80));

    // Undo of the return shows the optimize view again; redo the editing view.
    doc->UndoSteps(true, true, nullptr);
    disposeOldViews();
    EXPECT_NE(frame->imageViewIndex(), nullptr);
    doc->Redo();
    disposeOldViews();
    ASSERT_NE(frame->view(), nullptr);
    EXPECT_FLOAT_EQ(frame->view()->m_fScale, 2.0f);

    // The image-map mode shows its own view over the composed canvas.
    doc->OnImageMapMode();
    disposeOldViews();
    EXPECT_EQ(doc->viewMode, kViewImageMap);
    ASSERT_NE(frame->mapView(), nullptr);
    EXPECT_EQ(frame->activeView(), frame->mapView());
    EXPECT_EQ(frame->view(), nullptr);
    EXPECT_EQ(frame->mapView()->GetTotalSize(), QSize(60, 40));
    TheEngineApp()->CloseDocument(doc);
}

std::vector<std::uint8_t> readFile(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    return { std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>() };
}

TEST_F(EngineWindowsTest, MetafileRendersFittedOverACrossHatch)
{
    QApplication application(g_argc, g_argv);
    const std::vector<std::uint8_t> emf = readFile(std::string(TESS_TEST_DATA) + "/metafile/rect.emf");
    ASSERT_FALSE(emf.empty());
    CMetaFile picture;
    picture.SetPicture(emf);
    picture.SetBounds(0, 0, 1440, 720);
    picture.SetUnitsPerInch(1440); // 254 x 127: fitted into 300 x 100 it takes x 50 to 250

    platform::HGLOBAL dib = RenderMetafileToDib(&picture, platform::RECT { 0, 0, 300, 100 });
    ASSERT_NE(dib, nullptr);
    const QImage image = DibToImage(dib);
    platform::GlobalFree(dib);
    ASSERT_EQ(image.size(), QSize(300, 100));
    if (const char* shots = std::getenv("TESS_SCREENSHOTS"))
        image.save(QString(shots) + "/metafile_render.png");
    // The picture: a blue ground with a red rectangle in its middle.
    EXPECT_EQ(image.pixel(150, 50) & 0xFFFFFF, 0xFF0000u);
    EXPECT_EQ(image.pixel(60, 5) & 0xFFFFFF, 0x0000FFu);
    EXPECT_EQ(image.pixel(240, 95) & 0xFFFFFF, 0x0000FFu);
    // Beside it the black hatch on white.
    int black = 0, white = 0;
    for (int y = 0; y < 100; ++y)
        for (int x = 0; x < 45; ++x) {
            const QRgb p = image.pixel(x, y) & 0xFFFFFF;
            black += p == 0;
            white += p == 0xFFFFFF;
            ASSERT_TRUE(p == 0 || p == 0xFFFFFF) << x << "," << y;
        }
    EXPECT_GT(black, 300);
    EXPECT_GT(white, black);

    // A picture the converter cannot read leaves only the hatch.
    CMetaFile broken;
    broken.SetPicture(std::vector<std::uint8_t>(64, 0x5A));
    platform::HGLOBAL hatchOnly = RenderMetafileToDib(&broken, platform::RECT { 0, 0, 40, 20 });
    ASSERT_NE(hatchOnly, nullptr);
    const QImage hatch = DibToImage(hatchOnly);
    platform::GlobalFree(hatchOnly);
    int hatchBlack = 0;
    for (int y = 0; y < 20; ++y)
        for (int x = 0; x < 40; ++x)
            hatchBlack += (hatch.pixel(x, y) & 0xFFFFFF) == 0;
    EXPECT_GT(hatchBlack, 0);
    EXPECT_EQ(RenderMetafileToDib(&picture, platform::RECT { 0, 0, 0, 10 }), nullptr);
}

} // namespace
} // namespace engine

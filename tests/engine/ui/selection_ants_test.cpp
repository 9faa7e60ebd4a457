// The marching ants of an editing view: drawn on the overlay along the selection outline,
// moving with the timer, held while paused, not drawn while hidden and erased when stopped; and
// an outline too large for memory, kept as far as it goes.
#include "engine/document/CImageDoc.h"
#include "engine/pixel/boundary.h"
#include "engine/ui/CDockChildWnd.h"
#include "engine/ui/CImageObjectView.h"
#include "engine/ui/CMainFrame.h"
#include "engine/ui/CSelection.h"
#include "engine/ui/EngineWindows.h"
#include "tests/engine/engine_fixture.h"
#include "tests/engine/ui/focused_document.h"
#include "tests/engine/ui/ui_fixture.h"
#include "tests/support/window_waits.h"

#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QApplication>
#include <QMenuBar>
#include <QTest>

#include <filesystem>

namespace engine {
namespace {

int g_argc = 1;
char g_name[] = "test";
char* g_argv[] = { g_name, nullptr };

using SelectionAntsTest = enginetest::EngineFixture;

bool drawn(const QImage& overlay, int x, int y)
{
    return qAlpha(overlay.pixel(x, y)) != 0;
}

TEST_F(SelectionAntsTest, AntsFollowTheOutlineAndTheirTimers)
{
    QApplication application(g_argc, g_argv);
    EngineSettings& settings = GetEngineSettings();
    settings.newDocumentSource = 2;
    settings.newCanvasWidth = 40, settings.newCanvasHeight = 30;
    CImageDoc doc;
    ASSERT_TRUE(doc.OnNewDocument());
    doc.selection->PushUndo(0); // as every selection command does before it changes the mask
    doc.selection->CombineRect(kChannelAdd, 5, 6, 12, 8);
    CImageObjectView view(doc);
    view.resize(40, 30);
    CSelection* ants = view.Selection();

    // Paused: a start only asks for a new outline; the last resume starts the ants.
    ants->Pause();
    ants->Start(true);
    QTest::qWait(40);
    EXPECT_TRUE(ants->buckets()[0].empty());
    ants->Resume();
    QTest::qWait(40);
    const QImage& overlay = view.AntsOverlay();
    // The rectangle's outline sits on its own border pixels; inside and outside stay clear.
    EXPECT_TRUE(drawn(overlay, 5, 6));
    EXPECT_TRUE(drawn(overlay, 16, 13));
    EXPECT_TRUE(drawn(overlay, 10, 6));
    EXPECT_FALSE(drawn(overlay, 10, 10));
    EXPECT_FALSE(drawn(overlay, 4, 6));
    EXPECT_FALSE(drawn(overlay, 17, 13));
    // Phase 0 draws buckets 0-3 white and 4-7 black: (x - y) & 7 picks the colour.
    EXPECT_EQ(overlay.pixel(6, 6), qRgb(255, 255, 255)); // (6 - 6) & 7 = 0
    EXPECT_EQ(overlay.pixel(5, 6), qRgb(0, 0, 0)); // (5 - 6) & 7 = 7
    const auto path = std::filesystem::path(TESS_BUILD_DIR) / "selection-ants.png";
    view.grab().save(QString::fromStdString(path.string()));

    // A step moves the dash: after one march bucket 4 turns white and bucket 0 black.
    ants->March();
    EXPECT_EQ(ants->phase(), 1);
    EXPECT_EQ(view.AntsOverlay().pixel(6, 6), qRgb(0, 0, 0));
    for (int i = 0; i < 7; ++i)
        ants->March();
    EXPECT_EQ(ants->phase(), 0);

    ants->Stop();
    EXPECT_FALSE(ants->running());
    EXPECT_FALSE(drawn(view.AntsOverlay(), 5, 6));
    ants->ToggleHidden();
    EXPECT_TRUE(ants->hidden());
    QTest::qWait(40);
    EXPECT_FALSE(drawn(view.AntsOverlay(), 5, 6)); // hidden ants are not drawn
    EXPECT_TRUE(ants->running()); // but their timers run
}

// When the outline's arrays cannot grow (here held to three elements, as memory running out
// would), the boundary keeps the segments it found, the ants march along the points their
// buckets hold, and the user is told once.
class OutlineMemoryTest : public enginetest::UiFixture {
protected:
    void TearDown() override
    {
        LimitOutlineArrays(0);
        StopEngineWithWindows();
        UiFixture::TearDown();
    }
};

TEST_F(OutlineMemoryTest, AnOutlineThatCannotGrowKeepsWhatItHasAndSaysSo)
{
    CMainFrame* frame = enginetest::StartEditorFrame();
    ASSERT_NE(frame, nullptr);
    CImageDoc* doc = enginetest::OpenFocused(frame, 60, 40);
    ASSERT_NE(doc, nullptr);
    CDockChildWnd* child = static_cast<CDockChildWnd*>(doc->frame);
    // The view makes its ants afresh for a new selection: asked for each time.
    CImageObjectView* view = child->view();
    LimitOutlineArrays(3);
    messages_.clear();
    ASSERT_TRUE(enginetest::ChooseFromMenuBar(frame, { "&Select", "Select &All\tCtrl+A" }));
    ASSERT_TRUE(testwait::Until(
        [view] { return !view->Selection()->buckets()[0].empty() && !view->Selection()->recompute(); }));
    CSelection* ants = view->Selection();
    QTest::qWait(50);
    EXPECT_EQ(messages_, std::vector<std::string> { "Computer memory is too low." });
    const std::vector<BoundarySegment>* inside = nullptr;
    const std::vector<BoundarySegment>* outside = nullptr;
    ASSERT_TRUE(child->document().GetSelectionBoundary(&inside, &outside));
    ASSERT_NE(inside, nullptr);
    EXPECT_EQ(inside->size(), 3u) << "three of the rectangle's four edges";
    for (const auto& bucket : ants->buckets())
        EXPECT_EQ(bucket.size(), 3u);
    EXPECT_TRUE(ants->running());
}

} // namespace
} // namespace engine

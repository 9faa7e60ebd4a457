// The editor's document windows and their picture worked through a person's own roads: the
// image bar's buttons, the window's keys.
#include "engine/document/CEngineApp.h"
#include "engine/document/CImageDoc.h"
#include "engine/ui/CDockChildWnd.h"
#include "engine/ui/CImageObjectView.h"
#include "engine/ui/CMainFrame.h"
#include "engine/ui/CNGenericToolBar.h"
#include "engine/ui/EngineWindows.h"
#include "tests/engine/ui/focused_document.h"
#include "tests/engine/ui/ui_fixture.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QLabel>
#include <QStatusBar>
#include <QTest>
#include <QToolBar>

#include <functional>
#include <string>
#include <vector>

namespace engine {
namespace {

class DocumentFrameRoads : public enginetest::UiFixture {
protected:
    void SetUp() override
    {
        UiFixture::SetUp();
        frame = enginetest::StartEditorFrame();
        ASSERT_NE(frame, nullptr);
    }
    void TearDown() override
    {
        StopEngineWithWindows();
        UiFixture::TearDown();
    }
    static CImageObjectView* ViewOf(CImageDoc* doc) { return static_cast<CDockChildWnd*>(doc->frame)->view(); }

    CMainFrame* frame = nullptr;
};

// A picture made by File > New opens in a window of the client's default size, below and right
// of the one before, that shows all of a small picture; the zoom tool's first click zooms it.
TEST_F(DocumentFrameRoads, ANewPictureOpensInADefaultWindowThatShowsItAndTakesTheFirstClick)
{
    enginetest::UseUnlimitedUndo(); // the test looks at or takes back its undo steps
    for (int opened = 0; opened < 2; ++opened) {
        SCOPED_TRACE(opened);
        CImageDoc* doc = enginetest::OpenFocused(frame, 200, 150);
        ASSERT_NE(doc, nullptr);
        auto* child = static_cast<CDockChildWnd*>(doc->frame);
        CImageObjectView* view = ViewOf(doc);
        EXPECT_TRUE(frame->mdiClient()->viewport()->rect().contains(child->geometry()));
        EXPECT_GE(view->width(), 200);
        EXPECT_GE(view->height(), 150);
        // The first at the top left, the next one step down and right of it.
        EXPECT_EQ(child->x(), child->y());
        EXPECT_EQ(child->x() > 0, opened > 0);
        // Its title bar names the picture as the New dialog named it.
        ASSERT_FALSE(doc->GetTitle().empty());
        EXPECT_EQ(child->windowTitle().toStdString(), doc->GetTitle());
        SaveGrab(*frame, "new_picture_window_" + std::to_string(opened));
        enginetest::PressKey(Qt::Key_Z, Qt::ShiftModifier); // the zoom tool
        ASSERT_EQ(view->m_nTool, 4);
        enginetest::ClickPicture(frame, doc, view->CanvasToClient(100, 75));
        EXPECT_EQ(view->m_fScale, 2.0f);
    }
}

// The status panes of the picture's window: the zoom, the canvas size and the view's name.
std::vector<std::string> PaneTexts(CImageDoc* doc)
{
    std::vector<std::string> texts;
    QStatusBar* bar = static_cast<CDockChildWnd*>(doc->frame)->statusBar();
    for (unsigned id : kStatusPaneIds) {
        auto* pane = bar->findChild<QLabel*>(QString::number(id));
        texts.push_back(pane ? pane->text().toStdString() : "no pane");
    }
    return texts;
}

// Once a click of the zoom tool has filled the panes, they follow the picture whichever road
// changes it next: a zoom from the menu, a turned canvas, the way back from another view.
TEST_F(DocumentFrameRoads, TheStatusPanesFollowEveryRoadThatChangesWhatTheyShow)
{
    enginetest::UseUnlimitedUndo(); // the test looks at or takes back its undo steps
    const struct {
        const char* road;
        std::function<void(CMainFrame*)> change;
        std::vector<std::string> panes;
    } roads[] = {
        { "View > Zoom Out",
            [](CMainFrame* frame) {
                EXPECT_TRUE(enginetest::ChooseFromMenuBar(frame, { "&View", "Zoom &Out\tCtrl+-" }));
            },
            { "Image", "100.00%", "(200, 150)", "" } },
        { "Image > Rotate Canvas > Rotate 90 CW",
            [](CMainFrame* frame) {
                EXPECT_TRUE(enginetest::ChooseFromMenuBar(frame, { "&Image", "R&otate Canvas", "Rotate &90 CW" }));
            },
            { "Image", "200.00%", "(150, 200)", "" } },
        { "the optimize view and back",
            [](CMainFrame* frame) {
                EXPECT_TRUE(enginetest::ClickBarButton(frame->generalToolBar(), 10846));
                EXPECT_TRUE(enginetest::ClickBarButton(frame->generalToolBar(), 10847));
            },
            // The editing view comes back at the zoom it had.
            { "Image", "200.00%", "(200, 150)", "" } },
    };
    for (const auto& road : roads) {
        SCOPED_TRACE(road.road);
        CImageDoc* doc = enginetest::OpenFocused(frame, 200, 150);
        ASSERT_NE(doc, nullptr);
        // The window made as large as a person drags it, so that the picture shows.
        static_cast<CDockChildWnd*>(doc->frame)->resize(500, 400);
        enginetest::ClickPicture(frame, doc, QPoint(20, 20));
        enginetest::PressKey(Qt::Key_Z, Qt::ShiftModifier); // the zoom tool
        ASSERT_EQ(ViewOf(doc)->m_nTool, 4);
        // Away from the first click, which a second one there would make a double click.
        enginetest::ClickPicture(frame, doc, QPoint(60, 50));
        ASSERT_EQ(PaneTexts(doc), (std::vector<std::string> { "Image", "200.00%", "(200, 150)", "" }));
        road.change(frame);
        QApplication::processEvents();
        ASSERT_NE(ViewOf(doc), nullptr);
        EXPECT_EQ(PaneTexts(doc), road.panes);
        doc->SetModifiedFlag(false);
        TheEngineApp()->CloseDocument(doc);
    }
}

} // namespace
} // namespace engine

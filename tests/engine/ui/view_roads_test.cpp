// The editing view as a person reaches it: a picture made with File > New, clicked, and worked
// with keys on the focused widget. The path tools' selection keeps its ants through the next
// key release; an armed Lens Flare or Color Cast takes a click outside
// the view.
#include "engine/document/CEngineApp.h"
#include "engine/document/CImageDoc.h"
#include "engine/document/DocTemplate.h"
#include "engine/pixel/channel.h"
#include "engine/pixel/paths.h"
#include "engine/ui/CDockChildWnd.h"
#include "engine/ui/CImageObjectView.h"
#include "engine/ui/CMainFrame.h"
#include "engine/ui/CSelection.h"
#include "engine/ui/EngineWindows.h"
#include "tests/engine/ui/focused_document.h"
#include "tests/engine/ui/ui_fixture.h"
#include "tests/support/window_waits.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QStatusBar>
#include <QTest>

namespace engine {
namespace {

class ViewRoads : public enginetest::UiFixture {
protected:
    void SetUp() override
    {
        UiFixture::SetUp();
        frame = enginetest::StartEditorFrame();
        ASSERT_NE(frame, nullptr);
        frame->resize(1100, 700);
        frame->show();
        ASSERT_TRUE(testwait::Active(frame));
        SetNewImageDialog([](int, int) { return std::optional(NewImageChoice { 100, 80, 0, "picture", 72 }); });
        ASSERT_TRUE(enginetest::ChooseFromMenuBar(frame, { "&File", "&New...\tCtrl+N" }));
        ASSERT_EQ(TheEngineApp()->docTemplate()->documents().size(), 1u);
        doc = TheEngineApp()->docTemplate()->documents().back().get();
        view = static_cast<CDockChildWnd*>(doc->frame)->view();
        ASSERT_NE(view, nullptr);
        // The offscreen platform gives the activation back to no window when a menu closes;
        // the window manager would, as the click lands.
        ASSERT_TRUE(testwait::Active(frame));
        QTest::mouseClick(view, Qt::LeftButton, {}, view->CanvasToClient(90, 70));
        ASSERT_EQ(QApplication::focusWidget(), view) << "the clicked picture takes the keys";
    }
    void TearDown() override
    {
        SetNewImageDialog({});
        StopEngineWithWindows();
        UiFixture::TearDown();
    }
    void Key(Qt::Key key, Qt::KeyboardModifiers modifiers = {})
    {
        QTest::keyClick(QApplication::focusWidget(), key, modifiers);
    }

    CMainFrame* frame = nullptr;
    CImageDoc* doc = nullptr;
    CImageObjectView* view = nullptr;
};

// The path tools (the path tool, the intelligent lasso) set the selection mode through the view
// as they make their selection; the next key released must not hide the new selection's ants,
// which only Ctrl+Alt hides.
TEST_F(ViewRoads, ThePathToolsSelectionKeepsItsAntsThroughTheNextKeyRelease)
{
    Key(Qt::Key_A, Qt::ControlModifier); // Select All
    ASSERT_TRUE(doc->selection && !doc->selection->IsEmpty());
    // What the path tool does as it turns its outline into the selection.
    GetPathServices().SetSelectionMode(view, kChannelReplace);
    ASSERT_EQ(view->m_bKeysHeld, 1);
    CSelection* ants = view->Selection();
    ASSERT_NE(ants, nullptr);
    ASSERT_FALSE(ants->hidden());

    Key(Qt::Key_Shift);
    EXPECT_FALSE(ants->hidden()) << "a key released after the selection was made";
    EXPECT_EQ(ants->pauseCount(), 0);
    EXPECT_EQ(view->m_bKeysHeld, 0);

    // Ctrl+Alt still hides them while held, and the release shows them again.
    QTest::keyPress(QApplication::focusWidget(), Qt::Key_Control, Qt::ControlModifier);
    QTest::keyPress(QApplication::focusWidget(), Qt::Key_Alt, Qt::ControlModifier | Qt::AltModifier);
    EXPECT_TRUE(ants->hidden());
    QTest::keyRelease(QApplication::focusWidget(), Qt::Key_Alt, Qt::ControlModifier);
    EXPECT_FALSE(ants->hidden());
    QTest::keyRelease(QApplication::focusWidget(), Qt::Key_Control, {});
    EXPECT_FALSE(ants->hidden());
}

// Lens Flare and Color Cast, once armed, hold the mouse: a click on the document
// window's status bar, outside the view, is the pick's click.
TEST_F(ViewRoads, AnArmedPickTakesAClickOutsideTheView)
{
    enginetest::UseUnlimitedUndo(); // the test looks at or takes back its undo steps
    const struct {
        const char* name;
        unsigned command;
        int CImageObjectView::*armed;
    } picks[] = {
        { "Lens Flare", 8857, &CImageObjectView::m_bPickLensFlare },
        { "Color Cast", 8830, &CImageObjectView::m_bPickColorCast },
    };
    QStatusBar* outside = static_cast<CDockChildWnd*>(doc->frame)->statusBar();
    for (const auto& pick : picks) {
        SCOPED_TRACE(pick.name);
        const int stepsBefore = doc->undoStepCount();
        // The command as its menu item sends it.
        ASSERT_TRUE(frame->RouteCommand(pick.command));
        ASSERT_EQ(view->*pick.armed, 1);
        // The click comes to the window where it falls, as a person's does.
        const QPoint at = frame->mapFromGlobal(outside->mapToGlobal(outside->rect().center()));
        ASSERT_FALSE(view->rect().contains(view->mapFromGlobal(frame->mapToGlobal(at))));
        QTest::mouseClick(frame->windowHandle(), Qt::LeftButton, {}, at);
        EXPECT_EQ(view->*pick.armed, 0) << "the click outside ended the pick";
        EXPECT_EQ(QWidget::mouseGrabber(), nullptr) << "the mouse is free again";
        if (pick.armed == &CImageObjectView::m_bPickLensFlare) {
            EXPECT_EQ(doc->undoStepCount(), stepsBefore + 1);
            EXPECT_EQ(doc->GetUndoText(), "Flare");
        }
    }
}

} // namespace
} // namespace engine

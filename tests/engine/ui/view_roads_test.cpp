// The editing view as a person reaches it: a picture made with File > New, clicked, and worked
// with keys on the focused widget and items of the menus. The path tool's selection keeps its
// ants through the next key release; an armed Lens Flare or Color Cast takes a click outside
// the view.
#include "engine/document/CEngineApp.h"
#include "engine/document/CImageDoc.h"
#include "engine/document/DocTemplate.h"
#include "engine/pixel/channel.h"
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
        QApplication::setActiveWindow(frame);
        ASSERT_TRUE(testwait::Active(frame));
        SetNewImageDialog([](int, int) { return std::optional(NewImageChoice { 100, 80, 0, "picture", 72 }); });
        ASSERT_TRUE(enginetest::ChooseFromMenuBar(frame, { "&File", "&New...\tCtrl+N" }));
        ASSERT_EQ(TheEngineApp()->docTemplate()->documents().size(), 1u);
        doc = TheEngineApp()->docTemplate()->documents().back().get();
        view = static_cast<CDockChildWnd*>(doc->frame)->view();
        ASSERT_NE(view, nullptr);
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
    void Click(int canvasX, int canvasY, Qt::MouseButton button = Qt::LeftButton)
    {
        QTest::mouseClick(view, button, {}, view->CanvasToClient(canvasX, canvasY));
    }

    CMainFrame* frame = nullptr;
    CImageDoc* doc = nullptr;
    CImageObjectView* view = nullptr;
};

// The path tool sets the selection mode as it selects the inside of its outline; the next key
// released must not hide the new selection's ants, which only Ctrl+Alt hides.
TEST_F(ViewRoads, ThePathToolsSelectionKeepsItsAntsThroughTheNextKeyRelease)
{
    Key(Qt::Key_P, Qt::ShiftModifier);
    ASSERT_EQ(view->m_nTool, 26);
    for (QPoint corner : { QPoint(20, 20), QPoint(70, 20), QPoint(70, 60), QPoint(20, 60) })
        Click(corner.x(), corner.y());
    Click(20, 20, Qt::RightButton); // closes the outline
    Click(45, 40); // inside: the outline becomes the selection
    ASSERT_TRUE(doc->selection && !doc->selection->IsEmpty());
    CSelection* ants = view->Selection();
    ASSERT_NE(ants, nullptr);
    ASSERT_FALSE(ants->hidden());

    Key(Qt::Key_Shift);
    EXPECT_FALSE(ants->hidden()) << "a key released after the selection was made";
    EXPECT_EQ(ants->pauseCount(), 0);

    // Ctrl+Alt still hides them while held, and the release shows them again.
    QTest::keyPress(QApplication::focusWidget(), Qt::Key_Control, Qt::ControlModifier);
    QTest::keyPress(QApplication::focusWidget(), Qt::Key_Alt, Qt::ControlModifier | Qt::AltModifier);
    EXPECT_TRUE(ants->hidden());
    QTest::keyRelease(QApplication::focusWidget(), Qt::Key_Alt, Qt::ControlModifier);
    EXPECT_FALSE(ants->hidden());
    QTest::keyRelease(QApplication::focusWidget(), Qt::Key_Control, {});
    EXPECT_FALSE(ants->hidden());
}

// Lens Flare and Color Cast, armed from their menus, hold the mouse: a click on the document
// window's status bar, outside the view, is the pick's click.
TEST_F(ViewRoads, AnArmedPickTakesAClickOutsideTheView)
{
    const struct {
        const char* name;
        QStringList menu;
        int CImageObjectView::*armed;
    } picks[] = {
        { "Lens Flare", { "&File", "E&ffects", "Lens &Flare" }, &CImageObjectView::m_bPickLensFlare },
        { "Color Cast", { "&Adjust/Enhance", "&Color", "&Color Cast" }, &CImageObjectView::m_bPickColorCast },
    };
    QStatusBar* outside = static_cast<CDockChildWnd*>(doc->frame)->statusBar();
    for (const auto& pick : picks) {
        SCOPED_TRACE(pick.name);
        const int stepsBefore = doc->undoStepCount();
        ASSERT_TRUE(enginetest::ChooseFromMenuBar(frame, pick.menu));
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

// The picture takes the keyboard as a person works it: a new picture's window, a click in the
// picture and a click on its window's tab give the editing view the focus, and with it the view's
// keys and the commands of the view and its document in the menus.
#include "engine/document/CImageDoc.h"
#include "engine/pixel/channel.h"
#include "engine/ui/CDockChildWnd.h"
#include "engine/ui/CImageObjectView.h"
#include "engine/ui/CMainFrame.h"
#include "engine/ui/EngineWindows.h"
#include "tests/engine/ui/focused_document.h"
#include "tests/engine/ui/ui_fixture.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QMenu>
#include <QTest>

namespace engine {
namespace {

class PictureKeyboard : public enginetest::UiFixture {
protected:
    void SetUp() override
    {
        UiFixture::SetUp();
        frame = enginetest::StartEditorFrame();
        ASSERT_NE(frame, nullptr);
    }
    void TearDown() override
    {
        CImageObjectView::ContextMenuRunner() = nullptr;
        StopEngineWithWindows();
        UiFixture::TearDown();
    }
    CCmdUI Update(unsigned id)
    {
        CCmdUI ui;
        frame->RouteUpdate(id, ui);
        return ui;
    }
    static CImageObjectView* ViewOf(CImageDoc* doc) { return static_cast<CDockChildWnd*>(doc->frame)->view(); }

    CMainFrame* frame = nullptr;
};

TEST_F(PictureKeyboard, AClickInThePictureGivesItTheKeysAndTheMenus)
{
    enginetest::UseUnlimitedUndo(); // the test looks at or takes back its undo steps
    // Larger than the frame, so that the view's own keys have somewhere to scroll.
    CImageDoc* doc = enginetest::OpenFocused(frame, 1600, 1200);
    ASSERT_NE(doc, nullptr);
    CImageObjectView* view = ViewOf(doc);
    ASSERT_NE(view, nullptr);
    // A click in the picture (the marquee's click, which selects nothing) gives it the keyboard.
    QTest::mouseClick(view, Qt::LeftButton, {}, QPoint(60, 40));
    EXPECT_EQ(QApplication::focusWidget(), view);
    EXPECT_EQ(frame->FocusedDocumentView(), view);
    EXPECT_NE(Update(57603).text.value_or("Save"), "Save") << "Save reads the document's own text";
    EXPECT_TRUE(Update(43777).enabled) << "Select All";
    EXPECT_TRUE(Update(43753).enabled) << "Delete Layer";

    // A Select menu item reaches the view.
    ASSERT_TRUE(enginetest::ChooseFromMenuBar(frame, { "&Select", "Select &All\tCtrl+A" }));
    ASSERT_TRUE(doc->selection && !doc->selection->IsEmpty());
    ASSERT_TRUE(enginetest::ChooseFromMenuBar(frame, { "&Select", "&Inverse\tCtrl+I" }));
    EXPECT_TRUE(!doc->selection || doc->selection->IsEmpty()) << "the inverse of everything is nothing";

    // The view's own keys: End scrolls to the picture's far corner, Home back.
    ASSERT_EQ(view->m_ptScroll.x, 0);
    enginetest::PressKey(Qt::Key_End);
    EXPECT_GT(view->m_ptScroll.x, 0);
    EXPECT_GT(view->m_ptScroll.y, 0);
    enginetest::PressKey(Qt::Key_Home);
    EXPECT_EQ(view->m_ptScroll.x, 0);
    EXPECT_EQ(view->m_ptScroll.y, 0);

    // Shift+F10 opens the picture's own menu at its corner, not the frame's item menu.
    QPoint openedAt;
    QStringList items;
    CImageObjectView::ContextMenuRunner() = [&](QMenu& menu, QPoint at) {
        openedAt = at;
        for (QAction* item : menu.actions())
            items << item->text();
    };
    enginetest::PressKey(Qt::Key_F10, Qt::ShiftModifier);
    EXPECT_EQ(openedAt, view->mapToGlobal(QPoint(5, 5)));
    EXPECT_TRUE(items.contains("Select")) << items.join('|').toStdString();
}

// A new picture's window takes the keyboard as it opens, and a click on another picture's tab
// hands it to that picture.
TEST_F(PictureKeyboard, ActivatingAPicturesWindowGivesItTheKeyboard)
{
    enginetest::UseUnlimitedUndo(); // the test looks at or takes back its undo steps
    CImageDoc* first = enginetest::OpenFocused(frame, 80, 60);
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(QApplication::focusWidget(), ViewOf(first));
    CImageDoc* second = enginetest::OpenFocused(frame, 90, 70);
    ASSERT_NE(second, nullptr);
    EXPECT_EQ(QApplication::focusWidget(), ViewOf(second));
    enginetest::ActivateDocumentWindow(frame, first);
    EXPECT_EQ(frame->ActiveDocumentFrame(), first->frame);
    EXPECT_EQ(QApplication::focusWidget(), ViewOf(first));
    EXPECT_EQ(frame->FocusedDocumentView(), ViewOf(first));
    // A key then works on the picture whose window is active.
    enginetest::PressKey(Qt::Key_A, Qt::ControlModifier);
    EXPECT_TRUE(first->selection && !first->selection->IsEmpty());
    EXPECT_TRUE(!second->selection || second->selection->IsEmpty());
}

} // namespace
} // namespace engine

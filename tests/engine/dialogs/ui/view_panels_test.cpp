// The hand, zoom and move panels send their commands to the active editing view and to nothing
// else; the image-choosing dialogs answer list image requests and stretch their controls.
#include "engine/dialogs/ui/CToolOptionsWnd.h"
#include "engine/dialogs/ui/ViewPanels.h"
#include "engine/document/CEngineApp.h"
#include "engine/document/CImageDoc.h"
#include "engine/document/Sprite.h"
#include "engine/ui/CDockChildWnd.h"
#include "engine/ui/CImageObjectView.h"
#include "engine/ui/CMainFrame.h"
#include "engine/ui/EngineWindows.h"
#include "tests/engine/dialogs/ui/app_fixture.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QLineEdit>
#include <QMdiArea>
#include <QMenu>
#include <QPushButton>
#include <QResizeEvent>
#include <QTest>

namespace engine {
namespace {

// Exercises the tool panels against a live editor, then the list and stretching helpers on their
// own. A panel from make() turns clicks and OnCommand ids into commands for the active
// CImageObjectView, whose m_fScale shows whether they arrived. openView() supplies that view, and
// before it is called the commands have no target. The zoom menu is replaced by a static tracker,
// shared between panels and therefore reset in TearDown.
class ViewPanelsTest : public enginetest::AppFixture {
protected:
    void SetUp() override
    {
        AppFixture::SetUp();
    }
    void TearDown() override
    {
        // The tracker set by a test refers to that test's locals, so it must not live on into the
        // next one.
        CViewZoomOptions::SetZoomMenuTracker(nullptr);
        AppFixture::TearDown();
    }
    std::unique_ptr<CToolPanel> make(unsigned id)
    {
        std::unique_ptr<CToolPanel> panel = MakeToolPanel(id);
        EXPECT_TRUE(panel) << id;
        // Called by hand because the panel is used here without being run as a dialog. The caller
        // owns the panel returned.
        panel->OnInitDialog();
        return panel;
    }
    // A document with its frame and editing view, active in the editor.
    CImageObjectView* openView()
    {
        NewImageChoice choice;
        choice.width = 400;
        choice.height = 300;
        choice.resolution = 72;
        CImageDoc* doc = TheEngineApp()->NewImageFromChoice(choice);
        if (!doc)
            return nullptr;
        CMainFrame* frame = EngineWindows()->mainFrame();
        frame->show();
        // Qt delivers show and activation events through its event loop, so they are handled
        // before the frame is asked for its active child.
        QApplication::processEvents();
        CDockChildWnd* child = frame->ActiveDocumentFrame();
        // Null when there is no child or its view is of another type; callers must check.
        return child ? qobject_cast<CImageObjectView*>(child->activeView()) : nullptr;
    }
};

TEST_F(ViewPanelsTest, ButtonsAndZoomMenuReachTheActiveEditingViewOnly)
{
    auto zoom = make(IDD_ZOOM_OPTIONS);
    auto hand = make(IDD_HAND_OPTIONS);
    // The two panels use the same command id but label the button differently.
    EXPECT_EQ(zoom->Control<QPushButton>(ID_ZOOM_ACTUAL)->text(), "Normal");
    EXPECT_EQ(hand->Control<QPushButton>(ID_ZOOM_ACTUAL)->text(), "Actual Pixel");
    EXPECT_EQ(hand->TipId(), 48131u);
    EXPECT_EQ(zoom->TipId(), 48135u);
    EXPECT_EQ(make(IDD_MOVE_OPTIONS)->Control<QPushButton>(ID_MOVE_DOWN)->toolTip(), "Moves down one pixel");

    // Without a document nothing is there to take the commands.
    EXPECT_FALSE(CToolPanel::ForwardToActiveView(ID_ZOOM_LARGE));
    // With no view open, the click just has to pass without harm.
    QTest::mouseClick(zoom->Control<QPushButton>(ID_ZOOM_LARGE), Qt::LeftButton);

    CImageObjectView* view = openView();
    ASSERT_NE(view, nullptr);
    QTest::mouseClick(zoom->Control<QPushButton>(ID_ZOOM_ACTUAL), Qt::LeftButton);
    EXPECT_FLOAT_EQ(view->m_fScale, 1.0f);

    std::vector<std::string> items;
    // Takes the place of the popup: it lists the entries as text=id and returns the id of the
    // chosen one, so no menu waits for input. Here the choice is 42892, the 12.5% entry.
    CViewZoomOptions::SetZoomMenuTracker([&items](QMenu& menu, QPoint) -> unsigned {
        for (QAction* action : menu.actions())
            items.push_back(action->isSeparator() ? "-" : action->text().toStdString() + "=" + action->data().toString().toStdString());
        return 42892;
    });
    QTest::mouseClick(hand->Control<QPushButton>(IDC_ZOOM_MORE), Qt::LeftButton);
    // Qt uses the character after & as the shortcut key, so its place in each text is part of what
    // is checked.
    EXPECT_EQ(items, (std::vector<std::string> { "&200%=42805", "&300%=42806", "&400%=42807", "&800%=42811",
                         "1&600%=42819", "-", "&50%=42886", "25&%=42888", "12&.5%=42892" }));
    EXPECT_FLOAT_EQ(view->m_fScale, 0.125f);

    // Any step of the two zoom ranges that reaches the panel goes on.
    zoom->OnCommand(42807);
    EXPECT_FLOAT_EQ(view->m_fScale, 4.0f);
    // 42900 is not among the menu's entries, yet it is forwarded and leaves the view below full
    // size.
    zoom->OnCommand(42900);
    EXPECT_LT(view->m_fScale, 1.0f);
    // Sets a known scale of 1.0 first. 42820 follows directly on 1600% (42819) and is not
    // forwarded, so the scale must stay there.
    zoom->OnCommand(ID_ZOOM_ACTUAL);
    zoom->OnCommand(42820);
    EXPECT_FLOAT_EQ(view->m_fScale, 1.0f);
}

TEST_F(ViewPanelsTest, ImageChoiceListsAndStretchingDialogs)
{
    // Asks for the image of item 7, with -1 as the unanswered value. The answer is the item's own
    // index, and kListKeepAnswer is added to the mask.
    ListDisplayRequest asked { IDC_IMAGE_CHOICE_LIST, 7, kListItemImage, -1 };
    EXPECT_TRUE(AnswerListImageRequest(asked));
    EXPECT_EQ(asked.image, 7);
    EXPECT_EQ(asked.mask, kListItemImage | kListKeepAnswer);
    // This request lacks the image bit and the next names another control; both must be refused
    // and left unchanged.
    ListDisplayRequest text { IDC_IMAGE_CHOICE_LIST, 7, 0x1, -1 };
    ListDisplayRequest other { 1427, 7, kListItemImage, -1 };
    EXPECT_FALSE(AnswerListImageRequest(text));
    EXPECT_FALSE(AnswerListImageRequest(other));
    EXPECT_EQ(text.image, -1);
    EXPECT_EQ(other.mask, kListItemImage);

    CStretchDialog dialog;
    // The dialog is the parent of both edits and deletes them, so they need no delete here.
    auto* first = new QLineEdit(&dialog);
    auto* second = new QLineEdit(&dialog);
    // Set before SetControls and the resize, since the left offsets given here decide the final
    // widths.
    first->setGeometry(10, 8, 50, 20);
    second->setGeometry(20, 40, 50, 24);
    dialog.SetControls(first, second);
    dialog.resize(300, 100);
    dialog.show();
    // Qt holds back the resize event of a hidden widget until it is shown, so the layout is read
    // after events have run.
    QApplication::processEvents();
    // The left offset is repeated on the right: 300 - 2 * 10 = 280 here and 300 - 2 * 20 = 260
    // below. Position and height stay as they were.
    EXPECT_EQ(first->geometry(), QRect(10, 8, 280, 20));
    EXPECT_EQ(second->geometry(), QRect(20, 40, 260, 24));
}

} // namespace
} // namespace engine

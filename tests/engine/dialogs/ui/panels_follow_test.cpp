// The editor's windows that follow the documents and the view, driven as a person works: the
// Text window closing when another tool is chosen, the tray and the navigator following new,
// edited, scrolled and zoomed documents, the Color Table window marking a picked colour, and the
// information bar over the optimize view and while a rectangle is dragged.
#include "engine/core/DibImage.h"
#include "engine/core/EngineSettings.h"
#include "engine/dialogs/ui/CColorTableDlg.h"
#include "engine/dialogs/ui/CImageTrayBar.h"
#include "engine/dialogs/ui/CInfoBar.h"
#include "engine/dialogs/ui/CNavigatorBar.h"
#include "engine/dialogs/ui/CTextDlg.h"
#include "engine/dialogs/ui/EffectDialogWindows.h"
#include "engine/document/CEngineApp.h"
#include "engine/document/CImageDoc.h"
#include "engine/document/ColorTable.h"
#include "engine/document/OptimizeSettings.h"
#include "engine/document/TextLayers.h"
#include "engine/ui/CDockChildWnd.h"
#include "engine/ui/CImageObjectView.h"
#include "engine/ui/CImageViewIndex.h"
#include "engine/ui/CMainFrame.h"
#include "engine/ui/CNGenericToolBar.h"
#include "tests/engine/dialogs/ui/editor_frame_fixture.h"

#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QCursor>
#include <QListWidget>
#include <QPushButton>
#include <QTest>

namespace engine {
namespace {

class PanelsFollow : public enginetest::EditorFrameFixture {
protected:
    void SetUp() override
    {
        EditorFrameFixture::SetUp();
        // The stand-ins below replace the editor's own New Image dialog, which later tests use.
        productNewImage_ = SetNewImageDialog({});
        SetNewImageDialog(productNewImage_);
    }
    void TearDown() override
    {
        SetNewImageDialog(productNewImage_);
        EditorFrameFixture::TearDown();
    }
    NewImageDialog productNewImage_;
    // Lets the frame's idle step run after what a person just did.
    static void Settle()
    {
        for (int i = 0; i < 3; ++i)
            QApplication::processEvents();
    }
    // A click on the button of the command on one of the frame's toolbars.
    void Press(unsigned id)
    {
        for (CNGenericToolBar* bar : { frame->imageToolBar(), frame->generalToolBar() })
            for (QAction* action : bar->actions())
                if (action->data().toUInt() == id && bar->widgetForAction(action)) {
                    QTest::mouseClick(bar->widgetForAction(action), Qt::LeftButton);
                    return;
                }
        ADD_FAILURE() << "no button " << id;
    }
    // The pointer rests there until the information bar's read-out has run.
    static void HoverAt(QPoint global)
    {
        QCursor::setPos(global);
        QTest::qWait(300);
    }
    // The frame active again, as the window system leaves it after a panel or dialog, with the
    // focus it had: the picture's.
    void BackToView(CImageObjectView* view)
    {
        ASSERT_TRUE(testwait::Active(frame));
        QApplication::processEvents();
        ASSERT_EQ(QApplication::focusWidget(), view);
    }
};

TEST_F(PanelsFollow, TheTextWindowClosesOnceAnotherToolIsChosen)
{
    CImageObjectView* view = OpenView(160, 100);
    TextLayerEditor* editor = GetTextLayerEditor();
    ASSERT_NE(editor, nullptr);
    QTest::keyClick(view, Qt::Key_T, Qt::ShiftModifier);
    ASSERT_EQ(view->m_nTool, 11);
    QTest::mouseClick(view, Qt::LeftButton, {}, view->CanvasToClient(20, 30));
    Settle();
    ASSERT_TRUE(editor->IsTextDialogOpen(*doc));
    // Staying with the text tool keeps it open.
    BackToView(view);
    QTest::mouseMove(view, view->CanvasToClient(40, 40));
    QTest::keyClick(view, Qt::Key_Shift);
    Settle();
    EXPECT_TRUE(editor->IsTextDialogOpen(*doc));
    BackToView(view);
    Press(43640); // the brush
    ASSERT_EQ(view->m_nTool, 9);
    Settle();
    EXPECT_FALSE(editor->IsTextDialogOpen(*doc));
}

TEST_F(PanelsFollow, TheTrayListsNewDocumentsAndRedrawsAChangedOne)
{
    CImageObjectView* view = OpenView(60, 40);
    ASSERT_TRUE(enginetest::ChooseFromMenuBar(frame, { "&Window", "S&election Tray" }));
    Settle();
    auto* tray = qobject_cast<CImageTrayBar*>(frame->PanelWindow(kPanelTray));
    ASSERT_NE(tray, nullptr);
    ASSERT_TRUE(tray->isVisible());
    ASSERT_EQ(tray->list()->count(), 1);

    // A new document (Ctrl+N) gets its row.
    NewImageChoice choice { 30, 50, 2, "second", 72 };
    SetNewImageDialog([&choice](int, int) { return std::optional(choice); });
    BackToView(view);
    QTest::keyClick(view, Qt::Key_N, Qt::ControlModifier);
    Settle();
    ASSERT_EQ(TheEngineApp()->docTemplate()->GetDocumentCount(), 2u);
    EXPECT_EQ(tray->list()->count(), 2);

    // Back on the first, turned a quarter from its menu: its row's picture is made again.
    frame->mdiClient()->setActiveSubWindow(static_cast<CDockChildWnd*>(doc->frame));
    BackToView(view);
    ASSERT_TRUE(enginetest::ChooseFromMenuBar(frame, { "&Image", "R&otate Canvas", "Rotate &90 CW" }));
    ASSERT_EQ(doc->canvasWidth, 40);
    Settle();
    const TrayItem* first = nullptr;
    for (const auto& item : tray->items())
        if (item->document == doc)
            first = item.get();
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(first->canvasWidth, 40);
    EXPECT_EQ(first->canvasHeight, 60);
    EXPECT_EQ(first->upToDate, 1);
    enginetest::UiFixture::SaveGrab(*tray, "tray_following_documents");
}

TEST_F(PanelsFollow, TheNavigatorFollowsScrollingZoomAndEdits)
{
    CImageObjectView* view = OpenView(1600, 1200);
    ASSERT_TRUE(enginetest::ChooseFromMenuBar(frame, { "&Window", "Na&vigator" }));
    Settle();
    auto* navigator = qobject_cast<CNavigatorBar*>(frame->PanelWindow(kPanelNavigator));
    ASSERT_NE(navigator, nullptr);
    ASSERT_TRUE(navigator->isVisible());
    BackToView(view);
    QTest::keyClick(view, Qt::Key_Shift);
    Settle();
    ASSERT_EQ(navigator->shownDocument(), doc);
    const NavigatorRect before = navigator->viewRect();
    ASSERT_GE(before.x, 0);

    // Page Down scrolls the view: the rectangle moves down.
    QTest::keyClick(view, Qt::Key_PageDown);
    Settle();
    EXPECT_GT(navigator->viewRect().y, before.y);
    // Zooming in shows less: the rectangle shrinks.
    const NavigatorRect scrolled = navigator->viewRect();
    QTest::keyClick(view, Qt::Key_Plus, Qt::ControlModifier);
    Settle();
    EXPECT_LT(navigator->viewRect().width, scrolled.width);

    // An edit (everything selected, then cleared to the background colour) shows in the
    // thumbnail.
    GetEngineSettings().backgroundColor = platform::RGB(0, 0, 255);
    const QImage thumbBefore = navigator->thumbnailImage();
    QTest::keyClick(view, Qt::Key_A, Qt::ControlModifier);
    QTest::keyClick(view, Qt::Key_Delete);
    Settle();
    EXPECT_NE(navigator->thumbnailImage(), thumbBefore);
    enginetest::UiFixture::SaveGrab(*navigator, "navigator_following_the_view");
}

TEST_F(PanelsFollow, APickInTheEditingViewMarksTheNearestColourInTheColorTable)
{
    platform::LOGPALETTE& master = GetEngineSettings().masterPalette;
    master = {};
    master.palVersion = 0x300;
    master.palNumEntries = 8;
    for (int i = 0; i < 8; ++i)
        master.palPalEntry[i] = { static_cast<std::uint8_t>(i * 30), 0, 0, 0 };
    master.palPalEntry[5] = { 250, 250, 250, 0 }; // nearest to the white canvas
    CImageObjectView* view = OpenView(60, 40);
    effects::EffectDialogWindows::Instance().ShowColorTableWindow(*doc);
    CColorTableDlg* table = effects::EffectDialogWindows::Instance().ColorTableWindow(*doc);
    ASSERT_NE(table, nullptr);
    ASSERT_TRUE(table->isVisible());
    ASSERT_EQ(doc->colorTable->currentEntry, -1);
    Settle();
    BackToView(view);
    Press(43642);
    ASSERT_EQ(view->m_nTool, 3);
    QTest::mouseClick(view, Qt::LeftButton, {}, view->CanvasToClient(10, 10));
    EXPECT_EQ(doc->colorTable->currentEntry, 5);
    EXPECT_TRUE(doc->colorTable->marks[5]);
    enginetest::UiFixture::SaveGrab(*table, "color_table_marked_by_pick");
}

TEST_F(PanelsFollow, TheInformationBarReadsTheOptimizeViewAndADraggedRectangle)
{
    // The optimize settings ask for indexed colours: the optimize view shows a palette picture.
    platform::WriteProfileInt(kOptimizeSection, "index", 1);
    CImageObjectView* view = OpenView(80, 60, [](CDibImage& image) { image.SetPixelRGB(5, 5, platform::RGB(255, 0, 0)); });
    ASSERT_TRUE(enginetest::ChooseFromMenuBar(frame, { "&Window", "&Info" }));
    CInfoBar* bar = FindInfoBar(*frame);
    ASSERT_NE(bar, nullptr);
    ASSERT_TRUE(bar->isVisible());

    // A marquee being dragged is read out in canvas pixels.
    BackToView(view);
    QTest::keyClick(view, Qt::Key_R, Qt::ShiftModifier);
    QTest::mousePress(view, Qt::LeftButton, {}, view->CanvasToClient(10, 20));
    QTest::mouseMove(view, view->CanvasToClient(30, 25));
    QTest::mouseMove(view, view->CanvasToClient(50, 45));
    EXPECT_EQ(bar->FieldText(5114), "10");
    EXPECT_EQ(bar->FieldText(5116), "20");
    EXPECT_EQ(bar->FieldText(5115), "40");
    EXPECT_EQ(bar->FieldText(5117), "25");
    QTest::mouseRelease(view, Qt::LeftButton, {}, view->CanvasToClient(50, 45));

    // Over the optimize view (a palette picture), the palette index is read out too.
    Press(10846);
    Settle();
    auto* child = static_cast<CDockChildWnd*>(doc->frame);
    CImageViewIndex* index = child->imageViewIndex();
    ASSERT_NE(index, nullptr);
    ASSERT_NE(index->preview(), nullptr);
    const QPoint over = index->mapToGlobal(QPoint(5 - index->m_ptScroll.x, 5 - index->m_ptScroll.y));
    HoverAt(over);
    EXPECT_EQ(bar->FieldText(5114), "5");
    EXPECT_EQ(bar->FieldText(5116), "5");
    ASSERT_LE(index->preview()->bitsPerPixel, 8);
    EXPECT_NE(bar->FieldText(5113), "...");
    EXPECT_NE(bar->FieldText(5110), "...");

    // Over a shown Color Table window the read-out stays empty.
    effects::EffectDialogWindows::Instance().ShowColorTableWindow(*doc);
    CColorTableDlg* table = effects::EffectDialogWindows::Instance().ColorTableWindow(*doc);
    ASSERT_NE(table, nullptr);
    table->move(index->mapToGlobal(QPoint(0, 0)));
    HoverAt(table->mapToGlobal(QPoint(20, 20)));
    EXPECT_EQ(bar->FieldText(5110), "...");
}

} // namespace
} // namespace engine

namespace engine {
namespace {

// A button of a tool panel whose command the document answers, not the view (the text panel's
// Shadow), reaches it through the active view.
TEST_F(PanelsFollow, ThePanelsDocumentCommandsReachTheDocument)
{
    CImageObjectView* view = OpenView(160, 100);
    QTest::keyClick(view, Qt::Key_T, Qt::ShiftModifier);
    ASSERT_EQ(view->m_nTool, 11);
    Settle();
    QPushButton* shadow = nullptr;
    for (QWidget* top : QApplication::topLevelWidgets())
        if (auto* found = top->findChild<QPushButton*>("43498"); found && found->isVisible())
            shadow = found;
    ASSERT_NE(shadow, nullptr) << "the text panel shows its Shadow button";
    QString shown;
    QObject waiting;
    enginetest::AnswerWhenModal(&waiting, [&shown](QDialog& dialog) {
        shown = dialog.windowTitle();
        dialog.reject();
    });
    QTest::mouseClick(shadow, Qt::LeftButton);
    for (int wait = 0; wait < 200 && shown.isEmpty(); ++wait)
        QApplication::processEvents();
    EXPECT_EQ(shown.toStdString(), "Drop Shadow");
}

} // namespace
} // namespace engine

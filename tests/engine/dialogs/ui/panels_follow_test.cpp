// The editor's windows that follow the documents and the view, driven as a person works: the
// Text window closing when another tool is chosen, the tray and the navigator following new,
// edited, scrolled and zoomed documents, the Color Table window marking a picked colour, the
// information bar over the optimize view, while a rectangle is dragged and after a Color Table
// pick, the selection panels' shared combine mode, the text panel's colour, the brush panel when
// quick paint ends, and the tray bringing pictures forward.
#include "engine/core/DibImage.h"
#include "engine/core/EngineSettings.h"
#include "engine/dialogs/ui/CColorTableDlg.h"
#include "engine/dialogs/ui/CImageTrayBar.h"
#include "engine/dialogs/ui/CInfoBar.h"
#include "engine/dialogs/ui/CNavigatorBar.h"
#include "engine/dialogs/ui/CTextDlg.h"
#include "engine/dialogs/ui/CTextOptions.h"
#include "engine/dialogs/ui/CToolOptionsWnd.h"
#include "engine/dialogs/ui/EffectDialogWindows.h"
#include "engine/dialogs/ui/SelectionToolPanels.h"
#include "engine/document/CEngineApp.h"
#include "engine/document/CImageDoc.h"
#include "engine/document/ColorTable.h"
#include "engine/document/OptimizeSettings.h"
#include "engine/document/Sprite.h"
#include "engine/document/TextLayers.h"
#include "engine/pixel/tools.h"
#include "engine/ui/CDockChildWnd.h"
#include "engine/ui/CImageObjectView.h"
#include "engine/ui/CImageViewIndex.h"
#include "engine/ui/CMainFrame.h"
#include "engine/ui/CNGenericToolBar.h"
#include "tests/engine/dialogs/ui/editor_frame_fixture.h"
#include "tests/engine/document/sample_text.h"

#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QCursor>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSignalSpy>
#include <QTest>
#include <QTimer>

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
    // A click on the text tool's button: its panel is made and shown.
    CTextOptions* ShowTextPanel()
    {
        Press(43693);
        Settle();
        CTextOptions* panel = TextPanel();
        EXPECT_TRUE(panel && panel->isVisible());
        return panel;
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
    CImageObjectView* view
        = OpenView(80, 60, [](CDibImage& image) { image.SetPixelRGB(5, 5, platform::RGB(255, 0, 0)); });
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
    QCursor::setPos(view->mapToGlobal(view->CanvasToClient(50, 45)));
    // Read after the bar's own read-out has run, as a person reads it while dragging.
    auto* readOut = bar->findChild<QTimer*>();
    ASSERT_NE(readOut, nullptr);
    ASSERT_TRUE(readOut->isActive());
    QSignalSpy ticks(readOut, &QTimer::timeout);
    ASSERT_TRUE(ticks.wait(10000));
    QApplication::processEvents();
    EXPECT_EQ(bar->FieldText(5114), "10");
    EXPECT_EQ(bar->FieldText(5116), "20");
    EXPECT_EQ(bar->FieldText(5115), "40");
    EXPECT_EQ(bar->FieldText(5117), "25");
    QTest::mouseRelease(view, Qt::LeftButton, {}, view->CanvasToClient(50, 45));
    // The release selected that rectangle: the read-out over it now gives its size.
    ticks.clear();
    ASSERT_TRUE(ticks.wait(10000));
    EXPECT_EQ(bar->FieldText(5115), "40");
    EXPECT_EQ(bar->FieldText(5117), "25");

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

TEST_F(PanelsFollow, TheShownBrushPanelGivesBackItsOwnControlsWhenTheColourBarCloses)
{
    CImageObjectView* view = OpenView(40, 30);
    ASSERT_TRUE(frame->RouteCommand(8786));
    auto* colours = frame->PanelWindow(kPanelPaint);
    ASSERT_NE(colours, nullptr);
    ASSERT_TRUE(colours->isVisible());
    ASSERT_TRUE(QuickPaintOn);
    BackToView(view);
    QTest::keyClick(view, Qt::Key_A, Qt::ShiftModifier);
    CToolOptionsWnd* window = ToolOptionsWindow();
    ASSERT_NE(window, nullptr);
    CToolPanel* air = window->CurrentPanel();
    ASSERT_NE(air, nullptr);
    ASSERT_EQ(air->templateId(), 30259u);
    ASSERT_TRUE(air->Control<QWidget>(1426)->isHidden());

    // Quick paint ends with the colour bar: the strokes take the panel's own opacity, mode and
    // brush, which the panel on show now offers without the tool being chosen again.
    colours->close();
    ASSERT_FALSE(QuickPaintOn);
    for (unsigned id : { 1578u, 1683u, 1439u, 1426u, 11018u })
        EXPECT_FALSE(air->Control<QWidget>(id)->isHidden()) << id;
}

TEST_F(PanelsFollow, AColourPickedInTheColorTableStaysOnTheInformationBarUntilAPictureIsRead)
{
    platform::WriteProfileInt(kOptimizeSection, "index", 1);
    CImageObjectView* view
        = OpenView(80, 60, [](CDibImage& image) { image.SetPixelRGB(5, 5, platform::RGB(255, 0, 0)); });
    ASSERT_TRUE(enginetest::ChooseFromMenuBar(frame, { "&Window", "&Info" }));
    CInfoBar* bar = FindInfoBar(*frame);
    ASSERT_NE(bar, nullptr);
    BackToView(view);
    Press(10846);
    Settle();
    effects::EffectDialogWindows::Instance().ShowColorTableWindow(*doc);
    CColorTableDlg* table = effects::EffectDialogWindows::Instance().ColorTableWindow(*doc);
    ASSERT_NE(table, nullptr);
    ASSERT_TRUE(table->isVisible());
    ASSERT_GT(doc->colorTable->entryCount, 1u);

    // The person clicks the second cell and keeps the pointer there while reading the bar.
    const QPoint cell(10 + 16 + 8, 10 + 8);
    ASSERT_EQ(CColorTableDlg::CellAt(cell), 1);
    QCursor::setPos(table->mapToGlobal(cell));
    QTest::mouseClick(table, Qt::LeftButton, {}, cell);
    const platform::PALETTEENTRY picked = doc->colorTable->entries[1];
    auto* readOut = bar->findChild<QTimer*>();
    ASSERT_NE(readOut, nullptr);
    QSignalSpy ticks(readOut, &QTimer::timeout);
    ASSERT_TRUE(testwait::Until([&ticks] { return ticks.count() >= 2; }));
    EXPECT_EQ(bar->FieldText(5110), QString::number(picked.peRed));
    EXPECT_EQ(bar->FieldText(5112), QString::number(picked.peBlue));
    EXPECT_EQ(bar->FieldText(5113), "1");

    // Over the picture the live read-out takes over again.
    CImageViewIndex* index = static_cast<CDockChildWnd*>(doc->frame)->imageViewIndex();
    ASSERT_NE(index, nullptr);
    table->move(index->mapToGlobal(QPoint(index->width() + 40, 0)));
    QCursor::setPos(index->mapToGlobal(QPoint(5 - index->m_ptScroll.x, 5 - index->m_ptScroll.y)));
    ASSERT_TRUE(testwait::Until([bar] { return bar->FieldText(5114) == "5"; }));
    EXPECT_NE(bar->FieldText(5110), "...");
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

namespace engine {
namespace {

// The combine mode chosen in one selection tool's panel is what every other selection tool's
// panel shows once its tool is chosen (drawn as its refresh draws it), and what that tool's next
// selection does.
TEST_F(PanelsFollow, EverySelectionPanelShowsTheModeItsNextSelectionUses)
{
    CImageObjectView* view = OpenView(160, 100);
    // A new picture starts with the rectangle marquee, chosen again to show its panel.
    Press(42982);
    Press(43646);
    Settle();
    CToolOptionsWnd* window = ToolOptionsWindow();
    ASSERT_NE(window, nullptr);
    const auto current = [window] { return dynamic_cast<CSelectionToolPanel*>(window->CurrentPanel()); };
    ASSERT_NE(current(), nullptr);
    const auto drag = [view](QPoint from, QPoint to) {
        QTest::mousePress(view, Qt::LeftButton, {}, view->CanvasToClient(from.x(), from.y()));
        QTest::mouseMove(view, view->CanvasToClient((from.x() + to.x()) / 2, (from.y() + to.y()) / 2));
        QTest::mouseMove(view, view->CanvasToClient(to.x(), to.y()));
        QTest::mouseRelease(view, Qt::LeftButton, {}, view->CanvasToClient(to.x(), to.y()));
    };
    drag(QPoint(10, 10), QPoint(80, 60));
    ASSERT_NE(doc->selection, nullptr);
    ASSERT_EQ(doc->selection->Value(20, 20), 255);

    // Each mode, chosen in one panel, shows in every other one when its tool is chosen.
    const unsigned tools[] = { 43646, 42982, 43647, 10855, 10860 };
    for (int mode : { 1, 0, 3 }) {
        for (unsigned chooser : tools) {
            Press(chooser);
            Settle();
            ASSERT_NE(current(), nullptr) << chooser;
            QTest::mouseClick(current()->Control<QWidget>(kSelectionModeButtons[std::size_t(mode)]), Qt::LeftButton);
            ASSERT_EQ(SelectionCombineMode, mode);
            for (unsigned tool : tools) {
                SCOPED_TRACE(
                    std::to_string(mode) + " from " + std::to_string(chooser) + " shown in " + std::to_string(tool));
                Press(tool);
                Settle();
                CSelectionToolPanel* panel = current();
                ASSERT_NE(panel, nullptr);
                for (int each = 0; each < 4; ++each)
                    EXPECT_EQ(panel->ModeButtonPushed(each), each == mode) << each;
                const QImage shown = panel->grab().toImage();
                panel->SendMessage(WM_REFRESHTOOLOPTIONS);
                EXPECT_EQ(panel->grab().toImage(), shown) << "the panel showed another mode than its refresh";
            }
        }
    }
    // Intersect left chosen: the elliptic marquee's next drag keeps only the overlap.
    Press(42982);
    Settle();
    drag(QPoint(40, 30), QPoint(140, 90));
    EXPECT_EQ(doc->selection->Value(65, 50), 255) << "inside both";
    EXPECT_EQ(doc->selection->Value(15, 15), 0) << "inside the rectangle only";
    EXPECT_EQ(doc->selection->Value(110, 60), 0) << "inside the ellipse only";
}

// The mode chosen on a selection panel lasts as long as the engine runs: stopped as the program's
// end stops it and started again, the editor's first drag selects what it drags, as its panel
// shows, whatever mode the last run was left in.
TEST_F(PanelsFollow, AnEngineStartedAgainSelectsWithReplace)
{
    OpenView(160, 100);
    // A new picture starts with the rectangle marquee, chosen again to show its panel.
    Press(42982);
    Press(43646);
    Settle();
    auto* panel = dynamic_cast<CSelectionToolPanel*>(ToolOptionsWindow()->CurrentPanel());
    ASSERT_NE(panel, nullptr);
    QTest::mouseClick(panel->Control<QWidget>(kSelectionModeButtons[3]), Qt::LeftButton); // Intersect
    ASSERT_TRUE(panel->ModeButtonPushed(3));

    StopEngineWithWindows();
    frame = enginetest::StartEditorFrame();
    ASSERT_NE(frame, nullptr);
    CImageObjectView* view = OpenView(160, 100);
    Press(42982);
    Press(43646);
    Settle();
    panel = dynamic_cast<CSelectionToolPanel*>(ToolOptionsWindow()->CurrentPanel());
    ASSERT_NE(panel, nullptr);
    EXPECT_TRUE(panel->ModeButtonPushed(2)) << "Replace";
    QTest::mousePress(view, Qt::LeftButton, {}, view->CanvasToClient(10, 10));
    QTest::mouseMove(view, view->CanvasToClient(40, 30));
    QTest::mouseMove(view, view->CanvasToClient(80, 60));
    QTest::mouseRelease(view, Qt::LeftButton, {}, view->CanvasToClient(80, 60));
    ASSERT_NE(doc->selection, nullptr);
    EXPECT_EQ(doc->selection->Value(20, 20), 255) << "the dragged rectangle is selected";
}

// The text panel's swatch is the colour the next text comes out in, also when the foreground
// changed while the panel was hidden.
TEST_F(PanelsFollow, TheTextPanelShowsTheColourTheNextTextTakes)
{
    CImageObjectView* view = OpenView(160, 100, [](CDibImage& image) {
        for (int y = 0; y < 20; ++y)
            for (int x = 0; x < 20; ++x)
                image.SetPixelRGB(x, y, platform::RGB(200, 30, 40));
    });
    CTextOptions* panel = ShowTextPanel();
    ASSERT_NE(panel, nullptr);
    QWidget* swatch = panel->Control<QWidget>(IDC_TEXT_COLOR);
    ASSERT_NE(swatch, nullptr);
    const auto swatchColour = [swatch] {
        const QColor c = swatch->grab().toImage().pixelColor(swatch->width() / 2, swatch->height() / 2);
        return platform::RGB(c.red(), c.green(), c.blue());
    };
    // The colour picker takes the red of the picture as the foreground, with the text panel
    // hidden behind the picker's own.
    Press(43642);
    Settle();
    ASSERT_FALSE(panel->isVisible());
    QTest::mouseClick(view, Qt::LeftButton, {}, view->CanvasToClient(5, 5));
    ASSERT_EQ(GetEngineSettings().foregroundColor, platform::RGB(200, 30, 40));
    Press(43693);
    Settle();
    ASSERT_TRUE(panel->isVisible());
    const platform::COLORREF shown = swatchColour();

    // New text: a click with the text tool, then typing into the Text window.
    QTest::mouseClick(view, Qt::LeftButton, {}, view->CanvasToClient(30, 40));
    Settle();
    CTextDlg* dialog = TextDialogOf(*doc);
    ASSERT_NE(dialog, nullptr);
    auto* entry = dialog->findChild<QPlainTextEdit*>(QString::number(IDC_TEXT_ENTRY));
    ASSERT_NE(entry, nullptr);
    QTest::keyClicks(entry, "Hi");
    ASSERT_TRUE(dialog->hasLayer);
    EXPECT_EQ(dialog->layer->textColour, shown);

    // A change in the panel (antialiasing) renders the layer again in the colour it shows.
    auto* antialias = panel->Control<QCheckBox>(IDC_TEXT_ANTIALIAS);
    ASSERT_NE(antialias, nullptr);
    QTest::mouseClick(dialog->findChild<QPushButton*>("1"), Qt::LeftButton);
    ASSERT_FALSE(dialog->isVisible());
    QTest::mouseClick(antialias, Qt::LeftButton);
    ASSERT_EQ(doc->activeLayer->kind, kLayerText);
    EXPECT_EQ(doc->activeLayer->textColour, swatchColour());
}

// The text panel's New starts a new text only while a text layer floats: over a selection alone
// it stays greyed, and a click on it leaves the selection.
TEST_F(PanelsFollow, TheTextPanelsNewWaitsForAFloatingTextLayer)
{
    OpenView(160, 100);
    CTextOptions* panel = ShowTextPanel();
    ASSERT_NE(panel, nullptr);
    auto* newText = panel->Control<QPushButton>(ID_TEXT_NEW);
    ASSERT_NE(newText, nullptr);
    ASSERT_TRUE(enginetest::ChooseFromMenuBar(frame, { "&Select", "Select &All\tCtrl+A" }));
    Settle();
    ASSERT_TRUE(doc->selection && !doc->selection->IsEmpty());
    EXPECT_FALSE(newText->isEnabled());
    QTest::mouseClick(newText, Qt::LeftButton);
    Settle();
    EXPECT_FALSE(doc->selection->IsEmpty());

    // No menu lifts a text layer off its base, so the document does; the next click the person
    // makes lets the panel follow.
    ASSERT_TRUE(doc->AddTextLayer(layertest::SampleText()));
    CSprite* text = doc->activeLayer;
    ASSERT_EQ(text->kind, kLayerText);
    text->MakeFloating(doc->layers.layers.back()->GetImage());
    ASSERT_EQ(doc->floatingLayer, text);
    QTest::mouseClick(panel, Qt::LeftButton, {}, QPoint(1, 1));
    Settle();
    EXPECT_TRUE(newText->isEnabled());
}

// While the Text window stays open the person goes on working: what is done beside the typing
// is a step of its own, and a text layer deleted meanwhile is made again as a step of its own.
TEST_F(PanelsFollow, WorkBesideTheOpenTextWindowIsUndoneStepByStep)
{
    enginetest::UseUnlimitedUndo(); // the test looks at or takes back its undo steps
    CImageObjectView* view = OpenView(160, 100);
    QTest::keyClick(view, Qt::Key_T, Qt::ShiftModifier);
    ASSERT_EQ(view->m_nTool, 11);
    QTest::mouseClick(view, Qt::LeftButton, {}, view->CanvasToClient(20, 30));
    Settle();
    CTextDlg* dialog = TextDialogOf(*doc);
    ASSERT_NE(dialog, nullptr);
    auto* entry = dialog->findChild<QPlainTextEdit*>(QString::number(IDC_TEXT_ENTRY));
    ASSERT_NE(entry, nullptr);
    QTest::keyClicks(entry, "ab");
    ASSERT_TRUE(dialog->hasLayer);
    CSprite* typed = dialog->layer;
    CSprite* background = doc->layers.layers.back();
    ASSERT_NE(typed, background);
    // The person goes back to the editor's window for its menus, the Text window left open.
    const auto choose = [this](const QStringList& path) {
        enginetest::ShowFrame(frame);
        return enginetest::ChooseFromMenuBar(frame, path);
    };
    // Edit's first line names the step it undoes.
    const auto undo = [this, &choose] {
        ASSERT_TRUE(choose({ "&Edit", QString::fromStdString(doc->OnUpdateEditUndo().text) }));
        Settle();
    };
    const auto holds = [this](const CSprite* layer) { return doc->layers.Contains(layer); };

    ASSERT_TRUE(choose({ "&Layers", "&Delete" }));
    Settle();
    ASSERT_FALSE(holds(typed));
    QTest::keyClicks(entry, "cd");
    ASSERT_TRUE(dialog->hasLayer);
    CSprite* remade = dialog->layer;
    ASSERT_TRUE(holds(remade));
    EXPECT_EQ(remade->GetText(), "abcd");
    EXPECT_EQ(doc->layers.layers.size(), 2u);

    // Each undo takes back one thing: the layer made again, the deletion, the first typing.
    undo();
    EXPECT_FALSE(holds(remade)) << "the layer made after the deletion is a step of its own";
    EXPECT_FALSE(holds(typed));
    EXPECT_EQ(doc->layers.layers.size(), 1u);
    undo();
    EXPECT_TRUE(holds(typed)) << "the deletion done beside the typing is a step of its own";
    EXPECT_EQ(doc->layers.layers.size(), 2u);
    undo();
    EXPECT_FALSE(holds(typed));
    EXPECT_EQ(doc->layers.layers.size(), 1u);
    EXPECT_TRUE(holds(background));
}

// The tray's Select and a double click bring a picture forward as it was left (zoom and
// scroll), and the tray, emptied while the optimize view was active, fills again after it.
TEST_F(PanelsFollow, TheTrayBringsAPictureForwardAsItWasLeftAndRefillsAfterTheOptimizeView)
{
    CImageObjectView* view = OpenView(600, 500);
    ASSERT_TRUE(enginetest::ChooseFromMenuBar(frame, { "&Window", "S&election Tray" }));
    Settle();
    auto* tray = qobject_cast<CImageTrayBar*>(frame->PanelWindow(kPanelTray));
    ASSERT_NE(tray, nullptr);
    ASSERT_TRUE(tray->isVisible());
    BackToView(view);
    QTest::keyClick(view, Qt::Key_Plus, Qt::ControlModifier);
    QTest::keyClick(view, Qt::Key_PageDown);
    Settle();
    const float zoom = view->m_fScale;
    const POINT scroll = view->m_ptScroll;
    ASSERT_GT(zoom, 1.0f);
    ASSERT_GT(scroll.y, 0);

    NewImageChoice choice { 30, 50, 2, "second", 72 };
    SetNewImageDialog([&choice](int, int) { return std::optional(choice); });
    BackToView(view);
    QTest::keyClick(view, Qt::Key_N, Qt::ControlModifier);
    Settle();
    ASSERT_EQ(tray->list()->count(), 2);
    ASSERT_NE(frame->ActiveDocumentFrame(), doc->frame);
    const auto rowOf = [tray](CImageDoc* document) {
        for (int row = 0; row < tray->list()->count(); ++row)
            if (tray->ItemOfRow(row)->document == document)
                return tray->list()->visualItemRect(tray->list()->item(row)).center();
        return QPoint(-1, -1);
    };
    const auto broughtBack = [&](const char* how) {
        SCOPED_TRACE(how);
        EXPECT_EQ(frame->ActiveDocumentFrame(), doc->frame);
        EXPECT_EQ(view->m_fScale, zoom);
        EXPECT_EQ(view->m_ptScroll.x, scroll.x);
        EXPECT_EQ(view->m_ptScroll.y, scroll.y);
    };
    QTest::mouseClick(tray->list()->viewport(), Qt::LeftButton, {}, rowOf(doc));
    ASSERT_EQ(tray->list()->selectedItems().size(), 1);
    ASSERT_TRUE(tray->findChild<QPushButton*>("1710")->isEnabled());
    QTest::mouseClick(tray->findChild<QPushButton*>("1710"), Qt::LeftButton);
    Settle();
    broughtBack("Select");

    CImageDoc* second = nullptr;
    for (const auto& item : tray->items())
        if (item->document != doc)
            second = item->document;
    ASSERT_NE(second, nullptr);
    // A double click as the window system delivers it, through the tray's top-level window.
    const auto doubleClick = [tray, &rowOf](CImageDoc* document) {
        QWidget* top = tray->window();
        QTest::mouseDClick(
            top->windowHandle(), Qt::LeftButton, {}, tray->list()->viewport()->mapTo(top, rowOf(document)));
    };
    doubleClick(second);
    Settle();
    ASSERT_EQ(frame->ActiveDocumentFrame(), second->frame);
    doubleClick(doc);
    Settle();
    broughtBack("double click");

    // The optimize view empties the tray; back in the editing view it lists both again.
    BackToView(view);
    Press(10846);
    Settle();
    EXPECT_EQ(tray->list()->count(), 0);
    Press(10847);
    Settle();
    EXPECT_EQ(tray->list()->count(), 2);
    enginetest::UiFixture::SaveGrab(*tray, "tray_after_the_optimize_view");
}

} // namespace
} // namespace engine

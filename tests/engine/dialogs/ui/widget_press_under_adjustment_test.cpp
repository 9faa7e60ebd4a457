// The roads that change a picture while an adjustment is in progress without passing the input
// guard's judgement of a control: the foreground colour set by a swatch, by its dialog or by a pick
// off the picture renders the open Text dialog's text; and a step made behind every door.
#include "engine/core/EngineSettings.h"
#include "engine/dialogs/document/DarkRoomAdjustments.h"
#include "engine/dialogs/ui/CImageListBox.h"
#include "engine/dialogs/ui/CLayerBar.h"
#include "engine/dialogs/ui/CSwatchBar.h"
#include "engine/dialogs/ui/CTextDlg.h"
#include "engine/document/AdjustmentTools.h"
#include "engine/document/CEngineApp.h"
#include "engine/document/CImageDoc.h"
#include "engine/document/Sprite.h"
#include "engine/res/resource.h"
#include "engine/ui/CDockChildWnd.h"
#include "engine/ui/CImageObjectView.h"
#include "engine/ui/CMainFrame.h"
#include "engine/ui/FrameCommands.h"
#include "tests/engine/dialogs/ui/adjustment_roads_fixture.h"
#include "tests/engine/document/layer_test_util.h"
#include "tests/engine/ui/command_effects.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QMenu>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTest>
#include <QTimer>

#include <functional>
#include <map>
#include <regex>
#include <string>
#include <vector>

namespace engine {
namespace {

constexpr unsigned kTextTool = 43693;
constexpr unsigned kUndo = 57643;

class PressUnderAnAdjustmentFixture : public enginetest::AdjustmentRoadsFixture {
protected:
    void SetUp() override
    {
        AdjustmentRoadsFixture::SetUp();
        // The picture's menu and the lists' menus would wait for a choice.
        CImageObjectView::ContextMenuRunner() = [](QMenu&, QPoint) {};
    }
    void TearDown() override
    {
        CImageObjectView::ContextMenuRunner() = nullptr;
        AdjustmentRoadsFixture::TearDown();
    }
    // A command by a person's road where there is one, else as the frame's routing takes it.
    void give(unsigned id)
    {
        std::string road;
        if (const std::function<void()> send = enginetest::PersonsRoad(*frame, id, &road))
            send();
        else
            frame->RouteCommand(id);
        QApplication::processEvents();
    }
    // What a person sees of the open pictures, without the counts Undo does not take back.
    static std::string seen()
    {
        static const std::regex address("0x[0-9a-f]+");
        std::string all;
        for (const auto& each : TheEngineApp()->docTemplate()->documents())
            all += std::regex_replace(layertest::Snapshot(*each), address, "@") + "\n----\n";
        return all;
    }
    bool undo()
    {
        enginetest::ShowAndFocus(frame, doc);
        return frame->RouteCommand(kUndo);
    }
    // The panel shown by its command, as a person shows it.
    QWidget* showPanel(int panel)
    {
        static const std::map<int, unsigned> documentWindows
            = { { kPanelLayerWindow, 8800 }, { kPanelChannelWindow, 8687 }, { kPanelHistoryWindow, 8869 } };
        if (QWidget* shown = frame->PanelWindow(panel); !shown || !shown->isVisible())
            give(documentWindows.count(panel) ? documentWindows.at(panel) : PanelInfoOf(panel).toggleCommand);
        QWidget* window = frame->PanelWindow(panel);
        if (window)
            window->resize(std::max(window->width(), 300), std::max(window->height(), 300));
        QApplication::processEvents();
        return window;
    }
    // Colour ramps with "Hi" typed into the Text dialog, which stays open, and the ramps' row
    // then chosen in the Layers window. The dialog, or null when the road failed.
    CTextDlg* typeTextAndChooseTheRamps(CSprite*& text)
    {
        CImageObjectView* view = openRamps();
        give(kTextTool);
        QTest::mouseClick(view, Qt::LeftButton, {}, view->CanvasToClient(4, 6));
        QApplication::processEvents();
        CTextDlg* dialog = TextDialogOf(*doc);
        if (!dialog)
            return nullptr;
        QTest::keyClicks(dialog->findChild<QPlainTextEdit*>(QString::number(IDC_TEXT_ENTRY)), "Hi");
        QApplication::processEvents();
        text = doc->activeLayer;
        auto* layers = qobject_cast<CLayerBar*>(showPanel(kPanelLayerWindow));
        if (!text || text->kind != kLayerText || !layers)
            return nullptr;
        for (int wait = 0; wait < 50 && layers->RowCount() < 2; ++wait)
            QTest::qWait(10);
        for (int r = 0; r < layers->RowCount(); ++r)
            if (layers->Item(r)->layer != text)
                QTest::mouseClick(layers->List()->viewport(), Qt::LeftButton, {},
                    layers->List()->visualItemRect(layers->List()->item(r)).center());
        QApplication::processEvents();
        return doc->activeLayer != text ? dialog : nullptr;
    }
};

// ---- the foreground colour under the open Text dialog ----

class ColourRoadUnderTheTextDialog : public PressUnderAnAdjustmentFixture,
                                     public ::testing::WithParamInterface<int> {
public:
    void swatchClicked(CImageObjectView*)
    {
        auto* bar = qobject_cast<CSwatchBar*>(showPanel(kPanelSwatches));
        ASSERT_NE(bar, nullptr);
        QTest::mouseClick(bar->Grid(), Qt::LeftButton, {}, CSwatchBar::CellRect(5).center());
    }
    void colourDialogAnswered(CImageObjectView*)
    {
        // The colour sheet's OK, once it shows.
        QTimer poll;
        poll.setInterval(0);
        QObject::connect(&poll, &QTimer::timeout, [] {
            if (auto* sheet = qobject_cast<QDialog*>(QApplication::activeModalWidget()))
                sheet->accept();
        });
        poll.start();
        enginetest::ShowAndFocus(frame, doc);
        give(res::ID_FOREGROUND_COLOR);
        poll.stop();
    }
    void pickedOffThePicture(CImageObjectView* view)
    {
        enginetest::ShowAndFocus(frame, doc);
        give(res::ID_PICK_COLOR_ONCE);
        QTest::mouseClick(view, Qt::LeftButton, {}, view->CanvasToClient(30, 20));
    }
};

// A road of a person that sets the foreground colour, from the open picture's view.
struct ColourRoad {
    const char* name;
    void (ColourRoadUnderTheTextDialog::*act)(CImageObjectView*);
};
const ColourRoad kColourRoads[] = {
    { "a swatch clicked", &ColourRoadUnderTheTextDialog::swatchClicked },
    { "Shift+F answered OK", &ColourRoadUnderTheTextDialog::colourDialogAnswered },
    { "Ctrl+Shift+J then a click on the picture", &ColourRoadUnderTheTextDialog::pickedOffThePicture },
};

// The Text dialog open with "Hi", Levels previewing on the ramps below: the road sets the
// foreground colour, which renders the dialog's text again. Levels ends first as its Cancel at a
// door of its own (nothing reaches the last line under the step), and the text's new look is a
// step of its own that Undo takes back.
TEST_P(ColourRoadUnderTheTextDialog, EndsLevelsAsItsCancelBeforeTheTextIsRendered)
{
    const ColourRoad& road = kColourRoads[GetParam()];
    SCOPED_TRACE(road.name);
    CSprite* text = nullptr;
    CTextDlg* textDialog = typeTextAndChooseTheRamps(text);
    ASSERT_NE(textDialog, nullptr);
    CImageObjectView* view = static_cast<CDockChildWnd*>(doc->frame)->view();
    // Each road sets a colour other than the one the text was typed in (Shift+F's sheet keeps
    // this one).
    GetEngineSettings().foregroundColor = platform::RGB(1, 2, 3);
    const platform::COLORREF typedIn = text->textColour;
    ASSERT_NE(typedIn, platform::RGB(1, 2, 3));
    const std::string before = seen();
    const int base = doc->undoStepCount();
    const int late = LateAdjustmentSettles();
    QDialog* levels = openLevelsPreviewing();
    ASSERT_NE(levels, nullptr);
    ASSERT_TRUE(doc->AdjustmentHoldsRecord());
    ASSERT_NE(seen(), before) << "Levels previews";

    (this->*road.act)(view);
    QApplication::processEvents();

    EXPECT_FALSE(levels->isVisible());
    EXPECT_FALSE(doc->AdjustmentHoldsRecord());
    EXPECT_EQ(LateAdjustmentSettles(), late) << "ended at the last line, not at a door of its own";
    ASSERT_TRUE(textDialog->isVisible());
    ASSERT_TRUE(doc->layers.Contains(text));
    EXPECT_EQ(text->textColour, GetEngineSettings().foregroundColor) << "the text is rendered in the colour set";
    EXPECT_NE(text->textColour, typedIn);
    ASSERT_EQ(doc->undoStepCount(), base + 1) << "the text's step";
    ASSERT_TRUE(undo());
    EXPECT_EQ(layertest::FirstDifference(seen(), before), "") << "Levels cancelled, then the text's undo";
    textDialog->reject();
    closeAll();
}

std::string ColourRoadName(const ::testing::TestParamInfo<int>& info)
{
    static const char* const names[] = { "Swatch", "ShiftF", "CtrlShiftJ" };
    return names[info.param];
}

INSTANTIATE_TEST_SUITE_P(
    EveryRoad, ColourRoadUnderTheTextDialog, ::testing::Range(0, int(std::size(kColourRoads))), ColourRoadName);

// ---- the last line under a step ----

// A step made behind every door (the document asked directly, as a road that forgot its door
// would) while Levels previews or a move is pending on the same layer: the adjustment ends there,
// Levels as its Cancel and the move as its own step, the step is kept, and the count of such late
// endings grows by one, where the walks can see it.
TEST_F(PressUnderAnAdjustmentFixture, AStepMadeUnderAnAdjustmentEndsItFirstAndIsCounted)
{
    for (const bool dialog : { true, false }) {
        SCOPED_TRACE(dialog ? "under Levels" : "under a pending move");
        openRamps();
        const std::string original = seen();
        const int base = doc->undoStepCount();
        QDialog* levels = nullptr;
        if (dialog) {
            levels = openLevelsPreviewing();
            ASSERT_NE(levels, nullptr);
        } else {
            movePending();
        }
        ASSERT_TRUE(doc->AdjustmentHoldsRecord());
        const std::string adjusted = seen();
        const int late = LateAdjustmentSettles();

        CSprite* added = CreateLayer(NewLayerImage(8, 8, 24, true).release(), "Late", 100, 0, doc);
        doc->AddLayer(added, -1);
        QApplication::processEvents();

        EXPECT_EQ(LateAdjustmentSettles(), late + 1);
        EXPECT_FALSE(doc->AdjustmentHoldsRecord());
        EXPECT_TRUE(doc->recording);
        if (levels) {
            EXPECT_FALSE(levels->isVisible()) << "Levels ends";
        }
        EXPECT_EQ(TheDarkRoom().active, kDarkRoomNone);
        ASSERT_EQ(doc->undoStepCount(), base + (dialog ? 1 : 2)) << "the move's step and the layer's";
        ASSERT_TRUE(undo());
        EXPECT_EQ(layertest::FirstDifference(seen(), dialog ? original : adjusted), "")
            << "the layer's undo gives back the picture " << (dialog ? "as Levels' Cancel left it" : "moved");
        closeAll();
    }
}

} // namespace
} // namespace engine

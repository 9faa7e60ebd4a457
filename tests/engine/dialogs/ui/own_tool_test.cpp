// A picture's view drives its own tool: after an adjustment dialog's OK or Cancel, and after
// another picture's view chose another tool, a press, right click, double click or arrow key on
// the picture does what the tool chosen there does, with its own undo steps.
#include "engine/core/DibImage.h"
#include "engine/core/EngineSettings.h"
#include "engine/dialogs/document/DarkRoomAdjustments.h"
#include "engine/dialogs/ui/AdjustmentDialogs.h"
#include "engine/dialogs/ui/CAdjustmentDlg.h"
#include "engine/dialogs/ui/CDarkRoomBar.h"
#include "engine/document/CImageDoc.h"
#include "engine/pixel/tools.h"
#include "engine/ui/CImageObjectView.h"
#include "engine/ui/CMainFrame.h"
#include "platform/ui/numedit.h"
#include "tests/engine/dialogs/ui/editor_frame_fixture.h"
#include "tests/engine/document/layer_test_util.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QCheckBox>
#include <QDialog>
#include <QMenu>
#include <QPushButton>
#include <QTest>
#include <QToolButton>

#include <functional>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

namespace engine {
namespace {

constexpr unsigned kUndo = 57643;

// The commands that choose each tool of the view, one command a tool, by reading the tool
// commands and the kind commands of the lasso, blur and dodge tools.
struct ToolChoice {
    unsigned command;
    int tool; // the view's tool it chooses
    const char* name;
};
constexpr ToolChoice kTools[] = {
    { 43646, 1, "rectangular marquee" }, { 10870, 2, "rounded marquee" }, { 43642, 3, "colour picker" },
    { 43643, 4, "zoom" }, { 43645, 6, "line" }, { 43638, 8, "pencil" }, { 43640, 9, "brush" }, { 43798, 10, "move" },
    { 43693, 11, "text" }, { 43822, 12, "freehand lasso" }, { 42986, 14, "polygon lasso" },
    { 30245, 15, "transparent colour" }, { 43637, 16, "eraser" }, { 42982, 17, "elliptic marquee" },
    { 8769, 19, "air brush" }, { 8744, 20, "blur" }, { 8750, 20, "sharpen" }, { 8749, 20, "smudge" },
    { 8746, 21, "dodge" }, { 8747, 21, "burn" }, { 8667, 22, "clone" }, { 43644, 23, "fill" },
    { 10855, 24, "magic wand" }, { 8734, 25, "hand" }, { 10860, 26, "path" }, { 10863, 27, "rectangle" },
    { 10864, 28, "rounded rectangle" }, { 10865, 29, "ellipse" }, { 10806, 30, "gradient" }, { 10879, 38, "crop" },
    { 43649, 39, "rotate" }, { 8661, 40, "scale" }, { 10869, 41, "skew" }, { 32856, 43, "red eye" },
    { 10872, 44, "measure" }, { 8735, 45, "intelligent lasso" }, { 8787, 46, "curve" },
};

// The adjustment commands of the view (its adjustment table) and the tool each opens.
struct AdjustmentChoice {
    unsigned command;
    int toolType;
};
constexpr AdjustmentChoice kAdjustments[] = {
    { 8698, kToolLevels }, { 8696, kToolCurves }, { 43714, kToolThreshold }, { 8757, kToolHistogram },
    { 8700, kToolColorBalance }, { 8705, kToolHueSaturation }, { 8704, kToolBrightnessContrast },
    { 8729, kToolPosterize },
};

class OwnTool : public enginetest::EditorFrameFixture {
protected:
    void SetUp() override
    {
        EditorFrameFixture::SetUp();
        // A right click's menu would wait for a choice.
        CImageObjectView::ContextMenuRunner() = [](QMenu&, QPoint) {};
    }
    void TearDown() override
    {
        CImageObjectView::ContextMenuRunner() = nullptr;
        TheDarkRoom().Undo();
        ActiveToolFree();
        EditorFrameFixture::TearDown();
    }
    static CImageObjectView* viewOf(CImageDoc* document)
    {
        return static_cast<CDockChildWnd*>(document->frame)->view();
    }
    // Colour ramps, shown and clicked on once, as a person starts on a new picture.
    CImageObjectView* openRamps(int width = 60, int height = 45)
    {
        CImageObjectView* view = OpenView(width, height, [](CDibImage& image) {
            for (int y = 0; y < image.height; ++y)
                for (int x = 0; x < image.width; ++x)
                    image.SetPixelRGB(x, y, platform::RGB(x * 4, y * 5, 90 + (x + y) % 60));
        });
        (void)view->grab(); // the first paint makes the picture a press works on
        return view;
    }
    // The command from the frame's routing, with the picture's window the active one.
    void route(CImageDoc* document, unsigned id)
    {
        enginetest::ShowAndFocus(frame, document);
        frame->RouteCommand(id);
        QApplication::processEvents();
    }
    bool enabled(CImageDoc* document, unsigned id)
    {
        enginetest::ShowAndFocus(frame, document);
        CCmdUI ui;
        return frame->RouteUpdate(id, ui) && ui.enabled;
    }
    // The tool chosen afresh, at actual pixels: another tool first, so that nothing of an earlier
    // round stays.
    void chooseFresh(CImageDoc* document, unsigned id)
    {
        route(document, 42802);
        route(document, id == 43646 ? 43638 : 43646);
        route(document, id);
    }
    // The adjustment's dialog answered with its OK (the histogram's Close) or its Cancel (Esc
    // where it has no Cancel button); the window system then gives the activation back to the
    // picture's frame.
    bool answer(int toolType, bool ok)
    {
        CAdjustmentDlg* dialog = AdjustmentDialogOf(toolType);
        if (!dialog || !dialog->isVisible())
            return false;
        if (auto* button = dialog->findChild<QPushButton*>(ok ? "1" : "2"))
            QTest::mouseClick(button, Qt::LeftButton);
        else
            QTest::keyClick(dialog, Qt::Key_Escape);
        QApplication::processEvents();
        enginetest::ShowAndFocus(frame, doc);
        return !dialog->isVisible();
    }
    static bool anyAdjustmentDialogShown()
    {
        for (const AdjustmentChoice& each : kAdjustments)
            if (CAdjustmentDlg* dialog = AdjustmentDialogOf(each.toolType); dialog && dialog->isVisible())
                return true;
        return false;
    }
    bool undoTo(CImageDoc* document, int steps)
    {
        for (int guard = 0; guard < 16 && document->undoStepCount() > steps; ++guard) {
            enginetest::ShowAndFocus(frame, document);
            if (!frame->RouteCommand(kUndo))
                return false;
        }
        // The picture shown again, as the window system repaints it, before the next press.
        (void)viewOf(document)->grab();
        return document->undoStepCount() == steps;
    }
    // The picture a person sees, without the addresses of the objects that hold it.
    static std::string picture(const CImageDoc& document)
    {
        static const std::regex address("0x[0-9a-f]+");
        return std::regex_replace(layertest::Snapshot(document), address, "@");
    }
    // The picture but for the document's path, which the path tool keeps with no undo step of
    // its own (a gap of the path's undo, not of the tools).
    static std::string withoutPath(const std::string& picture)
    {
        return picture.substr(0, picture.find("\npath "));
    }
    // What the press left: the picture, the steps it took, the view's tool and the engine's.
    static std::string outcome(CImageDoc* document, CImageObjectView* view, int stepsBefore)
    {
        std::ostringstream out;
        // The engine's tool counts where the view's tool is one of its; another view's may stay.
        const ToolRecord* tool = ActiveTool();
        out << "steps +" << document->undoStepCount() - stepsBefore << " tool " << view->m_nTool << " engine "
            << (!view->IsEngineTool() ? -2 : tool ? tool->type : -1) << " zoom " << view->m_fScale << " colours "
            << GetEngineSettings().foregroundColor << ',' << GetEngineSettings().backgroundColor << '\n'
            << picture(*document);
        return out.str();
    }
    // A press and drag, a click, an arrow key: what a person does with a tool on the picture.
    static void stroke(CImageObjectView* view)
    {
        const QPoint from = view->CanvasToClient(6, 5), to = view->CanvasToClient(30, 22);
        QTest::mousePress(view, Qt::LeftButton, {}, from);
        QTest::mouseMove(view, view->CanvasToClient(18, 12));
        QTest::mouseMove(view, to);
        QTest::mouseRelease(view, Qt::LeftButton, {}, to);
        QTest::mouseClick(view, Qt::LeftButton, {}, view->CanvasToClient(14, 18));
        enginetest::PressKey(Qt::Key_Right);
        QApplication::processEvents();
    }
    // A press, a right click, a double click and an arrow key, each where the last left none.
    static void everyInput(CImageObjectView* view)
    {
        QTest::mouseClick(view, Qt::LeftButton, {}, view->CanvasToClient(10, 8));
        QTest::mouseClick(view, Qt::RightButton, {}, view->CanvasToClient(40, 12));
        QTest::mouseDClick(view, Qt::LeftButton, {}, view->CanvasToClient(24, 34));
        enginetest::PressKey(Qt::Key_Right);
        QApplication::processEvents();
    }
};

// A new picture, clicked; the path tool from its command; Levels from its command and its OK; a
// right click on the picture closes the path tool's curve, not a curve read from the record Levels
// left behind, and no Levels dialog comes back.
TEST_F(OwnTool, ARightClickAfterLevelsOkClosesThePathToolsCurve)
{
    CImageObjectView* view = openRamps();
    enginetest::ClickPicture(frame, doc, view->CanvasToClient(3, 3));
    route(doc, 10860);
    route(doc, 8698);
    ASSERT_TRUE(answer(kToolLevels, true));
    QTest::mouseClick(view, Qt::RightButton, {}, view->CanvasToClient(20, 20));
    QApplication::processEvents();
    EXPECT_FALSE(anyAdjustmentDialogShown());
    ASSERT_NE(ActiveTool(), nullptr);
    EXPECT_EQ(ActiveTool()->type, kToolBezierSelection);
    // The tool draws its curve and closes it with the right button.
    for (const QPoint& at : { QPoint(8, 8), QPoint(40, 8), QPoint(24, 36) })
        QTest::mouseClick(view, Qt::LeftButton, {}, view->CanvasToClient(at.x(), at.y()));
    QTest::mouseClick(view, Qt::RightButton, {}, view->CanvasToClient(24, 36));
    QApplication::processEvents();
    EXPECT_FALSE(anyAdjustmentDialogShown());
    ASSERT_NE(doc->pathRecord, nullptr);
    EXPECT_TRUE(doc->pathRecord->closed);
}

// The tool's own button, chosen again while an adjustment holds the engine's tool, makes the
// tool's record again: the path tool then draws.
TEST_F(OwnTool, TheToolsButtonChosenAgainAfterAnAdjustmentMakesItsRecord)
{
    CImageObjectView* view = openRamps();
    route(doc, 10860);
    route(doc, 8704);
    ASSERT_TRUE(answer(kToolBrightnessContrast, false));
    route(doc, 10860);
    ASSERT_NE(ActiveTool(), nullptr);
    EXPECT_EQ(ActiveTool()->type, kToolBezierSelection);
    for (const QPoint& at : { QPoint(8, 8), QPoint(40, 8), QPoint(24, 36), QPoint(8, 8) })
        QTest::mouseClick(view, Qt::LeftButton, {}, view->CanvasToClient(at.x(), at.y()));
    QApplication::processEvents();
    ASSERT_NE(doc->pathRecord, nullptr);
    EXPECT_TRUE(doc->pathRecord->closed);
}

// After each adjustment of the view's commands, ended with its OK and with its Cancel, every
// tool's press does what it does on a picture no adjustment touched, with its own undo steps.
class OwnToolAfterAdjustment : public OwnTool, public ::testing::WithParamInterface<AdjustmentChoice> { };

TEST_P(OwnToolAfterAdjustment, EveryToolsPressDoesItsOwnActionAfterOkAndCancel)
{
    enginetest::UseUnlimitedUndo(); // the test looks at or takes back its undo steps
    const AdjustmentChoice adjustment = GetParam();
    CImageObjectView* view = openRamps();
    const std::string original = picture(*doc);
    const int base = doc->undoStepCount();
    std::vector<std::string> faults;
    int walked = 0;
    auto reopen = [&] {
        for (const auto& each : TheEngineApp()->docTemplate()->documents())
            each->SetModifiedFlag(false);
        while (!TheEngineApp()->docTemplate()->documents().empty())
            TheEngineApp()->CloseDocument(TheEngineApp()->docTemplate()->documents().front().get());
        QApplication::processEvents();
        view = openRamps();
    };
    for (const ToolChoice& tool : kTools) {
        if (picture(*doc) != original || doc->undoStepCount() != base)
            reopen();
        if (!enabled(doc, tool.command))
            continue;
        // Alone, on a picture no adjustment touched.
        chooseFresh(doc, tool.command);
        stroke(view);
        const std::string alone = outcome(doc, view, base);
        if (!undoTo(doc, base) || withoutPath(picture(*doc)) != original) {
            faults.push_back(std::string(tool.name) + ": its own steps do not give the picture back");
            continue;
        }
        for (bool ok : { true, false }) {
            const std::string where = std::string(tool.name) + (ok ? " after OK" : " after Cancel");
            if (picture(*doc) != original || doc->undoStepCount() != base)
                reopen();
            chooseFresh(doc, tool.command);
            route(doc, adjustment.command);
            if (!answer(adjustment.toolType, ok)) {
                faults.push_back(where + ": the adjustment's dialog did not come or did not go");
                continue;
            }
            // Curves made its own tool the view's: the tool is chosen again.
            if (adjustment.toolType == kToolCurves)
                route(doc, tool.command);
            // The adjustment's own step is taken back, so that the press starts from the same
            // picture as alone.
            if (!undoTo(doc, base) || picture(*doc) != original) {
                faults.push_back(where + ": the adjustment's step does not give the picture back");
                continue;
            }
            stroke(view);
            ++walked;
            if (anyAdjustmentDialogShown())
                faults.push_back(where + ": the press opened an adjustment's dialog again");
            const std::string after = outcome(doc, view, base);
            if (after != alone)
                faults.push_back(where + ": " + layertest::FirstDifference(after, alone));
            else if (!undoTo(doc, base) || withoutPath(picture(*doc)) != original)
                faults.push_back(where + ": its own steps do not give the picture back");
        }
    }
    std::cout << "[ walked ] " << walked << " presses after adjustment " << adjustment.command << std::endl;
    EXPECT_GE(walked, 60);
    EXPECT_TRUE(faults.empty()) << faults.size() << " faults:\n" << ::testing::PrintToString(faults);
}

INSTANTIATE_TEST_SUITE_P(EveryAdjustment, OwnToolAfterAdjustment, ::testing::ValuesIn(kAdjustments),
    [](const ::testing::TestParamInfo<AdjustmentChoice>& info) { return std::to_string(info.param.command); });

// Two pictures: a tool chosen in A, each other tool chosen in B, then back to A: a press, a right
// click, a double click and an arrow key on A do what A's tool does there alone, and B is left
// as it was.
class OwnToolOfTwoPictures : public OwnTool, public ::testing::WithParamInterface<ToolChoice> { };

TEST_P(OwnToolOfTwoPictures, InputOnAIsAsToolAfterBChoseAnother)
{
    enginetest::UseUnlimitedUndo(); // the test looks at or takes back its undo steps
    const ToolChoice toolA = GetParam();
    openRamps(50, 40);
    CImageDoc* b = doc;
    CImageObjectView* viewA = openRamps();
    CImageDoc* a = doc;
    const std::string originalA = picture(*a), originalB = picture(*b);
    const int baseA = a->undoStepCount(), baseB = b->undoStepCount();
    if (!enabled(a, toolA.command))
        GTEST_SKIP() << toolA.name << " is greyed on a picture without scroll bars";
    chooseFresh(a, toolA.command);
    everyInput(viewA);
    const std::string alone = outcome(a, viewA, baseA);
    ASSERT_TRUE(undoTo(a, baseA));
    ASSERT_EQ(withoutPath(picture(*a)), originalA) << toolA.name << ": its own steps do not give the picture back";
    std::vector<std::string> faults;
    int walked = 0;
    for (const ToolChoice& toolB : kTools) {
        // The blur, sharpen and smudge kinds are one tool of every view (so are dodge and burn):
        // the kind chosen anywhere is the kind of all.
        if (toolB.tool == toolA.tool || !enabled(b, toolB.command))
            continue;
        const std::string where = std::string(toolA.name) + " in A, " + toolB.name + " in B";
        chooseFresh(a, toolA.command);
        route(b, toolB.command);
        enginetest::ShowAndFocus(frame, a);
        everyInput(viewA);
        ++walked;
        const std::string after = outcome(a, viewA, baseA);
        if (after != alone)
            faults.push_back(where + ": " + layertest::FirstDifference(after, alone));
        if (picture(*b) != originalB || b->undoStepCount() != baseB)
            faults.push_back(where + ": B changed");
        if (!undoTo(a, baseA) || withoutPath(picture(*a)) != originalA) {
            faults.push_back(where + ": A's steps do not give A back");
            break;
        }
    }
    EXPECT_GE(walked, 25);
    EXPECT_TRUE(faults.empty()) << faults.size() << " faults:\n" << ::testing::PrintToString(faults);
}

INSTANTIATE_TEST_SUITE_P(EveryTool, OwnToolOfTwoPictures, ::testing::ValuesIn(kTools),
    [](const ::testing::TestParamInfo<ToolChoice>& info) { return std::to_string(info.param.command); });

// Backlighting and Fill Flash with Interactive ticked: moved, Interactive unticked, moved further,
// ticked again, and the move made permanent by a press on the picture: the picture holds the value
// the bar shows, as when it was moved there in one go.
TEST_F(OwnTool, ALevelsMoveCommitsTheValueShownAfterInteractiveWentOffAndOn)
{
    for (int value : { int(kBacklightingAmount), int(kFillFlashAmount) }) {
        auto upClicks = [](CDarkRoomBar* bar, int value, int clicks) {
            QToolButton* up = nullptr;
            for (QToolButton* each : bar->spins[std::size_t(value)]->findChildren<QToolButton*>())
                if (each->arrowType() == Qt::UpArrow)
                    up = each;
            ASSERT_NE(up, nullptr);
            for (int i = 0; i < clicks; ++i)
                QTest::mouseClick(up, Qt::LeftButton);
            QApplication::processEvents();
        };
        auto run = [&](bool toggled) {
            CImageObjectView* view = openRamps();
            CDarkRoomBar* bar = EnsureDarkRoomBar(*frame);
            if (!bar->isVisible())
                frame->RouteCommand(8807); // View › Darkroom
            if (!bar->interactiveCheck->isChecked())
                QTest::mouseClick(bar->interactiveCheck, Qt::LeftButton);
            upClicks(bar, value, 20);
            if (toggled) {
                QTest::mouseClick(bar->interactiveCheck, Qt::LeftButton);
                upClicks(bar, value, 30);
                QTest::mouseClick(bar->interactiveCheck, Qt::LeftButton);
            } else {
                upClicks(bar, value, 30);
            }
            EXPECT_EQ(TheDarkRoom().values[std::size_t(value)], 50);
            // The press on the picture (rectangular marquee, a click: nothing selected) makes the
            // move permanent.
            enginetest::ClickPicture(frame, doc, view->CanvasToClient(3, 3));
            EXPECT_EQ(TheDarkRoom().active, kDarkRoomNone);
            const std::string shown = picture(*doc);
            doc->SetModifiedFlag(false);
            TheEngineApp()->CloseDocument(doc);
            QApplication::processEvents();
            return shown;
        };
        const std::string inOneGo = run(false);
        EXPECT_EQ(run(true), inOneGo) << "value " << value;
    }
}

} // namespace
} // namespace engine

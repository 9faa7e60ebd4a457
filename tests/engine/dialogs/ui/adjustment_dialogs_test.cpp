// The adjustment tools' dialogs in the running editor: which dialog each command opens, one
// object per tool, previews that start from the untouched layer, Cancel in all its forms, OK as
// one undo step, and where the dialogs reopen.
#include "engine/core/DibImage.h"
#include "engine/core/EngineSettings.h"
#include "engine/core/Utilities.h"
#include "engine/dialogs/document/DarkRoomAdjustments.h"
#include "engine/dialogs/ui/AdjustmentDialogs.h"
#include "engine/dialogs/ui/CAdjustmentDlg.h"
#include "engine/dialogs/ui/CBacklightingDlg.h"
#include "engine/dialogs/ui/CDarkRoomBar.h"
#include "engine/dialogs/ui/CToolOptionsWnd.h"
#include "engine/dialogs/ui/GraphAdjustDialogs.h"
#include "engine/dialogs/ui/ValueAdjustDialogs.h"
#include "engine/document/CEngineApp.h"
#include "engine/document/CImageDoc.h"
#include "engine/document/ChannelCommands.h"
#include "engine/document/ColorAdjustments.h"
#include "engine/document/CurvesTool.h"
#include "engine/document/DocumentCommands.h"
#include "engine/document/Levels.h"
#include "engine/document/PhotoCommands.h"
#include "engine/pixel/tools.h"
#include "engine/ui/CDockChildWnd.h"
#include "engine/ui/CImageObjectView.h"
#include "engine/ui/CMainFrame.h"
#include "engine/ui/CurvesGraph.h"
#include "engine/ui/EngineWindows.h"
#include "platform/ui/screenpixel.h"
#include "platform/profile.h"
#include "platform/screen.h"
#include "platform/ui/numedit.h"
#include "platform/ui/percentagectrl.h"
#include "tests/engine/ui/editing_view_fixture.h"
#include "tests/engine/ui/focused_document.h"
#include "tests/engine/ui/ui_fixture.h"
#include "tests/support/list_choice.h"
#include "tests/support/slider_moves.h"

#include "tests/support/window_waits.h"

#include <gtest/gtest.h>

#include <QAbstractItemView>
#include <QApplication>
#include <QCheckBox>
#include <QCloseEvent>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QMdiArea>
#include <QMouseEvent>
#include <QPushButton>
#include <QScreen>
#include <QSignalSpy>
#include <QSlider>
#include <QTest>
#include <QTimer>
#include <QToolButton>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <sstream>
#include <string>
#include <vector>

namespace engine {
namespace {

using platform::RGB;

using enginetest::ImagePixels;
using testsupport::ChooseRow;

class AdjustmentDialogsTest : public enginetest::UiFixture {
protected:
    void SetUp() override
    {
        UiFixture::SetUp();
        frame = enginetest::StartEditorFrame();
        ASSERT_NE(frame, nullptr);
        platform::SetScreenSizeProvider([] { return platform::ScreenSize { 800, 600 }; });
    }
    void TearDown() override
    {
        // An adjustment left open ends before its document goes.
        ActiveToolFree();
        TheDarkRoom().Undo();
        TheDarkRoom().interactive = true;
        SetAdjustmentFileChooser({});
        platform::SetScreenSizeProvider({});
        StopEngineWithWindows();
        UiFixture::TearDown();
    }

    // A document with a colour ramp, its view focused in the shown frame.
    CImageDoc* Open(int width = 24, int height = 16)
    {
        CImageDoc* doc = enginetest::OpenFocused(frame, width, height);
        CDibImage* image = doc->GetActiveImage();
        for (int y = 0; y < height; ++y)
            for (int x = 0; x < width; ++x)
                image->SetPixelRGB(x, y, RGB(x * 255 / width, y * 255 / height, (x * 7 + y * 13) % 256));
        // Told to the views as an edit tells its change: the window shows the ramp, not the white
        // it was made with.
        doc->UpdateAllViews(kHintRefreshImage, nullptr);
        return doc;
    }
    CImageObjectView* View(CImageDoc* doc) { return static_cast<CDockChildWnd*>(doc->frame)->view(); }

    CAdjustmentDlg* Start(unsigned command, int type)
    {
        EXPECT_TRUE(frame->RouteCommand(command)) << command;
        return AdjustmentDialogOf(type);
    }
    template <typename W = QLineEdit> static W* Child(QWidget* dialog, int id)
    {
        auto* w = dialog->findChild<W*>(QString::number(id));
        EXPECT_NE(w, nullptr) << id;
        return w;
    }
    static void Type(QWidget* dialog, int id, const char* text)
    {
        QLineEdit* edit = Child(dialog, id);
        edit->clear();
        QTest::keyClicks(edit, text);
    }

    CMainFrame* frame = nullptr;
};

struct ToolRow {
    int type;
    unsigned command;
    unsigned templateId;
    const char* caption;
    const char* section;
    const char* undoName; // nullptr: the tool changes nothing
    int editId; // a value to type so that OK has something to keep
    const char* value;
};

const ToolRow kTools[] = {
    { kToolColorBalance, 8700, 30279, "Color Balance", "color balance", "Color Balance", 101, "40" },
    { kToolBrightnessContrast, 8704, 30281, "Brightness/Contrast", "bright", "Brightness/Contrast", 101, "40" },
    { kToolHueSaturation, 8705, 30280, "Hue/Saturation", "hue", "Hue/Saturation", 101, "90" },
    { kToolPosterize, 8729, 30282, "Posterize", "posterize", "Posterize", 101, "4" },
    { kToolThreshold, 43714, 30277, "Threshold", "threshold", "Threshold", 1560, "100" },
    { kToolCurves, 8696, 395, "Curves", "curve", "Curve", 0, nullptr },
    { kToolLevels, 8698, 30278, "Levels", "level", "Level", 1561, "60" },
    { kToolHistogram, 8757, 30295, "Histogram", "histogram", nullptr, 0, nullptr },
};

TEST_F(AdjustmentDialogsTest, EachCommandOpensItsOwnDialogOnceAndOkLeavesOneNamedStep)
{
    enginetest::UseUnlimitedUndo(); // the test looks at or takes back its undo steps
    CImageDoc* doc = Open();
    for (const ToolRow& row : kTools) {
        SCOPED_TRACE(row.caption);
        CAdjustmentDlg* dialog = Start(row.command, row.type);
        ASSERT_NE(dialog, nullptr);
        EXPECT_EQ(dialog->objectName(), QString::number(row.templateId));
        EXPECT_EQ(dialog->windowTitle().toStdString(), row.caption);
        EXPECT_EQ(dialog->section(), row.section);
        EXPECT_TRUE(dialog->isVisible());

        const std::size_t steps = doc->undoRecords().size();
        if (row.type == kToolCurves) {
            // A drag on the graph bends the curve.
            QWidget* graph = Child<QWidget>(dialog, 1555);
            const QPoint from = graph->mapTo(dialog, QPoint(3 + 128, 3 + 128));
            QTest::mousePress(dialog, Qt::LeftButton, {}, from);
            QTest::mouseMove(dialog, from + QPoint(0, -60));
            QTest::mouseRelease(dialog, Qt::LeftButton, {}, from + QPoint(0, -60));
        } else if (row.editId) {
            Type(dialog, row.editId, row.value);
        }
        if (row.undoName)
            dialog->OnOK();
        else
            dialog->OnCancel();
        EXPECT_FALSE(dialog->isVisible());
        if (row.undoName) {
            EXPECT_EQ(doc->undoRecords().size(), steps + 1);
            EXPECT_EQ(doc->GetUndoText(), row.undoName);
        } else {
            EXPECT_EQ(doc->undoRecords().size(), steps);
        }
        // The second start shows the same window again.
        EXPECT_EQ(Start(row.command, row.type), dialog);
        EXPECT_TRUE(dialog->isVisible());
        dialog->OnCancel();
    }
}

// A value typed in two keystrokes previews twice, each time from the untouched layer: the
// result is the last value applied once.
TEST_F(AdjustmentDialogsTest, EveryPreviewStartsFromTheUntouchedLayer)
{
    struct Row {
        int type;
        unsigned command;
        int editId;
    };
    const Row rows[]
        = { { kToolBrightnessContrast, 8704, 101 }, { kToolColorBalance, 8700, 101 }, { kToolHueSaturation, 8705, 102 },
              { kToolPosterize, 8729, 101 }, { kToolLevels, 8698, 1561 }, { kToolThreshold, 43714, 1560 } };
    CImageDoc* doc = Open();
    const std::vector<platform::COLORREF> original = ImagePixels(*doc->GetActiveImage());
    for (const Row& row : rows) {
        SCOPED_TRACE(row.command);
        CAdjustmentDlg* dialog = Start(row.command, row.type);
        Type(dialog, row.editId, "50");
        const std::vector<platform::COLORREF> once = ImagePixels(*doc->GetActiveImage());
        EXPECT_NE(once, original);
        dialog->OnCancel();
        ASSERT_EQ(ImagePixels(*doc->GetActiveImage()), original);

        dialog = Start(row.command, row.type);
        Type(dialog, row.editId, "5");
        EXPECT_NE(ImagePixels(*doc->GetActiveImage()), once);
        QTest::keyClicks(Child(dialog, row.editId), "0");
        EXPECT_EQ(ImagePixels(*doc->GetActiveImage()), once);
        dialog->OnCancel();
        ASSERT_EQ(ImagePixels(*doc->GetActiveImage()), original);
    }
}

// Cancel from the button, Escape, the close box and another tool all put the layer back byte
// for byte and hide the dialog; OK keeps one step whose undo and redo give the two states.
TEST_F(AdjustmentDialogsTest, CancelInEveryFormRestoresAndOkIsOneStepOfUndoAndRedo)
{
    enginetest::UseUnlimitedUndo(); // the test looks at or takes back its undo steps
    CImageDoc* doc = Open();
    CDibImage* image = doc->GetActiveImage();
    const std::vector<platform::COLORREF> original = ImagePixels(*image);
    const std::vector<std::function<void(CAdjustmentDlg*)>> cancels = {
        [](CAdjustmentDlg* d) { QTest::mouseClick(Child<QPushButton>(d, 2), Qt::LeftButton); },
        [](CAdjustmentDlg* d) { QTest::keyClick(d, Qt::Key_Escape); },
        [](CAdjustmentDlg* d) { d->close(); },
        [this](CAdjustmentDlg*) {
            // Another tool than the view's current one.
            ASSERT_TRUE(frame->RouteCommand(43646));
            ASSERT_TRUE(frame->RouteCommand(43645));
        },
    };
    for (std::size_t i = 0; i < cancels.size(); ++i) {
        SCOPED_TRACE(i);
        for (const auto& [type, command] : { std::pair { kToolBrightnessContrast, 8704u }, { kToolLevels, 8698u } }) {
            CAdjustmentDlg* dialog = Start(command, type);
            Type(dialog, type == kToolLevels ? 1561 : 101, "70");
            ASSERT_NE(ImagePixels(*image), original);
            cancels[i](dialog);
            EXPECT_FALSE(dialog->isVisible());
            EXPECT_EQ(ImagePixels(*image), original);
            EXPECT_TRUE(doc->undoRecords().empty());
        }
    }

    CAdjustmentDlg* dialog = Start(8704, kToolBrightnessContrast);
    Type(dialog, 101, "-60");
    const std::vector<platform::COLORREF> previewed = ImagePixels(*image);
    QTest::mouseClick(Child<QPushButton>(dialog, 1), Qt::LeftButton);
    EXPECT_EQ(doc->undoRecords().size(), 1u);
    EXPECT_EQ(ImagePixels(*image), previewed);
    EXPECT_EQ(Child(dialog, 101)->text(), "0"); // the values start at 0 again
    doc->UndoSteps(true, true, nullptr);
    EXPECT_EQ(ImagePixels(*doc->GetActiveImage()), original);
    doc->Redo();
    EXPECT_EQ(ImagePixels(*doc->GetActiveImage()), previewed);
}

// Positions: read only when on the screen, written only when neither coordinate is 0.
TEST_F(AdjustmentDialogsTest, PositionsAreRememberedOnlyAwayFromZeroAndUsedOnlyOnTheScreen)
{
    Open();
    platform::WriteProfileInt("bright", "x", -5);
    platform::WriteProfileInt("bright", "y", 100);
    platform::WriteProfileInt("posterize", "x", 900);
    platform::WriteProfileInt("posterize", "y", 100);
    platform::WriteProfileInt("hue", "x", 210);
    platform::WriteProfileInt("hue", "y", 130);
    CAdjustmentDlg* bright = Start(8704, kToolBrightnessContrast);
    CAdjustmentDlg* posterize = Start(8729, kToolPosterize);
    CAdjustmentDlg* hue = Start(8705, kToolHueSaturation);
    EXPECT_NE(bright->pos(), QPoint(-5, 100));
    EXPECT_NE(posterize->pos(), QPoint(900, 100));
    EXPECT_EQ(hue->pos(), QPoint(210, 130));
    EXPECT_EQ(hue->rememberedX, 210);

    hue->move(0, 250);
    hue->move(250, 0);
    EXPECT_EQ(platform::GetProfileInt("hue", "x", -1), 210);
    EXPECT_EQ(platform::GetProfileInt("hue", "y", -1), 130);
    hue->move(320, 240);
    EXPECT_EQ(platform::GetProfileInt("hue", "x", -1), 320);
    EXPECT_EQ(platform::GetProfileInt("hue", "y", -1), 240);
    hue->OnCancel();
    // Shown again, it stays where it was left.
    EXPECT_EQ(Start(8705, kToolHueSaturation)->pos(), QPoint(320, 240));
}

// What the edits refuse never reaches the tool: the layer keeps the last valid value.
TEST_F(AdjustmentDialogsTest, RefusedTextsLeaveTheLastValidValue)
{
    CImageDoc* doc = Open();
    struct Row {
        int type;
        unsigned command;
        int editId;
        const char* valid;
        std::vector<const char*> refused;
    };
    const Row rows[] = {
        { kToolBrightnessContrast, 8704, 101, "30", { "500", "", "-", "1e9", "-128" } },
        { kToolHueSaturation, 8705, 101, "40", { "1000", "", "-", "1e9", "181" } },
        { kToolColorBalance, 8700, 102, "20", { "101", "", "-", "1e9" } },
        { kToolPosterize, 8729, 101, "256", { "1", "257", "", "-", "1e9" } },
        { kToolLevels, 8698, 1314, "200", { "256", "", "-", "1e9", "-1" } },
        { kToolThreshold, 43714, 1560, "60", { "300", "", "-", "1e9" } },
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.command);
        CAdjustmentDlg* dialog = Start(row.command, row.type);
        Type(dialog, row.editId, row.valid);
        const std::vector<platform::COLORREF> kept = ImagePixels(*doc->GetActiveImage());
        for (const char* text : row.refused) {
            SCOPED_TRACE(text);
            Child(dialog, row.editId)->setText(text);
            EXPECT_EQ(ImagePixels(*doc->GetActiveImage()), kept);
        }
        dialog->OnCancel();
    }
    // Posterize's low end is taken.
    CAdjustmentDlg* posterize = Start(8729, kToolPosterize);
    const std::vector<platform::COLORREF> three = ImagePixels(*doc->GetActiveImage());
    Type(posterize, 101, "2");
    EXPECT_NE(ImagePixels(*doc->GetActiveImage()), three);
    posterize->OnCancel();
}

// However a slider moves (a key, a click in its groove, the wheel or a drag), its edit shows
// the position and the adjustment takes it; OK applies what the edit shows.
TEST_F(AdjustmentDialogsTest, EveryMoveOfASliderReachesItsEditAndTheAdjustment)
{
    enginetest::UseUnlimitedUndo(); // the test looks at or takes back its undo steps
    CImageDoc* doc = Open();
    struct Row {
        int type;
        unsigned command;
        int sliderId;
        int editId;
        std::function<double()> used;
    };
    const Row rows[] = {
        { kToolBrightnessContrast, 8704, 1460, 101, [] { return BrightnessContrastDialogRecord()->brightness; } },
        { kToolColorBalance, 8700, 1461, 102,
            [] { return ColorBalanceDialogRecord()->magentaGreen[ColorBalanceDialogRecord()->range]; } },
        { kToolHueSaturation, 8705, 1462, 103,
            [] { return HueSaturationDialogRecord()->lightness[HueSaturationDialogRecord()->range]; } },
        { kToolPosterize, 8729, 1460, 101, [] { return double(PosterizeDialogRecord()->levels); } },
    };
    for (const Row& row : rows)
        for (testsupport::SliderMove how : testsupport::kSliderMoves) {
            SCOPED_TRACE(std::to_string(row.command) + ", " + testsupport::SliderMoveName(how));
            // A click on OK leaves the focus in the dialog; the commands go to the focused view.
            enginetest::ShowAndFocus(frame, doc);
            CAdjustmentDlg* dialog = Start(row.command, row.type);
            ASSERT_NE(dialog, nullptr);
            ASSERT_TRUE(testwait::Exposed(dialog));
            auto* slider = Child<QSlider>(dialog, row.sliderId);
            const int before = slider->value();
            const std::vector<platform::COLORREF> original = ImagePixels(*doc->GetActiveImage());
            testsupport::MoveSlider(slider, how);
            ASSERT_NE(slider->value(), before);
            EXPECT_EQ(Child(dialog, row.editId)->text(), QString::number(slider->value()));
            EXPECT_EQ(row.used(), slider->value());
            const std::vector<platform::COLORREF> previewed = ImagePixels(*doc->GetActiveImage());
            EXPECT_NE(previewed, original);
            const std::size_t steps = doc->undoRecords().size();
            QTest::mouseClick(Child<QPushButton>(dialog, 1), Qt::LeftButton);
            EXPECT_FALSE(dialog->isVisible());
            EXPECT_EQ(doc->undoRecords().size(), steps + 1);
            EXPECT_EQ(ImagePixels(*doc->GetActiveImage()), previewed);
        }
}

// A number outside the range stops OK with the range message: the preview still shows the last
// number in range, so applying would keep something the edit does not show. Cancel still works,
// and OK takes a number in range.
TEST_F(AdjustmentDialogsTest, OkRefusesANumberOutsideItsRangeWithTheRangeMessage)
{
    enginetest::UseUnlimitedUndo(); // the test looks at or takes back its undo steps
    CImageDoc* doc = Open();
    struct Row {
        int type;
        unsigned command;
        int editId;
        const char* refused;
        const char* message;
        const char* valid;
    };
    const Row rows[] = {
        { kToolBrightnessContrast, 8704, 102, "300", "Please enter an integer between -127 and 127.", "30" },
        { kToolColorBalance, 8700, 103, "-300", "Please enter an integer between -100 and 100.", "-30" },
        { kToolHueSaturation, 8705, 101, "400", "Please enter an integer between -180 and 180.", "40" },
        { kToolPosterize, 8729, 101, "257", "Please enter an integer between 2 and 256.", "25" },
        { kToolThreshold, 43714, 1560, "300", "Please enter an integer between 0 and 255.", "30" },
        { kToolLevels, 8698, 1313, "", "Please enter an integer between 0 and 255.", "200" },
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.command);
        // The offscreen platform hands the activation back once the hidden dialog's events are in.
        QApplication::processEvents();
        enginetest::ShowAndFocus(frame, doc);
        CAdjustmentDlg* dialog = Start(row.command, row.type);
        ASSERT_NE(dialog, nullptr);
        Type(dialog, row.editId, row.refused);
        const std::vector<platform::COLORREF> previewed = ImagePixels(*doc->GetActiveImage());
        messages_.clear();
        const std::size_t steps = doc->undoRecords().size();
        QTest::mouseClick(Child<QPushButton>(dialog, 1), Qt::LeftButton);
        EXPECT_EQ(messages_, (std::vector<std::string> { row.message }));
        EXPECT_TRUE(dialog->isVisible());
        EXPECT_EQ(doc->undoRecords().size(), steps);
        EXPECT_EQ(ImagePixels(*doc->GetActiveImage()), previewed);

        Type(dialog, row.editId, row.valid);
        QTest::mouseClick(Child<QPushButton>(dialog, 1), Qt::LeftButton);
        EXPECT_FALSE(dialog->isVisible());
        EXPECT_EQ(doc->undoRecords().size(), steps + 1);
        EXPECT_EQ(messages_.size(), 1u);
    }
}

// While a saved channel is edited the adjustments that change the layer's pixels are greyed in
// the menu, as every other pixel command is; Curves puts the tool-options bar away.
TEST_F(AdjustmentDialogsTest, AdjustmentsWaitWhileAChannelIsEditedAndCurvesHidesTheToolOptions)
{
    CImageDoc* doc = Open();
    ASSERT_TRUE(enginetest::ChooseFromMenuBar(frame, { "&Select", "Select &All\tCtrl+A" }));
    QApplication::processEvents();
    enginetest::ShowAndFocus(frame, doc);
    ASSERT_TRUE(enginetest::ChooseFromMenuBar(frame, { "&Adjust/Enhance", "Le&vels..." }));
    ASSERT_TRUE(AdjustmentDialogOf(kToolLevels)->isVisible());
    AdjustmentDialogOf(kToolLevels)->OnCancel();
    QApplication::processEvents();
    enginetest::ShowAndFocus(frame, doc);
    ASSERT_TRUE(enginetest::ChooseFromMenuBar(frame, { "&Select", "To C&hannel\tCtrl+H" }));
    ASSERT_FALSE(doc->savedChannels.empty());
    doc->SetActiveChannel(doc->savedChannels.front());
    const QStringList greyed[] = { { "&Adjust/Enhance", "Le&vels..." }, { "&Adjust/Enhance", "&Histogram..." },
        { "&Adjust/Enhance", "&Brightness/Contrast", "&Brightness/Contrast..." },
        { "&Adjust/Enhance", "A&djust", "&Threshold..." }, { "&Adjust/Enhance", "A&djust", "&Posterize..." },
        { "&Adjust/Enhance", "&Color", "C&olor Balance..." }, { "&Adjust/Enhance", "&Color", "Hue/&Saturation..." } };
    QApplication::processEvents();
    enginetest::ShowAndFocus(frame, doc);
    for (const QStringList& path : greyed) {
        EXPECT_FALSE(enginetest::ChooseFromMenuBar(frame, path)) << path.back().toStdString();
    }
    doc->SetActiveChannel(nullptr);

    CToolOptionsWnd* options = EnsureToolOptionsWindow(frame);
    ASSERT_NE(options, nullptr);
    options->show();
    QApplication::processEvents();
    enginetest::ShowAndFocus(frame, doc);
    ASSERT_TRUE(enginetest::ChooseFromMenuBar(frame, { "&Adjust/Enhance", "&Curves..." }));
    EXPECT_TRUE(AdjustmentDialogOf(kToolCurves)->isVisible());
    EXPECT_TRUE(options->isHidden());
    AdjustmentDialogOf(kToolCurves)->OnCancel();
}

// ---- the value dialogs ----

// Another range shows what it was given (0 for a new one) and keeps what the range before was
// given; a range returned to shows the values that OK applies.
TEST_F(AdjustmentDialogsTest, ColorBalanceRangesShowZeroAndKeepTheirValues)
{
    CImageDoc* doc = Open();
    auto* dialog = static_cast<CColorBalanceDlg*>(Start(8700, kToolColorBalance));
    EXPECT_EQ(dialog->rangeList->count(), 3);
    EXPECT_EQ(dialog->rangeList->itemText(1), "Adjust Midtones");
    Type(dialog, 101, "60");
    const std::vector<platform::COLORREF> shadows = ImagePixels(*doc->GetActiveImage());
    dialog->rangeList->setCurrentIndex(2);
    EXPECT_EQ(Child(dialog, 101)->text(), "0");
    EXPECT_EQ(Child<QSlider>(dialog, 1460)->value(), 0);
    EXPECT_EQ(ImagePixels(*doc->GetActiveImage()), shadows);
    EXPECT_EQ(ColorBalanceDialogRecord()->cyanRed[0], 60);
    Type(dialog, 103, "-40");
    EXPECT_EQ(ColorBalanceDialogRecord()->cyanRed[0], 60);
    EXPECT_EQ(ColorBalanceDialogRecord()->yellowBlue[2], -40);
    // The slider acts when let go, and shows in the edit.
    auto* slider = Child<QSlider>(dialog, 1461);
    slider->setSliderDown(true);
    slider->setValue(25);
    EXPECT_EQ(Child(dialog, 102)->text(), "0");
    slider->setSliderDown(false);
    EXPECT_EQ(Child(dialog, 102)->text(), "25");
    EXPECT_EQ(ColorBalanceDialogRecord()->magentaGreen[2], 25);
    dialog->rangeList->setCurrentIndex(0);
    EXPECT_EQ(Child(dialog, 101)->text(), "60");
    EXPECT_EQ(Child<QSlider>(dialog, 1460)->value(), 60);
    EXPECT_EQ(Child(dialog, 102)->text(), "0");
    dialog->rangeList->setCurrentIndex(2);
    EXPECT_EQ(Child(dialog, 102)->text(), "25");
    EXPECT_EQ(Child(dialog, 103)->text(), "-40");
    dialog->OnCancel();
}

// Hue/Saturation shows each range's stored values when it is chosen again.
TEST_F(AdjustmentDialogsTest, HueSaturationShowsTheValuesOfARangeReturnedTo)
{
    Open();
    auto* dialog = static_cast<CHueSaturationDlg*>(Start(8705, kToolHueSaturation));
    Type(dialog, 101, "30");
    dialog->rangeList->setCurrentIndex(1);
    EXPECT_EQ(Child(dialog, 101)->text(), "0");
    Type(dialog, 102, "20");
    dialog->rangeList->setCurrentIndex(0);
    EXPECT_EQ(Child(dialog, 101)->text(), "30");
    EXPECT_EQ(Child<QSlider>(dialog, 1460)->value(), 30);
    EXPECT_EQ(Child(dialog, 102)->text(), "0");
    dialog->rangeList->setCurrentIndex(1);
    EXPECT_EQ(Child(dialog, 102)->text(), "20");
    EXPECT_EQ(HueSaturationDialogRecord()->saturation[1], 20);
    dialog->OnCancel();
}

// Posterize started again shows the number of levels its tool starts with.
TEST_F(AdjustmentDialogsTest, PosterizeStartedAgainShowsTheLevelsItApplies)
{
    Open();
    CAdjustmentDlg* dialog = Start(8729, kToolPosterize);
    EXPECT_EQ(Child(dialog, 101)->text(), "3");
    Type(dialog, 101, "7");
    EXPECT_EQ(PosterizeDialogRecord()->levels, 7);
    dialog->OnOK();
    dialog = Start(8729, kToolPosterize);
    EXPECT_EQ(PosterizeDialogRecord()->levels, 3);
    EXPECT_EQ(Child(dialog, 101)->text(), "3");
    EXPECT_EQ(Child<QSlider>(dialog, 1460)->value(), 3);
    dialog->OnCancel();
}

// The Tolerance dialog from its command: what OK keeps, what it refuses, and Cancel.
TEST_F(AdjustmentDialogsTest, ToleranceTakesZeroTo256AndCancelKeepsTheOldValue)
{
    CImageDoc* doc = Open();
    SetTransparencyTolerance(0);
    // The view has the focus again once the modal dialog has gone.
    const auto enabled = [this, doc](unsigned id) {
        enginetest::ShowAndFocus(frame, doc);
        CCmdUI ui;
        frame->RouteUpdate(id, ui);
        return ui.enabled;
    };
    EXPECT_FALSE(enabled(8778));
    const auto run = [this, doc](const char* typed, bool ok) {
        QApplication::processEvents();
        enginetest::ShowAndFocus(frame, doc);
        enginetest::AnswerWhenModal(frame, [typed, ok](QDialog& modal) {
            auto* dialog = qobject_cast<CToleranceDlg*>(&modal);
            ASSERT_NE(dialog, nullptr);
            EXPECT_EQ(dialog->windowTitle(), "Tolerance");
            dialog->findChild<QLineEdit*>("101")->setText(typed);
            if (ok)
                dialog->OnOK();
            if (dialog->isVisible())
                dialog->OnCancel();
        });
        ASSERT_TRUE(enginetest::ChooseFromMenuBar(frame, { "&Layers", "&Create Transparency", "To&lerance..." }));
    };
    run("256", true);
    EXPECT_EQ(GetTransparencyTolerance(), 256);
    EXPECT_TRUE(enabled(8778));
    run("0", true);
    EXPECT_EQ(GetTransparencyTolerance(), 0);
    run("40", true);
    messages_.clear();
    for (const char* refused : { "257", "", "-", "1e9" }) {
        run(refused, true);
        EXPECT_EQ(GetTransparencyTolerance(), 40) << refused;
    }
    ASSERT_EQ(messages_.size(), 4u);
    EXPECT_EQ(messages_[0], "Please enter an integer between 0 and 256.");
    run("12", false);
    EXPECT_EQ(GetTransparencyTolerance(), 40);
}

// ---- Levels ----

std::string ReadText(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

TEST_F(AdjustmentDialogsTest, LevelsFilesRoundTripAndTheirFolderIsRemembered)
{
    Open();
    const std::string folder = std::string(TESS_BUILD_DIR) + "/levels_dialog";
    std::filesystem::create_directories(folder);
    auto* dialog = static_cast<CLevelsDlg*>(Start(8698, kToolLevels));
    // A fresh profile starts in the data folder of levels files.
    EXPECT_EQ(dialog->StartFolder(), GetLevelsFolder());
    std::string offered;
    SetAdjustmentFileChooser([&](bool, const std::string&, const std::string& filter, const std::string& start) {
        offered = filter;
        EXPECT_EQ(start, GetLevelsFolder());
        return std::optional<std::string>(folder + "/a.lev");
    });
    Type(dialog, 1561, "20");
    Type(dialog, 1314, "230");
    Type(dialog, 1560, "10");
    QTest::mouseClick(Child<QPushButton>(dialog, 1442), Qt::LeftButton);
    EXPECT_EQ(offered, "Levels (*.LEV)|*.lev|");
    EXPECT_EQ(platform::GetProfileString("levels", "dir", ""), folder);
    const std::string saved = ReadText(folder + "/a.lev");
    EXPECT_EQ(saved.rfind("[LEVEL]", 0), 0u) << saved;
    EXPECT_EQ(std::count(saved.begin(), saved.end(), '\n'), 6) << saved;

    // Back to the defaults, then the file: the same five rows again.
    QTest::mouseClick(Child<QPushButton>(dialog, 48147), Qt::LeftButton);
    EXPECT_EQ(Child(dialog, 1561)->text(), "0");
    SetAdjustmentFileChooser([&](bool load, const std::string&, const std::string&, const std::string& start) {
        EXPECT_TRUE(load);
        EXPECT_EQ(start, folder); // the folder of the last file, without a trailing slash
        return std::optional<std::string>(folder + "/a.lev");
    });
    QTest::mouseClick(Child<QPushButton>(dialog, 1256), Qt::LeftButton);
    EXPECT_EQ(Child(dialog, 1561)->text(), "20");
    EXPECT_EQ(Child(dialog, 1314)->text(), "230");
    EXPECT_EQ(Child(dialog, 1560)->text(), "10");
    dialog->SaveTo(folder + "/b.lev");
    EXPECT_EQ(ReadText(folder + "/b.lev"), saved);

    // A damaged file is named in the message and changes nothing.
    {
        std::ofstream bad(folder + "/bad.lev");
        bad << "[LEVEL]\n1 2\n";
    }
    messages_.clear();
    dialog->LoadFrom(folder + "/bad.lev");
    ASSERT_EQ(messages_.size(), 1u);
    EXPECT_EQ(messages_[0], "Error in reading file " + folder + "/bad.lev");
    EXPECT_EQ(Child(dialog, 1561)->text(), "20");
    dialog->OnCancel();
}

// Reset puts back the channel shown and leaves what was set on the other channels.
TEST_F(AdjustmentDialogsTest, LevelsResetPutsBackOnlyTheChannelShown)
{
    Open();
    auto* dialog = static_cast<CLevelsDlg*>(Start(8698, kToolLevels));
    const LevelsRecord* record = LevelsDialogRecord();
    Type(dialog, 1561, "20");
    Type(dialog, 1313, "200");
    dialog->channelList->setCurrentIndex(1);
    Type(dialog, 1561, "30");
    Type(dialog, 1314, "220");
    QTest::mouseClick(Child<QPushButton>(dialog, 48147), Qt::LeftButton);
    EXPECT_EQ(Child(dialog, 1561)->text(), "0");
    EXPECT_EQ(Child(dialog, 1314)->text(), "255");
    EXPECT_EQ(record->values.lowInput[1], 0);
    EXPECT_EQ(record->values.highInput[1], 255);
    dialog->channelList->setCurrentIndex(0);
    EXPECT_EQ(Child(dialog, 1561)->text(), "20");
    EXPECT_EQ(Child(dialog, 1313)->text(), "200");
    EXPECT_EQ(record->values.lowInput[0], 20);
    EXPECT_EQ(record->values.highOutput[0], 200);
    dialog->OnCancel();
}

TEST_F(AdjustmentDialogsTest, LevelsListsAlphaOnlyForALayerWithItAndFallsBackFromAStrangeChannel)
{
    CImageDoc* doc = Open();
    platform::WriteProfileInt("levels", "channel", 9);
    auto* dialog = static_cast<CLevelsDlg*>(Start(8698, kToolLevels));
    EXPECT_EQ(dialog->channelList->count(), 4);
    EXPECT_EQ(dialog->channelList->currentIndex(), 0);
    EXPECT_EQ(dialog->channelList->itemText(0), "RGB");
    dialog->OnCancel();
    ASSERT_TRUE(doc->GetActiveImage()->CreateAlpha(255));
    platform::WriteProfileInt("levels", "channel", 2);
    Start(8698, kToolLevels);
    EXPECT_EQ(dialog->channelList->count(), 5);
    EXPECT_EQ(dialog->channelList->itemText(4), "Alpha");
    EXPECT_EQ(dialog->channelList->currentIndex(), 2);
    SaveGrab(*dialog, "levels_dialog");
    dialog->OnCancel();
}

// Only the handles under a bar are dragged: a press on the bar itself starts nothing.
TEST_F(AdjustmentDialogsTest, LevelsDragsHandlesBelowTheBarOnly)
{
    CImageDoc* doc = Open();
    const std::vector<platform::COLORREF> original = ImagePixels(*doc->GetActiveImage());
    auto* dialog = static_cast<CLevelsDlg*>(Start(8698, kToolLevels));
    const QPoint bar = dialog->inputBar->mapTo(dialog, QPoint(0, 0));
    QTest::mousePress(dialog, Qt::LeftButton, {}, bar + QPoint(2, 14));
    EXPECT_EQ(dialog->inputDragging, 0);
    QTest::mouseMove(dialog, bar + QPoint(100, 14));
    QTest::mouseRelease(dialog, Qt::LeftButton, {}, bar + QPoint(100, 14));
    EXPECT_EQ(Child(dialog, 1561)->text(), "0");
    EXPECT_EQ(ImagePixels(*doc->GetActiveImage()), original);

    // Under the bar the low input handle follows the pointer.
    QTest::mousePress(dialog, Qt::LeftButton, {}, bar + QPoint(2, 18));
    EXPECT_EQ(dialog->inputDragging, 1);
    QTest::mouseMove(dialog, bar + QPoint(100, 18));
    QTest::mouseRelease(dialog, Qt::LeftButton, {}, bar + QPoint(100, 18));
    EXPECT_EQ(dialog->inputDragging, 0);
    EXPECT_EQ(Child(dialog, 1561)->text(), "99");
    EXPECT_NE(ImagePixels(*doc->GetActiveImage()), original);
    dialog->OnCancel();
}

// ---- Curves ----

TEST_F(AdjustmentDialogsTest, CurvesFramesHaveTheirSizesAndTheFileKeepsEveryPointSlot)
{
    Open();
    auto* dialog = static_cast<CCurvesDlg*>(Start(8696, kToolCurves));
    EXPECT_EQ(dialog->verticalBar->size(), QSize(16, 256));
    EXPECT_EQ(dialog->graphFrame->size(), QSize(262, 262));
    EXPECT_EQ(dialog->horizontalBar->size(), QSize(256, 16));
    EXPECT_EQ(dialog->StartFolder(), GetCurvesFolder());

    // A press on a bar starts no drag; one on the graph does, and a release outside ends it.
    const QPoint bar = dialog->horizontalBar->mapTo(dialog, QPoint(100, 8));
    QTest::mousePress(dialog, Qt::LeftButton, {}, bar);
    EXPECT_EQ(dialog->dragging, 0);
    QTest::mouseRelease(dialog, Qt::LeftButton, {}, bar);
    const QPoint graph = dialog->graphFrame->mapTo(dialog, QPoint(3 + 64, 3 + 192));
    QTest::mousePress(dialog, Qt::LeftButton, {}, graph);
    EXPECT_EQ(dialog->dragging, 1);
    QTest::mouseMove(dialog, graph + QPoint(0, -40));
    QTest::mouseRelease(dialog, Qt::LeftButton, {}, bar);
    EXPECT_EQ(dialog->dragging, 0);

    const std::string folder = std::string(TESS_BUILD_DIR) + "/curves_dialog";
    std::filesystem::create_directories(folder);
    std::string offered;
    SetAdjustmentFileChooser([&](bool load, const std::string&, const std::string& filter, const std::string&) {
        EXPECT_FALSE(load);
        offered = filter;
        return std::optional<std::string>(folder + "/a.cuv");
    });
    QTest::mouseClick(Child<QPushButton>(dialog, 1442), Qt::LeftButton);
    EXPECT_EQ(offered, "Curves (*.CUV)|*.cuv|");
    EXPECT_EQ(platform::GetProfileString("curves", "dir", ""), folder);
    std::istringstream saved(ReadText(folder + "/a.cuv"));
    std::string line;
    std::getline(saved, line);
    EXPECT_EQ(line, "[CURVE]");
    int lines = 0, unused = 0;
    while (std::getline(saved, line) && !line.empty()) {
        std::istringstream numbers(line);
        std::vector<int> values;
        for (int n = 0; numbers >> n;)
            values.push_back(n);
        EXPECT_EQ(values.size(), 34u) << line;
        unused += static_cast<int>(std::count(values.begin(), values.end(), -1));
        ++lines;
    }
    EXPECT_EQ(lines, 5);
    EXPECT_GT(unused, 0);
    dialog->OnCancel();
}

// While a point is dragged the graph writes the column and the value under the cursor; letting go
// takes the figures away.
TEST_F(AdjustmentDialogsTest, CurvesShowsThePositionWhileAPointIsDragged)
{
    Open();
    auto* dialog = static_cast<CCurvesDlg*>(Start(8696, kToolCurves));
    const CurvesState& state = CurvesDialogRecord()->state;
    const QPoint from = dialog->graphFrame->mapTo(dialog, QPoint(3 + 64, 3 + 192));
    QTest::mousePress(dialog, Qt::LeftButton, {}, from);
    EXPECT_EQ(dialog->GraphPicture(), CurvesGraphPicture(state, 0, dialog->font()));
    QTest::mouseMove(dialog, from + QPoint(0, -40));
    const QPoint position(64, 255 - 152);
    EXPECT_EQ(dialog->GraphPicture(), CurvesGraphPicture(state, 0, dialog->font(), &position));
    EXPECT_NE(dialog->GraphPicture(), CurvesGraphPicture(state, 0, dialog->font()));
    QTest::mouseRelease(dialog, Qt::LeftButton, {}, from + QPoint(0, -40));
    EXPECT_EQ(dialog->GraphPicture(), CurvesGraphPicture(state, 0, dialog->font()));
    dialog->OnCancel();
}

// Each start of Curves lists the channels of the layer it works on, on the channel its curves
// start from, so the list never names another channel than the one a drag edits.
TEST_F(AdjustmentDialogsTest, CurvesListsTheChannelsOfEachStartAndEditsTheChannelShown)
{
    CImageDoc* doc = Open();
    auto* dialog = static_cast<CCurvesDlg*>(Start(8696, kToolCurves));
    QComboBox* list = dialog->channelList;
    EXPECT_EQ(list->count(), 4);
    list->setCurrentIndex(3);
    EXPECT_EQ(CurvesDialogRecord()->state.channel, 3);
    QTest::mouseClick(Child<QPushButton>(dialog, 2), Qt::LeftButton);

    ASSERT_TRUE(doc->GetActiveImage()->CreateAlpha(255));
    ASSERT_EQ(Start(8696, kToolCurves), dialog);
    EXPECT_EQ(list->count(), 5);
    EXPECT_EQ(list->itemText(4), "Alpha");
    EXPECT_EQ(list->currentText(), "RGB");
    EXPECT_EQ(CurvesDialogRecord()->state.channel, 0);
    // A drag on the graph bends the channel the list shows.
    const QPoint from = dialog->graphFrame->mapTo(dialog, QPoint(3 + 128, 3 + 128));
    QTest::mousePress(dialog, Qt::LeftButton, {}, from);
    QTest::mouseMove(dialog, from + QPoint(0, -60));
    QTest::mouseRelease(dialog, Qt::LeftButton, {}, from + QPoint(0, -60));
    EXPECT_NE(CurvesDialogRecord()->state.curve[0][128], 128);
    EXPECT_EQ(CurvesDialogRecord()->state.curve[3][128], 128);
    QTest::mouseClick(Child<QPushButton>(dialog, 2), Qt::LeftButton);

    // A stored choice is where every start begins.
    platform::WriteProfileInt("curves", "channel", 2);
    ASSERT_EQ(Start(8696, kToolCurves), dialog);
    EXPECT_EQ(list->currentText(), "Green");
    EXPECT_EQ(CurvesDialogRecord()->state.channel, 2);
    dialog->OnCancel();
}

// Every Curves preview starts from the untouched layer: Reset's straight curve gives the original
// bytes back, and the same bend made again gives the same bytes as the first time.
TEST_F(AdjustmentDialogsTest, CurvesPreviewsRestartFromTheOriginal)
{
    CImageDoc* doc = Open();
    const std::vector<platform::COLORREF> original = ImagePixels(*doc->GetActiveImage());
    auto* dialog = static_cast<CCurvesDlg*>(Start(8696, kToolCurves));
    const QPoint middle = dialog->graphFrame->mapTo(dialog, QPoint(3 + 128, 3 + 128));
    const auto bend = [&] {
        QTest::mousePress(dialog, Qt::LeftButton, {}, middle);
        QTest::mouseMove(dialog, middle + QPoint(0, -60));
        QTest::mouseRelease(dialog, Qt::LeftButton, {}, middle + QPoint(0, -60));
    };
    bend();
    const std::vector<platform::COLORREF> once = ImagePixels(*doc->GetActiveImage());
    ASSERT_NE(once, original);
    QTest::mouseClick(Child<QPushButton>(dialog, 48147), Qt::LeftButton);
    EXPECT_EQ(ImagePixels(*doc->GetActiveImage()), original);
    bend();
    EXPECT_EQ(ImagePixels(*doc->GetActiveImage()), once);
    dialog->OnCancel();
    EXPECT_EQ(ImagePixels(*doc->GetActiveImage()), original);
}

// ---- Histogram and Threshold ----

TEST_F(AdjustmentDialogsTest, HistogramFiguresOfADraggedRangeAndItsEnds)
{
    CImageDoc* doc = Open();
    CDibImage* image = doc->GetActiveImage();
    // Grey levels (37 x + 11 y) mod 256: every channel holds the same figures.
    for (int y = 0; y < image->height; ++y)
        for (int x = 0; x < image->width; ++x) {
            const int v = (x * 37 + y * 11) % 256;
            image->SetPixelRGB(x, y, RGB(v, v, v));
        }
    auto* dialog = static_cast<CHistogramDlg*>(Start(8757, kToolHistogram));
    const QPoint frame0 = dialog->histogramFrame->mapTo(dialog, QPoint(0, 0));
    // From level 201 leftwards to level 40: the range reads low to high.
    QTest::mousePress(dialog, Qt::LeftButton, {}, frame0 + QPoint(202, 60));
    QTest::mouseMove(dialog, frame0 + QPoint(120, 60));
    QTest::mouseMove(dialog, frame0 + QPoint(41, 60));
    QTest::mouseRelease(dialog, Qt::LeftButton, {}, frame0 + QPoint(41, 60));
    // The figures numpy gives for the pixels of levels 40 to 201 of this picture.
    EXPECT_EQ(dialog->range->text(), "40..201");
    EXPECT_EQ(dialog->mean->text(), "120.5");
    EXPECT_EQ(dialog->standardDeviation->text(), "46.1");
    EXPECT_EQ(dialog->median->text(), "121.0");
    EXPECT_EQ(dialog->count->text(), "     251");
    EXPECT_EQ(dialog->totalPixels->text(), "     384");
    EXPECT_EQ(dialog->percentile->text(), "65.36");

    // The frame's left edge is level 0, its right edge 255.
    QTest::mousePress(dialog, Qt::LeftButton, {}, frame0);
    QTest::mouseMove(dialog, frame0 + QPoint(257, 60));
    QTest::mouseRelease(dialog, Qt::LeftButton, {}, frame0 + QPoint(257, 60));
    EXPECT_EQ(dialog->range->text(), "0..255");

    // Escape closes through the tool like the Close button, never ending the dialog with a
    // cancel result of its own; nothing changed.
    QSignalSpy ended(dialog, &QDialog::finished);
    QTest::keyClick(dialog, Qt::Key_Escape);
    EXPECT_FALSE(dialog->isVisible());
    EXPECT_EQ(ended.count(), 0);
    EXPECT_TRUE(doc->undoRecords().empty());
}

TEST_F(AdjustmentDialogsTest, ThresholdTakesADraggedRangeAndTypedValuesAsTheyCome)
{
    enginetest::UseUnlimitedUndo(); // the test looks at or takes back its undo steps
    CImageDoc* doc = Open();
    auto* dialog = static_cast<CThresholdDlg*>(Start(43714, kToolThreshold));
    EXPECT_EQ(Child(dialog, 1560)->text(), "127");
    EXPECT_EQ(Child(dialog, 1313)->text(), "255");
    const QPoint frame0 = dialog->histogramFrame->mapTo(dialog, QPoint(0, 0));
    QTest::mousePress(dialog, Qt::LeftButton, {}, frame0 + QPoint(201, 60));
    QTest::mouseMove(dialog, frame0 + QPoint(100, 60));
    QTest::mouseMove(dialog, frame0 + QPoint(51, 60));
    QTest::mouseRelease(dialog, Qt::LeftButton, {}, frame0 + QPoint(51, 60));
    EXPECT_EQ(Child(dialog, 1560)->text(), "50");
    EXPECT_EQ(Child(dialog, 1313)->text(), "200");
    // The dialog does not order what is typed.
    Child(dialog, 1313)->setText("100");
    Child(dialog, 1560)->setText("200");
    EXPECT_EQ(ThresholdDialogRecord()->low, 200);
    EXPECT_EQ(ThresholdDialogRecord()->high, 100);
    QTest::mouseClick(Child<QPushButton>(dialog, 48147), Qt::LeftButton);
    EXPECT_EQ(Child(dialog, 1560)->text(), "127");
    dialog->OnOK();
    EXPECT_EQ(doc->GetUndoText(), "Threshold");
}

// ---- Backlighting and Fill Flash ----

TEST_F(AdjustmentDialogsTest, BacklightingAndFillFlashPreviewTheirGammaAndOkIsOneLevelStep)
{
    enginetest::UseUnlimitedUndo(); // the test looks at or takes back its undo steps
    char text[32];
    std::snprintf(text, sizeof text, "%f", BacklightingGamma(kBacklightingDarker, 100));
    EXPECT_STREQ(text, "0.698970");
    std::snprintf(text, sizeof text, "%f", BacklightingGamma(kFillFlashLighter, 100));
    EXPECT_STREQ(text, "2.041393");

    CImageDoc* doc = Open();
    const std::vector<platform::COLORREF> original = ImagePixels(*doc->GetActiveImage());
    // Each red byte of the layer as the gamma maps it.
    const auto mapped = [&original](double gamma) {
        std::vector<int> reds;
        for (platform::COLORREF c : original)
            reds.push_back(static_cast<int>(255 * std::pow(platform::GetRValue(c) / 255.0, 1 / gamma) + 0.5));
        return reds;
    };
    const auto reds = [doc] {
        std::vector<int> out;
        for (platform::COLORREF c : ImagePixels(*doc->GetActiveImage()))
            out.push_back(platform::GetRValue(c));
        return out;
    };
    const auto run = [this, doc](unsigned command, std::function<void(CBacklightingDlg*)> act) {
        enginetest::ShowAndFocus(frame, doc);
        QTimer::singleShot(0, [act] {
            auto* dialog = qobject_cast<CBacklightingDlg*>(QApplication::activeModalWidget());
            ASSERT_NE(dialog, nullptr);
            act(dialog);
        });
        ASSERT_TRUE(frame->RouteCommand(command));
    };

    run(8831, [&](CBacklightingDlg* dialog) {
        EXPECT_EQ(dialog->windowTitle(), "Adjust Backlighting");
        EXPECT_EQ(dialog->prompt->text(), "Slides to adjust backlighting darker.");
        dialog->amountEdit->setText("100");
        EXPECT_EQ(reds(), mapped(BacklightingGamma(kBacklightingDarker, 100)));
        const std::vector<platform::COLORREF> fifty
            = (dialog->amountEdit->setText("50"), ImagePixels(*doc->GetActiveImage()));
        // Two keystrokes: the second preview starts from the untouched layer again.
        dialog->amountEdit->clear();
        QTest::keyClicks(dialog->amountEdit, "50");
        EXPECT_EQ(ImagePixels(*doc->GetActiveImage()), fifty);
        dialog->amountEdit->setText("0");
        EXPECT_EQ(ImagePixels(*doc->GetActiveImage()), original);
        // The bar's boundary dragged to 37 of 100 shows 37.
        platform::CPercentageCtrl* bar = dialog->amountBar;
        QTest::mousePress(bar, Qt::LeftButton, {}, QPoint(0, 8));
        QMouseEvent move(
            QEvent::MouseMove, QPointF(74, 8), bar->mapToGlobal(QPointF(74, 8)), Qt::NoButton, Qt::LeftButton, {});
        QApplication::sendEvent(bar, &move);
        QTest::mouseRelease(bar, Qt::LeftButton, {}, QPoint(74, 8));
        EXPECT_EQ(dialog->amountEdit->text(), "37");
        EXPECT_EQ(dialog->amount, 37u);
        EXPECT_NE(ImagePixels(*doc->GetActiveImage()), original);
        for (const char* refused : { "101", "", "-", "1e9" }) {
            dialog->amountEdit->setText(refused);
            EXPECT_EQ(dialog->amount, 37u) << refused;
        }
        dialog->reject();
    });
    EXPECT_EQ(ImagePixels(*doc->GetActiveImage()), original);
    EXPECT_TRUE(doc->undoRecords().empty());

    std::vector<platform::COLORREF> previewed;
    run(8832, [&](CBacklightingDlg* dialog) {
        EXPECT_EQ(dialog->windowTitle(), "Fill Flash");
        EXPECT_EQ(dialog->prompt->text(), "Slides to adjust fill flash lighter.");
        dialog->amountEdit->setText("100");
        EXPECT_EQ(reds(), mapped(BacklightingGamma(kFillFlashLighter, 100)));
        previewed = ImagePixels(*doc->GetActiveImage());
        QTest::mouseClick(dialog->findChild<QPushButton*>("1"), Qt::LeftButton);
    });
    EXPECT_EQ(ImagePixels(*doc->GetActiveImage()), previewed);
    ASSERT_EQ(doc->undoRecords().size(), 1u);
    EXPECT_EQ(doc->GetUndoText(), "Level");
    doc->UndoSteps(true, true, nullptr);
    EXPECT_EQ(ImagePixels(*doc->GetActiveImage()), original);
}

// ---- the dark room ----

TEST_F(AdjustmentDialogsTest, DarkRoomCommitsOneKindWhenTheUserTurnsToAnother)
{
    enginetest::UseUnlimitedUndo(); // the test looks at or takes back its undo steps
    CImageDoc* doc = Open();
    DarkRoomAdjustments& room = TheDarkRoom();
    const std::vector<platform::COLORREF> original = ImagePixels(*doc->GetActiveImage());
    // Two values in a row preview from the untouched layer: 5 then 50 is 50 once, on every bar.
    for (int v = 0; v < kDarkRoomValueCount; ++v) {
        SCOPED_TRACE(v);
        room.SetValue(v, 50);
        const std::vector<platform::COLORREF> once = ImagePixels(*doc->GetActiveImage());
        EXPECT_NE(once, original);
        room.Undo();
        ASSERT_EQ(ImagePixels(*doc->GetActiveImage()), original);
        room.SetValue(v, 5);
        room.SetValue(v, 50);
        EXPECT_EQ(ImagePixels(*doc->GetActiveImage()), once);
        room.Undo();
    }
    room.SetValue(kBrightness, 50);
    const std::vector<platform::COLORREF> fifty = ImagePixels(*doc->GetActiveImage());
    EXPECT_EQ(room.labels[kBrightness], "50");
    EXPECT_TRUE(doc->undoRecords().empty());

    room.SetValue(kCyanRed, 30);
    ASSERT_EQ(doc->undoRecords().size(), 1u);
    EXPECT_EQ(doc->GetUndoText(), "Brightness/Contrast");
    EXPECT_EQ(room.active, kDarkRoomColorBalance);
    EXPECT_EQ(room.values[kBrightness], 0);
    EXPECT_EQ(room.labels[kBrightness], "0");
    EXPECT_NE(ImagePixels(*doc->GetActiveImage()), fifty);

    // Undo throws the pending kind away; the committed step stays.
    room.SetValue(kHue, 40);
    EXPECT_EQ(doc->GetUndoText(), "Color Balance");
    room.SetValue(kSaturation, 20);
    room.Undo();
    EXPECT_EQ(ImagePixels(*doc->GetActiveImage()),
        (doc->UndoSteps(true, true, nullptr), doc->Redo(), ImagePixels(*doc->GetActiveImage())));
    for (int v : { kHue, kSaturation, kLuminosity })
        EXPECT_EQ(room.labels[static_cast<std::size_t>(v)], "0");
    EXPECT_EQ(room.active, kDarkRoomNone);
}

TEST_F(AdjustmentDialogsTest, DarkRoomBacklightingAndFillFlashShareOneLevelsStep)
{
    enginetest::UseUnlimitedUndo(); // the test looks at or takes back its undo steps
    CImageDoc* doc = Open();
    DarkRoomAdjustments& room = TheDarkRoom();
    const std::vector<platform::COLORREF> original = ImagePixels(*doc->GetActiveImage());
    room.SetValue(kFillFlashAmount, 100);
    const std::vector<platform::COLORREF> fillFlashOnly = ImagePixels(*doc->GetActiveImage());
    room.Undo();
    room.SetValue(kBacklightingAmount, 60);
    EXPECT_EQ(room.labels[kBacklightingAmount], "Darker: 60");
    room.SetValue(kFillFlashAmount, 100);
    EXPECT_EQ(room.labels[kBacklightingAmount], "Backlighting");
    EXPECT_EQ(room.labels[kFillFlashAmount], "Lighter: 100");
    EXPECT_EQ(room.values[kBacklightingAmount], 0);
    EXPECT_EQ(ImagePixels(*doc->GetActiveImage()), fillFlashOnly);
    EXPECT_TRUE(doc->undoRecords().empty());
    // Fill Flash from the menu takes over the levels adjustment: what was pending is one step.
    enginetest::ShowAndFocus(frame, doc);
    QTimer::singleShot(0, [] {
        if (auto* dialog = QApplication::activeModalWidget())
            dialog->close();
    });
    ASSERT_TRUE(frame->RouteCommand(8832));
    ASSERT_EQ(doc->undoRecords().size(), 1u);
    EXPECT_EQ(doc->GetUndoText(), "Level");
    EXPECT_EQ(ImagePixels(*doc->GetActiveImage()), fillFlashOnly);
    EXPECT_EQ(room.active, kDarkRoomNone);
    doc->UndoSteps(true, true, nullptr);
    EXPECT_EQ(ImagePixels(*doc->GetActiveImage()), original);
}

// With no document to work on, a value only moves its own control, the hue's as any other.
TEST_F(AdjustmentDialogsTest, DarkRoomWithoutADocumentOnlyShowsTheValue)
{
    DarkRoomAdjustments& room = TheDarkRoom();
    const auto saved = DarkRoomTargetSource();
    DarkRoomTargetSource() = [] { return DarkRoomTarget {}; };
    room.SetValue(kHue, 30);
    room.SetValue(kBrightness, 500);
    DarkRoomTargetSource() = saved;
    EXPECT_EQ(room.labels[kHue], "30");
    EXPECT_EQ(room.values[kBrightness], 127);
    EXPECT_EQ(room.active, kDarkRoomNone);
    room.ResetKind(kDarkRoomHueSaturation);
    room.ResetKind(kDarkRoomBrightnessContrast);
}

TEST_F(AdjustmentDialogsTest, DarkRoomWithInteractiveOffChangesNothingBeforePreviewNow)
{
    enginetest::UseUnlimitedUndo(); // the test looks at or takes back its undo steps
    CImageDoc* doc = Open();
    DarkRoomAdjustments& room = TheDarkRoom();
    const std::vector<platform::COLORREF> original = ImagePixels(*doc->GetActiveImage());
    room.SetInteractive(false);
    for (int v : { kContrast, kBacklightingAmount, kYellowBlue, kLuminosity }) {
        SCOPED_TRACE(v);
        room.SetValue(v, 60);
        EXPECT_EQ(ImagePixels(*doc->GetActiveImage()), original);
        room.PreviewNow();
        EXPECT_NE(ImagePixels(*doc->GetActiveImage()), original);
        room.Undo();
        EXPECT_EQ(ImagePixels(*doc->GetActiveImage()), original);
    }
    // A commit keeps what the values say, shown or not.
    room.SetValue(kContrast, 60);
    room.Commit();
    EXPECT_NE(ImagePixels(*doc->GetActiveImage()), original);
    EXPECT_EQ(doc->GetUndoText(), "Brightness/Contrast");
}

TEST_F(AdjustmentDialogsTest, DarkRoomOldPhotoAndColorCastAreOneGroupEach)
{
    enginetest::UseUnlimitedUndo(); // the test looks at or takes back its undo steps
    CImageDoc* doc = Open();
    DarkRoomAdjustments& room = TheDarkRoom();
    const std::vector<platform::COLORREF> original = ImagePixels(*doc->GetActiveImage());
    room.SetValue(kHue, 90); // pending: committed first, as its own step
    const std::vector<platform::COLORREF> hued = ImagePixels(*doc->GetActiveImage());
    room.OldPhoto();
    EXPECT_EQ(doc->GetUndoText(), "Old Photo");
    EXPECT_NE(ImagePixels(*doc->GetActiveImage()), hued);
    doc->UndoSteps(true, true, nullptr);
    EXPECT_EQ(ImagePixels(*doc->GetActiveImage()), hued);
    EXPECT_EQ(doc->GetUndoText(), "Hue/Saturation");
    doc->UndoSteps(true, true, nullptr);
    EXPECT_EQ(ImagePixels(*doc->GetActiveImage()), original);

    const std::uint8_t grey[3] = { 90, 110, 130 };
    room.ApplyColorCast(grey);
    EXPECT_EQ(doc->GetUndoText(), "Color Cast");
    EXPECT_NE(ImagePixels(*doc->GetActiveImage()), original);
    doc->UndoSteps(true, true, nullptr);
    EXPECT_EQ(ImagePixels(*doc->GetActiveImage()), original);
}

TEST_F(AdjustmentDialogsTest, DarkRoomBarShowsAndPassesOnItsValues)
{
    enginetest::UseUnlimitedUndo(); // the test looks at or takes back its undo steps
    CImageDoc* doc = Open();
    CDarkRoomBar bar;
    bar.OnInitDialogBar();
    bar.resize(220, 700);
    bar.show();
    EXPECT_EQ(bar.labels[kBacklightingAmount]->text(), "Backlighting");
    EXPECT_FALSE(bar.undoButton->isEnabled());
    // The brightness bar's boundary dragged right of its middle.
    platform::CPercentageCtrl* brightness = bar.bars[kBrightness];
    const int middle = brightness->BoundaryPositions().front();
    QTest::mousePress(brightness, Qt::LeftButton, {}, QPoint(middle, 6));
    QMouseEvent move(QEvent::MouseMove, QPointF(middle + 40, 6), brightness->mapToGlobal(QPointF(middle + 40, 6)),
        Qt::NoButton, Qt::LeftButton, {});
    QApplication::sendEvent(brightness, &move);
    QTest::mouseRelease(brightness, Qt::LeftButton, {}, QPoint(middle + 40, 6));
    EXPECT_GT(TheDarkRoom().values[kBrightness], 0);
    EXPECT_EQ(bar.labels[kBrightness]->text().toInt(), TheDarkRoom().values[kBrightness]);
    EXPECT_TRUE(bar.undoButton->isEnabled());
    EXPECT_FALSE(bar.previewButton->isEnabled());
    // The spin steps the hidden edit, which is the value.
    bar.edits[kHue]->setText("25");
    EXPECT_EQ(TheDarkRoom().values[kHue], 25);
    EXPECT_EQ(doc->GetUndoText(), "Brightness/Contrast");
    SaveGrab(bar, "dark_room_bar");
    QTest::mouseClick(bar.undoButton, Qt::LeftButton);
    EXPECT_EQ(bar.labels[kHue]->text(), "0");
}

// The frame's Darkroom command shows the bar once it is made; closing it hides it and says so in
// the profile.
TEST_F(AdjustmentDialogsTest, DarkRoomBarIsTheFramesPanelOnceMade)
{
    Open();
    CDarkRoomBar* bar = EnsureDarkRoomBar(*frame);
    ASSERT_NE(bar, nullptr);
    EXPECT_EQ(EnsureDarkRoomBar(*frame), bar);
    EXPECT_FALSE(bar->isVisible());
    ASSERT_TRUE(frame->RouteCommand(8807));
    EXPECT_TRUE(bar->isVisible());
    bar->close();
    EXPECT_FALSE(bar->isVisible());
    EXPECT_EQ(platform::GetProfileInt("Default", "darkroom", -1), 0);
}

// The colour-cast button arms one pick: the next press, on the editing view, applies it.
TEST_F(AdjustmentDialogsTest, DarkRoomColourCastPickTakesOnePressOnTheView)
{
    enginetest::UseUnlimitedUndo(); // the test looks at or takes back its undo steps
    CImageDoc* doc = Open();
    CDarkRoomBar* bar = EnsureDarkRoomBar(*frame);
    bar->show();
    // Room for the tall bar beside the picture.
    frame->resize(1200, 1000);
    static_cast<CDockChildWnd*>(doc->frame)->resize(500, 400);
    QApplication::processEvents();
    ASSERT_GT(View(doc)->height(), 100);
    const std::vector<platform::COLORREF> original = ImagePixels(*doc->GetActiveImage());
    QTest::mouseClick(bar->findChild<QToolButton*>("1626"), Qt::LeftButton);
    EXPECT_EQ(bar->picking, 1);
    CImageObjectView* view = View(doc);
    const QPoint onPicture = view->CanvasToClient(12, 8);
    const QPoint at = bar->mapFromGlobal(view->mapToGlobal(onPicture));
    QTest::mousePress(bar, Qt::LeftButton, {}, at);
    EXPECT_EQ(bar->picking, 0);
    EXPECT_EQ(doc->GetUndoText(), "Color Cast");
    EXPECT_NE(ImagePixels(*doc->GetActiveImage()), original);
    const std::size_t steps = doc->undoRecords().size();
    QTest::mousePress(bar, Qt::LeftButton, {}, at);
    EXPECT_EQ(doc->undoRecords().size(), steps);
}

// The armed pick holds the mouse, so a press outside the editing view comes to the bar too: the
// sample is the screen's colour there, here another program's window of one colour.
TEST_F(AdjustmentDialogsTest, DarkRoomColourCastPickTakesTheScreensColourOutsideTheView)
{
    enginetest::UseUnlimitedUndo(); // the pick's step is read by its name
    CImageDoc* doc = Open();
    CDarkRoomBar* bar = EnsureDarkRoomBar(*frame);
    bar->show();
    // The frame on the left of the screen, the other window beside it.
    const QRect screen = QApplication::primaryScreen()->geometry();
    frame->setGeometry(screen.left(), screen.top(), screen.width() - 120, screen.height() - 40);
    QApplication::processEvents();
    const std::vector<platform::COLORREF> original = ImagePixels(*doc->GetActiveImage());

    QWidget patch;
    patch.setAutoFillBackground(true);
    QPalette palette = patch.palette();
    palette.setColor(QPalette::Window, QColor(200, 120, 40));
    patch.setPalette(palette);
    patch.setGeometry(screen.right() - 90, screen.top() + 60, 60, 60);
    patch.show();
    ASSERT_TRUE(testwait::Exposed(&patch));
    const QPoint global = patch.mapToGlobal(QPoint(30, 30));
    ASSERT_FALSE(frame->frameGeometry().contains(global));
    platform::COLORREF onScreen = 0;
    if (!platform::ReadScreenPixel(global, &onScreen))
        GTEST_SKIP() << "this display server does not let a program read the screen";
    ASSERT_EQ(onScreen, RGB(200, 120, 40));

    QTest::mouseClick(bar->findChild<QToolButton*>("1626"), Qt::LeftButton);
    ASSERT_EQ(bar->picking, 1);
    QTest::mousePress(bar, Qt::LeftButton, {}, bar->mapFromGlobal(global));
    EXPECT_EQ(bar->picking, 0);
    EXPECT_EQ(doc->GetUndoText(), "Color Cast");
    const std::vector<platform::COLORREF> cast = ImagePixels(*doc->GetActiveImage());
    EXPECT_NE(cast, original);
    // The same levels run by hand, on the same picture, with the window's colour as the sample
    // (blue, green, red).
    CImageDoc* twin = Open();
    ASSERT_EQ(ImagePixels(*twin->GetActiveImage()), original);
    const std::uint8_t sample[3] = { 40, 120, 200 };
    LevelsAutoApply(nullptr, twin->GetActiveImage(), sample, nullptr);
    EXPECT_EQ(ImagePixels(*twin->GetActiveImage()), cast);
}

// A bar move still pending when the colour cast is picked is made permanent first: the next
// move and the bar's Undo leave the cast where it is.
TEST_F(AdjustmentDialogsTest, DarkRoomColourCastKeepsTheMovePendingBeforeIt)
{
    enginetest::UseUnlimitedUndo(); // the test looks at or takes back its undo steps
    CImageDoc* doc = Open();
    CDarkRoomBar* bar = EnsureDarkRoomBar(*frame);
    bar->show();
    frame->resize(1200, 1000);
    static_cast<CDockChildWnd*>(doc->frame)->resize(500, 400);
    QApplication::processEvents();
    bar->edits[kBrightness]->setText("50");
    ASSERT_EQ(TheDarkRoom().active, kDarkRoomBrightnessContrast);
    QTest::mouseClick(bar->findChild<QToolButton*>("1626"), Qt::LeftButton);
    CImageObjectView* view = View(doc);
    QTest::mousePress(bar, Qt::LeftButton, {}, bar->mapFromGlobal(view->mapToGlobal(view->CanvasToClient(12, 8))));
    EXPECT_EQ(doc->GetUndoText(), "Color Cast");
    EXPECT_EQ(TheDarkRoom().active, kDarkRoomNone);
    const std::vector<platform::COLORREF> cast = ImagePixels(*doc->GetActiveImage());
    // Another move, thrown away with the bar's Undo: the picture is the cast one again.
    bar->edits[kHue]->setText("60");
    EXPECT_NE(ImagePixels(*doc->GetActiveImage()), cast);
    QTest::mouseClick(bar->undoButton, Qt::LeftButton);
    EXPECT_EQ(ImagePixels(*doc->GetActiveImage()), cast);
    EXPECT_EQ(doc->GetUndoText(), "Color Cast");
}

// The spin's up or down arrow clicked the number of times.
void ClickSpin(platform::CIntSpinButton* spin, bool up, int times)
{
    for (QToolButton* arrow : spin->findChildren<QToolButton*>())
        if (arrow->arrowType() == (up ? Qt::UpArrow : Qt::DownArrow))
            for (int i = 0; i < times; ++i)
                QTest::mouseClick(arrow, Qt::LeftButton);
}

// Another tonal range or hue range chosen while the bar's change is pending: the change goes on,
// and the controls show what it holds in that range, Preserve Luminosity as the picture uses it.
TEST_F(AdjustmentDialogsTest, DarkRoomRangesShowWhatThePendingChangeHolds)
{
    CImageDoc* doc = Open();
    CDarkRoomBar* bar = EnsureDarkRoomBar(*frame);
    bar->show();
    frame->resize(1200, 1000);
    QApplication::processEvents();
    // Shadows, Preserve Luminosity cleared, cyan-red up by 40.
    ASSERT_TRUE(bar->preserveCheck->isChecked());
    QTest::mouseClick(bar->preserveCheck, Qt::LeftButton, {}, QPoint(6, bar->preserveCheck->height() / 2));
    ASSERT_FALSE(bar->preserveCheck->isChecked());
    ClickSpin(bar->spins[kCyanRed], true, 40);
    ASSERT_EQ(TheDarkRoom().active, kDarkRoomColorBalance);
    ASSERT_EQ(bar->labels[kCyanRed]->text(), "40");
    const std::vector<platform::COLORREF> shadows = ImagePixels(*doc->GetActiveImage());

    ChooseRow(bar->balanceRangeList, 1); // Midtones
    EXPECT_EQ(TheDarkRoom().active, kDarkRoomColorBalance);
    EXPECT_EQ(ImagePixels(*doc->GetActiveImage()), shadows) << "choosing a range changes no pixel";
    EXPECT_FALSE(bar->preserveCheck->isChecked()) << "the box shows what the picture uses";
    EXPECT_EQ(bar->labels[kCyanRed]->text(), "0");
    // The box works on the picture from the state it shows: ticking it keeps the luminosity.
    QTest::mouseClick(bar->preserveCheck, Qt::LeftButton, {}, QPoint(6, bar->preserveCheck->height() / 2));
    EXPECT_TRUE(bar->preserveCheck->isChecked());
    const std::vector<platform::COLORREF> kept = ImagePixels(*doc->GetActiveImage());
    EXPECT_NE(kept, shadows) << "ticking the box changed nothing on the picture";
    ClickSpin(bar->spins[kMagentaGreen], false, 20);
    ChooseRow(bar->balanceRangeList, 0); // Shadows again: its move is still there.
    EXPECT_EQ(bar->labels[kCyanRed]->text(), "40");
    EXPECT_EQ(bar->labels[kMagentaGreen]->text(), "0");
    EXPECT_TRUE(bar->preserveCheck->isChecked());
    ChooseRow(bar->balanceRangeList, 1);
    EXPECT_EQ(bar->labels[kMagentaGreen]->text(), "-20");

    // The hue ranges likewise: Master's move shows again when Master is chosen again.
    ClickSpin(bar->spins[kHue], true, 25);
    ASSERT_EQ(TheDarkRoom().active, kDarkRoomHueSaturation);
    const std::vector<platform::COLORREF> hue = ImagePixels(*doc->GetActiveImage());
    ChooseRow(bar->hueRangeList, 1); // Reds
    EXPECT_EQ(bar->labels[kHue]->text(), "0");
    EXPECT_EQ(ImagePixels(*doc->GetActiveImage()), hue);
    ChooseRow(bar->hueRangeList, 0);
    EXPECT_EQ(bar->labels[kHue]->text(), "25");
    EXPECT_EQ(bar->edits[kHue]->text(), "25");
    EXPECT_EQ(ImagePixels(*doc->GetActiveImage()), hue);
}

} // namespace
} // namespace engine

// The one-value and two-value parameter dialogs: each caption's labels, values, ranges and
// rows, OK as one undo step equal to the preview, typing that never reaches a filter half-done,
// and the preview crop against the Python model.
#include "engine/dialogs/ui/ValueDialogs.h"
#include "engine/document/CImageDoc.h"
#include "engine/pixel/blur_iir.h"
#include "engine/pixel/channel.h"
#include "engine/pixel/morphology.h"
#include "platform/ui/numedit.h"
#include "tests/engine/dialogs/ui/effect_test_support.h"

#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSlider>
#include <QTest>

namespace engine {
namespace {

using effecttest::EffectDialogFixture;
using effects::CFilterPreviewDlg;

// Opens the filter dialogs by running CImageDoc commands and checks them through control ids,
// recorded filter calls, undo steps and pixels. drive() runs a command and hands the dialog it
// opens to a lambda, which reads or changes controls and may click button 1 for OK; the document
// is checked after drive() returns. Pixels are copied into byte vectors while the dialog is open
// and compared with the image afterwards. Tests that watch the filter calls install a process-wide
// hook and must put the earlier one back. The crop geometry is compared with answers from an
// outside model.
std::vector<std::uint8_t> bytes(const CDibImage* image)
{
    return testsupport::BlockBytes(image->dib);
}

// What a dialog must show on opening. label and start belong to the first row; further rows are
// checked here just for being visible.
struct CaptionRow {
    void (CImageDoc::*command)();
    const char* caption;
    const char* label;
    const char* start;
    double low, high;
    // Visible rows: label 1065 shows from 2 upwards, label 1066 at exactly 3. So Wave (2) shows
    // the first of these and Unsharp Mask (3) shows both.
    int rows;
    // Kept apart from caption because the two can differ: Unsharp Mask leaves the step "Sharpen",
    // and Detect Edges leaves "Sharpen Edges".
    const char* undo;
};

const CaptionRow kCaptions[] = {
    { &CImageDoc::OnMedian, "Median Cut Filter", "Radius (1 to 16)", "1", 1, 16, 1, "Median Filter" },
    { &CImageDoc::OnEmbossEdges, "Emboss", "Height (1-10 pixels)", "1", 1, 10, 1, "Emboss" },
    { &CImageDoc::OnTwirl, "Twirl", "Angle (-999 to 999)", "60", -999, 999, 1, "Twirl" },
    { &CImageDoc::OnSmooth, "Smooth", "Radius (1 to 16)", "1", 1, 16, 1, "Smooth" },
    { &CImageDoc::OnOilPaint, "Oil Paint", "Radius (1 to 10)", "1", 1, 10, 1, "Oil Paint" },
    { &CImageDoc::OnWave, "Wave", "Wave length:", "150", 1, 999, 2, "Wave Image" },
    { &CImageDoc::OnWatercolor, "Watercolor", "Amount (1-10):", "2", 1, 10, 1, "Watercolor" },
    { &CImageDoc::OnGaussianBlur, "Gaussian Blur", "Radius (0.10 to 250.00)", "1", 0.1, 250, 1, "Gaussian Blur" },
    { &CImageDoc::OnSharpen, "Sharpen", "Radius (0.10 to 250.00)", "1", 0.1, 250, 1, "Sharpen" },
    { &CImageDoc::OnUnsharpMask, "Unsharp Mask", "Radius (0.10 to 250.00)", "1", 0.1, 250, 3, "Sharpen" },
    { &CImageDoc::OnSolarize, "Solarize", "Factor (0.10-99.90):", "1", 0.1, 99.9, 1, "Solarize" },
    { &CImageDoc::OnPinch, "Pinch", "Factor (-99.90-99.90):", "30", -99.9, 99.9, 1, "Pinch" },
    { &CImageDoc::OnDetectEdges, "Detect Edges", "Radius (0.10 to 250.00)", "1", 0.1, 250, 1, "Sharpen Edges" },
    { &CImageDoc::OnCharcoal, "Charcoal Paint", "Radius (0.10 to 250.00)", "1", 0.1, 250, 1, "Charcoal Paint" },
};

class ValueDialogs : public EffectDialogFixture { };

TEST_F(ValueDialogs, EveryCaptionShowsItsValuesAndOkIsOneStepEqualToThePreview)
{
    enginetest::UseUnlimitedUndo(); // the test looks at or takes back its undo steps
    for (const CaptionRow& row : kCaptions) {
        // The rows share the same assertion lines, so the caption in the trace is what tells which
        // command failed.
        SCOPED_TRACE(row.caption);
        // Smaller than the frame, so the preview crop is the whole image.
        CDibImage* image = patternedCanvas(48, 36);
        // Declared outside the lambda so that the copied result outlives the dialog and can be
        // compared after OK.
        std::vector<std::uint8_t> previewed;
        const bool shown = drive<CFilterPreviewDlg>([&] { (doc.*row.command)(); }, [&](CFilterPreviewDlg& dialog) {
            EXPECT_EQ(dialog.windowTitle().toStdString(), row.caption);
            EXPECT_EQ(control<QLabel>(dialog, 1064)->text().toStdString(), row.label);
            EXPECT_EQ(control<QLineEdit>(dialog, 101)->text().toStdString(), row.start);
            // The range is read from the edit when it is a CNumEdit and from the slider otherwise.
            // Slider limits are whole numbers, hence the int casts there; the float casts let 0.1
            // match the single precision that GetRange returns.
            if (auto* edit = dynamic_cast<platform::CNumEdit*>(control<QLineEdit>(dialog, 101))) {
                float low = 0, high = 0;
                edit->GetRange(low, high);
                EXPECT_FLOAT_EQ(low, float(row.low));
                EXPECT_FLOAT_EQ(high, float(row.high));
            } else {
                EXPECT_EQ(control<QSlider>(dialog, 1460)->minimum(), int(row.low));
                EXPECT_EQ(control<QSlider>(dialog, 1460)->maximum(), int(row.high));
            }
            EXPECT_EQ(control<QLabel>(dialog, 1065)->isVisible(), row.rows >= 2);
            // The label may be absent from a dialog, so its visibility is checked just where it
            // exists.
            if (QLabel* third = control<QLabel>(dialog, 1066))
                EXPECT_EQ(third->isVisible(), row.rows == 3);
            if (QWidget* shading = control<QWidget>(dialog, 1339))
                EXPECT_FALSE(shading->isVisible());
            // Opening alone runs the filter once, so a preview is there before the user touches a
            // control.
            EXPECT_EQ(dialog.PreviewRuns(), 1);
            EXPECT_EQ(dialog.Preview().Source()->width, 48);
            // Taken before the click, so it holds the preview for the starting values, the same
            // values that OK then applies.
            previewed = bytes(dialog.Preview().Result());
            QTest::mouseClick(control<QPushButton>(dialog, 1), Qt::LeftButton);
        });
        ASSERT_TRUE(shown);
        // The count is 1 in each round, which relies on patternedCanvas leaving no steps from the
        // rows before.
        EXPECT_EQ(doc.undoStepCount(), 1);
        EXPECT_EQ(doc.GetUndoText(), row.undo);
        EXPECT_EQ(bytes(image), previewed) << "the preview shows what OK gives";
    }
    // Each starting value lies inside its own range, so no OK in the loop may raise a range
    // prompt.
    EXPECT_TRUE(messages_.empty());
}

TEST_F(ValueDialogs, WaveSecondRowAndUnsharpRowsReachTheFilter)
{
    enginetest::UseUnlimitedUndo(); // the test looks at or takes back its undo steps
    patternedCanvas(40, 30);
    // Edit 101 with slider 1460 is the first row, edit 102 with slider 1461 the second. The first
    // is changed by typing and the second by its slider, so both directions of the link are
    // exercised.
    ASSERT_TRUE(drive<CFilterPreviewDlg>([&] { doc.OnWave(); }, [&](CFilterPreviewDlg& dialog) {
        EXPECT_EQ(control<QLabel>(dialog, 1065)->text(), "Wave amplitude:");
        EXPECT_EQ(control<QLineEdit>(dialog, 102)->text(), "25");
        dialog.grab().save(QString(TESS_BUILD_DIR) + "/wave_dialog.png");
        // Releasing the slider rewrites the edit; typing in the edit moves the slider.
        auto* slider = control<QSlider>(dialog, 1461);
        // Moving the slider by itself runs no preview; the run count of 4 below has room for the
        // release but not for this call.
        slider->setValue(40);
        // Qt emits sliderReleased when a drag ends, not on setValue, so the test has to emit it.
        emit slider->sliderReleased();
        EXPECT_EQ(control<QLineEdit>(dialog, 102)->text(), "40");
        auto* edit = control<QLineEdit>(dialog, 101);
        // Selecting the text makes the keys replace the starting "150" rather than add to it.
        edit->selectAll();
        // Both "9" and "90" lie within 1 to 999, so each key gives a valid value and a preview of
        // its own.
        QTest::keyClicks(edit, "90");
        EXPECT_EQ(control<QSlider>(dialog, 1460)->value(), 90);
        EXPECT_EQ(dialog.PreviewRuns(), 4); // opening, release, "9", "90"
        QTest::mouseClick(control<QPushButton>(dialog, 1), Qt::LeftButton);
    }));
    EXPECT_EQ(doc.GetUndoText(), "Wave Image");
}

TEST_F(ValueDialogs, HalfTypedAndRefusedValuesNeverReachTheFilter)
{
    enginetest::UseUnlimitedUndo(); // the test looks at or takes back its undo steps
    patternedCanvas(40, 30);
    std::vector<FilterCall> calls;
    // Records each call in order. The hook is set before the dialog opens, so calls[0] is the
    // opening preview with the starting value.
    const FilterCallHook before = SetFilterCallHook([&](const FilterCall& call, CDibImage&) {
        calls.push_back(call);
        return true;
    });
    // Twirl on the way to -30, then a Median radius of 5000.
    drive<CFilterPreviewDlg>([&] { doc.OnTwirl(); }, [&](CFilterPreviewDlg& dialog) {
        auto* edit = control<QLineEdit>(dialog, 101);
        edit->selectAll();
        // The text passes through "-", "-3" and "-30"; the last two are valid angles.
        QTest::keyClicks(edit, "-30");
        QTest::mouseClick(control<QPushButton>(dialog, 1), Qt::LeftButton);
    });
    std::vector<double> angles;
    for (const FilterCall& call : calls)
        angles.push_back(call.a);
    // In order: 60 from opening, -3 and -30 from typing, and -30 again from OK.
    EXPECT_EQ(angles, (std::vector<double> { 60, -3, -30, -30 })); // no angle from "-"
    // Leaves just the Median calls for the limit of 16 below, which Twirl's opening 60 would
    // break.
    calls.clear();
    drive<CFilterPreviewDlg>([&] { doc.OnMedian(); }, [&](CFilterPreviewDlg& dialog) {
        auto* edit = control<QLineEdit>(dialog, 101);
        edit->selectAll();
        // "5" is a valid radius, while "50", "500" and "5000" all exceed 16, so the slider stays
        // at 5.
        QTest::keyClicks(edit, "5000");
        EXPECT_EQ(control<QSlider>(dialog, 1460)->value(), 5) << "the slider keeps the last valid radius";
        // OK refuses with the range prompt and stays open.
        QTest::mouseClick(control<QPushButton>(dialog, 1), Qt::LeftButton);
        // A refused OK leaves the dialog open, so the lambda ends with Median not applied.
        EXPECT_TRUE(dialog.isVisible());
    });
    for (const FilterCall& call : calls)
        EXPECT_LE(call.a, 16);
    ASSERT_FALSE(messages_.empty());
    EXPECT_EQ(messages_.back(), "Please enter an integer between 1 and 16.");
    // The one step is the Twirl accepted earlier in this test.
    EXPECT_EQ(doc.undoStepCount(), 1) << "the cancelled Median added nothing";
    // The one-value edit: a lone sign and an out-of-range factor keep the last valid value.
    calls.clear();
    drive<CFilterPreviewDlg>([&] { doc.OnPinch(); }, [&](CFilterPreviewDlg& dialog) {
        auto* edit = control<QLineEdit>(dialog, 101);
        edit->selectAll();
        // Four keys but two usable values: "-" is no number, "-1" and "-12" are in range, and
        // "-120" is below -99.9.
        QTest::keyClicks(edit, "-120");
    });
    // At least the opening 30, then -1 and -12. The check comes first because calls[1] is read
    // next.
    ASSERT_GE(calls.size(), 3u);
    EXPECT_EQ(calls[1].a, -1) << "no factor from the lone sign";
    for (const FilterCall& call : calls)
        EXPECT_GE(call.a, -99.9) << "the refused -120 never reaches Pinch";
    // The last call still carries -12, so the refused text caused no later call with another
    // value.
    EXPECT_EQ(calls.back().a, -12);
    // The hook refers to the local calls, so it must not stay installed once this test returns.
    SetFilterCallHook(before);
}

TEST_F(ValueDialogs, SmartSharpenShowsNoDialogAndIsOneUnsharpStep)
{
    enginetest::UseUnlimitedUndo(); // the test looks at or takes back its undo steps
    patternedCanvas(40, 30);
    std::vector<FilterCall> calls;
    const FilterCallHook before = SetFilterCallHook([&](const FilterCall& call, CDibImage&) {
        calls.push_back(call);
        return true;
    });
    // drive() gives false because no such dialog appears, so the empty lambda is not run.
    EXPECT_FALSE(drive<CFilterPreviewDlg>([&] { doc.OnSmartSharpen(); }, [](CFilterPreviewDlg&) {}));
    // Put back before the ASSERT below, which returns from the test on failure and would otherwise
    // leave a hook that refers to a dead local.
    SetFilterCallHook(before);
    ASSERT_EQ(calls.size(), 1u);
    EXPECT_EQ(calls[0].kind, kFilterUnsharpMask);
    EXPECT_DOUBLE_EQ(calls[0].a, 50.0);
    EXPECT_DOUBLE_EQ(calls[0].c, 0.03);
    EXPECT_DOUBLE_EQ(calls[0].d, 3.0 / 255);
    EXPECT_EQ(doc.undoStepCount(), 1);
    // The same undo text as the Unsharp Mask dialog gives.
    EXPECT_EQ(doc.GetUndoText(), "Sharpen");
}

TEST_F(ValueDialogs, GaussianBlurOfASavedChannelPreviewsWhatOkWritesIntoTheChannel)
{
    patternedCanvas(48, 36);
    // The arguments are left, top, width and height, so the selection covers x 10..30 and y 8..20.
    // Its edges lie inside the canvas, which gives the blur something to change.
    doc.selection->CombineRect(kChannelAdd, 10, 8, 20, 12);
    doc.OnSaveToChannel();
    CChannel* channel = doc.ActivateChannel(nullptr);
    ASSERT_TRUE(channel);
    // The filter commands work on the active image, so this must be the mask itself, not a copy,
    // for the later comparison to mean anything.
    ASSERT_EQ(doc.GetActiveImage(), channel->mask);
    // Removed after saving, so that no selection has a bearing on the blur or its preview.
    doc.selection->Clear(false);
    const std::vector<std::uint8_t> before = bytes(channel->mask);
    std::vector<std::uint8_t> previewed;
    const bool shown = drive<CFilterPreviewDlg>([&] { doc.OnGaussianBlur(); }, [&](CFilterPreviewDlg& dialog) {
        previewed = bytes(dialog.Preview().Result());
        QTest::mouseClick(control<QPushButton>(dialog, 1), Qt::LeftButton);
    });
    ASSERT_TRUE(shown);
    // Without this check, a blur that did nothing in both preview and document would pass the
    // comparison below.
    EXPECT_NE(bytes(channel->mask), before) << "the channel was blurred";
    EXPECT_EQ(bytes(channel->mask), previewed) << "the preview shows what OK gives";
    doc.ClearActiveChannel();
}

TEST_F(ValueDialogs, PreviewCropFollowsThePythonModel)
{
    // bounds is the area to centre on, fw and fh the frame size, iw and ih the image size.
    struct Case {
        RECT bounds;
        int fw, fh, iw, ih;
    };
    // Worked example for the third case: the bounds centre on (390, 290), a 180 frame reaches
    // 300..480 by 200..380, and clipping to 400 x 300 leaves 300..400 by 200..300.
    const Case cases[] = {
        { { 0, 0, 400, 300 }, 180, 180, 400, 300 }, // centred on the whole image
        { { 100, 50, 141, 77 }, 180, 180, 400, 300 }, // centred on a selection
        { { 380, 280, 400, 300 }, 180, 180, 400, 300 }, // clipped at the lower right
        { { 0, 0, 9, 5 }, 180, 180, 400, 300 }, // clipped at the upper left
        { { 0, 0, 48, 36 }, 180, 180, 48, 36 }, // smaller than the frame: the whole image
        { { 0, 0, 1, 1 }, 181, 179, 1, 1 }, // one pixel, odd frame
        { { -20, -20, 700, 20 }, 180, 180, 400, 300 }, // bounds past the image
    };
    std::vector<std::string> questions;
    for (const Case& c : cases) {
        char q[160];
        // The casts make the arguments match %ld whatever integer type RECT uses. Eight 32-bit
        // numbers with their spaces need at most 4 + 8 * 12 + 1 = 101 bytes, so q has room.
        std::snprintf(q, sizeof q, "crop %ld %ld %ld %ld %d %d %d %d", long(c.bounds.left), long(c.bounds.top),
            long(c.bounds.right), long(c.bounds.bottom), c.fw, c.fh, c.iw, c.ih);
        questions.push_back(q);
    }
    // Where the cropped picture lands in a frame at (10, 12) of 180 x 180.
    const int sizes[][2] = { { 48, 36 }, { 180, 180 }, { 1, 1 }, { 179, 90 } };
    // The frame in this text must stay equal to the RECT passed to PreviewDestination below.
    for (const auto& s : sizes)
        questions.push_back("dest 10 12 190 192 " + std::to_string(s[0]) + " " + std::to_string(s[1]));
    const auto answers = effecttest::ModelAnswers(questions);
    if (answers.empty())
        GTEST_SKIP() << "python3 is not installed";
    ASSERT_EQ(answers.size(), questions.size());
    // Runs on through both loops, so they must visit cases and then sizes, the order in which the
    // questions were added.
    std::size_t i = 0;
    for (const Case& c : cases) {
        const RECT r = PreviewCropRect(c.bounds, c.fw, c.fh, c.iw, c.ih);
        // The model answers in doubles, so the corners are widened; the match must be exact.
        EXPECT_EQ((std::vector<double> { double(r.left), double(r.top), double(r.right), double(r.bottom) }), answers[i])
            << questions[i];
        ++i;
    }
    for (const auto& s : sizes) {
        const RECT r = PreviewDestination(RECT { 10, 12, 190, 192 }, s[0], s[1]);
        EXPECT_EQ((std::vector<double> { double(r.left), double(r.top), double(r.right), double(r.bottom) }), answers[i])
            << questions[i];
        ++i;
    }
}

TEST_F(ValueDialogs, SelectionCropIsWhatTheDialogFiltersAndAFailedCropCancels)
{
    CDibImage* image = patternedCanvas(400, 300);
    doc.selection->CombineRect(kChannelAdd, 370, 280, 30, 20);
    drive<CFilterPreviewDlg>([&] { doc.OnSmooth(); }, [&](CFilterPreviewDlg& dialog) {
        const CDibImage* source = dialog.Preview().Source();
        // Centred on (385, 290), clipped to the image: x 295..400, y 200..300.
        EXPECT_EQ(source->width, 105);
        EXPECT_EQ(source->height, 100);
        COLORREF corner = 0;
        source->GetPixel(0, 0, &corner);
        // The pattern holds x & 255, y and 7 as its colour, so the crop's first pixel proves its
        // origin: 295 & 255 = 39 and 200. The size alone would not show a shifted crop.
        EXPECT_EQ(corner, platform::RGB(295 & 255, 200, 7));
    });
    // An active image without pixels cannot be cropped: the message, and Cancel at once.
    image->Release();
    bool shown = drive<CFilterPreviewDlg>([&] { doc.OnSmooth(); }, [&](CFilterPreviewDlg&) {});
    (void)shown;
    // Covers both dialogs: the first was left without OK, and the second had nothing to filter.
    EXPECT_EQ(doc.undoStepCount(), 0);
    ASSERT_FALSE(messages_.empty());
    // front() also shows that the first, successful dialog raised no message before this one.
    EXPECT_EQ(messages_.front(), "Fails to get the selected image.");
}

TEST_F(ValueDialogs, TransparentPreviewIsPaintedOverTheCheckerboardAndOneByOneRunsClean)
{
    patternedCanvas(30, 20, true);
    drive<CFilterPreviewDlg>([&] { doc.OnSharpen(); }, [&](CFilterPreviewDlg& dialog) {
        // On failure ASSERT leaves just the lambda, which is enough to keep the next line from
        // using a null tile.
        ASSERT_TRUE(dialog.Preview().Tile());
        EXPECT_EQ(dialog.Preview().Tile()->width, 20);
        // Painting twice does not blend twice: the result keeps the filter's own pixels.
        const auto before = bytes(dialog.Preview().Result());
        // Each grab renders the dialog anew, so two of them force two paints over the same result.
        dialog.grab();
        dialog.grab();
        EXPECT_EQ(bytes(dialog.Preview().Result()), before);
    });
    patternedCanvas(1, 1);
    // OK is clicked too, so each of the three filters runs on a single pixel for the preview and
    // again for the document.
    for (void (CImageDoc::*command)() : { &CImageDoc::OnTwirl, &CImageDoc::OnGaussianBlur, &CImageDoc::OnWave })
        drive<CFilterPreviewDlg>([&] { (doc.*command)(); }, [&](CFilterPreviewDlg& dialog) {
            EXPECT_EQ(dialog.Preview().Source()->width, 1);
            QTest::mouseClick(control<QPushButton>(dialog, 1), Qt::LeftButton);
        });
}

} // namespace
} // namespace engine

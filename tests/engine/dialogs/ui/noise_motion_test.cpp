// The Add Noise and Motion Blur dialogs: the profile values (stored form, clamping of what was
// stored), the angle as the blur gets it, the dial that waits for its release, and OK as one
// step.
#include "engine/core/ProfileValues.h"
#include "engine/dialogs/document/NavigatorMap.h"
#include "engine/dialogs/document/NoiseMotionValues.h"
#include "engine/dialogs/document/TextPanelValues.h"
#include "engine/dialogs/ui/ToolPanel.h"
#include "engine/dialogs/ui/NoiseMotionDialogs.h"
#include "engine/document/CImageDoc.h"
#include "platform/ui/roundslider.h"
#include "tests/engine/dialogs/ui/effect_test_support.h"

#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QSlider>
#include <QTest>

#include <clocale>
#include <cstdio>
#include <functional>

namespace engine {
namespace {

using effects::CFilterPreviewDlg;

// Runs the dialogs through the document's commands and records each filter call they make, whether
// for a preview or for OK. The calls stay in the order they were made, so after an OK the last one
// is the command's own. Tests compare these records with the profile and the undo text. The hook
// is shared with the rest of the program, so the earlier one is put back at the end.
class NoiseMotion : public effecttest::EffectDialogFixture {
protected:
    void SetUp() override
    {
        EffectDialogFixture::SetUp();
        // The hook captures this fixture, so it must not stay installed after the test. It only
        // records the call and leaves the image alone.
        before_ = SetFilterCallHook([this](const FilterCall& call, CDibImage&) {
            calls.push_back(call);
            return true;
        });
    }
    void TearDown() override
    {
        // Put back first, so that no filter call during the rest of the teardown reaches this
        // fixture.
        SetFilterCallHook(before_);
        EffectDialogFixture::TearDown();
    }
    static void type(QWidget& dialog, int id, const QString& text)
    {
        auto* edit = control<QLineEdit>(dialog, id);
        edit->selectAll();
        QTest::keyClicks(edit, text);
    }
    static void ok(QWidget& dialog) { QTest::mouseClick(control<QPushButton>(dialog, 1), Qt::LeftButton); }

    std::vector<FilterCall> calls;
    FilterCallHook before_;
};

TEST_F(NoiseMotion, AnglesReachTheBlurAsWholeDegreesInOneTurnAndAreStoredWithTwoDecimals)
{
    enginetest::UseUnlimitedUndo(); // the test looks at or takes back its undo steps
    patternedCanvas(40, 30);
    // Each row holds the text typed, the degrees the blur gets and the text stored. The fraction
    // is cut towards zero and a negative result gains a turn: -45 gives 315, and -7230.5 less
    // twenty turns is -30.5, then -30, then 330. For 1000000000125 the remainder of whole turns is
    // 45.
    for (const auto& [typed, blurred, stored] : { std::tuple { "-45", 315.0, "-45.00" },
             std::tuple { "45.9", 45.0, "45.90 " }, std::tuple { "45", 45.0, "45.00 " },
             // Whole turns are dropped before the angle becomes a whole number of degrees.
             std::tuple { "1000000000125", 45.0, "45.00 " }, std::tuple { "-7230.5", 330.0, "-30.50" } }) {
        SCOPED_TRACE(typed);
        // Calls of the row before would otherwise satisfy the check that follows the dialog.
        calls.clear();
        ASSERT_TRUE(drive<CFilterPreviewDlg>([&] { doc.OnMotionBlur(); }, [&](CFilterPreviewDlg& dialog) {
            type(dialog, 118, typed);
            ok(dialog);
        }));
        ASSERT_FALSE(calls.empty());
        EXPECT_EQ(calls.back().kind, kFilterMotionLinear);
        EXPECT_EQ(calls.back().a, blurred);
        // The test never types this value: 5 is what the dialog starts with.
        EXPECT_EQ(calls.back().b, 5);
        // The stored text is padded on the right to six characters, so 45.90 ends in a space and
        // -45.00 does not. It keeps the fraction and sign that the blur's angle loses.
        EXPECT_EQ(platform::GetProfileString("Default", "motion angle"), stored);
        EXPECT_EQ(doc.GetUndoText(), "Motion Blur");
    }
}

TEST_F(NoiseMotion, TheDialRewritesTheAngleButBlursOnceAtItsRelease)
{
    patternedCanvas(40, 30);
    drive<CFilterPreviewDlg>([&] { doc.OnMotionBlur(); }, [&](CFilterPreviewDlg& dialog) {
        auto* dial = control<platform::CRoundSliderCtrl>(dialog, 1460);
        // From -179 to 180 there are 360 positions, so each whole degree of a turn appears once.
        EXPECT_EQ(dial->minimum(), -179);
        EXPECT_EQ(dial->maximum(), 180);
        EXPECT_EQ(dial->value(), 45);
        const int runs = dialog.PreviewRuns();
        // Marks the dial as held, as during a drag with the mouse. Until it is let go, a move
        // changes only the text of the angle.
        dial->setSliderDown(true);
        for (int position : { 50, 60, 70 }) {
            dial->setSliderPosition(position);
            EXPECT_EQ(control<QLineEdit>(dialog, 118)->text(), QString::number(position));
        }
        EXPECT_EQ(dialog.PreviewRuns(), runs) << "no blur while dragging";
        dial->setSliderDown(false);
        // One run for the whole drag, made with the last position, 70.
        EXPECT_EQ(dialog.PreviewRuns(), runs + 1);
        EXPECT_EQ(calls.back().a, 70);
        dialog.grab().save(QString(TESS_BUILD_DIR) + "/motion_blur_dialog.png");
    });
}

TEST_F(NoiseMotion, StoredValuesOutOfRangeAreBroughtIntoRange)
{
    // Three of these are texts that number parsers commonly accept, so a check for unreadable text
    // alone would let them through.
    for (const char* angle : { "nan", "1e300", "inf", "junk" }) {
        platform::WriteProfileString("Default", "motion angle", angle);
        CMotionBlurDlg values;
        LoadMotionValues(values);
        EXPECT_TRUE(std::isfinite(values.angle)) << angle;
        EXPECT_LE(std::abs(values.angle), 360) << angle;
        // The loaded angle may lie up to a turn either way, but the blur must get 0 for each of
        // these.
        EXPECT_EQ(MotionBlurAngle(values.angle), 0) << angle;
    }
    platform::WriteProfileInt("Default", "motion type", 7);
    platform::WriteProfileInt("noise", "type", 3);
    platform::WriteProfileInt("noise", "level", 500);
    CMotionBlurDlg motion;
    LoadMotionValues(motion);
    // An unknown kind falls back to 0, whereas a level that is too high is held at the top of its
    // range: 500 becomes 99.
    EXPECT_EQ(motion.type, 0);
    CAddNoiseDlg noise;
    LoadNoiseValues(noise);
    EXPECT_EQ(noise.type, 0);
    EXPECT_EQ(noise.level, 99);
    // And what the dialog then gives the command: a kind the preview and OK agree on.
    patternedCanvas(30, 20);
    platform::WriteProfileInt("Default", "motion type", 7);
    calls.clear();
    drive<CFilterPreviewDlg>([&] { doc.OnMotionBlur(); }, [&](CFilterPreviewDlg& dialog) { ok(dialog); });
    // At least the preview made as the dialog opens and the call made by OK. The first and the
    // last are compared, so what was previewed is what gets applied.
    ASSERT_GE(calls.size(), 2u);
    EXPECT_EQ(calls.front().kind, calls.back().kind);
}

TEST_F(NoiseMotion, AddNoiseStartsFromItsProfileAndOkWritesIt)
{
    enginetest::UseUnlimitedUndo(); // the test looks at or takes back its undo steps
    patternedCanvas(40, 30);
    ASSERT_TRUE(drive<CFilterPreviewDlg>([&] { doc.OnAddNoise(); }, [&](CFilterPreviewDlg& dialog) {
        EXPECT_EQ(dialog.windowTitle(), "Add Noise");
        EXPECT_EQ(control<QLineEdit>(dialog, 5126)->text(), "1");
        EXPECT_TRUE(control<QRadioButton>(dialog, 102)->isChecked());
        // Opening the dialog runs the preview once, not once for each control it fills.
        EXPECT_EQ(dialog.PreviewRuns(), 1);
        type(dialog, 5126, "40");
        // The edit and the slider show the same level, so typing must move the slider too.
        EXPECT_EQ(control<QSlider>(dialog, 1460)->value(), 40);
        control<QRadioButton>(dialog, 101)->click();
        ok(dialog);
    }));
    EXPECT_EQ(calls.back().kind, kFilterAddNoise);
    EXPECT_EQ(calls.back().a, 40);
    // The filter gets the level in a and the type in b; button 101 stands for type 1.
    EXPECT_EQ(calls.back().b, 1);
    EXPECT_EQ(platform::GetProfileInt("noise", "level", 0), 40);
    EXPECT_EQ(platform::GetProfileInt("noise", "type", 0), 1);
    EXPECT_EQ(doc.GetUndoText(), "Noise Filter");
}

// Numbers the editor writes as text and reads back, written while a locale with a decimal comma
// is in force (the program takes the user's locale from the environment at start): each text
// keeps its '.' and reads back as the value written.
TEST_F(NoiseMotion, NumbersWrittenUnderACommaLocaleReadBackUnchanged)
{
    // A null argument only asks for the current locale. The answer is copied because the C library
    // may overwrite its string at the next setlocale call.
    const std::string previous = std::setlocale(LC_ALL, nullptr);
    // A failed call returns null and changes nothing, so the skip has no locale to put back.
    if (!std::setlocale(LC_ALL, "de_DE.UTF-8"))
        GTEST_SKIP() << "the de_DE.UTF-8 locale is not installed (scripts/deps makes it)";
    char probe[16];
    std::snprintf(probe, sizeof probe, "%.1f", 1.5);
    // Without this check, a locale that kept the point would let every row pass and prove nothing.
    EXPECT_STREQ(probe, "1,5"); // the comma locale is in force

    patternedCanvas(40, 30);
    // In the first two rows the value passes through the profile, so write must run before
    // readBack.
    struct Row {
        const char* what;
        std::function<std::string()> write; // the stored text
        std::function<double()> readBack;
        std::string text;
        double value;
    };
    const Row rows[] = {
        { "motion angle, through the dialog's OK",
            [&] {
                drive<CFilterPreviewDlg>([&] { doc.OnMotionBlur(); }, [&](CFilterPreviewDlg& dialog) {
                    type(dialog, 118, "30.5");
                    ok(dialog);
                });
                return platform::GetProfileString("Default", "motion angle");
            },
            [] {
                CMotionBlurDlg values;
                LoadMotionValues(values);
                return values.angle;
            },
            "30.50 ", 30.5 },
        { "round ratio",
            [] {
                // 0.75 differs from the 1.0 handed to the reader below, so a failed read could not
                // pass for the stored value.
                platform::WriteProfileString("draw", "round ratio", FormatRoundRatio(0.75));
                return platform::GetProfileString("draw", "round ratio");
            },
            [] { return ReadProfileReal("draw", "round ratio", 1.0, 0.0, 100.0); }, "0.75  ", 0.75 },
        { "navigator preset", [] { return FormatNavigatorPreset(1.5f); },
            [] { return double(ReadNavigatorPreset(FormatNavigatorPreset(1.5f))); }, "1.50  ", 1.5 },
        { "text size in points", [] { return TwipsToPointString(210); },
            [] { return double(ParseTwipSize(TwipsToPointString(210))); }, "10.5", 210 },
    };
    for (const Row& row : rows) {
        EXPECT_EQ(row.write(), row.text) << row.what;
        // An exact comparison is sound: 30.5, 0.75, 1.5 and 210 have exact binary forms. The 210
        // is in twips, twenty to a point, hence the text 10.5.
        EXPECT_EQ(row.readBack(), row.value) << row.what;
    }
    // The locale belongs to the whole process, so later tests would otherwise format their numbers
    // with a comma.
    std::setlocale(LC_ALL, previous.c_str());
}

} // namespace
} // namespace engine

// The style layer and round-corner dialogs: their profile sections (defaults, clamping, Cancel
// writes nothing, OK writes everything), the Neon mode, the refusal without alpha or a
// selection, and each command's effect as one undo step that undoes to the same bytes.
#include "engine/browser/ui/CSelectors.h"
#include "engine/dialogs/ui/StyleDialogs.h"
#include "engine/document/CImageDoc.h"
#include "engine/document/StyleCommands.h"
#include "engine/pixel/patterns.h"
#include "engine/ui/PickerStrips.h"
#include "tests/engine/dialogs/ui/effect_test_support.h"

#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>

namespace engine {
namespace {

using effecttest::EffectDialogFixture;
using effects::CValueRowsDlg;

// Adds to the shared effect fixture a way to read stored profile values and to read or retype the
// line edits, which are found by control number. The tests below check three places against each
// other: the values struct, the dialog's controls and the profile.
class StyleDialogs : public EffectDialogFixture {
protected:
    // Gives "(none)" for a key that was never written, so a test can tell a missing key from one
    // stored with any real value, 0 included.
    std::string profile(const char* section, const char* key)
    {
        return platform::GetProfileString(section, key, "(none)");
    }
    QString text(QWidget& dialog, int id) { return control<QLineEdit>(dialog, id)->text(); }
    // Sends keystrokes as a user would, rather than setting the text directly. The old text is
    // selected first so that the keys replace it; otherwise typing 40 into an edit showing 16
    // would leave a mix of both numbers.
    static void type(QLineEdit* edit, const QString& value)
    {
        edit->selectAll();
        QTest::keyClicks(edit, value);
    }
};

TEST_F(StyleDialogs, FreshProfileDefaultsAndCancelWritesNothing)
{
    engine::CFuzzyBorderDlg fuzzy;
    effects::CFuzzyBorderDlg fuzzyWindow(nullptr, fuzzy);
    EXPECT_EQ(fuzzyWindow.windowTitle(), "Fuzzy Border");
    EXPECT_EQ(text(fuzzyWindow, 1308), "16");
    EXPECT_EQ(text(fuzzyWindow, 1426), "4");
    EXPECT_EQ(fuzzy.colour, 0xFFFFFFu);
    engine::CDecorativeBorderDlg decorative;
    effects::CDecorativeBorderDlg decorativeWindow(nullptr, decorative);
    EXPECT_EQ(text(decorativeWindow, 1308), "5");
    engine::CDropShadowDlg shadow;
    effects::CDropShadowDlg shadowWindow(nullptr, shadow);
    EXPECT_EQ(text(shadowWindow, 1426), "80");
    EXPECT_EQ(text(shadowWindow, 1306), "8");
    EXPECT_EQ(text(shadowWindow, 1307), "8");
    EXPECT_EQ(text(shadowWindow, 1308), "16");
    EXPECT_TRUE(control<QAbstractButton>(shadowWindow, 1339)->isChecked());
    EXPECT_EQ(shadow.colour, 0u);
    engine::CGlowDlg glow;
    effects::CGlowDlg glowWindow(nullptr, glow);
    EXPECT_EQ(glowWindow.windowTitle(), "Glow");
    EXPECT_EQ(text(glowWindow, 1308), "16");
    EXPECT_EQ(glow.colour, 0x00FF00u);
    engine::CGlowDlg neon;
    // The mode has to be set before the dialog is built, since the constructor reads it to choose
    // the title and the starting size: 2 here against 16 for the plain glow above.
    neon.mode = 1;
    effects::CGlowDlg neonWindow(nullptr, neon);
    EXPECT_EQ(neonWindow.windowTitle(), "Neon Layer");
    EXPECT_EQ(text(neonWindow, 1308), "2");
    engine::CRoundCornersDlg round;
    effects::CRoundCornersDlg roundWindow(nullptr, round);
    EXPECT_EQ(roundWindow.windowTitle(), "Round Corners");
    EXPECT_EQ(text(roundWindow, 1308), "16");

    // The edit is changed before the dialog is rejected, so a Cancel that stored its values would
    // show up in the loop below. The other sections in that loop show that merely opening a dialog
    // stores no size either.
    type(control<QLineEdit>(roundWindow, 1308), "40");
    roundWindow.reject();
    for (const char* section : { "fuzzy border", "3d", "drop shadow", "glow border", "neon border", "round corner" })
        EXPECT_EQ(profile(section, "size"), "(none)") << section;
}

TEST_F(StyleDialogs, OkWritesEveryKeyAndTheNextOpeningStartsThere)
{
    // The struct is declared outside the block because it must outlive the dialog; the checks
    // after the block read the result from it once the window is gone.
    engine::CDropShadowDlg shadow;
    {
        effects::CDropShadowDlg window(nullptr, shadow);
        window.show();
        // The size edit takes 800 though its arrows stop at 500.
        type(control<QLineEdit>(window, 1308), "800");
        QTest::mouseClick(control<QPushButton>(window, 1), Qt::LeftButton);
        EXPECT_EQ(window.result(), QDialog::Accepted);
    }
    EXPECT_EQ(shadow.size, 800);
    EXPECT_EQ(profile("drop shadow", "size"), "800");
    // Only the size was typed, yet OK must store the untouched values as well, such as the default
    // opacity of 80.
    for (const char* key : { "opacity", "x", "y", "allow", "color" })
        EXPECT_NE(profile("drop shadow", key), "(none)") << key;
    EXPECT_EQ(profile("drop shadow", "opacity"), "80");

    engine::CRoundCornersDlg round;
    {
        effects::CRoundCornersDlg window(nullptr, round);
        window.show();
        // 201 is one above the upper limit. OK must then show the prompt, keep the window open and
        // store nothing, and the same window must still accept 33 afterwards.
        type(control<QLineEdit>(window, 1308), "201");
        QTest::mouseClick(control<QPushButton>(window, 1), Qt::LeftButton);
        EXPECT_TRUE(window.isVisible()) << "out of range: the prompt, and the dialog stays";
        EXPECT_EQ(messages_.back(), "Please enter an integer between 1 and 200.");
        EXPECT_EQ(profile("round corner", "size"), "(none)");
        type(control<QLineEdit>(window, 1308), "33");
        QTest::mouseClick(control<QPushButton>(window, 1), Qt::LeftButton);
    }
    // A fresh struct is used, so the 33 can only have come from the profile.
    engine::CRoundCornersDlg again;
    effects::CRoundCornersDlg next(nullptr, again);
    EXPECT_EQ(text(next, 1308), "33");
}

TEST_F(StyleDialogs, DecorativeBorderShowsAndChangesTheCurrentPattern)
{
    // The pattern list, when it is read, takes the stored index.
    platform::WriteProfileInt("pattern", "index", 4);
    // The index in memory is set to match the stored one, so the dialog starts from pattern 4
    // whether the list was read earlier or is read only now.
    CurrentPatternIndex() = 4;
    engine::CDecorativeBorderDlg values;
    {
        effects::CDecorativeBorderDlg window(nullptr, values);
        auto* picker = qobject_cast<CPatternSelector*>(window.PatternPicker());
        ASSERT_TRUE(picker);
        EXPECT_EQ(picker->objectName(), "10897");
        EXPECT_EQ(picker->size(), QSize(40, 32));
        EXPECT_EQ(control<QLabel>(window, 1717)->text(), "Pattern:");
        EXPECT_EQ(picker->Current(), 4);
        // A pick takes effect at once: both the current index and the profile hold 9 although OK
        // is never pressed in this window.
        picker->OnCellPicked(9, 9);
        EXPECT_EQ(CurrentPatternIndex(), 9);
        EXPECT_EQ(platform::GetProfileInt("pattern", "index", -1), 9);
        window.show();
        window.grab().save(QString(TESS_BUILD_DIR) + "/decorative_border.png");
    }
    // Without pictures of the patterns the dialog opens without its picker.
    const PickerServices kept = GetPickerServices();
    // This setting outlives the test, so the kept services are put back below. Only EXPECT checks
    // stand in between, because a failing ASSERT would return early and leave later tests without
    // them.
    SetPickerServices(PickerServices {});
    {
        effects::CDecorativeBorderDlg window(nullptr, values);
        EXPECT_EQ(window.PatternPicker(), nullptr);
        EXPECT_EQ(text(window, 1308), "5");
    }
    SetPickerServices(kept);
    // Opening the dialog without a picker must leave the earlier pick alone.
    EXPECT_EQ(CurrentPatternIndex(), 9);
}

TEST_F(StyleDialogs, OutOfRangeProfileSizesAreBroughtIntoRange)
{
    // The constructors alone correct these values; no window is shown or accepted. A fuzzy border
    // size of 0 becomes the default 16 rather than the nearest limit, while the others are
    // clamped: 99999 to 100 for the glow, -99999 to -4096 for the shadow offset and 99999 to 200
    // for the corner radius.
    platform::WriteProfileInt("fuzzy border", "size", 0);
    platform::WriteProfileInt("glow border", "size", 99999);
    platform::WriteProfileInt("drop shadow", "x", -99999);
    platform::WriteProfileInt("round corner", "size", 99999);
    engine::CFuzzyBorderDlg fuzzy;
    effects::CFuzzyBorderDlg a(nullptr, fuzzy);
    EXPECT_EQ(fuzzy.size, 16) << "no border of size 0: the default";
    engine::CGlowDlg glow;
    effects::CGlowDlg b(nullptr, glow);
    EXPECT_EQ(glow.size, 100);
    engine::CDropShadowDlg shadow;
    effects::CDropShadowDlg c(nullptr, shadow);
    EXPECT_EQ(shadow.offsetX, -4096);
    engine::CRoundCornersDlg round;
    effects::CRoundCornersDlg d(nullptr, round);
    EXPECT_EQ(round.radius, 200);
}

TEST_F(StyleDialogs, DecorativeBorderAndGlowNeedAlphaOrASelection)
{
    patternedCanvas(40, 30);
    for (void (*command)(CImageDoc&) : { OnDecorativeBorderCommand, OnGlowCommand }) {
        // Cleared on each pass, so the count of one below belongs to the current command alone.
        messages_.clear();
        EXPECT_FALSE(drive<CValueRowsDlg>([&] { command(doc); }, [](CValueRowsDlg&) {}));
        ASSERT_EQ(messages_.size(), 1u);
        EXPECT_EQ(messages_[0], "The style layer needs alpha channel or selection to create. ");
    }
    EXPECT_EQ(doc.undoStepCount(), 0);
}

TEST_F(StyleDialogs, EachEffectIsOneUndoStepThatUndoesToTheSameBytes)
{
    enginetest::UseUnlimitedUndo(); // the test looks at or takes back its undo steps
    struct Case {
        const char* name;
        void (*command)(CImageDoc&);
        // Whether the loop adds a selection before running the command.
        bool select;
    };
    const Case cases[] = {
        { "fuzzy frame", OnFuzzyFrameCommand, false },
        { "drop shadow", OnDropShadowCommand, false },
        { "glow", OnGlowCommand, true },
        { "neon", OnNeonCommand, true },
        { "round corners", OnRoundCornersCommand, false },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        CDibImage* image = patternedCanvas(40, 30, true);
        if (c.select)
            doc.selection->CombineRect(kChannelAdd, 8, 6, 20, 14);
        // Pixels and alpha are copied up front, since a command may change the image in place.
        const auto before = testsupport::BlockBytes(image->dib);
        const std::vector<std::uint8_t> alphaBefore(image->alpha, image->alpha + image->alphaSize);
        const std::size_t layers = doc.layers.layers.size();
        const int width = doc.canvasWidth, height = doc.canvasHeight;
        // Accepts the dialog with its starting values by clicking the button whose object name is
        // "1".
        ASSERT_TRUE(drive<CValueRowsDlg>([&] { c.command(doc); }, [](CValueRowsDlg& dialog) {
            QTest::mouseClick(dialog.findChild<QPushButton*>(QStringLiteral("1")), Qt::LeftButton);
        }));
        EXPECT_EQ(doc.undoStepCount(), 1);
        // The effects alter different things, so a change in any one of these is enough. The layer
        // count is compared first, and the image is read only if that count is unchanged.
        EXPECT_TRUE(doc.layers.layers.size() != layers || testsupport::BlockBytes(image->dib) != before
            || std::vector<std::uint8_t>(image->alpha, image->alpha + image->alphaSize) != alphaBefore
            || doc.canvasWidth != width)
            << "the effect changed something";
        doc.UndoSteps(true, true, nullptr);
        EXPECT_EQ(doc.layers.layers.size(), layers);
        EXPECT_EQ(doc.canvasWidth, width);
        EXPECT_EQ(doc.canvasHeight, height);
        ASSERT_FALSE(doc.layers.layers.empty());
        // The image is fetched again from the layer list, because the pointer taken before the
        // command need not be the one in the document after the undo.
        const CDibImage* after = doc.layers.layers.back()->image;
        EXPECT_EQ(testsupport::BlockBytes(after->dib), before);
        EXPECT_EQ(std::vector<std::uint8_t>(after->alpha, after->alpha + after->alphaSize), alphaBefore);
    }
}

} // namespace
} // namespace engine

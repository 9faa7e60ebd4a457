// Old Photo, Backlighting and Fill Flash on a document layer: Old Photo against its three
// adjustments run by hand, the gamma commands against the levels adjustment, the dialog scripted.
#include "engine/core/DibImage.h"
#include "engine/document/CImageDoc.h"
#include "engine/document/ColorAdjustments.h"
#include "engine/document/ImageMap.h"
#include "engine/document/Levels.h"
#include "engine/document/PhotoCommands.h"
#include "engine/document/ServiceWindows.h"
#include "engine/document/Sprite.h"
#include "tests/engine/document/adjustment_fixture.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <string>
#include <vector>

namespace engine {
namespace {

// Plays the user for the commands under test. The bar reset and the dialog log their names in call
// order, the dialog feeds in the scripted amounts, and the remaining services do nothing.
class ScriptedBacklighting : public ServiceWindows {
public:
    std::optional<std::string> ChooseSaveFile(const SaveFileRequest&) override { return std::nullopt; }
    bool IsPanelVisible(PanelKind) override { return false; }
    void ShowPanel(PanelKind, bool) override {}
    void SetClipboardText(const std::string&) override {}
    void ResetDarkRoomBar() override
    {
        events.push_back("reset");
        if (pendingLevels) // the bar commits what it previews
            LevelsApply(pendingLevels);
        // Cleared so that a second reset can't apply the same record again.
        pendingLevels = nullptr;
    }
    bool RunBacklighting(BacklightingAdjustment& adjustment) override
    {
        events.push_back("dialog");
        title = adjustment.title, prompt = adjustment.prompt, mode = adjustment.mode();
        for (int amount : amounts)
            accepted.push_back(adjustment.SetAmount(amount));
        // Read after the whole script has run, so it shows which amount stands once refused ones
        // have been tried.
        finalAmount = adjustment.amount();
        return ok;
    }

    std::vector<int> amounts;
    // False plays the Cancel button, after the amounts have already been previewed.
    bool ok = true;
    std::vector<std::string> events;
    std::vector<bool> accepted;
    std::string title, prompt;
    // An amount of -1 is one the adjustment refuses, so it marks a dialog that never ran.
    int mode = -1, finalAmount = -1;
    // A test starts this record and leaves it unapplied; the bar reset then commits it.
    LevelsRecord* pendingLevels = nullptr;
};

// Holds a 40 by 30 layer with a repeatable picture and installs the scripted windows for the
// length of a test.
class PhotoCommandsTest : public enginetest::AdjustmentFixture<40, 30> {
protected:
    void SetUp() override
    {
        AdjustmentFixture::SetUp();
        // A fixed seed gives the same noise on each run, and the unsigned arithmetic wraps by
        // definition. Red is a ramp plus 0 to 12, at most 39 * 6 + 12 = 246, so it doesn't wrap
        // round; green reaches 29 * 8 = 232.
        unsigned seed = 11;
        for (int y = 0; y < kH; ++y)
            for (int x = 0; x < kW; ++x) {
                seed = seed * 1103515245u + 12345u;
                layer->SetPixel(x, y, platform::RGB((x * 6 + (seed >> 20) % 13) % 256, y * 8, (seed >> 16) % 256));
            }
        previous_ = SetServiceWindows(&windows);
    }
    void TearDown() override
    {
        // The scripted windows are a member of this fixture, so the global pointer must be set
        // back before they are destroyed.
        SetServiceWindows(previous_);
        AdjustmentFixture::TearDown();
    }
    int undoCount() const { return static_cast<int>(doc.undoRecords().size()); }
    // Writes three bytes a pixel, row by row, in the layout that rgb() returns.
    void setRgb(const std::vector<std::uint8_t>& bytes)
    {
        for (int y = 0; y < kH; ++y)
            for (int x = 0; x < kW; ++x) {
                const std::uint8_t* p = &bytes[(y * kW + x) * 3];
                layer->SetPixel(x, y, platform::RGB(p[0], p[1], p[2]));
            }
    }
    // The layer after the levels adjustment at the gamma, then undone.
    std::vector<std::uint8_t> levelsAtGamma(double gamma)
    {
        // The result is copied out before the undo, so the layer ends as it began. The tests that
        // call this turn on unlimited undo first.
        LevelsRecord* levels = LevelsStart(nullptr, layer);
        LevelsSetGamma(gamma, levels);
        LevelsApply(levels);
        std::vector<std::uint8_t> out = rgb();
        doc.UndoSteps(true, true, nullptr);
        return out;
    }

    ScriptedBacklighting windows;
    ServiceWindows* previous_ = nullptr;
};

// The command may add several undo records, yet one undo call must bring the count back to where
// it was. That is what shows they form a group.
TEST_F(PhotoCommandsTest, OldPhotoIsDesaturateBrightnessContrastAndShadowBalanceInOneUndoGroup)
{
    enginetest::UseUnlimitedUndo(); // the test looks at or takes back its undo steps
    const std::vector<std::uint8_t> original = rgb();
    const int steps = undoCount();
    doc.OnOldPhoto();
    const std::vector<std::uint8_t> photo = rgb();
    EXPECT_EQ(windows.events, std::vector<std::string> { "reset" });
    // Recording must be on again once the command is done, or later edits would leave no undo
    // steps.
    EXPECT_TRUE(doc.recording);
    EXPECT_GT(undoCount(), steps);
    EXPECT_NE(doc.GetUndoText().find("Old Photo"), std::string::npos) << doc.GetUndoText();
    doc.UndoSteps(true, true, nullptr);
    EXPECT_EQ(undoCount(), steps);
    ASSERT_EQ(rgb(), original);

    // By hand: the grey halfway between each pixel's largest and smallest byte, then the two
    // adjustments with the same values.
    std::vector<std::uint8_t> grey = original;
    for (std::size_t i = 0; i < grey.size(); i += 3) {
        // Given a list, minmax returns copies, so writing to grey can't change low or high. Bytes
        // 10, 200 and 51 give (10 + 200) / 2 = 105, with odd sums rounded down.
        const auto [low, high] = std::minmax({ grey[i], grey[i + 1], grey[i + 2] });
        grey[i] = grey[i + 1] = grey[i + 2] = static_cast<std::uint8_t>((low + high) / 2);
    }
    setRgb(grey);
    // This adjustment starts from the grey layer and the balance below starts from its result, so
    // the order of the two matters for an exact match.
    BrightnessContrastRecord* contrast = BrightnessContrastStart(nullptr, layer);
    BrightnessContrastSetBrightness(-20, contrast);
    BrightnessContrastSetContrast(-40, contrast);
    BrightnessContrastApply(contrast);
    const std::vector<std::uint8_t> darkened = rgb();
    ColorBalanceRecord* balance = ColorBalanceStart(nullptr, layer);
    ColorBalanceSetRange(kBalanceShadows, balance);
    ColorBalanceSetCyanRed(30, balance);
    ColorBalanceSetYellowBlue(-30, balance);
    ColorBalanceApply(balance);
    // These two checks show that both adjustments changed something; without them the final match
    // could hold even if one had no effect.
    EXPECT_NE(darkened, grey);
    EXPECT_NE(rgb(), darkened);
    EXPECT_EQ(rgb(), photo);
}

TEST_F(PhotoCommandsTest, OldPhotoChangesOnlyTheSelectedPixels)
{
    const std::vector<std::uint8_t> original = rgb();
    // Covers x 10 to 21 and y 5 to 12, the same bounds as the test for inside below.
    doc.selection->CombineRect(kChannelAdd, 10, 5, 12, 8);
    doc.OnOldPhoto();
    const std::vector<std::uint8_t> photo = rgb();
    int changedInside = 0;
    for (int y = 0; y < kH; ++y)
        for (int x = 0; x < kW; ++x) {
            const bool inside = x >= 10 && x < 22 && y >= 5 && y < 13;
            for (int c = 0; c < 3; ++c) {
                const std::size_t i = (y * kW + x) * 3 + c;
                if (!inside)
                    ASSERT_EQ(photo[i], original[i]) << x << "," << y;
                else
                    changedInside += photo[i] != original[i];
            }
        }
    // The count is of bytes, not pixels: the area has 96 pixels and 288 bytes, and more than 96 of
    // those must differ.
    EXPECT_GT(changedInside, 12 * 8);
}

TEST_F(PhotoCommandsTest, BacklightingAndFillFlashAreLevelsGammaChanges)
{
    enginetest::UseUnlimitedUndo(); // the test looks at or takes back its undo steps
    const std::vector<std::uint8_t> original = rgb();
    struct Case {
        // A pointer to the command, so that one loop can run both of them.
        void (CImageDoc::*command)();
        int amount;
        double gamma; // of the levels adjustment the result equals
        const char* title;
        const char* prompt;
    };
    // Both commands start from a gamma of 1 at amount 0 and move apart: at 100, backlighting goes
    // down to 0.699 and fill flash up to 2.041.
    const Case cases[] = {
        { &CImageDoc::OnBacklighting, 0, 1.0, "", "Slides to adjust backlighting darker." },
        { &CImageDoc::OnBacklighting, 100, 0.699, "", "Slides to adjust backlighting darker." },
        { &CImageDoc::OnFillFlash, 0, 1.0, "Fill Flash", "Slides to adjust fill flash lighter." },
        { &CImageDoc::OnFillFlash, 100, 2.041, "Fill Flash", "Slides to adjust fill flash lighter." },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.title) + " " + std::to_string(c.amount));
        // Worked out on the untouched layer before the command runs. The assertion after it makes
        // sure that the helper's undo put the picture back.
        const std::vector<std::uint8_t> expected = levelsAtGamma(c.gamma);
        ASSERT_EQ(rgb(), original);
        // Clears the log of the case before. Assigning to the same object keeps its address, so
        // the installed pointer stays good.
        windows = ScriptedBacklighting();
        // 37 is taken, 101 and -1 are refused, and the last amount decides the result. The cases
        // use 0 and 100, so both ends of the range must be accepted.
        windows.amounts = { 37, 101, -1, c.amount };
        const int steps = undoCount();
        (doc.*c.command)();
        EXPECT_EQ(windows.events, (std::vector<std::string> { "reset", "dialog" }));
        EXPECT_EQ(windows.accepted, (std::vector<bool> { true, false, false, true }));
        EXPECT_EQ(windows.finalAmount, c.amount);
        EXPECT_EQ(windows.title, c.title);
        EXPECT_EQ(windows.prompt, c.prompt);
        const std::vector<std::uint8_t> got = rgb();
        int worst = 0;
        for (std::size_t i = 0; i < got.size(); ++i)
            worst = std::max(worst, std::abs(got[i] - expected[i]));
        // A byte may differ by one from the levels result. The amount 0 case below is stricter and
        // must match the original exactly.
        EXPECT_LE(worst, 1);
        if (c.amount == 0)
            EXPECT_EQ(got, original);
        else
            EXPECT_NE(got, original);
        // Accepting the dialog records one step even at amount 0, where no pixel changes.
        EXPECT_EQ(undoCount(), steps + 1);
        EXPECT_NE(doc.GetUndoText().find("Level"), std::string::npos) << doc.GetUndoText();
        EXPECT_TRUE(doc.recording);
        doc.UndoSteps(true, true, nullptr);
        ASSERT_EQ(rgb(), original);
    }
}

TEST_F(PhotoCommandsTest, FillFlashFirstCommitsTheDarkRoomBarsPendingChangeAsItsOwnStep)
{
    enginetest::UseUnlimitedUndo(); // the test looks at or takes back its undo steps
    const std::vector<std::uint8_t> original = rgb();
    const std::vector<std::uint8_t> barOnly = levelsAtGamma(0.5);
    const int steps = undoCount();
    // Started but not applied, as if the bar were showing a preview. The command's bar reset
    // applies it before the dialog opens, hence two steps: the first undo removes the fill flash
    // and the second the bar's change.
    windows.pendingLevels = LevelsStart(nullptr, layer);
    LevelsSetGamma(0.5, windows.pendingLevels);
    windows.amounts = { 60 };
    doc.OnFillFlash();
    EXPECT_EQ(undoCount(), steps + 2);
    EXPECT_NE(rgb(), barOnly);
    doc.UndoSteps(true, true, nullptr);
    EXPECT_EQ(rgb(), barOnly);
    doc.UndoSteps(true, true, nullptr);
    EXPECT_EQ(rgb(), original);
}

TEST_F(PhotoCommandsTest, CancelledOrWindowlessDialogLeavesTheLayerAndHistoryAlone)
{
    const std::vector<std::uint8_t> original = rgb();
    const int steps = undoCount();
    windows.amounts = { 80 };
    // The amount of 80 is accepted and then cancelled, so the command has to take the preview back
    // without leaving a step.
    windows.ok = false;
    doc.OnFillFlash();
    EXPECT_EQ(windows.accepted, std::vector<bool> { true });
    EXPECT_EQ(rgb(), original);
    EXPECT_EQ(undoCount(), steps);
    EXPECT_TRUE(doc.recording);

    // With no windows installed there is nobody to run the dialog, and the command must change
    // nothing. TearDown sets the earlier windows back.
    SetServiceWindows(nullptr);
    doc.OnBacklighting();
    EXPECT_EQ(rgb(), original);
    EXPECT_EQ(undoCount(), steps);
    EXPECT_TRUE(doc.recording);
}

TEST_F(PhotoCommandsTest, WithoutAnActiveLayerNothingHappens)
{
    // Kept so that the layer can be put back before the fixture is torn down.
    CSprite* active = doc.activeLayer;
    doc.activeLayer = nullptr;
    const int steps = undoCount();
    windows.amounts = { 50 };
    doc.OnOldPhoto();
    doc.OnBacklighting();
    doc.OnFillFlash();
    EXPECT_EQ(undoCount(), steps);
    EXPECT_TRUE(doc.recording);
    // The commands may still reset the bar; what must not happen is that the dialog opens.
    EXPECT_TRUE(std::find(windows.events.begin(), windows.events.end(), "dialog") == windows.events.end());
    doc.activeLayer = active;
}

} // namespace
} // namespace engine

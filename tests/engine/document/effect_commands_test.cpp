// Web Tile, the lens-flare click and Lighting as document commands: one undo step each with its
// caption, undo back to every byte, the text-layer question, and nothing at all without a layer.
#include "engine/document/EffectCommands.h"

#include "engine/core/Utilities.h"
#include "engine/document/CImageDoc.h"
#include "engine/document/ServiceWindows.h"
#include "engine/pixel/channel.h"
#include "engine/pixel/lighting.h"
#include "engine/res/resource.h"
#include "tests/engine/document/canvas_fixture.h"
#include "tests/engine/document/layer_test_util.h"

#include <gtest/gtest.h>

#include <functional>
#include <memory>

namespace engine {
namespace {

// Replaces the service windows so that no real dialog opens. The lighting dialog is counted, its
// opening values are kept and the prepared answer is returned; the remaining services do nothing.
class ScriptedLighting : public ServiceWindows {
public:
    std::optional<std::string> ChooseSaveFile(const SaveFileRequest&) override { return std::nullopt; }
    bool IsPanelVisible(PanelKind) override { return false; }
    void ShowPanel(PanelKind, bool) override {}
    void SetClipboardText(const std::string&) override {}
    bool RunLightingDialog(CImageDoc&, CDibImage& image) override
    {
        ++runs;
        shown = &image;
        // LightingSettings is global, so its values are copied at the moment the dialog opens and
        // later changes to it do not reach the checks.
        opened = LightingSettings;
        return ok;
    }

    bool ok = true;
    int runs = 0;
    CDibImage* shown = nullptr;
    struct Opened {
        double ambient, diffuseIntensity, diffuseReflectivity, specularReflectivity, highlight;
        int lightType;
        RgbaColor lightColor;
        Opened& operator=(const LightingValues& v)
        {
            ambient = v.ambient, diffuseIntensity = v.diffuseIntensity, diffuseReflectivity = v.diffuseReflectivity;
            specularReflectivity = v.specularReflectivity, highlight = v.highlight, lightType = v.lightType;
            lightColor = v.lightColor;
            return *this;
        }
    } opened {};
};

// One menu command together with the undo caption it must produce, so the tests can run the same
// checks over the three commands.
struct Command {
    const char* caption;
    std::function<void(CImageDoc&)> run;
};

// The flare position (6, 4) lies inside the fixture's 20 x 12 canvas.
const Command kCommands[] = {
    { "Tile", [](CImageDoc& d) { OnWebTile(d); } },
    { "Flare", [](CImageDoc& d) { LensFlareAt(d, 6, 4); } },
    { "Lighting", [](CImageDoc& d) { OnLighting(d); } },
};

class EffectCommandsTest : public layertest::CanvasFixture {
protected:
    void SetUp() override
    {
        CanvasFixture::SetUp();
        background = newCanvas(20, 12, platform::RGB(255, 255, 255));
        ASSERT_TRUE(background);
        // Gives the layer an uneven picture, so that an effect changes its bytes visibly. The
        // largest red and green values are 19 * 12 = 228 and 11 * 20 = 220; blue is wrapped to
        // stay below 256.
        for (int y = 0; y < 12; ++y)
            for (int x = 0; x < 20; ++x)
                background->GetImage()->SetPixel(x, y, platform::RGB(x * 12, y * 20, (x * y * 7) % 256));
        // Removes any steps from building the canvas, so the undo counts in the tests start at
        // zero.
        doc.ClearHistory();
        previous_ = SetServiceWindows(&windows);
        answer(platform::IDYES);
    }
    void TearDown() override
    {
        // The scripted windows are a member of this fixture, so the earlier services must be back
        // before it is destroyed.
        SetServiceWindows(previous_);
        CanvasFixture::TearDown();
    }
    // Sets the reply to message boxes from now on and records their text in messages_. A later
    // call replaces the reply.
    void answer(int reply)
    {
        platform::SetMessageBoxHandler([this, reply](const std::string& t, const std::string&, unsigned) {
            messages_.push_back(t);
            return reply;
        });
    }
    int undoCount() const { return static_cast<int>(doc.undoRecords().size()); }

    CSprite* background = nullptr;
    ScriptedLighting windows;
    ServiceWindows* previous_ = nullptr;
};

TEST_F(EffectCommandsTest, EachRecordsOneCaptionedStepThatUndoesEveryByte)
{
    enginetest::UseUnlimitedUndo(); // the test looks at or takes back its undo steps
    for (const Command& command : kCommands) {
        SCOPED_TRACE(command.caption);
        const std::string before = layertest::Snapshot(doc);
        command.run(doc);
        // Without this check, a command that did nothing would pass the undo comparison below.
        EXPECT_NE(layertest::Snapshot(doc), before);
        ASSERT_EQ(undoCount(), 1);
        EXPECT_EQ(doc.GetUndoText(), command.caption);
        doc.UndoSteps(true, true, nullptr);
        EXPECT_EQ(undoCount(), 0);
        EXPECT_EQ(layertest::Snapshot(doc), before);
        // Clears what the undo may have left in the history, so the next command starts from the
        // same state.
        doc.ClearHistory();
    }
    EXPECT_TRUE(messages_.empty());
}

TEST_F(EffectCommandsTest, TextLayerAsksAndNoLeavesEverything)
{
    CSprite* text = CreateLayer(nullptr, "Words", 100, 0, &doc);
    text->kind = kLayerText;
    text->text = "Words";
    text->textImage = layertest::Patterned(6, 4, true, true);
    text->SetPosition(3, 2);
    // The commands work on the active layer, so the test depends on the text layer being active
    // once it is added.
    doc.AddLayer(text, -1);
    doc.ClearHistory();
    answer(platform::IDNO);
    for (const Command& command : kCommands) {
        SCOPED_TRACE(command.caption);
        // Cleared for each command, so exactly one question must come from each of them.
        messages_.clear();
        const std::string before = layertest::Snapshot(doc);
        command.run(doc);
        EXPECT_EQ(layertest::Snapshot(doc), before);
        EXPECT_EQ(undoCount(), 0);
        EXPECT_EQ(text->kind, kLayerText);
        ASSERT_EQ(messages_.size(), 1u);
        EXPECT_EQ(messages_.front(), LoadResCString(res::IDS_TEXT_LAYER_QUESTION));
    }
    // The question comes before the lighting dialog, and No ends the command without opening it.
    EXPECT_EQ(windows.runs, 0);
}

TEST_F(EffectCommandsTest, WithoutAnActiveLayerNothingHappens)
{
    doc.SetActiveLayer(nullptr);
    // Checked as a precondition: with an active image left, the loop below would test something
    // else.
    ASSERT_EQ(doc.GetActiveImage(), nullptr);
    const std::string before = layertest::Snapshot(doc);
    for (const Command& command : kCommands) {
        SCOPED_TRACE(command.caption);
        command.run(doc);
        EXPECT_EQ(undoCount(), 0);
        EXPECT_EQ(layertest::Snapshot(doc), before);
    }
    EXPECT_EQ(windows.runs, 0);
    EXPECT_TRUE(messages_.empty());
}

TEST_F(EffectCommandsTest, WebTileIsOfferedOnlyWhereItHasALayerToWorkOn)
{
    const std::uint8_t black[3] {};
    std::unique_ptr<CChannel> channel(NewChannel(20, 12, "C", 128, black, &doc));
    struct Case {
        int mode;
        bool channelActive, floating, layerActive;
        bool enabled;
    };
    // In edit mode the command needs an active layer and neither a channel nor a floating layer.
    // Optimize mode allows it even without a layer and with both others set, the canvas view
    // allows it with a layer, and the image-map view refuses it in spite of one.
    for (const Case& c : { Case { kViewEdit, false, false, true, true }, Case { kViewEdit, true, false, true, false },
             Case { kViewEdit, false, true, true, false }, Case { kViewEdit, false, false, false, false },
             Case { kViewOptimize, true, true, false, true }, Case { kViewCanvas, false, false, true, true },
             Case { kViewImageMap, false, false, true, false } }) {
        doc.viewMode = c.mode;
        doc.activeChannel = c.channelActive ? channel.get() : nullptr;
        doc.floatingLayer = c.floating ? background : nullptr;
        doc.activeLayer = c.layerActive ? background : nullptr;
        EXPECT_EQ(OnUpdateWebTile(doc), c.enabled)
            << c.mode << " " << c.channelActive << c.floating << c.layerActive;
    }
    doc.viewMode = kViewEdit;
    // The channel is freed at the end of this test while the document lives on, so its pointer
    // must be cleared; the layer pointers go back to what teardown expects.
    doc.activeChannel = nullptr, doc.floatingLayer = nullptr, doc.activeLayer = background;
}

TEST_F(EffectCommandsTest, LightingDialogOpensWithDefaultsAndCancelChangesNothing)
{
    // Leftovers of an earlier run must not reach the next dialog.
    LightingSettings.ambient = 4.0, LightingSettings.lightType = kLightDirectional;
    // Makes the scripted dialog answer Cancel.
    windows.ok = false;
    const std::string before = layertest::Snapshot(doc);
    OnLighting(doc);
    ASSERT_EQ(windows.runs, 1);
    // The dialog is given the layer's own image, not a copy, so the snapshot at the end has to
    // show that it is unchanged.
    EXPECT_EQ(windows.shown, background->GetImage());
    // Exact comparison works because the defaults are plain constants. The ambient value 4.0 left
    // above would show here if the settings were not reset.
    EXPECT_EQ(windows.opened.ambient, 0.3);
    EXPECT_EQ(windows.opened.diffuseIntensity, 1.0);
    EXPECT_EQ(windows.opened.diffuseReflectivity, 0.4);
    EXPECT_EQ(windows.opened.specularReflectivity, 0.6);
    EXPECT_EQ(windows.opened.highlight, 27.0);
    EXPECT_EQ(windows.opened.lightType, kLightPoint);
    EXPECT_EQ(windows.opened.lightColor.r, 1.0);
    EXPECT_EQ(undoCount(), 0);
    EXPECT_EQ(layertest::Snapshot(doc), before);
}

TEST_F(EffectCommandsTest, LightingLightsTheWholeImageAlsoWithASelection)
{
    enginetest::UseUnlimitedUndo(); // the test looks at or takes back its undo steps
    // The first run has no selection and gives the reference picture; it is undone so that the
    // second run starts from the same pixels.
    OnLighting(doc);
    const std::string whole = layertest::Snapshot(doc);
    doc.UndoSteps(true, true, nullptr);
    // Selects a block of 2 x 2 pixels, far smaller than the image, so lighting confined to the
    // selection would give a clearly different result.
    for (int y = 5; y < 7; ++y)
        for (int x = 9; x < 11; ++x)
            doc.selection->mask->SetPixel(x, y, 255);
    // The mask was written directly, so the selection has to be told that its bounds are out of
    // date.
    doc.selection->InvalidateBounds();
    const std::string selection = layertest::Snapshot(doc);
    OnLighting(doc);
    // Only the selection channel differs between the two pictures.
    const std::string layers = whole.substr(0, whole.find("selection "));
    // Compares the part of the snapshot before the selection entry, which must match the run
    // without a selection.
    EXPECT_EQ(layertest::Snapshot(doc).substr(0, layers.size()), layers);
    // Guards against a hollow match: the lit layers must also differ from the unlit ones.
    EXPECT_NE(layers, selection.substr(0, layers.size()));
}

} // namespace
} // namespace engine

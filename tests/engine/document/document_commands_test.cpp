// The document's command map: every command has a handler or waits, listed here, for the issue
// that builds it; every update handler answers as the editor's rules say over the document
// states that matter; and the chain runs a command only when its handler's update enables it.
#include "engine/core/DibImage.h"
#include "engine/core/EngineTables.h"
#include "engine/document/CImageDoc.h"
#include "engine/document/DocumentCommands.h"
#include "engine/document/Sprite.h"
#include "engine/pixel/channel.h"
#include "engine/res/strings.h"
#include "tests/engine/engine_fixture.h"

#include <gtest/gtest.h>

#include <functional>
#include <map>
#include <set>
#include <string>
#include <vector>

namespace engine {
namespace {

// What a test document holds.
struct Facts {
    int mode = 3;
    bool active = true;
    bool two = false; // two layers, the top one active
    bool floating = false; // the active layer floats
    bool masked = false;
    bool maskEdited = false;
    bool channel = false; // a saved channel is the edit target
    bool text = false;
    bool alpha = false;
    bool selected = false;
};

struct Expect {
    bool enabled = false;
    bool checked = false;
};

bool ruleA(const Facts& f) { return f.mode != 4 && f.active; }
bool ruleB(const Facts& f)
{
    if (f.mode == 4)
        return false;
    if (f.mode != 3)
        return true;
    return !f.channel && f.active && !f.maskEdited;
}

using Rule = std::function<Expect(const Facts&)>;
Rule enabledWhen(std::function<bool(const Facts&)> test)
{
    return [test](const Facts& f) { return Expect { test(f), false }; };
}
const Rule A = enabledWhen(ruleA);
const Rule B = enabledWhen(ruleB);
const Rule Always = enabledWhen([](const Facts&) { return true; });
const Rule Mode3 = enabledWhen([](const Facts& f) { return f.mode == 3; });
const Rule Not4 = enabledWhen([](const Facts& f) { return f.mode != 4; });
const Rule Never = enabledWhen([](const Facts&) { return false; }); // needs what no state here has
const Rule DeleteLayer = enabledWhen([](const Facts& f) { return f.mode != 4 && (f.mode != 3 || f.active); });
// A floating layer is a layer of its own above the one it floats over.
bool twoLayers(const Facts& f) { return f.two || f.floating; }
// A layer mask comes with an alpha plane, and the test's upper layer has one.
bool hasAlpha(const Facts& f) { return f.alpha || f.masked || twoLayers(f); }
const Rule Merge = enabledWhen([](const Facts& f) { return f.mode != 4 && (f.mode != 3 || (f.active && twoLayers(f))); });
// The top layer is active in the two-layer states: it can go down, not up.
const Rule ArrangeUp = Never;
const Rule ArrangeDown = enabledWhen([](const Facts& f) { return f.mode == 3 && f.active && f.two && !f.floating; });
const Rule NewMask = enabledWhen([](const Facts& f) { return f.mode == 3 && f.active && !f.masked && !f.floating; });
const Rule HasMask = enabledWhen([](const Facts& f) { return f.mode == 3 && f.masked && !f.floating; });
const Rule Alpha = enabledWhen([](const Facts& f) { return f.mode == 3 && f.active && hasAlpha(f) && !f.floating; });
const Rule Transparency = enabledWhen([](const Facts& f) { return f.mode == 3 && f.active && !f.floating; });
const Rule Layers = enabledWhen([](const Facts& f) { return f.mode != 4; }); // every state has layers

const std::set<unsigned> kRuleA = { 43053, 8719, 8720, 8721, 43784, 8828, 8728, 43696, 32807, 33017, 43783, 43782,
    43698, 43723, 8756, 43709, 33013, 8860, 43721, 43716, 43711, 43710, 43722, 32853, 33014, 33015, 43707, 43719 };
const std::set<unsigned> kRuleB = { 33002, 33001, 43677, 43019, 43018, 8861, 8866, 43498, 8863, 8864, 8794, 43717, 8831,
    8832, 8829, 32814, 43817, 43713, 43715, 43718, 8712, 43727, 8833, 43720, 43685 };

// The editor's rules for the commands of neither shared rule.
const std::map<unsigned, Rule> kOwnRules = {
    { 36999, Never }, // no path
    { 57603, Always }, { 57604, Always }, { 43800, Layers },
    { 41092, enabledWhen([](const Facts& f) { return f.mode == 2 || f.mode == 3; }) },
    { 43821, Always },
    { 57643, Never }, { 57644, Never }, { 8727, Never }, // the history is empty
    { 43020, enabledWhen([](const Facts& f) { return f.mode == 3 && f.active; }) }, // a selection channel is always there
    { 43731, Mode3 }, { 8762, Mode3 },
    { 43734, Not4 },
    { 43816, enabledWhen([](const Facts& f) { return f.mode == 1 || f.mode == 2 || (f.mode == 3 && f.active && !f.floating); }) },
    { 43753, DeleteLayer }, { 8809, DeleteLayer },
    { 10867, enabledWhen([](const Facts& f) { return f.mode == 3 && f.floating; }) },
    { 8872, enabledWhen([](const Facts& f) { return f.mode != 4 && !f.channel && f.active && f.text && !f.maskEdited; }) },
    { 8740, Transparency }, { 8741, Transparency }, { 8742, Transparency },
    { 8662, Alpha }, { 8766, Alpha },
    { 8811, NewMask }, { 8808, NewMask }, { 8810, NewMask },
    { 8812, HasMask }, { 8813, HasMask },
    { 8814, enabledWhen([](const Facts& f) { return f.mode == 3 && f.masked; }) },
    { 43746, ArrangeUp }, { 43748, ArrangeUp }, { 43747, ArrangeDown }, { 43749, ArrangeDown },
    { 8798, Merge }, { 8799, Merge }, { 8873, Merge }, { 43744, Merge },
    { 8731, enabledWhen([](const Facts& f) { return f.mode == 3 && f.selected; }) },
    { 8656, Mode3 },
    
    { 8717, enabledWhen([](const Facts& f) { return f.mode != 4 && (f.mode != 3 || (!f.channel && !f.floating && f.active)); }) },
    { 8800, Mode3 }, { 8687, Mode3 }, { 8869, Always }, // no panel is shown here
    { 10846, [](const Facts& f) { return Expect { true, f.mode == 2 }; } },
    { 10847, [](const Facts& f) { return Expect { true, f.mode == 3 }; } },
    { 10848, Always }, { 8725, Not4 },
    { 43799, enabledWhen([](const Facts& f) { return f.mode != 3; }) },
    { 43810, Layers },
    { 43802, Never }, // no optimized path
    { 43801, enabledWhen([](const Facts& f) { return f.mode == 2; }) },
    { 43805, Always },
    { 43687, Never }, // a 24-bit output
    { 43794, enabledWhen([](const Facts& f) { return f.mode == 3 && f.active && f.text; }) },
    { 43725, B }, { 43750, B }, // besides while their dialogs are open
    { 42915, Always }, { 42916, Always },
    { 8792, Never }, // no sound
};

// Builds a document holding the facts.
class DocumentCommandsTest : public enginetest::EngineFixture {
protected:
    void SetUp() override
    {
        EngineFixture::SetUp();
        ASSERT_TRUE(StartEngine());
        EngineSettings& s = GetEngineSettings();
        s.undoMode = 0;
        s.newDocumentSource = 0;
        s.newCanvasWidth = 24, s.newCanvasHeight = 16;
    }

    std::unique_ptr<CImageDoc> Make(const Facts& f)
    {
        auto doc = std::make_unique<CImageDoc>();
        EXPECT_TRUE(doc->OnNewDocument());
        CSprite* bottom = doc->activeLayer;
        if (f.alpha)
            bottom->image->CreateAlpha(255);
        if (f.two || f.floating) {
            auto* image = new CDibImage;
            image->Create(8, 8, 24);
            image->CreateAlpha(255);
            doc->AddLayer(CreateLayer(image, "top", 100, 0, doc.get()), 0);
            if (f.floating)
                doc->floatingLayer = doc->activeLayer;
        }
        if (f.masked) {
            doc->OnAddLayerMask(0);
            doc->activeLayer->maskEditing = f.maskEdited ? 1 : 0;
        }
        if (f.selected || f.channel)
            doc->selection->CombineRect(kChannelReplace, 2, 2, 6, 6);
        if (f.channel) {
            doc->OnSaveToChannel();
            doc->ActivateChannel(nullptr);
            doc->selection->CombineRect(kChannelSubtract, 0, 0, 24, 16);
        }
        if (f.text)
            doc->activeLayer->kind = kLayerText;
        if (!f.active)
            doc->SetActiveLayer(nullptr);
        doc->ClearHistory();
        doc->viewMode = f.mode;
        return doc;
    }
};

TEST_F(DocumentCommandsTest, EveryCommandHasAHandler)
{
    ASSERT_EQ(DocumentCommandMap().size(), 112u);
    std::set<unsigned> seen;
    for (const DocumentCommand& command : DocumentCommandMap()) {
        SCOPED_TRACE(command.id);
        EXPECT_TRUE(seen.insert(command.id).second) << "listed twice";
        ASSERT_NE(command.update, nullptr);
        EXPECT_NE(command.handler, nullptr);
    }
}

TEST_F(DocumentCommandsTest, RulesAAndBCoverTheirCommands)
{
    EXPECT_EQ(kRuleA.size(), 28u);
    EXPECT_EQ(kRuleB.size(), 25u);
    // Each of them answers exactly as the shared rule does, in every mode and state below.
    for (const Facts& f : { Facts { .active = false }, Facts {}, Facts { .masked = true, .maskEdited = true },
             Facts { .channel = true }, Facts { .floating = true } }) {
        for (int mode = 1; mode <= 4; ++mode) {
            Facts g = f;
            g.mode = mode;
            auto doc = Make(g);
            CCmdUI a, b;
            HasActiveLayerUpdate(*doc, a);
            CanEditLayerImage(*doc, b);
            for (unsigned id : kRuleA) {
                CCmdUI ui;
                FindDocumentCommand(id)->update(*doc, ui);
                EXPECT_EQ(ui.enabled, a.enabled) << id;
            }
            for (unsigned id : kRuleB) {
                CCmdUI ui;
                FindDocumentCommand(id)->update(*doc, ui);
                EXPECT_EQ(ui.enabled, b.enabled) << id;
            }
        }
    }
}

TEST_F(DocumentCommandsTest, EveryUpdateHandlerFollowsTheEditorsRules)
{
    const std::vector<std::pair<const char*, Facts>> states = {
        { "no active layer", { .active = false } },
        { "one layer", {} },
        { "two layers", { .two = true } },
        { "floating layer", { .floating = true } },
        { "layer mask", { .masked = true } },
        { "edited layer mask", { .masked = true, .maskEdited = true } },
        { "saved channel as target", { .channel = true } },
        { "text layer", { .text = true } },
        { "layer with alpha", { .alpha = true } },
        { "selection", { .selected = true } },
    };
    for (const auto& [name, base] : states) {
        for (int mode = 1; mode <= 4; ++mode) {
            Facts f = base;
            f.mode = mode;
            auto doc = Make(f);
            for (const DocumentCommand& command : DocumentCommandMap()) {
                SCOPED_TRACE(std::string(name) + ", mode " + std::to_string(mode) + ", command "
                    + std::to_string(command.id));
                CCmdUI ui;
                ui.id = command.id;
                command.update(*doc, ui);
                const Expect expected = kRuleA.count(command.id) ? A(f)
                    : kRuleB.count(command.id)                 ? B(f)
                                                               : kOwnRules.at(command.id)(f);
                EXPECT_EQ(ui.enabled, expected.enabled);
                EXPECT_EQ(ui.checked, expected.checked);
            }
        }
    }
}

TEST_F(DocumentCommandsTest, SaveAndSaveAsNameTheModeShown)
{
    const std::pair<int, const char*> kTexts[] = {
        { 1, "Save Canvas" }, { 2, "Save Optimized Image" }, { 3, "Save Image" }, { 4, "Save Image Map" }
    };
    auto doc = Make({});
    for (const auto& [mode, text] : kTexts) {
        doc->viewMode = mode;
        CCmdUI ui;
        FindDocumentCommand(57603)->update(*doc, ui);
        EXPECT_EQ(ui.text.value_or(""), text);
    }
}

// A target that records what reaches it.
class Recorder : public CCmdTarget {
public:
    Recorder(std::set<unsigned> ids, bool enabled)
        : ids_(std::move(ids))
        , enabled_(enabled)
    {
    }
    bool OnUpdateCommand(unsigned id, CCmdUI& ui) override
    {
        if (!ids_.count(id))
            return false;
        ++updates;
        ui.Enable(enabled_);
        return true;
    }
    void OnCommand(unsigned id) override { ran.push_back(id); }
    std::vector<unsigned> ran;
    int updates = 0;

private:
    std::set<unsigned> ids_;
    bool enabled_;
};

TEST_F(DocumentCommandsTest, TheChainAsksTheUpdateFirstAndTheFirstHandlerAnswers)
{
    Recorder view({ 43731 }, true);
    Recorder disabledView({ 43749 }, false);
    Recorder frame({ 43731, 43749, 57603, 777 }, true);
    auto doc = Make({ .mode = 4 });
    DocumentCommandTarget document(*doc);
    CCmdTarget* chain[] = { &view, &disabledView, &document, nullptr, &frame };

    // The first link with a handler takes the command; later links never see it.
    EXPECT_TRUE(RouteCommand(chain, 43731));
    EXPECT_EQ(view.ran, std::vector<unsigned> { 43731 });
    // A handler that is disabled stops the command: it neither runs nor goes on down the chain.
    EXPECT_FALSE(RouteCommand(chain, 43749));
    EXPECT_EQ(disabledView.updates, 1);
    EXPECT_TRUE(disabledView.ran.empty());
    // The document's disabled commands do not run, whoever sends them: Delete Layer in the
    // image-map mode leaves the layer.
    EXPECT_FALSE(RouteCommand(chain, 43753));
    EXPECT_EQ(doc->layers.layers.size(), 1u);
    // The document takes Save before the frame does.
    EXPECT_TRUE(RouteCommand(chain, 57603));
    // What no document takes reaches the frame; unknown ids are ignored.
    EXPECT_TRUE(RouteCommand(chain, 777));
    EXPECT_EQ(frame.ran, std::vector<unsigned> { 777 });
    EXPECT_FALSE(RouteCommand(chain, 12345));
    CCmdUI ui;
    ui.Enable();
    EXPECT_FALSE(RouteUpdate(chain, 12345, ui));
    EXPECT_FALSE(ui.enabled);
}

TEST_F(DocumentCommandsTest, ARuleAFilterInTheOptimizeModeSwitchesToEditingAsItsOwnStepThenFilters)
{
    auto doc = Make({ .mode = 2 });
    // The windowless document's optimize mode is entered for real, so that leaving it is a switch.
    doc->viewMode = 3;
    doc->OnOptimizeMode();
    ASSERT_EQ(doc->viewMode, 2);
    doc->ClearHistory();
    doc->activeLayer->image->SetPixel(5, 5, platform::RGB(0, 0, 0));
    const auto pixel = [&doc](int x, int y) {
        return static_cast<long>(doc->activeLayer->image->GetPixelValue(x, y));
    };
    const long before = pixel(4, 5);
    DocumentCommandTarget target(*doc);
    CCmdTarget* chain[] = { &target };
    CCmdUI ui;
    ASSERT_TRUE(RouteUpdate(chain, 33017, ui));
    EXPECT_TRUE(ui.enabled);
    ASSERT_TRUE(RouteCommand(chain, 33017));
    EXPECT_EQ(doc->viewMode, 3);
    EXPECT_EQ(doc->undoStepCount(), 2);
    EXPECT_NE(pixel(4, 5), before);
    // One undo takes the blur back and leaves the edit mode; the second returns to optimize.
    doc->UndoSteps(true, true, nullptr);
    EXPECT_EQ(pixel(4, 5), before);
    EXPECT_EQ(doc->viewMode, 3);
    doc->UndoSteps(true, true, nullptr);
    EXPECT_EQ(doc->viewMode, 2);

    // Scaling the canvas switches to editing before its dialog, which is cancelled here.
    ASSERT_TRUE(RouteCommand(chain, 43019));
    EXPECT_EQ(doc->viewMode, 3);
}

bool tableBuilt = false;

TEST_F(DocumentCommandsTest, TheEnginesStopReleasesTheTablesItsPartsBuilt)
{
    tableBuilt = true;
    AddEngineTableRelease([] { tableBuilt = false; });
    StopEngine();
    EXPECT_FALSE(tableBuilt);
}

} // namespace
} // namespace engine

// The roads that take back their own work: a dialog's Cancel, a drag given up with the right
// button, and each command that fails on an input its own code refuses. Under the starting undo
// settings and under unlimited undo, after an Undo that leaves a step to redo, each leaves the
// pixels, the layers, the changed state and the undo and redo lists as they were.
#include "engine/core/DibImage.h"
#include "engine/core/Utilities.h"
#include "engine/dialogs/document/FrameWork.h"
#include "engine/dialogs/document/LayerLocation.h"
#include "engine/document/FilterCommands.h"
#include "engine/document/MoveTool.h"
#include "engine/res/resource.h"
#include "tests/engine/document/layer_test_util.h"
#include "tests/engine/document/tool_view_fixture.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

namespace engine {
namespace {

class OwnWorkRoads : public layertest::ToolViewFixture {
protected:
    void SetUp() override
    {
        ToolViewFixture::SetUp();
        startTool(kToolMove, RegisterMoveTool);
    }
    void TearDown() override
    {
        SetFilterCallHook({});
        ToolViewFixture::TearDown();
    }

    // What Cancel or a failure must leave as it found it.
    struct State {
        std::string document;
        bool modified;
        std::vector<std::string> undo, redo;
        bool operator==(const State&) const = default;
    };
    State state() const
    {
        State s { layertest::Snapshot(doc), doc.IsModified(), {}, {} };
        for (const auto& r : doc.undoRecords())
            s.undo.push_back(r->description);
        for (const auto& r : doc.redoRecords())
            s.redo.push_back(r->description);
        return s;
    }
    // A 40 x 30 picture of its own coordinates, or of one colour.
    void picture(bool plain)
    {
        background = newCanvas(40, 30, platform::RGB(255, 255, 255));
        if (!plain)
            background->SetImage(layertest::Patterned(40, 30, false));
    }
    // A 40 x 30 picture of 8-bit greys.
    void greyPicture()
    {
        picture(true);
        auto* grey = new CDibImage;
        ASSERT_TRUE(grey->CreateGray8(40, 30));
        background->SetImage(grey);
    }
    // A picture with an 8 x 6 layer at (5, 6) over it, the layer active.
    CSprite* pictureWithLayer()
    {
        picture(false);
        CSprite* layer = CreateLayer(layertest::Patterned(8, 6, true), "layer", 100, 0, &doc);
        doc.AddLayer(layer, 0);
        layer->SetPosition(5, 6);
        doc.SetActiveLayer(layer);
        MoveToolShowOutline(tool, nullptr);
        return layer;
    }
};

struct Road {
    const char* name;
    std::function<void()> prepare;
    std::function<void()> run;
    unsigned message; // the failure said, 0: none
};

TEST_F(OwnWorkRoads, CancelAndFailureLeaveTheDocumentAndItsHistoryAsTheyWere)
{
    auto frame = [this](int type, int width) {
        return [this, type, width] {
            FrameSettings s;
            s.type = type;
            s.width = s.height = width;
            ApplyFrame(doc, s);
        };
    };
    const Road roads[] = {
        { "Layer Location, Cancel", [&] { pictureWithLayer(); },
            [&] {
                LayerLocationMoves moves(doc, doc.activeLayer);
                moves.Apply(20, 12);
                EXPECT_EQ(doc.activeLayer->GetPosition().x, 20);
                moves.Apply(-3, 2);
                moves.Cancel();
            },
            0 },
        { "move tool, right-button release", [&] { pictureWithLayer(); },
            [&] {
                send(tool->buttonPress, 7, 8);
                send(tool->motion, 16, 13);
                send(tool->buttonRelease, 16, 13, kToolEventRightButton);
            },
            0 },
        { "Trim of a plain picture", [&] { picture(true); },
            [&] { doc.OnTrim(kTrimTop | kTrimBottom | kTrimLeft | kTrimRight, 0, 0); },
            res::IDS_TRIM_FAILED },
        // Twice 25 is wider than the picture.
        { "Bevel wider than the picture", [&] { picture(false); }, frame(kFrameBevel, 25),
            IDS_BEVEL_FAILED },
        // A frame or border around an 8-bit picture is refused: they are drawn in true colour.
        { "Add Frame around 8-bit greys",
            [&] { greyPicture(); },
            frame(kFrameAddFrame, 6), IDS_FRAME_FAILED },
        { "Add Border around 8-bit greys",
            [&] { greyPicture(); },
            frame(kFrameAddBorder, 6), IDS_BORDER_FAILED },
        { "a filter that fails",
            [&] {
                picture(false);
                // It spoils the pixels it was given before it reports the failure.
                SetFilterCallHook([](const FilterCall&, CDibImage& working) {
                    working.FillColor(0);
                    return false;
                });
            },
            [&] { doc.OnBlur(); }, res::IDS_BLUR_FAILED },
        // Only an indexed picture's colours can be mapped to another palette.
        { "palette change of a true-colour picture", [&] { picture(false); },
            [&] {
                HPALETTE palette = platform::CreatePalette(&GetEngineSettings().masterPalette);
                EXPECT_EQ(doc.GetActiveImage()->RemapToPalette(palette), 0);
                platform::DeletePalette(palette);
            },
            0 },
    };
    int runs = 0;
    for (const Road& road : roads)
        for (bool unlimited : { false, true }) {
            SCOPED_TRACE(std::string(road.name) + (unlimited ? ", unlimited undo" : ", starting settings"));
            unlimited ? enginetest::UseUnlimitedUndo() : enginetest::UseStartingUndo();
            SetFilterCallHook({});
            road.prepare();
            layertest::OfferARedo(doc);
            const State before = state();
            ASSERT_EQ(before.redo.size(), unlimited ? 1u : 0u);
            messages_.clear();
            road.run();
            EXPECT_TRUE(state() == before);
            EXPECT_FALSE(doc.IsModified()) << "the picture reads as saved";
            EXPECT_EQ(doc.GetRedoText(), unlimited ? "Layer Rename" : "");
            EXPECT_TRUE(doc.recording);
            if (road.message) {
                ASSERT_EQ(messages_.size(), 1u);
                EXPECT_EQ(messages_[0], LoadResCString(road.message));
            }
            ++runs;
        }
    EXPECT_EQ(runs, 16) << "eight roads, each under both settings";
}

// Work that stands meets the level limit once it ends: none of its steps is kept at 0 levels,
// and at 1 level its step is the one kept.
TEST_F(OwnWorkRoads, WorkThatStandsMeetsTheLevelLimit)
{
    for (int levels : { 0, 1 }) {
        SCOPED_TRACE(levels);
        GetEngineSettings().undoMode = 1;
        GetEngineSettings().undoLevels = levels;
        picture(false);
        doc.ClearHistory();
        doc.OnRenameLayer("first");
        doc.SetModifiedFlag(false); // as saved
        FrameSettings s;
        s.type = kFrameBevel;
        ASSERT_EQ(ApplyFrame(doc, s), FrameOutcome::Done);
        EXPECT_TRUE(doc.IsModified());
        EXPECT_EQ(doc.undoStepCount(), levels);
        EXPECT_EQ(doc.GetUndoText(), levels ? "Bevel" : "");
        if (levels) {
            doc.UndoSteps(true, true, nullptr);
            EXPECT_FALSE(doc.IsModified()) << "back at the saved picture";
        }
    }
}

} // namespace
} // namespace engine

// The Layer Location moves: however many Applies, the dialog's moves are one "Layer Move" step
// that Cancel takes back for good and Close keeps; linked layers follow the layer.
#include "engine/dialogs/document/LayerLocation.h"
#include "engine/document/CImageDoc.h"
#include "engine/document/Sprite.h"
#include "tests/engine/document/canvas_fixture.h"
#include "tests/engine/document/layer_test_util.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace engine {
namespace {

class LayerLocation : public layertest::CanvasFixture {
protected:
    // A 40 x 30 canvas with three 8 x 6 layers over the background: the top one active, the
    // middle one linked, the lowest one not.
    void SetUp() override
    {
        CanvasFixture::SetUp();
        newCanvas(40, 30, platform::RGB(255, 255, 255));
        for (CSprite** made : { &free, &linked, &top }) {
            *made = CreateLayer(layertest::Patterned(8, 6, true), "layer", 100, 0, &doc);
            doc.AddLayer(*made, 0);
            (*made)->SetPosition(3, 4);
        }
        linked->linked = 1;
        doc.SetActiveLayer(top);
        doc.ClearHistory();
    }
    static platform::POINT at(const CSprite* layer) { return layer->GetPosition(); }

    CSprite* top = nullptr;
    CSprite* linked = nullptr;
    CSprite* free = nullptr;
};

bool operator==(platform::POINT a, platform::POINT b) { return a.x == b.x && a.y == b.y; }

TEST_F(LayerLocation, ApplyMovesTheLayerAndItsLinkedLayersOnly)
{
    LayerLocationMoves moves(doc, top);
    EXPECT_TRUE(moves.Start() == (platform::POINT { 3, 4 }));
    EXPECT_TRUE(moves.Apply(-5, 20));
    EXPECT_TRUE(at(top) == (platform::POINT { -5, 20 }));
    EXPECT_TRUE(at(linked) == (platform::POINT { -5, 20 })) << "a linked layer moves by the same offset";
    EXPECT_TRUE(at(free) == (platform::POINT { 3, 4 }));
    EXPECT_FALSE(moves.Apply(-5, 20)) << "the same place again moves nothing";
    moves.Close();
}

// Each case: the places applied in turn, then Cancel or Close.
struct Ending {
    const char* name;
    std::vector<platform::POINT> places;
    bool cancel;
};

TEST_F(LayerLocation, AllTheMovesAreOneStepThatCancelTakesBackAndCloseKeeps)
{
    const Ending endings[] = {
        { "three applies, cancel", { { 10, 10 }, { 20, 5 }, { -7, 0 } }, true },
        { "two applies, close", { { 10, 10 }, { 0, 25 } }, false },
        { "one apply, close", { { 1, 1 } }, false },
        { "unchanged place, cancel", { { 3, 4 } }, true },
    };
    // Cancel takes the moves back under the settings a person starts with as well; unlimited
    // undo shows the one step Close keeps and the older step Cancel leaves.
    for (bool unlimited : { false, true })
        for (const Ending& ending : endings) {
            SCOPED_TRACE(std::string(ending.name) + (unlimited ? ", unlimited undo" : ", starting settings"));
            unlimited ? enginetest::UseUnlimitedUndo() : enginetest::UseStartingUndo();
            top->SetPosition(3, 4), linked->SetPosition(3, 4);
            // An earlier step of the document must survive a Cancel that has nothing to undo.
            doc.OnRenameLayer(ending.name);
            doc.SetModifiedFlag(false); // as saved
            const std::size_t stepsBefore = doc.FillHistoryList().size();
            {
                LayerLocationMoves moves(doc, top);
                for (platform::POINT place : ending.places)
                    moves.Apply(place.x, place.y);
                ending.cancel ? moves.Cancel() : moves.Close();
            }
            EXPECT_TRUE(doc.recording) << "undo recording is back on";
            if (ending.cancel) {
                EXPECT_TRUE(at(top) == (platform::POINT { 3, 4 }));
                EXPECT_TRUE(at(linked) == (platform::POINT { 3, 4 }));
                EXPECT_FALSE(doc.IsModified()) << "the picture reads as saved";
                EXPECT_EQ(doc.FillHistoryList().size(), stepsBefore);
                EXPECT_EQ(doc.GetUndoText(), unlimited ? "Layer Rename" : "");
                EXPECT_FALSE(doc.CanRedo()) << "the moves given up are not there to redo";
            } else {
                EXPECT_TRUE(at(top) == ending.places.back());
                EXPECT_TRUE(doc.IsModified());
                if (unlimited) {
                    EXPECT_EQ(doc.FillHistoryList().size(), stepsBefore + 1);
                    EXPECT_EQ(doc.GetUndoText(), "Layer Move");
                    doc.UndoSteps(true, true, nullptr);
                    EXPECT_TRUE(at(top) == (platform::POINT { 3, 4 })) << "undo restores the place before the dialog";
                    EXPECT_TRUE(at(linked) == (platform::POINT { 3, 4 }));
                    EXPECT_EQ(doc.GetUndoText(), "Layer Rename");
                } else
                    EXPECT_FALSE(doc.CanUndo()) << "no step is kept at a level limit of 0";
            }
            doc.ClearHistory();
        }
}

TEST_F(LayerLocation, WithoutALayerNothingMoves)
{
    LayerLocationMoves moves(doc, nullptr);
    EXPECT_FALSE(moves.Apply(9, 9));
    moves.Cancel();
    EXPECT_TRUE(at(top) == (platform::POINT { 3, 4 }));
    EXPECT_TRUE(doc.FillHistoryList().empty());
}

} // namespace
} // namespace engine

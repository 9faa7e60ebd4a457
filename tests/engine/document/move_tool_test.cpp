// The move tool driven through its callbacks as the editing view drives it: floating layers,
// layers, the selection outline and guides, and the one undo group every drag makes.
#include "engine/core/Utilities.h"
#include "engine/document/MoveTool.h"
#include "engine/res/resource.h"
#include "tests/engine/document/layer_test_util.h"
#include "tests/engine/document/tool_view_fixture.h"

#include <gtest/gtest.h>

#include <sstream>

namespace engine {
namespace {

class MoveToolTest : public layertest::ToolViewFixture {
protected:
    void SetUp() override
    {
        ToolViewFixture::SetUp();
        startTool(kToolMove, RegisterMoveTool);
        // The view shows the outline as soon as the tool is chosen.
        MoveToolShowOutline(tool, nullptr);
    }
    void press(int x, int y) { send(tool->buttonPress, x, y); }
    void motion(int x, int y) { send(tool->motion, x, y); }
    void release(int x, int y, std::uint32_t state = 0) { send(tool->buttonRelease, x, y, state); }
    std::string layerBytes() const
    {
        std::ostringstream out;
        for (const CSprite* layer : doc.layers.layers)
            layertest::PutImage(out, layer->GetImage());
        return out.str();
    }
    // A layer with alpha over the background, its content a 6 x 4 block at (left, top).
    CSprite* addBlockLayer(const char* name, int left = 8, int top = 5)
    {
        auto* image = layertest::Patterned(40, 30, true);
        for (int y = 0; y < 30; ++y)
            for (int x = 0; x < 40; ++x)
                image->SetAlpha(x, y, x >= left && x < left + 6 && y >= top && y < top + 4 ? 255 : 0);
        CSprite* layer = CreateLayer(image, name, 100, 0, &doc);
        doc.AddLayer(layer, -1);
        return layer;
    }
};

TEST_F(MoveToolTest, AFloatingLayerFollowsThePointerExactlyAndOneUndoPutsItBack)
{
    enginetest::UseUnlimitedUndo(); // the test looks at or takes back its undo steps
    doc.selection->CombineRect(kChannelAdd, 5, 5, 6, 4);
    ASSERT_TRUE(doc.FloatSelection(background->GetImage(), 0, 0));
    CSprite* floating = doc.floatingLayer;
    ASSERT_TRUE(floating);
    ASSERT_EQ(floating->GetPosition().x, 5);
    doc.ClearHistory();
    const std::string before = layertest::Snapshot(doc);

    // Many motion events, some repeated and some going back, end 10 pixels right and 3 down.
    press(7, 6);
    EXPECT_TRUE(captured);
    for (int x = 7; x <= 19; ++x)
        motion(x, 6);
    motion(19, 6);
    motion(18, 7);
    for (int y = 7; y <= 9; ++y)
        motion(17, y);
    release(17, 9);
    EXPECT_FALSE(captured);
    EXPECT_EQ(tool->state, kToolActive) << "the outline shows again";
    ASSERT_EQ(doc.floatingLayer, floating);
    EXPECT_EQ(floating->GetPosition().x, 15);
    EXPECT_EQ(floating->GetPosition().y, 8);
    EXPECT_EQ(doc.GetUndoText(), "Layer Move");
    // The drag's outline is gone and only the move tool's own outline still shows.
    EXPECT_EQ(linesShowing(), 4);

    doc.UndoSteps(true, true, nullptr);
    EXPECT_TRUE(layertest::Snapshot(doc) == before);
}

TEST_F(MoveToolTest, AClickWithoutMotionAnchorsTheFloatingLayer)
{
    doc.selection->CombineRect(kChannelAdd, 5, 5, 6, 4);
    ASSERT_TRUE(doc.FloatSelection(background->GetImage(), 0, 0));
    const std::string pattern = layertest::Snapshot(doc);
    press(7, 6);
    release(7, 6);
    EXPECT_EQ(doc.floatingLayer, nullptr);
    ASSERT_EQ(doc.layers.layers.size(), 1u);
    // Put down where it was lifted: the background shows its own pattern again.
    for (int y = 0; y < 30; ++y)
        for (int x = 0; x < 40; ++x) {
            COLORREF c = 0;
            background->GetImage()->GetPixel(x, y, &c);
            ASSERT_EQ(c, platform::RGB(x, y, 7)) << x << "," << y;
        }
}

TEST_F(MoveToolTest, ALayerDragMovesTheLinkedLayersAndOneUndoRestoresEveryByte)
{
    enginetest::UseUnlimitedUndo(); // the test looks at or takes back its undo steps
    CSprite* block = addBlockLayer("Block");
    CSprite* partner = addBlockLayer("Partner");
    partner->linked = block->linked = 1;
    doc.SetActiveLayer(block);
    MoveToolShowOutline(tool, nullptr);
    EXPECT_EQ(MoveToolOf(tool)->bounds.left, 8);
    EXPECT_EQ(MoveToolOf(tool)->bounds.right, 14);
    doc.ClearHistory();
    const std::string before = layertest::Snapshot(doc);

    press(9, 6);
    motion(12, 8);
    motion(14, 10);
    release(14, 10);
    for (CSprite* layer : { block, partner }) {
        const CDibImage* image = layer->GetImage();
        EXPECT_EQ(image->GetAlpha(8 + 5, 5 + 4), 255) << layer->name;
        EXPECT_EQ(image->GetAlpha(8 + 4, 5 + 4), 0) << layer->name;
        COLORREF c = 0;
        image->GetPixel(13, 9, &c);
        EXPECT_EQ(c, platform::RGB(8, 5, 7)) << layer->name;
    }
    EXPECT_EQ(background->GetPosition().x, 0) << "the background is not linked";
    EXPECT_EQ(doc.GetUndoText(), "Layer Move");
    EXPECT_EQ(layertest::OpenUndoGroups(doc), 0);

    doc.UndoSteps(true, true, nullptr);
    EXPECT_TRUE(layertest::Snapshot(doc) == before);
}

TEST_F(MoveToolTest, APressOnAnotherLayerMakesItActiveAndDragsIt)
{
    CSprite* other = addBlockLayer("Other", 20, 15);
    CSprite* block = addBlockLayer("Block");
    MoveToolShowOutline(tool, nullptr);
    ASSERT_EQ(doc.activeLayer, block);
    press(22, 16);
    motion(25, 18);
    release(25, 18);
    EXPECT_EQ(doc.activeLayer, other);
    EXPECT_EQ(other->GetImage()->GetAlpha(23, 17), 255);
    EXPECT_EQ(other->GetImage()->GetAlpha(22, 16), 0);
    EXPECT_EQ(block->GetImage()->GetAlpha(8, 5), 255) << "the other layer stays";
    EXPECT_EQ(MoveToolOf(tool)->bounds.left, 23) << "the outline follows the new active layer";
}

TEST_F(MoveToolTest, TheMovedOutlineSnapsToANearbyGuide)
{
    enginetest::UseUnlimitedUndo(); // the test looks at or takes back its undo steps
    CSprite* block = addBlockLayer("Block");
    MoveToolShowOutline(tool, nullptr);
    doc.AddVerticalGuide()->position = 20;
    // Nine pixels right puts the outline's left edge at 17, three from the guide: it lands on it.
    for (bool snapping : { false, true }) {
        snapToGuides = snapping;
        press(9, 6);
        motion(18, 6);
        release(18, 6);
        EXPECT_EQ(block->GetImage()->GetAlpha(snapping ? 20 : 17, 5), 255) << snapping;
        EXPECT_EQ(block->GetImage()->GetAlpha(snapping ? 19 : 16, 5), 0) << snapping;
        doc.UndoSteps(true, true, nullptr);
        MoveToolShowOutline(tool, nullptr);
    }
}

TEST_F(MoveToolTest, ArrowKeysNudgeTheLayerOrWithAltTheSelection)
{
    const std::pair<unsigned, unsigned> keys[]
        = { { 37, 0 }, { 38, kToolKeyShift }, { 39, kToolKeyAlt }, { 40, kToolKeyAlt | kToolKeyShift }, { 41, 0 } };
    for (const auto& [code, state] : keys) {
        ToolKeyEvent e;
        e.key = code, e.state = state;
        tool->arrowKeys(tool, &e, nullptr);
    }
    EXPECT_EQ(
        nudges, (std::vector<std::vector<int>> { { -1, 0, 0, 0 }, { 0, -25, 0, 0 }, { 0, 0, 1, 0 }, { 0, 0, 0, 25 } }));
}

TEST_F(MoveToolTest, AToolFreedInTheMiddleOfADragClosesItsUndoGroup)
{
    enginetest::UseUnlimitedUndo(); // the test looks at or takes back its undo steps
    CSprite* block = addBlockLayer("Block");
    MoveToolShowOutline(tool, nullptr);
    doc.ClearHistory();
    const std::string before = layertest::Snapshot(doc);
    press(9, 6);
    motion(13, 6);
    ActiveToolFree();
    EXPECT_EQ(layertest::OpenUndoGroups(doc), 0);
    EXPECT_EQ(linesShowing(), 0);
    EXPECT_EQ(block->GetPosition().x, 4);
    EXPECT_EQ(doc.GetUndoText(), "Layer Move");
    doc.UndoSteps(true, true, nullptr);
    EXPECT_TRUE(layertest::Snapshot(doc) == before);
}

TEST_F(MoveToolTest, ARightButtonReleaseTakesTheMoveBack)
{
    enginetest::UseUnlimitedUndo(); // the test looks at or takes back its undo steps
    CSprite* block = addBlockLayer("Block");
    doc.SetActiveLayer(block);
    MoveToolShowOutline(tool, nullptr);
    doc.ClearHistory();
    const std::string before = layertest::Snapshot(doc);
    for (std::uint32_t button : { kToolEventRightButton, kToolEventMiddleButton }) {
        press(9, 6);
        motion(16, 13);
        release(16, 13, button);
        EXPECT_TRUE(layertest::Snapshot(doc) == before) << button;
        EXPECT_FALSE(doc.CanUndo()) << button;
    }
}

TEST_F(MoveToolTest, ALockedLayerRefusesToMove)
{
    // The background is locked; so is a linked layer that would move with an unlocked one.
    press(20, 20);
    ASSERT_EQ(messages_.size(), 1u);
    EXPECT_EQ(messages_[0], "The layer is locked and can't be moved.");
    CSprite* block = addBlockLayer("Block");
    block->linked = background->linked = 1;
    background->locked = 1;
    doc.ClearHistory();
    press(9, 6);
    ASSERT_EQ(messages_.size(), 2u);
    EXPECT_EQ(messages_[1], LoadResCString(res::IDS_LAYER_LOCKED_NO_MOVE));
    EXPECT_TRUE(doc.undoRecords().empty());
    EXPECT_EQ(background->GetPosition().x, 0);
    EXPECT_EQ(block->GetPosition().x, 0);
}

TEST_F(MoveToolTest, AltDragMovesOnlyTheSelection)
{
    enginetest::UseUnlimitedUndo(); // the test looks at or takes back its undo steps
    doc.selection->CombineRect(kChannelAdd, 5, 5, 6, 4);
    MoveToolShowOutline(tool, nullptr);
    doc.ClearHistory();
    const std::string layers = layerBytes();
    const std::string before = layertest::Snapshot(doc);
    keys.insert(platform::kVkMenu);
    press(6, 6);
    motion(8, 7);
    motion(10, 9);
    release(10, 9);
    keys.clear();
    EXPECT_EQ(layerBytes(), layers);
    EXPECT_EQ(doc.floatingLayer, nullptr);
    EXPECT_EQ(doc.selection->Value(9, 8), 255);
    EXPECT_EQ(doc.selection->Value(8, 8), 0);
    EXPECT_EQ(doc.selection->Value(14, 11), 255);
    EXPECT_EQ(doc.selection->Value(15, 11), 0);
    EXPECT_EQ(doc.GetUndoText(), "Layer Move");
    doc.UndoSteps(true, true, nullptr);
    EXPECT_TRUE(layertest::Snapshot(doc) == before);
}

TEST_F(MoveToolTest, AGuideDroppedOutsideTheVisibleCanvasIsDeleted)
{
    enginetest::UseUnlimitedUndo(); // the test looks at or takes back its undo steps
    // Only the top-left 20 x 15 of the canvas is in view.
    client = platform::RECT { 0, 0, 20, 15 };
    auto live = [this] {
        std::vector<std::pair<int, int>> out;
        for (const CImageDoc::Guide* g : doc.guides)
            if (g->position >= 0)
                out.emplace_back(g->orientation, g->position);
        return out;
    };

    // From the rulers: one dropped in view stays, one dropped below the view goes.
    MoveToolStartGuide(tool, nullptr, true);
    motion(3, 9);
    motion(12, 9);
    release(12, 9);
    MoveToolStartGuide(tool, nullptr, false);
    motion(5, 9);
    motion(5, 25);
    release(5, 25);
    EXPECT_EQ(live(), (std::vector<std::pair<int, int>> { { 1, 12 } }));
    // The guide lines were taken away again; the locked background shows no outline.
    EXPECT_EQ(linesShowing(), 0);

    // An existing guide picked up and dropped right of the view goes; its undo brings it back.
    press(13, 4);
    motion(18, 4);
    release(18, 4);
    EXPECT_EQ(live(), (std::vector<std::pair<int, int>> { { 1, 18 } }));
    press(18, 4);
    motion(26, 4);
    release(26, 4);
    EXPECT_TRUE(live().empty());
    doc.UndoSteps(true, true, nullptr);
    EXPECT_EQ(live(), (std::vector<std::pair<int, int>> { { 1, 18 } }));
    EXPECT_EQ(doc.GetUndoText(), "Guides");
    EXPECT_EQ(background->GetPosition().x, 0) << "a guide drag moves no layer";
}

} // namespace
} // namespace engine

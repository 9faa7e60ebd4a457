// Every layer operation undoes to the document's earlier bytes and redoes to its later ones:
// layers, their images, masks, positions and flags, and which layer floats or is active.
#include "engine/document/CImageDoc.h"
#include "tests/engine/document/layer_test_util.h"

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <sstream>

namespace engine {
namespace {

// Runs layer operations on a 30 by 20 document with two layers and compares text snapshots of it
// before, after, undone and redone. SetUp builds the document and keeps raw pointers to its
// layers, which are good only until the contents are deleted. The table tests therefore tear down,
// empty the document and set up again for each case, in that order. The other tests look at single
// pixels, undo records and fields. The global engine settings decide how the new document is made,
// so they are written before it is created.
class LayerUndoTest : public testing::Test {
public:
    void SetUp() override
    {
        saved_ = GetEngineSettings();
        GetEngineSettings().undoMode = 0;
        GetEngineSettings().newDocumentSource = 2;
        GetEngineSettings().backgroundColor = platform::RGB(200, 210, 220);
        GetEngineSettings().newCanvasWidth = 30;
        GetEngineSettings().newCanvasHeight = 20;
        ASSERT_TRUE(doc.OnNewDocument());
        background = doc.layers.layers.front();
        // Alpha is 100 + 10x + y, so over 8 by 6 pixels it runs from 100 to 175 without wrapping,
        // and neighbouring pixels differ.
        top = CreateLayer(layertest::Patterned(8, 6, true, true), "Top", 100, 0, &doc);
        top->SetPosition(3, 2);
        doc.AddLayer(top, -1);
    }
    // The table tests also call this by hand before a second SetUp; otherwise SetUp would take the
    // test's own values for the saved ones.
    void TearDown() override
    {
        GetEngineSettings().undoMode = saved_.undoMode;
        GetEngineSettings().newDocumentSource = saved_.newDocumentSource;
        GetEngineSettings().backgroundColor = saved_.backgroundColor;
    }
    // Lifts a 6 by 5 layer over the given image at 60 percent opacity. At x = 26 on a base 30
    // wide, columns 26 to 29 lie on the base and two hang over the edge, so clipping is exercised
    // too. The layer is the document's to keep.
    CSprite* floatOver(CDibImage* base)
    {
        CSprite* f = CreateLayer(layertest::Patterned(6, 5, true, true), "Floating Layer", 60, 0, &doc);
        f->SetPosition(26, 4); // partly off the base
        f->MakeFloating(base);
        return f;
    }
    EngineSettings saved_;
    CImageDoc doc;
    CSprite* background = nullptr;
    CSprite* top = nullptr;
};

TEST_F(LayerUndoTest, EachOperationUndoesAndRedoesToTheSameBytes)
{
    struct Case {
        const char* name;
        std::function<void(LayerUndoTest&)> prepare;
        std::function<void(LayerUndoTest&)> operate;
        int steps; // undo steps the operation records
        const char* undoText;
    };
    auto none = [](LayerUndoTest&) {};
    auto floating = [](LayerUndoTest& t) { t.floatOver(t.background->GetImage()); };
    // The failed assertion would leave only this lambda, not the test that calls it.
    auto withMask = [](LayerUndoTest& t) {
        CChannel* mask = t.top->NewMask(1);
        mask->CombineRect(kChannelAdd, 2, 1, 4, 3);
        ASSERT_EQ(t.top->AddMask(mask), mask);
    };
    // The step count is how many times UndoSteps must run to get back to the prepared state:
    // floating and dropping take two steps, the others one. The text is that of the newest step,
    // the first to be undone.
    const Case cases[] = {
        { "move", withMask, [](LayerUndoTest& t) { t.top->MoveBy(4, -3, true); }, 1, "Layer Move" },
        { "float", none, [](LayerUndoTest& t) { t.floatOver(t.background->GetImage()); }, 2,
            "Store Floating Layer Background" },
        { "glue", floating, [](LayerUndoTest& t) { t.doc.floatingLayer->Glue(); }, 1, "Glue" },
        { "drop", floating, [](LayerUndoTest& t) { t.doc.floatingLayer->DropFloating(); }, 2, "Delete Layer" },
        { "anchor", floating, [](LayerUndoTest& t) { t.doc.floatingLayer->FloatingToLayer(); }, 1, "Anchor" },
        { "add mask", none,
            [](LayerUndoTest& t) {
                // Snapshot prints the alpha bytes as well, so if adding the mask gives the
                // background an alpha plane, the single step has to take that away again.
                CChannel* mask = t.background->NewMask(0);
                t.background->AddMask(mask);
            },
            1, "Add Layer Mask" },
        { "apply mask", withMask, [](LayerUndoTest& t) { t.top->RemoveMask(0); }, 1, "Layer Apply Mask" },
        { "discard mask", withMask, [](LayerUndoTest& t) { t.top->RemoveMask(1); }, 1, "Layer Apply Mask" },
        { "resize", none, [](LayerUndoTest& t) { t.top->ResizeImage(12, 3, -2, 5); }, 1, "Layer Resize" },
        { "scale", none, [](LayerUndoTest& t) { ASSERT_TRUE(t.top->ScaleBy(1.5, 0.5)); }, 1, "Layer Resize" },
        { "fit", none, [](LayerUndoTest& t) { t.top->FitToCanvas(30, 20, 3, 2, 0, false); }, 1, "Layer Resize" },
        { "paste floating", none,
            [](LayerUndoTest& t) {
                // With a target image the pasted picture floats over it; the next case passes
                // none. Placement 3 uses the position given, here (24, 1), which keeps the 5 by 5
                // picture inside the 30 by 20 canvas.
                InsertImageLayer(&t.doc, t.background->GetImage(), 3, layertest::Patterned(5, 5, false), 24, 1, true);
            },
            1, "Paste" },
        { "paste layer", none,
            [](LayerUndoTest& t) {
                InsertImageLayer(&t.doc, nullptr, 1, layertest::Patterned(5, 5, false), 0, 0, true);
            },
            1, "Paste" },
        { "delete", none, [](LayerUndoTest& t) { t.doc.DeleteLayer(t.top); }, 1, "Delete Layer" },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Each case starts from a document of its own.
        TearDown();
        // The document is a member and lives through all cases, so it must be emptied by hand.
        // From here until SetUp returns, `background` and `top` point at layers that are gone.
        doc.DeleteContents();
        SetUp();
        c.prepare(*this);
        // Taken after the preparation, whose own steps stay in the history and are not undone. The
        // text holds the addresses of layers and channels, so undo must bring back the same
        // objects, not equal copies.
        const std::string before = layertest::Snapshot(doc);
        c.operate(*this);
        const std::string after = layertest::Snapshot(doc);
        // An operation that did nothing would pass every comparison below.
        ASSERT_NE(before, after);
        EXPECT_EQ(doc.GetUndoText(), c.undoText);
        for (int i = 0; i < c.steps; ++i)
            doc.UndoSteps(true, true, nullptr);
        EXPECT_EQ(layertest::Snapshot(doc), before);
        for (int i = 0; i < c.steps; ++i)
            doc.Redo();
        EXPECT_EQ(layertest::Snapshot(doc), after);
        // A second undo shows that redo left the step in a state that can be undone again.
        for (int i = 0; i < c.steps; ++i)
            doc.UndoSteps(true, true, nullptr);
        EXPECT_EQ(layertest::Snapshot(doc), before);
    }
}

TEST_F(LayerUndoTest, GlueStoresOnlyTheAreaUnderTheLayer)
{
    CSprite* f = floatOver(background->GetImage());
    f->Glue();
    // The glue group: restore background, the region under the layer, delete layer.
    const auto& records = doc.undoRecords();
    ASSERT_GE(records.size(), 5u);
    // Counted from the end: the floating restore is fourth, the region third and the layer
    // deletion second. The newest record is not looked at.
    const UndoRecord& region = *records[records.size() - 3];
    EXPECT_EQ(region.kind, kUndoKindRegion);
    EXPECT_EQ(region.description, "Glue");
    EXPECT_EQ(records[records.size() - 4]->kind, kUndoKindRestoreFloating);
    EXPECT_EQ(records[records.size() - 2]->kind, kUndoKindDeleteLayer);
    CDibImage* base = background->GetImage();
    const long backgroundColour = long(platform::RGB(200, 210, 220));
    // Canvas (27, 5) is the layer's pixel (1, 1), with alpha 111 and 60 percent opacity, so the
    // glued colour is a mix. Column 25 below is the first one left of the layer.
    EXPECT_NE(base->GetPixelValue(27, 5), backgroundColour);
    // A pixel beside the layer, changed behind the history's back, is not part of the step.
    base->SetPixel(25, 5, platform::RGB(1, 2, 3));
    doc.UndoSteps(true, true, nullptr);
    EXPECT_EQ(base->GetPixelValue(27, 5), backgroundColour);
    // Had the step stored the whole base, undo would have overwritten this pixel with the
    // background colour.
    EXPECT_EQ(base->GetPixelValue(25, 5), long(platform::RGB(1, 2, 3)));
    EXPECT_EQ(doc.floatingLayer, f);
}

TEST_F(LayerUndoTest, MaskTogglesAndRemovalModes)
{
    CChannel* mask = top->NewMask(0);
    mask->CombineRect(kChannelSubtract, 0, 0, 4, 6); // hides the left half
    ASSERT_EQ(top->AddMask(mask), mask);
    top->ToggleMaskEnabled();
    EXPECT_EQ(top->maskEnabled, 0);
    top->ToggleMaskFlag();
    EXPECT_EQ(top->maskFlag, 1);
    // 0x100 has an empty low byte and must read back as 0.
    top->SetMaskEditing(0x100);
    EXPECT_EQ(top->maskEditing, 0);
    // The mask hides (1, 1), where alpha is 111, and shows (6, 1), where it is 161. Applying must
    // turn the first into 0 and keep the second.
    const std::uint8_t leftAlpha = top->GetImage()->GetAlpha(1, 1), rightAlpha = top->GetImage()->GetAlpha(6, 1);
    // Discarding leaves the pixels; applying multiplies the alpha by the mask.
    top->RemoveMask(1);
    EXPECT_EQ(top->mask, nullptr);
    EXPECT_EQ(top->GetImage()->GetAlpha(1, 1), leftAlpha);
    doc.UndoSteps(true, true, nullptr);
    // The very same channel comes back, so a discarded mask has to stay alive while the history
    // can return it.
    ASSERT_EQ(top->mask, mask);
    EXPECT_EQ(top->maskFlag, 1);
    top->RemoveMask(0);
    EXPECT_EQ(top->GetImage()->GetAlpha(1, 1), 0);
    EXPECT_EQ(top->GetImage()->GetAlpha(6, 1), rightAlpha);
    // Without a mask nothing happens.
    top->ToggleMaskEnabled();
    top->RemoveMask(0);
    EXPECT_EQ(top->maskEnabled, 0);
    EXPECT_EQ(doc.GetUndoText(), "Layer Apply Mask");
}

TEST_F(LayerUndoTest, AlphaAndMaskBecomeTheSelection)
{
    top->SelectOpaquePixels();
    // Read through this one pointer to the end, so the operations and the undo must refill the
    // same channel.
    CChannel* selection = doc.selection;
    // Canvas positions are written as layer position plus layer pixel: (5, 3) is pixel (2, 1),
    // with alpha 121.
    EXPECT_EQ(selection->Value(3 + 2, 2 + 1), top->GetImage()->GetAlpha(2, 1));
    EXPECT_EQ(selection->Value(2, 2), 0); // beside the layer
    EXPECT_EQ(doc.GetUndoText(), "Layer Alpha to Select");
    CChannel* mask = top->NewMask(1);
    mask->CombineRect(kChannelAdd, 1, 1, 2, 2);
    ASSERT_EQ(top->AddMask(mask), mask);
    top->MaskToSelection();
    EXPECT_EQ(selection->Value(3 + 1, 2 + 1), 255);
    // Alpha had put 131 here. The 0 shows that the mask replaces the selection instead of adding
    // to it, and the undo below brings 131 back.
    EXPECT_EQ(selection->Value(3 + 3, 2 + 1), 0);
    EXPECT_EQ(doc.GetUndoText(), "Layer Mask to Selection");
    doc.UndoSteps(true, true, nullptr);
    EXPECT_EQ(selection->Value(3 + 3, 2 + 1), top->GetImage()->GetAlpha(3, 1));
}

TEST_F(LayerUndoTest, ScalingAndResizingPlaceTheLayer)
{
    struct Case {
        const char* name;
        std::function<bool(CSprite*)> operate;
        RECT expect;
    };
    // The layer starts as (3, 2, 11, 8). ScaleBy scales the position along with the size: 2.0 and
    // 0.5 give 16 by 3 at (6, 1). With 1.25, 7.5 rows become 8 and a top of 2.5 becomes 3, so
    // halves go up. A width of 0.08 would round to nothing, and the layer stays as it was. Around
    // the centre (7, 5), a size of 4 by 10 starts at (5, 0).
    const Case cases[] = {
        { "scale", [](CSprite* l) { return l->ScaleBy(2.0, 0.5); }, { 6, 1, 22, 4 } },
        { "scale rounds", [](CSprite* l) { return l->ScaleBy(1.25, 1.25); }, { 4, 3, 14, 11 } },
        { "zero factor", [](CSprite* l) { return l->ScaleBy(0.0, 1.0); }, { 3, 2, 11, 8 } },
        { "too small", [](CSprite* l) { return l->ScaleBy(0.01, 1.0); }, { 3, 2, 11, 8 } },
        { "around centre",
            [](CSprite* l) {
                l->ResizeAround(4, 10, true);
                return true;
            },
            { 5, 0, 9, 10 } },
        { "around scaled",
            [](CSprite* l) {
                l->ResizeAround(16, 3, false);
                return true;
            },
            { 6, 1, 22, 4 } },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TearDown();
        doc.DeleteContents();
        SetUp();
        // SetUp has just made a new `top`, so it is read here and not kept from an earlier round.
        // The result is ignored; the rectangle tells whether the layer changed.
        c.operate(top);
        RECT r = top->GetRect();
        EXPECT_EQ(r.left, c.expect.left);
        EXPECT_EQ(r.top, c.expect.top);
        EXPECT_EQ(r.right, c.expect.right);
        EXPECT_EQ(r.bottom, c.expect.bottom);
    }
    EXPECT_FALSE(top->ScaleBy(0.0, 1.0));
}

TEST_F(LayerUndoTest, ActivateBaseMakesTheLayerUnderTheFloatingOneActive)
{
    CSprite* f = floatOver(background->GetImage());
    // MakeFloating already made the floating layer the active one.
    EXPECT_EQ(doc.activeLayer, f);
    f->ActivateBase();
    EXPECT_EQ(doc.activeLayer, background);
}

TEST_F(LayerUndoTest, TheChangeNotifierResortsALayer)
{
    // A layer whose priority rises goes below the others once it tells its list.
    ASSERT_EQ(doc.layers.IndexOf(top), 0);
    // With the starting order pinned down, the swap checked below can only come from the two lines
    // in between.
    ASSERT_EQ(doc.layers.IndexOf(background), 1);
    top->priority = 60;
    top->notifier->Notify(top, LayerChangeNotifier::kResort, nullptr, nullptr);
    EXPECT_EQ(doc.layers.IndexOf(top), 1);
    EXPECT_EQ(doc.layers.IndexOf(background), 0);
}

} // namespace
} // namespace engine

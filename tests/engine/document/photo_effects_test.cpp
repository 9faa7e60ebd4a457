// The drop shadow and the rounded corners on a small document: the shadow's shape, place and
// layer order, one undo for each effect, and undo groups closed on every way out.
#include "engine/document/CImageDoc.h"
#include "engine/res/resource.h"
#include "tests/engine/document/layer_test_util.h"
#include "tests/engine/document/canvas_fixture.h"

#include <gtest/gtest.h>

#include <functional>
#include <new>

namespace engine {
namespace {

constexpr COLORREF kRed = platform::RGB(255, 0, 0);

class PhotoEffectsTest : public layertest::CanvasFixture {
public:
    void SetUp() override
    {
        CanvasFixture::SetUp();
        fresh();
    }
    // A 30 x 20 white canvas under an active layer that is opaque only over the 10 x 6
    // rectangle at (5, 4).
    void fresh()
    {
        background = newCanvas(30, 20, platform::RGB(255, 255, 255));
        ASSERT_TRUE(background);
        CDibImage* image = layertest::Patterned(30, 20, true);
        for (int y = 0; y < 20; ++y)
            for (int x = 0; x < 30; ++x)
                image->SetAlpha(x, y, x >= 5 && x < 15 && y >= 4 && y < 10 ? 255 : 0);
        caster = CreateLayer(image, "Caster", 100, 0, &doc);
        doc.AddLayer(caster, -1);
        doc.ClearHistory();
    }
    CSprite* shadowLayer() const
    {
        for (CSprite* each : doc.layers.layers)
            if (each->name == "Drop Shadow")
                return each;
        return nullptr;
    }
    // The shadow's alpha at a canvas point (0 outside its image).
    int shadowAlpha(int x, int y) const
    {
        const CDibImage* image = shadowLayer()->GetImage();
        const int lx = x - image->offsetX, ly = y - image->offsetY;
        if (lx < 0 || ly < 0 || lx >= image->width || ly >= image->height)
            return 0;
        return image->GetAlpha(lx, ly);
    }
    CSprite* background = nullptr;
    CSprite* caster = nullptr;
};

TEST_F(PhotoEffectsTest, HardShadowIsTheShapeMovedByTheOffset)
{
    struct Case {
        const char* name;
        bool fromSelection; // the selected box casts the shadow instead of the opaque pixels
    };
    for (const Case& c : { Case { "opaque pixels", false }, Case { "selection", true } }) {
        SCOPED_TRACE(c.name);
        fresh();
        if (c.fromSelection)
            doc.selection->CombineRect(kChannelAdd, 7, 5, 4, 3);
        const std::string selectionBefore = layertest::Snapshot(doc).substr(layertest::Snapshot(doc).find("selection"));
        doc.DropShadow(3, 2, 0.5, 70, kRed, true, 0, 0);
        CSprite* shadow = shadowLayer();
        ASSERT_TRUE(shadow);
        EXPECT_EQ(shadow->opacity, 70);
        EXPECT_EQ(doc.canvasWidth, 30);
        EXPECT_EQ(doc.activeLayer, caster);
        const int x1 = c.fromSelection ? 7 : 5, y1 = c.fromSelection ? 5 : 4;
        const int x2 = c.fromSelection ? 11 : 15, y2 = c.fromSelection ? 8 : 10;
        for (int y = 0; y < 20; ++y)
            for (int x = 0; x < 30; ++x) {
                const bool cast = x - 3 >= x1 && x - 3 < x2 && y - 2 >= y1 && y - 2 < y2;
                const bool cutAway = c.fromSelection && x >= x1 && x < x2 && y >= y1 && y < y2;
                ASSERT_EQ(shadowAlpha(x, y), cast && !cutAway ? 255 : 0) << x << "," << y;
            }
        COLORREF colour = 0;
        shadow->GetImage()->GetPixel(x2 + 2 - shadow->GetPosition().x, y2 + 1 - shadow->GetPosition().y, &colour);
        EXPECT_EQ(colour, kRed);
        // Without a selection the caster lies right above its shadow; with one the shadow lies
        // above with the selected shape cut out, and the selection is as it was.
        EXPECT_EQ(doc.layers.IndexOf(shadow), c.fromSelection ? 0 : 1);
        const std::string after = layertest::Snapshot(doc);
        EXPECT_EQ(after.substr(after.find("selection")), selectionBefore);
        EXPECT_EQ(GetEngineSettings().backgroundColor, platform::RGB(255, 255, 255));
    }
}

TEST_F(PhotoEffectsTest, BlurredShadowFadesAndTheCanvasMakesRoomOnTheNegativeSide)
{
    doc.DropShadow(-9, 1, 3.0, 100, kRed, true, 0, 0);
    // The shadow of the box at (5, 4) starts 3 pixels out at (2, 1) and moves 9 left: the
    // content moves right by 7 and the shadow starts at the canvas edge.
    EXPECT_EQ(doc.canvasWidth, 37);
    EXPECT_EQ(doc.canvasHeight, 20);
    EXPECT_EQ(caster->GetImage()->GetAlpha(12, 4), 255);
    EXPECT_EQ(caster->GetImage()->GetAlpha(11, 4), 0);
    EXPECT_EQ(shadowLayer()->GetPosition().x, 0);
    // Box now at x 12..21, shadow shape at x 3..12, y 5..10: solid in the middle, fading
    // outward, nothing at the blur's reach.
    EXPECT_GT(shadowAlpha(7, 8), 240);
    EXPECT_GT(shadowAlpha(2, 8), 0);
    EXPECT_LT(shadowAlpha(2, 8), shadowAlpha(4, 8));
    EXPECT_LT(shadowAlpha(1, 8), 60);
    // Limits set the canvas whatever the shadow needs.
    fresh();
    doc.DropShadow(8, 8, 2.0, 100, kRed, true, 25, 40);
    EXPECT_EQ(doc.canvasWidth, 25);
    EXPECT_EQ(doc.canvasHeight, 40);
}

TEST_F(PhotoEffectsTest, OneUndoRemovesEachEffectWhole)
{
    enginetest::UseUnlimitedUndo(); // the test looks at or takes back its undo steps
    using Effect = std::function<void(CImageDoc&)>;
    const Effect effects[] = {
        [](CImageDoc& d) { d.DropShadow(-9, -9, 3.0, 80, kRed, true, 0, 0); },
        [](CImageDoc& d) { d.RoundCorner(6.7); },
    };
    for (const Effect& effect : effects) {
        fresh();
        doc.SetActiveLayer(background);
        const std::string before = layertest::Snapshot(doc);
        effect(doc);
        ASSERT_NE(layertest::Snapshot(doc), before);
        doc.UndoSteps(true, true, nullptr);
        EXPECT_TRUE(layertest::Snapshot(doc) == before);
    }
    // The rounded corners of the 30 x 20 background: transparent outside circles of radius 6.
    doc.Redo();
    const CDibImage* image = background->GetImage();
    EXPECT_EQ(image->GetAlpha(0, 0), 0);
    EXPECT_EQ(image->GetAlpha(29, 19), 0);
    EXPECT_EQ(image->GetAlpha(6, 6), 255);
    EXPECT_EQ(image->GetAlpha(6, 0), 255);
    EXPECT_EQ(image->GetAlpha(15, 10), 255);
    EXPECT_TRUE(doc.selection->IsEmpty());
}

TEST_F(PhotoEffectsTest, EveryWayOutClosesTheUndoGroup)
{
    // A shadow, or a canvas grown for it, larger than a layer may be is refused before any of it
    // is made.
    using Effect = std::function<bool(CImageDoc&)>;
    struct Case {
        const char* name;
        Effect effect;
        bool made;
    };
    const Case cases[] = {
        { "shadow smaller than nothing", [](CImageDoc& d) { return d.DropShadow(0, 0, -50.0, 80, kRed, true, 0, 0); },
            true },
        { "canvas too large for a layer",
            [](CImageDoc& d) { return d.DropShadow(0, 0, 2.0, 80, kRed, true, 1 << 20, 1 << 20); }, false },
        { "shadow too large for a layer",
            [](CImageDoc& d) { return d.DropShadow(0, 0, 1e6, 80, kRed, false, 0, 0); }, false },
        { "shadow beyond any size", [](CImageDoc& d) { return d.DropShadow(0, 0, 1e12, 80, kRed, true, 0, 0); },
            false },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        fresh();
        doc.selection->CombineRect(kChannelAdd, 1, 1, 3, 3); // stashed, and back afterwards
        const std::size_t channels = doc.savedChannels.size();
        const std::size_t layers = doc.layers.layers.size();
        EXPECT_EQ(c.effect(doc), c.made);
        if (!c.made)
            EXPECT_EQ(doc.layers.layers.size(), layers);
        int depth = 0;
        for (const auto& record : doc.undoRecords())
            depth += record->kind == kUndoGroupOpen ? 1 : record->kind == kUndoGroupClose ? -1 : 0;
        EXPECT_EQ(depth, 0);
        EXPECT_EQ(doc.savedChannels.size(), channels);
        EXPECT_EQ(doc.selection->Value(2, 2), 255);
        EXPECT_EQ(doc.selection->Value(5, 5), 0);
    }
}

TEST_F(PhotoEffectsTest, CommandsNeedALayerAndPixelCommandsItsPixels)
{
    struct Case {
        int viewMode;
        bool layer, channelTarget, maskEditing;
        bool layerCommand, pixelCommand;
    };
    const Case cases[] = {
        { kViewEdit, true, false, false, true, true },
        { kViewEdit, false, false, false, false, false },
        { kViewEdit, true, true, false, true, false },
        { kViewEdit, true, false, true, true, false },
        { kViewImageMap, true, false, false, false, false },
        { kViewOptimize, false, false, false, false, true },
        { kViewCanvas, true, true, true, true, true },
    };
    CChannel* saved = NewChannel(30, 20, "Saved", 50, nullptr, &doc);
    doc.savedChannels.push_back(saved);
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "mode " << c.viewMode << " layer " << c.layer << " channel "
                                        << c.channelTarget << " mask " << c.maskEditing);
        doc.viewMode = c.viewMode;
        doc.SetActiveLayer(c.layer ? caster : nullptr);
        doc.activeChannel = c.channelTarget ? saved : nullptr;
        caster->maskEditing = c.maskEditing ? 1 : 0;
        EXPECT_EQ(doc.UpdateEditCommand(), c.layerCommand);
        EXPECT_EQ(doc.OnUpdatePixelCommand(), c.pixelCommand);
    }
}

} // namespace
} // namespace engine

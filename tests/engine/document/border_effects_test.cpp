// The border effects on a document: the layers they stack and the canvas they leave, one Undo
// taking each away whole, their undo groups closed however they end, and the refusals of the
// 3D border and the layer-style commands.
#include "engine/core/DibImage.h"
#include "engine/core/Utilities.h"
#include "engine/document/CImageDoc.h"
#include "engine/pixel/channel.h"
#include "engine/pixel/patterns.h"
#include "engine/pixel/regions.h"
#include "engine/res/resource.h"
#include "tests/engine/document/layer_test_util.h"
#include "tests/engine/engine_fixture.h"

#include <gtest/gtest.h>

#include <functional>
#include <new>
#include <string>
#include <vector>

namespace engine {
namespace {

class BorderEffectsTest : public enginetest::EngineFixture {
protected:
    static constexpr int kW = 40, kH = 30;

    void SetUp() override
    {
        EngineFixture::SetUp();
        saved_ = GetEngineSettings();
        LoadPatterns();
        build();
    }
    void build()
    {
        doc.DeleteContents();
        EngineSettings& s = GetEngineSettings();
        s.undoMode = 0; // unlimited, so the steps are there to look at and undo
        s.newDocumentSource = 2;
        s.backgroundColor = platform::RGB(30, 60, 90);
        s.newCanvasWidth = kW, s.newCanvasHeight = kH;
        ASSERT_TRUE(doc.OnNewDocument());
        doc.ClearHistory();
    }
    void TearDown() override
    {
        TempBufFailAllocation(-1);
        doc.DeleteContents();
        GetEngineSettings() = saved_;
        EngineFixture::TearDown();
    }

    std::vector<std::string> names() const
    {
        std::vector<std::string> out;
        for (const CSprite* layer : doc.layers.layers)
            out.push_back(layer->name + (layer->GetImage() && !ImageVisible(*layer->GetImage()) ? " (hidden)" : ""));
        return out;
    }

    struct Effect {
        const char* name;
        std::function<bool(CImageDoc&)> run;
        int width, height; // the canvas after it
        std::vector<std::string> layers; // top first
        int undoSteps;
    };
    static std::vector<Effect> effects()
    {
        return {
            { "fuzzy",
                [](CImageDoc& d) {
                    d.OnFuzzyBorder(4, 2.0f, 0xFF);
                    return true;
                },
                kW, kH, { "Fuzzy Border", "Background" }, 1 },
            { "glow", [](CImageDoc& d) { return d.GlowLayer(6, 0xFF00); }, kW + 2, kH + 2,
                { "New", "Glow Layer", "Background" }, 1 },
            { "neon", [](CImageDoc& d) { return d.NeonLayer(3, 0xFF0000); }, kW + 6, kH + 6,
                { "New (hidden)", "Neon Layer", "Background" }, 1 },
            { "3d", [](CImageDoc& d) { return d.Border3D(4, 0); }, kW + 10, kH + 10,
                { "Background (hidden)", "New Copy", "3D Border", "Background" }, 4 },
        };
    }

    CImageDoc doc;
    EngineSettings saved_;
};

TEST_F(BorderEffectsTest, EachEffectStacksItsLayersAndOneUndoTakesItAway)
{
    for (const Effect& effect : effects()) {
        SCOPED_TRACE(effect.name);
        build();
        const std::string before = layertest::Snapshot(doc);
        const COLORREF foreground = GetEngineSettings().foregroundColor,
                       background = GetEngineSettings().backgroundColor;
        ASSERT_TRUE(effect.run(doc));
        EXPECT_EQ(doc.canvasWidth, effect.width);
        EXPECT_EQ(doc.canvasHeight, effect.height);
        EXPECT_EQ(names(), effect.layers);
        EXPECT_EQ(GetEngineSettings().foregroundColor, foreground);
        EXPECT_EQ(GetEngineSettings().backgroundColor, background);
        EXPECT_TRUE(doc.savedChannels.empty());
        EXPECT_EQ(layertest::OpenUndoGroups(doc), 0);
        // The 3D border enlarges the canvas and adds its frame before it opens its group, so
        // that a missing pattern leaves them as their own steps.
        int steps = 0;
        while (!doc.undoRecords().empty() && steps < 10) {
            doc.UndoSteps(true, true, nullptr);
            ++steps;
        }
        EXPECT_EQ(steps, effect.undoSteps);
        EXPECT_TRUE(layertest::Snapshot(doc) == before); // the whole text is too long to show
    }
}

TEST_F(BorderEffectsTest, AFailureOnTheWayStillClosesTheUndoGroup)
{
    int failures = 0;
    for (const Effect& effect : effects()) {
        SCOPED_TRACE(effect.name);
        // Fail the first buffer, then the second, and so on, until the effect gets through.
        for (int k = 0; k < 200; ++k) {
            build();
            TempBufFailAllocation(k);
            bool threw = false;
            try {
                effect.run(doc);
            } catch (const std::bad_alloc&) {
                threw = true;
            }
            TempBufFailAllocation(-1);
            EXPECT_EQ(layertest::OpenUndoGroups(doc), 0) << "buffer " << k;
            if (!threw)
                break;
            ++failures;
        }
    }
    EXPECT_GT(failures, 5); // failures were met on the way
}

TEST_F(BorderEffectsTest, A3DBorderWithoutItsPatternFailsWithTheCanvasEnlarged)
{
    EXPECT_FALSE(doc.Border3D(5, static_cast<int>(ThePatternList()->size())));
    EXPECT_EQ(doc.canvasWidth, kW + 12);
    EXPECT_EQ(doc.canvasHeight, kH + 12);
    EXPECT_EQ(names(), (std::vector<std::string> { "New", "Background" }));
    EXPECT_EQ(layertest::OpenUndoGroups(doc), 0);
}

TEST_F(BorderEffectsTest, StyleCommandsNeedAlphaOrASelectionAndAPattern)
{
    // An opaque layer with nothing selected is refused with the message.
    EXPECT_FALSE(doc.StyleLayerPossible());
    ASSERT_EQ(messages_.size(), 1u);
    EXPECT_EQ(messages_.back(), LoadResCString(res::IDS_STYLE_NEEDS_ALPHA));
    doc.selection->CombineRect(kChannelAdd, 10, 8, 12, 10);
    EXPECT_TRUE(doc.StyleLayerPossible());

    // The glow of the selected shape goes below the layer and keeps the selection.
    CSprite* reference = doc.activeLayer;
    doc.OnGlow(6, 0xFF);
    EXPECT_EQ(names(), (std::vector<std::string> { "Background", "Glow Layer" }));
    EXPECT_EQ(doc.activeLayer->name, "Glow Layer");
    EXPECT_EQ(reference->lockTransparency, 1);
    EXPECT_EQ(doc.selection->Value(10, 8), 255);
    EXPECT_EQ(doc.selection->Value(9, 8), 0);
    EXPECT_TRUE(doc.savedChannels.empty());
    // The glow spreads out from the shape, fading.
    const CDibImage& glow = *doc.activeLayer->GetImage();
    EXPECT_GT(glow.GetAlpha(15, 12), glow.GetAlpha(7, 12));
    EXPECT_GT(glow.GetAlpha(7, 12), 0);

    CurrentPatternIndex() = static_cast<int>(ThePatternList()->size());
    doc.DecorativeBorder(4);
    EXPECT_EQ(messages_.back(), LoadResCString(res::IDS_NO_PATTERN));
    EXPECT_EQ(layertest::OpenUndoGroups(doc), 0);
}

} // namespace
} // namespace engine

// The guards in front of pixel commands on a text layer: when they ask, what they convert, the
// converted layer's pixels and undo, and the commands that go through them.
#include "engine/document/CImageDoc.h"
#include "engine/res/resource.h"
#include "tests/engine/document/canvas_fixture.h"
#include "tests/engine/document/layer_test_util.h"

#include <gtest/gtest.h>

namespace engine {
namespace {

// Puts a 6 x 4 text layer on a 20 x 12 canvas and calls the document's guard methods, then
// commands that go through them. A guard asks this question through the message box handler, which
// the fixture scripts with a fixed reply and which collects the texts. After No a snapshot of the
// document must be unchanged; after Yes the layer must be a canvas-sized image, checked pixel by
// pixel. The setup leaves the text layer active and the history empty, so undo counts start from
// zero.
constexpr const char* kQuestion
    = "The text layer will be changed by using this function and no longer be editable.  Do you still want to "
      "continue?";

class TextLayerGuardTest : public layertest::CanvasFixture {
public:
    void SetUp() override
    {
        CanvasFixture::SetUp();
        background = newCanvas(20, 12, platform::RGB(255, 255, 255));
        ASSERT_TRUE(background);
        text = addTextLayer("Words", 3, 2);
        // Steps recorded while the canvas and the layer were built must not count in the tests
        // that look at undo.
        doc.ClearHistory();
        answer(platform::IDYES);
    }
    // A text layer whose rendered 6 x 4 picture sits at (x, y); it becomes active.
    CSprite* addTextLayer(const char* name, int x, int y)
    {
        // There is no layer image: a text layer's picture lives in textImage until it is
        // converted.
        CSprite* layer = CreateLayer(nullptr, name, 100, 0, &doc);
        layer->kind = kLayerText;
        layer->text = name;
        // The pattern gives each pixel a colour and an alpha made from its own position, which
        // lets expectConverted notice a shift of a single pixel.
        layer->textImage = layertest::Patterned(6, 4, true, true);
        layer->SetPosition(x, y);
        doc.AddLayer(layer, -1);
        return layer;
    }
    void answer(int reply)
    {
        // Replaces the earlier reply. The collected texts stay, so tests that count questions
        // clear messages_ themselves where it matters.
        platform::SetMessageBoxHandler([this, reply](const std::string& t, const std::string&, unsigned) {
            messages_.push_back(t);
            return reply;
        });
    }
    // The converted layer holds the rendered text at its place on a canvas-sized image,
    // transparent elsewhere.
    void expectConverted(const CSprite* layer, int x, int y)
    {
        // A fatal check in here leaves this helper but not the test that called it.
        ASSERT_EQ(layer->kind, kLayerImage);
        ASSERT_EQ(layer->textImage, nullptr);
        const CDibImage* image = layer->GetImage();
        ASSERT_TRUE(image && image->alpha);
        EXPECT_EQ(image->width, 20);
        EXPECT_EQ(image->height, 12);
        EXPECT_EQ(image->offsetX, 0);
        EXPECT_EQ(image->offsetY, 0);
        for (int py = 0; py < 12; ++py)
            for (int px = 0; px < 20; ++px) {
                // For a layer at (3, 2) this covers columns 3 to 8 and rows 2 to 5.
                const bool inside = px >= x && px < x + 6 && py >= y && py < y + 4;
                COLORREF c = 0;
                image->GetPixel(px, py, &c);
                SCOPED_TRACE(testing::Message() << px << ',' << py);
                if (inside) {
                    EXPECT_EQ(c, platform::RGB(px - x, py - y, 7));
                    // Canvas pixel (5, 3) under a layer at (3, 2) is picture pixel (2, 1): colour
                    // (2, 1, 7) and alpha 100 + 20 + 1 = 121.
                    EXPECT_EQ(image->GetAlpha(px, py), 100 + (px - x) * 10 + (py - y));
                } else
                    EXPECT_EQ(image->GetAlpha(px, py), 0);
            }
    }

    CSprite* background = nullptr;
    CSprite* text = nullptr;
};

TEST_F(TextLayerGuardTest, GuardsPassWithoutAQuestionWhenNoTextLayerIsTheTarget)
{
    std::unique_ptr<CChannel> channel(NewMaskChannel(&doc, 20, 12, "c", 100, nullptr));
    // Three ways for the text layer not to be the target: another layer is active, a channel is
    // active, or the layer's mask is being edited.
    const std::function<void()> targets[] = {
        [&] { doc.SetActiveLayer(background); },
        [&] { doc.activeChannel = channel.get(); },
        [&] {
            // This target has to stay last, because the reset at the end of the loop does not take
            // the mask away again.
            text->mask = NewMaskChannel(&doc, 6, 4, "m", 100, nullptr);
            text->maskEditing = 1;
        },
    };
    int row = 0;
    for (const auto& target : targets) {
        SCOPED_TRACE(row++);
        target();
        // Taken after the target is set up, since that step changes the document itself.
        const std::string before = layertest::Snapshot(doc);
        EXPECT_TRUE(doc.EnsureRasterLayer(true));
        EXPECT_TRUE(doc.RasterizeTextLayerFirst(true));
        EXPECT_TRUE(doc.NewLayerOverTextLayer(true));
        EXPECT_FALSE(doc.OnUpdateImageLayer());
        EXPECT_EQ(layertest::Snapshot(doc), before);
        EXPECT_TRUE(messages_.empty());
        // The document holds a plain pointer to a channel owned by this test, so it is cleared
        // before the next round and before the channel is destroyed.
        doc.activeChannel = nullptr;
        doc.SetActiveLayer(text);
    }
    // The test made the mask and deletes it. The pointer is cleared as well, so the layer is not
    // left with a freed mask.
    delete text->mask;
    text->mask = nullptr;
    text->maskEditing = 0;
}

TEST_F(TextLayerGuardTest, NoLeavesTheTextLayerAndYesConvertsItWithOneUndoStep)
{
    enginetest::UseUnlimitedUndo(); // the test looks at or takes back its undo steps
    const std::string before = layertest::Snapshot(doc);
    EXPECT_TRUE(doc.OnUpdateImageLayer());
    answer(platform::IDNO);
    EXPECT_FALSE(doc.EnsureRasterLayer(true));
    EXPECT_FALSE(doc.RasterizeTextLayerFirst(true));
    EXPECT_EQ(layertest::Snapshot(doc), before);
    EXPECT_FALSE(doc.CanUndo());
    // Two guards were refused, and each asked once.
    ASSERT_EQ(messages_.size(), 2u);
    EXPECT_EQ(messages_[0], kQuestion);

    answer(platform::IDYES);
    EXPECT_TRUE(doc.EnsureRasterLayer(true));
    expectConverted(text, 3, 2);
    EXPECT_EQ(doc.GetUndoText(), "Text Layer to Image Layer");
    EXPECT_EQ(doc.undoStepCount(), 1);
    // The conversion must close the undo group it opens, or later steps would be gathered into it.
    EXPECT_EQ(layertest::OpenUndoGroups(doc), 0);
    const std::string converted = layertest::Snapshot(doc);
    // Undo has to bring back the exact text layer and redo the exact image layer, so whole
    // snapshots are compared.
    doc.UndoSteps(true, true, nullptr);
    EXPECT_EQ(layertest::Snapshot(doc), before);
    doc.Redo();
    EXPECT_EQ(layertest::Snapshot(doc), converted);
}

TEST_F(TextLayerGuardTest, RasterizeFirstConvertsButStopsTheCaller)
{
    messages_.clear();
    // Returns false although the conversion succeeded: the caller has to stop this time and can go
    // ahead on the next call. Passing false skips the question.
    EXPECT_FALSE(doc.RasterizeTextLayerFirst(false));
    EXPECT_TRUE(messages_.empty());
    expectConverted(text, 3, 2);
    EXPECT_TRUE(doc.RasterizeTextLayerFirst(true)); // no text layer any more
}

TEST_F(TextLayerGuardTest, NewLayerGoesAboveTheTextLayerTransparent)
{
    // With false the guard lets the caller go on but adds no layer, so the count stays at two.
    EXPECT_TRUE(doc.NewLayerOverTextLayer(false));
    EXPECT_EQ(doc.layers.layers.size(), 2u);
    EXPECT_TRUE(doc.NewLayerOverTextLayer(true));
    ASSERT_EQ(doc.layers.layers.size(), 3u);
    // The front of the list is the top of the stack, so the new layer lies above the text layer.
    CSprite* added = doc.layers.layers.front();
    EXPECT_EQ(doc.activeLayer, added);
    EXPECT_EQ(added->name, "Layer#2");
    EXPECT_EQ(added->opacity, 100);
    ASSERT_TRUE(added->image && added->image->alpha);
    EXPECT_EQ(added->image->width, 20);
    EXPECT_EQ(added->image->height, 12);
    for (int y = 0; y < 12; ++y)
        for (int x = 0; x < 20; ++x)
            ASSERT_EQ(added->image->GetAlpha(x, y), 0);
    EXPECT_EQ(text->kind, kLayerText);
    EXPECT_TRUE(messages_.empty());
}

TEST_F(TextLayerGuardTest, EveryTextLayerAfterOneQuestion)
{
    CSprite* second = addTextLayer("More", 10, 7);
    // With the background active, the call has to find the text layers by going through the list,
    // not by looking at the active one.
    doc.SetActiveLayer(background);
    const std::string before = layertest::Snapshot(doc);
    answer(platform::IDNO);
    EXPECT_FALSE(doc.RasterizeTextLayers(true));
    EXPECT_EQ(layertest::Snapshot(doc), before);
    // Two text layers, yet a single question covers both.
    ASSERT_EQ(messages_.size(), 1u);

    answer(platform::IDYES);
    messages_.clear();
    EXPECT_TRUE(doc.RasterizeTextLayers(true));
    EXPECT_EQ(messages_.size(), 1u);
    expectConverted(text, 3, 2);
    expectConverted(second, 10, 7);
    messages_.clear();
    // No text layer is left, so the call succeeds without asking.
    EXPECT_TRUE(doc.RasterizeTextLayers(true));
    EXPECT_TRUE(messages_.empty());
}

TEST_F(TextLayerGuardTest, FillFrameAndRoundCornersGoThroughTheGuard)
{
    enginetest::UseUnlimitedUndo(); // the test looks at or takes back its undo steps
    const std::function<void()> commands[] = {
        [&] { doc.OnFill(CImageDoc::FillChoice { 1, 0, 0, 100 }); },
        [&] { doc.OnRoundCorners(3); },
        [&] { doc.OnFrame(); },
    };
    int row = 0;
    // Each round runs a command twice, refused and then accepted, and has to end with the text
    // layer restored for the next.
    for (const auto& command : commands) {
        SCOPED_TRACE(row++);
        const std::string before = layertest::Snapshot(doc);
        answer(platform::IDNO);
        command();
        EXPECT_EQ(layertest::Snapshot(doc), before);
        EXPECT_EQ(text->kind, kLayerText);
        // The last message is compared because the texts of earlier rounds are still in the list.
        ASSERT_EQ(messages_.back(), kQuestion);

        answer(platform::IDYES);
        command();
        EXPECT_EQ(text->kind, kLayerImage);
        // Back to the text layer for the next command.
        while (doc.CanUndo())
            doc.UndoSteps(true, true, nullptr);
        // Fatal, because the next command would otherwise start on an image layer and meet no
        // guard.
        ASSERT_EQ(text->kind, kLayerText);
        // Undo may leave another layer active, and the guard looks at the active one.
        doc.SetActiveLayer(text);
    }
}

} // namespace
} // namespace engine

// Flipping, mirroring and turning the edit target and the whole canvas: the pixels against
// ImageMagick's, where layers, guides and the selection go, rollback of a failure, and undo.
#include "engine/document/CImageDoc.h"
#include "engine/res/resource.h"
#include "tests/engine/document/canvas_fixture.h"
#include "tests/engine/document/layer_test_util.h"

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>

namespace engine {
namespace {

using Command = void (CImageDoc::*)();

void expectSameImage(const CDibImage& got, const CDibImage& want)
{
    ASSERT_EQ(got.width, want.width);
    ASSERT_EQ(got.height, want.height);
    ASSERT_EQ(got.alpha != nullptr, want.alpha != nullptr);
    for (int y = 0; y < want.height; ++y)
        for (int x = 0; x < want.width; ++x) {
            COLORREF a = 0, b = 0;
            got.GetPixel(x, y, &a);
            want.GetPixel(x, y, &b);
            ASSERT_EQ(a, b) << x << "," << y;
            if (want.alpha)
                ASSERT_EQ(got.GetAlpha(x, y), want.GetAlpha(x, y)) << x << "," << y;
        }
}

class TransformTest : public layertest::CanvasFixture {
protected:
    // A layer of the picture (taken over) at (x, y), made active.
    CSprite* addLayer(CDibImage* image, int x, int y)
    {
        CSprite* layer = CreateLayer(image, "Layer", 100, 0, &doc);
        doc.AddLayer(layer, -1);
        layer->MoveTo(x, y);
        return layer;
    }
};

TEST_F(TransformTest, LayerPixelsEqualImageMagickAndUndoRestoresEveryByte)
{
    enginetest::UseUnlimitedUndo(); // the test looks at or takes back its undo steps
    struct Case {
        const char* name;
        Command command;
        const char* reference;
    };
    const Case cases[] = {
        { "flip image", &CImageDoc::OnFlipImage, "transforms/flip.pam" },
        { "mirror image", &CImageDoc::OnMirrorImage, "transforms/flop.pam" },
        { "rotate image", &CImageDoc::OnRotateImage90, "transforms/rotate90.pam" },
        { "flip canvas", &CImageDoc::OnFlipCanvas, "transforms/flip.pam" },
        { "mirror canvas", &CImageDoc::OnMirrorCanvas, "transforms/flop.pam" },
        { "rotate canvas", &CImageDoc::OnRotateCanvas90, "transforms/rotate90.pam" },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        newCanvas(13, 7, platform::RGB(255, 255, 255));
        CSprite* layer = doc.layers.layers.front();
        layer->SetImage(layertest::ReadNetpbm("transforms/src.pam"));
        ASSERT_TRUE(layer->GetImage() && layer->GetImage()->alpha);
        doc.ClearHistory();
        const std::string before = layertest::Snapshot(doc);

        (doc.*c.command)();
        std::unique_ptr<CDibImage> want(layertest::ReadNetpbm(c.reference));
        ASSERT_TRUE(want);
        expectSameImage(*layer->GetImage(), *want);
        EXPECT_EQ(layertest::OpenUndoGroups(doc), 0);
        EXPECT_TRUE(messages_.empty());
        const std::string after = layertest::Snapshot(doc);

        doc.UndoSteps(true, true, nullptr);
        EXPECT_TRUE(layertest::Snapshot(doc) == before) << "undo";
        doc.Redo();
        EXPECT_TRUE(layertest::Snapshot(doc) == after) << "redo";
    }
}

TEST_F(TransformTest, CanvasCommandsMoveLayersGuidesChannelsAndTheSelection)
{
    enginetest::UseUnlimitedUndo(); // the test looks at or takes back its undo steps
    newCanvas(100, 80, platform::RGB(255, 255, 255));
    CSprite* square = addLayer(layertest::Patterned(10, 10, true), 5, 5);
    CImageDoc::Guide* across = doc.AddHorizontalGuide();
    across->position = 20;
    CImageDoc::Guide* down = doc.AddVerticalGuide();
    down->position = 30;
    doc.selection->CombineRect(kChannelAdd, 0, 0, 4, 2);
    CChannel* saved = NewChannel(100, 80, "Saved", 50, nullptr, &doc);
    saved->CombineRect(kChannelAdd, 90, 70, 10, 10);
    doc.savedChannels.push_back(saved);
    doc.ClearHistory();
    const std::string before = layertest::Snapshot(doc);

    doc.OnFlipCanvas();
    EXPECT_EQ(square->GetPosition().x, 5);
    EXPECT_EQ(square->GetPosition().y, 65);
    EXPECT_EQ(across->position, 60);
    EXPECT_EQ(down->position, 30);
    EXPECT_EQ(doc.selection->Value(0, 79), 255);
    EXPECT_EQ(doc.selection->Value(0, 77), 0);
    EXPECT_EQ(saved->Value(95, 5), 255);
    EXPECT_EQ(doc.GetUndoText(), "Flip");
    doc.UndoSteps(true, true, nullptr);
    EXPECT_TRUE(layertest::Snapshot(doc) == before) << "flip undone";

    doc.OnMirrorCanvas();
    EXPECT_EQ(square->GetPosition().x, 85);
    EXPECT_EQ(square->GetPosition().y, 5);
    EXPECT_EQ(down->position, 70);
    EXPECT_EQ(across->position, 20);
    EXPECT_EQ(doc.selection->Value(99, 0), 255);
    doc.UndoSteps(true, true, nullptr);
    EXPECT_TRUE(layertest::Snapshot(doc) == before) << "mirror undone";

    doc.DeleteLayer(square);
    CSprite* tall = addLayer(layertest::Patterned(10, 20, true), 5, 5);
    across->position = 30;
    doc.ClearHistory();
    const std::string beforeTurn = layertest::Snapshot(doc);
    doc.OnRotateCanvas90();
    EXPECT_EQ(doc.canvasWidth, 80);
    EXPECT_EQ(doc.canvasHeight, 100);
    EXPECT_EQ(tall->GetImage()->width, 20);
    EXPECT_EQ(tall->GetImage()->height, 10);
    EXPECT_EQ(tall->GetPosition().x, 55);
    EXPECT_EQ(tall->GetPosition().y, 5);
    EXPECT_EQ(down->orientation, 0);
    EXPECT_EQ(down->position, 30);
    EXPECT_EQ(across->orientation, 1);
    EXPECT_EQ(across->position, 50);
    EXPECT_EQ(doc.selection->Width(), 80);
    EXPECT_EQ(doc.selection->Value(79, 0), 255); // the top left corner turns to the top right
    EXPECT_EQ(saved->Value(5, 95), 255);
    EXPECT_EQ(doc.GetUndoText(), "Rotate");
    doc.UndoSteps(true, true, nullptr);
    EXPECT_TRUE(layertest::Snapshot(doc) == beforeTurn) << "turn undone";
}

TEST_F(TransformTest, RotateLayerPositionFollowsEachDirection)
{
    struct Case {
        bool canvas;
        int direction, x, y;
    };
    // A 10 x 20 rectangle at (5, 5) of a 100 x 80 canvas.
    const Case cases[] = {
        { false, 1, 0, 10 }, { false, 7, 0, 10 }, { true, 1, 55, 5 }, { true, 2, 85, 55 }, { true, 3, 5, 85 },
        { true, 0, 5, 5 },
    };
    for (const Case& c : cases) {
        int x = 5, y = 5;
        CImageDoc::RotateLayerPosition(&x, &y, 100, 80, 10, 20, c.canvas, c.direction);
        EXPECT_EQ(x, c.x) << c.canvas << " " << c.direction;
        EXPECT_EQ(y, c.y) << c.canvas << " " << c.direction;
    }
}

TEST_F(TransformTest, ImageCommandsTurnTheSelectedPartAndTheSelectionInTheSameBox)
{
    enginetest::UseUnlimitedUndo(); // the test looks at or takes back its undo steps
    // A 12 x 10 layer at (3, 2) of a 30 x 20 canvas; the selection is the box (5, 4)-(9, 8) of
    // the canvas, (2, 2)-(6, 6) of the layer, and a pixel outside the layer that cannot move.
    struct Case {
        const char* name;
        Command command;
        // Where the layer pixel (x, y) of the box comes from.
        std::function<std::pair<int, int>(int, int)> from;
    };
    const Case cases[] = {
        { "flip", &CImageDoc::OnFlipImage, [](int x, int y) { return std::make_pair(x, 2 + 5 - y); } },
        { "mirror", &CImageDoc::OnMirrorImage, [](int x, int y) { return std::make_pair(2 + 5 - x, y); } },
        // The copy turns clockwise about the box: (x, y) of the turned box reads (y, 3 - x).
        { "rotate", &CImageDoc::OnRotateImage90,
            [](int x, int y) { return std::make_pair(2 + (y - 2), 2 + 3 - (x - 2)); } },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        newCanvas(30, 20, platform::RGB(255, 255, 255));
        CSprite* layer = addLayer(layertest::Patterned(12, 10, true), 3, 2);
        doc.selection->CombineRect(kChannelAdd, 5, 4, 4, 4);
        doc.ClearHistory();
        const std::string before = layertest::Snapshot(doc);
        (doc.*c.command)();
        EXPECT_TRUE(messages_.empty());
        const CDibImage* image = layer->GetImage();
        ASSERT_EQ(image->width, 12);
        for (int y = 0; y < 10; ++y)
            for (int x = 0; x < 12; ++x) {
                const bool inside = x >= 2 && x < 6 && y >= 2 && y < 6;
                const auto [sx, sy] = inside ? c.from(x, y) : std::make_pair(x, y);
                COLORREF got = 0;
                image->GetPixel(x, y, &got);
                ASSERT_EQ(got, platform::RGB(sx, sy, 7)) << x << "," << y;
            }
        // The selection is the same box: it turned with the pixels, not about the canvas.
        int x1 = 0, y1 = 0, x2 = 0, y2 = 0;
        ASSERT_TRUE(doc.selection->Bounds(&x1, &y1, &x2, &y2));
        EXPECT_EQ(x1, 5);
        EXPECT_EQ(y1, 4);
        EXPECT_EQ(x2, 9);
        EXPECT_EQ(y2, 8);
        EXPECT_EQ(layertest::OpenUndoGroups(doc), 0);
        doc.UndoSteps(true, true, nullptr);
        EXPECT_TRUE(layertest::Snapshot(doc) == before) << "undo";
    }
}

TEST_F(TransformTest, RotateImageWithoutSelectionKeepsTheCornerAndTheCanvas)
{
    newCanvas(30, 20, platform::RGB(255, 255, 255));
    CSprite* layer = addLayer(layertest::Patterned(6, 4, false), 7, 3);
    doc.OnRotateImage90();
    EXPECT_EQ(layer->GetImage()->width, 4);
    EXPECT_EQ(layer->GetImage()->height, 6);
    EXPECT_EQ(layer->GetPosition().x, 7);
    EXPECT_EQ(layer->GetPosition().y, 3);
    EXPECT_EQ(doc.canvasWidth, 30);
    EXPECT_EQ(doc.canvasHeight, 20);
    EXPECT_EQ(doc.layers.layers.back()->GetImage()->width, 30); // the background stays
}

// The broken layer is the top one and the active one: the canvas commands fail after turning
// the background, the image commands at once.
TEST_F(TransformTest, AFailingLayerRollsBackTheLayersAlreadyTurned)
{
    enginetest::UseUnlimitedUndo(); // the test looks at or takes back its undo steps
    const Command commands[] = { &CImageDoc::OnFlipCanvas, &CImageDoc::OnMirrorCanvas, &CImageDoc::OnRotateCanvas90,
        &CImageDoc::OnFlipImage, &CImageDoc::OnMirrorImage, &CImageDoc::OnRotateImage90 };
    const char* texts[] = { "Failed to flip the image", "Failed to mirror the image", "Failed to rotate the image" };
    for (int i = 0; i < 6; ++i) {
        SCOPED_TRACE(i);
        messages_.clear();
        newCanvas(20, 10, platform::RGB(255, 255, 255));
        doc.layers.layers.front()->SetImage(layertest::Patterned(20, 10, false));
        CSprite* broken = addLayer(layertest::Patterned(4, 4, true), 1, 1);
        broken->GetImage()->Release(); // a layer whose pixels cannot be reached
        doc.AddHorizontalGuide()->position = 3;
        doc.selection->CombineRect(kChannelAdd, 0, 0, 2, 2);
        doc.ClearHistory();
        const std::string before = layertest::Snapshot(doc);
        (doc.*commands[i])();
        ASSERT_EQ(messages_.size(), 1u);
        // With the selection, the image commands fail already at copying the selected part.
        EXPECT_EQ(messages_[0], i < 3 ? texts[i] : "Fails to get the selected image.");
        EXPECT_TRUE(layertest::Snapshot(doc) == before);
        EXPECT_TRUE(doc.undoRecords().empty());
    }
}

TEST_F(TransformTest, NothingToWorkOnChangesNothingAndRecordsNothing)
{
    newCanvas(20, 10, platform::RGB(255, 255, 255));
    doc.SetActiveLayer(nullptr);
    doc.ClearHistory();
    const std::string before = layertest::Snapshot(doc);
    for (Command command : { &CImageDoc::OnFlipImage, &CImageDoc::OnMirrorImage, &CImageDoc::OnRotateImage90 })
        (doc.*command)();
    EXPECT_TRUE(layertest::Snapshot(doc) == before);
    EXPECT_TRUE(doc.undoRecords().empty());

    // A selection that misses the layer leaves nothing to turn.
    CSprite* layer = addLayer(layertest::Patterned(4, 4, false), 0, 0);
    doc.selection->CombineRect(kChannelAdd, 10, 5, 3, 3);
    doc.ClearHistory();
    const std::string missed = layertest::Snapshot(doc);
    doc.OnFlipImage();
    EXPECT_TRUE(layertest::Snapshot(doc) == missed);
    EXPECT_TRUE(doc.undoRecords().empty());
    ASSERT_EQ(messages_.size(), 1u);
    EXPECT_EQ(messages_[0], "Fails to get the selected image.");
    EXPECT_TRUE(layer->GetImage());
}

TEST_F(TransformTest, TextLayersStopTheCommandsUntouched)
{
    // Whoever is asked to turn the text into pixels declines.
    const auto previous = platform::SetMessageBoxHandler([](const std::string&, const std::string&, unsigned) {
        return platform::IDNO;
    });
    newCanvas(20, 10, platform::RGB(255, 255, 255));
    CSprite* text = CreateLayer(nullptr, "Text", 100, 0, &doc);
    text->kind = kLayerText;
    doc.AddLayer(text, -1);
    doc.ClearHistory();
    const std::string before = layertest::Snapshot(doc);
    for (Command command : { &CImageDoc::OnFlipImage, &CImageDoc::OnMirrorImage, &CImageDoc::OnRotateImage90,
             &CImageDoc::OnFlipCanvas, &CImageDoc::OnMirrorCanvas, &CImageDoc::OnRotateCanvas90 })
        (doc.*command)();
    platform::SetMessageBoxHandler(previous);
    EXPECT_TRUE(layertest::Snapshot(doc) == before);
    EXPECT_TRUE(doc.undoRecords().empty());
}

} // namespace
} // namespace engine

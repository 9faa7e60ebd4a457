// Transforming a document's pixels: cut, resample and paste in place or as a floating layer, and
// undo of it all.
#include "engine/document/CImageDoc.h"
#include "engine/document/Sprite.h"
#include "engine/document/TransformTools.h"
#include "engine/pixel/scale.h"
#include "engine/res/resource.h"
#include "tests/engine/document/canvas_fixture.h"
#include "tests/engine/document/layer_test_util.h"

#include <gtest/gtest.h>

#include <numbers>
#include <string>

namespace engine {
namespace {

Matrix3 Turn(double cx, double cy, double degrees)
{
    Matrix3 m;
    Matrix3Identity(&m);
    Matrix3Translate(&m, -cx, -cy);
    Matrix3Rotate(&m, degrees * std::numbers::pi / 180);
    Matrix3Translate(&m, cx, cy);
    return m;
}

class TransformToolsTest : public layertest::CanvasFixture {
protected:
    // A 40 x 30 canvas whose one layer holds the patterned picture with a varying alpha, made
    // active; the history cleared.
    CDibImage* patternedLayer()
    {
        CSprite* layer = newCanvas(40, 30, platform::RGB(255, 255, 255));
        layer->SetImage(layertest::Patterned(40, 30, true, true));
        doc.activeLayer = layer;
        doc.ClearHistory();
        GetEngineSettings().backgroundColor = platform::RGB(10, 20, 30);
        ScaleInterpolation = kInterpolationLinear;
        return layer->GetImage();
    }
};

// Without a selection the whole layer turns in place: the layer takes the result's size and
// place, the uncovered corners are the background colour with alpha 0, and undo restores every
// byte.
TEST_F(TransformToolsTest, WithoutASelectionTheLayerTurnsInPlace)
{
    enginetest::UseUnlimitedUndo(); // the test looks at or takes back its undo steps
    CDibImage* image = patternedLayer();
    const std::string before = layertest::Snapshot(doc);
    bool newLayer = true;
    TransformBuffer* cut = TransformCut(&doc, image, &newLayer);
    ASSERT_TRUE(cut);
    EXPECT_FALSE(newLayer);
    EXPECT_EQ((std::vector<int> { cut->x, cut->y, cut->width, cut->height }), (std::vector<int> { 0, 0, 40, 30 }));
    EXPECT_EQ(layertest::Snapshot(doc), before);

    const Matrix3 m = Turn(20, 15, 30);
    TransformBuffer* result = TransformResample(&doc, image, cut, true, &m);
    TransformBufferFree(cut);
    ASSERT_TRUE(result);
    const std::vector<int> placed { result->x, result->y, result->width, result->height };
    ASSERT_TRUE(TransformPaste(&doc, image, result, false));
    EXPECT_EQ(doc.layers.layers.front()->GetImage(), image);
    EXPECT_EQ((std::vector<int> { image->offsetX, image->offsetY, image->width, image->height }), placed);
    COLORREF corner = 0;
    image->GetPixel(0, 0, &corner);
    EXPECT_EQ(corner, platform::RGB(10, 20, 30));
    EXPECT_EQ(image->GetAlpha(0, 0), 0);
    EXPECT_EQ(doc.undoRecords().back()->GetDescription(), "Transform");

    doc.UndoSteps(true, true, nullptr);
    EXPECT_EQ(layertest::Snapshot(doc), before);
}

// With a selection the cut pixels come back as a floating layer "Floating Layer" at the result's
// place; undo of the whole group restores every byte.
TEST_F(TransformToolsTest, ASelectionBecomesAFloatingLayer)
{
    enginetest::UseUnlimitedUndo(); // the test looks at or takes back its undo steps
    CDibImage* image = patternedLayer();
    doc.selection->CombineRect(kChannelAdd, 5, 4, 20, 12);
    doc.ClearHistory();
    const std::string before = layertest::Snapshot(doc);

    doc.BeginUndoGroup(res::IDS_UNDO_TRANSFORM);
    bool newLayer = false;
    TransformBuffer* cut = TransformCut(&doc, image, &newLayer);
    ASSERT_TRUE(cut);
    EXPECT_TRUE(newLayer);
    EXPECT_EQ((std::vector<int> { cut->x, cut->y, cut->width, cut->height }), (std::vector<int> { 5, 4, 20, 12 }));
    const Matrix3 m = Turn(15, 10, 90);
    TransformBuffer* result = TransformResample(&doc, image, cut, true, &m);
    TransformBufferFree(cut);
    ASSERT_TRUE(result);
    const int x = result->x, y = result->y;
    ASSERT_TRUE(TransformPaste(&doc, image, result, true));
    doc.EndUndoGroup(res::IDS_UNDO_TRANSFORM);

    ASSERT_TRUE(doc.floatingLayer);
    EXPECT_EQ(doc.floatingLayer->name, "Floating Layer");
    EXPECT_EQ(doc.floatingLayer->GetPosition().x, x);
    EXPECT_EQ(doc.floatingLayer->GetPosition().y, y);
    EXPECT_EQ(doc.floatingLayer->GetImage()->width, 12);
    EXPECT_EQ(doc.floatingLayer->GetImage()->height, 20);
    EXPECT_EQ(layertest::OpenUndoGroups(doc), 0);

    doc.UndoSteps(true, true, nullptr);
    EXPECT_EQ(layertest::Snapshot(doc), before);
}

// An image that is neither a layer's nor a channel's is refused and the document stays as it was.
TEST_F(TransformToolsTest, PasteRefusesOtherImages)
{
    patternedLayer();
    const std::string before = layertest::Snapshot(doc);
    CDibImage loose;
    loose.Create(8, 8, 24);
    auto* result = new TransformBuffer { 0, 0, 8, 8, new CDibImage(loose, true) };
    EXPECT_FALSE(TransformPaste(&doc, &loose, result, false));
    EXPECT_EQ(layertest::Snapshot(doc), before);
    EXPECT_TRUE(doc.undoRecords().empty());
}

} // namespace
} // namespace engine

// The paint core on a document's layer: the selection (in canvas coordinates) limits a stroke on
// a moved layer, locked transparency keeps the layer's alpha, and the stroke redraws the views.
#include "engine/document/BuiltInBrushes.h"
#include "engine/document/CImageDoc.h"
#include "engine/document/Sprite.h"
#include "engine/pixel/channel.h"
#include "engine/pixel/paint_core.h"
#include "engine/pixel/paint_funcs.h"
#include "tests/engine/engine_fixture.h"
#include "tests/engine/document/layer_test_util.h"

#include <gtest/gtest.h>

#include <cstring>
#include <memory>

using namespace engine;

namespace {

// A paint callback for PaintCoreStroke that acts on the motion state alone, so any other call of
// the stroke leaves the layer untouched. Each dab fills the canvas buffer with opaque black and
// pastes it at full opacity.
void paintBlack(PaintCore* core, CDibImage* image, int state)
{
    if (state != kPaintStateMotion)
        return;
    TempBuf* canvas = PaintCoreGetCanvasBuffer(core, image, 1.0);
    if (!canvas)
        return;
    // Colour takes canvas->bytes per pixel and alpha one byte, in two separate buffers, hence the
    // two fill sizes.
    const std::size_t pixels = static_cast<std::size_t>(canvas->width) * canvas->height;
    std::memset(canvas->data, 0, pixels * canvas->bytes);
    std::memset(canvas->alpha, 255, pixels);
    PaintCorePaste(core, image, 255, 255, kPaintNormal, 1, 1.0, true);
}

class PaintOnDocument : public enginetest::EngineFixture {
protected:
    void SetUp() override
    {
        EngineFixture::SetUp();
        EngineSettings& s = GetEngineSettings();
        s.newDocumentSource = 2;
        s.newCanvasWidth = 30, s.newCanvasHeight = 20;
        ASSERT_TRUE(doc.OnNewDocument());
        layer = CreateLayer(layertest::Patterned(20, 10, true), "Layer", 100, 0, &doc);
        // The 20 x 10 layer now covers canvas columns 5 to 24 and rows 4 to 13, so canvas and
        // layer coordinates differ on both axes.
        layer->SetPosition(5, 4);
        doc.AddLayer(layer, -1);
        LoadBuiltInBrushes();
        CurrentBrushIndex = 20; // "5x5square"
    }
    void TearDown() override
    {
        FreeBuiltInBrushes();
        CurrentBrushIndex = 5;
        doc.DeleteContents();
        EngineFixture::TearDown();
    }
    CImageDoc doc;
    CSprite* layer = nullptr;
};

} // namespace

TEST_F(PaintOnDocument, SelectionInCanvasCoordinatesAndLockedTransparency)
{
    CDibImage* image = layer->image;
    ASSERT_EQ(image->offsetX, 5);
    // Canvas columns 0 to 14 selected: layer columns up to 9.
    doc.selection->CombineRect(kChannelAdd, 0, 0, 15, 20);
    ASSERT_FALSE(doc.NothingSelected());
    layer->lockTransparency = 1;
    // One transparent pixel in an otherwise untouched alpha plane, at index 5 * 20 + 2 = 102. The
    // stroke along row 5 passes over it, and without the lock the opaque dab could raise it.
    image->alpha[5 * 20 + 2] = 0;
    const std::uint8_t keptAlpha = 0;

    // Stroke points are in layer coordinates and run the whole width of the layer, so only the
    // selection can stop the paint before the right edge.
    const StrokePoint points[] = {{0.0, 5.0}, {19.0, 5.0}};
    ASSERT_TRUE(PaintCoreStroke(nullptr, image, paintBlack, 2, points));
    platform::COLORREF c = 0;
    image->GetPixelRGB(8, 5, &c);
    EXPECT_EQ(c, platform::RGB(0, 0, 0));
    // Layer column 9 is canvas column 14, the last one selected; column 10 is canvas column 15,
    // the first one outside.
    image->GetPixelRGB(9, 5, &c);
    EXPECT_EQ(c, platform::RGB(0, 0, 0));
    // A second copy of the same pattern supplies the unpainted colour, since the layer itself has
    // been painted on by now.
    std::unique_ptr<CDibImage> fresh(layertest::Patterned(20, 10, true));
    platform::COLORREF original = 0;
    fresh->GetPixelRGB(10, 5, &original);
    image->GetPixelRGB(10, 5, &c);
    EXPECT_EQ(c, original) << "outside the selection";
    EXPECT_EQ(image->alpha[5 * 20 + 2], keptAlpha) << "locked transparency keeps the alpha";
}

// Text layers drawn through the window system's fonts (DejaVu, installed by the deps script):
// coverage steps of antialiased letters, the hard shadow, adding and refusing layers, stored
// records that ask too much, and a picture of several text layers for a person to look at.
#include "engine/document/CImageDoc.h"
#include "engine/document/TextDrawing.h"
#include "engine/document/TextLayers.h"
#include "tests/engine/document/canvas_fixture.h"
#include "tests/engine/document/layer_test_util.h"

#include <QApplication>
#include <QImage>

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <memory>
#include <set>
#include <string>

namespace engine {
namespace {

// Adds text layers to a white 320 by 240 canvas and reads back their pixels, offsets and stored
// fields. Each test starts from params(), changes the few settings it is about and calls
// AddTextLayer, which makes the new layer the active one; a test that compares two layers
// therefore keeps a pointer to the first before adding the second. The application is created
// before the canvas, because drawing text needs the window system's fonts. Other tests alter a
// layer's stored font record and call RenderTextLayer themselves.
class TextLayersTest : public layertest::CanvasFixture {
protected:
    void SetUp() override
    {
        CanvasFixture::SetUp();
        app_ = std::make_unique<QApplication>(argc_, argv_);
        // The engine's start with the application reads the profile, which limits undo.
        GetEngineSettings().undoMode = 0;
        ASSERT_TRUE(newCanvas(320, 240, platform::RGB(255, 255, 255)));
    }
    void TearDown() override
    {
        CanvasFixture::TearDown();
        app_.reset();
    }
    static TextLayerParams params(const std::string& text, int x, int y, int pixels = 24)
    {
        TextLayerParams p;
        std::strcpy(p.font.faceName, "DejaVu Sans");
        // A negative height asks for the size of the letters in pixels, not of the whole line, as
        // in a Windows LOGFONT.
        p.font.height = -pixels;
        p.font.weight = 700;
        p.text = text;
        p.x = x, p.y = y;
        p.colour = platform::RGB(200, 30, 40);
        // Without antialiasing a pixel is either fully covered or clear, which the exact colour
        // and alpha comparisons rely on.
        p.antialias = 0;
        return p;
    }
    std::size_t layerCount() const { return doc.layers.layers.size(); }

private:
    // QApplication keeps referring to the argument count and array it was given, so they are
    // members that live as long as it does.
    int argc_ = 1;
    char name_[5] = "test";
    char* argv_[2] = { name_, nullptr };
    std::unique_ptr<QApplication> app_;
};

TEST_F(TextLayersTest, AntialiasedEdgesAreNinthsOfFullCoverage)
{
    TextLayerParams p = params("Wave", 20, 60, 30);
    p.antialias = 1;
    ASSERT_TRUE(doc.AddTextLayer(p));
    const CDibImage* image = doc.activeLayer->GetImage();
    ASSERT_TRUE(image && image->alpha);
    std::set<int> seen;
    for (int i = 0; i < image->width * image->height; ++i)
        seen.insert(image->alpha[i]);
    // Whole-number division gives the ten steps 0, 28, 56, 85, 113, 141, 170, 198, 226 and 255;
    // for example 4 * 255 / 9 = 1020 / 9 = 113.
    std::set<int> ninths;
    for (int k = 0; k <= 9; ++k)
        ninths.insert(k * 255 / 9);
    for (int value : seen)
        EXPECT_TRUE(ninths.count(value)) << value;
    EXPECT_TRUE(seen.count(113)) << "four of nine subpixels give 113";
    // A picture with only clear and full pixels would also pass the membership check, so a fair
    // spread of steps is required too.
    EXPECT_GE(seen.size(), 6u);
}

TEST_F(TextLayersTest, CentredTextSpansHalfItsWidthEachSideAndHardShadowIsTheLettersMovedOnePixel)
{
    const TextLayerParams plain = params("Centre", 160, 80);
    LogFont font = plain.font;
    RECT box {};
    // The 6 is the length of the text and the last argument the alignment, where 1 centres it on x
    // = 160.
    MeasureTextBlock(&box, &font, "Centre", 6, 160, 80, 1);
    const int width = box.right - box.left;
    ASSERT_GT(width, 40);
    // The half is rounded down: a width of 101 would put the box from 110 to 211, with the odd
    // pixel on the right.
    EXPECT_EQ(box.left, 160 - width / 2);
    EXPECT_EQ(box.right, box.left + width);

    ASSERT_TRUE(doc.AddTextLayer(plain));
    // Kept now, since adding the shadowed layer makes that one active.
    CSprite* letters = doc.activeLayer;
    TextLayerParams shadowed = plain;
    shadowed.hardShadow = 1;
    shadowed.hardShadowColour = platform::RGB(10, 20, 250);
    ASSERT_TRUE(doc.AddTextLayer(shadowed));
    const CDibImage* a = letters->GetImage();
    const CDibImage* b = doc.activeLayer->GetImage();
    // Both images must have the same size, or comparing them pixel by pixel at equal coordinates
    // would mean nothing.
    ASSERT_EQ(a->width, b->width);
    ASSERT_EQ(a->height, b->height);
    int shadowPixels = 0;
    for (int y = 0; y < a->height; ++y)
        for (int x = 0; x < a->width; ++x) {
            COLORREF colour = 0;
            b->GetPixelRGB(x, y, &colour);
            // The shadow is the letter moved one pixel right and down, so pixel (5, 7) is shadow
            // when the plain text covers (4, 6). The first row and column have no such neighbour
            // and count as uncovered.
            const int under = x > 0 && y > 0 ? a->GetAlpha(x - 1, y - 1) : 0;
            // Tested before the shadow, because where the two overlap the letter's colour must
            // win.
            if (a->GetAlpha(x, y)) {
                EXPECT_EQ(b->GetAlpha(x, y), 255);
                EXPECT_EQ(colour, plain.colour) << x << "," << y;
            } else if (under) {
                ++shadowPixels;
                EXPECT_EQ(b->GetAlpha(x, y), 255);
                EXPECT_EQ(colour, shadowed.hardShadowColour) << x << "," << y;
            } else {
                EXPECT_EQ(b->GetAlpha(x, y), 0) << x << "," << y;
            }
        }
    // Guards against passing on an image that holds no shadow at all.
    EXPECT_GT(shadowPixels, 20);
}

TEST_F(TextLayersTest, AddingClearsTheSelectionAndSpacesAddNothing)
{
    doc.selection->CombineRect(kChannelAdd, 10, 10, 50, 50);
    ASSERT_FALSE(doc.NothingSelected());
    const std::size_t before = layerCount();

    EXPECT_FALSE(doc.AddTextLayer(params("     ", 20, 40)));
    EXPECT_EQ(layerCount(), before);
    EXPECT_FALSE(doc.NothingSelected()) << "a refused text leaves the selection";

    ASSERT_TRUE(doc.AddTextLayer(params("Text", 20, 40)));
    EXPECT_EQ(layerCount(), before + 1);
    EXPECT_TRUE(doc.NothingSelected());
    EXPECT_EQ(doc.activeLayer->kind, kLayerText);
    EXPECT_EQ(doc.activeLayer->name, "Text Layer");
    EXPECT_EQ(doc.activeLayer->anchorX, 20);
}

TEST_F(TextLayersTest, AddAndUpdateAreOneUndoStepEach)
{
    // Steps recorded while the canvas was set up would otherwise be counted below.
    doc.ClearHistory();
    const std::size_t before = layerCount();
    ASSERT_TRUE(doc.AddTextLayer(params("First", 20, 40)));
    EXPECT_EQ(doc.GetUndoText(), "Text");
    EXPECT_EQ(layertest::OpenUndoGroups(doc), 0);
    CSprite* layer = doc.activeLayer;
    // The width is copied instead of keeping the image pointer, as the update may replace the
    // picture.
    const int firstWidth = layer->GetImage()->width;
    doc.UpdateTextLayer(layer, params("Second text", 20, 40));
    EXPECT_EQ(layer->text, "Second text");
    EXPECT_GT(layer->GetImage()->width, firstWidth);
    EXPECT_EQ(doc.undoStepCount(), 2);

    // The first undo takes back the update and leaves the layer in the list, so its pointer can
    // still be read; the second removes the layer, and it is not used after that.
    doc.UndoSteps(true, true, nullptr);
    EXPECT_EQ(layer->text, "First");
    EXPECT_EQ(layer->GetImage()->width, firstWidth);
    doc.UndoSteps(true, true, nullptr);
    EXPECT_EQ(layerCount(), before);
    EXPECT_FALSE(doc.AddTextLayer(params("   ", 20, 40)));
    EXPECT_EQ(layertest::OpenUndoGroups(doc), 0) << "a refused text closes its group";
}

TEST_F(TextLayersTest, RightAlignedInkEndsAtTheBoxEdge)
{
    TextLayerParams p = params("Right", 200, 60);
    p.alignment = 2;
    ASSERT_TRUE(doc.AddTextLayer(p));
    const CDibImage* image = doc.activeLayer->GetImage();
    // With alignment 2, x is the right edge: offset plus width is the first column past the image,
    // here 200.
    EXPECT_EQ(image->offsetX + image->width, 200);
    int lastInk = -1;
    for (int y = 0; y < image->height; ++y)
        for (int x = 0; x < image->width; ++x)
            if (image->GetAlpha(x, y))
                lastInk = std::max(lastInk, x);
    // A letter may carry a little empty space beside its last stroke, so the ink can end up to two
    // columns short of the edge.
    EXPECT_NEAR(lastInk, image->width - 1, 2);
}

TEST_F(TextLayersTest, BadStoredRecordsRenderNothingAndKeepThePicture)
{
    ASSERT_TRUE(doc.AddTextLayer(params("Keep", 20, 40)));
    CSprite* layer = doc.activeLayer;
    // The checks below compare this pointer, so a refused render must leave the same picture in
    // place and not just an equal one.
    const CDibImage* kept = layer->textImage;
    const RECT box { 20, 20, 120, 60 };

    // The layer stores its font as bytes, so a bad record is made by decoding it, changing one
    // field and writing it back.
    LogFont huge = LogFontFromBytes(layer->logFont.data());
    huge.height = 1 << 30;
    LogFontToBytes(huge, layer->logFont.data());
    EXPECT_EQ(doc.RenderTextLayer(layer, box, false), nullptr);
    EXPECT_EQ(layer->textImage, kept);
    RECT measured {};
    GetTextBounds(&measured, &huge, "Keep", 4, 20, 40, 0);
    EXPECT_EQ(measured.right - measured.left, 0);

    // A box beyond the picture limits is refused before anything is made.
    huge.height = -24;
    // The height is ordinary again, which leaves the size of the box as the only reason to refuse.
    LogFontToBytes(huge, layer->logFont.data());
    EXPECT_EQ(doc.RenderTextLayer(layer, RECT { 0, 0, 40000, 40000 }, false), nullptr);
    EXPECT_EQ(layer->textImage, kept);

    // Turned text anchored at the ends of the number range draws nothing into the box.
    huge.escapement = 900;
    // The escapement counts tenths of a degree, so 900 is a quarter turn.
    LogFontToBytes(huge, layer->logFont.data());
    layer->anchorX = 2147483647;
    // Written as a subtraction because 2147483648 does not fit an int before the minus sign is
    // applied.
    layer->anchorY = -2147483647 - 1;
    EXPECT_EQ(doc.RenderTextLayer(layer, RECT { -100, -100, 100, 100 }, false), nullptr);
    ASSERT_TRUE(layer->textImage && layer->textImage->alpha);
    // The null result above says little, as no shadow picture was asked for. What counts is the
    // layer's own image, whose alpha holds 200 * 200 values for a box from -100 to 100.
    EXPECT_EQ(*std::max_element(layer->textImage->alpha, layer->textImage->alpha + 200 * 200), 0);

    // A long text and one ending in a lone return draw or refuse cleanly.
    EXPECT_FALSE(doc.AddTextLayer(params(std::string(60000, 'W'), 0, 40)));
    std::string lines;
    for (int i = 0; i < 30000; ++i)
        lines += "a\r";
    EXPECT_FALSE(doc.AddTextLayer(params(lines, 0, 40)));
    ASSERT_TRUE(doc.AddTextLayer(params("Line\r", 20, 100)));
    const CDibImage* single = doc.activeLayer->GetImage();
    ASSERT_TRUE(doc.AddTextLayer(params("Line", 20, 100)));
    // Equal widths show that the closing return adds nothing to the measured line.
    EXPECT_EQ(single->width, doc.activeLayer->GetImage()->width);
}

TEST_F(TextLayersTest, SoftShadowPictureIsReturnedOnlyWhenAsked)
{
    ASSERT_TRUE(doc.AddTextLayer(params("Soft", 20, 40)));
    CSprite* layer = doc.activeLayer;
    layer->softShadow = 1;
    layer->softShadowRadius = 4;
    layer->softShadowStrength = 50;
    const RECT box { 20, 18, 90, 50 };
    // The returned picture belongs to the caller, hence the unique_ptr.
    std::unique_ptr<CDibImage> shadow(doc.RenderTextLayer(layer, box, true));
    ASSERT_TRUE(shadow && shadow->alpha);
    // The box is 90 - 20 = 70 wide, and the radius of 4 is added on both sides, giving 78.
    EXPECT_EQ(shadow->width, 70 + 8);
    COLORREF grey = 0;
    shadow->GetPixelRGB(10, 10, &grey);
    EXPECT_EQ(grey, platform::RGB(64, 64, 64));
    // Updating re-renders the layer; the soft-shadow picture made on the way is not kept.
    TextLayerParams changed = params("Changed", 30, 50);
    doc.UpdateTextLayer(layer, changed);
    EXPECT_EQ(layer->text, "Changed");
    EXPECT_EQ(layer->textImage->offsetX, 30 - 4);
}

TEST_F(TextLayersTest, PictureOfTextLayers)
{
    // The three alignments use x as left edge, centre and right edge, so 10, 160 and 310 spread
    // the blocks evenly over the canvas.
    TextLayerParams left = params("Left\r\naligned", 10, 40, 18);
    ASSERT_TRUE(doc.AddTextLayer(left));
    TextLayerParams centre = params("Centre\r\naligned", 160, 40, 18);
    centre.alignment = 1;
    centre.antialias = 1;
    centre.colour = platform::RGB(20, 120, 40);
    ASSERT_TRUE(doc.AddTextLayer(centre));
    TextLayerParams right = params("Right\r\naligned", 310, 40, 18);
    right.alignment = 2;
    right.font.italic = 1;
    right.colour = platform::RGB(30, 60, 200);
    ASSERT_TRUE(doc.AddTextLayer(right));
    TextLayerParams outline = params("Outline", 20, 140, 40);
    outline.outlineOnly = 1;
    outline.colour = platform::RGB(0, 0, 0);
    ASSERT_TRUE(doc.AddTextLayer(outline));
    TextLayerParams shadow = params("Shadow", 20, 200, 32);
    shadow.hardShadow = 1;
    shadow.hardShadowColour = platform::RGB(120, 120, 120);
    shadow.antialias = 1;
    ASSERT_TRUE(doc.AddTextLayer(shadow));
    // Added last so that it is still the active layer when its height and width are compared at
    // the end.
    TextLayerParams turned = params("Turned", 280, 230, 22);
    turned.font.escapement = 900;
    turned.antialias = 1;
    turned.colour = platform::RGB(150, 0, 150);
    ASSERT_TRUE(doc.AddTextLayer(turned));

    std::unique_ptr<CDibImage> made(doc.RenderComposite(320, 240));
    CDibImage* composite = made.get();
    ASSERT_TRUE(composite && composite->dib);
    QImage picture(composite->width, composite->height, QImage::Format_RGB32);
    for (int y = 0; y < composite->height; ++y)
        for (int x = 0; x < composite->width; ++x) {
            COLORREF c = 0;
            composite->GetPixelRGB(x, y, &c);
            // A COLORREF keeps red in its lowest byte and a QRgb keeps blue there, so the channels
            // are taken apart and put together again.
            picture.setPixel(x, y, qRgb(platform::GetRValue(c), platform::GetGValue(c), platform::GetBValue(c)));
        }
    picture.scaled(picture.size() * 2).save(QString::fromStdString(std::string(TESS_BUILD_DIR) + "/text_layers.png"));
    // The turned text runs upwards from its anchor: its layer is taller than wide.
    const CDibImage* up = doc.activeLayer->GetImage();
    EXPECT_GT(up->height, up->width);
}

} // namespace
} // namespace engine

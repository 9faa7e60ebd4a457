// The layered import model: layers made, stacked, flattened through the blend modes and handed
// over as one picture.
#include "app/imagefiles/LayeredImage.h"

#include "app/image/CDibImage.h"
#include "app/image/PackedDib.h"
#include "app/imagefiles/BlendModes.h"
#include "app/imagefiles/PixelRegion.h"
#include "image_file_test_support.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

using namespace app;
using namespace platform;
using namespace testsupport;

namespace {

// A layer of one interleaved pixel everywhere (colour bytes as the reader gives them, then alpha).
ImageLayer* SolidLayer(LayeredImage* image, int width, int height, int type, double opacity,
    const std::vector<std::uint8_t>& pixel, int mode = kModeNormal)
{
    // The layer is created but not stacked: a caller must still hand it to AddLayer. The pixel
    // given must have as many bytes as the type needs: three for RGB, two for grey with alpha, one
    // for an index.
    ImageLayer* layer = CreateImageLayer(image, width, height, type, opacity, mode, "layer");
    EXPECT_NE(layer, nullptr);
    std::vector<std::uint8_t> pixels;
    // The buffer holds packed rows without padding: a 2 x 2 RGB layer takes 4 copies of 3 bytes,
    // 12 in all.
    for (int i = 0; i < width * height; ++i)
        pixels.insert(pixels.end(), pixel.begin(), pixel.end());
    PixelRegion region;
    PixelRegionInit(&region, layer->pixels.get(), 0, 0, width, height, 1);
    PixelRegionSetRect(&region, 0, 0, width, height, pixels.data());
    return layer;
}

TEST(LayeredImage, ForEachListItemWalksInOrderAndGivesTheLastResult)
{
    const std::vector<std::string> list { "b", "a", "c" };
    std::string seen;
    // The visitor answers ten times the length gathered so far, so the three calls give 10, 20 and
    // 30, and only the last answer matches the 30 expected below.
    const auto visit = [](const std::string& item, std::string& user) {
        user += item;
        return int(user.size()) * 10;
    };
    const std::optional<int> last = ForEachListItem(&list, visit, seen);
    EXPECT_EQ(seen, "bac");
    ASSERT_TRUE(last.has_value());
    EXPECT_EQ(*last, 30);
    const std::vector<std::string> empty;
    // Empty and null lists both give an empty optional. The text stays at "bac", so the visitor
    // was not called for either.
    EXPECT_FALSE(ForEachListItem(&empty, visit, seen).has_value());
    EXPECT_FALSE(ForEachListItem(static_cast<const std::vector<std::string>*>(nullptr), visit, seen).has_value());
    EXPECT_EQ(seen, "bac");
}

TEST(LayeredImage, CreationRulesAndSettings)
{
    LayeredImage* image = NewLayeredImage(4, 4, kBaseRgb);
    ImageLayer* half = CreateImageLayer(image, 2, 2, kDrawableRgb, 50, kModeNormal, "half");
    ASSERT_NE(half, nullptr);
    // 50 percent of 255 is 127.5, and the fraction is dropped.
    EXPECT_EQ(half->opacity, 127);
    ImageLayer* full = CreateImageLayer(image, 2, 2, kDrawableGreyAlpha, 100, kModeDivide, "full");
    ASSERT_NE(full, nullptr);
    EXPECT_EQ(full->opacity, 255);
    EXPECT_EQ(full->bytesPerPixel, 2);
    // No pixels have been written yet: a new layer with alpha starts out opaque.
    EXPECT_EQ(full->pixels->GetAlpha(1, 1), 255);
    // Each row breaks one rule and keeps the other values acceptable: type 6, a width of 0, an
    // opacity above 100, one below 0, and mode 16.
    for (auto [type, w, opacity, mode] : { std::tuple { 6, 2, 50.0, 0 }, std::tuple { 0, 0, 50.0, 0 },
             std::tuple { 0, 2, 100.5, 0 }, std::tuple { 0, 2, -1.0, 0 }, std::tuple { 0, 2, 50.0, 16 } })
        EXPECT_EQ(CreateImageLayer(image, w, 2, type, opacity, mode, "x"), nullptr);
    EXPECT_EQ(CreateImageLayer(nullptr, 2, 2, 0, 50, 0, "x"), nullptr);

    // Position 0 is the top of the stack, so adding the second layer there pushes the first down
    // to index 1. A layer that is already stacked is refused with null.
    EXPECT_EQ(AddLayer(image, half, 0), half);
    EXPECT_EQ(AddLayer(image, full, 0), full);
    EXPECT_EQ(AddLayer(image, half, 0), nullptr);
    EXPECT_EQ(GetLayerIndex(image, full), 0);
    EXPECT_EQ(GetLayerIndex(image, half), 1);
    TranslateLayer(half, 3, -2);
    int x = 0, y = 0;
    GetLayerOffsets(half, x, y);
    EXPECT_EQ(x, 3);
    EXPECT_EQ(y, -2);

    std::vector<std::uint8_t> map(769, 7);
    // 768 bytes make 256 colours of three bytes each. Lengths of 769 and -1 are refused, and the
    // count from this call stays.
    SetColormap(image, 768, map.data());
    EXPECT_EQ(image->colorCount, 256);
    SetColormap(image, 769, map.data());
    SetColormap(image, -1, map.data());
    EXPECT_EQ(image->colorCount, 256);
    SetImageResolution(image, 300, 150);
    // Values of 0.004 and 70000 are out of range, so these two calls leave the 300 in place.
    SetImageResolution(image, 0.004, 150);
    SetImageResolution(image, 70000, 150);
    EXPECT_EQ(image->resolutionX, 300);
    EXPECT_EQ(image->resolutionY, 150);
    FreeLayeredImage(image); // frees the layers still stacked
}

TEST(LayeredImage, AllLayersHiddenGiveNoPicture)
{
    LayeredImage* image = NewLayeredImage(3, 3, kBaseRgb);
    for (int i = 0; i < 2; ++i) {
        ImageLayer* layer = SolidLayer(image, 3, 3, kDrawableRgb, 100, { 1, 2, 3 });
        // Hidden layers still belong to the stack, so this is a flatten with two layers and none
        // to draw, not one of an empty image.
        layer->visible = 0;
        AddLayer(image, layer, 0);
    }
    // The image is given up to this call: no test frees it afterwards, not even when the result is
    // null.
    EXPECT_EQ(TakeFlattenedPicture(image), nullptr);
}

TEST(LayeredImage, OpaqueBottomFlattensOverBlackInOrder)
{
    // A 2 x 2 red bottom at (1, 1) on a 4 x 3 canvas, then a half-opaque white layer over its
    // right column that reaches past the canvas.
    LayeredImage* image = NewLayeredImage(4, 3, kBaseRgb);
    ImageLayer* bottom = SolidLayer(image, 2, 2, kDrawableRgb, 100, { 200, 0, 0 });
    TranslateLayer(bottom, 1, 1);
    AddLayer(image, bottom, 0);
    // Placed at (2, 1), the layer spans columns 2 to 6 and rows 1 to 5, of which only columns 2
    // and 3 and rows 1 and 2 lie on the canvas. It meets the red only in column 2.
    ImageLayer* top = SolidLayer(image, 5, 5, kDrawableRgbAlpha, 50, { 255, 255, 255, 255 });
    TranslateLayer(top, 2, 1);
    AddLayer(image, top, 0);
    std::unique_ptr<CDibImage> picture(TakeFlattenedPicture(image));
    ASSERT_NE(picture, nullptr);
    EXPECT_EQ(picture->GetDepth(), 24);
    // The bottom layer has no alpha, so the result has none either, and uncovered places such as
    // (0, 0) come out black.
    EXPECT_FALSE(picture->HasAlpha());
    const HGLOBAL dib = picture->GetHandle();
    EXPECT_EQ(DibColourAt(dib, 0, 0), RGB(0, 0, 0));
    EXPECT_EQ(DibColourAt(dib, 1, 1), RGB(200, 0, 0));
    const int k = BlendMul(127, 255);
    // White moves a channel towards 255 by the share k, which joins the layer's opacity 127 with
    // the pixel's alpha 255. A channel at 200 gains about half of the remaining 55, and one at 0
    // ends near the middle.
    auto over = [&](int s1) { return s1 + BlendMul(255 - s1, k); };
    EXPECT_EQ(DibColourAt(dib, 2, 1), RGB(over(200), over(0), over(0)));
    EXPECT_EQ(DibColourAt(dib, 3, 0), RGB(0, 0, 0));
    EXPECT_EQ(DibColourAt(dib, 3, 2), RGB(over(0), over(0), over(0)));
}

TEST(LayeredImage, BottomWithAlphaKeepsTransparencyAndDissolve)
{
    LayeredImage* image = NewLayeredImage(3, 1, kBaseGrey);
    ImageLayer* bottom = SolidLayer(image, 2, 1, kDrawableGreyAlpha, 100, { 90, 255 }, kModeMultiply);
    AddLayer(image, bottom, 0);
    std::unique_ptr<CDibImage> picture(TakeFlattenedPicture(image));
    ASSERT_NE(picture, nullptr);
    ASSERT_TRUE(picture->HasAlpha());
    EXPECT_EQ(picture->GetAlpha(0, 0), 255);
    // The layer is 2 pixels wide on a canvas of 3, so column 2 is covered by nothing and stays
    // transparent.
    EXPECT_EQ(picture->GetAlpha(2, 0), 0);
    DWORD index = 0;
    picture->GetPixel(1, 0, index);
    EXPECT_EQ(index, 90u); // landed unchanged: multiplied onto the empty result it would be 0
    // The bottom's own mode is put back after the merge; a dissolving bottom keeps dissolving.
    LayeredImage* second = NewLayeredImage(2, 1, kBaseRgb);
    ImageLayer* kept = SolidLayer(second, 2, 1, kDrawableRgbAlpha, 100, { 1, 2, 3, 255 }, kModeMultiply);
    AddLayer(second, kept, 0);
    ImageLayer* merged = MergeLayers(second, { kept }, kMergeFlatten);
    ASSERT_NE(merged, nullptr);
    EXPECT_EQ(kept->mode, kModeMultiply);
    DWORD colour = 0;
    merged->pixels->GetPixel(0, 0, colour);
    EXPECT_EQ(colour, RGB(3, 2, 1)); // red, green, blue bytes until the hand-over: stored as given
    // The merge leaves its source layer alive: its mode is read above, and it is freed here apart
    // from the image.
    FreeImageLayer(kept);
    FreeLayeredImage(second);
}

TEST(LayeredImage, IndexedCanvasTakesItsMapAndRefusesOtherKinds)
{
    LayeredImage* image = NewLayeredImage(2, 1, kBaseIndexed);
    std::vector<std::uint8_t> map = { 10, 20, 30, 0, 0, 1, 200, 100, 50 };
    // Nine bytes make three colours. The layer's pixels hold index 2, which picks bytes 6 to 8:
    // 200, 100, 50.
    SetColormap(image, static_cast<int>(map.size()), map.data());
    AddLayer(image, SolidLayer(image, 2, 1, kDrawableIndexed, 100, { 2 }), 0);
    std::unique_ptr<CDibImage> picture(TakeFlattenedPicture(image));
    ASSERT_NE(picture, nullptr);
    EXPECT_EQ(DibColourAt(picture->GetHandle(), 0, 0), RGB(200, 100, 50));
    // Entry 1 is (0, 0, 1), one step from black, while entry 0 is (10, 20, 30).
    EXPECT_EQ(NearestColormapIndex(map.data(), 3, 0, 0, 0), 1);

    // A grey layer cannot go onto an RGB result.
    LayeredImage* mixed = NewLayeredImage(2, 1, kBaseRgb);
    AddLayer(mixed, SolidLayer(mixed, 2, 1, kDrawableRgb, 100, { 1, 2, 3 }), 0);
    // The mismatch makes the whole flatten fail; the grey layer is not just left out.
    AddLayer(mixed, SolidLayer(mixed, 2, 1, kDrawableGrey, 100, { 9 }), 0);
    EXPECT_EQ(TakeFlattenedPicture(mixed), nullptr);
}

} // namespace

// The layered import image: flattening visible layers onto the background or a clear canvas,
// masks, colour conversion of the background, layers lying partly or wholly off the canvas, and
// merges the kinds cannot make.
#include "engine/core/ImportImage.h"

#include "engine/core/DibImage.h"
#include "engine/core/EngineSettings.h"

#include <gtest/gtest.h>

#include <climits>
#include <memory>
#include <vector>

using namespace engine;

namespace {

// Lets a smart pointer free an import image through the engine's own function. Where a test hands
// the image over with release(), this deleter no longer runs.
struct FreeImage {
    void operator()(ImportImage* image) const { FreeImportImage(image); }
};
using ImagePtr = std::unique_ptr<ImportImage, FreeImage>;

// The background colour is a global engine setting that flattening reads, so each test sets a
// known one and puts the old one back. Solid builds the layers, and At reads the flattened result.
class ImportImageTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        saved_ = GetEngineSettings().backgroundColor;
        // Three different values, so that swapped channels would show in the results.
        GetEngineSettings().backgroundColor = platform::RGB(10, 20, 30);
    }
    void TearDown() override { GetEngineSettings().backgroundColor = saved_; }

    // A layer of one colour (red first, then alpha for the alpha kinds) added at (x, y).
    static ImportLayer* Solid(ImportImage* image, int type, int x, int y, int w, int h, std::vector<std::uint8_t> pixel,
        double opacity = 100, int mode = 0)
    {
        // Refused arguments give null, which Solid passes on to its caller.
        ImportLayer* layer = NewImportLayer(image, w, h, type, opacity, mode, "layer");
        if (!layer)
            return nullptr;
        // The pixel must have as many bytes as the layer type has channels, because the rows are
        // written from this buffer without a length: 15 x 15 in RGB needs 675 bytes.
        std::vector<std::uint8_t> rows;
        for (int i = 0; i < w * h; ++i)
            rows.insert(rows.end(), pixel.begin(), pixel.end());
        WriteImportLayerRows(layer, 0, h, rows.data());
        // Position 0 is the top of the stack: a layer added later covers the earlier ones, as the
        // mask test shows.
        AddImportLayer(image, layer, 0);
        TranslateImportLayer(layer, x, y);
        return layer;
    }

private:
    platform::COLORREF saved_ = 0;
};

// Blue, green, red of pixel (x, y) of a 24-bit result, then its alpha (255 without a buffer).
std::vector<int> At(const CDibImage& image, int x, int y)
{
    // The result stores blue first, so a layer given as { 200, 100, 50 } reads back as 50, 100,
    // 200.
    const std::uint8_t* p = image.GetPixelAddress(x, y);
    return { p[0], p[1], p[2], image.GetAlpha(x, y) };
}

TEST_F(ImportImageTest, FlattensVisibleLayersOntoTheBackgroundOrAClearCanvas)
{
    // The fixture's background in the order At returns it.
    const std::vector<int> background { 30, 20, 10, 255 };
    {
        SCOPED_TRACE("an opaque layer at (-10, -10) is clipped and the background shows past it");
        ImagePtr image(NewImportImage(20, 20, kImportBaseRgb));
        // The layer spans -10 to 4 on both axes, so (4, 4) is its last pixel on the canvas and (5,
        // 5) the first that shows background.
        Solid(image.get(), kImportRgb, -10, -10, 15, 15, { 200, 100, 50 });
        // Ownership of the import image passes to the call, hence release(); the flattened picture
        // belongs to the test.
        std::unique_ptr<CDibImage> out(TakeFlattenedImportImage(image.release()));
        ASSERT_TRUE(out);
        EXPECT_EQ(out->width, 20);
        EXPECT_EQ(out->bitsPerPixel, 24);
        // An opaque result carries no alpha buffer at all, which At reports as 255.
        EXPECT_EQ(out->alpha, nullptr);
        EXPECT_EQ(At(*out, 0, 0), (std::vector<int> { 50, 100, 200, 255 }));
        EXPECT_EQ(At(*out, 4, 4), (std::vector<int> { 50, 100, 200, 255 }));
        EXPECT_EQ(At(*out, 5, 5), background);
    }
    {
        SCOPED_TRACE("a layer with alpha lies on a clear canvas; a hidden layer does not show");
        ImagePtr image(NewImportImage(8, 8, kImportBaseRgb));
        // Covers columns and rows 2 to 5. Its alpha channel is what makes the canvas clear instead
        // of filled with the background colour.
        Solid(image.get(), kImportRgbAlpha, 2, 2, 4, 4, { 1, 2, 3, 255 });
        // Were this layer drawn, it would cover the whole canvas and the corners checked below
        // would be opaque.
        Solid(image.get(), kImportRgb, 0, 0, 8, 8, { 9, 9, 9 })->visible = false;
        std::unique_ptr<CDibImage> out(TakeFlattenedImportImage(image.release()));
        ASSERT_TRUE(out);
        ASSERT_NE(out->alpha, nullptr);
        EXPECT_EQ(At(*out, 3, 3), (std::vector<int> { 3, 2, 1, 255 }));
        EXPECT_EQ(out->GetAlpha(0, 0), 0);
        EXPECT_EQ(out->GetAlpha(7, 7), 0);
    }
    {
        SCOPED_TRACE("nothing visible flattens to nothing");
        ImagePtr image(NewImportImage(8, 8, kImportBaseRgb));
        Solid(image.get(), kImportRgb, 0, 0, 8, 8, { 9, 9, 9 })->visible = false;
        // This call leaves the image with its owner, unlike the Take variant, so get() is right
        // here.
        EXPECT_EQ(FlattenImportImage(image.get()), nullptr);
    }
}

TEST_F(ImportImageTest, AMaskHidesWhatItCovers)
{
    ImagePtr image(NewImportImage(4, 1, kImportBaseRgb));
    Solid(image.get(), kImportRgb, 0, 0, 4, 1, { 0, 0, 0 });
    ImportLayer* top = Solid(image.get(), kImportRgbAlpha, 0, 0, 4, 1, { 255, 255, 255, 255 });
    ImportLayerMask* mask = CreateImportLayerMask(top, kMaskWhite);
    // 0 hides the layer and 255 shows it: the two left pixels keep the black from below and the
    // two right ones turn white.
    const std::uint8_t values[4] = { 0, 0, 255, 255 };
    WriteImportMaskRows(mask, 0, 1, values);
    // Success returns the mask itself. The second call must return null and leave the first mask
    // in force.
    ASSERT_EQ(AddImportLayerMask(image.get(), top, mask), mask);
    EXPECT_EQ(AddImportLayerMask(image.get(), top, mask), nullptr) << "a layer takes one mask";
    // A move by zero must disturb neither the layer nor its mask.
    TranslateImportLayer(top, 0, 0);
    std::unique_ptr<CDibImage> out(TakeFlattenedImportImage(image.release()));
    ASSERT_TRUE(out);
    EXPECT_EQ(At(*out, 0, 0), (std::vector<int> { 0, 0, 0, 255 }));
    EXPECT_EQ(At(*out, 3, 0), (std::vector<int> { 255, 255, 255, 255 }));
}

TEST_F(ImportImageTest, TheBackgroundTakesTheCanvasKind)
{
    {
        SCOPED_TRACE("grey: 0.30 x 10 + 0.59 x 20 + 0.11 x 30 + 0.001 truncated");
        ImagePtr image(NewImportImage(4, 4, kImportBaseGrey));
        Solid(image.get(), kImportGrey, 3, 3, 1, 1, { 77 });
        std::unique_ptr<CDibImage> out(TakeFlattenedImportImage(image.release()));
        ASSERT_TRUE(out);
        ASSERT_EQ(out->bitsPerPixel, 8);
        // 3 + 11.8 + 3.3 + 0.001 = 18.101, which becomes 18. The picture has one byte per pixel,
        // so the address gives the sample directly.
        EXPECT_EQ(*out->GetPixelAddress(0, 0), 18);
        EXPECT_EQ(*out->GetPixelAddress(3, 3), 77);
    }
    {
        SCOPED_TRACE("indexed: the nearest entry, and the map becomes the colour table");
        ImagePtr image(NewImportImage(4, 4, kImportBaseIndexed));
        // Red, green, blue triples, so 9 bytes make 3 colours. From the background (10, 20, 30),
        // entry 1 is 4 + 4 + 9 = 17 away in squares and black is 1400 away, so the background
        // becomes index 1.
        const std::uint8_t map[9] = { 255, 255, 255, 12, 18, 33, 0, 0, 0 };
        SetImportColormap(image.get(), map, 9);
        EXPECT_EQ(image->colorCount, 3);
        Solid(image.get(), kImportIndexed, 0, 0, 1, 1, { 2 });
        std::unique_ptr<CDibImage> out(TakeFlattenedImportImage(image.release()));
        ASSERT_TRUE(out);
        // The layer's own index is kept as it is; only the background is matched against the map.
        EXPECT_EQ(*out->GetPixelAddress(0, 0), 2);
        EXPECT_EQ(*out->GetPixelAddress(1, 1), 1);
        platform::GlobalLockGuard lock(out->dib);
        // The colour table follows the 40-byte info header.
        const auto* table = reinterpret_cast<const platform::RGBQUAD*>(lock.bytes() + 40);
        EXPECT_EQ(std::vector<int>({ table[1].rgbRed, table[1].rgbGreen, table[1].rgbBlue }),
            std::vector<int>({ 12, 18, 33 }));
    }
}

TEST_F(ImportImageTest, LayersOffTheCanvasAreClippedAway)
{
    struct Case {
        // Here covered is the number of canvas pixels the layer reaches. At (-3, -3) a 5 x 5 layer
        // keeps columns and rows 0 and 1, hence 4; at x = -60000 a width of 60002 leaves columns 0
        // and 1 of one row, hence 2.
        int x, y, w, h, covered;
    };
    for (const Case c : { Case { 20, 0, 5, 5, 0 }, Case { -5, -5, 5, 5, 0 }, Case { -3, -3, 5, 5, 4 },
             Case { INT_MAX - 2, INT_MAX - 2, 100, 100, 0 }, Case { INT_MIN, INT_MIN, 100, 100, 0 },
             Case { -60000, 3, 60002, 1, 2 } }) {
        SCOPED_TRACE(testing::Message() << c.x << ", " << c.y);
        ImagePtr image(NewImportImage(10, 10, kImportBaseRgb));
        // For the layer near INT_MAX, x + width does not fit in an int, so clipping must not
        // depend on that sum being formed in 32 bits.
        ASSERT_TRUE(Solid(image.get(), kImportRgb, c.x, c.y, c.w, c.h, { 1, 2, 3 }));
        std::unique_ptr<CDibImage> out(TakeFlattenedImportImage(image.release()));
        // A layer wholly off the canvas still counts as visible: the result is a plain background
        // and not null.
        ASSERT_TRUE(out);
        int covered = 0;
        for (int y = 0; y < 10; ++y)
            for (int x = 0; x < 10; ++x)
                covered += At(*out, x, y) == std::vector<int> { 3, 2, 1, 255 };
        EXPECT_EQ(covered, c.covered);
    }

    ImagePtr image(NewImportImage(10, 10, kImportBaseRgb));
    ImportLayer* far = Solid(image.get(), kImportRgb, INT_MAX - 2, INT_MIN + 2, 10, 10, { 1, 2, 3 });
    TranslateImportLayer(far, 10, -10);
    // Moves stop at the ends of the int range instead of wrapping round: INT_MAX - 2 + 10 stays
    // INT_MAX, and INT_MIN + 2 - 10 stays INT_MIN.
    EXPECT_EQ(far->x, INT_MAX);
    EXPECT_EQ(far->y, INT_MIN);
    ImportLayer* near = Solid(image.get(), kImportRgb, 0, 0, 10, 10, { 1, 2, 3 });
    // The failed merge must leave both layers in the image, because the next call merges the same
    // two.
    EXPECT_EQ(MergeImportLayers(image.get(), { near, far }, kMergeExpand), nullptr) << "a box no layer can span";
    ImportLayer* clipped = MergeImportLayers(image.get(), { near, far }, kMergeClipToImage);
    ASSERT_TRUE(clipped);
    EXPECT_EQ(clipped->width, 10);
    // The merged layer takes the place of both sources in the list. They are no longer freed with
    // the image, so the test frees them itself.
    EXPECT_EQ(image->layers, std::vector<ImportLayer*> { clipped });
    FreeImportLayer(near);
    FreeImportLayer(far);
}

TEST_F(ImportImageTest, RefusesWhatItCannotMake)
{
    ImagePtr image(NewImportImage(4, 4, kImportBaseRgb));
    EXPECT_EQ(NewImportImage(0, 4, kImportBaseRgb), nullptr);
    EXPECT_EQ(NewImportImage(4, 4, 3), nullptr);
    EXPECT_EQ(NewImportLayer(image.get(), 0, 1, kImportRgb, 100, 0, ""), nullptr);
    EXPECT_EQ(NewImportLayer(image.get(), 1, 1, 6, 100, 0, ""), nullptr);
    EXPECT_EQ(NewImportLayer(image.get(), 1, 1, kImportRgb, 101, 0, ""), nullptr);
    EXPECT_EQ(NewImportLayer(image.get(), 1, 1, kImportRgb, 100, 16, ""), nullptr);
    // 2^40 pixels: each side is acceptable as a number, but the product does not fit in 32 bits.
    EXPECT_EQ(NewImportLayer(image.get(), 1 << 20, 1 << 20, kImportRgb, 100, 0, ""), nullptr);
    EXPECT_EQ(NewImportLayer(nullptr, 1, 1, kImportRgb, 100, 0, ""), nullptr);

    // Layers that were never added are not owned by the image, so they need owners of their own.
    std::unique_ptr<ImportLayer> half(NewImportLayer(image.get(), 1, 1, kImportRgb, 50, 0, ""));
    std::unique_ptr<ImportLayer> full(NewImportLayer(image.get(), 1, 1, kImportRgb, 100, 0, ""));
    // 50 percent of 255 is 127.5, cut to 127.
    EXPECT_EQ(half->opacity, 127);
    EXPECT_EQ(full->opacity, 255);

    SetImportResolution(image.get(), 0.001, 300);
    // A resolution that is too small is replaced by 72 and not stored.
    EXPECT_EQ(image->resolutionX, 72);
    SetImportResolution(image.get(), 300, 300);
    EXPECT_EQ(image->resolutionY, 300);

    // A grey layer cannot be laid on an RGB canvas: the merge fails and the layer stays.
    ImportLayer* grey = Solid(image.get(), kImportGrey, 0, 0, 2, 2, { 5 });
    EXPECT_EQ(AddImportLayer(image.get(), grey, 0), nullptr) << "already in the image";
    EXPECT_EQ(FlattenImportImage(image.get()), nullptr);
    // After the refused merge the image is still whole and owned by the test.
    EXPECT_EQ(image->layers.size(), 1u);
}

} // namespace

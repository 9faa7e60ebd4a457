// List thumbnails: the source placed in its box over the checkerboard or black, alpha blended
// over the check colours, single channels as grey.
#include "engine/core/DibImage.h"
#include "engine/core/EngineTables.h"
#include "engine/dialogs/windows/ListThumbnails.h"

#include <gtest/gtest.h>

#include <array>
#include <memory>

namespace engine {
namespace {

// Pixel (x, y) from the top: blue, green, red of a 24-bit picture, or the grey value three times.
std::array<int, 3> at(const CDibImage& image, int x, int y)
{
    const std::uint8_t* p = image.GetPixelAddress(x, y);
    if (image.bitsPerPixel == 8)
        return { p[0], p[0], p[0] };
    return { p[0], p[1], p[2] };
}

std::unique_ptr<CDibImage> source(int w, int h, bool withAlpha)
{
    auto image = std::make_unique<CDibImage>();
    image->Create(w, h, 24);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
            image->SetPixel(x, y, platform::RGB(200, 10 * x, 20 * y + 1)); // bytes: blue, green, red
    if (withAlpha)
        image->CreateAlpha(255);
    return image;
}

// The checkerboard's grey at (x, y): 4 x 4 squares, light first, alternating in bands of rows.
int check(int x, int y)
{
    return ((x + ((y & 4) ? 4 : 0)) & 4) ? kCheckDark : kCheckLight;
}

TEST(ListThumbnails, TablesAreBuiltOnFirstUseAndFreedOnce)
{
    FreePreviewTables(); // before any rendering: nothing to free
    EXPECT_FALSE(PreviewTablesBuilt());
    auto image = source(2, 2, false);
    std::unique_ptr<CDibImage> preview(RenderPreview(image.get(), 4, 4, 0, 0, -1, 1));
    ASSERT_TRUE(preview);
    EXPECT_TRUE(PreviewTablesBuilt());
    FreePreviewTables();
    EXPECT_FALSE(PreviewTablesBuilt());
    // Built tables go with the engine's other tables when it stops.
    SetupPreviewTables();
    ReleaseEngineTables();
    EXPECT_FALSE(PreviewTablesBuilt());
}

TEST(ListThumbnails, SourceOutsideTheBoxGivesOnlyMargin)
{
    for (bool withAlpha : { false, true }) {
        auto image = source(5, 5, withAlpha);
        for (int x : { 40, -5, -100 }) {
            std::unique_ptr<CDibImage> preview(RenderPreview(image.get(), 32, 32, x, 0, -1, 1));
            ASSERT_TRUE(preview);
            ASSERT_EQ(preview->bitsPerPixel, 24);
            for (int py = 0; py < 32; ++py)
                for (int px = 0; px < 32; ++px) {
                    int grey = withAlpha ? check(px, py) : 0;
                    ASSERT_EQ(at(*preview, px, py), (std::array<int, 3> { grey, grey, grey }))
                        << px << "," << py << " alpha " << withAlpha << " x " << x;
                }
        }
    }
}

TEST(ListThumbnails, PlacesTheSourceAndBlendsItsAlpha)
{
    auto image = source(3, 2, true);
    image->SetAlpha(0, 0, 0);
    image->SetAlpha(1, 0, 128);
    std::unique_ptr<CDibImage> preview(RenderPreview(image.get(), 8, 8, 3, 2, -1, 1));
    ASSERT_TRUE(preview);
    // Fully transparent shows the check, half transparent blends over it, opaque is itself.
    int c = check(3, 2);
    EXPECT_EQ(at(*preview, 3, 2), (std::array<int, 3> { c, c, c }));
    int c4 = check(4, 2);
    auto blend = [&](int v) { return ((255 - 128) * c4 + v * 128) / 255; };
    EXPECT_EQ(at(*preview, 4, 2), (std::array<int, 3> { blend(1), blend(10), blend(200) }));
    EXPECT_EQ(at(*preview, 5, 3), (std::array<int, 3> { 21, 20, 200 }));
    // Around it the checkerboard.
    EXPECT_EQ(at(*preview, 2, 2)[0], check(2, 2));
    EXPECT_EQ(at(*preview, 6, 4)[0], check(6, 4));

    // Without the colour flag the alpha is not used and the result is grey.
    std::unique_ptr<CDibImage> grey(RenderPreview(image.get(), 8, 8, 3, 2, -1, 0));
    ASSERT_TRUE(grey);
    EXPECT_EQ(grey->bitsPerPixel, 8);
    EXPECT_EQ(at(*grey, 3, 2)[0], 1); // the first byte of the pixel
    EXPECT_EQ(at(*grey, 0, 0)[0], 0);
}

TEST(ListThumbnails, OneChannelShowsAsGreyInBothDepths)
{
    auto image = source(4, 4, false);
    for (int colour : { 0, 1 }) {
        std::unique_ptr<CDibImage> preview(RenderPreview(image.get(), 4, 4, 0, 0, 2, colour));
        ASSERT_TRUE(preview);
        for (int y = 0; y < 4; ++y)
            for (int x = 0; x < 4; ++x)
                EXPECT_EQ(at(*preview, x, y), (std::array<int, 3> { 200, 200, 200 }));
        std::unique_ptr<CDibImage> green(RenderPreview(image.get(), 4, 4, 0, 0, 1, colour));
        EXPECT_EQ(at(*green, 3, 0)[0], 30);
    }
    // Channels a source does not have give nothing rather than a neighbour's bytes.
    EXPECT_EQ(RenderPreview(image.get(), 4, 4, 0, 0, 3, 1), nullptr);
    CDibImage grey8;
    grey8.CreateGray8(2, 2);
    EXPECT_EQ(RenderPreview(&grey8, 4, 4, 0, 0, 1, 1), nullptr);
    std::unique_ptr<CDibImage> fromGrey(RenderPreview(&grey8, 4, 4, 0, 0, -1, 1));
    EXPECT_TRUE(fromGrey);
    EXPECT_EQ(RenderPreview(nullptr, 4, 4, 0, 0, -1, 1), nullptr);
    EXPECT_EQ(RenderPreview(image.get(), 0, 4, 0, 0, -1, 1), nullptr);
}

} // namespace
} // namespace engine

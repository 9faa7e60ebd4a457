// Pixel regions over a picture with an alpha plane and over plain buffers.
#include "app/imagefiles/PixelRegion.h"

#include "app/image/CDibImage.h"

#include <gtest/gtest.h>

#include <numeric>
#include <vector>

using namespace app;

namespace {

TEST(PixelRegion, RectanglesGoInAndOutOfAPictureWithAlpha)
{
    CDibImage image;
    ASSERT_TRUE(image.Create(5, 4, 24));
    ASSERT_TRUE(image.CreateAlpha(255));
    PixelRegion region;
    PixelRegionInit(&region, &image, 0, 0, 5, 4, 1);
    EXPECT_EQ(region.bytesPerPixel, 3);
    EXPECT_EQ(region.stride, image.GetBytesPerLine());
    EXPECT_EQ(region.dirty, 1);
    EXPECT_TRUE(PixelRegionHasAlpha(&region));

    // A 2 x 2 rectangle at (1, 2): red, green, blue, alpha in; blue, green, red stored.
    std::vector<std::uint8_t> in = { 10, 20, 30, 40, 11, 21, 31, 41, 12, 22, 32, 42, 13, 23, 33, 43 };
    PixelRegionSetRectReversed(&region, 1, 2, 2, 2, in.data());
    platform::COLORREF colour = 0;
    ASSERT_TRUE(image.GetPixelRGB(2, 3, colour));
    EXPECT_EQ(colour, platform::RGB(13, 23, 33));
    EXPECT_EQ(image.GetAlpha(2, 3), 43);
    EXPECT_EQ(image.GetAlpha(0, 0), 255);

    const std::vector<std::uint8_t> out = { 30, 20, 10, 40, 31, 21, 11, 41, 32, 22, 12, 42, 33, 23, 13, 43 };
    PixelRegionSetRect(&region, 1, 2, 2, 2, out.data());
    ASSERT_TRUE(image.GetPixelRGB(1, 2, colour));
    EXPECT_EQ(colour, platform::RGB(10, 20, 30));

    // A rectangle reaching past the picture writes only its inside part.
    std::vector<std::uint8_t> big(4 * 4 * 4, 7);
    PixelRegionSetRect(&region, 3, 2, 4, 4, big.data());
    ASSERT_TRUE(image.GetPixelRGB(4, 3, colour));
    EXPECT_EQ(colour, platform::RGB(7, 7, 7));
    EXPECT_EQ(image.GetAlpha(4, 3), 7);
}

TEST(PixelRegion, FillCopyAndSwapOverBuffers)
{
    std::vector<std::uint8_t> colourA(4 * 3 * 3, 0), alphaA(4 * 3, 0);
    std::vector<std::uint8_t> colourB(4 * 3 * 3), alphaB(4 * 3);
    std::iota(colourB.begin(), colourB.end(), 0);
    std::iota(alphaB.begin(), alphaB.end(), 100);
    auto buffer = [](std::vector<std::uint8_t>& colour, std::vector<std::uint8_t>& alpha) {
        PixelRegion r;
        r.colorData = colour.data();
        r.alphaData = alpha.data();
        r.stride = 12;
        r.width = 4;
        r.height = 3;
        r.bytesPerPixel = 3;
        return r;
    };
    PixelRegion a = buffer(colourA, alphaA), b = buffer(colourB, alphaB);
    std::vector<std::uint8_t> originalB = colourB, originalAlphaB = alphaB;

    CopyRegion(&b, &a);
    EXPECT_EQ(colourA, originalB);
    EXPECT_EQ(alphaA, originalAlphaB);
    const std::uint8_t fill[4] = { 1, 2, 3, 200 };
    ColorRegion(&b, fill);
    EXPECT_EQ(colourB[9], 1);
    EXPECT_EQ(colourB[35], 3);
    EXPECT_EQ(alphaB[11], 200);
    SwapRegions(&a, &b);
    EXPECT_EQ(colourB, originalB);
    EXPECT_EQ(alphaB, originalAlphaB);
    EXPECT_EQ(alphaA[0], 200);

    std::uint8_t table[2 * 4] = { 0, 0, 0, 9, 0, 0, 0, 9 };
    const std::uint8_t triples[6] = { 10, 20, 30, 40, 50, 60 };
    RgbPaletteToColorTable(table, 2, triples);
    EXPECT_EQ(
        std::vector<std::uint8_t>(table, table + 8), (std::vector<std::uint8_t> { 30, 20, 10, 9, 60, 50, 40, 9 }));
}

} // namespace

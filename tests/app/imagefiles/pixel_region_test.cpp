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

// Reading a rectangle gives back what was stored, alpha after colour; rows are stored one at a
// time with or without alpha; grey bytes fill every colour byte of a picture.
TEST(PixelRegion, RectanglesReadBackRowsStoreAndGreyWidens)
{
    CDibImage image;
    ASSERT_TRUE(image.Create(5, 4, 24));
    ASSERT_TRUE(image.CreateAlpha(255));
    PixelRegion region;
    PixelRegionInit(&region, &image, 0, 0, 5, 4, 0);
    std::vector<std::uint8_t> in(2 * 2 * 4);
    std::iota(in.begin(), in.end(), 1);
    PixelRegionSetRect(&region, 1, 2, 2, 2, in.data());
    std::vector<std::uint8_t> out(in.size(), 0);
    PixelRegionGetRect(&region, 1, 2, 2, 2, out.data());
    EXPECT_EQ(out, in);
    // Reaching past the picture: its inside part is read, the rest of the caller's rows kept.
    std::vector<std::uint8_t> past(3 * 2 * 4, 99);
    PixelRegionGetRect(&region, 3, 2, 3, 2, past.data());
    EXPECT_EQ(std::vector<std::uint8_t>(past.begin(), past.begin() + 8), std::vector<std::uint8_t>({ 0, 0, 0, 255, 0, 0, 0, 255 }));
    EXPECT_EQ(std::vector<std::uint8_t>(past.begin() + 8, past.begin() + 12), std::vector<std::uint8_t>(4, 99));

    // One row with alpha: blue, green, red and alpha of each pixel.
    std::vector<std::uint8_t> row(5 * 4);
    std::iota(row.begin(), row.end(), 1);
    PixelRegionSetRow(&region, 0, 0, 5, row.data());
    platform::COLORREF colour = 0;
    ASSERT_TRUE(image.GetPixelRGB(4, 0, colour));
    EXPECT_EQ(colour, platform::RGB(19, 18, 17));
    EXPECT_EQ(image.GetAlpha(4, 0), 20);
    // Without alpha the row is the picture's bytes as they come; a row below the picture is none.
    CDibImage opaque;
    ASSERT_TRUE(opaque.Create(5, 4, 24));
    PixelRegion plain;
    PixelRegionInit(&plain, &opaque, 0, 0, 5, 4, 0);
    PixelRegionSetRow(&plain, 0, 3, 5, row.data());
    PixelRegionSetRow(&plain, 0, 4, 5, row.data());
    ASSERT_TRUE(opaque.GetPixelRGB(4, 3, colour));
    EXPECT_EQ(colour, platform::RGB(15, 14, 13));
    std::vector<std::uint8_t> back(5 * 3);
    PixelRegionGetRect(&plain, 0, 3, 5, 1, back.data());
    EXPECT_EQ(back, std::vector<std::uint8_t>(row.begin(), row.begin() + 15));

    // Grey bytes into every colour byte of a picture; its alpha becomes opaque.
    ASSERT_TRUE(image.CreateAlpha(0));
    std::vector<std::uint8_t> grey = { 0, 50, 100, 150, 200, 1, 51, 101, 151, 201, 2, 52, 102, 152, 202, 3, 53, 103, 153, 203 };
    PixelRegion greyRegion;
    greyRegion.colorData = grey.data();
    greyRegion.stride = 5;
    greyRegion.width = 5;
    greyRegion.height = 4;
    greyRegion.bytesPerPixel = 1;
    GrayToColorRegion(&greyRegion, &region);
    ASSERT_TRUE(image.GetPixelRGB(3, 2, colour));
    EXPECT_EQ(colour, platform::RGB(152, 152, 152));
    ASSERT_TRUE(image.GetPixelRGB(4, 3, colour));
    EXPECT_EQ(colour, platform::RGB(203, 203, 203));
    EXPECT_EQ(image.GetAlpha(3, 2), 255);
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

// Bevels, frames, trimming, the opaque area and the alpha helpers of the engine image.
#include "engine/core/DibImage.h"
#include "engine/core/Services.h"
#include "fixtures.h"

#include <gtest/gtest.h>

#include <array>
#include <memory>
#include <vector>

using namespace engine;
using enginetest::Dib24;
using enginetest::Greys;
using enginetest::Pattern;
using Image = enginetest::TestImage;

namespace {

// Picture operations are run on small 24-bit images in memory and checked pixel by pixel against
// values worked out by hand. Bevel, AddFrame, Trim and UnderlayTiledImage change the image they
// are called on, so cases that need the original picture build a new one. Results come back as
// colours, alpha values and rectangles whose right and bottom edges lie just outside the area. The
// last test replaces the document services with a recorder to see which repaint requests an image
// sends.
COLORREF Grey(int v)
{
    return platform::RGB(v, v, v);
}

using FramesTest = enginetest::IsolatedTest;

TEST_F(FramesTest, BevelShades)
{
    // Raised on white: left 255, top 255, right 190, bottom 135; on black 65, 120, 0, 0.
    for (auto [level, l, t, r, b] : std::vector<std::array<int, 5>> { { 255, 255, 255, 190, 135 }, { 0, 65, 120, 0, 0 } }) {
        // The sides shift the level by +65 left, +120 top, -65 right and -120 bottom, held within
        // 0 to 255. White can therefore only show the dark sides, and black only the light ones.
        Image image(8, 8, static_cast<std::uint8_t>(level));
        ASSERT_EQ(image.dib.Bevel(2, 1, 1), 1);
        EXPECT_EQ(image.red(4, 0), t); // band height 1: row 0 is all top
        EXPECT_EQ(image.red(0, 0), t);
        // With sides 2 wide, x 0 and 1 are the left band and x 6 and 7 the right one; the middle
        // keeps its level.
        EXPECT_EQ(image.red(1, 4), l);
        EXPECT_EQ(image.red(6, 4), r);
        EXPECT_EQ(image.red(4, 4), level);
        // The last row: sideWidth pixels of the left and right formulas around the bottom.
        EXPECT_EQ(image.red(1, 7), l);
        EXPECT_EQ(image.red(2, 7), b);
        EXPECT_EQ(image.red(6, 7), r);
    }
    // Sunken swaps the sides.
    Image sunken(8, 8, std::uint8_t { 255 });
    // The top now takes the bottom's 255 - 120 and the left the right's 255 - 65.
    ASSERT_EQ(sunken.dib.Bevel(2, 1, 0), 1);
    EXPECT_EQ(sunken.red(4, 0), 135);
    EXPECT_EQ(sunken.red(0, 4), 190);

    Image image(8, 8, std::uint8_t { 100 });
    // Two bands of 4 would leave nothing of the 8 pixels between them, so either direction is
    // refused.
    EXPECT_EQ(image.dib.Bevel(4, 1, 1), 0);
    EXPECT_EQ(image.dib.Bevel(1, 4, 1), 0);
    // A band much taller than the sides are wide stays inside each row.
    Image tall(6, 40, std::uint8_t { 100 });
    EXPECT_EQ(tall.dib.Bevel(1, 15, 1), 1);
}

TEST_F(FramesTest, AddBorderAndFrame)
{
    auto rgb = Pattern(10, 10);
    Image border(10, 10, rgb);
    border.dib.CreateAlpha(255);
    border.dib.SetAlpha(0, 0, 9);
    RECT placed {};
    // The spec gives the left and top margins, the full new size, then the outer and inner bevel
    // widths. The right margin is what remains: 20 - 5 - 10 = 5.
    ASSERT_EQ(border.dib.AddFrame(FrameSpec { 5, 5, 20, 20, 0, 0 }, Grey(51), nullptr, &placed), 1);
    EXPECT_EQ(border.dib.width, 20);
    EXPECT_EQ(border.dib.height, 20);
    EXPECT_EQ(placed.left, 5);
    EXPECT_EQ(placed.top, 5);
    EXPECT_EQ(placed.right, 15);
    EXPECT_EQ(placed.bottom, 15);
    EXPECT_EQ(border.colour(5, 5), platform::RGB(rgb[0], rgb[1], rgb[2]));
    EXPECT_EQ(border.colour(0, 0), Grey(51));
    // Alpha moves along with the picture, and the new border is opaque.
    EXPECT_EQ(border.dib.GetAlpha(5, 5), 9);
    EXPECT_EQ(border.dib.GetAlpha(0, 0), 255);

    // Outer bevel 1 and inner 1 around a 2x2 grey-102 picture in margins of 3; shades of 51:
    // light1 115, light2 151, dark1 27, dark2 22.
    Image framed(2, 2, std::uint8_t { 102 });
    // Each margin of 3 is one pixel of outer bevel, one flat and one of inner bevel. The inner
    // bevel has its light and dark sides swapped, so the picture appears sunken in a raised frame.
    ASSERT_EQ(framed.dib.AddFrame(FrameSpec { 3, 3, 8, 8, 1, 1 }, Grey(51), nullptr, &placed), 1);
    const std::vector<std::vector<int>> expected = {
        { 115, 115, 115, 115, 115, 115, 115, 115 }, // outer top: light1
        { 151, 51, 51, 51, 51, 51, 51, 27 }, // flat
        { 151, 51, 22, 22, 22, 22, 51, 27 }, // inner top bevel
        { 151, 51, 27, 102, 102, 151, 51, 27 }, // picture rows
        { 151, 51, 27, 102, 102, 151, 51, 27 },
        { 151, 51, 115, 115, 115, 115, 51, 27 }, // inner bottom bevel
        { 151, 51, 51, 51, 51, 51, 51, 27 },
        { 22, 22, 22, 22, 22, 22, 22, 22 }, // outer bottom: dark2
    };
    for (int y = 0; y < 8; ++y)
        for (int x = 0; x < 8; ++x)
            EXPECT_EQ(framed.red(x, y), expected[y][x]) << x << "," << y;

    Image image(4, 4, std::uint8_t { 0 });
    // A left margin of 2 and a picture 4 wide need at least 6, and only 5 are given.
    EXPECT_EQ(image.dib.AddFrame(FrameSpec { 2, 2, 5, 8, 0, 0 }, 0, nullptr, &placed), 0); // too narrow
    EXPECT_EQ(image.dib.AddFrame(FrameSpec { 2, 2, 8, 8, -1, 0 }, 0, nullptr, &placed), 0);
    EXPECT_EQ(image.dib.AddFrame(FrameSpec { 0, 0, 12, 12, 1, 1 }, 0, nullptr, &placed), 0); // margins < bevels
    // A refused frame leaves the picture as it was.
    EXPECT_EQ(image.dib.width, 4);
}

TEST_F(FramesTest, Trim)
{
    // White 12x10 with content at x 4..6, y 3..5.
    auto make = [] {
        // Trim cuts the image in place, so each case starts from a new one.
        auto image = std::make_unique<Image>(12, 10, std::uint8_t { 255 });
        for (int y = 3; y <= 5; ++y)
            for (int x = 4; x <= 6; ++x)
                image->dib.SetPixelRGB(x, y, Grey(10));
        return image;
    };
    const int all = kTrimBottom | kTrimTop | kTrimLeft | kTrimRight;
    struct Case {
        TrimSpec spec;
        int flags;
        int tolerance;
        RECT kept;
    };
    // With edge flags the last two spec values are margins kept around the content: 2 turns
    // 4,3,7,6 into 2,1,9,8. Without flags the spec is width, height, left and top: 5x4 at -2,8
    // covers x -2 to 3 and y 8 to 12, clipped to 0,8,3,10. Edges without their flag stay put, as
    // the right and bottom do in the fourth case.
    for (const Case& c : std::vector<Case> {
             { { 0, 0, 0, 0 }, all, 0, { 4, 3, 7, 6 } },
             { { 0, 0, 2, 2 }, all, 0, { 2, 1, 9, 8 } },
             { { 0, 0, 5, 5 }, all, 0, { 0, 0, 12, 10 } }, // margins clipped: the whole picture, refused below
             { { 0, 0, 0, 0 }, kTrimTop | kTrimLeft, 0, { 4, 3, 12, 10 } },
             { { 0, 0, 0, 0 }, all, 430, { 0, 0, 0, 0 } }, // 430^2 > 3 * 245^2: nothing is content
             { { 5, 4, -2, 8 }, 0, 0, { 0, 8, 3, 10 } }, // a requested rectangle, clipped
             { { 5, 4, 12, 0 }, 0, 0, { 0, 0, 0, 0 } }, // starts beyond the right edge
         }) {
        auto image = make();
        RECT kept {};
        int result = image->dib.Trim(c.spec, 0, c.flags, c.tolerance, 0, &kept);
        // Zeros in the table stand for a refusal. Keeping the whole 12x10 picture counts as one
        // too, since nothing would be cut.
        bool expectTrim = c.kept.right > 0 && !(c.kept.right == 12 && c.kept.bottom == 10 && c.kept.left == 0 && c.kept.top == 0);
        ASSERT_EQ(result, expectTrim ? 1 : 0) << c.kept.left << "," << c.kept.top;
        if (!expectTrim)
            continue;
        EXPECT_EQ(kept.left, c.kept.left);
        EXPECT_EQ(kept.top, c.kept.top);
        EXPECT_EQ(kept.right, c.kept.right);
        EXPECT_EQ(kept.bottom, c.kept.bottom);
        EXPECT_EQ(image->dib.width, c.kept.right - c.kept.left);
        EXPECT_EQ(image->dib.height, c.kept.bottom - c.kept.top);
    }
    // One colour: nothing to trim. Transparent pixels are never content.
    Image flat(5, 5, std::uint8_t { 7 });
    EXPECT_EQ(flat.dib.Trim(TrimSpec {}, 1, all, 0, 0, nullptr), 0);
    // The dark square is still there in colour, but with alpha 0 throughout it no longer counts.
    auto hidden = make();
    hidden->dib.CreateAlpha(0);
    EXPECT_EQ(hidden->dib.Trim(TrimSpec {}, 0, all, 0, 0, nullptr), 0);
}

TEST_F(FramesTest, OpaqueAreaAndCropping)
{
    Image image(6, 5, Pattern(6, 5));
    int l, t, r, b;
    // An image without alpha and one that is fully transparent both have no opaque area, and
    // cropping gives null for either.
    EXPECT_FALSE(image.dib.GetOpaqueBounds(&l, &t, &r, &b));
    EXPECT_EQ(CropToOpaqueArea(&image.dib, 0), nullptr);
    image.dib.CreateAlpha(0);
    EXPECT_FALSE(image.dib.GetOpaqueBounds(&l, &t, &r, &b));
    EXPECT_EQ(CropToOpaqueArea(&image.dib, 0), nullptr);

    image.dib.SetAlpha(2, 1, 200);
    image.dib.SetAlpha(3, 2, 255);
    ASSERT_TRUE(image.dib.GetOpaqueBounds(&l, &t, &r, &b));
    EXPECT_EQ((std::array<int, 4> { l, t, r, b }), (std::array<int, 4> { 2, 1, 4, 3 }));
    // The crop is a new image that the caller owns. The 2x2 area with a margin of 1 on each side
    // makes it 4x4.
    std::unique_ptr<CDibImage> crop(CropToOpaqueArea(&image.dib, 1));
    ASSERT_TRUE(crop);
    EXPECT_EQ(crop->width, 4);
    EXPECT_EQ(crop->height, 4);
    // The offset is the corner of the opaque area itself, without the margin.
    EXPECT_EQ(crop->offsetX, 2);
    EXPECT_EQ(crop->offsetY, 1);
    EXPECT_EQ(crop->GetAlpha(1, 1), 200);
    EXPECT_EQ(crop->GetAlpha(0, 0), 0);
    // Starting from 1 shows that the margin's black was really read and not just left over.
    COLORREF c = 1;
    crop->GetPixelRGB(0, 0, &c);
    EXPECT_EQ(c, 0u);
    crop->GetPixelRGB(1, 1, &c);
    EXPECT_EQ(c, image.colour(2, 1));

    // Opaque at the top-left and bottom-right: reported opaque everywhere; the whole image
    // with no margin is the image itself.
    image.dib.SetAlpha(0, 0, 1);
    image.dib.SetAlpha(5, 4, 1);
    ASSERT_TRUE(image.dib.GetOpaqueBounds(&l, &t, &r, &b));
    EXPECT_EQ((std::array<int, 4> { l, t, r, b }), (std::array<int, 4> { 0, 0, 6, 5 }));
    // No new image is made here, so the result must not be deleted as a crop would be.
    EXPECT_EQ(CropToOpaqueArea(&image.dib, 0), &image.dib);
}

TEST_F(FramesTest, UnderlayAndBlendedPaletteColours)
{
    Image image(4, 2, std::uint8_t { 200 });
    image.dib.CreateAlpha(255);
    image.dib.SetAlpha(0, 0, 0);
    image.dib.SetAlpha(1, 0, 51);
    image.dib.SetAlpha(3, 1, 0);
    Image tile(3, 1, std::vector<std::uint8_t> { 10, 10, 10, 20, 20, 20, 30, 30, 30 });
    // The area starts left of the picture, yet the tile is counted from the picture's own x 0:
    // column 0 shows the tile's first pixel, not its second.
    image.dib.UnderlayTiledImage(-1, 0, 5, 2, &tile.dib);
    EXPECT_EQ(image.red(0, 0), 10);
    // Alpha weighs the picture against the tile: (10200 + 4080) / 255 = 56.
    EXPECT_EQ(image.red(1, 0), (200 * 51 + 20 * 204) / 255);
    EXPECT_EQ(image.red(3, 1), 10); // x 3 mod 3
    EXPECT_EQ(image.red(2, 0), 200);
    // The colour has changed but the alpha has not, so the pixel still counts as transparent.
    EXPECT_EQ(image.dib.GetAlpha(0, 0), 0);

    // x 4 is one past the last column.
    EXPECT_EQ(image.dib.GetAlphaPtr(4, 0), nullptr);
    EXPECT_EQ(*image.dib.GetAlphaPtr(1, 0), 51);

    // Half-transparent colours, each source colour once, never beyond the maximum.
    Image half(3, 3, Pattern(3, 3));
    half.dib.CreateAlpha(128);
    half.dib.SetPixelRGB(1, 0, half.colour(0, 0));
    half.dib.SetAlpha(2, 2, 255);
    LOGPALETTE palette {};
    palette.palNumEntries = 2;
    half.dib.AddBlendedColorsToPalette(Grey(0), &palette, 100);
    EXPECT_EQ(palette.palNumEntries, 2 + 7); // 9 pixels, one repeated, one opaque
    const COLORREF first = half.colour(0, 0);
    // The two entries already present stay in front, so the first new one has index 2. Over black,
    // the blend is just the colour times 128 / 255.
    EXPECT_EQ(palette.palPalEntry[2].peRed, platform::GetRValue(first) * 128 / 255);
    LOGPALETTE few {};
    half.dib.AddBlendedColorsToPalette(Grey(0), &few, 3);
    EXPECT_EQ(few.palNumEntries, 3);
    LOGPALETTE full {};
    full.palNumEntries = 255;
    // The maximum limits the colours added, not the total: a palette of 255 still gets one more
    // with a maximum of 100. It stops at 256 entries.
    half.dib.AddBlendedColorsToPalette(Grey(0), &full, 100);
    EXPECT_EQ(full.palNumEntries, 256);
}

// Stands in for the document and keeps the first rectangle of each repaint request and the number
// of cache resets; undo is refused.
class RepaintRecorder : public DocumentServices {
public:
    bool AddUndo(CImageDoc*, unsigned, void*, int, UndoCallback, UndoCallback) override { return false; }
    bool UndoSteps(CImageDoc*) override { return false; }
    void InvalidateAreas(CImageDoc*, const platform::RECT* first, const platform::RECT*) override { areas.push_back(*first); }
    int HorizontalResolution(const CImageDoc*) override { return 72; }
    void ResetCompositeCache(CImageDoc*) override { ++resets; }
    std::vector<platform::RECT> areas;
    int resets = 0;
};

TEST_F(FramesTest, InvalidateAreaMovesByTheLayerOffsetAndClearsCaches)
{
    RepaintRecorder recorder;
    DocumentServices* previous = SetDocumentServices(&recorder);
    Image image(4, 4, std::uint8_t { 0 });
    image.dib.document = reinterpret_cast<CImageDoc*>(&recorder); // only passed through
    image.dib.offsetX = 100;
    image.dib.offsetY = 50;
    // The arguments are x, y, width and height. With the offset, left is 100 + 1 and right 101 +
    // 3; top is 50 + 2 and bottom 52 + 4.
    image.dib.InvalidateArea(1, 2, 3, 4);
    ASSERT_EQ(recorder.areas.size(), 1u);
    EXPECT_EQ(recorder.areas[0].left, 101);
    EXPECT_EQ(recorder.areas[0].top, 52);
    EXPECT_EQ(recorder.areas[0].right, 104);
    EXPECT_EQ(recorder.areas[0].bottom, 56);
    EXPECT_EQ(recorder.resets, 1);
    // The recorder is a local object, so the earlier services have to be back in place before it
    // goes.
    SetDocumentServices(previous);
}

} // namespace

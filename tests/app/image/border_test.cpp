// Picture borders: the lined frame and the bevelled edge against hand-computed values.
#include "app/image/CDibImage.h"
#include "app/image/ProgressCtrl.h"
#include "tests/app/image/image_support.h"
#include "tests/platform/picture_memory.h"

#include <gtest/gtest.h>

using namespace app;
using namespace imagetest;
using platform::RECT;

namespace {

// These tests draw frames with DrawLinedBorder and DrawBevelBorder and compare single pixels with
// colours worked out by hand. A picture is filled by a support helper, framed in place, and read
// back through pixel; DrawLinedBorder also reports where the original picture now lies. Expected
// bevel colours come from shade or from the same integer arithmetic written inline, so rounding
// down is part of what is checked. Refused calls must return 0 and leave the picture's colours as
// they were.
COLORREF pixel(const CDibImage& image, int x, int y)
{
    DWORD v = 0;
    image.GetPixel(x, y, v);
    return v;
}

// Mixes each channel with white or black in integers. A weight of 175 leaves 80 for white, and 80
// x 255 = 20400 is the add; an add of 0 mixes with black. Channel 100 gives (100 x 175 + 20400) /
// 255 = 148, rounded down.
COLORREF shade(COLORREF c, unsigned mul, unsigned add)
{
    auto s = [&](unsigned v) { return (v * mul + add) / 255; };
    return platform::RGB(s(platform::GetRValue(c)), s(platform::GetGValue(c)), s(platform::GetBValue(c)));
}

} // namespace

TEST(Border, FlatLinedBorderSurroundsTheUnchangedPicture)
{
    for (int deep : { 0, 1 }) {
        CDibImage image;
        FillRandom24(image, 100, 50, 3);
        auto inside = Rgb(image);
        // The 100 x 50 picture goes to (10, 10), so it ends at column 110 and row 60. A height of
        // 70 leaves 10 rows below it and 90 leaves 30, which covers an uneven frame. The two zeros
        // turn the bevels off.
        BorderSpec spec { 10, 10, 120, deep ? 90 : 70, 0, 0 };
        RECT place {};
        RecordingProgress progress;
        ASSERT_EQ(image.DrawLinedBorder(spec, platform::RGB(255, 0, 0), &progress, place), 1);
        EXPECT_EQ(image.GetSize().cx, 120);
        EXPECT_EQ(image.GetSize().cy, deep ? 90 : 70);
        EXPECT_EQ(place.left, 10);
        EXPECT_EQ(place.top, 10);
        EXPECT_EQ(place.right, 110);
        EXPECT_EQ(place.bottom, 60);
        EXPECT_EQ(progress.upper, image.GetSize().cy);
        EXPECT_EQ(progress.position, image.GetSize().cy);
        CDibImage picture;
        ASSERT_EQ(image.CopyRect(picture, &place, 0), 1);
        EXPECT_EQ(Rgb(picture), inside);
        for (int y = 0; y < image.GetSize().cy; ++y)
            for (int x = 0; x < 120; ++x) {
                // The right and bottom of the picture's rectangle are exclusive, so column 110 and
                // row 60 already belong to the frame.
                if (x < 10 || x >= 110 || y < 10 || y >= 60) {
                    ASSERT_EQ(pixel(image, x, y), platform::RGB(255, 0, 0)) << x << "," << y;
                }
            }
    }
}

TEST(Border, BevelledLinedBorderShadesEveryRegion)
{
    // Three different channel values make a swapped red and blue show up in the shaded colours.
    const COLORREF base = platform::RGB(100, 150, 200);
    const COLORREF light1 = shade(base, 175, 20400), light2 = shade(base, 130, 31875);
    const COLORREF dark1 = shade(base, 135, 0), dark2 = shade(base, 110, 0);
    CDibImage image;
    FillRandom24(image, 4, 3, 9);
    image.CreateAlpha(77);
    // The picture fills columns 6-9 and rows 6-8. On the left the outer bevel takes columns 0-1,
    // the flat band 2-3 and the inner bevel 4-5; the right side mirrors this up to column 15.
    BorderSpec spec { 6, 6, 16, 15, 2, 2 };
    RECT place {};
    ASSERT_EQ(image.DrawLinedBorder(spec, base, nullptr, place), 1);
    struct Expect {
        int x, y;
        COLORREF color;
    };
    // The outer bevel looks raised, light at top and left, while the inner one has the shades
    // reversed and looks sunken. Corners are cut diagonally: in row 1, column 0 still belongs to
    // the left side and column 1 to the top.
    for (Expect e : { Expect { 5, 0, light1 }, { 0, 1, light2 }, { 1, 1, light1 }, { 15, 1, dark1 }, // outer bevel
             { 0, 2, light2 }, { 5, 3, base }, { 15, 3, dark1 }, // flat band
             { 4, 5, dark1 }, { 5, 5, dark2 }, { 10, 5, dark2 }, { 11, 5, light2 }, { 12, 5, base }, // inner bevel
             { 4, 6, dark1 }, { 5, 8, dark1 }, { 10, 7, light2 }, { 13, 6, base }, { 14, 8, dark1 }, { 4, 9, dark1 },
             { 5, 9, light1 }, { 11, 9, light2 }, { 4, 10, light1 }, // inner bottom
             { 3, 12, base }, { 0, 13, light2 }, { 1, 13, dark2 }, { 14, 13, dark2 }, { 15, 13, dark1 },
             { 0, 14, dark2 }, { 15, 14, dark2 } })
        EXPECT_EQ(pixel(image, e.x, e.y), e.color) << e.x << "," << e.y;
    // The picture keeps its own alpha of 77, while the frame pixel beside it is opaque.
    EXPECT_EQ(image.GetAlpha(6, 6), 77);
    EXPECT_EQ(image.GetAlpha(5, 6), 255);

    // The shade ranges at black and white.
    EXPECT_EQ(shade(0, 175, 20400), platform::RGB(80, 80, 80));
    EXPECT_EQ(shade(0, 130, 31875), platform::RGB(125, 125, 125));
    EXPECT_EQ(shade(0xFFFFFF, 135, 0), platform::RGB(135, 135, 135));
    EXPECT_EQ(shade(0xFFFFFF, 110, 0), platform::RGB(110, 110, 110));
}

// The framed picture is painted over whatever its memory held: drawn into memory an earlier
// picture left dirty it has the same bytes as in fresh memory, row padding zero, flat and bevelled.
TEST(Border, LinedBordersAreTheSameInReusedMemory)
{
    for (int bevel : { 0, 3 }) {
        // A 24-bit row of 1001 pixels has 3003 bytes and is padded to 3004, so each row has a
        // padding byte that could keep old contents.
        const BorderSpec spec { 21, 17, 1001, 640, bevel, bevel };
        auto draw = [&] {
            CDibImage image;
            FillRandom24(image, 943, 599, 5);
            RECT place {};
            EXPECT_EQ(image.DrawLinedBorder(spec, platform::RGB(30, 200, 90), nullptr, place), 1);
            return testsupport::BlockBytes(image.GetHandle());
        };
        const std::vector<std::uint8_t> fresh = draw();
        ASSERT_GE(fresh.size(), platform::kPictureBlockMinBytes);
        CDibImage image;
        // Same size and seed as in draw, so any difference in the bytes comes from the memory and
        // not from the picture.
        FillRandom24(image, 943, 599, 5);
        // Has to come after the source picture is filled and right before drawing; otherwise the
        // source could take the dirty block and the frame would not meet it.
        testsupport::LeaveDirtyPictureMemory(fresh.size());
        RECT place {};
        ASSERT_EQ(image.DrawLinedBorder(spec, platform::RGB(30, 200, 90), nullptr, place), 1);
        // Comparing inside EXPECT_TRUE keeps a failure from printing both blocks, each over 1.9
        // million bytes.
        EXPECT_TRUE(testsupport::BlockBytes(image.GetHandle()) == fresh) << bevel;
        EXPECT_TRUE(testsupport::RowPaddingIsZero(image.GetHandle(), 0)) << bevel;
    }
    // Later tests in the same process should not start with blocks kept from this one.
    platform::ReleaseKeptPictureMemory();
}

TEST(Border, LinedBordersThatCannotBeDrawnChangeNothing)
{
    CDibImage image;
    FillRandom24(image, 10, 10, 4);
    auto before = Rgb(image);
    RECT place {};
    // In order: a margin of 3 cannot hold bevels of 2 + 2; a bevel width is negative; the picture
    // would end at column 15 of 14; a margin of 5 cannot hold 3 + 3.
    for (BorderSpec spec : { BorderSpec { 3, 3, 16, 16, 2, 2 }, BorderSpec { 5, 5, 20, 20, -1, 0 },
             BorderSpec { 5, 5, 14, 20, 0, 0 }, BorderSpec { 5, 5, 20, 20, 3, 3 } })
        EXPECT_EQ(image.DrawLinedBorder(spec, 0, nullptr, place), 0);
    EXPECT_EQ(Rgb(image), before);
    // The frame fits here (1 + 4 + 1 = 6), so the refusal is due to the 8-bit indexed format.
    CDibImage indexed;
    Fill(indexed, 4, 4, 8, [](int, int) { return DWORD(1); });
    EXPECT_EQ(indexed.DrawLinedBorder(BorderSpec { 1, 1, 6, 6, 0, 0 }, 0, nullptr, place), 0);
}

TEST(Border, BevelBorderShadesTheEdges)
{
    CDibImage image;
    Fill(image, 10, 10, 24, [](int, int) { return platform::RGB(128, 128, 128); });
    RecordingProgress progress;
    ASSERT_EQ(image.DrawBevelBorder(3, 3, 1, &progress), 1);
    auto grey = [](unsigned v) { return platform::RGB(v, v, v); };
    EXPECT_EQ(pixel(image, 0, 1), grey(160));
    // Row 1 is inside the top corners: one column at each end belongs to the sides, and the eight
    // between get the strong light, (128 x 135 + 255 x 120) / 255 = 187.
    for (int x = 1; x <= 8; ++x)
        EXPECT_EQ(pixel(image, x, 1), grey(187));
    EXPECT_EQ(pixel(image, 9, 1), grey(95));
    EXPECT_EQ(pixel(image, 2, 5), grey(160));
    EXPECT_EQ(pixel(image, 5, 5), grey(128));
    EXPECT_EQ(pixel(image, 7, 5), grey(95));
    EXPECT_EQ(pixel(image, 5, 9), grey(128 * 135 / 255)); // strong blend toward dark
    EXPECT_EQ(pixel(image, 0, 7), grey(160)); // e = 3: columns 0-2 soft light
    EXPECT_EQ(pixel(image, 3, 7), grey(128 * 135 / 255));
    EXPECT_EQ(progress.upper, 10);
    EXPECT_EQ(progress.calls, 10);

    CDibImage sunken;
    Fill(sunken, 10, 10, 24, [](int, int) { return platform::RGB(128, 128, 128); });
    // With 0 as the third argument the light is reversed: the top edge becomes dark, 67, and the
    // bottom edge light, 187.
    ASSERT_EQ(sunken.DrawBevelBorder(2, 2, 0, nullptr), 1);
    EXPECT_EQ(pixel(sunken, 5, 0), grey((128 * 135) / 255));
    EXPECT_EQ(pixel(sunken, 5, 9), grey((128 * 135 + 255 * 120) / 255));

    auto before = Rgb(image);
    // Five from both sides of a 10-pixel picture leaves no middle, so either width at 5 is
    // refused.
    EXPECT_EQ(image.DrawBevelBorder(5, 1, 1, nullptr), 0);
    EXPECT_EQ(image.DrawBevelBorder(1, 5, 1, nullptr), 0);
    EXPECT_EQ(Rgb(image), before);
    // Unequal widths stay inside the rows.
    EXPECT_EQ(image.DrawBevelBorder(1, 4, 1, nullptr), 1);
}

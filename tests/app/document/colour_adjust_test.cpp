// Brightness-contrast, desaturation, red eye and the similar-colour mask.
#include "app/document/CImageDoc.h"
#include "app/document/ColorAdjust.h"
#include "app/document/DarkroomTools.h"
#include "app/document/Levels.h"
#include "app/image/CChannel.h"

#include "darkroom_support.h"

#include <gtest/gtest.h>

#include <memory>

using namespace app;
using darkroomtest::dibBytes;

namespace {

// A face: skin everywhere, two dark-rimmed eyes with red pupils of radius 4 at (30, 40) and
// (70, 40), and a red mouth far below.
constexpr platform::COLORREF kSkin = platform::RGB(220, 170, 140);
constexpr platform::COLORREF kPupil = platform::RGB(200, 0, 0);
constexpr platform::COLORREF kPupilEdge = platform::RGB(190, 20, 15);
constexpr platform::COLORREF kIris = platform::RGB(60, 40, 30);

bool inPupil(int x, int y)
{
    for (int cx : { 30, 70 })
        if ((x - cx) * (x - cx) + (y - 40) * (y - 40) <= 16)
            return true;
    return false;
}

void paintFace(CDibImage& image)
{
    ASSERT_EQ(image.Create(100, 90, 24), 1);
    for (int y = 0; y < 90; ++y)
        for (int x = 0; x < 100; ++x) {
            platform::COLORREF c = kSkin;
            for (int cx : { 30, 70 }) {
                const int d = (x - cx) * (x - cx) + (y - 40) * (y - 40);
                if (d <= 49)
                    c = kIris;
            }
            if (inPupil(x, y))
                c = (x + y) % 3 ? kPupil : kPupilEdge;
            if (y >= 70 && y < 75 && x >= 35 && x < 65)
                c = platform::RGB(210, 30, 40); // the mouth: red, but not joined to a pupil
            image.SetPixel(x, y, c);
        }
}

} // namespace

TEST(BrightnessContrast, Tables)
{
    Lut lut;
    BrightnessContrastLutSetup(&lut, 0, 0, 4);
    for (int k = 0; k < 4; ++k)
        for (int j = 0; j < 256; ++j)
            ASSERT_EQ(lut.tables[k][j], j);
    BrightnessContrastLutSetup(&lut, -20 / 255.0, -40 / 127.0, 4);
    const int in[] = { 0, 64, 128, 192, 255 }, out[] = { 0, 75, 121, 164, 219 };
    for (int i = 0; i < 5; ++i)
        EXPECT_EQ(lut.tables[0][in[i]], out[i]) << in[i];
    EXPECT_EQ(lut.tables[3][100], 100); // alpha untouched
    BrightnessContrastLutSetup(&lut, 0, 1, 1); // full contrast: a step at the middle
    EXPECT_EQ(lut.tables[0][120], 0);
    EXPECT_EQ(lut.tables[0][136], 255);
}

TEST(BrightnessContrast, OldPhotoStepAndTheEditorToolsClose)
{
    CImageDoc doc;
    CDibImage* image = doc.GetImage();
    ASSERT_EQ(image->Create(5, 1, 24), 1);
    const int values[] = { 0, 64, 128, 192, 255 }, expected[] = { 0, 75, 121, 164, 219 };
    for (int x = 0; x < 5; ++x)
        image->SetPixel(x, 0, platform::RGB(values[x], values[x], values[x]));
    const auto before = dibBytes(*image);

    ASSERT_NE(BrightnessContrastInit(image, true), nullptr);
    BrightnessContrastState* state = BrightnessContrastWizardState();
    BrightnessContrastSetPreview(state, false);
    BrightnessContrastSetBrightness(-20, state);
    BrightnessContrastSetContrast(-40, state);
    EXPECT_EQ(dibBytes(*image), before); // preview off: nothing shown yet
    BrightnessContrastApply(state);
    for (int x = 0; x < 5; ++x) {
        platform::COLORREF c;
        image->GetPixelRGB(x, 0, c);
        EXPECT_EQ(c, platform::RGB(expected[x], expected[x], expected[x])) << x;
    }
    ASSERT_EQ(doc.UndoList().size(), 1u);
    EXPECT_EQ(doc.GetUndoName(), "Brightness/Contrast");
    const auto adjusted = dibBytes(*image);

    // The editor's tool: previews as the values change; halting it puts the picture back.
    ActiveToolNew(kToolBrightnessContrast);
    ASSERT_NE(ActiveTool(), nullptr);
    BrightnessContrastToolStart(image);
    BrightnessContrastSetBrightness(100, BrightnessContrastToolState());
    EXPECT_NE(dibBytes(*image), adjusted);
    ActiveToolControl(kToolHalt, nullptr);
    EXPECT_EQ(dibBytes(*image), adjusted);
    EXPECT_EQ(doc.UndoList().size(), 1u);
    ActiveToolFree();
    EXPECT_EQ(ActiveTool(), nullptr);
}

TEST(PixelOperations, DesaturateAndRedEye)
{
    CDibImage image;
    ASSERT_EQ(image.Create(3, 2, 24), 1);
    image.SetPixel(0, 0, platform::RGB(200, 100, 10)); // stored 10, 100, 200
    image.SetPixel(1, 1, platform::RGB(0, 0, 0));
    DesaturatePixels(&image);
    platform::COLORREF c;
    image.GetPixelRGB(0, 0, c);
    EXPECT_EQ(c, platform::RGB(105, 105, 105));

    image.SetPixel(0, 0, platform::RGB(200, 51, 100));
    image.SetPixel(1, 0, platform::RGB(200, 51, 100));
    CDibImage mask;
    ASSERT_EQ(mask.CreateGray8(3, 2), 1);
    mask.SetPixel(0, 0, 1);
    PixelRegion pixels, maskRegion;
    PixelRegionInit(&pixels, &image, 0, 0, 3, 2, 1);
    PixelRegionInit(&maskRegion, &mask, 0, 0, 3, 2, 0);
    RedEyePixels(&pixels, &maskRegion);
    image.GetPixelRGB(0, 0, c);
    EXPECT_EQ(c, platform::RGB(75, 51, 100)); // (100 + 51) >> 1
    image.GetPixelRGB(1, 0, c);
    EXPECT_EQ(c, platform::RGB(200, 51, 100));

    // Grey pictures have no red byte: left alone.
    CDibImage grey;
    ASSERT_EQ(grey.CreateGray8(4, 1), 1);
    grey.SetPixel(0, 0, 77);
    const auto greyBefore = dibBytes(grey);
    DesaturatePixels(&grey);
    PixelRegionInit(&pixels, &grey, 0, 0, 4, 1, 1);
    RedEyePixels(&pixels, &maskRegion);
    EXPECT_EQ(dibBytes(grey), greyBefore);
}

TEST(RedEyeMask, MarksThePupilOnly)
{
    CImageDoc doc;
    CDibImage* image = doc.GetImage();
    paintFace(*image);
    for (int cx : { 30, 70 }) {
        // The Create and Fix step's click: 25 pixels each side, red mode, tolerance 30.
        std::unique_ptr<CChannel> channel(
            CreateRedEyeMask(&doc, image, 0, 30, cx, 40, cx - 25, 15, cx + 26, 66, 1));
        ASSERT_NE(channel, nullptr);
        CDibImage* mask = channel->GetMask();
        int marked = 0;
        for (int y = 0; y < 90; ++y)
            for (int x = 0; x < 100; ++x) {
                DWORD v = 0;
                mask->GetPixel(x, y, v);
                const bool pupil = inPupil(x, y) && std::abs(x - cx) <= 4;
                EXPECT_EQ(v != 0, pupil) << x << "," << y;
                marked += v != 0;
            }
        EXPECT_EQ(marked, 49);
        int left, top, right, bottom;
        ASSERT_TRUE(channel->GetBoundsRaw(left, top, right, bottom));
        EXPECT_EQ(left, cx - 4);
        EXPECT_EQ(right, cx + 5);

        PixelRegion pixels, maskRegion;
        PixelRegionInit(&pixels, image, 0, 0, 100, 90, 1);
        PixelRegionInit(&maskRegion, mask, 0, 0, 100, 90, 0);
        RedEyePixels(&pixels, &maskRegion);
    }
    platform::COLORREF c;
    image->GetPixelRGB(30, 40, c);
    EXPECT_EQ(c, platform::RGB(0, 0, 0));
    image->GetPixelRGB(50, 72, c);
    EXPECT_EQ(c, platform::RGB(210, 30, 40)); // the mouth keeps its red

    // A skin pixel passes the hue test but fails on saturation: 255 against 92, 163 / 3 = 54.
    CDibImage pair;
    ASSERT_EQ(pair.Create(2, 1, 24), 1);
    pair.SetPixel(0, 0, kPupil);
    pair.SetPixel(1, 0, kSkin);
    std::unique_ptr<CChannel> channel(CreateRedEyeMask(nullptr, &pair, 0, 30, 0, 0, 0, 0, 2, 1, 1));
    DWORD v = 1;
    channel->GetMask()->GetPixel(1, 0, v);
    EXPECT_EQ(v, 0u);
    channel->GetMask()->GetPixel(0, 0, v);
    EXPECT_EQ(v, 255u);

    EXPECT_EQ(CreateRedEyeMask(&doc, image, 0, 30, 100, 40, 0, 0, 100, 90, 1), nullptr);
    EXPECT_EQ(CreateRedEyeMask(&doc, image, 0, 30, 5, -1, 0, 0, 100, 90, 1), nullptr);
}

TEST(RedEyeMask, ColourModeWithSoftEdgeAndAPhotoSizedFill)
{
    CDibImage image;
    ASSERT_EQ(image.Create(8, 1, 24), 1);
    const int reds[] = { 100, 110, 125, 100, 140, 100, 100, 100 };
    for (int x = 0; x < 8; ++x)
        image.SetPixel(x, 0, platform::RGB(reds[x], 0, 0));
    // Tolerance 20, soft: 255 up to d = 20, then falling to 0 at d = 30 (d = 25 gives 128);
    // the run stops at the first 0.
    std::unique_ptr<CChannel> channel(CreateRedEyeMask(nullptr, &image, 1, 20, 0, 0, 0, 0, 8, 1, 0));
    const int expected[] = { 255, 255, 128, 255, 0, 0, 0, 0 };
    for (int x = 0; x < 8; ++x) {
        DWORD v = 0;
        channel->GetMask()->GetPixel(x, 0, v);
        EXPECT_EQ(int(v), expected[x]) << x;
    }

    // 12 million pixels in a serpentine: one connected area whose fill would go as deep as its
    // rows in a recursive fill.
    CDibImage photo;
    ASSERT_EQ(photo.Create(4000, 3000, 24), 1);
    std::uint8_t* bits = photo.LockBits();
    for (int y = 0; y < 3000; ++y) {
        std::uint8_t* row = photo.RowAddress(y, bits);
        std::fill(row, row + 4000 * 3, 200);
        // Walls on every other row, open at alternate ends.
        if (y % 2 == 1)
            std::fill(row + (y % 4 == 1 ? 0 : 3), row + (y % 4 == 1 ? 3999 * 3 : 4000 * 3), 0);
    }
    photo.UnlockBits();
    channel.reset(CreateRedEyeMask(nullptr, &photo, 0, 0, 0, 0, 0, 0, 4000, 3000, 0));
    ASSERT_NE(channel, nullptr);
    std::uint8_t* maskBits = channel->GetMask()->LockBits();
    std::size_t marked = 0;
    for (int y = 0; y < 3000; ++y) {
        const std::uint8_t* row = channel->GetMask()->RowAddress(y, maskBits);
        for (int x = 0; x < 4000; ++x)
            marked += row[x] != 0;
    }
    channel->GetMask()->UnlockBits();
    EXPECT_EQ(marked, 1500u * 4000 + 1500u); // every open row, and one gap in each wall row
}

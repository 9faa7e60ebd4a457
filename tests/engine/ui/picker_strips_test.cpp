// Pictures in picker strip cells: a small one centred, a large one cut around its middle.
#include "engine/core/DibImage.h"
#include "engine/ui/PickerStrips.h"
#include "tests/engine/ui/ui_fixture.h"

#include <QImage>

#include <gtest/gtest.h>

namespace engine {
namespace {

class PickerStripsTest : public enginetest::UiFixture {};

// Pixel (x, y) of the image is RGB(x * 5, y * 5, 100).
void fillRamp(CDibImage& image, int size)
{
    ASSERT_TRUE(image.Create(size, size, 24));
    for (int y = 0; y < size; ++y)
        for (int x = 0; x < size; ++x)
            image.SetPixelRGB(x, y, platform::RGB(x * 5, y * 5, 100));
}

TEST_F(PickerStripsTest, SmallImagesSitCentredAndLargeOnesShowTheirMiddle)
{
    QImage strip(840, 28, QImage::Format_RGB32);
    strip.fill(Qt::white);
    CDibImage small, large;
    fillRamp(small, 19);
    fillRamp(large, 40);
    ASSERT_TRUE(DrawImageInCell(strip, small, 2));
    ASSERT_TRUE(DrawImageInCell(strip, large, 1));

    // The 19 x 19 image covers (4, 4) to (22, 22) of cell 2.
    EXPECT_EQ(strip.pixel(56 + 4, 4), qRgb(0, 0, 100));
    EXPECT_EQ(strip.pixel(56 + 22, 22), qRgb(90, 90, 100));
    EXPECT_EQ(strip.pixel(56 + 3, 10), qRgb(255, 255, 255));
    EXPECT_EQ(strip.pixel(56 + 23, 10), qRgb(255, 255, 255));
    EXPECT_EQ(strip.pixel(56 + 10, 3), qRgb(255, 255, 255));
    // The 40 x 40 image fills cell 1 from its pixel (6, 6) and leaves its neighbours alone.
    EXPECT_EQ(strip.pixel(28, 0), qRgb(30, 30, 100));
    EXPECT_EQ(strip.pixel(28 + 27, 27), qRgb(165, 165, 100));
    EXPECT_EQ(strip.pixel(27, 0), qRgb(255, 255, 255));
    EXPECT_EQ(strip.pixel(56, 0), qRgb(255, 255, 255));

    EXPECT_FALSE(DrawImageInCell(strip, small, 30)) << "beyond the strip";
    EXPECT_FALSE(DrawImageInCell(strip, CDibImage(), 0));
}

} // namespace
} // namespace engine

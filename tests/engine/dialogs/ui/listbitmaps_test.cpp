// Row pictures of the list windows: centred thumbnails, key-colour masks and the image list.
#include "engine/core/DibImage.h"
#include "engine/dialogs/ui/ListBitmaps.h"
#include "engine/dialogs/windows/ListThumbnails.h"

#include <gtest/gtest.h>

#include <QPainter>

namespace engine {
namespace {

// The caller owns the returned image, which is why the first test below puts it straight into a
// unique_ptr.
CDibImage* solid(int w, int h, COLORREF colour)
{
    auto* image = new CDibImage;
    image->Create(w, h, 24);
    image->FillColor(colour);
    return image;
}

// The box that holds the picture's non-black pixels (left, top, right, bottom exclusive).
QRect paintedBox(const QImage& bitmap)
{
    // Starts as a null rectangle. QRect's union with a null rectangle gives the other one, so the
    // first lit pixel sets the box and an all-black picture returns it null.
    QRect box;
    for (int y = 0; y < bitmap.height(); ++y)
        for (int x = 0; x < bitmap.width(); ++x)
            if ((bitmap.pixel(x, y) & 0xFFFFFF) != 0)
                box |= QRect(x, y, 1, 1);
    return box;
}

TEST(ListBitmaps, ImagesAreCentredOrStretchedAlongEachAxis)
{
    struct Case {
        int w, h;
        QRect box;
    };
    // An axis that fits the 32-pixel box is centred and keeps its size; a longer one is squeezed
    // to 32. Width 10 starts at 16 - 5 = 11. Width 5 leaves an odd 27 over and starts at 16 - 2 =
    // 14, not 13. The 40 x 10 image becomes 32 x 10 at top 16 - 5 = 11.
    for (Case c : { Case { 10, 6, QRect(11, 13, 10, 6) }, Case { 40, 10, QRect(0, 11, 32, 10) },
             Case { 5, 50, QRect(14, 0, 5, 32) }, Case { 32, 32, QRect(0, 0, 32, 32) } }) {
        std::unique_ptr<CDibImage> image(solid(c.w, c.h, platform::RGB(0, 200, 0)));
        QImage bitmap(32, 32, QImage::Format_RGB32);
        // White counts as painted in paintedBox, so the expected boxes hold only if
        // DrawImageCentred also blackens the surround.
        bitmap.fill(Qt::white);
        DrawImageCentred(bitmap, *image, 32, 32);
        EXPECT_EQ(paintedBox(bitmap), c.box) << c.w << "x" << c.h;
        EXPECT_EQ(bitmap.pixel(c.box.center()) & 0xFFFFFF, 0x00C800u);
    }
}

TEST(ListBitmaps, KeyColourShowsThroughTheImageList)
{
    QImage row(ListRowWidth, ThumbBoxSize, QImage::Format_RGB32);
    row.fill(QColor(255, 0, 255));
    FillBitmapRect(row, platform::RGB(10, 20, 30), 0, 0, 32, 32);
    QImage mask = MakeKeyMask(row, ListRowWidth, ThumbBoxSize, KeyColour);
    // Index 0 marks the picture's own pixels and 1 the key colour; x = 40 lies right of the
    // 32-pixel block.
    EXPECT_EQ(mask.pixelIndex(0, 0), 0);
    EXPECT_EQ(mask.pixelIndex(40, 0), 1);

    CImageList list(ListRowWidth, ThumbBoxSize, KeyColour);
    QImage blank(ListRowWidth, ThumbBoxSize, QImage::Format_RGB32);
    blank.fill(Qt::white);
    ASSERT_EQ(list.Add(blank), 0);
    // The list holds one image. A negative index answers -1, an index past the end answers 0, and
    // only a real replacement answers 1.
    EXPECT_EQ(ReplaceListImage(list, -1, row), -1);
    EXPECT_EQ(list.image(0).pixel(5, 5) & 0xFFFFFF, 0xFFFFFFu); // unchanged
    EXPECT_EQ(ReplaceListImage(list, 3, row), 0);
    EXPECT_EQ(ReplaceListImage(list, 0, row), 1);

    QImage copy = ImageListToBitmap(list, 0, 64, 32, true);
    // 0x0A141E is the block's (10, 20, 30); x = 50 lies outside the block and comes back as the
    // key colour.
    EXPECT_EQ(copy.pixel(5, 5) & 0xFFFFFF, 0x0A141Eu);
    EXPECT_EQ(copy.pixel(50, 5) & 0xFFFFFF, 0xFF00FFu);
    // With the last argument false the image is left out: (0, 0) lies in the block but shows the
    // key colour.
    QImage empty = ImageListToBitmap(list, 0, 8, 8, false);
    EXPECT_EQ(empty.pixel(0, 0) & 0xFFFFFF, 0xFF00FFu);
    EXPECT_TRUE(ImageListToBitmap(list, 0, 0, 8, true).isNull());

    // Copies: the source's corner lands at the point; a missing picture does nothing.
    QImage target(8, 8, QImage::Format_RGB32);
    target.fill(Qt::black);
    BlitBitmap(&target, &row, 4, 4, 4, 4);
    EXPECT_EQ(target.pixel(4, 4) & 0xFFFFFF, 0x0A141Eu);
    EXPECT_EQ(target.pixel(3, 3) & 0xFFFFFF, 0u);
    BlitBitmap(&target, nullptr, 0, 0, 4, 4);
    BlitBitmap(nullptr, &row, 0, 0, 4, 4);
}

} // namespace
} // namespace engine

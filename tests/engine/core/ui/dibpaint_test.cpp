// Engine images on screen: screen images of every depth, painting scaled and unscaled, DIBs
// from screen images, and the clipboard.
#include "engine/core/ui/DibImageUi.h"
#include "engine/core/ui/DibPaint.h"

#include <gtest/gtest.h>

#include <QGuiApplication>
#include <QPainter>

using namespace engine;
using namespace platform;

namespace {

QRgb colourAt(const CDibImage& image, int x, int y)
{
    auto v = static_cast<COLORREF>(image.GetPixelValue(x, y));
    if (image.bitsPerPixel <= 8) {
        GlobalLockGuard lock(image.dib);
        v = DibTableColor(lock.data(), v);
    }
    return qRgb(GetRValue(v), GetGValue(v), GetBValue(v));
}

TEST(EngineScreen, ScreenImagesOfEveryDepth)
{
    for (int bits : { 1, 4, 8, 24 }) {
        SCOPED_TRACE(bits);
        CDibImage image;
        ASSERT_TRUE(image.Create(9, 4, bits));
        for (int y = 0; y < 4; ++y)
            for (int x = 0; x < 9; ++x)
                image.SetPixel(
                    x, y, bits == 24 ? RGB(x * 20, y * 50, 7) : static_cast<COLORREF>((x + y) % (1 << bits)));
        QImage screen = DibToImage(image.dib);
        ASSERT_EQ(screen.width(), 9);
        for (int y = 0; y < 4; ++y)
            for (int x = 0; x < 9; ++x)
                ASSERT_EQ(screen.pixel(x, y), colourAt(image, x, y)) << x << "," << y;
        // Back to a DIB of the same depth: the same colours.
        HGLOBAL back = DibFromBitmap(screen, image.palette);
        CDibImage again;
        ASSERT_TRUE(again.Attach(back));
        for (int y = 0; y < 4; ++y)
            for (int x = 0; x < 9; ++x)
                ASSERT_EQ(colourAt(again, x, y), colourAt(image, x, y));
    }
    HGLOBAL deep = CreateDeepDib(2, 1, 16, BI_RGB);
    {
        GlobalLockGuard lock(deep);
        FindDibBits(lock.data())[0] = 0x1F; // blue 31 in 5-5-5
    }
    EXPECT_EQ(DibToImage(deep).pixel(0, 0), qRgb(0, 0, 255));
    GlobalFree(deep);
    EXPECT_TRUE(DibToImage(nullptr).isNull());
}

TEST(EngineScreen, PaintingScaledAndUnscaled)
{
    CDibImage image;
    image.Create(2, 2, 24);
    image.SetPixel(0, 0, RGB(255, 0, 0));
    image.SetPixel(1, 0, RGB(0, 255, 0));
    image.SetPixel(0, 1, RGB(0, 0, 255));
    image.SetPixel(1, 1, RGB(255, 255, 255));
    QImage canvas(6, 6, QImage::Format_RGB32);
    canvas.fill(Qt::black);
    {
        QPainter dc(&canvas);
        RECT dest { 0, 0, 4, 4 };
        EXPECT_EQ(Draw(image, dc, &dest), 2);
        RECT small { 4, 4, 5, 6 }, corner { 1, 0, 2, 2 };
        EXPECT_EQ(Draw(image, dc, &small, &corner), 2); // same size: unscaled
        RECT empty { 0, 0, 0, 0 };
        EXPECT_EQ(Draw(image, dc, &empty), 0);
    }
    EXPECT_EQ(canvas.pixel(1, 1), qRgb(255, 0, 0)); // nearest pixels, no smoothing
    EXPECT_EQ(canvas.pixel(2, 1), qRgb(0, 255, 0));
    EXPECT_EQ(canvas.pixel(1, 3), qRgb(0, 0, 255));
    EXPECT_EQ(canvas.pixel(3, 3), qRgb(255, 255, 255));
    EXPECT_EQ(canvas.pixel(4, 4), qRgb(0, 255, 0));
    EXPECT_EQ(canvas.pixel(4, 5), qRgb(255, 255, 255));
    EXPECT_EQ(canvas.pixel(5, 4), qRgb(0, 0, 0));
}

TEST(EngineScreen, BitmapsToChosenDepths)
{
    QImage picture(3, 1, QImage::Format_RGB32);
    picture.setPixel(0, 0, qRgb(250, 250, 250));
    picture.setPixel(1, 0, qRgb(10, 0, 0));
    picture.setPixel(2, 0, qRgb(0, 0, 240));
    HGLOBAL mono = BitmapToDib(picture, BI_RGB, 1, nullptr);
    {
        GlobalLockGuard lock(mono);
        EXPECT_EQ(DibBitCount(lock.data()), 1u);
        EXPECT_EQ(GetDibPixel(lock.data(), 0, 0), 1);
        EXPECT_EQ(GetDibPixel(lock.data(), 1, 0), 0);
    }
    GlobalFree(mono);
    HGLOBAL vga = BitmapToDib(picture, BI_RGB, 4, nullptr);
    {
        GlobalLockGuard lock(vga);
        EXPECT_EQ(DibTableColor(lock.data(), static_cast<unsigned>(GetDibPixel(lock.data(), 2, 0))), RGB(0, 0, 255));
    }
    GlobalFree(vga);
    EXPECT_EQ(BitmapToDib(picture, BI_RLE8, 8, nullptr), nullptr);
    EXPECT_EQ(BitmapToDib(QImage(), BI_RGB, 0, nullptr), nullptr);
}

TEST(EngineScreen, ClipboardRoundTrip)
{
    CDibImage image;
    image.Create(3, 2, 8);
    image.SetPixel(2, 1, 19);
    EXPECT_FALSE(CopyToClipboard(image)); // no application yet
    static int argc = 1;
    static char name[] = "test";
    static char* argv[] = { name, nullptr };
    QGuiApplication app(argc, argv);
    ASSERT_TRUE(CopyToClipboard(image));
    CDibImage pasted;
    ASSERT_TRUE(PasteFromClipboard(pasted));
    EXPECT_EQ(pasted.bitsPerPixel, 24);
    ASSERT_EQ(pasted.width, 3);
    for (int y = 0; y < 2; ++y)
        for (int x = 0; x < 3; ++x)
            EXPECT_EQ(colourAt(pasted, x, y), colourAt(image, x, y));
    CDibImage empty;
    EXPECT_FALSE(CopyToClipboard(empty));
}

} // namespace

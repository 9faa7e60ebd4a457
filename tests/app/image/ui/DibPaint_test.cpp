// Packed DIBs and pictures on screen: painting, screen images and their way back.
#include "app/image/ui/DibImageUi.h"
#include "app/image/ui/DibPaint.h"

#include <gtest/gtest.h>

#include <QClipboard>
#include <QGuiApplication>
#include <QPainter>

#include <cstring>

using namespace app;
using platform::RGB;

namespace {

// Checks conversion between packed DIBs and Qt images in both directions, along with painting and
// the clipboard. Most tests fill a picture with a pattern that depends on position, convert or
// paint it, and compare the resulting pixels with colours read from the DIB's own pixel values and
// palette. Depths of 16 and 32 bits use one-row DIBs assembled by hand, with their expected
// colours written out.
QRgb toQRgb(COLORREF c)
{
    return qRgb(platform::GetRValue(c), platform::GetGValue(c), platform::GetBValue(c));
}

// A picture whose pixel (x, y) has a colour of its own (index or RGB).
void fillPattern(CDibImage& image)
{
    std::uint8_t* bits = image.LockBits();
    // Zero stands for 24 bits, where a pixel holds a colour. At lower depths this is the palette
    // size, and the index wraps round it: at 4 bits, pixel (8, 4) gets (8 + 12) % 16 = 4.
    const int colours = image.GetDepth() == 24 ? 0 : 1 << image.GetDepth();
    for (int y = 0; y < image.GetSize().cy; ++y)
        for (int x = 0; x < image.GetSize().cx; ++x)
            image.SetPixel(x, y, colours ? DWORD((x + 3 * y) % colours) : RGB(x * 40, y * 50, 200 - x * y), bits);
    image.UnlockBits();
}

// What the picture's pixel looks like: its palette entry or its colour.
QRgb expectedColour(const CDibImage& image, int x, int y)
{
    DWORD value = 0;
    image.GetPixel(x, y, value);
    if (image.GetDepth() == 24)
        return toQRgb(value);
    platform::GlobalLockGuard lock(image.GetHandle());
    // The palette starts right after the 40-byte header, and the pixel value is the index into it.
    // The lock has to last until the entry has been read.
    const auto* table = reinterpret_cast<const platform::RGBQUAD*>(lock.bytes() + 40);
    return qRgb(table[value].rgbRed, table[value].rgbGreen, table[value].rgbBlue);
}

// Builds a DIB of a single row, so row order plays no part. The caller frees the returned handle.
HGLOBAL dibWithMasks(int bitCount, DWORD compression, const std::vector<DWORD>& pixels, const DWORD* masks)
{
    const int width = int(pixels.size());
    // The three DWORD masks lie between header and pixels, so they push the row 12 bytes further
    // on.
    const std::size_t masksBytes = masks ? 12 : 0;
    // DIB rows are padded to four bytes: three 16-bit pixels fill 6 bytes but take 8.
    const std::size_t rowBytes = std::size_t(platform::DibRowBytes(width, bitCount));
    HGLOBAL dib = platform::GlobalAlloc(platform::GHND, 40 + masksBytes + rowBytes);
    platform::GlobalLockGuard lock(dib);
    auto* h = static_cast<platform::BITMAPINFOHEADER*>(lock.data());
    *h = platform::BITMAPINFOHEADER { 40, width, 1, 1, WORD(bitCount), compression, 0, 0, 0, 0, 0 };
    if (masks)
        std::memcpy(lock.bytes() + 40, masks, 12);
    std::uint8_t* row = lock.bytes() + 40 + masksBytes;
    // Copies the low bytes of each DWORD, which relies on little-endian order: 0x7C00 is stored as
    // 00 7C.
    for (int x = 0; x < width; ++x)
        std::memcpy(row + x * (bitCount / 8), &pixels[std::size_t(x)], std::size_t(bitCount / 8));
    return dib;
}

} // namespace

TEST(DibToBitmap, EveryDepthShowsItsColours)
{
    for (int depth : { 1, 4, 8, 24 }) {
        CDibImage image;
        // A width of 9 makes a 1-bit row run into a second byte and a 4-bit row end on half a
        // byte.
        ASSERT_EQ(image.Create(9, 5, std::uint16_t(depth)), 1);
        fillPattern(image);
        QImage screen = CreateBitmap(image);
        ASSERT_EQ(screen.size(), QSize(9, 5));
        for (int y = 0; y < 5; ++y)
            for (int x = 0; x < 9; ++x)
                ASSERT_EQ(screen.pixel(x, y), expectedColour(image, x, y)) << depth << " bits at " << x << "," << y;
    }
    // 16 bits: 5-5-5 by default, any masks with bit fields; 32 bits likewise.
    HGLOBAL rgb555 = dibWithMasks(16, platform::BI_RGB, { 0x7C00, 0x03E0, 0x001F }, nullptr);
    // Green has six bits here instead of five, so 0x07E0 is full green, while in 5-5-5 that is
    // 0x03E0.
    const DWORD masks565[] = { 0xF800, 0x07E0, 0x001F };
    HGLOBAL rgb565 = dibWithMasks(16, platform::BI_BITFIELDS, { 0xF800, 0x07E0 }, masks565);
    HGLOBAL rgb32 = dibWithMasks(32, platform::BI_RGB, { 0x00102030 }, nullptr);
    QImage s555 = DibToBitmap(rgb555, nullptr);
    QImage s565 = DibToBitmap(rgb565, nullptr);
    QImage s32 = DibToBitmap(rgb32, nullptr);
    EXPECT_EQ(s555.pixel(0, 0), qRgb(255, 0, 0));
    EXPECT_EQ(s555.pixel(1, 0), qRgb(0, 255, 0));
    EXPECT_EQ(s555.pixel(2, 0), qRgb(0, 0, 255));
    EXPECT_EQ(s565.pixel(0, 0), qRgb(255, 0, 0));
    EXPECT_EQ(s565.pixel(1, 0), qRgb(0, 255, 0));
    EXPECT_EQ(s32.pixel(0, 0), qRgb(0x10, 0x20, 0x30));
    for (HGLOBAL h : { rgb555, rgb565, rgb32 })
        platform::GlobalFree(h);
    EXPECT_TRUE(DibToBitmap(nullptr, nullptr).isNull());
}

TEST(PaintDib, CopiesTheSourceRectangleTopDown)
{
    CDibImage image;
    ASSERT_EQ(image.Create(6, 4, 24), 1);
    fillPattern(image);
    QImage canvas(10, 10, QImage::Format_RGB32);
    canvas.fill(Qt::black);
    QPainter painter(&canvas);
    // Right and bottom are exclusive: both rectangles are 3 wide and 2 high, so nothing is scaled.
    platform::RECT source { 2, 1, 5, 3 };
    platform::RECT dest { 4, 6, 7, 8 };
    EXPECT_EQ(PaintDibRect(painter, dest, image.GetHandle(), source, nullptr), 4) << "all rows of the DIB";
    // Painting has to end before the canvas pixels are read back.
    painter.end();
    for (int y = 0; y < 2; ++y)
        for (int x = 0; x < 3; ++x)
            EXPECT_EQ(canvas.pixel(4 + x, 6 + y), expectedColour(image, 2 + x, 1 + y)) << x << "," << y;
    // Columns 3 and 7 are the neighbours of the painted columns 4 to 6 and must stay black.
    EXPECT_EQ(canvas.pixel(3, 6), qRgb(0, 0, 0));
    EXPECT_EQ(canvas.pixel(7, 6), qRgb(0, 0, 0));
}

TEST(PaintDib, StretchesIntoTheDestinationAndRefusesNothingToPaint)
{
    CDibImage image;
    ASSERT_EQ(image.Create(2, 2, 8), 1);
    std::uint8_t* bits = image.LockBits();
    for (int y = 0; y < 2; ++y)
        for (int x = 0; x < 2; ++x)
            image.SetPixel(x, y, 7, bits); // a flat picture stays flat however it is scaled
    image.UnlockBits();
    QImage canvas(12, 12, QImage::Format_RGB32);
    canvas.fill(Qt::black);
    QPainter painter(&canvas);
    platform::RECT dest { 2, 2, 10, 10 };
    EXPECT_EQ(Draw(image, painter, &dest), 2);
    // Left equals right, so the width is zero and no rows are reported, although the height is 6.
    platform::RECT empty { 3, 3, 3, 9 };
    EXPECT_EQ(Draw(image, painter, &empty), 0);
    EXPECT_EQ(PaintDib(painter, dest, nullptr, dest, nullptr, true), 0);
    painter.end();
    const QRgb grey = expectedColour(image, 0, 0);
    for (int y = 2; y < 10; ++y)
        for (int x = 2; x < 10; ++x)
            ASSERT_EQ(canvas.pixel(x, y), grey) << x << "," << y;
    // The destination covers 2 to 9 both ways, so these two pixels lie just outside opposite
    // corners.
    EXPECT_EQ(canvas.pixel(1, 1), qRgb(0, 0, 0));
    EXPECT_EQ(canvas.pixel(10, 10), qRgb(0, 0, 0));
}

TEST(BitmapToDib, ScreenImagesBecomePackedDibs)
{
    QImage colour(5, 3, QImage::Format_RGB32);
    for (int y = 0; y < 3; ++y)
        for (int x = 0; x < 5; ++x)
            colour.setPixel(x, y, qRgb(x * 50, y * 100, 7));
    // Ten pixels need a second byte per row, and the one white pixel, at x = 9, lies in it.
    QImage mono(10, 2, QImage::Format_Mono);
    mono.setColorTable({ qRgb(0, 0, 0), qRgb(255, 255, 255) });
    mono.fill(0);
    mono.setPixel(9, 1, 1);
    QImage indexed(3, 1, QImage::Format_Indexed8);
    indexed.setColorTable({ qRgb(1, 2, 3), qRgb(4, 5, 6) });
    indexed.setPixel(0, 0, 1);
    indexed.setPixel(1, 0, 0);
    indexed.setPixel(2, 0, 1);

    // Pairs each source with the DIB depth it must give: the 32-bit screen format becomes 24 bits,
    // while the palette formats keep their depth.
    struct Case {
        QImage* source;
        int depth;
    } cases[] = { { &colour, 24 }, { &mono, 1 }, { &indexed, 8 } };
    for (const Case& c : cases) {
        CDibImage image;
        ASSERT_EQ(image.Attach(BitmapToDib(*c.source, nullptr)), 1);
        EXPECT_EQ(image.GetDepth(), c.depth);
        EXPECT_EQ(image.GetSize().cx, c.source->width());
        for (int y = 0; y < c.source->height(); ++y)
            for (int x = 0; x < c.source->width(); ++x)
                ASSERT_EQ(expectedColour(image, x, y), c.source->pixel(x, y)) << c.depth << " at " << x << "," << y;
    }
    EXPECT_EQ(BitmapToDib(QImage(), nullptr), nullptr);
}

TEST(CopyToClipboard, PutsTheScreenImageThere)
{
    CDibImage image;
    ASSERT_EQ(image.Create(4, 4, 24), 1);
    fillPattern(image);
    // This check must come before the QGuiApplication below is constructed, as it expects a
    // refusal without one.
    EXPECT_FALSE(CopyToClipboard(image)) << "no clipboard without an application";
    int argc = 1;
    char name[] = "test";
    char* argv[] = { name, nullptr };
    QGuiApplication application(argc, argv);
    CDibImage empty;
    EXPECT_FALSE(CopyToClipboard(empty));
    ASSERT_TRUE(CopyToClipboard(image));
    // QImage equality also compares the pixel format, and the clipboard may return another one, so
    // the image is converted first.
    EXPECT_EQ(QGuiApplication::clipboard()->image().convertToFormat(QImage::Format_RGB32), CreateBitmap(image));
}

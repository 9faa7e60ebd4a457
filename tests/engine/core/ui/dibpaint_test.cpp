// Engine images on screen: screen images of every depth, painting scaled and unscaled, DIBs
// from screen images, and the clipboard.
#include "engine/core/ImageLoad.h"
#include "engine/core/ui/DibImageUi.h"
#include "engine/core/ui/DibPaint.h"
#include "platform/runlength.h"
#include "tests/engine/core/fixtures.h"
#include "tests/crashers.h"

#include <gtest/gtest.h>

#include <QGuiApplication>
#include <QPainter>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <utility>

using namespace engine;
using namespace platform;

namespace {

// Gives the colour shown at a pixel whatever the depth. Up to 8 bits the stored value is an index,
// so it is looked up in the DIB's own colour table; above that the value is already the colour.
// This lets images of different depths or tables be compared.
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
        // Nine pixels do not fill whole bytes at 1 or 4 bits, and at 24 bits the 27 bytes of a row
        // are padded to 28, so wrong row strides or bit offsets show up.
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
        // Compares colours, not indices, so a colour table in another order would still pass.
        for (int y = 0; y < 4; ++y)
            for (int x = 0; x < 9; ++x)
                ASSERT_EQ(colourAt(again, x, y), colourAt(image, x, y));
    }
    HGLOBAL deep = CreateDeepDib(2, 1, 16, BI_RGB);
    {
        GlobalLockGuard lock(deep);
        // Sets only the low byte of the first pixel, so the check below also needs the high byte,
        // with the red and most of the green bits, to be zero from CreateDeepDib.
        FindDibBits(lock.data())[0] = 0x1F; // blue 31 in 5-5-5
    }
    // The five-bit maximum has to widen to 255; a plain shift by three would give 248.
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
        // Each source pixel becomes a 2 by 2 block, so canvas (1,1) is still red and (2,1) is
        // already green. The expected result is 2 although the destination has 4 rows, so it does
        // not count destination rows.
        EXPECT_EQ(Draw(image, dc, &dest), 2);
        // Right and bottom edges are exclusive: the source is the image's right column, green
        // above white, and it lands on canvas column 4, rows 4 and 5.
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
    // Just right of the one-column rectangle, so it must keep the black fill.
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
        // None of the picture's colours is exact in a two-colour table: 250 grey has to go to
        // index 1 and the almost black pixel to index 0.
        EXPECT_EQ(GetDibPixel(lock.data(), 0, 0), 1);
        EXPECT_EQ(GetDibPixel(lock.data(), 1, 0), 0);
    }
    GlobalFree(mono);
    HGLOBAL vga = BitmapToDib(picture, BI_RGB, 4, nullptr);
    {
        GlobalLockGuard lock(vga);
        // Blue 240 is not in the table either; full blue is the entry it must be matched to.
        EXPECT_EQ(DibTableColor(lock.data(), static_cast<unsigned>(GetDibPixel(lock.data(), 2, 0))), RGB(0, 0, 255));
    }
    GlobalFree(vga);
    // Run-length data only at its own depth; bit fields are not made from screen images.
    EXPECT_EQ(BitmapToDib(picture, BI_RLE8, 4, nullptr), nullptr);
    EXPECT_EQ(BitmapToDib(picture, BI_RLE4, 0, nullptr), nullptr); // a deep image is 24 bits by its depth
    EXPECT_EQ(BitmapToDib(picture, BI_BITFIELDS, 24, nullptr), nullptr);
    EXPECT_EQ(BitmapToDib(QImage(), BI_RGB, 0, nullptr), nullptr);
}

class EngineRunLengthBitmap : public enginetest::IsolatedTest { };

// Compressed results hold the same pixels as the plain DIB of the same depth, read back by the
// shared decoder and by netpbm's strict BMP reader.
TEST_F(EngineRunLengthBitmap, CompressedResultsDecodeToThePlainPixels)
{
    // Long runs, runs longer than one code holds, short stretches and single odd pixels.
    QImage picture(301, 7, QImage::Format_RGB32);
    for (int y = 0; y < picture.height(); ++y)
        for (int x = 0; x < picture.width(); ++x) {
            // Row 0 is a single run of 301, more than the 255 one code can count. Row 1 has runs
            // of 3, row 2 changes band at every pixel, and row 6 has three runs of 90 and a last
            // one of 31. The odd width also leaves half a byte over at 4 bits.
            int band = y == 0 ? 0 : y == 1 ? x / 3 : y == 2 ? x * 7 : y == 6 ? x / 90 : (x * x + y) / 5;
            picture.setPixel(x, y, qRgb((band * 53) & 0xFF, (band * 101) & 0xFF, (band * 29 + y * 40) & 0xFF));
        }
    const bool haveNetpbm = !enginetest::RunTool("command -v bmptopnm ppmtoppm").empty();
    for (auto [compression, bits] : { std::pair { BI_RLE8, 8 }, std::pair { BI_RLE4, 4 } }) {
        SCOPED_TRACE(bits);
        HGLOBAL plain = BitmapToDib(picture, BI_RGB, bits, nullptr);
        HGLOBAL packed = BitmapToDib(picture, compression, bits, nullptr);
        ASSERT_NE(packed, nullptr);
        // Frees both blocks on every way out of the loop body, including a failed ASSERT and the
        // continue below. It is declared before the lock guards so that it is destroyed after
        // them, when the blocks are unlocked.
        struct Freer {
            HGLOBAL a, b;
            ~Freer() { GlobalFree(a), GlobalFree(b); }
        } freer { plain, packed };
        GlobalLockGuard a(plain), b(packed);
        const auto* header = static_cast<const BITMAPINFOHEADER*>(b.data());
        ASSERT_EQ(header->biCompression, compression);
        ASSERT_EQ(header->biBitCount, bits);
        const std::size_t dataAt = static_cast<std::size_t>(FindDibBits(b.data()) - b.bytes());
        // The block must end exactly where the compressed data ends, with no slack.
        ASSERT_EQ(GlobalSize(packed), dataAt + header->biSizeImage);
        // The plain rows take 304 bytes at 8 bits and 152 at 4, so the limits are 2128 and 1064
        // bytes.
        EXPECT_LT(header->biSizeImage, DibStride(a.data()) * 7);
        ASSERT_EQ(DibNumColors(b.data()), DibNumColors(a.data()));
        // The colour table starts after the 40-byte header. Equal tables are what make the
        // comparison of indices below meaningful.
        EXPECT_EQ(0, std::memcmp(b.bytes() + 40, a.bytes() + 40, DibPaletteSize(a.data())));

        // One byte per pixel at both depths. The filler exposes pixels the decoder never wrote; at
        // 4 bits no index can equal it.
        std::vector<std::uint8_t> indices(301 * 7, 0xEE);
        DecodeRle(b.bytes() + dataAt, header->biSizeImage, bits == 4, 301, 7, indices.data());
        // Both sides are read in storage order, row 0 being the first in memory, so neither is
        // flipped.
        for (int row = 0; row < 7; ++row)
            for (int x = 0; x < 301; ++x)
                ASSERT_EQ(indices[static_cast<std::size_t>(row) * 301 + x],
                    GetRowPixelOfDepth(x, FindDibBits(a.data()) + DibStride(a.data()) * row, bits))
                    << x << "," << row;

        // A missing tool is a recorded failure, not an abort, so the other depth still gets its
        // decoder check.
        if (!haveNetpbm) {
            ADD_FAILURE() << "netpbm (bmptopnm) is not installed; scripts/deps installs it";
            continue;
        }
        std::string file = path("rle.bmp"), decoded = path("rle.ppm");
        ASSERT_TRUE(WriteBmpFile(packed, file, nullptr));
        enginetest::RunTool("bmptopnm '" + file + "' 2>/dev/null | ppmtoppm > '" + decoded + "'");
        int width = 0, height = 0;
        std::vector<std::uint8_t> rgb;
        ASSERT_TRUE(enginetest::ReadPpm(decoded, width, height, rgb));
        ASSERT_EQ(width, 301);
        ASSERT_EQ(height, 7);
        for (int y = 0; y < 7; ++y)
            for (int x = 0; x < 301; ++x) {
                // Here y counts from the top, as the rows of a PPM do, unlike the storage order
                // used above.
                COLORREF c = DibTableColor(a.data(), static_cast<unsigned>(GetDibPixel(a.data(), x, y)));
                const std::uint8_t* p = &rgb[(static_cast<std::size_t>(y) * 301 + x) * 3];
                ASSERT_EQ(RGB(p[0], p[1], p[2]), c) << x << "," << y;
            }
    }
}

TEST(EngineScreen, ClipboardRoundTrip)
{
    CDibImage image;
    image.Create(3, 2, 8);
    image.SetPixel(2, 1, 19);
    // Has to come before the QGuiApplication is constructed below.
    EXPECT_FALSE(CopyToClipboard(image)); // no application yet
    // QGuiApplication keeps references to argc and argv, so they must outlive it.
    static int argc = 1;
    static char name[] = "test";
    static char* argv[] = { name, nullptr };
    QGuiApplication app(argc, argv);
    ASSERT_TRUE(CopyToClipboard(image));
    CDibImage pasted;
    ASSERT_TRUE(PasteFromClipboard(pasted));
    // The 8-bit image comes back as 24 bits, so only colours can be compared, not indices.
    EXPECT_EQ(pasted.bitsPerPixel, 24);
    ASSERT_EQ(pasted.width, 3);
    for (int y = 0; y < 2; ++y)
        for (int x = 0; x < 3; ++x)
            EXPECT_EQ(colourAt(pasted, x, y), colourAt(image, x, y));
    CDibImage empty;
    EXPECT_FALSE(CopyToClipboard(empty));
}

} // namespace

// A file named as a JPEG that the JPEG reader refuses opens through the window system's readers.
TEST(PictureLoader, AJpegNamedFileOfAnotherFormatStillOpens)
{
    // The content is a BMP; only the name says JPEG.
    const std::filesystem::path file = std::filesystem::temp_directory_path() / "tess-picture-loader.jpg";
    std::filesystem::copy_file(std::string(TESS_TEST_DATA) + "/imagefiles/bmp24.bmp", file,
        std::filesystem::copy_options::overwrite_existing);
    int w = 0, h = 0;
    std::vector<std::uint8_t> expected;
    ASSERT_TRUE(enginetest::ReadPpm(std::string(TESS_TEST_DATA) + "/imagefiles/bmp24.ppm", w, h, expected));
    CDibImage image;
    ASSERT_EQ(image.LoadFile(file.string(), 203, 0), 1);
    ASSERT_EQ(image.width, w);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            // Pixels lie in memory as blue, green, red, while the PPM holds red, green, blue,
            // hence the reversed indices.
            const std::uint8_t* p = image.GetPixelAddress(x, y);
            const std::uint8_t* e = expected.data() + (std::size_t(y) * w + x) * 3;
            ASSERT_EQ(std::vector<int>({ p[2], p[1], p[0] }), std::vector<int>({ e[0], e[1], e[2] })) << x << ", " << y;
        }
    // The temporary stream is closed at the end of this statement, so the text is on disk before
    // the load.
    std::ofstream(file, std::ios::binary | std::ios::trunc) << "neither a JPEG nor anything else";
    EXPECT_EQ(LoadPictureAsDib(file.string()), nullptr);
    std::filesystem::remove(file);
}

// A PNG whose text chunk claims 1.7 GB, named as a JPEG: the JPEG reader refuses it and the
// window system's readers are not asked to set the memory aside.
TEST(PictureLoader, APngClaimingMoreThanItHoldsIsRefusedWithoutTheMemory)
{
    const std::filesystem::path file = std::filesystem::temp_directory_path() / "tess-picture-loader-lying.jpg";
    std::filesystem::copy_file(std::string(TESS_TEST_DATA) + "/png/crashers/png-text-length-beyond-file.png", file, std::filesystem::copy_options::overwrite_existing);
    CDibImage image;
    int loaded = -1;
    // The load runs inside the measurement and hands its result out through the captured variable.
    const auto largest = testsupport::LargestAllocation([&] { loaded = image.LoadFile(file.string(), 203, 0); });
    EXPECT_NE(loaded, 1);
    // The limit is checked only when a measurement is available; the refusal is checked
    // regardless.
    if (largest)
        EXPECT_LT(*largest, testsupport::kCrasherAllocationLimit);
    std::filesystem::remove(file);
}

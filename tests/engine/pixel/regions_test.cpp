// Pixel regions over buffers and images, and temporary buffers.
#include "engine/pixel/regions.h"

#include "pixel_test_util.h"

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

using namespace engine;
using pixeltest::Planes;

// The allocation failure tests ask for more memory than exists; the allocator must answer null.
extern "C" const char* __asan_default_options()
{
    return "allocator_may_return_null=1";
}

namespace {

Planes Numbered(int w, int h, int bytes, bool withAlpha)
{
    Planes p(w, h, bytes, withAlpha);
    for (std::size_t i = 0; i < p.color.size(); ++i)
        p.color[i] = static_cast<std::uint8_t>(i);
    for (std::size_t i = 0; i < p.alpha.size(); ++i)
        p.alpha[i] = static_cast<std::uint8_t>(200 + i);
    return p;
}

} // namespace

TEST(PixelRegion, RowsInterleaveAlphaAndHonourTheStep)
{
    Planes p = Numbered(5, 3, 3, true);
    PixelRegion r = p.region();
    ASSERT_TRUE(PixelRegionHasAlpha(&r));

    std::vector<std::uint8_t> row(5 * 4, 0xEE);
    PixelRegionGetRow(&r, 1, 2, 4, row.data(), 1);
    for (int i = 0; i < 4; ++i) {
        const std::uint8_t* c = p.px(1 + i, 2);
        EXPECT_EQ(row[i * 4 + 0], c[0]);
        EXPECT_EQ(row[i * 4 + 2], c[2]);
        EXPECT_EQ(row[i * 4 + 3], p.a(1 + i, 2));
    }

    // Width 5 with step 2 gives pixels 0, 2, 4: ceil(5 / 2) of them.
    std::fill(row.begin(), row.end(), 0xEE);
    PixelRegionGetRow(&r, 0, 1, 5, row.data(), 2);
    EXPECT_EQ(row[4], p.px(2, 1)[0]);
    EXPECT_EQ(row[11], p.a(4, 1));
    EXPECT_EQ(row[12], 0xEE);

    const std::uint8_t in[8] = { 1, 2, 3, 4, 5, 6, 7, 8 };
    PixelRegionSetRow(&r, 3, 0, 2, in);
    EXPECT_EQ(p.px(3, 0)[2], 3);
    EXPECT_EQ(p.a(3, 0), 4);
    EXPECT_EQ(p.px(4, 0)[0], 5);
    EXPECT_EQ(p.a(4, 0), 8);

    // Without alpha a row is the plain colour bytes.
    Planes q = Numbered(4, 2, 3, false);
    PixelRegion rq = q.region();
    std::vector<std::uint8_t> plain(12);
    PixelRegionGetRow(&rq, 0, 1, 4, plain.data(), 1);
    EXPECT_EQ(0, std::memcmp(plain.data(), q.px(0, 1), 12));
}

TEST(PixelRegion, ColumnsRectsAndPixels)
{
    Planes p = Numbered(4, 5, 1, true);
    PixelRegion r = p.region();
    std::vector<std::uint8_t> col(10, 0xEE);
    PixelRegionGetColumn(&r, 2, 0, 5, col.data(), 2);
    EXPECT_EQ(col[0], p.px(2, 0)[0]);
    EXPECT_EQ(col[1], p.a(2, 0));
    EXPECT_EQ(col[2], p.px(2, 2)[0]);
    EXPECT_EQ(col[5], p.a(2, 4));
    EXPECT_EQ(col[6], 0xEE);

    const std::uint8_t down[6] = { 9, 19, 8, 18, 7, 17 };
    PixelRegionSetColumn(&r, 1, 2, 3, down);
    EXPECT_EQ(p.px(1, 3)[0], 8);
    EXPECT_EQ(p.a(1, 4), 17);

    std::uint8_t pixel[2] = {};
    PixelRegionGetPixel(&r, pixel, 1, 4);
    EXPECT_EQ(pixel[0], 7);
    EXPECT_EQ(pixel[1], 17);

    // Rectangles written row by row land at their offsets.
    Planes big(3, 3, 1, false);
    PixelRegion rb = big.region();
    const std::uint8_t block[4] = { 1, 2, 3, 4 };
    PixelRegionSetRect(&rb, 1, 1, 2, 2, block);
    EXPECT_EQ(big.color, (std::vector<std::uint8_t> { 0, 0, 0, 0, 1, 2, 0, 3, 4 }));
}

TEST(TempBuf, LayoutFillAndResize)
{
    const std::uint8_t colour[4] = { 10, 20, 30, 128 };
    TempBuf* split = TempBufNew(3, 2, 4, 5, 6, colour, false);
    ASSERT_NE(split, nullptr);
    EXPECT_EQ(split->bytes, 3);
    ASSERT_NE(split->alpha, nullptr);
    for (int i = 0; i < 6; ++i) {
        EXPECT_EQ(split->data[i * 3 + 2], 30);
        EXPECT_EQ(split->alpha[i], 128);
    }
    TempBuf* whole = TempBufNew(3, 2, 4, 0, 0, colour, true);
    ASSERT_NE(whole, nullptr);
    EXPECT_EQ(whole->bytes, 4);
    EXPECT_EQ(whole->alpha, nullptr);
    EXPECT_EQ(whole->data[23], 128);

    // Same colour size: the buffer stays, only the fields change.
    std::uint8_t* before = split->data;
    ASSERT_EQ(TempBufResize(split, 4, 1, 1, 2, 3, false), split);
    EXPECT_EQ(split->data, before);
    EXPECT_EQ(split->width, 2);
    // From interleaved 3 bytes to split 4 bytes of the same colour size: the alpha plane appears.
    ASSERT_EQ(TempBufResize(whole, 3, 0, 0, 3, 2, true), whole);
    EXPECT_EQ(whole->alpha, nullptr);
    ASSERT_EQ(TempBufResize(whole, 4, 0, 0, 4, 2, false), whole);
    ASSERT_NE(whole->alpha, nullptr);
    whole->alpha[7] = 1;
    TempBuf* fresh = TempBufResize(nullptr, 1, 0, 0, 2, 2, false);
    ASSERT_NE(fresh, nullptr);
    EXPECT_EQ(fresh->bytes, 1);
    TempBufFree(fresh);

    TempBuf* mask = MaskBufNew(7, 5);
    ASSERT_NE(mask, nullptr);
    EXPECT_EQ(std::vector<std::uint8_t>(mask->data, mask->data + 35), std::vector<std::uint8_t>(35, 0));
    MaskBufFree(mask);
    TempBufFree(split);
    TempBufFree(whole);
}

TEST(TempBuf, AllocationFailuresAreReported)
{
    EXPECT_EQ(TempBufNew(-1, 4, 1, 0, 0, nullptr, false), nullptr);
    EXPECT_EQ(TempBufNew(1 << 30, 1 << 30, 4, 0, 0, nullptr, false), nullptr);
    EXPECT_EQ(TempBufNew(0x7FFFFFFF, 0x7FFFFFFF, 4, 0, 0, nullptr, false), nullptr);

    // Failing the alpha plane frees what was made.
    TempBufFailAllocation(2);
    EXPECT_EQ(TempBufNew(4, 4, 4, 0, 0, nullptr, false), nullptr);
    TempBufFailAllocation(-1);

    // A failed resize leaves a buffer that still matches its fields.
    TempBuf* buf = TempBufNew(4, 4, 4, 0, 0, nullptr, false);
    ASSERT_NE(buf, nullptr);
    TempBufFailAllocation(1);
    EXPECT_EQ(TempBufResize(buf, 4, 0, 0, 40, 40, false), nullptr);
    TempBufFailAllocation(-1);
    EXPECT_EQ(buf->width, 4);
    std::memset(buf->data, 1, 4 * 4 * 3);
    std::memset(buf->alpha, 1, 4 * 4);
    TempBufFree(buf);
}

#include "engine/core/Dib.h"
#include "engine/core/DibImage.h"
#include "platform/memory.h"

TEST(PixelRegion, OverAnEngineImage)
{
    CDibImage image;
    ASSERT_TRUE(image.Create(5, 3, 24));
    // Row y of the picture is DIB row height - 1 - y in memory.
    platform::GlobalLockGuard lock(image.dib);
    for (int y = 0; y < 3; ++y)
        for (int x = 0; x < 5; ++x) {
            std::uint8_t* p = image.GetPixelAddress(x, y);
            ASSERT_NE(p, nullptr);
            p[0] = std::uint8_t(10 * y + x);
            p[1] = 100;
            p[2] = std::uint8_t(200 + y);
        }
    PixelRegion r;
    PixelRegionInit(&r, &image, 0, 0, 5, 3, false);
    EXPECT_EQ(r.bytes, 3);
    EXPECT_EQ(r.stride, image.stride);
    EXPECT_FALSE(PixelRegionHasAlpha(&r));

    std::vector<std::uint8_t> row(5 * 4, 0xEE);
    PixelRegionGetRow(&r, 0, 0, 5, row.data(), 1);
    EXPECT_EQ(row[0], 0);
    EXPECT_EQ(row[2], 200) << "row 0 is the top row of the picture";
    EXPECT_EQ(row[15], 0xEE) << "exactly 3 x width bytes without alpha";
    const std::uint8_t* lastInMemory = FindDibBits(lock.data()) + 2 * image.stride;
    EXPECT_EQ(lastInMemory[2], 200);

    ASSERT_TRUE(image.CreateAlpha(77));
    EXPECT_TRUE(PixelRegionHasAlpha(&r));
    PixelRegionGetRow(&r, 1, 2, 2, row.data(), 1);
    EXPECT_EQ(row[0], 21);
    EXPECT_EQ(row[3], 77);

    // A row outside the image copies nothing.
    std::fill(row.begin(), row.end(), 0xEE);
    PixelRegionGetRow(&r, 0, 3, 5, row.data(), 1);
    EXPECT_EQ(row[0], 0xEE);
}

// Rectangles in reversed colour order and rectangles read out, over a picture with an alpha plane
// and over buffers of every depth: alpha comes out only for 2 and 4 bytes, and rows outside the
// picture are passed over.
TEST(PixelRegion, ReversedRectsAndRectsReadOut)
{
    CDibImage image;
    ASSERT_TRUE(image.Create(3, 2, 24));
    ASSERT_TRUE(image.CreateAlpha(255));
    PixelRegion onImage;
    PixelRegionInit(&onImage, &image, 0, 0, 3, 2, false);
    // Red, green, blue and an alpha in; the picture stores blue first and the alpha as given.
    const std::uint8_t in[] = { 10, 20, 30, 40, 11, 21, 31, 41 };
    PixelRegionSetRectReversed(&onImage, 1, 1, 2, 1, in);
    {
        platform::GlobalLockGuard lock(image.dib);
        const std::uint8_t* p = image.GetPixelAddress(1, 1);
        EXPECT_EQ(std::vector<std::uint8_t>(p, p + 6), (std::vector<std::uint8_t> { 30, 20, 10, 31, 21, 11 }));
    }
    EXPECT_EQ(image.alpha[4], 40);
    EXPECT_EQ(image.alpha[5], 41);

    const struct {
        const char* what;
        int bytes;
        bool alpha;
        std::vector<std::uint8_t> read; // the 2 x 2 rectangle at (1, 0), 0xEE where nothing was written
    } cases[] = {
        { "1 byte with alpha: colour only", 1, true, { 1, 2, 4, 5, 0xEE } },
        { "2 bytes with alpha: alpha after each pixel", 2, true, { 2, 3, 201, 4, 5, 202, 8, 9, 204, 10, 11, 205, 0xEE } },
        { "3 bytes with alpha: colour only", 3, true, { 3, 4, 5, 6, 7, 8, 12, 13, 14, 15, 16, 17, 0xEE } },
        { "4 bytes without alpha", 4, false,
          { 4, 5, 6, 7, 8, 9, 10, 11, 16, 17, 18, 19, 20, 21, 22, 23, 0xEE } },
        { "4 bytes with alpha", 4, true,
          { 4, 5, 6, 7, 201, 8, 9, 10, 11, 202, 16, 17, 18, 19, 204, 20, 21, 22, 23, 205, 0xEE } },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        Planes p = Numbered(3, 2, c.bytes, c.alpha);
        PixelRegion r = p.region();
        std::vector<std::uint8_t> out(c.read.size(), 0xEE);
        PixelRegionGetRect(&r, 1, 0, 2, 2, out.data());
        EXPECT_EQ(out, c.read);
    }

    // Over the picture: its colour bytes as stored, without alpha; the row below it is passed over.
    std::vector<std::uint8_t> out(13, 0xEE);
    PixelRegionGetRect(&onImage, 1, 1, 2, 2, out.data());
    EXPECT_EQ(out, (std::vector<std::uint8_t> { 30, 20, 10, 31, 21, 11, 0xEE, 0xEE, 0xEE, 0xEE, 0xEE, 0xEE, 0xEE }));
}

// Built-in brushes: the table and the current brush, the brush preview and the picker strips.
#include "engine/document/BuiltInBrushes.h"

#include "engine/core/DibImage.h"
#include "engine/pixel/paint_core.h"
#include "platform/gdi.h"

#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <memory>

using namespace engine;

namespace {

// Owns a global memory handle and keeps it locked for its lifetime, so the base pointer stays
// valid until the destructor unlocks and then frees the block. A null handle gives a null base,
// which the tests check before reading.
struct LockedDib {
    explicit LockedDib(platform::HGLOBAL h)
        : handle(h)
        , base(h ? static_cast<std::uint8_t*>(platform::GlobalLock(h)) : nullptr)
    {
    }
    ~LockedDib()
    {
        if (handle) {
            platform::GlobalUnlock(handle);
            platform::GlobalFree(handle);
        }
    }
    platform::BITMAPINFOHEADER header() const
    {
        platform::BITMAPINFOHEADER h;
        // Copied out instead of cast in place, so the fields are read from a properly typed
        // object. The base must not be null.
        std::memcpy(&h, base, sizeof h);
        return h;
    }
    platform::HGLOBAL handle;
    std::uint8_t* base;
};

class BuiltInBrushes : public ::testing::Test {
protected:
    void SetUp() override { LoadBuiltInBrushes(); }
    // The custom switch and the index are globals, so they return to the values the first test
    // expects at its start.
    void TearDown() override
    {
        FreeBuiltInBrushes();
        CustomBrushOn = 0;
        CurrentBrushIndex = 5;
    }
};

} // namespace

TEST_F(BuiltInBrushes, TableAndCurrentBrush)
{
    for (int i = 0; i < kBuiltInBrushCount; ++i)
        ASSERT_NE(GetBuiltInBrush(i), nullptr) << kBuiltInBrushNames[i];
    EXPECT_EQ(GetBuiltInBrush(kBuiltInBrushCount), nullptr);
    EXPECT_EQ(CurrentBrushIndex, 5);
    EXPECT_EQ(GetCurrentBrush(), GetBuiltInBrush(5));
    EXPECT_EQ(PaintCoreCurrentBrush(), GetCurrentBrush()) << "the paint core takes its brush from the table";

    std::unique_ptr<CGBrushGenerated> custom(CGBrushGenerated::New(4.0f, 0.5f, 0.0f, 1.0f));
    // The global merely borrows the brush that the unique_ptr owns, so it is reset below before
    // the brush dies.
    CustomBrush = custom.get();
    CustomBrushOn = 1;
    for (int index : {0, 5, 29})
    {
        CurrentBrushIndex = index;
        EXPECT_EQ(GetCurrentBrush(), &custom->brush);
    }
    CustomBrushOn = 0;
    CustomBrush = nullptr;
    // The loop left the index at 29, so switching the custom brush off brings back that slot of
    // the table.
    EXPECT_EQ(GetCurrentBrush()->name, "callig2");
}

TEST_F(BuiltInBrushes, PreviewStepsDownLargeMasks)
{
    CGBrush wide;
    wide.mask = TempBufNew(100, 50, 1, 0, 0, nullptr, false);
    for (int y = 0; y < 50; ++y)
        for (int x = 0; x < 100; ++x)
            wide.mask->data[y * 100 + x] = static_cast<std::uint8_t>(x);
    std::unique_ptr<CDibImage> preview(MakeBrushPreview(&wide, 10, 10, 38, 38));
    ASSERT_NE(preview, nullptr);
    EXPECT_EQ(preview->width, 28);
    EXPECT_EQ(preview->bitsPerPixel, 8);
    // Step 4: 25 columns from 14 - 100 / 8 = 2, 12 rows from 14 - 50 / 8 = 8.
    auto at = [&](int x, int y) { return *preview->GetPixelAddress(x, y); };
    // The preview is inverted, 255 less the mask, on a ground of 255. Column x samples mask column
    // (x - 2) * 4, so x = 26 reads 96 and x = 10 reads 32.
    EXPECT_EQ(at(1, 10), 255);
    EXPECT_EQ(at(2, 10), 255 - 0);
    EXPECT_EQ(at(3, 10), 255 - 4);
    EXPECT_EQ(at(26, 10), 255 - 96);
    EXPECT_EQ(at(27, 10), 255);
    EXPECT_EQ(at(10, 7), 255);
    EXPECT_EQ(at(10, 19), 255 - 32);
    EXPECT_EQ(at(10, 20), 255);
    CGBrush empty;
    EXPECT_EQ(MakeBrushPreview(&empty, 0, 0, 28, 28), nullptr);
    EXPECT_EQ(MakeBrushPreview(nullptr, 0, 0, 28, 28), nullptr);
}

TEST_F(BuiltInBrushes, BrushStripCentresEachBrushInItsCell)
{
    LockedDib strip(CreateBrushStripDib());
    ASSERT_NE(strip.base, nullptr);
    // 40 bytes of header, 256 colours of 4 bytes and 840 * 28 = 23520 pixels.
    EXPECT_EQ(platform::GlobalSize(strip.handle), 24584u);
    const platform::BITMAPINFOHEADER h = strip.header();
    EXPECT_EQ(h.biWidth, 840);
    // A negative height means the top row comes first, so the offsets below need no flipping.
    EXPECT_EQ(h.biHeight, -28);
    EXPECT_EQ(h.biBitCount, 8);
    EXPECT_EQ(h.biSizeImage, 23520u);
    const auto* table = reinterpret_cast<const platform::RGBQUAD*>(strip.base + 40);
    // The palette runs from white to black, so mask values can be stored as they are and still
    // show dark on light.
    EXPECT_EQ(table[0].rgbRed, 255);
    EXPECT_EQ(table[255].rgbBlue, 0);
    const std::uint8_t* bits = strip.base + 40 + 1024;
    // "19circle" is slot 17: a 19 x 19 disc at offset 4, 4 of its cell; its centre is at 13, 13.
    const int cell = 17 * 28;
    // The offset is (28 - 19) / 2 = 4, so the disc spans 4..22 and its middle is 4 + 9 = 13.
    EXPECT_EQ(bits[13 * 840 + cell + 13], 255);
    EXPECT_EQ(bits[13 * 840 + cell + 4], 255) << "the disc's left edge";
    EXPECT_EQ(bits[13 * 840 + cell + 3], 0);
    EXPECT_EQ(bits[4 * 840 + cell + 4], 0) << "corner of the disc's box";

    // Written out as a bitmap file for a person to look at.
    const auto path = std::filesystem::path(TESS_BUILD_DIR) / "builtin-brushes.bmp";
    platform::BITMAPFILEHEADER file {};
    file.bfType = 0x4D42;
    file.bfSize = static_cast<platform::DWORD>(sizeof file + 24584);
    // The pixels start after both headers and the palette; the block already holds all but the
    // file header.
    file.bfOffBits = static_cast<platform::DWORD>(sizeof file + 40 + 1024);
    std::ofstream out(path, std::ios::binary);
    out.write(reinterpret_cast<const char*>(&file), sizeof file);
    out.write(reinterpret_cast<const char*>(strip.base), 24584);
}

TEST_F(BuiltInBrushes, PatternStripCentresSmallAndCropsLargePatterns)
{
    // Red names the pattern, green the column and blue the row, so a strip pixel shows exactly
    // where it came from.
    auto pattern = [](int w, int h, std::uint8_t seed) {
        auto image = std::make_unique<CDibImage>();
        image->Create(w, h, 24);
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < w; ++x)
                image->SetPixelRGB(x, y, platform::RGB(seed, x, y));
        return image;
    };
    auto big = pattern(40, 40, 7);
    auto small = pattern(10, 10, 9);
    CDibImage none;
    LockedDib strip(CreatePatternStripDib({big.get(), small.get(), &none}));
    ASSERT_NE(strip.base, nullptr);
    // 24-bit pixels need no palette: 40 + 148176. The width is 63 cells of 28, and a row of 1764 *
    // 3 = 5292 bytes is already a multiple of 4, so it has no padding.
    EXPECT_EQ(platform::GlobalSize(strip.handle), 148216u);
    const platform::BITMAPINFOHEADER h = strip.header();
    EXPECT_EQ(h.biWidth, 1764);
    EXPECT_EQ(h.biHeight, 28);
    EXPECT_EQ(h.biSizeImage, 148176u);
    const std::uint8_t* bits = strip.base + 40;
    // The positive height means the bottom row comes first, hence 27 - y. The bytes of a pixel run
    // blue, green, red.
    auto pixel = [&](int x, int y) { return bits + static_cast<std::size_t>(27 - y) * 5292 + x * 3; };
    // The 40 x 40 pattern is shown from its pixel 6, 6.
    EXPECT_EQ(pixel(0, 0)[2], 7);
    EXPECT_EQ(pixel(0, 0)[1], 6);
    EXPECT_EQ(pixel(0, 0)[0], 6);
    // The crop starts at (40 - 28) / 2 = 6, so the cell's last column shows pattern column 33.
    EXPECT_EQ(pixel(27, 27)[1], 33);
    // The 10 x 10 pattern sits at 9, 9 of the second cell.
    EXPECT_EQ(pixel(28 + 9, 9)[2], 9);
    EXPECT_EQ(pixel(28 + 9, 9)[1], 0);
    EXPECT_EQ(pixel(28 + 8, 9)[2], 0);
    EXPECT_EQ(pixel(56 + 14, 14)[2], 0) << "an empty pattern leaves its cell black";
}

// Median-cut palette building and the two-pass quantizer: the boxes, splits and colours they give
// small pictures, dithering, and the input each refuses.
#include "app/image/MedianCut.h"
#include "app/image/PackedDib.h"
#include "app/image/TwoPassQuantizer.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <memory>
#include <functional>
#include <vector>

using namespace app;
using namespace platform;

namespace {

// A locked 24-bit DIB filled by colour(x, y) with y from the top.
class Dib24 {
public:
    Dib24(int width, int height, const std::function<COLORREF(int, int)>& colour)
        : handle_(CreateDib(width, height, 24)), lock_(std::make_unique<GlobalLockGuard>(handle_))
    {
        for (int y = 0; y < height; ++y)
            for (int x = 0; x < width; ++x)
                SetDibPixel(x, y, colour(x, y), header());
    }
    ~Dib24()
    {
        lock_.reset();
        GlobalFree(handle_);
    }
    BITMAPINFOHEADER* header() { return static_cast<BITMAPINFOHEADER*>(lock_->data()); }

private:
    HGLOBAL handle_;
    std::unique_ptr<GlobalLockGuard> lock_;
};

struct PaletteResult {
    std::vector<PALETTEENTRY> entries;
    std::vector<std::uint8_t> map = std::vector<std::uint8_t>(kInverseMapBytes, 0xEE);
};

PaletteResult Cut(BITMAPINFOHEADER* header, int colours, int reserve)
{
    PaletteResult result;
    LOGPALETTE block {};
    HPALETTE palette = BuildMedianCutPalette(header, result.map.data(), &block, colours, reserve);
    EXPECT_NE(palette, nullptr);
    EXPECT_EQ(GetPaletteEntryCount(palette), block.palNumEntries);
    result.entries.assign(block.palPalEntry, block.palPalEntry + block.palNumEntries);
    DeletePalette(palette);
    return result;
}

bool Same(const PALETTEENTRY& e, int r, int g, int b)
{
    return e.peRed == r && e.peGreen == g && e.peBlue == b;
}

} // namespace

TEST(MedianCut, BlackAndWhiteSplitOnceWithWhiteFirst)
{
    Dib24 dib(4, 2, [](int x, int) { return x % 2 ? RGB(255, 255, 255) : RGB(0, 0, 0); });
    LOGPALETTE block {};
    std::vector<std::uint8_t> map(kInverseMapBytes);
    HPALETTE palette = BuildMedianCutPalette(dib.header(), map.data(), &block, 2, kReserveNone);
    ASSERT_NE(palette, nullptr);
    ASSERT_EQ(block.palNumEntries, 2);
    EXPECT_TRUE(Same(block.palPalEntry[0], 251, 251, 251));
    EXPECT_TRUE(Same(block.palPalEntry[1], 3, 3, 3));
    EXPECT_EQ(map[0], 1);     // black cell
    EXPECT_EQ(map[32767], 0); // white cell
    EXPECT_EQ(map[0x7C00], 0); // red 31 lies in the white box after the cut at red 0

    HGLOBAL reduced = ReduceDibTo8Bit(dib.header(), nullptr, palette, map.data());
    ASSERT_NE(reduced, nullptr);
    {
        GlobalLockGuard lock(reduced);
        const auto* h = static_cast<const BITMAPINFOHEADER*>(lock.data());
        EXPECT_EQ(h->biBitCount, 8);
        EXPECT_EQ(h->biClrUsed, 2u);
        EXPECT_EQ(h->biSizeImage, 8u); // 4 bytes a row
        const auto* table = reinterpret_cast<const RGBQUAD*>(lock.bytes() + 40);
        EXPECT_EQ(table[0].rgbRed, 251);
        EXPECT_EQ(table[1].rgbBlue, 3);
        for (int y = 0; y < 2; ++y)
            for (int x = 0; x < 4; ++x) {
                DWORD index = 9;
                ASSERT_EQ(GetDibPixel(x, y, index, h), 1);
                EXPECT_EQ(index, x % 2 ? 0u : 1u);
            }
    }
    GlobalFree(reduced);
    DeletePalette(palette);
}

TEST(MedianCut, SplittingStopsWhenEveryColourHasItsBox)
{
    // 100 colours in 100 different cells: no box of zero variance is split further.
    Dib24 dib(10, 10, [](int x, int y) { return RGB(x * 24, y * 24, (x + y) * 8); });
    PaletteResult cut = Cut(dib.header(), 256, kReserveNone);
    EXPECT_EQ(cut.entries.size(), 100u);
    // Every pixel's cell maps to the entry whose mean is that cell's colour.
    for (int y = 0; y < 10; ++y)
        for (int x = 0; x < 10; ++x) {
            int r = x * 24 >> 3, g = y * 24 >> 3, b = (x + y) * 8 >> 3;
            const PALETTEENTRY& e = cut.entries[cut.map[(r << 10) | (g << 5) | b]];
            // One pixel per cell: each channel is (coordinate x 255) >> 5.
            EXPECT_TRUE(Same(e, (r * 255) >> 5, (g * 255) >> 5, (b * 255) >> 5));
        }
}

TEST(MedianCut, ReservedColoursComeFirst)
{
    Dib24 dib(64, 64, [](int x, int y) { return RGB(x * 4, y * 4, (x ^ y) * 4); });
    struct Case {
        int reserve;
        std::size_t reserved;
        PALETTEENTRY first, last;
    } cases[] = {
        { kReserveNone, 0, {}, {} },
        { kReserveBlackWhite, 2, { 0, 0, 0, 0 }, { 255, 255, 255, 0 } },
        { kReserveSystemColours, 20, kStaticSystemColors[0], kStaticSystemColors[19] },
        { kReserveUniformColours, 216, { 255, 255, 255, 0 }, { 0, 0, 0, 0 } },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.reserve);
        PaletteResult cut = Cut(dib.header(), 256, c.reserve);
        EXPECT_EQ(cut.entries.size(), 256u);
        if (c.reserved) {
            EXPECT_TRUE(Same(cut.entries[0], c.first.peRed, c.first.peGreen, c.first.peBlue));
            const PALETTEENTRY& last = cut.entries[c.reserved - 1];
            EXPECT_TRUE(Same(last, c.last.peRed, c.last.peGreen, c.last.peBlue));
        }
        if (c.reserve == kReserveSystemColours) {
            for (int i = 0; i < 20; ++i)
                EXPECT_TRUE(Same(cut.entries[i], kStaticSystemColors[i].peRed, kStaticSystemColors[i].peGreen,
                    kStaticSystemColors[i].peBlue));
        }
        // The inverse map never points at a reserved entry.
        for (std::uint8_t index : cut.map)
            ASSERT_GE(index, c.reserved);
    }
    // Other colour counts reserve nothing.
    PaletteResult sixteen = Cut(dib.header(), 16, kReserveSystemColours);
    EXPECT_EQ(sixteen.entries.size(), 16u);
    EXPECT_FALSE(Same(sixteen.entries[0], 0, 0, 0));
}

TEST(MedianCut, LargeCountsAreHalvedUntilTheyFitSixteenBits)
{
    // 300000 black pixels and one white one: three halvings leave the white cell empty.
    Dib24 big(600, 500, [](int x, int y) { return x == 0 && y == 0 ? RGB(255, 255, 255) : RGB(0, 0, 0); });
    EXPECT_EQ(Cut(big.header(), 256, kReserveNone).entries.size(), 1u);
    // 65534 black pixels need no halving, so the white pixel keeps its own entry.
    Dib24 fits(255, 257, [](int x, int y) { return x == 0 && y == 0 ? RGB(255, 255, 255) : RGB(0, 0, 0); });
    PaletteResult cut = Cut(fits.header(), 256, kReserveNone);
    ASSERT_EQ(cut.entries.size(), 2u);
    EXPECT_TRUE(Same(cut.entries[0], 3, 3, 3)); // the most used box first
}

TEST(MedianCut, PalettedRowsCountOnlyTheirWidth)
{
    HGLOBAL dib = CreateDib(9, 2, 1);
    {
        GlobalLockGuard lock(dib);
        auto* header = static_cast<BITMAPINFOHEADER*>(lock.data());
        auto* table = reinterpret_cast<RGBQUAD*>(lock.bytes() + 40);
        table[1] = RGBQUAD { 255, 255, 255, 0 };
        // Pixels 0-8 are colour 0; the padding bits of each row are all set.
        std::uint8_t* bits = DibBitsAddress(header);
        for (int row = 0; row < 2; ++row) {
            bits[row * 4 + 1] = 0x7F;
            bits[row * 4 + 2] = bits[row * 4 + 3] = 0xFF;
        }
        std::vector<std::uint32_t> histogram(kColourCellCount);
        AccumulateHistogram(header, nullptr, 0, 0, -1, -1, histogram.data());
        EXPECT_EQ(histogram[0], 18u);
        EXPECT_EQ(histogram[32767], 0u);
        // A rectangle of the stored rows: pixel 8 of the first stored row only.
        bits[1] = 0xFF;
        std::fill(histogram.begin(), histogram.end(), 0);
        AccumulateHistogram(header, nullptr, 8, 0, 1, 1, histogram.data());
        EXPECT_EQ(histogram[32767], 1u);
        EXPECT_EQ(histogram[0], 0u);

        EXPECT_EQ(header->biClrUsed, 0u);
        LOGPALETTE block {};
        HPALETTE palette = BuildMedianCutPalette(header, nullptr, &block, 2, kReserveNone);
        EXPECT_EQ(header->biClrUsed, 2u);
        DeletePalette(palette);
    }
    GlobalFree(dib);
}

TEST(MedianCut, RefusesWhatItCannotWalk)
{
    BITMAPINFOHEADER header { 40, 4, 4, 1, 2, BI_RGB, 0, 0, 0, 0, 0 };
    LOGPALETTE block {};
    EXPECT_EQ(BuildMedianCutPalette(&header, nullptr, &block, 256, 0), nullptr);
    header.biBitCount = 24;
    header.biWidth = 40000;
    EXPECT_EQ(BuildMedianCutPalette(&header, nullptr, &block, 256, 0), nullptr);
    // A header whose block is too small for its rows.
    HGLOBAL small = GlobalAlloc(GHND, 40 + 16);
    {
        GlobalLockGuard lock(small);
        *static_cast<BITMAPINFOHEADER*>(lock.data()) = BITMAPINFOHEADER { 40, 64, 64, 1, 24, BI_RGB, 0, 0, 0, 0, 0 };
        EXPECT_EQ(BuildMedianCutPalette(static_cast<BITMAPINFOHEADER*>(lock.data()), nullptr, &block, 256, 0), nullptr);
    }
    GlobalFree(small);
}

TEST(TwoPassQuantizer, ErrorLimits)
{
    const int cases[][2] = { { 15, 15 }, { 16, 16 }, { 17, 16 }, { 18, 17 }, { 47, 31 }, { 48, 32 }, { 255, 32 },
        { -20, -18 }, { 0, 0 }, { -255, -32 } };
    for (const auto& c : cases)
        EXPECT_EQ(LimitDitherError(c[0]), c[1]) << c[0];
}

TEST(TwoPassQuantizer, SingleColourGivesItsCellCentre)
{
    std::vector<std::uint8_t> pixels;
    for (int i = 0; i < 12; ++i)
        pixels.insert(pixels.end(), { 100, 150, 200 }); // blue, green, red
    std::uint8_t map0[256] = {}, map1[256] = {}, map2[256] = {};
    std::vector<std::uint8_t> out(12, 0xAA);
    ASSERT_EQ(QuantizeTwoPass(pixels.data(), 4, 3, out.data(), map0, map1, map2, 256), 0);
    EXPECT_EQ(map0[0], 100); // 12 x 8 + 4
    EXPECT_EQ(map1[0], 150); // 37 x 4 + 2
    EXPECT_EQ(map2[0], 204); // 25 x 8 + 4
    EXPECT_EQ(map0[1], 0);   // only one colour chosen: the rest is untouched
    for (std::uint8_t index : out)
        EXPECT_EQ(index, 0);
}

TEST(TwoPassQuantizer, FirstSplitIsOnGreenAtItsMidpoint)
{
    const std::uint8_t pixels[] = { 0, 0, 0, 255, 255, 255 };
    std::uint8_t map0[256] = {}, map1[256] = {}, map2[256] = {}, out[2] = { 9, 9 };
    ASSERT_EQ(QuantizeTwoPass(pixels, 2, 1, out, map0, map1, map2, 2), 0);
    EXPECT_EQ(map0[0], 4);
    EXPECT_EQ(map1[0], 2);
    EXPECT_EQ(map2[0], 4);
    EXPECT_EQ(map0[1], 252);
    EXPECT_EQ(map1[1], 254);
    EXPECT_EQ(map2[1], 252);
    EXPECT_EQ(out[0], 0);
    EXPECT_EQ(out[1], 1);
}

TEST(TwoPassQuantizer, DitheringKeepsTheAverageColour)
{
    const int width = 128, height = 64;
    std::vector<std::uint8_t> pixels;
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x)
            pixels.insert(pixels.end(), { static_cast<std::uint8_t>(x * 2), static_cast<std::uint8_t>(y * 4),
                                            static_cast<std::uint8_t>(255 - x) });
    std::uint8_t maps[3][256] = {};
    std::vector<std::uint8_t> out(width * height);
    ASSERT_EQ(QuantizeTwoPass(pixels.data(), width, height, out.data(), maps[0], maps[1], maps[2], 16), 0);
    double sumIn[3] = {}, sumOut[3] = {};
    for (int i = 0; i < width * height; ++i) {
        ASSERT_LT(out[i], 16);
        for (int c = 0; c < 3; ++c) {
            sumIn[c] += pixels[i * 3 + c];
            sumOut[c] += maps[c][out[i]];
        }
    }
    for (int c = 0; c < 3; ++c)
        EXPECT_NEAR(sumOut[c] / (width * height), sumIn[c] / (width * height), 2.0) << c;
    // The palette alone, without an output buffer, is the same palette.
    std::uint8_t again[3][256] = {};
    ASSERT_EQ(QuantizeTwoPass(pixels.data(), width, height, nullptr, again[0], again[1], again[2], 16), 0);
    for (int c = 0; c < 3; ++c)
        EXPECT_EQ(0, std::memcmp(again[c], maps[c], 16));
}

TEST(TwoPassQuantizer, RowsAlternateDirection)
{
    // With no more occupied cells than colours wanted, every cell becomes its own box whatever
    // the pixel counts, so pictures with the same cells share one palette. The first row sits on
    // cell centres and carries no error, so the second row is dithered on its own.
    // Blue and red sit 3 above their cell centres, enough for the carried error to move a pixel.
    const int width = 32;
    auto pixel = [](std::vector<std::uint8_t>& buffer, int x) {
        auto v = static_cast<std::uint8_t>(x * 8 + 7);
        buffer.insert(buffer.end(), { v, 2, v });
    };
    std::vector<std::uint8_t> ramp, mirrored, both;
    for (int x = 0; x < width; ++x) {
        pixel(ramp, x);
        pixel(mirrored, width - 1 - x);
    }
    for (int x = 0; x < width; ++x)
        both.insert(both.end(), { 4, 2, 4 }); // the centre of the cell of (1, 1, 1)
    both.insert(both.end(), ramp.begin(), ramp.end());

    auto quantize = [&](const std::vector<std::uint8_t>& pixels, int height) {
        std::uint8_t maps[3][256] = {};
        std::vector<std::uint8_t> out(static_cast<std::size_t>(width) * height);
        EXPECT_EQ(QuantizeTwoPass(pixels.data(), width, height, out.data(), maps[0], maps[1], maps[2], 256), 0);
        std::vector<std::uint8_t> colours;
        for (std::uint8_t index : out)
            colours.push_back(maps[0][index]);
        return colours;
    };
    std::vector<std::uint8_t> twoRows = quantize(both, 2);
    std::vector<std::uint8_t> forward = quantize(ramp, 1);
    std::vector<std::uint8_t> backward = quantize(mirrored, 1);
    std::reverse(backward.begin(), backward.end());
    for (int x = 0; x < width; ++x)
        EXPECT_EQ(twoRows[x], 4) << x;
    std::vector<std::uint8_t> second(twoRows.begin() + width, twoRows.end());
    EXPECT_NE(forward, backward); // the direction shows in the result
    EXPECT_EQ(second, backward);
}

TEST(TwoPassQuantizer, RefusesEmptyInput)
{
    std::uint8_t m[3][256];
    EXPECT_EQ(QuantizeTwoPass(nullptr, 1, 1, nullptr, m[0], m[1], m[2], 2), 1);
    const std::uint8_t px[3] = {};
    EXPECT_EQ(QuantizeTwoPass(px, 0, 1, nullptr, m[0], m[1], m[2], 2), 1);
}

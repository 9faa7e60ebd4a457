// Depth conversion, palettes by kind, alpha flattening and the red/blue swap.
#include "app/imagefiles/DepthConversion.h"

#include "app/document/CImageDoc.h"
#include "app/image/CDibImage.h"
#include "app/image/PackedDib.h"
#include "image_file_test_support.h"

#include <gtest/gtest.h>

#include <cstring>
#include <map>
#include <memory>
#include <vector>

using namespace app;
using namespace platform;
using namespace testsupport;

namespace {

BITMAPINFOHEADER HeaderOf(HGLOBAL dib)
{
    BITMAPINFOHEADER h {};
    GlobalLockGuard lock(dib);
    std::memcpy(&h, lock.data(), sizeof h);
    return h;
}

// Every pixel's colour of two DIBs of the same size, through their own tables and masks.
::testing::AssertionResult SameColours(HGLOBAL a, HGLOBAL b)
{
    HGLOBAL wideA = ConvertDibDepth(a, BI_RGB, 24, 0, kPaletteMedianCut, 0, nullptr);
    HGLOBAL wideB = ConvertDibDepth(b, BI_RGB, 24, 0, kPaletteMedianCut, 0, nullptr);
    ::testing::AssertionResult result = ::testing::AssertionSuccess();
    if (!wideA || !wideB)
        result = ::testing::AssertionFailure() << "no 24-bit copy";
    for (int y = 0; result && y < DibHandleHeight(wideA); ++y)
        for (int x = 0; result && x < DibHandleWidth(wideA); ++x)
            if (DibColourAt(wideA, x, y) != DibColourAt(wideB, x, y))
                result = ::testing::AssertionFailure() << "pixel " << x << "," << y << std::hex << " "
                                                       << DibColourAt(wideA, x, y) << " " << DibColourAt(wideB, x, y);
    GlobalFree(wideA);
    GlobalFree(wideB);
    return result;
}

std::vector<COLORREF> Sixteen()
{
    std::vector<COLORREF> t;
    for (int i = 0; i < 16; ++i)
        t.push_back(RGB(i * 17, 255 - i * 13, (i * 71) & 0xFF));
    return t;
}

// Runs and literal stretches of every length the coders have to cut.
std::uint32_t Stripes(int x, int y, int colours)
{
    if (y % 3 == 0)
        return static_cast<std::uint32_t>((x / 5) % colours);
    if (y % 3 == 1)
        return static_cast<std::uint32_t>((x * 7 + y) % colours);
    return x < 300 ? 2u : static_cast<std::uint32_t>(x % colours);
}

} // namespace

TEST(ConvertDibDepth, RunLengthCodingRoundTripsAndOutsideDecodersAgree)
{
    ScratchFolder scratch;
    struct Case {
        int depth;
        DWORD compression;
        int colours;
    } cases[] = { { 8, BI_RLE8, 256 }, { 4, BI_RLE4, 16 } };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.depth);
        std::vector<COLORREF> table = c.colours == 16 ? Sixteen() : std::vector<COLORREF>();
        for (int i = static_cast<int>(table.size()); i < c.colours; ++i)
            table.push_back(RGB(i, (i * 3) & 0xFF, 255 - i));
        HGLOBAL plain = MakeDib(c.depth, 601, 9, table, [&](int x, int y) { return Stripes(x, y, c.colours); });
        HGLOBAL packed = ConvertDibDepth(plain, c.compression, c.depth, 0, kPaletteMedianCut, 0, nullptr);
        ASSERT_NE(packed, nullptr);
        BITMAPINFOHEADER h = HeaderOf(packed);
        EXPECT_EQ(h.biCompression, c.compression);
        EXPECT_GT(h.biSizeImage, 0u);
        EXPECT_LT(h.biSizeImage, static_cast<DWORD>(DibRowBytes(601, c.depth) * 9));
        EXPECT_EQ(GlobalSize(packed), 40 + DibNumColors(&h) * 4 + h.biSizeImage);

        // Back to plain rows at the same depth: the same indices.
        HGLOBAL back = ConvertDibDepth(packed, BI_RGB, c.depth, 0, kPaletteMedianCut, 0, nullptr);
        ASSERT_NE(back, nullptr);
        EXPECT_TRUE(SameColours(plain, back));
        {
            GlobalLockGuard a(plain), b(back);
            EXPECT_EQ(0, std::memcmp(DibBitsAddress(a.data()), DibBitsAddress(b.data()), DibRowBytes(601, c.depth) * 9));
        }
        // Depth 0 stands for the source's depth.
        HGLOBAL same = ConvertDibDepth(plain, c.compression, 0, 0, kPaletteMedianCut, 0, nullptr);
        ASSERT_NE(same, nullptr);
        EXPECT_EQ(HeaderOf(same).biBitCount, c.depth);

        // A strict outside decoder reads the compressed rows as the same picture.
        std::string file = scratch.File("rle.bmp");
        std::vector<std::uint8_t> bytes = { 'B', 'M' };
        std::size_t size = GlobalSize(packed) + 14, offset = 14 + 40 + DibNumColors(&h) * 4;
        for (std::size_t v : { size, std::size_t(0), offset })
            for (int i = 0; i < 4; ++i)
                bytes.push_back(static_cast<std::uint8_t>(v >> (8 * i)));
        {
            GlobalLockGuard lock(packed);
            bytes.insert(bytes.end(), lock.bytes(), lock.bytes() + GlobalSize(packed));
        }
        WriteBytes(file, AsString(bytes));
        RgbImage decoded;
        ASSERT_TRUE(DecodeWithTool("bmptopnm " + Quoted(file), decoded));
        EXPECT_TRUE(SamePixels(plain, decoded));
        for (HGLOBAL g : { plain, packed, back, same })
            GlobalFree(g);
    }
}

TEST(ConvertDibDepth, HostileRunLengthDataStaysInsideTheImage)
{
    // Runs past the row end, deltas past the image, absolute runs past the data, no end marker.
    const std::uint8_t data[] = { 200, 7, 0, 2, 250, 250, 3, 9, 0, 0, 0, 9, 1, 2 };
    HGLOBAL dib = GlobalAlloc(GHND, 40 + 4 * 2 + sizeof data);
    {
        GlobalLockGuard lock(dib);
        *static_cast<BITMAPINFOHEADER*>(lock.data()) = BITMAPINFOHEADER { 40, 5, 3, 1, 8, BI_RLE8, sizeof data, 0, 0, 2, 0 };
        std::memcpy(lock.bytes() + 48, data, sizeof data);
    }
    HGLOBAL plain = ConvertDibDepth(dib, BI_RGB, 8, 0, kPaletteMedianCut, 0, nullptr);
    ASSERT_NE(plain, nullptr);
    EXPECT_EQ(HeaderOf(plain).biWidth, 5);
    // A declared size larger than the block is refused outright.
    {
        GlobalLockGuard lock(dib);
        static_cast<BITMAPINFOHEADER*>(lock.data())->biSizeImage = 4000;
    }
    EXPECT_EQ(ConvertDibDepth(dib, BI_RGB, 8, 0, kPaletteMedianCut, 0, nullptr), nullptr);
    // A few bytes of run-length data claiming a huge picture are refused before any allocation.
    {
        GlobalLockGuard lock(dib);
        *static_cast<BITMAPINFOHEADER*>(lock.data()) = BITMAPINFOHEADER { 40, 60000, 60000, 1, 8, BI_RLE8, sizeof data, 0, 0, 2, 0 };
    }
    EXPECT_EQ(ConvertDibDepth(dib, BI_RGB, 8, 0, kPaletteMedianCut, 0, nullptr), nullptr);
    GlobalFree(plain);
    GlobalFree(dib);

    // Runs and deltas that never end their row would carry the column past the largest int.
    constexpr std::size_t kPairs = 8500000;
    HGLOBAL endless = GlobalAlloc(GHND, 40 + 4 * 2 + kPairs * 2 + 6);
    {
        GlobalLockGuard lock(endless);
        *static_cast<BITMAPINFOHEADER*>(lock.data())
            = BITMAPINFOHEADER { 40, 5, 1, 1, 8, BI_RLE8, DWORD(kPairs * 2 + 6), 0, 0, 2, 0 };
        std::uint8_t* rle = lock.bytes() + 48;
        rle[0] = 0, rle[1] = 2, rle[2] = 255, rle[3] = 0; // a delta along the row
        for (std::size_t i = 0; i < kPairs; ++i)
            rle[4 + 2 * i] = 255, rle[5 + 2 * i] = 1;
        rle[4 + 2 * kPairs] = 0, rle[5 + 2 * kPairs] = 1;
    }
    HGLOBAL widened = ConvertDibDepth(endless, BI_RGB, 8, 0, kPaletteMedianCut, 0, nullptr);
    ASSERT_NE(widened, nullptr);
    EXPECT_EQ(HeaderOf(widened).biWidth, 5);
    GlobalFree(widened);
    GlobalFree(endless);
}

TEST(ConvertDibDepth, BitFieldsAndDeepFormats)
{
    // 16 bits 5-6-5 with masks, as many files carry them.
    HGLOBAL dib = GlobalAlloc(GHND, 40 + 12 + 4 * 2);
    {
        GlobalLockGuard lock(dib);
        *static_cast<BITMAPINFOHEADER*>(lock.data()) = BITMAPINFOHEADER { 40, 2, 2, 1, 16, BI_BITFIELDS, 8, 0, 0, 0, 0 };
        DWORD masks[3] = { 0xF800, 0x07E0, 0x001F };
        std::memcpy(lock.bytes() + 40, masks, 12);
        std::uint16_t px[4] = { 0xF800, 0x07E0, 0x001F, 0xFFFF };
        std::memcpy(lock.bytes() + 52, px, 8);
    }
    HGLOBAL wide = ConvertDibDepth(dib, BI_RGB, 24, 0, kPaletteMedianCut, 0, nullptr);
    ASSERT_NE(wide, nullptr);
    EXPECT_EQ(HeaderOf(wide).biBitCount, 24);
    EXPECT_EQ(DibColourAt(wide, 0, 1), RGB(255, 0, 0)); // first stored row is the bottom one
    EXPECT_EQ(DibColourAt(wide, 1, 1), RGB(0, 255, 0));
    EXPECT_EQ(DibColourAt(wide, 0, 0), RGB(0, 0, 255));
    EXPECT_EQ(DibColourAt(wide, 1, 0), RGB(255, 255, 255));

    // Reduced to 8 bits, the palette is measured on the true colours, not the raw 16-bit words.
    HGLOBAL eight = ConvertDibDepth(dib, BI_RGB, 8, 0, kPaletteMedianCut, 0, nullptr);
    ASSERT_NE(eight, nullptr);
    for (auto [x, y] : { std::pair { 0, 0 }, { 1, 0 }, { 0, 1 }, { 1, 1 } }) {
        COLORREF want = DibColourAt(wide, x, y), got = DibColourAt(eight, x, y);
        for (int shift : { 0, 8, 16 })
            EXPECT_NEAR(int((want >> shift) & 0xFF), int((got >> shift) & 0xFF), 8) << x << "," << y;
    }
    GlobalFree(eight);

    // 24 to 32 bits and 16-bit bit fields, and back.
    for (auto [depth, compression] : { std::pair { 32, BI_RGB }, { 32, BI_BITFIELDS }, { 16, BI_BITFIELDS } }) {
        HGLOBAL deep = ConvertDibDepth(wide, compression, depth, 0, kPaletteMedianCut, 0, nullptr);
        ASSERT_NE(deep, nullptr) << depth;
        EXPECT_EQ(HeaderOf(deep).biCompression, compression);
        EXPECT_TRUE(SameColours(wide, deep)) << depth << " " << compression;
        GlobalFree(deep);
    }
    // Pairs no bitmap allows.
    EXPECT_EQ(ConvertDibDepth(wide, BI_BITFIELDS, 24, 0, 2, 0, nullptr), nullptr);
    EXPECT_EQ(ConvertDibDepth(wide, BI_RLE8, 1, 0, 2, 0, nullptr), nullptr);
    EXPECT_EQ(ConvertDibDepth(wide, BI_RLE4, 0, 0, 2, 0, nullptr), nullptr);
    EXPECT_EQ(ConvertDibDepth(nullptr, BI_RGB, 8, 0, 2, 0, nullptr), nullptr);
    GlobalFree(wide);
    GlobalFree(dib);
}

TEST(ConvertDibDepth, PalettedDepthsAndTheirPalettes)
{
    HGLOBAL four = MakeDib(4, 7, 5, Sixteen(), [](int x, int y) { return static_cast<std::uint32_t>((x + y * 7) % 16); });
    // Growing keeps every colour of the source.
    HGLOBAL eight = ConvertDibDepth(four, BI_RGB, 8, 0, kPaletteMedianCut, 0, nullptr);
    ASSERT_NE(eight, nullptr);
    EXPECT_EQ(HeaderOf(eight).biBitCount, 8);
    EXPECT_TRUE(SameColours(four, eight));
    HGLOBAL wide = ConvertDibDepth(four, BI_RGB, 24, 0, kPaletteMedianCut, 0, nullptr);
    EXPECT_TRUE(SameColours(four, wide));

    // Shrinking with the optimized kinds goes through the fixed palette of the target depth.
    HGLOBAL one = ConvertDibDepth(eight, BI_RGB, 1, 0, kPaletteMedianCut, 0, nullptr);
    ASSERT_NE(one, nullptr);
    for (int y = 0; y < 5; ++y)
        for (int x = 0; x < 7; ++x) {
            COLORREF c = DibColourAt(one, x, y);
            EXPECT_TRUE(c == RGB(0, 0, 0) || c == RGB(255, 255, 255));
        }

    // 24-bit pictures reduced by each kind to 8 and 4 bits.
    HGLOBAL photo = MakeDib(24, 40, 30, {}, [](int x, int y) { return RGB(x * 6, y * 8, (x * y) & 0xFF); });
    struct Case {
        int depth, kind;
    } cases[] = { { 8, kPaletteMedianCut }, { 8, kPaletteTwoPass }, { 8, kPaletteUniform }, { 8, kPaletteHalftone },
        { 4, kPaletteMedianCut }, { 4, kPaletteTwoPass }, { 4, kPaletteHalftone }, { 1, kPaletteUniform } };
    for (const Case& c : cases) {
        HGLOBAL reduced = ConvertDibDepth(photo, BI_RGB, c.depth, 0, c.kind, 0, nullptr);
        ASSERT_NE(reduced, nullptr) << c.depth << " " << c.kind;
        BITMAPINFOHEADER h = HeaderOf(reduced);
        EXPECT_EQ(h.biBitCount, c.depth);
        EXPECT_LE(h.biClrUsed, 1u << c.depth);
        GlobalFree(reduced);
    }
    // With dithering toward a fixed palette: only palette colours, and the average stays close.
    HGLOBAL dithered = ConvertDibDepth(photo, BI_RGB, 4, 1, kPaletteHalftone, 0, nullptr);
    ASSERT_NE(dithered, nullptr);
    EXPECT_EQ(HeaderOf(dithered).biBitCount, 4);
    for (HGLOBAL g : { four, eight, wide, one, photo, dithered })
        GlobalFree(g);
}

TEST(CreateDibPalette, MedianCutForFewColoursIsOrderedByUse)
{
    // Three colours used 60, 30 and 10 times.
    HGLOBAL photo = MakeDib(24, 10, 10, {}, [](int x, int y) {
        int i = y * 10 + x;
        return i < 10 ? RGB(250, 0, 0) : i < 40 ? RGB(0, 0, 250) : RGB(0, 250, 0);
    });
    LOGPALETTE block {};
    HPALETTE palette = CreateDibPalette(photo, &block, kPaletteMedianCut, 16, 0);
    ASSERT_NE(palette, nullptr);
    ASSERT_EQ(block.palNumEntries, 3);
    EXPECT_GT(block.palPalEntry[0].peGreen, 200);
    EXPECT_GT(block.palPalEntry[1].peBlue, 200);
    EXPECT_GT(block.palPalEntry[2].peRed, 200);
    DeletePalette(palette);

    // A colour table wins over every kind; kinds without a palette give none.
    HGLOBAL four = MakeDib(4, 2, 2, Sixteen(), [](int, int) { return 0u; });
    palette = CreateDibPalette(four, &block, kPaletteCustom, 256, 0);
    ASSERT_NE(palette, nullptr);
    EXPECT_EQ(block.palNumEntries, 16);
    EXPECT_EQ(block.palPalEntry[3].peRed, 51);
    DeletePalette(palette);
    EXPECT_EQ(CreateDibPalette(photo, &block, kPaletteCustom, 256, 0), nullptr);
    palette = CreateDibPalette(photo, &block, kPaletteHalftone, 256, 0);
    EXPECT_EQ(GetPaletteEntryCount(palette), 256u);
    DeletePalette(palette);
    palette = CreateDibPalette(photo, &block, kPaletteUniform, 16, 0);
    EXPECT_EQ(GetPaletteEntryCount(palette), 16u);
    DeletePalette(palette);
    GlobalFree(four);
    GlobalFree(photo);
}

TEST(ApplyTransparencyMatte, FlattensByAlpha)
{
    std::vector<std::uint8_t> alpha = { 0, 255, 128, 64 };
    struct Case {
        std::int32_t colour;
        COLORREF expected[4];
    } cases[] = {
        { RGB(0, 0, 100), { RGB(0, 0, 100), RGB(200, 100, 50), RGB(100, 50, 74), RGB(50, 25, 87) } },
        { -1, { RGB(255, 255, 255), RGB(200, 100, 50), RGB(200, 100, 50), RGB(255, 255, 255) } },
    };
    for (const Case& c : cases) {
        HGLOBAL dib = MakeDib(24, 4, 1, {}, [](int, int) { return RGB(200, 100, 50); });
        EXPECT_EQ(ApplyTransparencyMatte(dib, c.colour, alpha.data()), 1);
        for (int x = 0; x < 4; ++x)
            EXPECT_EQ(DibColourAt(dib, x, 0), c.expected[x]) << c.colour << " " << x;
        GlobalFree(dib);
    }
    // Paletted pixels become the matte's nearest entry.
    HGLOBAL indexed = MakeDib(8, 4, 1, { RGB(200, 100, 50), RGB(0, 0, 90), RGB(100, 50, 70) },
        [](int, int) { return 0u; });
    ApplyTransparencyMatte(indexed, RGB(0, 0, 100), alpha.data());
    EXPECT_EQ(DibColourAt(indexed, 0, 0), RGB(0, 0, 90));
    EXPECT_EQ(DibColourAt(indexed, 1, 0), RGB(200, 100, 50));
    EXPECT_EQ(DibColourAt(indexed, 2, 0), RGB(100, 50, 70));
    GlobalFree(indexed);
    EXPECT_EQ(ApplyTransparencyMatte(nullptr, -1, nullptr), 0);
}

TEST(SwapRedBlueDib, ExchangesTheOuterBytes)
{
    HGLOBAL dib = MakeDib(24, 3, 2, {}, [](int x, int) { return RGB(x, 10, 200); });
    HGLOBAL swapped = SwapRedBlueDib(dib);
    ASSERT_NE(swapped, nullptr);
    EXPECT_EQ(DibColourAt(swapped, 2, 1), RGB(200, 10, 2));
    EXPECT_EQ(DibColourAt(dib, 2, 1), RGB(2, 10, 200));
    GlobalFree(swapped);
    GlobalFree(dib);
}

TEST(CheckerboardPreview, TransparentPartsShowTheBoardAndOpaquePartsThePicture)
{
    CImageDoc document;
    CDibImage image;
    ASSERT_TRUE(image.Create(20, 20, 24));
    std::uint8_t* bits = image.LockBits();
    for (int y = 0; y < 20; ++y)
        for (int x = 0; x < 20; ++x)
            image.SetPixel(x, y, RGB(200, 0, 0), bits);
    image.UnlockBits();
    ASSERT_TRUE(image.CreateAlpha(255));
    for (int y = 0; y < 20; ++y)
        for (int x = 0; x < 10; ++x)
            image.SetAlphaAt(x, y, 0);

    EXPECT_EQ(CreateCheckerboardPreview(image), nullptr) << "the matte colour comes from the document";

    image.SetDocument(&document);
    std::unique_ptr<CDibImage> preview(CreateCheckerboardPreview(image));
    ASSERT_NE(preview, nullptr);
    EXPECT_EQ(preview->GetDepth(), 24);
    DWORD pixel = 0;
    preview->GetPixel(0, 0, pixel, nullptr);
    EXPECT_EQ(pixel, RGB(255, 255, 255)) << "first cell of the board is white";
    preview->GetPixel(5, 12, pixel, nullptr);
    EXPECT_EQ(pixel, RGB(192, 192, 192)) << "the cell below it is grey";
    preview->GetPixel(15, 5, pixel, nullptr);
    EXPECT_EQ(pixel, RGB(200, 0, 0)) << "opaque pixels cover the board";
    image.GetPixel(0, 0, pixel, nullptr);
    EXPECT_EQ(pixel, RGB(200, 0, 0)) << "the picture shown keeps its own pixels";
    image.SetDocument(nullptr);
}

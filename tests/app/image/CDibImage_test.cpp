// The picture object: creation, ownership, pixel and alpha access, transparency and palettes.
#include "app/base/AppGlobals.h"
#include "app/document/CImageDoc.h"
#include "app/image/CDibImage.h"
#include "platform/msgbox.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <memory>
#include <vector>

using namespace app;
using platform::RGB;

namespace {

std::uint8_t* storedRow(CDibImage& image, int storedIndex)
{
    platform::GlobalLockGuard lock(image.GetHandle());
    return FindDibBits(lock.data()) + std::size_t(image.GetBytesPerLine()) * storedIndex;
}

} // namespace

TEST(CDibImagePixels, EachDepthStoresWhereTheLayoutSays)
{
    CDibImage one;
    ASSERT_EQ(one.Create(16, 3, 1), 1);
    ASSERT_EQ(one.SetPixel(9, 1, 1), 1);
    std::uint8_t* row1 = storedRow(one, 1); // y = 1 of 3 is stored row 1
    EXPECT_EQ(row1[0], 0);
    EXPECT_EQ(row1[1], 0x40);

    CDibImage four;
    ASSERT_EQ(four.Create(6, 2, 4), 1);
    four.SetPixel(2, 0, 0xC);
    four.SetPixel(3, 0, 0x7);
    std::uint8_t* last = storedRow(four, 1); // y = 0 is the last stored row
    EXPECT_EQ(last[1], 0xC7);

    CDibImage eight;
    ASSERT_EQ(eight.Create(5, 2, 8), 1);
    eight.SetPixel(4, 1, 200);
    EXPECT_EQ(storedRow(eight, 0)[4], 200);

    CDibImage rgb;
    ASSERT_EQ(rgb.Create(3, 2, 24), 1);
    EXPECT_EQ(rgb.GetBytesPerLine(), 12);
    rgb.SetPixelRGB(2, 0, RGB(10, 20, 30));
    std::uint8_t* p = storedRow(rgb, 1) + 6;
    EXPECT_EQ(p[0], 30);
    EXPECT_EQ(p[1], 20);
    EXPECT_EQ(p[2], 10);

    // Reading back, through a locked address and without one, at every depth.
    for (CDibImage* image : { &one, &four, &eight, &rgb }) {
        std::uint8_t* bits = image->LockBits();
        ASSERT_NE(bits, nullptr);
        for (int y = 0; y < image->GetSize().cy; ++y)
            for (int x = 0; x < image->GetSize().cx; ++x) {
                DWORD viaBits = 1234, viaLock = 5678;
                ASSERT_EQ(image->GetPixel(x, y, viaBits, bits), 1);
                ASSERT_EQ(image->GetPixel(x, y, viaLock), 1);
                ASSERT_EQ(viaBits, viaLock);
            }
        image->UnlockBits();
    }
    DWORD value = 0;
    EXPECT_TRUE(four.GetPixel(3, 0, value) && value == 0x7);
    EXPECT_TRUE(rgb.GetPixelRGB(2, 0, value) && value == RGB(10, 20, 30));
    EXPECT_EQ(eight.GetPixelRGB(0, 0, value), 0) << "RGB access is for 24-bit pictures";
}

TEST(CDibImagePixels, OutsideThePictureNothingIsTouched)
{
    CDibImage image;
    ASSERT_EQ(image.Create(4, 2, 24), 1);
    std::vector<std::uint8_t> before(std::size_t(platform::GlobalSize(image.GetHandle())));
    std::memcpy(before.data(), platform::GlobalLock(image.GetHandle()), before.size());
    platform::GlobalUnlock(image.GetHandle());
    DWORD value = 0;
    struct Point {
        int x, y;
    } outside[] = { { 4, 0 }, { -1, 0 }, { 0, 2 }, { 0, -1 }, { 100000, 100000 } };
    for (Point pt : outside) {
        EXPECT_EQ(image.GetPixel(pt.x, pt.y, value), 0);
        EXPECT_EQ(image.SetPixel(pt.x, pt.y, 0xFFFFFF), 0);
        EXPECT_EQ(image.SetPixelRGB(pt.x, pt.y, 0xFFFFFF), 1);
    }
    EXPECT_EQ(image.GetPixelAddress(0, 2), nullptr);
    EXPECT_EQ(image.GetRowPixelAddress(4, storedRow(image, 0)), nullptr);
    EXPECT_EQ(0, std::memcmp(before.data(), platform::GlobalLock(image.GetHandle()), before.size()));
    platform::GlobalUnlock(image.GetHandle());

    CDibImage empty;
    EXPECT_EQ(empty.GetPixel(0, 0, value), 0);
    EXPECT_EQ(empty.SetPixelRGB(0, 0, 0), 0);
    EXPECT_EQ(empty.GetBitCount(), 0);
    EXPECT_EQ(empty.LockBits(), nullptr);
}

TEST(CDibImageAlpha, OpaqueWithoutPlaneAndBoundsChecked)
{
    CDibImage image;
    ASSERT_EQ(image.Create(3, 2, 24), 1);
    EXPECT_EQ(image.GetAlpha(1, 1), 255);
    EXPECT_EQ(image.GetAlphaPtr(1, 1), nullptr);
    ASSERT_EQ(image.CreateAlpha(7), 1);
    EXPECT_EQ(image.GetAlphaSize(), 6);
    image.SetAlphaAt(2, 1, 99);
    EXPECT_EQ(image.GetAlphaBuffer()[2 + 1 * 3], 99) << "one byte per pixel from the top row";
    for (auto [x, y] : { std::pair { -1, 0 }, std::pair { 3, 0 }, std::pair { 0, 2 } }) {
        EXPECT_EQ(image.GetAlpha(x, y), 255);
        EXPECT_EQ(image.GetAlphaPtr(x, y), nullptr);
        image.SetAlphaAt(x, y, 1);
    }
    // A plane smaller than the picture (adopted from elsewhere) is never read past its end.
    auto* small = static_cast<std::uint8_t*>(std::malloc(2));
    small[0] = small[1] = 5;
    image.SetAlpha(small, 2);
    EXPECT_EQ(image.GetAlpha(1, 0), 5);
    EXPECT_EQ(image.GetAlpha(2, 1), 255);

    CDibImage other;
    ASSERT_EQ(other.Create(3, 2, 24), 1);
    other.TakeAlpha(image);
    EXPECT_FALSE(image.HasAlpha());
    EXPECT_EQ(other.GetAlpha(0, 0), 5);
    std::uint8_t* detached = other.DetachAlpha();
    EXPECT_EQ(detached[0], 5) << "the plane is handed over, not freed";
    EXPECT_FALSE(other.HasAlpha());
    EXPECT_EQ(other.GetAlphaSize(), 0);
    std::free(detached);
}

TEST(CDibImageAttach, RefusesBlocksThatDoNotHoldTheirPixels)
{
    CDibImage image;
    ASSERT_EQ(image.Create(2, 2, 8), 1);
    HGLOBAL kept = image.GetHandle();

    HGLOBAL tooSmall = CreateDib(100, 100, 24);
    tooSmall = platform::GlobalReAlloc(tooSmall, 40 + 10, 0);
    EXPECT_EQ(image.Attach(tooSmall), 0);
    EXPECT_EQ(image.GetHandle(), kept) << "a refused block changes nothing";
    EXPECT_EQ(image.GetSize().cx, 2);
    platform::GlobalFree(tooSmall);
    EXPECT_EQ(image.Attach(nullptr), 0);

    // A block that arrives locked once is taken and left unlocked.
    HGLOBAL dib = CreateDib(5, 4, 4);
    platform::GlobalLock(dib);
    ASSERT_EQ(image.Attach(dib), 1);
    EXPECT_EQ(platform::GlobalLockCount(dib), 0u);
    EXPECT_EQ(image.GetDepth(), 4);
    EXPECT_EQ(image.GetBytesPerLine(), 4);
    EXPECT_NE(image.GetPalette(), nullptr) << "paletted pictures get a palette from their table";
    HGLOBAL back = image.Detach();
    EXPECT_EQ(back, dib);
    EXPECT_EQ(image.GetHandle(), nullptr);
    EXPECT_EQ(image.GetSize().cx, 5) << "sizes stay after detaching";
    platform::GlobalFree(back);
}

TEST(CDibImageAttach, CoreHeaderWithColourTriples)
{
    // 3 x 2 pixels at 4 bits: a 12-byte header, 16 triples, two 4-byte rows.
    HGLOBAL dib = platform::GlobalAlloc(platform::GHND, 12 + 48 + 8);
    {
        platform::GlobalLockGuard lock(dib);
        const platform::BITMAPCOREHEADER header{12, 3, 2, 1, 4};
        std::memcpy(lock.data(), &header, sizeof header);
        std::uint8_t* triples = lock.bytes() + 12;
        triples[5 * 3 + 0] = 30; // entry 5: blue, green, red
        triples[5 * 3 + 1] = 20;
        triples[5 * 3 + 2] = 10;
        lock.bytes()[12 + 48 + 4] = 0x05; // top row (stored last): pixel 1 is index 5
    }
    CDibImage image;
    ASSERT_EQ(image.Attach(dib), 1);
    EXPECT_EQ(image.GetBitCount(), 4);
    EXPECT_EQ(image.GetSize().cx, 3);
    DWORD value = 0;
    ASSERT_EQ(image.GetPixel(1, 0, value), 1);
    EXPECT_EQ(value, 5u);
    PALETTEENTRY entry{};
    ASSERT_EQ(platform::GetPaletteEntries(image.GetPalette(), 5, 1, &entry), 1u);
    EXPECT_EQ(entry.peRed, 10);
    EXPECT_EQ(entry.peBlue, 30);
    ASSERT_EQ(image.ConvertTo24Bit(), 1);
    image.GetPixel(1, 0, value);
    EXPECT_EQ(value, RGB(10, 20, 30));
}

TEST(CDibImageAttach, CompressedPixelsAreNotAddressed)
{
    HGLOBAL dib = platform::GlobalAlloc(platform::GHND, 40 + 8 + 4);
    {
        platform::GlobalLockGuard lock(dib);
        auto* h = static_cast<platform::BITMAPINFOHEADER*>(lock.data());
        *h = platform::BITMAPINFOHEADER { 40, 64, 64, 1, 8, platform::BI_RLE8, 4, 0, 0, 2, 0 };
        const std::uint8_t rle[] = { 0, 0, 0, 1 }; // end of line, end of bitmap
        std::memcpy(lock.bytes() + 48, rle, 4);
    }
    CDibImage image;
    ASSERT_EQ(image.Attach(dib), 1);
    EXPECT_TRUE(image.IsRleCompressed());
    EXPECT_FALSE(image.IsEditable());
    DWORD value;
    EXPECT_EQ(image.GetPixel(63, 0, value), 0);
    EXPECT_EQ(image.SetPixel(63, 0, 1), 0);
    EXPECT_EQ(image.GetPixelAddress(0, 0), nullptr);
    image.FillCheckerboard();
    LOGPALETTE block {};
    EXPECT_EQ(image.BuildExactPalette(&block, 256), 0);
}

TEST(CDibImageCreate, TablesFromPaletteHalftoneOrGreyRamp)
{
    LOGPALETTE record {};
    record.palVersion = 0x300;
    record.palNumEntries = 3;
    record.palPalEntry[2] = PALETTEENTRY { 9, 8, 7, 0 };
    HPALETTE given = platform::CreatePalette(&record);
    CDibImage withPalette;
    ASSERT_EQ(withPalette.Create(2, 2, 4, given), 1);
    EXPECT_NE(withPalette.GetPalette(), given) << "the image owns a palette of its own";
    platform::DeletePalette(given);
    {
        platform::GlobalLockGuard lock(withPalette.GetHandle());
        auto* h = static_cast<platform::BITMAPINFOHEADER*>(lock.data());
        EXPECT_EQ(h->biClrUsed, 16u);
        EXPECT_EQ(h->biClrImportant, 16u);
        const auto* table = reinterpret_cast<const platform::RGBQUAD*>(h + 1);
        EXPECT_EQ(table[2].rgbRed, 9);
        EXPECT_EQ(table[2].rgbBlue, 7);
        EXPECT_EQ(table[3].rgbRed, 0);
        EXPECT_EQ(platform::GlobalSize(withPalette.GetHandle()), 40u + 64 + 8);
    }

    CDibImage halftone;
    ASSERT_EQ(halftone.Create(2, 2, 8), 1);
    EXPECT_EQ(platform::GetPaletteEntryCount(halftone.GetPalette()), 256u);
    CDibImage deep;
    ASSERT_EQ(deep.Create(2, 2, 24), 1);
    EXPECT_EQ(deep.GetPalette(), nullptr);
    EXPECT_EQ(deep.Create(2, 2, 0), 0);
    EXPECT_EQ(deep.GetHandle(), nullptr);

    CDibImage grey;
    ASSERT_EQ(grey.CreateGray8(3, 1), 1);
    EXPECT_EQ(grey.GetPalette(), nullptr);
    platform::GlobalLockGuard lock(grey.GetHandle());
    const auto* table = reinterpret_cast<const platform::RGBQUAD*>(lock.bytes() + 40);
    EXPECT_EQ(table[77].rgbGreen, 77);
    EXPECT_EQ(table[255].rgbRed, 255);
    // For a writer of every pixel: the same header and table, the same size, the padding zero.
    CDibImage written;
    ASSERT_EQ(written.CreateGray8ForWriting(3, 1), 1);
    EXPECT_EQ(written.GetPalette(), nullptr);
    platform::GlobalLockGuard writtenLock(written.GetHandle());
    ASSERT_EQ(platform::GlobalSize(written.GetHandle()), platform::GlobalSize(grey.GetHandle()));
    EXPECT_EQ(std::memcmp(writtenLock.data(), lock.data(), 40 + 1024), 0);
    EXPECT_EQ(writtenLock.bytes()[40 + 1024 + 3], 0);
}

TEST(CDibImageCopy, WithAndWithoutPixels)
{
    CImageDoc document;
    CDibImage source;
    ASSERT_EQ(source.Create(4, 3, 8), 1);
    source.SetPixel(1, 1, 42);
    source.CreateAlpha(128);
    source.SetAlphaAt(3, 2, 1);
    source.SetSourceDepth(4);
    source.SetDocument(&document);
    source.SetLayerOffset(5, 6);
    source.SetSourceBitCount(8);
    source.SetKeepAlpha(1);

    CDibImage attributesOnly(source, 0);
    EXPECT_EQ(attributesOnly.GetHandle(), nullptr);
    EXPECT_EQ(attributesOnly.GetAlphaSize(), 12);
    EXPECT_EQ(attributesOnly.GetAlphaBuffer()[3 + 2 * 4], 1);
    EXPECT_NE(attributesOnly.GetAlphaBuffer(), source.GetAlphaBuffer());
    EXPECT_EQ(attributesOnly.GetSourceDepth(), 4);
    EXPECT_EQ(attributesOnly.GetDocument(), &document);
    EXPECT_EQ(attributesOnly.GetLayerOffset().y, 6);
    EXPECT_EQ(attributesOnly.GetKeepAlpha(), 1);
    EXPECT_EQ(attributesOnly.GetTransparentIndexField(), -1);
    EXPECT_EQ(attributesOnly.GetSourceBitCount(), 0u);

    CDibImage full(source, 1);
    ASSERT_NE(full.GetHandle(), nullptr);
    EXPECT_NE(full.GetHandle(), source.GetHandle());
    DWORD value = 0;
    EXPECT_TRUE(full.GetPixel(1, 1, value) && value == 42);
    EXPECT_NE(full.GetPalette(), nullptr);

    CDibImage target;
    target.Create(50, 50, 24);
    target.CopyFrom(source);
    EXPECT_EQ(target.GetSize().cx, 4);
    EXPECT_EQ(target.GetDepth(), 8);
    EXPECT_TRUE(target.GetPixel(1, 1, value) && value == 42);
    EXPECT_EQ(target.GetAlpha(3, 2), 1);
    target.CopyFrom(target);
    EXPECT_TRUE(target.GetPixel(1, 1, value) && value == 42) << "copying onto itself keeps the picture";
}

TEST(CDibImageTransparency, IndexGetsTheAlpha)
{
    CDibImage indexed;
    ASSERT_EQ(indexed.Create(3, 2, 8), 1);
    EXPECT_EQ(indexed.SetTransparentIndex(0, 9), -1);
    ASSERT_TRUE(indexed.HasAlpha());
    for (int i = 0; i < 6; ++i)
        EXPECT_EQ(indexed.GetAlphaBuffer()[i], 255);
    indexed.SetPixel(2, 1, 9);
    EXPECT_EQ(indexed.SetTransparentIndex(0, 9), 9);
    EXPECT_EQ(indexed.GetAlpha(2, 1), 0);
    EXPECT_EQ(indexed.GetAlpha(1, 1), 255);
}

TEST(CDibImageTransparency, AColourWithinTheToleranceGetsTheAlpha)
{
    CDibImage rgb;
    ASSERT_EQ(rgb.Create(5, 1, 24), 1);
    rgb.SetPixelRGB(0, 0, RGB(100, 100, 100));
    rgb.SetPixelRGB(1, 0, RGB(110, 100, 100));
    rgb.SetPixelRGB(2, 0, RGB(100, 89, 100));
    rgb.SetPixelRGB(3, 0, RGB(100, 100, 100));
    rgb.SetPixelRGB(4, 0, RGB(100, 100, 90));
    // Without an alpha plane one of 255 is made first.
    ASSERT_EQ(rgb.MakeColorTransparent(0, RGB(100, 100, 100), 0), 1);
    ASSERT_TRUE(rgb.HasAlpha());
    EXPECT_EQ(rgb.GetAlpha(0, 0), 0);
    EXPECT_EQ(rgb.GetAlpha(1, 0), 255);
    EXPECT_EQ(rgb.GetAlpha(4, 0), 255) << "blue 10 away is no exact match";
    rgb.SetAlphaAt(3, 0, 200);
    rgb.SetAlphaAt(0, 0, 255);
    ASSERT_EQ(rgb.MakeColorTransparent(7, RGB(100, 100, 100), 0), 1);
    EXPECT_EQ(rgb.GetAlpha(0, 0), 7);
    EXPECT_EQ(rgb.GetAlpha(3, 0), 200) << "an exact match keeps an earlier transparency";
    ASSERT_EQ(rgb.MakeColorTransparent(10, RGB(100, 100, 100), 10), 1);
    EXPECT_EQ(rgb.GetAlpha(1, 0), 10) << "red 10 away is within a tolerance of 10";
    EXPECT_EQ(rgb.GetAlpha(4, 0), 10) << "blue 10 away too";
    EXPECT_EQ(rgb.GetAlpha(2, 0), 255) << "green 11 away is not";
    EXPECT_EQ(rgb.GetAlpha(3, 0), 10) << "with a tolerance whatever it was";

    CDibImage indexed;
    ASSERT_EQ(indexed.Create(2, 2, 8), 1);
    EXPECT_EQ(indexed.MakeColorTransparent(0, 0, 0), 0);
    EXPECT_FALSE(indexed.HasAlpha());
    CDibImage empty;
    EXPECT_EQ(empty.MakeColorTransparent(0, 0, 0), 0);
}

TEST(CDibImagePalette, ExactPaletteGivesUpAtTheLimit)
{
    auto withColours = [](int count) {
        auto image = std::make_unique<CDibImage>();
        image->Create(16, 16, 24);
        std::uint8_t* bits = image->LockBits();
        for (int i = 0; i < 256; ++i)
            image->SetPixel(i % 16, i / 16, i < count ? RGB(i, 255 - i, 7) : RGB(0, 255, 7), bits);
        image->UnlockBits();
        return image;
    };
    LOGPALETTE block {};
    EXPECT_EQ(withColours(255)->BuildExactPalette(&block, 256), 255);
    EXPECT_EQ(block.palNumEntries, 255);
    EXPECT_EQ(block.palPalEntry[3].peRed, 3) << "colours in scan order from the top row";
    EXPECT_EQ(block.palPalEntry[3].peGreen, 252);
    EXPECT_EQ(withColours(256)->BuildExactPalette(&block, 256), 0);
    EXPECT_EQ(withColours(256)->BuildExactPalette(&block, 100000), 256) << "the block never takes more than 256";

    auto rgb = withColours(5);
    rgb->BuildPalette();
    EXPECT_EQ(platform::GetPaletteEntryCount(rgb->GetPalette()), 5u);

    // Too many colours for an exact palette: the display palette is reduced, never absent.
    auto full = withColours(256);
    full->BuildPalette();
    ASSERT_NE(full->GetPalette(), nullptr);
    EXPECT_GT(platform::GetPaletteEntryCount(full->GetPalette()), 1u);
    EXPECT_LE(platform::GetPaletteEntryCount(full->GetPalette()), 256u);
}

TEST(CDibImageConvert, CheckerboardAndRgbExpansion)
{
    CDibImage board;
    ASSERT_EQ(board.Create(25, 12, 24), 1);
    board.FillCheckerboard();
    const DWORD white = 0xFFFFFF, grey = 0xC0C0C0;
    for (int y = 0; y < 12; ++y)
        for (int x = 0; x < 25; ++x) {
            DWORD value = 0;
            board.GetPixel(x, y, value);
            bool whiteCell = (x < 10 || x >= 20) == (y < 10);
            ASSERT_EQ(value, whiteCell ? white : grey) << x << "," << y;
        }

    CDibImage indexed;
    ASSERT_EQ(indexed.Create(25, 12, 8), 1);
    indexed.FillCheckerboard();
    DWORD index = 0;
    indexed.GetPixel(0, 0, index);
    PALETTEENTRY entry;
    platform::GetPaletteEntries(indexed.GetPalette(), index, 1, &entry);
    EXPECT_EQ(entry.peRed, 255);
    EXPECT_EQ(entry.peBlue, 255);

    ASSERT_EQ(indexed.ConvertTo24Bit(), 1);
    EXPECT_EQ(indexed.GetDepth(), 24);
    EXPECT_EQ(indexed.GetSourceDepth(), 8);
    DWORD value = 0;
    indexed.GetPixel(12, 11, value);
    EXPECT_EQ(value, white);
    indexed.GetPixel(12, 0, value);
    EXPECT_EQ(value, grey);
    EXPECT_EQ(indexed.CreateRgbDib(), nullptr) << "already 24 bits";
}

namespace {

struct RecordingDoc : CImageDoc {
    std::vector<platform::RECT> areas;
    int histogram = 0;
    void UpdateImageArea(const platform::RECT* first, const platform::RECT*) override { areas.push_back(*first); }
    void NotifyHistogram() override { ++histogram; }
};

} // namespace

TEST(CDibImageDocument, InvalidateMovesByTheLayerOffset)
{
    RecordingDoc doc;
    CDibImage* image = doc.GetImage();
    EXPECT_EQ(image->GetDocument(), &doc);
    image->SetLayerOffset(10, 20);
    image->InvalidateArea(1, 2, 3, 4);
    ASSERT_EQ(doc.areas.size(), 1u);
    EXPECT_EQ(doc.areas[0].left, 11);
    EXPECT_EQ(doc.areas[0].top, 22);
    EXPECT_EQ(doc.areas[0].right, 14);
    EXPECT_EQ(doc.areas[0].bottom, 26);
    EXPECT_EQ(doc.histogram, 1);
    CDibImage loose;
    loose.InvalidateArea(0, 0, 1, 1); // no document: nothing to tell
}

TEST(CDibImageChain, FreesEveryPage)
{
    auto* first = new CDibImage;
    auto* second = new CDibImage;
    auto* third = new CDibImage;
    first->Create(2, 2, 8);
    third->Create(2, 2, 24);
    first->SetNextPage(second);
    second->SetPrevPage(first);
    second->SetNextPage(third);
    second->SetPageIndex(1);
    third->SetPageIndex(2);
    FreeDibImageChain(first); // LeakSanitizer reports any page left behind
    FreeDibImageChain(nullptr);
}

TEST(CDibImageMessages, LowMemoryTextComesFromTheStringTable)
{
    std::string shown;
    auto previous = platform::SetMessageBoxHandler([&](const std::string& text, const std::string&, unsigned flags) {
        shown = text;
        EXPECT_EQ(flags, platform::MB_OK);
        return platform::IDOK;
    });
    ShowLowMemoryMessage();
    platform::SetMessageBoxHandler(previous);
    EXPECT_EQ(shown,
        "Computer memory is too low.  Please close unused windows. You can also change the number of "
        "preview windows in Preference to prevent low memory situation in the future. ");
}

TEST(CDibImageConvert, GrayImageOfEachDepth)
{
    CDibImage colour;
    ASSERT_EQ(colour.Create(2, 2, 24), 1);
    colour.SetPixel(0, 0, RGB(200, 100, 50));
    colour.SetPixel(1, 1, RGB(77, 77, 77));
    std::unique_ptr<CDibImage> gray(DibToGrayImage(colour));
    ASSERT_NE(gray, nullptr);
    EXPECT_EQ(gray->GetBitCount(), 8);
    EXPECT_EQ(gray->GetSize().cx, 2);
    EXPECT_EQ(gray->GetSize().cy, 2);
    const struct {
        int x, y;
        unsigned long value;
    } pixels[] = { { 0, 0, 124 }, { 1, 1, 77 }, { 1, 0, 0 } };
    for (const auto& p : pixels) {
        platform::DWORD value = 1;
        ASSERT_EQ(gray->GetPixel(p.x, p.y, value), 1);
        EXPECT_EQ(value, p.value) << p.x << "," << p.y;
    }
    {
        // The grey ramp: index i shows grey i.
        platform::GlobalLockGuard lock(gray->GetHandle());
        const auto* table = reinterpret_cast<const platform::RGBQUAD*>(
            static_cast<const std::uint8_t*>(lock.data()) + sizeof(platform::BITMAPINFOHEADER));
        EXPECT_EQ(table[124].rgbRed, 124);
        EXPECT_EQ(table[124].rgbBlue, 124);
    }
    EXPECT_EQ(colour.GetBitCount(), 24) << "the source stays as it was";

    // A palette picture gives the grey of its entries' colours.
    LOGPALETTE record {};
    record.palVersion = 0x300;
    record.palNumEntries = 3;
    record.palPalEntry[2] = PALETTEENTRY { 90, 80, 70, 0 };
    HPALETTE given = platform::CreatePalette(&record);
    CDibImage indexed;
    ASSERT_EQ(indexed.Create(2, 1, 4, given), 1);
    platform::DeletePalette(given);
    indexed.SetPixel(1, 0, 2);
    gray.reset(DibToGrayImage(indexed));
    ASSERT_NE(gray, nullptr);
    platform::DWORD value = 0;
    gray->GetPixel(1, 0, value);
    EXPECT_EQ(value, 81u); // (30 x 90 + 59 x 80 + 11 x 70) / 100, truncated

    CDibImage empty;
    EXPECT_EQ(DibToGrayImage(empty), nullptr);
}

// PCX and DCX: files made by ImageMagick and netpbm against ImageMagick's decode, hand-made files
// for the layouts' rules, written files read back by ImageMagick, and hostile files.
#include "app/imagefiles/PcxFile.h"

#include "app/document/CImageDoc.h"
#include "app/image/CDibImage.h"
#include "image_file_test_support.h"
#include "tests/crashers.h"
#include "tests/support/oversized_pictures.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

using namespace app;
using namespace platform;
using namespace testsupport;

namespace {

struct PcxSpec {
    int version = 5, encoding = 1, bits = 8, planes = 1, width = 1, height = 1, bytesPerLine = 2;
    std::vector<std::uint8_t> headerPalette; // up to 48 bytes
};

std::vector<std::uint8_t> PcxHeaderBytes(const PcxSpec& s)
{
    std::vector<std::uint8_t> h(128, 0);
    h[0] = 10;
    h[1] = static_cast<std::uint8_t>(s.version);
    h[2] = static_cast<std::uint8_t>(s.encoding);
    h[3] = static_cast<std::uint8_t>(s.bits);
    h[8] = static_cast<std::uint8_t>(s.width - 1);
    h[9] = static_cast<std::uint8_t>((s.width - 1) >> 8);
    h[10] = static_cast<std::uint8_t>(s.height - 1);
    h[11] = static_cast<std::uint8_t>((s.height - 1) >> 8);
    std::copy(s.headerPalette.begin(), s.headerPalette.end(), h.begin() + 16);
    h[65] = static_cast<std::uint8_t>(s.planes);
    h[66] = static_cast<std::uint8_t>(s.bytesPerLine);
    h[67] = static_cast<std::uint8_t>(s.bytesPerLine >> 8);
    return h;
}

std::vector<std::uint8_t> Pcx(const PcxSpec& s, const std::vector<std::uint8_t>& data)
{
    std::vector<std::uint8_t> out = PcxHeaderBytes(s);
    out.insert(out.end(), data.begin(), data.end());
    return out;
}

void Put32(std::vector<std::uint8_t>& out, std::uint32_t v)
{
    for (int i = 0; i < 4; ++i)
        out.push_back(static_cast<std::uint8_t>(v >> (8 * i)));
}

// A DCX of the pages, in order.
std::vector<std::uint8_t> Dcx(const std::vector<std::vector<std::uint8_t>>& pages)
{
    std::vector<std::uint8_t> out;
    Put32(out, 987654321);
    std::uint32_t at = static_cast<std::uint32_t>(4 + 4 * (pages.size() + 1));
    for (const auto& p : pages) {
        Put32(out, at);
        at += static_cast<std::uint32_t>(p.size());
    }
    Put32(out, 0);
    for (const auto& p : pages)
        out.insert(out.end(), p.begin(), p.end());
    return out;
}

class PcxFileTest : public ::testing::Test {
protected:
    std::string Write(const std::vector<std::uint8_t>& bytes, const std::string& name = "hand.pcx")
    {
        std::string path = scratch_.File(name);
        WriteBytes(path, AsString(bytes));
        return path;
    }
    HGLOBAL Read(const std::vector<std::uint8_t>& bytes) { return ReadPcxFile(Write(bytes)); }
    ScratchFolder scratch_;
};

TEST_F(PcxFileTest, ToolFilesMatchImageMagicksDecode)
{
    struct Case {
        const char* name;
        int bitCount;
    } cases[] = { { "mono", 1 }, { "packed4", 4 }, { "planes4", 4 }, { "palette8", 8 }, { "corners8", 8 },
        { "rgb24", 24 }, { "planes24", 24 } };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Handle dib(ReadPcxFile(DataFile(std::string("pcx/") + c.name + ".pcx")));
        ASSERT_NE(dib.h, nullptr);
        EXPECT_EQ(DibBitCount(dib.h), c.bitCount);
        EXPECT_TRUE(SamePixels(dib.h, ReadRgbPnm(DataFile(std::string("pcx/") + c.name + ".ppm"))));
    }
}

TEST_F(PcxFileTest, DcxOfTwoPagesGivesTwoPages)
{
    CImageDoc document;
    Chain chain { ReadDcxFile(DataFile("pcx/two.dcx"), &document, 0) };
    ASSERT_EQ(chain.Count(), 2);
    EXPECT_EQ(document.m_pageCount, 2);
    EXPECT_TRUE(SamePixels(chain.first->GetHandle(), ReadRgbPnm(DataFile("pcx/two-0.ppm"))));
    CDibImage* second = chain.first->GetNextPage();
    EXPECT_EQ(second->GetPageIndex(), 1);
    EXPECT_EQ(second->GetPrevPage(), chain.first);
    EXPECT_EQ(second->GetDepth(), 8);
    EXPECT_TRUE(SamePixels(second->GetHandle(), ReadRgbPnm(DataFile("pcx/two-1.ppm"))));

    CImageDoc firstOnly;
    firstOnly.m_pageCount = 7;
    Chain one { ReadDcxFile(DataFile("pcx/two.dcx"), &firstOnly, 1) };
    EXPECT_EQ(one.Count(), 1);
    EXPECT_EQ(firstOnly.m_pageCount, 7);

    std::int32_t size[2] = {};
    ASSERT_TRUE(ReadDcxSize(DataFile("pcx/two.dcx"), size));
    EXPECT_EQ(size[0], 23);
    EXPECT_EQ(size[1], 9);

    // Through the picture object: the pages arrive as its chain.
    CImageDoc loaded;
    ASSERT_EQ(loaded.GetImage()->LoadFile(DataFile("pcx/two.dcx"), 210, 0), 1);
    ASSERT_NE(loaded.GetImage()->GetNextPage(), nullptr);
    EXPECT_EQ(loaded.m_pageCount, 2);
    // The later pages are the caller's to take apart.
    FreeDibImageChain(loaded.GetImage()->GetNextPage());
    loaded.GetImage()->SetNextPage(nullptr);
    CImageDoc single;
    ASSERT_EQ(single.GetImage()->LoadFile(DataFile("pcx/rgb24.pcx"), 205, 0), 1);
    EXPECT_TRUE(SamePixels(single.GetImage()->GetHandle(), ReadRgbPnm(DataFile("pcx/rgb24.ppm"))));
}

// One-bit pages as netpbm writes them: white then black in the header (a light page), and two
// other colours. Each opens as pcxtoppm shows it, never as one colour.
TEST_F(PcxFileTest, OneBitDcxPagesShowTheirTwoColours)
{
    CImageDoc document;
    ASSERT_EQ(document.GetImage()->LoadFile(DataFile("pcx/onebit.dcx"), 210, 0), 1);
    Chain pages { document.GetImage()->GetNextPage() };
    document.GetImage()->SetNextPage(nullptr);
    ASSERT_EQ(pages.Count(), 1);
    EXPECT_TRUE(SamePixels(document.GetImage()->GetHandle(), ReadRgbPnm(DataFile("pcx/mono.ppm"))));
    EXPECT_TRUE(SamePixels(pages.first->GetHandle(), ReadRgbPnm(DataFile("pcx/onebit-1.ppm"))));
}

TEST_F(PcxFileTest, LayoutsPalettesAndRuns)
{
    // Four planes of 1 bit: pixel 0 has index 1 + 4, pixel 1 index 2 + 8. Version 3 shows the
    // default colours, version 5 the header's.
    std::vector<std::uint8_t> headerPalette(48);
    for (int i = 0; i < 48; ++i)
        headerPalette[i] = static_cast<std::uint8_t>(i * 5);
    PcxSpec planar { 3, 1, 1, 4, 2, 1, 2, headerPalette };
    std::vector<std::uint8_t> planes = { 0x80, 0, 0x40, 0, 0x80, 0, 0x40, 0 };
    for (int version : { 3, 5 }) {
        planar.version = version;
        Handle dib(Read(Pcx(planar, planes)));
        ASSERT_NE(dib.h, nullptr);
        if (version == 3) {
            EXPECT_EQ(DibColourAt(dib.h, 0, 0), RGB(128, 0, 128));
            EXPECT_EQ(DibColourAt(dib.h, 1, 0), RGB(0, 255, 0));
        } else {
            EXPECT_EQ(DibColourAt(dib.h, 0, 0), RGB(75, 80, 85));
            EXPECT_EQ(DibColourAt(dib.h, 1, 0), RGB(150, 155, 160));
        }
    }

    // 1 bit: a header holding just two colours gives them; an empty header, or one carrying a
    // 16-colour display palette whatever the depth, gives black and white.
    std::vector<std::uint8_t> two(48), display(48);
    for (int i = 0; i < 6; ++i)
        two[i] = static_cast<std::uint8_t>(i < 3 ? 240 + i : 60 + i);
    for (int i = 0; i < 16; ++i)
        for (int c = 0; c < 3; ++c)
            display[3 * i + c] = static_cast<std::uint8_t>(i * 16 + c);
    struct OneBit {
        std::vector<std::uint8_t> header;
        COLORREF zero, one;
    } oneBit[] = { { two, RGB(240, 241, 242), RGB(63, 64, 65) }, { {}, RGB(0, 0, 0), RGB(255, 255, 255) },
        { display, RGB(0, 0, 0), RGB(255, 255, 255) } };
    for (const OneBit& c : oneBit) {
        Handle dib(Read(Pcx({ 5, 1, 1, 1, 2, 1, 2, c.header }, { 0x40, 0 })));
        ASSERT_NE(dib.h, nullptr);
        EXPECT_EQ(DibColourAt(dib.h, 0, 0), c.zero);
        EXPECT_EQ(DibColourAt(dib.h, 1, 0), c.one);
    }

    // 8 bits: the colours are the last 768 bytes behind the marker 12; a count of 0 gives
    // nothing; a run crosses from one line into the next.
    PcxSpec eight { 5, 1, 8, 1, 2, 2, 2, {} };
    std::vector<std::uint8_t> data = { 0xC0, 0x99, 0xC3, 7, 9 };
    std::vector<std::uint8_t> palette(768);
    for (int i = 0; i < 768; ++i)
        palette[i] = static_cast<std::uint8_t>(i / 3 + i % 3);
    data.push_back(12);
    data.insert(data.end(), palette.begin(), palette.end());
    Handle runs(Read(Pcx(eight, data)));
    ASSERT_NE(runs.h, nullptr);
    EXPECT_EQ(DibColourAt(runs.h, 0, 0), RGB(7, 8, 9));
    EXPECT_EQ(DibColourAt(runs.h, 0, 1), RGB(7, 8, 9));
    EXPECT_EQ(DibColourAt(runs.h, 1, 1), RGB(9, 10, 11));

    // One plane of 24 bits and three planes of 8 give the same picture; raw data reads too.
    Handle packed(Read(Pcx({ 5, 0, 24, 1, 2, 1, 6, {} }, { 1, 2, 3, 4, 5, 6 })));
    Handle split(Read(Pcx({ 5, 1, 8, 3, 2, 1, 2, {} }, { 1, 4, 2, 5, 3, 6 })));
    ASSERT_NE(packed.h, nullptr);
    ASSERT_NE(split.h, nullptr);
    for (HGLOBAL h : { packed.h, split.h }) {
        EXPECT_EQ(DibColourAt(h, 0, 0), RGB(1, 2, 3));
        EXPECT_EQ(DibColourAt(h, 1, 0), RGB(4, 5, 6));
    }

    // Any layout the converters do not take, a line too short for the width, data ending early,
    // an 8-bit file without the marker before its last 768 bytes or whose rows run into them, and
    // a continue flag at 0 are refused.
    std::vector<std::uint8_t> noMarker = data;
    noMarker[noMarker.size() - 769] = 0x55;
    std::vector<std::uint8_t> rowsIntoMarker(800, 7);
    rowsIntoMarker[800 - 769] = 12;
    std::vector<std::pair<PcxSpec, std::vector<std::uint8_t>>> refused = {
        { eight, noMarker },
        { { 5, 0, 8, 1, 2, 400, 2, {} }, rowsIntoMarker },
        { { 5, 1, 2, 2, 2, 1, 2, {} }, { 0, 0, 0, 0 } },
        { { 5, 1, 1, 3, 2, 1, 2, {} }, { 0, 0, 0, 0, 0, 0 } },
        { { 5, 1, 8, 1, 4, 1, 2, {} }, std::vector<std::uint8_t>(800, 1) },
        { { 5, 1, 24, 1, 2, 2, 6, {} }, { 1, 2, 3, 4, 5, 6 } },
        { { 5, 1, 24, 1, 65535, 65535, 65535 * 3, {} }, { 0xFF, 0 } },
    };
    for (const auto& [spec, bytes] : refused) {
        HGLOBAL dib = Read(Pcx(spec, bytes));
        EXPECT_EQ(dib, nullptr) << spec.bits << "x" << spec.planes << " " << spec.width;
        GlobalFree(dib);
    }
    std::int32_t stop = 0;
    EXPECT_EQ(ReadPcxFile(DataFile("pcx/rgb24.pcx"), &stop), nullptr);
}

// An 8-bit file cut anywhere either fails or shows the whole file's picture: without its marker
// byte 12 in place, its last 768 bytes are no colours (most cuts of ImageMagick's file kept
// every row and used to load in the colours of whatever bytes ended it).
TEST_F(PcxFileTest, CutEightBitFilesFailOrKeepTheirColours)
{
    const std::string bytes = ReadBytes(DataFile("pcx/corners8.pcx"));
    Handle whole(ReadPcxFile(DataFile("pcx/corners8.pcx")));
    ASSERT_NE(whole.h, nullptr);
    const std::vector<std::uint8_t> expected = DibToRgb(whole.h);
    int loaded = 0;
    for (std::size_t n = 0; n < bytes.size(); ++n) {
        Handle cut(Read(AsBytes(bytes.substr(0, n))));
        if (cut.h) {
            ++loaded;
            EXPECT_EQ(DibToRgb(cut.h), expected) << n;
        }
    }
    EXPECT_EQ(loaded, 0);
}

TEST_F(PcxFileTest, DcxPagesOfEveryLayout)
{
    // A 1-bit page: 8 bits with black and white. A 4-plane page: 24 bits with alpha = 255 - plane 4.
    // A 2-bit page: four values a byte, top bits first. A planar page of three 1-bit planes.
    std::vector<std::uint8_t> one = Pcx({ 5, 1, 1, 1, 3, 1, 2, {} }, { 0xA0, 0 });
    std::vector<std::uint8_t> four = Pcx({ 5, 1, 8, 4, 1, 1, 2, {} }, { 10, 0, 20, 0, 30, 0, 0, 0 });
    four.back() = 0; // plane 4 of the first pixel: 0
    std::vector<std::uint8_t> two = Pcx({ 2, 1, 2, 1, 4, 1, 2, { 0, 0, 0, 50, 0, 0, 0, 60, 0, 0, 0, 70 } },
        { 0x1B, 0 });
    std::vector<std::uint8_t> planar = Pcx({ 2, 1, 1, 3, 2, 1, 2, {} }, { 0x80, 0, 0x40, 0, 0xC1, 0xC0, 0 });
    CImageDoc document;
    Chain chain { ReadDcxFile(Write(Dcx({ one, four, two, planar }), "layouts.dcx"), &document, 0) };
    ASSERT_EQ(chain.Count(), 4);
    CDibImage* page = chain.first;
    EXPECT_EQ(page->GetDepth(), 8);
    EXPECT_EQ(DibColourAt(page->GetHandle(), 0, 0), RGB(255, 255, 255));
    EXPECT_EQ(DibColourAt(page->GetHandle(), 1, 0), RGB(0, 0, 0));
    page = page->GetNextPage();
    EXPECT_EQ(page->GetDepth(), 24);
    EXPECT_EQ(DibColourAt(page->GetHandle(), 0, 0), RGB(10, 20, 30));
    ASSERT_TRUE(page->HasAlpha());
    EXPECT_EQ(page->GetAlpha(0, 0), 255);
    page = page->GetNextPage();
    DWORD v = 0;
    for (int x = 0; x < 4; ++x) {
        page->GetPixel(x, 0, v);
        EXPECT_EQ(v, DWORD(x)) << x;
    }
    EXPECT_EQ(DibColourAt(page->GetHandle(), 3, 0), RGB(0, 0, 70));
    page = page->GetNextPage();
    page->GetPixel(0, 0, v);
    EXPECT_EQ(v, 5u);
    page->GetPixel(1, 0, v);
    EXPECT_EQ(v, 6u);
    EXPECT_EQ(document.m_pageCount, 4);

    // 1024 table entries give 1023 pages; a table naming one page again and again is refused
    // once it would decode more than the file could hold.
    std::vector<std::uint8_t> many, repeated;
    Put32(many, 987654321);
    for (int i = 0; i < 1024; ++i)
        Put32(many, static_cast<std::uint32_t>(4 + 4 * 1025 + i * one.size()));
    Put32(many, 0);
    for (int i = 0; i < 1024; ++i)
        many.insert(many.end(), one.begin(), one.end());
    Chain full { ReadDcxFile(Write(many, "many.dcx"), nullptr, 0) };
    EXPECT_EQ(full.Count(), 1023);
    std::vector<std::uint8_t> big = Pcx({ 5, 1, 8, 1, 2000, 2, 2000, {} }, std::vector<std::uint8_t>(128, 0xFF));
    for (std::size_t i = 0; i < big.size() - 128; i += 2)
        big[128 + i] = 0xFF; // 64 runs of 63 bytes: two full lines of 2000
    Put32(repeated, 987654321);
    for (int i = 0; i < 1024; ++i)
        Put32(repeated, 4 + 4 * 1025);
    Put32(repeated, 0);
    repeated.insert(repeated.end(), big.begin(), big.end());
    Chain amplified { ReadDcxFile(Write(repeated, "repeated.dcx"), nullptr, 0) };
    EXPECT_EQ(amplified.first, nullptr);

    // A plain PCX, a page whose manufacturer is not 10, a page of 2 planes of 8 bits and a page
    // cut short are refused whole.
    std::vector<std::uint8_t> notTen = one;
    notTen[0] = 11;
    std::vector<std::uint8_t> twoPlanes = Pcx({ 5, 1, 8, 2, 1, 1, 2, {} }, { 1, 0, 2, 0 });
    std::vector<std::uint8_t> cut(four.begin(), four.end() - 2);
    for (const auto& bytes : { Dcx({ one, notTen }), Dcx({ one, twoPlanes }), Dcx({ one, cut }),
             AsBytes(ReadBytes(DataFile("pcx/rgb24.pcx"))) }) {
        Chain refused { ReadDcxFile(Write(bytes, "bad.dcx"), nullptr, 0) };
        EXPECT_EQ(refused.first, nullptr);
    }
}

TEST_F(PcxFileTest, WrittenFilesReadBackInImageMagick)
{
    ASSERT_TRUE(HaveTool("convert"));
    std::vector<COLORREF> grey, sixteen, two = { RGB(0, 0, 0), RGB(255, 255, 255) },
                                         page = { RGB(250, 246, 232), RGB(70, 40, 110) };
    for (int i = 0; i < 256; ++i)
        grey.push_back(RGB(i, 255 - i, (i * 7) & 0xFF));
    for (int i = 0; i < 16; ++i)
        sixteen.push_back(RGB(i * 16, 200 - i * 9, 33 + i));
    struct Case {
        int bits, width;
        std::vector<COLORREF> table;
    } cases[] = { { 1, 10, two }, { 1, 10, page }, { 4, 5, sixteen }, { 8, 13, grey }, { 24, 5, {} }, { 24, 70, {} } };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.bits * 1000 + c.width);
        Handle dib(MakeDib(c.bits, c.width, 3, c.table, [&](int x, int y) -> std::uint32_t {
            if (c.bits == 24)
                return x < 66 ? RGB(x * 3, y * 80, 0xC5) : RGB(x * 3 + y, 7, 200); // runs and literals
            return static_cast<std::uint32_t>((x * 3 + y) % (1 << c.bits));
        }));
        std::string path = scratch_.File("out.pcx");
        ASSERT_EQ(WritePcxFile(dib.h, path), 1);
        RgbImage decoded;
        ASSERT_TRUE(DecodeWithTool("convert " + Quoted(path) + " -depth 8 ppm:-", decoded));
        EXPECT_TRUE(SamePixels(dib.h, decoded));
        Handle back(ReadPcxFile(path));
        EXPECT_TRUE(SamePixels(back.h, decoded));

        std::string bytes = ReadBytes(path);
        const int bytesPerLine = static_cast<std::uint8_t>(bytes[66]) | (static_cast<std::uint8_t>(bytes[67]) << 8);
        EXPECT_EQ(bytes[1], 5);
        if (c.bits == 1) {
            // Four planes of 1 bit, the 16-colour layout, whose header colours every reader takes.
            EXPECT_EQ(bytes[65], 4);
            EXPECT_EQ(bytesPerLine, 2);
        }
        if (c.bits == 24 && c.width == 5) {
            EXPECT_EQ(bytes[65], 3);
            EXPECT_EQ(bytesPerLine, 6);
        }
        if (c.bits <= 4) {
            // Header palette, the closing 12 and no colours after it.
            EXPECT_EQ(bytes.back(), 12);
            EXPECT_EQ(static_cast<std::uint8_t>(bytes[16 + 3 * 15]), c.bits == 4 ? 240 : 0);
        }
        if (c.bits == 8) {
            EXPECT_EQ(bytes[bytes.size() - 769], 12);
        }
    }
    // A 24-bit picture of width 5: each line is three planes of five samples and a 0.
    Handle plain(MakeDib(24, 5, 1, {}, [](int x, int) -> std::uint32_t { return RGB(x + 1, x + 11, x + 21); }));
    std::string path = scratch_.File("plain.pcx");
    ASSERT_EQ(WritePcxFile(plain.h, path), 1);
    EXPECT_EQ(ReadBytes(path).substr(128), std::string("\x01\x02\x03\x04\x05\x00\x0B\x0C\x0D\x0E\x0F\x00\x15\x16\x17\x18\x19\x00\x0C", 19));
}

TEST_F(PcxFileTest, PicturesPastThePixelLimitAreRefusedBeforeAllocating)
{
    // The same construction within the limit reads, alone and as a DCX page, so a refusal below
    // is the size's alone.
    const std::vector<std::uint8_t> fits = AsBytes(MonoRunLengthPcx(300, 200, MonoPcxDataBytes(300, 200)));
    Handle dib(Read(fits));
    ASSERT_NE(dib.h, nullptr);
    EXPECT_EQ(DibBitCount(dib.h), 1);
    Chain page { ReadDcxFile(Write(Dcx({ fits }), "fits.dcx"), nullptr, 0) };
    ASSERT_NE(page.first, nullptr);

    const std::vector<std::uint8_t> square = AsBytes(MonoRunLengthPcx(60000, 60000, (4096 - 128) / 2 * 63));
    const std::vector<std::uint8_t> past = AsBytes(
        MonoRunLengthPcx(kJustTooWide, kJustTooTall, MonoPcxDataBytes(kJustTooWide, kJustTooTall)));
    struct Case {
        const char* what;
        std::vector<std::uint8_t> bytes;
        bool dcx;
    } cases[] = {
        { "4 KB claiming 60000 square", square, false },
        { "runs for every pixel just past 2^28", past, false },
        { "DCX page of 60000 square", Dcx({ square }), true },
        { "DCX page just past 2^28", Dcx({ past }), true },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const std::string path = Write(c.bytes, "huge");
        bool read = true;
        const auto largest = LargestAllocation([&] {
            if (c.dcx) {
                Chain chain { ReadDcxFile(path, nullptr, 0) };
                read = chain.first != nullptr;
            } else {
                Handle huge(ReadPcxFile(path));
                read = huge.h != nullptr;
            }
        });
        EXPECT_FALSE(read);
        EXPECT_LT(largest.value_or(0), kRefusalAllocationLimit);
    }
}

TEST_F(PcxFileTest, CutAndFlippedFilesFailCleanly)
{
    for (const char* name : { "pcx/mono.pcx", "pcx/packed4.pcx", "pcx/planes4.pcx", "pcx/palette8.pcx",
             "pcx/rgb24.pcx", "pcx/two.dcx" }) {
        SCOPED_TRACE(name);
        const std::string bytes = ReadBytes(DataFile(name));
        const bool dcx = std::string(name).ends_with(".dcx");
        auto readBack = [&](const std::string& content) {
            std::string path = scratch_.File("x");
            WriteBytes(path, content);
            if (dcx) {
                Chain chain { ReadDcxFile(path, nullptr, 0) };
                return chain.first != nullptr;
            }
            Handle dib(ReadPcxFile(path));
            return dib.h != nullptr;
        };
        // Pixel data cut short is refused (an 8-bit file's colours are its last 768 bytes).
        const std::size_t colours = std::string(name) == "pcx/palette8.pcx" ? 769 : 0;
        const std::size_t surelyShort = 128 + (bytes.size() - 128 - colours) / 2;
        for (std::size_t n = 0; n < bytes.size(); n += 3) {
            const bool read = readBack(bytes.substr(0, n));
            if (n < surelyShort) {
                EXPECT_FALSE(read) << n;
            }
        }
        for (std::size_t i = 0; i < bytes.size(); ++i) {
            std::string flipped = bytes;
            flipped[i] = static_cast<char>(flipped[i] ^ (i % 7 == 0 ? 0xFF : 0x40));
            readBack(flipped);
        }
    }
}

TEST(PcxFile, FuzzedCrashersFailCleanly)
{
    for (const std::string& file : CrasherFiles("pcx")) {
        SCOPED_TRACE(file);
        const auto largest = LargestAllocation([&] {
            GlobalFree(ReadPcxFile(file));
            FreeDibImageChain(ReadDcxFile(file, nullptr, 0));
        });
        EXPECT_LE(largest.value_or(0), kCrasherAllocationLimit);
    }
}

} // namespace

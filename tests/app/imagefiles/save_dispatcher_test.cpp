// Saving by format code: every code, the depth each writer receives, the source format kept,
// alpha flattening, and each written file read back by an outside decoder.
#include "app/imagefiles/SaveDispatcher.h"

#include "app/document/CImageDoc.h"
#include "app/image/CDibImage.h"
#include "app/image/FileTypeTable.h"
#include "app/image/PackedDib.h"
#include "app/imagefiles/GifFile.h"
#include "image_file_test_support.h"

#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>

using namespace app;
using namespace platform;
using namespace testsupport;

namespace {

// A picture with fewer than 256 colours, so that a reduction to 8 bits can keep them all.
HGLOBAL Photo()
{
    return MakeDib(24, 37, 21, {}, [](int x, int y) { return RGB((x / 3) * 20, (y / 3) * 36, 90 + (x + y) * 2); });
}

std::uint32_t Le(const std::string& bytes, std::size_t at, int count)
{
    std::uint32_t v = 0;
    for (int i = count - 1; i >= 0; --i)
        v = (v << 8) | static_cast<std::uint8_t>(bytes[at + i]);
    return v;
}

struct Decoded {
    bool ok = false;
    RgbImage image;
};

Decoded Decode(const std::string& tool, const std::string& path)
{
    Decoded d;
    d.ok = DecodeWithTool(tool + " " + Quoted(path), d.image);
    return d;
}

// Mean and largest channel difference between a DIB and a decoded picture of the same size.
void Compare(HGLOBAL dib, const RgbImage& image, double& mean, int& worst)
{
    double sum = 0;
    worst = 0;
    for (int y = 0; y < image.height; ++y)
        for (int x = 0; x < image.width; ++x) {
            COLORREF a = DibColourAt(dib, x, y), b = image.At(x, y);
            for (int shift : { 0, 8, 16 }) {
                int d = std::abs(int((a >> shift) & 0xFF) - int((b >> shift) & 0xFF));
                sum += d;
                worst = std::max(worst, d);
            }
        }
    mean = sum / (3.0 * image.width * image.height);
}

int GifBits(const std::string& bytes)
{
    return (static_cast<std::uint8_t>(bytes[10]) & 7) + 1;
}

} // namespace

TEST(SaveFile, EveryFormatCode)
{
    ScratchFolder scratch;
    CImageDoc document;
    CDibImage* image = document.GetImage();
    ASSERT_EQ(image->Attach(Photo()), 1);
    struct Case {
        int format;
        const char* name;
        int result;
        const char* decoder;
        int worst; // largest channel difference allowed
        double mean;
    } cases[] = {
        { kSaveBmp, "a.bmp", 1, "bmptopnm", 0, 0.01 },
        { kSaveDib, "a.dib", 1, "bmptopnm", 0, 0.01 },
        { kSaveRle, "a.rle", 1, "bmptopnm", 0, 0.01 },
        { kSaveGif, "a.gif", 1, "giftopnm", 24, 4 },
        { kSaveJpeg, "a.jpg", 1, "djpeg -pnm", 64, 6 },
        { kSavePcx, "a.pcx", 1, "pcxtoppm", 0, 0.01 },
        { kSaveTga, "a.tga", 1, "tgatoppm", 0, 0.01 },
        { kSaveTiff, "a.tif", 1, "tifftopnm", 0, 0.01 },
        { kSaveWmf, "a.wmf", 0, nullptr, 0, 0 },
        { kSaveEmf, "a.emf", 0, nullptr, 0, 0 },
        { kSavePng, "a.png", 1, "pngtopnm", 0, 0.01 },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::string path = scratch.File(c.name);
        EXPECT_EQ(image->SaveFile(path, c.format), c.result);
        EXPECT_EQ(std::filesystem::exists(path), c.result == 1);
        if (!c.decoder)
            continue;
        Decoded d = Decode(c.decoder, path);
        ASSERT_TRUE(d.ok);
        double mean;
        int worst;
        Compare(image->GetHandle(), d.image, mean, worst);
        EXPECT_LE(worst, c.worst);
        EXPECT_LT(mean, c.mean);
        std::string bytes = ReadBytes(path);
        if (c.format <= kSaveRle) {
            EXPECT_EQ(Le(bytes, 28, 2), 24u);
            EXPECT_EQ(Le(bytes, 30, 4), BI_RGB);
        }
        if (c.format == kSaveGif) {
            EXPECT_EQ(GifBits(bytes), 8);
        }
        if (c.format == kSavePng) {
            EXPECT_EQ(bytes[24], 8); // bits per sample
            EXPECT_EQ(bytes[25], 2); // RGB
        }
    }
    // Saving changes nothing of the picture.
    EXPECT_EQ(image->GetDepth(), 24);
    EXPECT_FALSE(image->HasAlpha());
}

TEST(SaveFile, PalettedPicturesKeepTheirIndices)
{
    ScratchFolder scratch;
    std::vector<COLORREF> table;
    for (int i = 0; i < 256; ++i)
        table.push_back(RGB(i, 255 - i, (i * 5) & 0xFF));
    CDibImage image; // without a document
    ASSERT_EQ(image.Attach(MakeDib(8, 30, 20, table, [](int x, int y) { return std::uint32_t((x * 7 + y * 3) % 256); })), 1);
    struct Case {
        int format;
        const char* name;
        const char* decoder;
    } cases[] = { { kSaveBmp, "p.bmp", "bmptopnm" }, { kSaveGif, "p.gif", "giftopnm" }, { kSavePng, "p.png", "pngtopnm" } };
    for (const Case& c : cases) {
        std::string path = scratch.File(c.name);
        ASSERT_EQ(image.SaveFile(path, c.format), 1) << c.name;
        Decoded d = Decode(c.decoder, path);
        ASSERT_TRUE(d.ok) << c.name;
        EXPECT_TRUE(SamePixels(image.GetHandle(), d.image)) << c.name;
    }
    EXPECT_EQ(GifBits(ReadBytes(scratch.File("p.gif"))), 8);
    EXPECT_EQ(Le(ReadBytes(scratch.File("p.bmp")), 28, 2), 8u);

    // Without a document, JPEG goes through the plain writer at 72 by 72 dots per inch.
    std::string jpeg = scratch.File("p.jpg");
    ASSERT_EQ(image.SaveFile(jpeg, kSaveJpeg), 1);
    std::string bytes = ReadBytes(jpeg);
    ASSERT_EQ(bytes.substr(6, 5), std::string("JFIF\0", 5));
    EXPECT_EQ(bytes[13], 1);
    EXPECT_EQ(static_cast<std::uint8_t>(bytes[15]) | (static_cast<std::uint8_t>(bytes[14]) << 8), 72);
    EXPECT_EQ(static_cast<std::uint8_t>(bytes[17]) | (static_cast<std::uint8_t>(bytes[16]) << 8), 72);
    EXPECT_TRUE(Decode("djpeg -pnm", jpeg).ok);
}

TEST(SaveKeepingSourceFormat, WritesTheDepthThePictureCameWith)
{
    ScratchFolder scratch;

    // A photo read from a GIF and since made 24-bit goes back to 8 bits.
    CDibImage framed;
    ASSERT_EQ(framed.Attach(Photo()), 1);
    framed.SetSourceDepth(8);
    std::string gif = scratch.File("framed.gif");
    ASSERT_EQ(framed.SaveKeepingSourceFormat(gif, kSaveGif), 1);
    EXPECT_EQ(GifBits(ReadBytes(gif)), 8);
    Decoded d = Decode("giftopnm", gif);
    ASSERT_TRUE(d.ok);
    double mean;
    int worst;
    Compare(framed.GetHandle(), d.image, mean, worst);
    EXPECT_LE(worst, 24);
    EXPECT_EQ(framed.GetDepth(), 24);

    // A 24-bit photo saved as GIF is reduced to 8 bits as well.
    CDibImage photo;
    ASSERT_EQ(photo.Attach(MakeDib(24, 64, 48, {}, [](int x, int y) { return RGB(x * 4, y * 5, 255 - x * 2); })), 1);
    ASSERT_EQ(photo.SaveKeepingSourceFormat(scratch.File("photo.gif"), kSaveGif), 1);
    EXPECT_EQ(GifBits(ReadBytes(scratch.File("photo.gif"))), 8);
    d = Decode("giftopnm", scratch.File("photo.gif"));
    ASSERT_TRUE(d.ok);
    Compare(photo.GetHandle(), d.image, mean, worst);
    EXPECT_LT(mean, 4.0);
    EXPECT_LE(worst, 24);

    // A 1-bit picture saved as PNG is written at 8 bits with the same colours.
    CDibImage bilevel;
    ASSERT_EQ(bilevel.Attach(MakeDib(1, 19, 9, { RGB(0, 0, 0), RGB(255, 255, 255) }, [](int x, int y) {
        return std::uint32_t((x + y) % 3 == 0);
    })), 1);
    bilevel.SetSourceDepth(1);
    std::string png = scratch.File("bilevel.png");
    ASSERT_EQ(bilevel.SaveKeepingSourceFormat(png, kSavePng), 1);
    d = Decode("pngtopnm", png);
    ASSERT_TRUE(d.ok);
    EXPECT_TRUE(SamePixels(bilevel.GetHandle(), d.image));
}

TEST(SaveKeepingSourceFormat, CompressedSourcesSaveInEveryFormat)
{
    ScratchFolder scratch;
    CImageDoc rle;
    ASSERT_EQ(rle.GetImage()->LoadFile(DataFile("imagefiles/bmp8rle.bmp"), 201, 0), 1);
    RgbImage reference = ReadRgbPnm(DataFile("imagefiles/bmp8rle.ppm"));

    // The bitmap family keeps the run-length coding.
    std::string bmp = scratch.File("rle.bmp");
    ASSERT_EQ(rle.GetImage()->SaveKeepingSourceFormat(bmp, kSaveBmp), 1);
    EXPECT_EQ(Le(ReadBytes(bmp), 30, 4), BI_RLE8);
    Decoded d = Decode("bmptopnm", bmp);
    ASSERT_TRUE(d.ok);
    EXPECT_TRUE(SamePixels(rle.GetImage()->GetHandle(), d.image));
    EXPECT_TRUE(SamePixels(rle.GetImage()->GetHandle(), reference));

    // Other formats take plain rows.
    struct Case {
        int format;
        const char* name;
        const char* decoder;
        int worst;
    } cases[] = { { kSaveGif, "rle.gif", "giftopnm", 0 }, { kSavePng, "rle.png", "pngtopnm", 0 },
        { kSaveJpeg, "rle.jpg", "djpeg -pnm", 255 } };
    for (const Case& c : cases) {
        std::string path = scratch.File(c.name);
        ASSERT_EQ(rle.GetImage()->SaveKeepingSourceFormat(path, c.format), 1) << c.name;
        Decoded decoded = Decode(c.decoder, path);
        ASSERT_TRUE(decoded.ok) << c.name;
        double mean;
        int worst;
        Compare(rle.GetImage()->GetHandle(), decoded.image, mean, worst);
        EXPECT_LE(worst, c.worst) << c.name;
    }

    // Bit fields cannot be kept at 24 bits: the bitmap is written with plain rows.
    CImageDoc fields;
    ASSERT_EQ(fields.GetImage()->LoadFile(DataFile("imagefiles/bmp16.bmp"), 201, 0), 1);
    EXPECT_EQ(fields.GetImage()->GetSourceCompression(), BI_BITFIELDS);
    std::string out = scratch.File("fields.bmp");
    ASSERT_EQ(fields.GetImage()->SaveKeepingSourceFormat(out, kSaveBmp), 1);
    EXPECT_EQ(Le(ReadBytes(out), 28, 2), 24u);
    EXPECT_EQ(Le(ReadBytes(out), 30, 4), BI_RGB);
    ASSERT_EQ(fields.GetImage()->SaveKeepingSourceFormat(scratch.File("fields.png"), kSavePng), 1);
}

TEST(SaveKeepingSourceFormat, AlphaIsFlattenedBelowTwentyFourBits)
{
    ScratchFolder scratch;
    CImageDoc document;
    CDibImage* image = document.GetImage();
    std::vector<COLORREF> table = { RGB(255, 0, 0), RGB(0, 255, 0), RGB(0, 0, 255), RGB(127, 0, 128) };
    ASSERT_EQ(image->Attach(MakeDib(8, 4, 1, table, [](int, int) { return 0u; })), 1);
    image->SetSourceDepth(8);
    image->CreateAlpha(255);
    image->SetAlphaAt(0, 0, 0);
    image->SetAlphaAt(1, 0, 128);
    image->SetAlphaAt(3, 0, 127);
    document.m_transparentValue = static_cast<int>(RGB(0, 0, 255));

    std::string gif = scratch.File("alpha.gif");
    ASSERT_EQ(image->SaveKeepingSourceFormat(gif, kSaveGif), 1);
    int index = -1, transparency = 0;
    HGLOBAL read = ReadGifFile(gif.c_str(), &index, &transparency, nullptr, nullptr, nullptr, nullptr);
    ASSERT_NE(read, nullptr);
    EXPECT_EQ(transparency, 1);
    EXPECT_EQ(index, 2);
    // The key colour hides what is less than half opaque; the rest shows its own colour, never
    // one blended with the key, which nobody sees.
    EXPECT_EQ(DibColourAt(read, 0, 0), RGB(0, 0, 255)); // transparent: the matte's entry
    EXPECT_EQ(DibColourAt(read, 1, 0), RGB(255, 0, 0)); // half opaque
    EXPECT_EQ(DibColourAt(read, 2, 0), RGB(255, 0, 0));
    EXPECT_EQ(DibColourAt(read, 3, 0), RGB(0, 0, 255)); // less than half
    GlobalFree(read);
    EXPECT_EQ(image->GetAlpha(0, 0), 0); // the picture keeps its alpha

    // At 24 bits the alpha plane goes to the PNG writer whole.
    CImageDoc deep;
    ASSERT_EQ(deep.GetImage()->Attach(Photo()), 1);
    deep.GetImage()->CreateAlpha(255);
    deep.GetImage()->SetAlphaAt(3, 2, 0);
    deep.GetImage()->SetAlphaAt(4, 2, 100);
    std::string png = scratch.File("alpha.png");
    ASSERT_EQ(deep.GetImage()->SaveKeepingSourceFormat(png, kSavePng), 1);
    EXPECT_EQ(ReadBytes(png)[25], 6); // RGB with alpha
    ScratchFolder out;
    ASSERT_EQ(std::system(("pngtopam -alphapam " + Quoted(png) + " > " + Quoted(out.File("a.pam"))).c_str()), 0);
    Pnm pam = ReadPnm(out.File("a.pam"));
    ASSERT_EQ(pam.depth, 4);
    EXPECT_EQ(pam.samples[(2 * 37 + 3) * 4 + 3], 0);
    EXPECT_EQ(pam.samples[(2 * 37 + 4) * 4 + 3], 100);
    EXPECT_EQ(pam.samples[(2 * 37 + 5) * 4 + 3], 255);
}

// A picture that came from a two-colour GIF with transparency is saved at one bit: the colour it
// shows and its key colour, whatever colour its transparent pixels hide. Shown in more colours,
// it goes up to four bits rather than lose them or its transparency.
TEST(SaveKeepingSourceFormat, ATransparentTwoColourGifKeepsItsKeyAndItsColours)
{
    for (const bool twoShown : { false, true }) {
        SCOPED_TRACE(twoShown);
        ScratchFolder scratch;
        CImageDoc document;
        CDibImage* image = document.GetImage();
        // Lime hidden under the transparent column.
        ASSERT_EQ(image->Attach(MakeDib(24, 8, 2, {}, [&](int x, int) {
            return x == 0 ? RGB(0, 255, 0) : twoShown && x >= 4 ? RGB(0, 0, 255) : RGB(255, 0, 0);
        })), 1);
        image->SetSourceDepth(1);
        image->CreateAlpha(255);
        image->SetAlphaAt(0, 0, 0);
        image->SetAlphaAt(0, 1, 0);
        document.m_transparentValue = static_cast<int>(RGB(0, 0, 0));
        const std::string gif = scratch.File("two.gif");
        ASSERT_EQ(image->SaveKeepingSourceFormat(gif, kSaveGif), 1);
        EXPECT_EQ(GifBits(ReadBytes(gif)), twoShown ? 4 : 1);
        // As an outside reader shows it: red, green, blue and alpha of the top row.
        ASSERT_TRUE(HaveTool("convert"));
        ScratchFolder out;
        ASSERT_EQ(std::system(("convert " + Quoted(gif) + " -depth 8 " + Quoted("rgba:" + out.File("two.rgba")))
                                  .c_str()),
            0);
        const std::string rgba = ReadBytes(out.File("two.rgba"));
        ASSERT_EQ(rgba.size(), 8u * 2 * 4);
        for (int x = 0; x < 8; ++x) {
            SCOPED_TRACE(x);
            const auto at = [&](int c) { return int(static_cast<std::uint8_t>(rgba[std::size_t(4 * x + c)])); };
            EXPECT_EQ(at(3), x == 0 ? 0 : 255);
            if (x == 0)
                continue;
            const bool blue = twoShown && x >= 4;
            EXPECT_GT(at(blue ? 2 : 0), 224);
            EXPECT_LT(at(blue ? 0 : 2), 32);
        }
    }
}

TEST(SaveImageFile, ConvertsWithoutWritingWhenAsked)
{
    // Three colours: the fewest-bits flag picks 4 bits; the rounding flag keeps 24.
    struct Case {
        std::int32_t flags;
        int depth;
    } cases[] = { { kSaveFlagFewestBits, 4 }, { kSaveFlagRoundDepth, 24 } };
    for (const Case& c : cases) {
        SaveImageParams params;
        params.fileName = "/nonexistent/never.bmp";
        params.dib = MakeDib(24, 6, 2, {}, [](int x, int) { return x < 2 ? RGB(255, 0, 0) : x < 4 ? RGB(0, 0, 0) : RGB(9, 9, 9); });
        params.write = 0;
        params.flags = c.flags;
        params.targetDepth = 8;
        EXPECT_EQ(SaveImageFile(params), 1);
        EXPECT_EQ(params.currentDepth, 24);
        EXPECT_EQ(DibBitCount(params.dib), c.depth) << c.flags;
        EXPECT_GE(GetRValue(DibColourAt(params.dib, 0, 0)), 251); // a median-cut mean of the red cell
        EXPECT_LE(GetGValue(DibColourAt(params.dib, 0, 0)), 3);
        GlobalFree(params.dib);
    }
    // A target no conversion reaches fails the save; an unknown format has no writer.
    SaveImageParams params;
    params.fileName = "/nonexistent/never.bmp";
    params.dib = Photo();
    params.targetDepth = 24;
    params.targetCompression = BI_RLE8;
    EXPECT_EQ(SaveImageFile(params), 0);
    params.targetCompression = BI_RGB;
    params.format = 11;
    EXPECT_EQ(SaveImageFile(params), 0);
    GlobalFree(params.dib);
}

namespace {

struct DepthCase {
    const char* name;
    int bits;
    int entries; // colour-table entries; for 24 bits the colours painted, 0 for a dozen of its own
    bool grey;
    bool alpha;
    std::vector<COLORREF> colours = {}; // the table, when not the generated one
    int sourceDepth = 0; // the depth the photo came in, when not its own
};

// A scanned page: a light paper colour and a dark ink, neither of them black or white.
const std::vector<COLORREF> kPage = { RGB(250, 246, 232), RGB(70, 40, 110) };

std::vector<COLORREF> TableOf(const DepthCase& d)
{
    if (!d.colours.empty())
        return d.colours;
    std::vector<COLORREF> table;
    for (int i = 0; i < d.entries; ++i) {
        if (d.grey)
            table.push_back(RGB(i, i, i));
        else
            table.push_back(RGB((i * 37 + 11) & 0xFF, (i * 91 + 200) & 0xFF, (i * 13 + 60) & 0xFF));
    }
    return table;
}

constexpr int kWalkWidth = 67, kWalkHeight = 64; // an odd width: rows are padded
constexpr int kReducedToSource = 8; // what a reduction to the source depth moves a channel by, at most

// A palette DIB whose table holds just the given entries (biClrUsed), as a colour reduction
// leaves it.
HGLOBAL ShortTableDib(int bits, const std::vector<COLORREF>& table, const std::function<std::uint32_t(int, int)>& pixel)
{
    const std::size_t stride = ((std::size_t(kWalkWidth) * bits + 31) / 32) * 4;
    HGLOBAL dib = GlobalAlloc(GHND, sizeof(BITMAPINFOHEADER) + table.size() * 4 + stride * kWalkHeight);
    GlobalLockGuard lock(dib);
    auto* header = static_cast<BITMAPINFOHEADER*>(lock.data());
    header->biSize = sizeof(BITMAPINFOHEADER);
    header->biWidth = kWalkWidth;
    header->biHeight = kWalkHeight;
    header->biPlanes = 1;
    header->biBitCount = static_cast<WORD>(bits);
    header->biCompression = BI_RGB;
    header->biSizeImage = static_cast<DWORD>(stride * kWalkHeight);
    header->biClrUsed = static_cast<DWORD>(table.size());
    auto* colours = reinterpret_cast<RGBQUAD*>(lock.bytes() + sizeof(BITMAPINFOHEADER));
    for (std::size_t i = 0; i < table.size(); ++i)
        colours[i] = RGBQUAD { GetBValue(table[i]), GetGValue(table[i]), GetRValue(table[i]), 0 };
    for (int y = 0; y < kWalkHeight; ++y)
        for (int x = 0; x < kWalkWidth; ++x)
            app::SetDibPixel(x, y, pixel(x, y), header);
    return dib;
}

// The table entry of a pixel of the walk's pictures, in blocks of 4 by 4 that between them use
// every entry; in a true-colour picture of a few colours the first is used most, as the paper of
// a page is.
int EntryAt(const DepthCase& d, int x, int y)
{
    const int block = x / 4 + (y / 4) * 17;
    if (d.bits != 24)
        return block % d.entries;
    const int index = block % (d.entries + 3);
    return index < d.entries ? index : 0;
}

// A picture of the given depth (24 bits: a dozen colours, so that a writer reducing it to a
// palette can keep them all, or the case's few colours).
void MakeDepthPicture(const DepthCase& d, CDibImage& image)
{
    const std::vector<COLORREF> table = TableOf(d);
    HGLOBAL dib = d.bits != 24
        ? ShortTableDib(d.bits, table, [&d](int x, int y) { return std::uint32_t(EntryAt(d, x, y)); })
        : d.entries ? MakeDib(24, kWalkWidth, kWalkHeight, {}, [&](int x, int y) { return table[EntryAt(d, x, y)]; })
                    : MakeDib(24, kWalkWidth, kWalkHeight, {},
                        [](int x, int y) { return RGB((x / 17) * 60, (y / 22) * 90, 30 + (x / 17) * 40); });
    ASSERT_EQ(image.Attach(dib), 1);
    image.SetSourceDepth(d.sourceDepth ? d.sourceDepth : d.bits);
    if (d.alpha) {
        image.CreateAlpha(255);
        for (int y = 0; y < kWalkHeight; ++y)
            for (int x = 0; x < kWalkWidth; ++x)
                image.SetAlphaAt(x, y, static_cast<std::uint8_t>((x * 7 + y * 3) % 256));
    }
}

int Channel(COLORREF colour, int shift) { return int((colour >> shift) & 0xFF); }

} // namespace

// Every format the main program saves, at every depth its writers take, read back by the same
// program: what was written must open, with the same size and colours. Both save roads are walked
// (the editor's Save As keeps the picture's depth; the framing run reduces the framed photo to its
// source depth). What a format cannot keep is named in its row.
TEST(SaveFile, EveryWriterReadsBackWhatItWroteAtEveryDepth)
{
    const DepthCase depths[] = {
        { "1 bit, 2 colours", 1, 2, false, false },
        { "1 bit, a light page", 1, 2, false, false, kPage },
        { "4 bits, 2 colours", 4, 2, false, false },
        { "4 bits, 16 colours", 4, 16, false, false },
        { "8 bits, 2 colours", 8, 2, false, false },
        { "8 bits, 16 colours", 8, 16, false, false },
        { "8 bits, 17 colours", 8, 17, false, false },
        { "8 bits, 256 colours", 8, 256, false, false },
        { "8 bits, grey", 8, 256, true, false },
        { "24 bits", 24, 0, false, false },
        { "24 bits with alpha", 24, 0, false, true },
        { "24 bits of a 1-bit page", 24, 2, false, false, kPage, 1 },
        { "24 bits of 16 colours from 4 bits", 24, 16, false, false, {}, 4 },
    };
    enum Alpha { kFlattened, kKept, kPremultiplied };
    struct FormatCase {
        int format;
        const char* extension;
        Alpha alpha;
        // JPEG: the decoding must match an independent decoder's; the colours are the encoder's.
        const char* independentDecoder;
        // GIF: a true-colour picture is reduced to a palette, each channel within this much.
        int reducedFromTrueColour;
    } formats[] = {
        { kSaveBmp, "bmp", kFlattened, nullptr, 0 },
        { kSaveDib, "dib", kFlattened, nullptr, 0 },
        { kSaveRle, "rle", kFlattened, nullptr, 0 },
        { kSavePcx, "pcx", kFlattened, nullptr, 0 },
        { kSaveTga, "tga", kFlattened, nullptr, 0 },
        { kSaveGif, "gif", kFlattened, nullptr, 8 },
        { kSaveJpeg, "jpg", kFlattened, "djpeg -pnm", 0 },
        { kSavePng, "png", kKept, nullptr, 0 },
        { kSaveTiff, "tif", kPremultiplied, nullptr, 0 },
    };
    ScratchFolder scratch;
    BuildFileTypeTable();
    int file = 0;
    for (const FormatCase& f : formats)
        for (const DepthCase& d : depths)
            for (bool keepingSource : { false, true }) {
                SCOPED_TRACE(std::string(f.extension) + ", " + d.name + (keepingSource ? ", framing run" : ", Save As"));
                CImageDoc document;
                CDibImage* image = document.GetImage();
                MakeDepthPicture(d, *image);
                if (d.alpha)
                    document.m_transparentValue = -1;
                std::string path = scratch.File(std::to_string(++file) + "." + f.extension);
                const int written = keepingSource ? image->SaveKeepingSourceFormat(path, f.format)
                                                  : image->SaveFile(path, f.format);
                EXPECT_EQ(written, 1);
                if (written != 1)
                    continue;

                CImageDoc reread;
                CDibImage* back = reread.GetImage();
                const int loaded = back->LoadFile(path, FindFileTypeCode(path), 0);
                EXPECT_EQ(loaded, 1) << "written, but refused on reading";
                if (loaded != 1)
                    continue;
                EXPECT_EQ(back->GetSize().cx, kWalkWidth);
                EXPECT_EQ(back->GetSize().cy, kWalkHeight);
                if (back->GetSize().cx != kWalkWidth || back->GetSize().cy != kWalkHeight)
                    continue;

                if (f.independentDecoder) {
                    RgbImage reference;
                    ASSERT_TRUE(DecodeWithTool(std::string(f.independentDecoder) + " " + Quoted(path), reference));
                    // The picture as it is shown: see-through pixels over white.
                    auto shown = [&](int x, int y, int shift) {
                        const int a = d.alpha ? image->GetAlpha(x, y) : 255;
                        return (Channel(DibColourAt(image->GetHandle(), x, y), shift) * a + 255 * (255 - a)) / 255;
                    };
                    int worst = 0;
                    double sum = 0;
                    for (int y = 0; y < kWalkHeight; ++y)
                        for (int x = 0; x < kWalkWidth; ++x)
                            for (int shift : { 0, 8, 16 }) {
                                const COLORREF read = DibColourAt(back->GetHandle(), x, y);
                                worst = std::max(worst, std::abs(Channel(read, shift) - Channel(reference.At(x, y), shift)));
                                sum += std::abs(Channel(read, shift) - shown(x, y, shift));
                            }
                    EXPECT_LE(worst, 3) << "read otherwise than the file holds";
                    EXPECT_LT(sum / (3.0 * kWalkWidth * kWalkHeight), 40.0) << "not the picture that was saved";
                    continue;
                }

                // A true-colour picture reduced to a palette, by the format or to the photo's source
                // depth, keeps each channel within the reduction's rounding.
                const int tolerance = d.bits != 24   ? 0
                    : keepingSource && d.sourceDepth ? kReducedToSource
                                                     : f.reducedFromTrueColour;
                int wrong = 0, worst = 0;
                for (int y = 0; y < kWalkHeight; ++y)
                    for (int x = 0; x < kWalkWidth; ++x) {
                        const int a = d.alpha ? image->GetAlpha(x, y) : 255;
                        // Flattened onto the matte, a see-through pixel is not the picture's colour.
                        if (a != 255 && f.alpha == kFlattened)
                            continue;
                        if (a == 0)
                            continue; // no colour to keep
                        const COLORREF expected = DibColourAt(image->GetHandle(), x, y);
                        const COLORREF read = DibColourAt(back->GetHandle(), x, y);
                        for (int shift : { 0, 8, 16 }) {
                            int want = Channel(expected, shift);
                            // Stored premultiplied: the colour comes back through alpha's rounding.
                            if (f.alpha == kPremultiplied && a != 255)
                                want = std::min(255, (want * a / 255) * 255 / a);
                            const int diff = std::abs(Channel(read, shift) - want);
                            worst = std::max(worst, diff);
                            wrong += diff > tolerance;
                        }
                    }
                EXPECT_EQ(wrong, 0) << "channels off by more than " << tolerance << ", by up to " << worst;
                if (d.alpha && f.alpha != kFlattened) {
                    EXPECT_TRUE(back->HasAlpha()) << "the alpha plane was not kept";
                    if (!back->HasAlpha())
                        continue;
                    int alphaWrong = 0;
                    for (int y = 0; y < kWalkHeight; ++y)
                        for (int x = 0; x < kWalkWidth; ++x)
                            alphaWrong += back->GetAlpha(x, y) != image->GetAlpha(x, y);
                    EXPECT_EQ(alphaWrong, 0);
                }
            }
}

// A writer that keeps no transparency gets the picture as it is shown, over white, never the
// colour hidden under its transparent pixels (lime here, which the document also names as its
// transparent colour, as a palette PNG's reader does): transparent pixels come out white, half
// transparent ones lime blended onto white, opaque ones lime. Both save roads: Save As at true
// colour, and the framing run, which reduces a photo to the 8 bits it came with. The writers
// that keep transparency keep the alpha plane.
TEST(SaveFile, WritersWithoutTransparencyGetThePictureAsShownOverWhite)
{
    constexpr int kWidth = 48, kHeight = 16;
    const COLORREF lime = RGB(0, 255, 0), white = RGB(255, 255, 255), half = RGB(127, 255, 127);
    struct Format {
        int format;
        const char* extension;
        int tolerance; // JPEG: the encoder's
        bool keepsAlpha;
    } formats[] = { { kSaveBmp, "bmp", 0, false }, { kSavePcx, "pcx", 0, false }, { kSaveTga, "tga", 0, false },
        { kSaveJpeg, "jpg", 16, false }, { kSavePng, "png", 0, true }, { kSaveTiff, "tif", 0, true } };
    ScratchFolder scratch;
    BuildFileTypeTable();
    for (const Format& f : formats)
        for (bool framing : { false, true }) {
            SCOPED_TRACE(std::string(f.extension) + (framing ? ", framing run from 8 bits" : ", Save As"));
            CImageDoc document;
            CDibImage* image = document.GetImage();
            ASSERT_EQ(image->Attach(MakeDib(24, kWidth, kHeight, {}, [&](int, int) { return lime; })), 1);
            image->SetSourceDepth(8);
            image->CreateAlpha(255);
            for (int y = 0; y < kHeight; ++y)
                for (int x = 0; x < 32; ++x)
                    image->SetAlphaAt(x, y, x < 16 ? 0 : 128);
            document.m_transparentValue = static_cast<int>(lime);
            const std::string path = scratch.File(std::string(framing ? "framed." : "saved.") + f.extension);
            ASSERT_EQ(framing ? image->SaveKeepingSourceFormat(path, f.format) : image->SaveFile(path, f.format), 1);

            CImageDoc reread;
            CDibImage* back = reread.GetImage();
            ASSERT_EQ(back->LoadFile(path, FindFileTypeCode(path), 0), 1);
            ASSERT_EQ(back->GetSize().cx, kWidth);
            if (f.keepsAlpha && !framing) {
                ASSERT_TRUE(back->HasAlpha());
                EXPECT_EQ(back->GetAlpha(8, 8), 0);
                EXPECT_EQ(back->GetAlpha(24, 8), 128);
                continue;
            }
            if (f.format == kSavePng)
                continue; // reduced to a palette, the key colour marks what is transparent
            for (const auto& [x, shown] : { std::pair { 8, white }, std::pair { 24, half }, std::pair { 40, lime } }) {
                const COLORREF read = DibColourAt(back->GetHandle(), x, 8);
                for (int shift : { 0, 8, 16 })
                    EXPECT_LE(std::abs(int((read >> shift) & 0xFF) - int((shown >> shift) & 0xFF)),
                        std::max(f.tolerance, framing ? kReducedToSource : 0))
                        << "x " << x << " reads " << std::hex << read;
            }
        }
}

// The GIF, TGA and PCX headers keep sides (and a PCX its line length) in 16 bits: on the road the
// framing run and the photo turns save by, a picture past them is refused before anything is
// written, so the file the save would replace stays as it was; one that just fits is written with
// its true sides.
TEST(SaveKeepingSourceFormat, SidesPastTheFormatsSixteenBitFieldsAreRefused)
{
    ScratchFolder scratch;
    const std::string target = scratch.File("old.bin");
    struct Case {
        int format, depth, width, height;
        std::size_t field; // offset of the 16-bit side or line length that a written file holds
        std::uint32_t value;
    } cases[] = {
        { kSaveGif, 8, 65536, 2, 0, 0 },
        { kSaveGif, 24, 65536, 2, 0, 0 }, // reduced to 8 bits first
        { kSaveTga, 8, 2, 65536, 0, 0 },
        { kSaveTga, 24, 65536, 2, 0, 0 },
        { kSavePcx, 24, 65536, 2, 0, 0 },
        { kSavePcx, 8, 65535, 2, 0, 0 }, // 65535 bytes a line, 65536 once made even
        { kSavePcx, 24, 65535, 2, 0, 0 },
        { kSaveGif, 8, 65535, 2, 6, 65535 },
        { kSaveTga, 8, 2, 65535, 14, 65535 },
        { kSavePcx, 8, 65534, 2, 66, 65534 },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.format << " " << c.depth << "-bit " << c.width << "x" << c.height);
        {
            std::ofstream(target, std::ios::binary | std::ios::trunc) << "the user's file";
        }
        CDibImage picture;
        auto pixel = [&](int x, int y) {
            return c.depth == 24 ? RGB(x & 0xFF, y * 80, 7) : std::uint32_t((x + y) & 1);
        };
        ASSERT_EQ(picture.Attach(MakeDib(c.depth, c.width, c.height, { RGB(0, 0, 0), RGB(250, 20, 90) }, pixel)), 1);
        const bool fits = c.field != 0;
        EXPECT_EQ(picture.SaveKeepingSourceFormat(target, c.format), fits ? 1 : 0);
        const std::string bytes = ReadBytes(target);
        if (fits) {
            ASSERT_GT(bytes.size(), c.field + 1);
            EXPECT_EQ(Le(bytes, c.field, 2), c.value);
        } else {
            EXPECT_TRUE(bytes == "the user's file") << bytes.size() << " bytes written over the old file";
        }
        const std::filesystem::path folder = std::filesystem::path(target).parent_path();
        int files = 0;
        for ([[maybe_unused]] const auto& entry : std::filesystem::directory_iterator(folder))
            ++files;
        EXPECT_EQ(files, 1) << "a temporary file was left beside the target";
    }
}

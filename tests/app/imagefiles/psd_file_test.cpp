// PSD: files made by ImageMagick against ImageMagick's decode of their composite, hand-made files
// for the colour modes, resources and result codes, and hostile files.
#include "app/imagefiles/PsdFile.h"

#include "app/document/CImageDoc.h"
#include "app/image/CDibImage.h"
#include "image_file_test_support.h"
#include "tests/crashers.h"

#include <gtest/gtest.h>

#include <string>

// Fields a designated initializer leaves out keep their defaults, which is what the cases want.
#pragma GCC diagnostic ignored "-Wmissing-field-initializers"
#include <vector>

using namespace app;
using namespace platform;
using namespace testsupport;

namespace {

using Bytes = std::vector<std::uint8_t>;

void Put16(Bytes& out, int v) { out.insert(out.end(), { std::uint8_t(v >> 8), std::uint8_t(v) }); }
void Put32(Bytes& out, std::int64_t v)
{
    out.insert(out.end(), { std::uint8_t(v >> 24), std::uint8_t(v >> 16), std::uint8_t(v >> 8), std::uint8_t(v) });
}

Bytes Resource(int id, const Bytes& data)
{
    Bytes out = { '8', 'B', 'I', 'M' };
    Put16(out, id);
    out.insert(out.end(), { 0, 0 }); // empty name and its pad byte
    Put32(out, std::int64_t(data.size()));
    out.insert(out.end(), data.begin(), data.end());
    if (data.size() % 2)
        out.push_back(0);
    return out;
}

Bytes Resolution(int dpiX, int dpiY)
{
    Bytes data;
    for (int dpi : { dpiX, dpiY }) {
        Put16(data, dpi);
        Put16(data, 0); // fraction
        Put16(data, 1); // unit
        Put16(data, 1);
    }
    return data;
}

struct PsdSpec {
    int version = 1, channels = 3, width = 2, height = 1, depth = 8, mode = 3;
    Bytes colorData;
    Bytes resources;
    std::int64_t layerLength = 0;
    bool imageSection = true;
    int compression = 0;
    Bytes data; // the planes (or row counts and packed planes)
};

Bytes Psd(const PsdSpec& s)
{
    Bytes out = { '8', 'B', 'P', 'S' };
    Put16(out, s.version);
    out.insert(out.end(), 6, 0);
    Put16(out, s.channels);
    Put32(out, s.height);
    Put32(out, s.width);
    Put16(out, s.depth);
    Put16(out, s.mode);
    Put32(out, std::int64_t(s.colorData.size()));
    out.insert(out.end(), s.colorData.begin(), s.colorData.end());
    Put32(out, std::int64_t(s.resources.size()));
    out.insert(out.end(), s.resources.begin(), s.resources.end());
    Put32(out, s.layerLength);
    out.insert(out.end(), static_cast<std::size_t>(std::max<std::int64_t>(s.layerLength, 0)), 0);
    if (s.imageSection) {
        Put16(out, s.compression);
        out.insert(out.end(), s.data.begin(), s.data.end());
    }
    return out;
}

class PsdFileTest : public ::testing::Test {
protected:
    // The reader's result code; the picture (or null) goes to `dib`.
    int Read(const Bytes& bytes, HGLOBAL* dib = nullptr)
    {
        const std::string path = scratch_.File("hand.psd");
        WriteBytes(path, AsString(bytes));
        PsdReader reader;
        const int result = reader.ReadFile(path);
        HGLOBAL bitmap = reader.DetachBitmap();
        if (dib)
            *dib = bitmap;
        else
            GlobalFree(bitmap);
        return result;
    }
    // The one picture of a file that must read, as top-down RGB.
    Bytes Pixels(const Bytes& bytes, int* ppm = nullptr)
    {
        HGLOBAL dib = nullptr;
        EXPECT_EQ(Read(bytes, &dib), kPsdOk);
        if (!dib)
            return {};
        Handle owned(dib);
        if (ppm) {
            GlobalLockGuard lock(dib);
            *ppm = reinterpret_cast<const BITMAPINFOHEADER*>(lock.data())->biXPelsPerMeter;
        }
        return DibToRgb(dib);
    }
    ScratchFolder scratch_;
};

TEST_F(PsdFileTest, ToolFilesMatchImageMagicksDecodeOfTheComposite)
{
    struct Case {
        const char* name;
        int tolerance; // ImageMagick scales CMYK by 255, the reader by 256; 16-bit samples it rounds
    } cases[] = { { "rgb", 0 }, { "rgb_rle", 0 }, { "cmyk", 2 }, { "cmyk_rle", 2 }, { "grey_rle", 0 },
        { "rgb16", 1 }, { "rgb16_rle", 1 }, { "rgba_rle", 0 }, { "layered", 0 } };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        PsdReader reader;
        ASSERT_EQ(reader.ReadFile(DataFile(std::string("psd/") + c.name + ".psd")), kPsdOk);
        Handle dib(reader.DetachBitmap());
        ASSERT_NE(dib.h, nullptr);
        EXPECT_EQ(DibBitCount(dib.h), 24);
        int width = 0, height = 0;
        const Bytes rgb = DibToRgb(dib.h, &width, &height);
        EXPECT_EQ(width, 13);
        EXPECT_EQ(height, 7);
        EXPECT_LE(MaxDifference(rgb, PnmRgb(ReadPnm(DataFile(std::string("psd/") + c.name + ".ppm")))), c.tolerance);
    }
}

TEST_F(PsdFileTest, ColourModesDrawAsTheirFormulasGive)
{
    // Indexed: drawn through the table only when resource 1046 gives a colour count.
    Bytes table(768, 0);
    table[1] = 200; // index 1: red 200
    table[256 + 1] = 100; // green 100
    table[512 + 1] = 50; // blue 50
    PsdSpec indexed { .channels = 1, .mode = 2, .colorData = table, .data = { 1, 0 } };
    EXPECT_EQ(Pixels(Psd(indexed)), (Bytes { 255, 255, 255, 255, 255, 255 }));
    Bytes count;
    Put16(count, 2);
    indexed.resources = Resource(1046, count);
    EXPECT_EQ(Pixels(Psd(indexed)), (Bytes { 200, 100, 50, 0, 0, 0 }));

    // CMYK with F = 256: no ink at all still comes out 253; full ink is black.
    PsdSpec cmyk { .channels = 4, .width = 2, .mode = 4, .data = { 255, 0, 255, 0, 255, 0, 255, 0 } };
    EXPECT_EQ(Pixels(Psd(cmyk)), (Bytes { 253, 253, 253, 0, 0, 0 }));
    // Multichannel: three channels have no black; fewer than three draw nothing.
    PsdSpec multi { .channels = 3, .width = 1, .mode = 7, .data = { 255, 255, 255 } };
    EXPECT_EQ(Pixels(Psd(multi)), (Bytes { 254, 254, 254 }));
    PsdSpec two { .channels = 2, .width = 1, .mode = 7, .data = { 0, 0 } };
    EXPECT_EQ(Pixels(Psd(two)), (Bytes { 255, 255, 255 }));

    // Lab: L 99 (255 / 2.56, truncated) with neutral a and b is a light grey; L 0 is black.
    PsdSpec lab { .channels = 3, .width = 2, .mode = 9, .data = { 255, 0, 128, 128, 128, 128 } };
    const Bytes labPixels = Pixels(Psd(lab));
    ASSERT_EQ(labPixels.size(), 6u);
    for (int i = 0; i < 3; ++i) {
        EXPECT_NEAR(labPixels[i], 253, 1);
        EXPECT_EQ(labPixels[3 + i], 0);
    }

    // Grey and duotone take the high byte of 16-bit samples.
    for (int mode : { 1, 8 }) {
        PsdSpec grey { .channels = 1, .width = 2, .depth = 16, .mode = mode, .data = { 0x12, 0xFF, 0xAB, 0x01 } };
        EXPECT_EQ(Pixels(Psd(grey)), (Bytes { 0x12, 0x12, 0x12, 0xAB, 0xAB, 0xAB }));
    }
}

TEST_F(PsdFileTest, ResolutionAndPackBitsDetails)
{
    int ppm = 0;
    PsdSpec plain { .width = 1, .data = { 1, 2, 3 } };
    Pixels(Psd(plain), &ppm);
    EXPECT_EQ(ppm, 3780);
    plain.resources = Resource(1005, Resolution(300, 300));
    Pixels(Psd(plain), &ppm);
    EXPECT_EQ(ppm, 11811);

    // Control byte 128 adds nothing; 0xFE repeats the next byte three times; the row counts come first.
    PsdSpec rle { .channels = 3, .width = 3, .compression = 1 };
    rle.data = { 0, 4, 0, 3, 0, 3, 128, 0xFE, 10, 0x02, 20, 21, 22, 0xFE, 30 };
    EXPECT_EQ(Pixels(Psd(rle)), (Bytes { 10, 20, 30, 10, 21, 30, 10, 22, 30 }));
    // A literal run longer than its plane stops at the plane's end; the rest is skipped.
    rle.data = { 0, 4, 0, 4, 0, 4, 0x04, 1, 2, 3, 4, 5, 0xFE, 7, 0xFE, 8 };
    EXPECT_EQ(Pixels(Psd(rle)), (Bytes { 1, 7, 8, 2, 7, 8, 3, 7, 8 }));
}

TEST_F(PsdFileTest, BadFilesGiveTheirResultCodes)
{
    const PsdSpec good { .width = 1, .data = { 1, 2, 3 } };
    struct Case {
        const char* what;
        PsdSpec spec;
        int result;
        bool picture;
    } cases[] = {
        { "sound", good, kPsdOk, true },
        { "large document version", [&] { auto s = good; s.version = 2; return s; }(), kPsdBadHeader, false },
        { "bitmap mode", [&] { auto s = good; s.depth = 1; s.mode = 0; return s; }(), kPsdNoBitmap, false },
        { "32-bit samples", [&] { auto s = good; s.depth = 32; return s; }(), kPsdNoBitmap, false },
        { "zip", [&] { auto s = good; s.compression = 2; return s; }(), kPsdZipCompression, false },
        { "zip with prediction", [&] { auto s = good; s.compression = 3; return s; }(), kPsdZipPredictionCompression,
            false },
        { "negative compression", [&] { auto s = good; s.compression = 0xFFFF; return s; }(), kPsdUnknownCompression,
            false },
        { "no image data", [&] { auto s = good; s.imageSection = false; return s; }(), kPsdOk, false },
        { "raw data cut short", [&] { auto s = good; s.data = { 1, 2 }; return s; }(), kPsdOk, false },
        { "packed data cut short",
            [&] { auto s = good; s.compression = 1; s.data = { 0, 2, 0, 2, 0, 2, 0xFE, 1 }; return s; }(),
            kPsdBadImageData, false },
        { "fewer channels than the mode draws", [&] { auto s = good; s.channels = 2; return s; }(), kPsdBadImageData,
            false },
        { "mode without a drawing and no data",
            [&] { auto s = good; s.mode = 5; s.width = s.height = 9000; s.data = {}; return s; }(), kPsdOk, false },
        { "no width", [&] { auto s = good; s.width = 0; return s; }(), kPsdNoBitmap, false },
        { "size beyond the pixel limit", [&] { auto s = good; s.width = s.height = 30000; return s; }(), kPsdNoBitmap,
            false },
        { "size beyond the raw data", [&] { auto s = good; s.width = s.height = 3000; return s; }(), kPsdOk, false },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        HGLOBAL dib = nullptr;
        EXPECT_EQ(Read(Psd(c.spec), &dib), c.result);
        EXPECT_EQ(dib != nullptr, c.picture);
        GlobalFree(dib);
    }

    // Lying lengths, patched into a sound file.
    Bytes bytes = Psd(good);
    Bytes lie = bytes;
    lie[26 + 3] = 0x7F; // colour mode data far longer than the file
    EXPECT_EQ(Read(lie), kPsdBadColorModeData);
    lie = bytes;
    lie[30 + 3] = 2; // resource section longer than what follows
    EXPECT_EQ(Read(lie), kPsdBadResources);
    lie = bytes;
    lie[34] = 0x80; // negative layer section length
    EXPECT_EQ(Read(lie), kPsdBadLayerSection);
    lie = bytes;
    lie[0] = 'X';
    EXPECT_EQ(Read(lie), kPsdBadHeader);
    lie = bytes;
    lie[11] = 1;
    EXPECT_EQ(Read(lie), kPsdBadHeader);
    PsdReader missing;
    EXPECT_EQ(missing.ReadFile(scratch_.File("missing.psd")), kPsdCannotOpen);

    // Another resource signature is not skipped by its size: only a walk that lands exactly on the
    // section's end succeeds.
    PsdSpec odd = good;
    odd.resources = { 'M', 'e', 'S', 'a' };
    const Bytes after = Resource(1005, Resolution(300, 300));
    odd.resources.insert(odd.resources.end(), after.begin(), after.end());
    int ppm = 0;
    Pixels(Psd(odd), &ppm);
    EXPECT_EQ(ppm, 11811);
    odd.resources.push_back(0);
    EXPECT_EQ(Read(Psd(odd)), kPsdBadResources);
}

TEST_F(PsdFileTest, LoadFileTakesTheComposite)
{
    CImageDoc document;
    ASSERT_EQ(document.GetImage()->LoadFile(DataFile("psd/rgb_rle.psd"), 212, 0), 1);
    EXPECT_EQ(document.GetImage()->GetDepth(), 24);
    EXPECT_EQ(MaxDifference(DibToRgb(document.GetImage()->GetHandle()), PnmRgb(ReadPnm(DataFile("psd/rgb_rle.ppm")))), 0);
    const std::string path = scratch_.File("zip.psd");
    PsdSpec zip { .width = 1, .compression = 2 };
    WriteBytes(path, AsString(Psd(zip)));
    EXPECT_EQ(document.GetImage()->LoadFile(path, 212, 0), 0);
}

TEST(PsdFile, RoundHalfUpRoundsHalvesUp)
{
    EXPECT_EQ(RoundHalfUp(2.5), 3);
    EXPECT_EQ(RoundHalfUp(-2.5), -2);
    EXPECT_EQ(RoundHalfUp(2.49), 2);
}

TEST(PsdFile, FuzzedCrashersFailCleanly)
{
    for (const std::string& file : CrasherFiles("psd")) {
        SCOPED_TRACE(file);
        const auto largest = LargestAllocation([&] {
            PsdReader reader;
            reader.ReadFile(file);
            GlobalFree(reader.DetachBitmap());
        });
        EXPECT_LE(largest.value_or(0), kCrasherAllocationLimit);
    }
}

} // namespace

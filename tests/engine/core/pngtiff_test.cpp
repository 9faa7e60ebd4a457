// The engine's PNG and TIFF files: files made by ImageMagick and libtiff's tools against
// ImageMagick's decode, written files checked by pngcheck, tiffinfo and ImageMagick, the fields a
// document keeps, and files that must fail.
#include "engine/core/PngFile.h"
#include "engine/core/TiffFile.h"

#include "engine/core/Dib.h"
#include "engine/core/DibImage.h"
#include "engine/core/SaveImage.h"
#include "engine/core/Services.h"
#include "fixtures.h"
#include "tests/crashers.h"
#include "tests/support/command_output.h"
#include "tests/support/declared_density.h"
#include "platform/tiff.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <sstream>
#include <string>
#include <tuple>
#include <vector>

using namespace engine;
using namespace platform;

namespace {

// Builds the path of a sample file under the test data directory; `name` carries its own
// subfolder, as in "tiff/rgb.tif".
std::string Data(const std::string& name) { return std::string(TESS_TEST_DATA) + "/" + name; }
// Wraps a path for the shell commands below, so that spaces in it do not split it. Nothing is
// escaped, so the path must not hold a single quote itself.
std::string Quoted(const std::string& path) { return "'" + path + "'"; }

using FieldDocument = enginetest::DocumentDouble;

// A token handed over wherever a reader or writer wants a document. No object lives at this
// address, so it must not be dereferenced; what the code stores or asks for goes through the
// services double that the fixture installs.
CImageDoc* const kDocument = reinterpret_cast<CImageDoc*>(0x1000);

// Pixels as red, green, blue and alpha, rows from the top.
struct Rgba {
    int width = 0, height = 0;
    // Four bytes a pixel without row padding, so pixel (x, y) starts at 4 * (y * width + x). A
    // picture that could not be read leaves this empty.
    std::vector<std::uint8_t> px;
};

// A binary PPM, PGM or PAM (1 to 4 samples of 8 bits) as RGBA.
Rgba ReadNetpbm(const std::string& path)
{
    // Binary mode matters because the samples follow the text header directly.
    std::ifstream in(path, std::ios::binary);
    std::string magic;
    in >> magic;
    Rgba out;
    int depth = 0, max = 0;
    // PAM names its header fields and ends them with ENDHDR, while the older formats give width,
    // height and maximum by position. A field not needed here, such as the tuple type, is dropped
    // to the end of its line.
    if (magic == "P7") {
        std::string key;
        while (in >> key && key != "ENDHDR") {
            if (key == "WIDTH") in >> out.width;
            else if (key == "HEIGHT") in >> out.height;
            else if (key == "DEPTH") in >> depth;
            else if (key == "MAXVAL") in >> max;
            else std::getline(in, key);
        }
    } else {
        in >> out.width >> out.height >> max;
        // The positional formats do not state their sample count: P6 is colour with three samples,
        // and the remaining case is taken as grey with one.
        depth = magic == "P6" ? 3 : 1;
    }
    // One whitespace byte separates the header from the samples. Left in the stream, it would
    // become the first sample and shift the whole picture by a byte.
    in.get();
    // A missing file also ends here, since failed extractions leave `max` at 0. The result is then
    // an empty picture of size 0 by 0.
    if (max != 255 || depth < 1 || depth > 4)
        return {};
    std::vector<std::uint8_t> raw(std::size_t(out.width) * out.height * depth);
    in.read(reinterpret_cast<char*>(raw.data()), std::streamsize(raw.size()));
    for (std::size_t i = 0; i < std::size_t(out.width) * out.height; ++i) {
        const std::uint8_t* s = raw.data() + i * depth;
        // One or two samples mean grey, repeated into red, green and blue; an even count means the
        // last sample is alpha. The grey and alpha bytes 40, 9 become 40, 40, 40, 9, and a lone 40
        // becomes 40, 40, 40, 255.
        const bool grey = depth <= 2;
        out.px.insert(out.px.end(), { s[0], grey ? s[0] : s[1], grey ? s[0] : s[2],
                                        depth == 2 ? s[1] : depth == 4 ? s[3] : std::uint8_t(255) });
    }
    return out;
}

// Brings an engine image of any bit depth into the same form as ReadNetpbm, so the two can be
// compared byte by byte. An image without an alpha plane counts as fully opaque.
Rgba Pixels(const CDibImage& image)
{
    Rgba out { image.width, image.height, {} };
    GlobalLockGuard lock(image.dib);
    for (int y = 0; y < image.height; ++y)
        for (int x = 0; x < image.width; ++x) {
            // Up to 8 bits a pixel this value is a palette index and still has to be looked up in
            // the colour table; above that it is the colour itself.
            const long v = GetDibPixel(lock.data(), x, y);
            const COLORREF c = DibBitCount(lock.data()) <= 8 ? DibTableColor(lock.data(), static_cast<unsigned>(v))
                                                             : static_cast<COLORREF>(v);
            // The alpha plane is packed at one byte a pixel, so its row step is the width, unlike
            // DIB rows, which are padded to four bytes.
            const std::uint8_t a = image.alpha ? image.alpha[std::size_t(y) * image.width + x] : 255;
            out.px.insert(out.px.end(), { GetRValue(c), GetGValue(c), GetBValue(c), a });
        }
    return out;
}

// The largest difference of any sample; with `colourOfClear` false, the colour of pixels whose
// alpha is 0 in both is not compared. -1 when the sizes differ.
int LargestDifference(const Rgba& a, const Rgba& b, bool alpha = true, bool colourOfClear = false)
{
    // Two empty pictures also give -1 instead of 0, so a pair of failed reads does not pass a test
    // for equality.
    if (a.width != b.width || a.height != b.height || a.px.size() != b.px.size() || a.px.empty())
        return -1;
    int worst = 0;
    for (std::size_t i = 0; i < a.px.size(); i += 4) {
        // Both sides must be clear for the colour to be skipped. If just one has alpha 0, the
        // colours are compared as usual.
        const bool clear = a.px[i + 3] == 0 && b.px[i + 3] == 0;
        for (int c = 0; c < 4; ++c) {
            if ((c == 3 && !alpha) || (c < 3 && clear && !colourOfClear))
                continue;
            worst = std::max(worst, std::abs(int(a.px[i + c]) - int(b.px[i + c])));
        }
    }
    return worst;
}

// Makes a 24-bit test picture: red rises from left to right, green from top to bottom, and blue
// alternates between 200 and 30 like a chessboard. In a picture 19 wide, column 9 has red 9 * 255
// / 18 = 127. Both sides must be at least 2, because the ramps divide by the side less one. The
// caller owns the returned handle.
HGLOBAL Picture(int width, int height)
{
    HGLOBAL dib = CreateEmptyDib(width, height, 24);
    GlobalLockGuard lock(dib);
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x)
            SetDibPixel(lock.data(), x, y, RGB(x * 255 / (width - 1), y * 255 / (height - 1), (x + y) % 2 ? 200 : 30));
    return dib;
}

// Gives each test its own place for files and a fresh document double. Readers deliver
// compression, density, channels and comments into `document`, and writers take compression and
// density from it, so a test sets or clears these fields before the call they matter to.
class EnginePngTiff : public enginetest::IsolatedTest {
protected:
    void SetUp() override
    {
        IsolatedTest::SetUp();
        // The services in force before are kept, because this setting is global and outlives the
        // test.
        previous_ = SetDocumentServices(&document);
    }
    void TearDown() override
    {
        // Must come before the fixture is destroyed, or the global setting would point at a dead
        // `document`. The order mirrors SetUp.
        SetDocumentServices(previous_);
        IsolatedTest::TearDown();
    }
    std::string File(const std::string& name) const { return path(name); }
    // Saves a copy of the picture for the document through the dispatcher; the copy is freed.
    int Save(const std::string& file, int format, int depth, HGLOBAL picture, const std::uint8_t* alpha = nullptr)
    {
        SaveImageParams p;
        p.filePath = file;
        p.format = format;
        p.targetDepth = static_cast<std::int16_t>(depth);
        // The dispatcher gets a copy because converting to `targetDepth` changes the image in the
        // parameters; the caller's picture stays usable for further saves.
        p.image = DuplicateDib(picture);
        p.alpha = alpha;
        // Transparency is switched on exactly when an alpha plane is given.
        p.transparency = alpha ? 1 : 0;
        p.document = kDocument;
        const int result = SaveImageToFile(p);
        // Frees the handle as it stands after the call, since a depth conversion hands its result
        // back through this same field.
        GlobalFree(p.image);
        return result;
    }

    // Stays the same object through a whole test, so values from an earlier read remain until they
    // are overwritten or reset.
    FieldDocument document;
    DocumentServices* previous_ = nullptr;
};

TEST_F(EnginePngTiff, PngFilesMatchImageMagicksDecode)
{
    struct Case {
        const char* name;
        // The depth reported for the file, not that of the returned image: the palette file
        // reports 8 but still opens as 24 bits with an alpha plane.
        int sourceDepth;
        int slack; // 16-bit samples: ImageMagick and libpng round alike
    } cases[] = { { "png16_rgba", 24, 1 }, { "grey16_trns", 24, 1 }, { "rgb16_trns", 24, 0 },
        { "palette_trns", 8, 0 } };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        int interlace = 0, depth = 0;
        COLORREF transparent = 0;
        std::unique_ptr<CDibImage> image(
            ReadPngFile(Data(std::string("png/") + c.name + ".png"), &interlace, &transparent, &depth, nullptr));
        ASSERT_NE(image, nullptr);
        EXPECT_EQ(image->GetBitCount(), 24);
        ASSERT_NE(image->alpha, nullptr);
        EXPECT_EQ(depth, c.sourceDepth);
        EXPECT_EQ(interlace, 0);
        // The PAM reference holds alpha too, so this compares all four samples and leaves out just
        // the colour of pixels that are clear on both sides.
        EXPECT_LE(LargestDifference(Pixels(*image), ReadNetpbm(Data(std::string("png/") + c.name + ".pam"))), c.slack);
    }
    // A palette entry of alpha 0 in use is the transparent colour (lime here).
    COLORREF transparent = 0;
    // The results that a caller does not need can be passed as null.
    std::unique_ptr<CDibImage> palette(ReadPngFile(Data("png/palette_trns.png"), nullptr, &transparent, nullptr, nullptr));
    ASSERT_NE(palette, nullptr);
    EXPECT_EQ(transparent, RGB(0, 255, 0));
}

// A 300-dpi picture opened and saved by the editor declares 300 dpi again, in PNG and in BMP:
// each way of the conversion rounds, where cutting off the fractions lost a dot on every save
// (11811 pixels per metre read as 299, written as 11771).
TEST_F(EnginePngTiff, ThreeHundredDotsPerInchOpenAndSaveUnchangedInPngAndBmp)
{
    // The numbers are the file types LoadFile is told to expect, and the last item is the format
    // SaveFile writes.
    for (const auto& [source, type, format] : { std::tuple { "dense.png", 209, kSavePng },
             std::tuple { "dense.bmp", 201, kSaveBmp } }) {
        SCOPED_TRACE(source);
        const std::string made = File(source);
        // The BMP3 prefix makes ImageMagick write the version 3 header.
        testsupport::CommandOutput("convert -size 8x6 gradient:red-blue -units PixelsPerInch -density 300 "
            + std::string(format == kSaveBmp ? "BMP3:" : "") + Quoted(made));
        // 300 / 0.0254 is 11811.02, stored as 11811. Checking the source first keeps a tool that
        // declares something else from looking like an engine error.
        ASSERT_EQ(testsupport::DeclaredPixelsPerMetre(made), 11811);
        CDibImage image;
        image.document = kDocument;
        // Cleared so that the 300 expected next can only come from this load.
        document.x = document.y = 0;
        ASSERT_EQ(image.LoadFile(made, static_cast<std::uint16_t>(type)), 1);
        // 11811 * 0.0254 is 299.9994, which gives 300 only when rounded.
        EXPECT_EQ(document.x, 300);
        const std::string saved = File(std::string("saved-") + source);
        ASSERT_EQ(image.SaveFile(saved, format), 1);
        EXPECT_EQ(testsupport::DeclaredPixelsPerMetre(saved), 11811);
        // Cleared again, or the 300 left by the first load would hide a saved file that declares
        // no density.
        document.x = document.y = 0;
        CDibImage again;
        again.document = kDocument;
        ASSERT_EQ(again.LoadFile(saved, static_cast<std::uint16_t>(type)), 1);
        EXPECT_EQ(document.x, 300);
    }
}

TEST_F(EnginePngTiff, RgbWithAlphaSavesAsRgbaPngThatPngcheckPasses)
{
    HGLOBAL picture = Picture(17, 9);
    std::vector<std::uint8_t> alpha(17 * 9);
    // The bytes wrap at 256: pixel 36 has 252 and pixel 37 has 259 - 256 = 3. As 7 and 256 share
    // no factor, the 153 pixels all get different values, so a shifted or swapped row shows.
    for (std::size_t i = 0; i < alpha.size(); ++i)
        alpha[i] = static_cast<std::uint8_t>(i * 7);
    // 72 dots per inch is 2834.6 pixels a metre, which the file must declare as 2835.
    document.x = document.y = 72;
    const std::string written = File("a.png");
    ASSERT_EQ(Save(written, kSavePng, 24, picture, alpha.data()), 1);
    EXPECT_EQ(testsupport::CommandOutput("identify -format '%[channels]' " + Quoted(written)), "srgba");
    const std::string check = testsupport::CommandOutput("pngcheck -v " + Quoted(written) + " 2>&1");
    EXPECT_NE(check.find("2835x2835 pixels/meter"), std::string::npos) << check;
    EXPECT_NE(check.find("No errors detected"), std::string::npos) << check;
    // Read back whole: colours and alpha; the density comes back as the 72 dots per inch written.
    document.x = document.y = 0;
    std::unique_ptr<CDibImage> back(ReadPngFile(written, nullptr, nullptr, nullptr, kDocument));
    ASSERT_NE(back, nullptr);
    CDibImage original;
    // The image takes over the handle, which is why this test does not free `picture`.
    original.Attach(picture);
    original.CreateAlpha(255);
    std::copy(alpha.begin(), alpha.end(), original.alpha);
    // The last argument also compares colours under alpha 0. Pixel 0 is clear, and its blue of 30
    // has to survive the trip.
    EXPECT_EQ(LargestDifference(Pixels(*back), Pixels(original), true, true), 0);
    EXPECT_EQ(document.x, 72);
    // 2835 pixels a metre opens at 72.
    const std::string converted = File("b.png");
    // 28.35 pixels a centimetre are 2835 a metre, or 72.009 dots per inch.
    testsupport::CommandOutput("convert " + Quoted(written) + " -units PixelsPerCentimeter -density 28.35 " + Quoted(converted));
    std::unique_ptr<CDibImage> dense(ReadPngFile(converted, nullptr, nullptr, nullptr, kDocument));
    ASSERT_NE(dense, nullptr);
    EXPECT_EQ(document.x, 72);
}

TEST_F(EnginePngTiff, PalettePngMarksTheTransparentEntryAndPacksSmallPalettes)
{
    // Sixteen colours at 4 bits; entry 5 holds the transparent colour.
    HGLOBAL dib = CreateEmptyDib(6, 3, 4);
    {
        GlobalLockGuard lock(dib);
        // The colour table follows the header directly. RGBQUAD stores blue first, so entry 5 is
        // blue 80, green 40, red 20, which is the RGB(20, 40, 80) named as transparent below.
        auto* table = reinterpret_cast<RGBQUAD*>(lock.bytes() + sizeof(BITMAPINFOHEADER));
        for (int i = 0; i < 16; ++i)
            table[i] = { std::uint8_t(i * 16), std::uint8_t(i * 8), std::uint8_t(i * 4), 0 };
        // Row 1 shows indexes 0 to 5 in order, so the column number is also the palette entry.
        for (int x = 0; x < 6; ++x)
            SetDibPixel(lock.data(), x, 1, x);
    }
    ASSERT_EQ(WritePngFile(File("p.png"), dib, nullptr, 0, 1, RGB(20, 40, 80), nullptr), 1);
    const std::string check = testsupport::CommandOutput("pngcheck -v " + Quoted(File("p.png")) + " 2>&1");
    EXPECT_NE(check.find("4-bit palette"), std::string::npos) << check;
    // A PNG lists palette alpha from entry 0 upwards and may stop early. Marking entry 5 therefore
    // takes the six values for entries 0 to 5.
    EXPECT_NE(check.find("6 transparency entries"), std::string::npos) << check;
    std::unique_ptr<CDibImage> back(ReadPngFile(File("p.png"), nullptr, nullptr, nullptr, nullptr));
    ASSERT_NE(back, nullptr);
    // Row 1 of a picture 6 wide starts at 6. Column 5 must be clear, and its neighbour with entry
    // 4 must stay opaque.
    EXPECT_EQ(back->alpha[6 + 5], 0);
    EXPECT_EQ(back->alpha[6 + 4], 255);
    // The writer leaves the DIB to its caller.
    GlobalFree(dib);
}

TEST_F(EnginePngTiff, TiffFilesMatchImageMagicksDecode)
{
    struct Case {
        const char* name;
        // The depth of the opened image: palette, mono and grey files come out at 8 bits, even
        // when their samples have 1 or 16, and CMYK becomes 24-bit colour.
        int depth;
        int slack; // ImageMagick rounds 16-bit samples and map entries, and mixes CMYK in its own way
    } cases[] = { { "rgb", 24, 0 }, { "rgb_lzw", 24, 0 }, { "rgb_zip", 24, 0 }, { "rgb_separate", 24, 0 },
        { "rgb_tiled", 24, 0 }, { "rgb_tiled_separate", 24, 0 }, { "palette", 8, 1 }, { "mono", 8, 0 },
        { "grey16", 8, 1 }, { "cmyk", 24, 1 }, { "rgba", 24, 2 }, { "rgb_rows", 24, 0 }, { "grey_rows", 8, 0 },
        { "cmyk16", 24, 2 } };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Reset so that no case starts with the compression of the file before it.
        document.compression = 0;
        std::unique_ptr<CDibImage> image(ReadTiffFile(Data(std::string("tiff/") + c.name + ".tif"), kDocument));
        ASSERT_NE(image, nullptr);
        EXPECT_EQ(image->GetBitCount(), c.depth);
        // A PPM has no alpha and reads as opaque, so alpha is left out; otherwise the "rgba" case
        // would be measured against 255.
        EXPECT_LE(LargestDifference(Pixels(*image), ReadNetpbm(Data(std::string("tiff/") + c.name + ".ppm")), false),
            c.slack);
        // None of these files may leave a channel in the document, not even "rgba", whose fourth
        // sample is not kept as one.
        EXPECT_TRUE(document.channels.empty());
    }
    // The document keeps the file's compression; without a document nothing is read.
    for (auto [name, code] : { std::pair { "rgb", 1 }, { "rgb_lzw", 5 }, { "rgb_zip", 8 } }) {
        // The image is thrown away at once, as only what the read leaves in the document matters
        // here.
        delete ReadTiffFile(Data(std::string("tiff/") + name + ".tif"), kDocument);
        EXPECT_EQ(document.compression, code) << name;
    }
    EXPECT_EQ(ReadTiffFile(Data("tiff/rgb.tif"), nullptr), nullptr);
}

// Samples of 2 and 4 bits, colour and alpha alike, come out at the full range ImageMagick reads
// them at.
TEST_F(EnginePngTiff, NarrowTiffSamplesMatchImageMagicksDecode)
{
    struct Case {
        const char* name;
        bool alpha;
        int slack; // ImageMagick takes the colour back out of its alpha with its own rounding
    } cases[] = { { "rgb4", false, 0 }, { "rgb2", false, 0 }, { "rgba4", true, 1 }, { "rgba2", true, 1 },
        { "greya4", true, 1 }, { "greya2", true, 1 } };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::unique_ptr<CDibImage> image(ReadTiffFile(Data(std::string("tiff/") + c.name + ".tif"), kDocument));
        ASSERT_NE(image, nullptr);
        ASSERT_EQ(image->alpha != nullptr, c.alpha);
        // The colours come from the PPM and the alpha from a separate PGM, because a PPM cannot
        // hold both.
        Rgba expected = ReadNetpbm(Data(std::string("tiff/") + c.name + ".ppm"));
        if (c.alpha) {
            const Rgba alpha = ReadNetpbm(Data(std::string("tiff/") + c.name + "_alpha.pgm"));
            ASSERT_EQ(alpha.px.size(), expected.px.size());
            // Index i is the alpha byte of a pixel and i - 3 its first byte. In a grey picture
            // that first byte is the grey value, here the expected alpha.
            for (std::size_t i = 3; i < expected.px.size(); i += 4)
                expected.px[i] = alpha.px[i - 3];
        }
        const Rgba got = Pixels(*image);
        ASSERT_EQ(got.px.size(), expected.px.size());
        // Alpha is measured apart from colour because it must match exactly, while the colours may
        // be off by the slack of the case.
        int alphaOff = 0;
        for (std::size_t i = 3; i < got.px.size(); i += 4)
            alphaOff = std::max(alphaOff, std::abs(int(got.px[i]) - int(expected.px[i])));
        EXPECT_EQ(alphaOff, 0);
        EXPECT_LE(LargestDifference(got, expected, false, true), c.slack);
    }
}

TEST_F(EnginePngTiff, TiffExtraSamplesOrientationAndDescription)
{
    // A fourth sample named unassociated alpha is no alpha here: it becomes a channel.
    std::unique_ptr<CDibImage> extra(ReadTiffFile(Data("tiff/rgb_extra.tif"), kDocument));
    ASSERT_NE(extra, nullptr);
    EXPECT_EQ(extra->alpha, nullptr);
    EXPECT_EQ(LargestDifference(Pixels(*extra), ReadNetpbm(Data("tiff/rgb_extra.ppm")), false), 0);
    ASSERT_EQ(document.channels.size(), 1u);
    const Rgba plane = ReadNetpbm(Data("tiff/rgb_extra_alpha.pgm"));
    // A channel holds one byte a pixel and the RGBA form four, hence the factor here and in the
    // index below.
    ASSERT_EQ(plane.px.size(), document.channels[0].size() * 4);
    for (std::size_t i = 0; i < document.channels[0].size(); ++i)
        ASSERT_EQ(document.channels[0][i], plane.px[i * 4]) << i;

    // Orientation 3 turns the picture half round.
    std::unique_ptr<CDibImage> turned(ReadTiffFile(Data("tiff/rgb_orient3.tif"), kDocument));
    ASSERT_NE(turned, nullptr);
    Rgba upright = ReadNetpbm(Data("tiff/rgb.ppm"));
    Rgba expected = upright;
    const std::size_t n = std::size_t(upright.width) * upright.height;
    // Reversing the order of whole pixels is the same as half a turn. In a picture of 3 by 2,
    // pixel 0 comes from pixel 5 and pixel 1 from pixel 4. The four bytes of a pixel move
    // together, so the samples keep their order.
    for (std::size_t i = 0; i < n; ++i)
        std::copy_n(upright.px.begin() + std::ptrdiff_t(4 * (n - 1 - i)), 4, expected.px.begin() + std::ptrdiff_t(4 * i));
    EXPECT_EQ(LargestDifference(Pixels(*turned), expected), 0);

    // A description of 300 characters becomes a comment of 240.
    const std::string described = File("d.tif");
    // Works on a copy, since tiffset changes the file in place. Tag 270 is the image description.
    std::filesystem::copy_file(Data("tiff/rgb.tif"), described, std::filesystem::copy_options::overwrite_existing);
    testsupport::CommandOutput("tiffset -s 270 " + std::string(300, 'x') + " " + Quoted(described) + " 2>&1");
    std::unique_ptr<CDibImage> plain(ReadTiffFile(described, kDocument));
    ASSERT_NE(plain, nullptr);
    const NamedDataBlock* comment = document.blocks.FindBlock("comment");
    ASSERT_NE(comment, nullptr);
    EXPECT_EQ(comment->flags, 1);
    // The string is built up to the first zero byte, so this also needs the block to end its 240
    // characters with one.
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(comment->Bytes().data())), std::string(240, 'x'));
}

// The RGBA road (CMYK here) turns by the tag as the direct road does, and only once.
TEST_F(EnginePngTiff, TiffOrientationTurnsTheRgbaRoadOnce)
{
    const std::string turned = File("cmyk3.tif");
    std::filesystem::copy_file(Data("tiff/cmyk.tif"), turned, std::filesystem::copy_options::overwrite_existing);
    // Tag 274 is the orientation, and 3 means turned by 180 degrees.
    testsupport::CommandOutput("tiffset -s 274 3 " + Quoted(turned) + " 2>&1");
    // The reference is the engine's own reading of the unturned file. Both sides then share the
    // same CMYK conversion, and the difference can be required to be 0.
    std::unique_ptr<CDibImage> plain(ReadTiffFile(Data("tiff/cmyk.tif"), kDocument));
    std::unique_ptr<CDibImage> half(ReadTiffFile(turned, kDocument));
    ASSERT_NE(plain, nullptr);
    ASSERT_NE(half, nullptr);
    const Rgba stored = Pixels(*plain);
    Rgba expected = stored;
    const std::size_t n = std::size_t(stored.width) * stored.height;
    for (std::size_t i = 0; i < n; ++i)
        std::copy_n(stored.px.begin() + std::ptrdiff_t(4 * (n - 1 - i)), 4, expected.px.begin() + std::ptrdiff_t(4 * i));
    // Turning twice would give back the stored picture, so a second turn fails here just as a
    // missing one does.
    EXPECT_EQ(LargestDifference(Pixels(*half), expected), 0);
}

TEST_F(EnginePngTiff, TiffWriterPredictorCompressionAndRoundTrip)
{
    HGLOBAL picture = Picture(19, 11);
    struct Case {
        const char* name;
        // Compression uses the TIFF tag values: 1 none, 5 LZW, 32946 Deflate and 32773 PackBits.
        // The predictor is expected for LZW and Deflate at 24 bits, but not for palette indexes,
        // nor with the two other methods.
        int compression, depth;
        bool predictor;
    } cases[] = { { "none.tif", 1, 24, false }, { "lzw.tif", 5, 24, true }, { "zip.tif", 32946, 24, true },
        { "packbits.tif", 32773, 24, false }, { "lzw8.tif", 5, 8, false }, { "zip8.tif", 32946, 8, false } };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Save passes no compression or density; the writer asks the document for them.
        document.compression = c.compression;
        document.x = document.y = 300;
        const std::string file = File(c.name);
        ASSERT_EQ(Save(file, kSaveTiff, c.depth, picture), 1);
        const std::string info = testsupport::CommandOutput("tiffinfo " + Quoted(file) + " 2>&1");
        // Compares two truth values, so a predictor that turns up where none belongs fails as
        // well.
        EXPECT_EQ(info.find("Predictor: horizontal differencing 2") != std::string::npos, c.predictor) << info;
        EXPECT_NE(info.find("Resolution: 300, 300 pixels/inch"), std::string::npos) << info;
        // ImageMagick reads back what was written: the picture itself, or its palette form.
        const std::string ppm = File("back.ppm");
        testsupport::CommandOutput("convert " + Quoted(file) + " -depth 8 " + Quoted(ppm));
        // A copy, because `written` takes over what is attached to it and `picture` is needed for
        // the next case.
        HGLOBAL expected = c.depth == 24 ? DuplicateDib(picture) : nullptr;
        CDibImage written;
        if (c.depth == 24) {
            written.Attach(expected);
        } else {
            SaveImageParams convert;
            // With writing off, the dispatcher just converts, so no path is set. The 8-bit result
            // repeats the conversion made for the file and replaces the handle in `convert.image`.
            convert.write = 0;
            convert.targetDepth = 8;
            convert.image = DuplicateDib(picture);
            ASSERT_EQ(SaveImageToFile(convert), 1);
            written.Attach(convert.image);
        }
        EXPECT_EQ(LargestDifference(Pixels(written), ReadNetpbm(ppm), false), 0);
        // And so does the engine's own reader.
        std::unique_ptr<CDibImage> back(ReadTiffFile(file, kDocument));
        ASSERT_NE(back, nullptr);
        EXPECT_EQ(LargestDifference(Pixels(*back), Pixels(written), false), 0);
    }
    // A 4-bit picture goes out one index a byte with a 256-entry map, the unused entries zero.
    HGLOBAL four = CreateEmptyDib(5, 2, 4);
    {
        GlobalLockGuard lock(four);
        // Blue is stored first: entry 15 has blue 255 - 240 = 15, green 240 and red 7.
        auto* table = reinterpret_cast<RGBQUAD*>(lock.bytes() + sizeof(BITMAPINFOHEADER));
        for (int i = 0; i < 16; ++i)
            table[i] = { std::uint8_t(255 - i * 16), std::uint8_t(i * 16), 7, 0 };
        // Indexes run down from 15 to 11, so the topmost entries of the small palette are really
        // used.
        for (int x = 0; x < 5; ++x)
            SetDibPixel(lock.data(), x, 1, 15 - x);
    }
    ASSERT_EQ(WriteTiffFile(File("four.tif"), four, nullptr, nullptr), 1);
    const std::string fourInfo = testsupport::CommandOutput("tiffinfo -c " + Quoted(File("four.tif")) + " 2>&1");
    EXPECT_NE(fourInfo.find("Bits/Sample: 8"), std::string::npos) << fourInfo;
    // Entry 15: red 7, green 240, blue 15, each times 257.
    EXPECT_NE(fourInfo.find("15:  1799 61680  3855"), std::string::npos) << fourInfo;
    // Entry 16 is the first one past the picture's own sixteen colours.
    EXPECT_NE(fourInfo.find("  16:     0     0     0"), std::string::npos) << fourInfo;
    std::unique_ptr<CDibImage> fourBack(ReadTiffFile(File("four.tif"), kDocument));
    ASSERT_NE(fourBack, nullptr);
    CDibImage fourImage;
    // Takes over `four`, so it is not freed separately.
    fourImage.Attach(four);
    EXPECT_EQ(LargestDifference(Pixels(*fourBack), Pixels(fourImage)), 0);

    // With alpha: associated alpha, premultiplied colours.
    std::vector<std::uint8_t> alpha(19 * 11, 255);
    alpha[0] = 0;
    alpha[1] = 128;
    document.compression = 5;
    const std::string withAlpha = File("alpha.tif");
    ASSERT_EQ(Save(withAlpha, kSaveTiff, 24, picture, alpha.data()), 1);
    const std::string info = testsupport::CommandOutput("tiffinfo " + Quoted(withAlpha) + " 2>&1");
    EXPECT_NE(info.find("Extra Samples: 1<assoc-alpha>"), std::string::npos) << info;
    std::unique_ptr<CDibImage> back(ReadTiffFile(withAlpha, kDocument));
    ASSERT_NE(back, nullptr);
    ASSERT_NE(back->alpha, nullptr);
    // Just the alpha is compared exactly: colours multiplied by alpha are rounded, and under alpha
    // 0 they are lost.
    EXPECT_EQ(back->alpha[0], 0);
    EXPECT_EQ(back->alpha[1], 128);
    // The saves worked on copies, so the original is still owned here.
    GlobalFree(picture);
}

// The writer reads the picture's rows through a pixel region, a strip at a time: the file is byte
// for byte the one written straight from the DIB's rows, at 8 and 24 bits, with and without alpha,
// for odd widths and pictures of several strips.
TEST_F(EnginePngTiff, TiffWriterReadingThroughARegionWritesTheSameFile)
{
    // Reads a whole file as raw bytes, zeros included, for an exact comparison.
    const auto bytes = [](const std::string& file) {
        std::ifstream in(file, std::ios::binary);
        return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    };
    document.compression = 5;
    document.x = document.y = 300;
    struct Case {
        const char* name;
        // Width 19 at 24 bits makes 57 bytes, padded to 60 in the DIB; padding that leaked into
        // the file would show in the comparison.
        int width, height, depth;
        bool alpha;
    } cases[] = { { "odd24", 19, 11, 24, false }, { "strips24", 100, 64, 24, false }, { "alpha24", 37, 90, 24, true },
        { "odd8", 19, 11, 8, false }, { "strips8", 300, 70, 8, false } };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        HGLOBAL picture = Picture(c.width, c.height);
        if (c.depth == 8) {
            // Returns a new DIB, so the 24-bit one has to be freed before its handle is replaced.
            HGLOBAL indexed = ConvertDibDepth(picture, BI_RGB, 8, 0, kPaletteOptimized, 0, nullptr);
            GlobalFree(picture);
            picture = indexed;
        }
        ASSERT_NE(picture, nullptr);
        std::vector<std::uint8_t> alpha(std::size_t(c.width) * std::size_t(c.height));
        for (std::size_t i = 0; i < alpha.size(); ++i)
            alpha[i] = static_cast<std::uint8_t>(i * 7);
        const std::uint8_t* plane = c.alpha ? alpha.data() : nullptr;
        const std::string file = File(std::string(c.name) + ".tif");
        ASSERT_EQ(WriteTiffFile(file, picture, plane, kDocument), 1);
        // Must be read now, because the second writer puts its output at the same path.
        const std::string throughRegion = bytes(file);
        TiffWriteOptions options;
        // The options repeat by hand what the first writer took from the document. The document
        // name is the path itself, so writing to another path with its own name would make the
        // files differ.
        options.documentName = file;
        options.compression = 5;
        options.resolution = true;
        options.resolutionX = options.resolutionY = 300;
        ASSERT_EQ(WriteTiffPicture(file, picture, plane, options), 1);
        EXPECT_EQ(throughRegion.size(), bytes(file).size());
        // Compared inside EXPECT_TRUE so that a failure does not print two binary files.
        EXPECT_TRUE(throughRegion == bytes(file)) << "the file differs";
        GlobalFree(picture);
    }
}

TEST_F(EnginePngTiff, BadFilesFailCleanly)
{
    // Cut short: a partial picture is no picture.
    const std::string whole = testsupport::CrasherBytes(Data("tiff/rgb_lzw.tif"));
    // Eight bytes are just the TIFF header, whose directory offset then points past the end; a
    // third of the file also holds some picture data.
    for (std::size_t keep : { std::size_t(8), whole.size() / 3 }) {
        SCOPED_TRACE(keep);
        const std::string cut = File("cut.tif");
        std::ofstream(cut, std::ios::binary) << whole.substr(0, keep);
        EXPECT_EQ(ReadTiffFile(cut, kDocument), nullptr);
    }
    // Its directory whole (at the end) but its LZW strips spoilt: libtiff's error on this file
    // fails the read.
    std::string spoilt = whole;
    // Starts after the 8-byte header, so the file is still recognised and its directory found, and
    // the failure comes from decoding.
    std::fill(spoilt.begin() + 8, spoilt.begin() + std::ptrdiff_t(whole.size() / 2), '\xff');
    std::ofstream(File("spoilt.tif"), std::ios::binary) << spoilt;
    EXPECT_EQ(ReadTiffFile(File("spoilt.tif"), kDocument), nullptr);
    // A CMYK file through the RGBA path with its strip cut off.
    const std::string cmyk = testsupport::CrasherBytes(Data("tiff/cmyk.tif"));
    {
        std::ofstream(File("cmyk.tif"), std::ios::binary) << cmyk.substr(0, 200);
    }
    EXPECT_EQ(ReadTiffFile(File("cmyk.tif"), kDocument), nullptr);
    const std::string png = testsupport::CrasherBytes(Data("png/png16_rgba.png"));
    {
        std::ofstream(File("cut.png"), std::ios::binary) << png.substr(0, png.size() / 2);
    }
    EXPECT_EQ(ReadPngFile(File("cut.png"), nullptr, nullptr, nullptr, nullptr), nullptr);
    EXPECT_EQ(ReadPngFile(File("missing.png"), nullptr, nullptr, nullptr, nullptr), nullptr);
    for (const std::string& file : testsupport::CrasherFiles("png")) {
        SCOPED_TRACE(file);
        EXPECT_EQ(ReadPngFile(file, nullptr, nullptr, nullptr, kDocument), nullptr);
    }
    for (const std::string& file : testsupport::CrasherFiles("tiff")) {
        SCOPED_TRACE(file);
        std::unique_ptr<CDibImage> image(ReadTiffFile(file, kDocument));
        // The thumbnail reader goes over the same damaged files, as it is an entry point of its
        // own.
        HGLOBAL thumbnail = ReadTiffSimple(file, nullptr);
        EXPECT_EQ(image, nullptr);
        EXPECT_EQ(thumbnail, nullptr);
        GlobalFree(thumbnail);
    }
    // Writers: nothing to write, or nowhere to write it; the old file stays.
    const std::string target = File("old.tif");
    // An existing file is put in place first, to show that a refused write neither empties nor
    // removes it.
    std::ofstream(target, std::ios::binary) << "the user's file";
    EXPECT_EQ(WriteTiffFile(target, nullptr, nullptr, nullptr), 0);
    EXPECT_EQ(WritePngFile(target, nullptr, nullptr, 0, 0, 0, nullptr), 0);
    EXPECT_EQ(testsupport::CrasherBytes(target), "the user's file");
    HGLOBAL picture = Picture(4, 4);
    // The folder "missing" does not exist, so the file cannot be created even though the picture
    // is good.
    EXPECT_EQ(WriteTiffFile(File("missing/x.tif"), picture, nullptr, nullptr), 0);
    EXPECT_EQ(WritePngFile(File("missing/x.png"), picture, nullptr, 0, 0, 0, nullptr), 0);
    GlobalFree(picture);
}

} // namespace

TEST_F(EnginePngTiff, ThumbnailReadersTakeTheKindsTheBrowserShows)
{
    // Pixels of a packed DIB as red, green, blue, alpha 255.
    const auto dibPixels = [](HGLOBAL dib) {
        CDibImage image;
        image.Attach(dib);
        return Pixels(image);
    };
    struct PngCase {
        const char* file;
        // Non-null also means that a thumbnail is expected. Pixels are compared just for the .pam
        // references; the interlaced file names itself and is checked for its reported values
        // alone.
        const char* reference; // null: no thumbnail
        // COLORREF(-1) stands for no single transparent colour. The palette file reports that and
        // still has transparency 1.
        COLORREF colour;
        int transparency;
    };
    const PngCase pngs[] = {
        { "png/rgb16_trns.png", "png/rgb16_trns.pam", RGB(0, 255, 0), 1 },
        { "png/palette_trns.png", "png/palette_trns.pam", COLORREF(-1), 1 },
        { "imagefiles/png_interlaced.png", "imagefiles/png_interlaced.png", COLORREF(-1), 0 },
        { "imagefiles/png_rgba.png", nullptr, COLORREF(-1), 0 },
        { "imagefiles/png_grey1.png", nullptr, COLORREF(-1), 0 },
    };
    for (const PngCase& c : pngs) {
        SCOPED_TRACE(c.file);
        // Start values that no case expects, so a result the reader forgets to set is noticed.
        COLORREF colour = 7;
        int interlace = -1, transparency = -1;
        HGLOBAL dib = ReadPngThumbnail(Data(c.file), &colour, &interlace, &transparency, nullptr);
        ASSERT_EQ(dib != nullptr, c.reference != nullptr);
        if (!dib)
            continue;
        EXPECT_EQ(colour, c.colour);
        EXPECT_EQ(transparency, c.transparency);
        if (std::string(c.reference).ends_with(".pam"))
            EXPECT_EQ(LargestDifference(dibPixels(dib), ReadNetpbm(Data(c.reference)), false), 0);
        else
            GlobalFree(dib);
    }

    // Clear palette pixels show the file's background colour, which is also the one reported.
    COLORREF colour = 0;
    HGLOBAL dib = ReadPngThumbnail(Data("png/palette_trns_bkgd.png"), &colour, nullptr, nullptr, nullptr);
    ASSERT_NE(dib, nullptr);
    EXPECT_EQ(colour, RGB(0, 0, 255));
    // The reference keeps its alpha, which tells the pixels that must show the background blue
    // from those that must keep their own colour.
    Rgba shown = dibPixels(dib), reference = ReadNetpbm(Data("imagefiles/png_palette_trns.pam"));
    for (std::size_t i = 0; i < shown.px.size(); i += 4) {
        const bool clear = reference.px[i + 3] == 0;
        // Three samples are compared as ints, so that a failure prints them as numbers.
        EXPECT_EQ(std::vector<int>(shown.px.begin() + std::ptrdiff_t(i), shown.px.begin() + std::ptrdiff_t(i) + 3),
            clear ? std::vector<int>({ 0, 0, 255 })
                  : std::vector<int>(reference.px.begin() + std::ptrdiff_t(i), reference.px.begin() + std::ptrdiff_t(i) + 3));
    }

    struct TiffCase {
        const char* name;
        int depth; // 0: no thumbnail
    };
    for (const TiffCase c : { TiffCase { "rgb", 24 }, TiffCase { "rgb_tiled_separate", 24 }, TiffCase { "palette", 8 },
             TiffCase { "mono", 8 }, TiffCase { "cmyk", 0 } }) {
        SCOPED_TRACE(c.name);
        HGLOBAL tiff = ReadTiffSimple(Data(std::string("tiff/") + c.name + ".tif"), nullptr);
        ASSERT_EQ(tiff != nullptr, c.depth != 0);
        if (!tiff)
            continue;
        EXPECT_EQ(int(DibBitCountOfHandle(tiff)), c.depth);
        // One step of slack covers the rounding of 16-bit palette entries to 8 bits.
        EXPECT_LE(LargestDifference(dibPixels(tiff), ReadNetpbm(Data(std::string("tiff/") + c.name + ".ppm")), false), 1);
    }
    // A pointer to 0 makes both thumbnail readers give up and return null, while a null pointer
    // lets them run. The same two files gave thumbnails above, so the null here comes from the
    // flag.
    const int stop = 0;
    EXPECT_EQ(ReadTiffSimple(Data("tiff/rgb.tif"), &stop), nullptr);
    EXPECT_EQ(ReadPngThumbnail(Data("png/rgb16_trns.png"), nullptr, nullptr, nullptr, &stop), nullptr);
    EXPECT_EQ(ReadTiffSimple(Data("tiff/missing.tif"), nullptr), nullptr);
}

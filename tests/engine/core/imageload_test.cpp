// Opening image files: the type from the name, the retry with the sniffed type, BMP files of
// every header kind that ImageMagick writes against netpbm's decode, what the document learns of
// the source, and files that must fail.
#include "engine/core/ImageLoad.h"

#include "engine/core/DibImage.h"
#include "engine/core/FileTypes.h"
#include "engine/core/JpegFile.h"
#include "fixtures.h"
#include "platform/msgbox.h"
#include "tests/crashers.h"
#include "tests/support/oversized_pictures.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

using namespace engine;

namespace {

// The fixture folder is compiled in through TESS_TEST_DATA, so a fixture is named by its path
// below that folder.
std::string Data(const std::string& name) { return std::string(TESS_TEST_DATA) + "/" + name; }

// The whole file as raw bytes. A file that cannot be opened gives an empty string and no error, so
// a wrong fixture name shows up only in the checks that follow.
std::string Bytes(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    // Stream buffer iterators take each byte as it stands; formatted reading would skip bytes that
    // look like white space.
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// No object lives at this address, so it must not be dereferenced. It only has to be non-null: the
// loader passes it to the document services, and the double installed in SetUp records what
// arrives.
CImageDoc* const kDocument = reinterpret_cast<CImageDoc*>(0x1000);

// Red, green, blue triples of a loaded 24-bit image, rows from the top.
std::vector<std::uint8_t> Rgb(const CDibImage& image)
{
    std::vector<std::uint8_t> out;
    for (int y = 0; y < image.height; ++y) {
        // The address is asked for again on every row, so row padding and the storage order of the
        // rows stay out of the result.
        const std::uint8_t* p = image.GetPixelAddress(0, y);
        for (int x = 0; x < image.width; ++x, p += 3)
            out.insert(out.end(), { p[2], p[1], p[0] });
    }
    return out;
}

// Each test runs with the file type tables built and a recording double in place of the document
// services, both of them global state. TearDown undoes the steps in reverse order, so nothing here
// outlives its test.
class ImageLoadTest : public enginetest::IsolatedTest {
protected:
    void SetUp() override
    {
        IsolatedTest::SetUp();
        BuildFileTypeTables();
        previous_ = SetDocumentServices(&doc);
    }
    void TearDown() override
    {
        // The double is a member of this fixture. If the earlier services were not put back, the
        // global pointer would refer to a destroyed object in the next test.
        SetDocumentServices(previous_);
        FreeFileTypeTables();
        IsolatedTest::TearDown();
    }
    // The fixture's bytes under a new name in the test's folder.
    std::string CopyAs(const std::string& fixture, const std::string& name, std::size_t skip = 0)
    {
        const std::string path = (dir / name).string();
        // The unnamed stream is closed at the end of this statement, so the bytes are on disk
        // before the path is handed to a reader. A skip beyond the end of the fixture makes substr
        // throw.
        std::ofstream(path, std::ios::binary) << Bytes(Data(fixture)).substr(skip);
        return path;
    }
    // An existing file of the same name is replaced, which lets a loop write one name again and
    // again.
    std::string Write(const std::string& name, const std::string& bytes)
    {
        const std::string path = (dir / name).string();
        std::ofstream(path, std::ios::binary) << bytes;
        return path;
    }

    enginetest::DocumentDouble doc;

private:
    DocumentServices* previous_ = nullptr;
};

// Every case goes through the same three steps: the lookup by name stores a type in the engine
// settings, sniffing reads the first bytes on its own, and LoadFile gets the type from the name. A
// case that loads although the name is wrong therefore proves that LoadFile made the second try
// itself.
TEST_F(ImageLoadTest, TheNameGivesTheReaderAndTheFirstBytesOneMoreTry)
{
    struct Case {
        const char* name;
        const char* fixture; // null: the bytes below
        std::string bytes;
        // The type the lookup leaves in the engine settings; 0 stands for an unknown or absent
        // extension.
        ImageFileType byName;
        ImageFileType sniffed; // 0: none
        int loaded;
    };
    // The table keeps c_str() pointers into this string, so it has to outlive the cases.
    const std::string jpeg = "imagefiles/jpeg_grey.jpg";
    const Case cases[] = {
        { "a.bmp", "imagefiles/bmp24.bmp", "", 201, 0, 1 },
        { "a.RLE", "imagefiles/bmp8rle.bmp", "", 201, 0, 1 },
        { "a.JPG", jpeg.c_str(), "", 203, 203, 1 },
        { "b.jpeg", jpeg.c_str(), "", 203, 203, 1 },
        { "c.gif", "gif/gradient16.gif", "", 202, 202, 1 },
        { "jpeg.gif", jpeg.c_str(), "", 202, 203, 1 }, // fails as GIF, loads as the sniffed JPEG
        { "gif.png", "gif/gradient16.gif", "", 209, 202, 1 },
        { "a.png", "png/palette_trns.png", "", 209, 0, 1 },
        { "a.tif", "tiff/rgb.tif", "", 208, 0, 1 },
        { "a.pcx", "pcx/rgb24.pcx", "", 205, 0, 1 },
        { "cut.pcx", "pcx/corners8-cut.pcx", "", 205, 0, 0 }, // every row, no colours
        { "a.tga", "tga/palette8.tga", "", 207, 0, 1 },
        { "jpeg.pic", jpeg.c_str(), "", 206, 203, 0 }, // PICT has no reader and no retry
        { "jpeg.vka", jpeg.c_str(), "", 200, 203, 0 },
        { "jpeg.xyz", jpeg.c_str(), "", 0, 203, 0 },
        { "noextension", jpeg.c_str(), "", 0, 203, 0 },
        { "bmp.jpg", "imagefiles/bmp24.bmp", "", 203, 0, 0 },
        { "junk.bmp", nullptr, std::string(300, 'x'), 201, 0, 0 },
        { "junk.gif", nullptr, "GIF89a" + std::string(40, '\0'), 202, 202, 0 }, // one retry, then no more
        { "a.psd", "psd/layered.psd", "", 210, 0, 1 },
        { "junk.psd", nullptr, "8BPS", 210, 0, 0 },
        { "junk.nef", nullptr, std::string(300, 'x'), 212, 0, 0 },
        { "junk.pcd", nullptr, std::string(5000, '\0'), 204, 0, 0 },
        { "empty.png", nullptr, "", 209, 0, 0 },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string path = c.fixture ? CopyAs(c.fixture, c.name) : Write(c.name, c.bytes);
        // The lookup reports 1 even for "jpeg.xyz" and "noextension"; that no type was found shows
        // only in the 0 it stores.
        EXPECT_EQ(LookupFileTypeByExtension(path), 1);
        EXPECT_EQ(GetEngineSettings().imageFileType, c.byName);
        // Starting from 0 lets the same comparison cover a failed sniff, which must leave the
        // variable alone.
        ImageFileType sniffed = 0;
        EXPECT_EQ(SniffImageFileType(path, &sniffed), c.sniffed != 0);
        EXPECT_EQ(sniffed, c.sniffed);

        CDibImage image;
        image.document = kDocument;
        // The type by name is passed, not the sniffed one. For "jpeg.gif" that is 202, which fails
        // on JPEG data, and the result 1 comes from the retry with 203.
        ASSERT_EQ(image.LoadFile(path, GetEngineSettings().imageFileType, 0), c.loaded);
        if (c.loaded) {
            // Palette and grey sources are widened as well: the document's readers all hand over
            // 24 bits here.
            EXPECT_EQ(image.bitsPerPixel, 24);
            EXPECT_GT(image.width, 0);
        } else {
            // A reader that gives up halfway must not leave a partial picture in the image.
            EXPECT_FALSE(image.HasDib());
        }
    }
    // An arbitrary non-zero value, so that a write of 0 for the missing file would be noticed.
    ImageFileType untouched = 7;
    EXPECT_FALSE(SniffImageFileType((dir / "missing.gif").string(), &untouched));
    EXPECT_EQ(untouched, 7);
}

TEST_F(ImageLoadTest, BitmapsOfEveryHeaderKindLoadPixelEqual)
{
    struct Case {
        const char* file;
        const char* reference;
        // Files of 16 and 32 bits count as 24 here, while palette files keep their 1, 4 or 8.
        int sourceDepth; // after the conversion to a plain depth
        // The values of the BMP header: 0 is uncompressed, 1 is RLE8, 2 is RLE4 and 3 means that
        // colour masks are given.
        int compression; // the file's, kept by the document
        // Largest difference allowed per sample, exact by default. The five-bit sample 3, for
        // instance, becomes 25 when 3 x 255 / 31 is rounded, but 24 when its bits are repeated.
        int tolerance = 0;
    };
    const Case cases[] = {
        { "bmp/bmp2_core.bmp", "imagefiles/bmp24.ppm", 24, 0 }, // ImageMagick BMP2: 12-byte header
        { "bmp/bmp2_palette.bmp", "imagefiles/bmp8.ppm", 8, 0 }, // with a three-byte colour table
        { "imagefiles/bmp24.bmp", "imagefiles/bmp24.ppm", 24, 0 }, // BMP3: 40 bytes
        { "bmp/v5_rgb.bmp", "imagefiles/bmp24.ppm", 24, 0 }, // BMP: 124 bytes
        { "bmp/v5_palette.bmp", "bmp/v5_palette.ppm", 8, 0 },
        { "bmp/v5_alpha.bmp", "bmp/v5_alpha.ppm", 24, 3 },
        { "imagefiles/bmp8rle.bmp", "imagefiles/bmp8rle.ppm", 8, 1 }, // -compress RLE
        { "imagefiles/bmp4rle.bmp", "imagefiles/bmp4rle.ppm", 4, 2 },
        { "imagefiles/bmp1.bmp", "imagefiles/bmp1.ppm", 1, 0 },
        { "imagefiles/bmp16.bmp", "imagefiles/bmp16.ppm", 24, 3, 1 },
        { "imagefiles/bmp32.bmp", "imagefiles/bmp32.ppm", 24, 0 },
        { "imagefiles/bmp8os2.bmp", "imagefiles/bmp8.ppm", 8, 0 },
        { "bmp/v2_masks52.bmp", "bmp/v2_masks52.ppm", 24, 3, 1 },
        { "bmp/rle8_short_size.bmp", "bmp/rle8_short_size.ppm", 8, 1 },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.file);
        int w = 0, h = 0;
        std::vector<std::uint8_t> expected;
        ASSERT_TRUE(enginetest::ReadPpm(Data(c.reference), w, h, expected));
        // Clears what the previous file reported, so old values cannot satisfy the checks below.
        // Assigning in place keeps the address that the services pointer holds.
        doc = {};
        CDibImage image;
        image.document = kDocument;
        ASSERT_EQ(image.LoadFile(Data(c.file), 201, 0), 1);
        EXPECT_EQ(image.width, w);
        EXPECT_EQ(image.height, h);
        // Five and six-bit samples are widened with rounding, which may stand one off the
        // reference's widening.
        const std::vector<std::uint8_t> got = Rgb(image);
        // Must stop the test on a mismatch, since the loop indexes both buffers by the size of
        // one.
        ASSERT_EQ(got.size(), expected.size());
        for (std::size_t i = 0; i < got.size(); ++i)
            ASSERT_LE(std::abs(got[i] - expected[i]), c.tolerance) << "byte " << i;
        EXPECT_EQ(image.sourceDepth, c.sourceDepth);
        EXPECT_EQ(doc.sourceDepth, c.sourceDepth);
        EXPECT_EQ(doc.sourceCompression, c.compression);
    }

    SCOPED_TRACE("a bare packed DIB, and the resolution of a 300 dpi file");
    int w = 0, h = 0;
    std::vector<std::uint8_t> expected;
    ASSERT_TRUE(enginetest::ReadPpm(Data("imagefiles/bmp24.ppm"), w, h, expected));
    // This image has no document, so the load must also work with nobody to report to.
    CDibImage bare;
    // Skipping 14 bytes drops the BMP file header, and the file then begins with the info header.
    ASSERT_EQ(bare.LoadFile(CopyAs("imagefiles/bmp24.bmp", "bare.dib", 14), 201, 0), 1);
    EXPECT_EQ(Rgb(bare), expected);
    CDibImage dense;
    dense.document = kDocument;
    ASSERT_EQ(dense.LoadFile(Data("bmp/dpi300.bmp"), 201, 0), 1);
    EXPECT_EQ(Rgb(dense), expected);
    // The exact value lies just below 300, so truncating it instead of rounding would report 299.
    EXPECT_EQ(doc.x, 300); // 11811 pixels a metre are 299.9994 dpi
    EXPECT_EQ(doc.y, 300);
}

TEST_F(ImageLoadTest, CutAndLyingBitmapsFail)
{
    const std::string whole = Bytes(Data("imagefiles/bmp24.bmp"));
    // The cuts fall before the first byte, inside the 14-byte file header, inside the info header,
    // right after both headers (14 + 40 = 54) with no pixels left, and one byte short of the end.
    for (std::size_t length : { std::size_t(0), std::size_t(10), std::size_t(20), std::size_t(54), whole.size() - 1 }) {
        CDibImage image;
        EXPECT_EQ(image.LoadFile(Write("cut.bmp", whole.substr(0, length)), 201, 0), 0) << length;
        EXPECT_FALSE(image.HasDib());
    }
    std::string tall = whole;
    // Byte 22 is the low byte of the little-endian height, 8 bytes into the info header that
    // starts at 14.
    tall[22] = '\x7f'; // height 127 over 7 rows of data
    CDibImage image;
    EXPECT_EQ(image.LoadFile(Write("tall.bmp", tall), 201, 0), 0);
    const std::string rle = Bytes(Data("imagefiles/bmp8rle.bmp"));
    // The same image object is used again after a failed load, which must leave it fit for
    // another.
    EXPECT_EQ(image.LoadFile(Write("cut_rle.bmp", rle.substr(0, rle.size() - 40)), 201, 0), 0);
    CDibImage colours;
    // Unlike the other files in this test, this one has to load.
    EXPECT_EQ(colours.LoadFile(Data("bmp/rle4_colours_beyond_depth.bmp"), 201, 0), 1);
    EXPECT_EQ(colours.width, 13);
    for (const std::string& file : testsupport::CrasherFiles("bmp")) {
        CDibImage crasher;
        EXPECT_EQ(crasher.LoadFile(file, 201, 0), 0) << file;
    }
}

TEST_F(ImageLoadTest, TgaAndPcxPastThePixelLimitFailBeforeAllocating)
{
    using namespace testsupport;
    // The cast comes before the multiplication, so the product is formed in 64 bits.
    const std::uint64_t pixels = std::uint64_t(kJustTooWide) * kJustTooTall;
    struct Case {
        const char* name;
        // The square files claim 60000 x 60000, or 3.6 billion pixels, with very little data
        // behind them. For the PCX, (4096 - 128) / 2 = 1984 two-byte runs of 63 cover only 124992
        // bytes.
        std::string bytes;
        ImageFileType type;
    } cases[] = {
        { "square.tga", IndexedRunLengthTga(60000, 60000, (4096 - 21) / 2 * 128), 207 },
        { "past.tga", IndexedRunLengthTga(kJustTooWide, kJustTooTall, pixels), 207 },
        { "square.pcx", MonoRunLengthPcx(60000, 60000, (4096 - 128) / 2 * 63), 205 },
        { "past.pcx", MonoRunLengthPcx(kJustTooWide, kJustTooTall, MonoPcxDataBytes(kJustTooWide, kJustTooTall)), 205 },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string path = Write(c.name, c.bytes);
        CDibImage image;
        image.document = kDocument;
        // Neither success nor failure, so a load that never ran cannot pass for a refusal.
        int loaded = -1;
        const auto largest = LargestAllocation([&] { loaded = image.LoadFile(path, c.type, 0); });
        EXPECT_EQ(loaded, 0);
        EXPECT_FALSE(image.HasDib());
        // Failing is not enough: the refusal has to come before memory for the claimed size is
        // requested. With no allocation measured, 0 is compared.
        EXPECT_LT(largest.value_or(0), kRefusalAllocationLimit);
    }
}

TEST_F(ImageLoadTest, GifTransparencyAndTheAnimationQuestion)
{
    CDibImage image;
    image.document = kDocument;
    ASSERT_EQ(image.LoadFile(Data("gif/transparent_abc.gif"), 202, 0), 1);
    ASSERT_NE(image.alpha, nullptr);
    EXPECT_EQ(doc.transparency, 1);
    int clear = 0;
    for (int y = 0; y < image.height; ++y)
        for (int x = 0; x < image.width; ++x) {
            COLORREF colour = 0;
            image.GetPixelRGB(x, y, &colour);
            // The colour key the loader reported to the document must agree with the alpha buffer
            // at every pixel: 0 on the key colour and 255 elsewhere.
            const bool transparent = colour == doc.transparentColor;
            EXPECT_EQ(image.GetAlpha(x, y), transparent ? 0 : 255) << x << ", " << y;
            clear += transparent;
        }
    // Without this, a picture with no clear pixel at all would pass the loop above.
    EXPECT_GT(clear, 0);

    const char* convert = enginetest::ConvertTool();
    // Only the animation half needs the tool; the transparency checks have already run by now.
    if (!convert)
        GTEST_SKIP() << "ImageMagick's convert is not installed";
    const std::string animated = (dir / "animated.gif").string();
    enginetest::RunTool(std::string(convert) + " -size 4x4 xc:red xc:blue -loop 0 '" + animated + "'");
    // ImageMagick puts a frame's control block before the loop block; the loop block comes first
    // in the files the question is for.
    std::string gif = Bytes(animated);
    // A GIF has 13 bytes of signature and screen descriptor. Byte 10 tells in its top bit whether
    // a global colour table follows and in its low three bits how large it is: 0x81 means 3 x 4 =
    // 12 bytes, so the first block starts at 25.
    const std::size_t table = 13 + (gif[10] & 0x80 ? 3 * (2u << (gif[10] & 7)) : 0);
    // These two checks pin down the layout that the splice relies on: an 8-byte control block
    // directly followed by the 19-byte loop block.
    ASSERT_EQ(gif.substr(table, 2), "\x21\xF9");
    ASSERT_EQ(gif.substr(table + 8, 3), "\x21\xFF\x0B");
    // Header and table, then the loop block, the control block, and the rest from 8 + 19 = 27
    // bytes after the table. The blocks only trade places, so no byte is lost.
    gif = gif.substr(0, table) + gif.substr(table + 8, 19) + gif.substr(table, 8) + gif.substr(table + 27);
    Write("animated.gif", gif);
    std::vector<std::string> asked;
    // Declining gives 2 with no picture, which callers can tell from the 0 of a failed load.
    for (int answer : { platform::IDNO, platform::IDYES }) {
        auto previous = platform::SetMessageBoxHandler([&](const std::string& text, const std::string&, unsigned) {
            asked.push_back(text);
            return answer;
        });
        CDibImage frame;
        EXPECT_EQ(frame.LoadFile(animated, 202, 0), answer == platform::IDYES ? 1 : 2);
        EXPECT_EQ(frame.HasDib(), answer == platform::IDYES);
        // The handler refers to the local answer and list, so it must be removed before they go
        // out of scope.
        platform::SetMessageBoxHandler(previous);
    }
    // Exactly one question for each of the two loads.
    ASSERT_EQ(asked.size(), 2u);
    EXPECT_EQ(asked[0], "This is an animated gif file. Image Quillory will open the first frame. Saving over to the "
                        "same file will result in a loss of information. Do you still want to continue?");
}

TEST_F(ImageLoadTest, PhotoCdAsksForItsSizeFirst)
{
    const char* convert = enginetest::ConvertTool();
    if (!convert)
        GTEST_SKIP() << "ImageMagick's convert is not installed";
    const std::string pack = (dir / "picture.pcd").string();
    enginetest::RunTool(std::string(convert) + " -size 768x512 gradient:white-teal '" + pack + "'");
    struct Case {
        // A negative answer abandons the load, leaving width 0; the other answers choose the size
        // that is decoded.
        int answer, loaded, width;
    };
    for (const Case c : { Case { -1, 0, 0 }, Case { 1, 1, 192 }, Case { 9, 1, 768 } }) {
        // Static, so the lambda can read it without a capture. It is assigned separately because a
        // static initialiser would run only on the first pass.
        static int answer;
        answer = c.answer;
        SetPhotoCdSizeQuestion([] { return answer; });
        CDibImage image;
        EXPECT_EQ(image.LoadFile(pack, 204, 0), c.loaded) << c.answer;
        EXPECT_EQ(image.width, c.width) << c.answer;
    }
    // Removes the question for later tests as well; with none set, the answer is 3.
    SetPhotoCdSizeQuestion(nullptr);
    EXPECT_EQ(AskPhotoCdSize(), 3);
}

} // namespace

// Four-channel JPEGs are taken as Adobe CMYK, the kind cameras and editors write today: their
// colours come out as ImageMagick's conversion gives them, not premultiplied by a fourth channel.
TEST(EngineJpeg, FourChannelFilesReadAsCmyk)
{
    // The caller owns the returned memory block and releases it at the end of the test.
    HGLOBAL dib = ReadJpegFromFile(Data("imagefiles/jpeg_cmyk.jpg"), nullptr);
    ASSERT_NE(dib, nullptr);
    int width = 0, height = 0;
    std::vector<std::uint8_t> reference;
    ASSERT_TRUE(enginetest::ReadPpm(Data("imagefiles/jpeg_cmyk.ppm"), width, height, reference));
    {
        // The inner block ends the lock before the memory is freed.
        platform::GlobalLockGuard lock(dib);
        ASSERT_EQ(DibBitCount(lock.data()), 24u);
        // Matching sizes keep the index into the reference inside its buffer.
        ASSERT_EQ(DibWidth(lock.data()), width);
        ASSERT_EQ(DibHeight(lock.data()), height);
        int worst = 0;
        for (int y = 0; y < height; ++y)
            for (int x = 0; x < width; ++x) {
                const COLORREF c = static_cast<COLORREF>(GetDibPixel(lock.data(), x, y));
                const std::uint8_t* r = &reference[(static_cast<std::size_t>(y) * width + x) * 3];
                // Keeps the largest difference of any single channel, so the picture is judged
                // once by its worst sample.
                worst = std::max({ worst, std::abs(platform::GetRValue(c) - r[0]),
                    std::abs(platform::GetGValue(c) - r[1]), std::abs(platform::GetBValue(c) - r[2]) });
            }
        EXPECT_LE(worst, 3); // ImageMagick rounds its conversion differently
    }
    GlobalFree(dib);
}

// TIFF: files made by ImageMagick, netpbm and libtiff's tools against ImageMagick's decode,
// written files checked by libtiff's tools and ImageMagick, and hostile files.
#include "app/imagefiles/TiffFile.h"

#include "app/document/CImageDoc.h"
#include "app/image/CDibImage.h"
#include "app/image/NamedDataBlock.h"
#include "app/imagefiles/SaveDispatcher.h"
#include "image_file_test_support.h"
#include "tests/crashers.h"
#include "tests/platform/picture_memory.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

using namespace app;
using namespace platform;
using namespace testsupport;

namespace {

std::string ToolOutput(const std::string& command)
{
    std::string out;
    std::unique_ptr<std::FILE, int (*)(std::FILE*)> pipe(popen(command.c_str(), "r"), pclose);
    char buffer[4096];
    while (pipe && std::fgets(buffer, sizeof buffer, pipe.get()))
        out += buffer;
    return out;
}

TEST(TiffFile, ToolFilesMatchImageMagicksDecode)
{
    struct Case {
        const char* name;
        int depth;
        int slack; // ImageMagick rounds 16-bit samples and map entries, and mixes CMYK and alpha in its own way
    } cases[] = { { "rgb", 24, 0 }, { "rgb_lzw", 24, 0 }, { "rgb_zip", 24, 0 }, { "rgb_separate", 24, 0 },
        { "rgb_tiled", 24, 0 }, { "rgb_tiled_separate", 24, 0 }, { "palette", 8, 1 }, { "mono", 8, 0 },
        { "grey16", 8, 1 }, { "cmyk", 24, 1 }, { "rgba", 24, 2 }, { "rgb_rows", 24, 0 }, { "grey_rows", 8, 0 },
        { "cmyk16", 24, 2 } };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        CImageDoc document;
        std::unique_ptr<CDibImage> image(ReadTiffFile(DataFile(std::string("tiff/") + c.name + ".tif"), &document));
        ASSERT_NE(image, nullptr);
        EXPECT_EQ(image->GetDepth(), c.depth);
        const Pnm reference = ReadPnm(DataFile(std::string("tiff/") + c.name + ".ppm"));
        int width = 0, height = 0;
        EXPECT_LE(MaxDifference(DibToRgb(image->GetHandle(), &width, &height), PnmRgb(reference)), c.slack);
    }
    // Without a document the pixels alone are read; through the picture object the file loads.
    std::unique_ptr<CDibImage> loose(ReadTiffFile(DataFile("tiff/rgb.tif"), nullptr));
    ASSERT_NE(loose, nullptr);
    EXPECT_EQ(MaxDifference(DibToRgb(loose->GetHandle()), PnmRgb(ReadPnm(DataFile("tiff/rgb.ppm")))), 0);
    CImageDoc loaded;
    ASSERT_EQ(loaded.GetImage()->LoadFile(DataFile("tiff/rgb_lzw.tif"), 208, 0), 1);
    EXPECT_EQ(loaded.m_tiffCompression, 5);
    EXPECT_EQ(MaxDifference(DibToRgb(loaded.GetImage()->GetHandle()), PnmRgb(ReadPnm(DataFile("tiff/rgb_lzw.ppm")))), 0);
    // Associated alpha comes out as the picture's alpha, the colour taken back out of it.
    CImageDoc withAlpha;
    std::unique_ptr<CDibImage> rgba(ReadTiffFile(DataFile("tiff/rgba.tif"), &withAlpha));
    ASSERT_NE(rgba, nullptr);
    ASSERT_TRUE(rgba->HasAlpha());
    EXPECT_EQ(rgba->GetAlpha(0, 0), 0);
    EXPECT_GT(rgba->GetAlpha(12, 0), 200);
}

// Samples of 2 and 4 bits, colour and alpha alike, come out at the full range ImageMagick reads
// them at: a 4-bit RGB picture is not nearly black, its alpha not nearly clear, and grey under
// alpha is not pushed to white.
TEST(TiffFile, NarrowSamplesMatchImageMagicksDecode)
{
    struct Case {
        const char* name;
        bool alpha;
        int slack; // ImageMagick takes the colour back out of its alpha with its own rounding
    } cases[] = { { "rgb4", false, 0 }, { "rgb2", false, 0 }, { "rgba4", true, 1 }, { "rgba2", true, 1 },
        { "greya4", true, 1 }, { "greya2", true, 1 } };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        CImageDoc document;
        std::unique_ptr<CDibImage> image(ReadTiffFile(DataFile(std::string("tiff/") + c.name + ".tif"), &document));
        ASSERT_NE(image, nullptr);
        ASSERT_EQ(image->HasAlpha(), c.alpha);
        const Pnm colour = ReadPnm(DataFile(std::string("tiff/") + c.name + ".ppm"));
        int width = 0, height = 0;
        std::vector<std::uint8_t> rgb = DibToRgb(image->GetHandle(), &width, &height);
        std::vector<std::uint8_t> expected = PnmRgb(colour);
        if (c.alpha) {
            const Pnm alpha = ReadPnm(DataFile(std::string("tiff/") + c.name + "_alpha.pgm"));
            std::vector<std::uint8_t> got, wanted;
            for (int y = 0; y < height; ++y)
                for (int x = 0; x < width; ++x) {
                    got.push_back(image->GetAlpha(x, y));
                    wanted.push_back(PnmSample8(alpha, std::size_t(y) * width + x));
                }
            EXPECT_EQ(MaxDifference(got, wanted), 0);
        }
        EXPECT_LE(MaxDifference(rgb, expected), c.slack);
    }
}

TEST(TiffFile, WrittenFilesCarryPredictorAndReadBack)
{
    ASSERT_TRUE(HaveTool("tiffdump"));
    ScratchFolder scratch;
    Handle rgb(MakeDib(24, 37, 5, {}, [](int x, int y) -> std::uint32_t { return RGB(x * 6, y * 50, 255 - x * 3); }));
    struct Case {
        std::uint16_t compression;
        bool predictor;
    } cases[] = { { 5, true }, { 32946, true }, { 8, true }, { 1, false } };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.compression);
        CImageDoc document;
        document.m_tiffCompression = c.compression;
        document.m_resolutionX = 300;
        document.m_resolutionY = 150;
        document.AddMetadataBlock(std::make_unique<NamedDataBlock>(NamedDataBlock { "comment", 1, NamedDataBlock::kPlain,
            { 'h', 'i', 0 }, {} }));
        SaveImageParams params;
        params.fileName = scratch.File("out.tif");
        // The writer takes red first, as the save pipeline hands it over.
        Handle swapped(MakeDib(24, 37, 5, {}, [](int x, int y) -> std::uint32_t { return RGB(255 - x * 3, y * 50, x * 6); }));
        ASSERT_EQ(CTif::Write(params, swapped.h, nullptr, &document), 1);
        const std::string info = ToolOutput("tiffinfo " + Quoted(params.fileName) + " 2>/dev/null");
        EXPECT_EQ(info.find("Predictor: horizontal differencing") != std::string::npos, c.predictor) << info;
        EXPECT_EQ(ToolOutput("tiffdump " + Quoted(params.fileName)).find("Predictor (317) SHORT (3) 1<2>") != std::string::npos,
            c.predictor);
        EXPECT_NE(info.find("hi"), std::string::npos);
        RgbImage decoded;
        ASSERT_TRUE(DecodeWithTool("convert " + Quoted(params.fileName) + " -depth 8 ppm:-", decoded));
        EXPECT_TRUE(SamePixels(rgb.h, decoded));
        CImageDoc back;
        std::unique_ptr<CDibImage> read(ReadTiffFile(params.fileName, &back));
        ASSERT_NE(read, nullptr);
        EXPECT_EQ(DibToRgb(read->GetHandle()), DibToRgb(rgb.h));
        EXPECT_EQ(back.m_tiffCompression, c.compression);
        EXPECT_EQ(back.m_resolutionX, 300);
        EXPECT_EQ(back.m_resolutionY, 150);
    }

    // A palette picture keeps its colours; RGB with alpha is written with associated alpha.
    std::vector<COLORREF> table;
    for (int i = 0; i < 256; ++i)
        table.push_back(RGB(i, 255 - i, (i * 7) & 0xFF));
    Handle indexed(MakeDib(8, 9, 4, table, [](int x, int y) -> std::uint32_t { return std::uint32_t(x * 20 + y); }));
    SaveImageParams params;
    params.fileName = scratch.File("palette.tif");
    ASSERT_EQ(CTif::Write(params, indexed.h, nullptr, nullptr), 1);
    RgbImage decoded;
    ASSERT_TRUE(DecodeWithTool("convert " + Quoted(params.fileName) + " -depth 8 ppm:-", decoded));
    EXPECT_TRUE(SamePixels(indexed.h, decoded));

    Handle colour(MakeDib(24, 2, 1, {}, [](int, int) -> std::uint32_t { return RGB(0, 0, 200); })); // red 200 first
    const std::uint8_t alpha[2] = { 255, 100 };
    params.fileName = scratch.File("alpha.tif");
    ASSERT_EQ(CTif::Write(params, colour.h, alpha, nullptr), 1);
    EXPECT_NE(ToolOutput("tiffinfo " + Quoted(params.fileName)).find("assoc-alpha"), std::string::npos);
    CImageDoc back;
    std::unique_ptr<CDibImage> read(ReadTiffFile(params.fileName, &back));
    ASSERT_NE(read, nullptr);
    EXPECT_EQ(read->GetAlpha(1, 0), 100);
    EXPECT_NEAR(GetRValue(DibColourAt(read->GetHandle(), 1, 0)), 200, 2);
}

// A compression libtiff cannot write for the picture (fax codes, which take bilevel samples
// only; old-style JPEG, which it reads only; JPEG of a palette or in strips of fewer than 8 rows)
// gives way to LZW, so that a photo read from such a file can be saved again. JPEG in strips of
// whole block rows is kept.
TEST(TiffFile, CompressionsThatCannotBeWrittenGiveWayToLzw)
{
    ScratchFolder scratch;
    // Red and blue alike: the writer takes red first, and the picture reads back the same either way.
    auto gradient = [](int x, int y) -> std::uint32_t { return RGB((x + y) % 256, (y * 20) % 256, (x + y) % 256); };
    // 500 pixels wide: 1500-byte rows, 5 to a strip. 341 wide: 1023-byte rows, 8 to a strip.
    Handle wide(MakeDib(24, 500, 12, {}, gradient)), blocks(MakeDib(24, 341, 12, {}, gradient));
    std::vector<COLORREF> table;
    for (int i = 0; i < 256; ++i)
        table.push_back(RGB(i, i, i));
    Handle indexed(MakeDib(8, 40, 12, table, [](int x, int y) -> std::uint32_t { return std::uint32_t(x + y); }));
    struct Case {
        const char* what;
        platform::HGLOBAL dib;
        std::uint16_t asked, written;
    } cases[] = { { "jpeg, 5-row strips", wide.h, 7, 5 }, { "jpeg, 8-row strips", blocks.h, 7, 7 },
        { "jpeg palette", indexed.h, 7, 5 }, { "old jpeg", wide.h, 6, 5 }, { "group 3", wide.h, 3, 5 },
        { "group 4", indexed.h, 4, 5 }, { "modified huffman", wide.h, 2, 5 }, { "packbits", wide.h, 32773, 32773 },
        { "unknown", wide.h, 12345, 5 } };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        CImageDoc document;
        document.m_tiffCompression = c.asked;
        SaveImageParams params;
        params.fileName = scratch.File(std::string(c.what) + ".tif");
        ASSERT_EQ(CTif::Write(params, c.dib, nullptr, &document), 1);
        CImageDoc back;
        std::unique_ptr<CDibImage> read(ReadTiffFile(params.fileName, &back));
        ASSERT_NE(read, nullptr);
        EXPECT_EQ(back.m_tiffCompression, c.written);
        RgbImage decoded;
        ASSERT_TRUE(DecodeWithTool("convert " + Quoted(params.fileName) + " -depth 8 ppm:-", decoded));
        EXPECT_EQ(decoded.width, DibHandleWidth(c.dib));
        if (c.written != 7) { // JPEG is lossy; the rest come back as written
            EXPECT_EQ(DibToRgb(read->GetHandle()), DibToRgb(c.dib));
        }
    }
}

// Pictures are read into memory that is not cleared first and may hold an earlier picture: what
// is read must not depend on it, padding included, whether strips are decoded into the picture's
// rows or go through a buffer.
TEST(TiffFile, PictureSizedFilesReadTheSameIntoReusedMemory)
{
    ASSERT_TRUE(HaveTool("convert"));
    ScratchFolder scratch;
    struct Case {
        const char* name;
        int width, height; // 0: made by ImageMagick below
    } cases[] = { { "one_row_strips", 3001, 120 }, { "multi_row_strips", 1001, 400 }, { "grey", 0, 0 } };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string path = scratch.File(std::string(c.name) + ".tif");
        if (c.width) {
            CDibImage source;
            ASSERT_EQ(source.Create(c.width, c.height, 24), 1);
            std::uint32_t state = 7;
            std::uint8_t* bits = source.LockBits();
            for (std::size_t i = 0, n = std::size_t(source.GetBytesPerLine()) * c.height; i < n; ++i) {
                state = state * 1664525u + 1013904223u;
                bits[i] = std::uint8_t(state >> 24);
            }
            source.UnlockBits();
            CImageDoc document;
            document.m_tiffCompression = 5;
            SaveImageParams params;
            params.fileName = path;
            ASSERT_EQ(CTif::Write(params, source.GetHandle(), nullptr, &document), 1);
        } else {
            ASSERT_EQ(std::system(("convert -size 1001x1100 gradient:white-black -depth 8 -type Grayscale -compress lzw "
                                      "-define tiff:rows-per-strip=1 "
                                      + Quoted(path))
                                      .c_str()),
                0);
        }

        platform::ReleaseKeptPictureMemory();
        CImageDoc freshDocument;
        std::unique_ptr<CDibImage> fresh(ReadTiffFile(path, &freshDocument));
        ASSERT_NE(fresh, nullptr);
        const std::vector<std::uint8_t> expected = testsupport::BlockBytes(fresh->GetHandle());
        ASSERT_GE(expected.size(), platform::kPictureBlockMinBytes);
        const std::size_t tableBytes = fresh->GetDepth() == 8 ? 1024 : 0;
        fresh.reset();

        testsupport::LeaveDirtyPictureMemory(expected.size());
        CImageDoc reusedDocument;
        std::unique_ptr<CDibImage> reused(ReadTiffFile(path, &reusedDocument));
        ASSERT_NE(reused, nullptr);
        EXPECT_TRUE(testsupport::BlockBytes(reused->GetHandle()) == expected);
        EXPECT_TRUE(testsupport::RowPaddingIsZero(reused->GetHandle(), tableBytes));
    }
    platform::ReleaseKeptPictureMemory();
}

// A picture stands as its Orientation tag says, whichever road decodes it: the direct one (RGB,
// with and without alpha) and libtiff's RGBA one (CMYK) alike, the turned sides with their
// densities exchanged.
TEST(TiffFile, OrientationTurnsThePictureOnEveryRoad)
{
    ScratchFolder scratch;
    struct Case {
        const char* name;
        int orientation;
    };
    for (Case c : { Case { "rgb", 3 }, Case { "rgb", 6 }, Case { "rgba", 8 }, Case { "cmyk", 3 }, Case { "cmyk", 5 } }) {
        SCOPED_TRACE(std::string(c.name) + " " + std::to_string(c.orientation));
        const std::string source = DataFile(std::string("tiff/") + c.name + ".tif");
        const std::string turned = scratch.File("turned.tif");
        ASSERT_EQ(std::system(("tiffcp " + Quoted(source) + " " + Quoted(turned) + " && tiffset -s 274 "
                                  + std::to_string(c.orientation) + " " + Quoted(turned) + " && tiffset -s 282 300 "
                                  + Quoted(turned) + " && tiffset -s 283 150 " + Quoted(turned))
                                  .c_str()),
            0);
        CImageDoc plainDocument, turnedDocument;
        std::unique_ptr<CDibImage> stored(ReadTiffFile(source, &plainDocument));
        std::unique_ptr<CDibImage> upright(ReadTiffFile(turned, &turnedDocument));
        ASSERT_NE(stored, nullptr);
        ASSERT_NE(upright, nullptr);
        const int w = stored->GetSize().cx, h = stored->GetSize().cy;
        const bool sideways = c.orientation >= 5;
        ASSERT_EQ(upright->GetSize().cx, sideways ? h : w);
        ASSERT_EQ(upright->GetSize().cy, sideways ? w : h);
        ASSERT_EQ(upright->HasAlpha(), stored->HasAlpha());
        EXPECT_EQ(turnedDocument.m_resolutionX, sideways ? 150 : 300);
        EXPECT_EQ(turnedDocument.m_resolutionY, sideways ? 300 : 150);
        int wrong = 0;
        for (int y = 0; y < upright->GetSize().cy; ++y)
            for (int x = 0; x < upright->GetSize().cx; ++x) {
                // Where the shown pixel (x, y) lies in the stored rows.
                int sx = x, sy = y;
                switch (c.orientation) {
                case 3: sx = w - 1 - x, sy = h - 1 - y; break;
                case 5: sx = y, sy = x; break;
                case 6: sx = y, sy = h - 1 - x; break;
                case 8: sx = w - 1 - y, sy = x; break;
                }
                wrong += std::memcmp(upright->GetPixelAddress(x, y), stored->GetPixelAddress(sx, sy), 3) != 0
                    || (stored->HasAlpha() && upright->GetAlpha(x, y) != stored->GetAlpha(sx, sy));
            }
        EXPECT_EQ(wrong, 0);
    }
}

TEST(TiffFile, DescriptionIsCutAndBadFilesFail)
{
    ScratchFolder scratch;
    const std::string path = scratch.File("long.tif");
    const std::string description(300, 'd');
    ASSERT_EQ(std::system(("tiffcp " + Quoted(DataFile("tiff/rgb.tif")) + " " + Quoted(path) + " && tiffset -s 270 "
                              + Quoted(description) + " " + Quoted(path))
                              .c_str()),
        0);
    CImageDoc document;
    std::unique_ptr<CDibImage> image(ReadTiffFile(path, &document));
    ASSERT_NE(image, nullptr);
    NamedDataBlock* comment = document.FindMetadataBlock("comment");
    ASSERT_NE(comment, nullptr);
    EXPECT_EQ(comment->data.size(), 241u);

    for (const char* name :
        { "tiff/rgb_lzw.tif", "tiff/rgb_rows.tif", "tiff/rgb_tiled_separate.tif", "tiff/palette.tif", "tiff/rgba.tif" }) {
        SCOPED_TRACE(name);
        const std::string bytes = ReadBytes(DataFile(name));
        const std::string cut = scratch.File("cut.tif");
        for (std::size_t n = 0; n < bytes.size(); n += 7) {
            WriteBytes(cut, bytes.substr(0, n));
            CImageDoc d;
            std::unique_ptr<CDibImage> read(ReadTiffFile(cut, &d));
            if (n < 8) {
                EXPECT_EQ(read, nullptr);
            }
        }
        for (std::size_t i = 0; i < bytes.size(); i += 3) {
            std::string flipped = bytes;
            flipped[i] = static_cast<char>(flipped[i] ^ 0x5A);
            WriteBytes(cut, flipped);
            CImageDoc d;
            std::unique_ptr<CDibImage> read(ReadTiffFile(cut, &d));
        }
    }
}

// Flat pictures, which compress about as far as each coding goes (deflate and PackBits to within
// 1% and 7% of their limits), made by netpbm and written by tiffcp in one strip: their strips
// hold them.
TEST(TiffFile, FlatPicturesInOneStripLoadWhateverTheirCompression)
{
    ASSERT_TRUE(HaveTool("tiffcp"));
    ScratchFolder scratch;
    const std::string rgb = scratch.File("flat_rgb.tif"), grey = scratch.File("flat_grey.tif"),
                      blank = scratch.File("blank.tif");
    ASSERT_EQ(std::system(("ppmmake '#336699' 1200 800 | pnmtotiff -truecolor > " + Quoted(rgb)).c_str()), 0);
    ASSERT_EQ(std::system(("pgmmake 0.4 1200 800 | pnmtotiff > " + Quoted(grey)).c_str()), 0);
    // An A4 page at 300 dots an inch.
    ASSERT_EQ(std::system(("pbmmake -white 2480 3508 | pnmtotiff > " + Quoted(blank)).c_str()), 0);
    struct Case {
        const std::string& source;
        const char* compression;
        COLORREF colour;
        int slack;
    } cases[] = { { rgb, "lzw", RGB(0x33, 0x66, 0x99), 0 }, { rgb, "lzw:2", RGB(0x33, 0x66, 0x99), 0 },
        { rgb, "zip", RGB(0x33, 0x66, 0x99), 0 }, { rgb, "jpeg", RGB(0x33, 0x66, 0x99), 3 },
        { grey, "packbits", RGB(102, 102, 102), 0 }, { grey, "zip", RGB(102, 102, 102), 0 },
        { blank, "g3", RGB(255, 255, 255), 0 }, { blank, "g3:2d", RGB(255, 255, 255), 0 },
        { blank, "g4", RGB(255, 255, 255), 0 }, { blank, "zip", RGB(255, 255, 255), 0 } };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.source + " " + c.compression);
        const std::string file = scratch.File("strip.tif");
        ASSERT_EQ(std::system(
                      ("tiffcp -c " + std::string(c.compression) + " -r 4096 " + Quoted(c.source) + " " + Quoted(file))
                          .c_str()),
            0);
        CImageDoc document;
        std::unique_ptr<CDibImage> image(ReadTiffFile(file, &document));
        ASSERT_NE(image, nullptr);
        const COLORREF middle = DibColourAt(image->GetHandle(), image->GetSize().cx / 2, image->GetSize().cy / 2);
        EXPECT_LE(std::abs(GetRValue(middle) - GetRValue(c.colour)), c.slack);
        EXPECT_LE(std::abs(GetGValue(middle) - GetGValue(c.colour)), c.slack);
        EXPECT_LE(std::abs(GetBValue(middle) - GetBValue(c.colour)), c.slack);
    }
}

// Small files made by libtiff's tools whose size tags tiffset then raised (tests/data/README.md):
// the pictures they claim take 4 to 160 MB, which their strips cannot hold.
TEST(TiffFile, ClaimsBeyondWhatTheStripsHoldFailBeforeThePicture)
{
    for (const char* name : { "width-65535-jpeg", "width-65535-deflate", "width-65535-g3", "width-65535-g3-2d",
             "width-65535-g4", "one-deflate-strip-claims-6322-square" }) {
        SCOPED_TRACE(name);
        const auto largest = LargestAllocation([&] {
            CImageDoc document;
            std::unique_ptr<CDibImage> image(
                ReadTiffFile(DataFile(std::string("tiff/crashers/") + name + ".tif"), &document));
            EXPECT_EQ(image, nullptr);
        });
        // libtiff's fax decoder keeps 1 MB of runs for rows 65535 pixels wide.
        EXPECT_LE(largest.value_or(0), std::size_t { 2 } << 20);
    }
}

TEST(TiffFile, FuzzedCrashersFailCleanly)
{
    for (const std::string& file : CrasherFiles("tiff")) {
        SCOPED_TRACE(file);
        const auto largest = LargestAllocation([&] {
            CImageDoc document;
            std::unique_ptr<CDibImage> image(ReadTiffFile(file, &document));
        });
        EXPECT_LE(largest.value_or(0), kCrasherAllocationLimit);
    }
}

} // namespace

// Thumbnails: the fitted sizes, the reduced JPEG decode against an independent resize, the
// video first frame, and the failures.
#include "app/imagefiles/ThumbnailLoader.h"

#include "../../platform/tempdir.h"
#include "app/image/CDibImage.h"
#include "app/image/PackedDib.h"
#include "app/imagefiles/AviFrame.h"
#include "platform/files.h"
#include "platform/gif.h"

#include "../../support/command_output.h"
#include "image_file_test_support.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>

using namespace app;

namespace {

const std::string kData = std::string(TESS_TEST_DATA) + "/thumbnail/";

std::string run(const std::string& command)
{
    return testsupport::CommandOutput(command);
}

// Mean absolute difference per channel between a 24-bit DIB and a binary PPM of the same size.
double meanDifference(platform::HGLOBAL dib, const std::string& ppm)
{
    const int width = DibHandleWidth(dib), height = DibHandleHeight(dib);
    const std::string header = "P6\n" + std::to_string(width) + " " + std::to_string(height) + "\n255\n";
    EXPECT_EQ(ppm.substr(0, header.size()), header);
    if (ppm.size() != header.size() + std::size_t(width) * height * 3)
        return 1e9;
    auto* block = static_cast<std::uint8_t*>(platform::GlobalLock(dib));
    double sum = 0;
    for (int y = 0; y < height; ++y) {
        const std::uint8_t* row = DibPixelAddress(block, 0, y);
        const auto* ref
            = reinterpret_cast<const std::uint8_t*>(ppm.data() + header.size()) + std::size_t(y) * width * 3;
        for (int x = 0; x < width; ++x)
            for (int c = 0; c < 3; ++c)
                sum += std::abs(int(row[3 * x + 2 - c]) - int(ref[3 * x + c]));
    }
    platform::GlobalUnlock(dib);
    return sum / (double(width) * height * 3);
}

struct DibHolder {
    platform::HGLOBAL dib;
    ~DibHolder()
    {
        if (dib)
            platform::GlobalFree(dib);
    }
};

platform::HGLOBAL foreignStub(const std::string& path)
{
    return path.ends_with(".psd") ? CreateDib(300, 200, 24) : nullptr;
}

} // namespace

TEST(Thumbnail, FittedSizes)
{
    struct Case {
        int w, h, tw, th;
    };
    for (Case c : { Case { 4000, 3000, 182, 136 }, Case { 640, 480, 181, 136 }, Case { 100, 50, 100, 50 },
             Case { 182, 182, 182, 182 }, Case { 183, 100, 182, 99 }, Case { 3000, 4000, 136, 182 },
             Case { 10000, 10, 182, 0 } }) {
        const auto s = FitSizeToThumbnail(c.w, c.h);
        EXPECT_EQ(s.cx, c.tw) << c.w << "x" << c.h;
        EXPECT_EQ(s.cy, c.th) << c.w << "x" << c.h;
    }
    EXPECT_EQ(FitSizeToLimit(800, 600, 400, 400).cx, 400);
    EXPECT_EQ(FitSizeToBox(800, 600, 104, 104).cx, 100);
}

TEST(Thumbnail, JpegThumbnailsMatchAnIndependentResize)
{
    TempDir dir;
    const std::string big = dir.file("big.jpg");
    run("convert -size 4000x3000 gradient:'#2050e0'-'#f0c020' -quality 92 '" + big + "'");
    const std::string cmyk = dir.file("cmyk.jpg");
    run("convert '" + kData + "photo640.jpg' -colorspace CMYK -quality 95 '" + cmyk + "'");
    struct Case {
        std::string path;
        int fullW, fullH, w, h;
    };
    for (const Case& c : { Case { kData + "photo640.jpg", 640, 480, 181, 136 }, Case { big, 4000, 3000, 182, 136 },
             Case { cmyk, 640, 480, 181, 136 } }) {
        SCOPED_TRACE(c.path);
        platform::SIZE full {}, thumb {};
        DibHolder t { CreateThumbnailImage(c.path, nullptr, 203, &full, &thumb) };
        ASSERT_NE(t.dib, nullptr);
        EXPECT_EQ(full.cx, c.fullW);
        EXPECT_EQ(full.cy, c.fullH);
        EXPECT_EQ(thumb.cx, c.w);
        EXPECT_EQ(thumb.cy, c.h);
        EXPECT_EQ(DibHandleWidth(t.dib), c.w);
        EXPECT_EQ(DibHandleHeight(t.dib), c.h);
        const std::string reference = run("convert '" + c.path + "' -colorspace sRGB -resize " + std::to_string(c.w)
            + "x" + std::to_string(c.h) + "! -depth 8 ppm:-");
        // A CMYK file goes through one more conversion on each side.
        EXPECT_LT(meanDifference(t.dib, reference), c.path == cmyk ? 4.0 : 3.0);
    }
}

TEST(Thumbnail, OtherSourcesAndFailures)
{
    TempDir dir;
    // A PNG through our own reader, not enlarged.
    const std::string png = dir.file("small.png");
    run("convert -size 100x50 gradient:red-blue '" + png + "'");
    platform::SIZE full {}, thumb {};
    DibHolder p { CreateThumbnailImage(png, nullptr, 209, &full, &thumb) };
    ASSERT_NE(p.dib, nullptr);
    EXPECT_EQ(thumb.cx, 100);
    EXPECT_EQ(thumb.cy, 50);

    // Types without a reader of ours go to the installed foreign reader, else nothing.
    EXPECT_EQ(CreateThumbnailImage(dir.file("a.psd"), nullptr, 212, &full, &thumb), nullptr);
    SetForeignPictureReader(foreignStub);
    DibHolder f { CreateThumbnailImage(dir.file("a.psd"), nullptr, 212, &full, &thumb) };
    SetForeignPictureReader(nullptr);
    ASSERT_NE(f.dib, nullptr);
    EXPECT_EQ(full.cx, 300);
    // 300 / 182 rounds up in single precision, so the width falls just short of 182.
    EXPECT_EQ(thumb.cx, 181);
    EXPECT_EQ(thumb.cy, 121);

    // A stop, a truncated JPEG (even with a foreign reader that would make up its rest), a
    // missing file and a file that is no picture give nothing.
    const int stop = 0;
    EXPECT_EQ(CreateThumbnailImage(kData + "photo640.jpg", &stop, 203, &full, &thumb), nullptr);
    SetForeignPictureReader([](const std::string&) { return CreateDib(8, 8, 24); });
    EXPECT_EQ(CreateThumbnailImage(kData + "truncated.jpg", nullptr, 203, &full, &thumb), nullptr);
    SetForeignPictureReader(nullptr);
    EXPECT_EQ(CreateThumbnailImage(dir.file("missing.jpg"), nullptr, 203, &full, &thumb), nullptr);
    std::ofstream(dir.file("text.jpg")) << "no picture at all\n";
    EXPECT_EQ(CreateThumbnailImage(dir.file("text.jpg"), nullptr, 203, &full, &thumb), nullptr);

    // A layered photo file gives its picture; a foreign marker gives nothing.
    std::vector<std::uint8_t> bytes;
    {
        platform::CArchive ar(bytes);
        ar << kLayeredFileMarker << std::int32_t(1);
        CDibImage image;
        image.Create(400, 100, 24);
        ar.WriteObject(&image);
    }
    std::ofstream(dir.file("a.vka"), std::ios::binary).write(reinterpret_cast<const char*>(bytes.data()), bytes.size());
    DibHolder v { CreateThumbnailImage(dir.file("a.vka"), nullptr, 200, &full, &thumb) };
    ASSERT_NE(v.dib, nullptr);
    EXPECT_EQ(full.cx, 400);
    EXPECT_EQ(thumb.cy, 45);
    bytes[0] = 0;
    std::ofstream(dir.file("b.vka"), std::ios::binary).write(reinterpret_cast<const char*>(bytes.data()), bytes.size());
    EXPECT_EQ(ReadVkaArchiveImage(dir.file("b.vka")), nullptr);

    // The full picture for the load dispatcher, fitted to a wanted size when one is given.
    platform::SIZE wanted { 200, 200 };
    DibHolder w { LoadImageAsBitmap(dir.file("a.vka"), 200, &wanted) };
    ASSERT_NE(w.dib, nullptr);
    EXPECT_EQ(wanted.cx, 200);
    EXPECT_EQ(wanted.cy, 50);
}

// Transparent parts of a thumbnail are white whatever colour the file keeps under them, as they
// are for a photo whose name says another format.
TEST(Thumbnail, TransparentPartsAreWhite)
{
    TempDir dir;
    const std::string gif = dir.file("clip.gif");
    platform::HGLOBAL dib = testsupport::MakeDib(8, 3, 2,
        { platform::RGB(0, 0, 0), platform::RGB(255, 0, 0), platform::RGB(255, 0, 255) },
        [](int x, int) { return std::uint32_t(x); });
    ASSERT_EQ(platform::WriteGifFile(gif.c_str(), dib, 0, 0, 0, nullptr), 1);
    platform::GlobalFree(dib);
    // Entry 2 (magenta) made transparent by a graphic control extension.
    std::string bytes = *platform::ReadFileBytes(gif);
    bytes.replace(3, 3, "89a");
    const char control[8] = { '!', '\xF9', 4, 1, 0, 0, 2, 0 };
    bytes.insert(6 + 7 + 3 * 256, control, sizeof control);
    ASSERT_TRUE(platform::WriteFileReplacing(gif, bytes));
    // Red in the middle column, transparent black around it.
    const std::string png = dir.file("clip.png");
    run("convert -size 3x2 xc:none -fill red -draw 'line 1,0 1,1' png32:'" + png + "'");

    for (const auto& [path, type] : { std::pair<std::string, FileTypeCode> { gif, 202 }, { png, 209 } }) {
        SCOPED_TRACE(path);
        platform::SIZE full {}, thumb {};
        DibHolder t { CreateThumbnailImage(path, nullptr, type, &full, &thumb) };
        ASSERT_NE(t.dib, nullptr);
        for (int y = 0; y < 2; ++y) {
            EXPECT_EQ(testsupport::DibColourAt(t.dib, 1, y), platform::RGB(255, 0, 0));
            EXPECT_EQ(testsupport::DibColourAt(t.dib, 2, y), platform::RGB(255, 255, 255));
        }
    }
}

// A photo named .jpg whose bytes are another format gets its thumbnail by its bytes, as
// opening it does; the references are ImageMagick's decodes of the same files.
TEST(Thumbnail, PhotosNamedJpegAreReadByTheirBytes)
{
    TempDir dir;
    const std::string data = std::string(TESS_TEST_DATA) + "/";
    struct Case {
        const char* source;
        const char* reference;
    } cases[] = { { "imagefiles/png_grey1.png", "imagefiles/png_grey1.ppm" },
        { "imagefiles/bmp8.bmp", "imagefiles/bmp8.ppm" }, { "gif/transparent_abc.gif", "gif/transparent_abc.ppm" },
        { "tiff/rgb_lzw.tif", "tiff/rgb_lzw.ppm" } };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.source);
        const std::string named = dir.file(std::filesystem::path(c.source).stem().string() + ".jpg");
        std::filesystem::copy_file(data + c.source, named);
        platform::SIZE full {}, thumb {};
        DibHolder t { CreateThumbnailImage(named, nullptr, 203, &full, &thumb) };
        ASSERT_NE(t.dib, nullptr);
        const testsupport::RgbImage reference = testsupport::ReadRgbPnm(data + c.reference);
        EXPECT_EQ(full.cx, reference.width);
        EXPECT_EQ(full.cy, reference.height);
        EXPECT_TRUE(testsupport::SamePixels(t.dib, reference));
    }
}

TEST(Thumbnail, PlainTiffPhotos)
{
    // TIFF photos that are no camera files, each smaller than the box so the thumbnail is the
    // picture itself; the references are ImageMagick's decodes.
    struct Case {
        const char* name;
        int slack; // ImageMagick rounds 16-bit samples and map entries, and mixes CMYK its own way
    } cases[] = { { "rgb", 0 }, { "rgb_lzw", 0 }, { "grey16", 1 }, { "palette", 1 }, { "mono", 0 }, { "cmyk", 1 },
        { "cmyk16", 2 } };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string base = std::string(TESS_TEST_DATA) + "/tiff/" + c.name;
        const testsupport::RgbImage reference = testsupport::ReadRgbPnm(base + ".ppm");
        platform::SIZE full {}, thumb {};
        DibHolder t { CreateThumbnailImage(base + ".tif", nullptr, 208, &full, &thumb) };
        ASSERT_NE(t.dib, nullptr);
        EXPECT_EQ(full.cx, reference.width);
        EXPECT_EQ(full.cy, reference.height);
        EXPECT_EQ(thumb.cx, reference.width);
        ASSERT_EQ(DibHandleWidth(t.dib), reference.width);
        ASSERT_EQ(DibHandleHeight(t.dib), reference.height);
        int worst = 0;
        for (int y = 0; y < reference.height; ++y)
            for (int x = 0; x < reference.width; ++x)
                for (int shift : { 0, 8, 16 })
                    worst = std::max(worst,
                        std::abs(int(testsupport::DibColourAt(t.dib, x, y) >> shift & 0xFF)
                            - int(reference.At(x, y) >> shift & 0xFF)));
        EXPECT_LE(worst, c.slack);
    }
}

TEST(Thumbnail, PathHelpers)
{
    EXPECT_EQ(FindExtension("/photos.old/image"), "");
    EXPECT_EQ(FindExtension("image.tar.gz"), "gz");
    EXPECT_EQ(FindExtension("a."), "");
    EXPECT_EQ(FindExtension("noext"), "");
    std::string folder, name;
    SplitFolderAndName(&folder, &name, "/p/file.bmp");
    EXPECT_EQ(folder, "/p/");
    EXPECT_EQ(name, "file.bmp");
    SplitFolderAndName(&folder, nullptr, "file.bmp");
    EXPECT_EQ(folder, "");
    SplitFolderAndName(nullptr, &name, "file.bmp");
    EXPECT_EQ(name, "file.bmp");
}

TEST(Thumbnail, VideoFirstFrame)
{
    const std::string reference = run("convert '" + kData + "first.png' -depth 8 ppm:-");
    DibHolder raw { LoadAviFirstFrame(kData + "raw24.avi") };
    ASSERT_NE(raw.dib, nullptr);
    EXPECT_EQ(meanDifference(raw.dib, reference), 0.0);
    DibHolder mjpeg { LoadAviFirstFrame(kData + "mjpeg.avi") };
    ASSERT_NE(mjpeg.dib, nullptr);
    EXPECT_LT(meanDifference(mjpeg.dib, reference), 6.0);

    platform::SIZE full {}, thumb {};
    DibHolder t { CreateThumbnailImage(kData + "mjpeg.avi", nullptr, 100, &full, &thumb) };
    ASSERT_NE(t.dib, nullptr);
    EXPECT_EQ(full.cx, 64);
    EXPECT_EQ(thumb.cy, 48);

    // Frames coded otherwise, files cut short and files that are no AVI give nothing.
    for (const char* name : { "mpeg4.avi", "raw24-truncated.avi", "photo640.jpg", "missing.avi" })
        EXPECT_EQ(LoadAviFirstFrame(kData + name), nullptr) << name;

    // The frame copy reads no further than the bytes it is given.
    std::vector<std::uint8_t> packed(40 + 12, 0);
    platform::BITMAPINFOHEADER header {};
    header.biSize = 40;
    header.biWidth = 2;
    header.biHeight = 2;
    header.biPlanes = 1;
    header.biBitCount = 24;
    header.biSizeImage = 16;
    std::memcpy(packed.data(), &header, 40);
    EXPECT_EQ(CopyFrameDib(packed.data(), packed.size()), nullptr);
    header.biSizeImage = 12;
    std::memcpy(packed.data(), &header, 40);
    DibHolder copy { CopyFrameDib(packed.data(), packed.size()) };
    ASSERT_NE(copy.dib, nullptr);
    EXPECT_EQ(platform::GlobalSize(copy.dib), 52u);
}

TEST(Thumbnail, CrashersFailCleanly)
{
    // Files that once broke a thumbnail reader; the name's extension picks the reader.
    for (const auto& entry : std::filesystem::directory_iterator(kData + "crashers")) {
        const std::string path = entry.path().string();
        SCOPED_TRACE(path);
        const std::string ext = entry.path().extension().string();
        const FileTypeCode type = ext == ".avi" ? 100 : ext == ".vka" ? 200 : 203;
        platform::SIZE full {}, thumb {};
        EXPECT_EQ(CreateThumbnailImage(path, nullptr, type, &full, &thumb), nullptr);
    }
}

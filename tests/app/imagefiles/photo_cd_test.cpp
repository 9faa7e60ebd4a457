// Photo CD: image packs written by ImageMagick against ImageMagick's own decode, the reader's
// size and rotation rules, and files it must refuse.
#include "platform/photocd.h"
#include "app/imagefiles/PhotoCdFile.h"

#include "app/image/CDibImage.h"
#include "app/image/PackedDib.h"
#include "app/imagefiles/LoadDispatcher.h"
#include "app/imagefiles/ThumbnailLoader.h"
#include "image_file_test_support.h"
#include "platform/files.h"
#include "tests/crashers.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

using namespace app;
using namespace platform;
using namespace testsupport;

namespace {

class PhotoCdTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        if (!HaveTool("convert"))
            GTEST_SKIP() << "ImageMagick is not installed (scripts/deps installs it)";
        pack_ = scratch_.File("picture.pcd");
        ASSERT_EQ(std::system(("convert -size 768x512 radial-gradient:orange-navy \\( -size 768x512 "
                               "gradient:white-teal \\) -compose multiply -composite "
                               + Quoted(pack_))
                                  .c_str()),
            0);
    }
    // ImageMagick's decode of a scene of the pack (1 Base/16, 2 Base/4, 3 Base), with options.
    RgbImage Reference(const std::string& path, int scene, const std::string& options = "")
    {
        RgbImage image;
        EXPECT_TRUE(DecodeWithTool("convert " + Quoted(path + "[" + std::to_string(scene) + "]") + " " + options
                + " -depth 8 ppm:-",
            image));
        return image;
    }
    // The pack with another rotation code.
    std::string Rotated(int code)
    {
        std::string bytes = *ReadFileBytes(pack_);
        bytes[0x0E02] = static_cast<char>(code);
        const std::string path = scratch_.File("turned" + std::to_string(code) + ".pcd");
        WriteBytes(path, bytes);
        return path;
    }

    ScratchFolder scratch_;
    std::string pack_;
};

// Every channel of every pixel within `tolerance` of the reference.
::testing::AssertionResult Near(HGLOBAL dib, const RgbImage& reference, int tolerance)
{
    if (!dib)
        return ::testing::AssertionFailure() << "no picture";
    if (DibHandleWidth(dib) != reference.width || DibHandleHeight(dib) != reference.height)
        return ::testing::AssertionFailure() << DibHandleWidth(dib) << "x" << DibHandleHeight(dib) << " against "
                                             << reference.width << "x" << reference.height;
    for (int y = 0; y < reference.height; ++y)
        for (int x = 0; x < reference.width; ++x)
            for (int shift : { 0, 8, 16 }) {
                const int ours = int(DibColourAt(dib, x, y) >> shift & 0xFF);
                const int theirs = int(reference.At(x, y) >> shift & 0xFF);
                if (std::abs(ours - theirs) > tolerance)
                    return ::testing::AssertionFailure() << "pixel " << x << "," << y << " channel " << shift / 8
                                                         << ": " << ours << " against " << theirs;
            }
    return ::testing::AssertionSuccess();
}

struct Dib {
    HGLOBAL handle;
    ~Dib() { GlobalFree(handle); }
};

TEST_F(PhotoCdTest, BaseSizesMatchImageMagicksDecode)
{
    struct Case {
        int index;
        int scene;
        const char* options;
        int tolerance;
    };
    // Base/64 is Base/16 halved, which ImageMagick's box filter does alike (on its wider
    // samples, so a step or two apart).
    for (const Case& c : { Case { 0, 1, "-filter box -resize 50%", 4 }, Case { 1, 1, "", 2 }, Case { 2, 2, "", 2 },
             Case { 3, 3, "", 2 }, Case { 9, 3, "", 2 }, Case { -1, 3, "", 2 } }) {
        Dib dib { LoadPhotoCd(pack_, c.index) };
        EXPECT_TRUE(Near(dib.handle, Reference(pack_, c.scene, c.options), c.tolerance)) << "index " << c.index;
    }
}

TEST_F(PhotoCdTest, RotationTurnsThePictureUpright)
{
    // Codes 1 and 3 as ImageMagick turns them; code 2, which ImageMagick leaves alone, half a turn.
    for (int code : { 1, 3 }) {
        Dib dib { LoadPhotoCd(Rotated(code), 2) };
        EXPECT_TRUE(Near(dib.handle, Reference(Rotated(code), 2), 2)) << "code " << code;
        EXPECT_EQ(DibHandleWidth(dib.handle), 256);
    }
    Dib upright { LoadPhotoCd(pack_, 1) }, turned { LoadPhotoCd(Rotated(2), 1) };
    for (auto [x, y] : { std::pair { 0, 0 }, std::pair { 191, 0 }, std::pair { 17, 100 } })
        EXPECT_EQ(DibColourAt(turned.handle, 191 - x, 127 - y), DibColourAt(upright.handle, x, y));
}

TEST_F(PhotoCdTest, LargerSizesAndBadFilesGiveNothing)
{
    const std::string bytes = *ReadFileBytes(pack_);
    PhotoCdPicture picture;
    const auto* data = reinterpret_cast<const std::uint8_t*>(bytes.data());
    // ImageMagick's packs end after Base: no residuals, so no 4Base or 16Base.
    EXPECT_EQ(DecodePhotoCd(data, bytes.size(), kPhotoCd4Base, picture), PhotoCdStatus::NotStored);
    EXPECT_EQ(DecodePhotoCd(data, bytes.size(), kPhotoCd16Base, picture), PhotoCdStatus::NotStored);
    EXPECT_EQ(DecodePhotoCd(data, bytes.size(), kPhotoCd64Base, picture), PhotoCdStatus::NotStored);
    // Cut inside Base, the smaller sizes before it still read.
    EXPECT_EQ(DecodePhotoCd(data, 96 * 2048 + 1000, kPhotoCdBase, picture), PhotoCdStatus::Truncated);
    EXPECT_EQ(DecodePhotoCd(data, 96 * 2048 + 1000, kPhotoCdBaseQuarter, picture), PhotoCdStatus::Ok);
    std::string unsigned_ = bytes;
    unsigned_[0x800] = 'X';
    EXPECT_EQ(DecodePhotoCd(reinterpret_cast<const std::uint8_t*>(unsigned_.data()), unsigned_.size(), 3, picture),
        PhotoCdStatus::NotPhotoCd);
    EXPECT_EQ(DecodePhotoCd(data, 100, 3, picture), PhotoCdStatus::NotPhotoCd);

    for (int index : { 4, 5, 6 })
        EXPECT_EQ(LoadPhotoCd(pack_, index), nullptr) << index;
    EXPECT_EQ(LoadPhotoCd(scratch_.File("missing.pcd"), 3), nullptr);
    for (const std::string& path : CrasherFiles("photocd"))
        for (int index = 0; index < 7; ++index)
            EXPECT_EQ(LoadPhotoCd(path, index), nullptr) << path << " " << index;
}

// A pack with Huffman-coded luma residuals for 4Base and 16Base, written by the tests' own writer
// (ImageMagick's writer stores none) and read by ImageMagick as scenes 4 and 5.
const std::string kResidualPack = DataFile("photocd/residuals.pcd");

TEST_F(PhotoCdTest, ResidualSizesMatchImageMagicksDecode)
{
    // The residuals themselves decode alike (a wrong code or row would be tens of steps off);
    // the pixels at odd rows and odd columns, whose chroma is the mean of four samples rounded
    // twice here (across, then down) and once by ImageMagick, come out up to three steps apart.
    for (int index : { kPhotoCd4Base, kPhotoCd16Base }) {
        Dib dib { LoadPhotoCd(kResidualPack, index) };
        EXPECT_TRUE(Near(dib.handle, Reference(kResidualPack, index), 3)) << "index " << index;
    }
    // The residuals show: stripes of +20 and -20 in luma, two pixels wide, where Base is smooth.
    Dib larger { LoadPhotoCd(kResidualPack, kPhotoCd4Base) };
    const COLORREF light = DibColourAt(larger.handle, 768, 350), dark = DibColourAt(larger.handle, 770, 350);
    EXPECT_GT(int(light >> 8 & 0xFF) - int(dark >> 8 & 0xFF), 30);
}

TEST_F(PhotoCdTest, SixteenBaseChromaResidualsChangeOnlyTheirColours)
{
    // ImageMagick stops at 16Base's chroma rows, so these are held against the same pack without
    // them: the writer's chroma residuals raise the first component (blue) by 20 in one block
    // and leave every pixel outside the two chroma bands alone.
    if (!HaveTool("python3"))
        GTEST_SKIP() << "python3 is not installed";
    const std::string writer = std::string(TESS_TEST_DATA) + "/../support/photocd_residual_writer.py";
    const std::string plain = scratch_.File("plain.pcd"), chroma = scratch_.File("chroma.pcd");
    ASSERT_EQ(std::system(("python3 " + Quoted(writer) + " " + Quoted(pack_) + " " + Quoted(plain)).c_str()), 0);
    ASSERT_EQ(std::system(("python3 " + Quoted(writer) + " --chroma " + Quoted(pack_) + " " + Quoted(chroma)).c_str()), 0);
    Dib without { LoadPhotoCd(plain, kPhotoCd16Base) }, with { LoadPhotoCd(chroma, kPhotoCd16Base) };
    ASSERT_NE(with.handle, nullptr);
    ASSERT_NE(without.handle, nullptr);
    const auto blue = [](COLORREF colour) { return int(colour >> 16 & 0xFF); };
    EXPECT_GT(blue(DibColourAt(with.handle, 500, 300)) - blue(DibColourAt(without.handle, 500, 300)), 15);
    for (auto [x, y] : { std::pair { 2000, 300 }, std::pair { 500, 1000 }, std::pair { 3071, 2047 } })
        EXPECT_EQ(DibColourAt(with.handle, x, y), DibColourAt(without.handle, x, y)) << x << "," << y;
    // The second component's rows sit on the luma rows 1200 to 1299.
    EXPECT_NE(DibColourAt(with.handle, 0, 1250), DibColourAt(without.handle, 0, 1250));
}

TEST_F(PhotoCdTest, BrokenResidualsGiveNothing)
{
    const std::string bytes = *ReadFileBytes(kResidualPack);
    constexpr std::size_t k4BaseTable = 388 * 2048, k4BaseRows = 389 * 2048;
    // 16Base's rows start after its tables, twelve sectors past the sector 4Base ends in.
    const std::size_t found16BaseRows = bytes.find("\xFF\xFF\xFE", bytes.find("\xFF\xFF\xFE\x08\x00", k4BaseRows) + 8);
    ASSERT_NE(found16BaseRows, std::string::npos);
    auto status = [](const std::string& file, int index) {
        PhotoCdPicture picture;
        const PhotoCdStatus result
            = DecodePhotoCd(reinterpret_cast<const std::uint8_t*>(file.data()), file.size(), index, picture);
        EXPECT_EQ(picture.bgr.empty(), result != PhotoCdStatus::Ok);
        return result;
    };
    struct Case {
        const char* what;
        std::string file;
        PhotoCdStatus at4Base, at16Base;
    };
    auto changed = [&](std::size_t at, std::string with) { return std::string(bytes).replace(at, with.size(), with); };
    const std::size_t row5 = bytes.find("\xFF\xFF\xFE\x00\x0A", k4BaseRows);
    for (const Case& c : {
             Case { "cut inside 4Base's rows", bytes.substr(0, k4BaseRows + 5000), PhotoCdStatus::Truncated,
                 PhotoCdStatus::Truncated },
             Case { "cut inside 16Base's rows", bytes.substr(0, found16BaseRows + 5000), PhotoCdStatus::Ok,
                 PhotoCdStatus::Truncated },
             Case { "cut before 16Base's tables", bytes.substr(0, found16BaseRows - 2 * 2048), PhotoCdStatus::Ok,
                 PhotoCdStatus::NotStored },
             Case { "cut at the table", bytes.substr(0, k4BaseTable + 3), PhotoCdStatus::Truncated,
                 PhotoCdStatus::Truncated },
             Case { "a code of 17 bits", changed(k4BaseTable + 1, "\x10"), PhotoCdStatus::Corrupt,
                 PhotoCdStatus::Corrupt },
             Case { "row 5's sync gone", changed(row5, std::string(3, '\0')), PhotoCdStatus::Corrupt,
                 PhotoCdStatus::Corrupt },
             Case { "row 5 in plane 1", changed(row5 + 3, "\x40"), PhotoCdStatus::Corrupt, PhotoCdStatus::Corrupt },
             Case { "row 5 said twice as row 6", changed(row5 + 4, "\x0C"), PhotoCdStatus::Corrupt,
                 PhotoCdStatus::Corrupt },
             Case { "a chroma row in 4Base", changed(row5 + 3, "\x80"), PhotoCdStatus::Corrupt,
                 PhotoCdStatus::Corrupt },
             Case { "row 5 made of codes nothing in the table starts", changed(row5 + 5, std::string(4, '\xFF')),
                 PhotoCdStatus::Corrupt, PhotoCdStatus::Corrupt },
         }) {
        EXPECT_EQ(status(c.file, kPhotoCd4Base), c.at4Base) << c.what;
        EXPECT_EQ(status(c.file, kPhotoCd16Base), c.at16Base) << c.what;
        // The base sizes come before the residuals and stay readable.
        if (c.file.size() > k4BaseTable) {
            EXPECT_EQ(status(c.file, kPhotoCdBase), PhotoCdStatus::Ok) << c.what;
        }
    }
}

int g_chosen = 0;
int Choose() { return g_chosen; }

TEST_F(PhotoCdTest, LoadOperationAsksForTheSizeAndThumbnailsTakeTheSmallest)
{
    {
        CDibImage image;
        EXPECT_EQ(image.LoadFile(pack_, 204, 0), 1);
        EXPECT_TRUE(Near(image.GetHandle(), Reference(pack_, 3), 2));
    }
    SetPhotoCdSizeChooser(Choose);
    g_chosen = 2;
    {
        CDibImage image;
        EXPECT_EQ(image.LoadFile(pack_, 204, 0), 1);
        EXPECT_TRUE(Near(image.GetHandle(), Reference(pack_, 2), 2));
    }
    g_chosen = -1;
    {
        CDibImage image;
        EXPECT_EQ(image.LoadFile(pack_, 204, 0), 0);
        EXPECT_EQ(image.GetHandle(), nullptr);
    }
    // Thumbnails never ask.
    g_chosen = -1;
    SIZE full {};
    Dib thumbnail { CreateThumbnailImage(pack_, nullptr, 204, &full, nullptr) };
    SetPhotoCdSizeChooser(nullptr);
    EXPECT_NE(thumbnail.handle, nullptr);
    EXPECT_EQ(full.cx, 96);
    EXPECT_EQ(full.cy, 64);
}

} // namespace

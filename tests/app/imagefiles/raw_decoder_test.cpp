// The camera raw driver: linear DNG files (tests/support/dng_writer.h) with and without a stored
// thumbnail, a plain TIFF that is no camera file, the load and thumbnail paths, and the daylight
// colours.
#include "app/imagefiles/RawDecoder.h"

#include "app/document/CImageDoc.h"
#include "app/image/CDibImage.h"
#include "app/imagefiles/LoadDispatcher.h"
#include "app/imagefiles/ThumbnailLoader.h"
#include "image_file_test_support.h"
#include "tests/crashers.h"
#include "tests/support/dng_writer.h"

#include <gtest/gtest.h>

#include <memory>
#include <optional>
#include <string>
#include <vector>

using namespace app;
using namespace platform;
using namespace testsupport;

namespace {

constexpr int kWidth = kDngWidth;
constexpr int kHeight = kDngHeight;

struct Rgb {
    int r, g, b;
};

Rgb At(CDibImage& image, int x, int y)
{
    const COLORREF c = DibColourAt(image.GetHandle(), x, y);
    return { GetRValue(c), GetGValue(c), GetBValue(c) };
}

class RawDecoderTest : public ::testing::Test {
protected:
    std::string Dng(const char* name, const DngSpec& spec)
    {
        const std::string path = scratch_.File(name);
        WriteDng(path, spec);
        return path;
    }
    ScratchFolder scratch_;
};

TEST_F(RawDecoderTest, LinearDngDecodesWithItsColoursAndOrientation)
{
    struct Case {
        int orientation;
        int width, height;
        // Where the file's top-left (red) corner and top-right (blue) corner end up.
        int redX, redY, blueX, blueY;
    } cases[] = {
        { 1, kWidth, kHeight, 0, 0, kWidth - 1, 0 },
        { 3, kWidth, kHeight, kWidth - 1, kHeight - 1, 0, kHeight - 1 },
        { 6, kHeight, kWidth, kHeight - 1, 0, kHeight - 1, kWidth - 1 },
        { 8, kHeight, kWidth, 0, kWidth - 1, 0, 0 },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.orientation);
        const std::string path = Dng("photo.dng", { .orientation = c.orientation });
        RawDecoder decoder;
        std::unique_ptr<CDibImage> image(LoadRawImage(decoder, path));
        ASSERT_TRUE(image);
        EXPECT_EQ(image->GetDepth(), 24);
        EXPECT_EQ(image->GetSize().cx, c.width);
        EXPECT_EQ(image->GetSize().cy, c.height);
        const Rgb red = At(*image, c.redX, c.redY), blue = At(*image, c.blueX, c.blueY);
        EXPECT_GT(red.r, red.g + 60);
        EXPECT_GT(red.r, red.b + 60);
        EXPECT_GT(blue.b, blue.r + 60);
        EXPECT_GT(blue.b, blue.g + 60);
    }
}

TEST_F(RawDecoderTest, FilesThatAreNoCameraFilesGiveNothing)
{
    RawDecoder decoder;
    EXPECT_EQ(LoadRawImage(decoder, DataFile("tiff/rgb.tif")), nullptr);
    EXPECT_EQ(LoadRawImage(decoder, DataFile("psd/rgb.psd")), nullptr);
    EXPECT_EQ(LoadRawImage(decoder, scratch_.File("missing.dng")), nullptr);
    const std::string cut = scratch_.File("cut.dng");
    const std::string whole = ReadBytes(Dng("whole.dng", {}));
    WriteBytes(cut, whole.substr(0, whole.size() / 3));
    // A cut file is refused: its missing rows are not made up.
    EXPECT_EQ(LoadRawImage(decoder, cut), nullptr);
}

// Every cut of a file either fails or gives the whole file's picture, photo and thumbnail alike,
// and LibRaw prints nothing. libtiff writes the photo's directory after its data: a cut there
// used to lose the colour matrix or white level and load in other colours. With the directory
// first, as cameras write it, a cut in the sensor data is LibRaw's own "end of file" report.
TEST_F(RawDecoderTest, CutFilesFailOrGiveTheWholeFilesPicture)
{
    auto decode = [](const std::string& path, bool thumbnailRun) -> std::optional<std::vector<std::uint8_t>> {
        RawDecoder decoder;
        std::unique_ptr<CDibImage> image(thumbnailRun ? LoadRawThumbnail(decoder, path, nullptr, nullptr, nullptr)
                                                      : LoadRawImage(decoder, path));
        if (!image)
            return std::nullopt;
        return DibToRgb(image->GetHandle());
    };
    for (const DngSpec& spec : { DngSpec {}, DngSpec { .thumbnail = true, .directoryFirst = true } }) {
        SCOPED_TRACE(spec.directoryFirst ? "directory first, with thumbnail" : "directory last");
        const std::string whole = ReadBytes(Dng("whole.dng", spec));
        const std::string cut = scratch_.File("cut.dng");
        for (bool thumbnailRun : { false, true }) {
            SCOPED_TRACE(thumbnailRun ? "thumbnail" : "photo");
            const auto expected = decode(scratch_.File("whole.dng"), thumbnailRun);
            ASSERT_EQ(expected.has_value(), !thumbnailRun || spec.thumbnail);
            int loaded = 0;
            // Through the whole file, and byte by byte through the last directory's tail.
            for (std::size_t n = 1; n < whole.size(); n += n + 420 < whole.size() ? 211 : 7) {
                WriteBytes(cut, whole.substr(0, n));
                ::testing::internal::CaptureStderr();
                const auto got = decode(cut, thumbnailRun);
                EXPECT_EQ(::testing::internal::GetCapturedStderr(), "") << n;
                if (got) {
                    ++loaded;
                    EXPECT_EQ(got, expected) << "cut at " << n;
                }
            }
            // Every cut photo lacks bytes that its reading asks for; the thumbnail still loads
            // from the cuts that keep it and its directory.
            EXPECT_EQ(loaded > 0, thumbnailRun && spec.directoryFirst);
        }
    }
}

TEST_F(RawDecoderTest, ThumbnailRunTakesTheStoredPreviewWithSizeAndTime)
{
    const std::string path = Dng("preview.dng", { .thumbnail = true });
    RawDecoder decoder;
    SIZE rawSize {};
    SYSTEMTIME shot {};
    std::unique_ptr<CDibImage> thumbnail(LoadRawThumbnail(decoder, path, nullptr, &rawSize, &shot));
    ASSERT_TRUE(thumbnail);
    EXPECT_EQ(thumbnail->GetSize().cx, kWidth / 2);
    EXPECT_EQ(thumbnail->GetSize().cy, kHeight / 2);
    const Rgb green = At(*thumbnail, 3, 3);
    EXPECT_EQ(green.r, 0);
    EXPECT_EQ(green.g, 200);
    EXPECT_EQ(green.b, 0);
    EXPECT_EQ(rawSize.cx, kWidth);
    EXPECT_EQ(rawSize.cy, kHeight);
    // The camera clock's own date and time, whatever the zone the process runs in.
    ExpectDngShotTime(shot);

    // The full photo of the same file is the sub-directory's.
    RawDecoder full;
    std::unique_ptr<CDibImage> photo(LoadRawImage(full, path));
    ASSERT_TRUE(photo);
    EXPECT_EQ(photo->GetSize().cx, kWidth);

    // A stopped run, and a file without a stored thumbnail, give nothing.
    const int stop = 0;
    RawDecoder stopped;
    EXPECT_EQ(LoadRawThumbnail(stopped, path, &stop, nullptr, nullptr), nullptr);
    RawDecoder plain;
    EXPECT_EQ(LoadRawThumbnail(plain, Dng("plain.dng", {}), nullptr, nullptr, nullptr), nullptr);
}

TEST_F(RawDecoderTest, LoadAndThumbnailPathsTryTheRawDecoderFirst)
{
    const std::string path = Dng("photo.dng", { .orientation = 6, .thumbnail = true });
    for (std::uint16_t code : { 219, 208 }) {
        SCOPED_TRACE(code);
        CImageDoc document;
        document.m_transparent = 7;
        ASSERT_EQ(document.GetImage()->LoadFile(path, code, 0), 1);
        EXPECT_EQ(document.GetImage()->GetSize().cx, kHeight);
        EXPECT_EQ(document.GetImage()->GetSize().cy, kWidth);
        // The TIFF reader's transparency fields are not written for a camera file.
        EXPECT_EQ(document.m_transparent, 7);
    }
    CImageDoc tiff;
    ASSERT_EQ(tiff.GetImage()->LoadFile(DataFile("tiff/rgb.tif"), 208, 0), 1);
    EXPECT_EQ(tiff.GetImage()->GetSize().cx, 23);
    EXPECT_EQ(tiff.m_transparent, 0);
    EXPECT_EQ(tiff.m_transparentValue, -1);

    // The photo list shows the preview, with the camera picture's size for a raw file.
    SIZE fullSize {}, thumbnailSize {};
    Handle thumbnail(CreateThumbnailImage(path, nullptr, 219, &fullSize, &thumbnailSize));
    ASSERT_NE(thumbnail.h, nullptr);
    EXPECT_EQ(fullSize.cx, kWidth);
    EXPECT_EQ(fullSize.cy, kHeight);
    EXPECT_EQ(GetGValue(DibColourAt(thumbnail.h, 1, 1)), 200);
    Handle asTiff(CreateThumbnailImage(path, nullptr, 208, &fullSize, &thumbnailSize));
    ASSERT_NE(asTiff.h, nullptr);
    EXPECT_EQ(fullSize.cx, kWidth / 2);
    EXPECT_EQ(CreateThumbnailImage(Dng("plain.dng", {}), nullptr, 219, &fullSize, &thumbnailSize), nullptr);
}

TEST(RawDecoder, ColorTemperatureGivesDaylightFactors)
{
    struct Case {
        double kelvin, r, g, b;
    } cases[] = {
        { 3000, 1, 0.4803, 0.1473 },
        { 5000, 1, 0.83, 0.6131 },
        { 6500, 0.9994, 1, 0.9984 },
        { 10000, 0.5875, 0.7209, 1 },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.kelvin);
        double rgb[3] = {};
        ColorTemperatureToRgb(c.kelvin, rgb);
        EXPECT_NEAR(rgb[0], c.r, 5e-5);
        EXPECT_NEAR(rgb[1], c.g, 5e-5);
        EXPECT_NEAR(rgb[2], c.b, 5e-5);
    }
}

TEST(RawDecoder, FuzzedCrashersFailCleanly)
{
    for (const std::string& file : CrasherFiles("raw")) {
        SCOPED_TRACE(file);
        const auto largest = LargestAllocation([&] {
            RawDecoder decoder;
            CDibImage* photo = LoadRawImage(decoder, file);
            EXPECT_EQ(photo, nullptr);
            delete photo;
            RawDecoder thumbnails;
            CDibImage* thumbnail = LoadRawThumbnail(thumbnails, file, nullptr, nullptr, nullptr);
            EXPECT_EQ(thumbnail, nullptr);
            delete thumbnail;
        });
        EXPECT_LE(largest.value_or(0), kCrasherAllocationLimit);
    }
}

} // namespace

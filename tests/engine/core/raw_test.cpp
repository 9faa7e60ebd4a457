// The engine's camera raw driver over linear DNG files (tests/support/dng_writer.h): the photo in
// its orientation, the stored thumbnail with the sensor size and shooting time, and files that
// are no camera files.
#include "engine/core/RawFile.h"

#include "engine/core/DibImage.h"
#include "fixtures.h"
#include "tests/support/dng_writer.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cstdint>
#include <cstdlib>
#include <ctime>
#include <fstream>
#include <iterator>
#include <memory>
#include <optional>
#include <string>

using namespace enginetest;
using namespace testsupport;
using engine::CDibImage;

namespace {

class RawDriverTest : public IsolatedTest { };

// The process runs in a zone far from UTC while it lives, so that a time converted in the wrong
// zone shows; the previous zone is put back.
class ScopedTimeZone {
public:
    explicit ScopedTimeZone(const char* zone)
    {
        if (const char* value = std::getenv("TZ"))
            saved_ = value;
        setenv("TZ", zone, 1);
        tzset();
    }
    ~ScopedTimeZone()
    {
        if (saved_)
            setenv("TZ", saved_->c_str(), 1);
        else
            unsetenv("TZ");
        tzset();
    }

private:
    std::optional<std::string> saved_;
};

TEST_F(RawDriverTest, PhotoLoadsAs24BitsInItsOrientation)
{
    const struct Case {
        int orientation;
        int width, height;
        // Where the file's top-left (red) corner and top-right (blue) corner end up.
        int redX, redY, blueX, blueY;
    } cases[] = {
        { 1, kDngWidth, kDngHeight, 0, 0, kDngWidth - 1, 0 },
        { 6, kDngHeight, kDngWidth, kDngHeight - 1, 0, kDngHeight - 1, kDngWidth - 1 },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.orientation);
        const std::string file = path("photo.dng");
        WriteDng(file, { .orientation = c.orientation });
        engine::RawDecoderObject decoder;
        std::unique_ptr<CDibImage> image(engine::LoadRawImage(decoder, file));
        ASSERT_TRUE(image);
        EXPECT_EQ(image->GetBitCount(), 24);
        EXPECT_EQ(image->width, c.width);
        EXPECT_EQ(image->height, c.height);
        platform::COLORREF red = 0, blue = 0;
        image->GetPixelRGB(c.redX, c.redY, &red);
        image->GetPixelRGB(c.blueX, c.blueY, &blue);
        EXPECT_GT(platform::GetRValue(red), platform::GetBValue(red) + 60);
        EXPECT_GT(platform::GetBValue(blue), platform::GetRValue(blue) + 60);
    }
}

TEST_F(RawDriverTest, ThumbnailDecodeGivesTheStoredPreviewWithSensorSizeAndShotTime)
{
    const ScopedTimeZone zone("XYZ-9");
    const struct Case {
        bool jpeg;
        int tolerance; // of the preview's colour
    } cases[] = { { false, 0 }, { true, 6 } };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.jpeg ? "JPEG preview" : "RGB preview");
        const std::string file = path("preview.dng");
        WriteDng(file, { .orientation = 6, .thumbnail = true, .jpegThumbnail = c.jpeg });
        engine::RawDecoderObject decoder;
        const std::atomic<std::int32_t> running { 1 };
        platform::SIZE rawSize {};
        platform::SYSTEMTIME shot {};
        std::unique_ptr<CDibImage> image(engine::LoadRawImageEx(decoder, file, &running, &rawSize, &shot));
        ASSERT_TRUE(image);
        EXPECT_EQ(image->GetBitCount(), 24);
        // The preview as stored, not the photo turned to its orientation.
        EXPECT_EQ(image->width, kDngWidth / 2);
        EXPECT_EQ(image->height, kDngHeight / 2);
        for (const auto& [x, y] : { std::pair { 0, 0 }, std::pair { kDngWidth / 2 - 1, kDngHeight / 2 - 1 } }) {
            platform::COLORREF colour = 0;
            image->GetPixelRGB(x, y, &colour);
            EXPECT_NEAR(platform::GetRValue(colour), 0, c.tolerance);
            EXPECT_NEAR(platform::GetGValue(colour), 200, c.tolerance);
            EXPECT_NEAR(platform::GetBValue(colour), 0, c.tolerance);
        }
        EXPECT_EQ(rawSize.cx, kDngWidth);
        EXPECT_EQ(rawSize.cy, kDngHeight);
        // The camera clock's own fields, whatever the zone.
        ExpectDngShotTime(shot);
    }
}

TEST_F(RawDriverTest, ThumbnailDecodeGivesNothingWhenStoppedOrWithoutAThumbnail)
{
    WriteDng(path("rgb.dng"), { .thumbnail = true });
    WriteDng(path("jpeg.dng"), { .thumbnail = true, .jpegThumbnail = true });
    WriteDng(path("plain.dng"), {});
    const std::atomic<std::int32_t> stopped { 0 };
    const struct Case {
        std::string file;
        const std::atomic<std::int32_t>* runFlag;
    } cases[] = {
        { path("rgb.dng"), &stopped },
        { path("jpeg.dng"), &stopped },
        { path("plain.dng"), nullptr },
        { TESS_TEST_DATA "/tiff/rgb.tif", nullptr },
        { path("missing.dng"), nullptr },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.file);
        engine::RawDecoderObject decoder;
        platform::SIZE rawSize {};
        platform::SYSTEMTIME shot {};
        std::unique_ptr<CDibImage> image(engine::LoadRawImageEx(decoder, c.file, c.runFlag, &rawSize, &shot));
        EXPECT_FALSE(image);
    }
}

TEST_F(RawDriverTest, FilesThatAreNoCameraFilesGiveNothing)
{
    engine::RawDecoderObject decoder;
    EXPECT_FALSE(engine::LoadRawImage(decoder, TESS_TEST_DATA "/tiff/rgb.tif"));
    EXPECT_FALSE(engine::LoadRawImage(decoder, TESS_TEST_DATA "/psd/rgb.psd"));
    EXPECT_FALSE(engine::LoadRawImage(decoder, path("missing.dng")));
    // A cut file is refused: its missing rows are not made up.
    WriteDng(path("whole.dng"), {});
    std::ifstream in(path("whole.dng"), std::ios::binary);
    const std::string whole { std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>() };
    std::ofstream(path("cut.dng"), std::ios::binary) << whole.substr(0, whole.size() / 3);
    std::unique_ptr<CDibImage> image(engine::LoadRawImage(decoder, path("cut.dng")));
    EXPECT_FALSE(image);
}

TEST_F(RawDriverTest, CutFilesAreRefusedWithoutAWordOnStandardError)
{
    // A photo directory (written last by libtiff) that lost its last values would load in other
    // colours; sensor data cut behind the directory is LibRaw's "end of file" report.
    struct Case {
        const char* what;
        DngSpec spec;
        std::size_t lost; // bytes cut off the end
    } cases[] = {
        { "directory cut", {}, 40 },
        { "sensor data cut", { .directoryFirst = true }, 5000 },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        WriteDng(path("whole.dng"), c.spec);
        std::ifstream in(path("whole.dng"), std::ios::binary);
        const std::string whole { std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>() };
        std::ofstream(path("cut.dng"), std::ios::binary) << whole.substr(0, whole.size() - c.lost);
        engine::RawDecoderObject decoder;
        ::testing::internal::CaptureStderr();
        std::unique_ptr<CDibImage> image(engine::LoadRawImage(decoder, path("cut.dng")));
        EXPECT_EQ(::testing::internal::GetCapturedStderr(), "");
        EXPECT_FALSE(image);
    }
}

} // namespace

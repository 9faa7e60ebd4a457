// The engine's camera raw driver over linear DNG files (tests/support/dng_writer.h): the photo in
// its orientation, and files that are no camera files.
#include "engine/core/RawFile.h"

#include "engine/core/DibImage.h"
#include "fixtures.h"
#include "tests/support/dng_writer.h"

#include <gtest/gtest.h>

#include <fstream>
#include <iterator>
#include <memory>
#include <string>

using namespace enginetest;
using namespace testsupport;
using engine::CDibImage;

namespace {

class RawDriverTest : public IsolatedTest { };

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

} // namespace

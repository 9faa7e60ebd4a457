// Photos whose Exif orientation says how the camera was held come out upright on every road that
// decodes them for the user: the thumbnail, the opened picture (preview and framing), and the
// header look that the lossless turns read.
#include "app/base/AppGlobals.h"
#include "app/image/CDibImage.h"
#include "app/imagefiles/JpegFile.h"
#include "app/imagefiles/ThumbnailLoader.h"
#include "image_test_support.h"

#include <gtest/gtest.h>

#include <string>

using namespace app;
using namespace testsupport;

namespace {

std::string orientationFile(const std::string& name)
{
    return std::string(TESS_TEST_DATA) + "/orientation/" + name;
}

// The decode set beside ImageMagick's -auto-orient of the same file: same size, and samples
// apart by no more than two IDCTs may differ.
void expectUprightLikeReference(platform::HGLOBAL dib, int orientation, const char* road)
{
    ASSERT_NE(dib, nullptr) << road << " " << orientation;
    const Pnm reference = ReadPnm(orientationFile("orient" + std::to_string(orientation) + ".ref.ppm"));
    int width = 0, height = 0;
    const std::vector<std::uint8_t> rgb = DibToRgb(dib, &width, &height);
    EXPECT_EQ(width, reference.width) << road << " " << orientation;
    EXPECT_EQ(height, reference.height) << road << " " << orientation;
    EXPECT_LE(MaxDifference(rgb, PnmRgb(reference)), 6) << road << " " << orientation;
}

} // namespace

TEST(Orientation, EveryTagIsTurnedUprightAsImageMagickAutoOrientDoes)
{
    for (int orientation = 1; orientation <= 8; ++orientation) {
        const std::string path = orientationFile("orient" + std::to_string(orientation) + ".jpg");

        platform::SIZE full {}, fitted {};
        Handle thumbnail(CreateThumbnailImage(path, nullptr, 203, &full, &fitted));
        expectUprightLikeReference(thumbnail.h, orientation, "thumbnail");
        EXPECT_EQ(full.cx, 32) << orientation;
        EXPECT_EQ(full.cy, 16) << orientation;

        CDibImage opened;
        ASSERT_EQ(opened.LoadFile(path, 203, 1), 1) << orientation;
        expectUprightLikeReference(opened.GetHandle(), orientation, "opened");

        ASSERT_TRUE(ReadJpegHeader(path));
        EXPECT_EQ(LastJpegInfo().orientation, orientation);
        int progressive = 0, read = 0;
        Handle stored(ReadJpegFile(path, &progressive, &read));
        EXPECT_NE(stored.h, nullptr);
        EXPECT_EQ(read, orientation);
    }
}

// The reduced decode of a thumbnail turns the reduced picture: a portrait stored on its side
// reports its upright size and fits the box as a portrait.
TEST(Orientation, AReducedThumbnailIsTurnedToo)
{
    const std::string path = orientationFile("orient6.jpg");
    platform::SIZE full {};
    Handle reduced(ReadJpegReduced(path, 4, 4, &full));
    ASSERT_NE(reduced.h, nullptr);
    int width = 0, height = 0;
    DibToRgb(reduced.h, &width, &height);
    EXPECT_EQ(width, 16);
    EXPECT_EQ(height, 8);
    EXPECT_EQ(full.cx, 32);
    EXPECT_EQ(full.cy, 16);
}

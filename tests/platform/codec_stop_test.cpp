// A thumbnail no longer wanted stops its PNG or TIFF read between rows or strips, not only before
// or after the whole picture.
#include "platform/png.h"
#include "platform/tiff.h"

#include "tempdir.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <vector>

namespace {

// Takes the rows anywhere and says stop once it has been asked `goOn` times.
class StoppingPngSink : public platform::PngPixelSink {
public:
    explicit StoppingPngSink(int goOn)
        : goOn_(goOn)
    {
    }
    bool CreatePicture(int width, int height, bool alpha) override
    {
        colour_.assign(std::size_t(width) * 3, 0);
        alpha_.assign(alpha ? std::size_t(width) : 0, 0);
        height_ = height;
        return true;
    }
    std::uint8_t* ColorRow(int) override { return colour_.data(); }
    std::uint8_t* AlphaRow(int) override { return alpha_.data(); }
    bool Stopped() const override { return ++asked > goOn_; }

    mutable int asked = 0;
    int height_ = 0;

private:
    int goOn_;
    std::vector<std::uint8_t> colour_, alpha_;
};

class StoppingTiffSink : public platform::TiffPixelSink {
public:
    explicit StoppingTiffSink(int goOn)
        : goOn_(goOn)
    {
    }
    void StoreRow(int, int, int, const std::uint8_t*) override { ++rows; }
    bool Stopped() const override { return ++asked > goOn_; }

    mutable int asked = 0;
    int rows = 0;

private:
    int goOn_;
};

} // namespace

TEST(ThumbnailStop, PngAndTiffReadsStopBetweenRowsAndStrips)
{
    if (std::system("command -v convert >/dev/null 2>&1") != 0)
        GTEST_SKIP() << "ImageMagick is not installed (scripts/deps installs it)";
    TempDir dir;
    const std::string png = dir.file("rows.png"), tiff = dir.file("strips.tif");
    // 40 rows; the TIFF in 10 strips of 4 rows.
    ASSERT_EQ(std::system(("convert -size 12x40 gradient:red-blue -type TrueColor PNG24:" + png).c_str()), 0);
    ASSERT_EQ(std::system(("convert -size 12x40 gradient:red-blue -type TrueColor -compress none -define "
                           "tiff:rows-per-strip=4 TIFF:"
                  + tiff)
                              .c_str()),
        0);

    {
        StoppingPngSink whole(1000);
        platform::PngFileFacts facts;
        ASSERT_TRUE(platform::ReadPngPicture(png, whole, facts));
        EXPECT_EQ(whole.asked, 40); // once after every row
        StoppingPngSink stopping(3);
        EXPECT_FALSE(platform::ReadPngPicture(png, stopping, facts));
        EXPECT_EQ(stopping.asked, 4); // the fourth row was the last one read
    }
    {
        platform::TiffFileReader reader;
        ASSERT_TRUE(reader.Open(tiff));
        StoppingTiffSink whole(1000);
        ASSERT_TRUE(reader.ReadPixels(whole));
        EXPECT_EQ(whole.asked, 10); // once before every strip
        EXPECT_EQ(whole.rows, 40);
    }
    {
        platform::TiffFileReader reader;
        ASSERT_TRUE(reader.Open(tiff));
        StoppingTiffSink stopping(2);
        EXPECT_FALSE(reader.ReadPixels(stopping));
        EXPECT_EQ(stopping.asked, 3);
        EXPECT_EQ(stopping.rows, 8); // two strips stored, no more
    }
}

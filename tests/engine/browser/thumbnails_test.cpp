// Where pictures sit in thumbnails, and the preview of old layered files against short and
// lying files.
#include "engine/browser/Thumbnails.h"

#include "engine/browser/ThumbnailWorkers.h"
#include "engine/core/Services.h"

#include "engine/core/Dib.h"
#include "engine/core/DibImage.h"
#include "platform/archive.h"
#include "tests/engine/browser/scratch.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cstring>
#include <mutex>
#include <thread>
#include <vector>

using namespace engine;

namespace {

struct FitCase {
    int pictureWidth, pictureHeight, thumbWidth, thumbHeight;
    platform::RECT expected;
};

TEST(ThumbnailFit, PicturesShrinkToTheBoxKeepingTheirAspectAndSitCentred)
{
    const FitCase cases[] = {
        { 640, 480, 100, 100, { 2, 14, 98, 86 } }, // wider: width decides
        { 480, 640, 100, 100, { 14, 2, 86, 98 } }, // taller: height decides
        { 50, 30, 100, 100, { 25, 35, 75, 65 } }, // smaller: own size, centred
        { 96, 96, 100, 100, { 2, 2, 98, 98 } }, // exactly the box
        { 97, 10, 100, 100, { 2, 45, 98, 54 } }, // one pixel over: 10 x 96 / 97 truncates to 9
        { 640, 480, 180, 130, { 6, 2, 174, 128 } }, // a wide thumbnail, height decides
        { 1, 65535, 100, 100, { 49, 2, 50, 98 } }, // never thinner than a pixel
        { 65535, 1, 100, 100, { 2, 49, 98, 50 } },
    };
    for (const FitCase& c : cases) {
        const platform::RECT r = FitThumbnailRect(c.pictureWidth, c.pictureHeight, c.thumbWidth, c.thumbHeight);
        EXPECT_EQ(r.left, c.expected.left) << c.pictureWidth << "x" << c.pictureHeight;
        EXPECT_EQ(r.top, c.expected.top) << c.pictureWidth << "x" << c.pictureHeight;
        EXPECT_EQ(r.right, c.expected.right) << c.pictureWidth << "x" << c.pictureHeight;
        EXPECT_EQ(r.bottom, c.expected.bottom) << c.pictureWidth << "x" << c.pictureHeight;
    }
}

// A layered file's head: marker, flag and, with the flag, the stored background.
std::vector<std::uint8_t> layeredHead(std::int32_t marker, int width, int height, platform::COLORREF colour)
{
    std::vector<std::uint8_t> bytes;
    platform::CArchive ar(bytes);
    ar << marker << std::int32_t(1);
    CDibImage image;
    EXPECT_TRUE(image.Create(width, height, 24));
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x)
            image.SetPixelRGB(x, y, colour);
    ar.WriteObject(&image);
    ar << std::int32_t(7) << std::int32_t(8); // what follows the head in a real file
    return bytes;
}

TEST(OwnFormatPreview, TheOlderVersionGivesItsStoredBackgroundAndNothingElseDoes)
{
    const auto older = layeredHead(11564, 20, 10, platform::RGB(10, 200, 30));
    platform::HGLOBAL dib = ReadOwnFormatPreviewBytes(older.data(), older.size());
    ASSERT_NE(dib, nullptr);
    const void* header = platform::GlobalLock(dib);
    EXPECT_EQ(DibWidth(header), 20);
    EXPECT_EQ(DibHeight(header), 10);
    EXPECT_EQ(platform::COLORREF(GetDibPixel(header, 5, 5)) & 0xFFFFFF, platform::RGB(10, 200, 30));
    platform::GlobalUnlock(dib);
    platform::GlobalFree(dib);

    // The current version keeps no preview at its head; without the flag there is none either.
    const auto current = layeredHead(11570, 20, 10, 0);
    EXPECT_EQ(ReadOwnFormatPreviewBytes(current.data(), current.size()), nullptr);
    std::vector<std::uint8_t> noFlag(older.begin(), older.begin() + 8);
    std::memset(noFlag.data() + 4, 0, 4);
    EXPECT_EQ(ReadOwnFormatPreviewBytes(noFlag.data(), noFlag.size()), nullptr);

    // From a file, by path.
    browsertest::Scratch scratch;
    const std::string path = scratch.write("old.vka", std::string(older.begin(), older.end()));
    dib = ReadOwnFormatPreview(path);
    EXPECT_NE(dib, nullptr);
    platform::GlobalFree(dib);
    EXPECT_EQ(ReadOwnFormatPreview(scratch.write("empty.vka", "")), nullptr);
}

TEST(OwnFormatPreview, EveryShortFileAndLyingSizeFailsCleanly)
{
    const auto older = layeredHead(11564, 7, 5, platform::RGB(1, 2, 3));
    // The picture ends 8 bytes before the file does.
    for (std::size_t length = 0; length + 8 < older.size(); ++length) {
        std::vector<std::uint8_t> cut(older.begin(), older.begin() + std::ptrdiff_t(length));
        EXPECT_EQ(ReadOwnFormatPreviewBytes(cut.data(), cut.size()), nullptr) << length;
    }
    // The stored DIB size (after marker, flag, class record and the image's own marker) made huge.
    std::vector<std::uint8_t> lying = older;
    bool changed = false;
    for (std::size_t at = 8; at + 4 <= lying.size() && !changed; ++at) {
        std::uint32_t value = 0;
        std::memcpy(&value, lying.data() + at, 4);
        const void* header = lying.data() + at + 4;
        if (value >= 40 && at + 4 + 40 <= lying.size() && DibWidth(header) == 7 && DibHeight(header) == 5) {
            value = 0x7FFFFFF0;
            std::memcpy(lying.data() + at, &value, 4);
            changed = true;
        }
    }
    ASSERT_TRUE(changed);
    EXPECT_EQ(ReadOwnFormatPreviewBytes(lying.data(), lying.size()), nullptr);
}

TEST(OwnFormatPreview, APictureTooLargeForAPreviewGivesNone)
{
    // 9000 x 9000 at one bit a pixel: 10 MB of file, 81 million pixels.
    std::vector<std::uint8_t> bytes;
    platform::CArchive ar(bytes);
    ar << std::int32_t(11564) << std::int32_t(1);
    CDibImage image;
    ASSERT_TRUE(image.Create(9000, 9000, 1));
    ar.WriteObject(&image);
    EXPECT_EQ(ReadOwnFormatPreviewBytes(bytes.data(), bytes.size()), nullptr);
}

} // namespace

// While the raw decoder holds its lock around an embedded thumbnail, no thumbnail worker step
// runs, and the other way round: the two share one lock.
TEST(ThumbnailLock, TheRawDecoderAndTheWorkersShutEachOtherOut)
{
    bool workerGotIn = true;
    {
        std::lock_guard raw(ThumbnailCriticalSection());
        std::thread([&] {
            workerGotIn = ThumbnailLock().try_lock();
            if (workerGotIn)
                ThumbnailLock().unlock();
        }).join();
    }
    EXPECT_FALSE(workerGotIn);
    bool rawGotIn = true;
    {
        std::lock_guard worker(ThumbnailLock());
        std::thread([&] {
            rawGotIn = ThumbnailCriticalSection().try_lock();
            if (rawGotIn)
                ThumbnailCriticalSection().unlock();
        }).join();
    }
    EXPECT_FALSE(rawGotIn);
}

// Every reader that reads a picture row by row takes the worker's run flag: once the browser
// stops its workers (the flag reads 0), the read under way gives up and hands back nothing.
TEST(ThumbnailReaders, EveryRowReaderStopsOnTheWorkersRunFlag)
{
    struct Case {
        const char* file;
        ImageFileType type;
    };
    for (const Case& c : { Case { "gif/gradient16.gif", 202 }, Case { "pcx/rgb24.pcx", 205 },
             Case { "tga/palette8.tga", 207 }, Case { "tiff/rgb.tif", 208 }, Case { "png/rgb16_trns.png", 209 } }) {
        SCOPED_TRACE(c.file);
        const std::string path = std::string(TESS_TEST_DATA) + "/" + c.file;
        std::atomic<std::int32_t> run { 1 };
        platform::HGLOBAL whole = ReadThumbnailPicture(path, c.type, run);
        EXPECT_NE(whole, nullptr);
        platform::GlobalFree(whole);
        run = 0;
        platform::HGLOBAL stopped = ReadThumbnailPicture(path, c.type, run);
        EXPECT_EQ(stopped, nullptr);
        platform::GlobalFree(stopped);
    }
}

// The foreign reader: formats without a reader of ours become thumbnails through Qt.
#include "app/imagefiles/ui/QtPictureReader.h"

#include "../../../platform/tempdir.h"
#include "app/image/CDibImage.h"
#include "app/image/PackedDib.h"
#include "app/imagefiles/ThumbnailLoader.h"
#include "tests/crashers.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>

using namespace app;

TEST(QtPictureReader, ReadsWhatOurReadersDoNotAndRefusesGarbage)
{
    TempDir dir;
    const std::string ppm = dir.file("p.ppm");
    // 3 by 2: red, green, blue / white, black, grey.
    std::ofstream(ppm, std::ios::binary) << "P6\n3 2\n255\n"
                                         << std::string("\xFF\x00\x00\x00\xFF\x00\x00\x00\xFF", 9)
                                         << std::string("\xFF\xFF\xFF\x00\x00\x00\x80\x80\x80", 9);
    platform::HGLOBAL dib = ReadPictureWithQt(ppm);
    ASSERT_NE(dib, nullptr);
    EXPECT_EQ(DibHandleWidth(dib), 3);
    EXPECT_EQ(DibHandleHeight(dib), 2);
    auto* block = static_cast<std::uint8_t*>(platform::GlobalLock(dib));
    const std::uint8_t* top = DibPixelAddress(block, 0, 0);
    EXPECT_EQ(top[0], 0x00); // blue, green, red
    EXPECT_EQ(top[2], 0xFF);
    EXPECT_EQ(DibPixelAddress(block, 2, 1)[1], 0x80);
    platform::GlobalUnlock(dib);
    platform::GlobalFree(dib);

    std::ofstream(dir.file("bad.ppm"), std::ios::binary) << "P6\n30000 30000\n255\n\x01\x02";
    EXPECT_EQ(ReadPictureWithQt(dir.file("bad.ppm")), nullptr);
    EXPECT_EQ(ReadPictureWithQt(dir.file("missing.ppm")), nullptr);

    // Installed, it serves the thumbnails of a type code without a reader (212).
    InstallQtPictureReader();
    platform::SIZE full {}, thumb {};
    platform::HGLOBAL t = CreateThumbnailImage(ppm, nullptr, 212, &full, &thumb);
    SetForeignPictureReader(nullptr);
    ASSERT_NE(t, nullptr);
    EXPECT_EQ(full.cx, 3);
    EXPECT_EQ(thumb.cy, 2);
    platform::GlobalFree(t);

    // The load operation takes such codes through the same reader, and ends without one.
    CDibImage picture;
    EXPECT_EQ(picture.LoadFile(ppm, 206, 1), 0); // a code no reader of ours takes
    InstallQtPictureReader();
    const int loaded = picture.LoadFile(ppm, 206, 1);
    SetForeignPictureReader(nullptr);
    ASSERT_NE(loaded, 0);
    EXPECT_EQ(picture.GetSize().cx, 3);
    EXPECT_EQ(picture.GetSize().cy, 2);
    EXPECT_EQ(picture.GetBitCount(), 24);
    // Rows land the right way up, each colour where the file put it.
    const std::pair<platform::POINT, platform::COLORREF> pixels[] = { { { 0, 0 }, platform::RGB(255, 0, 0) },
        { { 2, 0 }, platform::RGB(0, 0, 255) }, { { 0, 1 }, platform::RGB(255, 255, 255) },
        { { 2, 1 }, platform::RGB(128, 128, 128) } };
    for (const auto& [at, colour] : pixels) {
        platform::COLORREF got = 0;
        ASSERT_EQ(picture.GetPixelRGB(at.x, at.y, got), 1);
        EXPECT_EQ(got, colour) << at.x << "," << at.y;
    }
}

// Metafiles and icons named .jpg open and get their thumbnails by their bytes: the JPEG decoder
// refuses them and their first bytes say what they are.
TEST(QtPictureReader, PicturesNamedJpegAreReadByTheirBytes)
{
    struct Case {
        const char* fixture;
        int width, height;
        platform::POINT first, second; // two telling pixels and their colours
        platform::COLORREF firstColour, secondColour;
    };
    // The metafiles: a red rectangle on a blue ground; the icon: red at the top, blue below.
    const Case cases[] = {
        { "metafile/rect.emf", 100, 50, { 50, 25 }, { 3, 3 }, platform::RGB(255, 0, 0), platform::RGB(0, 0, 255) },
        { "metafile/rect.wmf", 100, 50, { 50, 25 }, { 3, 3 }, platform::RGB(255, 0, 0), platform::RGB(0, 0, 255) },
        { "metafile/icon-named.jpg", 24, 16, { 0, 0 }, { 0, 15 }, platform::RGB(255, 0, 0), platform::RGB(0, 0, 255) },
    };
    InstallQtPictureReader();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.fixture);
        TempDir dir;
        const std::string named = dir.file("drawing.jpg");
        std::filesystem::copy_file(std::string(TESS_TEST_DATA) + "/" + c.fixture, named);
        CDibImage picture;
        ASSERT_EQ(picture.LoadFile(named, 203, 1), 1);
        EXPECT_EQ(picture.GetSize().cx, c.width);
        EXPECT_EQ(picture.GetSize().cy, c.height);
        const auto near = [](platform::COLORREF got, platform::COLORREF want) {
            return std::abs(platform::GetRValue(got) - platform::GetRValue(want)) <= 16
                && std::abs(platform::GetGValue(got) - platform::GetGValue(want)) <= 16
                && std::abs(platform::GetBValue(got) - platform::GetBValue(want)) <= 16;
        };
        platform::COLORREF first = 0, second = 0;
        ASSERT_EQ(picture.GetPixelRGB(c.first.x, c.first.y, first), 1);
        ASSERT_EQ(picture.GetPixelRGB(c.second.x, c.second.y, second), 1);
        EXPECT_TRUE(near(first, c.firstColour)) << std::hex << first;
        EXPECT_TRUE(near(second, c.secondColour)) << std::hex << second;

        platform::SIZE full {}, thumb {};
        platform::HGLOBAL t = CreateThumbnailImage(named, nullptr, 203, &full, &thumb);
        ASSERT_NE(t, nullptr);
        EXPECT_EQ(full.cx, c.width);
        EXPECT_EQ(thumb.cy, c.height);
        platform::GlobalFree(t);
    }
    SetForeignPictureReader(nullptr);
    SetMetafilePictureReader(nullptr);
}

// A PNG whose text chunk claims 1.7 GB, under its own name and under one our readers have no
// reader for: Qt's reader is not asked to set the memory aside.
TEST(QtPictureReader, APngClaimingMoreThanItHoldsIsRefusedWithoutTheMemory)
{
    TempDir dir;
    const std::string renamed = dir.file("lying.xyz");
    std::filesystem::copy_file(std::string(TESS_TEST_DATA) + "/png/crashers/png-text-length-beyond-file.png", renamed);
    for (const std::string& path : { std::string(TESS_TEST_DATA) + "/png/crashers/png-text-length-beyond-file.png", renamed }) {
        SCOPED_TRACE(path);
        platform::HGLOBAL dib = nullptr;
        const auto largest = testsupport::LargestAllocation([&dib, &path] { dib = ReadPictureWithQt(path); });
        EXPECT_EQ(dib, nullptr);
        platform::GlobalFree(dib);
        if (largest)
            EXPECT_LT(*largest, testsupport::kCrasherAllocationLimit);
    }
}

// Linear DNG files written with libtiff for the camera raw tests of both programs: a photo with
// a red left half and a blue right half in linear sRGB (the colour matrix is sRGB's own) with the
// camera's white balance neutral, its orientation and shooting time, and optionally a stored
// green preview, as plain bytes or as JPEG. LibRaw takes no file below 22 pixels a side for a camera's.
#pragma once

#include "platform/systime.h"

#include <gtest/gtest.h>
#include <tiffio.h>

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace testsupport {

constexpr int kDngWidth = 64;
constexpr int kDngHeight = 48;
inline constexpr char kShotTime[] = "2021:06:15 13:45:30";

// The shooting time read back as the camera's clock showed it (a Tuesday).
inline void ExpectDngShotTime(const platform::SYSTEMTIME& shot)
{
    EXPECT_EQ(shot.wYear, 2021);
    EXPECT_EQ(shot.wMonth, 6);
    EXPECT_EQ(shot.wDay, 15);
    EXPECT_EQ(shot.wDayOfWeek, 2);
    EXPECT_EQ(shot.wHour, 13);
    EXPECT_EQ(shot.wMinute, 45);
    EXPECT_EQ(shot.wSecond, 30);
    EXPECT_EQ(shot.wMilliseconds, 0);
}

struct DngSpec {
    int orientation = 1;
    bool thumbnail = false;
    bool jpegThumbnail = false; // the preview, when there is one, compressed as JPEG
    // The photo's directory before its sensor data, as cameras write them (libtiff's own order
    // is data first); so a file cut in the data keeps the directory that describes it.
    bool directoryFirst = false;
};

inline void WriteDng(const std::string& path, const DngSpec& spec)
{
    std::unique_ptr<TIFF, void (*)(TIFF*)> tif(TIFFOpen(path.c_str(), "w"), TIFFClose);
    ASSERT_TRUE(tif);
    TIFF* t = tif.get();
    static const std::uint8_t version[4] = { 1, 4, 0, 0 };
    // XYZ (D65) to linear sRGB.
    static const float matrix[9] = { 3.2406f, -1.5372f, -0.4986f, -0.9689f, 1.8758f, 0.0415f, 0.0557f, -0.2040f,
        1.0570f };
    static const float neutral[3] = { 1, 1, 1 };
    auto commonTags = [&] {
        TIFFSetField(t, TIFFTAG_DNGVERSION, version);
        TIFFSetField(t, TIFFTAG_MAKE, "Korvelline");
        TIFFSetField(t, TIFFTAG_MODEL, "Linear Test");
        TIFFSetField(t, TIFFTAG_UNIQUECAMERAMODEL, "Korvelline Linear Test");
        TIFFSetField(t, TIFFTAG_COLORMATRIX1, 9, matrix);
        TIFFSetField(t, TIFFTAG_CALIBRATIONILLUMINANT1, 21);
        TIFFSetField(t, TIFFTAG_ASSHOTNEUTRAL, 3, neutral);
        TIFFSetField(t, TIFFTAG_ORIENTATION, spec.orientation);
        TIFFSetField(t, TIFFTAG_DATETIME, kShotTime);
    };
    auto rgbLayout = [&](int width, int height, int bits) {
        TIFFSetField(t, TIFFTAG_IMAGEWIDTH, width);
        TIFFSetField(t, TIFFTAG_IMAGELENGTH, height);
        TIFFSetField(t, TIFFTAG_BITSPERSAMPLE, bits);
        TIFFSetField(t, TIFFTAG_SAMPLESPERPIXEL, 3);
        TIFFSetField(t, TIFFTAG_PLANARCONFIG, PLANARCONFIG_CONTIG);
        TIFFSetField(t, TIFFTAG_COMPRESSION, COMPRESSION_NONE);
        TIFFSetField(t, TIFFTAG_ROWSPERSTRIP, height);
    };
    if (spec.thumbnail) {
        // The first directory is the preview (green); the photo follows as its sub-directory.
        TIFFSetField(t, TIFFTAG_SUBFILETYPE, FILETYPE_REDUCEDIMAGE);
        rgbLayout(kDngWidth / 2, kDngHeight / 2, 8);
        if (spec.jpegThumbnail) {
            // Each strip a whole JPEG stream with its own tables, as cameras store previews.
            TIFFSetField(t, TIFFTAG_COMPRESSION, COMPRESSION_JPEG);
            TIFFSetField(t, TIFFTAG_PHOTOMETRIC, PHOTOMETRIC_YCBCR);
            TIFFSetField(t, TIFFTAG_JPEGTABLESMODE, 0);
            TIFFSetField(t, TIFFTAG_JPEGCOLORMODE, JPEGCOLORMODE_RGB);
        } else {
            TIFFSetField(t, TIFFTAG_PHOTOMETRIC, PHOTOMETRIC_RGB);
        }
        commonTags();
        toff_t subIfd[1] = { 0 };
        TIFFSetField(t, TIFFTAG_SUBIFD, 1, subIfd);
        std::vector<std::uint8_t> preview(std::size_t(kDngWidth / 2) * (kDngHeight / 2) * 3);
        for (std::size_t i = 0; i < preview.size(); i += 3)
            preview[i + 1] = 200;
        ASSERT_GT(TIFFWriteEncodedStrip(t, 0, preview.data(), tmsize_t(preview.size())), 0);
        ASSERT_TRUE(TIFFWriteDirectory(t));
        TIFFSetField(t, TIFFTAG_SUBFILETYPE, 0);
    } else {
        commonTags();
    }
    rgbLayout(kDngWidth, kDngHeight, 16);
    TIFFSetField(t, TIFFTAG_PHOTOMETRIC, 34892); // linear raw
    static const std::uint32_t white = 65535;
    TIFFSetField(t, TIFFTAG_WHITELEVEL, 1, &white);
    std::vector<std::uint16_t> pixels(std::size_t(kDngWidth) * kDngHeight * 3);
    for (int y = 0; y < kDngHeight; ++y)
        for (int x = 0; x < kDngWidth; ++x) {
            std::uint16_t* p = &pixels[(std::size_t(y) * kDngWidth + x) * 3];
            p[0] = x < kDngWidth / 2 ? 40000 : 3000;
            p[1] = 3000;
            p[2] = x < kDngWidth / 2 ? 3000 : 40000;
        }
    if (spec.directoryFirst)
        ASSERT_TRUE(TIFFCheckpointDirectory(t));
    ASSERT_GT(TIFFWriteEncodedStrip(t, 0, pixels.data(), tmsize_t(pixels.size() * 2)), 0);
    ASSERT_TRUE(TIFFWriteDirectory(t));
}

} // namespace testsupport

// Colour balance, hue-saturation, posterize, threshold, desaturate and red eye against tables and
// independent computations (Python's colorsys and numpy, ImageMagick).
#include "engine/pixel/color_adjust.h"

#include "adjust_reference.h"
#include "engine/pixel/colorspace.h"
#include "engine/pixel/lut.h"
#include "platform/files.h"

#include <gtest/gtest.h>

#include <filesystem>

#include <unistd.h>

namespace engine {
namespace {

using testsupport::AdjustReference;

TEST(ColorBalance, RangesMoveRedAsTabled)
{
    struct Case {
        int range;
        double value;
        int in;
        int out;
    };
    const Case cases[] = {
        { kBalanceHighlights, 100, 0, 7 },
        { kBalanceHighlights, 100, 64, 151 },
        { kBalanceHighlights, 100, 128, 224 },
        { kBalanceHighlights, 100, 200, 255 },
        { kBalanceMidtones, 100, 64, 114 },
        { kBalanceMidtones, 100, 128, 194 },
        { kBalanceShadows, -100, 128, 31 },
        { kBalanceShadows, -100, 200, 115 },
    };
    for (const Case& c : cases) {
        double cyanRed[3] = {}, none[3] = {};
        cyanRed[c.range] = c.value;
        ColorBalanceLookups lookups;
        ColorBalanceCreateLookupTables(cyanRed, none, none, &lookups);
        EXPECT_EQ(lookups.red[c.in], c.out) << c.range << " " << c.value << " " << c.in;
        EXPECT_EQ(lookups.green[c.in], c.in);
    }
}

TEST(ColorBalance, ZeroValuesLeaveEveryPixelAndPreserveLuminosityKeepsLightness)
{
    std::vector<std::uint8_t> pixels;
    for (int i = 0; i < 4096; ++i)
        for (int c = 0; c < 3; ++c)
            pixels.push_back(static_cast<std::uint8_t>((i * (c * 37 + 11)) & 255));
    const std::vector<std::uint8_t> original = pixels;
    PixelRegion region;
    PixelRegionInitBuffer(&region, pixels.data(), 0, 0, 64, 64, 3, true);
    double zero[3] = {};
    ColorBalanceLookups lookups;
    ColorBalanceCreateLookupTables(zero, zero, zero, &lookups);
    ColorBalanceRegion(&region, &region, &lookups, false);
    EXPECT_EQ(pixels, original);

    double push[3] = { 40, 80, -60 };
    ColorBalanceCreateLookupTables(push, zero, push, &lookups);
    ColorBalanceRegion(&region, &region, &lookups, true);
    for (size_t p = 0; p < pixels.size(); p += 3) {
        const int before = RgbToLightnessInt(original[p + 2], original[p + 1], original[p]);
        const int after = RgbToLightnessInt(pixels[p + 2], pixels[p + 1], pixels[p]);
        ASSERT_NEAR(after, before, 1) << p / 3;
    }
}

TEST(HueSaturation, TransfersFollowTheirFormulas)
{
    double hue[7] = {}, light[7] = {}, sat[7] = {};
    hue[0] = 180;
    light[0] = -100;
    sat[0] = -100;
    HueSaturationTransfers t;
    HueSaturationCalculateTransfers(hue, light, sat, &t);
    for (int i = 0; i < 256; ++i) {
        const int expected = i + 127 >= 256 ? i + 127 - 255 : i + 127;
        ASSERT_EQ(t.hue[3][i], expected) << i;
        ASSERT_EQ(t.lightness[0][i], i * 128 / 255) << i;
        ASSERT_EQ(t.saturation[5][i], 0) << i;
    }
    light[0] = 100;
    HueSaturationCalculateTransfers(hue, light, sat, &t);
    EXPECT_EQ(t.lightness[0][0], 127);

    // Saturation -100 leaves greys of the pixels' lightness.
    light[0] = 0;
    HueSaturationCalculateTransfers(hue, light, sat, &t);
    std::uint8_t px[6] = { 10, 200, 50, 255, 0, 40 };
    PixelRegion region;
    PixelRegionInitBuffer(&region, px, 0, 0, 2, 1, 3, true);
    HueSaturationRegion(&region, &region, &t);
    for (int c = 0; c < 3; ++c) {
        EXPECT_EQ(px[c], 105);
        EXPECT_EQ(px[3 + c], 127);
    }

    // Values summed beyond a whole turn still land on the circle.
    for (double total : { 720.0, -720.0, 1080.0, -1000.0 }) {
        hue[0] = total / 2;
        hue[2] = total / 2;
        HueSaturationCalculateTransfers(hue, light, sat, &t);
        for (int i = 0; i < 256; ++i) {
            ASSERT_GE(t.hue[1][i], 0) << total;
            ASSERT_LE(t.hue[1][i], 255) << total;
        }
    }
}

TEST(HueSaturation, MatchesColorsysHls)
{
    struct Case {
        double hue, lightness, saturation;
        int sector; // -1: the master range
    };
    const Case cases[] = {
        { 180, 0, 0, -1 },
        { 60, 0, 0, 1 },
        { 0, -50, 0, -1 },
        { 0, 40, 0, -1 },
        { 0, 0, -100, -1 },
        { 0, 0, 45, 4 },
    };
    const auto path = std::filesystem::temp_directory_path() / ("tess_hue_" + std::to_string(::getpid()));
    for (const Case& c : cases) {
        double hue[7] = {}, light[7] = {}, sat[7] = {};
        const int at = c.sector < 0 ? 0 : c.sector + 1;
        hue[at] = c.hue;
        light[at] = c.lightness;
        sat[at] = c.saturation;
        HueSaturationTransfers t;
        HueSaturationCalculateTransfers(hue, light, sat, &t);
        std::string lines;
        for (int r = 0; r < 256; r += 17)
            for (int g = 0; g < 256; g += 17)
                for (int b = 0; b < 256; b += 17) {
                    std::uint8_t px[3] = { static_cast<std::uint8_t>(b), static_cast<std::uint8_t>(g),
                        static_cast<std::uint8_t>(r) };
                    PixelRegion region;
                    PixelRegionInitBuffer(&region, px, 0, 0, 1, 1, 3, true);
                    HueSaturationRegion(&region, &region, &t);
                    lines += std::to_string(r) + " " + std::to_string(g) + " " + std::to_string(b) + " "
                        + std::to_string(px[2]) + " " + std::to_string(px[1]) + " " + std::to_string(px[0]) + "\n";
                }
        ASSERT_TRUE(platform::WriteFileReplacing(path.string(), lines));
        const auto deviations = AdjustReference("huecheck '" + path.string() + "' " + std::to_string(c.hue) + " "
            + std::to_string(c.lightness) + " " + std::to_string(c.saturation) + " " + std::to_string(c.sector));
        std::filesystem::remove(path);
        if (deviations.empty())
            GTEST_SKIP() << "python3 with numpy is not installed (scripts/deps installs it)";
        // In hundredths of a level. The engine works on whole HLS levels and truncates on the way
        // in and out, which costs up to a level and a half of hue and two and a half of lightness.
        ASSERT_EQ(deviations.size(), 16u * 16 * 16);
        for (size_t i = 0; i < deviations.size(); ++i) {
            ASSERT_LE(deviations[i].at(0), 150) << c.hue << " pixel " << i;
            ASSERT_LE(deviations[i].at(1), 250) << c.lightness << " pixel " << i;
        }
    }
}

TEST(HueSaturation, AYellowValueMovesOnlyYellowHues)
{
    double hue[7] = {}, light[7] = {}, sat[7] = {};
    hue[2] = 60;
    HueSaturationTransfers t;
    HueSaturationCalculateTransfers(hue, light, sat, &t);
    for (int r = 0; r < 256; r += 5)
        for (int g = 0; g < 256; g += 5)
            for (int b = 0; b < 256; b += 51) {
                std::uint8_t px[3] = { static_cast<std::uint8_t>(b), static_cast<std::uint8_t>(g),
                    static_cast<std::uint8_t>(r) };
                PixelRegion region;
                PixelRegionInitBuffer(&region, px, 0, 0, 1, 1, 3, true);
                HueSaturationRegion(&region, &region, &t);
                int h = r, l = g, s = b;
                RgbToHlsInt(&h, &l, &s);
                int back[3] = { h, l, s };
                HlsToRgbInt(&back[0], &back[1], &back[2]);
                const bool yellow = h >= 43 && h <= 84;
                const bool moved = px[2] != back[0] || px[1] != back[1] || px[0] != back[2];
                if (!yellow)
                    ASSERT_FALSE(moved) << r << "," << g << "," << b << " hue " << h;
                else if (s > 60)
                    ASSERT_TRUE(moved) << r << "," << g << "," << b << " hue " << h;
            }
}

TEST(Posterize, TwoLevelsEqualImageMagick)
{
    if (!enginetest::ConvertTool())
        GTEST_SKIP() << "ImageMagick is not installed (scripts/deps installs it)";
    std::vector<std::uint8_t> ramp(256 * 3);
    for (int i = 0; i < 256 * 3; ++i)
        ramp[i] = static_cast<std::uint8_t>(i / 3);
    const auto dir = std::filesystem::temp_directory_path() / ("tess_post_" + std::to_string(::getpid()));
    std::filesystem::create_directories(dir);
    enginetest::WritePpm((dir / "in.ppm").string(), 256, 1, ramp);
    enginetest::RunTool(std::string(enginetest::ConvertTool()) + " '" + (dir / "in.ppm").string() + "' -posterize 2 '"
        + (dir / "out.ppm").string() + "'");
    int w = 0, h = 0;
    std::vector<std::uint8_t> expected;
    const bool read = enginetest::ReadPpm((dir / "out.ppm").string(), w, h, expected);
    std::filesystem::remove_all(dir);
    ASSERT_TRUE(read);
    ASSERT_EQ(expected.size(), ramp.size());
    for (int levels : { 1, 2 }) {
        LookupTable lut;
        ASSERT_TRUE(PosterizeLutSetup(&lut, levels, 3));
        for (int i = 0; i < 256; ++i)
            for (int c = 0; c < 3; ++c)
                ASSERT_EQ(lut.tables[c][i], expected[i * 3 + c]) << levels << " " << i;
        TempBufRelease(lut.tables);
    }
}

TEST(PixelOperations, ThresholdDesaturateAndRedEyeMatchNumpy)
{
    const auto reference = AdjustReference("pixels");
    if (reference.empty())
        GTEST_SKIP() << "python3 with numpy is not installed (scripts/deps installs it)";
    const int n = static_cast<int>(reference.size());
    std::vector<std::uint8_t> source(n * 3), alpha(n);
    for (int p = 0; p < n; ++p) {
        for (int c = 0; c < 3; ++c)
            source[p * 3 + c] = static_cast<std::uint8_t>(reference[p][2 - c]);
        alpha[p] = static_cast<std::uint8_t>(p);
    }
    std::vector<std::uint8_t> thr(n * 3), thrAlpha(n, 7), desat = source, redeye = source;
    PixelRegion src, dest;
    PixelRegionInitBuffer(&src, source.data(), 0, 0, n, 1, 3, false);
    src.alpha = alpha.data();
    PixelRegionInitBuffer(&dest, thr.data(), 0, 0, n, 1, 3, true);
    dest.alpha = thrAlpha.data();
    ThresholdRegion(&src, &dest, 100, 200, true);
    DesaturateRow(desat.data(), n, 3);
    // Every other pixel under the mask.
    std::vector<std::uint8_t> mask(n);
    for (int p = 0; p < n; p += 2)
        mask[p] = 255;
    PixelRegion image, maskRegion;
    PixelRegionInitBuffer(&image, redeye.data(), 0, 0, n, 1, 3, true);
    PixelRegionInitBuffer(&maskRegion, mask.data(), 0, 0, n, 1, 1, false);
    RedEyeRegion(&image, &maskRegion);
    for (int p = 0; p < n; ++p) {
        const auto& line = reference[p];
        for (int c = 0; c < 3; ++c) {
            ASSERT_EQ(thr[p * 3 + c], line[4]) << p;
            ASSERT_EQ(desat[p * 3 + c], line[3]) << p;
        }
        ASSERT_EQ(thrAlpha[p], alpha[p]);
        ASSERT_EQ(redeye[p * 3 + 2], p % 2 == 0 ? line[5] : line[0]) << p;
        ASSERT_EQ(redeye[p * 3 + 1], line[1]);
        ASSERT_EQ(redeye[p * 3 + 0], line[2]);
    }
}

TEST(PixelOperations, NamedExamples)
{
    std::uint8_t desat[3] = { 50, 200, 10 }; // blue, green, red
    DesaturateRow(desat, 1, 3);
    EXPECT_EQ(desat[0], 105);
    EXPECT_EQ(desat[2], 105);
    std::uint8_t eye[3] = { 60, 40, 250 }, on = 1;
    PixelRegion image, mask;
    PixelRegionInitBuffer(&image, eye, 0, 0, 1, 1, 3, true);
    PixelRegionInitBuffer(&mask, &on, 0, 0, 1, 1, 1, false);
    RedEyeRegion(&image, &mask);
    EXPECT_EQ(eye[2], 50);
    // Threshold 127..255 whitens a pixel whose largest component is 127; a grey layer reads byte 0.
    std::uint8_t px[3] = { 0, 127, 0 };
    PixelRegionInitBuffer(&image, px, 0, 0, 1, 1, 3, true);
    ThresholdRegion(&image, &image, 127, 255, true);
    EXPECT_EQ(px[0], 255);
    std::uint8_t grey = 126;
    PixelRegionInitBuffer(&image, &grey, 0, 0, 1, 1, 1, true);
    ThresholdRegion(&image, &image, 127, 255, false);
    EXPECT_EQ(grey, 0);
}

} // namespace
} // namespace engine

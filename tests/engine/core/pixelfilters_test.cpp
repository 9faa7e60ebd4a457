// Point, histogram, noise and kernel filters of the engine image.
#include "engine/core/DibImage.h"
#include "fixtures.h"
#include "platform/messages.h"
#include "platform/msgbox.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <functional>
#include <vector>

using namespace engine;
using enginetest::ConvertTool;
using enginetest::Dib24;
using enginetest::Greys;
using enginetest::Pattern;
using Image = enginetest::TestImage;

namespace {

// An 8-bit grey image whose index is its level.
std::unique_ptr<CDibImage> Gray8(int w, int h, const std::vector<std::uint8_t>& levels)
{
    auto image = std::make_unique<CDibImage>();
    image->CreateGray8(w, h);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
            image->SetPixel(x, y, levels[static_cast<std::size_t>(y) * w + x]);
    return image;
}

std::vector<std::uint8_t> Levels(const CDibImage& image)
{
    std::vector<std::uint8_t> out;
    for (int y = 0; y < image.height; ++y)
        for (int x = 0; x < image.width; ++x)
            out.push_back(static_cast<std::uint8_t>(image.GetPixelValue(x, y)));
    return out;
}

struct ProgressRecorder : platform::MessageTarget {
    bool post(platform::UINT, platform::WPARAM, platform::LPARAM) override { return false; }
    platform::LRESULT send(platform::UINT message, platform::WPARAM w, platform::LPARAM l) override
    {
        messages.push_back({ message, w, l });
        return 0;
    }
    struct Message {
        platform::UINT message;
        platform::WPARAM w;
        platform::LPARAM l;
    };
    std::vector<Message> messages;
};

class PixelFilterTest : public enginetest::IsolatedTest {
protected:
    // Runs ImageMagick on the pixels and returns its result; empty when it is not there.
    std::vector<std::uint8_t> Magick(int w, int h, const std::vector<std::uint8_t>& rgb, const std::string& operation)
    {
        if (!ConvertTool())
            return {};
        enginetest::WritePpm(path("in.ppm"), w, h, rgb);
        enginetest::RunTool(std::string(ConvertTool()) + " " + path("in.ppm") + " " + operation + " " + path("out.ppm"));
        int rw = 0, rh = 0;
        std::vector<std::uint8_t> out;
        if (!enginetest::ReadPpm(path("out.ppm"), rw, rh, out) || rw != w || rh != h) {
            ADD_FAILURE() << "convert failed: " << operation;
        }
        return out;
    }
};

int MaxDifference(const std::vector<std::uint8_t>& a, const std::vector<std::uint8_t>& b)
{
    EXPECT_EQ(a.size(), b.size());
    int worst = 0;
    for (std::size_t i = 0; i < std::min(a.size(), b.size()); ++i)
        worst = std::max(worst, std::abs(a[i] - b[i]));
    return worst;
}

TEST_F(PixelFilterTest, InvertMatchesNegateAndGreyOnlyKeepsColours)
{
    auto rgb = Pattern(13, 7);
    rgb[0] = rgb[1] = rgb[2] = 40; // one grey pixel
    Image all(13, 7, rgb), grey(13, 7, rgb);
    ASSERT_EQ(all.dib.Invert(), 1);
    if (auto reference = Magick(13, 7, rgb, "-negate"); !reference.empty()) {
        EXPECT_EQ(MaxDifference(all.rgb(), reference), 0); // both are 255 - c per channel
    }
    ASSERT_EQ(grey.dib.Invert(nullptr, 1), 1);
    auto out = grey.rgb();
    EXPECT_EQ(out[0], 215);
    EXPECT_TRUE(std::equal(out.begin() + 3, out.end(), rgb.begin() + 3));
}

TEST_F(PixelFilterTest, PointFiltersFollowTheirFormulas)
{
    // One pixel (R, G, B) = (200, 100, 50): luma 0.299*200 + 0.587*100 + 0.114*50 = 124.2.
    struct Case {
        const char* name;
        std::function<int(CDibImage&)> run;
        std::vector<std::uint8_t> expected;
    };
    const std::vector<Case> cases = {
        { "grey 0.30/0.59/0.11", [](CDibImage& i) { return i.GrayScale(); }, { 124, 124, 124 } },
        { "threshold below luma", [](CDibImage& i) { return i.ThresholdFilter(124.1); }, { 255, 255, 255 } },
        { "threshold above luma", [](CDibImage& i) { return i.ThresholdFilter(124.3); }, { 0, 0, 0 } },
        { "solarize 50%: t = 128", [](CDibImage& i) { return i.Solarize(50); }, { 55, 100, 50 } },
        { "solarize 0%", [](CDibImage& i) { return i.Solarize(0); }, { 55, 155, 205 } },
    };
    for (const auto& c : cases) {
        Image image(1, 1, { 200, 100, 50 });
        EXPECT_EQ(c.run(image.dib), 1) << c.name;
        EXPECT_EQ(image.rgb(), c.expected) << c.name;
    }
}

TEST_F(PixelFilterTest, EightBitImages)
{
    // The 24-bit-only filters succeed and change nothing.
    std::vector<std::uint8_t> levels = { 10, 200, 30, 90 };
    for (auto run : std::vector<std::function<int(CDibImage&)>> { [](CDibImage& i) { return i.GrayScale(); },
             [](CDibImage& i) { return i.Invert(); }, [](CDibImage& i) { return i.AddNoise(100, 1); },
             [](CDibImage& i) { return i.Blur(); }, [](CDibImage& i) { return i.MeanFilter(); } }) {
        auto image = Gray8(2, 2, levels);
        EXPECT_EQ(run(*image), 1);
        EXPECT_EQ(Levels(*image), levels);
    }
    // Solarize and the threshold treat the index as the grey level.
    auto image = Gray8(2, 2, levels);
    ASSERT_EQ(image->Solarize(50), 1);
    EXPECT_EQ(Levels(*image), (std::vector<std::uint8_t> { 10, 55, 30, 90 }));
    ASSERT_EQ(image->ThresholdFilter(30), 1);
    EXPECT_EQ(Levels(*image), (std::vector<std::uint8_t> { 0, 255, 255, 255 }));
}

TEST_F(PixelFilterTest, AutoContrastAndEqualize)
{
    // One level: Auto Contrast fails and leaves the picture; Equalize maps it to 255 (0 stays 0).
    auto flat = Gray8(4, 4, std::vector<std::uint8_t>(16, 77));
    EXPECT_EQ(flat->AutoContrast(), 0);
    EXPECT_EQ(Levels(*flat), std::vector<std::uint8_t>(16, 77));
    EXPECT_EQ(flat->Equalize(), 1);
    EXPECT_EQ(Levels(*flat), std::vector<std::uint8_t>(16, 255));
    auto black = Gray8(2, 2, std::vector<std::uint8_t>(4, 0));
    EXPECT_EQ(black->Equalize(), 1);
    EXPECT_EQ(Levels(*black), std::vector<std::uint8_t>(4, 0));

    // Two levels stretch to 0 and 254.
    auto two = Gray8(2, 2, { 50, 50, 100, 100 });
    EXPECT_EQ(two->AutoContrast(), 1);
    EXPECT_EQ(Levels(*two), (std::vector<std::uint8_t> { 0, 0, 254, 254 }));

    // On colour the bounds come from the luma, and every channel goes through the table.
    Image colour(2, 1, { 50, 50, 50, 100, 100, 100 });
    EXPECT_EQ(colour.dib.AutoContrast(), 1);
    EXPECT_EQ(colour.rgb(), (std::vector<std::uint8_t> { 0, 0, 0, 254, 254, 254 }));

    // Equalize of levels 0, 10, 10, 20: C = 1, 3, 4; D = 3.
    auto ramp = Gray8(4, 1, { 0, 10, 10, 20 });
    EXPECT_EQ(ramp->Equalize(), 1);
    EXPECT_EQ(Levels(*ramp), (std::vector<std::uint8_t> { 0, 170, 170, 255 }));
}

TEST_F(PixelFilterTest, AddNoise)
{
    Image image(8, 8, 100);
    EXPECT_EQ(image.dib.AddNoise(0, 1), 0);
    EXPECT_EQ(image.dib.AddNoise(101, 1), 0);
    EXPECT_EQ(image.rgb(), std::vector<std::uint8_t>(8 * 8 * 3, 100));

    // Poisson noise on black stays black.
    Image black(8, 8, 0);
    std::srand(7);
    EXPECT_EQ(black.dib.AddNoise(100, 0), 1);
    EXPECT_EQ(black.rgb(), std::vector<std::uint8_t>(8 * 8 * 3, 0));

    // Poisson values keep the mean of the input, in steps of 20 (255 where they pass it).
    std::srand(11);
    double sum = 0;
    for (int i = 0; i < 4000; ++i) {
        int v = NoiseValue(100, 5);
        EXPECT_TRUE(v % 20 == 0 || v == 255) << v;
        sum += v;
    }
    EXPECT_NEAR(sum / 4000, 100, 5);

    // Amount 100 gives nearly every pixel noise (the draws are 15-bit, as on every system).
    std::srand(3);
    EXPECT_EQ(image.dib.AddNoise(100, 1), 1);
    auto out = image.rgb();
    int changed = 0;
    for (std::size_t i = 0; i < out.size(); i += 3)
        changed += out[i] != 100 || out[i + 1] != 100 || out[i + 2] != 100;
    EXPECT_GE(changed, 60);
    // Amount 1 touches about one pixel in a hundred.
    Image sparse(100, 100, 100);
    EXPECT_EQ(sparse.dib.AddNoise(1, 1), 1);
    out = sparse.rgb();
    changed = 0;
    for (std::size_t i = 0; i < out.size(); i += 3)
        changed += out[i] != 100 || out[i + 1] != 100 || out[i + 2] != 100;
    EXPECT_GT(changed, 40);
    EXPECT_LT(changed, 200);
}

TEST_F(PixelFilterTest, FunctorFilters)
{
    // A vertical step from 10 to 50 between columns 1 and 2 of a 4x3 picture.
    std::vector<std::uint8_t> rgb;
    for (int y = 0; y < 3; ++y)
        for (int x = 0; x < 4; ++x)
            rgb.insert(rgb.end(), 3, x < 2 ? 10 : 50);
    Image vertical(4, 3, rgb);
    ASSERT_EQ(vertical.dib.EnhanceVerticalEdges(), 1);
    // Inside: (-1 - 2 - 1)*left + (1 + 2 + 1)*right; the one-pixel border keeps its colour.
    EXPECT_EQ(vertical.red(1, 1), 160);
    EXPECT_EQ(vertical.red(2, 1), 160);
    EXPECT_EQ(vertical.red(3, 1), 50);
    EXPECT_EQ(vertical.red(0, 1), 10);
    EXPECT_EQ(vertical.red(1, 0), 10);
    Image horizontal(4, 3, rgb);
    ASSERT_EQ(horizontal.dib.EnhanceHorizontalEdges(), 1);
    EXPECT_EQ(horizontal.red(1, 1), 0);

    // Mean averages what lies inside: a corner of a 2x2 image sees all four pixels.
    Image mean(2, 2, { 0, 0, 0, 40, 40, 40, 80, 80, 80, 120, 120, 120 });
    ASSERT_EQ(mean.dib.MeanFilter(), 1);
    EXPECT_EQ(mean.rgb(), std::vector<std::uint8_t>(12, 60));

    // Blur keeps a flat 7x7 picture and its three-pixel border on anything smaller.
    Image flat(9, 9, 90);
    ASSERT_EQ(flat.dib.Blur(), 1);
    EXPECT_EQ(flat.rgb(), std::vector<std::uint8_t>(9 * 9 * 3, 90));
    auto pattern = Pattern(6, 6);
    Image small(6, 6, pattern);
    ASSERT_EQ(small.dib.Blur(), 1);
    EXPECT_EQ(small.rgb(), pattern);
}

TEST_F(PixelFilterTest, NarrowPicturesAreNeverReadOutside)
{
    // 1 and 2 pixels wide or high: every filter either works within the picture or refuses.
    for (auto [w, h] : std::vector<std::pair<int, int>> { { 1, 1 }, { 1, 5 }, { 2, 5 }, { 5, 1 }, { 5, 2 } }) {
        auto rgb = Pattern(w, h);
        Image image(w, h, rgb);
        EXPECT_EQ(image.dib.EnhanceVerticalEdges(), 1);
        EXPECT_EQ(image.dib.Blur(), 1);
        EXPECT_EQ(image.rgb(), rgb) << w << "x" << h;
        EXPECT_EQ(image.dib.MeanFilter(), 1);
        EXPECT_EQ(image.dib.Sharpen(0), 0);
        EXPECT_EQ(image.dib.Emboss(5), 0);
        EXPECT_EQ(image.dib.DetectEdges(100000), 0);
        EXPECT_EQ(image.dib.GaussianKernelBlur(0, 50), 0);
        EXPECT_EQ(image.dib.UnsharpMask(1, 1, 1, 0), 0);
    }
}

TEST_F(PixelFilterTest, ConvolveWrapsAroundAndRefusesLargerKernels)
{
    const double box[9] = { 1, 1, 1, 1, 1, 1, 1, 1, 1 };
    Image tiny(2, 3, 0);
    EXPECT_EQ(tiny.dib.Convolve(3, box), 0);

    // A bright right column bleeds into the left one, not the middle one's left neighbour.
    std::vector<std::uint8_t> rgb;
    for (int y = 0; y < 3; ++y)
        for (int x = 0; x < 4; ++x)
            rgb.insert(rgb.end(), 3, x == 3 ? 90 : 0);
    Image image(4, 3, rgb);
    ProgressRecorder progress;
    ASSERT_EQ(image.dib.Convolve(3, box, &progress), 1);
    EXPECT_EQ(image.red(0, 1), 30);
    EXPECT_EQ(image.red(1, 1), 0);
    EXPECT_EQ(image.red(2, 1), 30);
    EXPECT_EQ(image.red(3, 1), 30);

    // The range is sent once as MAKELPARAM(0, rows), then one position per finished row.
    ASSERT_EQ(progress.messages.size(), 4u);
    EXPECT_EQ(progress.messages[0].message, 0x0401u);
    EXPECT_EQ(progress.messages[0].l, 3 << 16);
    for (int i = 1; i <= 3; ++i) {
        EXPECT_EQ(progress.messages[i].message, 0x0402u);
        EXPECT_EQ(progress.messages[i].w, static_cast<platform::WPARAM>(i));
    }
}

TEST_F(PixelFilterTest, EmbossKernelRows)
{
    // Against a flat field of 128 the weights sum to zero, so a pixel one level up or down
    // shows each weight (clamped at 0) at the mirrored offset.
    auto weightsFrom = [](int delta) {
        std::vector<std::uint8_t> rgb(5 * 5 * 3, 128);
        for (int c = 0; c < 3; ++c)
            rgb[(2 * 5 + 2) * 3 + c] = static_cast<std::uint8_t>(128 + delta);
        Image image(5, 5, rgb);
        EXPECT_EQ(image.dib.Emboss(0), 1);
        std::vector<int> out;
        for (int i = -1; i <= 1; ++i)
            for (int j = -1; j <= 1; ++j)
                out.push_back(image.red(2 - j, 2 - i));
        return out;
    };
    auto up = weightsFrom(1), down = weightsFrom(-1);
    std::vector<int> kernel;
    for (std::size_t k = 0; k < 9; ++k)
        kernel.push_back(up[k] - down[k]);
    EXPECT_EQ(kernel, (std::vector<int> { -8, -2, 0, -21, 0, 21, 0, 2, 8 }));
}

TEST_F(PixelFilterTest, KernelFiltersMatchImageMagickCorrelation)
{
    // ImageMagick's correlation with the same kernel and tiled edges is the same sum; its
    // rounding of the scaled sum may differ by one level.
    auto rgb = Pattern(16, 11, 5);
    struct Case {
        const char* name;
        std::function<int(CDibImage&)> run;
        std::string operation;
    };
    const std::vector<Case> cases = {
        { "emboss", [](CDibImage& i) { return i.Emboss(1); },
            "-virtual-pixel tile -morphology Correlate '3x3: -8,-2,0 -21,0,21 0,2,8'" },
        { "detect edges 5x5", [](CDibImage& i) { return i.DetectEdges(2); },
            "-virtual-pixel tile -morphology Correlate '5x5: -1,-1,-1,-1,-1 -1,-1,-1,-1,-1 -1,-1,24,-1,-1 "
            "-1,-1,-1,-1,-1 -1,-1,-1,-1,-1'" },
    };
    for (const auto& c : cases) {
        Image image(16, 11, rgb);
        ASSERT_EQ(c.run(image.dib), 1) << c.name;
        auto reference = Magick(16, 11, rgb, c.operation);
        if (reference.empty())
            GTEST_SKIP() << "ImageMagick is not installed";
        EXPECT_LE(MaxDifference(image.rgb(), reference), 1) << c.name;
    }
}

TEST_F(PixelFilterTest, SmoothingKeepsFlatPicturesAndUnsharpMaskRaisesSteps)
{
    for (auto run : std::vector<std::function<int(CDibImage&)>> { [](CDibImage& i) { return i.Sharpen(2); },
             [](CDibImage& i) { return i.Soften(1, nullptr, 2); },
             [](CDibImage& i) { return i.GaussianKernelBlur(2.5, 1.0); },
             [](CDibImage& i) { return i.GaussianKernelBlur(0, 1.5); },
             [](CDibImage& i) { return i.UnsharpMask(1, 1, 1, 0); } }) {
        Image flat(8, 8, 77);
        EXPECT_EQ(run(flat.dib), 1);
        EXPECT_EQ(flat.rgb(), std::vector<std::uint8_t>(8 * 8 * 3, 77));
    }
    Image zeroSigma(8, 8, 77);
    EXPECT_EQ(zeroSigma.dib.GaussianKernelBlur(1, 0), 0);

    // A step from 60 to 180: the sides move apart next to it, and a threshold above the
    // step's difference leaves it alone.
    std::vector<std::uint8_t> rgb;
    for (int y = 0; y < 6; ++y)
        for (int x = 0; x < 8; ++x)
            rgb.insert(rgb.end(), 3, x < 4 ? 60 : 180);
    Image sharpened(8, 6, rgb), kept(8, 6, rgb);
    ASSERT_EQ(sharpened.dib.UnsharpMask(1, 1, 1, 0), 1);
    EXPECT_LT(sharpened.red(3, 2), 60);
    EXPECT_GT(sharpened.red(4, 2), 180);
    ASSERT_EQ(kept.dib.UnsharpMask(1, 1, 1, 1.0), 1);
    EXPECT_EQ(kept.rgb(), rgb);
}

TEST_F(PixelFilterTest, CharcoalPaintRunsItsSteps)
{
    // Flat grey: the edges are all 0, so Auto Contrast finds one level and the chain fails.
    Image flat(8, 8, 100);
    EXPECT_EQ(flat.dib.CharcoalPaint(0), 0);
    Image picture(12, 12, Pattern(12, 12, 9));
    ASSERT_EQ(picture.dib.CharcoalPaint(0), 1);
    auto out = picture.rgb();
    for (std::size_t i = 0; i < out.size(); i += 3)
        ASSERT_TRUE(out[i] == out[i + 1] && out[i + 1] == out[i + 2]);
}

} // namespace

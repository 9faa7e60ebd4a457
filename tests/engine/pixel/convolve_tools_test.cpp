// Blur, sharpen, dodge and burn: the matrices and tables, dabs on flat and edge pixels, small
// brushes, out-of-range exposures and the tools' settings.
#include "engine/pixel/convolve_tools.h"

#include "adjust_reference.h"
#include "brush_test_util.h"
#include "engine/core/DibImage.h"
#include "engine/pixel/brush.h"
#include "engine/pixel/brush_mask.h"
#include "engine/pixel/lut.h"
#include "platform/profile.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

using namespace engine;

namespace {

// The brush the tools paint with. The pointer only borrows: each brush is a local unique_ptr of a
// test body, so it has to stay alive until the last stroke that uses it.
CGBrush* g_brush = nullptr;

// A 24-bit image whose red, green and blue bytes are all value(x, y).
template <typename F> std::unique_ptr<CDibImage> greyImage(int w, int h, F value)
{
    // The value is written as one byte three times, so value(x, y) has to stay within 0 to 255;
    // the ramps below reach 63 x 4 = 252 at most.
    auto image = std::make_unique<CDibImage>();
    image->Create(w, h, 24);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
            std::memset(image->GetPixelAddress(x, y), value(x, y), 3);
    return image;
}

int grey(const CDibImage& image, int x, int y)
{
    // One byte stands for the pixel because greyImage gives the three bytes the same value; a
    // change in green or red alone shows only through pixelsOf.
    return image.GetPixelAddress(x, y)[0];
}

std::vector<std::uint8_t> pixelsOf(const CDibImage& image)
{
    // Copies width x 3 bytes from the address of each row, so the result holds no row padding and
    // does not depend on the order in which the image stores its rows.
    std::vector<std::uint8_t> out;
    for (int y = 0; y < image.height; ++y)
        out.insert(out.end(), image.GetPixelAddress(0, y), image.GetPixelAddress(0, y) + image.width * 3);
    return out;
}

class ConvolveToolsTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // Tests write settings into these profile sections. Clearing them first lets every test
        // start from the defaults, whichever test ran before it.
        for (const char* section : { "bss", "db", "qpaint", "brushmask" })
            platform::DeleteProfileValue(section);
        // The lambda reads g_brush when it is called, not now, so a test can swap the brush
        // between strokes without registering a new source.
        SetCurrentBrushSource([] { return g_brush; });
    }
    void TearDown() override
    {
        // The test body's locals are already destroyed here, so g_brush may point to a freed brush
        // and must not be followed. Clearing the source and the pointer keeps the next test from
        // seeing it.
        PaintCoreCleanup();
        BrushMaskCachesFree();
        SetCurrentBrushSource(nullptr);
        g_brush = nullptr;
    }
    // A stroke of a single point. Blur or sharpen is not passed in: the stroke takes it from the
    // "bss" profile section, so a test has to write that setting before calling this.
    static bool dab(CDibImage* image, double x, double y)
    {
        const StrokePoint point { x, y };
        return ConvolveStroke(nullptr, image, 1, &point);
    }
};

} // namespace

TEST_F(ConvolveToolsTest, MatricesFollowTheRate)
{
    struct Case {
        int type;
        double rate;
        int centre;
        int divisor;
    };
    // The centre runs linearly between the rates 0 and 100: for blur, halfway between 640000 and
    // 2500 is 321250. The divisor is the centre plus eight neighbours of 10000, 321250 + 80000 =
    // 401250, which is what keeps flat areas unchanged. A rate of 250 gives the same matrix as
    // 100.
    for (const Case& c : { Case { kConvolveBlur, 50, 321250, 401250 },
             Case { kConvolveSharpen, 50, -2880000, -2800000 }, Case { kConvolveBlur, 0, 640000, 720000 },
             Case { kConvolveBlur, 100, 2500, 82500 }, Case { kConvolveBlur, 250, 2500, 82500 },
             Case { kConvolveSharpen, 0, -5120000, -5040000 }, Case { kConvolveSharpen, 100, -640000, -560000 } }) {
        const ConvolveMatrix m = MakeConvolveMatrix(c.type, c.rate);
        EXPECT_EQ(m.values[12], c.centre) << c.type << " " << c.rate;
        EXPECT_EQ(m.divisor, c.divisor) << c.type << " " << c.rate;
        for (int i = 0; i < 25; ++i) {
            // Row i / 5 and column i % 5 pick the inner 3 x 3 of the 5 x 5 matrix: i = 6 is row 1,
            // column 1 and weighs 10000, while i = 5 is column 0 and weighs nothing. Index 12 is
            // the centre, checked above.
            const bool inner = i / 5 >= 1 && i / 5 <= 3 && i % 5 >= 1 && i % 5 <= 3;
            if (i != 12) {
                EXPECT_EQ(m.values[i], inner ? 10000 : 0) << i;
            }
        }
    }
}

TEST_F(ConvolveToolsTest, BlurKeepsFlatAreasAndEdgesAndSpreadsAPoint)
{
    auto brush = pixeltest::SquareBrush(11);
    g_brush = brush.get();
    // Flat grey: unchanged in the middle, at the left edge and in the top-left corner (the
    // missing pixels beyond the edge take the colour under the brush, not black).
    for (const auto& [x, y] :
        { std::pair { 20.0, 20.0 }, std::pair { 2.0, 20.0 }, std::pair { 1.0, 1.0 }, std::pair { 38.0, 38.0 } }) {
        auto flat = greyImage(40, 40, [](int, int) { return 200; });
        ASSERT_TRUE(dab(flat.get(), x, y));
        const std::vector<std::uint8_t> pixels = pixelsOf(*flat);
        // Smallest and largest both being 200 proves it for every byte of the image, including
        // those the brush did not reach.
        EXPECT_EQ(*std::min_element(pixels.begin(), pixels.end()), 200) << x << "," << y;
        EXPECT_EQ(*std::max_element(pixels.begin(), pixels.end()), 200) << x << "," << y;
    }

    // One bright pixel spreads to its eight neighbours: 250 x 321250 / 401250 and
    // 250 x 10000 / 401250, truncated; two pixels on, nothing arrives.
    auto point = greyImage(40, 40, [](int x, int y) { return x == 20 && y == 20 ? 250 : 0; });
    ASSERT_TRUE(dab(point.get(), 20, 20));
    EXPECT_EQ(grey(*point, 20, 20), 200);
    EXPECT_EQ(grey(*point, 19, 21), 6);
    EXPECT_EQ(grey(*point, 21, 20), 6);
    EXPECT_EQ(grey(*point, 22, 20), 0);

    // At the left edge the edge column itself is blurred with its neighbours.
    auto stripe = greyImage(40, 40, [](int x, int) { return x == 1 ? 250 : 0; });
    ASSERT_TRUE(dab(stripe.get(), 2, 20));
    // Column 0 is 0 itself and has three neighbours of 250 in column 1, so 7500000 / 401250 = 18
    // after truncation. The pixels missing on the left add nothing, as they take the 0 under the
    // brush.
    EXPECT_EQ(grey(*stripe, 0, 20), 250 * 3 * 10000 / 401250);
}

TEST_F(ConvolveToolsTest, SharpenRaisesContrastAndSmallBrushesDoNothing)
{
    platform::WriteProfileInt("bss", "type", 7); // any value but 0 sharpens
    auto brush = pixeltest::SquareBrush(11);
    g_brush = brush.get();
    auto step = greyImage(40, 40, [](int x, int) { return x < 20 ? 50 : 250; });
    ASSERT_TRUE(dab(step.get(), 20, 20));
    EXPECT_EQ(TheConvolveOptions().type, kConvolveSharpen);
    // Centre and divisor are both negative. At x = 19 the neighbours are five of 50 and three of
    // 250: (50 x -2880000 + 1000 x 10000) / -2800000 = 47.9, truncated to 47. At x = 20 they sum
    // to 1400 and the result is 252.1, so the step grows on both sides.
    EXPECT_EQ(grey(*step, 19, 20), 47);
    EXPECT_EQ(grey(*step, 20, 20), 252);
    EXPECT_EQ(grey(*step, 10, 20), 50);

    // Both sides are shorter than the 5 x 5 matrix. The profile still says sharpen, and the noisy
    // picture has steps between neighbouring pixels that sharpening would alter.
    for (int side : { 3, 4 }) {
        auto small = pixeltest::SquareBrush(side);
        g_brush = small.get();
        auto noisy = greyImage(40, 40, [](int x, int y) { return (x * 37 + y * 91) % 251; });
        const std::vector<std::uint8_t> before = pixelsOf(*noisy);
        const StrokePoint points[] = { { 5, 5 }, { 35, 30 } };
        ConvolveStroke(nullptr, noisy.get(), 2, points);
        EXPECT_EQ(pixelsOf(*noisy), before) << side;
    }
}

TEST_F(ConvolveToolsTest, DodgeAndBurnTablesMatchNumpy)
{
    struct Case {
        int type;
        int mode;
        double exposure;
        double referenceExposure;
    };
    // 400 % is held to 100 % (beyond 300 % the burned shadows would divide by zero).
    for (const Case& c : { Case { kDodge, kDodgeBurnHighlights, 50, 50 }, Case { kBurn, kDodgeBurnMidtones, 50, 50 },
             Case { kDodge, kDodgeBurnMidtones, 30, 30 }, Case { kBurn, kDodgeBurnHighlights, 70, 70 },
             Case { kDodge, kDodgeBurnShadows, 50, 50 }, Case { kBurn, kDodgeBurnShadows, 50, 50 },
             Case { kBurn, kDodgeBurnShadows, 400, 100 }, Case { kDodge, kDodgeBurnHighlights, -20, 0 } }) {
        // The reference is asked for the exposure after limiting, so the cases 400 and -20 also
        // prove that the table setup itself holds the value to 0 to 100.
        const auto reference = testsupport::PixelReference("dodge_burn_reference.py",
            std::to_string(c.type) + " " + std::to_string(c.mode) + " " + std::to_string(c.referenceExposure));
        // The skip leaves the whole test, including the checks after the loop that need no python.
        // It comes before the table is allocated, so there is nothing to free.
        if (reference.empty())
            GTEST_SKIP() << "python3 with numpy is not available";
        ASSERT_EQ(reference[0].size(), 256u);
        LookupTable* lut = LookupTableNew();
        ASSERT_TRUE(DodgeBurnLutSetup(lut, c.type, c.mode, c.exposure, 4));
        for (int j = 0; j < 256; ++j) {
            ASSERT_EQ(lut->tables[0][j], reference[0][static_cast<std::size_t>(j)])
                << c.type << " " << c.mode << " " << c.exposure << " at " << j;
            ASSERT_EQ(lut->tables[3][j], j); // alpha kept
        }
        LookupTableFree(lut);
    }
    // Dodge highlights 50 multiplies by 1.1666665; burn midtones 50 raises to that power.
    LookupTable* lut = LookupTableNew();
    ASSERT_TRUE(DodgeBurnLutSetup(lut, kDodge, kDodgeBurnHighlights, 50, 3));
    // 120 x 1.1666665 is just under 140, and adding 0.5 before the cast rounds it to 140. The
    // factor is 1 + 0.5 x 0.333333.
    EXPECT_EQ(lut->tables[1][120], static_cast<int>(120.0f / 255.0f * 1.1666665 * 255 + 0.5));
    ASSERT_TRUE(DodgeBurnLutSetup(lut, kBurn, kDodgeBurnMidtones, 50, 3));
    // As a power the same number darkens: 120 / 255 = 0.4706 becomes about 0.415, which is 106 of
    // 255.
    EXPECT_EQ(lut->tables[1][120], static_cast<int>(std::pow(120.0f / 255.0f, 1.1666665) * 255 + 0.5));
    LookupTableFree(lut);
}

TEST_F(ConvolveToolsTest, DodgeStrokeMapsThePixelsUnderTheBrush)
{
    // Type 0, mode 0 and exposure 50 are the defaults, which the first stroke uses because the
    // profile is empty.
    const auto reference = testsupport::PixelReference("dodge_burn_reference.py", "0 0 50");
    if (reference.empty())
        GTEST_SKIP() << "python3 with numpy is not available";
    auto brush = pixeltest::SquareBrush(9);
    g_brush = brush.get();
    auto ramp = greyImage(64, 20, [](int x, int) { return x * 4; });
    const StrokePoint points[] = { { 10, 10 }, { 50, 10 } };
    ASSERT_TRUE(DodgeBurnStroke(nullptr, ramp.get(), 2, points));
    // The stroke passes many times over each pixel but never beyond the table's value.
    for (int x = 12; x <= 48; ++x)
        EXPECT_EQ(grey(*ramp, x, 10), reference[0][static_cast<std::size_t>(x * 4)]) << x;
    // Row 2 lies eight rows above the stroke, out of reach of a brush 9 pixels high, so the ramp's
    // 30 x 4 = 120 remains.
    EXPECT_EQ(grey(*ramp, 30, 2), 120);
    // A complete stroke leaves no table behind.
    EXPECT_EQ(TheDodgeBurnOptions().lut, nullptr);

    // The second stroke picks these settings up without an explicit load. The stored 400 is held
    // to 100 when it is read.
    platform::WriteProfileString("db", "exposure", "400");
    platform::WriteProfileInt("db", "type", 1);
    platform::WriteProfileInt("db", "mode", 2);
    auto dark = greyImage(64, 20, [](int x, int) { return x * 4; });
    ASSERT_TRUE(DodgeBurnStroke(nullptr, dark.get(), 2, points));
    EXPECT_EQ(TheDodgeBurnOptions().exposure, 100.0);
    EXPECT_EQ(grey(*dark, 20, 10), 0); // 80 is below a third of the range
}

TEST_F(ConvolveToolsTest, EmptyProfileGivesDefaultsAndToolsRegister)
{
    LoadConvolveOptions();
    LoadDodgeBurnOptions();
    EXPECT_EQ(TheConvolveOptions().type, kConvolveBlur);
    EXPECT_EQ(TheConvolveOptions().rate, 50.0);
    EXPECT_EQ(ConvolveOpacity(), 100);
    EXPECT_STREQ(TheConvolveOptions().title, "Convolver");
    EXPECT_EQ(TheDodgeBurnOptions().type, kDodge);
    EXPECT_EQ(TheDodgeBurnOptions().mode, kDodgeBurnHighlights);
    EXPECT_EQ(TheDodgeBurnOptions().exposure, 50.0);
    EXPECT_EQ(DodgeBurnOpacity(), 100);
    EXPECT_STREQ(TheDodgeBurnOptions().title, "Dodge or Burn");

    // Written before the tools are registered and created, so the checks below show that the saved
    // values reach the options without a direct call to the load functions.
    platform::WriteProfileInt("bss", "opacity", 40);
    platform::WriteProfileString("bss", "rate value", "20");
    platform::WriteProfileInt("db", "mode", 1);
    RegisterConvolveTools();
    ToolRecord* tool = ActiveToolNew(kToolConvolve);
    ASSERT_EQ(tool->type, kToolConvolve);
    EXPECT_EQ(ConvolveOpacity(), 40);
    EXPECT_EQ(TheConvolveOptions().rate, 20.0);
    // Changed while the tool is active: after the init and a cursor update, the tool's toggled
    // flag has to show the new sharpen setting.
    platform::WriteProfileInt("bss", "type", 1);
    ActiveToolInit(kToolConvolve, nullptr, nullptr);
    ToolEvent event;
    tool->cursorUpdate(tool, &event, nullptr);
    EXPECT_EQ(tool->toggled, 1);
    // The pointer is fetched again because creating a tool changes the active one; the earlier
    // record is not used after this.
    tool = ActiveToolNew(kToolDodgeBurn);
    EXPECT_EQ(tool->type, kToolDodgeBurn);
    EXPECT_EQ(TheDodgeBurnOptions().mode, kDodgeBurnMidtones);
    ActiveToolFree();
}

TEST_F(ConvolveToolsTest, DragWithTheDodgeToolBuildsTheTableAtThePressAndFreesItAtTheRelease)
{
    auto brush = pixeltest::SquareBrush(9);
    g_brush = brush.get();
    platform::WriteProfileInt("db", "type", 1); // burn highlights 50: v x 0.8333335
    RegisterConvolveTools();
    ToolRecord* tool = ActiveToolNew(kToolDodgeBurn);
    auto ramp = greyImage(64, 20, [](int x, int) { return x * 4; });
    // The tool only borrows the image, which ramp keeps alive until after the release. It has to
    // be set before the press.
    tool->drawable = ramp.get();
    ToolEvent event;
    event.x = 10, event.y = 10;
    tool->buttonPress(tool, &event, nullptr);
    EXPECT_NE(TheDodgeBurnOptions().lut, nullptr);
    // Only x changes, so the motion has to fill the row from 10 to 50; the check at x = 30 lies
    // between the two events.
    event.x = 50;
    tool->motion(tool, &event, nullptr);
    tool->buttonRelease(tool, &event, nullptr);
    EXPECT_EQ(TheDodgeBurnOptions().lut, nullptr);
    // 120 x 0.8333335 is 100 after rounding, the burned counterpart of the dodge factor.
    EXPECT_EQ(grey(*ramp, 30, 10), static_cast<int>(120.0f / 255.0f * (1.0 - 0.5f * 0.333333) * 255 + 0.5));
    EXPECT_EQ(grey(*ramp, 30, 2), 120);
    ActiveToolFree();
}

TEST_F(ConvolveToolsTest, EmptyBrushesAndZeroPenPressurePaintNothing)
{
    auto noisy = greyImage(30, 20, [](int x, int y) { return (x * 37 + y * 91) % 251; });
    const std::vector<std::uint8_t> before = pixelsOf(*noisy);
    const StrokePoint points[] = { { 5, 5 }, { 25, 15 } };
    auto empty = std::make_unique<CGBrush>();
    g_brush = empty.get(); // no mask at all
    // The return values are left unchecked here; what counts is that the pixels stay the same.
    ConvolveStroke(nullptr, noisy.get(), 2, points);
    DodgeBurnStroke(nullptr, noisy.get(), 2, points);
    auto zero = pixeltest::SquareBrush(0);
    g_brush = zero.get();
    ConvolveStroke(nullptr, noisy.get(), 2, points);
    DodgeBurnStroke(nullptr, noisy.get(), 2, points);
    EXPECT_EQ(pixelsOf(*noisy), before);

    // With the size switch on, a pen pressing with 0 scales the brush to nothing.
    platform::WriteProfileInt("brushmask", "size", 1);
    // A brush of this size does paint in the tests above, so an unchanged picture here comes from
    // the pressure of 0.
    auto brush = pixeltest::SquareBrush(9);
    g_brush = brush.get();
    RegisterConvolveTools();
    for (int type : { kToolConvolve, kToolDodgeBurn }) {
        ToolRecord* tool = ActiveToolNew(type);
        tool->drawable = noisy.get();
        ToolEvent event;
        event.x = 10, event.y = 10, event.pressure = 0.0;
        tool->buttonPress(tool, &event, nullptr);
        event.x = 20;
        tool->motion(tool, &event, nullptr);
        tool->buttonRelease(tool, &event, nullptr);
        // Compared after each tool, so a failure names the tool that painted.
        EXPECT_EQ(pixelsOf(*noisy), before) << type;
    }
    ActiveToolFree();
}

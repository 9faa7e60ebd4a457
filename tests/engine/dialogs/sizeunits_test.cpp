// Sizes in pixels, inches and centimetres: the conversions, their truncation, and the rules of
// typing sizes and resolutions.
#include "engine/dialogs/document/SizeUnits.h"

#include <gtest/gtest.h>

#include <clocale>
#include <limits>
#include <string>

namespace engine {
namespace {

// Pixels from a physical size. The expected counts are computed by hand: centimetres go
// through the double nearest 1/2.54, so 2.54 cm at 72 dpi is 71.99999999999999 and 71 pixels.
TEST(SizeUnits, PhysicalSizesGiveTruncatedPixels)
{
    struct Case {
        SizeUnit unit;
        double value;
        std::int32_t res;
        std::int32_t pixels;
    };
    const Case cases[] = {
        { kSizeCm, 2.54, 72, 71 },
        { kSizeCm, 2.54, 96, 96 },
        { kSizeCm, 2.54, 150, 150 },
        { kSizeCm, 2.54, 300, 300 },
        { kSizeCm, 1.0, 72, 28 },
        { kSizeCm, 10.0, 300, 1181 },
        { kSizeCm, 5.0, 72, 141 },
        { kSizeInches, 2.5, 72, 180 },
        { kSizeInches, 0.01, 72, 0 },
        { kSizeInches, 3.0, 0, 3 }, // a resolution of 0 counts as 1
        { kSizeInches, -1.5, 10, -15 }, // toward zero
        { kSizeInches, 1e12, 300, std::numeric_limits<std::int32_t>::max() },
    };
    for (const Case& c : cases) {
        DimensionMeasure m;
        TypeDimension(m, c.unit, FormatTwoDecimals(c.value), c.res);
        EXPECT_EQ(m.pixels, c.pixels) << c.value << (c.unit == kSizeCm ? " cm at " : " in at ") << c.res;
        DimensionMeasure direct;
        direct.pixels = c.unit == kSizeCm ? CmToPixels(c.value, c.res) : InchesToPixels(c.value, c.res);
        EXPECT_EQ(direct.pixels, c.pixels) << c.value << " at " << c.res;
    }
}

TEST(SizeUnits, TypingOneUnitRecomputesTheOthers)
{
    DimensionMeasure m;
    TypeDimension(m, kSizeCm, "5", 72);
    EXPECT_EQ(m.pixels, 141);
    EXPECT_EQ(FormatDimension(m, kSizeInches), "1.97");
    EXPECT_EQ(FormatDimension(m, kSizePixels), "141");
    EXPECT_DOUBLE_EQ(m.cm, 5.0); // the typed value itself is kept

    TypeDimension(m, kSizePixels, "144", 72);
    EXPECT_DOUBLE_EQ(m.inches, 2.0);
    EXPECT_DOUBLE_EQ(m.cm, 144 * 2.54 / 72);
    TypeDimension(m, kSizeInches, "1.5", 100);
    EXPECT_EQ(m.pixels, 150);
    EXPECT_DOUBLE_EQ(m.cm, 1.5 * 2.54);

    // Only the leading number counts.
    struct Case {
        const char* text;
        std::int32_t pixels;
    };
    for (Case c : { Case { "1.5", 1 }, { "abc", 0 }, { "", 0 }, { "  42px", 42 }, { "-7", -7 }, { "+8", 8 },
             { "99999999999", std::numeric_limits<std::int32_t>::max() } }) {
        TypeDimension(m, kSizePixels, c.text, 72);
        EXPECT_EQ(m.pixels, c.pixels) << c.text;
    }
    EXPECT_DOUBLE_EQ(ParseLeadingReal("2.5cm"), 2.5);
    EXPECT_DOUBLE_EQ(ParseLeadingReal("x2"), 0.0);
    EXPECT_DOUBLE_EQ(ParseLeadingReal("nan"), 0.0);
}

TEST(SizeUnits, ResolutionChangesKeepWhatTheUnitShows)
{
    Resolution r;
    TypeResolution(r, kResolutionPerInch, "0");
    EXPECT_EQ(r.res, 1);
    TypeResolution(r, kResolutionPerInch, "dpi");
    EXPECT_EQ(r.res, 1);
    TypeResolution(r, kResolutionPerInch, "300");
    EXPECT_EQ(r.res, 300);
    EXPECT_DOUBLE_EQ(r.resCm, 300 * 0.39370078740157477);
    EXPECT_EQ(FormatResolution(r, kResolutionPerCm), "118.11");
    TypeResolution(r, kResolutionPerCm, "118.11");
    EXPECT_EQ(r.res, 299); // 299.9994 truncated
    EXPECT_DOUBLE_EQ(r.resCm, 118.11);
    EXPECT_EQ(FormatResolution(r, kResolutionPerInch), "299");

    // A width in centimetres keeps its centimetres and inches; a width in pixels its pixels.
    DimensionMeasure cm;
    TypeDimension(cm, kSizeCm, "10", 72);
    ApplyResolution(cm, kSizeCm, 300);
    EXPECT_EQ(cm.pixels, 1181);
    EXPECT_DOUBLE_EQ(cm.cm, 10.0);
    DimensionMeasure px;
    TypeDimension(px, kSizePixels, "600", 72);
    ApplyResolution(px, kSizePixels, 300);
    EXPECT_EQ(px.pixels, 600);
    EXPECT_DOUBLE_EQ(px.inches, 2.0);
}

TEST(SizeUnits, NumbersAreWrittenInTheCLocaleForm)
{
    std::setlocale(LC_ALL, "de_DE.UTF-8"); // absent locales leave "C", which proves nothing but harms nothing
    EXPECT_EQ(FormatTwoDecimals(1.968503937), "1.97");
    EXPECT_DOUBLE_EQ(ParseLeadingReal("1.25"), 1.25);
    std::setlocale(LC_ALL, "C");
    EXPECT_EQ(FormatTwoDecimals(0.005), "0.01");
    EXPECT_EQ(FormatTwoDecimals(-2.0), "-2.00");
}

} // namespace
} // namespace engine

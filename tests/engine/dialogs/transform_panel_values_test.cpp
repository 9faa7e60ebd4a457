// The scale panel's sides in every unit and the object size dialog's proportional sides.
#include "engine/dialogs/document/TransformPanelValues.h"

#include <gtest/gtest.h>

namespace engine {
namespace {

TEST(ScaleSideTest, TypedSizesFollowInEveryUnit)
{
    ScaleSide side;
    // The arguments after the side are the frame in pixels, the current size in pixels and the
    // pixels per inch. A 144 pixel frame at 72 is 2 inches (index 1), and a size of 72 is 1 inch
    // or 2.54 cm (index 2), which is 50 percent of the frame.
    SetScaleSide(side, 144, 72, 72);
    EXPECT_DOUBLE_EQ(side.frame[1], 2.0);
    EXPECT_DOUBLE_EQ(side.size[2], 2.54);
    EXPECT_DOUBLE_EQ(side.percent, 50.0);

    // Each row types one value in one unit and lists the text expected in all four. Typing 25
    // percent of 144 gives 36 pixels, which at 72 per inch is 0.50 inches or 1.27 cm. Pixels print
    // whole, the other units with two decimals.
    struct Case {
        int unit;
        const char* typed;
        const char* pixels;
        const char* percent;
        const char* inches;
        const char* cm;
    } cases[] = {
        { kScaleUnitPercent, "25", "36", "25.00", "0.50", "1.27" },
        { kScaleUnitPixels, "288", "288", "200.00", "4.00", "10.16" },
        { kScaleUnitInches, "1", "72", "50.00", "1.00", "2.54" },
        { kScaleUnitCm, "2.54", "71", "50.00", "1.00", "2.54" }, // pixels truncated
        { kScaleUnitPixels, "1e400", "0", "0.00", "0.00", "0.00" }, // no number
    };
    for (const Case& c : cases) {
        // A fresh side for each row, so no result depends on what an earlier row typed.
        ScaleSide typed;
        SetScaleSide(typed, 144, 72, 72);
        TypeScaleSide(typed, c.unit, c.typed, 72);
        EXPECT_EQ(FormatScaleSide(typed, kScaleUnitPixels), c.pixels) << c.typed;
        EXPECT_EQ(FormatScaleSide(typed, kScaleUnitPercent), c.percent) << c.typed;
        EXPECT_EQ(FormatScaleSide(typed, kScaleUnitInches), c.inches) << c.typed;
        EXPECT_EQ(FormatScaleSide(typed, kScaleUnitCm), c.cm) << c.typed;
    }

    // A frame of height 0: the typed pixels count against 1, no division by zero.
    ScaleSide flat;
    SetScaleSide(flat, 0, 0, 72);
    TypeScaleSide(flat, kScaleUnitPixels, "50", 72);
    EXPECT_EQ(FormatScaleSide(flat, kScaleUnitPercent), "5000.00");
    EXPECT_EQ(ScaleSidePixels(flat), 50);

    // Far beyond the integers: held at the end.
    ScaleSide huge;
    // The resolution here is 0, and it must not turn the typed inches into 0 pixels: the result is
    // still the largest 32-bit int.
    SetScaleSide(huge, 1, 1, 0);
    TypeScaleSide(huge, kScaleUnitInches, "1e300", 0);
    EXPECT_EQ(ScaleSidePixels(huge), 2147483647);
}

TEST(ObjectSizeTest, OneSideFollowsTheOtherInProportion)
{
    struct Case {
        // 2 derives the height from the width, 1 derives the width from the height, and 0 leaves
        // both alone and succeeds. The driving side keeps its typed text.
        int constraint;
        int widthUnit, heightUnit;
        const char* width;
        const char* height;
        bool ok;
        const char* widthAfter;
        const char* heightAfter;
    } cases[] = {
        { 2, kObjectSizePercent, kObjectSizePercent, "50", "100", true, "50", "50.00" },
        { 2, kObjectSizePercent, kObjectSizePixels, "50", "300", true, "50", "150" },
        { 2, kObjectSizePixels, kObjectSizePixels, "100", "300", true, "100", "150" },
        { 1, kObjectSizePixels, kObjectSizePixels, "200", "75", true, "50", "75" },
        { 2, kObjectSizePixels, kObjectSizePixels, "0", "300", false, "0", "300" },
        { 0, kObjectSizePixels, kObjectSizePixels, "7", "9", true, "7", "9" },
    };
    for (const Case& c : cases) {
        // The initial size is 200 by 300. A width of 100 pixels is half of 200, so the height
        // becomes 150; a height of 75 is a quarter of 300, so the width becomes 50. A driving side
        // of 0 returns false and leaves both texts as they were.
        ObjectSize size { 200, 300, c.widthUnit, c.heightUnit, c.width, c.height };
        EXPECT_EQ(RecomputeObjectSize(size, c.constraint), c.ok) << c.width;
        EXPECT_EQ(size.widthText, c.widthAfter) << c.width;
        EXPECT_EQ(size.heightText, c.heightAfter) << c.width;
    }
    // Measured against an initial size of 0 there is nothing to pass on.
    ObjectSize empty { 0, 0, kObjectSizePixels, kObjectSizePixels, "20", "30" };
    EXPECT_FALSE(RecomputeObjectSize(empty, 2));
    EXPECT_EQ(empty.heightText, "30");

    EXPECT_TRUE(ObjectSideIsZero("0", kObjectSizePixels));
    // Pixels count whole, so 0.4 of one is zero, while 0.4 percent is still a size.
    EXPECT_TRUE(ObjectSideIsZero("0.4", kObjectSizePixels));
    EXPECT_FALSE(ObjectSideIsZero("0.4", kObjectSizePercent));
    // The last argument is the initial side that percentages refer to: 100 of 200 pixels is 50.00.
    EXPECT_EQ(ConvertObjectSide("100", kObjectSizePixels, kObjectSizePercent, 200), "50.00");
    EXPECT_EQ(ConvertObjectSide("50.00", kObjectSizePercent, kObjectSizePixels, 300), "150");
    // With an initial side of 0 the percentage is 0.00, unlike the scale panel, which measures
    // against 1.
    EXPECT_EQ(ConvertObjectSide("100", kObjectSizePixels, kObjectSizePercent, 0), "0.00");
}

} // namespace
} // namespace engine

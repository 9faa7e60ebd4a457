// The text panel's sizes in twips and the font record fields it sets.
#include "engine/dialogs/document/TextPanelValues.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>

namespace engine {
namespace {

TEST(TextPanelValuesTest, SizesShowAndReadAsTheSizeListDoes)
{
    const std::pair<long, const char*> shown[] = { { 200, "10" }, { 210, "10.5" }, { 195, "10" }, { 215, "11" },
        { 0, "0" }, { -1, "" }, { 32760, "1638" } };
    for (const auto& [twips, text] : shown)
        EXPECT_EQ(TwipsToPointString(twips), text) << twips;

    const std::pair<const char*, int> read[] = { { "", -1 }, { " \t", -1 }, { "abc", -2 }, { "-3", 0 },
        { "10.5", 210 }, { " 12 \t", 240 }, { "+9", 180 }, { "12pt", -2 }, { "0.5", 10 }, { "1e400", -2 },
        { "99999", -2 }, { "nan", -2 }, { "1638", 32760 } };
    for (const auto& [text, twips] : read)
        EXPECT_EQ(ParseTwipSize(text), twips) << '"' << text << '"';

    const std::pair<int, bool> invalid[] = { { -2, true }, { -1, false }, { 0, true }, { 19, true }, { 20, false },
        { 32760, false }, { 32761, true } };
    for (const auto& [twips, bad] : invalid)
        EXPECT_EQ(IsInvalidTwipSize(twips), bad) << twips;

    EXPECT_EQ(FontHeightFromTwips(210), -10);
    EXPECT_EQ(FontHeightFromTwips(200), -10);
    EXPECT_EQ(FontHeightFromTwips(219), -10);
}

TEST(TextPanelValuesTest, FontRecordFields)
{
    LogFont font;
    std::memset(font.faceName, 'x', sizeof font.faceName);
    SetFaceName(font, std::string(40, 'A'));
    EXPECT_EQ(std::string(font.faceName), std::string(31, 'A'));
    SetFaceName(font, "Serif");
    EXPECT_STREQ(font.faceName, "Serif");
    EXPECT_EQ(font.faceName[31], '\0');

    const int weights[4] = { 400, 700, 400, 700 };
    for (int style = 0; style < 4; ++style) {
        ApplyFontStyle(font, style);
        EXPECT_EQ(font.weight, weights[style]);
        EXPECT_EQ(font.italic, style >= 2 ? 1 : 0);
        EXPECT_EQ(FontStyleOf(font), style);
    }

    EXPECT_TRUE(SetFontAngle(font, 45.79));
    EXPECT_EQ(font.escapement, 457);
    EXPECT_EQ(font.orientation, 457);
    for (double refused : { 1e12, -1e12, HUGE_VAL, std::nan("") })
        EXPECT_FALSE(SetFontAngle(font, refused));
    EXPECT_EQ(font.escapement, 457);
}

} // namespace
} // namespace engine

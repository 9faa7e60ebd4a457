// The named web colours (checked against ImageMagick's own list) and CColorHls.
#include "app/shell/ColorHls.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <map>
#include <regex>
#include <string>

using namespace app;

namespace {

// ImageMagick's colours by lower-case name, its CSS ("SVG") value first where it has two.
std::map<std::string, platform::COLORREF> ImageMagickColours()
{
    // Two maps keep the SVG values apart from the rest while reading, so the order of the lines in
    // the listing doesn't decide which value wins.
    std::map<std::string, platform::COLORREF> svg, other;
    FILE* pipe = ::popen("convert -list color 2>/dev/null", "r");
    if (!pipe)
        return {};
    // Captures the name, three whole numbers and the remaining text. Lines of another form, such
    // as headings, don't match and are skipped. Static, so the pattern is compiled once.
    static const std::regex line(R"(^(\S+)\s+srgb\((\d+),(\d+),(\d+)\)\s*(.*)$)");
    char buffer[512];
    while (std::fgets(buffer, sizeof buffer, pipe)) {
        std::string text = buffer;
        while (!text.empty() && (text.back() == '\n' || text.back() == ' '))
            text.pop_back();
        std::smatch m;
        if (!std::regex_search(text, m, line))
            continue;
        std::string name = m[1];
        // tolower is undefined for negative values, so a plain char has to pass through unsigned
        // char first.
        for (char& c : name)
            c = char(std::tolower(static_cast<unsigned char>(c)));
        auto value = platform::RGB(std::stoi(m[2]), std::stoi(m[3]), std::stoi(m[4]));
        (m[5].str().find("SVG") != std::string::npos ? svg : other).emplace(name, value);
    }
    ::pclose(pipe);
    // emplace leaves a name that is already there alone, so these values fill only the gaps in the
    // SVG map.
    for (auto& [name, value] : other)
        svg.emplace(name, value);
    return svg;
}

} // namespace

TEST(NamedWebColors, TableOrderLookupsAndTellingRows)
{
    std::string name = "untouched";
    EXPECT_EQ(FindNamedColor(platform::RGB(0, 255, 255), name), 2);
    EXPECT_EQ(name, "aqua"); // the first of aqua and cyan
    EXPECT_EQ(FindNamedColor(platform::RGB(255, 0, 255), name), 45);
    EXPECT_EQ(name, "fuchsia");
    // Set again, because the lookups above wrote to it; a miss must leave the caller's string as
    // it was.
    name = "untouched";
    EXPECT_EQ(FindNamedColor(platform::RGB(1, 2, 3), name), -1);
    EXPECT_EQ(name, "untouched");
    CColorHls found(platform::RGB(9, 9, 9));
    // A hit returns the row and also writes the colour into the second argument. Row 139 is the
    // last one, so this covers the end of the search.
    EXPECT_EQ(FindNamedWebColor(platform::RGB(0x9A, 0xCD, 0x32), found), 139);
    EXPECT_EQ(found.GetRGB(), platform::RGB(0x9A, 0xCD, 0x32));
    EXPECT_EQ(FindNamedWebColor(platform::RGB(1, 2, 3), found), -1);

    EXPECT_EQ(NamedColorName(0), "aliceblue");
    EXPECT_EQ(NamedColorAt(0).GetRGB(), platform::RGB(0xF0, 0xF8, 0xFF));
    EXPECT_EQ(NamedColorName(17), "cornflower");
    EXPECT_EQ(NamedColorAt(33).GetRGB(), platform::RGB(0x8F, 0xBC, 0x8B));
    EXPECT_EQ(NamedColorName(139), "yellowgreen");
    EXPECT_EQ(NamedColorName(140), "");
    EXPECT_EQ(NamedColorName(-1), "");
    // Strictly rising names rule out duplicates as well as a wrong order.
    for (int i = 1; i < kNamedWebColorCount; ++i)
        EXPECT_LT(NamedColorName(i - 1), NamedColorName(i)) << i;
}

TEST(NamedWebColors, ValuesAgreeWithImageMagick)
{
    auto reference = ImageMagickColours();
    if (reference.empty())
        GTEST_SKIP() << "ImageMagick's convert is not installed";
    for (int i = 0; i < kNamedWebColorCount; ++i) {
        std::string name = NamedColorName(i);
        // Two deliberate differences: the table's own darkseagreen, and ImageMagick's grey of
        // 126 where CSS says 128.
        if (name == "darkseagreen" || name == "gray")
            continue;
        // The one table name that is shorter than its counterpart in the reference list.
        std::string lookup = name == "cornflower" ? "cornflowerblue" : name;
        // Has to stop the test here: operator[] below would insert a missing name with value 0 and
        // compare against black.
        ASSERT_TRUE(reference.count(lookup)) << lookup;
        EXPECT_EQ(NamedColorAt(i).ToHexString(), CColorHls(reference[lookup]).ToHexString()) << name;
    }
}

TEST(ColorHlsValue, HexTextAndHlsSide)
{
    EXPECT_EQ(CColorHls(platform::RGB(1, 2, 3)).ToHexString(), "010203");
    EXPECT_EQ(CColorHls(platform::RGB(255, 128, 0)).ToHexString(), "FF8000");
    // Channels are truncated, not rounded: lightness 0.5 without saturation is 127.5 and gives
    // 127, whatever the hue. Hue 60 at lightness 0.25 and full saturation peaks at 0.25 * 2 = 0.5,
    // again 127.
    struct Case {
        float hue, lightness, saturation;
        platform::COLORREF rgb;
    } cases[] = {
        { 0, 0.5f, 1, platform::RGB(255, 0, 0) },    { 120, 0.5f, 1, platform::RGB(0, 255, 0) },
        { 240, 0.5f, 1, platform::RGB(0, 0, 255) },  { 77, 0.5f, 0, platform::RGB(127, 127, 127) },
        { 0, 1, 0, platform::RGB(255, 255, 255) }, { 60, 0.25f, 1, platform::RGB(127, 127, 0) },
    };
    for (const Case& c : cases)
        EXPECT_EQ(CColorHls::FromHls(c.hue, c.lightness, c.saturation).GetRGB(), c.rgb) << c.hue << " " << c.lightness;
}

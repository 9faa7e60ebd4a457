// The named web colours (checked against ImageMagick's own list), CColorHls and the RGB/HSB triples.
#include "platform/webcolors.h"

#include "tempdir.h"

#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <cstdio>
#include <random>
#include <vector>
#include <map>
#include <regex>
#include <string>

using namespace platform;

namespace {

// ImageMagick's colours by lower-case name, its CSS ("SVG") value first where it has two.
std::map<std::string, platform::COLORREF> ImageMagickColours()
{
    // Entries marked SVG and the rest are gathered apart, because the listing may give one name
    // twice with different values and in either order.
    std::map<std::string, platform::COLORREF> svg, other;
    // When convert is not installed the shell still starts and merely prints nothing, so the map
    // comes back empty and the caller skips its test.
    FILE* pipe = ::popen("convert -list color 2>/dev/null", "r");
    if (!pipe)
        return {};
    // Takes the name, three whole-number channels and the trailing text that may hold the SVG
    // mark. Headings and colours written in another form, such as srgba, do not match and are
    // passed over.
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
        // The cast matters: tolower is undefined for a negative char other than EOF.
        for (char& c : name)
            c = char(std::tolower(static_cast<unsigned char>(c)));
        auto value = platform::RGB(std::stoi(m[2]), std::stoi(m[3]), std::stoi(m[4]));
        (m[5].str().find("SVG") != std::string::npos ? svg : other).emplace(name, value);
    }
    ::pclose(pipe);
    // emplace leaves an existing key alone, so these values only fill names that had no SVG entry.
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
    // Magenta has the same value, but fuchsia comes first in the table and is the row found.
    EXPECT_EQ(FindNamedColor(platform::RGB(255, 0, 255), name), 45);
    EXPECT_EQ(name, "fuchsia");
    name = "untouched";
    EXPECT_EQ(FindNamedColor(platform::RGB(1, 2, 3), name), -1);
    EXPECT_EQ(name, "untouched");
    // Starts as a colour that is not the one looked up, so the check of its value below shows that
    // the lookup filled it in.
    CColorHls found(platform::RGB(9, 9, 9));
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
    // Strictly rising names rule out duplicates, and they make the first row found for a shared
    // colour the alphabetically first name.
    for (int i = 1; i < kWebColorCount; ++i)
        EXPECT_LT(NamedColorName(i - 1), NamedColorName(i)) << i;
}

TEST(NamedWebColors, ValuesAgreeWithImageMagick)
{
    auto reference = ImageMagickColours();
    if (reference.empty())
        GTEST_SKIP() << "ImageMagick's convert is not installed";
    for (int i = 0; i < kWebColorCount; ++i) {
        std::string name = NamedColorName(i);
        // Two deliberate differences: the table's own darkseagreen, and ImageMagick's grey of
        // 126 where CSS says 128.
        if (name == "darkseagreen" || name == "gray")
            continue;
        std::string lookup = name == "cornflower" ? "cornflowerblue" : name;
        // Must stop the test before the lookup below, since operator[] on a map would insert a
        // missing name as colour 0 and compare against black.
        ASSERT_TRUE(reference.count(lookup)) << lookup;
        EXPECT_EQ(NamedColorAt(i).ToHexString(), CColorHls(reference[lookup]).ToHexString()) << name;
    }
}

TEST(ColorHlsValue, HexTextAndHlsSide)
{
    // Two digits a channel with leading zeros, red first.
    EXPECT_EQ(CColorHls(platform::RGB(1, 2, 3)).ToHexString(), "010203");
    EXPECT_EQ(CColorHls(platform::RGB(255, 128, 0)).ToHexString(), "FF8000");
    // Channels are truncated, not rounded: lightness 0.5 without saturation is 127.5 and gives
    // 127. Hue 60 at lightness 0.25 peaks at 0.5, which is 127 again. The hue of 77 has no effect
    // at saturation 0.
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

namespace {

// Python's colorsys as the independent reference: each input line is converted by the named
// function and printed scaled back to bytes and degrees.
std::vector<std::array<double, 3>> Colorsys(const std::string& function, const std::vector<std::array<double, 3>>& in)
{
    TempDir dir;
    const std::string inputs = dir.file("in.txt");
    {
        // The file has to be closed before Python starts, or lines still in the buffer would be
        // missing from its input. Nine significant digits are enough to carry a float exactly.
        FILE* f = std::fopen(inputs.c_str(), "w");
        for (const auto& v : in)
            std::fprintf(f, "%.9g %.9g %.9g\n", v[0], v[1], v[2]);
        std::fclose(f);
    }
    // One line is printed for one line read, so results pair with inputs by index. The numbers
    // printed are colorsys's own fractions from 0 to 1; the caller multiplies them by 255 or 360.
    // The script sits inside double quotes on the command line, so it must not contain any itself.
    const std::string script = "import colorsys,sys\n"
                               "f=colorsys." + function + "\n"
                               "for l in open(sys.argv[1]):\n"
                               " a,b,c=map(float,l.split())\n"
                               " print('%.12f %.12f %.12f'%f(a,b,c))\n";
    const std::string command = "python3 -c \"" + script + "\" " + inputs + " 2>/dev/null";
    std::vector<std::array<double, 3>> out;
    FILE* pipe = ::popen(command.c_str(), "r");
    if (!pipe)
        return out;
    std::array<double, 3> v;
    // Reading stops at the first line that does not give three numbers, so without Python the
    // result is empty.
    while (std::fscanf(pipe, "%lf %lf %lf", &v[0], &v[1], &v[2]) == 3)
        out.push_back(v);
    ::pclose(pipe);
    return out;
}

std::vector<RgbTriple> SeededColours()
{
    // A fixed seed repeats the same colours from run to run with the same standard library, so a
    // failure can be reproduced.
    std::mt19937 random(55);
    std::uniform_int_distribution<int> byte(0, 255);
    std::vector<RgbTriple> colours;
    // The eight corners of the colour cube come first, as random picks would seldom hit them;
    // 10000 random colours follow, which makes 10008.
    for (int r : { 0, 255 })
        for (int g : { 0, 255 })
            for (int b : { 0, 255 })
                colours.push_back({ r, g, b });
    while (colours.size() < 10008)
        colours.push_back({ byte(random), byte(random), byte(random) });
    return colours;
}

// One step on 8 bits; truncation of a value that is a whole number but for rounding in the last
// bit is a full step below it.
constexpr double kOneStep = 1.000001;

int HueDistance(int a, int b)
{
    // Hues lie on a circle: 359 and 0 differ by 359 one way and 1 the other, so the distance is 1.
    // The remainder makes 360, which a rounded reference can reach, equal to 0.
    const int d = std::abs(a - b) % 360;
    return std::min(d, 360 - d);
}

} // namespace

TEST(ColorTriples, WorkedValues)
{
    // The last row checks truncation near the top of the circle: 255, 0, 1 has hue 360 - 60/255,
    // about 359.76, which must become 359 and not 360. Greys and black have no hue of their own
    // and report 0.
    const struct {
        RgbTriple rgb;
        HsvTriple hsb;
    } cases[] = {
        { { 255, 0, 0 }, { 0, 255, 255 } },
        { { 255, 0, 255 }, { 300, 255, 255 } },
        { { 128, 128, 128 }, { 0, 0, 128 } },
        { { 0, 0, 0 }, { 0, 0, 0 } },
        { { 255, 0, 1 }, { 359, 255, 255 } },
    };
    for (const auto& c : cases)
        EXPECT_EQ(RgbTripleToHsv(c.rgb), c.hsb) << c.rgb.red << "," << c.rgb.green << "," << c.rgb.blue;
    // Without saturation the hue must not matter, and all three channels equal the brightness.
    for (auto arithmetic : { ColorArithmetic::Reciprocal, ColorArithmetic::Quotient })
        for (int hue = 0; hue < 360; hue += 7)
            EXPECT_EQ((HsvTripleToRgb(HsvTriple { hue, 0, 93 }, arithmetic)), (RgbTriple { 93, 93, 93 })) << hue;
    EXPECT_EQ(CColorHls::FromHls(200, 0.5f, 0).GetRGB(), RGB(127, 127, 127));
    // Green of hues up to 60 in both programs: chroma times the hue's sixths. Hue 6, saturation
    // 170, brightness 5 is exactly green 2, which chroma times the hue, then a sixtieth, misses
    // by a rounding error below it.
    for (auto arithmetic : { ColorArithmetic::Reciprocal, ColorArithmetic::Quotient })
        EXPECT_EQ((HsvTripleToRgb(HsvTriple { 6, 170, 5 }, arithmetic)), (RgbTriple { 5, 2, 1 }));
}

TEST(ColorTriples, AgreeWithPythonColorsys)
{
    const std::vector<RgbTriple> colours = SeededColours();
    std::vector<std::array<double, 3>> rgbIn, hsbIn, hlsIn;
    std::vector<HsvTriple> hsbs;
    std::mt19937 random(56);
    std::uniform_real_distribution<float> unit(0, 1);
    std::vector<std::array<float, 3>> hls;
    for (const RgbTriple& c : colours) {
        rgbIn.push_back({ c.red / 255.0, c.green / 255.0, c.blue / 255.0 });
        // Every hue, saturation and brightness of the colours as inputs the other way.
        const HsvTriple h { c.red * 359 / 255, c.green, c.blue };
        // Red 0 to 255 is spread over hue 0 to 359 by integer division, so red 128 gives hue 180.
        hsbs.push_back(h);
        hsbIn.push_back({ h.hue / 360.0, h.saturation / 255.0, h.brightness / 255.0 });
        const std::array<float, 3> v { unit(random) * 360, unit(random), unit(random) };
        hls.push_back(v);
        // The order is hue, lightness, saturation, as both colorsys and FromHls take them.
        hlsIn.push_back({ v[0] / 360.0, v[1], v[2] });
    }
    // Only this first run decides whether to skip; if a later run gives too little output, the
    // size checks below fail instead.
    const auto hsv = Colorsys("rgb_to_hsv", rgbIn);
    if (hsv.empty())
        GTEST_SKIP() << "python3 is not installed";
    const auto rgb = Colorsys("hsv_to_rgb", hsbIn);
    const auto hlsRgb = Colorsys("hls_to_rgb", hlsIn);
    // The loop indexes all these lists together, so a short reference must end the test before it
    // is read past its end.
    ASSERT_EQ(hsv.size(), colours.size());
    ASSERT_EQ(rgb.size(), colours.size());
    ASSERT_EQ(hlsRgb.size(), colours.size());
    int failures = 0;
    // Stops once ten failures are counted, so a broken conversion does not print thousands of
    // messages.
    for (size_t i = 0; i < colours.size() && failures < 10; ++i) {
        const HsvTriple h = RgbTripleToHsv(colours[i]);
        // The converted hue is truncated while the reference is rounded: 359.76 becomes 359 here
        // and 360 there, one degree apart. Saturation and brightness are compared with the
        // unrounded reference, where truncation can lose up to a full step.
        const bool hsbOk = HueDistance(h.hue, int(std::lround(hsv[i][0] * 360))) <= 1
            && std::abs(h.saturation - hsv[i][1] * 255) <= kOneStep && std::abs(h.brightness - hsv[i][2] * 255) <= kOneStep;
        EXPECT_TRUE(hsbOk)
            << colours[i].red << "," << colours[i].green << "," << colours[i].blue << " -> " << h.hue << ","
            << h.saturation << "," << h.brightness;
        for (auto arithmetic : { ColorArithmetic::Reciprocal, ColorArithmetic::Quotient }) {
            const RgbTriple back = HsvTripleToRgb(hsbs[i], arithmetic);
            const bool ok = std::abs(back.red - rgb[i][0] * 255) <= kOneStep && std::abs(back.green - rgb[i][1] * 255) <= kOneStep
                && std::abs(back.blue - rgb[i][2] * 255) <= kOneStep;
            EXPECT_TRUE(ok) << hsbs[i].hue << "," << hsbs[i].saturation << "," << hsbs[i].brightness << " -> "
                            << back.red << "," << back.green << "," << back.blue;
            const CColorHls c = CColorHls::FromHls(hls[i][0], hls[i][1], hls[i][2], arithmetic);
            // The channels are read from a copy, so copying has to carry the whole colour.
            CColorHls copy = c;
            const bool hlsOk = std::abs(copy.GetRed() - hlsRgb[i][0] * 255) <= kOneStep
                && std::abs(copy.GetGreen() - hlsRgb[i][1] * 255) <= kOneStep && std::abs(copy.GetBlue() - hlsRgb[i][2] * 255) <= kOneStep;
            EXPECT_TRUE(hlsOk) << hls[i][0] << "," << hls[i][1] << "," << hls[i][2] << " -> " << copy.GetRed() << ","
                               << copy.GetGreen() << "," << copy.GetBlue();
            failures += !ok + !hlsOk;
        }
        failures += !hsbOk;
    }
}

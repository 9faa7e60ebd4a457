// Polygon scan conversion: the triangle's rows, supersampled edge values, random polygons
// against ImageMagick and a numpy even-odd test, runs, closing and hostile coordinates.
#include "engine/pixel/channel.h"
#include "engine/pixel/scan_convert.h"
#include "adjust_reference.h"
#include "pixel_test_util.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <memory>
#include <string>
#include <vector>

namespace engine {
namespace {

using Mask = std::vector<std::vector<int>>;

Mask Render(int width, int height, int antialias, const std::vector<std::vector<ScanConvertPoint>>& runs)
{
    ScanConverter* converter = ScanConverterNew(width, height, antialias);
    EXPECT_NE(converter, nullptr);
    for (const auto& run : runs)
        ScanConverterAddPoints(converter, int(run.size()), run.data());
    std::unique_ptr<CChannel> channel(ScanConverterToChannel(converter, nullptr));
    ScanConverterFree(converter);
    Mask mask(std::size_t(height), std::vector<int>(std::size_t(width), 0));
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x)
            mask[std::size_t(y)][std::size_t(x)] = channel->Value(x, y);
    return mask;
}

const std::vector<ScanConvertPoint> kTriangle { { 0, 0 }, { 10, 0 }, { 0, 10 } };

TEST(ScanConvertTest, TriangleRowsWithoutAntialias)
{
    const Mask mask = Render(14, 12, 1, { kTriangle });
    for (int y = 0; y < 12; ++y)
        for (int x = 0; x < 14; ++x) {
            const bool inside = y >= 1 && y <= 9 && x <= 9 - y;
            EXPECT_EQ(mask[std::size_t(y)][std::size_t(x)], inside ? 255 : 0) << x << "," << y;
        }
}

TEST(ScanConvertTest, SupersampledEdgesCountCoveredSubpixels)
{
    const Mask mask = Render(14, 12, 3, { kTriangle });
    int partial = 0;
    for (int y = 0; y < 12; ++y)
        for (int x = 0; x < 14; ++x) {
            const int v = mask[std::size_t(y)][std::size_t(x)];
            bool step = false;
            for (int k = 0; k <= 9; ++k)
                step = step || v == k * 255 / 9;
            EXPECT_TRUE(step) << v << " at " << x << "," << y;
            partial += v != 0 && v != 255;
        }
    EXPECT_GT(partial, 8) << "the slanted edge gives partial coverage";
    for (int y = 2; y <= 7; ++y)
        for (int x = 0; x <= 7 - y; ++x)
            EXPECT_EQ(mask[std::size_t(y)][std::size_t(x)], 255) << x << "," << y;
    for (int x = 0; x < 14; ++x)
        EXPECT_EQ(mask[10][std::size_t(x)], 0);
    // The top sub-row of output row 0 pairs into empty spans, yet its two lower sub-rows count.
    EXPECT_EQ(mask[0][0], 2 * 3 * 255 / 9);
}

// A simple polygon without horizontal edges: corners at rising angles around the centre, at
// random distances, with no two neighbours on one row.
std::vector<ScanConvertPoint> StarPolygon(pixeltest::TestRandom& random, int width, int height, int corners)
{
    std::vector<ScanConvertPoint> points;
    for (int i = 0; i < corners; ++i) {
        const double angle = (i + 0.2 + 0.6 * random.Byte() / 255.0) * 2 * M_PI / corners;
        const double reach = 0.25 + 0.7 * random.Byte() / 255.0;
        ScanConvertPoint p { std::round(width / 2.0 + reach * (width / 2.0 - 2) * std::cos(angle)),
            std::round(height / 2.0 + reach * (height / 2.0 - 2) * std::sin(angle)) };
        if (!points.empty() && points.back().y == p.y)
            p.y += p.y < height / 2.0 ? -1 : 1;
        points.push_back(p);
    }
    if (points.back().y == points.front().y)
        points.back().y += points.back().y < height / 2.0 ? -1 : 1;
    return points;
}

// A polygon whose every edge is steep (at least as tall as wide): from a top corner down a left
// chain to a bottom corner and up a right chain.
std::vector<ScanConvertPoint> SteepPolygon(pixeltest::TestRandom& random, int width, int height)
{
    const double middle = width / 2, top = 1, bottom = height - 2;
    std::vector<ScanConvertPoint> left, right;
    for (auto* chain : { &left, &right }) {
        double spread = 0;
        for (double y = top + 3 + random.Byte() % 4; y < bottom - 2; y += 3 + random.Byte() % 5) {
            const double step = y - (chain->empty() ? top : chain->back().y);
            spread = std::clamp(spread + (random.Byte() % int(2 * step + 1)) - step, 1.0, std::min(bottom - y, middle - 2));
            chain->push_back({ chain == &left ? middle - spread : middle + spread, y });
        }
    }
    std::vector<ScanConvertPoint> polygon { { middle, top } };
    polygon.insert(polygon.end(), left.begin(), left.end());
    polygon.push_back({ middle, bottom });
    polygon.insert(polygon.end(), right.rbegin(), right.rend());
    return polygon;
}

// Each pixel that differs from the reference lies beside a change of value along its row, in
// the reference or in the mask (a tip one pixel wide where the reference's span is empty), and a
// row differs in no more pixels than either has changes.
void ExpectSpansWithinOnePixel(const Mask& mine, const Mask& reference, const std::string& label)
{
    for (std::size_t y = 0; y < mine.size(); ++y) {
        const int width = int(reference[y].size());
        auto in = [&](const std::vector<int>& row, int x) { return x >= 0 && x < width && row[std::size_t(x)] != 0; };
        auto beside = [&](const std::vector<int>& row, int x) {
            return in(row, x - 1) != in(row, x) || in(row, x) != in(row, x + 1);
        };
        int changes = 0, changesMine = 0, differing = 0;
        for (int x = -1; x < width; ++x) {
            changes += in(reference[y], x) != in(reference[y], x + 1);
            changesMine += in(mine[y], x) != in(mine[y], x + 1);
        }
        for (int x = 0; x < width; ++x) {
            if (in(mine[y], x) == in(reference[y], x))
                continue;
            ++differing;
            EXPECT_TRUE(beside(reference[y], x) || beside(mine[y], x)) << label << ": pixel " << x << "," << y;
        }
        EXPECT_LE(differing, std::max(changes, changesMine)) << label << ": row " << y;
    }
}

std::string PolygonWords(const std::vector<ScanConvertPoint>& polygon, double shift, const char* between)
{
    std::string words;
    for (const auto& p : polygon)
        words += " " + std::to_string(p.x + shift) + between + std::to_string(p.y + shift);
    return words;
}

TEST(ScanConvertTest, RandomPolygonsAgreeWithAnEvenOddTestAtPixelCentres)
{
    const int width = 61, height = 47;
    pixeltest::TestRandom random { 4711 };
    for (int round = 0; round < 16; ++round) {
        const auto polygon = round % 2 ? SteepPolygon(random, width, height) : StarPolygon(random, width, height, 3 + round % 9);
        const auto lines = testsupport::PixelReference("path_reference.py",
            "evenodd " + std::to_string(width) + " " + std::to_string(height) + PolygonWords(polygon, 0, " "));
        if (lines.empty())
            GTEST_SKIP() << "python3 with numpy is not installed (scripts/deps installs it)";
        ASSERT_EQ(lines.size(), std::size_t(height));
        ExpectSpansWithinOnePixel(Render(width, height, 1, { polygon }), lines, "polygon" + PolygonWords(polygon, 0, ","));
    }
}

// ImageMagick's fill without antialiasing takes in every pixel whose centre lies within half a
// pixel of the outline, which moves the span end of a flat edge by more than a pixel; its
// polygons here have steep edges only.
TEST(ScanConvertTest, SteepPolygonsAgreeWithImageMagick)
{
    const std::string convert = pixeltest::FindConvert();
    if (convert.empty())
        GTEST_SKIP() << "ImageMagick is not installed (scripts/deps installs it)";
    const int width = 61, height = 47;
    pixeltest::TestRandom random { 815 };
    for (int round = 0; round < 8; ++round) {
        const auto polygon = SteepPolygon(random, width, height);
        // ImageMagick puts pixel centres on whole coordinates.
        const std::string bytes = enginetest::RunTool(convert + " -size " + std::to_string(width) + "x"
            + std::to_string(height) + " xc:black +antialias -fill white -stroke none -draw 'polygon"
            + PolygonWords(polygon, -0.5, ",") + "' -depth 8 gray:-");
        ASSERT_EQ(bytes.size(), std::size_t(width * height));
        Mask magick(std::size_t(height), std::vector<int>(std::size_t(width), 0));
        for (int y = 0; y < height; ++y)
            for (int x = 0; x < width; ++x)
                magick[std::size_t(y)][std::size_t(x)] = static_cast<unsigned char>(bytes[std::size_t(y * width + x)]);
        ExpectSpansWithinOnePixel(Render(width, height, 1, { polygon }), magick, "polygon" + PolygonWords(polygon, 0, ","));
    }
}

TEST(ScanConvertTest, TwoRunsGiveTheMaskOfOneRun)
{
    pixeltest::TestRandom random { 99 };
    for (int antialias : { 1, 3 }) {
        const auto polygon = StarPolygon(random, 40, 30, 7);
        const std::vector<ScanConvertPoint> head(polygon.begin(), polygon.begin() + 3);
        const std::vector<ScanConvertPoint> tail(polygon.begin() + 3, polygon.end());
        EXPECT_EQ(Render(40, 30, antialias, { head, tail }), Render(40, 30, antialias, { polygon })) << antialias;
    }
}

TEST(ScanConvertTest, ClosingHappensOnceAndRenderingTwiceGivesTheSameMask)
{
    auto closedTwice = kTriangle;
    closedTwice.push_back(kTriangle.front());
    EXPECT_EQ(Render(14, 12, 1, { closedTwice }), Render(14, 12, 1, { kTriangle }));

    ScanConverter* converter = ScanConverterNew(14, 12, 1);
    ScanConverterAddPoints(converter, 3, kTriangle.data());
    std::unique_ptr<CChannel> first(ScanConverterToChannel(converter, nullptr));
    std::unique_ptr<CChannel> second(ScanConverterToChannel(converter, nullptr));
    ScanConverterFree(converter);
    for (int y = 0; y < 12; ++y)
        for (int x = 0; x < 14; ++x)
            ASSERT_EQ(first->Value(x, y), second->Value(x, y)) << x << "," << y;
}

TEST(ScanConvertTest, FarAndMissingCoordinatesAreClampedOrLeftOut)
{
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const double inf = std::numeric_limits<double>::infinity();
    // Beyond the picture on any side, a point lies on its border.
    const std::vector<ScanConvertPoint> far { { -1e12, 3 }, { 1e12, 3 }, { inf, 9 }, { -inf, 9 } };
    const std::vector<ScanConvertPoint> border { { 0, 3 }, { 20, 3 }, { 20, 9 }, { 0, 9 } };
    EXPECT_EQ(Render(20, 12, 3, { far }), Render(20, 12, 3, { border }));
    const Mask rows = Render(20, 12, 1, { far });
    EXPECT_EQ(rows[5][0], 255);
    EXPECT_EQ(rows[5][18], 255) << "the right border column closes the span";
    // A point that is not a number is left out of the run.
    auto withNan = border;
    withNan.insert(withNan.begin() + 2, ScanConvertPoint { nan, 5 });
    withNan.push_back(ScanConvertPoint { 4, nan });
    EXPECT_EQ(Render(20, 12, 1, { withNan }), Render(20, 12, 1, { border }));
}

TEST(ScanConvertTest, RefusesEmptyOrOversizedGridsAndIgnoresMissingInput)
{
    for (auto [w, h, a] : { std::tuple { 0, 5, 1 }, { 5, 0, 1 }, { 5, 5, 0 }, { -3, 5, 1 },
             { 1 << 30, 5, 3 }, { 5, 1 << 30, 3 } })
        EXPECT_EQ(ScanConverterNew(w, h, a), nullptr) << w << "x" << h << " by " << a;
    ScanConverterAddPoints(nullptr, 3, kTriangle.data());
    ScanConverter* converter = ScanConverterNew(4, 4, 1);
    ScanConverterAddPoints(converter, 3, nullptr);
    ScanConverterAddPoints(converter, 0, kTriangle.data());
    EXPECT_EQ(converter->hasFirst, 0);
    ScanConverterFree(converter);
}

} // namespace
} // namespace engine

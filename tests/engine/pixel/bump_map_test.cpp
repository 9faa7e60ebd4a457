// The bump map: its light and height curves, the flat shade, the relief of a step, maps smaller than the
// image, tiling, offsets and what it leaves alone.
#include "engine/pixel/bump_map.h"

#include "engine/core/DibImage.h"
#include "tests/engine/pixel/engine_image_util.h"
#include "tests/engine/selection_document.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <vector>

using namespace engine;
using pixeltest::Bytes;
using pixeltest::MakeImage;

namespace {

std::unique_ptr<CDibImage> Grey(int w, int h, const std::function<int(int, int)>& level)
{
    return MakeImage(w, h, [&](int x, int y, int) { return level(x, y); });
}

int At(CDibImage& image, int x, int y, int channel = 0)
{
    return image.GetPixelAddress(x, y)[channel];
}

// The settings are process-wide: each test starts from the defaults and leaves them behind.
class BumpMapTest : public testing::Test {
protected:
    void SetUp() override { BumpMapSettings = BumpMapValues {}; }
    void TearDown() override { BumpMapSettings = BumpMapValues {}; }
};

} // namespace

TEST_F(BumpMapTest, SetupDerivesTheLightAndTheHeightCurves)
{
    BumpMapParams p;
    BumpMapSetup(&p);
    // 135 degrees round, 45 up, depth 3: nz = 1530 / 3.
    EXPECT_EQ(p.lightX, -127);
    EXPECT_EQ(p.lightY, 127);
    EXPECT_EQ(p.lightZ, 180);
    EXPECT_EQ(p.nzSquared, 510 * 510);
    EXPECT_EQ(p.nzLightZ, 510 * 180);
    EXPECT_DOUBLE_EQ(p.compensation, std::sqrt(0.5));

    struct Case {
        int type, invert, index, height;
    };
    for (const Case& k : { Case { kBumpMapLinear, 0, 100, 100 }, Case { kBumpMapLinear, 1, 100, 155 },
             Case { 7, 0, 64, 64 }, Case { kBumpMapSpherical, 0, 0, 0 }, Case { kBumpMapSpherical, 0, 64, 169 },
             Case { kBumpMapSpherical, 0, 255, 255 }, Case { kBumpMapSinusoidal, 0, 64, 38 },
             Case { kBumpMapSinusoidal, 1, 200, 255 - 227 } }) {
        BumpMapSettings.mapType = k.type;
        BumpMapSettings.invert = k.invert;
        BumpMapSetup(&p);
        EXPECT_EQ(p.heights[k.index], k.height) << "type " << k.type << " invert " << k.invert << " at " << k.index;
    }
}

TEST_F(BumpMapTest, ConvertRowWeighsHeightsByAlphaAboutTheWaterLevel)
{
    std::uint8_t linear[256];
    for (int i = 0; i < 256; ++i)
        linear[i] = static_cast<std::uint8_t>(i);
    struct Case {
        int colourBytes, alpha, waterLevel, height;
    };
    // Grey 100; with three bytes the sum is truncated after scaling, with one the quotient first.
    for (const Case& k : { Case { 3, -1, 0, 100 }, Case { 3, 255, 40, 100 }, Case { 3, 0, 40, 40 },
             Case { 3, 128, 0, 50 }, Case { 3, 128, 200, 149 }, Case { 1, 128, 200, 150 }, Case { 1, -1, 9, 100 } }) {
        BumpMapSettings.waterLevel = k.waterLevel;
        std::vector<std::uint8_t> row;
        for (int x = 0; x < 2; ++x) {
            row.insert(row.end(), k.colourBytes, 100);
            if (k.alpha >= 0)
                row.push_back(static_cast<std::uint8_t>(k.alpha));
        }
        BumpMapConvertRow(row.data(), 2, k.colourBytes, k.alpha >= 0, linear);
        EXPECT_EQ(row[0], k.height) << k.colourBytes << " bytes, alpha " << k.alpha << ", water " << k.waterLevel;
        EXPECT_EQ(row[1], k.height);
    }
}

// A flat surface gets the shade of the light's height: 180 at 45 degrees, divided back out with
// compensation (255 * 180 / 180.31).
TEST_F(BumpMapTest, FlatMapGivesTheFlatShade)
{
    struct Case {
        int compensate;
        int value, shaded;
        bool ownMap;
    };
    for (const Case& k : { Case { 1, 255, 254, false }, Case { 0, 255, 180, false }, Case { 1, 100, 99, false },
             Case { 0, 100, 70, false }, Case { 1, 255, 254, true } }) {
        BumpMapSettings.compensate = k.compensate;
        auto target = MakeImage(
            9, 7, [&](int, int, int) { return k.value; }, !k.ownMap); // alpha would shape the heights
        const std::vector<int> before = Bytes(*target);
        auto map = Grey(5, 4, [](int, int) { return 90; });
        BumpMap(target.get(), nullptr, k.ownMap ? nullptr : map.get(), 0);
        const std::vector<int> after = Bytes(*target);
        for (std::size_t i = 0; i < after.size(); ++i)
            ASSERT_EQ(after[i], i < 9 * 7 * 3 ? k.shaded : before[i]) << "byte " << i << " compensate " << k.compensate;
    }
}

// A map stepping from black to white across a white image, lit from the upper left without compensation.
// Across the step the normal leans to the light (765 along x against nz 510: shade 205); the map repeats
// sideways, so its own edges make the opposite step, facing away (shade 0, or the ambient share).
TEST_F(BumpMapTest, AStepInTheMapShadesItsSlopes)
{
    struct Case {
        int invert, ambient;
        std::map<int, int> shadeAt;
    };
    for (const Case& k : { Case { 0, 0, { { 0, 0 }, { 2, 180 }, { 4, 205 }, { 5, 205 }, { 7, 180 }, { 9, 0 } } },
             Case { 1, 0, { { 0, 205 }, { 4, 0 }, { 5, 0 }, { 9, 205 } } },
             Case { 0, 100, { { 0, 70 }, { 4, 205 } } } }) {
        BumpMapSettings.compensate = 0;
        BumpMapSettings.invert = k.invert;
        BumpMapSettings.ambient = k.ambient;
        auto target = Grey(10, 6, [](int, int) { return 255; });
        auto map = Grey(10, 6, [](int x, int) { return x >= 5 ? 255 : 0; });
        BumpMap(target.get(), nullptr, map.get(), 0);
        for (auto [x, shade] : k.shadeAt)
            for (int y = 0; y < 6; ++y)
                EXPECT_EQ(At(*target, x, y), shade) << "column " << x << " row " << y << " invert " << k.invert;
    }
}

// A 4 x 3 map under an 8 x 6 image: tiled, the shading repeats with the map; untiled, it covers the map
// plus one column and one row (shaded from the map's first column and row), and the rest is flat.
TEST_F(BumpMapTest, SmallMapsTilesAndOffsets)
{
    BumpMapSettings.compensate = 0;
    auto map = Grey(4, 3, [](int x, int y) { return (x * 70 + y * 110) % 256; });
    auto shaded = [&](bool tiled, int dx, int dy) {
        BumpMapSettings.tiled = tiled;
        BumpMapSettings.xOffset = dx;
        BumpMapSettings.yOffset = dy;
        auto target = Grey(8, 6, [](int, int) { return 255; });
        BumpMap(target.get(), nullptr, map.get(), 0);
        return target;
    };
    auto tiled = shaded(true, 0, 0);
    auto plain = shaded(false, 0, 0);
    auto shifted = shaded(true, 1, 2);
    auto multiple = shaded(true, -8, -6);
    int reliefPastTheEdge = 0;
    for (int y = 0; y < 6; ++y)
        for (int x = 0; x < 8; ++x) {
            const int t = At(*tiled, x, y);
            EXPECT_EQ(t, At(*tiled, x % 4, y % 3)) << x << "," << y;
            const bool overMap = x <= 4 && y <= 3;
            EXPECT_EQ(At(*plain, x, y), overMap ? t : 180) << x << "," << y;
            reliefPastTheEdge += (x == 4 || y == 3) && overMap && t != 180;
            EXPECT_EQ(At(*shifted, x, y), At(*tiled, (x + 1) % 4, (y + 2) % 3)) << x << "," << y;
            EXPECT_EQ(At(*multiple, x, y), t) << x << "," << y;
        }
    EXPECT_GT(reliefPastTheEdge, 2);
}

// Shading the image by itself reads the heights as they were before any row changed, also where the map
// rows wrap round to the top.
TEST_F(BumpMapTest, AnImageIsItsOwnMapAsItWas)
{
    auto busy = [](int x, int y, int c) { return (x * 53 + y * 97 + c * 31) % 256; };
    auto self = MakeImage(12, 9, busy);
    auto other = MakeImage(12, 9, busy);
    auto copy = MakeImage(12, 9, busy);
    BumpMap(self.get(), nullptr, nullptr, 0);
    BumpMap(other.get(), nullptr, copy.get(), 0);
    EXPECT_EQ(Bytes(*self), Bytes(*other));
    BumpMap(nullptr, nullptr, copy.get(), 0);
}

TEST_F(BumpMapTest, TheSelectionRectangleLimitsTheWork)
{
    enginetest::SelectionDocument document;
    document.selection = { 2, 1, 6, 4 };
    DocumentServices* previous = SetDocumentServices(&document);
    auto* doc = reinterpret_cast<CImageDoc*>(&document); // only passed through to the services
    auto map = Grey(8, 6, [](int x, int y) { return (x * 70 + y * 110) % 256; });
    for (int useSelection : { 1, 0 }) {
        auto target = MakeImage(
            8, 6, [](int, int, int) { return 200; }, true);
        target->document = doc;
        auto whole = MakeImage(
            8, 6, [](int, int, int) { return 200; }, true);
        const std::vector<int> before = Bytes(*target);
        BumpMap(target.get(), doc, map.get(), useSelection);
        BumpMap(whole.get(), nullptr, map.get(), 0);
        for (int y = 0; y < 6; ++y)
            for (int x = 0; x < 8; ++x) {
                const bool inside = !useSelection || (x >= 2 && x < 6 && y >= 1 && y < 4);
                EXPECT_EQ(At(*target, x, y, 1), inside ? At(*whole, x, y, 1) : 200) << x << "," << y;
                EXPECT_EQ(target->alpha[y * 8 + x], before[8 * 6 * 3 + y * 8 + x]) << x << "," << y;
            }
    }
    SetDocumentServices(previous);
}

// Runs shade their columns exactly as the whole picture is shaded, with the map's offsets and
// wrapping, or with a map the target's size read only round the runs; every other pixel is left
// as it was, and rows past the list too.
TEST_F(BumpMapTest, RunsShadeTheirColumnsAsTheWholeImage)
{
    struct Setting {
        int mapWidth, mapHeight, xOffset, yOffset, tiled;
    };
    for (const Setting& setting : { Setting { 9, 7, 3, -2, 1 }, Setting { 12, 8, 0, 0, 0 } }) {
        BumpMapSettings.xOffset = setting.xOffset;
        BumpMapSettings.yOffset = setting.yOffset;
        BumpMapSettings.tiled = static_cast<std::uint8_t>(setting.tiled);
        auto map = Grey(setting.mapWidth, setting.mapHeight, [](int x, int y) { return (x * 70 + y * 110) % 256; });
        auto busy = [](int x, int y, int c) { return (x * 41 + y * 23 + c * 67) % 256; };
        auto whole = MakeImage(12, 8, busy, true);
        auto runs = MakeImage(12, 8, busy, true);
        const std::vector<int> before = Bytes(*runs);
        BumpMap(whole.get(), nullptr, map.get(), 0);
        const std::vector<std::vector<ColumnRun>> shaded {
            { { 0, 1 }, { 5, 9 } }, // the first column reads the map's last, the first row its last
            {},
            { { 0, 12 } },
            { { 11, 12 }, { 20, 30 } }, // past the edge: nothing there
            { { -4, 2 } },
            { { 3, 3 } },
            { { 6, 7 } },
        };
        BumpMapRuns(runs.get(), map.get(), shaded);
        for (int y = 0; y < 8; ++y)
            for (int x = 0; x < 12; ++x) {
                bool inside = false;
                if (y < int(shaded.size()))
                    for (const ColumnRun& run : shaded[std::size_t(y)])
                        inside = inside || (x >= run.begin && x < run.end);
                for (int c = 0; c < 3; ++c)
                    EXPECT_EQ(At(*runs, x, y, c),
                        inside ? At(*whole, x, y, c) : before[std::size_t((y * 12 + x) * 3 + c)])
                        << setting.mapWidth << ": " << x << "," << y;
                EXPECT_EQ(runs->alpha[y * 12 + x], before[std::size_t(12 * 8 * 3 + y * 12 + x)]);
            }
    }
}

// The shades kept for small gradients belong to the light they were worked out for: after the
// ambient light or the light's direction changes, one set of parameters shades a row as fresh ones do.
TEST_F(BumpMapTest, KeptShadesFollowTheLight)
{
    const int width = 24;
    std::vector<std::uint8_t> above(width), current(width), below(width), source(width * 3, 200);
    for (int x = 0; x < width; ++x) {
        above[x] = static_cast<std::uint8_t>(x * 3);
        current[x] = static_cast<std::uint8_t>(x * 3 + x % 4);
        below[x] = static_cast<std::uint8_t>(x * 5);
    }
    const auto shade = [&](const BumpMapParams& params) {
        std::vector<std::uint8_t> out(source.size());
        BumpMapShadeRow(source.data(), out.data(), 0, width, 3, false, above.data(), current.data(), below.data(),
            width, 0, true, true, params);
        return out;
    };
    // The ambient light is read as each row is shaded; a new direction is set up again.
    struct Change {
        std::function<void()> apply;
        bool setUpAgain;
    };
    const Change changes[] = {
        { [] { BumpMapSettings.ambient = 90; }, false },
        { [] { BumpMapSettings.azimuth = 20; }, true },
    };
    for (const Change& change : changes) {
        BumpMapSettings = BumpMapValues {};
        BumpMapParams kept;
        BumpMapSetup(&kept);
        const std::vector<std::uint8_t> before = shade(kept);
        change.apply();
        if (change.setUpAgain)
            BumpMapSetup(&kept);
        BumpMapParams fresh;
        BumpMapSetup(&fresh);
        const std::vector<std::uint8_t> after = shade(kept);
        EXPECT_TRUE(after == shade(fresh));
        EXPECT_FALSE(after == before);
    }
}

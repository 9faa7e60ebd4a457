// The master palette: gathering colours from images, reduction to the requested count, the command states.
#include "engine/core/MasterPalette.h"
#include "fixtures.h"

#include <gtest/gtest.h>

#include <set>
#include <tuple>

using namespace engine;
using namespace enginetest;

namespace {

using Rgb = std::tuple<int, int, int>;

class MasterPaletteTest : public ::testing::Test {
protected:
    void SetUp() override { ClearMasterPalette(); }
    void TearDown() override { ClearMasterPalette(); }

    static std::set<Rgb> Built()
    {
        const MasterPalette& master = GetMasterPalette();
        std::set<Rgb> out;
        for (int i = 0; i < master.colorCount; ++i)
            out.insert({ master.colors[3 * i + 2], master.colors[3 * i + 1], master.colors[3 * i] });
        return out;
    }
};

// Pixels as red, green, blue triples.
std::vector<std::uint8_t> Pixels(const std::vector<Rgb>& colours)
{
    std::vector<std::uint8_t> out;
    for (auto [r, g, b] : colours)
        out.insert(out.end(), { static_cast<std::uint8_t>(r), static_cast<std::uint8_t>(g), static_cast<std::uint8_t>(b) });
    return out;
}

} // namespace

TEST_F(MasterPaletteTest, TenColoursGiveTheMeansOfTheirPixels)
{
    // Ten groups far apart; each group's three pixels differ only below the tree's depth. The means
    // are trunc((n/2 + sum)/n) with n = 3: reds 3r + 3 and blues 3b + 3 give r + 1 and b + 1, greens
    // 3g + 4 give g + 1.
    std::vector<Rgb> pixels;
    std::set<Rgb> means;
    for (int i = 0; i < 10; ++i) {
        int r = 20 * i + 8, g = 240 - 24 * i, b = (i % 2) ? 200 : 40;
        pixels.insert(pixels.end(), { { r, g, b }, { r + 1, g + 2, b + 3 }, { r + 2, g + 2, b } });
        means.insert({ r + 1, g + 1, b + 1 });
    }
    TestImage image(30, 1, Pixels(pixels));
    ASSERT_EQ(AddToMasterPalette(&image.dib), 1);
    ASSERT_EQ(BuildMasterPalette(), 1);
    EXPECT_EQ(GetMasterPalette().colorCount, 10);
    EXPECT_EQ(Built(), means);
}

TEST_F(MasterPaletteTest, TwoImagesAccumulate)
{
    TestImage reds(2, 1, Pixels({ { 250, 10, 10 }, { 200, 0, 0 } }));
    TestImage blues(2, 1, Pixels({ { 10, 10, 250 }, { 0, 0, 200 } }));
    ASSERT_EQ(AddToMasterPalette(&reds.dib), 1);
    ASSERT_EQ(AddToMasterPalette(&blues.dib), 1);
    ASSERT_EQ(BuildMasterPalette(), 1);
    EXPECT_EQ(Built(), (std::set<Rgb> { { 250, 10, 10 }, { 200, 0, 0 }, { 10, 10, 250 }, { 0, 0, 200 } }));
}

TEST_F(MasterPaletteTest, ReductionKeepsToTheRequestedCount)
{
    TestImage noise(96, 64, Pattern(96, 64, 11));
    for (int wanted : { 256, 16, 2, 1 }) {
        SCOPED_TRACE(wanted);
        ASSERT_EQ(InitMasterPalette(wanted), 1);
        ASSERT_EQ(AddToMasterPalette(&noise.dib), 1);
        ASSERT_EQ(BuildMasterPalette(), 1);
        EXPECT_GE(GetMasterPalette().colorCount, 1);
        EXPECT_LE(GetMasterPalette().colorCount, wanted);
        EXPECT_EQ(GetMasterPalette().colors.size(), 3u * GetMasterPalette().colorCount);
    }
    // The depth follows the count: 256 colours use six levels, 16 use four; out of range means 256.
    for (auto [colours, depth] : std::vector<std::pair<int, int>> { { 256, 6 }, { 16, 4 }, { 1, 2 }, { 0, 6 }, { 999, 6 } }) {
        ASSERT_EQ(InitMasterPalette(colours), 1);
        EXPECT_EQ(GetMasterPalette().depthLimit, depth) << colours;
    }
    EXPECT_EQ(GetMasterPalette().requestedColors, 256);
}

TEST_F(MasterPaletteTest, BuildIsEnabledOnlyAfterAnAdd)
{
    TestImage image(2, 2, 128);
    const MasterPalette& master = GetMasterPalette();
    EXPECT_FALSE(master.treeExists);
    EXPECT_FALSE(master.added);
    ASSERT_EQ(AddToMasterPalette(&image.dib), 1);
    EXPECT_TRUE(master.treeExists);
    EXPECT_TRUE(master.added);
    ASSERT_EQ(BuildMasterPalette(), 1);
    EXPECT_FALSE(master.added);
    EXPECT_EQ(master.colorCount, 1);
    ASSERT_EQ(AddToMasterPalette(&image.dib), 1);
    EXPECT_TRUE(master.added);
    ClearMasterPalette();
    EXPECT_FALSE(master.treeExists);
    EXPECT_FALSE(master.added);
    EXPECT_EQ(master.colorCount, 0);
    EXPECT_TRUE(master.colors.empty());
    EXPECT_EQ(BuildMasterPalette(), 0);

    // Only 24-bit images are classified.
    CDibImage grey;
    ASSERT_TRUE(grey.CreateGray8(2, 2));
    EXPECT_EQ(AddToMasterPalette(&grey), 0);
    EXPECT_EQ(AddToMasterPalette(nullptr), 0);
    EXPECT_FALSE(master.added);
}

TEST_F(MasterPaletteTest, NodeLimitBoundsTheTree)
{
    // 65536 distinct colours fit without folding a level.
    std::vector<std::uint8_t> ramp;
    for (int y = 0; y < 256; ++y)
        for (int x = 0; x < 256; ++x)
            ramp.insert(ramp.end(), { static_cast<std::uint8_t>(x), static_cast<std::uint8_t>(y),
                                        static_cast<std::uint8_t>(x ^ y) });
    TestImage distinct(256, 256, ramp);
    ASSERT_EQ(AddToMasterPalette(&distinct.dib), 1);
    EXPECT_EQ(GetMasterPalette().depthLimit, 6);
    EXPECT_LE(GetMasterPalette().liveNodes, kMasterPaletteNodeLimit);

    // Noise that reaches nearly every cell of six levels passes the limit: the deepest level folds.
    ClearMasterPalette();
    TestImage noise(1024, 1024, Pattern(1024, 1024, 5));
    ASSERT_EQ(AddToMasterPalette(&noise.dib), 1);
    EXPECT_EQ(GetMasterPalette().depthLimit, 5);
    EXPECT_LE(GetMasterPalette().liveNodes, kMasterPaletteNodeLimit + 1024L * 8);
    ASSERT_EQ(BuildMasterPalette(), 1);
    EXPECT_LE(GetMasterPalette().colorCount, 256);
    EXPECT_GE(GetMasterPalette().colorCount, 128);
}

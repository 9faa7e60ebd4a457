// Selection outline: segments of known masks, the perimeter of random masks against an
// independent count of pixel edges, clip modes, ordering into closed groups and the channel's
// cached outline.
#include "engine/pixel/boundary.h"
#include "engine/pixel/channel.h"
#include "engine/pixel/marching_ants.h"

#include "pixel_test_util.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <random>
#include <set>
#include <tuple>
#include <vector>

namespace engine {
namespace {

struct Mask {
    int w, h;
    std::vector<std::uint8_t> v;
    Mask(int width, int height)
        : w(width)
        , h(height)
        , v(static_cast<std::size_t>(width) * height)
    {
    }
    std::uint8_t& at(int x, int y) { return v[static_cast<std::size_t>(y) * w + x]; }
    bool on(int x, int y) const { return x >= 0 && y >= 0 && x < w && y < h && v[static_cast<std::size_t>(y) * w + x] > 127; }
    PixelRegion region()
    {
        PixelRegion r;
        PixelRegionInitBuffer(&r, v.data(), 0, 0, w, h, 1, false);
        return r;
    }
    void fill(int x0, int y0, int x1, int y1)
    {
        for (int y = y0; y < y1; ++y)
            for (int x = x0; x < x1; ++x)
                at(x, y) = 255;
    }
};

using Seg = std::tuple<int, int, int, int, int>;
std::vector<Seg> plain(const std::vector<BoundarySegment>& s)
{
    std::vector<Seg> out;
    for (const auto& e : s)
        out.emplace_back(e.x1, e.y1, e.x2, e.y2, e.open);
    return out;
}

// Unit edges between a selected pixel and an unselected neighbour (or the outside), each
// with the side the selected pixel lies on: the independent outline.
std::multiset<std::tuple<int, int, int, int, int>> unitEdges(const Mask& m, bool (*selected)(const Mask&, int, int))
{
    std::multiset<std::tuple<int, int, int, int, int>> edges;
    for (int y = 0; y < m.h; ++y)
        for (int x = 0; x < m.w; ++x) {
            if (!selected(m, x, y))
                continue;
            if (!selected(m, x, y - 1))
                edges.emplace(x, y, x + 1, y, 1);
            if (!selected(m, x, y + 1))
                edges.emplace(x, y + 1, x + 1, y + 1, 0);
            if (!selected(m, x - 1, y))
                edges.emplace(x, y, x, y + 1, -1); // side of vertical edges is checked apart
            if (!selected(m, x + 1, y))
                edges.emplace(x + 1, y, x + 1, y + 1, -1);
        }
    return edges;
}

// The finder's segments cut into unit edges (vertical ones without their flag).
std::multiset<std::tuple<int, int, int, int, int>> cutIntoUnits(const std::vector<BoundarySegment>& segments)
{
    std::multiset<std::tuple<int, int, int, int, int>> edges;
    for (const auto& s : segments) {
        if (s.y1 == s.y2)
            for (int x = std::min(s.x1, s.x2); x < std::max(s.x1, s.x2); ++x)
                edges.emplace(x, s.y1, x + 1, s.y1, s.open);
        else
            for (int y = std::min(s.y1, s.y2); y < std::max(s.y1, s.y2); ++y)
                edges.emplace(s.x1, y, s.x1, y + 1, -1);
    }
    return edges;
}

TEST(BoundaryTest, SinglePixelGivesFourSegmentsWithTheirSides)
{
    Mask m(10, 10);
    m.at(5, 5) = 255;
    PixelRegion r = m.region();
    auto segments = FindMaskBoundary(&r, kBoundaryWithinBounds, 0, 0, 0, 0);
    std::vector<Seg> want { { 5, 5, 6, 5, 1 }, { 5, 5, 5, 6, 1 }, { 6, 5, 6, 6, 0 }, { 5, 6, 6, 6, 0 } };
    auto got = plain(segments);
    std::sort(got.begin(), got.end());
    std::sort(want.begin(), want.end());
    EXPECT_EQ(got, want);
}

TEST(BoundaryTest, ThresholdEmptyMaskAndNoGroups)
{
    Mask m(4, 4);
    m.at(1, 1) = 127;
    PixelRegion r = m.region();
    auto none = FindMaskBoundary(&r, kBoundaryWithinBounds, 0, 0, 0, 0);
    EXPECT_TRUE(none.empty());
    int groups = -1;
    EXPECT_TRUE(SortBoundary(none, &groups).empty());
    EXPECT_EQ(groups, 0);
    m.at(1, 1) = 128;
    EXPECT_EQ(FindMaskBoundary(&r, kBoundaryWithinBounds, 0, 0, 0, 0).size(), 4u);
}

// Every random mask's outline covers exactly the pixel edges between selected and
// unselected pixels, and sorts into closed chains.
TEST(BoundaryTest, RandomMasksOutlineEveryEdgeInClosedGroups)
{
    std::mt19937 rng(20);
    for (int round = 0; round < 20; ++round) {
        Mask m(1 + static_cast<int>(rng() % 40), 1 + static_cast<int>(rng() % 30));
        for (auto& v : m.v)
            v = static_cast<std::uint8_t>(rng() % 3 ? 0 : 200);
        PixelRegion r = m.region();
        auto segments = FindMaskBoundary(&r, kBoundaryWithinBounds, 0, 0, 0, 0);
        auto want = unitEdges(m, [](const Mask& k, int x, int y) { return k.on(x, y); });
        ASSERT_EQ(cutIntoUnits(segments), want) << "round " << round;
        // Vertical edges: open 1 when the selected pixel lies to the right of the line.
        for (const auto& s : segments) {
            if (s.x1 == s.x2 && s.y1 != s.y2) {
                EXPECT_EQ(s.open, m.on(s.x1, std::min(s.y1, s.y2)) ? 1 : 0);
            }
        }
        int groups = 0;
        auto sorted = SortBoundary(segments, &groups);
        ASSERT_EQ(sorted.size(), segments.size() + static_cast<std::size_t>(groups));
        std::size_t start = 0;
        for (std::size_t i = 0; i < sorted.size(); ++i) {
            if (IsGroupSeparator(sorted[i])) {
                // Closed: the group ends where it began.
                EXPECT_EQ(sorted[i - 1].x2, sorted[start].x1);
                EXPECT_EQ(sorted[i - 1].y2, sorted[start].y1);
                start = i + 1;
                continue;
            }
            if (i > start) {
                EXPECT_EQ(sorted[i].x1, sorted[i - 1].x2);
                EXPECT_EQ(sorted[i].y1, sorted[i - 1].y2);
            }
        }
    }
}

TEST(BoundaryTest, TwoRectanglesSortIntoTwoGroups)
{
    Mask m(20, 10);
    m.fill(1, 1, 5, 4);
    m.fill(10, 5, 18, 9);
    PixelRegion r = m.region();
    auto segments = FindMaskBoundary(&r, kBoundaryWithinBounds, 0, 0, 0, 0);
    int groups = 0;
    auto sorted = SortBoundary(segments, &groups);
    EXPECT_EQ(groups, 2);
    EXPECT_EQ(std::count_if(sorted.begin(), sorted.end(), IsGroupSeparator), 2);
    EXPECT_TRUE(IsGroupSeparator(sorted.back()));
}

TEST(BoundaryTest, ClipModesSplitTheOutline)
{
    Mask m(20, 20);
    m.fill(2, 2, 18, 18);
    PixelRegion r = m.region();
    // Mode 0: only the part inside the rectangle, which is all selected: its four sides.
    auto inside = FindMaskBoundary(&r, kBoundaryIgnoreBounds, 5, 6, 10, 12);
    Mask clip(20, 20);
    clip.fill(5, 6, 10, 12);
    EXPECT_EQ(cutIntoUnits(inside), unitEdges(clip, [](const Mask& k, int x, int y) { return k.on(x, y); }));
    // Mode 1: the outline of the selection with the rectangle cut out of it.
    auto outside = FindMaskBoundary(&r, kBoundaryWithinBounds, 5, 6, 10, 12);
    Mask holed = m;
    for (int y = 6; y < 12; ++y)
        for (int x = 5; x < 10; ++x)
            holed.at(x, y) = 0;
    EXPECT_EQ(cutIntoUnits(outside), unitEdges(holed, [](const Mask& k, int x, int y) { return k.on(x, y); }));
}

TEST(BoundaryTest, ChannelCachesItsOutlineUntilInvalidated)
{
    std::unique_ptr<CChannel> c(NewSelectionMask(16, 16, nullptr));
    const std::vector<BoundarySegment>* inside = nullptr;
    const std::vector<BoundarySegment>* outside = nullptr;
    c->Boundary(&inside, &outside, 0, 0, 16, 16);
    EXPECT_TRUE(inside->empty());
    EXPECT_TRUE(outside->empty());
    c->CombineRect(kChannelAdd, 3, 4, 5, 6);
    c->InvalidateBoundary();
    c->Boundary(&inside, &outside, 0, 0, 16, 16);
    EXPECT_EQ(inside->size(), 4u);
    // The whole selection lies inside the clip rectangle, so nothing remains outside it.
    EXPECT_TRUE(outside->empty());
    // A copy carries the cached outline.
    CChannel copy(*c);
    EXPECT_EQ(copy.insideSegments.size(), 4u);
    c->InvalidateBoundary();
    c->Boundary(&inside, &outside, 0, 0, 5, 16);
    EXPECT_EQ(cutIntoUnits(*inside).size(), 2u * (5 - 3) + 2u * 6);
    EXPECT_FALSE(outside->empty());
}

TEST(MarchingAntsTest, SinglePixelOutlineLandsOnThePixel)
{
    Mask m(10, 10);
    m.at(5, 5) = 255;
    PixelRegion r = m.region();
    auto segments = FindMaskBoundary(&r, kBoundaryWithinBounds, 0, 0, 0, 0);
    auto screen = TransformSegments(segments, [](int x, int y) { return AntsPoint { 2 * x, 2 * y }; });
    ASSERT_EQ(screen.size(), 4u);
    // Doubled: the right and bottom sides move one pixel left and up.
    auto right = std::find_if(screen.begin(), screen.end(), [](const ScreenSegment& s) { return s.x1 == 11; });
    ASSERT_NE(right, screen.end());
    EXPECT_EQ(std::tie(right->y1, right->x2, right->y2), std::make_tuple(10, 11, 12));
    auto buckets = RenderPoints(TransformSegments(segments, [](int x, int y) { return AntsPoint { x, y }; }));
    // Each side walked without its end: all four are the pixel itself, bucket (5 - 5) & 7.
    EXPECT_EQ(buckets[0].size(), 4u);
    for (int b = 1; b < 8; ++b)
        EXPECT_TRUE(buckets[static_cast<std::size_t>(b)].empty());
}

TEST(MarchingAntsTest, PointsSpreadOverBucketsAndPhasesStepThem)
{
    auto buckets = RenderPoints({ ScreenSegment { 3, 1, 19, 1 } });
    for (int b = 0; b < 8; ++b)
        EXPECT_EQ(buckets[static_cast<std::size_t>(b)].size(), 2u) << b;
    EXPECT_EQ(buckets[2].front().x, 3); // (3 - 1) & 7
    struct PhaseCase {
        int phase;
        std::vector<int> white, black;
    };
    const PhaseCase phases[] = { { 0, { 0, 1, 2, 3 }, { 4, 5, 6, 7 } }, { 1, { 4 }, { 0 } }, { 7, { 2 }, { 6 } } };
    for (const auto& p : phases) {
        EXPECT_EQ(AntsStepForPhase(p.phase).white, p.white) << p.phase;
        EXPECT_EQ(AntsStepForPhase(p.phase).black, p.black) << p.phase;
    }
}

} // namespace
} // namespace engine

// The navigator's arithmetic as tables: zoom and bar position, the thumbnail, the view's
// rectangle and the way back to a scroll position, and the stored presets.
#include "engine/dialogs/document/NavigatorMap.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <tuple>

using namespace engine;

namespace {

TEST(NavigatorMap, ZoomAndPosition)
{
    for (const auto& [zoom, position] : { std::pair { 1.0f, 15 }, { 2.0f, 16 }, { 0.0625f, 0 }, { 16.0f, 30 },
             { 0.5f, 7 }, { 0.03f, 0 }, { 40.0f, 30 } })
        EXPECT_EQ(PositionOfZoom(zoom), position) << zoom;
    for (const auto& [position, zoom] : { std::pair { 7, 0.5f }, { 0, 0.0625f }, { 15, 1.0f }, { 16, 2.0f }, { 30, 16.0f } })
        EXPECT_FLOAT_EQ(ZoomOfPosition(position), zoom) << position;
    // Every position reads back as itself.
    for (int p = 0; p <= 30; ++p)
        EXPECT_EQ(PositionOfZoom(ZoomOfPosition(p)), p);
}

TEST(NavigatorMap, ThumbnailFitsTheBox)
{
    const std::tuple<int, int, double, int, int> cases[] = {
        { 400, 300, 0.25, 100, 75 },
        { 300, 400, 0.25, 75, 100 },
        { 100, 100, 1.0, 100, 100 },
        // A side that would round to nothing keeps one pixel.
        { 1000, 3, 0.1, 100, 1 },
        { 2, 900, 0.1, 1, 100 },
        { 333, 100, 100.0 / 333 * 30 / 30, 100, 30 },
    };
    for (const auto& [w, h, scale, tw, th] : cases) {
        const NavigatorThumbnail t = NavigatorThumbnailOf(w, h, 100, 100);
        EXPECT_EQ(t.width, tw) << w << "x" << h;
        EXPECT_EQ(t.height, th) << w << "x" << h;
        EXPECT_GT(t.scale, 0.0);
    }
    EXPECT_DOUBLE_EQ(NavigatorThumbnailOf(400, 300, 100, 100).scale, 0.25);
}

TEST(NavigatorMap, ViewRectangleAndBack)
{
    const NavigatorThumbnail t = NavigatorThumbnailOf(400, 300, 100, 100); // 0.25, 100 x 75
    struct Case {
        int scrollX, scrollY, visibleW, visibleH;
        double zoom;
        int x, y, w, h;
    };
    const Case cases[] = {
        { 0, 0, 200, 150, 1.0, 0, 0, 50, 38 },
        { 120, 80, 200, 150, 2.0, 15, 10, 25, 19 },
        { 300, 200, 400, 300, 1.0, 75, 50, 100, 75 },
        // Smaller than a thumbnail pixel: still 2 x 2.
        { 10, 10, 3, 2, 16.0, 0, 0, 2, 2 },
        // Larger than the thumbnail: no larger than it.
        { 0, 0, 4000, 3000, 1.0, 0, 0, 100, 75 },
    };
    for (const Case& c : cases) {
        const NavigatorRect r = NavigatorViewRect(c.scrollX, c.scrollY, c.visibleW, c.visibleH, t.scale, c.zoom, t);
        EXPECT_EQ(std::make_tuple(r.x, r.y, r.width, r.height), std::make_tuple(c.x, c.y, c.w, c.h))
            << c.scrollX << "," << c.scrollY << " zoom " << c.zoom;
    }
    // Dragged back to where it came from, the view scrolls there within one thumbnail pixel.
    for (const auto& [sx, sy, zoom] : { std::tuple { 120, 80, 2.0 }, { 37, 91, 1.0 }, { 333, 17, 3.0 } }) {
        const NavigatorRect r = NavigatorViewRect(sx, sy, 100, 80, t.scale, zoom, t);
        int vx = 0, vy = 0;
        NavigatorScrollOf(r, t, zoom, &vx, &vy);
        EXPECT_LE(std::abs(vx - sx), zoom / t.scale) << sx;
        EXPECT_LE(std::abs(vy - sy), zoom / t.scale) << sy;
    }
}

TEST(NavigatorMap, DraggingStopsAtTheEdges)
{
    const NavigatorThumbnail t = NavigatorThumbnailOf(400, 300, 100, 100);
    const NavigatorRect r { 10, 10, 30, 20 };
    const std::tuple<int, int, int, int> cases[] = {
        { 20, 15, 20, 15 },
        { -5, -7, 0, 0 },
        { 90, 70, 70, 55 },
        { 500, 500, 70, 55 },
    };
    for (const auto& [x, y, ex, ey] : cases) {
        const NavigatorRect moved = NavigatorDragRect(x, y, r, t);
        EXPECT_EQ(std::make_pair(moved.x, moved.y), std::make_pair(ex, ey)) << x << "," << y;
        EXPECT_EQ(std::make_pair(moved.width, moved.height), std::make_pair(30, 20));
    }
    // At the right edge the view scrolls to its end.
    int vx = 0, vy = 0;
    NavigatorScrollOf(NavigatorDragRect(500, 0, r, t), t, 1.0, &vx, &vy);
    EXPECT_EQ(vx, 400);
    EXPECT_EQ(vy, 0);
}

TEST(NavigatorMap, StoredPresets)
{
    EXPECT_FLOAT_EQ(ReadNavigatorPreset("1.50"), 1.5f);
    EXPECT_FLOAT_EQ(ReadNavigatorPreset("0.0"), 0.0f);
    EXPECT_FLOAT_EQ(ReadNavigatorPreset(""), 0.0f);
    for (const char* bad : { "abc", "nan", "1e309", "-3", "inf" })
        EXPECT_FLOAT_EQ(ReadNavigatorPreset(bad), 0.0f) << bad;
    EXPECT_FLOAT_EQ(ReadNavigatorPreset("40"), 16.0f);
    EXPECT_FLOAT_EQ(ReadNavigatorPreset("0.001"), 0.0625f);
    EXPECT_EQ(FormatNavigatorPreset(1.5f), "1.50  ");
    EXPECT_EQ(FormatNavigatorPreset(16.0f), "16.00 ");
}

} // namespace

// Pixel-line feedback and dashed lines, drawn on a surface that records every call.
#include "engine/core/DrawLine.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>

using namespace engine;

namespace {

// Line drawing is checked on a surface that paints nothing and keeps its fills, moves and lines as
// strings, in the order they arrive. CDrawLine reaches it through fills in the inverted pixel
// colour, CDashedLine through a line for a dash and a move over a gap. A CDashedLine carries its
// position and its place in the pattern from one LineTo to the next, so the order of the calls in
// the dash test matters. The recorded calls are cleared between checks for the same reason.
class RecordingSurface : public DrawingSurface {
public:
    // A constant colour makes the inverted one predictable: 0x123456 ^ 0xFFFFFF is 0xEDCBA9.
    COLORREF GetPixel(int, int) override { return 0x123456; }
    void FillSolid(int x, int y, int w, int h, COLORREF c) override
    {
        calls.push_back(
            "fill " + std::to_string(x) + "," + std::to_string(y) + " " + std::to_string(w) + "x" + std::to_string(h));
        colour = c;
    }
    void MoveTo(int x, int y) override { calls.push_back("move " + std::to_string(x) + "," + std::to_string(y)); }
    void LineTo(int x, int y) override { calls.push_back("line " + std::to_string(x) + "," + std::to_string(y)); }
    std::vector<std::string> calls;
    COLORREF colour = 0;
};

using Calls = std::vector<std::string>;

TEST(EngineLines, PixelLinesVisitEachPixelOnce)
{
    RecordingSurface dc;
    CDrawLine line;
    std::vector<POINT> points;
    line.DrawPixelLine(dc, { 0, 0 }, { 3, 1 }, 1, 1.0f, 0, &points);
    ASSERT_EQ(points.size(), 4u);
    const POINT expected[4] = { { 0, 0 }, { 1, 0 }, { 2, 1 }, { 3, 1 } };
    for (int i = 0; i < 4; ++i) {
        EXPECT_EQ(points[i].x, expected[i].x);
        EXPECT_EQ(points[i].y, expected[i].y);
    }
    EXPECT_EQ(dc.calls.size(), 4u);
    EXPECT_EQ(dc.colour, 0x123456u ^ 0xFFFFFFu);

    // A line whose ends coincide still paints its one pixel.
    dc.calls.clear();
    points.clear();
    line.DrawPixelLine(dc, { 5, 5 }, { 5, 5 }, 1, 1.0f, 0, &points);
    EXPECT_EQ(points.size(), 1u);
    EXPECT_EQ(dc.calls.size(), 1u);

    // Steep and backwards: the longer axis is y, stepping toward the end.
    points.clear();
    line.DrawPixelLine(dc, { 8, 20 }, { 0, 0 }, 1, 2.0f, 0, &points);
    ASSERT_EQ(points.size(), 11u);
    EXPECT_EQ(points.front().x, 8);
    EXPECT_EQ(points.front().y, 20);
    EXPECT_EQ(points.back().x, 0);
    EXPECT_EQ(points.back().y, 0);
    for (std::size_t i = 1; i < points.size(); ++i)
        EXPECT_EQ(points[i - 1].y - points[i].y, 2); // one image pixel a step at zoom 2

    // Stepping alone reports no further step for a zero-length line, so the single pixel above is
    // not the stepper's doing.
    LineStepper stepper;
    int x, y;
    EXPECT_EQ(CDrawLine::BeginLine(stepper, 2, 2, 2, 2, x, y), 0);
    EXPECT_EQ(CDrawLine::StepLine(stepper, x, y), 0);
    std::unique_ptr<platform::CObject> made(CDrawLine::classCDrawLine.CreateObject());
    EXPECT_NE(dynamic_cast<CDrawLine*>(made.get()), nullptr);
}

TEST(EngineLines, InvertedBlocksSnapToTheZoom)
{
    RecordingSurface dc;
    // With zoom 4, 13 snaps down to 12, and a 3x3 brush begins one block before that, at 8. The
    // blocks run along x first: 8, 12, 16, then the next row.
    CDrawLine::PaintInvertedBlocks(dc, { 13, 13 }, 3, 4.0f);
    ASSERT_EQ(dc.calls.size(), 9u);
    EXPECT_EQ(dc.calls.front(), "fill 8,8 4x4");
    EXPECT_EQ(dc.calls[1], "fill 12,8 4x4");
    EXPECT_EQ(dc.calls.back(), "fill 16,16 4x4");
    dc.calls.clear();
    // A negative x gives no blocks at all, not even those that would reach into the surface.
    CDrawLine::PaintInvertedBlocks(dc, { -1, 3 }, 3, 4.0f);
    EXPECT_TRUE(dc.calls.empty());
}

TEST(EngineLines, DashPatternsRunOnAcrossSegments)
{
    RecordingSurface dc;
    const int pattern[2] = { 3, 2 };
    CDashedLine dashed(dc, pattern, 2);
    dashed.MoveTo(0, 0);
    dashed.LineTo(10, 0);
    EXPECT_EQ(dc.calls, (Calls { "move 0,0", "line 3,0", "move 5,0", "line 8,0", "move 10,0" }));
    // Ten pixels use up 3 + 2 + 3 + 2, two whole rounds of the pattern.
    EXPECT_EQ(dashed.index, 0); // at the beginning of a dash
    EXPECT_EQ(dashed.remaining, 3);
    dc.calls.clear();
    dashed.LineTo(10, 4); // the next segment continues the dash
    EXPECT_EQ(dc.calls, (Calls { "line 10,3" })); // the segment ends inside a gap
    // Three of the four pixels are dash and one is gap. The position moves to the end although no
    // call was made for the gap.
    EXPECT_EQ(dashed.x, 10);
    EXPECT_EQ(dashed.y, 4);

    // A shallow diagonal moves the minor axis as the counter runs out.
    dc.calls.clear();
    dashed.SetPattern(pattern, 2);
    dashed.MoveTo(0, 0);
    // The minor axis rises 2 over 6 steps: y is 1 at x 3, still 1 at x 5, and 2 at x 6. The last
    // dash is cut to one pixel by the end of the line.
    dashed.LineTo(6, 2);
    EXPECT_EQ(dc.calls, (Calls { "move 0,0", "line 3,1", "move 5,1", "line 6,2" }));

    dc.calls.clear();
    // An empty pattern means a solid line, and it stays in force for the frame below.
    dashed.SetPattern(nullptr, 0);
    dashed.MoveTo(1, 1);
    dashed.LineTo(4, 1);
    EXPECT_EQ(dc.calls, (Calls { "move 1,1", "line 4,1" }));
    dc.calls.clear();
    // The corners come in reversed and are put in order as 1,2 to 5,6. Each side then runs one
    // pixel past both of its corners, clockwise from the top left.
    dashed.DrawFrame({ 5, 6, 1, 2 }, 1);
    EXPECT_EQ(dc.calls,
        (Calls { "move 0,2", "line 6,2", "move 5,1", "line 5,7", "move 6,6", "line 0,6", "move 1,7", "line 1,1" }));
}

TEST(EngineLines, DashPatternsByStyle)
{
    struct Case {
        int style;
        bool small;
        int unit;
        std::vector<int> lengths;
    };
    // Lengths alternate dash and gap and grow with the unit: style 1 at unit 2 gives 3 * 2 and 1 *
    // 2. In the small style 2 the dash stays 1 at unit 3 while the gap grows to 6.
    const Case cases[] = {
        { 0, false, 2, {} },
        { 1, false, 2, { 6, 2 } },
        { 6, false, 2, { 6, 4 } },
        { 7, false, 2, { 2, 4 } },
        { 2, true, 3, { 1, 6 } },
        { 3, false, 1, { 3, 1, 1, 1 } },
        { 9, true, 1, { 2, 4, 1, 4, 1, 4 } },
        { 5, false, 1, { 3, 1, 1, 1, 1, 1, 1, 1 } },
        { 12, false, 1, { 3, 2, 1, 2, 1, 2, 1, 2 } },
    };
    for (const Case& c : cases) {
        // Styles 5 and 12 fill all eight places, so a longer pattern would need a larger array
        // here.
        int lengths[8] = {};
        int n = BuildDashPattern(lengths, c.small, c.unit, c.style);
        EXPECT_EQ(std::vector<int>(lengths, lengths + n), c.lengths) << "style " << c.style;
    }
}

} // namespace

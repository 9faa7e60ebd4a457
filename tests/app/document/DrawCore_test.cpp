// Outline visibility and pause nesting.
#include "app/document/DrawCore.h"

#include <gtest/gtest.h>

namespace app {
namespace {

// Runs a DrawCore through sequences of starts, stops, pauses and resumes and checks how often it
// calls its draw callback. A Recorder serves as window, as lent canvas and as callback data, so
// each call ends up in its counters. One test compares draw counts and final state per sequence,
// the other follows the canvas from the first start to the free.
struct Recorder : OutlineWindow, OutlineCanvas {
    OutlineCanvas* GetOutlineCanvas() override
    {
        ++lent;
        return this;
    }
    void ReleaseOutlineCanvas(OutlineCanvas* canvas) override { released += canvas == this; }
    void InvertFrame(const platform::RECT&) override { }
    void InvertLine(int, int, int, int) override { }
    int lent = 0;
    int released = 0;
    int draws = 0;
};

void countDraw(void* data)
{
    ++static_cast<Recorder*>(data)->draws;
}

TEST(DrawCore, CountsDrawsAcrossStartPauseResumeAndStop)
{
    enum Op { Start, Stop, Pause, Resume };
    struct Case {
        const char* name;
        std::vector<Op> ops;
        int draws, visible, paused;
    };
    // A draw either shows or erases the outline. In the first case the start draws (1), the outer
    // pause erases (2), the inner pause and first resume change only the depth, and the last
    // resume draws again (3).
    const Case cases[] = {
        { "nested pauses draw once out and once back", { Start, Pause, Pause, Resume, Resume }, 3, 1, 0 },
        { "stop of a hidden outline does nothing", { Start, Stop, Stop }, 2, 0, 0 },
        { "stop before any start does nothing", { Stop }, 0, 0, 0 },
        { "resume without pause stays at 0 and draws", { Start, Resume }, 2, 1, 0 },
        { "start over a shown outline erases it first", { Start, Start }, 3, 1, 0 },
        { "start resets the pause depth", { Start, Pause, Pause, Start }, 3, 1, 0 },
        { "one resume of two pauses keeps it hidden", { Start, Pause, Pause, Resume }, 2, 0, 1 },
    };
    for (const Case& c : cases) {
        Recorder window;
        DrawCore* core = DrawCoreNew(countDraw);
        for (Op op : c.ops) {
            switch (op) {
            case Start:
                DrawCoreStart(core, &window, &window);
                break;
            case Stop:
                DrawCoreStop(core, &window);
                break;
            case Pause:
                DrawCorePause(core, &window);
                break;
            case Resume:
                DrawCoreResume(core, &window);
                break;
            }
        }
        // The fields are read before DrawCoreFree, as core is gone after it.
        EXPECT_EQ(window.draws, c.draws) << c.name;
        EXPECT_EQ(core->visible, c.visible) << c.name;
        EXPECT_EQ(core->pausedCount, c.paused) << c.name;
        DrawCoreFree(core);
    }
}

TEST(DrawCore, BorrowsTheCanvasOnceUntilFreed)
{
    Recorder window;
    DrawCore* core = DrawCoreNew(countDraw);
    EXPECT_EQ(core->canvas, nullptr);
    DrawCoreStart(core, &window, &window);
    DrawCoreStop(core, &window);
    // The stop in between kept the canvas, so this second start must not borrow again and lent
    // stays 1.
    DrawCoreStart(core, &window, &window);
    EXPECT_EQ(core->canvas, &window);
    EXPECT_EQ(window.lent, 1);
    EXPECT_EQ(window.released, 0);
    DrawCoreFree(core);
    // The free hands the canvas back through the window, so the window must outlive the core.
    EXPECT_EQ(window.released, 1);
    DrawCoreFree(nullptr);
}

} // namespace
} // namespace app

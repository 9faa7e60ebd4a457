// The tool framework: the active tool's lifecycle and control, outlines by inversion and the
// paint tools' options from the profile.
#include "engine/pixel/tools.h"

#include "engine/pixel/paint_funcs.h"
#include "platform/profile.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

using namespace engine;

namespace {

// Exercises the tool framework in three parts: the active tool's lifecycle and control calls,
// outlines drawn through a DrawCore, and options read from the profile. The ToolFramework fixture
// registers callbacks for kToolBlend that write into the global g_calls, and the tests compare
// those counts with the tool's own state. The outline test counts draw callbacks and canvases in
// the same way. Options tests write profile keys first and then load them, choosing values that
// show which section was read. Several settings are process-wide, so tests put them back before
// they end.
struct Calls {
    std::vector<int> control;
    int released = 0;
    int inits = 0;
};
Calls g_calls;

ToolRecord* newCountingTool()
{
    ToolRecord* tool = ToolNew(kToolBlend);
    // Keeps just the action numbers, in order, so a test can compare the whole sequence of calls
    // that reached the tool.
    tool->control = [](ToolRecord*, int action, CImageObjectView*) { g_calls.control.push_back(action); };
    return tool;
}

// Gives two distinct, stable addresses that serve only as identities: nothing may be read through
// them, as no view object lies behind. n must be 0 or 1, the size of the array.
CImageObjectView* fakeView(int n)
{
    static char views[2];
    return reinterpret_cast<CImageObjectView*>(&views[n]);
}

class ToolFramework : public ::testing::Test {
protected:
    void SetUp() override
    {
        // g_calls outlives each test, so the counts start again from zero here.
        g_calls = {};
        RegisterToolType(kToolBlend, {newCountingTool, [](ToolRecord*) { ++g_calls.released; },
                                         [](CImageObjectView*) { ++g_calls.inits; }});
    }
    void TearDown() override
    {
        // The tool is freed while its row is still registered; clearing the row comes second.
        ActiveToolFree();
        RegisterToolType(kToolBlend, {});
    }
};

} // namespace

TEST_F(ToolFramework, ActiveToolIsMadeByItsRowAndReplacedByAnotherType)
{
    ToolRecord* first = ActiveToolNew(kToolBlend);
    ASSERT_EQ(first, ActiveTool());
    EXPECT_EQ(first->state, kToolInactive);
    EXPECT_EQ(first->flag1, 0);
    EXPECT_EQ(first->flag2, 1);
    EXPECT_EQ(first->flag3, 1);
    ToolEvent press;
    EXPECT_EQ(press.pressure, 0.5) << "without a tablet";
    first->buttonPress(first, &press, fakeView(0));
    EXPECT_EQ(first->view, fakeView(0)) << "the standard press stores the view";

    // Another address used only for comparison; the init function registered by the fixture
    // ignores its view and reads no image.
    CDibImage* image = reinterpret_cast<CDibImage*>(&g_calls);
    ActiveToolInit(kToolBlend, fakeView(0), image);
    EXPECT_EQ(g_calls.inits, 1);
    EXPECT_EQ(first->drawable, image);
    // The null image makes this telling: had the call gone through, drawable would have changed
    // from image to null.
    ActiveToolInit(kToolMove, fakeView(0), nullptr); // no init function: nothing happens
    EXPECT_EQ(first->drawable, image);

    // The id is copied now because making the second tool releases the first, after which its
    // record must not be read.
    const int firstId = first->id;
    ToolRecord* second = ActiveToolNew(kToolMeasure); // a type without a row gets a plain record
    EXPECT_EQ(g_calls.released, 1);
    EXPECT_EQ(second->type, kToolMeasure);
    EXPECT_GT(second->id, firstId);
    // The view passed is the tool's own, so the action counts as meant for it and leaves no active
    // tool.
    ActiveToolControl(kToolDestroy, second->view);
    EXPECT_EQ(ActiveTool(), nullptr);
    ActiveToolFree(); // no active tool: nothing happens
    ActiveToolControl(kToolHalt, nullptr);
}

TEST_F(ToolFramework, PauseResumeAndHaltFollowTheViewAndTheCount)
{
    ToolRecord* tool = ActiveToolNew(kToolBlend);
    // No press has happened in this test, so the view and the active state are set by hand.
    tool->view = fakeView(0);
    tool->state = kToolActive;

    ActiveToolControl(kToolPause, fakeView(0));
    ActiveToolControl(kToolPause, fakeView(0));
    EXPECT_EQ(tool->state, kToolPaused);
    ActiveToolControl(kToolResume, fakeView(0));
    EXPECT_EQ(tool->state, kToolPaused) << "one pause still outstanding";
    ActiveToolControl(kToolResume, fakeView(0));
    EXPECT_EQ(tool->state, kToolActive);
    // Only the outer pair reaches the tool. The pause count goes 0, 1, 2, 1, 0, and the tool is
    // called on the step from 0 to 1 and on the step back to 0.
    EXPECT_EQ(g_calls.control, (std::vector<int> {kToolPause, kToolResume}));

    ActiveToolControl(kToolPause, fakeView(1)); // another view: only a halt counts
    EXPECT_EQ(tool->state, kToolActive);
    ActiveToolControl(kToolHalt, fakeView(1));
    EXPECT_EQ(tool->state, kToolInactive);
    EXPECT_EQ(g_calls.control.size(), 2u) << "a halt for another view does not call the tool";

    tool->state = kToolActive;
    ActiveToolControl(kToolHalt, fakeView(0));
    EXPECT_EQ(tool->state, kToolInactive);
    EXPECT_EQ(g_calls.control.back(), kToolHalt);
    ActiveToolControl(3, fakeView(0)); // unused action
    // The three calls are the pause, the resume and the halt for the tool's own view; action 3
    // added none.
    EXPECT_EQ(g_calls.control.size(), 3u);
}

namespace {
// Counts constructions and PrepareInvert calls. The counters are static because the factory hands
// the canvas to the core, so the test holds no pointer to it, and a second canvas must add to the
// same totals.
struct RecordingCanvas : OutlineCanvas {
    static inline int made = 0;
    static inline int prepared = 0;
    RecordingCanvas() { ++made; }
    void PrepareInvert() override { ++prepared; }
    void Line(int, int, int, int) override {}
};
int g_draws = 0;
} // namespace

TEST(DrawCore, OutlineIsErasedOnceAndRedrawnAfterTheLastResume)
{
    SetOutlineCanvasFactory([](CImageObjectView*) -> OutlineCanvas* { return new RecordingCanvas; });
    RecordingCanvas::made = RecordingCanvas::prepared = 0;
    g_draws = 0;
    // Drawing by inversion uses the same callback to show and to erase, so g_draws counts both: an
    // odd number leaves the outline on screen, an even one leaves it erased.
    DrawCore* core = DrawCoreNew([](DrawCore*, ToolRecord*) { ++g_draws; });
    ToolRecord tool;

    DrawCoreStart(core, fakeView(0), &tool);
    EXPECT_EQ(g_draws, 1);
    EXPECT_EQ(core->visible, 1);
    // The return value is the number of pauses outstanding, which the matching resumes must bring
    // back to zero.
    EXPECT_EQ(DrawCorePause(core, &tool), 1);
    EXPECT_EQ(DrawCorePause(core, &tool), 2);
    EXPECT_EQ(g_draws, 2) << "two pauses erase once";
    DrawCoreResume(core, &tool);
    EXPECT_EQ(g_draws, 2);
    EXPECT_EQ(core->visible, 0);
    DrawCoreResume(core, &tool);
    EXPECT_EQ(g_draws, 3);
    EXPECT_EQ(core->visible, 1);

    DrawCoreStart(core, fakeView(0), &tool); // visible: stopped (erased) first, then drawn
    // The earlier count was 3; the erase makes 4 and the new drawing 5.
    EXPECT_EQ(g_draws, 5);
    DrawCoreStop(core, &tool);
    DrawCoreStop(core, &tool);
    // Only the first stop draws, to erase. A second inversion by the repeated stop would bring the
    // outline back and make 7.
    EXPECT_EQ(g_draws, 6);
    EXPECT_EQ(RecordingCanvas::made, 1) << "the canvas is made at the first start and kept";
    // Two starts have run against six draws, so preparation goes with the start and not with each
    // drawing, pause or resume.
    EXPECT_EQ(RecordingCanvas::prepared, 2);
    // A start on another view draws on that view's window.
    DrawCoreStart(core, fakeView(1), &tool);
    EXPECT_EQ(RecordingCanvas::made, 2);
    DrawCoreFree(core);
    SetOutlineCanvasFactory(nullptr);
}

TEST(PaintToolOptions, TitlesOfEveryType)
{
    EXPECT_STREQ(PaintToolTitle(kToolBucketFill), "Bucket Fill");
    EXPECT_STREQ(PaintToolTitle(kToolConvolve), "Convolver");
    EXPECT_STREQ(PaintToolTitle(kToolDodgeBurn), "Dodge or Burn");
    // A type outside the paint tools, or a number such as 40, gives an error text and not a null
    // pointer.
    EXPECT_STREQ(PaintToolTitle(kToolCrop), "ERROR: Unknown Paint Tool Type");
    EXPECT_STREQ(PaintToolTitle(40), "ERROR: Unknown Paint Tool Type");
    EXPECT_STREQ(SelectToolTitle(0), "Bezier Selection");
    EXPECT_STREQ(PaintToolSection(kToolAirbrush), "air brush");
    EXPECT_STREQ(PaintToolSection(kToolSmudge), "bss");
    EXPECT_STREQ(PaintToolSection(kToolConvolve), "bss");
    EXPECT_STREQ(PaintToolSection(kToolBucketFill), "fill");
    EXPECT_STREQ(PaintToolSection(kToolMove), "");
    EXPECT_STREQ(SelectToolTitle(2), "ERROR: Unknown Select Tool Type");

    PaintOptions options;
    PaintOptionsInit(&options, kToolPaintbrush, nullptr);
    EXPECT_STREQ(options.title, "Paintbrush");
    EXPECT_EQ(options.buildUp, 0);
    // An ASSERT, since the next lines read through the pointer.
    ASSERT_NE(options.pressureOptions, nullptr);
    EXPECT_EQ(options.pressureOptions->opacity, 1);
    EXPECT_EQ(options.pressureOptions->pressure, 1);
    EXPECT_EQ(options.pressureOptions->size, 0);
    SelectionOptions* selection = SelectionOptionsNew(0, nullptr);
    EXPECT_EQ(selection->threshold, 15.0);
    EXPECT_EQ(selection->flagsB[0], 1);
    EXPECT_EQ(selection->factors[3], 1.0);
    delete selection;
    // Freeing the options keeps the pressure switches: the tool's record may be made again over them.
    options.pressureOptions->size = 1;
    PaintOptionsFree(&options);
    EXPECT_EQ(options.pressureOptions->size, 1);
    // PaintOptionsFree leaves the switches alive, so the caller deletes them itself.
    delete options.pressureOptions;
}

TEST(PaintToolOptions, PaintModeListAndQuickPaintSections)
{
    // Stored numbers 0 to 15 select a mode. 16 and -1 fall outside and give the fallback argument,
    // kPaintMultiply, which differs from the four modes expected for valid numbers, so a fallback
    // cannot pass for a successful read.
    struct Case {
        int stored;
        int expected;
    };
    for (const Case& c : {Case {0, kPaintNormal}, Case {4, kPaintDivide}, Case {5, kPaintScreen},
             Case {15, kPaintValue}, Case {16, kPaintMultiply}, Case {-1, kPaintMultiply}}) {
        platform::WriteProfileInt("pencil", "paint mode", c.stored);
        EXPECT_EQ(ReadPaintToolMode("pencil", kPaintMultiply), c.expected) << c.stored;
    }

    platform::WriteProfileInt("brush", "opacity", 40);
    platform::WriteProfileInt("brush", "build up", 0);
    platform::WriteProfileInt("qpaint", "opacity", 70);
    platform::WriteProfileInt("qpaint", "build up", 1);
    platform::WriteProfileInt("qpaint", "paint mode", 3);
    platform::WriteProfileInt("brush", "paint mode", 0);
    PaintOptions options;
    // With quick paint on, opacity and mode come from "qpaint": 70 and not 40. The mode's fallback
    // and the brush's own value are both normal here, so multiply can only come from the 3 stored
    // there.
    QuickPaintOn = 1;
    EXPECT_EQ(ReadPaintToolOpacity("brush"), 70);
    EXPECT_EQ(ReadPaintToolMode("brush", kPaintNormal), kPaintMultiply);
    PaintOptionsLoadBuildUp(&options, "brush");
    EXPECT_EQ(options.buildUp, 0) << "build up always comes from the tool's own section";
    QuickPaintOn = 0;
    EXPECT_EQ(ReadPaintToolOpacity("brush"), 40);
    // The fallback is now multiply, so a normal result shows that the brush's stored 0 was read.
    EXPECT_EQ(ReadPaintToolMode("brush", kPaintMultiply), kPaintNormal);

    // The two sections hold opposite opacity switches, 0 and 1, so each load shows which section
    // it used.
    platform::WriteProfileInt("brushmask", "pressure opacity", 0);
    platform::WriteProfileInt("brushmask", "size", 1);
    platform::WriteProfileInt("brushmask", "rate", 1);
    platform::WriteProfileInt("draw", "pressure", 0);
    platform::WriteProfileInt("draw", "pressure opacity", 1);
    PressureOptions pressure;
    PressureOptionsLoad(&pressure, false);
    EXPECT_EQ(pressure.opacity, 0);
    EXPECT_EQ(pressure.size, 1);
    // The loaded size switch is also kept as its default.
    EXPECT_EQ(pressure.sizeDefault, 1);
    EXPECT_EQ(pressure.rate, 1);
    PressureOptions line;
    PressureOptionsLoad(&line, true);
    EXPECT_EQ(line.pressure, 0);
    EXPECT_EQ(line.opacity, 1);
    EXPECT_EQ(line.size, 0) << "the line-draw tool reads no brushmask keys";
}

TEST(PaintToolOptions, PenPressureSwitches)
{
    PressureOptions on;
    on.opacity = on.pressure = on.size = 1;
    const PressureOptions& off = PressureSwitchesOff();
    // With the switches on, 100 at 0.3 becomes 100 * 2 * 0.3 = 60, and 200 at full pressure would
    // be 400 but is held at 255. With them off the pen is ignored, so 127 stays 127 even at
    // pressure 0.
    struct Case {
        const PressureOptions* switches;
        int opacity;
        double pen;
        int expected;
    };
    // Twice the pen pressure, capped; a pen pressure of 0.5 changes nothing, and one that makes
    // no sense paints nothing.
    for (const Case& c : {Case {&on, 127, 0.5, 127}, Case {&on, 200, 1.0, 255}, Case {&on, 255, 0.0, 0},
             Case {&on, 100, 0.3, 60}, Case {&on, 100, -1.0, 0}, Case {&on, 100, std::nan(""), 0},
             Case {&off, 127, 0.0, 127}, Case {&off, 127, 1.0, 127}})
        EXPECT_EQ(PressureOpacity(c.opacity, *c.switches, c.pen), c.expected) << c.opacity << " at " << c.pen;
    // The scale is the pen pressure itself, without the doubling used for opacity; with the
    // switches off it is full size.
    EXPECT_EQ(PressureScale(on, 0.25), 0.25);
    EXPECT_EQ(PressureScale(off, 0.25), 1.0);
    EXPECT_EQ(PressureMaskKind(on), 2);
    EXPECT_EQ(PressureMaskKind(off), 1);
    EXPECT_EQ(off.opacity | off.pressure | off.rate | off.size | off.color, 0);
}

TEST(PaintToolOptions, OneRecordPerOptionsType)
{
    // A local type with its own default, so the test can tell a kept record from a newly built
    // one.
    struct FirstOptions : PaintOptions {
        int extra = 7;
    };
    FirstOptions& first = PaintOptionsRecord<FirstOptions>(kToolAirbrush);
    EXPECT_STREQ(first.title, "Airbrush");
    EXPECT_EQ(first.extra, 7);
    ASSERT_NE(first.pressureOptions, nullptr);
    first.extra = 9;
    // The same address and the 9 written before show that later calls return the first record; a
    // rebuilt one would hold 7 again.
    EXPECT_EQ(&PaintOptionsRecord<FirstOptions>(kToolAirbrush), &first);
    EXPECT_EQ(PaintOptionsRecord<FirstOptions>(kToolAirbrush).extra, 9) << "kept between calls";
}

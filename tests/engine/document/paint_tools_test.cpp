// The brush tools that lay colour, copy and smear: their options from the profile, what each dab
// hands to the paint core, strokes checked pixel by pixel (against numpy where a reference
// helps), the clone source's three alignments and the smudge accumulator.
#include "engine/core/DibImage.h"
#include "engine/core/Services.h"
#include "engine/document/CloneSmudgeTools.h"
#include "engine/document/PaintTools.h"
#include "engine/pixel/brush.h"
#include "engine/pixel/brush_mask.h"
#include "engine/pixel/paint_funcs.h"
#include "platform/profile.h"
#include "tests/engine/engine_fixture.h"
#include "tests/engine/pixel/adjust_reference.h"
#include "tests/engine/pixel/brush_test_util.h"

#include <gtest/gtest.h>

#include <array>
#include <cstring>
#include <functional>
#include <memory>
#include <set>
#include <utility>
#include <vector>

namespace engine {
namespace {

using Rgb = std::array<int, 3>; // red, green, blue

Rgb pixelOf(const CDibImage& image, int x, int y)
{
    platform::COLORREF c = 0;
    image.GetPixelRGB(x, y, &c);
    return {platform::GetRValue(c), platform::GetGValue(c), platform::GetBValue(c)};
}

std::unique_ptr<CDibImage> filledImage(int w, int h, platform::COLORREF colour)
{
    auto image = std::make_unique<CDibImage>();
    image->Create(w, h, 24);
    image->FillColor(colour);
    return image;
}

// The numpy test gradients of paint_reference.py.
Rgb gradientAt(int kind, int x, int y)
{
    // At (40, 10) kind 0 gives 280 % 256 = 24, 110 and 170. The formulas must match those of the
    // script, because the clone tests paint from images made here and compare them with slices
    // computed there.
    if (kind == 0)
        return {7 * x % 256, 11 * y % 256, (3 * x + 5 * y) % 256};
    // The remainder of a negative number is negative in C++, so 256 is added before the second
    // remainder. At x = 60, 255 - 300 = -45 becomes 211.
    return {((255 - 5 * x) % 256 + 256) % 256, 9 * y % 256, (2 * x + 3 * y) % 256};
}

std::unique_ptr<CDibImage> gradientImage(int kind, int w, int h)
{
    auto image = filledImage(w, h, 0);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            const Rgb c = gradientAt(kind, x, y);
            image->SetPixel(x, y, platform::RGB(c[0], c[1], c[2]));
        }
    return image;
}

// The pixels come row by row, so pixel (x, y) is element y * width + x. Comparing two such lists
// shows whether a stroke changed anything in the whole image.
std::vector<Rgb> pixelsOf(const CDibImage& image)
{
    std::vector<Rgb> out;
    for (int y = 0; y < image.height; ++y)
        for (int x = 0; x < image.width; ++x)
            out.push_back(pixelOf(image, x, y));
    return out;
}

// Points to the brush in use without owning it. The brush source installed in SetUp reads this
// variable at each call, so a test switches brushes by assigning here and must keep its own brush
// alive while strokes run.
CGBrush* g_brush = nullptr;

// Records the timers the tools stop.
struct TimerServices : PaintCoreServices {
    void KillTimer(CImageObjectView*, int id) override { killed.push_back(id); }
    std::vector<int> killed;
};

// Gives each test a black foreground, a white background, a 5 pixel square brush and freshly
// registered tools. The tools keep their state in globals, so whatever a test may change there is
// reset between tests.
class PaintTools : public enginetest::EngineFixture {
protected:
    void SetUp() override
    {
        EngineFixture::SetUp();
        // Taken after the base SetUp and before the colours change. TearDown puts back only the
        // two colours from it.
        saved_ = GetEngineSettings();
        GetEngineSettings().foregroundColor = platform::RGB(0, 0, 0);
        GetEngineSettings().backgroundColor = platform::RGB(255, 255, 255);
        brush_ = pixeltest::SquareBrush(5);
        g_brush = brush_.get();
        SetCurrentBrushSource([] { return g_brush; });
        RegisterPaintTools();
        RegisterCloneSmudgeTools();
        // The clone source lives in a global, so it is cleared here as well as in TearDown;
        // otherwise a source set in one test would still be there in the next.
        TheCloneState() = CloneState {};
    }
    void TearDown() override
    {
        // The tool goes first, while the brush source and the services are still installed,
        // because freeing a tool can call back into them: the airbrush stops its timer at that
        // moment.
        ActiveToolFree();
        PaintCoreCleanup();
        BrushMaskCachesFree();
        SetCurrentBrushSource(nullptr);
        SetPaintCoreServices(nullptr);
        QuickPaintOn = 0;
        DrawAntialias = 0;
        TheCloneState() = CloneState {};
        GetEngineSettings().foregroundColor = saved_.foregroundColor;
        GetEngineSettings().backgroundColor = saved_.backgroundColor;
        EngineFixture::TearDown();
    }
    // A press, motions through the further points and a release, as a view sends them.
    void drag(ToolRecord* tool, std::vector<std::pair<int, int>> points, std::uint32_t keys = 0, double pressure = 0.5)
    {
        // One event is reused for the whole drag, so keys and pressure stay the same throughout
        // and the release happens at the last point. The list needs at least one point; with
        // exactly one, the tool gets a press and a release without any motion.
        ToolEvent event;
        event.state = keys;
        event.pressure = pressure;
        event.x = points[0].first, event.y = points[0].second;
        tool->buttonPress(tool, &event, nullptr);
        for (std::size_t i = 1; i < points.size(); ++i) {
            event.x = points[i].first, event.y = points[i].second;
            tool->motion(tool, &event, nullptr);
        }
        tool->buttonRelease(tool, &event, nullptr);
    }
    // Creates the tool record and then initialises it, which loads the options from the profile.
    // Profile values a test wants to see in effect must therefore be written before this call or
    // before a later ActiveToolInit.
    ToolRecord* startTool(int type, CDibImage* image)
    {
        ToolRecord* tool = ActiveToolNew(type);
        ActiveToolInit(type, nullptr, image);
        return tool;
    }

    std::unique_ptr<CGBrush> brush_;
    EngineSettings saved_;
};

TEST_F(PaintTools, AnEmptyProfileGivesEveryDefaultAndEachPressReloadsTheKeys)
{
    // One row per profile key: the value expected while the key is unset, the value then stored,
    // and a getter that reads the option record at the time of the call. The getters return double
    // so that whole and fractional options share one table.
    struct Key {
        int type; // the tool whose press reloads the key; -1: the line-draw stroke's loader
        const char* section;
        const char* key;
        double fallback;
        int stored;
        std::function<double()> field;
    };
    // Each stored value differs from the default in its row, so a load that skipped the key would
    // fail the second check.
    const std::vector<Key> keys = {
        {kToolAirbrush, "air brush", "opacity", 100, 40, [] { return TheAirbrushOptions().opacity; }},
        {kToolAirbrush, "air brush", "paint mode", kPaintNormal, 3, [] { return TheAirbrushOptions().paintMode; }},
        {kToolAirbrush, "air brush", "pressure value", 10, 70, [] { return TheAirbrushOptions().pressure; }},
        {kToolAirbrush, "air brush", "build up", 1, 0, [] { return TheAirbrushOptions().buildUp; }},
        {kToolPaintbrush, "brush", "opacity", 100, 30, [] { return ThePaintbrushOptions().opacity; }},
        {kToolPaintbrush, "brush", "paint mode", kPaintNormal, 5, [] { return ThePaintbrushOptions().paintMode; }},
        {kToolPaintbrush, "brush", "rate", 0, 1, [] { return ThePaintbrushOptions().fade; }},
        {kToolPaintbrush, "brush", "rate value", 100, 250, [] { return ThePaintbrushOptions().fadeLength; }},
        {kToolPaintbrush, "brush", "build up", 1, 0, [] { return ThePaintbrushOptions().buildUp; }},
        {kToolPaintbrush, "brushmask", "pressure", 0, 1,
            [] { return ThePaintbrushOptions().pressureOptions->pressure; }},
        {kToolPaintbrush, "brushmask", "pressure opacity", 0, 1,
            [] { return ThePaintbrushOptions().pressureOptions->opacity; }},
        {kToolPaintbrush, "brushmask", "size", 0, 1, [] { return ThePaintbrushOptions().pressureOptions->size; }},
        {kToolPaintbrush, "brushmask", "rate", 0, 1, [] { return ThePaintbrushOptions().pressureOptions->rate; }},
        {kToolPaintbrush, "brushmask", "color", 0, 1, [] { return ThePaintbrushOptions().pressureOptions->color; }},
        {kToolPencil, "pencil", "opacity", 100, 50, [] { return ThePencilOptions().opacity; }},
        {kToolPencil, "pencil", "paint mode", kPaintNormal, 4, [] { return ThePencilOptions().paintMode; }},
        {kToolPencil, "pencil", "build up", 1, 0, [] { return ThePencilOptions().buildUp; }},
        {-1, "draw", "opacity", 100, 20, [] { return ThePencilOptions().opacity; }},
        {-1, "draw", "paint mode", kPaintNormal, 6, [] { return ThePencilOptions().paintMode; }},
        {-1, "draw", "build up", 1, 0, [] { return ThePencilOptions().buildUp; }},
        {-1, "draw", "pressure", 0, 1, [] { return ThePencilOptions().pressureOptions->pressure; }},
        {-1, "draw", "pressure opacity", 0, 1, [] { return ThePencilOptions().pressureOptions->opacity; }},
        {kToolEraser, "eraser", "opacity", 100, 60, [] { return TheEraserOptions().opacity; }},
        {kToolEraser, "eraser", "hard edge", 0, 1, [] { return TheEraserOptions().hardEdge; }},
        {kToolEraser, "eraser", "antierase", 0, 1, [] { return TheEraserOptions().antiErase; }},
        {kToolEraser, "eraser", "build up", 1, 0, [] { return TheEraserOptions().buildUp; }},
        {kToolClone, "clone", "opacity", 100, 70, [] { return TheCloneOptions().opacity; }},
        {kToolClone, "clone", "paint mode", kPaintNormal, 7, [] { return TheCloneOptions().paintMode; }},
        {kToolClone, "clone", "align", kCloneNonAligned, kCloneRegistered, [] { return TheCloneOptions().align; }},
        {kToolSmudge, "bss", "opacity", 100, 80, [] { return TheSmudgeOptions().opacity; }},
        {kToolSmudge, "bss", "rate value", 50, 90, [] { return TheSmudgeOptions().rate; }},
    };
    // The stored paint modes are list positions.
    const std::vector<std::pair<int, int>> modes = {
        {3, kPaintMultiply}, {5, kPaintScreen}, {4, kPaintDivide}, {6, kPaintOverlay}, {7, kPaintDifference}};
    // Gives the value an option should have after the reload. Paint modes are translated, so a
    // stored 3 must arrive as kPaintMultiply, while other keys come back as stored. A position
    // missing from the list gives -1, which makes the comparison fail.
    auto modeOf = [&](const Key& k) {
        if (std::string(k.key) != "paint mode")
            return static_cast<double>(k.stored);
        for (auto [position, mode] : modes)
            if (position == k.stored)
                return static_cast<double>(mode);
        return -1.0;
    };
    auto image = filledImage(8, 8, platform::RGB(255, 255, 255));
    // The line draw has no tool type of its own here, so -1 calls its loader directly. That loader
    // fills the same record as the pencil, but from the "draw" section.
    auto reload = [&](int type) {
        if (type < 0) {
            LoadPencilOptions(true);
            return;
        }
        startTool(type, image.get());
    };
    // Each row first checks the default and then stores its value, which stays in the profile for
    // the rest of the test. The quick paint checks at the end rely on this.
    for (const Key& k : keys) {
        reload(k.type);
        EXPECT_EQ(k.field(), k.fallback) << k.section << "/" << k.key;
        platform::WriteProfileInt(k.section, k.key, k.stored);
        // A press re-initialises the tool of its type, which reads the profile again.
        if (k.type >= 0)
            ActiveToolInit(k.type, nullptr, image.get());
        else
            reload(k.type);
        EXPECT_EQ(k.field(), modeOf(k)) << k.section << "/" << k.key;
    }
    // These fields have no row in the table and are checked once, after all the reloads.
    EXPECT_EQ(TheAirbrushOptions().rate, 80.0);
    EXPECT_EQ(ThePaintbrushOptions().fadeUnit, kFadeUnitPixels);
    EXPECT_EQ(TheCloneOptions().buildUp, 0) << "the clone tool reads no build-up";
    EXPECT_STREQ(TheCloneOptions().title, "Clone Tool");
    EXPECT_STREQ(TheSmudgeOptions().title, "Smudge Tool");

    // Quick paint takes opacity and paint mode from "qpaint" and nothing else.
    QuickPaintOn = 1;
    platform::WriteProfileInt("qpaint", "opacity", 15);
    platform::WriteProfileInt("qpaint", "paint mode", 5);
    // The loop left 60 as the eraser's opacity and 1 as its hard edge in the profile. The opacity
    // must now be 15 from quick paint, while the hard edge still comes from the eraser's own
    // section. In the same way the clone tool takes screen mode from position 5 but keeps its
    // registered alignment.
    ActiveToolInit(kToolEraser, nullptr, image.get());
    ActiveToolInit(kToolClone, nullptr, image.get());
    EXPECT_EQ(TheEraserOptions().opacity, 15);
    EXPECT_EQ(TheEraserOptions().hardEdge, 1);
    EXPECT_EQ(TheCloneOptions().paintMode, kPaintScreen);
    EXPECT_EQ(TheCloneOptions().align, kCloneRegistered);
}

TEST_F(PaintTools, TheEngineRegistersEveryBrushToolWithItsSettings)
{
    struct Row {
        int type;
        int pickColours;
        int flags;
    };
    const Row rows[] = {{kToolPencil, 1, 1}, {kToolPaintbrush, 1, 1}, {kToolEraser, 0, 1}, {kToolAirbrush, 1, 1},
        {kToolClone, 0, 2}, {kToolSmudge, 0, 1}};
    // SetUp has already registered these tools, so their rows are first overwritten with empty
    // ones. What is found afterwards can then only come from StartEngine.
    for (const Row& row : rows)
        RegisterToolType(row.type, {});
    ASSERT_TRUE(StartEngine());
    for (const Row& row : rows) {
        ToolRecord* tool = ActiveToolNew(row.type);
        ASSERT_EQ(tool->type, row.type);
        // The private record is untyped and is read as a PaintCore. The two assertions around it
        // end the test on a wrong type or a missing record before any field is read.
        const auto* core = static_cast<const PaintCore*>(tool->privateRecord);
        ASSERT_NE(core, nullptr) << row.type;
        EXPECT_NE(core->paintFunc, nullptr) << row.type;
        EXPECT_EQ(core->pickColours, row.pickColours) << row.type;
        EXPECT_EQ(core->flags, row.flags) << row.type;
        EXPECT_NE(GetToolTableRow(row.type)->init, nullptr) << row.type;
    }
}

TEST_F(PaintTools, EachToolHandsItsOpacitiesMaskKindAndModeToTheDab)
{
    // Starts with every pen switch off and turns on one per copy, so each result below can be
    // traced to a single switch.
    PressureOptions off = PressureSwitchesOff();
    PressureOptions pressure = off;
    pressure.pressure = 1;
    PressureOptions penOpacity = off;
    penOpacity.opacity = 1;

    // The paintbrush fades over its length, and a length of 0 does not fade.
    for (auto [distance, length, expected] : std::vector<std::array<double, 3>> {{0, 100, 255}, {50, 100, 63},
             {100, 100, 1}, {101, 100, 0}, {400, 100, 0}, {0, 0, 255}, {30, 0, 255}, {50, -100, 63}})
        EXPECT_EQ(PaintbrushFadeOpacity(distance, length), expected) << distance << " of " << length;
    // A copy, so the opacity and fade values set below do not reach the tool's own options.
    PaintbrushOptions brush = ThePaintbrushOptions();
    brush.opacity = 100;
    brush.buildUp = 1;
    // At full opacity the fade alone decides, and 50 of 100 gives 63. With the pen opacity switch
    // on, full pressure doubles that to 126.
    EXPECT_EQ(PaintbrushDab(brush, off, 0.5, 100, 50).brushOpacity, 63);
    EXPECT_EQ(PaintbrushDab(brush, penOpacity, 1.0, 100, 50).brushOpacity, 126);
    EXPECT_EQ(PaintbrushDab(brush, pressure, 0.5, 0, 50).maskKind, kBrushMaskPressure);
    // The sides are far apart so that the percentage shows which one it is taken from: 10 % of 400
    // is 40, while the height would give 3.
    auto image = filledImage(400, 30, 0);
    brush.fade = 1;
    brush.fadeLength = 10;
    brush.fadeUnit = kFadeUnitPercent;
    EXPECT_EQ(PaintbrushFadeLength(brush, image.get()), 40.0) << "10 % of the longer side";
    brush.fade = 0;
    EXPECT_EQ(PaintbrushFadeLength(brush, image.get()), 0.0);

    PencilOptions pencil = ThePencilOptions();
    pencil.opacity = 50;
    // Half of 255 is 127.5 and is cut to 127, for the brush and the image opacity alike.
    const DabSettings half = PencilDab(pencil, off, 0.5, false);
    EXPECT_EQ(half.brushOpacity, 127);
    EXPECT_EQ(half.imageOpacity, 127);
    EXPECT_EQ(half.maskKind, kBrushMaskHard);
    EXPECT_EQ(PencilDab(pencil, off, 0.5, true).maskKind, kBrushMaskHard);
    // Antialiasing needs both this global switch and the line draw flag, so the flag is tried with
    // the switch off and then on. TearDown turns the switch off again.
    DrawAntialias = 1;
    EXPECT_EQ(PencilDab(pencil, off, 0.5, true).maskKind, kBrushMaskSoft);
    EXPECT_EQ(PencilDab(pencil, off, 0.5, false).maskKind, kBrushMaskHard) << "only the line draw antialiases";

    EraserOptions eraser = TheEraserOptions();
    eraser.opacity = 100;
    eraser.hardEdge = 0;
    eraser.antiErase = 0;
    EXPECT_EQ(EraserDab(eraser, off, 0.5).paintMode, kPaintErase);
    EXPECT_EQ(EraserDab(eraser, pressure, 0.5).maskKind, kBrushMaskPressure);
    // The two switches act on different things: anti-erase picks the paint mode and hard edge
    // picks the mask. The pen pressure switch is on as well, so the last check shows that the hard
    // edge wins over the pressure mask.
    eraser.antiErase = 1;
    eraser.hardEdge = 1;
    EXPECT_EQ(EraserDab(eraser, pressure, 0.5).paintMode, kPaintAntiErase);
    EXPECT_EQ(EraserDab(eraser, pressure, 0.5).maskKind, kBrushMaskHard);

    AirbrushOptions air = TheAirbrushOptions();
    // 10 % of 255 is 25.5 and is rounded up to 26. With the switch off the pen's 0.9 has no
    // effect; with it on, 0.5 leaves the amount as it is and 1.0 doubles it to 51.
    air.pressure = 10;
    air.opacity = 100;
    EXPECT_EQ(AirbrushDab(air, off, 0.9).brushOpacity, 26);
    EXPECT_EQ(AirbrushDab(air, pressure, 0.5).brushOpacity, 26);
    EXPECT_EQ(AirbrushDab(air, pressure, 1.0).brushOpacity, 51);
    EXPECT_EQ(AirbrushDab(air, pressure, 0.5).maskKind, kBrushMaskSoft) << "pressure shapes the amount, not the mask";
    // Doubling 100 % at full pen pressure would give 510, so the result has to be capped at 255.
    air.pressure = 100;
    EXPECT_EQ(AirbrushDab(air, pressure, 1.0).brushOpacity, 255);
}

TEST_F(PaintTools, APaintbrushStrokeFadesOutAndLaysNothingBeyond)
{
    // The stroke functions load their options from the profile themselves, so no tool is started
    // here; writing the keys before the call is enough.
    platform::WriteProfileInt("brush", "rate", 1);
    platform::WriteProfileInt("brush", "rate value", 100);
    auto image = filledImage(200, 20, platform::RGB(255, 255, 255));
    const StrokePoint points[] = {{10.0, 10.0}, {190.0, 10.0}};
    ASSERT_TRUE(PaintbrushStroke(nullptr, image.get(), 2, points));
    EXPECT_EQ(pixelOf(*image, 10, 10), (Rgb {0, 0, 0})) << "full strength where the stroke starts";
    // This pixel lies 50 pixels into the fade, where a single dab has an opacity of 63.
    // Overlapping dabs can darken it further, so the check asks only for something between black
    // and white.
    const int middle = pixelOf(*image, 60, 10)[0];
    EXPECT_GT(middle, 0);
    EXPECT_LT(middle, 255);
    // Dabs fade to 0 from 101 pixels on: beyond them and the brush's half width nothing changes.
    for (int x = 10 + 101 + 4; x < 200; ++x)
        ASSERT_EQ(pixelOf(*image, x, 10), (Rgb {255, 255, 255})) << x;

    // A fade length of 0 does not fade at all.
    platform::WriteProfileInt("brush", "rate value", 0);
    // A new white image, because the first one already carries the faded stroke. The whole length
    // from 10 to 190 must now be black, well past the 100 pixels that limited the first stroke.
    auto whole = filledImage(200, 20, platform::RGB(255, 255, 255));
    ASSERT_TRUE(PaintbrushStroke(nullptr, whole.get(), 2, points));
    for (int x = 10; x <= 190; x += 20)
        EXPECT_EQ(pixelOf(*whole, x, 10), (Rgb {0, 0, 0})) << x;
}

TEST_F(PaintTools, PencilAtHalfOpacityAndAOnePixelLineAgainstNumpy)
{
    // Brush opacity 127 and image opacity 127: the dab covers 127 x 127 / 255 of the pixel.
    platform::WriteProfileInt("pencil", "opacity", 50);
    auto image = filledImage(20, 20, platform::RGB(255, 255, 255));
    // A stroke of a single point lays one dab, so no overlap adds to the coverage.
    const StrokePoint dot[] = {{10.0, 10.0}};
    ASSERT_TRUE(PencilStroke(nullptr, image.get(), 1, dot));
    // 16129 / 255 is 63 in whole numbers, so white should drop to about 192; the tolerance of 1
    // allows for rounding in the blend.
    const int covered = 127 * 127 / 255;
    EXPECT_NEAR(pixelOf(*image, 10, 10)[0], 255 - covered, 1);
    EXPECT_EQ(pixelOf(*image, 10, 14), (Rgb {255, 255, 255}));

    // Back to full opacity, since the line is compared as pure black on white. The one-pixel brush
    // makes each dab a single pixel, so the path of the stroke itself becomes visible.
    platform::WriteProfileInt("pencil", "opacity", 100);
    auto pixel = pixeltest::SquareBrush(1);
    g_brush = pixel.get();
    auto white = filledImage(48, 24, platform::RGB(255, 255, 255));
    const StrokePoint line[] = {{3.5, 4.5}, {40.25, 17.75}};
    ASSERT_TRUE(PencilStroke(nullptr, white.get(), 2, line));
    // The end points are repeated in the text handed to the script and must be changed together
    // with the array above.
    const auto reference = testsupport::PixelReference("paint_reference.py", "line 3.5 4.5 40.25 17.75 0.2");
    // The half opacity checks have already run by now; only the comparison of the line is left out
    // when the script gives nothing.
    if (reference.empty())
        GTEST_SKIP() << "python3 with numpy is not installed (scripts/deps installs it)";
    // A set drops repeated pixels, as only whether a pixel was hit matters, not how often.
    std::set<std::pair<int, int>> expected;
    for (const auto& xy : reference)
        expected.insert({xy.at(0), xy.at(1)});
    // Checks the reference itself: the end points (3.5, 4.5) and (40.25, 17.75) fall into pixels
    // (3, 4) and (40, 17). A shifted or cut-off reference is caught here, before the pixels are
    // compared.
    EXPECT_TRUE(expected.count({3, 4}) && expected.count({40, 17}));
    for (int y = 0; y < white->height; ++y)
        for (int x = 0; x < white->width; ++x)
            ASSERT_EQ(pixelOf(*white, x, y), (expected.count({x, y}) ? Rgb {0, 0, 0} : Rgb {255, 255, 255}))
                << x << "," << y;
}

TEST_F(PaintTools, EraserClearsAndAntiEraseRestoresTransparency)
{
    auto image = filledImage(20, 20, platform::RGB(30, 60, 90));
    // The eraser's effect is read from the alpha, so the image gets an opaque alpha plane first.
    ASSERT_TRUE(image->CreateAlpha(255));
    const StrokePoint dot[] = {{10.0, 10.0}};
    ASSERT_TRUE(EraserStroke(nullptr, image.get(), 1, dot));
    EXPECT_EQ(image->GetAlpha(10, 10), 0);
    EXPECT_EQ(image->GetAlpha(2, 2), 255);

    // The second stroke runs over the pixel just cleared, so a result of 255 can only come from
    // restoring it.
    platform::WriteProfileInt("eraser", "antierase", 1);
    ASSERT_TRUE(EraserStroke(nullptr, image.get(), 1, dot));
    EXPECT_EQ(image->GetAlpha(10, 10), 255);
}

TEST_F(PaintTools, TheAirbrushFollowsThePenAndStopsItsTimer)
{
    TimerServices services;
    // The services object is local to this test, so it is unregistered at the end. The tool is
    // freed before that, so that its last timer call is still recorded.
    SetPaintCoreServices(&services);
    platform::WriteProfileInt("brushmask", "size", 1);
    platform::WriteProfileInt("air brush", "pressure value", 100);
    auto image = filledImage(30, 30, platform::RGB(255, 255, 255));
    ToolRecord* tool = startTool(kToolAirbrush, image.get());
    // With the size switch a pen pressure of 0 paints nothing.
    drag(tool, {{10, 10}, {20, 10}}, 0, 0.0);
    EXPECT_EQ(pixelsOf(*image), pixelsOf(*filledImage(30, 30, platform::RGB(255, 255, 255))));
    // The timer must be stopped even though the drag painted nothing.
    ASSERT_FALSE(services.killed.empty());
    EXPECT_EQ(services.killed.front(), kAirbrushTimer);
    drag(tool, {{10, 10}, {20, 10}}, 0, 1.0);
    EXPECT_EQ(pixelOf(*image, 15, 10), (Rgb {0, 0, 0}));
    // Forgets the stops made during the drags, so the comparison below sees only those from
    // ActiveToolFree and expects exactly one.
    services.killed.clear();
    ActiveToolFree();
    EXPECT_EQ(services.killed, std::vector<int> {kAirbrushTimer}) << "freeing the airbrush stops its timer";
    SetPaintCoreServices(nullptr);
}

TEST_F(PaintTools, BadBrushesAndPointsPaintNothing)
{
    auto image = filledImage(20, 20, platform::RGB(255, 255, 255));
    const auto before = pixelsOf(*image);
    const StrokePoint points[] = {{5.0, 5.0}, {15.0, 12.0}};
    using Stroke = bool (*)(CImageObjectView*, CDibImage*, int, const StrokePoint*);
    // The strokes share one signature, so every bad input can be run through all seven in a loop.
    const Stroke strokes[] = {
        AirbrushStroke, PaintbrushStroke, PencilStroke, DrawStroke, EraserStroke, CloneStroke, SmudgeStroke};
    // Without a source the clone stroke paints nothing anyway, and the checks below would say
    // little about its handling of bad brushes.
    CloneSetSource(nullptr, image.get(), 2, 2);
    // No mask at all, and a mask of no pixels.
    auto none = pixeltest::SquareBrush(0);
    auto empty = pixeltest::SquareBrush(0);
    empty->mask = TempBufNew(0, 0, 1, 0, 0, nullptr, false);
    for (CGBrush* brush : {none.get(), empty.get()}) {
        g_brush = brush;
        for (Stroke stroke : strokes)
            stroke(nullptr, image.get(), 2, points);
    }
    // One comparison covers all 14 strokes, seven tools with two brushes each. Their return values
    // are left open here; only the pixels must not change.
    EXPECT_EQ(pixelsOf(*image), before);

    g_brush = brush_.get();
    // This path crosses row 0 near x = -42 and runs on above the image, so no dab can reach it.
    // The call only has to return, whatever its result.
    const StrokePoint far[] = {{-50.0, 3.0}, {70.0, -40.0}};
    for (Stroke stroke : strokes) {
        EXPECT_FALSE(stroke(nullptr, image.get(), 0, points));
        EXPECT_FALSE(stroke(nullptr, image.get(), 2, nullptr));
        EXPECT_FALSE(stroke(nullptr, nullptr, 2, points));
        stroke(nullptr, image.get(), 2, far);
    }
    g_brush = nullptr;
    for (Stroke stroke : strokes)
        EXPECT_FALSE(stroke(nullptr, image.get(), 2, points)) << "no brush";
}

// ---- clone and smudge ----

// The pixels (x0..x0+w, y0..y0+h) of the numpy gradient.
std::vector<Rgb> gradientSlice(int kind, int x0, int y0, int w, int h)
{
    // The list stays empty when the script gives no output, which CloneTool uses to find out
    // whether numpy is available.
    std::vector<Rgb> out;
    const auto reference = testsupport::PixelReference("paint_reference.py",
        "gradient " + std::to_string(kind) + " " + std::to_string(x0) + " " + std::to_string(y0) + " "
            + std::to_string(w) + " " + std::to_string(h));
    for (const auto& rgb : reference)
        out.push_back({rgb.at(0), rgb.at(1), rgb.at(2)});
    return out;
}

// Walks the rectangle row by row, so the result can be compared directly with a gradientSlice of
// the same size. The rectangle must lie inside the image.
std::vector<Rgb> sliceOf(const CDibImage& image, int x0, int y0, int w, int h)
{
    std::vector<Rgb> out;
    for (int y = y0; y < y0 + h; ++y)
        for (int x = x0; x < x0 + w; ++x)
            out.push_back(pixelOf(image, x, y));
    return out;
}

// Adds a fresh 64 x 48 gradient to the paint fixture. Neighbouring pixels have different colours
// there, so a copy taken from a wrong place shows.
class CloneTool : public PaintTools {
protected:
    void SetUp() override
    {
        PaintTools::SetUp();
        // Asks for a single pixel as a probe. A skip in SetUp leaves out the test body but still
        // runs TearDown, which is why the base SetUp comes first.
        if (gradientSlice(0, 0, 0, 1, 1).empty())
            GTEST_SKIP() << "python3 with numpy is not installed (scripts/deps installs it)";
        image = gradientImage(0, kW, kH);
    }
    // A stroke from (x, y) four pixels to the right: its dabs cover (x + 1, y - 1) to (x + 3, y + 1)
    // fully, where a single dab would leave a step of the 255th part.
    void stroke(ToolRecord* tool, int x, int y) { drag(tool, {{x, y}, {x + 4, y}}); }
    static constexpr int kW = 64, kH = 48;
    std::unique_ptr<CDibImage> image;
};

TEST_F(CloneTool, NonAlignedAlignedAndRegisteredSourcesAgainstNumpy)
{
    struct Case {
        int align;
        int secondSourceX, secondSourceY; // where the second stroke at (50, 30) copies from
    };
    // Source set at (20, 20); the first stroke at (40, 10) takes the offset (-20, 10).
    for (const Case& c : {Case {kCloneNonAligned, 20, 20}, Case {kCloneAligned, 30, 40}}) {
        SCOPED_TRACE(c.align);
        // A new gradient for each alignment, because the strokes of the previous pass have painted
        // over parts of the old one.
        image = gradientImage(0, kW, kH);
        platform::WriteProfileInt("clone", "align", c.align);
        ToolRecord* tool = startTool(kToolClone, image.get());
        // A press with Ctrl sets the source point instead of painting.
        drag(tool, {{20, 20}}, kToolEventCtrl);
        EXPECT_EQ(TheCloneState().sourceImage, image.get());
        // The drag helper sends only events, so the initialisation that comes with each press is
        // called by hand before each stroke.
        ActiveToolInit(kToolClone, nullptr, image.get());
        stroke(tool, 40, 10);
        // With the offset (-20, 10) pixel (41, 9) is copied from (21, 19).
        EXPECT_EQ(sliceOf(*image, 41, 9, 3, 3), gradientSlice(0, 21, 19, 3, 3));
        ActiveToolInit(kToolClone, nullptr, image.get());
        stroke(tool, 50, 30);
        // Non-aligned, the second stroke starts from the source point again and reads around (20,
        // 20). Aligned, it keeps the first offset, so (50, 30) reads from (30, 40). Neither area
        // was painted by the first stroke, so the untouched gradient is the right reference.
        EXPECT_EQ(sliceOf(*image, 51, 29, 3, 3), gradientSlice(0, c.secondSourceX + 1, c.secondSourceY - 1, 3, 3));
        ActiveToolFree();
    }

    // Registered: the same coordinates of another image, wherever the source point was set.
    platform::WriteProfileInt("clone", "align", kCloneRegistered);
    // The source has the other gradient, so copied pixels cannot be mistaken for those already in
    // the target.
    auto source = gradientImage(1, kW, kH);
    CloneSetSource(nullptr, source.get(), 5, 5);
    ToolRecord* tool = startTool(kToolClone, image.get());
    stroke(tool, 40, 10);
    stroke(tool, 12, 33);
    EXPECT_EQ(sliceOf(*image, 41, 9, 3, 3), gradientSlice(1, 41, 9, 3, 3));
    EXPECT_EQ(sliceOf(*image, 13, 32, 3, 3), gradientSlice(1, 13, 32, 3, 3));
}

TEST_F(CloneTool, WithinTheImageItReadsThePixelsFromBeforeTheDab)
{
    // The source overlaps the dab: two pixels to the left.
    const auto before = gradientSlice(0, 26, 18, 4, 4);
    // The dab at (30, 20) writes columns 28 to 31 and reads columns 26 to 29. Columns 28 and 29
    // are thus both source and target; reading them after they were written would repeat the
    // colours of columns 26 and 27.
    CloneSetSource(nullptr, image.get(), 28, 20);
    ToolRecord* tool = startTool(kToolClone, image.get());
    drag(tool, {{30, 20}});
    // A dab at a whole pixel covers (x - 2, y - 2) to (x + 1, y + 1) fully.
    const auto after = sliceOf(*image, 28, 18, 4, 4);
    // The loop below indexes both lists by the size of one, so a shorter reference has to end the
    // test here.
    ASSERT_EQ(after.size(), before.size());
    // One dab at 100 % covers 254 of 255, so each pixel may lie one step short of the copy.
    for (std::size_t i = 0; i < after.size(); ++i)
        for (int c = 0; c < 3; ++c)
            EXPECT_NEAR(after[i][c], before[i][c], 1) << i;
}

TEST_F(CloneTool, AReleasedSourcePaintsNothingAndAStrokeGoesOnPastARepeatedPoint)
{
    auto source = gradientImage(1, kW, kH);
    CloneSetSource(nullptr, source.get(), 10, 10);
    // Destroying the source image must clear the pointer in the clone state, or the next stroke
    // would read a deleted image.
    source.reset();
    EXPECT_EQ(TheCloneState().sourceImage, nullptr);
    const auto before = pixelsOf(*image);
    ToolRecord* tool = startTool(kToolClone, image.get());
    stroke(tool, 30, 30);
    const StrokePoint points[] = {{10.0, 10.0}, {20.0, 10.0}};
    // A stroke without a source still reports success; only the unchanged pixels show that it did
    // nothing.
    EXPECT_TRUE(CloneStroke(nullptr, image.get(), 2, points));
    EXPECT_EQ(pixelsOf(*image), before);

    // A flattened curve repeats the point where two segments meet; the stroke goes on past it.
    auto other = gradientImage(1, kW, kH);
    CloneSetSource(nullptr, other.get(), 10, 10);
    // The repeated point makes a segment of length 0 between two real ones. Source point and
    // stroke start are both (10, 10), so the offset is 0 and the pixels around the far end (20,
    // 30) must equal the same place in the source.
    const StrokePoint joined[] = {{10.0, 10.0}, {20.0, 10.0}, {20.0, 10.0}, {20.0, 30.0}};
    ASSERT_TRUE(CloneStroke(nullptr, image.get(), 4, joined));
    EXPECT_EQ(sliceOf(*image, 19, 29, 3, 3), gradientSlice(1, 19, 29, 3, 3));
}

TEST_F(PaintTools, SmudgeDragsTheColourAtRate100AndRepaintsAt0)
{
    // Red on the left, white on the right.
    auto image = filledImage(60, 20, platform::RGB(255, 255, 255));
    for (int y = 0; y < 20; ++y)
        for (int x = 0; x < 20; ++x)
            image->SetPixel(x, y, platform::RGB(200, 0, 0));
    const auto before = pixelsOf(*image);
    const StrokePoint points[] = {{10.0, 10.0}, {50.0, 10.0}};

    // Rate 0 runs first: since it leaves the image as it was, the stroke at rate 100 starts from
    // the same red and white picture.
    platform::WriteProfileInt("bss", "rate value", 0);
    ASSERT_TRUE(SmudgeStroke(nullptr, image.get(), 2, points));
    EXPECT_EQ(pixelsOf(*image), before) << "rate 0 paints back what lies under the brush";

    platform::WriteProfileInt("bss", "rate value", 100);
    // At x = 10 the brush lies wholly on red. At rate 100 it keeps the colour picked up there
    // without mixing in any white, so the red reaches the end of the stroke at 50; column 56 is
    // beyond the half width of the brush.
    ASSERT_TRUE(SmudgeStroke(nullptr, image.get(), 2, points));
    for (int x = 10; x <= 50; x += 5)
        EXPECT_EQ(pixelOf(*image, x, 10), (Rgb {200, 0, 0})) << x;
    EXPECT_EQ(pixelOf(*image, 56, 10), (Rgb {255, 255, 255}));
}

TEST_F(PaintTools, SmudgeFromOffTheImageStartsWithTheNearestPixel)
{
    // The brush's centre lies left of the image: the accumulator's columns beyond the edge take
    // the colour of the nearest image pixel, so dragging them in changes nothing.
    auto image = filledImage(40, 20, platform::RGB(10, 200, 30));
    const auto before = pixelsOf(*image);
    platform::WriteProfileInt("bss", "rate value", 100);
    // With its centre at -1 the 5 pixel brush still reaches the first columns of the image, so the
    // accumulator is filled partly from inside and partly from beyond the edge.
    const StrokePoint points[] = {{-1.0, 10.0}, {30.0, 10.0}};
    ASSERT_TRUE(SmudgeStroke(nullptr, image.get(), 2, points));
    EXPECT_EQ(pixelsOf(*image), before);

    // Wholly off the image the stroke starts only where the brush reaches it.
    const StrokePoint outside[] = {{-30.0, 10.0}, {-20.0, 10.0}};
    // The brush never gets to the image on this path. The stroke still returns true and must leave
    // every pixel alone.
    ASSERT_TRUE(SmudgeStroke(nullptr, image.get(), 2, outside));
    EXPECT_EQ(pixelsOf(*image), before);
}

} // namespace
} // namespace engine

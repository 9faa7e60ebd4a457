// The paint core: dab spacing along a stroke, the stroke's opacity cap, mask alignment at the
// image edge, the selection limit, line snapping and the interactive press-motion-release path.
#include "engine/pixel/paint_core.h"

#include "brush_test_util.h"
#include "engine/core/DibImage.h"
#include "engine/pixel/brush.h"
#include "engine/pixel/brush_mask.h"
#include "engine/pixel/channel.h"
#include "engine/pixel/paint_funcs.h"

#include <gtest/gtest.h>

#include <array>
#include <cstring>
#include <memory>
#include <vector>

using namespace engine;

namespace {

// A borrowed pointer: the test that assigns it keeps the brush in its own unique_ptr. The source
// installed in SetUp reads it at call time, so a test changes brushes between strokes by plain
// assignment, and null stands for "no current brush".
CGBrush* g_brush = nullptr;
int g_dabs = 0;
// The core's x at each counted dab, from which the spacing test takes the gaps between neighbours.
std::vector<double> g_dabX;
// Together with g_incremental and g_kind this is how a test steers paintBlack, which is called by
// the core and takes no test parameters; SetUp restores the defaults.
int g_opacity = 255;
bool g_incremental = true;
int g_kind = kBrushMaskSoft;

// A pencil-like paint function: the canvas in black, pasted through the mask.
void paintBlack(PaintCore* core, CDibImage* image, int state)
{
    // Calls in other states return before the counter, so g_dabs is a count of painting calls
    // alone.
    if (state != kPaintStateMotion)
        return;
    // Counted before the canvas is requested, so a dab that falls wholly outside the image still
    // counts.
    ++g_dabs;
    g_dabX.push_back(core->curX);
    TempBuf* canvas = PaintCoreGetCanvasBuffer(core, image, 1.0);
    if (!canvas)
        return;
    // Colour and alpha are separate planes: colour takes canvas->bytes per pixel, alpha one. The
    // cast makes the multiplication run in size_t.
    const std::size_t pixels = static_cast<std::size_t>(canvas->width) * canvas->height;
    std::memset(canvas->data, 0, pixels * canvas->bytes);
    std::memset(canvas->alpha, 255, pixels);
    PaintCorePaste(core, image, 255, g_opacity, kPaintNormal, g_kind, 1.0, g_incremental);
}

// A 24-bit image set to 255, three bytes a pixel. Each row is addressed separately because DIB
// rows are padded to four bytes: 30 pixels take 90 bytes of data in a 92-byte row, so one memset
// of w * h * 3 would miss the end of the image.
std::unique_ptr<CDibImage> whiteImage(int w, int h)
{
    auto image = std::make_unique<CDibImage>();
    image->Create(w, h, 24);
    for (int y = 0; y < h; ++y)
        std::memset(image->GetPixelAddress(0, y), 255, static_cast<std::size_t>(w) * 3);
    return image;
}

// One channel is enough to read the result: black paint gives 0 on white paper at 255, and a
// partly covered pixel lies between them.
int red(const CDibImage& image, int x, int y)
{
    platform::COLORREF c = 0;
    image.GetPixelRGB(x, y, &c);
    return platform::GetRValue(c);
}

// Services of a document whose selection is the columns left of `columns`; installed while it lives.
struct LeftSelected : PaintCoreServices {
    LeftSelected(int width, int height, int columns)
        : channel(NewSelectionMask(width, height, nullptr))
    {
        // The right edge is exclusive: with columns = 15, column 14 is selected and column 15 is
        // not, which the selection test checks at the pixel.
        channel->CombineRect(kChannelAdd, 0, 0, columns, height);
        SetPaintCoreServices(this);
    }
    // The services are uninstalled before the mask is deleted, so the core is never left with a
    // services pointer to a freed channel.
    ~LeftSelected() override
    {
        SetPaintCoreServices(nullptr);
        delete channel;
    }
    // Returns the same mask whatever document is asked about, since the tests pass a null
    // document. The struct keeps ownership.
    CChannel* SelectionMask(CImageDoc*) override { return channel; }
    CChannel* channel;
};

// The brush source, the services and the globals above outlive a single test, so the fixture sets
// them before each test and clears them after it, whatever the test body did.
class PaintCoreTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        g_dabs = 0;
        g_dabX.clear();
        g_opacity = 255;
        g_incremental = true;
        g_kind = kBrushMaskSoft;
        SetCurrentBrushSource([] { return g_brush; });
    }
    void TearDown() override
    {
        PaintCoreCleanup();
        BrushMaskCachesFree();
        SetCurrentBrushSource(nullptr);
        SetPaintCoreServices(nullptr);
        // The brush was a local of the test body and is already destroyed by now, so the pointer
        // is cleared rather than left dangling for the next test.
        g_brush = nullptr;
    }
};

} // namespace

TEST_F(PaintCoreTest, DabsFollowTheSpacingAndAZeroMotionPaintsNothing)
{
    auto brush = pixeltest::SquareBrush(20, 20);
    g_brush = brush.get();
    auto image = whiteImage(140, 40);
    const StrokePoint points[] = {{10.0, 20.0}, {110.0, 20.0}};
    ASSERT_TRUE(PaintCoreStroke(nullptr, image.get(), paintBlack, 2, points));
    // 100 pixels are 5 brush units (half the axis length of 10 each), at spacing 0.2: 25 dabs
    // after the first, one every 4 pixels.
    EXPECT_EQ(g_dabs, 26);
    // Starts at 1 because each gap needs a predecessor. A tolerance is used since positions along
    // the stroke are accumulated in floating point.
    for (std::size_t i = 1; i < g_dabX.size(); ++i)
        EXPECT_NEAR(g_dabX[i] - g_dabX[i - 1], 4.0, 1e-6);
    // (60, 20) lies under the line. The last dab is centred on 110 and reaches about 10 pixels
    // further, so column 130 must stay white.
    EXPECT_EQ(red(*image, 60, 20), 0);
    EXPECT_EQ(red(*image, 130, 20), 255);

    // The core is driven by hand here: initialise it at a point, give it the paint function, then
    // copy the current position and pressure to the last ones. Interpolation then sees no movement
    // at all and has to return 0 without calling paintBlack.
    PaintCore* core = StrokeCore();
    ASSERT_TRUE(PaintCoreInit(core, nullptr, image.get(), 30.0, 20.0));
    core->paintFunc = paintBlack;
    core->lastX = core->curX;
    core->lastY = core->curY;
    core->lastPressure = core->curPressure;
    g_dabs = 0;
    EXPECT_EQ(PaintCoreInterpolate(core, image.get()), 0);
    EXPECT_EQ(g_dabs, 0);

    // A one-pixel brush (its axes are 0) still lays dabs along a line.
    auto pixel = pixeltest::SquareBrush(1, 20);
    g_brush = pixel.get();
    g_dabs = 0;
    const StrokePoint line[] = {{5.0, 5.0}, {25.0, 5.0}};
    ASSERT_TRUE(PaintCoreStroke(nullptr, image.get(), paintBlack, 2, line));
    // The line is 20 pixels long, so more than 20 dabs means at least one per pixel with the
    // starting dab included.
    EXPECT_GT(g_dabs, 20);
    g_brush = nullptr;
    EXPECT_FALSE(PaintCoreStroke(nullptr, image.get(), paintBlack, 2, line)) << "no current brush";
}

TEST_F(PaintCoreTest, NonIncrementalStrokesStayWithinTheImageOpacity)
{
    auto brush = pixeltest::SquareBrush(9, 20);
    g_brush = brush.get();
    g_opacity = 128;
    // The stroke runs over the same four pixels five times, so the pixels in the middle are hit by
    // many dabs. That is what separates a capped stroke from one that builds up.
    const StrokePoint back_and_forth[] = {{20, 10}, {24, 10}, {20, 10}, {24, 10}, {20, 10}, {24, 10}};
    auto capped = whiteImage(40, 20);
    g_incremental = false;
    ASSERT_TRUE(PaintCoreStroke(nullptr, capped.get(), paintBlack, 6, back_and_forth));
    auto built = whiteImage(40, 20);
    g_incremental = true;
    ASSERT_TRUE(PaintCoreStroke(nullptr, built.get(), paintBlack, 6, back_and_forth));
    // The dabs are centred on 20 to 24 and reach four pixels to each side, so the range takes in
    // the whole painted band and its edges.
    for (int x = 15; x < 30; ++x) {
        // Black at opacity 128 over white leaves 255 - 128 = 127, the darkest value a capped
        // stroke may reach however often it passes.
        EXPECT_GE(red(*capped, x, 10), 127) << x;
        EXPECT_LE(red(*built, x, 10), red(*capped, x, 10)) << x;
    }
    EXPECT_LT(red(*capped, 22, 10), 255);
    // Each fully covering dab keeps about half of what is there: 255, 127, 63, 31. A value below
    // 60 therefore needs at least three dabs on top of each other.
    EXPECT_LT(red(*built, 22, 10), 60) << "incremental dabs build up beyond the opacity";
}

TEST_F(PaintCoreTest, ADabClippedAtTheTopLeftKeepsItsMaskAligned)
{
    auto brush = std::make_unique<CGBrush>();
    brush->mask = TempBufNew(5, 5, 1, 0, 0, nullptr, false);
    std::memset(brush->mask->data, 0, 25);
    // Indexed as row * 5 + column. With the mask's corner at (-1, -1), mask pixel (1, 1) lands on
    // image (0, 0), and column 3 of row 2 lands on (2, 1). If the clipped row and column were not
    // skipped in the mask, both would appear one pixel too far right and down.
    brush->mask->data[1 * 5 + 1] = 255;
    brush->mask->data[2 * 5 + 3] = 255;
    brush->mask->data[0 * 5 + 0] = 255; // falls outside the image
    g_brush = brush.get();
    // The hard kind lets the check below expect exactly 0 or 255 at each pixel.
    g_kind = kBrushMaskHard;
    auto image = whiteImage(8, 8);
    // A stroke of one point lays a single dab.
    const StrokePoint dab[] = {{1.0, 1.0}};
    ASSERT_TRUE(PaintCoreStroke(nullptr, image.get(), paintBlack, 1, dab));
    // The mask's top-left pixel lands at (1 - 5 / 2, 1 - 5 / 2) = (-1, -1).
    for (int y = 0; y < 8; ++y)
        for (int x = 0; x < 8; ++x) {
            const bool painted = (x == 0 && y == 0) || (x == 2 && y == 1);
            EXPECT_EQ(red(*image, x, y), painted ? 0 : 255) << x << "," << y;
        }

    PaintCore* core = StrokeCore();
    ASSERT_TRUE(PaintCoreInit(core, nullptr, image.get(), -20.0, -20.0));
    EXPECT_EQ(PaintCoreGetCanvasBuffer(core, image.get(), 1.0), nullptr) << "a dab wholly outside has no canvas";
}

TEST_F(PaintCoreTest, TheSelectionLimitsTheStroke)
{
    LeftSelected services(30, 10, 15);
    auto brush = pixeltest::SquareBrush(5, 20);
    g_brush = brush.get();
    auto image = whiteImage(30, 10);
    // The line crosses the selection's edge, so one stroke gives both painted and protected
    // pixels. Columns 14 and 15 are the neighbours on either side of that edge.
    const StrokePoint points[] = {{3, 5}, {27, 5}};
    ASSERT_TRUE(PaintCoreStroke(nullptr, image.get(), paintBlack, 2, points));
    EXPECT_EQ(red(*image, 10, 5), 0);
    EXPECT_EQ(red(*image, 14, 5), 0);
    EXPECT_EQ(red(*image, 15, 5), 255);
    EXPECT_EQ(red(*image, 25, 5), 255);
}

TEST_F(PaintCoreTest, ShiftCtrlLinesSnapTo15DegreeSteps)
{
    struct Case {
        int dx, dy, ex, ey;
    };
    // The expected values fit a length cut to a whole number and then truncated components. For
    // (10, 3) the length 10.44 becomes 10 and the angle 16.7 snaps to 15 degrees: 9.66 and 2.59
    // give 9 and 2. (100, 100) is already on a step, but 141.42 becomes 141 and 99.7 becomes 99,
    // so a snapped line may lose a pixel.
    for (const Case& c : {Case {10, 3, 9, 2}, Case {0, 10, 0, 10}, Case {-10, -3, -9, -2}, Case {10, 0, 10, 0},
             Case {100, 100, 99, 99}, Case {3, -100, 0, -100}}) {
        // The function changes its arguments in place, so it gets copies and the messages can
        // still show the original case.
        int dx = c.dx, dy = c.dy;
        SnapLineTo15Degrees(&dx, &dy);
        EXPECT_EQ(dx, c.ex) << c.dx << "," << c.dy;
        EXPECT_EQ(dy, c.ey) << c.dx << "," << c.dy;
    }
}

TEST_F(PaintCoreTest, PressMotionAndReleasePaintThroughTheTool)
{
    auto brush = pixeltest::SquareBrush(3, 20);
    g_brush = brush.get();
    auto image = whiteImage(40, 10);
    // The tool record carries the paint core in privateRecord. The paint function and the drawable
    // are set by hand before the first event, since the press already paints.
    ToolRecord* tool = PaintCoreNew(kToolPencil);
    auto* core = static_cast<PaintCore*>(tool->privateRecord);
    core->paintFunc = paintBlack;
    core->pickColours = 1;
    tool->drawable = image.get();

    ToolEvent event;
    event.x = 5;
    event.y = 5;
    tool->buttonPress(tool, &event, nullptr);
    EXPECT_EQ(tool->state, kToolActive);
    // The press alone lays one dab at its own position, before any motion.
    EXPECT_EQ(g_dabs, 1);
    // Only x moves, from 5 to 30 in one event. Column 18 is painted just because the motion fills
    // in the dabs between the two positions.
    event.x = 30;
    tool->motion(tool, &event, nullptr);
    tool->buttonRelease(tool, &event, nullptr);
    EXPECT_EQ(tool->state, kToolInactive);
    EXPECT_EQ(red(*image, 5, 5), 0);
    EXPECT_EQ(red(*image, 18, 5), 0);
    EXPECT_EQ(red(*image, 30, 5), 0);

    // Ctrl with pick colours picks instead of painting.
    g_dabs = 0;
    event.state = kToolEventCtrl;
    tool->buttonPress(tool, &event, nullptr);
    EXPECT_EQ(core->pickState, 1);
    EXPECT_EQ(g_dabs, 0);
    // The pick is ended by a release like a stroke is, before the core is freed.
    tool->buttonRelease(tool, &event, nullptr);
    PaintCoreFree(tool);
    // PaintCoreFree does not delete the tool record itself, so the test does it afterwards.
    delete tool;
}

TEST_F(PaintCoreTest, ColorMaskSparesOrPicksThePixelsOfItsColour)
{
    // Columns 0 to 3 red, 4 to 7 white; a black source over everything.
    auto makeImage = [] {
        auto image = whiteImage(8, 2);
        for (int y = 0; y < 2; ++y)
            for (int x = 0; x < 4; ++x)
                image->SetPixelRGB(x, y, platform::RGB(250, 0, 0));
        return image;
    };
    // The region points into the caller's two vectors, so they must outlive it and must not be
    // resized while it is in use. The alpha plane is attached separately after the colour buffer.
    auto blackSource = [](std::vector<std::uint8_t>& colour, std::vector<std::uint8_t>& alpha) {
        colour.assign(8 * 2 * 3, 0);
        alpha.assign(8 * 2, 255);
        PixelRegion region;
        PixelRegionInitBuffer(&region, colour.data(), 0, 0, 8, 2, 3, false);
        region.alpha = alpha.data();
        return region;
    };
    struct Case {
        int type;
        platform::COLORREF colour;
        int tolerance;
        int antialias;
        int redColumn; // expected red of column 0 (red) and column 6 (white)
        int whiteColumn;
    };
    // Graded against (238, 0, 0) at tolerance 10: the red pixels differ by 12, past the
    // tolerance but within one and a half of it, strength trunc((1.5 - 12 / 10) x 512) = 153;
    // the white ones are far beyond it.
    const platform::COLORREF exact = platform::RGB(250, 0, 0), near = platform::RGB(238, 0, 0);
    // Type 1 spares matching pixels and type 2 paints only those. With tolerance 0 the near colour
    // matches nothing, so type 1 paints everything. In the graded cases a match of 153 leaves 255
    // - 153 = 102 of the paint for type 1, giving 250 - 100 = 150, while type 2 paints at 153,
    // giving 250 - 150 = 100.
    for (const Case& c : {Case {1, exact, 0, 0, 250, 0}, Case {2, exact, 0, 0, 0, 255}, Case {2, exact, 10, 0, 0, 255},
             Case {1, near, 0, 0, 0, 0}, Case {1, near, 10, 1, 250 - 250 * 102 / 255, 0},
             Case {2, near, 10, 1, 250 - 250 * 153 / 255, 255}}) {
        PaintColorMask mask;
        mask.type = c.type;
        mask.colour = c.colour;
        mask.tolerance = c.tolerance;
        mask.antialias = c.antialias;
        SetPaintColorMask(mask);
        auto image = makeImage();
        std::vector<std::uint8_t> colour, alpha;
        PixelRegion source = blackSource(colour, alpha);
        ApplyRegionToImage(image.get(), nullptr, &source, false, 0, 255, kPaintNormal, 0, 0, nullptr, c.type);
        // A difference of one is allowed for rounding in the graded blend; the white column has no
        // partial strength and is compared exactly.
        EXPECT_NEAR(red(*image, 0, 1), c.redColumn, 1) << c.type << " " << c.tolerance << " " << c.antialias;
        EXPECT_EQ(red(*image, 6, 1), c.whiteColumn) << c.type << " " << c.tolerance << " " << c.antialias;
    }

    // With a selection the test only takes away: selected white pixels are painted, red ones
    // spared, unselected ones untouched.
    LeftSelected services(8, 2, 6);
    PaintColorMask mask;
    mask.type = 1;
    mask.colour = exact;
    SetPaintColorMask(mask);
    auto image = makeImage();
    std::vector<std::uint8_t> colour, alpha;
    PixelRegion source = blackSource(colour, alpha);
    ApplyRegionToImage(image.get(), nullptr, &source, false, 0, 255, kPaintNormal, 0, 0, nullptr, 1);
    // Column 0 is selected but has the spared colour, column 5 is selected white, and column 6 is
    // the first one outside the selection.
    EXPECT_EQ(red(*image, 0, 0), 250);
    EXPECT_EQ(red(*image, 5, 0), 0);
    EXPECT_EQ(red(*image, 6, 0), 255);
    // The colour mask is global state that the fixture does not reset, so it is put back to its
    // default for the tests that follow.
    SetPaintColorMask({});
}

TEST_F(PaintCoreTest, SnapshotCopiesTheClampedRectangleWithAlpha)
{
    auto image = whiteImage(6, 4);
    // Different values in the first and last pixel show that the copy begins and ends at the right
    // place and keeps the channel order.
    image->SetPixelRGB(0, 0, platform::RGB(1, 2, 3));
    image->SetPixelRGB(5, 3, platform::RGB(7, 8, 9));
    ASSERT_TRUE(image->CreateAlpha(200));
    PaintCore core;
    // The rectangle reaches past the image on each side and is cut down to the full 6 by 4 pixels.
    TempBuf* snapshot = PaintCoreGetSnapshot(&core, image.get(), -3, -3, 10, 10);
    ASSERT_NE(snapshot, nullptr);
    EXPECT_EQ(snapshot->width, 6);
    EXPECT_EQ(snapshot->height, 4);
    ASSERT_NE(snapshot->alpha, nullptr);
    EXPECT_EQ(snapshot->data[0], 3) << "blue, green, red";
    EXPECT_EQ(snapshot->data[2], 1);
    // Row 3, column 5 is pixel 23, whose red byte is at 23 * 3 + 2 = 71. The snapshot's rows are
    // packed without padding, unlike those of the image.
    EXPECT_EQ(snapshot->data[(3 * 6 + 5) * 3 + 2], 7);
    EXPECT_EQ(snapshot->alpha[23], 200);
    // The rectangle begins at column 8 of an image 6 wide, so nothing remains after clamping and
    // the result is null.
    EXPECT_EQ(PaintCoreGetSnapshot(&core, image.get(), 8, 0, 12, 4), nullptr);
}

TEST_F(PaintCoreTest, CursorFollowsPickKeysTextLayersAndThePaintableArea)
{
    struct CursorServices : PaintCoreServices {
        int kind = 0;
        bool paintable = true;
        int cursor = -1;
        int ActiveLayerKind(CImageObjectView*) override { return kind; }
        bool PointPaintable(CImageObjectView*, int, int) override { return paintable; }
        void SetCursor(CImageObjectView*, int c) override { cursor = c; }
    } services;
    SetPaintCoreServices(&services);
    ToolRecord* tool = PaintCoreNew(kToolPaintbrush);
    static_cast<PaintCore*>(tool->privateRecord)->pickColours = 1;
    struct Case {
        int kind;
        bool paintable;
        std::uint32_t keys;
        int expected;
    };
    // Pick keys win over the no-entry cursor, Alt with Shift does not pick, and kind 2 shows the
    // tool cursor even where painting is refused. Kind -1 expects SetCursor not to be called.
    for (const Case& c : {Case {0, true, 0, kPaintCursorTool}, Case {0, false, 0, kPaintCursorNoEntry},
             Case {2, false, 0, kPaintCursorTool}, Case {0, false, kToolKeyCtrl, kPaintCursorPicker},
             Case {0, true, kToolKeyAlt, kPaintCursorPicker}, Case {0, true, kToolKeyAlt | kToolKeyShift, kPaintCursorTool},
             Case {-1, true, 0, -1}}) {
        services.kind = c.kind;
        services.paintable = c.paintable;
        // -1 marks "not called" and is set again for each case, otherwise the last case would see
        // the cursor of the one before it.
        services.cursor = -1;
        ToolEvent event;
        event.state = c.keys;
        tool->cursorUpdate(tool, &event, nullptr);
        EXPECT_EQ(services.cursor, c.expected) << c.kind << " " << c.paintable << " " << c.keys;
    }
    PaintCoreFree(tool);
    delete tool;
}

TEST_F(PaintCoreTest, LineOutlineCrossesBothEndsAtTheZoomedPixelCentre)
{
    struct ZoomedServices : PaintCoreServices {
        double Zoom(CImageObjectView*) override { return 4.0; }
        // Plain scaling by the zoom with no scroll offset, so the expected client coordinates can
        // be worked out by hand.
        void LayerToClient(CImageObjectView*, double x, double y, int* cx, int* cy) override
        {
            *cx = static_cast<int>(x * 4);
            *cy = static_cast<int>(y * 4);
        }
    } services;
    SetPaintCoreServices(&services);
    struct Lines : OutlineCanvas {
        std::vector<std::array<int, 4>> lines;
        void PrepareInvert() override {}
        void Line(int a, int b, int c, int d) override { lines.push_back({a, b, c, d}); }
    };
    // Static so that the lambda can use it without a capture.
    static Lines* canvas = nullptr;
    canvas = new Lines;
    SetOutlineCanvasFactory([](CImageObjectView*) -> OutlineCanvas* { return canvas; });
    ToolRecord* tool = PaintCoreNew(kToolPencil);
    auto* core = static_cast<PaintCore*>(tool->privateRecord);
    core->lastX = 1, core->lastY = 2, core->curX = 5, core->curY = 3;
    DrawCoreStart(core->drawCore, nullptr, tool);
    // Offset int(4 x 0.5 + 0.5) = 2: last at (6, 10), current at (22, 14).
    ASSERT_EQ(canvas->lines.size(), 5u);
    // Two lines for each cross and one that joins them. A cross reaches 7 pixels before its centre
    // and 8 after it: 6 - 7 = -1 to 6 + 8 = 14 across, and 14 - 7 = 7 to 14 + 8 = 22 down.
    EXPECT_EQ(canvas->lines[0], (std::array<int, 4> {-1, 10, 14, 10}));
    EXPECT_EQ(canvas->lines[3], (std::array<int, 4> {22, 7, 22, 22}));
    EXPECT_EQ(canvas->lines[4], (std::array<int, 4> {6, 10, 22, 14}));
    // The current end is now at client x = -1 * 4 + 2 = -2, so the stop adds no lines to the five
    // recorded.
    core->curX = -1;
    DrawCoreStop(core->drawCore, tool);
    EXPECT_EQ(canvas->lines.size(), 5u) << "nothing is drawn left of the client origin";
    PaintCoreFree(tool);
    delete tool;
    // The fixture does not reset the factory, so it is removed here.
    SetOutlineCanvasFactory(nullptr);
}

// The crop tool: drags, handles and arrow keys against the print proportions, the outline it
// leaves on screen, and the crop of the picture with its undo step.
#include "app/document/CropTool.h"

#include "app/document/CImageDoc.h"
#include "platform/profile.h"

#include "darkroom_support.h"

#include <gtest/gtest.h>

#include <map>
#include <tuple>

using namespace app;
using darkroomtest::dibBytes;
using darkroomtest::MessageRecorder;

namespace {

// An editor view at a whole-number zoom whose canvas remembers which shapes are inverted.
struct FakeView : ToolView, OutlineWindow, OutlineCanvas {
    // The picture the tool works on; the fixture sets it before the first event, and the tool
    // reaches it through GetToolDocument.
    CImageDoc* document = nullptr;
    int zoom = 1;
    bool captured = false;
    int stopped = 0;
    // The first number of a key tells a frame (0) from a line (1), followed by its four view
    // coordinates. The mapped number is kept to 0 or 1, so it says whether the shape is on screen
    // now.
    std::map<std::tuple<int, int, int, int, int>, int> inverted; // shape -> times inverted

    CImageDoc* GetToolDocument() override { return document; }
    // Integer division drops the remainder: at zoom 2 view points 220 and 221 both mean image
    // column 110.
    platform::POINT ViewToImage(platform::POINT p) override { return { p.x / zoom, p.y / zoom }; }
    platform::POINT ImageToView(platform::POINT p) override { return { p.x * zoom, p.y * zoom }; }
    void CaptureMouse() override { captured = true; }
    void ReleaseMouse() override { captured = false; }
    void ToolStopped() override { ++stopped; }
    // The view plays window and canvas too, so whatever the tool draws ends up in the one map
    // above.
    OutlineWindow* GetOutlineWindow() override { return this; }
    OutlineCanvas* GetOutlineCanvas() override { return this; }
    void ReleaseOutlineCanvas(OutlineCanvas*) override { }
    void InvertFrame(const platform::RECT& r) override { toggle({ 0, r.left, r.top, r.right, r.bottom }); }
    void InvertLine(int x1, int y1, int x2, int y2) override { toggle({ 1, x1, y1, x2, y2 }); }
    // Inverting the same pixels twice restores them, so a second call with equal coordinates takes
    // the shape off again. An outline erased at other coordinates than it was drawn at leaves both
    // entries at 1, and shapesShown then counts too many.
    void toggle(const std::tuple<int, int, int, int, int>& shape) { inverted[shape] ^= 1; }
    int shapesShown() const
    {
        int n = 0;
        for (const auto& entry : inverted)
            n += entry.second;
        return n;
    }
};

struct FakeCropWindow : CropWindow {
    ToolRecord* tool = nullptr;
    // Counts up over the whole run, since one window serves all tests here; compare it with a
    // value taken beforehand instead of with a fixed number.
    int hidden = 0;
    void SetCropTool(ToolRecord* t) override { tool = t; }
    void HideCropWindow() override { ++hidden; }
};

// The static object outlives each fixture, so the pointer given to the crop window factory stays
// valid from one test to the next.
FakeCropWindow& cropWindow()
{
    static FakeCropWindow window;
    return window;
}

struct Rect {
    int x1, y1, x2, y2;
    bool operator==(const Rect&) const = default;
};

// Takes the rectangle in image pixels; screenX1 and its like in the same state hold view
// coordinates.
Rect rectOf(const CropState* s)
{
    return { s->x1, s->y1, s->x2, s->y2 };
}

// Lets a failed EXPECT_EQ print the four edges in place of raw bytes.
std::ostream& operator<<(std::ostream& out, const Rect& r)
{
    return out << r.x1 << "," << r.y1 << "," << r.x2 << "," << r.y2;
}

class CropToolTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The window is made with the first crop tool of the run.
        SetCropWindowFactory([] { return &cropWindow(); });
        // The profile outlasts a test, so a proportion written by an earlier one has to be set
        // back to free here.
        platform::WriteProfileInt("crop", "type", kCropTypeFree);
        ASSERT_EQ(document.GetImage()->Create(500, 400, 24), 1);
        // Each pixel's colour is worked out from its own position, which lets the crop test tell
        // where a pixel of the result came from.
        for (int y = 0; y < 400; ++y)
            for (int x = 0; x < 500; ++x)
                document.GetImage()->SetPixel(x, y, platform::RGB(x % 256, y % 256, (x + y) % 256));
        view.document = &document;
        // The tool is created through the active-tool calls, not by the fixture; both pointers
        // below are borrowed from it and end with ActiveToolFree in TearDown.
        ActiveToolNew(kToolCrop);
        tool = ActiveTool();
        ASSERT_NE(tool, nullptr);
        state = CropStateOf(tool);
        ASSERT_NE(state, nullptr);
    }
    // Google Test runs this even when an ASSERT in SetUp has failed.
    void TearDown() override { ActiveToolFree(); }

    ToolEvent at(int x, int y, int keys = 0)
    {
        ToolEvent event;
        event.x = x;
        event.y = y;
        event.state = keys;
        return event;
    }
    // As the editor view hands a drag on: press, motion, release (view coordinates).
    void drag(int fromX, int fromY, int toX, int toY)
    {
        // The release carries the same point as the motion, so the rectangle is settled by a
        // single step from the press.
        const ToolEvent press = at(fromX, fromY), motion = at(toX, toY);
        tool->buttonPress(tool, &press, &view);
        tool->motion(tool, &motion, &view);
        tool->buttonRelease(tool, &motion, &view);
    }
    // The position in a key event is 0,0 and plays no part in the expected results; the middle
    // button is what raises the step from 1 to 25.
    void key(int code, int keys, bool middle = false)
    {
        ToolEvent event = at(0, 0, keys);
        event.key = code;
        event.middleButton = middle;
        tool->arrowKeys(tool, &event, &view);
    }

    CImageDoc document;
    FakeView view;
    ToolRecord* tool = nullptr;
    CropState* state = nullptr;
};

TEST_F(CropToolTest, DragsHandlesAndProportions)
{
    struct Drag {
        int fromX, fromY, toX, toY;
    };
    // With a fixed proportion the dragged width is kept and the height worked out, dropping
    // fractions: at 4 x 6, width 100 gives 100 x 4 / 6 = 66, so the bottom is 10 + 66 = 76. The
    // 3.5 x 5 drag is taller than wide, so width 35 gives height 50. A handle keeps its distance
    // from the pointer: pressed at 108,58 and moved to 130,70, the corner goes from 110,60 to
    // 132,72.
    const struct Case {
        const char* name;
        int cropType;
        int zoom;
        Drag first;
        bool second; // a further drag on the rectangle the first one left
        Drag then;
        Rect expected;
    } cases[] = {
        { "free", kCropTypeFree, 1, { 10, 10, 110, 60 }, false, {}, { 10, 10, 110, 60 } },
        { "4 x 6 lying", kCropType4x6, 1, { 10, 10, 110, 60 }, false, {}, { 10, 10, 110, 76 } },
        { "3.5 x 5 upright", kCropType35x5, 1, { 10, 10, 45, 110 }, false, {}, { 10, 10, 45, 60 } },
        { "5 x 7 lying", kCropType5x7, 1, { 0, 0, 70, 20 }, false, {}, { 0, 0, 70, 50 } },
        { "8 x 10", kCropType8x10, 1, { 0, 0, 400, 300 }, false, {}, { 0, 0, 400, 320 } },
        { "image aspect", kCropTypeImageAspect, 1, { 0, 0, 100, 10 }, false, {}, { 0, 0, 100, 80 } },
        { "dragged up and left", kCropTypeFree, 1, { 110, 60, 10, 10 }, false, {}, { 10, 10, 110, 60 } },
        { "clamped at the border", kCropTypeFree, 1, { 10, 30, 600, -30 }, false, {}, { 10, 0, 500, 30 } },
        { "zoomed view", kCropType4x6, 2, { 20, 20, 220, 120 }, false, {}, { 10, 10, 110, 76 } },
        { "top-left handle", kCropTypeFree, 1, { 10, 10, 110, 60 }, true, { 12, 12, 2, 7 }, { 0, 5, 110, 60 } },
        { "bottom-right handle", kCropTypeFree, 1, { 10, 10, 110, 60 }, true, { 108, 58, 130, 70 },
            { 10, 10, 132, 72 } },
        { "top-right handle moves, held inside", kCropTypeFree, 1, { 10, 10, 110, 60 }, true, { 108, 12, -200, 12 },
            { 0, 10, 100, 60 } },
        { "bottom-left handle moves, held inside", kCropTypeFree, 1, { 10, 10, 110, 60 }, true,
            { 12, 58, 12, 1000 }, { 10, 350, 110, 400 } },
        { "a press outside starts anew", kCropTypeFree, 1, { 10, 10, 110, 60 }, true, { 300, 300, 350, 320 },
            { 300, 300, 350, 320 } },
        { "4 x 6 follows a resize", kCropType4x6, 1, { 10, 10, 110, 60 }, true, { 108, 74, 160, 74 },
            { 10, 10, 162, 111 } },
    };
    // One tool serves all cases, so each has to stop it at the end; otherwise the next first drag
    // could grab a handle of the old rectangle. The proportion is written before the drag because
    // the drag is what applies it.
    for (const Case& c : cases) {
        platform::WriteProfileInt("crop", "type", c.cropType);
        view.zoom = c.zoom;
        drag(c.first.fromX, c.first.fromY, c.first.toX, c.first.toY);
        // This works on the first drag's rectangle, which stays active after the release.
        if (c.second)
            drag(c.then.fromX, c.then.fromY, c.then.toX, c.then.toY);
        EXPECT_EQ(rectOf(state), c.expected) << c.name;
        // Releasing the button ends the drag but not the tool: it stays active with its outline
        // up, while the mouse capture is given back.
        EXPECT_EQ(tool->state, kToolActive) << c.name;
        EXPECT_EQ(cropWindow().tool, tool) << c.name;
        EXPECT_FALSE(view.captured) << c.name;
        // The outline on show is the rectangle's: four guide lines and four handles.
        EXPECT_EQ(state->screenX1, c.expected.x1 * c.zoom) << c.name;
        EXPECT_EQ(state->screenY2, c.expected.y2 * c.zoom) << c.name;
        EXPECT_EQ(view.shapesShown(), 8) << c.name;
        // Stopping has to invert exactly the shapes on show once more; a count other than 0 means
        // some were erased at the wrong place.
        CropToolStop(tool);
        EXPECT_EQ(view.shapesShown(), 0) << c.name;
        view.inverted.clear();
    }
}

TEST_F(CropToolTest, ArrowKeysMoveOrResizeInsideThePicture)
{
    // Without Ctrl the whole rectangle moves and keeps its size: 25 to the left from x = 10 stops
    // at 0, and the right edge becomes 100, not 85. With Ctrl the left and top edges stay and the
    // right or bottom one moves, so 25 up takes the bottom from 60 to 35.
    const struct Case {
        const char* name;
        int key;
        int keys;
        bool middle;
        Rect expected;
    } cases[] = {
        { "right", kKeyRight, 0, false, { 11, 10, 111, 60 } },
        { "down", kKeyDown, 0, false, { 10, 11, 110, 61 } },
        { "left, 25 with the middle button", kKeyLeft, 0, true, { 0, 10, 100, 60 } },
        { "up, 25 held at the top", kKeyUp, 0, true, { 10, 0, 110, 50 } },
        { "Ctrl+right widens", kKeyRight, kToolEventCtrl, false, { 10, 10, 111, 60 } },
        { "Ctrl+up, 25, shortens", kKeyUp, kToolEventCtrl, true, { 10, 10, 110, 35 } },
        { "Ctrl+left, 25, narrows", kKeyLeft, kToolEventCtrl, true, { 10, 10, 85, 60 } },
        { "another key", 0x41, 0, false, { 10, 10, 110, 60 } },
    };
    for (const Case& c : cases) {
        // Each case starts from the same fresh rectangle, since the loop stops the tool after
        // every key.
        drag(10, 10, 110, 60);
        key(c.key, c.keys, c.middle);
        EXPECT_EQ(rectOf(state), c.expected) << c.name;
        EXPECT_EQ(view.shapesShown(), 8) << c.name;
        CropToolStop(tool);
    }
    // Stopping leaves the coordinates in the state, so the last case's rectangle can be compared
    // after a further key.
    const Rect before = rectOf(state);
    key(kKeyRight, 0); // a stopped tool ignores keys
    EXPECT_EQ(rectOf(state), before);
    EXPECT_EQ(view.shapesShown(), 0);
}

TEST_F(CropToolTest, AClickInsideCropsThePictureAndEndsTheTool)
{
    const auto original = dibBytes(*document.GetImage());
    drag(10, 10, 110, 60);
    // This point lies within 10..110 by 10..60 and well away from the corners, so the press
    // neither takes a handle nor starts a new rectangle.
    const ToolEvent inside = at(50, 30);
    tool->buttonPress(tool, &inside, &view);
    EXPECT_EQ(state->function, kCropOnRelease);
    tool->motion(tool, &inside, &view);
    tool->buttonRelease(tool, &inside, &view);

    CDibImage& image = *document.GetImage();
    // The right and bottom edges are exclusive: 110 - 10 = 100 columns and 60 - 10 = 50 rows.
    ASSERT_EQ(image.GetSize().cx, 100);
    ASSERT_EQ(image.GetSize().cy, 50);
    // Pixel 99,49 of the result must be pixel 109,59 of the old picture, the last one inside the
    // rectangle. Blue adds both offsets, hence x + y + 20.
    for (const auto& [x, y] : { std::pair { 0, 0 }, { 99, 49 }, { 37, 21 } }) {
        platform::COLORREF colour = 0;
        image.GetPixelRGB(x, y, colour);
        EXPECT_EQ(colour, platform::RGB((x + 10) % 256, (y + 10) % 256, (x + y + 20) % 256)) << x << "," << y;
    }
    EXPECT_EQ(tool->state, kToolInactive);
    // After the crop the tool holds no view, and the view was told once that the tool had stopped.
    EXPECT_EQ(tool->view, nullptr);
    EXPECT_EQ(view.stopped, 1);
    EXPECT_EQ(cropWindow().tool, nullptr);
    EXPECT_EQ(view.shapesShown(), 0);
    EXPECT_EQ(document.GetUndoName(), "Resize");

    // Undo restores the picture in the same CDibImage object, so the reference taken above is
    // still good.
    document.OnUndo();
    EXPECT_EQ(dibBytes(image), original);
}

TEST_F(CropToolTest, CropButtonRefusesAnEmptyRectangleAndFollowsANewProportion)
{
    // Has to exist before CropExecute, which reports the empty rectangle in a message box; the
    // recorder catches the text and answers OK.
    MessageRecorder messages;
    const ToolEvent press = at(40, 40);
    // A press and release on one spot makes the tool active with a rectangle of no width and no
    // height.
    tool->buttonPress(tool, &press, &view);
    tool->buttonRelease(tool, &press, &view);
    CropExecute(tool);
    ASSERT_EQ(messages.texts.size(), 1u);
    EXPECT_EQ(messages.texts[0], "No zero width or height");
    // A refusal leaves both the tool and the picture as they were, so the user can go on dragging.
    EXPECT_EQ(tool->state, kToolActive);
    EXPECT_EQ(document.GetImage()->GetSize().cx, 500);

    // Drawn while the proportion is still free, so the rectangle stays 400 x 300 until the call
    // below makes its height 400 x 8 / 10 = 320.
    drag(0, 0, 400, 300);
    platform::WriteProfileInt("crop", "type", kCropType8x10);
    CropFollowProportion();
    EXPECT_EQ(rectOf(state), (Rect { 0, 0, 400, 320 }));
    // Eight and not sixteen: the old outline was erased before the new one was drawn.
    EXPECT_EQ(view.shapesShown(), 8);

    const int hiddenBefore = cropWindow().hidden;
    CropExecute(tool);
    EXPECT_EQ(document.GetImage()->GetSize().cx, 400);
    EXPECT_EQ(document.GetImage()->GetSize().cy, 320);
    EXPECT_EQ(cropWindow().hidden, hiddenBefore + 1);
    EXPECT_EQ(view.stopped, 1);
}

TEST_F(CropToolTest, PauseAndHaltThroughTheActiveTool)
{
    drag(10, 10, 110, 60);
    ActiveToolControl(kToolPause, &view);
    // Pausing takes the outline away but keeps the rectangle, which is why resuming can draw all
    // eight shapes again.
    EXPECT_EQ(view.shapesShown(), 0);
    ActiveToolControl(kToolResume, &view);
    EXPECT_EQ(view.shapesShown(), 8);
    ActiveToolControl(kToolHalt, &view);
    EXPECT_EQ(view.shapesShown(), 0);
    EXPECT_EQ(tool->view, nullptr);
    // The single call comes from the halt; pause and resume do not report the tool as stopped.
    EXPECT_EQ(view.stopped, 1);
}

TEST(ResizeCanvas, PlacesTheOldPictureAndFillsTheRest)
{
    for (const int alpha : { 0, 1 }) {
        CImageDoc document;
        CDibImage& image = *document.GetImage();
        ASSERT_EQ(image.Create(4, 3, 24), 1);
        // The colours differ from pixel to pixel and from the fill, so a shift by one row or
        // column would show.
        for (int y = 0; y < 3; ++y)
            for (int x = 0; x < 4; ++x)
                image.SetPixel(x, y, platform::RGB(10 * x + 1, 10 * y + 1, 7));
        const auto original = dibBytes(image);

        // The old picture goes 3 columns right and 1 row up. Its row 0 falls off the top and its
        // column 3 off the right, as 3 + 3 = 6 is past the new last column 5.
        ResizeCanvas(&document, &image, 6, 4, 3, -1, platform::RGB(200, 0, 0), alpha);
        ASSERT_EQ(image.GetSize().cx, 6);
        ASSERT_EQ(image.GetSize().cy, 4);
        EXPECT_EQ(image.HasAlpha(), alpha == 1);
        for (int y = 0; y < 4; ++y)
            for (int x = 0; x < 6; ++x) {
                platform::COLORREF colour = 0;
                image.GetPixelRGB(x, y, colour);
                // Columns 3..5 of the new picture show columns 0..2 of rows 1..2 of the old one.
                const bool old = x >= 3 && y < 2;
                // At 3,0 the new picture shows old pixel 0,1, which is RGB(1, 11, 7). In the alpha
                // run the uncovered pixels are black and transparent, and the red passed in is not
                // used.
                const platform::COLORREF expected = old ? platform::RGB(10 * (x - 3) + 1, 10 * (y + 1) + 1, 7)
                    : alpha                             ? platform::RGB(0, 0, 0)
                                                        : platform::RGB(200, 0, 0);
                EXPECT_EQ(colour, expected) << alpha << ": " << x << "," << y;
                if (alpha) {
                    EXPECT_EQ(image.GetAlpha(x, y), old ? 255 : 0) << x << "," << y;
                }
            }
        EXPECT_EQ(document.GetUndoName(), "Resize");
        // The undo step covers the alpha plane as well: in the second run it goes away together
        // with the new size.
        document.OnUndo();
        EXPECT_EQ(dibBytes(image), original);
        EXPECT_FALSE(image.HasAlpha());

        ResizeCanvas(&document, &image, 0, 4, 0, 0, 0, alpha); // nothing for a zero size
        EXPECT_EQ(image.GetSize().cx, 4);
    }
}

} // namespace

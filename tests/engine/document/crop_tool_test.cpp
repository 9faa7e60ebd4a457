// The crop tool driven through its callbacks as the editing view drives it, and the crop of the
// canvas or of one layer with its single undo group.
#include "engine/document/CropTool.h"
#include "platform/profile.h"
#include "platform/waitcursor.h"
#include "tests/engine/document/layer_test_util.h"
#include "tests/engine/document/tool_view_fixture.h"

#include <gtest/gtest.h>

namespace platform {
// EXPECT_EQ calls this from inside gtest and finds it through argument-dependent lookup, which is
// why it stands in this namespace and not beside the tests.
bool operator==(const RECT& a, const RECT& b)
{
    return a.left == b.left && a.top == b.top && a.right == b.right && a.bottom == b.bottom;
}
std::ostream& operator<<(std::ostream& out, const RECT& r)
{
    return out << '(' << r.left << ',' << r.top << ")-(" << r.right << ',' << r.bottom << ')';
}

} // namespace platform

namespace engine {
namespace {

class CropToolTest : public layertest::ToolViewFixture {
protected:
    void SetUp() override
    {
        ToolViewFixture::SetUp();
        startTool(kToolCrop, RegisterCropTool);
    }
    void TearDown() override
    {
        // The setting is kept outside the fixture, so a test that leaves it at 1 would confine the
        // next test's rectangle to the active layer.
        platform::WriteProfileInt("crop", "layer only", 0);
        ToolViewFixture::TearDown();
    }
    // A press, one motion and a release.
    void drag(int x1, int y1, int x2, int y2)
    {
        // What the press does depends on the rectangle already there: with none the drag draws a
        // new one, near a corner it takes that handle, and a click elsewhere inside crops.
        send(tool->buttonPress, x1, y1);
        send(tool->motion, x2, y2);
        send(tool->buttonRelease, x2, y2);
    }
    void key(unsigned code, unsigned state)
    {
        // Codes 37 to 40 are the left, up, right and down arrows.
        ToolKeyEvent e;
        e.key = code, e.state = state;
        tool->arrowKeys(tool, &e, nullptr);
    }
    RECT rect() const
    {
        // x2 and y2 lie one past the last pixel, so x2 - x1 is the width and an empty rectangle
        // has equal edges.
        const CropTool* c = CropToolOf(tool);
        return RECT { c->x1, c->y1, c->x2, c->y2 };
    }
    // A layer of its own pattern, opaque, width x height at (x, y).
    CSprite* addLayer(const char* name, int x, int y, int width, int height)
    {
        // Each pattern pixel holds its own coordinates as RGB(x, y, 7), so a pixel read after a
        // crop tells where it came from. The added layer becomes the active one, which the
        // layer-only tests rely on.
        CSprite* layer = CreateLayer(layertest::Patterned(width, height, true), name, 100, 0, &doc);
        layer->SetPosition(x, y);
        doc.AddLayer(layer, -1);
        return layer;
    }
};

TEST_F(CropToolTest, TheRectangleStaysInsideTheImageOrTheActiveLayer)
{
    addLayer("Small", 5, 4, 20, 15);
    struct Case {
        int layerOnly, x1, y1, x2, y2;
        RECT want;
    };
    // Corners are put in order and clipped to the bounds, which are 40 x 30 for the image and
    // (5,4)-(25,19) for the layer. In the last case x runs from 30, clipped to 25, back to 10, and
    // y from 1, raised to 4, down to 10.
    const Case cases[] = {
        { 0, 10, 10, 60, 50, { 10, 10, 40, 30 } },
        { 0, 30, 20, -8, -3, { 0, 0, 30, 20 } },
        { 0, -5, 40, 12, 7, { 0, 7, 12, 30 } },
        { 1, 2, 2, 38, 28, { 5, 4, 25, 19 } },
        { 1, 30, 1, 10, 10, { 10, 4, 25, 10 } },
    };
    for (const Case& c : cases) {
        platform::WriteProfileInt("crop", "layer only", c.layerOnly);
        // Without the halt the old rectangle would stay, and the next press could take one of its
        // handles instead of starting a new one.
        ActiveToolControl(kToolHalt, nullptr);
        drag(c.x1, c.y1, c.x2, c.y2);
        EXPECT_EQ(rect(), c.want) << c.x1 << "," << c.y1 << " to " << c.x2 << "," << c.y2;
    }

    // Moving by the handle of another corner stops at the bounds too.
    platform::WriteProfileInt("crop", "layer only", 0);
    ActiveToolControl(kToolHalt, nullptr);
    drag(5, 5, 25, 20);
    // The top-right handle moves the whole rectangle and keeps its 20 x 15 size. The motion of
    // (36,-6) would put that corner at (61,-1); it is held at (40,0), so the left edge lands on 20
    // and the bottom on 15.
    drag(24, 6, 60, 0);
    EXPECT_EQ(rect(), (RECT { 20, 0, 40, 15 }));
}

TEST_F(CropToolTest, AHandleDraggedPastTheOppositeCornerLeavesAnEmptyRectangle)
{
    drag(5, 5, 35, 25);
    // The top-left handle far past the right edge: zero width, never negative.
    drag(6, 6, 40, 8);
    // The press was one pixel inside the corner each way and that offset is kept, so the corner
    // goes to (39,7). The right edge, at 35, is pushed along to 39.
    EXPECT_EQ(rect(), (RECT { 39, 7, 39, 25 }));
    ActiveToolControl(kToolHalt, nullptr);
    drag(5, 5, 35, 25);
    // The bottom-right handle above the top edge: zero height.
    drag(34, 24, 30, -9);
    // The corner would reach (31,-8); y is held at 0 and the top edge is pulled up from 5 to meet
    // it.
    EXPECT_EQ(rect(), (RECT { 5, 0, 31, 0 }));
}

TEST_F(CropToolTest, ArrowKeysMoveTheRectangleOrWithCtrlResizeIt)
{
    key(39, 0);
    EXPECT_EQ(rect(), (RECT { 0, 0, 0, 0 })) << "no rectangle: nothing to move";
    drag(5, 5, 15, 12);
    key(39, kToolKeyShift);
    // The move stops when the right edge reaches 40, and the width stays 10.
    EXPECT_EQ(rect(), (RECT { 30, 5, 40, 12 }));
    key(39, kToolKeyShift);
    EXPECT_EQ(rect(), (RECT { 30, 5, 40, 12 })) << "held at the right edge";
    key(40, kToolKeyShift);
    EXPECT_EQ(rect(), (RECT { 30, 23, 40, 30 }));
    key(37, 0);
    EXPECT_EQ(rect(), (RECT { 29, 23, 39, 30 }));
    key(37, kToolKeyCtrl);
    EXPECT_EQ(rect(), (RECT { 29, 23, 38, 30 }));
    key(38, kToolKeyCtrl | kToolKeyShift);
    // Ctrl with Shift moves the bottom edge by 25, from 30 to 5. That is above the top edge at 23,
    // so the top follows to 5.
    EXPECT_EQ(rect(), (RECT { 29, 5, 38, 5 }));
    key(37, kToolKeyCtrl | kToolKeyShift);
    key(37, kToolKeyCtrl | kToolKeyShift);
    // The first press takes the right edge from 38 to 13 and the left edge with it; the second
    // would give -12 and is held at 0.
    EXPECT_EQ(rect(), (RECT { 0, 5, 0, 5 }));
}

TEST_F(CropToolTest, AClickInsideCropsTheCanvasAndOneUndoRestoresEverything)
{
    enginetest::UseUnlimitedUndo(); // the test looks at or takes back its undo steps
    // This layer covers (35,0)-(40,5), wholly outside the crop of (5,5)-(30,25), while the next
    // one shares only (25,20)-(30,25) with it.
    CSprite* outside = addLayer("Outside", 35, 0, 5, 5);
    CSprite* partly = addLayer("Partly", 25, 20, 10, 10);
    CChannel* saved = NewChannel(40, 30, "Saved", 50, nullptr, &doc);
    saved->CombineRect(kChannelAdd, 6, 6, 2, 2);
    doc.savedChannels.push_back(saved);
    doc.selection->CombineRect(kChannelAdd, 0, 0, 8, 8);
    doc.AddVerticalGuide()->position = 10;
    doc.AddVerticalGuide()->position = 2;
    doc.AddHorizontalGuide()->position = 25;
    doc.AddHorizontalGuide()->position = 28;
    // The setup above must not be left in the history, or the single undo below would not be
    // measured against the crop alone.
    doc.ClearHistory();
    const std::string before = layertest::Snapshot(doc);

    drag(5, 5, 30, 25);
    int waits = 0;
    // The handler refers to the local counter, so the previous one has to be put back before this
    // test returns.
    const platform::WaitCursorHandler kept = platform::SetWaitCursorHandler([&waits](bool on) { waits += on; });
    send(tool->buttonPress, 17, 17);
    send(tool->buttonRelease, 17, 17);
    platform::SetWaitCursorHandler(kept);
    EXPECT_GE(waits, 1) << "the crop shows the wait cursor";
    EXPECT_EQ(tool->state, kToolInactive);
    EXPECT_EQ(linesShowing(), 0);

    EXPECT_EQ(doc.canvasWidth, 25);
    EXPECT_EQ(doc.canvasHeight, 20);
    ASSERT_EQ(doc.layers.layers.size(), 2u);
    // Only the pointer is compared here. The undo below brings back the same object.
    EXPECT_FALSE(doc.layers.Contains(outside));
    COLORREF c = 0;
    background->GetImage()->GetPixel(0, 0, &c);
    EXPECT_EQ(c, platform::RGB(5, 5, 7));
    EXPECT_EQ(background->GetImage()->width, 25);
    // The partly covered layer keeps its kept part where it was on the image.
    EXPECT_EQ(partly->GetPosition().x, 20);
    EXPECT_EQ(partly->GetPosition().y, 15);
    EXPECT_EQ(partly->GetImage()->width, 5);
    EXPECT_EQ(partly->GetImage()->height, 5);
    partly->GetImage()->GetPixel(4, 4, &c);
    EXPECT_EQ(c, platform::RGB(4, 4, 7));
    // The marked square (6,6)-(8,8) moves by the crop's origin to (1,1)-(3,3), so (3,3) is the
    // first pixel past it. The selection's 8 x 8 square likewise shrinks to 3 x 3.
    EXPECT_EQ(saved->Value(1, 1), 255);
    EXPECT_EQ(saved->Value(3, 3), 0);
    EXPECT_EQ(doc.selection->Value(2, 2), 255);
    EXPECT_EQ(doc.selection->Value(3, 3), 0);
    std::vector<std::pair<int, int>> guides;
    for (const CImageDoc::Guide* g : doc.guides)
        guides.emplace_back(g->orientation, g->position);
    // Orientation 0 is horizontal and 1 vertical. Guides at 25 and 10 move to 20 and 5, the first
    // exactly on the new bottom edge. Those at 28 and 2 fall outside and get position -1 instead
    // of being removed.
    EXPECT_EQ(guides, (std::vector<std::pair<int, int>> { { 0, -1 }, { 0, 20 }, { 1, -1 }, { 1, 5 } }));
    EXPECT_EQ(doc.GetUndoText(), "Crop");

    // Undoing a layer's deletion makes it the active layer again; everything else is as it was.
    doc.UndoSteps(true, true, nullptr);
    EXPECT_EQ(doc.activeLayer, outside);
    // Partly was active when the snapshot was taken, so it is made active again before comparing.
    doc.SetActiveLayer(partly);
    EXPECT_TRUE(layertest::Snapshot(doc) == before);
}

TEST_F(CropToolTest, LayerOnlyCutsTheActiveLayerInPlace)
{
    enginetest::UseUnlimitedUndo(); // the test looks at or takes back its undo steps
    CSprite* small = addLayer("Small", 3, 2, 30, 26);
    doc.ClearHistory();
    const std::string before = layertest::Snapshot(doc);
    platform::WriteProfileInt("crop", "layer only", 1);
    drag(5, 4, 31, 27);
    send(tool->buttonPress, 18, 16);
    send(tool->buttonRelease, 18, 16);
    EXPECT_EQ(doc.canvasWidth, 40);
    EXPECT_EQ(small->GetPosition().x, 5);
    EXPECT_EQ(small->GetPosition().y, 4);
    EXPECT_EQ(small->GetImage()->width, 26);
    EXPECT_EQ(small->GetImage()->height, 23);
    COLORREF c = 0;
    small->GetImage()->GetPixel(0, 0, &c);
    // The layer started at (3,2), so the crop's corner (5,4) is its own pixel (2,2).
    EXPECT_EQ(c, platform::RGB(2, 2, 7));
    EXPECT_EQ(background->GetImage()->width, 40);
    doc.UndoSteps(true, true, nullptr);
    EXPECT_TRUE(layertest::Snapshot(doc) == before);
}

// The crop panel of the tool-options bar, recording what the tool tells it.
struct RecordingPanel : CropPanel {
    void SetCropRect(int x, int y, int width, int height) override { shown = { x, y, width, height }; }
    void SetFromImage(CImageDoc* document) override { filledFrom = document, ++fills; }
    void SetTool(ToolRecord* bound) override { tool = bound; }
    std::vector<int> shown;
    CImageDoc* filledFrom = nullptr;
    int fills = 0;
    ToolRecord* tool = nullptr;
};
// The panel source below captures nothing and reaches the test's local panel through this pointer.
RecordingPanel* g_recordingPanel = nullptr;

TEST_F(CropToolTest, ThePanelFollowsTheRectangleAndItsValuesMoveIt)
{
    RecordingPanel panel;
    g_recordingPanel = &panel;
    SetCropPanelSource([]() -> CropPanel* { return g_recordingPanel; });
    drag(5, 5, 30, 25);
    EXPECT_EQ(panel.tool, tool);
    EXPECT_EQ(panel.filledFrom, &doc);
    EXPECT_EQ(panel.shown, (std::vector<int> { 5, 5, 25, 20 }));

    CropToolSetOrigin(10, 8);
    // A new origin keeps the 25 x 20 size, and a new size keeps the origin: 10 + 12 gives the
    // right edge 22.
    EXPECT_EQ(rect(), (RECT { 10, 8, 35, 28 }));
    CropToolSetSize(12, 6);
    EXPECT_EQ(rect(), (RECT { 10, 8, 22, 14 }));
    EXPECT_EQ(panel.shown, (std::vector<int> { 10, 8, 12, 6 }));
    EXPECT_GT(linesShowing(), 0);

    // Halting gives the panel back to the image and takes the rectangle off.
    ActiveToolControl(kToolHalt, nullptr);
    EXPECT_EQ(panel.tool, nullptr);
    EXPECT_EQ(panel.fills, 2);
    EXPECT_EQ(linesShowing(), 0);
    // The source is removed before the local panel goes out of scope, so that the tool's later
    // teardown cannot reach it.
    SetCropPanelSource(nullptr);
    g_recordingPanel = nullptr;
}

TEST_F(CropToolTest, AnEmptyRectangleCropsNothing)
{
    doc.AddVerticalGuide()->position = 10;
    doc.ClearHistory();
    const std::string before = layertest::Snapshot(doc);
    // Zero width, zero height, then swapped left and right, and swapped top and bottom. Unlike a
    // drag, CropImage does not put swapped edges in order but treats them as empty.
    const RECT empty[] = { { 5, 5, 5, 20 }, { 5, 5, 20, 5 }, { 20, 5, 5, 20 }, { 5, 20, 20, 5 } };
    for (const RECT& r : empty) {
        CropImage(&doc, r.left, r.top, r.right, r.bottom, false, true);
        CropImage(&doc, r.left, r.top, r.right, r.bottom, true, true);
        EXPECT_TRUE(layertest::Snapshot(doc) == before) << r;
        // An undo record left behind would be a step that changes nothing.
        EXPECT_TRUE(doc.undoRecords().empty()) << r;
    }
}

} // namespace
} // namespace engine

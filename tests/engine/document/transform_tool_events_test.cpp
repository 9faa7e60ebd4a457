// The rotate, scale and skew tools driven by press, motion and release events on a view that
// shows the canvas at twice its size.
#include "engine/document/CImageDoc.h"
#include "engine/document/Sprite.h"
#include "engine/document/TransformTools.h"
#include "engine/pixel/paint_core.h"
#include "engine/pixel/scale.h"
#include "engine/res/resource.h"
#include "platform/profile.h"
#include "platform/waitcursor.h"
#include "tests/engine/document/canvas_fixture.h"
#include "tests/engine/document/layer_test_util.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>

namespace engine {
namespace {

// A view at zoom 2 whose active image is the document's.
struct ZoomedView : PaintCoreServices {
    explicit ZoomedView(CImageDoc* d)
        : doc(d)
        , before(&GetPaintCoreServices())
    {
        SetPaintCoreServices(this);
    }
    ~ZoomedView() override { SetPaintCoreServices(before); }
    CDibImage* ActiveImage(CImageObjectView*) override { return doc->GetActiveImage(); }
    void ClientToCanvas(CImageObjectView*, int x, int y, double* cx, double* cy) override
    {
        *cx = x / 2.0, *cy = y / 2.0;
    }
    void CanvasToClient(CImageObjectView*, double x, double y, int* cx, int* cy) override
    {
        *cx = int(std::lround(x * 2)), *cy = int(std::lround(y * 2));
    }
    void SetCursor(CImageObjectView*, int c) override { cursor = c; }
    CImageDoc* doc;
    PaintCoreServices* before;
    int cursor = -1;
};

class TransformToolEventsTest : public layertest::CanvasFixture {
protected:
    void SetUp() override
    {
        CanvasFixture::SetUp();
        CSprite* layer = newCanvas(40, 30, platform::RGB(255, 255, 255));
        layer->SetImage(layertest::Patterned(40, 30, true, true));
        doc.activeLayer = layer;
        GetEngineSettings().backgroundColor = platform::RGB(10, 20, 30);
        ScaleInterpolation = kInterpolationLinear;
    }
    void TearDown() override
    {
        if (tool) {
            TransformToolDestroy(tool);
            delete tool;
        }
        CanvasFixture::TearDown();
    }
    void makeTool(int kind)
    {
        platform::WriteProfileInt("Default", "transform", kind);
        tool = TransformToolCreate();
        core = GetTransformCore(tool);
    }
    void press(int cx, int cy, std::uint32_t flags = 0)
    {
        ToolEvent e;
        e.x = cx, e.y = cy, e.state = flags;
        tool->buttonPress(tool, &e, view);
    }
    void move(int cx, int cy, std::uint32_t flags = 0)
    {
        ToolEvent e;
        e.x = cx, e.y = cy, e.state = flags;
        tool->motion(tool, &e, view);
    }
    void release(int cx, int cy, std::uint32_t flags = 0)
    {
        ToolEvent e;
        e.x = cx, e.y = cy, e.state = flags;
        tool->buttonRelease(tool, &e, view);
    }
    // Events in canvas coordinates, sent at the view's zoom.
    void drag(int x1, int y1, int x2, int y2, std::uint32_t releaseFlags)
    {
        press(x1 * 2, y1 * 2);
        move((x1 + x2), (y1 + y2));
        move(x2 * 2, y2 * 2);
        release(x2 * 2, y2 * 2, releaseFlags);
    }

    ZoomedView services { &doc };
    CImageObjectView* view = reinterpret_cast<CImageObjectView*>(&services);
    ToolRecord* tool = nullptr;
    TransformCore* core = nullptr;
};

// A press inside the selection shows the frame and grabs a corner; a release without Shift keeps
// the document as it was and only reshapes the frame; Shift on the release applies it: one group
// "Transform" leaves a "Floating Layer", the frame comes back around it, and one undo restores
// every byte.
TEST_F(TransformToolEventsTest, ShiftReleaseMakesAFloatingLayerInOneUndoGroup)
{
    enginetest::UseUnlimitedUndo(); // the test looks at or takes back its undo steps
    doc.selection->CombineRect(kChannelAdd, 5, 4, 20, 12);
    doc.ClearHistory();
    const std::string before = layertest::Snapshot(doc);
    makeTool(0);
    ASSERT_EQ(tool->type, kToolRotate);

    drag(6, 5, 4, 12, 0);
    EXPECT_EQ(tool->state, kToolActive);
    EXPECT_EQ(core->handle, 1);
    EXPECT_NE(core->values[0], 0);
    EXPECT_NE(core->corners[0][0], 5);
    EXPECT_EQ(layertest::Snapshot(doc), before);
    EXPECT_TRUE(doc.undoRecords().empty());

    const double angle = core->values[0];
    int waits = 0;
    const platform::WaitCursorHandler kept = platform::SetWaitCursorHandler([&waits](bool on) { waits += on; });
    press(12, 10);
    release(12, 10, kToolEventShift);
    platform::SetWaitCursorHandler(kept);
    EXPECT_GE(waits, 1) << "the transform shows the wait cursor";
    ASSERT_TRUE(doc.floatingLayer);
    EXPECT_EQ(doc.floatingLayer->name, "Floating Layer");
    EXPECT_NE(angle, 0);
    const auto& records = doc.undoRecords();
    ASSERT_GE(records.size(), 2u);
    EXPECT_EQ(records.front()->kind, kUndoGroupOpen);
    EXPECT_EQ(records.front()->GetDescription(), "Transform");
    EXPECT_EQ(records.back()->kind, kUndoGroupClose);
    EXPECT_EQ(layertest::OpenUndoGroups(doc), 0);
    // The new frame surrounds the floating layer and starts unturned.
    EXPECT_EQ(tool->state, kToolActive);
    EXPECT_EQ(core->values[0], 0);
    EXPECT_EQ(core->x1, doc.floatingLayer->GetPosition().x);

    doc.UndoSteps(true, true, nullptr);
    EXPECT_TRUE(doc.undoRecords().empty());
    EXPECT_EQ(layertest::Snapshot(doc), before);
}

// Within 10 client pixels the rotation centre is taken although a corner is nearer; a drag then
// moves the centre.
TEST_F(TransformToolEventsTest, ClickNearTheRotationCentreTakesIt)
{
    doc.selection->CombineRect(kChannelAdd, 0, 0, 8, 6);
    makeTool(0);
    // Client corners (0, 0), (16, 0), (0, 12), (16, 12); centre (8, 6). (3, 2) is 13 squared
    // pixels from the first corner and 41 from the centre.
    press(3, 2);
    EXPECT_EQ(core->handle, kTransformHandleCentre);
    release(3, 2);
    // 11 client pixels from the centre the corner wins.
    press(-3, 6);
    EXPECT_EQ(core->handle, 1);
    release(-3, 6);
    press(3, 2);
    move(20, 14);
    EXPECT_EQ(core->values[2], 10);
    EXPECT_EQ(core->values[3], 7);
}

// [Default] "transform" picks the kind whichever of the three rows is asked for.
TEST_F(TransformToolEventsTest, TheTransformSettingPicksTheKind)
{
    RegisterTransformTools();
    const struct {
        int setting, kind;
    } cases[] = { { 0, kToolRotate }, { 1, kToolScale }, { 2, kToolSkew }, { 7, kToolSkew } };
    for (const auto& c : cases) {
        platform::WriteProfileInt("Default", "transform", c.setting);
        EXPECT_EQ(ActiveToolNew(kToolRotate)->type, c.kind) << c.setting;
        ActiveToolFree();
    }
}

// A layer with a layer mask is not transformed: the press leaves the tool inactive and so does
// an activation from the view.
TEST_F(TransformToolEventsTest, ALayerWithALayerMaskLeavesTheToolInactive)
{
    CSprite* layer = doc.layers.layers.front();
    layer->AttachMask(layer->NewMask(0));
    layer->maskEditing = 0;
    ASSERT_EQ(doc.GetActiveImage(), layer->GetImage());
    makeTool(1);
    press(20, 20);
    EXPECT_EQ(tool->state, kToolInactive);
    TransformToolActivate(tool, view);
    EXPECT_EQ(tool->state, kToolInactive);
    ToolEvent e;
    e.x = 20, e.y = 20;
    tool->cursorUpdate(tool, &e, view);
    EXPECT_EQ(services.cursor, kPaintCursorStandard);
}

// Matrices that have no sound result (a skew folded flat, a corner sent behind the viewer, a
// scale far beyond any picture) are refused at the commit: the cut is undone at once and the
// document is as it was, with no step left behind.
TEST_F(TransformToolEventsTest, RefusedTransformsLeaveTheDocumentAsItWas)
{
    doc.selection->CombineRect(kChannelAdd, 5, 4, 20, 12);
    doc.ClearHistory();
    const std::string before = layertest::Snapshot(doc);
    const struct {
        const char* name;
        Matrix3 m;
    } cases[] = {
        { "three corners on a line", Matrix3 { { { 1, 2, 0 }, { 2, 4, 0 }, { 0, 0, 1 } } } },
        { "corner behind", Matrix3 { { { 1, 0, 0 }, { 0, 1, 0 }, { -0.05, 0, 1 } } } },
        { "100000 x 100000", Matrix3 { { { 5000, 0, 0 }, { 0, 8333, 0 }, { 0, 0, 1 } } } },
    };
    makeTool(2);
    // Also with no undo steps kept, when nothing could bring cut pixels back.
    for (const auto& [mode, levels] : { std::pair { 0, 0 }, std::pair { 1, 0 } })
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        SCOPED_TRACE(mode);
        GetEngineSettings().undoMode = mode;
        GetEngineSettings().undoLevels = levels;
        press(12, 10);
        core->matrix = c.m;
        core->step = [](ToolRecord* t, CImageObjectView* v, int step) {
            // The finish resamples through the matrix set above; the other steps would rebuild it.
            return step == kTransformStepFinish ? SkewToolStep(t, v, step) : nullptr;
        };
        release(12, 10, kToolEventShift);
        core->step = SkewToolStep;
        EXPECT_EQ(layertest::Snapshot(doc), before);
        EXPECT_TRUE(doc.undoRecords().empty());
        EXPECT_FALSE(doc.floatingLayer);
    }
    GetEngineSettings().undoMode = 0;
}

} // namespace
} // namespace engine

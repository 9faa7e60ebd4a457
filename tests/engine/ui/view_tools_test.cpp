// The editing view's tools: choosing a tool by command (the tool id, the engine's tool, the kept
// variants), the check marks and enabling of the commands, a cursor per role, and a paintbrush
// drag with the mouse landing where the view's conversions say, undone in one step.
#include "engine/core/DibImage.h"
#include "engine/document/BucketTool.h"
#include "engine/document/BuiltInBrushes.h"
#include "engine/document/CImageDoc.h"
#include "engine/document/CloneSmudgeTools.h"
#include "engine/document/CropTool.h"
#include "engine/document/MoveTool.h"
#include "engine/document/PaintTools.h"
#include "engine/pixel/measure_tool.h"
#include "engine/pixel/paint_core.h"
#include "engine/pixel/tools.h"
#include "engine/ui/CImageObjectView.h"
#include "platform/keystate.h"
#include "platform/profile.h"
#include "tests/engine/engine_fixture.h"
#include "tests/engine/ui/view_fixture.h"

#include "tests/support/keyboard.h"

#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QDir>
#include <QMouseEvent>
#include <QTest>

#include <algorithm>
#include <cmath>
#include <memory>
#include <set>
#include <vector>

namespace engine {
namespace {

int g_argc = 1;
char g_name[] = "test";
char* g_argv[] = { g_name, nullptr };

constexpr platform::COLORREF kWhite = 0xFFFFFF;

class ViewToolsTest : public enginetest::EngineFixture {
public:
    void SetUp() override
    {
        EngineFixture::SetUp();
        saved_ = GetEngineSettings();
        app_ = std::make_unique<QApplication>(g_argc, g_argv);
        RegisterBucketTool();
        RegisterPaintTools();
        RegisterCloneSmudgeTools();
        RegisterMoveTool();
        RegisterCropTool();
        RegisterMeasureTool();
        InstallDocumentServices();
        previousKeys_ = platform::SetKeyStateSource([](int) { return false; });
    }
    void TearDown() override
    {
        ActiveToolFree();
        QuickPaintOn = 0;
        platform::SetKeyStateSource(previousKeys_);
        for (auto& each : docs_)
            each->DeleteContents();
        docs_.clear();
        app_.reset();
        GetEngineSettings() = saved_;
        EngineFixture::TearDown();
    }
    CImageDoc& document(int w, int h)
    {
        docs_.push_back(enginetest::NewWhiteDocument(w, h));
        return *docs_.back();
    }
    EngineSettings saved_;
    std::unique_ptr<QApplication> app_;
    std::vector<std::unique_ptr<CImageDoc>> docs_;
    platform::KeyStateSource previousKeys_;
};

TEST_F(ViewToolsTest, ToolCommandsChooseToolsEngineTypesAndVariants)
{
    CImageDoc& doc = document(40, 30);
    CImageObjectView view(doc);
    view.resize(200, 200);
    view.OnInitialUpdate();
    struct Row {
        unsigned command;
        int tool;
        int engineType; // -1: the engine's tool is left as it was
        const char* key; // a "Default" key the command writes, or null
        int value;
    };
    const Row rows[] = {
        { 10870, 2, -2, "round rect", 1 },
        { 43646, 1, -2, "round rect", 0 },
        { 43644, 23, kToolBucketFill, nullptr, 0 },
        { 43642, 3, kToolBucketFill, nullptr, 0 }, // the picker keeps the engine's tool
        { 43643, 4, kToolBucketFill, nullptr, 0 },
        { 43638, 8, kToolPencil, nullptr, 0 },
        { 10806, 30, kToolBlend, nullptr, 0 },
        { 10872, 44, kToolMeasure, nullptr, 0 },
        { 10879, 38, kToolCrop, nullptr, 0 },
        { 43798, 10, kToolMove, nullptr, 0 },
        { 43649, 39, kToolRotate, "transform", 0 },
        { 8661, 40, kToolScale, "transform", 1 },
        { 10869, 41, kToolSkew, "rotate", 2 },
        { 43645, 6, -2, "draw tool", 0 },
        { 8787, 46, -2, "draw tool", 4 },
        { 43640, 9, kToolPaintbrush, nullptr, 0 },
        { 8667, 22, kToolClone, nullptr, 0 },
        { 30245, 15, kToolClone, nullptr, 0 }, // only the id changes
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.command);
        ASSERT_TRUE(view.OnToolCommand(row.command));
        EXPECT_EQ(view.m_nTool, row.tool);
        EXPECT_EQ(doc.toolId, row.tool);
        if (row.engineType == -2)
            EXPECT_EQ(ActiveTool(), nullptr);
        else
            ASSERT_TRUE(ActiveTool() && ActiveTool()->type == row.engineType);
        if (row.key)
            EXPECT_EQ(platform::GetProfileInt("Default", row.key, -1), row.value);
        QAction* action = view.ToolAction(row.command);
        ASSERT_NE(action, nullptr);
        EXPECT_TRUE(action->isCheckable());
        EXPECT_TRUE(action->isChecked());
    }
    EXPECT_EQ(platform::GetProfileInt("Default", "rotate", -1), 2);
    EXPECT_FALSE(view.OnToolCommand(12345));
    EXPECT_EQ(view.ToolAction(12345), nullptr);

    // The transform and draw commands follow their kept kind.
    ASSERT_TRUE(view.OnToolCommand(10885));
    EXPECT_EQ(view.m_nTool, 41) << "kind 2 is already current";
    platform::WriteProfileInt("Default", "rotate", 0);
    view.OnToolCommand(10885);
    EXPECT_EQ(view.m_nTool, 40);
    platform::WriteProfileInt("Default", "draw tool", 3);
    view.OnToolCommand(43648);
    EXPECT_EQ(view.m_nTool, 29);

    // Choosing the current tool again keeps the engine's tool record itself.
    view.OnToolCommand(43644);
    ToolRecord* fill = ActiveTool();
    view.OnToolCommand(43644);
    EXPECT_EQ(ActiveTool(), fill);

    // Lasso kinds: polygon, freehand, intelligent.
    const int lassoTools[] = { 14, 12, 45 };
    for (int kind = 0; kind < 3; ++kind) {
        platform::WriteProfileInt("Default", "freehand", kind);
        view.OnToolCommand(43647);
        EXPECT_EQ(view.m_nTool, lassoTools[kind]) << kind;
        bool checked = false, enabled = false;
        ASSERT_TRUE(view.OnUpdateToolCommand(43647, &checked, &enabled));
        EXPECT_TRUE(checked);
    }
    ASSERT_TRUE(ActiveTool());
    EXPECT_EQ(ActiveTool()->type, kToolIntelligentScissors);

    // Blur, sharpen and smudge by the kept kind: smudge is its own engine tool.
    const int bssTypes[] = { kToolConvolve, kToolConvolve, kToolSmudge };
    for (int kind = 0; kind < 3; ++kind) {
        view.OnToolCommand(43644);
        platform::WriteProfileInt("bss", "type", kind);
        view.OnToolCommand(11002);
        ASSERT_TRUE(ActiveTool());
        EXPECT_EQ(ActiveTool()->type, bssTypes[kind]) << kind;
    }

    // With quick paint drawing lines, Pixel leaves the engine without a pencil.
    view.OnToolCommand(43644);
    QuickPaintOn = 1;
    platform::WriteProfileInt("brushmask", "brush type", 2);
    view.OnToolCommand(43638);
    EXPECT_EQ(view.m_nTool, 8);
    EXPECT_TRUE(view.IsQuickLine());
    EXPECT_FALSE(view.IsQuickRect());
    EXPECT_TRUE(ActiveTool() == nullptr || ActiveTool()->type != kToolPencil);
    QuickPaintOn = 0;
    EXPECT_FALSE(view.IsQuickLine());
}

TEST_F(ViewToolsTest, HandNeedsScrollBarsAndEveryRoleHasItsOwnCursor)
{
    CImageDoc& doc = document(100, 80);
    CImageObjectView view(doc);
    view.resize(300, 300);
    view.OnInitialUpdate();
    bool checked = true, enabled = true;
    ASSERT_TRUE(view.OnUpdateToolCommand(8734, &checked, &enabled));
    EXPECT_FALSE(checked);
    EXPECT_FALSE(enabled) << "the whole canvas is in view";
    QAction* hand = view.ToolAction(8734);
    EXPECT_FALSE(hand->isEnabled());
    view.resize(60, 50);
    view.OnUpdateToolCommand(8734, &checked, &enabled);
    EXPECT_TRUE(enabled);

    // Every role shows a cursor of its own.
    std::set<int> shapes;
    for (int role = 0; role < kCursorRoleCount; ++role) {
        const QCursor& cursor = view.cursorFor(static_cast<CursorRole>(role));
        if (cursor.shape() != Qt::BitmapCursor)
            EXPECT_TRUE(shapes.insert(cursor.shape()).second) << role;
    }
    std::vector<QImage> images;
    for (int role = 0; role < kCursorRoleCount; ++role) {
        const QCursor& cursor = view.cursorFor(static_cast<CursorRole>(role));
        if (cursor.shape() != Qt::BitmapCursor)
            continue;
        const QImage image = cursor.pixmap().toImage();
        ASSERT_FALSE(image.isNull()) << role;
        for (const QImage& other : images)
            EXPECT_NE(image, other) << role;
        images.push_back(image);
    }
    EXPECT_EQ(images.size() + shapes.size(), static_cast<std::size_t>(kCursorRoleCount));

    // The tool's cursor, and the zoom-in cursor while Ctrl and Space are held whatever the tool.
    view.OnToolCommand(43644);
    ASSERT_TRUE(view.SetToolCursor());
    EXPECT_EQ(view.cursor().pixmap().toImage(), view.cursorFor(kCursorFill).pixmap().toImage());
    platform::SetKeyStateSource([](int key) { return key == 0x20 || key == platform::kVkControl; });
    ASSERT_TRUE(view.SetToolCursor());
    EXPECT_EQ(view.cursor().pixmap().toImage(), view.cursorFor(kCursorZoomIn).pixmap().toImage());
    platform::SetKeyStateSource([](int) { return false; });
    // Dodge/burn kinds above 1 have no cursor.
    view.OnToolCommand(11003);
    platform::WriteProfileInt("db", "type", 2);
    EXPECT_FALSE(view.SetToolCursor());
}

// Every pixel of the image, for comparing whole pictures.
std::vector<platform::COLORREF> Pixels(const CDibImage& image)
{
    std::vector<platform::COLORREF> out;
    for (int y = 0; y < image.height; ++y)
        for (int x = 0; x < image.width; ++x) {
            platform::COLORREF c = 0;
            image.GetPixelRGB(x, y, &c);
            out.push_back(c);
        }
    return out;
}

double DistanceToSegment(double px, double py, double ax, double ay, double bx, double by)
{
    const double dx = bx - ax, dy = by - ay;
    double t = ((px - ax) * dx + (py - ay) * dy) / (dx * dx + dy * dy);
    t = std::clamp(t, 0.0, 1.0);
    return std::hypot(px - (ax + t * dx), py - (ay + t * dy));
}

class PaintbrushDrag : public ViewToolsTest {
public:
    void SetUp() override
    {
        ViewToolsTest::SetUp();
        LoadBuiltInBrushes();
        brush_.reset(CGBrushGenerated::New(radius_, 1.0f, 0.0f, 1.0f));
        CustomBrush = brush_.get();
        CustomBrushOn = 1;
        GetEngineSettings().foregroundColor = platform::RGB(200, 20, 40);
        GetEngineSettings().undoMode = 0; // unlimited steps
    }
    void TearDown() override
    {
        CustomBrushOn = 0;
        CustomBrush = nullptr;
        brush_.reset();
        FreeBuiltInBrushes();
        ViewToolsTest::TearDown();
    }
    // The same stroke laid by the paint core on a fresh document, along layer points.
    std::vector<platform::COLORREF> Expected(double x1, double y1, double x2, double y2)
    {
        CImageDoc& copy = document(200, 150);
        const StrokePoint points[] = { { x1, y1 }, { x2, y2 } };
        EXPECT_TRUE(PaintbrushStroke(nullptr, copy.GetActiveImage(), 2, points));
        return Pixels(*copy.GetActiveImage());
    }
    std::unique_ptr<CImageObjectView> View(CImageDoc& doc)
    {
        auto view = std::make_unique<CImageObjectView>(doc);
        view->resize(300, 200);
        view->OnInitialUpdate();
        return view;
    }
    void Drag(CImageObjectView& view, QPoint from, QPoint to)
    {
        QTest::mousePress(&view, Qt::LeftButton, {}, from);
        QTest::mouseMove(&view, to);
        QTest::mouseRelease(&view, Qt::LeftButton, {}, to);
    }
    const float radius_ = 5.0f;
    std::unique_ptr<CGBrushGenerated> brush_;
};

TEST_F(PaintbrushDrag, PaintsTheBrushRadiusAlongTheDragAndUndoesInOneStep)
{
    CImageDoc& doc = document(200, 150);
    std::unique_ptr<CImageObjectView> shown = View(doc);
    CImageObjectView& view = *shown;
    view.OnToolCommand(43640);
    CDibImage* image = doc.GetActiveImage();
    ASSERT_NE(image, nullptr);
    const std::vector<platform::COLORREF> before = Pixels(*image);

    // Before the first full update there is no picture to paint on: the press is ignored.
    ASSERT_EQ(view.offScreen(), nullptr);
    Drag(view, QPoint(20, 20), QPoint(120, 20));
    EXPECT_EQ(Pixels(*image), before);
    EXPECT_FALSE(doc.CanUndo());

    (void)view.grab();
    ASSERT_NE(view.offScreen(), nullptr);
    Drag(view, QPoint(20, 20), QPoint(120, 20));
    const std::vector<platform::COLORREF> after = Pixels(*image);
    const platform::COLORREF fg = GetEngineSettings().foregroundColor;
    int painted = 0;
    for (int y = 0; y < 150; ++y)
        for (int x = 0; x < 200; ++x) {
            const double d = DistanceToSegment(x + 0.5, y + 0.5, 20, 20, 120, 20);
            const platform::COLORREF c = after[static_cast<std::size_t>(y * 200 + x)];
            if (d <= radius_ - 1)
                EXPECT_EQ(c, fg) << x << "," << y;
            else if (d > radius_ + 1)
                EXPECT_EQ(c, kWhite) << x << "," << y;
            painted += c != kWhite;
        }
    EXPECT_GT(painted, 100 * 8);
    EXPECT_EQ(after, Expected(20, 20, 120, 20));

    // One undo step gives the picture back.
    ASSERT_TRUE(doc.CanUndo());
    doc.UndoSteps(true, true, nullptr);
    EXPECT_EQ(Pixels(*doc.GetActiveImage()), before);
}

TEST_F(PaintbrushDrag, EachPaintToolNamesItsUndoStep)
{
    CImageDoc& doc = document(200, 150);
    std::unique_ptr<CImageObjectView> shown = View(doc);
    CImageObjectView& view = *shown;
    (void)view.grab();
    struct Case {
        unsigned command;
        const char* caption;
    };
    for (const Case& c : { Case { 43638, "Pencil" }, Case { 43640, "Paint Brush" }, Case { 43637, "Eraser" },
             Case { 8769, "Air Brush" }, Case { 11002, "Blur" }, Case { 11003, "Dodge" }, Case { 8667, "Clone" } }) {
        view.OnToolCommand(c.command);
        Drag(view, QPoint(20, 20), QPoint(60, 30));
        EXPECT_EQ(doc.GetUndoText(), c.caption) << c.command;
    }
}

TEST_F(PaintbrushDrag, AtZoomTwoWithAScrollTheDragLandsWhereClientToLayerSays)
{
    CImageDoc& doc = document(200, 150);
    std::unique_ptr<CImageObjectView> shown = View(doc);
    CImageObjectView& view = *shown;
    view.SetZoom(2.0f);
    view.m_ptScroll = { 30, 10 };
    (void)view.grab();
    view.OnToolCommand(43640);
    CDibImage* image = doc.GetActiveImage();
    double x1 = 0, y1 = 0, x2 = 0, y2 = 0;
    view.ClientToLayerF(20, 20, image, &x1, &y1);
    view.ClientToLayerF(120, 20, image, &x2, &y2);
    EXPECT_DOUBLE_EQ(x1, 25.0);
    EXPECT_DOUBLE_EQ(y1, 15.0);
    Drag(view, QPoint(20, 20), QPoint(120, 20));
    EXPECT_EQ(Pixels(*image), Expected(x1, y1, x2, y2));
    platform::COLORREF c = 0;
    image->GetPixelRGB(50, 15, &c);
    EXPECT_EQ(c, GetEngineSettings().foregroundColor);
}

TEST_F(PaintbrushDrag, MarqueeSelectsTheDraggedRectangleAndAClickDeselects)
{
    CImageDoc& doc = document(200, 150);
    auto shown = std::make_unique<CImageObjectView>(doc);
    CImageObjectView& view = *shown;
    view.resize(120, 90);
    view.OnInitialUpdate();
    (void)view.grab();
    ASSERT_EQ(view.m_ptOrigin.x, 0);
    ASSERT_EQ(view.m_ptOrigin.y, 0);
    ASSERT_EQ(view.m_nTool, 1);
    auto selectedBox = [&doc](int* count) {
        RECT box { 1000, 1000, -1, -1 };
        *count = 0;
        for (int y = 0; y < 150; ++y)
            for (int x = 0; x < 200; ++x) {
                const int v = doc.selection->Value(x, y);
                if (v == 0)
                    continue;
                EXPECT_EQ(v, 255) << x << "," << y;
                ++*count;
                box = RECT { std::min<int>(box.left, x), std::min<int>(box.top, y), std::max<int>(box.right, x + 1),
                    std::max<int>(box.bottom, y + 1) };
            }
        return box;
    };
    struct Case {
        bool shift;
        int equal;
        int right; // exclusive
    };
    // Shift alone does not square the marquee; its "equal" option does, to the shorter side.
    for (const Case& c : { Case { false, 0, 60 }, Case { true, 0, 60 }, Case { false, 1, 40 } }) {
        platform::WriteProfileInt("rect", "equal", c.equal);
        const Qt::KeyboardModifiers keys = c.shift ? Qt::ShiftModifier : Qt::NoModifier;
        QTest::mousePress(&view, Qt::LeftButton, keys, QPoint(10, 10));
        QTest::mouseMove(&view, QPoint(40, 30));
        if (c.shift && !c.equal)
            view.grab().save(QDir::temp().filePath("tess_view_marquee_band.png"));
        QTest::mouseMove(&view, QPoint(60, 40));
        EXPECT_TRUE(view.tracking());
        QTest::mouseRelease(&view, Qt::LeftButton, keys, QPoint(60, 40));
        EXPECT_FALSE(view.tracking());
        int count = 0;
        const RECT box = selectedBox(&count);
        EXPECT_EQ(box.left, 10);
        EXPECT_EQ(box.top, 10);
        EXPECT_EQ(box.right, c.right);
        EXPECT_EQ(box.bottom, 40);
        EXPECT_EQ(count, (c.right - 10) * 30) << "replaced, not added";
    }
    platform::WriteProfileInt("rect", "equal", 0);

    // Esc cancels a band: the selection stays as it was.
    QTest::mousePress(&view, Qt::LeftButton, {}, QPoint(70, 5));
    QTest::mouseMove(&view, QPoint(90, 30));
    testkeys::BringForward(&view); // the view takes the keyboard as its window comes forward
    testkeys::Click(Qt::Key_Escape);
    EXPECT_FALSE(view.tracking());
    QTest::mouseRelease(&view, Qt::LeftButton, {}, QPoint(90, 30));
    int count = 0;
    EXPECT_EQ(selectedBox(&count).right, 40);

    // A click without a drag deselects, and glues a floating layer.
    QTest::mouseClick(&view, Qt::LeftButton, {}, QPoint(30, 30));
    EXPECT_TRUE(doc.selection->IsEmpty());
    QTest::mousePress(&view, Qt::LeftButton, {}, QPoint(10, 10));
    QTest::mouseRelease(&view, Qt::LeftButton, {}, QPoint(60, 40));
    ASSERT_FALSE(doc.selection->IsEmpty());
    ASSERT_NE(doc.FloatSelection(doc.GetActiveImage(), 0, 0), nullptr);
    ASSERT_NE(doc.floatingLayer, nullptr);
    QTest::mouseClick(&view, Qt::LeftButton, {}, QPoint(30, 30));
    EXPECT_EQ(doc.floatingLayer, nullptr);
    EXPECT_TRUE(doc.selection->IsEmpty());
}

// A recording stand-in for the engine's tool: what each callback was handed.
struct Recorded {
    int slot;
    ToolEvent event;
};
std::vector<Recorded> g_recorded;
// Like a real tool, the press makes the tool active: moves and the release reach only an active tool.
void RecordPress(ToolRecord* tool, ToolEvent* e, CImageObjectView*)
{
    tool->state = kToolActive;
    g_recorded.push_back({ 0, *e });
}
void RecordMotion(ToolRecord*, ToolEvent* e, CImageObjectView*) { g_recorded.push_back({ 1, *e }); }
void RecordRelease(ToolRecord*, ToolEvent* e, CImageObjectView*) { g_recorded.push_back({ 2, *e }); }
void RecordCursor(ToolRecord*, ToolEvent* e, CImageObjectView*) { g_recorded.push_back({ 3, *e }); }

TEST_F(ViewToolsTest, EngineToolEventsAndClickZoom)
{
    CImageDoc& doc = document(400, 300);
    CImageObjectView view(doc);
    view.resize(200, 100);
    view.OnInitialUpdate();
    (void)view.grab();
    view.OnToolCommand(43644);
    ToolRecord* tool = ActiveTool();
    ASSERT_TRUE(tool && tool->type == kToolBucketFill);
    tool->buttonPress = RecordPress, tool->motion = RecordMotion, tool->buttonRelease = RecordRelease;
    tool->cursorUpdate = RecordCursor;
    g_recorded.clear();
    platform::SetKeyStateSource([](int key) { return key == platform::kVkShift || key == platform::kVkMenu; });
    QTest::mousePress(&view, Qt::LeftButton, Qt::ShiftModifier, QPoint(30, 40));
    QTest::mouseMove(&view, QPoint(35, 41));
    QTest::mouseRelease(&view, Qt::LeftButton, Qt::ShiftModifier, QPoint(35, 41));
    platform::SetKeyStateSource([](int) { return false; });
    const int order[] = { 0, 3, 1, 2 };
    ASSERT_EQ(g_recorded.size(), std::size(order));
    for (std::size_t i = 0; i < g_recorded.size(); ++i) {
        const Recorded& r = g_recorded[i];
        EXPECT_EQ(r.slot, order[i]) << i;
        EXPECT_EQ(r.event.pressure, 0.5);
        EXPECT_EQ(r.event.xTilt, 0.0);
        EXPECT_EQ(r.event.yTilt, 0.0);
        if (r.slot == 3)
            EXPECT_EQ(r.event.state, kToolKeyShift | kToolKeyAlt);
        else if (r.slot == 0)
            EXPECT_EQ(r.event.state, kToolEventLeftButton | kToolEventShift);
    }
    EXPECT_EQ(g_recorded[0].event.x, 30);
    EXPECT_EQ(g_recorded[0].event.y, 40);
    EXPECT_EQ(g_recorded[3].event.x, 35);
    ActiveToolFree();

    // Ctrl+Space zooms in on the click whatever the tool: the clicked canvas point comes to
    // the middle, trunc(x * s - half width).
    view.OnToolCommand(43646);
    ASSERT_FLOAT_EQ(view.m_fScale, 1.0f);
    platform::SetKeyStateSource([](int key) { return key == 0x20 || key == platform::kVkControl; });
    QTest::mouseClick(&view, Qt::LeftButton, Qt::ControlModifier, QPoint(150, 70));
    platform::SetKeyStateSource([](int) { return false; });
    EXPECT_FALSE(view.tracking());
    const float s = view.m_fScale;
    EXPECT_GT(s, 1.0f);
    EXPECT_EQ(view.m_ptScroll.x, static_cast<int>(150 * s - 100));
    EXPECT_EQ(view.m_ptScroll.y, static_cast<int>(70 * s - 50));
    EXPECT_TRUE(doc.selection->IsEmpty());
}

// The cursor is asked for again as the mouse moves and as keys go down and up: the one-time pick,
// a Ctrl+Space click zoom and held zoom keys give way to the tool's cursor once they are over.
TEST_F(ViewToolsTest, TheCursorFollowsTheMouseAndTheKeys)
{
    CImageDoc& doc = document(40, 30);
    CImageObjectView view(doc);
    view.resize(200, 200);
    view.OnInitialUpdate();
    (void)view.grab();
    ASSERT_TRUE(view.OnToolCommand(43646));
    auto shows = [&view](CursorRole role) {
        const QCursor& wanted = view.cursorFor(role);
        const QCursor shown = view.cursor();
        return shown.shape() == wanted.shape()
            && (wanted.shape() != Qt::BitmapCursor || shown.pixmap().toImage() == wanted.pixmap().toImage());
    };
    auto hover = [&view](QPoint at) {
        QMouseEvent move(QEvent::MouseMove, at, view.mapToGlobal(at), Qt::NoButton, Qt::NoButton, Qt::NoModifier);
        QApplication::sendEvent(&view, &move);
    };
    auto hold
        = [](std::set<int> keys) { platform::SetKeyStateSource([keys](int key) { return keys.count(key) > 0; }); };
    hover(QPoint(15, 15));
    EXPECT_TRUE(shows(kCursorRectMarquee));

    // The one-time pick (Ctrl+Shift+J), then its click: the next move shows the marquee again.
    ASSERT_TRUE(view.OnViewCommand(10884));
    EXPECT_TRUE(shows(kCursorPick));
    QTest::mouseClick(&view, Qt::LeftButton, {}, QPoint(20, 20));
    hover(QPoint(25, 22));
    EXPECT_TRUE(shows(kCursorRectMarquee));

    // Ctrl and Space held show the zoom-in cursor; letting go gives the marquee back.
    hold({ platform::kVkControl });
    testkeys::BringForward(&view); // the view takes the keyboard as its window comes forward
    testkeys::Press(Qt::Key_Control, Qt::ControlModifier);
    hold({ platform::kVkControl, 0x20 });
    testkeys::Press(Qt::Key_Space, Qt::ControlModifier);
    EXPECT_TRUE(shows(kCursorZoomIn));
    hold({ platform::kVkControl });
    testkeys::Release(Qt::Key_Space, Qt::ControlModifier);
    EXPECT_TRUE(shows(kCursorRectMarquee));
    hold({});
    testkeys::Release(Qt::Key_Control, {});

    // A click zoom with Alt and Space: its cursor stays only while the keys do.
    hold({ platform::kVkMenu, 0x20 });
    QTest::mouseClick(&view, Qt::LeftButton, Qt::AltModifier, QPoint(30, 30));
    EXPECT_TRUE(shows(kCursorZoomOut));
    hold({});
    testkeys::Release(Qt::Key_Space, {});
    EXPECT_TRUE(shows(kCursorRectMarquee));
    hold({ platform::kVkMenu, 0x20 });
    QTest::mouseClick(&view, Qt::LeftButton, Qt::AltModifier, QPoint(30, 30));
    hold({});
    hover(QPoint(40, 40));
    EXPECT_TRUE(shows(kCursorRectMarquee));
}

} // namespace
} // namespace engine

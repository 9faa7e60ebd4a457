// The editing view's strokes, shapes and paths: lines, rectangles, rounded rectangles and
// ellipses dragged out with the mouse (their feedback, where they land, outline or fill, the
// square constraint), the curve tool and Path Stroke painting exactly along their points, the
// selection stroke, Clear Mask, and the path files with their dialogs and kept folder.
#include "engine/core/DibImage.h"
#include "engine/document/CImageDoc.h"
#include "engine/document/PaintTools.h"
#include "engine/pixel/bezier.h"
#include "engine/pixel/bezier_tool.h"
#include "engine/pixel/brush.h"
#include "engine/pixel/channel.h"
#include "engine/pixel/curve_stroke.h"
#include "engine/pixel/paint_core.h"
#include "engine/pixel/paths.h"
#include "engine/pixel/tools.h"
#include "engine/ui/CImageObjectView.h"
#include "platform/keystate.h"
#include "platform/profile.h"
#include "tests/engine/ui/editing_view_fixture.h"
#include "tests/engine/pixel/brush_test_util.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QDir>
#include <QFileDialog>
#include <QTest>
#include <QMouseEvent>
#include <QTimer>

#include <filesystem>
#include <fstream>
#include <memory>
#include <set>
#include <sstream>
#include <vector>

namespace engine {
namespace {

constexpr platform::COLORREF kWhite = enginetest::EditingViewFixture::kWhite;
// The three channels differ, so paint that swapped red and blue would come out as 0x302010 and
// fail the comparisons with kInk.
constexpr platform::COLORREF kInk = 0x102030; // red 0x30, green 0x20, blue 0x10

// Not owned. The brush source installed in SetUp reads this pointer on each call, so a test can
// change brushes by assigning to it; the pointed-to brush must live for as long as anything paints
// with it.
CGBrush* g_brush = nullptr;
// Stands for the Shift key in the key state source that SetUp installs. TearDown sets it back to
// false, so a test that leaves it down does not affect the next one.
bool g_shift = false;

using Pixels = std::vector<platform::COLORREF>;

Pixels PixelsOf(const CDibImage& image) { return enginetest::ImagePixels(image); }

// The painted pixels (those no longer white), as (x, y).
std::set<std::pair<int, int>> Painted(const CDibImage& image)
{
    // A set ignores the order of painting and pixels painted twice, so a test can compare it with
    // a list of expected pixels built in any order. A pixel painted in white does not count as
    // painted.
    std::set<std::pair<int, int>> out;
    // The pixels come row by row: in a picture 200 wide, (20, 30) is entry 30 * 200 + 20 = 6020.
    const Pixels all = PixelsOf(image);
    for (int y = 0; y < image.height; ++y)
        for (int x = 0; x < image.width; ++x)
            if (all[static_cast<std::size_t>(y * image.width + x)] != kWhite)
                out.insert({ x, y });
    return out;
}

// Copies the channel out row by row as plain numbers. Because it is a copy, one taken before a
// drag still holds the old values afterwards, which is how the tests show that a borrowed
// selection was put back exactly.
std::vector<int> MaskBytes(CChannel& channel)
{
    std::vector<int> out;
    for (int y = 0; y < channel.Height(); ++y)
        for (int x = 0; x < channel.Width(); ++x)
            out.push_back(channel.Value(x, y));
    return out;
}

// Gives each test a one-pixel brush, a known ink, a Shift key it can set, and views that can be
// driven with real mouse events. A test normally calls Document, then View with a tool command,
// then Drag or Hover, and reads the result with Painted and the document's undo records. What
// SetUp installs is global to the engine, so TearDown has to take it out again.
class ViewShapes : public enginetest::EditingViewFixture {
public:
    void SetUp() override
    {
        // The base fixture is set up first and torn down last, so everything installed below lives
        // within its lifetime.
        EditingViewFixture::SetUp();
        RegisterBezierTool();
        // Every key but Shift reads as up, and Shift follows g_shift, so a key held on the real
        // keyboard cannot change a result.
        platform::SetKeyStateSource([](int key) { return key == platform::kVkShift && g_shift; });
        // With a brush of one pixel a stroke is exactly one pixel wide, which lets the tests list
        // the expected pixels one by one instead of allowing for a margin.
        pixel_ = pixeltest::SquareBrush(1);
        g_brush = pixel_.get();
        SetCurrentBrushSource([] { return g_brush; });
        GetEngineSettings().foregroundColor = kInk;
        GetEngineSettings().undoMode = 0; // unlimited steps
    }
    void TearDown() override
    {
        // The hook is static and the tests assign lambdas that capture their locals by reference.
        // Left in place after the test body it would refer to variables that are gone.
        CImageObjectView::PathFileHook = nullptr;
        g_shift = false;
        SetCurrentBrushSource(nullptr);
        g_brush = nullptr;
        // The views were built on documents handed out by the base fixture, so they must be
        // destroyed before its TearDown runs.
        views_.clear();
        EditingViewFixture::TearDown();
    }
    // The tests count on getting a separate white document from a call: the line test draws its
    // reference stroke on a second one, and the loops start each round with nothing painted.
    CImageDoc& Document(int w = 200, int h = 150) { return document(w, h); }
    // A view showing the document with the canvas at the client origin, its picture made.
    CImageObjectView& View(CImageDoc& doc, unsigned toolCommand)
    {
        // Each view is held by its own pointer, so the reference returned here stays good when the
        // vector grows for a later view.
        views_.push_back(std::make_unique<CImageObjectView>(doc));
        CImageObjectView& view = *views_.back();
        // Larger than the default 200 x 150 canvas, so at zoom 1 the whole canvas is in sight and
        // a client position equals the pixel it lies on.
        view.resize(300, 200);
        view.OnInitialUpdate();
        (void)view.grab();
        // EXPECT rather than ASSERT, because a fatal assertion returns without a value and cannot
        // be used in a function that returns a reference.
        EXPECT_TRUE(view.OnToolCommand(toolCommand));
        return view;
    }
    // Passes through the middle point before the end, so the tool sees a real drag and not a jump:
    // (10, 10) to (60, 40) goes by way of (35, 25). No modifiers are sent, so a test that needs
    // Shift on the events has to send them itself.
    static void Drag(CImageObjectView& view, QPoint from, QPoint to)
    {
        QTest::mousePress(&view, Qt::LeftButton, {}, from);
        QTest::mouseMove(&view, (from + to) / 2);
        QTest::mouseMove(&view, to);
        QTest::mouseRelease(&view, Qt::LeftButton, {}, to);
    }
    // A move with no button held (QTest's own moves the system cursor instead).
    static void Hover(CImageObjectView& view, QPoint at)
    {
        // sendEvent delivers at once and does not take ownership, so the event can live on the
        // stack and has been handled by the time Hover returns.
        QMouseEvent move(QEvent::MouseMove, at, view.mapToGlobal(at), Qt::NoButton, Qt::NoButton, Qt::NoModifier);
        QApplication::sendEvent(&view, &move);
    }
    static std::string TempDir(const std::string& name)
    {
        // Files left by an earlier run are removed first, so a test that finds a file knows it was
        // written this time. Each test needs a name of its own, since the call empties the folder.
        const std::string dir = QDir::temp().filePath(QString::fromStdString("tess_shapes_" + name)).toStdString();
        std::filesystem::remove_all(dir);
        std::filesystem::create_directories(dir);
        return dir;
    }
    static std::string ReadAll(const std::string& path)
    {
        // Binary mode keeps line endings as they are, so two files can be compared byte for byte.
        // A file that cannot be opened gives an empty string, so callers check for that before
        // comparing.
        std::ifstream in(path, std::ios::binary);
        std::ostringstream text;
        text << in.rdbuf();
        return text.str();
    }

    std::vector<std::unique_ptr<CImageObjectView>> views_;
    // Owns the brush that g_brush points to. It is released only with the fixture, after TearDown
    // has cleared the pointer.
    std::unique_ptr<CGBrush> pixel_;
};

TEST_F(ViewShapes, LineFeedbackMidDragThenTheLineLandsWhereClientToLayerSays)
{
    enginetest::UseUnlimitedUndo(); // the test looks at or takes back its undo steps
    struct Case {
        float zoom;
        POINT scroll;
    };
    // The second case combines zoom with scroll, so a mistake in either part of the
    // client-to-layer conversion moves the line away from the expected pixels.
    for (const Case& c : { Case { 1.0f, { 0, 0 } }, Case { 2.0f, { 30, 10 } } }) {
        SCOPED_TRACE(c.zoom);
        CImageDoc& doc = Document();
        CImageObjectView& view = View(doc, 43645);
        ASSERT_EQ(view.m_nTool, 6);
        view.SetZoom(c.zoom);
        view.m_ptScroll = c.scroll;
        (void)view.grab();
        CDibImage* image = doc.GetActiveImage();
        const Pixels before = PixelsOf(*image);

        const QPoint from(20, 30), to(120, 30);
        QTest::mousePress(&view, Qt::LeftButton, {}, from);
        QTest::mouseMove(&view, QPoint(70, 30));
        QTest::mouseMove(&view, to);
        // Mid-drag the line is only shown: the picture under it is inverted, the image untouched.
        const QImage shown = view.grab().toImage();
        if (c.zoom == 1.0f)
            shown.save(QDir::temp().filePath("tess_view_line_feedback.png"));
        // Client row where the feedback should show. At zoom 1 it is int(30 + 0 + 0.5) = 30, and
        // at zoom 2 it is int(30 - 1 + 1.0) = 30, so both cases look at the same row.
        const int d = c.zoom > 1 ? -1 : 0;
        const int row = static_cast<int>(30 + d + c.zoom * 0.5);
        // The canvas is white, so the inverted line reads as black; three rows further down the
        // picture must still be white.
        EXPECT_EQ(shown.pixelColor(60, row), QColor(Qt::black));
        EXPECT_EQ(shown.pixelColor(60, row + 3), QColor(Qt::white));
        EXPECT_EQ(PixelsOf(*image), before);
        QTest::mouseRelease(&view, Qt::LeftButton, {}, to);
        EXPECT_FALSE(view.m_bFeedback);

        double x1 = 0, y1 = 0, x2 = 0, y2 = 0;
        // The end points are converted by the view itself, so the expectation follows zoom and
        // scroll instead of repeating the formula here.
        view.ClientToLayerF(from.x(), from.y(), image, &x1, &y1);
        view.ClientToLayerF(to.x(), to.y(), image, &x2, &y2);
        CImageDoc& copy = Document();
        const StrokePoint points[] = { { x1, y1 }, { x2, y2 } };
        // Draws the same two points straight through the stroke code, without a view. If the
        // pictures differ, the fault is in how the view turned the drag into points or set up the
        // stroke.
        ASSERT_TRUE(DrawStroke(nullptr, copy.GetActiveImage(), 2, points));
        EXPECT_EQ(PixelsOf(*image), PixelsOf(*copy.GetActiveImage()));
        std::set<std::pair<int, int>> expected;
        // Truncation gives the pixel that holds each end, and both end pixels belong to the line:
        // unscrolled at zoom 1 that is x = 20 to 120 on row 30, 101 pixels.
        for (int x = static_cast<int>(x1); x <= static_cast<int>(x2); ++x)
            expected.insert({ x, static_cast<int>(y1) });
        EXPECT_EQ(Painted(*image), expected);
        ASSERT_EQ(doc.undoRecords().back()->description, "Line");
        doc.UndoSteps(true, true, nullptr);
        EXPECT_EQ(PixelsOf(*image), before);
    }
}

// Drags the box (20, 20) to (100, 60), whose centre is (60, 40) and whose top middle is (60, 20).
// The feedback is an outline whatever the fill option says, so the centre stays white on screen in
// both cases; only the released shape differs there.
TEST_F(ViewShapes, EllipseFeedbackMidDragAndOutlineOrFillByTheFillOption)
{
    enginetest::UseUnlimitedUndo(); // the test looks at or takes back its undo steps
    struct Case {
        int fill;
        bool centrePainted;
        const char* label;
    };
    for (const Case& c : { Case { 0, false, "Ellipse" }, Case { 1, true, "Ellipse" } }) {
        SCOPED_TRACE(c.fill);
        // Written before the drag, since the option decides how the released shape is painted.
        platform::WriteProfileInt("draw", "fill", c.fill);
        CImageDoc& doc = Document();
        CImageObjectView& view = View(doc, 10865);
        ASSERT_EQ(view.m_nTool, 29);
        CDibImage* image = doc.GetActiveImage();
        const std::vector<int> selectionBefore = MaskBytes(*doc.selection);
        QTest::mousePress(&view, Qt::LeftButton, {}, QPoint(20, 20));
        QTest::mouseMove(&view, QPoint(60, 40));
        QTest::mouseMove(&view, QPoint(100, 60));
        const QImage shown = view.grab().toImage();
        if (c.fill == 0)
            shown.save(QDir::temp().filePath("tess_view_ellipse_feedback.png"));
        // The box's top middle lies on the ellipse; its middle does not.
        EXPECT_EQ(shown.pixelColor(60, 20), QColor(Qt::black));
        EXPECT_EQ(shown.pixelColor(60, 40), QColor(Qt::white));
        EXPECT_TRUE(Painted(*image).empty());
        QTest::mouseRelease(&view, Qt::LeftButton, {}, QPoint(100, 60));

        platform::COLORREF centre = 0, top = 0, outside = 0;
        image->GetPixelRGB(60, 40, &centre);
        image->GetPixelRGB(60, 20, &top);
        image->GetPixelRGB(15, 15, &outside);
        EXPECT_EQ(centre == kInk, c.centrePainted);
        EXPECT_EQ(top, kInk);
        EXPECT_EQ(outside, kWhite);
        EXPECT_EQ(doc.undoRecords().back()->description, c.label);
        EXPECT_EQ(MaskBytes(*doc.selection), selectionBefore) << "the user's selection is as it was";
    }
    platform::WriteProfileInt("draw", "fill", 0);
}

TEST_F(ViewShapes, RectangleOutlineKeepsTheUsersSelectionAndOneUndoRemovesIt)
{
    CImageDoc& doc = Document();
    CImageObjectView& view = View(doc, 10863);
    ASSERT_EQ(view.m_nTool, 27);
    CDibImage* image = doc.GetActiveImage();
    const Pixels before = PixelsOf(*image);
    const std::size_t steps = doc.undoRecords().size();

    // With nothing selected the whole outline is drawn, along the pixel centres of its corners.
    Drag(view, QPoint(10, 10), QPoint(60, 40));
    std::set<std::pair<int, int>> expected;
    // The set merges the four corners shared by rows and columns: two rows of 51 and two columns
    // of 31 make 166 entries less 4, so 160 pixels.
    for (int x = 10; x <= 60; ++x)
        expected.insert({ x, 10 }), expected.insert({ x, 40 });
    for (int y = 10; y <= 40; ++y)
        expected.insert({ 10, y }), expected.insert({ 60, y });
    EXPECT_EQ(Painted(*image), expected);
    EXPECT_TRUE(doc.selection->IsEmpty());
    ASSERT_EQ(doc.undoRecords().size(), steps + 1) << "the borrowed selection leaves no step";
    EXPECT_EQ(doc.undoRecords().back()->description, "Rectangle");
    EXPECT_TRUE(doc.redoRecords().empty());
    doc.UndoSteps(true, true, nullptr);
    EXPECT_EQ(PixelsOf(*image), before);

    // Over a selection the stroke stays inside it, and the selection comes back byte for byte.
    doc.selection->CombineRect(kChannelAdd, 0, 0, 35, 150);
    // The selected rectangle is 35 wide from x = 0, so it covers columns 0 to 34. The right side
    // of the next box, at x = 60, falls outside it, while (20, 10) on the top edge falls inside.
    const std::vector<int> selected = MaskBytes(*doc.selection);
    Drag(view, QPoint(10, 10), QPoint(60, 40));
    EXPECT_EQ(MaskBytes(*doc.selection), selected);
    for (const auto& [x, y] : Painted(*image))
        EXPECT_LT(x, 35) << x << "," << y;
    EXPECT_TRUE(Painted(*image).count({ 20, 10 }));
    doc.UndoSteps(true, true, nullptr);
    EXPECT_EQ(PixelsOf(*image), before);
    EXPECT_EQ(MaskBytes(*doc.selection), selected);

    // With undo switched off the selection still comes back, and no earlier step is undone in
    // place of the borrowing one.
    Drag(view, QPoint(10, 10), QPoint(60, 40));
    // Counted after this drag has added its own step. That step is the one that would be lost if
    // the shape code undid a borrowing step that was never recorded.
    const std::size_t kept = doc.undoRecords().size();
    GetEngineSettings().undoMode = 1, GetEngineSettings().undoLevels = 0;
    // This box lies wholly in the selected columns, so its left side must show at (5, 70). The
    // point (20, 10) belongs to the outline drawn just before and would vanish if an earlier step
    // were undone.
    Drag(view, QPoint(5, 50), QPoint(30, 90));
    EXPECT_EQ(MaskBytes(*doc.selection), selected);
    EXPECT_EQ(doc.undoRecords().size(), kept);
    EXPECT_TRUE(Painted(*image).count({ 5, 70 }));
    EXPECT_TRUE(Painted(*image).count({ 20, 10 })) << "the earlier outline stays";
}

// The drag runs from (10, 10) to (70, 40), a box of 60 by 30. Under the square constraint the
// shorter side wins and the corner first pressed stays put, so the shape covers x = 10 to 39
// instead of 10 to 69.
TEST_F(ViewShapes, ShiftOrTheEqualOptionKeepsShapesSquare)
{
    platform::WriteProfileInt("draw", "fill", 1);
    struct Case {
        unsigned command;
        bool shift;
        int equal;
        int width; // of the painted box
    };
    const Case cases[] = {
        { 10863, false, 0, 60 }, { 10863, true, 0, 30 }, { 10863, false, 1, 30 },
        { 10864, false, 0, 60 }, { 10864, true, 0, 30 },
        { 10865, false, 0, 60 }, { 10865, true, 0, 30 }, { 10865, false, 1, 30 },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.command << " shift " << c.shift << " equal " << c.equal);
        platform::WriteProfileInt("draw", "equal", c.equal);
        // Shift is set both here and on the mouse events below, so the two sources agree whichever
        // one the view reads.
        g_shift = c.shift;
        CImageDoc& doc = Document();
        CImageObjectView& view = View(doc, c.command);
        const Qt::KeyboardModifiers keys = c.shift ? Qt::ShiftModifier : Qt::NoModifier;
        QTest::mousePress(&view, Qt::LeftButton, keys, QPoint(10, 10));
        QTest::mouseMove(&view, QPoint(40, 30));
        QTest::mouseMove(&view, QPoint(70, 40));
        QTest::mouseRelease(&view, Qt::LeftButton, keys, QPoint(70, 40));
        const auto painted = Painted(*doc.GetActiveImage());
        ASSERT_FALSE(painted.empty());
        // The start values lie outside a 200 x 150 canvas, so the first painted pixel replaces all
        // four.
        int left = 1000, right = -1, top = 1000, bottom = -1;
        for (const auto& [x, y] : painted)
            left = std::min(left, x), right = std::max(right, x), top = std::min(top, y), bottom = std::max(bottom, y);
        EXPECT_EQ(left, 10);
        EXPECT_EQ(top, 10);
        // A filled shape stops short of the dragged right and bottom edges: a drag to x = 70
        // paints up to 69, and 69 + 1 - 10 gives the expected 60.
        EXPECT_EQ(right + 1 - left, c.width);
        EXPECT_EQ(bottom + 1 - top, 30);
    }
    platform::WriteProfileInt("draw", "equal", 0);
    platform::WriteProfileInt("draw", "fill", 0);
}

TEST_F(ViewShapes, AFilledEllipseOverASelectionFillsOnlyTheOverlap)
{
    platform::WriteProfileInt("draw", "fill", 1);
    CImageDoc& doc = Document();
    CImageObjectView& view = View(doc, 10865);
    doc.selection->CombineRect(kChannelAdd, 0, 0, 60, 150);
    const std::vector<int> selected = MaskBytes(*doc.selection);
    Drag(view, QPoint(20, 20), QPoint(100, 60));
    CDibImage* image = doc.GetActiveImage();
    // The two points lie 20 pixels either side of the ellipse's centre at (60, 40), so both are
    // inside the shape. Only the left one is in the selection, which covers columns 0 to 59.
    platform::COLORREF inLeft = 0, inRight = 0;
    image->GetPixelRGB(40, 40, &inLeft);
    image->GetPixelRGB(80, 40, &inRight);
    EXPECT_EQ(inLeft, kInk);
    EXPECT_EQ(inRight, kWhite);
    for (const auto& [x, y] : Painted(*image))
        ASSERT_LT(x, 60);
    EXPECT_EQ(MaskBytes(*doc.selection), selected);
    platform::WriteProfileInt("draw", "fill", 0);
}

TEST_F(ViewShapes, CurveToolAndPathStrokePaintWithThePencilExactlyAlongThePoints)
{
    enginetest::UseUnlimitedUndo(); // the test looks at or takes back its undo steps
    // The curve tool's points, finished with a double click and with a right click.
    for (const bool doubleClick : { true, false }) {
        SCOPED_TRACE(doubleClick);
        CImageDoc& doc = Document();
        CImageObjectView& view = View(doc, 8787);
        ASSERT_EQ(view.m_nTool, 46);
        CDibImage* image = doc.GetActiveImage();
        QTest::mousePress(&view, Qt::LeftButton, {}, QPoint(10, 20));
        QTest::mouseRelease(&view, Qt::LeftButton, {}, QPoint(10, 20));
        // The mouse stays captured between clicks, because the curve is still being built after
        // the button is up.
        EXPECT_TRUE(view.hasCapture());
        Hover(view, QPoint(40, 20));
        Hover(view, QPoint(60, 20));
        QTest::mousePress(&view, Qt::LeftButton, {}, QPoint(60, 20));
        QTest::mouseRelease(&view, Qt::LeftButton, {}, QPoint(60, 20));
        EXPECT_TRUE(Painted(*image).empty()) << "nothing is painted before the curve ends";

        // Both ways of ending happen on the last point, so neither may add a pixel beyond x = 60.
        if (doubleClick)
            QTest::mouseDClick(&view, Qt::LeftButton, {}, QPoint(60, 20));
        else
            QTest::mouseClick(&view, Qt::RightButton, {}, QPoint(60, 20));
        EXPECT_FALSE(view.hasCapture());
        std::set<std::pair<int, int>> expected;
        for (int x = 10; x <= 60; ++x)
            expected.insert({ x, 20 });
        EXPECT_EQ(Painted(*image), expected);
        EXPECT_EQ(doc.undoRecords().back()->description, "Draw Curve");
    }

    // Path Stroke of a straight open path with the pencil.
    CImageDoc& doc = Document();
    CImageObjectView& view = View(doc, 43638);
    ASSERT_EQ(view.m_nTool, 8);
    // Starts as true so that the false expected next can only have been written by the view.
    bool enabled = true;
    ASSERT_TRUE(view.OnUpdateStrokeCommand(10866, &enabled));
    EXPECT_FALSE(enabled) << "no path yet";
    // All six points lie on row 30, and a Bezier curve never leaves the hull of its points.
    // Whatever the spacing along it, the stroke has to be the straight run from x = 10 to 70.
    doc.pathRecord = PathNew(1,
        { PathPointNew(1, 10, 30), PathPointNew(2, 20, 30), PathPointNew(2, 30, 30), PathPointNew(1, 70, 30),
            PathPointNew(2, 70, 30), PathPointNew(2, 70, 30) },
        false, 2, 0);
    ASSERT_TRUE(view.OnUpdateStrokeCommand(10866, &enabled));
    EXPECT_TRUE(enabled);
    CDibImage* image = doc.GetActiveImage();
    const Pixels before = PixelsOf(*image);
    ASSERT_TRUE(view.OnStrokeCommand(10866));
    std::set<std::pair<int, int>> expected;
    for (int x = 10; x <= 70; ++x)
        expected.insert({ x, 30 });
    EXPECT_EQ(Painted(*image), expected);
    EXPECT_EQ(doc.undoRecords().back()->description, "Draw Curve");
    doc.UndoSteps(true, true, nullptr);
    EXPECT_EQ(PixelsOf(*image), before);
}

// A right click after a single point leaves the curve open and lets go of the mouse; the next
// left click takes the mouse again, and a right click then paints the curve.
TEST_F(ViewShapes, ACurveLeftOpenByAnEarlyRightClickCanStillBeFinished)
{
    enginetest::UseUnlimitedUndo(); // the test looks at or takes back its undo steps
    CImageDoc& doc = Document();
    CImageObjectView& view = View(doc, 8787);
    ASSERT_EQ(view.m_nTool, 46);
    CDibImage* image = doc.GetActiveImage();
    QTest::mousePress(&view, Qt::LeftButton, {}, QPoint(10, 20));
    QTest::mouseRelease(&view, Qt::LeftButton, {}, QPoint(10, 20));
    QTest::mouseClick(&view, Qt::RightButton, {}, QPoint(10, 20));
    EXPECT_TRUE(Painted(*image).empty());
    EXPECT_TRUE(CurveStrokeOpenOn(&view));
    Hover(view, QPoint(40, 20));
    Hover(view, QPoint(60, 20));
    QTest::mousePress(&view, Qt::LeftButton, {}, QPoint(60, 20));
    QTest::mouseRelease(&view, Qt::LeftButton, {}, QPoint(60, 20));
    EXPECT_TRUE(view.hasCapture());
    // The curve now has a second point, so the same right click that earlier only let go of the
    // mouse paints the curve and closes it.
    QTest::mouseClick(&view, Qt::RightButton, {}, QPoint(60, 20));
    EXPECT_FALSE(view.hasCapture());
    EXPECT_FALSE(CurveStrokeOpenOn(&view));
    std::set<std::pair<int, int>> expected;
    for (int x = 10; x <= 60; ++x)
        expected.insert({ x, 20 });
    EXPECT_EQ(Painted(*image), expected);
}

// The curve's inverted preview lives on the view's outline layer: painting the curve, or turning
// to another tool with the curve open, takes it off, and nothing of the open curve is kept.
TEST_F(ViewShapes, TheCurvePreviewGoesWhenTheCurveIsPaintedOrItsToolIsLeft)
{
    for (const bool switchTool : { false, true }) {
        SCOPED_TRACE(switchTool);
        CImageDoc& doc = Document();
        CImageObjectView& view = View(doc, 8787);
        CDibImage* image = doc.GetActiveImage();
        QTest::mouseClick(&view, Qt::LeftButton, {}, QPoint(10, 20));
        Hover(view, QPoint(40, 50));
        QTest::mouseClick(&view, Qt::LeftButton, {}, QPoint(40, 50));
        Hover(view, QPoint(80, 20));
        // Checked while the curve is still open; otherwise the zero expected further down would
        // also pass for a preview that had never been drawn.
        ASSERT_GT(view.outlineInverted_, 0) << "the open curve shows";
        if (switchTool) {
            ASSERT_TRUE(view.OnToolCommand(43638));
            EXPECT_TRUE(Painted(*image).empty()) << "a curve left open is not painted";
            EXPECT_FALSE(view.hasCapture());
            // Leaving the tool must clear both the current and the pending curve, not just the
            // picture of it, or a later click could carry on a curve the user had left.
            EXPECT_EQ(CurveStrokeCurrent(), nullptr);
            EXPECT_EQ(CurveStrokePending(), nullptr);
        } else {
            QTest::mouseClick(&view, Qt::RightButton, {}, QPoint(80, 20));
            EXPECT_FALSE(Painted(*image).empty());
        }
        EXPECT_EQ(view.outlineInverted_, 0);
        // The count alone is not enough: it could be zero while single pixels of the layer were
        // still marked, so every pixel of the view is asked as well.
        for (int y = 0; y < view.height(); ++y)
            for (int x = 0; x < view.width(); ++x)
                ASSERT_FALSE(view.OutlineInverted(x, y)) << x << "," << y;
    }
}

TEST_F(ViewShapes, SelectionStrokeOfTwoAreasIsOneStrokeStep)
{
    CImageDoc& doc = Document();
    CImageObjectView& view = View(doc, 43638);
    bool enabled = true;
    ASSERT_TRUE(view.OnUpdateStrokeCommand(10857, &enabled));
    EXPECT_FALSE(enabled) << "nothing selected";
    doc.selection->CombineRect(kChannelAdd, 10, 10, 20, 20);
    doc.selection->CombineRect(kChannelAdd, 100, 50, 30, 10);
    ASSERT_TRUE(view.OnUpdateStrokeCommand(10857, &enabled));
    ASSERT_TRUE(enabled);
    CDibImage* image = doc.GetActiveImage();
    const Pixels before = PixelsOf(*image);
    const std::size_t steps = doc.undoRecords().size();
    const std::vector<int> selected = MaskBytes(*doc.selection);
    ASSERT_TRUE(view.OnStrokeCommand(10857));
    // The outlines run through the pixel centres of the selection's corners; the paint stays
    // inside the selection.
    std::set<std::pair<int, int>> expected;
    // The right and bottom sides of each outline run along x = 30 and y = 30 (130 and 60 for the
    // second), one pixel outside the selection, so only the top and left sides paint. That gives
    // 20 + 20 - 1 = 39 pixels for the first area and 30 + 10 - 1 = 39 for the second.
    for (const RECT& r : { RECT { 10, 10, 30, 30 }, RECT { 100, 50, 130, 60 } }) {
        for (int x = r.left; x < r.right; ++x)
            expected.insert({ x, r.top });
        for (int y = r.top; y < r.bottom; ++y)
            expected.insert({ r.left, y });
    }
    EXPECT_EQ(Painted(*image), expected);
    EXPECT_EQ(MaskBytes(*doc.selection), selected);
    ASSERT_EQ(doc.undoRecords().size(), steps + 1);
    EXPECT_EQ(doc.undoRecords().back()->description, "Stroke");
    doc.UndoSteps(true, true, nullptr);
    EXPECT_EQ(PixelsOf(*image), before);

    // Without a brush the first outline fails: one message, and the stroke stops there.
    SetCurrentBrushSource([] { return static_cast<CGBrush*>(nullptr); });
    // The command still returns true, because it was handled even though the stroke failed. Two
    // areas are selected, so a single message shows that the second was not tried.
    EXPECT_TRUE(view.OnStrokeCommand(10857));
    EXPECT_EQ(messages_, std::vector<std::string> { "Stroke operation failed." });
    EXPECT_EQ(PixelsOf(*image), before);
}

TEST_F(ViewShapes, ClearMaskNeedsAlphaAndMakesEveryPixelOpaqueInOneStep)
{
    CImageDoc& doc = Document(40, 30);
    CImageObjectView& view = View(doc, 43638);
    CDibImage* image = doc.GetActiveImage();
    bool enabled = true;
    ASSERT_TRUE(view.OnUpdateStrokeCommand(8795, &enabled));
    EXPECT_FALSE(enabled);
    // Alpha starts at 0 everywhere and one pixel gets 77, so the undo check can tell restored
    // values from a mask that was merely made again.
    ASSERT_TRUE(image->CreateAlpha(0));
    image->SetAlpha(3, 4, 77);
    ASSERT_TRUE(view.OnUpdateStrokeCommand(8795, &enabled));
    ASSERT_TRUE(enabled);
    const std::size_t steps = doc.undoRecords().size();
    ASSERT_TRUE(view.OnStrokeCommand(8795));
    for (int y = 0; y < 30; ++y)
        for (int x = 0; x < 40; ++x)
            ASSERT_EQ(image->GetAlpha(x, y), 255);
    ASSERT_EQ(doc.undoRecords().size(), steps + 1);
    EXPECT_EQ(doc.undoRecords().back()->description, "Delete Mask");
    doc.UndoSteps(true, true, nullptr);
    // The image is fetched again after the undo, so the check does not depend on the undo keeping
    // the same image object.
    EXPECT_EQ(doc.GetActiveImage()->GetAlpha(3, 4), 77);
    EXPECT_EQ(doc.GetActiveImage()->GetAlpha(5, 5), 0);
}

TEST_F(ViewShapes, PathFilesRoundTripAndTheFolderIsKept)
{
    const std::string dir = TempDir("paths");
    std::filesystem::create_directories(dir + "/sub folder");
    CImageDoc& doc = Document();
    CImageObjectView& view = View(doc, 43638);
    doc.pathRecord = PathNew(1,
        { PathPointNew(1, 10, 30), PathPointNew(2, 20, 35), PathPointNew(2, 30, 40), PathPointNew(1, 70, 30),
            PathPointNew(2, 75, 30), PathPointNew(2, 80, 31) },
        false, 2, 0);
    std::string answer;
    std::vector<std::string> offered;
    // Takes the place of the file dialog: it notes the folder the dialog would open in and returns
    // the chosen path. The answer is captured by reference, so each command gets whatever was
    // assigned last.
    CImageObjectView::PathFileHook = [&](CImageObjectView*, bool, const std::string& folder) {
        offered.push_back(folder);
        return answer;
    };

    // A cancelled dialog writes nothing, not even the folder.
    ASSERT_TRUE(view.OnStrokeCommand(8732));
    EXPECT_EQ(platform::GetProfileString("path", "dir", "unset"), "unset");

    answer = dir + "/sub folder/first.pth";
    ASSERT_TRUE(view.OnStrokeCommand(8732));
    EXPECT_EQ(platform::GetProfileString("path", "dir", ""), dir + "/sub folder");
    const std::string first = ReadAll(answer);
    ASSERT_FALSE(first.empty());

    // The record is dropped so that the load has to rebuild it from the file. Saving the rebuilt
    // path must then give the same bytes, which shows that nothing is lost either way.
    doc.pathRecord.reset();
    ASSERT_TRUE(view.OnStrokeCommand(8733));
    ASSERT_NE(doc.pathRecord, nullptr);
    answer = dir + "/second.pth";
    ASSERT_TRUE(view.OnStrokeCommand(8732));
    EXPECT_EQ(ReadAll(answer), first);
    EXPECT_EQ(platform::GetProfileString("path", "dir", ""), dir);
    // Each dialog started in the folder of the last path saved or loaded.
    ASSERT_EQ(offered.size(), 4u);
    EXPECT_EQ(offered[2], dir + "/sub folder");
    EXPECT_EQ(offered[3], dir + "/sub folder");

    // A hostile file gives the reader's message and leaves the path as it was.
    const std::string bad = dir + "/bad.pth";
    // The file claims 999999999 points but holds one. The stream is a temporary that closes at the
    // end of this statement, so the file is complete when it is read.
    std::ofstream(bad) << "[PATH]\nPOINTS=999999999\nCLOSED=0\nDRAW=0\nSTATE=0\nTYPE=7 X=1 Y=1\n";
    answer = bad;
    const std::vector<PathPoint> kept = doc.pathRecord->points;
    ASSERT_TRUE(view.OnStrokeCommand(8733));
    ASSERT_EQ(messages_.size(), 1u);
    EXPECT_EQ(messages_[0], PathReadText(ReadAll(bad)).failure);
    // Without this check an empty message would match an empty failure text and the comparison
    // above would prove nothing.
    EXPECT_FALSE(messages_[0].empty());
    ASSERT_NE(doc.pathRecord, nullptr);
    EXPECT_EQ(doc.pathRecord->points.size(), kept.size());
}

// A point two thousand million pixels out is refused when the file is read; a path that still
// reaches far off the canvas is stroked only where its dabs can land, so the number of dabs
// follows the canvas, not the path's length.
TEST_F(ViewShapes, AFarOffPathIsRefusedWhenReadAndStrokedOnlyNearTheCanvas)
{
    const std::string dir = TempDir("far");
    CImageDoc& doc = Document(); // 200 x 150
    CImageObjectView& view = View(doc, 43638);
    const std::string far = dir + "/far.pth";
    // 2000000000 still fits in a signed 32-bit integer, so the point is read as a number and
    // refused for its distance, not for overflowing.
    std::ofstream(far) << "[PATH]\nPOINTS=3\nCLOSED=0\nDRAW=0\nSTATE=2\nTYPE=1 X=10 Y=30\n"
                          "TYPE=2 X=2000000000 Y=30\nTYPE=2 X=70 Y=30\n";
    CImageObjectView::PathFileHook = [&](CImageObjectView*, bool, const std::string&) { return far; };
    ASSERT_TRUE(view.OnStrokeCommand(8733));
    ASSERT_EQ(messages_.size(), 1u);
    EXPECT_EQ(messages_[0], "Failed to read path points from " + far);
    EXPECT_EQ(doc.pathRecord, nullptr);

    // A straight line from inside the canvas to x = 130000, drawn with the 1-pixel pencil.
    doc.pathRecord = PathNew(1,
        { PathPointNew(1, 10, 30), PathPointNew(2, 10, 30), PathPointNew(2, 130000, 30), PathPointNew(1, 130000, 30),
            PathPointNew(2, 130000, 30), PathPointNew(2, 130000, 30) },
        false, 2, 0);
    CDibImage* image = doc.GetActiveImage();
    // The counter is a running total, so the test takes the difference across the one command.
    const std::uint64_t before = PaintCoreDabCount();
    ASSERT_TRUE(view.OnStrokeCommand(10866));
    const std::uint64_t dabs = PaintCoreDabCount() - before;
    // The bound is 20 * 350 = 7000 dabs. One dab for each pixel of the path would be about 130000,
    // so walking its full length cannot pass.
    EXPECT_LT(dabs, 20u * (200 + 150)) << "dabs far off the canvas were walked";
    std::set<std::pair<int, int>> expected;
    for (int x = 10; x < 200; ++x)
        expected.insert({ x, 30 });
    EXPECT_EQ(Painted(*image), expected);
}

TEST_F(ViewShapes, PathDialogsAreTheProjectsOwnWithTheirTitlesFilterAndFolder)
{
    const std::string dir = TempDir("dialogs");
    platform::WriteProfileString("path", "dir", dir);
    CImageDoc& doc = Document();
    CImageObjectView& view = View(doc, 43638);
    doc.pathRecord = PathNew(1, { PathPointNew(1, 10, 30), PathPointNew(2, 20, 35), PathPointNew(2, 30, 40) }, false, 2, 0);
    struct Seen {
        QString title;
        QStringList filters;
        QString folder;
        // Starts as true, so the check below fails if the timer's code never filled the record in.
        bool native = true;
    };
    // Saving goes first because the load in the second round picks the file that the first round
    // made.
    for (const bool save : { true, false }) {
        Seen seen;
        // The command blocks while its dialog is open. The timer is set beforehand and fires
        // inside the dialog's own event loop, where it can read the dialog and close it.
        QTimer::singleShot(0, [&] {
            auto* dialog = qobject_cast<QFileDialog*>(QApplication::activeModalWidget());
            ASSERT_NE(dialog, nullptr);
            seen = Seen { dialog->windowTitle(), dialog->nameFilters(), dialog->directory().absolutePath(),
                !dialog->testOption(QFileDialog::DontUseNativeDialog) };
            dialog->selectFile(QString::fromStdString(dir + "/made.pth"));
            // accept is protected in QFileDialog, so it is called by name through the meta-object
            // system. The direct connection runs it before the timer's code returns.
            QMetaObject::invokeMethod(dialog, "accept", Qt::DirectConnection);
        });
        ASSERT_TRUE(view.OnStrokeCommand(save ? 8732 : 8733));
        EXPECT_EQ(seen.title, save ? "Get List File Name" : "Get File Name");
        // The table's description as it stands, then the pattern the dialog filters by.
        EXPECT_EQ(seen.filters, QStringList { "Path (*.PTH) (*.pth)" });
        EXPECT_EQ(seen.folder, QString::fromStdString(dir));
        EXPECT_FALSE(seen.native);
    }
    EXPECT_TRUE(std::filesystem::exists(dir + "/made.pth"));
    EXPECT_TRUE(messages_.empty());
}

TEST_F(ViewShapes, QuickPaintShapesDrawWithThePaintTool)
{
    platform::WriteProfileInt("draw", "fill", 1); // quick shapes are outlines all the same
    struct Case {
        int brushType;
        const char* label;
        std::pair<int, int> onIt; // a pixel of the shape
        std::pair<int, int> inside; // one the outline leaves alone
    };
    // The box from (10, 10) to (60, 40) has its top middle at (35, 10) and its centre at (35, 25).
    // The line is dragged flat along y = 10, so the same two pixels serve for all four shapes.
    const Case cases[] = {
        { 2, "Line", { 35, 10 }, { 35, 25 } },
        { 3, "Rectangle", { 35, 10 }, { 35, 25 } },
        { 4, "Ellipse", { 35, 10 }, { 35, 25 } },
        { 5, "Rounded Rectangle", { 35, 10 }, { 35, 25 } },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        CImageDoc& doc = Document();
        CImageObjectView& view = View(doc, 43638);
        // A global switch, set once the view exists and put back at the end of each round so that
        // later tests use the ordinary paint tool.
        QuickPaintOn = 1;
        platform::WriteProfileInt("brushmask", "brush type", c.brushType);
        const QPoint to = c.brushType == 2 ? QPoint(60, 10) : QPoint(60, 40);
        Drag(view, QPoint(10, 10), to);
        const auto painted = Painted(*doc.GetActiveImage());
        EXPECT_TRUE(painted.count(c.onIt));
        EXPECT_FALSE(painted.count(c.inside));
        ASSERT_FALSE(doc.undoRecords().empty());
        EXPECT_EQ(doc.undoRecords().back()->description, c.label);
        EXPECT_FALSE(view.hasCapture());
        QuickPaintOn = 0;
    }
    platform::WriteProfileInt("draw", "fill", 0);
}

TEST_F(ViewShapes, ThePathCodeAsksTheViewAndShowPathOpensThePathTool)
{
    CImageDoc& doc = Document();
    CImageObjectView& view = View(doc, 43638);
    PathServices& services = GetPathServices();
    EXPECT_EQ(services.ViewDocument(&view), &doc);
    EXPECT_EQ(services.DocumentView(&doc), &view);
    int w = 0, h = 0;
    ASSERT_TRUE(services.CanvasSize(&doc, &w, &h)) << "the document's answers still come through";
    EXPECT_EQ(w, 200);
    // The mode is set through the service and read back through it, then returned to replace
    // before the path is shown.
    services.SetSelectionMode(&view, kChannelSubtract);
    EXPECT_EQ(services.SelectionMode(&view), kChannelSubtract);
    services.SetSelectionMode(&view, kChannelReplace);

    // Something has to be selected, or the check that showing the path deselects would pass by
    // itself.
    doc.selection->CombineRect(kChannelAdd, 5, 5, 10, 10);
    doc.pathRecord = PathNew(1,
        { PathPointNew(1, 10, 30), PathPointNew(2, 20, 35), PathPointNew(2, 30, 40), PathPointNew(1, 70, 30),
            PathPointNew(2, 75, 30), PathPointNew(2, 80, 31) },
        false, 2, 0);
    bool enabled = false;
    ASSERT_TRUE(view.OnUpdateStrokeCommand(8764, &enabled));
    ASSERT_TRUE(enabled);
    ASSERT_TRUE(view.OnStrokeCommand(8764));
    EXPECT_EQ(view.m_nTool, 26);
    EXPECT_TRUE(doc.selection->IsEmpty()) << "the view deselects first";
    const BezierToolLink& link = BezierGetToolLink();
    ASSERT_NE(link.curve, nullptr);
    // The path tool works on a curve reached through this link, and its count must match the six
    // points of the record above.
    EXPECT_EQ(link.curve->count, 6);
}

TEST_F(ViewShapes, StrokedShapesAsAPersonSeesThem)
{
    auto thick = pixeltest::SquareBrush(3);
    // The source installed in SetUp looks at g_brush on each call, so this assignment is enough to
    // draw the whole test with a brush 3 pixels wide.
    g_brush = thick.get();
    CImageDoc& doc = Document();
    CImageObjectView& view = View(doc, 43645);
    struct Stroke {
        unsigned command;
        int fill;
        QPoint from, to;
    };
    const Stroke strokes[] = {
        { 43645, 0, { 10, 130 }, { 190, 100 } },
        { 10863, 0, { 10, 10 }, { 60, 60 } },
        { 10864, 0, { 70, 10 }, { 140, 60 } },
        { 10865, 1, { 150, 10 }, { 190, 60 } },
        { 10865, 0, { 20, 70 }, { 120, 95 } },
    };
    for (const Stroke& each : strokes) {
        platform::WriteProfileInt("draw", "fill", each.fill);
        ASSERT_TRUE(view.OnToolCommand(each.command));
        // All five shapes go onto one document, so each is judged by whether the number of painted
        // pixels grew, not by the total.
        const std::size_t before = Painted(*doc.GetActiveImage()).size();
        Drag(view, each.from, each.to);
        EXPECT_GT(Painted(*doc.GetActiveImage()).size(), before) << each.command;
    }
    platform::WriteProfileInt("draw", "fill", 0);
    // This document has no frame to pass its change notices on: the view is told directly.
    view.OnUpdate(kHintRefreshImage, nullptr);
    view.grab().save(QDir::temp().filePath("tess_view_stroked_shapes.png"));
}

TEST_F(ViewShapes, FarPressesAndEmptyShapesDrawNothing)
{
    // 32767 is the largest signed 16-bit coordinate, far beyond the 60 x 40 canvas on either side.
    const QPoint far(32767, 32767), farUp(32767, -32767), farLeft(-32767, 32767);
    for (const unsigned command : { 43645u, 10863u, 10864u, 10865u, 8787u }) {
        SCOPED_TRACE(command);
        for (const int fill : { 0, 1 }) {
            platform::WriteProfileInt("draw", "fill", fill);
            CImageDoc& doc = Document(60, 40);
            CImageObjectView& view = View(doc, command);
            CDibImage* image = doc.GetActiveImage();
            if (command == 8787) {
                // A curve far to the right of the canvas, ended with a double click.
                QTest::mousePress(&view, Qt::LeftButton, {}, far);
                QTest::mouseRelease(&view, Qt::LeftButton, {}, far);
                Hover(view, farUp);
                QTest::mouseDClick(&view, Qt::LeftButton, {}, farUp);
                EXPECT_FALSE(view.hasCapture());
            } else {
                // Both drags run straight up past the canvas rows, one far to the right and one
                // far to the left. They share rows with the canvas but no column, so any paint
                // would mean a coordinate had wrapped or been clamped onto it.
                Drag(view, far, farUp);
                Drag(view, farLeft, QPoint(-32767, -32767));
                QTest::mouseDClick(&view, Qt::LeftButton, {}, far);
            }
            // A click without a drag makes an empty shape (the line tool lays its one dot).
            if (command != 43645 && command != 8787)
                Drag(view, QPoint(20, 20), QPoint(20, 20));
            EXPECT_TRUE(Painted(*image).empty());
            EXPECT_FALSE(view.m_bFeedback);
        }
    }
    platform::WriteProfileInt("draw", "fill", 0);
}

} // namespace
} // namespace engine

// The editing view's selection work: the Select menu's commands as single undo steps, the shapes
// the gestures build (rounded rectangle, intersect, feather), the magic wand, the polygon and
// freehand lassos and the fill tool driven with the mouse, and presses far off the canvas.
#include "engine/core/DibImage.h"
#include "engine/dialogs/ui/CToolOptionsWnd.h"
#include "engine/dialogs/ui/SelectionToolPanels.h"
#include "engine/document/BucketTool.h"
#include "engine/document/ChannelCommands.h"
#include "engine/document/CImageDoc.h"
#include "engine/document/MoveTool.h"
#include "engine/document/ScissorsTool.h"
#include "engine/document/Sprite.h"
#include "engine/pixel/bezier_tool.h"
#include "engine/pixel/channel.h"
#include "engine/pixel/tools.h"
#include "engine/ui/CImageObjectView.h"
#include "engine/ui/CSelection.h"
#include "engine/ui/ServiceWindowsQt.h"
#include "platform/keystate.h"
#include "platform/profile.h"
#include "tests/engine/ui/ui_fixture.h"
#include "tests/engine/ui/view_fixture.h"
#include "tests/platform/picture_memory.h"

#include "tests/support/keyboard.h"

#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QDir>
#include <QMainWindow>
#include <QMouseEvent>
#include <QTest>

#include <algorithm>
#include <cmath>
#include <functional>
#include <memory>
#include <set>
#include <vector>

namespace engine {
namespace {

constexpr platform::COLORREF kWhite = 0xFFFFFF;
constexpr platform::COLORREF kRed = platform::RGB(220, 20, 30);

// The Feather, Shrink, Grow and Border dialogs as a test answers them.
class SelectionDialogAnswers : public QtServiceWindows {
public:
    bool RunSelectionDialog(unsigned command, int& pixels, bool& edge) override
    {
        CImageObjectView::SelectionDialogValues values { pixels, edge };
        const bool ok = answer && answer(command, values);
        pixels = values.pixels, edge = values.edge;
        return ok;
    }
    std::function<bool(unsigned, CImageObjectView::SelectionDialogValues&)> answer;
};

class ViewSelectionTest : public enginetest::UiFixture {
public:
    void SetUp() override
    {
        UiFixture::SetUp();
        saved_ = GetEngineSettings();
        GetEngineSettings().undoMode = 0; // every step kept
        RegisterBucketTool();
        RegisterMoveTool();
        InstallDocumentServices();
        previousKeys_ = platform::SetKeyStateSource([](int) { return false; });
        SelectionCombineMode = kChannelReplace;
        CImageObjectView::RectSelectOptions = {};
        CImageObjectView::RoundRectSelectOptions = {};
        CImageObjectView::LassoSelectOptions = {};
        CImageObjectView::RoundRectCornerRatio = 1.0;
        previousWindows_ = SetServiceWindows(&dialogs_);
    }
    void TearDown() override
    {
        SetServiceWindows(previousWindows_);
        ActiveToolFree();
        platform::SetKeyStateSource(previousKeys_);
        view_.reset();
        frame_.reset();
        if (doc_)
            doc_->DeleteContents();
        doc_.reset();
        GetEngineSettings() = saved_;
        BucketContiguous = 0;
        UiFixture::TearDown();
    }
    // A white document shown at zoom 1 with the canvas at the client origin.
    CImageObjectView& Open(int w, int h)
    {
        doc_ = enginetest::NewWhiteDocument(w, h);
        view_ = std::make_unique<CImageObjectView>(*doc_);
        view_->resize(w + 20, h + 20);
        view_->OnInitialUpdate();
        (void)view_->grab(); // the first paint makes the off-screen picture
        EXPECT_EQ(view_->m_ptOrigin.x, 0);
        EXPECT_EQ(view_->m_ptOrigin.y, 0);
        return *view_;
    }
    // The view shown in a frame window, as the editor shows it: the first tool chosen then
    // makes the tool-options bar in that frame.
    void PutInFrame()
    {
        frame_ = std::make_unique<QMainWindow>();
        frame_->setCentralWidget(view_.get());
    }
    CChannel& Mask() { return *doc_->selection; }
    std::vector<int> MaskBytes()
    {
        std::vector<int> out;
        for (int y = 0; y < Mask().Height(); ++y)
            for (int x = 0; x < Mask().Width(); ++x)
                out.push_back(Mask().Value(x, y));
        return out;
    }
    void Paint(int x1, int y1, int x2, int y2, platform::COLORREF colour)
    {
        CDibImage* image = doc_->GetActiveImage();
        for (int y = y1; y < y2; ++y)
            for (int x = x1; x < x2; ++x)
                image->SetPixelRGB(x, y, colour);
    }
    platform::COLORREF Pixel(int x, int y)
    {
        platform::COLORREF c = 0;
        doc_->GetActiveImage()->GetPixelRGB(x, y, &c);
        return c;
    }
    // Two unconnected red squares on the white.
    void PaintTwoBlobs()
    {
        Paint(5, 5, 20, 20, kRed);
        Paint(50, 25, 70, 45, kRed);
    }
    // 1 or 2 inside a square, else 0.
    static int BlobAt(int x, int y)
    {
        if (x >= 5 && x < 20 && y >= 5 && y < 20)
            return 1;
        return x >= 50 && x < 70 && y >= 25 && y < 45 ? 2 : 0;
    }
    // The mask at each point: 255 for the first list, 0 for the second.
    void ExpectSelected(std::initializer_list<QPoint> in, std::initializer_list<QPoint> out)
    {
        for (const QPoint& p : in)
            EXPECT_EQ(Mask().Value(p.x(), p.y()), 255) << p.x() << "," << p.y();
        for (const QPoint& p : out)
            EXPECT_EQ(Mask().Value(p.x(), p.y()), 0) << p.x() << "," << p.y();
    }
    // The lasso command with the kind kept: 0 polygon, 1 freehand.
    int ChooseLasso(int kind)
    {
        platform::WriteProfileInt("Default", "freehand", kind);
        EXPECT_TRUE(view_->OnToolCommand(43647));
        return view_->m_nTool;
    }
    void Click(QPoint at) { QTest::mouseClick(view_.get(), Qt::LeftButton, {}, at); }
    // A click that records exactly one undo step.
    void ClickOneStep(QPoint at)
    {
        const int steps = doc_->undoStepCount();
        Click(at);
        EXPECT_EQ(doc_->undoStepCount(), steps + 1);
    }
    // A move with no button held, as the window system sends it to a view that tracks the mouse.
    void Hover(QPoint at)
    {
        QMouseEvent move(QEvent::MouseMove, at, view_->mapToGlobal(at), Qt::NoButton, Qt::NoButton, Qt::NoModifier);
        QApplication::sendEvent(view_.get(), &move);
    }

    EngineSettings saved_;
    std::unique_ptr<CImageDoc> doc_;
    std::unique_ptr<QMainWindow> frame_; // declared before the view, which goes first
    std::unique_ptr<CImageObjectView> view_;
    SelectionDialogAnswers dialogs_;
    ServiceWindows* previousWindows_ = nullptr;
    platform::KeyStateSource previousKeys_;
};

TEST_F(ViewSelectionTest, EachMaskCommandIsOneUndoStepThatGivesTheBytesBack)
{
    CImageObjectView& view = Open(80, 60);
    struct Row {
        unsigned command;
        int pixels; // handed back by the dialog
        bool edge;
        bool featheredFirst; // a soft mask, so that Sharpen has something to do
        const char* label;
    };
    const Row rows[] = {
        { 43825, 0, false, false, "Select Invert" },
        { 43049, 3, false, false, "Select Feather" },
        { 43050, 5, true, false, "Select Shrink" },
        { 43051, 4, false, false, "Select Grow" },
        { 8654, 2, false, false, "Select Border" },
        { 8655, 0, false, true, "Select Sharpen" },
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.command);
        view.SelectRectangle(15, 10, 40, 30, kChannelReplace);
        if (row.featheredFirst)
            view.FeatherSelection(4);
        dialogs_.answer = [&row](unsigned command, CImageObjectView::SelectionDialogValues& v) {
            EXPECT_EQ(command, row.command);
            v.pixels = row.pixels, v.edge = row.edge;
            return true;
        };
        const std::vector<int> before = MaskBytes();
        const int steps = doc_->undoStepCount();
        ASSERT_TRUE(view.OnSelectionCommand(row.command));
        EXPECT_NE(MaskBytes(), before);
        EXPECT_EQ(doc_->undoStepCount(), steps + 1);
        EXPECT_EQ(doc_->GetUndoText(), row.label);
        doc_->UndoSteps(true, true, nullptr);
        EXPECT_EQ(MaskBytes(), before);
    }
    // Shrink keeps what the dialog said; the Feather dialog starts at what it was last given.
    EXPECT_EQ(platform::GetProfileInt("shrink", "pixel", -1), 5);
    EXPECT_EQ(platform::GetProfileInt("shrink", "edge", -1), 1);
    EXPECT_EQ(platform::GetProfileInt("grow", "pixel", -1), 4);
    EXPECT_EQ(platform::GetProfileInt("border", "pixel", -1), 2);
    EXPECT_EQ(CImageObjectView::FeatherRadius, 4u);

    // A cancelled dialog (or none at all) changes and writes nothing.
    platform::WriteProfileInt("grow", "pixel", 7);
    for (bool installed : { true, false }) {
        dialogs_.answer = nullptr;
        SetServiceWindows(installed ? &dialogs_ : nullptr);
        if (installed)
            dialogs_.answer = [](unsigned, CImageObjectView::SelectionDialogValues& v) {
                v.pixels = 9;
                return false;
            };
        const std::vector<int> before = MaskBytes();
        const int steps = doc_->undoStepCount();
        for (unsigned command : { 43049u, 43050u, 43051u, 8654u })
            view.OnSelectionCommand(command);
        EXPECT_EQ(MaskBytes(), before);
        EXPECT_EQ(doc_->undoStepCount(), steps);
        EXPECT_EQ(platform::GetProfileInt("shrink", "pixel", -1), 5);
        EXPECT_EQ(platform::GetProfileInt("grow", "pixel", -1), 7);
    }
}

// Whether the pixel centre row of an ellipse box covers column px, by the rule of the mask's
// hard-edged ellipses: per row a run from round(cx - r) to round(cx + r).
bool InEllipse(int px, int py, int x, int y, int w, int h)
{
    if (py < y || py >= y + h)
        return false;
    const double a2 = w * w / 4.0, b2 = h * h / 4.0;
    const double cx = x + w / 2.0, cy = y + h / 2.0;
    const double dy = py + 0.5 - cy;
    const double r = std::sqrt(std::max(0.0, a2 - a2 * dy * dy / b2));
    return px >= std::lround(cx - r) && px < std::lround(cx + r);
}

TEST_F(ViewSelectionTest, RoundedRectangleIsTwoEndEllipsesAndTheBandBetween)
{
    CImageObjectView& view = Open(200, 120);
    CImageObjectView::RoundRectSelectOptions.antialias = 0;
    struct Case {
        int x, y, w, h;
        double ratio;
    };
    // Wide with full round ends; tall with ends of half the width.
    for (const Case& c : { Case { 30, 20, 100, 40, 1.0 }, Case { 150, 10, 30, 90, 0.5 } }) {
        SCOPED_TRACE(c.w);
        CImageObjectView::RoundRectCornerRatio = c.ratio;
        view.SelectRoundedRectangle(c.x, c.y, c.w, c.h, kChannelReplace);
        const int g = static_cast<int>(std::min(c.w, c.h) * c.ratio);
        int selected = 0;
        for (int py = 0; py < 120; ++py)
            for (int px = 0; px < 200; ++px) {
                bool in = false;
                if (c.w > c.h)
                    in = InEllipse(px, py, c.x, c.y, g, c.h) || InEllipse(px, py, c.x + c.w - g, c.y, g, c.h)
                        || (px >= c.x + g / 2 && px < c.x + g / 2 + c.w - g && py >= c.y && py < c.y + c.h);
                else
                    in = InEllipse(px, py, c.x, c.y, c.w, g) || InEllipse(px, py, c.x, c.y + c.h - g, c.w, g)
                        || (py >= c.y + g / 2 && py < c.y + g / 2 + c.h - g && px >= c.x && px < c.x + c.w);
                ASSERT_EQ(Mask().Value(px, py), in ? 255 : 0) << px << "," << py;
                selected += in;
            }
        EXPECT_GT(selected, c.w * c.h * 3 / 4);
        EXPECT_EQ(Mask().Value(c.x, c.y), 0) << "the corner is cut off";
    }
    // The wide shape again: the centre band starts at x + 20 and ends 20 before the right.
    CImageObjectView::RoundRectCornerRatio = 1.0;
    view.SelectRoundedRectangle(30, 20, 100, 40, kChannelReplace);
    ExpectSelected({ QPoint(50, 20), QPoint(109, 20), QPoint(30, 40), QPoint(129, 40) }, { QPoint(130, 40) });

    // Subtracting it from everything leaves exactly the rest.
    const std::vector<int> shape = MaskBytes();
    ASSERT_TRUE(view.OnSelectionCommand(43777));
    const int steps = doc_->undoStepCount();
    view.SelectRoundedRectangle(30, 20, 100, 40, kChannelSubtract);
    EXPECT_EQ(doc_->undoStepCount(), steps + 1);
    EXPECT_EQ(doc_->GetUndoText(), "Rounded Rectangle Select");
    const std::vector<int> rest = MaskBytes();
    for (std::size_t i = 0; i < rest.size(); ++i)
        ASSERT_EQ(rest[i], 255 - shape[i]) << i;
}

TEST_F(ViewSelectionTest, IntersectKeepsTheOverlapAndFeatherSoftensItInside)
{
    CImageObjectView& view = Open(120, 80);
    for (int feather : { 0, 8 }) {
        SCOPED_TRACE(feather);
        CImageObjectView::RectSelectOptions.feather = 0;
        view.SelectRectangle(10, 10, 40, 30, kChannelReplace);
        CImageObjectView::RectSelectOptions.feather = feather;
        const int steps = doc_->undoStepCount();
        view.SelectRectangle(30, 20, 40, 30, kChannelIntersect);
        EXPECT_EQ(doc_->undoStepCount(), steps + 1);
        EXPECT_EQ(doc_->GetUndoText(), "Rectangle Select");
        int soft = 0;
        for (int y = 0; y < 80; ++y)
            for (int x = 0; x < 120; ++x) {
                const bool overlap = x >= 30 && x < 50 && y >= 20 && y < 40;
                const int v = Mask().Value(x, y);
                if (!overlap)
                    ASSERT_EQ(v, feather ? v : 0) << x << "," << y;
                if (feather == 0 && overlap)
                    ASSERT_EQ(v, 255) << x << "," << y;
                // Nothing outside the first rectangle survives the intersection.
                if (x < 10 || x >= 50 || y < 10 || y >= 40)
                    ASSERT_EQ(v, 0) << x << "," << y;
                soft += v > 0 && v < 255;
            }
        if (feather) {
            EXPECT_GT(soft, 40);
            EXPECT_LT(Mask().Value(30, 30), 255) << "the edge is soft";
            EXPECT_GT(Mask().Value(30, 30), 0);
        } else {
            EXPECT_EQ(soft, 0);
        }
    }
}

TEST_F(ViewSelectionTest, MagicWandContiguousOffTakesUnconnectedPixelsOfTheSeedColour)
{
    CImageObjectView& view = Open(80, 50);
    PaintTwoBlobs();
    ASSERT_TRUE(view.OnToolCommand(10855));
    ASSERT_EQ(view.m_nTool, 24);
    platform::WriteProfileInt("fuzz", "antialias", 0);
    for (int contiguous : { 1, 0 }) {
        SCOPED_TRACE(contiguous);
        platform::WriteProfileInt("fuzz", "contiguous", contiguous);
        view.Deselect();
        ClickOneStep(QPoint(10, 10));
        for (int y = 0; y < 50; ++y)
            for (int x = 0; x < 80; ++x) {
                const int blob = BlobAt(x, y);
                ASSERT_EQ(Mask().Value(x, y), blob == 1 || (blob == 2 && !contiguous) ? 255 : 0) << x << "," << y;
            }
    }
    // Adding the white around them makes the whole canvas selected, as one "Fuzzy Select" step.
    SelectionCombineMode = kChannelAdd;
    Click(QPoint(40, 5));
    EXPECT_EQ(doc_->GetUndoText(), "Fuzzy Select");
    EXPECT_EQ(Mask().Value(79, 49), 255);
    EXPECT_EQ(Mask().Value(40, 30), 255);
}

TEST_F(ViewSelectionTest, PolygonLassoClosesOnItsFirstPointOnly)
{
    CImageObjectView& view = Open(100, 70);
    ASSERT_EQ(ChooseLasso(0), 14);
    Click(QPoint(10, 10));
    Click(QPoint(60, 10));
    Hover(QPoint(60, 40));
    Click(QPoint(60, 40));
    Hover(QPoint(30, 55));
    EXPECT_EQ(view.m_ptEnd.x, 30) << "the rubber edge follows the mouse";
    view.grab().save(QDir::temp().filePath("tess_view_polygon_lasso.png"));
    Click(QPoint(10, 40));
    // One pixel beside the first point is one more corner.
    Click(QPoint(11, 10));
    EXPECT_TRUE(view.hasCapture());
    EXPECT_EQ(view.m_points.size(), 5u);
    EXPECT_TRUE(Mask().IsEmpty());
    Click(QPoint(10, 10));
    EXPECT_FALSE(view.hasCapture());
    EXPECT_EQ(doc_->GetUndoText(), "Select");
    ExpectSelected({ QPoint(35, 25), QPoint(58, 38) }, { QPoint(5, 5), QPoint(70, 25), QPoint(35, 50) });

    // A polygon of one point builds nothing on a right click; a double click then lets go of the
    // selection.
    const std::vector<int> before = MaskBytes();
    const int steps = doc_->undoStepCount();
    Click(QPoint(80, 60));
    QTest::mouseClick(&view, Qt::RightButton, {}, QPoint(85, 60));
    EXPECT_FALSE(view.hasCapture());
    EXPECT_EQ(MaskBytes(), before);
    EXPECT_EQ(doc_->undoStepCount(), steps);
    Click(QPoint(80, 60));
    QTest::mouseDClick(&view, Qt::LeftButton, {}, QPoint(80, 60));
    EXPECT_TRUE(Mask().IsEmpty());

    // Three corners closed with a double click make a triangle. A double click's first press
    // is a click of its own.
    Click(QPoint(10, 10));
    Click(QPoint(90, 10));
    Click(QPoint(10, 60));
    QTest::mouseDClick(&view, Qt::LeftButton, {}, QPoint(10, 60));
    EXPECT_FALSE(view.hasCapture());
    ExpectSelected({ QPoint(20, 15) }, { QPoint(80, 55) });
}

TEST_F(ViewSelectionTest, FreehandLassoSelectsItsOutlineUnlessReleasedAtItsPress)
{
    CImageObjectView& view = Open(100, 70);
    ASSERT_EQ(ChooseLasso(1), 12);
    auto drag = [&view](const std::vector<QPoint>& path) {
        QTest::mousePress(&view, Qt::LeftButton, {}, path.front());
        for (std::size_t i = 1; i < path.size(); ++i)
            QTest::mouseMove(&view, path[i]);
    };
    drag({ QPoint(10, 10), QPoint(60, 10), QPoint(60, 50), QPoint(10, 50) });
    EXPECT_TRUE(view.hasCapture());
    view.grab().save(QDir::temp().filePath("tess_view_freehand_lasso.png"));
    QTest::mouseRelease(&view, Qt::LeftButton, {}, QPoint(10, 50));
    EXPECT_FALSE(view.hasCapture());
    ExpectSelected({ QPoint(35, 30), QPoint(15, 15) }, { QPoint(70, 30), QPoint(35, 60) });

    const std::vector<int> before = MaskBytes();
    const int steps = doc_->undoStepCount();
    drag({ QPoint(70, 10), QPoint(90, 10), QPoint(90, 40), QPoint(70, 10) });
    QTest::mouseRelease(&view, Qt::LeftButton, {}, QPoint(70, 10));
    EXPECT_EQ(MaskBytes(), before);
    EXPECT_EQ(doc_->undoStepCount(), steps);
}

TEST_F(ViewSelectionTest, FillToolContiguousFillsTheBlobOtherwiseEveryPixelOfTheColour)
{
    CImageObjectView& view = Open(80, 50);
    GetEngineSettings().foregroundColor = platform::RGB(0, 0, 255);
    PaintTwoBlobs();
    ASSERT_TRUE(view.OnToolCommand(43644));
    for (int contiguous : { 1, 0 }) {
        SCOPED_TRACE(contiguous);
        BucketContiguous = contiguous;
        ClickOneStep(QPoint(10, 10));
        for (int y = 0; y < 50; ++y)
            for (int x = 0; x < 80; ++x) {
                const int blob = BlobAt(x, y);
                const platform::COLORREF want
                    = blob == 1 || (blob == 2 && !contiguous) ? platform::RGB(0, 0, 255) : blob ? kRed : kWhite;
                ASSERT_EQ(Pixel(x, y), want) << x << "," << y;
            }
        doc_->UndoSteps(true, true, nullptr);
        EXPECT_EQ(Pixel(10, 10), kRed);
        EXPECT_EQ(Pixel(60, 30), kRed);
    }
    // Without contiguous the selection still bounds the fill.
    view.SelectRectangle(0, 0, 60, 50, kChannelReplace);
    Click(QPoint(10, 10));
    EXPECT_EQ(Pixel(55, 30), platform::RGB(0, 0, 255));
    EXPECT_EQ(Pixel(65, 30), kRed);
}

TEST_F(ViewSelectionTest, OnePixelMovesFloatTheSelectionFirstOneMoveStepEach)
{
    CImageObjectView& view = Open(60, 40);
    Paint(10, 10, 30, 20, kRed);
    view.SelectRectangle(10, 10, 20, 10, kChannelReplace);
    bool enabled = true;
    ASSERT_TRUE(view.OnUpdateSelectionCommand(37102, &enabled));
    EXPECT_FALSE(enabled) << "only with the move tool";
    ASSERT_TRUE(view.OnToolCommand(43798));
    ASSERT_TRUE(view.OnUpdateSelectionCommand(37102, &enabled));
    EXPECT_TRUE(enabled);
    for (int press = 1; press <= 2; ++press) {
        const int steps = doc_->undoStepCount();
        ASSERT_TRUE(view.OnSelectionCommand(37102));
        EXPECT_EQ(doc_->undoStepCount(), steps + 1);
        EXPECT_EQ(doc_->GetUndoText(), "Move");
        ASSERT_NE(doc_->floatingLayer, nullptr);
        EXPECT_EQ(doc_->floatingLayer->GetPosition().x, 10 + press);
    }
    ASSERT_TRUE(view.OnUpdateSelectionCommand(8657, &enabled));
    EXPECT_FALSE(enabled) << "a layer floats already";
}

// The move tool's arrow keys, pressed in the view: the layer moves one pixel (25 with Shift);
// with Alt the outline moves one pixel and keeps its size.
TEST_F(ViewSelectionTest, TheMoveToolsArrowKeysMoveTheLayerOrWithAltTheOutline)
{
    CImageObjectView& view = Open(60, 40);
    std::set<int> held;
    platform::SetKeyStateSource([&held](int key) { return held.count(key) > 0; });
    Paint(10, 10, 30, 20, kRed);
    view.SelectRectangle(10, 10, 20, 10, kChannelReplace);
    ASSERT_TRUE(view.OnToolCommand(43798));
    // The selected pixels' count and leftmost column.
    const auto outline = [this] {
        int count = 0, left = 60;
        for (int y = 0; y < 40; ++y)
            for (int x = 0; x < 60; ++x)
                if (Mask().Value(x, y) == 255)
                    ++count, left = std::min(left, x);
        return std::pair(count, left);
    };
    EXPECT_EQ(outline(), std::pair(200, 10));
    held = { platform::kVkMenu };
    testkeys::BringForward(&view); // the view takes the keyboard as its window comes forward
    testkeys::Click(Qt::Key_Left, Qt::AltModifier);
    EXPECT_LE(outline().first, 200) << "the outline moves, nothing is added to it";
    ASSERT_NE(doc_->floatingLayer, nullptr);
    EXPECT_EQ(doc_->floatingLayer->GetPosition().x, 10) << "the layer stays";

    held.clear();
    testkeys::Click(Qt::Key_Right);
    EXPECT_EQ(doc_->floatingLayer->GetPosition().x, 11);
    EXPECT_EQ(doc_->GetUndoText(), "Move");
    held = { platform::kVkShift };
    testkeys::Click(Qt::Key_Right, Qt::ShiftModifier);
    EXPECT_EQ(doc_->floatingLayer->GetPosition().x, 36);
    EXPECT_EQ(doc_->floatingLayer->GetPosition().y, 10);
}

TEST_F(ViewSelectionTest, TheAntsOfAFloatingEllipseGoRoundTheEllipseNotItsBox)
{
    CImageObjectView& view = Open(60, 40);
    Paint(0, 0, 60, 40, kRed);
    view.SelectEllipse(10, 10, 30, 20, kChannelReplace);
    ASSERT_TRUE(view.OnToolCommand(43798));
    ASSERT_TRUE(view.OnSelectionCommand(37102)); // floats the selection and moves it one pixel right
    ASSERT_NE(doc_->floatingLayer, nullptr);
    CSelection* ants = view.Selection();
    ants->Start(true);
    ASSERT_TRUE(ants->StartMarching());
    const QImage& overlay = view.AntsOverlay();
    const auto drawn = [&](int x, int y) {
        const QPoint at = view.CanvasToClient(x, y);
        return qAlpha(overlay.pixel(at)) != 0;
    };
    // The ellipse, moved to x 11..41, y 10..30: its ends and its top and bottom are outlined,
    // the corners of its box are not.
    EXPECT_TRUE(drawn(11, 20));
    EXPECT_TRUE(drawn(40, 20));
    EXPECT_TRUE(drawn(26, 10));
    EXPECT_TRUE(drawn(26, 29));
    for (const QPoint corner : { QPoint(11, 10), QPoint(40, 10), QPoint(11, 29), QPoint(40, 29) })
        EXPECT_FALSE(drawn(corner.x(), corner.y())) << corner.x() << "," << corner.y();
    SaveGrab(view, "floating_ellipse_ants");
}

TEST_F(ViewSelectionTest, PressesFarOffTheCanvasChangeNothingAndReadNothingOutside)
{
    CImageObjectView& view = Open(40, 30);
    Paint(0, 0, 40, 30, kRed);
    struct Tool {
        unsigned command;
        int freehandKind; // for the lasso command
    };
    const Tool tools[] = { { 43646, 0 }, { 10870, 0 }, { 42982, 0 }, { 10855, 0 }, { 32856, 0 }, { 43647, 0 },
        { 43647, 1 }, { 43644, 0 } };
    const QPoint far[] = { QPoint(32767, 32767), QPoint(-32767, -32767), QPoint(-32767, 32767) };
    for (int contiguous : { 0, 1 }) {
        BucketContiguous = contiguous;
        platform::WriteProfileInt("fuzz", "contiguous", contiguous);
        for (const Tool& tool : tools) {
            SCOPED_TRACE(tool.command);
            platform::WriteProfileInt("Default", "freehand", tool.freehandKind);
            ASSERT_TRUE(view.OnToolCommand(tool.command));
            for (const QPoint& at : far) {
                // QTest clips nothing: the events carry the points as they are.
                view.OnLButtonDown(0, POINT { at.x(), at.y() });
                view.OnMouseMove(1, POINT { -at.x(), at.y() });
                view.OnLButtonUp(0, POINT { -at.x(), -at.y() });
                view.OnRButtonDown(2, POINT { at.x(), at.y() });
                view.OnLButtonDblClk(1, POINT { at.x(), at.y() });
            }
        }
    }
    EXPECT_EQ(Pixel(20, 15), kRed);

    // A freehand outline around the canvas, far outside it, selects what it holds.
    CImageObjectView::LassoSelectOptions.antialias = 0;
    ChooseLasso(1);
    view.OnLButtonDown(1, POINT { -30000, -30000 });
    view.OnMouseMove(1, POINT { 30000, -30000 });
    view.OnMouseMove(1, POINT { 30000, 30000 });
    view.OnMouseMove(1, POINT { -30000, 30000 });
    view.OnLButtonUp(0, POINT { -30000, 29999 });
    // (The scan conversion lays far points on the mask's border, so the border stays out.)
    for (int y = 1; y < 29; ++y)
        for (int x = 1; x < 39; ++x)
            ASSERT_EQ(Mask().Value(x, y), 255) << x << "," << y;
    EXPECT_LT(view.m_points.size(), 20u);
}

TEST_F(ViewSelectionTest, SelectByColorTakesEveryPixelOfTheColourIntoTheSelection)
{
    CImageObjectView& view = Open(80, 50);
    PaintTwoBlobs();
    view.SelectRectangle(0, 0, 10, 10, kChannelReplace);
    view.SelectByColor(kRed, 0, kChannelAdd, false, false, 0);
    EXPECT_EQ(doc_->GetUndoText(), "Select By Color");
    for (int y = 0; y < 50; ++y)
        for (int x = 0; x < 80; ++x)
            ASSERT_EQ(Mask().Value(x, y), BlobAt(x, y) || (x < 10 && y < 10) ? 255 : 0) << x << "," << y;
    // Feathered, the edges of the squares come out soft.
    view.SelectByColor(kRed, 0, kChannelReplace, false, true, 3);
    EXPECT_GT(Mask().Value(12, 12), 200);
    EXPECT_GT(Mask().Value(5, 12), 0);
    EXPECT_LT(Mask().Value(5, 12), 255);
    EXPECT_EQ(Mask().Value(35, 5), 0);
}

TEST_F(ViewSelectionTest, RedEyeTakesTheRedOutOfTheClickedSpotOnly)
{
    CImageObjectView& view = Open(80, 60);
    Paint(0, 0, 80, 60, platform::RGB(128, 128, 128));
    Paint(20, 20, 30, 30, kRed);
    Paint(60, 20, 70, 30, kRed); // beyond the search radius of the click
    ASSERT_TRUE(view.OnToolCommand(32856));
    ASSERT_EQ(view.m_nTool, 43);
    ClickOneStep(QPoint(25, 25));
    EXPECT_EQ(Pixel(25, 25), platform::RGB((20 + 30) / 2, 20, 30));
    EXPECT_EQ(Pixel(21, 28), platform::RGB((20 + 30) / 2, 20, 30));
    EXPECT_EQ(Pixel(10, 10), platform::RGB(128, 128, 128));
    EXPECT_EQ(Pixel(65, 25), kRed);
}

TEST_F(ViewSelectionTest, RedEyeTakesThePanelsColourChoice)
{
    CImageObjectView& view = Open(80, 60);
    GetEngineSettings().foregroundColor = platform::RGB(0, 0, 255);
    GetEngineSettings().backgroundColor = platform::RGB(0, 255, 0);
    Paint(0, 0, 80, 60, platform::RGB(128, 128, 128));
    Paint(10, 10, 20, 20, kRed);
    const std::vector<std::uint8_t> before = testsupport::BlockBytes(doc_->GetActiveImage()->dib);
    // Choosing the tool shows its panel on the tool-options bar; the colour is chosen there.
    PutInFrame();
    view.ToolAction(32856)->trigger();
    ASSERT_EQ(view.m_nTool, 43);
    ASSERT_NE(ToolOptionsWindow(), nullptr);
    CToolPanel* panel = ToolOptionsWindow()->CurrentPanel();
    ASSERT_NE(panel, nullptr);
    ASSERT_EQ(panel->templateId(), 30293u);
    auto* colour = panel->Control<QComboBox>(1597);
    ASSERT_NE(colour, nullptr);
    // Each entry of the list recolours the clicked spot its own way, as one "Red Eye" step that
    // undo takes back whole; the grey around the spot is never touched.
    struct Case {
        int entry;
        const char* leads; // the channel that is strongest in the spot afterwards
    };
    for (const Case& c : { Case { 1, "blue" }, Case { 2, "green" }, Case { 0, "none" } }) {
        SCOPED_TRACE(c.entry);
        colour->setCurrentIndex(c.entry);
        ClickOneStep(QPoint(15, 15));
        EXPECT_EQ(doc_->GetUndoText(), "Red Eye");
        for (const QPoint p : { QPoint(15, 15), QPoint(10, 10), QPoint(19, 19) }) {
            const platform::COLORREF now = Pixel(p.x(), p.y());
            const int r = platform::GetRValue(now), g = platform::GetGValue(now), b = platform::GetBValue(now);
            if (c.entry == 1)
                EXPECT_GT(b, std::max(r, g)) << p.x() << "," << p.y();
            else if (c.entry == 2)
                EXPECT_GT(g, std::max(r, b)) << p.x() << "," << p.y();
            else
                EXPECT_EQ(now, platform::RGB((20 + 30) / 2, 20, 30)) << p.x() << "," << p.y();
        }
        EXPECT_EQ(Pixel(9, 15), platform::RGB(128, 128, 128));
        EXPECT_EQ(Pixel(20, 15), platform::RGB(128, 128, 128));
        doc_->UndoSteps(true, true, nullptr);
        EXPECT_EQ(testsupport::BlockBytes(doc_->GetActiveImage()->dib), before);
    }
}

TEST_F(ViewSelectionTest, AnotherLayerUnderTheWandWhileALayerFloatsIsRefused)
{
    CImageObjectView& view = Open(80, 50);
    PaintTwoBlobs();
    view.SelectRectangle(5, 5, 15, 15, kChannelReplace);
    ASSERT_TRUE(view.OnSelectionCommand(8657));
    ASSERT_NE(doc_->floatingLayer, nullptr);
    ASSERT_EQ(doc_->activeLayer, doc_->floatingLayer);
    const std::vector<int> before = MaskBytes();
    const int steps = doc_->undoStepCount();
    for (unsigned tool : { 10855u, 32856u }) {
        ASSERT_TRUE(view.OnToolCommand(tool));
        messages_.clear();
        Click(QPoint(60, 30));
        ASSERT_EQ(messages_.size(), 1u);
        EXPECT_EQ(messages_[0], "It is empty selection.  Please check Layer dialog for active layer.  ");
    }
    EXPECT_EQ(MaskBytes(), before);
    EXPECT_EQ(doc_->undoStepCount(), steps);

    // A double click lets go of the floating layer and the selection.
    QTest::mouseDClick(&view, Qt::LeftButton, {}, QPoint(60, 30));
    EXPECT_EQ(doc_->floatingLayer, nullptr);
    EXPECT_TRUE(Mask().IsEmpty());
}

TEST_F(ViewSelectionTest, RoundedMarqueeDragSelectsTheRoundedShape)
{
    CImageObjectView& view = Open(160, 80);
    ASSERT_TRUE(view.OnToolCommand(10870));
    ASSERT_EQ(view.m_nTool, 2);
    QTest::mousePress(&view, Qt::LeftButton, {}, QPoint(30, 20));
    QTest::mouseMove(&view, QPoint(130, 60));
    QTest::mouseRelease(&view, Qt::LeftButton, {}, QPoint(130, 60));
    EXPECT_EQ(doc_->GetUndoText(), "Select");
    ExpectSelected({ QPoint(80, 40), QPoint(31, 40), QPoint(80, 20) }, { QPoint(30, 20), QPoint(129, 59) });
}

// With no tool-options window made yet, a dragged marquee takes the feather its panel stored.
TEST_F(ViewSelectionTest, AMarqueeBeforeAnyPanelTakesTheStoredFeather)
{
    CImageObjectView& view = Open(120, 80);
    platform::WriteProfileInt("rect", "feather", 8);
    ASSERT_TRUE(view.OnToolCommand(43646));
    ASSERT_EQ(view.m_nTool, 1);
    ASSERT_EQ(ToolOptionsWindow(), nullptr);
    QTest::mousePress(&view, Qt::LeftButton, {}, QPoint(30, 20));
    QTest::mouseMove(&view, QPoint(90, 60));
    QTest::mouseRelease(&view, Qt::LeftButton, {}, QPoint(90, 60));
    EXPECT_EQ(Mask().Value(60, 40), 255);
    EXPECT_GT(Mask().Value(30, 40), 0);
    EXPECT_LT(Mask().Value(30, 40), 255) << "the edge is soft";
}

// Over a selection tool, held Shift adds the next shape, held Ctrl takes it away and both
// intersect; the tool-options bar shows the mode while the keys are down, and any key going up
// gives replace back.
TEST_F(ViewSelectionTest, HeldShiftAddsHeldCtrlSubtractsAndBothIntersect)
{
    CImageObjectView& view = Open(100, 60);
    std::set<int> held;
    platform::SetKeyStateSource([&held](int key) { return held.count(key) > 0; });
    PutInFrame();
    // A new picture starts with the rectangle marquee, which is chosen again to show its panel.
    view.ToolAction(42982)->trigger();
    view.ToolAction(43646)->trigger();
    ASSERT_EQ(view.m_nTool, 1);
    CToolOptionsWnd* bar = ToolOptionsWindow();
    ASSERT_NE(bar, nullptr);
    auto* panel = dynamic_cast<CSelectionToolPanel*>(bar->CurrentPanel());
    ASSERT_NE(panel, nullptr);
    auto drag = [&view](QPoint from, QPoint to, Qt::KeyboardModifiers keys) {
        QTest::mousePress(&view, Qt::LeftButton, keys, from);
        QTest::mouseMove(&view, to);
        QTest::mouseRelease(&view, Qt::LeftButton, keys, to);
    };
    struct Key {
        Qt::Key qt;
        int virtualKey;
        Qt::KeyboardModifier modifier;
    };
    const Key shift { Qt::Key_Shift, platform::kVkShift, Qt::ShiftModifier };
    const Key ctrl { Qt::Key_Control, platform::kVkControl, Qt::ControlModifier };
    // The keys go down in order, the drag runs with them held, and they come up again.
    auto dragHolding = [&](std::vector<Key> keys, QPoint from, QPoint to, int shownMode) {
        Qt::KeyboardModifiers modifiers;
        for (const Key& key : keys) {
            held.insert(key.virtualKey);
            modifiers |= key.modifier;
            testkeys::BringForward(&view); // the view takes the keyboard as its window comes forward
            testkeys::Press(key.qt, modifiers);
        }
        EXPECT_TRUE(panel->ModeButtonPushed(shownMode));
        drag(from, to, modifiers);
        for (const Key& key : keys) {
            held.erase(key.virtualKey);
            modifiers &= ~key.modifier;
            testkeys::Release(key.qt, modifiers);
        }
        EXPECT_EQ(SelectionCombineMode, kChannelReplace);
        EXPECT_TRUE(panel->ModeButtonPushed(kChannelReplace));
    };

    drag(QPoint(10, 10), QPoint(30, 30), {});
    dragHolding({ shift }, QPoint(50, 10), QPoint(70, 30), kChannelAdd);
    ExpectSelected({ QPoint(15, 15), QPoint(55, 15) }, { QPoint(40, 15), QPoint(75, 15) });
    dragHolding({ ctrl }, QPoint(12, 20), QPoint(68, 40), kChannelSubtract);
    ExpectSelected({ QPoint(15, 15), QPoint(55, 15) }, { QPoint(15, 25), QPoint(55, 25) });
    dragHolding({ shift, ctrl }, QPoint(20, 0), QPoint(60, 18), kChannelIntersect);
    ExpectSelected({ QPoint(25, 15), QPoint(55, 15) }, { QPoint(15, 15), QPoint(65, 15) });

    // A plain drag replaces again.
    drag(QPoint(80, 40), QPoint(90, 50), {});
    ExpectSelected({ QPoint(85, 45) }, { QPoint(25, 15), QPoint(55, 15) });

    // With the bar's switch off the keys leave the mode alone.
    GetEngineSettings().toolOptions = 0;
    held.insert(platform::kVkShift);
    testkeys::Press(Qt::Key_Shift, Qt::ShiftModifier);
    EXPECT_EQ(SelectionCombineMode, kChannelReplace);
    held.clear();
    testkeys::Release(Qt::Key_Shift, {});
}

TEST_F(ViewSelectionTest, PathAndIntelligentLassoWithNothingToCloseLetADoubleClickDeselect)
{
    CImageObjectView& view = Open(80, 50);
    RegisterBezierTool();
    RegisterScissorsTool();
    struct Case {
        unsigned command;
        int lassoKind;
        int tool;
    };
    for (const Case& c : { Case { 10860, 0, 26 }, Case { 43647, 2, 45 } }) {
        SCOPED_TRACE(c.tool);
        platform::WriteProfileInt("Default", "freehand", c.lassoKind);
        ASSERT_TRUE(view.OnToolCommand(c.command));
        ASSERT_EQ(view.m_nTool, c.tool);
        ASSERT_NE(ActiveTool(), nullptr);
        view.SelectRectangle(5, 5, 20, 20, kChannelReplace);
        // A right click finds no outline to finish and changes nothing.
        view.OnRButtonDown(2, POINT { 40, 30 });
        EXPECT_FALSE(Mask().IsEmpty());
        // A double click that is only a click: nothing to close, so the tool halts and the
        // selection goes.
        Click(QPoint(40, 30));
        QTest::mouseDClick(&view, Qt::LeftButton, {}, QPoint(40, 30));
        EXPECT_TRUE(Mask().IsEmpty());
    }
}

// The display walk of the editing view: for each state it shows (the selection's ants, the zoom,
// the tool's cursor), each road that changes it leaves the view showing, after its next repaint,
// what a view made fresh for the new state shows: the Select commands, a Shift and a Ctrl gesture,
// undo and redo, the zoom commands (one of them keeping the scroll position) and tool commands.
TEST_F(ViewSelectionTest, AfterEveryRoadTheViewShowsWhatAFreshViewShows)
{
    CImageObjectView& view = Open(100, 60);
    std::set<int> held;
    platform::SetKeyStateSource([&held](int key) { return held.count(key) > 0; });
    PutInFrame();
    view.ToolAction(43646)->trigger();
    dialogs_.answer = [](unsigned, CImageObjectView::SelectionDialogValues& v) {
        v.pixels = 3;
        return true;
    };
    // What the view shows after a repaint, its ants drawn at their first tick.
    auto shown = [](CImageObjectView& each) {
        (void)each.grab();
        each.OnTimer(CSelection::kWaitTimer);
        return each.grab().toImage();
    };
    auto cursorImage = [](CImageObjectView& each) {
        QMouseEvent move(QEvent::MouseMove, QPoint(5, 5), each.mapToGlobal(QPoint(5, 5)), Qt::NoButton, Qt::NoButton,
            Qt::NoModifier);
        QApplication::sendEvent(&each, &move);
        const QCursor cursor = each.cursor();
        return cursor.shape() == Qt::BitmapCursor ? cursor.pixmap().toImage() : QImage();
    };
    // A view made now for the document, at the zoom and scroll position of the one shown.
    auto fresh = [&](QImage* cursor) {
        CImageObjectView made(*doc_);
        made.resize(view.size());
        made.OnInitialUpdate();
        made.SetZoom(view.m_fScale);
        made.ScrollToPosition(view.m_ptScroll);
        made.m_nTool = view.m_nTool;
        *cursor = cursorImage(made);
        return shown(made);
    };
    auto drag = [&view](QPoint from, QPoint to, Qt::KeyboardModifiers keys) {
        QTest::mousePress(&view, Qt::LeftButton, keys, from);
        QTest::mouseMove(&view, to);
        QTest::mouseRelease(&view, Qt::LeftButton, keys, to);
    };
    auto holding = [&](int virtualKey, Qt::Key key, Qt::KeyboardModifier modifier, QPoint from, QPoint to) {
        held.insert(virtualKey);
        testkeys::BringForward(&view); // the view takes the keyboard as its window comes forward
        testkeys::Press(key, modifier);
        drag(from, to, modifier);
        held.clear();
        testkeys::Release(key, {});
    };
    drag(QPoint(20, 15), QPoint(50, 40), {});
    (void)shown(view);
    const struct {
        const char* road;
        std::function<void()> change;
    } roads[] = {
        { "Select Inverse", [&] { view.OnViewCommand(43825); } },
        { "Select Grow", [&] { view.OnViewCommand(43051); } },
        { "Select Feather", [&] { view.OnViewCommand(43049); } },
        { "Select Shrink", [&] { view.OnViewCommand(43050); } },
        { "Select Border", [&] { view.OnViewCommand(8654); } },
        { "Select Sharpen", [&] { view.OnViewCommand(8655); } },
        { "Undo", [&] { view.OnViewCommand(57643); } },
        { "Redo", [&] { view.OnViewCommand(57644); } },
        { "Shift marquee",
            [&] { holding(platform::kVkShift, Qt::Key_Shift, Qt::ShiftModifier, QPoint(60, 10), QPoint(80, 30)); } },
        { "Ctrl marquee",
            [&] {
                holding(platform::kVkControl, Qt::Key_Control, Qt::ControlModifier, QPoint(25, 20), QPoint(70, 25));
            } },
        { "Zoom In, scroll kept at the origin", [&] { view.OnViewCommand(42804); } },
        { "Zoom 300%", [&] { view.OnViewCommand(42806); } },
        { "Scroll", [&] { view.OnHScroll(CImageObjectView::kSbPageDown); } },
        { "Zoom Out", [&] { view.OnViewCommand(42885); } },
        { "Actual Pixel", [&] { view.OnViewCommand(42802); } },
        { "Select All", [&] { view.OnViewCommand(43777); } },
        { "Deselect", [&] { view.OnViewCommand(43740); } },
        { "Elliptical marquee tool", [&] { view.ToolAction(42982)->trigger(); } },
        { "Lasso tool", [&] { view.ToolAction(43647)->trigger(); } },
    };
    for (const auto& road : roads) {
        SCOPED_TRACE(road.road);
        road.change();
        const QImage after = shown(view);
        const QImage cursor = cursorImage(view);
        QImage freshCursor;
        const QImage made = fresh(&freshCursor);
        EXPECT_TRUE(after == made);
        EXPECT_TRUE(cursor == freshCursor);
        if (!(after == made) && after.size() == made.size()) {
            int differing = 0;
            QPoint first(-1, -1);
            for (int y = 0; y < after.height(); ++y)
                for (int x = 0; x < after.width(); ++x)
                    if (after.pixel(x, y) != made.pixel(x, y) && differing++ == 0)
                        first = QPoint(x, y);
            ADD_FAILURE() << differing << " pixels differ, the first at " << first.x() << "," << first.y()
                          << " scroll " << view.m_ptScroll.x << "," << view.m_ptScroll.y << " scale " << view.m_fScale
                          << " colours " << std::hex << after.pixel(first) << " " << made.pixel(first);
        }
    }
    // Ctrl+I of a rectangle: the ants go round the canvas's edge too.
    drag(QPoint(20, 15), QPoint(50, 40), {});
    (void)shown(view);
    view.OnViewCommand(43825);
    (void)shown(view);
    EXPECT_NE(qAlpha(view.AntsOverlay().pixel(0, 30)), 0);
    SaveGrab(view, "inverted_rectangle_ants");
}

} // namespace
} // namespace engine

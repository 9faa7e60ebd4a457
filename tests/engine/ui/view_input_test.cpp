// The editing view's keyboard, wheel and scrolling, the hand tool, the context menu, the guides
// with their two-colour pen, and the painting tools' option commands.
#include "engine/core/Utilities.h"
#include "engine/document/CImageDoc.h"
#include "engine/document/ChannelCommands.h"
#include "engine/document/CloneSmudgeTools.h"
#include "engine/document/CropTool.h"
#include "engine/document/MoveTool.h"
#include "engine/document/PaintTools.h"
#include "engine/document/ToolViewServices.h"
#include "engine/pixel/channel.h"
#include "engine/pixel/paths.h"
#include "engine/pixel/tools.h"
#include "engine/res/resource.h"
#include "engine/ui/CDockChildWnd.h"
#include "engine/ui/CImageObjectView.h"
#include "engine/ui/ToolOptionsHost.h"
#include "engine/ui/CRulerView.h"
#include "engine/ui/CSelection.h"
#include "engine/ui/CTwoColorLine.h"
#include "platform/keystate.h"
#include "platform/profile.h"
#include "tests/engine/ui/ui_fixture.h"

#include "tests/support/window_waits.h"

#include "tests/support/keyboard.h"

#include <gtest/gtest.h>

#include <QAction>
#include <QMenu>
#include <QPaintEvent>
#include <QPainter>
#include <QPointingDevice>
#include <QScrollBar>
#include <QTabletEvent>
#include <QTest>
#include <QWheelEvent>

#include <string>
#include <vector>

namespace engine {
namespace {

class ViewInput : public enginetest::UiFixture {
protected:
    void SetUp() override
    {
        UiFixture::SetUp();
        saved_ = GetEngineSettings();
        RegisterPaintTools();
        RegisterCloneSmudgeTools();
        RegisterCropTool();
        RegisterMoveTool();
        previousKeys_ = platform::SetKeyStateSource([](int) { return false; });
    }
    void TearDown() override
    {
        ActiveToolFree();
        CImageObjectView::ContextMenuRunner() = nullptr;
        CImageObjectView::OptionDialogRunner() = nullptr;
        platform::SetKeyStateSource(previousKeys_);
        views_.clear();
        docs_.clear();
        GetEngineSettings() = saved_;
        UiFixture::TearDown();
    }
    CImageDoc& Document(int w, int h)
    {
        EngineSettings& s = GetEngineSettings();
        s.newDocumentSource = 2;
        s.newCanvasWidth = w, s.newCanvasHeight = h;
        docs_.push_back(std::make_unique<CImageDoc>());
        EXPECT_TRUE(docs_.back()->OnNewDocument());
        return *docs_.back();
    }
    // A view of a 400 x 300 canvas in a 200 x 100 client area: lines are 4 x 3 pixels, pages
    // 40 x 30, and the scroll limit is (200, 200).
    CImageObjectView& View(int w = 400, int h = 300, int cw = 200, int ch = 100)
    {
        CImageDoc& doc = Document(w, h);
        views_.push_back(std::make_unique<CImageObjectView>(doc));
        CImageObjectView& view = *views_.back();
        view.resize(cw, ch);
        view.OnInitialUpdate();
        // The document's first full update sizes the scrolled canvas.
        view.OnUpdate(kHintRefreshImage, nullptr);
        view.m_nWheelScrollLines = 3;
        return view;
    }
    static void Wheel(CImageObjectView& view, QPoint at, int delta)
    {
        QWheelEvent event(QPointF(at), QPointF(view.mapToGlobal(at)), QPoint(), QPoint(0, delta), Qt::NoButton,
            Qt::NoModifier, Qt::NoScrollPhase, false);
        QApplication::sendEvent(&view, &event);
    }
    static void Keys(std::vector<int> held)
    {
        platform::SetKeyStateSource([held](int key) { return std::find(held.begin(), held.end(), key) != held.end(); });
    }

    EngineSettings saved_;
    platform::KeyStateSource previousKeys_;
    std::vector<std::unique_ptr<CImageDoc>> docs_;
    std::vector<std::unique_ptr<CImageObjectView>> views_;
};

TEST_F(ViewInput, WheelZoomsAroundThePointerWithTheZoomToolAndScrollsWithOthers)
{
    CImageObjectView& view = View();
    view.OnToolCommand(43643); // zoom tool
    ASSERT_EQ(view.m_nTool, 4);
    struct Row {
        int delta;
        float zoom;
    };
    // From zoom 2 at scroll (100, 60), the pointer at (150, 80) is on canvas point (125, 70).
    const Row rows[] = { { 120, 1.6f }, { -120, 2.4f }, { 60, 2.0f }, { -60, 2.0f }, { 1200, 2.0f }, { 600, 2.0f },
        { -1200, 6.0f },
        // A zoom whose canvas would not fit the scroll range is refused.
        { -1200000000, 2.0f } };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.delta);
        view.SetZoom(2.0f);
        view.ScrollToPosition({ 100, 60 });
        ASSERT_EQ(view.m_ptScroll.x, 100);
        Wheel(view, QPoint(150, 80), row.delta);
        EXPECT_FLOAT_EQ(view.m_fScale, row.zoom);
        if (row.delta / 120 == 0) {
            EXPECT_EQ(view.m_ptScroll.x, 100);
            continue;
        }
        // The canvas point comes to the middle of the client area.
        EXPECT_EQ(view.m_ptScroll.x, static_cast<int>(125 * view.m_fScale - 100));
        EXPECT_EQ(view.m_ptScroll.y, static_cast<int>(70 * view.m_fScale - 50));
    }

    // Other tools scroll: three lines a notch, or a page a notch when the setting is -1.
    view.OnToolCommand(43646);
    view.SetZoom(1.0f);
    view.ScrollToPosition({ 0, 0 });
    Wheel(view, QPoint(10, 10), -120);
    EXPECT_EQ(view.m_ptScroll.y, 9);
    Wheel(view, QPoint(10, 10), 120);
    EXPECT_EQ(view.m_ptScroll.y, 0);
    view.m_nWheelScrollLines = -1;
    Wheel(view, QPoint(10, 10), -120);
    EXPECT_EQ(view.m_ptScroll.y, 30);
    view.m_nWheelScrollLines = 3;
    // A burst of ten notches is thirty lines; a huge one stops at the end.
    view.ScrollToPosition({ 0, 0 });
    Wheel(view, QPoint(10, 10), -1200);
    EXPECT_EQ(view.m_ptScroll.y, 90);
    Wheel(view, QPoint(10, 10), -120 * 100000);
    EXPECT_EQ(view.m_ptScroll.y, 200);
    EXPECT_EQ(view.m_ptScroll.x, 0);
}

TEST_F(ViewInput, ScrollKeysAndBarSteps)
{
    CImageObjectView& view = View();
    EXPECT_EQ(view.ScrollLineSize(), QSize(4, 3));
    EXPECT_EQ(view.ScrollPageSize(), QSize(40, 30));
    struct Row {
        Qt::Key key;
        Qt::KeyboardModifiers modifiers;
        platform::POINT from, to;
    };
    const Row rows[] = {
        { Qt::Key_PageDown, Qt::NoModifier, { 10, 10 }, { 10, 40 } },
        { Qt::Key_PageUp, Qt::NoModifier, { 10, 40 }, { 10, 10 } },
        { Qt::Key_PageUp, Qt::NoModifier, { 10, 10 }, { 10, 0 } },
        { Qt::Key_PageDown, Qt::ControlModifier, { 10, 10 }, { 50, 10 } },
        { Qt::Key_PageUp, Qt::ControlModifier, { 50, 10 }, { 10, 10 } },
        { Qt::Key_PageDown, Qt::ShiftModifier, { 10, 10 }, { 10, 40 } },
        { Qt::Key_PageUp, Qt::ShiftModifier, { 10, 50 }, { 10, 20 } },
        { Qt::Key_End, Qt::NoModifier, { 10, 10 }, { 200, 200 } },
        { Qt::Key_Home, Qt::NoModifier, { 70, 90 }, { 0, 0 } },
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(QKeySequence(row.key | row.modifiers).toString().toStdString());
        view.ScrollToPosition(row.from);
        testkeys::BringForward(&view); // the view takes the keyboard as its window comes forward
        testkeys::Click(row.key, row.modifiers);
        EXPECT_EQ(view.m_ptScroll.x, row.to.x);
        EXPECT_EQ(view.m_ptScroll.y, row.to.y);
    }
    // Thumb positions are kept within the range.
    view.OnVScroll(CImageObjectView::kSbThumbTrack, 5000);
    EXPECT_EQ(view.m_ptScroll.y, 200);

    // Without a bar a direction does not move.
    CImageObjectView& narrow = View(150, 300);
    EXPECT_FALSE(narrow.HasHorizontalScrollBar());
    narrow.OnHScroll(CImageObjectView::kSbBottom);
    EXPECT_EQ(narrow.m_ptScroll.x, 0);
    narrow.ScrollToPosition({ 40, 40 });
    EXPECT_EQ(narrow.m_ptScroll.x, 0);
    EXPECT_EQ(narrow.m_ptScroll.y, 40);
    // A larger client area pulls the position back within the new limit.
    narrow.show();
    narrow.resize(200, 280);
    QApplication::processEvents();
    EXPECT_EQ(narrow.m_ptScroll.y, 20);
}

TEST_F(ViewInput, HandToolDragsThePicture)
{
    CImageObjectView& view = View();
    (void)view.grab();
    view.OnToolCommand(8734);
    ASSERT_EQ(view.m_nTool, 25);
    view.ScrollToPosition({ 50, 50 });
    QTest::mousePress(&view, Qt::LeftButton, {}, QPoint(100, 50));
    QTest::mouseMove(&view, QPoint(90, 45));
    EXPECT_EQ(view.m_ptScroll.x, 60);
    EXPECT_EQ(view.m_ptScroll.y, 55);
    QTest::mouseMove(&view, QPoint(190, 99));
    EXPECT_EQ(view.m_ptScroll.x, 0) << "not below 0";
    EXPECT_EQ(view.m_ptScroll.y, 1);
    QTest::mouseRelease(&view, Qt::LeftButton, {}, QPoint(190, 99));
    EXPECT_FALSE(view.handTracking());

    // The picture is narrower than the view: only the vertical position moves.
    CImageObjectView& narrow = View(150, 300);
    (void)narrow.grab();
    narrow.OnToolCommand(8734);
    QTest::mousePress(&narrow, Qt::LeftButton, {}, QPoint(100, 60));
    QTest::mouseMove(&narrow, QPoint(80, 40));
    QTest::mouseRelease(&narrow, Qt::LeftButton, {}, QPoint(80, 40));
    EXPECT_EQ(narrow.m_ptScroll.x, 0);
    EXPECT_EQ(narrow.m_ptScroll.y, 20);
}

TEST_F(ViewInput, AltSpaceClickZoomsOutAroundTheClick)
{
    CImageObjectView& view = View();
    (void)view.grab();
    view.OnZoomCommand(42807); // 400%
    view.ScrollToPosition({ 200, 100 });
    // The click is on canvas point ((150 + 200) / 4, (70 + 100) / 4) = (87, 42).
    Keys({ platform::kVkSpace, platform::kVkMenu });
    QTest::mouseClick(&view, Qt::LeftButton, Qt::AltModifier, QPoint(150, 70));
    Keys({});
    EXPECT_FLOAT_EQ(view.m_fScale, 3.0f);
    EXPECT_EQ(view.m_ptScroll.x, 87 * 3 - 100);
    EXPECT_EQ(view.m_ptScroll.y, 42 * 3 - 50);
    EXPECT_TRUE(view.GetDocument().selection->IsEmpty()) << "the marquee did not run";
}

int g_motions = 0;
double g_lastPressure = 0;
void CountMotion(ToolRecord*, ToolEvent* event, CImageObjectView*)
{
    ++g_motions;
    g_lastPressure = event->pressure;
}

TEST_F(ViewInput, APenWithoutPressureMovesNoTool)
{
    QPointingDevice pen("pen", 7, QInputDevice::DeviceType::Stylus, QPointingDevice::PointerType::Pen,
        QInputDevice::Capability::Position | QInputDevice::Capability::Pressure, 1, 3);
    auto report = [&](QWidget& target, double pressure) {
        QTabletEvent event(QEvent::TabletMove, &pen, QPointF(5, 5), QPointF(5, 5), pressure, 0, 0, 0, 0, 0,
            Qt::NoModifier, Qt::LeftButton, Qt::LeftButton);
        QApplication::sendEvent(&target, &event);
    };
    TabletEnabled = 1;
    CImageObjectView& view = View();
    TabletEnabled = 0;
    (void)view.grab();
    view.OnToolCommand(43640);
    ASSERT_TRUE(ActiveTool());
    ActiveTool()->motion = CountMotion;
    g_motions = 0;
    QTest::mousePress(&view, Qt::LeftButton, {}, QPoint(20, 20));
    report(view, 0.0);
    QTest::mouseMove(&view, QPoint(30, 20));
    EXPECT_EQ(g_motions, 0);
    report(view, 0.6);
    QTest::mouseMove(&view, QPoint(40, 20));
    EXPECT_EQ(g_motions, 1);
    EXPECT_NEAR(g_lastPressure, 0.6, 1e-3);
    // No new report: the pen counts as pressing half way.
    QTest::mouseMove(&view, QPoint(50, 20));
    EXPECT_EQ(g_motions, 2);
    EXPECT_DOUBLE_EQ(g_lastPressure, 0.5);
    QTest::mouseRelease(&view, Qt::LeftButton, {}, QPoint(50, 20));
}

ToolKeyEvent g_key;
int g_keyCalls = 0;
void RecordKey(ToolRecord*, ToolKeyEvent* event, CImageObjectView*)
{
    g_key = *event;
    ++g_keyCalls;
}

TEST_F(ViewInput, HeldKeysHideTheAntsAndGoToTheCropAndMoveTools)
{
    CImageObjectView& view = View();
    view.show();
    CImageDoc& doc = view.GetDocument();
    ASSERT_TRUE(doc.selection);
    doc.selection->CombineRect(kChannelAdd, 10, 10, 50, 30);
    (void)view.grab();
    CSelection* ants = view.Selection();
    ASSERT_FALSE(ants->hidden());

    // Ctrl+Alt over a selection hides the ants; a second press while held does nothing; any
    // key going up shows them again.
    Keys({ platform::kVkControl, platform::kVkMenu });
    testkeys::BringForward(&view); // the view takes the keyboard as its window comes forward
    testkeys::Press(Qt::Key_Alt, Qt::ControlModifier | Qt::AltModifier);
    EXPECT_TRUE(ants->hidden());
    EXPECT_EQ(ants->pauseCount(), 1);
    testkeys::Press(Qt::Key_Alt, Qt::ControlModifier | Qt::AltModifier);
    EXPECT_TRUE(ants->hidden());
    EXPECT_EQ(ants->pauseCount(), 1);
    Keys({});
    testkeys::Release(Qt::Key_Alt, Qt::NoModifier);
    EXPECT_FALSE(ants->hidden());
    EXPECT_EQ(ants->pauseCount(), 0);
    EXPECT_EQ(view.m_bKeysHeld, 0);

    // Without a selection the keys leave the ants alone.
    doc.selection->Clear(false);
    Keys({ platform::kVkControl, platform::kVkMenu });
    testkeys::Press(Qt::Key_Control, Qt::ControlModifier | Qt::AltModifier);
    EXPECT_EQ(view.m_bKeysHeld, 0);

    // Arrow keys go to the crop tool with Ctrl 2 + Shift 1, and to the move tool with Alt 4.
    struct Row {
        unsigned command;
        std::vector<int> held;
        Qt::Key key;
        std::uint32_t state;
        std::uint32_t virtualKey;
    };
    const Row rows[] = {
        { 10879, { platform::kVkControl, platform::kVkShift }, Qt::Key_Left, 3, 0x25 },
        { 10879, { platform::kVkMenu }, Qt::Key_Down, 0, 0x28 },
        { 43798, { platform::kVkMenu, platform::kVkControl }, Qt::Key_Up, 6, 0x26 },
        { 43798, { platform::kVkShift }, Qt::Key_Right, 1, 0x27 },
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.command);
        view.OnToolCommand(row.command);
        ASSERT_TRUE(ActiveTool());
        ActiveTool()->arrowKeys = RecordKey;
        g_keyCalls = 0;
        Keys(row.held);
        testkeys::Click(row.key);
        ASSERT_EQ(g_keyCalls, 1);
        EXPECT_EQ(g_key.state, row.state);
        EXPECT_EQ(g_key.key, row.virtualKey);
    }
    // Another tool's arrows reach no engine tool.
    view.OnToolCommand(43640);
    ActiveTool()->arrowKeys = RecordKey;
    g_keyCalls = 0;
    testkeys::Click(Qt::Key_Left);
    EXPECT_EQ(g_keyCalls, 0);
}

struct MenuEntry {
    std::string text;
    std::string tip;
    bool operator==(const MenuEntry&) const = default;
};

std::vector<std::string> Texts(const QMenu& menu)
{
    std::vector<std::string> out;
    for (QAction* action : menu.actions())
        out.push_back(action->isSeparator() ? "-" : action->text().toStdString());
    return out;
}

QMenu* Submenu(const QMenu& menu, const QString& text)
{
    for (QAction* action : menu.actions())
        if (action->text() == text)
            return action->menu();
    return nullptr;
}

TEST_F(ViewInput, ShiftF10OpensTheContextMenuAtTheViewsCorner)
{
    CImageObjectView& view = View();
    view.show();
    view.OnZoomCommand(42805);
    int runs = 0;
    QPoint shownAt;
    std::vector<std::string> top, select, modify, zoom;
    std::vector<std::string> zoomTips;
    bool checked200 = false, zoomEnabled = false, undoEnabled = true;
    CImageObjectView::ContextMenuRunner() = [&](QMenu& menu, QPoint at) {
        ++runs;
        shownAt = at;
        top = Texts(menu);
        QMenu* s = Submenu(menu, "Select");
        QMenu* z = Submenu(menu, "Zoom");
        ASSERT_TRUE(s && z);
        select = Texts(*s);
        modify = Texts(*Submenu(*s, "&Modify"));
        zoom = Texts(*z);
        for (QAction* action : z->actions())
            if (!action->isSeparator())
                zoomTips.push_back(action->statusTip().toStdString());
        checked200 = z->actions().at(7)->isChecked();
        zoomEnabled = z->actions().at(0)->isEnabled();
        undoEnabled = menu.actions().at(0)->isEnabled();
        menu.adjustSize();
        SaveGrab(menu, "view_context_menu");
        z->adjustSize();
        SaveGrab(*z, "view_context_menu_zoom");
    };
    testkeys::BringForward(&view); // the view takes the keyboard as its window comes forward
    testkeys::Click(Qt::Key_F10, Qt::ShiftModifier);
    ASSERT_EQ(runs, 1);
    EXPECT_EQ(shownAt, view.mapToGlobal(QPoint(5, 5)));
    EXPECT_EQ(top,
        (std::vector<std::string> { "&Undo\tCtrl+Z", "&Redo\tCtrl+Y", "Pur&ge Undo", "-", "F&ill...", "Tra&nsform", "-",
            "Select", "Zoom" }));
    EXPECT_EQ(select,
        (std::vector<std::string> { "&All\tCtrl+A", "&Deselect\tCtrl+D", "&Inverse\tCtrl+I", "By &Color...", "&Modify",
            "&Float\tCtrl+F", "To Path (&Bezier)\tCtrl+B", "To C&hannel\tCtrl+H", "&Path" }));
    EXPECT_EQ(modify, (std::vector<std::string> { "&Feather...", "&Shrink...", "&Grow...", "&Border...", "S&harpen" }));
    EXPECT_EQ(zoom,
        (std::vector<std::string> { "Zoom &In\tCtrl++", "Zoom &Out\tCtrl+-", "-", "Actual &Pixel",
            "&Fit to Window\tCtrl+Shift+W", "Lar&ge Size", "-", "&200%", "&300%", "&400%", "&800%", "1&600%", "-",
            "&50%", "25&%", "12&.5%" }));
    EXPECT_TRUE(checked200) << "the zoom's own entry is checked";
    EXPECT_TRUE(zoomEnabled);
    EXPECT_FALSE(undoEnabled) << "no command of the view";
    ASSERT_EQ(zoomTips.size(), 13u);
    EXPECT_EQ(zoomTips[0], "Zooms in.");
    EXPECT_EQ(zoomTips[4], "") << "Large Size has no string";
    EXPECT_EQ(zoomTips[5], "Zoom in x2 (Increase the apparent size by 2).");

    // A right click opens it at the pointer, except with tools that take the right button.
    QContextMenuEvent mouse(QContextMenuEvent::Mouse, QPoint(40, 30), view.mapToGlobal(QPoint(40, 30)));
    QApplication::sendEvent(&view, &mouse);
    EXPECT_EQ(runs, 2);
    EXPECT_EQ(shownAt, view.mapToGlobal(QPoint(40, 30)));
    view.OnToolCommand(43642); // the colour picker
    QApplication::sendEvent(&view, &mouse);
    EXPECT_EQ(runs, 2);
    QContextMenuEvent key(QContextMenuEvent::Keyboard, QPoint(40, 30), view.mapToGlobal(QPoint(40, 30)));
    QApplication::sendEvent(&view, &key);
    EXPECT_EQ(runs, 3);
    EXPECT_EQ(shownAt, view.mapToGlobal(QPoint(5, 5)));

    // Its zoom items reach the view.
    std::unique_ptr<QMenu> menu = view.BuildContextMenu();
    Submenu(*menu, "Zoom")->actions().at(0)->trigger();
    EXPECT_FLOAT_EQ(view.m_fScale, 3.0f);
}

TEST_F(ViewInput, ZoomStatusTipsComeFromTheStringTable)
{
    struct Row {
        unsigned id;
        const char* text;
    };
    const Row rows[] = {
        { 42802, "Views the image normally without zoom.\nPixel to Pixel" },
        { 42804, "Zooms in.\nZoom in" },
        { 42885, "Zooms out.\nZoom out" },
        { 43679, "Displays the image to fit the window.\nFit to Window" },
        { 30236, "Select" },
        { 30241, "Zoom" },
    };
    for (const Row& row : rows)
        EXPECT_EQ(LoadResCString(row.id), row.text) << row.id;
    for (int n = 2; n <= 16; ++n) {
        const std::string in = std::to_string(n);
        EXPECT_EQ(LoadResCString(42803 + n),
            "Zoom in x" + in + " (Increase the apparent size by " + in + ").\nZoom in x" + in);
        EXPECT_EQ(LoadResCString(42884 + n),
            "Zoom out x" + in + " (Decrease the apparent size by " + in + ").\nZoom out x" + in);
    }
    EXPECT_EQ(CImageObjectView::ZoomMenuText(42804).toStdString(), "Zoom &In\tCtrl++");
    EXPECT_EQ(CImageObjectView::ZoomMenuText(42892).toStdString(), "12&.5%");
    EXPECT_TRUE(CImageObjectView::ZoomMenuText(42808).isEmpty()) << "not in the popup";
}

// The colour runs along a row of the picture, from x = 0 to `end`.
std::vector<std::pair<QRgb, int>> Runs(const QImage& image, int y, int end)
{
    std::vector<std::pair<QRgb, int>> out;
    for (int x = 0; x < end; ++x) {
        const QRgb c = image.pixel(x, y) & 0xFFFFFF;
        if (out.empty() || out.back().first != c)
            out.push_back({ c, 0 });
        ++out.back().second;
    }
    return out;
}

TEST(TwoColorLine, DashesOfThreeAndTwoMillimetresAtNinetySixDpi)
{
    const int dashes[4] = { 30, 20, 30, 20 };
    const QRgb blue = 0x007FFF, black = 0, white = 0xFFFFFF;
    struct Row {
        platform::COLORREF second;
        double pixelsPerMm;
        std::vector<std::pair<QRgb, int>> runs;
    };
    const Row rows[] = {
        { platform::RGB(0, 0, 0), 96 / 25.4,
            { { blue, 11 }, { black, 8 }, { blue, 11 }, { black, 8 }, { blue, 11 }, { black, 8 }, { blue, 3 },
                { white, 40 } } },
        // One colour: the second and fourth dashes are gaps.
        { platform::RGB(0, 127, 255), 96 / 25.4,
            { { blue, 11 }, { white, 8 }, { blue, 11 }, { white, 8 }, { blue, 11 }, { white, 8 }, { blue, 3 },
                { white, 40 } } },
        // A screen that reports no size counts as 96 dots per inch.
        { platform::RGB(0, 0, 0), 0,
            { { blue, 11 }, { black, 8 }, { blue, 11 }, { black, 8 }, { blue, 11 }, { black, 8 }, { blue, 3 },
                { white, 40 } } },
        // Dashes shorter than half a pixel: a plain line, not one endless dash.
        { platform::RGB(0, 0, 0), 0.1, { { blue, 60 }, { white, 40 } } },
    };
    // A second dash that rounds to nothing would otherwise turn the rest of the line black.
    const int shortSecond[4] = { 30, 1, 30, 20 };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.pixelsPerMm);
        QImage image(100, 3, QImage::Format_RGB32);
        image.fill(Qt::white);
        QPainter dc(&image);
        CTwoColorLine line(&dc, platform::RGB(0, 127, 255), row.second, 1, dashes, row.pixelsPerMm);
        line.MoveTo(0, 1);
        line.LineTo(60, 1);
        dc.end();
        EXPECT_EQ(Runs(image, 1, 100), row.runs);
    }
    {
        QImage image(100, 3, QImage::Format_RGB32);
        image.fill(Qt::white);
        QPainter dc(&image);
        CTwoColorLine line(&dc, platform::RGB(0, 127, 255), platform::RGB(0, 0, 0), 1, shortSecond, 96 / 25.4);
        line.MoveTo(0, 1);
        line.LineTo(60, 1);
        dc.end();
        EXPECT_EQ(Runs(image, 1, 100), (std::vector<std::pair<QRgb, int>> { { blue, 60 }, { white, 40 } }));
    }
    // A line goes on with the dash where the last one stopped.
    QImage image(100, 3, QImage::Format_RGB32);
    image.fill(Qt::white);
    QPainter dc(&image);
    CTwoColorLine line(&dc, platform::RGB(0, 127, 255), platform::RGB(0, 0, 0), 1, dashes, 96 / 25.4);
    EXPECT_EQ(std::vector<int>(line.dashLengths(), line.dashLengths() + 4), (std::vector<int> { 11, 8, 11, 8 }));
    line.MoveTo(0, 1);
    line.LineTo(5, 1);
    line.LineTo(30, 1);
    dc.end();
    EXPECT_EQ(Runs(image, 1, 30), (std::vector<std::pair<QRgb, int>> { { blue, 11 }, { black, 8 }, { blue, 11 } }));
}

// Collects the areas the widget is asked to paint.
class PaintRecorder : public QObject {
public:
    explicit PaintRecorder(QRegion* out)
        : out_(out)
    {
    }
    bool eventFilter(QObject*, QEvent* event) override
    {
        if (event->type() == QEvent::Paint)
            *out_ += static_cast<QPaintEvent*>(event)->region();
        return false;
    }

private:
    QRegion* out_;
};

TEST_F(ViewInput, GuidesAreHitSnappedAndDrawn)
{
    CImageObjectView& view = View(300, 200, 300, 200);
    CImageDoc& doc = view.GetDocument();
    CImageDoc::Guide* near = doc.AddVerticalGuide();
    near->position = 103;
    CImageDoc::Guide* far = doc.AddVerticalGuide();
    far->position = 96;
    CImageDoc::Guide* unplaced = doc.AddHorizontalGuide();
    unplaced->position = -1;
    EXPECT_EQ(GetPathServices().ViewDocument(&view), &doc);

    // Hits are strictly within 5 pixels; the unplaced guide is never hit.
    EXPECT_EQ(view.HitTestGuide(100, 50), far) << "the first listed within reach";
    EXPECT_EQ(view.HitTestGuide(107, 50), near);
    EXPECT_EQ(view.HitTestGuide(108, 50), nullptr) << "exactly 5 away";
    EXPECT_EQ(view.HitTestGuide(91, 50), nullptr);
    EXPECT_EQ(view.HitTestGuide(50, -1), nullptr);

    // Snapping takes the nearer of the two.
    double x = 0, y = 0;
    EXPECT_TRUE(view.SnapPointToGuides(100, 50, &x, &y));
    EXPECT_DOUBLE_EQ(x, 103);
    EXPECT_DOUBLE_EQ(y, 50);
    far->position = 105;
    near->position = 95;
    EXPECT_FALSE(view.SnapPointToGuides(100, 50, &x, &y)) << "exactly 5 away";
    // A rectangle whose right edge lands near a guide moves its left edge by as much.
    near->position = 40;
    view.SnapRectToGuides(10, 10, 103, 60, &x, &y);
    EXPECT_DOUBLE_EQ(x, 12);
    EXPECT_DOUBLE_EQ(y, 10);
    view.m_bSnapToGuides = 0;
    view.SnapRectToGuides(10, 10, 103, 60, &x, &y);
    EXPECT_DOUBLE_EQ(x, 10);
    view.m_bSnapToGuides = 1;
    // The scroll position counts.
    view.SetZoom(2.0f);
    view.resize(100, 100);
    view.ScrollToPosition({ 50, 0 });
    EXPECT_EQ(view.HitTestGuide(31, 50), near) << "2 x 40 - 50 = 30";

    // Drawn in blue, the highlighted one in red; the unplaced one nowhere.
    view.resize(300, 200);
    view.SetZoom(1.0f);
    view.ScrollToPosition({ 0, 0 });
    view.DrawGuide(far, true);
    const QImage picture = view.grab().toImage();
    EXPECT_EQ(picture.pixel(40, 2) & 0xFFFFFF, 0x007FFFu);
    EXPECT_EQ(picture.pixel(105, 2) & 0xFFFFFF, 0xFF0000u);
    EXPECT_EQ(picture.pixel(40, 13) & 0xFFFFFF, 0u) << "the second dash is black";
    EXPECT_EQ(picture.pixel(150, 0) & 0xFFFFFF, 0xFFFFFFu) << "no line at y = -1";
    view.DrawGuide(far, false);
    EXPECT_EQ(view.grab().toImage().pixel(105, 2) & 0xFFFFFF, 0x007FFFu);

    // Repainting a guide marks its one-pixel line across the view; an unplaced one marks nothing.
    view.show();
    ASSERT_TRUE(testwait::Exposed(&view));
    QRegion marked;
    auto recorder = std::make_unique<PaintRecorder>(&marked);
    view.installEventFilter(recorder.get());
    view.InvalidateGuide(unplaced);
    QApplication::processEvents();
    EXPECT_TRUE(marked.isEmpty());
    view.InvalidateGuide(near);
    QApplication::processEvents();
    EXPECT_EQ(marked, QRegion(40, 0, 1, 200));
    view.removeEventFilter(recorder.get());

    // Guides (8815) and Snap to Guides (8816) flip and check.
    bool checked = false, enabled = false;
    for (unsigned id : { res::ID_VIEW_GUIDES, res::ID_VIEW_SNAP_TO_GUIDES }) {
        ASSERT_TRUE(view.OnUpdateGuideCommand(id, &checked, &enabled));
        EXPECT_TRUE(checked && enabled);
        ASSERT_TRUE(view.OnViewCommand(id));
        view.OnUpdateGuideCommand(id, &checked, &enabled);
        EXPECT_FALSE(checked);
    }
    EXPECT_EQ(view.HitTestGuide(40, 5), near) << "hidden guides are still found by the move tool";
    EXPECT_FALSE(view.SnapPointToGuides(41, 5, &x, &y));
    EXPECT_EQ(view.grab().toImage().pixel(40, 2) & 0xFFFFFF, 0xFFFFFFu);
    // Ctrl+Shift+D is the Guides key.
    testkeys::BringForward(&view); // the view takes the keyboard as its window comes forward
    testkeys::Click(Qt::Key_D, Qt::ControlModifier | Qt::ShiftModifier);
    EXPECT_EQ(view.m_bShowGuides, 1);
}

TEST_F(ViewInput, RulersFollowTheMouseAndShowWithGuides)
{
    CImageDoc& doc = Document(300, 200);
    CDockChildWnd frame(doc);
    frame.resize(260, 200);
    frame.show();
    frame.ShowRulers(true);
    CImageObjectView* view = frame.view();
    view->OnInitialUpdate();
    ASSERT_TRUE(testwait::Exposed(&frame));
    QTest::qWait(20);
    QTest::mouseMove(view, QPoint(40, 30));
    CRulerSplitterWnd* splitter = frame.rulerSplitter();

    EXPECT_EQ(splitter->horizontalRuler()->m_nLastMarkerX, 40);
    EXPECT_EQ(splitter->verticalRuler()->m_nLastMarkerY, 30);

    // The view is smaller than the picture: its scroll bars show and drive it.
    QScrollBar* bar = nullptr;
    for (QScrollBar* each : splitter->findChildren<QScrollBar*>())
        if (each->orientation() == Qt::Horizontal)
            bar = each;
    ASSERT_TRUE(bar);
    EXPECT_TRUE(bar->isVisible());
    bar->setValue(30);
    EXPECT_EQ(view->m_ptScroll.x, 30);
    EXPECT_EQ(splitter->horizontalRuler()->m_nScrollX, 30);
    view->OnHScroll(CImageObjectView::kSbTop);
    EXPECT_EQ(bar->value(), 0);

    CImageDoc::Guide* across = doc.AddHorizontalGuide();
    across->position = 40;
    CImageDoc::Guide* down = doc.AddVerticalGuide();
    down->position = 60;
    CImageDoc::Guide* held = doc.AddVerticalGuide();
    held->position = 120;
    view->DrawGuide(held, true);
    QTest::qWait(20);
    SaveGrab(frame, "view_rulers_guides");
    const QImage picture = view->grab().toImage();
    EXPECT_EQ(picture.pixel(60, 3) & 0xFFFFFF, 0x007FFFu);
    EXPECT_EQ(picture.pixel(3, 40) & 0xFFFFFF, 0x007FFFu);
    EXPECT_EQ(picture.pixel(120, 3) & 0xFFFFFF, 0xFF0000u);
}

TEST_F(ViewInput, PaintToolKindsAndOptionCommands)
{
    CImageObjectView& view = View();
    // Blur again while Blur is current keeps the engine's tool; Sharpen makes it afresh.
    ASSERT_TRUE(view.OnPaintCommand(8744));
    ASSERT_EQ(view.m_nTool, 20);
    ToolRecord* blur = ActiveTool();
    ASSERT_TRUE(blur && blur->type == kToolConvolve);
    view.OnPaintCommand(8744);
    EXPECT_EQ(ActiveTool(), blur);
    view.OnPaintCommand(8750);
    EXPECT_EQ(platform::GetProfileInt("bss", "type", -1), 1);
    ASSERT_TRUE(ActiveTool() && ActiveTool()->type == kToolConvolve);
    EXPECT_EQ(ActiveTool()->toggled, 1);
    view.OnPaintCommand(8749);
    ASSERT_TRUE(ActiveTool() && ActiveTool()->type == kToolSmudge);
    bool checked = false, enabled = false;
    ASSERT_TRUE(view.OnUpdatePaintCommand(8749, &checked, &enabled));
    EXPECT_TRUE(checked && enabled);
    view.OnUpdatePaintCommand(8744, &checked, &enabled);
    EXPECT_FALSE(checked);
    view.OnPaintCommand(8747);
    EXPECT_EQ(view.m_nTool, 21);
    EXPECT_EQ(platform::GetProfileInt("db", "type", -1), 1);
    ASSERT_TRUE(ActiveTool() && ActiveTool()->type == kToolDodgeBurn);

    // Lasso kinds: freehand, intelligent, polygon.
    const std::pair<unsigned, int> lassos[] = { { 43822, 12 }, { 8735, 45 }, { 42986, 14 } };
    for (const auto& [id, tool] : lassos) {
        view.OnPaintCommand(id);
        EXPECT_EQ(view.m_nTool, tool) << id;
        view.OnUpdatePaintCommand(id, &checked, &enabled);
        EXPECT_TRUE(checked) << id;
    }

    // Tool Options flips the switch and writes it; nothing else changes without a bar.
    const int before = GetEngineSettings().toolOptions;
    view.OnPaintCommand(res::ID_TOOL_OPTIONS);
    EXPECT_EQ(GetEngineSettings().toolOptions, !before);
    EXPECT_EQ(platform::GetProfileInt("Default", "tool options", -1), !before);
    view.OnUpdatePaintCommand(res::ID_TOOL_OPTIONS, &checked, &enabled);
    EXPECT_EQ(checked, !before);

    // Set Tolerance 0 is on only while the tolerance is not 0.
    SetTransparencyTolerance(12);
    view.OnUpdatePaintCommand(res::ID_SET_TOLERANCE_ZERO, &checked, &enabled);
    EXPECT_TRUE(enabled);
    view.OnPaintCommand(res::ID_SET_TOLERANCE_ZERO);
    EXPECT_EQ(GetTransparencyTolerance(), 0);
    view.OnUpdatePaintCommand(res::ID_SET_TOLERANCE_ZERO, &checked, &enabled);
    EXPECT_FALSE(enabled);

    // Without the tool-options window the option dialogs come through their hook.
    ToolOptionsHost* host = GetToolOptionsHost();
    SetToolOptionsHost(nullptr);
    std::vector<unsigned> asked;
    CImageObjectView::OptionDialogRunner() = [&asked](unsigned id, CImageObjectView&) {
        asked.push_back(id);
        return false;
    };
    for (unsigned id : { res::ID_BLUR_SHARPEN_SMUDGE_OPTIONS, res::ID_DODGE_BURN_OPTIONS, res::ID_TOLERANCE })
        EXPECT_TRUE(view.OnViewCommand(id));
    EXPECT_EQ(asked, (std::vector<unsigned> { 8663, 8664, 8777 }));
    SetToolOptionsHost(host);

    // The one-time pick keeps the tool to go back to, except from the picker itself.
    view.OnToolCommand(43646);
    view.OnPaintCommand(res::ID_PICK_COLOR_ONCE);
    EXPECT_EQ(view.m_bPickColor, 1);
    EXPECT_EQ(view.m_nPrevTool, 1);
    view.m_bPickColor = 0;
    view.OnToolCommand(43642);
    view.OnPaintCommand(res::ID_PICK_COLOR_ONCE);
    EXPECT_EQ(view.m_bPickColor, 0);

    // The clone tool shows the set-source cursor until a source is set, then the clone cursor.
    view.OnToolCommand(8667);
    ASSERT_TRUE(view.SetToolCursor());
    EXPECT_EQ(view.cursor().pixmap().toImage(), view.cursorFor(kCursorClone1).pixmap().toImage());
    CloneSetSource(&view, view.GetDocument().GetActiveImage(), 5, 5);
    view.SetToolCursor();
    EXPECT_EQ(view.cursor().pixmap().toImage(), view.cursorFor(kCursorClone2).pixmap().toImage());
    CloneForgetSource(view.GetDocument().GetActiveImage());

    // Starts New Text waits for a floating text layer.
    view.OnUpdatePaintCommand(res::ID_START_NEW_TEXT, &checked, &enabled);
    EXPECT_FALSE(enabled);
}

} // namespace
} // namespace engine

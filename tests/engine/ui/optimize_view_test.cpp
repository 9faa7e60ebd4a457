// The optimize view: the colour picker reads what the preview shows, the status panes, the
// patterned background, the Optimize menu, the double click, the wheel and the view's commands.
#include "engine/core/Dib.h"
#include "engine/core/DibImage.h"
#include "engine/core/EngineSettings.h"
#include "engine/document/CEngineApp.h"
#include "engine/document/CImageDoc.h"
#include "engine/document/ColorTable.h"
#include "engine/document/OptimizeSettings.h"
#include "engine/document/ServiceWindows.h"
#include "engine/res/resource.h"
#include "engine/ui/CDockChildWnd.h"
#include "engine/ui/CImageViewIndex.h"
#include "engine/ui/CMainFrame.h"
#include "engine/ui/CNGenericToolBar.h"
#include "engine/ui/CRulerView.h"
#include "engine/ui/EngineWindows.h"
#include "engine/ui/ViewScrolling.h"
#include "platform/memory.h"
#include "tests/engine/ui/command_effects.h"
#include "tests/engine/ui/focused_document.h"
#include "tests/engine/ui/ui_fixture.h"

#include "tests/support/window_waits.h"

#include <QAction>
#include <QApplication>
#include <QMdiArea>
#include <QClipboard>
#include <QLabel>
#include <QMenu>
#include <QStatusBar>
#include <QMouseEvent>
#include <QScrollBar>
#include <QTest>

#include <gtest/gtest.h>

#include <iostream>
#include <map>

#include <cstring>
#include <vector>

namespace {

using namespace engine;
using platform::COLORREF;
using platform::RGB;

// The main window as the views tell it of colour changes.
class RecordingMainWindow : public platform::MessageTarget {
public:
    bool post(platform::UINT, platform::WPARAM, platform::LPARAM) override { return true; }
    platform::LRESULT send(platform::UINT message, platform::WPARAM wParam, platform::LPARAM) override
    {
        sent.push_back({ message, static_cast<COLORREF>(wParam) });
        return 1;
    }
    struct Sent {
        platform::UINT message;
        COLORREF colour;
        bool operator==(const Sent&) const = default;
    };
    std::vector<Sent> sent;
};

// An 8-bit packed DIB of 4 x 2 pixels whose colour table holds `colours` entries; the pixels are
// the given indices, row by row from the top.
platform::HGLOBAL eightBitDib(const std::vector<COLORREF>& colours, const std::uint8_t (&indices)[8])
{
    const std::size_t header = sizeof(platform::BITMAPINFOHEADER) + colours.size() * sizeof(platform::RGBQUAD);
    platform::HGLOBAL dib = platform::GlobalAlloc(platform::GHND, header + 2 * 4);
    platform::GlobalLockGuard lock(dib);
    auto* info = static_cast<platform::BITMAPINFOHEADER*>(lock.data());
    info->biSize = sizeof(platform::BITMAPINFOHEADER);
    info->biWidth = 4, info->biHeight = 2, info->biPlanes = 1, info->biBitCount = 8;
    info->biClrUsed = static_cast<platform::DWORD>(colours.size());
    auto* table = reinterpret_cast<platform::RGBQUAD*>(info + 1);
    for (std::size_t i = 0; i < colours.size(); ++i)
        table[i] = { platform::GetBValue(colours[i]), platform::GetGValue(colours[i]), platform::GetRValue(colours[i]), 0 };
    auto* bits = reinterpret_cast<std::uint8_t*>(table + colours.size());
    std::memcpy(bits, indices + 4, 4); // bottom-up: the second row first
    std::memcpy(bits + 4, indices, 4);
    return dib;
}

class OptimizeViewTest : public enginetest::UiFixture {
protected:
    // A shown main frame with a document of the size whose layer is filled with the colour,
    // shown in the optimize mode under the settings the test set up first.
    void OpenOptimized(int width, int height, COLORREF fill)
    {
        frame = enginetest::StartEditorFrame();
        ASSERT_NE(frame, nullptr);
        GetEngineSettings().mainWindow = &main;
        frame->resize(900, 700);
        doc = enginetest::OpenFocused(frame, width, height);
        ASSERT_NE(doc, nullptr);
        child = static_cast<CDockChildWnd*>(doc->frame);
        child->showNormal();
        child->resize(500, 400);
        ASSERT_NE(doc->GetActiveImage(), nullptr);
        doc->GetActiveImage()->FillColor(fill);
        optimize(*doc);
        // The general bar's Optimize button, as a person enters the mode.
        ASSERT_TRUE(enginetest::ClickBarButton(frame->generalToolBar(), 10846));
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        QApplication::processEvents();
        view = child->imageViewIndex();
        ASSERT_NE(view, nullptr);
        ASSERT_EQ(QApplication::focusWidget(), view) << "the optimize view takes the picture's keyboard";
    }
    void TearDown() override
    {
        GetEngineSettings().mainWindow = nullptr;
        engine::StopEngineWithWindows();
        UiFixture::TearDown();
    }
    QString pane(int k) const
    {
        auto* label = child->statusBar()->findChild<QLabel*>(QString::number(kStatusPaneIds[k]));
        return label ? label->text() : QString("(no pane)");
    }

    std::function<void(CImageDoc&)> optimize = [](CImageDoc&) {};
    RecordingMainWindow main;
    CMainFrame* frame = nullptr;
    CImageDoc* doc = nullptr;
    CDockChildWnd* child = nullptr;
    CImageViewIndex* view = nullptr;
};

// A palette preview holds indices: the picker gives the colour the person sees there, left
// button the foreground, right button the background; with the picker off nothing changes.
TEST_F(OptimizeViewTest, PickerTakesThePaletteColourOfAPalettePreview)
{
    optimize = [](CImageDoc& d) {
        d.optimize->format = kOptimizeGif;
        d.optimize->paletteType = kPaletteUniform;
        d.optimize->colorCount = 16;
        d.optimize->bitDepth = 8;
        d.optimize->dithering = 0;
    };
    OpenOptimized(60, 40, RGB(40, 200, 120));
    ASSERT_TRUE(view->preview() && view->preview()->dib);
    ASSERT_EQ(view->preview()->bitsPerPixel, 8);
    EngineSettings& s = GetEngineSettings();
    s.foregroundColor = RGB(1, 2, 3), s.backgroundColor = RGB(4, 5, 6);

    QTest::mouseClick(view, Qt::LeftButton, {}, QPoint(10, 10));
    QTest::mouseClick(view, Qt::RightButton, {}, QPoint(10, 10));
    EXPECT_EQ(s.foregroundColor, RGB(1, 2, 3)) << "the picker is off";
    EXPECT_EQ(s.backgroundColor, RGB(4, 5, 6));
    EXPECT_TRUE(main.sent.empty());

    ASSERT_TRUE(view->SendCommand(43642));
    CCmdUI ui;
    ASSERT_TRUE(view->OnUpdateCommand(43642, ui));
    EXPECT_TRUE(ui.checked);
    EXPECT_EQ(view->cursor().shape(), Qt::PointingHandCursor);
    const QColor seen = view->grab().toImage().pixelColor(10, 10);
    const COLORREF shown = RGB(seen.red(), seen.green(), seen.blue());
    // The document's Color Table window, showing the preview's palette, follows the pick.
    ASSERT_NE(GetServiceWindows(), nullptr);
    GetServiceWindows()->ShowColorTableWindow(*doc);
    const CColorTable& table = *doc->colorTable;
    ASSERT_EQ(table.currentEntry, -1);
    QTest::mouseClick(view, Qt::LeftButton, {}, QPoint(10, 10));
    EXPECT_EQ(s.foregroundColor, shown) << "the colour on the screen, not the pixel's index";
    EXPECT_NE(platform::GetGValue(shown), 0);
    ASSERT_GE(table.currentEntry, 0) << "the Color Table marks the picked colour";
    const platform::PALETTEENTRY& marked = table.entries[static_cast<unsigned>(table.currentEntry)];
    EXPECT_EQ(RGB(marked.peRed, marked.peGreen, marked.peBlue), shown);
    EXPECT_TRUE(table.marks[static_cast<unsigned>(table.currentEntry)]);
    QTest::mouseClick(view, Qt::RightButton, {}, QPoint(10, 10));
    EXPECT_EQ(s.backgroundColor, shown);
    // The Color Table, marking the colour, makes it the foreground colour once more.
    const std::vector<RecordingMainWindow::Sent> told { { 1131, shown }, { 1131, shown }, { 1132, shown } };
    EXPECT_EQ(main.sent, told);

    // With the picker on the right button opens no menu.
    QContextMenuEvent rightClick(QContextMenuEvent::Mouse, QPoint(10, 10), view->mapToGlobal(QPoint(10, 10)));
    QApplication::sendEvent(view, &rightClick);
    EXPECT_EQ(view->findChild<QMenu*>(), nullptr);
    // Beside the preview there is no colour to take.
    EXPECT_FALSE(view->PickColor(QPoint(200, 10), true));
    EXPECT_EQ(main.sent.size(), 3u);
}

// The colour read from a palette preview, the picture given as a packed DIB: each index its
// entry, an index beyond the table black; outside the picture nothing.
TEST_F(OptimizeViewTest, ColourUnderTheCursorOfAPalettePicture)
{
    OpenOptimized(20, 20, RGB(255, 255, 255));
    const std::vector<COLORREF> table { RGB(10, 20, 30), RGB(200, 100, 50), RGB(0, 255, 0) };
    const std::uint8_t indices[8] = { 0, 1, 2, 200, 255, 2, 1, 3 };
    ASSERT_TRUE(view->SetImage(eightBitDib(table, indices)));
    view->OnInitialUpdate();
    struct Case {
        QPoint at;
        std::optional<COLORREF> colour;
    };
    const Case cases[] = {
        { { 0, 0 }, RGB(10, 20, 30) },
        { { 1, 0 }, RGB(200, 100, 50) },
        { { 2, 0 }, RGB(0, 255, 0) },
        { { 3, 0 }, RGB(0, 0, 0) }, // index 200 of 3 entries
        { { 0, 1 }, RGB(0, 0, 0) }, // index 255
        { { 3, 1 }, RGB(0, 0, 0) }, // index 3, one past the end
        { { 4, 0 }, std::nullopt }, // beside the picture
        { { 0, 2 }, std::nullopt },
        { { -1, 0 }, std::nullopt },
    };
    for (const Case& c : cases)
        EXPECT_EQ(view->GetColorUnderCursor(c.at), c.colour) << c.at.x() << "," << c.at.y();
}

// The panes after the document shows the view, and the pattern around the preview.
// The preview follows the document's output choice: a JPEG setting gives the decoded 24-bit
// picture, a GIF setting the palette picture at the chosen depth.
TEST_F(OptimizeViewTest, ThePreviewIsTheJpegOrThePaletteOutput)
{
    for (const bool jpeg : { true, false }) {
        SCOPED_TRACE(jpeg);
        optimize = [jpeg](CImageDoc& d) {
            d.optimize->format = jpeg ? kOptimizeJpg : kOptimizeGif;
            d.optimize->quality = 50;
            d.optimize->paletteType = kPaletteUniform;
            d.optimize->bitDepth = 8;
        };
        OpenOptimized(60, 40, RGB(40, 200, 120));
        ASSERT_TRUE(view->preview() && view->preview()->dib);
        EXPECT_EQ(view->preview()->bitsPerPixel, jpeg ? 24 : 8);
    }
}

TEST_F(OptimizeViewTest, StatusPanesAndThePatternAroundThePreview)
{
    OpenOptimized(60, 40, RGB(200, 40, 40));
    EXPECT_EQ(pane(0), "Optimized View");
    EXPECT_EQ(pane(1), "100.00%");
    EXPECT_EQ(pane(2), "(60, 40)");
    EXPECT_EQ(pane(3), "");
    doc->optimizedFileSize = 1536;
    view->OnUpdate(kHintRefreshImage, nullptr);
    EXPECT_EQ(pane(3), "Optimized Size: 1.50KB");
    EXPECT_EQ(pane(2), "(60, 40)");

    const QImage shown = view->grab().toImage();
    SaveGrab(*child, "optimize_view");
    EXPECT_EQ(shown.pixelColor(30, 20), QColor(200, 40, 40));
    const QImage tile = OptimizeViewBackgroundTile();
    ASSERT_EQ(tile.size(), QSize(32, 32));
    // The pattern is aligned on the client area, below and beside the preview alike.
    for (const QPoint at : { QPoint(61, 0), QPoint(100, 7), QPoint(3, 41), QPoint(77, 90), QPoint(200, 150) })
        EXPECT_EQ(shown.pixel(at), tile.pixel(at.x() % 32, at.y() % 32)) << at.x() << "," << at.y();
    EXPECT_NE(tile.pixel(0, 0), tile.pixel(1, 0)) << "a pattern, not a plain fill";
}

// The Optimize menu: its items, opened by Shift+F10 near the view's corner; the double click
// sends Optimize to the view.
TEST_F(OptimizeViewTest, OptimizeMenuAndDoubleClick)
{
    OpenOptimized(60, 40, RGB(200, 40, 40));
    std::unique_ptr<QMenu> menu(view->BuildContextMenu());
    EXPECT_EQ(menu->objectName(), "336");
    QStringList items;
    for (QAction* action : menu->actions())
        items << (action->isSeparator() ? QString("-") : action->objectName() + " " + action->text());
    EXPECT_EQ(items, (QStringList { "43800 Optimize...", "-", "43810 Preview in &Browser" }));
    menu.reset();

    enginetest::PressKey(Qt::Key_F10, Qt::ShiftModifier);
    auto* opened = view->findChild<QMenu*>("336");
    ASSERT_NE(opened, nullptr);
    EXPECT_TRUE(opened->isVisible());
    EXPECT_LE((opened->pos() - view->mapToGlobal(QPoint(5, 5))).manhattanLength(), 1);
    opened->close();

    class Recording : public CImageViewIndex {
    public:
        using CImageViewIndex::CImageViewIndex;
        bool SendCommand(unsigned id) override
        {
            sent.push_back(id);
            return true;
        }
        std::vector<unsigned> sent;
    } recording(*doc);
    recording.resize(100, 100);
    QTest::mouseDClick(&recording, Qt::LeftButton, {}, QPoint(10, 10));
    QTest::mouseDClick(&recording, Qt::RightButton, {}, QPoint(10, 10));
    EXPECT_EQ(recording.sent, std::vector<unsigned> { 43800 });
}

// Each wheel notch scrolls the desktop's lines, or a page when it is set to pages.
TEST(ViewScrolling, WheelActions)
{
    struct Case {
        int lines, delta;
        std::vector<int> actions;
    };
    const Case cases[] = {
        { 3, 120, { kScrollLineUp, kScrollLineUp, kScrollLineUp } },
        { 3, -80, { kScrollLineDown, kScrollLineDown } },
        { 3, 30, {} },
        { -1, 120, { kScrollPageUp } },
        { -1, -240, { kScrollPageDown, kScrollPageDown } },
        { -1, 60, {} },
    };
    for (const Case& c : cases)
        EXPECT_EQ(WheelScrollActions(c.delta, c.lines), c.actions) << c.lines << " " << c.delta;
}

TEST_F(OptimizeViewTest, WheelScrollsThePreview)
{
    OpenOptimized(60, 900, RGB(200, 40, 40));
    // A notch set to pages scrolls a page down; the position stays within the picture.
    view->m_nWheelScrollLines = -1;
    QWheelEvent notch(QPointF(10, 10), view->mapToGlobal(QPointF(10, 10)), QPoint(), QPoint(0, -120), Qt::NoButton,
        Qt::NoModifier, Qt::NoScrollPhase, false);
    QApplication::sendEvent(view, &notch);
    QApplication::processEvents();
    EXPECT_EQ(view->m_ptScroll.y, view->height() - 16);
    for (int i = 0; i < 10; ++i)
        view->OnVScroll(3);
    EXPECT_EQ(view->m_ptScroll.y, 900 - view->height());
}

TEST_F(OptimizeViewTest, TheScrollBarsBesideTheViewReachTheFarSideOfAWidePreview)
{
    OpenOptimized(1500, 60, RGB(40, 120, 200));
    auto* splitter = qobject_cast<CRulerSplitterWnd*>(view->parentWidget());
    ASSERT_NE(splitter, nullptr);
    QScrollBar* across = splitter->horizontalScrollBar();
    QScrollBar* down = splitter->verticalScrollBar();
    EXPECT_TRUE(across->isVisible());
    EXPECT_FALSE(down->isVisible());
    const int farthest = 1500 - view->width();
    EXPECT_EQ(across->maximum(), farthest);
    // Clicks in the groove just left of the right arrow page along until the right edge shows.
    ASSERT_TRUE(testwait::Exposed(frame));
    // The bars and the view settle their places before a click aims at them.
    QTest::qWait(100);
    // Straight to the bar, whatever pop-up an earlier test may have left open.
    const auto clickGroove = [across] {
        const QPoint at(across->width() - across->height() - 4, across->height() / 2);
        QMouseEvent press(QEvent::MouseButtonPress, at, across->mapToGlobal(at), Qt::LeftButton, Qt::LeftButton, {});
        QApplication::sendEvent(across, &press);
        QMouseEvent release(QEvent::MouseButtonRelease, at, across->mapToGlobal(at), Qt::LeftButton, Qt::NoButton, {});
        QApplication::sendEvent(across, &release);
    };
    clickGroove();
    EXPECT_EQ(across->value(), std::min(across->pageStep(), farthest));
    EXPECT_EQ(view->m_ptScroll.x, std::min(across->pageStep(), farthest));
    for (int i = 0; i < 10; ++i)
        clickGroove();
    EXPECT_EQ(view->m_ptScroll.x, farthest);
    EXPECT_EQ(view->m_ptScroll.y, 0);
    // The ruler above shows the numbers of the far right, not a blank strip.
    QApplication::processEvents();
    const QImage ruler = splitter->horizontalRuler()->grab().toImage();
    int dark = 0;
    for (int y = 0; y < ruler.height(); ++y)
        for (int x = 0; x < ruler.width(); ++x)
            dark += qGray(ruler.pixel(x, y)) < 64;
    EXPECT_GT(dark, ruler.width() / 10);
    ruler.save(QString(TESS_BUILD_DIR) + "/optimize_ruler_far_right.png");
    // The wheel's scrolling moves the bar with the view.
    view->OnHScroll(2);
    EXPECT_EQ(across->value(), view->m_ptScroll.x);
    child->grab().save(QString(TESS_BUILD_DIR) + "/optimize_view_scrolled.png");
}

// Copy through the frame's chain, the rulers' and the toolbar's commands, and the toolbar and
// mode buttons that follow the view in and out.
TEST_F(OptimizeViewTest, CommandsThroughTheFrame)
{
    OpenOptimized(60, 40, RGB(200, 40, 40));
    // Every command the view has is answered through the frame's road.
    std::vector<unsigned> unanswered;
    for (unsigned id : { 43642u, 57634u, 57607u, 57608u, 57609u, 43737u, 8796u, 43800u, 43810u }) {
        CCmdUI ui;
        if (!frame->RouteUpdate(id, ui))
            unanswered.push_back(id);
    }
    EXPECT_TRUE(unanswered.empty()) << ::testing::PrintToString(unanswered);
    QApplication::clipboard()->clear();
    ASSERT_TRUE(frame->RouteCommand(res::ID_EDIT_COPY));
    const QImage copied = QApplication::clipboard()->image();
    EXPECT_EQ(copied.size(), QSize(60, 40));
    EXPECT_EQ(copied.pixelColor(5, 5), QColor(200, 40, 40));

    CCmdUI rulers;
    view->m_fZoom = 0.5f;
    ASSERT_TRUE(frame->RouteUpdate(res::ID_VIEW_RULERS, rulers));
    EXPECT_FALSE(rulers.enabled) << "rulers only at 100% or more";
    view->m_fZoom = 1.0f;
    const bool rulersWere = child->rulersVisible();
    ASSERT_TRUE(frame->RouteCommand(res::ID_VIEW_RULERS));
    EXPECT_NE(child->rulersVisible(), rulersWere);

    CNGenericToolBar* bar = frame->imageIndexToolBar();
    ASSERT_NE(bar, nullptr);
    EXPECT_FALSE(bar->isHidden()) << "the view's toolbar comes with it";
    EXPECT_TRUE(frame->imageToolBar()->isHidden());
    CCmdUI tools;
    ASSERT_TRUE(frame->RouteUpdate(res::ID_VIEW_IMAGE_TOOLBAR, tools));
    EXPECT_TRUE(tools.checked);
    ASSERT_TRUE(frame->RouteCommand(res::ID_VIEW_IMAGE_TOOLBAR));
    EXPECT_TRUE(bar->isHidden());
    EXPECT_EQ(frame->imageIndexButtons, 0);
    ASSERT_TRUE(frame->RouteCommand(res::ID_VIEW_IMAGE_TOOLBAR));
    EXPECT_FALSE(bar->isHidden());
    const auto checked = [&](unsigned id) {
        const QList<QAction*> actions = frame->ActionsOf(id);
        return !actions.isEmpty() && actions.front()->isChecked();
    };
    EXPECT_TRUE(checked(10846));
    EXPECT_FALSE(checked(10847));

    doc->OnEditMode();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    QApplication::processEvents();
    EXPECT_TRUE(bar->isHidden()) << "the optimize toolbar goes with its view";
    EXPECT_FALSE(frame->imageToolBar()->isHidden());
    EXPECT_FALSE(checked(10846));
}

// Every command of the view answered as enabled, sent through the frame, changes something a
// person sees, or shows a window or a message.
TEST_F(OptimizeViewTest, EveryEnabledCommandChangesSomething)
{
    OpenOptimized(60, 40, RGB(200, 40, 40));
    const std::vector<unsigned> ids { 43642u, 57634u, 57607u, 57608u, 57609u, 43737u, 8796u, 43800u, 43810u };
    const auto prepare = [&] {
        QApplication::clipboard()->clear();
        enginetest::ShowAndFocus(frame, doc);
    };
    // Each command from its menu item, bar button or key, as a person sends it.
    prepare();
    std::vector<enginetest::Stroke> strokes;
    std::vector<unsigned> roadless; // commands of the view that the frame offers nowhere
    for (unsigned id : ids) {
        std::string road;
        std::function<void()> send = enginetest::PersonsRoad(*frame, id, &road);
        if (!send) {
            // Still walked, through the frame's routing as a panel's button sends it.
            roadless.push_back(id);
            send = [this, id] { frame->RouteCommand(id); };
        }
        strokes.push_back({ "command " + std::to_string(id), id, send });
    }
    std::cout << "[ walked ] no menu, button or key sends " << ::testing::PrintToString(roadless) << std::endl;
    const auto state = [&] {
        return "zoom " + std::to_string(view->m_fZoom) + " tool " + std::to_string(view->m_nToolMode) + " scroll "
            + std::to_string(view->m_ptScroll.x) + "," + std::to_string(view->m_ptScroll.y);
    };
    int sent = 0;
    // What may change nothing a test can see, and why.
    const std::map<std::string, std::string> allowed {
        { "command 43810", "Preview in Browser hands the picture to the system's web browser, outside the program" },
    };
    const std::vector<std::string> idle
        = enginetest::StrokesWithoutEffect(*frame, ids, strokes, prepare, state, allowed, &sent);
    EXPECT_GE(sent, 3);
    EXPECT_TRUE(idle.empty()) << ::testing::PrintToString(idle);
}

// The optimize toolbar holds the view's buttons; the document's Convert and Optimize window goes
// away when another document's view becomes the active one.
TEST_F(OptimizeViewTest, TheToolbarsButtonsAndTheOptimizeWindowStayWithTheirView)
{
    OpenOptimized(60, 40, RGB(200, 40, 40));
    CNGenericToolBar* bar = frame->imageIndexToolBar();
    ASSERT_FALSE(bar->isHidden());
    QStringList ids;
    for (QAction* action : bar->actions())
        if (!action->isSeparator())
            ids << action->objectName();
    EXPECT_EQ(ids, (QStringList { "43642", "43800", "43810" }));
    const auto press = [bar](unsigned id) {
        for (QAction* action : bar->actions())
            if (action->data().toUInt() == id)
                return QTest::mouseClick(bar->widgetForAction(action), Qt::LeftButton);
        ADD_FAILURE() << "no button " << id;
    };
    press(43642);
    EXPECT_EQ(view->m_nToolMode, 3);
    press(43642);
    EXPECT_EQ(view->m_nToolMode, 0);
    SaveGrab(*bar, "optimize_toolbar");

    press(43800);
    QApplication::processEvents();
    ASSERT_TRUE(doc->optimize && doc->optimize->window);
    OptimizeWindow* window = doc->optimize->window.get();
    EXPECT_TRUE(window->IsShown());

    // Another document becomes the active one: the first one's window goes.
    CImageDoc* other = enginetest::OpenFocused(frame, 60, 40);
    ASSERT_NE(other, nullptr);
    EXPECT_FALSE(window->IsShown());
    EXPECT_TRUE(bar->isHidden());
}

} // namespace

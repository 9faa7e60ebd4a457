// Nothing deleted is used again and no tool works on a view it was not begun in: for every window,
// panel, bar, tool or pending operation that keeps a folder node, a document, a layer, a view, a
// tool or an image-map area, the held object is deleted (or the user turns to another view or
// layer) by each road that does it, and the holder is then used as the user would next. In the
// sanitizer build a read of freed memory fails the test; the checks after each use say what the
// user must see instead.
#include "engine/browser/ui/CBrowserJobHost.h"
#include "engine/browser/ui/CFolderTreeView.h"
#include "engine/core/DibImage.h"
#include "engine/core/EngineSettings.h"
#include "engine/dialogs/document/DarkRoomAdjustments.h"
#include "engine/dialogs/ui/AdjustmentDialogs.h"
#include "engine/dialogs/ui/CDarkRoomBar.h"
#include "engine/dialogs/ui/CImageListBox.h"
#include "engine/dialogs/ui/CLayerBar.h"
#include "engine/dialogs/ui/CToolOptionsWnd.h"
#include "engine/dialogs/ui/GraphAdjustDialogs.h"
#include "engine/dialogs/ui/TransformPanels.h"
#include "engine/document/AdjustmentTools.h"
#include "engine/document/CEngineApp.h"
#include "engine/document/CImageDoc.h"
#include "engine/document/CurvesTool.h"
#include "engine/document/DrawObj.h"
#include "engine/document/Sprite.h"
#include "engine/pixel/curve_stroke.h"
#include "engine/pixel/measure_tool.h"
#include "engine/pixel/tools.h"
#include "engine/ui/CDockChildWnd.h"
#include "engine/ui/CImageMapView.h"
#include "engine/ui/CImageObjectView.h"
#include "engine/ui/CMainFrame.h"
#include "engine/ui/CMapListWnd.h"
#include "tests/engine/ui/focused_document.h"
#include "tests/engine/ui/ui_fixture.h"

#include "tests/support/window_waits.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QComboBox>
#include <QDialog>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPushButton>
#include <QScrollBar>
#include <QSplitter>
#include <QTest>
#include <QToolButton>
#include <QTreeWidget>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace engine {
namespace {

namespace fs = std::filesystem;
using platform::COLORREF;

enum : unsigned {
    kCloseActive = 57602,
    kCurveTool = 8787,
    kMeasureTool = 10872,
    kPencilTool = 43638,
    kDuplicateLayer = 43816,
    kDeleteLayer = 43753,
    kOptimizeMode = 10846,
    kOldPhoto = 8829,
    kBacklighting = 8831,
    kFillFlash = 8832,
    kTreeDelete = 41080,
    kImageMapMode = 10848,
    kPolygonTool = 43506,
    kEraseArea = 57632,
    kToggleMapList = 30228,
    kGradientTool = 10806,
    kCurves = 8696,
    kLayersWindow = 8800,
    kZoomIn = 42804,
};

std::vector<COLORREF> pixelsOf(const CDibImage& image)
{
    std::vector<COLORREF> pixels;
    for (int y = 0; y < image.height; ++y)
        for (int x = 0; x < image.width; ++x) {
            COLORREF c = 0;
            image.GetPixelRGB(x, y, &c);
            pixels.push_back(c);
        }
    return pixels;
}

class HeldObjects : public enginetest::UiFixture, public testing::WithParamInterface<const char*> {
public:
    void SetUp() override
    {
        UiFixture::SetUp();
        // Closing a changed picture asks to save it: the answer is No.
        platform::SetMessageBoxHandler([](const std::string&, const std::string&, unsigned) { return platform::IDNO; });
        frame = enginetest::StartEditorFrame();
        ASSERT_NE(frame, nullptr);
    }
    void TearDown() override
    {
        ActiveToolFree();
        TheDarkRoom().Undo();
        StopEngineWithWindows();
        UiFixture::TearDown();
    }

    // A picture of colour ramps, shown and focused; a second layer above it on request.
    CImageDoc* Open(bool twoLayers = false)
    {
        CImageDoc* doc = enginetest::OpenFocused(frame, 40, 30);
        // Room for the picture in its window, as a person gives it.
        static_cast<CDockChildWnd*>(doc->frame)->resize(400, 300);
        QApplication::processEvents();
        CDibImage* image = doc->GetActiveImage();
        for (int y = 0; y < image->height; ++y)
            for (int x = 0; x < image->width; ++x)
                image->SetPixelRGB(x, y, platform::RGB(x * 6, y * 8, 90 + (x + y) % 60));
        if (twoLayers)
            EXPECT_TRUE(frame->RouteCommand(kDuplicateLayer));
        doc->SetModifiedFlag(true);
        return doc;
    }
    static CImageObjectView* View(CImageDoc* doc) { return static_cast<CDockChildWnd*>(doc->frame)->view(); }
    static void Hover(QWidget* view, QPoint at, Qt::MouseButtons held = Qt::NoButton)
    {
        QMouseEvent move(QEvent::MouseMove, at, view->mapToGlobal(at), Qt::NoButton, held, Qt::NoModifier);
        QApplication::sendEvent(view, &move);
    }
    // The client pixels the view's outline layer inverts now.
    static int OutlinePixels(CImageObjectView* view)
    {
        int count = 0;
        for (int y = 0; y < view->height(); ++y)
            for (int x = 0; x < view->width(); ++x)
                count += view->OutlineInverted(x, y) ? 1 : 0;
        return count;
    }
    // File › Close Active on the document.
    void Close(CImageDoc* doc)
    {
        enginetest::ShowAndFocus(frame, doc);
        const std::size_t open = TheEngineApp()->docTemplate()->documents().size();
        ASSERT_TRUE(frame->RouteCommand(kCloseActive));
        ASSERT_EQ(TheEngineApp()->docTemplate()->documents().size(), open - 1);
    }
    CMeasureOptions* MeasurePanel()
    {
        CToolOptionsWnd* window = ToolOptionsWindow();
        return window ? dynamic_cast<CMeasureOptions*>(window->Panel(IDD_MEASURE_OPTIONS)) : nullptr;
    }
    void Measure(CImageDoc* doc)
    {
        CImageObjectView* view = View(doc);
        (void)view->grab(); // the first paint makes the picture a press works on
        ASSERT_TRUE(view->OnToolCommand(kMeasureTool));
        const QPoint from = view->CanvasToClient(4, 4), to = view->CanvasToClient(30, 20);
        QTest::mousePress(view, Qt::LeftButton, {}, from);
        QTest::mouseMove(view, to);
        QTest::mouseRelease(view, Qt::LeftButton, {}, to);
    }
    void ChooseUnit(int unit)
    {
        CMeasureOptions* panel = MeasurePanel();
        ASSERT_NE(panel, nullptr);
        QComboBox* units = panel->findChild<QComboBox*>(QString::number(IDC_UNIT_COMBO));
        ASSERT_NE(units, nullptr);
        units->setCurrentIndex(unit);
        emit units->activated(unit);
    }
    // A brightness move on the dark room bar, as its spin sets the hidden edit.
    void MoveDarkRoom(DarkRoomValue value, int amount)
    {
        CDarkRoomBar* bar = EnsureDarkRoomBar(*frame);
        ASSERT_NE(bar, nullptr);
        bar->edits[static_cast<std::size_t>(value)]->setText(QString::number(amount));
    }

    CMainFrame* frame = nullptr;
};

// ---- the folder tree's current and previous folder ----

void folderTreeWalk(HeldObjects&)
{
    std::string pattern = (fs::temp_directory_path() / "tess-held-XXXXXX").string();
    ASSERT_TRUE(mkdtemp(pattern.data()));
    const fs::path root = fs::canonical(pattern);
    const char* savedData = std::getenv("XDG_DATA_HOME");
    const std::string kept = savedData ? savedData : "";
    setenv("XDG_DATA_HOME", (root / "data").c_str(), 1); // the Delete key's trash
    for (const char* folder : { "a", "gone", "outside", "z" })
        fs::create_directories(root / "walk" / folder);
    std::ofstream(root / "walk" / "gone" / "x.jpg") << "x";

    TreeFirstFill() = false;
    GetEngineSettings().fileFilters = "*.*";
    QSplitter panes;
    auto* tree = new CFolderTreeView(&panes);
    auto* list = new CFileListView(1, &panes, true);
    tree->SetFileList(list);
    panes.resize(700, 400);
    panes.show();
    tree->RefreshTree();

    // Each road takes away the folder the list shows; a neighbour was shown before it.
    const std::vector<std::pair<const char*, std::function<void(const fs::path&)>>> roads = {
        { "the tree's Delete key",
            [&](const fs::path&) {
                tree->setFocus();
                QTest::keyClick(tree, Qt::Key_Delete);
                QApplication::processEvents();
                tree->JobHost().WaitForBrowserJobs();
            } },
        { "removed on disk by another program", [](const fs::path& folder) { fs::remove_all(folder); } },
    };
    const char* shownFolders[] = { "gone", "outside" };
    for (std::size_t i = 0; i < roads.size(); ++i) {
        SCOPED_TRACE(roads[i].first);
        const fs::path neighbour = root / "walk" / "a", folder = root / "walk" / shownFolders[i];
        ASSERT_NE(tree->SelectPathByDrive(neighbour.string()), nullptr);
        ASSERT_NE(tree->SelectPathByDrive(folder.string()), nullptr);
        ASSERT_EQ(list->CurrentFolder(), folder.string());
        roads[i].second(folder);
        EXPECT_FALSE(fs::exists(folder));
        EXPECT_TRUE(testwait::Until([&] { return tree->Folders().FindPath(folder.string()) == nullptr; }, 5000));
        // The list empties rather than jump to a neighbour.
        EXPECT_EQ(list->CurrentFolder(), "");
        EXPECT_EQ(tree->CurrentFolder(), nullptr);
        // F5 reads the tree again, visiting what it remembers.
        tree->InitTree(true);
        EXPECT_NE(tree->SelectPathByDrive((root / "walk" / "z").string()), nullptr);
        EXPECT_EQ(list->CurrentFolder(), (root / "walk" / "z").string());
    }
    if (savedData)
        setenv("XDG_DATA_HOME", kept.c_str(), 1);
    else
        unsetenv("XDG_DATA_HOME");
    std::error_code ec;
    fs::remove_all(root, ec);
}

// ---- the open curve's view ----

void curveStrokeWalk(HeldObjects& t)
{
    CImageDoc* first = t.Open();
    CImageObjectView* view = HeldObjects::View(first);
    ASSERT_TRUE(view->OnToolCommand(kCurveTool));
    ASSERT_EQ(view->m_nTool, 46);
    (void)view->grab(); // the first paint makes the picture a press works on
    QTest::mouseClick(view, Qt::LeftButton, {}, view->CanvasToClient(5, 5));
    HeldObjects::Hover(view, view->CanvasToClient(20, 15));
    ASSERT_NE(CurveStrokeCurrent(), nullptr);
    t.Close(first);
    EXPECT_EQ(CurveStrokeCurrent(), nullptr);

    // A curve on another picture starts afresh and paints there.
    CImageDoc* second = t.Open();
    view = HeldObjects::View(second);
    ASSERT_TRUE(view->OnToolCommand(kCurveTool));
    (void)view->grab();
    const std::vector<COLORREF> before = pixelsOf(*second->GetActiveImage());
    HeldObjects::Hover(view, view->CanvasToClient(10, 10));
    QTest::mouseClick(view, Qt::LeftButton, {}, view->CanvasToClient(5, 20));
    HeldObjects::Hover(view, view->CanvasToClient(30, 20));
    QTest::mouseClick(view, Qt::RightButton, {}, view->CanvasToClient(30, 20));
    EXPECT_NE(pixelsOf(*second->GetActiveImage()), before);
    EXPECT_EQ(second->GetUndoText(), "Draw Curve");
}

// ---- the measure panel's tool ----

void measurePanelWalk(HeldObjects& t)
{
    // Road 1: another tool is chosen, which frees the measure tool; then Measure again.
    CImageDoc* doc = t.Open();
    t.Measure(doc);
    ASSERT_NE(t.MeasurePanel(), nullptr);
    ASSERT_TRUE(HeldObjects::View(doc)->OnToolCommand(kPencilTool));
    ASSERT_TRUE(HeldObjects::View(doc)->OnToolCommand(kMeasureTool));
    t.ChooseUnit(1);
    EXPECT_EQ(platform::GetProfileInt("measure", "unit", -1), 1);
    // The new tool measures in the chosen unit.
    t.Measure(doc);
    EXPECT_FALSE(MeasureDistanceText().empty());
    EXPECT_EQ(MeasureDistanceText().find("pixels"), std::string::npos) << MeasureDistanceText();

    // Road 2: the document closes with the measure tool on it.
    t.Close(doc);
    t.ChooseUnit(0);
    EXPECT_EQ(platform::GetProfileInt("measure", "unit", -1), 0);
}

// ---- the dark room's pending adjustment: its document, layer and view ----

void darkRoomWalk(HeldObjects& t)
{
    DarkRoomAdjustments& room = TheDarkRoom();
    // Road 1: File › Close with a bar move pending; the next moves and buttons work on the
    // next picture.
    CImageDoc* first = t.Open();
    t.MoveDarkRoom(kBrightness, 40);
    ASSERT_EQ(room.active, kDarkRoomBrightnessContrast);
    t.Close(first);
    EXPECT_EQ(room.active, kDarkRoomNone);
    CImageDoc* second = t.Open();
    std::vector<COLORREF> before = pixelsOf(*second->GetActiveImage());
    t.MoveDarkRoom(kContrast, 30);
    EXPECT_NE(pixelsOf(*second->GetActiveImage()), before);
    QTest::mouseClick(EnsureDarkRoomBar(*t.frame)->findChild<QToolButton*>("1713"), Qt::LeftButton); // Old Photo
    EXPECT_EQ(second->GetUndoText(), "Old Photo");
    // The move was committed on this picture before Old Photo.
    bool committed = false;
    for (const auto& record : second->undoRecords())
        committed = committed || record->description == "Brightness/Contrast";
    EXPECT_TRUE(committed);
    t.Close(second);

    // Road 2: the layer under the pending move is deleted; the next move works on the layer
    // that is active then.
    CImageDoc* layered = t.Open(true);
    t.MoveDarkRoom(kBrightness, 40);
    ASSERT_EQ(room.active, kDarkRoomBrightnessContrast);
    ASSERT_TRUE(t.frame->RouteCommand(kDeleteLayer));
    ASSERT_EQ(layered->layers.layers.size(), 1u);
    before = pixelsOf(*layered->GetActiveImage());
    t.MoveDarkRoom(kContrast, 45);
    EXPECT_NE(pixelsOf(*layered->GetActiveImage()), before);
    const std::vector<COLORREF> moved = pixelsOf(*layered->GetActiveImage());
    QTest::mouseClick(EnsureDarkRoomBar(*t.frame)->findChild<QToolButton*>("1713"), Qt::LeftButton);
    EXPECT_EQ(layered->GetUndoText(), "Old Photo");
    EXPECT_NE(pixelsOf(*layered->GetActiveImage()), moved);
}

// ---- the optimize view's copy and its document ----

void optimizeCopyWalk(HeldObjects& t)
{
    const struct {
        unsigned command;
        const char* undo;
    } commands[] = { { kOldPhoto, "Old Photo" }, { kBacklighting, "Level" }, { kFillFlash, "Level" } };
    for (const auto& c : commands) {
        SCOPED_TRACE(c.command);
        // Two layers: the optimize copy comes from a duplicate of the document, which goes
        // once the copy is made.
        CImageDoc* doc = t.Open(true);
        ASSERT_TRUE(t.frame->RouteCommand(kOptimizeMode));
        ASSERT_EQ(doc->viewMode, kViewOptimize);
        const std::vector<COLORREF> before = pixelsOf(*doc->activeLayer->GetImage());
        if (c.command != kOldPhoto)
            enginetest::AnswerWhenModal(t.frame, [](QDialog& dialog) {
                dialog.findChild<QLineEdit*>("1306")->setText("60");
                QTest::mouseClick(dialog.findChild<QPushButton*>("1"), Qt::LeftButton);
            });
        ASSERT_TRUE(t.frame->RouteCommand(c.command));
        // The command works on the layers, in the edit mode, where the user keeps the change.
        EXPECT_EQ(doc->viewMode, kViewEdit);
        EXPECT_NE(pixelsOf(*doc->activeLayer->GetImage()), before);
        EXPECT_EQ(doc->GetUndoText(), c.undo);
        t.Close(doc);
    }
}

// ---- the image-map polygon being drawn ----

void polygonWalk(HeldObjects& t)
{
    const std::vector<std::pair<const char*, std::function<void(HeldObjects&, CImageDoc*, CImageMapView*)>>> roads = {
        { "Delete",
            [](HeldObjects& t, CImageDoc*, CImageMapView*) { ASSERT_TRUE(t.frame->RouteCommand(kEraseArea)); } },
        { "the map list's delete",
            [](HeldObjects& t, CImageDoc*, CImageMapView* map) {
                ASSERT_TRUE(t.frame->RouteCommand(kToggleMapList));
                CMapListWnd* list = dynamic_cast<CMapListWnd*>(MapListWindow);
                ASSERT_NE(list, nullptr);
                list->activeViewOverride = [map] { return map; };
                list->SendMessage(kMapListRebuild, 0, 0);
                QApplication::processEvents();
                ASSERT_EQ(list->m_list->topLevelItemCount(), 1);
                QTreeWidgetItem* row = list->m_list->topLevelItem(0);
                QTest::mouseClick(
                    list->m_list->viewport(), Qt::LeftButton, {}, list->m_list->visualItemRect(row).center());
                QAction* del = nullptr;
                for (QAction* action : list->actions())
                    if (action->shortcut() == QKeySequence(QKeySequence::Delete))
                        del = action;
                ASSERT_NE(del, nullptr);
                platform::SetMessageBoxHandler(
                    [](const std::string&, const std::string&, unsigned) { return platform::IDYES; });
                del->trigger();
                platform::SetMessageBoxHandler(
                    [](const std::string&, const std::string&, unsigned) { return platform::IDNO; });
                list->activeViewOverride = {};
            } },
    };
    for (const auto& [name, road] : roads) {
        SCOPED_TRACE(name);
        CImageDoc* doc = t.Open();
        ASSERT_TRUE(t.frame->RouteCommand(kImageMapMode));
        CImageMapView* map = static_cast<CDockChildWnd*>(doc->frame)->mapView();
        ASSERT_NE(map, nullptr);
        ASSERT_TRUE(t.frame->RouteCommand(kPolygonTool));
        QTest::mouseClick(map, Qt::LeftButton, {}, QPoint(20, 20));
        QTest::mouseClick(map, Qt::LeftButton, {}, QPoint(90, 30));
        ASSERT_EQ(doc->drawObjects.size(), 1u);
        road(t, doc, map);
        ASSERT_TRUE(doc->drawObjects.empty());
        // The user goes on with the polygon tool: a drag, then a new polygon closed on its first
        // point.
        HeldObjects::Hover(map, QPoint(60, 60), Qt::LeftButton);
        QTest::mouseClick(map, Qt::LeftButton, {}, QPoint(30, 70));
        QTest::mouseClick(map, Qt::LeftButton, {}, QPoint(80, 90));
        QTest::mouseClick(map, Qt::LeftButton, {}, QPoint(30, 70));
        ASSERT_EQ(doc->drawObjects.size(), 1u) << "a new polygon is drawn";
        auto* polygon = dynamic_cast<CDrawPoly*>(doc->drawObjects.front());
        ASSERT_NE(polygon, nullptr);
        EXPECT_EQ(polygon->PointCount(), 2);
        EXPECT_EQ(CurrentDrawShape, kDrawSelect) << "closing the polygon ends the drawing";
        CurrentDrawShape = kDrawSelect;
        DestroyMapListWindow();
        t.Close(doc);
    }
}

// ---- the open curve: another view, a scroll or a zoom while it is open ----

void curveOtherViewWalk(HeldObjects& t)
{
    CImageDoc* first = t.Open();
    CImageDoc* second = t.Open();
    CImageObjectView* a = HeldObjects::View(first);
    CImageObjectView* b = HeldObjects::View(second);
    for (CImageObjectView* view : { a, b }) {
        ASSERT_TRUE(view->OnToolCommand(kCurveTool));
        (void)view->grab();
    }
    const std::vector<COLORREF> firstBefore = pixelsOf(*first->GetActiveImage());
    QTest::mouseClick(a, Qt::LeftButton, {}, a->CanvasToClient(5, 5));
    HeldObjects::Hover(a, a->CanvasToClient(30, 25));
    ASSERT_GT(HeldObjects::OutlinePixels(a), 0);

    // The curve goes on in the other picture: it starts there afresh, and the first picture's
    // open curve ends unpainted.
    QTest::mouseClick(b, Qt::LeftButton, {}, b->CanvasToClient(5, 20));
    ASSERT_NE(CurveStrokeCurrent(), nullptr);
    EXPECT_EQ(CurveStrokeCurrent()->view, b);
    EXPECT_EQ(CurveStrokeCurrent()->points.size(), 1u) << "none of the first picture's points";
    EXPECT_EQ(HeldObjects::OutlinePixels(a), 0) << "the first picture's preview stays";
    HeldObjects::Hover(b, b->CanvasToClient(35, 20));
    QTest::mouseClick(b, Qt::RightButton, {}, b->CanvasToClient(35, 20));
    EXPECT_EQ(second->GetUndoText(), "Draw Curve");
    EXPECT_EQ(pixelsOf(*first->GetActiveImage()), firstBefore);
    EXPECT_EQ(first->undoStepCount(), 0);

    // The first picture's next click begins a curve there.
    QTest::mouseClick(a, Qt::LeftButton, {}, a->CanvasToClient(5, 5));
    ASSERT_NE(CurveStrokeCurrent(), nullptr);
    EXPECT_EQ(CurveStrokeCurrent()->view, a);
    HeldObjects::Hover(a, a->CanvasToClient(30, 25));
    QTest::mouseClick(a, Qt::RightButton, {}, a->CanvasToClient(30, 25));
    EXPECT_EQ(first->GetUndoText(), "Draw Curve");
}

void curveScrollWalk(HeldObjects& t)
{
    const std::vector<std::pair<const char*, std::function<void(HeldObjects&, CImageObjectView*)>>> roads = {
        { "Zoom In", [](HeldObjects& t, CImageObjectView*) { ASSERT_TRUE(t.frame->RouteCommand(kZoomIn)); } },
        { "a scroll",
            [](HeldObjects& t, CImageObjectView* view) {
                // The picture larger than its window, as a person makes it to scroll.
                for (int i = 0; i < 4; ++i)
                    ASSERT_TRUE(t.frame->RouteCommand(kZoomIn));
                view->window()->findChild<CDockChildWnd*>()->resize(170, 150);
                QApplication::processEvents();
                (void)view->grab();
                QScrollBar* bar = nullptr;
                for (QScrollBar* each : view->window()->findChildren<QScrollBar*>())
                    if (each->orientation() == Qt::Horizontal && each->maximum() > 0 && each->isVisible())
                        bar = each;
                ASSERT_NE(bar, nullptr);
                const auto was = view->m_ptScroll;
                bar->triggerAction(QAbstractSlider::SliderPageStepAdd);
                QApplication::processEvents();
                ASSERT_NE(view->m_ptScroll.x, was.x);
            } },
    };
    for (const auto& [name, road] : roads) {
        SCOPED_TRACE(name);
        CImageDoc* doc = t.Open();
        CImageObjectView* view = HeldObjects::View(doc);
        ASSERT_TRUE(view->OnToolCommand(kCurveTool));
        (void)view->grab();
        QTest::mouseClick(view, Qt::LeftButton, {}, view->CanvasToClient(5, 5));
        HeldObjects::Hover(view, view->CanvasToClient(20, 12));
        ASSERT_GT(HeldObjects::OutlinePixels(view), 0);
        road(t, view);
        (void)view->grab();
        HeldObjects::Hover(view, view->CanvasToClient(22, 14));
        QTest::mouseClick(view, Qt::RightButton, {}, view->CanvasToClient(22, 14));
        (void)view->grab();
        EXPECT_EQ(doc->GetUndoText(), "Draw Curve");
        EXPECT_EQ(HeldObjects::OutlinePixels(view), 0) << "an old preview stays inverted over the picture";
        t.Close(doc);
    }
}

// ---- the tools' outline canvas ----

void outlineCanvasWalk(HeldObjects& t)
{
    CImageDoc* first = t.Open();
    CImageDoc* second = t.Open();
    // The gradient's guide line, drawn while its drag goes on, in each picture in turn.
    for (CImageDoc* doc : { first, second, first }) {
        enginetest::ShowAndFocus(t.frame, doc);
        CImageObjectView* view = HeldObjects::View(doc);
        CImageObjectView* other = HeldObjects::View(doc == first ? second : first);
        ASSERT_TRUE(view->OnToolCommand(kGradientTool));
        (void)view->grab();
        (void)other->grab();
        const QPoint from = view->CanvasToClient(4, 4), to = view->CanvasToClient(30, 20);
        QTest::mousePress(view, Qt::LeftButton, {}, from);
        HeldObjects::Hover(view, to, Qt::LeftButton);
        EXPECT_GT(HeldObjects::OutlinePixels(view), 0) << "no guide line on the dragged picture";
        EXPECT_EQ(HeldObjects::OutlinePixels(other), 0) << "a guide line on the other picture";
        QTest::mouseRelease(view, Qt::LeftButton, {}, to);
        EXPECT_EQ(HeldObjects::OutlinePixels(view), 0);
        EXPECT_EQ(doc->GetUndoText(), "Gradient");
    }
}

// ---- the curves of an adjustment, after another layer is chosen ----

void curvesLayerWalk(HeldObjects& t)
{
    CImageDoc* doc = t.Open(true);
    CSprite* top = doc->activeLayer;
    const std::vector<COLORREF> topBefore = pixelsOf(*top->GetImage());
    // Curves opened on the active layer, its RGB curve's middle raised by a drag in the graph.
    const auto openAndBend = [&t]() -> CCurvesDlg* {
        if (!t.frame->RouteCommand(kCurves))
            return nullptr;
        auto* curves = static_cast<CCurvesDlg*>(AdjustmentDialogOf(kToolCurves));
        if (!curves)
            return nullptr;
        curves->channelList->setCurrentIndex(1);
        const QPoint from = curves->graphFrame->mapTo(curves, QPoint(3 + 128, 3 + 128));
        QTest::mousePress(curves, Qt::LeftButton, {}, from);
        QTest::mouseMove(curves, from + QPoint(0, -60));
        QTest::mouseRelease(curves, Qt::LeftButton, {}, from + QPoint(0, -60));
        return curves;
    };
    CCurvesDlg* curves = openAndBend();
    ASSERT_NE(curves, nullptr);
    ASSERT_NE(CurvesDialogRecord()->state.curve[1][128], 128);

    // The other layer, chosen in the Layers window.
    ASSERT_TRUE(t.frame->RouteCommand(kLayersWindow));
    auto* bar = qobject_cast<CLayerBar*>(t.frame->PanelWindow(kPanelLayerWindow));
    ASSERT_NE(bar, nullptr);
    bar->resize(420, 360);
    QApplication::processEvents();
    t.frame->OnIdle();
    int row = -1;
    for (int r = 0; r < bar->RowCount(); ++r)
        if (bar->Item(r)->layer && bar->Item(r)->layer != top)
            row = r;
    ASSERT_GE(row, 0);
    const QRect rect = bar->List()->visualItemRect(bar->List()->item(row));
    QTest::mouseClick(bar->List()->viewport(), Qt::LeftButton, {}, rect.center());
    QApplication::processEvents();
    CSprite* bottom = doc->activeLayer;
    ASSERT_NE(bottom, top);
    // Choosing another layer ends the adjustment as its Cancel: the layer left gets its pixels
    // back, and nothing of the curves is held that could later land on either layer.
    EXPECT_FALSE(curves->isVisible());
    EXPECT_FALSE(AnyAdjustmentHoldsARecord());
    EXPECT_EQ(pixelsOf(*top->GetImage()), topBefore) << "the layer left keeps its pixels";

    // Curves opened again works on the layer chosen: a click on the picture picks, OK applies
    // there as one step.
    const std::vector<COLORREF> bottomBefore = pixelsOf(*bottom->GetImage());
    const int steps = doc->undoStepCount();
    curves = openAndBend();
    ASSERT_NE(curves, nullptr);
    CImageObjectView* view = HeldObjects::View(doc);
    QTest::mouseClick(view, Qt::LeftButton, {}, view->CanvasToClient(12, 8));
    EXPECT_TRUE(curves->isVisible());
    EXPECT_NE(CurvesDialogRecord()->state.picked[1], 0) << "the click picks a colour";
    QTest::mouseClick(curves->findChild<QPushButton*>(QStringLiteral("1")), Qt::LeftButton);
    EXPECT_NE(pixelsOf(*bottom->GetImage()), bottomBefore);
    EXPECT_EQ(pixelsOf(*top->GetImage()), topBefore) << "the layer left keeps its pixels";
    EXPECT_EQ(doc->undoStepCount(), steps + 1);
}

const std::vector<std::pair<std::string, std::function<void(HeldObjects&)>>>& Walks()
{
    static const std::vector<std::pair<std::string, std::function<void(HeldObjects&)>>> walks = {
        { "FolderTree", folderTreeWalk },
        { "CurveStroke", curveStrokeWalk },
        { "MeasurePanel", measurePanelWalk },
        { "DarkRoom", darkRoomWalk },
        { "OptimizeCopy", optimizeCopyWalk },
        { "ImageMapPolygon", polygonWalk },
        { "CurveInAnotherView", curveOtherViewWalk },
        { "CurveThroughScrollAndZoom", curveScrollWalk },
        { "OutlineCanvas", outlineCanvasWalk },
        { "CurvesAfterALayerChange", curvesLayerWalk },
    };
    return walks;
}

TEST_P(HeldObjects, TheHolderWorksOnAfterWhatItHeldIsDeleted)
{
    enginetest::UseUnlimitedUndo(); // the walks read the holders' steps and take them back
    for (const auto& [name, walk] : Walks())
        if (name == GetParam())
            return walk(*this);
    FAIL() << "no walk " << GetParam();
}

INSTANTIATE_TEST_SUITE_P(EveryHolder, HeldObjects,
    testing::Values("FolderTree", "CurveStroke", "MeasurePanel", "DarkRoom", "OptimizeCopy", "ImageMapPolygon",
        "CurveInAnotherView", "CurveThroughScrollAndZoom", "OutlineCanvas", "CurvesAfterALayerChange"),
    [](const testing::TestParamInfo<const char*>& info) { return std::string(info.param); });

} // namespace
} // namespace engine

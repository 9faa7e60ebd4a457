// The image-map view in a document frame: the area tools driven with the mouse, the selection
// and its commands (z-order, duplicate, select all, erase), the grid's lines, the wheel, and the
// picture taken from the document's composite.
#include "engine/browser/ui/PrintJobs.h"
#include "engine/core/DibImage.h"
#include "engine/core/EngineSettings.h"
#include "engine/dialogs/ui/CInfoBar.h"
#include "engine/document/CEngineApp.h"
#include "engine/document/DocTemplate.h"
#include "engine/document/DrawObj.h"
#include "engine/res/resource.h"
#include "engine/ui/CDockChildWnd.h"
#include "engine/ui/CImageMapView.h"
#include "engine/ui/CMainFrame.h"
#include "engine/ui/CNGenericToolBar.h"
#include "engine/ui/CRulerView.h"
#include "engine/ui/DialogBars.h"
#include "engine/ui/EngineWindows.h"
#include "engine/ui/HtmlCodeDialogs.h"
#include "platform/msgbox.h"
#include "tests/engine/ui/command_effects.h"
#include "tests/engine/ui/focused_document.h"
#include "tests/engine/ui/image_map_fixture.h"

#include "tests/support/window_waits.h"

#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QComboBox>
#include <QCursor>
#include <QDialog>
#include <QDialogButtonBox>
#include <QFile>
#include <QImage>
#include <QMdiArea>
#include <QMenu>
#include <QPrinter>
#include <QProcess>
#include <QPushButton>
#include <QScrollBar>
#include <QStandardPaths>
#include <QTest>
#include <QTimer>
#include <QWheelEvent>

#include <gtest/gtest.h>

#include <algorithm>
#include <iostream>
#include <map>
#include <sstream>

namespace engine {
namespace {

// Counts what the map list window is sent.
class RecordingMapList : public MapListLink {
public:
    platform::LRESULT SendMessage(platform::UINT message, platform::WPARAM, platform::LPARAM) override
    {
        messages.push_back(message);
        return 1;
    }
    void ShowList(bool shown) override { this->shown = shown; }
    std::vector<platform::UINT> messages;
    bool shown = false;
};

class ImageMapViewTest : public enginetest::ImageMapFixture {
protected:
    void SetUp() override
    {
        UiFixture::SetUp();
        OpenImageMap(640, 480);
        ASSERT_NE(view, nullptr);
        view->areaSheet = [this](CImageMapView&, CDrawObj* area, bool hasData) {
            sheets.push_back({ area, hasData });
            return sheetAnswer;
        };
    }
    void TearDown() override
    {
        MapListWindow = nullptr;
        ImageMapFixture::TearDown();
    }

    CDrawRect* AddRect(RECT r)
    {
        auto* area = new CDrawRect(r);
        doc->AddDrawObject(area);
        return area;
    }
    std::vector<CDrawObj*> Areas() const { return { doc->drawObjects.begin(), doc->drawObjects.end() }; }
    void Drag(QPoint from, QPoint to)
    {
        QTest::mousePress(view, Qt::LeftButton, {}, from);
        QTest::mouseMove(view, (from + to) / 2);
        QTest::mouseMove(view, to);
        QTest::mouseRelease(view, Qt::LeftButton, {}, to);
    }

    std::vector<std::pair<CDrawObj*, bool>> sheets;
    bool sheetAnswer = true;
};

TEST_F(ImageMapViewTest, TheViewMapsTheCompositeAndTakesTheMouseOnlyWhileActive)
{
    EXPECT_EQ(doc->viewMode, kViewImageMap);
    ASSERT_NE(view->m_pMapImage, nullptr);
    EXPECT_EQ(view->GetTotalSize(), QSize(640, 480));
    EXPECT_TRUE(view->m_bActive);
    // The picture is the document's: a white canvas.
    EXPECT_EQ(view->grab().toImage().pixelColor(5, 5), QColor(255, 255, 255));
    view->OnActivateView(false);
    CurrentDrawShape = kDrawRectangle;
    Drag(QPoint(10, 10), QPoint(60, 60));
    EXPECT_TRUE(doc->drawObjects.empty());
    view->OnActivateView(true);
    Drag(QPoint(10, 10), QPoint(60, 60));
    EXPECT_EQ(doc->drawObjects.size(), 1u);
}

// A new area's settings sheet holds the picture, its area and the view the drawing tool goes on
// with: the picture window's close box pressed while it is open is called off, and the area is
// kept once the sheet is answered.
TEST_F(ImageMapViewTest, ThePictureStaysWhileANewAreasSheetIsOpen)
{
    const platform::MessageBoxHandler before
        = platform::SetMessageBoxHandler([](const std::string&, const std::string&, unsigned) { return platform::IDNO; });
    view->areaSheet = [this](CImageMapView&, CDrawObj*, bool) {
        static_cast<CDockChildWnd*>(doc->frame)->close();
        // The sheet's own loop turns meanwhile.
        QTest::qWait(50);
        return true;
    };
    CurrentDrawShape = kDrawCircle;
    Drag(QPoint(300, 200), QPoint(360, 250));
    ASSERT_EQ(TheEngineApp()->docTemplate()->documents().size(), 1u) << "the picture closed under the sheet";
    EXPECT_EQ(doc->drawObjects.size(), 1u);
    platform::SetMessageBoxHandler(before);
}

TEST_F(ImageMapViewTest, ToolsCreateSizeAndDropAreasWithTheMouse)
{
    // Bottom right to top left: the position stays unnormalised, hit tests normalise it.
    CurrentDrawShape = kDrawRectangle;
    Drag(QPoint(300, 200), QPoint(100, 50));
    ASSERT_EQ(doc->drawObjects.size(), 1u);
    CDrawObj* rect = doc->drawObjects.front();
    EXPECT_EQ(rect->GetPosition().left, 300);
    EXPECT_EQ(rect->GetPosition().top, 200);
    EXPECT_EQ(rect->GetPosition().right, 100);
    EXPECT_EQ(rect->GetPosition().bottom, 50);
    EXPECT_EQ(doc->HitTestDrawObject(POINT { 200, 100 }), rect);
    EXPECT_TRUE(rect->Intersects(RECT { 250, 150, 260, 160 }));
    ASSERT_EQ(sheets.size(), 1u);
    EXPECT_FALSE(sheets[0].second);

    // A click alone creates nothing.
    CurrentDrawShape = kDrawRectangle;
    QTest::mouseClick(view, Qt::LeftButton, {}, QPoint(500, 400), 500);
    EXPECT_EQ(doc->drawObjects.size(), 1u);
    EXPECT_EQ(CurrentDrawShape, kDrawSelect);

    // Cancel on a new circle's sheet removes it.
    sheetAnswer = false;
    CurrentDrawShape = kDrawCircle;
    Drag(QPoint(400, 300), QPoint(460, 340));
    EXPECT_EQ(doc->drawObjects.size(), 1u);
    EXPECT_TRUE(view->m_selection.empty());

    // A polygon closed on its first point after two clicks is deleted.
    CurrentDrawShape = kDrawPolygon;
    // (Apart in time: two quick clicks in one place would be a double click.)
    QTest::mouseClick(view, Qt::LeftButton, {}, QPoint(50, 400), 500);
    QTest::mouseMove(view, QPoint(50, 400));
    QTest::mouseClick(view, Qt::LeftButton, {}, QPoint(50, 400), 500);
    EXPECT_EQ(doc->drawObjects.size(), 1u);
    EXPECT_EQ(CurrentDrawShape, kDrawSelect);
    SaveGrab(*view, "image_map_view_tools");
}

// A net drawn with the select tool takes every area it touches, wholly inside it or only
// crossed by it, and leaves the areas it misses.
TEST_F(ImageMapViewTest, ANetSelectsTheAreasItTouches)
{
    CDrawRect* inside = AddRect(RECT { 20, 20, 60, 60 });
    CDrawRect* crossed = AddRect(RECT { 100, 20, 200, 60 });
    CDrawRect* missed = AddRect(RECT { 20, 200, 60, 240 });
    CurrentDrawShape = kDrawSelect;
    Drag(QPoint(10, 10), QPoint(150, 80));
    EXPECT_EQ(view->m_selection, (std::vector<CDrawObj*> { inside, crossed }));
    // A net from empty space over a corner of one area only.
    Drag(QPoint(250, 120), QPoint(180, 50));
    EXPECT_EQ(view->m_selection, std::vector<CDrawObj*> { crossed });
    Drag(QPoint(300, 300), QPoint(5, 5));
    EXPECT_EQ(view->m_selection, (std::vector<CDrawObj*> { inside, crossed, missed }));
}

TEST_F(ImageMapViewTest, ArrangeDuplicateSelectAllAndErase)
{
    CDrawRect* a = AddRect(RECT { 10, 10, 50, 50 });
    CDrawRect* b = AddRect(RECT { 20, 20, 60, 60 });
    CDrawRect* c = AddRect(RECT { 30, 30, 70, 70 });
    CCmdUI ui;
    ASSERT_TRUE(view->OnUpdateCommand(43748, ui));
    EXPECT_FALSE(ui.enabled); // nothing selected

    // Bring Forward on the top area and Bring Backward on the bottom one change nothing.
    view->SelectArea(c, false);
    EXPECT_TRUE(view->RunCommand(43748));
    EXPECT_EQ(Areas(), (std::vector<CDrawObj*> { a, b, c }));
    view->SelectArea(a, false);
    EXPECT_TRUE(view->RunCommand(43749));
    EXPECT_EQ(Areas(), (std::vector<CDrawObj*> { a, b, c }));
    EXPECT_TRUE(view->RunCommand(43748));
    EXPECT_EQ(Areas(), (std::vector<CDrawObj*> { b, a, c }));
    EXPECT_TRUE(view->RunCommand(43746));
    EXPECT_EQ(Areas(), (std::vector<CDrawObj*> { b, c, a }));
    EXPECT_TRUE(view->RunCommand(43747));
    EXPECT_EQ(Areas(), (std::vector<CDrawObj*> { a, b, c }));
    // The top area wins the hit test.
    EXPECT_EQ(doc->HitTestDrawObject(POINT { 35, 35 }), c);

    // Select All with one selected keeps it once; duplicate appends clones on top.
    view->OnSelectAll();
    EXPECT_EQ(view->m_selection, (std::vector<CDrawObj*> { a, b, c }));
    view->SelectArea(nullptr, false);
    view->SelectArea(b, true);
    EXPECT_TRUE(view->RunCommand(43731));
    ASSERT_EQ(doc->drawObjects.size(), 4u);
    EXPECT_EQ(doc->drawObjects.back()->GetPosition().left, 20);
    EXPECT_EQ(view->m_selection, std::vector<CDrawObj*> { b });

    // Erase of three: removed, the selection empty, a shown list rebuilt once per area.
    RecordingMapList list;
    MapListWindow = &list;
    MapListFlag() = 1;
    view->SelectArea(a, false);
    view->SelectArea(b, true);
    view->SelectArea(c, true);
    list.messages.clear();
    EXPECT_TRUE(view->RunCommand(57632));
    EXPECT_EQ(doc->drawObjects.size(), 1u);
    EXPECT_TRUE(view->m_selection.empty());
    EXPECT_EQ(std::count(list.messages.begin(), list.messages.end(), kMapListRebuild), 3);
    EXPECT_FALSE(view->RunCommand(57632)); // disabled without a selection
}

TEST_F(ImageMapViewTest, ToolCommandsCheckTheirToolAndTheMenuFollowsTheSelection)
{
    for (auto [id, shape] : { std::pair { 43512u, kDrawRectangle }, { 43510u, kDrawCircle }, { 43506u, kDrawPolygon },
             { 43798u, kDrawSelect } }) {
        EXPECT_TRUE(view->RunCommand(id));
        EXPECT_EQ(CurrentDrawShape, shape);
        CCmdUI ui;
        view->OnUpdateCommand(id, ui);
        EXPECT_TRUE(ui.checked);
    }
    CDrawRect* a = AddRect(RECT { 10, 10, 50, 50 });
    view->SelectArea(a, false);
    std::unique_ptr<QMenu> menu(view->BuildContextMenu());
    auto enabled = [&](const char* id) { return menu->findChild<QAction*>(id)->isEnabled(); };
    EXPECT_TRUE(enabled("43501"));
    EXPECT_TRUE(enabled("43746"));
    EXPECT_FALSE(enabled("43503")); // no handler anywhere
    EXPECT_FALSE(enabled("43502"));
    EXPECT_FALSE(enabled("43753")); // Delete Layer: not in this mode
    // Edit Area Info opens the sheet with the area's data.
    EXPECT_TRUE(view->RunCommand(43501));
    ASSERT_EQ(sheets.size(), 1u);
    EXPECT_EQ(sheets[0].first, a);
    EXPECT_TRUE(sheets[0].second);
    // So does a double click on the selected area with the select tool.
    CurrentDrawShape = kDrawSelect;
    QTest::mouseDClick(view, Qt::LeftButton, {}, QPoint(30, 30));
    QApplication::processEvents(); // the tool posts the command
    ASSERT_EQ(sheets.size(), 2u);
    EXPECT_EQ(sheets[1].first, a);
    EXPECT_TRUE(sheets[1].second);
}

TEST_F(ImageMapViewTest, ActivationShowsItsToolbarAndModeButtonAndHidesTheOthers)
{
    frame->BuildEditorWindow();
    frame->imageMapButtons = 1;
    CToolOptionsBar options(59421, frame);
    options.show();
    SetToolOptionsBar(&options);
    const auto checked = [this](unsigned id) {
        const QList<QAction*> actions = frame->ActionsOf(id);
        return !actions.empty() && actions.front()->isChecked();
    };
    view->OnActivateView(true);
    EXPECT_FALSE(frame->imageMapToolBar()->isHidden());
    EXPECT_TRUE(frame->imageToolBar()->isHidden());
    EXPECT_TRUE(checked(10848));
    EXPECT_FALSE(checked(10846));
    EXPECT_FALSE(checked(10847));
    EXPECT_TRUE(options.isHidden());
    view->OnActivateView(false);
    EXPECT_TRUE(frame->imageMapToolBar()->isHidden());
    EXPECT_FALSE(checked(10848));
    // With its switch off the map toolbar stays hidden.
    frame->imageMapButtons = 0;
    view->OnActivateView(true);
    EXPECT_TRUE(frame->imageMapToolBar()->isHidden());
    SetToolOptionsBar(nullptr);
}

// Switching document frames deactivates the map view of the frame left and activates it again
// when its frame comes back, whether a new document's frame takes over, the frame is chosen in
// the MDI client as a click does, or the engine activates it.
TEST_F(ImageMapViewTest, SwitchingDocumentFramesDeactivatesAndActivatesTheMapView)
{
    frame->BuildEditorWindow();
    frame->imageMapButtons = 1;
    ASSERT_TRUE(testwait::Active(frame));
    auto* mapFrame = static_cast<CDockChildWnd*>(doc->frame);
    frame->ActivateDocumentFrame(mapFrame, true);
    ASSERT_TRUE(view->m_bActive);
    ASSERT_FALSE(frame->imageMapToolBar()->isHidden());
    CImageDoc* other = enginetest::OpenFocused(frame, 40, 30);
    ASSERT_NE(other, nullptr);
    auto* otherFrame = static_cast<CDockChildWnd*>(other->frame);
    QApplication::processEvents();
    EXPECT_EQ(frame->ActiveDocumentFrame(), otherFrame);
    EXPECT_FALSE(view->m_bActive);
    EXPECT_TRUE(frame->imageMapToolBar()->isHidden());
    frame->mdiClient()->setActiveSubWindow(mapFrame);
    QApplication::processEvents();
    EXPECT_TRUE(view->m_bActive);
    EXPECT_FALSE(frame->imageMapToolBar()->isHidden());
    frame->ActivateDocumentFrame(otherFrame, true);
    QApplication::processEvents();
    EXPECT_FALSE(view->m_bActive);
    frame->ActivateDocumentFrame(mapFrame, true);
    QApplication::processEvents();
    EXPECT_TRUE(view->m_bActive);
    frame->grab().save(QString(TESS_BUILD_DIR) + "/image_map_view_switched_back.png");
}

// Print Direct prints the whole picture stretched over the page on the remembered printer; Print
// asks first (cancelled here) and Print Preview shows the page. Each leaves the view no longer
// printing, so a later printer change is passed on; without a printer Print Direct says so.
TEST_F(ImageMapViewTest, PrintCommandsPrintThePictureAndEndThePrinting)
{
    const QString pdftoppm = QStandardPaths::findExecutable("pdftoppm");
    if (pdftoppm.isEmpty())
        GTEST_SKIP() << "pdftoppm (poppler-utils) is not installed";
    doc->activeLayer->GetImage()->FillColor(platform::RGB(30, 60, 90));
    view->OnUpdate(kHintRedrawImageView, nullptr);
    int broadcasts = 0;
    QObject::connect(EngineWindows(), &QtEngineWindowHost::printerChanged, [&] { ++broadcasts; });
    const QString pdf = QString(TESS_BUILD_DIR) + "/image_map_view_print.pdf";
    QFile::remove(pdf);
    SetPrinterFactory([pdf] {
        auto printer = std::make_unique<QPrinter>();
        printer->setOutputFormat(QPrinter::PdfFormat);
        printer->setOutputFileName(pdf);
        printer->setPageSize(QPageSize(QPageSize::A4));
        return printer;
    });
    for (unsigned id : { 57607u, 57608u, 57609u }) {
        CCmdUI ui;
        EXPECT_TRUE(view->OnUpdateCommand(id, ui) && ui.enabled) << id;
    }
    // The print dialog, cancelled: nothing printed.
    QTimer::singleShot(0, [] {
        if (QWidget* dialog = QApplication::activeModalWidget())
            static_cast<QDialog*>(dialog)->reject();
    });
    EXPECT_TRUE(view->RunCommand(57607));
    EXPECT_FALSE(QFile::exists(pdf));
    EXPECT_EQ(view->m_bPrinting, 0);
    EXPECT_TRUE(view->RunCommand(57608));
    EXPECT_EQ(view->m_bPrinting, 0);
    const QString base = QString(TESS_BUILD_DIR) + "/image_map_view_print";
    ASSERT_EQ(QProcess::execute(pdftoppm, { "-r", "20", "-png", "-singlefile", pdf, base }), 0);
    const QImage page(base + ".png");
    ASSERT_FALSE(page.isNull());
    // Stretched over the printable area: the picture's colour near every edge of the page.
    for (const QPoint at : { QPoint(page.width() / 2, page.height() / 2), QPoint(page.width() / 2, page.height() / 8),
             QPoint(page.width() / 8, page.height() * 7 / 8) }) {
        const QRgb pixel = page.pixel(at);
        EXPECT_NEAR(qRed(pixel), 30, 3);
        EXPECT_NEAR(qGreen(pixel), 60, 3);
        EXPECT_NEAR(qBlue(pixel), 90, 3);
    }
    view->OnSettingChange("windows");
    EXPECT_EQ(broadcasts, 1);
    // The preview shows the page; a person looks at it.
    QTimer::singleShot(0, [] {
        if (QWidget* preview = QApplication::activeModalWidget()) {
            preview->resize(500, 600);
            QApplication::processEvents();
            preview->grab().save(QString(TESS_BUILD_DIR) + "/image_map_view_print_preview.png");
            static_cast<QDialog*>(preview)->reject();
        }
    });
    EXPECT_TRUE(view->RunCommand(57609));
    EXPECT_EQ(view->m_bPrinting, 0);
    // No printer: said, nothing printed.
    SetPrinterFactory([] { return std::unique_ptr<QPrinter>(); });
    messages_.clear();
    EXPECT_TRUE(view->RunCommand(57608));
    EXPECT_EQ(messages_, (std::vector<std::string> { "Can not find printer. Please check installed/default printers." }));
    SetPrinterFactory({});
}

// The information bar reads out what is under the cursor in the active view: activating the map
// view and scrolling it repaint the bar.
TEST_F(ImageMapViewTest, ActivationAndScrollingRepaintTheInformationBar)
{
    struct PaintCounter : QWidget {
        int paints = 0;
        void paintEvent(QPaintEvent*) override { ++paints; }
    } info;
    info.resize(60, 20);
    info.show();
    frame->SetPanelWindow(kPanelInfo, &info);
    // Hidden, the view paints nothing itself; only what is tested repaints the bar.
    view->hide();
    QApplication::processEvents();
    const auto repainted = [&info] {
        const int before = info.paints;
        QApplication::processEvents();
        return info.paints > before;
    };
    view->OnActivateView(true);
    EXPECT_TRUE(repainted());
    view->OnActivateView(false);
    EXPECT_FALSE(repainted());
    view->OnVScroll(1);
    EXPECT_TRUE(repainted());
    view->OnHScroll(0);
    EXPECT_TRUE(repainted());
    frame->SetPanelWindow(kPanelInfo, nullptr);
}

TEST_F(ImageMapViewTest, TheFrameRoutesCommandsToTheFocusedMapView)
{
    enginetest::ShowAndFocus(frame, doc);
    EXPECT_TRUE(frame->RouteCommand(43512));
    EXPECT_EQ(CurrentDrawShape, kDrawRectangle);
    CDrawRect* a = AddRect(RECT { 10, 10, 50, 50 });
    CDrawRect* b = AddRect(RECT { 20, 20, 60, 60 });
    view->SelectArea(a, false);
    EXPECT_TRUE(frame->RouteCommand(43748));
    EXPECT_EQ(Areas(), (std::vector<CDrawObj*> { b, a }));
    EXPECT_TRUE(frame->RouteCommand(43731));
    EXPECT_EQ(doc->drawObjects.size(), 3u);
    // Delete Layer is the document's, off in this mode.
    CCmdUI ui;
    frame->RouteUpdate(43753, ui);
    EXPECT_FALSE(ui.enabled);
    EXPECT_FALSE(frame->RouteCommand(43753));
    EXPECT_EQ(doc->layers.layers.size(), 1u);
}

// Every command the image-map view has, sent through the frame's own road with the view focused,
// is answered by its update handler; the enabled ones run.
TEST_F(ImageMapViewTest, EveryCommandOfTheViewIsAnswered)
{
    frame->BuildEditorWindow();
    enginetest::ShowAndFocus(frame, doc);
    // An area selected, so that the commands on the selection are on.
    CDrawRect* area = AddRect(RECT { 10, 10, 50, 50 });
    view->SelectArea(area, false);
    const unsigned commands[] = { 43798, 43512, 43510, 43506, 43501, 43731, 43746, 43747, 43748, 43749, 43777, 57632,
        43642, 43824, 8796, 30228, 43737, 57607, 57608, 57609 };
    std::vector<unsigned> unanswered;
    for (unsigned id : commands) {
        CCmdUI ui;
        if (!frame->RouteUpdate(id, ui))
            unanswered.push_back(id);
    }
    EXPECT_TRUE(unanswered.empty()) << ::testing::PrintToString(unanswered);
    // Every one answered as enabled, sent through the frame to the view with an area selected,
    // changes something a person sees, or shows a window or a message.
    const std::vector<unsigned> ids(std::begin(commands), std::end(commands));
    std::vector<enginetest::Stroke> strokes;
    // Each command from its menu item, bar button or key, as a person sends it.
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
    const auto prepare = [&] {
        while (!doc->drawObjects.empty())
            doc->DeleteDrawObject(doc->drawObjects.front());
        // Three areas with the middle one selected, so that every stacking command moves it, and
        // a drawing tool that no command chooses, so that each tool command is a change.
        AddRect(RECT { 10, 10, 50, 50 });
        view->SelectArea(AddRect(RECT { 30, 30, 80, 80 }), false);
        AddRect(RECT { 60, 60, 120, 120 });
        CurrentDrawShape = kDrawArrow;
        enginetest::ShowAndFocus(frame, doc);
    };
    const auto state = [&] {
        std::ostringstream out;
        for (CDrawObj* each : doc->drawObjects) {
            const RECT r = each->GetPosition();
            out << "area " << r.left << ',' << r.top << ',' << r.right << ',' << r.bottom << ' '
                << each->m_link[ImageMapAreaLink::kUrl] << ';';
        }
        for (CDrawObj* each : view->Selection())
            out << "selected " << each->GetPosition().left << ';';
        out << "selected " << view->Selection().size() << " pick " << view->m_nPickMode << " grid " << view->m_bShowGrid
            << " zoom " << view->m_fZoom << " shape " << CurrentDrawShape << " sheets " << sheets.size() << " list "
            << MapListFlag();
        return out.str();
    };
    const std::map<std::string, std::string> allowed;
    int sent = 0;
    const std::vector<std::string> idle
        = enginetest::StrokesWithoutEffect(*frame, ids, strokes, prepare, state, allowed, &sent);
    EXPECT_GE(sent, 12);
    EXPECT_TRUE(idle.empty()) << ::testing::PrintToString(idle);
    prepare();

    // The ones that only change the view's own state run from the same road.
    for (unsigned id : { 43512u, 43642u, 43824u, 43737u }) {
        CCmdUI before;
        frame->RouteUpdate(id, before);
        EXPECT_TRUE(frame->RouteCommand(id)) << id;
        CCmdUI after;
        frame->RouteUpdate(id, after);
        EXPECT_NE(before.checked, after.checked) << id;
        frame->RouteCommand(id == 43512u ? 43798u : id); // back as it was
    }
}

// View > Image Toolbar shows and hides the map view's own toolbar, keeping the choice in the frame's
// switch; Shift+F10 opens the view's context menu, not the frame's.
TEST_F(ImageMapViewTest, ImageToolbarAndTheMenuKeyReachTheMapView)
{
    frame->BuildEditorWindow();
    frame->imageMapButtons = 1;
    enginetest::ShowAndFocus(frame, doc);
    ASSERT_FALSE(frame->imageMapToolBar()->isHidden());
    for (bool shownAfter : { false, true }) {
        CCmdUI ui;
        ASSERT_TRUE(frame->RouteUpdate(res::ID_VIEW_IMAGE_TOOLBAR, ui));
        EXPECT_TRUE(ui.enabled);
        EXPECT_EQ(ui.checked, !shownAfter);
        EXPECT_TRUE(frame->RouteCommand(res::ID_VIEW_IMAGE_TOOLBAR));
        EXPECT_EQ(frame->imageMapToolBar()->isHidden(), !shownAfter);
        EXPECT_EQ(frame->imageMapButtons, shownAfter ? 1 : 0);
        EXPECT_TRUE(frame->imageToolBar()->isHidden()) << "the editing view's bar stays hidden";
    }

    QString shown;
    QTimer::singleShot(0, [&shown] {
        for (QWidget* top : QApplication::topLevelWidgets())
            if (auto* menu = qobject_cast<QMenu*>(top); menu && menu->isVisible()) {
                shown = menu->objectName();
                menu->close();
            }
    });
    enginetest::PressKey(Qt::Key_F10, Qt::ShiftModifier);
    QTest::qWait(50);
    EXPECT_EQ(shown.toStdString(), "385") << "the view's own context menu";
}

// The map toolbar's buttons choose the area tools a person then draws with; the two HTML
// snippet buttons sit beside them.
TEST_F(ImageMapViewTest, TheToolbarsButtonsChooseTheAreaToolsAndCopyTheSnippets)
{
    frame->BuildEditorWindow();
    frame->imageMapButtons = 1;
    enginetest::ShowAndFocus(frame, doc);
    CNGenericToolBar* bar = frame->imageMapToolBar();
    ASSERT_FALSE(bar->isHidden());
    const auto press = [bar](unsigned id) {
        for (QAction* action : bar->actions())
            if (action->data().toUInt() == id)
                return QTest::mouseClick(bar->widgetForAction(action), Qt::LeftButton);
        ADD_FAILURE() << "no button " << id;
    };
    press(43512);
    EXPECT_EQ(CurrentDrawShape, kDrawRectangle);
    Drag(QPoint(40, 40), QPoint(140, 100));
    ASSERT_EQ(doc->drawObjects.size(), 1u);
    EXPECT_NE(dynamic_cast<CDrawRect*>(doc->drawObjects.front()), nullptr);
    press(43510);
    EXPECT_EQ(CurrentDrawShape, kDrawCircle);
    Drag(QPoint(300, 200), QPoint(360, 260));
    EXPECT_EQ(doc->drawObjects.size(), 2u);
    // A polygon closes when its first point is clicked again.
    press(43506);
    EXPECT_EQ(CurrentDrawShape, kDrawPolygon);
    for (QPoint p : { QPoint(200, 300), QPoint(320, 300), QPoint(260, 400), QPoint(200, 300) }) {
        QTest::mouseMove(view, p);
        QTest::mouseClick(view, Qt::LeftButton, {}, p, 500);
    }
    ASSERT_EQ(doc->drawObjects.size(), 3u);
    auto* polygon = dynamic_cast<CDrawPoly*>(doc->drawObjects.back());
    ASSERT_NE(polygon, nullptr);
    EXPECT_GE(polygon->PointCount(), 3);
    EXPECT_EQ(CurrentDrawShape, kDrawSelect);
    EXPECT_EQ(sheets.size(), 2u); // the rectangle's and the circle's
    press(43798);
    EXPECT_EQ(CurrentDrawShape, kDrawSelect);
    frame->OnIdle();
    SaveGrab(*bar, "image_map_toolbar");
    SaveGrab(*view, "image_map_toolbar_areas");

    // The two snippet buttons show, enabled by the document that answers them.
    for (unsigned id : { 42915u, 42916u })
        for (QAction* action : bar->actions())
            if (action->data().toUInt() == id) {
                EXPECT_TRUE(action->isEnabled()) << id;
                EXPECT_TRUE(bar->widgetForAction(action)->isVisible()) << id;
            }
    // Each opens its dialog, preset from the document; its Copy puts the line on the clipboard.
    GetEngineSettings().foregroundColor = platform::RGB(0x12, 0x34, 0xAB);
    const auto copied = [&](unsigned id, bool copy) {
        QApplication::clipboard()->setText("before");
        // The frame active again after the last dialog, as the window system leaves it.
        enginetest::ShowAndFocus(frame, doc);
        std::string shown;
        QTimer::singleShot(0, [&shown, copy] {
            QWidget* dialog = QApplication::activeModalWidget();
            if (auto* image = qobject_cast<CAddImageCodeDlg*>(dialog))
                shown = image->m_strCode;
            else if (auto* colour = qobject_cast<CAddColorCodeDlg*>(dialog)) {
                // The colour starts as the foreground colour; the code waits for a colour text.
                EXPECT_EQ(colour->m_color, GetEngineSettings().foregroundColor);
                EXPECT_EQ(colour->m_strCode, "");
                auto* names = colour->findChild<QComboBox*>("1500");
                names->setCurrentIndex(names->findText("Navy"));
                shown = colour->m_strCode;
            }
            if (auto* button = dialog ? dialog->findChild<QPushButton*>(copy ? "1" : "2") : nullptr)
                QTest::mouseClick(button, Qt::LeftButton);
            else if (dialog)
                static_cast<QDialog*>(dialog)->reject();
        });
        press(id);
        return std::pair(shown, QApplication::clipboard()->text().toStdString());
    };
    // A new document has no path yet: the source is empty.
    EXPECT_EQ(copied(42915, true), std::pair(std::string("<IMG src=\"\">"), std::string("<IMG src=\"\">")));
    EXPECT_EQ(copied(42916, true), std::pair(std::string("color=Navy"), std::string("color=Navy")));
    // Cancel copies nothing.
    EXPECT_EQ(copied(42916, false).second, "before");
}

TEST_F(ImageMapViewTest, GridLinesAndWheelScrolls)
{
    EngineSettings& s = GetEngineSettings();
    s.gridSize = 0, s.gridUnit = 0;
    EXPECT_EQ(view->GridLines(35), (std::vector<int> { 10, 20, 30 }));
    s.gridSize = 1, s.gridUnit = 2;
    doc->resolutionX = 300;
    const std::vector<int> lines = view->GridLines(400);
    EXPECT_EQ(lines, (std::vector<int> { 118, 236, 354 }));

    view->m_nWheelScrollLines = 3;
    EXPECT_EQ(view->OnMouseWheel(120), 3);
    EXPECT_EQ(view->postedScrolls, (std::vector<int> { 0, 0, 0 }));
    view->postedScrolls.clear();
    view->m_nWheelScrollLines = -1;
    EXPECT_EQ(view->OnMouseWheel(120), 1);
    EXPECT_EQ(view->postedScrolls, std::vector<int> { 2 });

    // The grid is drawn at those places in the grid colour.
    s.gridSize = 100, s.gridUnit = 0, s.gridStyle = 0, s.gridColor = platform::RGB(255, 0, 0);
    view->m_bShowGrid = 1;
    const QImage picture = view->grab().toImage();
    EXPECT_EQ(picture.pixelColor(100, 50), QColor(255, 0, 0));
    EXPECT_NE(picture.pixelColor(99, 50), QColor(255, 0, 0));
    EXPECT_NE(picture.pixelColor(0, 50), QColor(255, 0, 0)); // never at 0
}

TEST_F(ImageMapViewTest, TheScrollBarsBesideTheViewReachAreasOnTheRightAndBelow)
{
    OpenImageMap(1400, 1100);
    auto* splitter = qobject_cast<CRulerSplitterWnd*>(view->parentWidget());
    ASSERT_NE(splitter, nullptr);
    QScrollBar* across = splitter->horizontalScrollBar();
    QScrollBar* down = splitter->verticalScrollBar();
    ASSERT_TRUE(across->isVisible());
    ASSERT_TRUE(down->isVisible());
    EXPECT_EQ(across->maximum(), 1400 - view->width());
    EXPECT_EQ(down->maximum(), 1100 - view->height());
    // A click in each groove, just before its far arrow, pages the view along that way.
    ASSERT_TRUE(testwait::Exposed(frame));
    // The bars and the view settle their places before a click aims at them.
    QTest::qWait(100);
    QTest::mouseClick(down, Qt::LeftButton, {}, QPoint(down->width() / 2, down->height() - down->width() - 4));
    EXPECT_EQ(view->m_ptScroll.y, down->pageStep());
    EXPECT_EQ(view->m_ptScroll.x, 0);
    for (int i = 0; i < 10; ++i)
        QTest::mouseClick(across, Qt::LeftButton, {}, QPoint(across->width() - across->height() - 4, across->height() / 2));
    EXPECT_EQ(view->m_ptScroll.x, 1400 - view->width());
    // The canvas's far corner is now under the view's: a click there maps to it.
    const platform::POINT corner = view->ClientToMapImage(platform::POINT { view->width() - 1, 0 });
    EXPECT_EQ(corner.x, 1399);
}

TEST_F(ImageMapViewTest, SelectedAreasRepaintWithRoomForTheirHandles)
{
    CDrawRect* a = AddRect(RECT { 100, 100, 200, 150 });
    a->m_logpen.lopnColor = platform::RGB(0, 0, 255);
    view->SelectArea(a, false);
    const QImage picture = view->grab().toImage();
    // The outline, and the inverted handle squares around its corners.
    EXPECT_EQ(picture.pixelColor(120, 100), QColor(0, 0, 255));
    EXPECT_NE(picture.pixelColor(97, 97), picture.pixelColor(95, 95));
    SaveGrab(*view, "image_map_view_selected");
}

// Areas partly off the picture's left or top edge, each opened with a double click (Edit Area
// Info) and confirmed with OK with nothing edited, keep their place and shape.
TEST_F(ImageMapViewTest, AnAreaPartlyOffThePictureComesBackFromOkAsItWas)
{
    view->areaSheet = {};
    CDrawRect* rect = AddRect(RECT { -10, -5, 30, 40 });
    CDrawRect* circle = AddRect(RECT { 100, -8, 120, 12 });
    circle->m_nShape = CDrawRect::kCircle;
    auto* poly = new CDrawPoly(RECT {});
    for (POINT p : { POINT { -6, 204 }, POINT { 60, 180 }, POINT { 40, 240 } })
        poly->AddPoint(p, nullptr);
    doc->AddDrawObject(poly);
    const struct {
        const char* name;
        CDrawObj* area;
        QPoint inside;
    } rows[] = { { "rectangle", rect, QPoint(10, 10) }, { "circle", circle, QPoint(110, 4) },
        { "polygon", poly, QPoint(35, 210) } };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        row.area->m_link[ImageMapAreaLink::kUrl] = "http://example.com/";
        const RECT before = row.area->GetPosition();
        const std::vector<POINT> points = poly->Points();
        int answered = 0;
        enginetest::AnswerWhenModal(view, [&answered](QDialog& sheet) {
            ++answered;
            auto* buttons = sheet.findChild<QDialogButtonBox*>();
            ASSERT_NE(buttons, nullptr);
            QTest::mouseClick(buttons->button(QDialogButtonBox::Ok), Qt::LeftButton);
        });
        CurrentDrawShape = kDrawSelect;
        QTest::mouseClick(view, Qt::LeftButton, {}, row.inside);
        QTest::mouseDClick(view, Qt::LeftButton, {}, row.inside);
        ASSERT_TRUE(testwait::Until([&] { return answered == 1 && !QApplication::activeModalWidget(); }));
        const RECT after = row.area->GetPosition();
        EXPECT_EQ(after.left, before.left);
        EXPECT_EQ(after.top, before.top);
        EXPECT_EQ(after.right, before.right);
        EXPECT_EQ(after.bottom, before.bottom);
        ASSERT_EQ(poly->Points().size(), points.size());
        for (std::size_t i = 0; i < points.size(); ++i) {
            EXPECT_EQ(poly->Points()[i].x, points[i].x);
            EXPECT_EQ(poly->Points()[i].y, points[i].y);
        }
    }
}

// A canvas with transparent pixels: the map view shows the checkerboard under them, as the
// editing view does, and the information bar reads no colour there.
TEST_F(ImageMapViewTest, TransparentPixelsShowTheCheckerboardAndReadAsTransparent)
{
    OpenImageMap(
        120, 80,
        [](CImageDoc& document) {
            // One opaque red block on the transparent canvas.
            CDibImage* image = document.GetActiveImage();
            ASSERT_NE(image->alpha, nullptr);
            for (int y = 40; y < 60; ++y)
                for (int x = 40; x < 60; ++x) {
                    image->SetPixelRGB(x, y, platform::RGB(255, 0, 0));
                    image->SetAlpha(x, y, 255);
                }
        },
        true);
    ASSERT_NE(view->offScreen(), nullptr);
    const QImage shown = view->grab().toImage();
    const CDibImage* tile = view->checkerTile();
    ASSERT_NE(tile, nullptr);
    for (QPoint p : { QPoint(3, 3), QPoint(13, 3), QPoint(3, 13), QPoint(100, 70) }) {
        SCOPED_TRACE(p.x() * 1000 + p.y());
        platform::COLORREF cell = 0;
        ASSERT_TRUE(tile->GetPixelRGB(p.x() % tile->width, p.y() % tile->height, &cell));
        const QRgb pixel = shown.pixel(p);
        EXPECT_EQ(platform::RGB(qRed(pixel), qGreen(pixel), qBlue(pixel)), cell);
    }
    const QRgb block = shown.pixel(QPoint(50, 50));
    EXPECT_EQ(QColor(block), QColor(255, 0, 0));

    // The information bar, from the Window menu, reads the red block, then nothing over the
    // transparent pixels.
    ASSERT_TRUE(enginetest::ChooseFromMenuBar(frame, { "&Window", "&Info" }));
    CInfoBar* bar = FindInfoBar(*frame);
    ASSERT_NE(bar, nullptr);
    QCursor::setPos(view->mapToGlobal(QPoint(50, 50)));
    ASSERT_TRUE(testwait::Until([bar] { return bar->FieldText(5110) == "255"; }));
    QCursor::setPos(view->mapToGlobal(QPoint(13, 3)));
    EXPECT_TRUE(testwait::Until([bar] { return bar->FieldText(5110) == "..."; }));
    EXPECT_EQ(bar->FieldText(5114), "...");
}

} // namespace
} // namespace engine

namespace engine {
namespace {

// View › Rulers shows the rulers at the scroll of now, as the editing and optimize views do, also
// after a scroll made while they were hidden: what they show is what a refresh from the view
// draws.
TEST_F(ImageMapViewTest, RulersShownAgainTakeTheScrollMadeWhileTheyWereHidden)
{
    frame->BuildEditorWindow();
    ASSERT_TRUE(testwait::Active(frame));
    auto* child = static_cast<CDockChildWnd*>(doc->frame);
    // A window smaller than the picture, so that it scrolls.
    child->resize(360, 280);
    QTest::mouseClick(view, Qt::LeftButton, {}, QPoint(view->width() - 5, view->height() - 5));
    QApplication::processEvents();
    CRulerSplitterWnd* splitter = child->rulerSplitter();
    ASSERT_NE(splitter, nullptr);
    const QStringList rulers { "&View", "&Rulers" };
    // Shown (the stored choice may have shown them already), then hidden.
    if (!child->rulersVisible())
        ASSERT_TRUE(enginetest::ChooseFromMenuBar(frame, rulers));
    QApplication::processEvents();
    ASSERT_EQ(splitter->verticalRuler()->width(), 16);
    ASSERT_TRUE(enginetest::ChooseFromMenuBar(frame, rulers));
    QApplication::processEvents();
    ASSERT_EQ(splitter->verticalRuler()->width(), 0);
    // The wheel scrolls the picture down.
    const QPoint at(view->width() / 2, view->height() / 2);
    QWheelEvent wheel(
        at, view->mapToGlobal(at), QPoint(), QPoint(0, -360), Qt::NoButton, Qt::NoModifier, Qt::NoScrollPhase, false);
    QApplication::sendEvent(view, &wheel);
    QApplication::processEvents();
    ASSERT_GT(view->m_ptScroll.y, 0);
    // The offscreen platform gives the activation back to no window after a menu closes.
    ASSERT_TRUE(testwait::Active(frame));
    QTest::mouseClick(view, Qt::LeftButton, {}, QPoint(view->width() - 5, view->height() - 5));
    QApplication::processEvents();
    ASSERT_TRUE(enginetest::ChooseFromMenuBar(frame, rulers));
    QApplication::processEvents();
    ASSERT_EQ(splitter->verticalRuler()->width(), 16);
    const QImage shown = splitter->verticalRuler()->grab().toImage();
    enginetest::UiFixture::SaveGrab(*child, "map_view_rulers_after_scroll");
    view->RefreshRulers();
    EXPECT_EQ(splitter->verticalRuler()->grab().toImage(), shown) << "the rulers kept the scroll they last showed";
}

} // namespace
} // namespace engine

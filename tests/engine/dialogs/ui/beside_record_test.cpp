// While an adjustment dialog holds the engine's tool record, a view's tool works on a record of
// its own beside it. Every road that reads a tool record reads the one the view works with: a
// guide dragged out of a ruler, a panel's Close, the panel's numbers, a key, a repaint, another
// adjustment opened and the picture closed all find the record beside Levels.
#include "engine/core/DibImage.h"
#include "engine/core/EngineSettings.h"
#include "engine/dialogs/document/DarkRoomAdjustments.h"
#include "engine/dialogs/ui/CToolOptionsWnd.h"
#include "engine/dialogs/ui/ToolPanel.h"
#include "engine/dialogs/ui/TransformPanels.h"
#include "engine/document/CEngineApp.h"
#include "engine/document/CImageDoc.h"
#include "engine/document/CropTool.h"
#include "engine/document/DocTemplate.h"
#include "engine/document/Sprite.h"
#include "engine/pixel/tools.h"
#include "engine/ui/CDockChildWnd.h"
#include "engine/ui/CImageObjectView.h"
#include "engine/ui/CMainFrame.h"
#include "engine/ui/CRulerView.h"
#include "tests/engine/dialogs/ui/editor_frame_fixture.h"
#include "tests/engine/document/layer_test_util.h"
#include "tests/engine/ui/adjustments_in_progress.h"
#include "tests/engine/ui/command_effects.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QCheckBox>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QTest>

#include <cctype>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iostream>
#include <map>
#include <regex>
#include <set>
#include <string>
#include <tuple>
#include <vector>

namespace engine {
namespace {

constexpr unsigned kMoveTool = 43798;
constexpr unsigned kCropTool = 10879;
constexpr unsigned kRotateTool = 43649;

class BesideRecord : public enginetest::EditorFrameFixture {
protected:
    void SetUp() override
    {
        EditorFrameFixture::SetUp();
        // Undo steps are kept: the guide's own step is looked at.
        GetEngineSettings().undoMode = 0;
        CImageObjectView::ContextMenuRunner() = [](QMenu&, QPoint) {};
    }
    void TearDown() override
    {
        CImageObjectView::ContextMenuRunner() = nullptr;
        TheDarkRoom().Undo();
        ActiveToolFree();
        EditorFrameFixture::TearDown();
    }
    // Colour ramps, shown once, so that a press has a picture to work on.
    CImageObjectView* openRamps()
    {
        CImageObjectView* view = OpenView(40, 30, [](CDibImage& image) {
            for (int y = 0; y < 30; ++y)
                for (int x = 0; x < 40; ++x)
                    image.SetPixelRGB(x, y, platform::RGB(x * 6, y * 8, 90 + (x + y) % 60));
        });
        (void)view->grab();
        enginetest::ShowAndFocus(frame, doc);
        return view;
    }
    // A command by its menu item, key or toolbar button.
    void choose(unsigned id)
    {
        std::string road;
        const std::function<void()> send = enginetest::PersonsRoad(*frame, id, &road);
        ASSERT_TRUE(send) << id;
        send();
        QApplication::processEvents();
    }
    QDialog* openLevels()
    {
        QDialog* levels = enginetest::OpenLevelsPreviewing(frame);
        enginetest::ShowAndFocus(frame, doc);
        return levels;
    }
    // The dialog's button with the id (1 OK, 2 Cancel) clicked, and the picture's window
    // brought back.
    void answer(QDialog* dialog, const char* id)
    {
        auto* button = dialog ? dialog->findChild<QPushButton*>(id) : nullptr;
        ASSERT_NE(button, nullptr) << id;
        QTest::mouseClick(button, Qt::LeftButton);
        QApplication::processEvents();
        enginetest::ShowAndFocus(frame, doc);
    }
    // A click right of the canvas, where the view shows no picture.
    static void pressBesideTheCanvas(CImageObjectView* view)
    {
        const QPoint beside = view->CanvasToClient(40, 10) + QPoint(6, 0);
        ASSERT_TRUE(view->rect().contains(beside)) << "room beside the canvas";
        QTest::mouseClick(view, Qt::LeftButton, {}, beside);
        QApplication::processEvents();
    }
    // A guide dragged out of the horizontal ruler down to the canvas row.
    void dragGuide(CImageObjectView* view, int canvasY)
    {
        auto* child = static_cast<CDockChildWnd*>(doc->frame);
        CRulerView* ruler = child->rulerSplitter()->horizontalRuler();
        if (ruler->height() == 0)
            ASSERT_TRUE(enginetest::ChooseFromMenuBar(frame, { "&View", "&Rulers" }));
        ASSERT_GT(ruler->height(), 0);
        const QPoint inView(view->width() / 2, view->LayerToClient(0, canvasY, nullptr).y);
        const QPoint over = ruler->mapFromGlobal(view->mapToGlobal(inView));
        QTest::mousePress(ruler, Qt::LeftButton, {}, QPoint(over.x(), 8));
        QTest::mouseMove(ruler, QPoint(over.x(), 14));
        QTest::mouseMove(ruler, over);
        QTest::mouseRelease(ruler, Qt::LeftButton, {}, over);
        enginetest::ShowAndFocus(frame, doc);
    }
    static void drag(CImageObjectView* view, QPoint from, QPoint to)
    {
        QTest::mousePress(view, Qt::LeftButton, {}, from);
        QTest::mouseMove(view, (from + to) / 2);
        QTest::mouseMove(view, to);
        QTest::mouseRelease(view, Qt::LeftButton, {}, to);
        QApplication::processEvents();
    }
    static CToolPanel* panel() { return ToolOptionsWindow() ? ToolOptionsWindow()->CurrentPanel() : nullptr; }
    static void typeInto(QLineEdit* edit, const QString& text)
    {
        ASSERT_NE(edit, nullptr);
        QTest::mouseClick(edit, Qt::LeftButton, {}, QPoint(4, edit->height() / 2));
        edit->selectAll();
        QTest::keyClicks(edit, text);
        QApplication::processEvents();
    }
    std::string picture() const { return layertest::Snapshot(*doc); }
    void closeAll()
    {
        TheDarkRoom().Undo();
        while (!TheEngineApp()->docTemplate()->documents().empty()) {
            CImageDoc* each = TheEngineApp()->docTemplate()->documents().front().get();
            each->SetModifiedFlag(false);
            TheEngineApp()->CloseDocument(each);
        }
        QApplication::processEvents();
        ActiveToolFree();
    }

    // A crop frame dragged out while Levels previews: it lives beside Levels' record.
    ToolRecord* cropFrameBesideLevels(CImageObjectView* view, QDialog*& levels)
    {
        choose(kCropTool);
        levels = openLevels();
        if (!levels)
            return nullptr;
        drag(view, view->CanvasToClient(5, 5), view->CanvasToClient(30, 25));
        return levels->isVisible() ? BesideToolOf(view) : nullptr;
    }

public:
    // The roads, each run with a record beside Levels' and asserting what a person sees.
    void guideAfterALockedPress(bool levelsAnsweredFirst);
    void guideAfterALockedPressLevelsOpen() { guideAfterALockedPress(false); }
    void cropPanelBesideLevels();
    void rotateWithSameSizeAfterLevelsOk();
    void arrowKeyAfterLevelsOk();
    void otherAdjustmentsOverACropFrame();
    void pictureClosedWithACropFrame();
};

// The move tool's press beside the canvas, where there is no layer to move, changes nothing, so it
// worked beside Levels (as a press on a locked layer does). A guide
// then dragged out of the ruler is made with that record, as it is with no adjustment, whether
// Levels is still open (it ends as its Cancel: the guide has a step of its own) or was answered.
void BesideRecord::guideAfterALockedPress(bool levelsAnsweredFirst)
{
    CImageObjectView* view = openRamps();
    const std::string original = picture();
    choose(kMoveTool);
    ASSERT_EQ(view->m_nTool, 10);
    QDialog* levels = openLevels();
    ASSERT_NE(levels, nullptr);
    pressBesideTheCanvas(view);
    ASSERT_TRUE(levels->isVisible()) << "the press changes nothing";
    ASSERT_NE(BesideToolOf(view), nullptr) << "the press worked beside Levels";
    if (levelsAnsweredFirst)
        answer(levels, "2");
    dragGuide(view, 12);
    ASSERT_EQ(doc->guides.size(), 1u) << "the guide is made";
    EXPECT_EQ(doc->guides.front()->orientation, 0);
    EXPECT_EQ(doc->guides.front()->position, 12);
    ASSERT_FALSE(doc->undoRecords().empty());
    EXPECT_EQ(doc->undoRecords().back()->description, "Guides");
    EXPECT_FALSE(levels->isVisible());
    EXPECT_FALSE(doc->AdjustmentHoldsRecord());
    // The picture's pixels, without its guides: Levels ended as its Cancel.
    const auto withoutGuides = [](const std::string& snapshot) {
        return std::regex_replace(snapshot, std::regex("(^|\n)guide [^\n]*"), "$1");
    };
    EXPECT_EQ(layertest::FirstDifference(withoutGuides(picture()), withoutGuides(original)), "")
        << "Levels ended as its Cancel";
    // The record the guide was made with is the view's own from now on.
    EXPECT_EQ(BesideToolOf(view), nullptr);
    EXPECT_EQ(view->ViewsEngineTool(), ActiveTool());
}

// A crop frame drawn beside Levels: a repaint keeps it shown, the panel's numbers move and size
// it, and the panel's Close drops it, all leaving Levels open with its preview.
void BesideRecord::cropPanelBesideLevels()
{
    CImageObjectView* view = openRamps();
    QDialog* levels = nullptr;
    ToolRecord* frameRecord = cropFrameBesideLevels(view, levels);
    ASSERT_NE(frameRecord, nullptr);
    const std::string previewed = picture();
    (void)view->grab();
    EXPECT_EQ(frameRecord->state, kToolActive) << "a repaint leaves the frame shown";
    CToolPanel* crop = panel();
    ASSERT_NE(crop, nullptr);
    typeInto(crop->Control<QLineEdit>(IDC_CROP_X), "7");
    typeInto(crop->Control<QLineEdit>(IDC_CROP_WIDTH), "10");
    EXPECT_EQ(CropToolOf(frameRecord)->x1, 7) << "the frame beside Levels moves";
    EXPECT_EQ(CropToolOf(frameRecord)->x2, 17) << "the frame beside Levels takes the width";
    auto* close = crop->Control<QPushButton>(IDC_CLOSE_BUTTON);
    ASSERT_NE(close, nullptr);
    QTest::mouseClick(close, Qt::LeftButton);
    QApplication::processEvents();
    EXPECT_EQ(frameRecord->state, kToolInactive) << "Close drops the frame drawn beside Levels";
    EXPECT_TRUE(levels->isVisible());
    EXPECT_TRUE(doc->AdjustmentHoldsRecord());
    EXPECT_EQ(layertest::FirstDifference(picture(), previewed), "");
    auto* apply = crop->Control<QPushButton>(IDC_APPLY_BUTTON);
    ASSERT_NE(apply, nullptr);
    QTest::mouseClick(apply, Qt::LeftButton);
    QApplication::processEvents();
    EXPECT_EQ(doc->canvasWidth, 40) << "a dropped frame crops nothing";
    EXPECT_TRUE(levels->isVisible());
}

// A rotate frame turned beside Levels with "Same size" on; Levels' OK, then the panel's Apply:
// the layer keeps the canvas's size, as the tool's switch says.
void BesideRecord::rotateWithSameSizeAfterLevelsOk()
{
    CImageObjectView* view = openRamps();
    choose(kRotateTool);
    CToolPanel* rotate = panel();
    ASSERT_NE(rotate, nullptr);
    auto* sameSize = rotate->Control<QCheckBox>(IDC_TRANSFORM_SAME_SIZE);
    ASSERT_NE(sameSize, nullptr);
    if (!sameSize->isChecked())
        QTest::mouseClick(sameSize, Qt::LeftButton, {}, QPoint(6, sameSize->height() / 2));
    ASSERT_TRUE(sameSize->isChecked());
    QDialog* levels = openLevels();
    ASSERT_NE(levels, nullptr);
    QTest::mouseClick(view, Qt::LeftButton, {}, view->CanvasToClient(20, 15));
    const QPoint corner = view->CanvasToClient(40, 30);
    drag(view, corner - QPoint(1, 1), corner + QPoint(12, 18));
    ASSERT_TRUE(levels->isVisible());
    ASSERT_NE(BesideToolOf(view), nullptr);
    answer(levels, "1");
    ASSERT_FALSE(doc->AdjustmentHoldsRecord());
    const std::string levelled = picture();
    auto* apply = rotate->Control<QPushButton>(IDC_APPLY_BUTTON);
    ASSERT_NE(apply, nullptr);
    QTest::mouseClick(apply, Qt::LeftButton);
    QApplication::processEvents();
    EXPECT_NE(picture(), levelled) << "the frame is applied";
    const platform::RECT r = doc->activeLayer->GetRect();
    EXPECT_EQ(r.right - r.left, 40) << "same size";
    EXPECT_EQ(r.bottom - r.top, 30) << "same size";
}

// The move tool pressed beside Levels off the canvas (nothing there to move); Levels' OK; the
// Right arrow then nudges the layer by one pixel.
void BesideRecord::arrowKeyAfterLevelsOk()
{
    CImageObjectView* view = openRamps();
    choose(kMoveTool);
    QDialog* levels = openLevels();
    ASSERT_NE(levels, nullptr);
    pressBesideTheCanvas(view);
    ASSERT_TRUE(levels->isVisible());
    ASSERT_NE(BesideToolOf(view), nullptr);
    answer(levels, "1");
    const platform::POINT before = doc->activeLayer->GetPosition();
    enginetest::PressKey(Qt::Key_Right);
    QApplication::processEvents();
    EXPECT_EQ(doc->activeLayer->GetPosition().x, before.x + 1);
}

// A crop frame beside Levels, then Curves and Histogram from the menu bar: each opens with its
// own record on this view and its Cancel or close leaves the picture as it was.
void BesideRecord::otherAdjustmentsOverACropFrame()
{
    CImageObjectView* view = openRamps();
    const std::string original = picture();
    QDialog* levels = nullptr;
    ASSERT_NE(cropFrameBesideLevels(view, levels), nullptr);
    ASSERT_TRUE(enginetest::ChooseFromMenuBar(frame, { "&Adjust/Enhance", "&Curves..." }));
    QDialog* curves = enginetest::VisibleDialog("Curves");
    ASSERT_NE(curves, nullptr);
    EXPECT_FALSE(levels->isVisible());
    ASSERT_NE(ActiveTool(), nullptr);
    EXPECT_EQ(ActiveTool()->type, kToolCurves);
    EXPECT_EQ(ActiveTool()->view, view);
    answer(curves, "2");
    EXPECT_EQ(layertest::FirstDifference(picture(), original), "");
    ASSERT_TRUE(enginetest::ChooseFromMenuBar(frame, { "&Adjust/Enhance", "&Histogram..." }));
    QDialog* histogram = enginetest::VisibleDialog("Histogram");
    ASSERT_NE(histogram, nullptr);
    answer(histogram, "1");
    EXPECT_FALSE(histogram->isVisible());
    EXPECT_EQ(layertest::FirstDifference(picture(), original), "");
}

// A crop frame beside Levels when the picture closes: the record goes with the view.
void BesideRecord::pictureClosedWithACropFrame()
{
    CImageObjectView* view = openRamps();
    QDialog* levels = nullptr;
    ASSERT_NE(cropFrameBesideLevels(view, levels), nullptr);
    ASSERT_TRUE(enginetest::ChooseFromMenuBar(frame, { "&File", "&Close" }));
    QApplication::processEvents();
    EXPECT_TRUE(frame->ActiveDocumentFrame() == nullptr || &frame->ActiveDocumentFrame()->document() != doc);
    EXPECT_EQ(PanelTool(kToolCrop), nullptr) << "the frame's record went with its view";
    EXPECT_TRUE(!ActiveTool() || ActiveTool()->view != view) << "no record works on the closed view";
}

TEST_F(BesideRecord, AGuideDraggedAfterAMovePressBesideLevelsIsMade)
{
    for (const bool answeredFirst : { false, true }) {
        SCOPED_TRACE(answeredFirst ? "Levels cancelled first" : "Levels still open");
        guideAfterALockedPress(answeredFirst);
        if (HasFatalFailure())
            return;
        closeAll();
    }
}

TEST_F(BesideRecord, ThePanelsCloseDropsAFrameDrawnBesideLevels) { cropPanelBesideLevels(); }

// ---- the walk: every reader of a tool record, found from the engine's sources ----

struct Reader {
    std::string file;
    std::string function;
    bool operator<(const Reader& other) const
    {
        return std::tie(file, function) < std::tie(other.file, other.function);
    }
};

// Every function of the engine that reads a tool record: calls of the active record's accessors
// and of the view's, outside the place that keeps the records.
std::set<Reader> ReadersOfTheToolRecord()
{
    namespace fs = std::filesystem;
    const fs::path root = fs::path(TESS_TEST_DATA).parent_path().parent_path();
    const std::regex accessor(
        R"(\b(ActiveTool\(\)|ActiveToolControl\(|BesideToolOf\(|PanelTool\(|ViewsEngineTool\(|EngineToolForPress\(|OwnEngineTool\())");
    const std::regex definition(R"(^[A-Za-z].*?([A-Za-z_][A-Za-z0-9_]*)\s*\()");
    const std::regex notAFunction(R"(^(namespace|using|class|struct|enum|constexpr|template|static_assert)\b)");
    std::set<Reader> found;
    for (const fs::directory_entry& entry : fs::recursive_directory_iterator(root / "engine")) {
        const std::string file = fs::relative(entry.path(), root).generic_string();
        if (entry.path().extension() != ".cpp" || file == "engine/pixel/tools.cpp")
            continue;
        std::ifstream in(entry.path());
        std::string line, function;
        while (std::getline(in, line)) {
            std::smatch m;
            if (!line.empty() && std::isalpha(static_cast<unsigned char>(line[0]))
                && !std::regex_search(line, notAFunction) && line.back() != ';'
                && std::regex_search(line, m, definition))
                function = m[1].str();
            const std::string code = line.substr(0, line.find("//"));
            if (std::regex_search(code, accessor))
                found.insert({ file, function });
        }
    }
    return found;
}

TEST_F(BesideRecord, EveryReaderOfTheToolRecordFindsTheRecordBesideAnAdjustment)
{
    struct Road {
        const char* name;
        void (BesideRecord::*run)();
        std::vector<Reader> readers;
    };
    const std::vector<Road> roads = {
        { "guide from the ruler after a move press beside Levels", &BesideRecord::guideAfterALockedPressLevelsOpen,
            { { "engine/ui/ViewTools.cpp", "BeginGuideDrag" }, { "engine/ui/ViewTools.cpp", "EndGuideDrag" },
                { "engine/ui/ViewTools.cpp", "StartEngineTool" }, { "engine/ui/ViewTools.cpp", "EngineToolForPress" },
                { "engine/ui/ViewTools.cpp", "OwnBesideTool" }, { "engine/ui/ViewTools.cpp", "ViewsEngineTool" },
                { "engine/ui/ViewTools.cpp", "OnToolCommand" }, { "engine/ui/ViewTools.cpp", "OwnsActiveTool" },
                { "engine/ui/ViewTools.cpp", "SettleForToolChange" },
                { "engine/ui/ViewTools.cpp", "AdjustmentHoldsTheEngineTool" },
                { "engine/ui/ViewTools.cpp", "ToolButtonUp" }, { "engine/ui/ViewTools.cpp", "ToolMotion" },
                { "engine/ui/ViewTools.cpp", "ToolCursorUpdate" },
                { "engine/document/AdjustmentTools.cpp", "HaltOpenAdjustment" },
                { "engine/document/AdjustmentTools.cpp", "EndAdjustmentTool" },
                { "engine/document/Levels.cpp", "releaseTool" } } },
        { "crop frame beside Levels: repaint, panel numbers, Close", &BesideRecord::cropPanelBesideLevels,
            { { "engine/dialogs/ui/TransformPanels.cpp", "haltRunningTool" },
                { "engine/ui/CImageObjectView.cpp", "OnDraw" }, { "engine/document/CropTool.cpp", "CropToolSetOrigin" },
                { "engine/document/CropTool.cpp", "CropToolSetSize" } } },
        { "rotate frame with Same size beside Levels, Levels' OK, Apply",
            &BesideRecord::rotateWithSameSizeAfterLevelsOk, { { "engine/pixel/transform.cpp", "TransformResample" } } },
        { "move press beside Levels, Levels' OK, arrow key", &BesideRecord::arrowKeyAfterLevelsOk,
            { { "engine/ui/ViewInput.cpp", "OnKeyDown" }, { "engine/ui/ViewTools.cpp", "OwnEngineTool" } } },
        { "crop frame beside Levels, Curves and Histogram", &BesideRecord::otherAdjustmentsOverACropFrame,
            { { "engine/ui/ViewColors.cpp", "OnColorCommand" }, { "engine/document/CurvesTool.cpp", "releaseTool" },
                { "engine/ui/HistogramView.cpp", "HistogramDialogHide" } } },
        { "crop frame beside Levels, the picture closed", &BesideRecord::pictureClosedWithACropFrame,
            { { "engine/ui/CImageObjectView.cpp", "OnDestroy" } } },
    };

    // Found and not walked, with the reason: no press of the path tool was found that leaves a
    // record beside an adjustment (its points begun end Levels), so these read no such record yet.
    const std::set<Reader> notWalked = { { "engine/ui/ViewSelection.cpp", "OwnEngineToolUnlessAdjusting" },
        { "engine/pixel/bezier.cpp", "BezierLoadPath" } };

    const std::set<Reader> found = ReadersOfTheToolRecord();
    std::map<Reader, const char*> walkedBy;
    for (const Road& road : roads)
        for (const Reader& reader : road.readers) {
            EXPECT_TRUE(found.count(reader)) << reader.file << " " << reader.function << " reads no tool record";
            walkedBy[reader] = road.name;
        }
    for (const Reader& reader : found)
        EXPECT_TRUE(walkedBy.count(reader) || notWalked.count(reader))
            << "no road walks " << reader.file << " " << reader.function;
    for (const Reader& reader : notWalked)
        EXPECT_TRUE(found.count(reader)) << reader.file << " " << reader.function << " reads no tool record";

    int passed = 0;
    for (const Road& road : roads) {
        SCOPED_TRACE(road.name);
        // Only failures are recorded as parts of the result.
        const int failuresBefore = ::testing::UnitTest::GetInstance()->current_test_info()->result()->total_part_count();
        (this->*road.run)();
        const bool ok = ::testing::UnitTest::GetInstance()->current_test_info()->result()->total_part_count() == failuresBefore;
        passed += ok ? 1 : 0;
        closeAll();
    }
    std::cout << "[ readers ] " << found.size() << " readers of the tool record found, " << walkedBy.size()
              << " walked by " << roads.size() << " roads, " << passed << " roads passed, " << notWalked.size()
              << " not walked" << std::endl;
}

} // namespace
} // namespace engine

// Editing tools worked as a person works them: the tool chosen by its key on the picture, its
// points clicked on the picture, the result undone with Ctrl+Z.
#include "engine/core/DibImage.h"
#include "engine/core/EngineSettings.h"
#include "engine/document/CImageDoc.h"
#include "engine/document/CloneSmudgeTools.h"
#include "engine/document/SaveFormats.h"
#include "engine/pixel/channel.h"
#include "engine/pixel/paths.h"
#include "engine/pixel/tools.h"
#include "engine/ui/CDockChildWnd.h"
#include "engine/ui/CImageObjectView.h"
#include "engine/ui/CMainFrame.h"
#include "engine/ui/EngineWindows.h"
#include "tests/engine/ui/focused_document.h"
#include "tests/engine/ui/save_offered.h"
#include "tests/engine/ui/ui_fixture.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>

#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include <unistd.h>

namespace engine {
namespace {

namespace fs = std::filesystem;

class ToolRoads : public enginetest::UiFixture {
protected:
    void SetUp() override
    {
        UiFixture::SetUp();
        frame = enginetest::StartEditorFrame();
        ASSERT_NE(frame, nullptr);
    }
    void TearDown() override
    {
        StopEngineWithWindows();
        UiFixture::TearDown();
    }
    static CImageObjectView* ViewOf(CImageDoc* doc) { return static_cast<CDockChildWnd*>(doc->frame)->view(); }
    // A new picture opened by File > New, its window made large enough to work in by Maximize
    // Image, and the picture shown in it.
    CImageDoc* OpenPicture(int width, int height)
    {
        CImageDoc* doc = enginetest::OpenFocused(frame, width, height);
        if (!doc)
            return nullptr;
        enginetest::PressKey(Qt::Key_M, Qt::ControlModifier | Qt::ShiftModifier);
        CImageObjectView* view = ViewOf(doc);
        return view && testwait::Until([view] { return view->offScreen() != nullptr; }) ? doc : nullptr;
    }
    // A click at a canvas point of the picture, with the keys held.
    static void ClickCanvas(CImageObjectView* view, int x, int y, Qt::KeyboardModifiers keys = {})
    {
        QTest::mouseClick(view, Qt::LeftButton, keys, view->CanvasToClient(x, y));
        QApplication::processEvents();
    }
    // The selection's values at the points; 0 where there is no selection.
    static std::vector<int> SelectedAt(CImageDoc* doc, const std::vector<QPoint>& points)
    {
        std::vector<int> values;
        for (const QPoint& p : points)
            values.push_back(doc->selection && !doc->selection->IsEmpty() ? doc->selection->Value(p.x(), p.y()) : 0);
        return values;
    }
    static std::vector<platform::COLORREF> PixelsOf(const CDibImage* image)
    {
        std::vector<platform::COLORREF> out;
        for (int y = 0; image && y < image->height; ++y)
            for (int x = 0; x < image->width; ++x) {
                platform::COLORREF c = 0;
                image->GetPixelRGB(x, y, &c);
                out.push_back(c);
            }
        return out;
    }

    CMainFrame* frame = nullptr;
};

// A triangle drawn with the path tool and closed on its first anchor becomes the selection at a
// click inside it, replacing the one there was; Ctrl+Z gives the earlier selection back.
TEST_F(ToolRoads, APathClosedOnItsFirstAnchorSelectsItsInsideAndUndoGivesBackTheSelection)
{
    enginetest::UseUnlimitedUndo(); // the test looks at or takes back its undo steps
    CImageDoc* doc = OpenPicture(200, 150);
    ASSERT_NE(doc, nullptr);
    CImageObjectView* view = ViewOf(doc);
    ASSERT_NE(view, nullptr);
    // A selection first, in the picture's corner, so that the replacement can be seen.
    enginetest::PressKey(Qt::Key_A, Qt::ControlModifier);
    const std::vector<QPoint> probes { { 70, 50 }, { 5, 140 }, { 190, 5 } };
    const std::vector<int> all = SelectedAt(doc, probes);
    ASSERT_EQ(all, (std::vector<int> { 255, 255, 255 }));

    const std::vector<platform::COLORREF> pixels = PixelsOf(doc->GetActiveImage());
    enginetest::PressKey(Qt::Key_P, Qt::ShiftModifier);
    ASSERT_NE(ActiveTool(), nullptr);
    ASSERT_EQ(ActiveTool()->type, kToolBezierSelection);
    ClickCanvas(view, 20, 20);
    ClickCanvas(view, 120, 20);
    ClickCanvas(view, 70, 100);
    ClickCanvas(view, 20, 20); // the first anchor closes the path
    ASSERT_NE(doc->pathRecord, nullptr);
    EXPECT_TRUE(doc->pathRecord->closed);

    ClickCanvas(view, 70, 50);
    EXPECT_EQ(SelectedAt(doc, probes), (std::vector<int> { 255, 0, 0 })) << "the path's inside replaces Select All";

    // Undo until the selection is back as it was before the click inside; the steps taken must
    // give back all of it.
    int steps = 0;
    while (SelectedAt(doc, probes) != all && doc->CanUndo() && steps < 3) {
        enginetest::PressKey(Qt::Key_Z, Qt::ControlModifier);
        ++steps;
    }
    EXPECT_EQ(SelectedAt(doc, probes), all);
    EXPECT_TRUE(PixelsOf(doc->GetActiveImage()) == pixels) << "the path tool selects; it paints nothing";
}

// A double click closes the path as a click on its first anchor does, and the document's path,
// which is saved, stroked and shown again, is closed with it.
TEST_F(ToolRoads, ADoubleClickClosesThePathTheDocumentKeeps)
{
    enginetest::UseUnlimitedUndo(); // the test looks at or takes back its undo steps
    CImageDoc* doc = OpenPicture(200, 150);
    ASSERT_NE(doc, nullptr);
    CImageObjectView* view = ViewOf(doc);
    enginetest::PressKey(Qt::Key_P, Qt::ShiftModifier);
    ASSERT_NE(ActiveTool(), nullptr);
    ASSERT_EQ(ActiveTool()->type, kToolBezierSelection);
    ClickCanvas(view, 20, 20);
    ClickCanvas(view, 120, 20);
    // A person's double click: a click, then the second press that comes as the double click.
    ClickCanvas(view, 70, 100);
    QTest::mouseDClick(view, Qt::LeftButton, {}, view->CanvasToClient(70, 100));
    QApplication::processEvents();
    ASSERT_NE(doc->pathRecord, nullptr);
    EXPECT_TRUE(doc->pathRecord->closed);
    ClickCanvas(view, 70, 50);
    EXPECT_EQ(SelectedAt(doc, { { 70, 50 }, { 5, 140 } }), (std::vector<int> { 255, 0 }));
}

// The document's path is saved with the picture, and no change of it is an undo step: drawn with
// the path tool, made from the selection or loaded from a path file, it is unsaved work that
// closing asks about and Save writes.
TEST_F(ToolRoads, EveryNewPathIsUnsavedWork)
{
    CImageDoc* doc = OpenPicture(200, 150);
    ASSERT_NE(doc, nullptr);
    CImageObjectView* view = ViewOf(doc);
    doc->fileType = kFileTypeOwn;
    const fs::path folder = fs::path(TESS_BUILD_DIR) / ("tool_roads_path_" + std::to_string(::getpid()));
    fs::create_directories(folder);
    const fs::path file = folder / "picture.vka";
    const fs::path pathFile = folder / "loaded.pth";
    {
        const auto loaded = PathNew(1, { PathPointNew(1, 5, 5), PathPointNew(2, 9, 7), PathPointNew(2, 30, 40) }, false, 2, 0);
        std::ofstream(pathFile) << PathWriteText(*loaded);
    }
    CImageObjectView::PathFileHook = [&](CImageObjectView*, bool, const std::string&) { return pathFile.string(); };
    struct Row {
        const char* road;
        std::function<void()> before; // done before the save
        std::function<void()> act;
    };
    const Row rows[] = {
        { "path tool",
            [&] { ASSERT_TRUE(frame->RouteCommand(10860)); },
            [&] {
                ClickCanvas(view, 20, 20);
                ClickCanvas(view, 120, 20);
            } },
        { "another anchor", [] {}, [&] { ClickCanvas(view, 70, 100); } },
        { "Selection to Path",
            [&] {
                // Greyed while the path tool is the picture's tool: the marquee first.
                ASSERT_TRUE(frame->RouteCommand(43646));
                ASSERT_TRUE(frame->RouteCommand(43777)); // Select All
            },
            [&] { ASSERT_TRUE(frame->RouteCommand(8731)); } },
        { "Load Path", [] {}, [&] { ASSERT_TRUE(frame->RouteCommand(8733)); } },
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.road);
        row.before();
        enginetest::SaveThenRemove(doc, file);
        const std::unique_ptr<PathRecord> before = PathCopy(doc->pathRecord.get());
        row.act();
        ASSERT_NE(doc->pathRecord, nullptr);
        ASSERT_TRUE(!before || !(*before == *doc->pathRecord)) << "the path stayed as it was";
        enginetest::ExpectSaveOffered(frame, doc, file, true);
    }
    CImageObjectView::PathFileHook = nullptr;
    fs::remove_all(folder);
}

// A path drawn is a change with no step of its own, and what was undone before it stays undone:
// the layer move redone would put the path it kept back over the new one. The test undoes and
// redoes, so it keeps every step.
TEST_F(ToolRoads, APathDrawnAfterAnUndoLeavesNothingToRedo)
{
    GetEngineSettings().undoMode = 0;
    CImageDoc* doc = OpenPicture(200, 150);
    ASSERT_NE(doc, nullptr);
    CImageObjectView* view = ViewOf(doc);
    ASSERT_TRUE(frame->RouteCommand(10860)); // the path tool
    ClickCanvas(view, 20, 20);
    ClickCanvas(view, 120, 20);
    // Layers > Location: the layer moved, then Close.
    enginetest::AnswerWhenModal(frame, [](QDialog& dialog) {
        auto* x = dialog.findChild<QLineEdit*>("1389");
        ASSERT_NE(x, nullptr);
        x->selectAll();
        QTest::keyClicks(x, "7");
        QTest::mouseClick(dialog.findChild<QPushButton*>("1"), Qt::LeftButton);
        QTest::mouseClick(dialog.findChild<QPushButton*>("3"), Qt::LeftButton);
    });
    ASSERT_TRUE(frame->RouteCommand(43750));
    ASSERT_EQ(doc->activeLayer->GetPosition().x, 7);
    ASSERT_TRUE(frame->RouteCommand(57643)); // Undo
    ASSERT_EQ(doc->activeLayer->GetPosition().x, 0);
    ASSERT_TRUE(doc->CanRedo());
    ClickCanvas(view, 70, 100); // the path gets another anchor
    const std::unique_ptr<PathRecord> drawn = PathCopy(doc->pathRecord.get());
    ASSERT_NE(drawn, nullptr);
    EXPECT_FALSE(doc->CanRedo());
    frame->RouteCommand(57644); // Redo
    ASSERT_NE(doc->pathRecord, nullptr);
    EXPECT_TRUE(*doc->pathRecord == *drawn) << "the new path stays";
    EXPECT_EQ(doc->activeLayer->GetPosition().x, 0);
}

// A step taken back after a save leaves the picture changed, since its file holds the step; a
// redo to where the file stands leaves it unchanged again.
TEST_F(ToolRoads, UndoAcrossTheSaveFollowsWhatTheFileHolds)
{
    enginetest::UseUnlimitedUndo(); // the test looks at or takes back its undo steps
    CImageDoc* doc = OpenPicture(200, 150);
    ASSERT_NE(doc, nullptr);
    CImageObjectView* view = ViewOf(doc);
    doc->fileType = kFileTypeOwn;
    const fs::path folder = fs::path(TESS_BUILD_DIR) / ("tool_roads_save_" + std::to_string(::getpid()));
    fs::create_directories(folder);
    const fs::path file = folder / "picture.vka";
    ASSERT_TRUE(frame->RouteCommand(43638)); // the pencil
    ClickCanvas(view, 20, 20);
    ASSERT_TRUE(doc->CanUndo());
    enginetest::SaveThenRemove(doc, file);
    ASSERT_TRUE(frame->RouteCommand(57643)); // Undo
    enginetest::ExpectSaveOffered(frame, doc, file, true); // Save All writes the dot-less picture
    ASSERT_TRUE(frame->RouteCommand(57644)); // Redo
    EXPECT_TRUE(doc->IsModified());
    ASSERT_TRUE(frame->RouteCommand(57643));
    EXPECT_FALSE(doc->IsModified()) << "back where the file stands";
    // A new step where the redo stood makes the saved state unreachable by Undo and Redo.
    ASSERT_TRUE(frame->RouteCommand(57644));
    ASSERT_TRUE(frame->RouteCommand(57643));
    ClickCanvas(view, 60, 60);
    ASSERT_TRUE(frame->RouteCommand(57643));
    EXPECT_FALSE(doc->IsModified());
    ClickCanvas(view, 90, 90);
    enginetest::SaveThenRemove(doc, file);
    ASSERT_TRUE(frame->RouteCommand(57643));
    ClickCanvas(view, 100, 40);
    ASSERT_TRUE(frame->RouteCommand(57643));
    EXPECT_TRUE(doc->IsModified()) << "the saved step was dropped from the redo list";
    fs::remove_all(folder);
}

// The scale tool's frame stands round the picture as the tool is chosen; its corner dragged with
// Shift held on the release scales the layer, and Ctrl+Z gives the layer back as it was.
TEST_F(ToolRoads, AScaleFrameDraggedAndReleasedWithShiftScalesTheLayerAndUndoesBack)
{
    enginetest::UseUnlimitedUndo(); // the test looks at or takes back its undo steps
    CImageDoc* doc = OpenPicture(200, 150);
    ASSERT_NE(doc, nullptr);
    CImageObjectView* view = ViewOf(doc);
    CDibImage* image = doc->GetActiveImage();
    for (int y = 0; y < 150; ++y)
        for (int x = 0; x < 200; ++x)
            image->SetPixelRGB(x, y, platform::RGB(x, y, 90));
    const std::vector<platform::COLORREF> before = PixelsOf(image);

    enginetest::PressKey(Qt::Key_S, Qt::ShiftModifier);
    ASSERT_NE(ActiveTool(), nullptr);
    ASSERT_EQ(ActiveTool()->type, kToolScale);
    QTest::mousePress(view, Qt::LeftButton, {}, view->CanvasToClient(200, 150));
    QTest::mouseMove(view, view->CanvasToClient(150, 120));
    QTest::mouseMove(view, view->CanvasToClient(100, 75));
    QTest::mouseRelease(view, Qt::LeftButton, Qt::ShiftModifier, view->CanvasToClient(100, 75));
    QApplication::processEvents();
    CDibImage* scaled = doc->GetActiveImage();
    ASSERT_NE(scaled, nullptr);
    EXPECT_EQ(scaled->width, 100);
    EXPECT_EQ(scaled->height, 75);

    enginetest::PressKey(Qt::Key_Z, Qt::ControlModifier);
    CDibImage* back = doc->GetActiveImage();
    ASSERT_NE(back, nullptr);
    EXPECT_EQ(back->width, 200);
    EXPECT_EQ(back->height, 150);
    EXPECT_TRUE(PixelsOf(back) == before) << "the undo gives the layer back pixel for pixel";
}

// The clone tool takes its source from a Ctrl+click on the picture; each stroke of the default,
// non-aligned mode copies from that source point, wherever the stroke starts.
TEST_F(ToolRoads, ACtrlClickSetsTheCloneSourceThatEveryStrokeCopiesFrom)
{
    enginetest::UseUnlimitedUndo(); // the test looks at or takes back its undo steps
    CImageDoc* doc = OpenPicture(200, 150);
    ASSERT_NE(doc, nullptr);
    CImageObjectView* view = ViewOf(doc);
    ASSERT_NE(view, nullptr);
    CDibImage* image = doc->GetActiveImage();
    ASSERT_NE(image, nullptr);
    const platform::COLORREF red = platform::RGB(220, 10, 10), white = platform::RGB(255, 255, 255);
    for (int y = 10; y < 50; ++y)
        for (int x = 10; x < 50; ++x)
            image->SetPixelRGB(x, y, red);
    // The picture is worked on once the window has shown it.

    enginetest::PressKey(Qt::Key_N, Qt::ShiftModifier);
    ASSERT_NE(ActiveTool(), nullptr);
    ASSERT_EQ(ActiveTool()->type, kToolClone);
    ClickCanvas(view, 30, 30, Qt::ControlModifier);
    EXPECT_EQ(TheCloneState().sourceImage, image);
    const auto stroke = [view](QPoint from, QPoint to) {
        QTest::mousePress(view, Qt::LeftButton, {}, view->CanvasToClient(from.x(), from.y()));
        QTest::mouseMove(view, view->CanvasToClient(to.x(), to.y()));
        QTest::mouseRelease(view, Qt::LeftButton, {}, view->CanvasToClient(to.x(), to.y()));
        QApplication::processEvents();
    };
    const auto at = [image](int x, int y) {
        platform::COLORREF c = 0;
        image->GetPixelRGB(x, y, &c);
        return c;
    };
    // The first stroke runs past the red square's copy, so that a source left where the stroke
    // ended would copy white.
    stroke(QPoint(120, 30), QPoint(150, 30));
    EXPECT_EQ(at(121, 30), red) << "the first stroke copies the source";
    EXPECT_EQ(at(148, 30), white) << "and runs on past the square";
    stroke(QPoint(120, 110), QPoint(122, 110));
    EXPECT_EQ(at(121, 110), red) << "a stroke elsewhere copies from the same source point";
    EXPECT_EQ(at(160, 70), white);
}

} // namespace
} // namespace engine

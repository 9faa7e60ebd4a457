// Redo after a new change: once the user changes the picture after an Undo, what was undone is gone
// for good. Redo is greyed in the menu and the history window, and the key leaves the picture as the
// new change made it.
#include "engine/core/DibImage.h"
#include "engine/core/EngineSettings.h"
#include "engine/dialogs/ui/CHistoryBar.h"
#include "engine/document/CEngineApp.h"
#include "engine/document/CImageDoc.h"
#include "engine/ui/CImageObjectView.h"
#include "engine/ui/CMainFrame.h"
#include "tests/engine/dialogs/ui/editor_frame_fixture.h"
#include "tests/engine/document/undo_kinds.h"

#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>

#include <string>

namespace engine {
namespace {

class RedoAfterChange : public enginetest::EditorFrameFixture {
protected:
    void TearDown() override
    {
        GetEngineSettings().undoMode = 0;
        GetEngineSettings().undoLevels = 0;
        EditorFrameFixture::TearDown();
    }
    // What the Edit menu shows for Redo, brought up to date as the menu does when it opens.
    bool redoOffered()
    {
        frame->UpdateCommandUI(57644);
        const QList<QAction*> actions = frame->ActionsOf(57644);
        return !actions.isEmpty() && actions.front()->isEnabled();
    }
    static void key(Qt::Key k, Qt::KeyboardModifiers modifiers = Qt::ControlModifier)
    {
        QWidget* focus = QApplication::focusWidget();
        ASSERT_NE(focus, nullptr);
        QTest::keyClick(focus, k, modifiers);
        QApplication::processEvents();
    }
    // A stroke of the brush across the picture, dragged on the view.
    void stroke(CImageObjectView* view, int y)
    {
        (void)view->grab(); // the first paint makes the picture a press works on
        ASSERT_TRUE(frame->RouteCommand(43640));
        ASSERT_EQ(view->m_nTool, 9);
        QTest::mousePress(view, Qt::LeftButton, {}, view->CanvasToClient(3, y));
        QTest::mouseMove(view, view->CanvasToClient(20, y));
        QTest::mouseMove(view, view->CanvasToClient(36, y));
        QTest::mouseRelease(view, Qt::LeftButton, {}, view->CanvasToClient(36, y));
        QApplication::processEvents();
    }
    CImageObjectView* openRamps()
    {
        CImageObjectView* view = OpenView(40, 30, [](CDibImage& image) {
            for (int y = 0; y < 30; ++y)
                for (int x = 0; x < 40; ++x)
                    image.SetPixelRGB(x, y, platform::RGB(x * 6, y * 8, 90));
        });
        GetEngineSettings().foregroundColor = platform::RGB(250, 20, 20);
        return view;
    }
    CHistoryBar* history()
    {
        EXPECT_TRUE(frame->RouteCommand(8869)); // Window › Undo History
        return qobject_cast<CHistoryBar*>(frame->PanelWindow(kPanelHistoryWindow));
    }
};

// Every kind of step the document records: changed, undone, then a change of another kind made:
// Redo is greyed and its key changes nothing.
TEST_F(RedoAfterChange, ANewChangeOfAnotherKindLeavesNothingToRedoAfterEveryKindOfStep)
{
    enginetest::UseUnlimitedUndo(); // the test looks at or takes back its undo steps
    const std::vector<enginetest::UndoKindCase> cases = enginetest::UndoKindCases();
    const auto named = [&cases](const std::string& prefix) {
        for (const auto& c : cases)
            if (std::string(c.name).rfind(prefix, 0) == 0)
                return c;
        ADD_FAILURE() << "no case " << prefix;
        return cases.front();
    };
    const enginetest::UndoKindCase image = named("image (34)"), guides = named("guides (38)");
    int walked = 0;
    for (const enginetest::UndoKindCase& c : cases) {
        SCOPED_TRACE(c.name);
        OpenView(30, 20);
        enginetest::UndoKindDocument state { doc };
        enginetest::FillUndoKindDocument(state);
        c.prepare(state);
        doc->BeginUndoGroup(res::IDS_UNDO_MERGE);
        c.change(state);
        doc->EndUndoGroup(res::IDS_UNDO_MERGE);
        key(Qt::Key_Z);
        ASSERT_TRUE(redoOffered()) << "the undone step waits to be redone";
        const enginetest::UndoKindCase& second = std::string(c.name) != image.name ? image : guides;
        doc->BeginUndoGroup(res::IDS_UNDO_MERGE);
        second.change(state);
        doc->EndUndoGroup(res::IDS_UNDO_MERGE);
        const std::string after = enginetest::WholeDocument(*doc);
        EXPECT_FALSE(redoOffered());
        EXPECT_TRUE(doc->redoRecords().empty());
        key(Qt::Key_Y);
        EXPECT_EQ(layertest::FirstDifference(enginetest::WholeDocument(*doc), after), "");
        ++walked;
        doc->SetModifiedFlag(false);
        TheEngineApp()->CloseDocument(doc);
        QApplication::processEvents();
    }
    EXPECT_EQ(walked, static_cast<int>(cases.size()));
}

// A stroke undone, then the picture turned: Redo does not bring back the unturned picture with the
// stroke; the history window's Redo is greyed as the menu's.
TEST_F(RedoAfterChange, AStrokeUndoneThenATurnLeavesTheTurnedPicture)
{
    enginetest::UseUnlimitedUndo(); // the test looks at or takes back its undo steps
    CImageObjectView* view = openRamps();
    CHistoryBar* bar = history();
    ASSERT_NE(bar, nullptr);
    auto* redoButton = bar->findChild<QPushButton*>("1719");
    ASSERT_NE(redoButton, nullptr);
    stroke(view, 10);
    key(Qt::Key_Z);
    frame->OnIdle();
    EXPECT_TRUE(redoButton->isEnabled());
    ASSERT_TRUE(enginetest::ChooseFromMenuBar(frame, { "&Image", "R&otate Canvas", "Rotate &90 CW" }));
    ASSERT_EQ(doc->canvasWidth, 30);
    const std::string turned = layertest::Snapshot(*doc);
    frame->OnIdle();
    EXPECT_FALSE(redoOffered());
    EXPECT_FALSE(redoButton->isEnabled());
    key(Qt::Key_Y);
    EXPECT_EQ(layertest::FirstDifference(layertest::Snapshot(*doc), turned), "");
    // The turn is the newest step and Undo gives the picture before it, without the stroke.
    EXPECT_EQ(doc->GetUndoText(), "Rotate");
}

// With two steps kept: a stroke undone, the canvas resized and two strokes painted drop the resize
// step, which held the picture the undone stroke was made on. Redo must not reach it.
TEST_F(RedoAfterChange, WithTwoStepsKeptRedoNeverReachesAPictureTheLimitDropped)
{
    GetEngineSettings().undoMode = 1;
    GetEngineSettings().undoLevels = 2;
    CImageObjectView* view = openRamps();
    stroke(view, 10);
    key(Qt::Key_Z);
    ASSERT_TRUE(redoOffered());
    enginetest::AnswerWhenModal(frame, [](QDialog& dialog) {
        for (const auto& [id, typed] : { std::pair { "1386", "50" }, std::pair { "1307", "36" } }) {
            QLineEdit* edit = dialog.findChild<QLineEdit*>(id);
            ASSERT_NE(edit, nullptr);
            edit->selectAll();
            QTest::keyClicks(edit, typed);
        }
        dialog.accept();
    });
    ASSERT_TRUE(enginetest::ChooseFromMenuBar(frame, { "&Image", "Canvas &Size..." }));
    ASSERT_TRUE(testwait::Until([&] { return doc->canvasWidth == 50; }));
    stroke(view, 20);
    stroke(view, 25);
    const std::string after = layertest::Snapshot(*doc);
    EXPECT_FALSE(redoOffered());
    key(Qt::Key_Y);
    EXPECT_EQ(layertest::FirstDifference(layertest::Snapshot(*doc), after), "");
    EXPECT_EQ(doc->canvasWidth, 50);
}

} // namespace
} // namespace engine

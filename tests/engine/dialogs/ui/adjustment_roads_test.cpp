// The picture's own roads while an adjustment is in progress: a double click, a right click, a
// greyed key, the choice of a tool that only looks and a guide dragged out of a ruler either leave
// the adjustment as it was, or end it first and keep their own step.
#include "engine/res/resource.h"
#include "engine/ui/CDockChildWnd.h"
#include "engine/ui/CMainFrame.h"
#include "engine/ui/CRulerView.h"
#include "tests/engine/dialogs/ui/adjustment_roads_fixture.h"
#include "tests/support/keyboard.h"

#include <gtest/gtest.h>

#include <QMenu>
#include <QPointer>
#include <QPushButton>

namespace engine {
namespace {

using Fixture = enginetest::AdjustmentRoadsFixture;
constexpr unsigned kUndo = 57643;

class AdjustmentRoads : public Fixture {
protected:
    void dragRectangle(CImageObjectView* view, QPoint from, QPoint to)
    {
        QTest::mousePress(view, Qt::LeftButton, {}, view->CanvasToClient(from.x(), from.y()));
        QTest::mouseMove(view, view->CanvasToClient((from.x() + to.x()) / 2, (from.y() + to.y()) / 2));
        QTest::mouseMove(view, view->CanvasToClient(to.x(), to.y()));
        QTest::mouseRelease(view, Qt::LeftButton, {}, view->CanvasToClient(to.x(), to.y()));
        QApplication::processEvents();
    }
    // The picture without the addresses that hold it and whether a layer's composite is up to
    // date, which a repaint changes.
    static std::string seen(const CImageDoc& document)
    {
        static const std::regex unseen(" clean[01]|0x[0-9a-f]+");
        return std::regex_replace(layertest::Snapshot(document), unseen, "");
    }
    bool undo()
    {
        enginetest::ShowAndFocus(frame, doc);
        return frame->RouteCommand(kUndo);
    }
    // The Levels dialog still open with the value typed, the record held, the picture as it
    // previewed; its OK then makes the one step.
    void expectLevelsLeft(QDialog* levels, const std::string& previewed, int base)
    {
        ASSERT_TRUE(levels->isVisible());
        EXPECT_EQ(levelsLowInput(levels)->text(), "60");
        EXPECT_TRUE(doc->AdjustmentHoldsRecord());
        EXPECT_EQ(layertest::FirstDifference(pictures(), previewed), "");
        QTest::mouseClick(levels->findChild<QPushButton*>("1"), Qt::LeftButton);
        QApplication::processEvents();
        EXPECT_EQ(doc->undoStepCount(), base + 1) << "Levels' own step";
    }
};

// A rectangle floated, Curves opened (its pick becomes the picture's tool, which only looks), then
// a double click on the picture: letting go of the floating layer and the selection changes the
// picture, so Curves ends first as its Cancel ends it, and the double click does what it does with
// the zoom tool and no dialog, with the same steps, which Undo takes back the same way.
TEST_F(AdjustmentRoads, ADoubleClickThatLetsGoOfAFloatingLayerEndsAnOpenCurvesFirst)
{
    std::string alone[2];
    int aloneSteps = 0;
    for (const bool curvesOpen : { false, true }) {
        SCOPED_TRACE(curvesOpen ? "under Curves" : "alone");
        CImageObjectView* view = openRamps();
        frame->RouteCommand(43646); // the rectangular marquee
        dragRectangle(view, { 5, 4 }, { 25, 20 });
        ASSERT_TRUE(enginetest::ChooseFromMenuBar(frame, { "&Select", "&Float\tCtrl+F" }));
        ASSERT_NE(doc->floatingLayer, nullptr);
        const int base = doc->undoStepCount();
        QPointer<QDialog> curves;
        if (curvesOpen) {
            ASSERT_TRUE(enginetest::ChooseFromMenuBar(frame, { "&Adjust/Enhance", "&Curves..." }));
            curves = shownDialog("Curves");
            ASSERT_NE(curves, nullptr);
            ASSERT_TRUE(doc->AdjustmentHoldsRecord());
            ASSERT_EQ(view->m_nTool, 31) << "Curves' pick is the picture's tool";
        } else {
            frame->RouteCommand(43643); // the zoom tool
        }
        ASSERT_TRUE(view->ToolOnlyLooks());
        enginetest::ShowAndFocus(frame, doc);
        QTest::mouseDClick(view, Qt::LeftButton, {}, view->CanvasToClient(12, 9));
        QApplication::processEvents();
        EXPECT_TRUE(!curves || !curves->isVisible());
        EXPECT_FALSE(doc->AdjustmentHoldsRecord());
        EXPECT_EQ(doc->floatingLayer, nullptr);
        EXPECT_TRUE(!doc->selection || doc->selection->IsEmpty());
        const std::string clicked = seen(*doc);
        const int steps = doc->undoStepCount() - base;
        while (doc->undoStepCount() > base)
            ASSERT_TRUE(undo());
        if (!curvesOpen) {
            alone[0] = clicked, alone[1] = seen(*doc), aloneSteps = steps;
            ASSERT_GT(steps, 0);
        } else {
            EXPECT_EQ(steps, aloneSteps) << "the double click's steps are kept";
            EXPECT_EQ(layertest::FirstDifference(clicked, alone[0]), "");
            EXPECT_EQ(layertest::FirstDifference(seen(*doc), alone[1]), "") << "after Undo";
        }
        closeAll();
    }
}

// With nothing floating and nothing selected a double click with the zoom tool only looks: Levels
// stays open with its value and its OK makes the one step.
TEST_F(AdjustmentRoads, ADoubleClickThatOnlyLooksLeavesAnOpenLevels)
{
    CImageObjectView* view = openRamps();
    frame->RouteCommand(43643); // the zoom tool
    const int base = doc->undoStepCount();
    QDialog* levels = openLevelsPreviewing();
    ASSERT_NE(levels, nullptr);
    enginetest::ShowAndFocus(frame, doc);
    QTest::mouseDClick(view, Qt::LeftButton, {}, view->CanvasToClient(12, 9));
    QApplication::processEvents();
    EXPECT_EQ(view->m_nTool, 4);
    const std::string previewed = pictures();
    expectLevelsLeft(levels, previewed, base);
}

// A key whose command is greyed where the keyboard is does nothing at all: Refresh (F5) while the
// picture has the keyboard, Redo with nothing to redo.
TEST_F(AdjustmentRoads, AGreyedKeyLeavesAnOpenLevelsAsItWas)
{
    const struct Key {
        Qt::Key key;
        Qt::KeyboardModifiers modifiers;
        unsigned command;
    } keys[] = { { Qt::Key_F5, Qt::NoModifier, 40998 }, { Qt::Key_Y, Qt::ControlModifier, 57644 } };
    for (const Key& key : keys) {
        SCOPED_TRACE(key.command);
        openRamps();
        const int base = doc->undoStepCount();
        QDialog* levels = openLevelsPreviewing();
        ASSERT_NE(levels, nullptr);
        enginetest::ShowAndFocus(frame, doc);
        CCmdUI ui;
        frame->RouteUpdate(key.command, ui);
        ASSERT_FALSE(ui.enabled) << "greyed where the keyboard is";
        const std::string previewed = pictures();
        testkeys::Click(key.key, key.modifiers);
        QApplication::processEvents();
        expectLevelsLeft(levels, previewed, base);
        closeAll();
    }
}

// Choosing a tool that only looks (the zoom, the colour picker) keeps the engine's tool, so the
// adjustment stays: chosen by its key and by its toolbar button.
TEST_F(AdjustmentRoads, ChoosingAToolThatOnlyLooksLeavesAnOpenLevels)
{
    const struct Choice {
        const char* name;
        std::function<void(CMainFrame*)> choose;
    } choices[] = {
        { "Shift+Z", [](CMainFrame*) { testkeys::Click(Qt::Key_Z, Qt::ShiftModifier); } },
        { "Ctrl+Shift+I", [](CMainFrame*) { testkeys::Click(Qt::Key_I, Qt::ControlModifier | Qt::ShiftModifier); } },
        { "the Zoom button",
            [](CMainFrame* f) {
                for (QToolBar* bar : f->findChildren<QToolBar*>())
                    if (enginetest::ClickBarButton(bar, 43643))
                        return;
                ADD_FAILURE() << "no Zoom button";
            } },
    };
    for (const Choice& choice : choices) {
        SCOPED_TRACE(choice.name);
        CImageObjectView* view = openRamps();
        const int base = doc->undoStepCount();
        QDialog* levels = openLevelsPreviewing();
        ASSERT_NE(levels, nullptr);
        enginetest::ShowAndFocus(frame, doc);
        const std::string previewed = pictures();
        choice.choose(frame);
        QApplication::processEvents();
        EXPECT_TRUE(view->m_nTool == 3 || view->m_nTool == 4) << view->m_nTool;
        expectLevelsLeft(levels, previewed, base);
        closeAll();
    }
}

// A right click that only opens the picture's menu leaves Levels open; the command chosen from
// that menu then decides: Zoom In leaves it, Select All ends it first and keeps its own step.
TEST_F(AdjustmentRoads, ARightClickOpensTheMenuOverAnOpenLevelsAndItsChoiceDecides)
{
    const struct Choice {
        unsigned command;
        bool ends;
    } choices[] = { { 0, false }, { res::ID_VIEW_ZOOM_IN, false }, { 43777, true } };
    for (const Choice& choice : choices) {
        SCOPED_TRACE(choice.command);
        CImageObjectView* view = openRamps();
        frame->RouteCommand(43640); // the brush, a tool that changes the picture
        const int base = doc->undoStepCount();
        const std::string original = seen(*doc);
        QDialog* levels = openLevelsPreviewing();
        ASSERT_NE(levels, nullptr);
        enginetest::ShowAndFocus(frame, doc);
        const std::string previewed = pictures();
        int menus = 0;
        CImageObjectView::ContextMenuRunner() = [&](QMenu& menu, QPoint) {
            ++menus;
            EXPECT_TRUE(levels->isVisible()) << "the dialog is open while the menu shows";
            if (choice.command == 0)
                return;
            for (QAction* action : menu.findChildren<QAction*>(QString::number(choice.command)))
                if (action->isEnabled())
                    action->trigger();
        };
        const QPoint at = view->CanvasToClient(12, 9);
        QTest::mousePress(view, Qt::RightButton, {}, at);
        QTest::mouseRelease(view, Qt::RightButton, {}, at);
        QContextMenuEvent opens(QContextMenuEvent::Mouse, at, view->mapToGlobal(at));
        QApplication::sendEvent(view, &opens);
        QApplication::processEvents();
        CImageObjectView::ContextMenuRunner() = nullptr;
        EXPECT_EQ(menus, 1);
        if (!choice.ends) {
            expectLevelsLeft(levels, previewed, base);
        } else {
            EXPECT_FALSE(levels->isVisible());
            EXPECT_FALSE(doc->AdjustmentHoldsRecord());
            ASSERT_GT(doc->undoStepCount(), base) << "Select All's own steps";
            while (doc->undoStepCount() > base)
                ASSERT_TRUE(undo());
            EXPECT_EQ(layertest::FirstDifference(seen(*doc), original), "") << "no preview kept";
        }
        closeAll();
    }
}

// A move of the dark room's bar pending, then a guide dragged out of the ruler: the move is
// committed first, and the guide has its own step; Undo takes back the guide, then the move.
TEST_F(AdjustmentRoads, AGuideDraggedOutOfARulerCommitsAPendingMoveAndKeepsItsOwnStep)
{
    CImageObjectView* view = openRamps();
    auto* child = static_cast<CDockChildWnd*>(doc->frame);
    CRulerView* ruler = child->rulerSplitter()->horizontalRuler();
    if (ruler->height() == 0) {
        ASSERT_TRUE(enginetest::ChooseFromMenuBar(frame, { "&View", "&Rulers" }));
    }
    ASSERT_GT(ruler->height(), 0);
    const std::string original = layertest::Snapshot(*doc);
    const int base = doc->undoStepCount();
    movePending();
    const std::string moved = layertest::Snapshot(*doc);
    ASSERT_NE(moved, original) << "the bar's move shows";
    const QPoint inView(view->width() / 2, view->CanvasToClient(0, 15).y());
    const QPoint over = ruler->mapFromGlobal(view->mapToGlobal(inView));
    QTest::mousePress(ruler, Qt::LeftButton, {}, QPoint(over.x(), 8));
    QTest::mouseMove(ruler, QPoint(over.x(), 14));
    QTest::mouseMove(ruler, over);
    QTest::mouseRelease(ruler, Qt::LeftButton, {}, over);
    QApplication::processEvents();
    ASSERT_EQ(doc->guides.size(), 1u);
    ASSERT_EQ(doc->undoStepCount(), base + 2) << "the move's step and the guide's";
    EXPECT_EQ(doc->undoRecords().back()->description, "Guides");
    ASSERT_TRUE(undo());
    EXPECT_TRUE(doc->guides.empty() || doc->guides.front()->position == -1);
    ASSERT_TRUE(undo());
    // A guide taken back stays listed, out of the picture.
    const auto withoutGuides = [](const std::string& snapshot) { return snapshot.substr(0, snapshot.find("\nguide")); };
    EXPECT_EQ(layertest::FirstDifference(withoutGuides(layertest::Snapshot(*doc)), withoutGuides(original)), "");
}

} // namespace
} // namespace engine

// Every press on the picture, with every tool the frame offers and the keys a person holds, while
// an adjustment is in progress (Levels previewing, a dark room move pending): a press that changes
// the picture ends the adjustment first and keeps its own steps; one that changes nothing leaves
// the adjustment as it was, with its preview, its tool record and its values.
#include "engine/dialogs/document/DarkRoomAdjustments.h"
#include "engine/document/AdjustmentTools.h"
#include "engine/document/CImageDoc.h"
#include "engine/pixel/tools.h"
#include "engine/ui/CDockChildWnd.h"
#include "engine/ui/CImageObjectView.h"
#include "engine/ui/CMainFrame.h"
#include "tests/engine/dialogs/ui/adjustment_roads_fixture.h"
#include "tests/engine/dialogs/ui/offered_tools.h"
#include "tests/engine/document/layer_test_util.h"
#include "tests/engine/ui/command_effects.h"
#include "tests/support/keyboard.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QMenu>
#include <QPushButton>
#include <QTest>

#include <iostream>
#include <map>
#include <regex>
#include <set>
#include <string>
#include <vector>

namespace engine {
namespace {

// The walk's entries, one tool each; the last checks that no tool is left over.
constexpr int kToolEntries = 40;

// One combination of keys held during an act. Space is kept apart from the modifiers because Qt
// does not count it as one: it is sent as a key press, while the modifiers also travel with the
// mouse events.
struct HeldKeys {
    const char* name;
    bool space;
    Qt::KeyboardModifiers modifiers;
};
// At most one modifier stands in a row. The act helper relies on this when it releases a modifier
// and reports none left.
const HeldKeys kHeldKeys[] = {
    { "no key", false, {} },
    { "Space", true, {} },
    { "Ctrl+Space", true, Qt::ControlModifier },
    { "Alt+Space", true, Qt::AltModifier },
    { "Shift", false, Qt::ShiftModifier },
};

// The values index kActNames, so the two lists must keep the same order and length.
enum Act { kPress, kDrag, kClick, kDoubleClick, kRightClick };
const char* const kActNames[] = { "press", "drag", "click", "double click", "right click" };

// What one act did to the picture on its own, with no adjustment in progress.
struct Alone {
    // Whether the pictures differ before and after the act, compared while a plain press still
    // holds the button down.
    bool changed = false;
    bool showed = false; // it opened a window, which decides for itself
    // Undo steps the act added; the runs under an adjustment are measured against this number.
    int steps = 0;
    // The picture as text from seen(), so it can be compared with a picture in another document.
    std::string picture;
};

// Runs one tool through the held keys and acts, with the tool's place in the offered list as the
// parameter. An act is first done alone to learn what it does, then repeated on fresh pictures
// under Levels and under a dark room move. The result alone decides what is expected of the other
// two.
class PressUnderAnAdjustment : public enginetest::AdjustmentRoadsFixture, public ::testing::WithParamInterface<int> {
protected:
    void SetUp() override
    {
        AdjustmentRoadsFixture::SetUp();
        // The picture's menu would wait for a choice.
        CImageObjectView::ContextMenuRunner() = [](QMenu&, QPoint) {};
    }
    void TearDown() override
    {
        CImageObjectView::ContextMenuRunner() = nullptr;
        AdjustmentRoadsFixture::TearDown();
    }
    // The picture without the addresses that hold it and whether a layer's composite is up to
    // date, which a repaint changes.
    static std::string seen(const CImageDoc& document)
    {
        // Removes parts such as " clean1" and "0x7f3a". Two fresh pictures with the same content
        // would otherwise differ by their addresses.
        static const std::regex unseen(" clean[01]|0x[0-9a-f]+");
        return std::regex_replace(layertest::Snapshot(document), unseen, "");
    }
    // The tool chosen as a person chooses it, on a fresh picture.
    CImageObjectView* prepare(unsigned tool)
    {
        CImageObjectView* view = openRamps();
        std::string road;
        if (const std::function<void()> send = enginetest::PersonsRoad(*frame, tool, &road))
            send();
        else if (!enginetest::ChooseFromArrowMenu(*frame, tool))
            return nullptr;
        QApplication::processEvents();
        // Choosing a tool can move the focus to another widget, so the picture gets it back before
        // keys are sent.
        enginetest::ShowAndFocus(frame, doc);
        return view;
    }
    // Compared before and after an act to see whether a window opened or closed. Menus are left
    // out, so a popup menu alone does not count as a window.
    static std::set<QWidget*> shownWindows()
    {
        std::set<QWidget*> shown;
        for (QWidget* each : QApplication::topLevelWidgets())
            if (each->isVisible() && !qobject_cast<QMenu*>(each))
                shown.insert(each);
        return shown;
    }
    // The act on the picture with the keys held down through it, as a person holds them.
    static void act(CImageObjectView* view, Act what, const HeldKeys& keys)
    {
        const Qt::KeyboardModifiers mods = keys.modifiers;
        // Modifiers go down before Space, so the Space press already carries them, as in
        // Ctrl+Space. They come up in the opposite order further down.
        if (mods & Qt::ControlModifier)
            testkeys::Press(Qt::Key_Control, Qt::ControlModifier);
        if (mods & Qt::AltModifier)
            testkeys::Press(Qt::Key_Alt, Qt::AltModifier);
        if (mods & Qt::ShiftModifier)
            testkeys::Press(Qt::Key_Shift, Qt::ShiftModifier);
        if (keys.space)
            testkeys::Press(Qt::Key_Space, mods);
        // Canvas points are turned into view points at the moment of use, because the view's scale
        // can differ from one act to the next.
        const QPoint at = view->CanvasToClient(12, 9);
        switch (what) {
        case kPress:
            // The button stays down on purpose, so the caller can look at the press by itself;
            // letGo must follow.
            QTest::mousePress(view, Qt::LeftButton, mods, at);
            break;
        case kDrag:
            QTest::mousePress(view, Qt::LeftButton, mods, at);
            // Two moves with the button down give the tool a point on the way as well as the end
            // point.
            QTest::mouseMove(view, view->CanvasToClient(20, 14));
            QTest::mouseMove(view, view->CanvasToClient(30, 22));
            QTest::mouseRelease(view, Qt::LeftButton, mods, view->CanvasToClient(30, 22));
            break;
        case kClick:
            QTest::mouseClick(view, Qt::LeftButton, mods, at);
            break;
        case kDoubleClick:
            // A person's double click: a click, then the second press that comes as the double click.
            QTest::mouseClick(view, Qt::LeftButton, mods, at);
            QTest::mouseDClick(view, Qt::LeftButton, mods, at);
            break;
        case kRightClick:
            QTest::mouseClick(view, Qt::RightButton, mods, at);
            break;
        }
        // Events queued by the mouse are handled while the keys are still down.
        QApplication::processEvents();
        if (keys.space)
            testkeys::Release(Qt::Key_Space, mods);
        if (mods & Qt::ShiftModifier)
            testkeys::Release(Qt::Key_Shift, {});
        if (mods & Qt::AltModifier)
            testkeys::Release(Qt::Key_Alt, {});
        if (mods & Qt::ControlModifier)
            testkeys::Release(Qt::Key_Control, {});
        QApplication::processEvents();
    }
    // The press act's button, let go of once what the press alone did was looked at.
    static void letGo(CImageObjectView* view, Act what)
    {
        // The other acts release the button themselves, so this does something for kPress alone.
        if (what == kPress && view) {
            QTest::mouseRelease(view, Qt::LeftButton, {}, view->CanvasToClient(12, 9));
            QApplication::processEvents();
        }
    }
};

TEST_P(PressUnderAnAdjustment, ChangesThePictureAndEndsItFirstOrChangesNothingAndLeavesIt)
{
    CImageObjectView* first = openRamps();
    // Asked of a real frame and view, so a tool added to the frame joins the walk without a change
    // here.
    const std::vector<unsigned> offered = enginetest::OfferedTools(*frame, *first, true);
    ASSERT_GE(offered.size(), 20u);
    if (GetParam() == kToolEntries - 1) {
        // Checked by the last entry only. With 41 tools, the one at index 40 would have no entry,
        // and this is where that shows.
        EXPECT_LE(offered.size(), std::size_t(kToolEntries)) << "more tools than entries of the walk";
    }
    // Entries beyond the list are skipped: with 25 tools, entries 0 to 24 run and 25 to 39 do not.
    if (std::size_t(GetParam()) >= offered.size())
        GTEST_SKIP() << "no tool " << GetParam();
    const unsigned tool = offered[std::size_t(GetParam())];
    closeAll();

    // Faults are collected instead of ending the test, so one run reports on the tool's 25
    // combinations of five key rows and five acts.
    std::vector<std::string> faults;
    int acts = 0, changing = 0, looking = 0, opening = 0, viewTool = -1;
    // The counter is not reset between tests, so the difference from this value is what counts.
    const int lateBefore = LateAdjustmentSettles();
    for (const HeldKeys& keys : kHeldKeys)
        for (const Act what : { kPress, kDrag, kClick, kDoubleClick, kRightClick }) {
            const std::string name = "tool " + std::to_string(tool) + ", " + keys.name + ", " + kActNames[what];
            const std::size_t found = faults.size();
            ++acts;

            // Alone, on a fresh picture.
            CImageObjectView* view = prepare(tool);
            ASSERT_NE(view, nullptr) << name << ": no road to the tool";
            viewTool = view->m_nTool;
            // Taken before the act; the zoom check compares the view's scale with it.
            const float scale = view->m_fScale;
            Alone alone;
            {
                const std::string before = pictures();
                const int base = doc->undoStepCount();
                // Taken after the tool was chosen, so windows that were already open do not count
                // as opened by the act.
                const std::set<QWidget*> windows = shownWindows();
                act(view, what, keys);
                // Everything is read before letGo, so a plain press is judged without its release.
                alone.changed = pictures() != before;
                alone.steps = doc->undoStepCount() - base;
                alone.picture = seen(*doc);
                alone.showed = shownWindows() != windows;
                // Only Ctrl+Space and Alt+Space zoom, whatever the tool, and then nothing else.
                if (keys.space && keys.modifiers != Qt::NoModifier && what != kRightClick) {
                    const bool in = keys.modifiers == Qt::ControlModifier;
                    if (in ? !(view->m_fScale > scale) : !(view->m_fScale < scale))
                        faults.push_back(name + ": did not zoom " + (in ? "in" : "out"));
                    if (alone.changed)
                        faults.push_back(name + ": a zoom changed the picture");
                }
                letGo(view, what);
            }
            closeAll();
            // An act that opened a window is counted there even if it also changed the picture,
            // and the two adjustment checks below skip it.
            alone.showed ? ++opening : alone.changed ? ++changing : ++looking;

            // Under Levels previewing.
            view = prepare(tool);
            ASSERT_NE(view, nullptr);
            // Taken before Levels opens, so a step left behind by ending Levels would show up in
            // the count.
            int base = doc->undoStepCount();
            QDialog* levels = openLevelsPreviewing();
            ASSERT_NE(levels, nullptr) << name;
            // Opening Levels can take the focus away; the act's keys are meant for the picture.
            enginetest::ShowAndFocus(frame, doc);
            const std::string previewed = pictures();
            // The pointer itself is kept, because afterwards the same record has to be the active
            // one, not merely another of the same type.
            const ToolRecord* record = ActiveTool();
            ASSERT_TRUE(record && record->type == kToolLevels) << name << ": Levels holds the engine's tool";
            act(view, what, keys);
            // Levels counts as kept only if its window is visible and the document still holds its
            // record; losing either means it was ended.
            const bool kept = levels->isVisible() && doc->AdjustmentHoldsRecord();
            if (alone.showed) {
            } else if (!alone.changed) {
                // The checks run from the largest loss to the smallest and stop at the first, so
                // an act gives at most one fault here.
                if (!kept)
                    faults.push_back(name + ": changes nothing, yet ended Levels");
                else if (pictures() != previewed)
                    faults.push_back(name + ": changes nothing, yet Levels lost its preview: "
                        + layertest::FirstDifference(pictures(), previewed));
                else if (ActiveTool() != record)
                    faults.push_back(name + ": changes nothing, yet took Levels' tool record");
                else if (levelsLowInput(levels)->text() != "60")
                    faults.push_back(name + ": changes nothing, yet Levels lost its value");
            } else if (kept) {
                faults.push_back(name + ": changed the picture with Levels still open");
            } else if (seen(*doc) != alone.picture) {
                // Equal pictures show that the preview was taken back before the act worked: had
                // it remained, the result would differ from the act alone.
                faults.push_back(name + " under Levels: not what it does alone: "
                    + layertest::FirstDifference(seen(*doc), alone.picture));
            } else if (doc->undoStepCount() - base != alone.steps) {
                // Ending a previewing Levels adds no step of its own, so the number must equal
                // that of the act alone.
                faults.push_back(name + " under Levels: " + std::to_string(doc->undoStepCount() - base) + " steps, alone "
                    + std::to_string(alone.steps));
            }
            letGo(view, what);
            closeAll();

            // Under a pending dark room move.
            view = prepare(tool);
            ASSERT_NE(view, nullptr);
            // Taken before the move is made, so the step that commits the move is part of the
            // difference.
            base = doc->undoStepCount();
            movePending();
            const std::string moved = pictures();
            act(view, what, keys);
            // A move is still pending as long as the dark room has an active adjustment.
            const bool pending = TheDarkRoom().active != kDarkRoomNone;
            if (alone.showed) {
            } else if (!alone.changed) {
                if (!pending)
                    faults.push_back(name + ": changes nothing, yet committed the move");
                else if (pictures() != moved)
                    faults.push_back(name + ": changes nothing, yet the moved picture changed: "
                        + layertest::FirstDifference(pictures(), moved));
            } else if (pending) {
                faults.push_back(name + ": changed the picture with the move still pending");
            } else if (doc->undoStepCount() - base != alone.steps + 1) {
                // The move is committed as a step of its own before the act's steps. An act with 1
                // step alone must therefore give 2 here, unlike under Levels.
                faults.push_back(name + " under a move: " + std::to_string(doc->undoStepCount() - base)
                    + " steps, alone " + std::to_string(alone.steps) + " and the move's");
            }
            letGo(view, what);
            closeAll();
            // A fault takes precedence over the other labels. When there are several for one act,
            // the line prints the last, and the full list comes at the end of the test.
            std::cout << (faults.size() != found ? "[ fault ] " : alone.showed ? "[ opens ] " : alone.changed ? "[ ends ] " : "[ leaves ] ")
                      << name << (faults.size() != found ? ": " + faults.back() : std::string()) << std::endl;
        }
    std::cout << "[ walked ] tool " << tool << " (the view's tool " << viewTool << "): " << acts << " acts, " << changing
              << " change the picture, " << looking << " change nothing, " << opening << " open a window; late settles "
              << LateAdjustmentSettles() - lateBefore << std::endl;
    // Must stay equal over the whole walk: an adjustment has to be settled before an act's step
    // begins, not at the last moment beneath it.
    EXPECT_EQ(LateAdjustmentSettles(), lateBefore) << "a press reached the last line under its step, past every door";
    EXPECT_TRUE(faults.empty()) << faults.size() << " faults:\n" << ::testing::PrintToString(faults);
}

std::string ToolEntryName(const ::testing::TestParamInfo<int>& info)
{
    // The number is the place in the offered list, not the tool's command number, which the
    // printed lines give.
    return "Tool" + std::to_string(info.param);
}

// Range leaves out its end, so the entries are 0 to 39.
INSTANTIATE_TEST_SUITE_P(EveryTool, PressUnderAnAdjustment, ::testing::Range(0, kToolEntries), ToolEntryName);

} // namespace
} // namespace engine

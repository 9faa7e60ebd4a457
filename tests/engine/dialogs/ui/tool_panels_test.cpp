// The tool-option panels themselves: every control's section, key, default and range; what each
// reset writes and in which order; the shared values the tools read; quick paint; the round
// ratio's text; the window holding every panel; and the view's tool commands reaching them.
#include "engine/browser/ui/CSelectors.h"
#include "engine/core/EngineSettings.h"
#include "engine/dialogs/ui/CPopupTipWnd.h"
#include "engine/dialogs/ui/CToolOptionsWnd.h"
#include "engine/dialogs/ui/FillDrawPanels.h"
#include "engine/dialogs/ui/PaintToolPanels.h"
#include "engine/dialogs/ui/SelectionToolPanels.h"
#include "engine/document/BucketTool.h"
#include "engine/document/BuiltInBrushes.h"
#include "engine/document/ChannelCommands.h"
#include "engine/document/CImageDoc.h"
#include "engine/document/PaintTools.h"
#include "engine/pixel/paint_funcs.h"
#include "engine/pixel/patterns.h"
#include "engine/pixel/tools.h"
#include "engine/ui/CImageObjectView.h"
#include "engine/ui/ToolOptionsHost.h"
#include "platform/msgbox.h"
#include "platform/profile.h"
#include "platform/ui/numedit.h"
#include "platform/ui/slideredit.h"
#include "tests/engine/dialogs/ui/app_fixture.h"
#include "tests/engine/engine_fixture.h"
#include "tests/support/dead_buttons.h"
#include "tests/engine/ui/view_fixture.h"
#include "tests/support/slider_moves.h"

#include "tests/support/slider_popup.h"
#include "tests/support/window_waits.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDialog>
#include <QDir>
#include <QImage>
#include <QLabel>
#include <QMainWindow>
#include <QMenu>
#include <QSlider>
#include <QTest>
#include <QToolButton>
#include <QTimer>

#include <cstdint>
#include <cstdlib>
#include <set>
#include <string>
#include <vector>

namespace engine {
namespace {

// QApplication takes argc by reference and keeps using argv, so both have to live as long as the
// application object. File scope gives them that for each of the applications the fixture makes
// one after another. The argument list ends with a null pointer, and argc counts only the name in
// front of it.
int g_argc = 1;
char g_name[] = "test";
char* g_argv[] = { g_name, nullptr };

// The panels of the transform, measure, text, hand, zoom and move tools are built elsewhere.
const std::set<unsigned> kOtherFamilies { 379, 127, 30285, 154, 30294, 30292, 30289, 30290, 30291 };

// Gives each test its own application and a known start for two process-wide values, QuickPaintOn
// and SelectionCombineMode. The tests then work from both sides: they open a panel by id or
// through the window, drive its controls by their numbers, and compare the stored profile keys and
// the shared tool values with what was done.
class ToolPanels : public enginetest::EngineFixture {
protected:
    // The base fixture is set up first and the application second, because a test may build
    // widgets as soon as this returns and widgets need a QApplication. The two shared values are
    // set last: 0 for quick paint off, and 2 for the replace mode that the selection resets also
    // leave behind.
    void SetUp() override
    {
        EngineFixture::SetUp();
        app_ = std::make_unique<QApplication>(g_argc, g_argv);
        QApplication::processEvents();
        QuickPaintOn = 0;
        SelectionCombineMode = 2;
    }
    // Undoes what a test left in the shared values; one test leaves the combine mode at 7's
    // successor values and several leave quick paint on, which would change the panels opened by
    // the next test. The application goes last, so the base fixture still has it while it cleans
    // up.
    void TearDown() override
    {
        QuickPaintOn = 0;
        SelectionCombineMode = 2;
        EngineFixture::TearDown();
        app_.reset();
    }
    // Makes a panel outside any window and runs its dialog initialisation, as the tests read its
    // controls straight away. The caller owns the result. EXPECT is used because ASSERT cannot
    // return from a function with a result, so an unknown id is reported and null comes back; the
    // caller must check before relying on it.
    std::unique_ptr<CToolPanel> open(unsigned id)
    {
        std::unique_ptr<CToolPanel> panel = MakeToolPanel(id);
        EXPECT_TRUE(panel) << id;
        if (panel)
            panel->OnInitDialog();
        return panel;
    }
    std::unique_ptr<QApplication> app_;
};

using Keys = std::vector<std::string>;

// Checks the table from both ends: each id in the order is either a panel the window holds or one
// of the ids set apart in kOtherFamilies. It then checks the reset menu and help of 18 panels, and
// last what Reset All writes.
TEST_F(ToolPanels, TheWindowHoldsEveryPanelOfTheTable)
{
    QMainWindow frame;
    CToolOptionsWnd* window = EnsureToolOptionsWindow(&frame);
    ASSERT_TRUE(window);
    std::vector<unsigned> waiting;
    // Saving a picture does not create its folder, so the folder is made first, relative to the
    // working directory. The results of both calls are ignored: the pictures are for looking at
    // and cannot fail the test.
    QDir().mkpath("screenshots");
    for (unsigned id : ToolPanelOrder()) {
        if (CToolPanel* panel = window->Panel(id)) {
            EXPECT_EQ(panel->templateId(), id);
            EXPECT_TRUE(panel->ControlsExist()) << id;
            window->ShowPanel(static_cast<int>(id));
            panel->grab().save(QString("screenshots/tool_panel_%1.png").arg(id));
            continue;
        }
        EXPECT_TRUE(kOtherFamilies.count(id)) << id << " is missing";
        waiting.push_back(id);
    }
    std::string list;
    for (unsigned id : waiting)
        list += " " + std::to_string(id);
    std::printf("panels waiting for their family:%s\n", list.empty() ? " none" : list.c_str());
    // The two counts have to add up to the whole table: with nine panels still waiting, the window
    // must hold 18, since 18 + 9 = 27. A panel added to the window under an id that is not in the
    // order would raise the first count and break the sum.
    EXPECT_EQ(window->panelCount() + static_cast<int>(waiting.size()), 27);

    // The reset menu's items each panel handles, and the help its reset button gives.
    struct Kind {
        unsigned id;
        CToolPanel::ResetItems items;
        // The string number expected for the reset button's help. Zero means the panel gives none,
        // as for 30268, and then the record must come back untouched.
        unsigned tip;
    } kinds[] = { { 30259, CToolPanel::ResetItems::Both, 48126 }, { 30260, CToolPanel::ResetItems::Both, 48125 },
        { 30261, CToolPanel::ResetItems::Both, 48128 }, { 30262, CToolPanel::ResetItems::Both, 48129 },
        { 30264, CToolPanel::ResetItems::Both, 48129 }, { 30265, CToolPanel::ResetItems::Both, 43650 },
        { 30266, CToolPanel::ResetItems::Both, 48127 }, { 30268, CToolPanel::ResetItems::Both, 0 },
        { 30276, CToolPanel::ResetItems::Both, 37325 }, { 30275, CToolPanel::ResetItems::Both, 37320 },
        { 30287, CToolPanel::ResetItems::Both, 47928 }, { 30293, CToolPanel::ResetItems::Both, 47916 },
        { 30269, CToolPanel::ResetItems::None, 37321 }, { 30270, CToolPanel::ResetItems::Both, 37323 },
        { 30286, CToolPanel::ResetItems::None, 37322 }, { 30271, CToolPanel::ResetItems::None, 37328 },
        { 30274, CToolPanel::ResetItems::Both, 37324 }, { 30272, CToolPanel::ResetItems::Both, 37326 } };
    for (const Kind& kind : kinds) {
        CToolPanel* panel = window->Panel(kind.id);
        ASSERT_TRUE(panel) << kind.id;
        EXPECT_EQ(panel->Resets(), kind.items) << kind.id;
        // The record starts zeroed so that an unanswered request can be told from an answered one.
        // An answer follows the Win32 convention for string resources: hinst is set and lpszText
        // carries the resource number instead of an address, which is why the pointer is compared
        // as an integer and never read as text.
        TOOLTIPTEXTA record {};
        emit panel->PopupTip()->NeedText(IDC_RESET_BUTTON, &record);
        EXPECT_EQ(reinterpret_cast<std::uintptr_t>(record.lpszText), kind.tip) << kind.id;
        EXPECT_EQ(record.hinst != nullptr, kind.tip != 0) << kind.id;
        // A second request for another control, 1426, must leave hinst null. Without this, a
        // handler that gave the reset button's help for whatever control asked would pass.
        TOOLTIPTEXTA other {};
        emit panel->PopupTip()->NeedText(1426, &other);
        EXPECT_EQ(other.hinst, nullptr);
    }

    // Reset All from the real panels writes the sections of the listed ones only.
    window->ResetAll();
    // One section for each of the sixteen panels in Reset All's list. "rect" is among them
    // although its panel 30269 has ResetItems::None: that kind governs what the panel's own menu
    // does, while Reset All goes by its own list.
    for (const char* written : { "air brush", "brush", "eraser", "bss", "db", "clone", "pencil", "fill", "rect",
             "elliptic", "fuzz", "red eye", "bezier", "draw", "blend", "pick" })
        EXPECT_FALSE(platform::GetProfileKeys(written).empty()) << written;
    // These sections belong to 30286 and 30271, which the window holds but Reset All passes over.
    // The check also depends on nothing having been written there earlier, so making and showing a
    // panel must not store its defaults.
    for (const char* untouched : { "RRect", "poly" })
        EXPECT_TRUE(platform::GetProfileKeys(untouched).empty()) << untouched;
}

// Every push and tool button and every check box of every panel of the tool-options window is
// connected to something: a panel never ends, so nothing reads a box later.
TEST_F(ToolPanels, NoButtonOfAnyPanelIsConnectedToNothing)
{
    QMainWindow frame;
    CToolOptionsWnd* window = EnsureToolOptionsWindow(&frame);
    ASSERT_TRUE(window);
    std::vector<std::string> dead;
    int walked = 0;
    for (unsigned id : ToolPanelOrder())
        if (CToolPanel* panel = window->Panel(id)) {
            window->ShowPanel(static_cast<int>(id));
            panel->setWindowTitle(QString::number(id));
            for (const std::string& each : testsupport::DeadButtons(*panel, true))
                dead.push_back(each);
            ++walked;
        }
    // Guards against passing on nothing: if the window held no panels, the list of dead buttons
    // would be empty too. 18 is the table's 27 less the nine ids of kOtherFamilies.
    EXPECT_GE(walked, 18);
    EXPECT_TRUE(dead.empty()) << ::testing::PrintToString(dead);
}

// Every slider edit of every panel opens its pop-up at the edit, for a press anywhere on its
// button and for Ctrl+".", not under the mouse.
TEST_F(ToolPanels, EverySliderPopupOpensAtItsEdit)
{
    QMainWindow frame;
    CToolOptionsWnd* window = EnsureToolOptionsWindow(&frame);
    ASSERT_TRUE(window);
    // A child widget counts as visible only when its ancestors are shown. Without this the loop
    // below would skip the edits as invisible.
    frame.show();
    std::vector<std::string> wrong;
    int edits = 0;
    for (unsigned id : ToolPanelOrder()) {
        CToolPanel* panel = window->Panel(id);
        if (!panel)
            continue;
        window->ShowPanel(static_cast<int>(id));
        window->show();
        // Lets Qt deliver the pending show and layout events, so the edits have their final places
        // before pop-up positions are compared with them.
        QApplication::processEvents();
        for (auto* edit : panel->findChildren<platform::wcSliderButton*>()) {
            // Controls that the panel's present state hides or disables cannot be pressed, so they
            // are passed over and not counted.
            if (!edit->isVisible() || !edit->isEnabled())
                continue;
            ++edits;
            // Starts each edit in the middle of its range, for example at 50 for 0 to 100, so the
            // pop-up is not tried at an end of the slider.
            edit->SetPos((edit->GetMinimum() + edit->GetMaximum()) / 2);
            for (const std::string& road : testsupport::PopupRoadsAwayFromTheEdit(*edit))
                wrong.push_back(std::to_string(id) + "/" + edit->objectName().toStdString() + ": " + road);
        }
    }
    // The lower bound keeps the test from passing because edits were skipped; an empty list of
    // wrong ones proves something only if enough were tried.
    EXPECT_GE(edits, 15);
    EXPECT_TRUE(wrong.empty()) << ::testing::PrintToString(wrong);
}

// Runs each panel's reset against a cleared section and compares the list of keys, not just their
// values, so an extra key, a missing one or a changed order fails. Rows also say which stored keys
// must survive and which picker key is written elsewhere.
TEST_F(ToolPanels, EachResetWritesItsKeysInOrder)
{
    struct Row {
        unsigned id;
        const char* section;
        Keys keys; // the keys as the reset writes them, each with its value
        // One value for each entry of keys, in the same order and of the same length, since the
        // check walks both with one index.
        std::vector<int> values;
        // Where the reset stores the choice of the panel's picker: resetting 30259 fills "air
        // brush" and also writes 5 to "10873" in "brush". Null for panels that have no such key to
        // check.
        const char* otherSection;
        const char* otherKey;
        int otherValue;
        Keys kept {}; // stored keys the reset leaves alone
    } rows[] = {
        { 30259, "air brush", { "build up", "paint mode", "pressure", "opacity", "rate", "rate value", "pressure value" },
            { 1, 0, 0, 100, 0, 80, 10 }, "brush", "10873", 5, { "size" } },
        { 30260, "brush", { "build up", "rate", "rate value", "opacity", "paint mode" }, { 1, 0, 100, 100, 0 }, "brush",
            "10853", 5, { "pressure", "size", "pressure opacity" } },
        { 30261, "eraser", { "build up", "hard edge", "opacity", "antierase" }, { 1, 0, 100, 0 }, "brush", "10877", 5 },
        { 30262, "bss", { "type", "rate value", "opacity" }, { 0, 50, 100 }, "brush", "10874", 5 },
        { 30264, "db", { "mode", "type", "exposure", "opacity" }, { 0, 0, 50, 100 }, "brush", "10876", 5 },
        { 30265, "clone", { "opacity", "paint mode", "align" }, { 100, 0, 0 }, "brush", "10875", 5 },
        { 30266, "pencil", { "opacity", "paint mode", "build up" }, { 100, 0, 1 }, "brush", "10884", 5 },
        { 30268, "fill", { "opacity", "paint mode", "antialias", "fuzz", "contiguous", "fill" }, { 100, 0, 1, 15, 0, 0 },
            "pattern", "index", 6 },
        { 30276, "blend", { "opacity", "paint mode", "gradient type", "reverse", "offset", "supersampling" },
            { 100, 0, 0, 0, 0, 0 }, nullptr, nullptr, 0 },
        { 30275, "draw", { "opacity", "paint mode", "antialias", "fill", "equal", "round ratio" }, { 100, 0, 1, 1, 0, 1 },
            "brush", "10878", 5 },
        { 30287, "pick", { "sample" }, { 0 }, nullptr, nullptr, 0 },
        { 30293, "red eye", { "tolerance", "size" }, { 30, 25 }, nullptr, nullptr, 0 },
        { 30269, "rect", { "feather", "equal" }, { 0, 0 }, nullptr, nullptr, 0 },
        { 30270, "elliptic", { "feather", "antialias", "equal" }, { 0, 1, 0 }, nullptr, nullptr, 0 },
        { 30286, "RRect", { "equal", "feather", "antialias", "round ratio" }, { 0, 0, 1, 1 }, nullptr, nullptr, 0 },
        { 30271, "poly", { "feather", "antialias" }, { 0, 1 }, nullptr, nullptr, 0 },
        { 30274, "bezier", { "feather", "antialias" }, { 0, 1 }, nullptr, nullptr, 0 },
        { 30272, "fuzz", { "feather", "tolerance", "antialias", "contiguous" }, { 0, 15, 1, 1 }, nullptr, nullptr, 0 },
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.section);
        // Stored values the reset must replace.
        for (const std::string& key : row.keys)
            platform::WriteProfileInt(row.section, key, 7);
        // The panel is opened while the sevens are stored, so its controls hold values other than
        // the reset's. The section is deleted only afterwards; what it contains later was
        // therefore written by the reset, or is one of the kept keys put there just below.
        std::unique_ptr<CToolPanel> panel = open(row.id);
        ASSERT_TRUE(panel);
        platform::DeleteProfileValue(row.section);
        for (const std::string& key : row.kept)
            platform::WriteProfileInt(row.section, key, 9);
        // The paint brush's picker keeps its key in the brush's own section.
        const bool ownSection = row.otherSection && std::string(row.otherSection) == row.section;
        // Cleared so the other section can be compared as a whole with a single key. When it is
        // the panel's own section, as for "brush", clearing it here would also remove the kept
        // keys that were just stored.
        if (row.otherSection && !ownSection)
            platform::DeleteProfileValue(row.otherSection);
        // 3 is neither the fixture's mode nor the one a selection reset sets, so both outcomes can
        // be seen: a change to 2 by a selection panel and no change by the others.
        SelectionCombineMode = 3;
        ASSERT_EQ(panel->SendMessage(WM_RESETTOOLOPTIONS), 1);
        Keys written = platform::GetProfileKeys(row.section);
        // Has to stop the test on failure, because the iterators built from the number of kept
        // keys would otherwise run past the end of a shorter list.
        ASSERT_GE(written.size(), row.kept.size());
        // The kept keys are still first, with their values.
        EXPECT_EQ(Keys(written.begin(), written.begin() + static_cast<long>(row.kept.size())), row.kept);
        for (const std::string& key : row.kept)
            EXPECT_EQ(platform::GetProfileInt(row.section, key, 0), 9) << key;
        // Removes the kept keys so that only the reset's own remain, in writing order. For "brush"
        // the section reads pressure, size, pressure opacity, build up, rate, rate value, opacity,
        // paint mode, 10853; the first three go, and the other six are compared.
        written.erase(written.begin(), written.begin() + static_cast<long>(row.kept.size()));
        Keys expected = row.keys;
        // The picker's key is expected at the end: the reset stores the panel's settings first and
        // the picker's choice after them.
        if (ownSection)
            expected.push_back(row.otherKey);
        EXPECT_EQ(written, expected);
        for (std::size_t n = 0; n < row.keys.size(); ++n) {
            // The ratio is stored as padded text and not as an integer, so it is compared as a
            // string and its entry in values is not used. For the other keys the fallback of -1
            // makes a missing key fail, as no expected value is negative.
            if (row.keys[n] == "round ratio")
                EXPECT_EQ(platform::GetProfileString(row.section, "round ratio"), "1.00  ");
            else
                EXPECT_EQ(platform::GetProfileInt(row.section, row.keys[n], -1), row.values[n]) << row.keys[n];
        }
        if (row.otherSection) {
            if (!ownSection)
                EXPECT_EQ(platform::GetProfileKeys(row.otherSection), Keys { row.otherKey });
            EXPECT_EQ(platform::GetProfileInt(row.otherSection, row.otherKey, -1), row.otherValue);
        }
        // Every selection reset leaves "replace" as the shared mode; the others leave the mode alone.
        auto* selection = dynamic_cast<CSelectionToolPanel*>(panel.get());
        EXPECT_EQ(SelectionCombineMode, selection ? 2 : 3);
        if (selection) {
            for (int mode = 0; mode < 4; ++mode)
                EXPECT_EQ(selection->ModeButtonPushed(mode), mode == 2) << mode;
        }
    }
}

// Covers the defaults with nothing stored, which need not be the values a reset writes. The draw
// panel's "fill" starts at 0 but is reset to 1, and "sample" of the pick panel starts at 1 but is
// reset to 0, so the two tables must not be made to agree.
TEST_F(ToolPanels, EveryControlShowsItsDefaultAndWritesItsKey)
{
    struct Row {
        unsigned panel;
        unsigned control;
        const char* section;
        const char* key;
        // What the control shows while its key is absent; the loop also uses it to choose a value
        // that is different.
        int fallback;
        int minimum, maximum; // slider edits: their range; checks 0..1; combos 0..entries - 1
    } rows[] = {
        { 30259, 11018, "air brush", "paint mode", 0, 0, 15 },
        { 30259, 1426, "air brush", "opacity", 100, 0, 100 },
        { 30259, 1542, "air brush", "pressure", 0, 0, 1 },
        { 30259, 1543, "air brush", "rate", 0, 0, 1 },
        { 30259, 1586, "air brush", "pressure value", 10, 0, 100 },
        { 30259, 1688, "air brush", "build up", 1, 0, 1 },
        { 30260, 11018, "brush", "paint mode", 0, 0, 15 },
        { 30260, 1426, "brush", "opacity", 100, 0, 100 },
        { 30260, 1543, "brush", "rate", 0, 0, 1 },
        { 30260, 1588, "brush", "rate value", 100, 0, 100 },
        { 30260, 1438, "brush", "size", 0, 0, 1 },
        { 30260, 1688, "brush", "build up", 1, 0, 1 },
        { 30261, 1426, "eraser", "opacity", 100, 0, 100 },
        { 30261, 1547, "eraser", "hard edge", 0, 0, 1 },
        { 30261, 1688, "eraser", "build up", 1, 0, 1 },
        { 30261, 1592, "eraser", "antierase", 0, 0, 1 },
        { 30262, 1426, "bss", "opacity", 100, 0, 100 },
        { 30262, 1586, "bss", "rate value", 50, 0, 100 },
        { 30264, 1426, "db", "opacity", 100, 0, 100 },
        { 30264, 1590, "db", "exposure", 50, 0, 100 },
        { 30265, 11018, "clone", "paint mode", 0, 0, 15 },
        { 30265, 1426, "clone", "opacity", 100, 0, 100 },
        { 30265, 8755, "clone", "align", 0, 0, 1 },
        { 30266, 11018, "pencil", "paint mode", 0, 0, 15 },
        { 30266, 1426, "pencil", "opacity", 100, 0, 100 },
        { 30266, 1688, "pencil", "build up", 1, 0, 1 },
        { 30268, 11018, "fill", "paint mode", 0, 0, 15 },
        { 30268, 1426, "fill", "opacity", 100, 0, 100 },
        { 30268, 1595, "fill", "fuzz", 15, 0, 100 },
        { 30268, 1417, "fill", "antialias", 1, 0, 1 },
        { 30268, 1585, "fill", "contiguous", 0, 0, 1 },
        { 30268, 1597, "fill", "fill", 0, 0, 5 },
        { 30276, 11018, "blend", "paint mode", 0, 0, 15 },
        { 30276, 1426, "blend", "opacity", 100, 0, 100 },
        { 30276, 1520, "blend", "gradient type", 0, 0, 6 },
        { 30276, 1553, "blend", "reverse", 0, 0, 1 },
        { 30276, 1427, "blend", "offset", 0, 0, 100 },
        { 30276, 1589, "blend", "supersampling", 0, 0, 1 },
        { 30275, 11018, "draw", "paint mode", 0, 0, 15 },
        { 30275, 1426, "draw", "opacity", 100, 0, 100 },
        { 30275, 5214, "draw", "antialias", 1, 0, 1 },
        { 30275, 1552, "draw", "fill", 0, 0, 1 }, // the shapes are outlines while nothing is stored
        { 30275, 1668, "draw", "equal", 0, 0, 1 },
        { 30287, 1596, "pick", "sample", 1, 0, 100 },
        { 30293, 1595, "red eye", "tolerance", 30, 0, 100 },
        { 30293, 1697, "red eye", "size", 25, 0, 100 },
        { 30269, 1587, "rect", "feather", 0, 0, 100 },
        { 30269, 1668, "rect", "equal", 0, 0, 1 },
        { 30270, 1587, "elliptic", "feather", 0, 0, 100 },
        { 30270, 1417, "elliptic", "antialias", 1, 0, 1 },
        { 30270, 1668, "elliptic", "equal", 0, 0, 1 },
        { 30286, 1587, "RRect", "feather", 0, 0, 100 },
        { 30286, 1417, "RRect", "antialias", 1, 0, 1 },
        { 30286, 1668, "RRect", "equal", 0, 0, 1 },
        { 30271, 1587, "poly", "feather", 0, 0, 100 },
        { 30271, 1417, "poly", "antialias", 1, 0, 1 },
        { 30274, 1587, "bezier", "feather", 0, 0, 100 },
        { 30274, 1417, "bezier", "antialias", 1, 0, 1 },
        { 30272, 1587, "fuzz", "feather", 0, 0, 100 },
        { 30272, 1595, "fuzz", "tolerance", 15, 0, 100 },
        { 30272, 1417, "fuzz", "antialias", 1, 0, 1 },
        { 30272, 1585, "fuzz", "contiguous", 1, 0, 1 },
    };
    std::unique_ptr<CToolPanel> panel;
    for (const Row& row : rows) {
        SCOPED_TRACE(std::to_string(row.panel) + " " + row.key);
        // The panel is dropped at the end of each row, so in practice each row opens a new one,
        // even when the next row names the same panel. It then reads an empty section and shows
        // its defaults.
        if (!panel || panel->templateId() != row.panel)
            panel = open(row.panel);
        ASSERT_TRUE(panel);
        EXPECT_EQ(panel->Section(), row.section);
        // Opening a panel writes nothing.
        EXPECT_TRUE(platform::GetProfileKeys(row.section).empty());
        QWidget* control = panel->Control<QWidget>(row.control);
        ASSERT_TRUE(control);
        // A new value of the control lands in its key at once.
        const int changed = row.fallback == row.maximum ? row.minimum : row.maximum;
        if (auto* check = qobject_cast<QCheckBox*>(control)) {
            EXPECT_EQ(check->isChecked(), row.fallback != 0);
            QTest::mouseClick(check, Qt::LeftButton);
        } else if (auto* combo = qobject_cast<QComboBox*>(control)) {
            EXPECT_EQ(combo->currentIndex(), row.fallback);
            // Entries are numbered from 0, so a paint mode list with a maximum of 15 must have 16
            // of them.
            EXPECT_EQ(combo->count() - 1, row.maximum);
            combo->setCurrentIndex(changed);
        } else if (auto* slider = qobject_cast<platform::wcSliderButton*>(control)) {
            EXPECT_EQ(slider->text().toInt(), row.fallback);
            EXPECT_EQ(slider->GetMinimum(), row.minimum);
            EXPECT_EQ(slider->GetMaximum(), row.maximum);
            slider->setText(QString::number(changed));
        } else {
            ADD_FAILURE() << "not a bound control";
        }
        EXPECT_EQ(platform::GetProfileInt(row.section, row.key, -1), changed);
        // The stored value and the panel showing it both go before the next row. If the key
        // stayed, the next row of this section would find it not empty and would see the changed
        // value in place of the default.
        platform::DeleteProfileValue(row.section);
        panel.reset();
    }
}

// Numbers and ratios are treated differently. A number moves to the nearest end of its range: mode
// 99 becomes 15, and opacity -4 becomes 0, not the default 100. A ratio that is not a finite
// number has no nearest end and becomes 1.0.
TEST_F(ToolPanels, OutOfRangeStoredValuesAreBroughtIntoRange)
{
    platform::WriteProfileInt("air brush", "paint mode", 99);
    platform::WriteProfileInt("air brush", "opacity", -4);
    platform::WriteProfileString("draw", "round ratio", "nan");
    // Too large for a double, whose limit is about 1.8e308, so it covers overflow where the other
    // ratio covers text that is not a number.
    platform::WriteProfileString("RRect", "round ratio", "1e400");
    std::unique_ptr<CToolPanel> air = open(30259);
    EXPECT_EQ(air->Control<QComboBox>(11018)->currentIndex(), 15);
    EXPECT_EQ(air->Control<platform::wcSliderButton>(1426)->text(), "0");
    std::unique_ptr<CToolPanel> draw = open(30275);
    
    EXPECT_EQ(CImageObjectView::DrawCornerRatio, 1.0);
    std::unique_ptr<CToolPanel> rounded = open(30286);
    EXPECT_EQ(CImageObjectView::RoundRectCornerRatio, 1.0);
}

TEST_F(ToolPanels, RoundRatiosAreStoredAsTwoDecimalsInSixCharacters)
{
    // Python's "%-#6.2f" % x for each value.
    const std::pair<double, const char*> cases[] = { { 1.0, "1.00  " }, { 2.5, "2.50  " }, { 0.125, "0.12  " },
        { 0.005, "0.01  " }, { 12.345, "12.35 " }, { 100.0, "100.00" }, { 0.0, "0.00  " }, { 99.999, "100.00" },
        { 1234.5, "1234.50" } };
    // Six characters is a minimum width filled with spaces on the right, not a limit: 1234.5 gives
    // seven. Rounding works on the exact binary value. 0.125 is a true tie and goes to the even
    // digit, 0.12, while 0.005 and 12.345 are held slightly above their decimal form and go up to
    // 0.01 and 12.35.
    for (const auto& [value, text] : cases)
        EXPECT_EQ(FormatRoundRatio(value), text) << value;

    // Typed into the panels: the shared ratio and the stored text follow.
    std::unique_ptr<CToolPanel> draw = open(30275);
    draw->Control<platform::CNumEdit>(1577)->setText("2.5");
    EXPECT_EQ(platform::GetProfileString("draw", "round ratio"), "2.50  ");
    EXPECT_EQ(CImageObjectView::DrawCornerRatio, 2.5);
    // Both panels number this edit 1577, but each has its own section and its own shared ratio, so
    // changing one must not be expected to show in the other.
    std::unique_ptr<CToolPanel> rounded = open(30286);
    rounded->Control<platform::CNumEdit>(1577)->setText("0.75");
    EXPECT_EQ(platform::GetProfileString("RRect", "round ratio"), "0.75  ");
    EXPECT_EQ(CImageObjectView::RoundRectCornerRatio, 0.75);
}

// The fill reset puts pattern 6 in use and keeps it where the pattern pickers and the next start
// read it: the next picker made shows it, and so does the list loaded at start. With quick paint
// on, the pattern in use belongs to the colour bar and stays, in use and stored.
TEST_F(ToolPanels, FillResetLeavesThePatternInUseToQuickPaint)
{
    for (int quick : { 1, 0 }) {
        SCOPED_TRACE(quick);
        QuickPaintOn = quick;
        std::unique_ptr<CToolPanel> fill = open(30268);
        auto* picker = fill->Control<CSelectorBase>(10897);
        ASSERT_NE(picker, nullptr);
        // Puts pattern 3 in use through the picker, as a user would. It differs from the reset's
        // 6, so whether the reset changed it can be seen in both passes.
        picker->OnCellPicked(3, 3);
        ASSERT_EQ(CurrentPatternIndex(), 3);
        // Set away from the reset's value so that the 0 expected at the end can only come from the
        // reset. The bucket's own settings are reset in both passes; quick paint holds back only
        // the pattern.
        BucketContiguous = 1;
        fill->SendMessage(WM_RESETTOOLOPTIONS);
        const int inUse = quick ? 3 : 6;
        EXPECT_EQ(CurrentPatternIndex(), inUse);
        EXPECT_EQ(picker->Current(), inUse);
        EXPECT_EQ(platform::GetProfileInt("pattern", "index", -1), inUse);
        // Brush pickers store their choice under their control number, but the pattern has one
        // shared key, "index". A value under the picker's number would be a second copy that could
        // disagree with it.
        EXPECT_EQ(platform::GetProfileInt("pattern", "10897", -1), -1) << "a key nothing reads";
        // Opened while the first panel still exists. Making another picker must take over the
        // pattern in use, not replace it with a default.
        std::unique_ptr<CToolPanel> next = open(30268);
        auto* nextPicker = next->Control<CSelectorBase>(10897);
        ASSERT_NE(nextPicker, nullptr);
        EXPECT_EQ(nextPicker->Current(), inUse);
        EXPECT_EQ(CurrentPatternIndex(), inUse);
        // The next start.
        FreePatternList();
        // Loading the list again after it was freed takes the path of a fresh start, where the
        // stored index decides which pattern is in use.
        LoadPatterns();
        EXPECT_EQ(CurrentPatternIndex(), inUse);
        EXPECT_EQ(BucketThreshold, 15);
        EXPECT_EQ(BucketAntialias, 1);
        EXPECT_EQ(BucketContiguous, 0);
    }
}

// A paint panel's reset brings its picker's brush back to the first preset in use and on show,
// as in the profile; with quick paint on the brush in use belongs to the colour bar and stays.
TEST_F(ToolPanels, PaintResetShowsAndUsesTheFirstBrush)
{
    const std::pair<unsigned, unsigned> panels[] = { { 30259, 10873 }, { 30260, 10853 }, { 30261, 10877 },
        { 30262, 10874 }, { 30264, 10876 }, { 30265, 10875 }, { 30266, 10884 }, { 30275, 10878 } };
    for (int quick : { 0, 1 })
        for (auto [id, pickerId] : panels) {
            SCOPED_TRACE(testing::Message() << id << " quick " << quick);
            QuickPaintOn = quick;
            std::unique_ptr<CToolPanel> panel = open(id);
            auto* picker = panel->Control<CSelectorBase>(pickerId);
            // With quick paint on a panel may have no picker, so brush 12 is then put in use
            // directly. Either way the reset starts from a brush other than 5.
            if (picker)
                picker->OnCellPicked(12, 12);
            else
                CurrentBrushIndex = 12;
            panel->SendMessage(WM_RESETTOOLOPTIONS);
            // The expected stored choice is 5 in both passes, while the brush in use differs: with
            // quick paint on it stays 12. The panel's stored brush and the one being painted with
            // are separate values.
            EXPECT_EQ(platform::GetProfileInt("brush", std::to_string(pickerId), -1), 5);
            EXPECT_EQ(CurrentBrushIndex, quick ? 12 : 5);
            if (picker)
                EXPECT_EQ(picker->Current(), CurrentBrushIndex);
            // A missing picker is accepted only with quick paint on. Without this line the check
            // above would skip a panel that had lost its picker.
            EXPECT_TRUE(picker || quick) << "no brush picker";
        }
}

TEST_F(ToolPanels, AirBrushSettingsReachTheNextStroke)
{
    // Quick paint off: the panel's own section.
    std::unique_ptr<CToolPanel> air = open(30259);
    air->Control<platform::wcSliderButton>(1426)->setText("40");
    air->Control<QComboBox>(11018)->setCurrentIndex(PaintModeNames().indexOf("Divide (Dodge)"));
    EXPECT_EQ(platform::GetProfileInt("air brush", "paint mode", -1), 4);
    // The stroke works from options held in memory, and the panel writes to the profile. Loading
    // carries the new values across, so it must come before the dab is made.
    LoadAirbrushOptions();
    DabSettings dab = AirbrushDab(TheAirbrushOptions(), PressureOptions {}, 1.0);
    EXPECT_EQ(dab.paintMode, kPaintDivide);
    EXPECT_EQ(TheAirbrushOptions().opacity, 40);
    // The dab holds opacity on a scale of 0 to 255, not in percent: 40 * 255 / 100 = 102.
    EXPECT_EQ(dab.imageOpacity, 102);

    // Quick paint on: the colour bar's values win.
    QuickPaintOn = 1;
    // The air brush's own section still holds 40 and mode 4. The load now has to take 70 and mode
    // 5 from "qpaint" instead, which shows that the switch picks the section and that the panel's
    // values are not overwritten to do so.
    platform::WriteProfileInt("qpaint", "opacity", 70);
    platform::WriteProfileInt("qpaint", "paint mode", 5);
    LoadAirbrushOptions();
    dab = AirbrushDab(TheAirbrushOptions(), PressureOptions {}, 1.0);
    EXPECT_EQ(TheAirbrushOptions().opacity, 70);
    EXPECT_EQ(dab.paintMode, kPaintScreen);
}

TEST_F(ToolPanels, QuickPaintHidesTheBrushControlsAndMovesThePressureControls)
{
    LoadBuiltInBrushes();
    std::unique_ptr<CToolPanel> normal = open(30259);
    normal->show();
    QWidget* label = normal->Control<QWidget>(1578);
    QWidget* picker = normal->Control<QWidget>(10873);
    ASSERT_TRUE(picker);
    // QRect::right() is the last column inside the rectangle, so adding 1 gives the first column
    // outside it, and the 2 is the gap between the label and the picker.
    EXPECT_EQ(picker->x(), label->geometry().right() + 1 + 2);
    EXPECT_EQ(picker->size(), QSize(40, 32));
    // The places are noted before quick paint is turned on, to compare a second panel with them.
    // Control 1684 has to move to where the hidden label 1578 stood, and 1586 has to move by the
    // same amount, so the distance between the two is kept as well.
    const int labelX = label->x();
    const int editShift = normal->Control<QWidget>(1684)->x() - normal->Control<QWidget>(1586)->x();
    const int checkX = normal->Control<QWidget>(1542)->x();
    QDir().mkpath("screenshots");
    normal->grab().save("screenshots/air_brush_panel.png");

    QuickPaintOn = 1;
    std::unique_ptr<CToolPanel> quick = open(30259);
    quick->show();
    // These include the opacity edit 1426 and the mode list 11018, whose values come from the
    // colour bar's section while quick paint is on.
    for (unsigned hidden : { 1578u, 1683u, 1439u, 1426u, 11018u })
        EXPECT_FALSE(quick->Control<QWidget>(hidden)->isVisible()) << hidden;
    EXPECT_EQ(quick->Control<QWidget>(10873), nullptr);
    EXPECT_EQ(quick->Control<QWidget>(1684)->x(), labelX);
    EXPECT_EQ(quick->Control<QWidget>(1684)->x() - quick->Control<QWidget>(1586)->x(), editShift);
    EXPECT_EQ(quick->Control<QWidget>(1542)->x(), checkX); // the others stay
    quick->grab().save("screenshots/air_brush_panel_quick_paint.png");
    // The panel with the brush picker is destroyed before the brushes it shows are freed.
    normal.reset();
    FreeBuiltInBrushes();
}

// The window keeps its panels for the session; once quick paint ends (the colour bar closed) the
// next choice of a brush tool shows its own brush, mode and opacity again, where they were.
TEST_F(ToolPanels, APaintPanelFollowsQuickPaintEndingAndComingBack)
{
    LoadBuiltInBrushes();
    RegisterPaintTools();
    std::unique_ptr<CImageDoc> doc = enginetest::NewWhiteDocument(40, 30);
    enginetest::FramedView framed(*doc);
    CImageObjectView* view = framed.view;
    framed.frame.show();
    QuickPaintOn = 1;
    // Choosing the tool creates the options window and its panel while quick paint is already on,
    // so the panel begins in its reduced form. The pointer taken from it below is used to the end:
    // the window must change this same panel and not replace it.
    ASSERT_TRUE(view->OnToolCommand(8769));
    CToolOptionsWnd* window = ToolOptionsWindow();
    ASSERT_TRUE(window && window->CurrentPanel());
    CToolPanel* air = window->CurrentPanel();
    ASSERT_EQ(air->templateId(), 30259u);
    std::unique_ptr<CToolPanel> plain;
    {
        // Where the controls stand without quick paint.
        QuickPaintOn = 0;
        // A separate panel opened with quick paint off serves as the reference for positions. The
        // switch is turned back on at once, so the view's own panel is still in the state under
        // test.
        plain = open(30259);
        QuickPaintOn = 1;
    }
    EXPECT_TRUE(air->Control<QWidget>(1426)->isHidden());
    for (int round = 0; round < 2; ++round) {
        SCOPED_TRACE(round);
        QuickPaintOn = round == 0 ? 0 : 1;
        // Changing QuickPaintOn does not by itself touch the panel; choosing a tool does. Going to
        // another tool first makes the return to 8769 a real change of tool.
        view->OnToolCommand(43640);
        view->OnToolCommand(8769);
        const bool quick = QuickPaintOn != 0;
        // isHidden looks at the control's own state, whereas isVisible would also depend on the
        // panel and the frame around it being shown.
        for (unsigned id : { 1578u, 1683u, 1439u, 1426u, 11018u })
            EXPECT_EQ(air->Control<QWidget>(id)->isHidden(), quick) << id;
        QWidget* picker = air->Control<QWidget>(10873);
        // The picker may be either absent or hidden while quick paint is on, so both are accepted.
        // With it off, the picker must exist and be shown.
        EXPECT_EQ(picker && !picker->isHidden(), !quick);
        if (!quick)
            for (unsigned id : { 1684u, 1586u, 1688u, 1542u })
                EXPECT_EQ(air->Control<QWidget>(id)->pos(), plain->Control<QWidget>(id)->pos()) << id;
    }
    EXPECT_EQ(air->Control<QWidget>(1684)->x(), plain->Control<QWidget>(1578)->x());
    // Taken down from the users to what they use: the reference panel, then the view, then the
    // document's contents, and the brushes last.
    plain.reset();
    framed.Close();
    doc->DeleteContents();
    FreeBuiltInBrushes();
}

// The bar and the edit store at different moments. Text in the edit moves the bar and is kept at
// once; a changed bar value alone stores nothing, so a drag does not write at each step, and the
// release stores the final value and shows it in the edit.
TEST_F(ToolPanels, TheRateBarWritesOnReleaseAndTheEditMovesItAtOnce)
{
    std::unique_ptr<CToolPanel> air = open(30259);
    auto* bar = air->Control<QSlider>(1462);
    auto* edit = air->Control<QLineEdit>(1428);
    ASSERT_TRUE(bar && edit);
    EXPECT_EQ(bar->value(), 80);
    edit->setText("33");
    EXPECT_EQ(bar->value(), 33);
    EXPECT_EQ(platform::GetProfileInt("air brush", "rate value", -1), 33);
    bar->setValue(60); // dragging: nothing stored yet
    EXPECT_EQ(platform::GetProfileInt("air brush", "rate value", -1), 33);
    // setValue moves the bar without a mouse, so no release follows by itself. The signal is sent
    // by hand to stand for the end of the drag.
    emit bar->sliderReleased();
    EXPECT_EQ(platform::GetProfileInt("air brush", "rate value", -1), 60);
    EXPECT_EQ(edit->text(), "60");
}

// A typed rate the tool cannot take is refused with the range message and the box goes back to
// the rate in use, so what the box shows is what the next stroke gets.
TEST_F(ToolPanels, ATypedRateOutsideItsRangeGivesWayToTheRateInUse)
{
    std::unique_ptr<CToolPanel> air = open(30259);
    air->show();
    ASSERT_TRUE(testwait::Exposed(air.get()));
    auto* edit = air->Control<QLineEdit>(1428);
    auto* bar = air->Control<QSlider>(1462);
    ASSERT_TRUE(edit && bar);
    std::vector<std::string> messages;
    // Answers the range message in place of a real box, which would wait for a click, and records
    // its text. The handler refers to a local list, so it must be removed before the test ends,
    // and no ASSERT may come between here and the line that restores the previous one.
    const auto previous = platform::SetMessageBoxHandler([&](const std::string& text, const std::string&, unsigned) {
        messages.push_back(text);
        return platform::IDOK;
    });
    struct Typed {
        const char* keys;
        const char* shown;
    } cases[] = { { "150", "15" }, { "7.", "7" }, { "42", "42" } };
    for (const Typed& each : cases) {
        SCOPED_TRACE(each.keys);
        messages.clear();
        edit->setFocus();
        // Selects the old rate so that the first key replaces it; otherwise the digits would be
        // added to what is there.
        edit->selectAll();
        // Each key is judged as it arrives. For "150" the box accepts 1 and 15, the final 0 would
        // make 150, which is over 100, and it returns to 15 with one message. For "7." the point
        // is refused and 7 stays. "42" is in range at each step and gives no message.
        QTest::keyClicks(edit, each.keys);
        EXPECT_EQ(edit->text(), each.shown);
        EXPECT_EQ(QString::number(platform::GetProfileInt("air brush", "rate value", -1)), edit->text());
        EXPECT_EQ(QString::number(bar->value()), edit->text());
        EXPECT_EQ(messages.size(), std::string(each.keys) == "42" ? 0u : 1u);
    }
    platform::SetMessageBoxHandler(previous);
}

// A key, a click in the groove, the wheel or a drag on the rate bar shows in the edit and is kept.
TEST_F(ToolPanels, EveryMoveOfTheRateBarReachesTheEditAndIsKept)
{
    std::unique_ptr<CToolPanel> air = open(30259);
    air->show();
    ASSERT_TRUE(testwait::Exposed(air.get()));
    auto* bar = air->Control<QSlider>(1462);
    auto* edit = air->Control<QLineEdit>(1428);
    ASSERT_TRUE(bar && edit);
    for (testsupport::SliderMove how : testsupport::kSliderMoves) {
        SCOPED_TRACE(testsupport::SliderMoveName(how));
        edit->setText("20");
        testsupport::MoveSlider(bar, how);
        // Without this a move that never reached the bar would pass, as the bar, the edit and the
        // stored rate would all still agree on 20. Each kind of move is expected to raise the
        // value.
        ASSERT_GT(bar->value(), 20);
        EXPECT_EQ(edit->text(), QString::number(bar->value()));
        EXPECT_EQ(platform::GetProfileInt("air brush", "rate value", -1), bar->value());
    }
}

TEST_F(ToolPanels, OneModeButtonSetsTheModeOfEverySelectionTool)
{
    std::unique_ptr<CToolPanel> rect = open(30269);
    std::unique_ptr<CToolPanel> fuzzy = open(30272);
    QTest::mouseClick(rect->Control<QWidget>(8752), Qt::LeftButton);
    EXPECT_EQ(SelectionCombineMode, 3);
    auto* other = static_cast<CSelectionToolPanel*>(fuzzy.get());
    // The second panel was opened before the mode changed, so it is told to read the shared value
    // again. The mode belongs to all selection tools and not to the panel whose button was
    // clicked.
    other->SendMessage(WM_REFRESHTOOLOPTIONS);
    for (int mode = 0; mode < 4; ++mode)
        EXPECT_EQ(other->ModeButtonPushed(mode), mode == 3);
    // A mode out of range leaves the buttons as they are.
    SelectionCombineMode = 7;
    other->SendMessage(WM_REFRESHTOOLOPTIONS);
    EXPECT_TRUE(other->ModeButtonPushed(3));
    // The red-eye panel's two buttons choose add and replace.
    std::unique_ptr<CToolPanel> redEye = open(30293);
    // These clicks also bring the mode back from 7 to a valid value; the buttons write the shared
    // mode directly, whatever it was before.
    QTest::mouseClick(redEye->Control<QWidget>(1314), Qt::LeftButton);
    EXPECT_EQ(SelectionCombineMode, 0);
    QTest::mouseClick(redEye->Control<QWidget>(8751), Qt::LeftButton);
    EXPECT_EQ(SelectionCombineMode, 2);
}

TEST_F(ToolPanels, TheDrawShapeEnablesItsControls)
{
    std::unique_ptr<CToolPanel> panel = open(30275);
    auto* draw = static_cast<CDrawOptions*>(panel.get());
    struct Row {
        int shape;
        // closed governs the fill and equal boxes, 1552 and 1668; rounded governs the ratio edit
        // 1577 and control 1265. Only shape 2 sets both, so it is the one row with everything
        // enabled.
        bool closed, rounded;
    } rows[] = { { 0, false, false }, { 1, true, false }, { 2, true, true }, { 3, true, false }, { 4, false, false } };
    for (const Row& row : rows) {
        platform::WriteProfileInt("Default", "draw tool", row.shape);
        draw->UpdateShapeControls();
        EXPECT_EQ(draw->Control<QWidget>(1552)->isEnabled(), row.closed) << row.shape;
        EXPECT_EQ(draw->Control<QWidget>(1668)->isEnabled(), row.closed) << row.shape;
        EXPECT_EQ(draw->Control<QWidget>(1577)->isEnabled(), row.rounded) << row.shape;
        EXPECT_EQ(draw->Control<QWidget>(1265)->isEnabled(), row.rounded) << row.shape;
    }
    // An unknown shape changes nothing, so the result depends on the row before it. The table ends
    // with shape 4, which disabled the box; if a closed shape came last, the box would still be
    // enabled here.
    platform::WriteProfileInt("Default", "draw tool", 9);
    draw->UpdateShapeControls();
    EXPECT_FALSE(draw->Control<QWidget>(1552)->isEnabled()); // left as the curve had it
}

TEST_F(ToolPanels, SharedValuesFollowTheirControls)
{
    std::unique_ptr<CToolPanel> fill = open(30268);
    fill->Control<platform::wcSliderButton>(1595)->setText("42");
    // The box starts clear, so one click sets it and the shared value becomes 1. The ellipse's
    // smoothing box further down starts set, and there the click has to give 0.
    QTest::mouseClick(fill->Control<QCheckBox>(1585), Qt::LeftButton);
    EXPECT_EQ(BucketThreshold, 42);
    EXPECT_EQ(BucketContiguous, 1);
    std::unique_ptr<CToolPanel> redEye = open(30293);
    redEye->Control<platform::wcSliderButton>(1697)->setText("12");
    EXPECT_EQ(CImageObjectView::RedEyeRadius, 12);
    redEye->Control<QComboBox>(1597)->setCurrentIndex(2);
    EXPECT_EQ(GetRedEyeOption(), kRedEyeBackground);
    std::unique_ptr<CToolPanel> ellipse = open(30270);
    QTest::mouseClick(ellipse->Control<QCheckBox>(1417), Qt::LeftButton);
    EXPECT_EQ(CImageObjectView::EllipseSelectOptions.antialias, 0);
    EXPECT_EQ(platform::GetProfileInt("elliptic", "antialias", -1), 0);
}

TEST_F(ToolPanels, TheBrushOptionCommandsRunTheirPanelsModally)
{
    ToolOptionsHost* host = GetToolOptionsHost();
    ASSERT_TRUE(host);
    // A run the key does not end is ended from outside, and counted.
    int forced = 0;
    auto pressLater = [&forced](Qt::Key key) {
        // RunModalPanel does not return until the panel ends, so the key is queued beforehand. The
        // zero timer fires inside the panel's own event loop, when there is a modal widget to
        // receive it.
        QTimer::singleShot(0, [key] {
            if (QWidget* modal = QApplication::activeModalWidget())
                QTest::keyClick(modal, key);
        });
        // Keeps a panel that ignores its key from hanging the test. Ending it with 0 looks the
        // same as Escape, so the result alone would hide the failure in the second run; the
        // counter shows it.
        QTimer::singleShot(2000, [&forced] {
            if (auto* modal = qobject_cast<QDialog*>(QApplication::activeModalWidget()))
                ++forced, modal->done(0);
        });
    };
    pressLater(Qt::Key_Return);
    EXPECT_TRUE(host->RunModalPanel(8663));
    pressLater(Qt::Key_Escape);
    EXPECT_FALSE(host->RunModalPanel(8664));
    // Outlasts both two-second timers. They hold a reference to the local counter and no owner
    // cancels them, so they have to fire before the test returns, and with no panel open they
    // count nothing.
    QTest::qWait(2100);
    EXPECT_EQ(forced, 0);
}

// The blur and dodge panels' reset sets their tool's kind back to the first; choosing the kind
// the tool had before the reset must bring it back, not be taken as "already chosen".
TEST_F(ToolPanels, AKindChosenAgainAfterItsPanelsResetIsTheKindPainted)
{
    RegisterPaintTools();
    std::unique_ptr<CImageDoc> doc = enginetest::NewWhiteDocument(40, 30);
    enginetest::FramedView framed(*doc);
    CImageObjectView* view = framed.view;
    // Answers the reset menu with "reset this tool" without opening it, so that a click on the
    // reset button goes straight to the command.
    const auto previous = CToolPanel::SetMenuTracker([](QMenu&, QPoint) { return ID_RESET_TOOL; });
    struct Kind {
        unsigned command, panel;
        const char* section;
        // The type the command stores. Both values differ from 0, the type after a reset, so the
        // steps chosen, reset and chosen again can be told apart in the profile.
        int kind;
    } kinds[] = { { 8749, 30262, "bss", 2 }, { 8747, 30264, "db", 1 } };
    for (const Kind& each : kinds) {
        SCOPED_TRACE(each.section);
        ASSERT_TRUE(view->OnPaintCommand(each.command));
        EXPECT_EQ(platform::GetProfileInt(each.section, "type", -1), each.kind);
        CToolOptionsWnd* window = ToolOptionsWindow();
        ASSERT_TRUE(window && window->CurrentPanel());
        CToolPanel* panel = window->CurrentPanel();
        ASSERT_EQ(panel->templateId(), each.panel);
        // Taken while the chosen kind is active, to show afterwards that the reset changed the
        // picture and not only the stored type.
        const QImage before = panel->ResetButton()->icon().pixmap(16).toImage();
        QTest::mouseClick(panel->ResetButton(), Qt::LeftButton);
        EXPECT_EQ(platform::GetProfileInt(each.section, "type", -1), 0);
        // The reset button's picture shows the first kind again.
        const QImage after = panel->ResetButton()->icon().pixmap(16).toImage();
        EXPECT_NE(after, before);
        EXPECT_EQ(after, LoadToolPanelIcon(each.panel).pixmap(16).toImage());
        // The same command as before the reset. If the tool still remembered its old kind as the
        // current one, it would do nothing and the stored type would stay 0.
        view->OnPaintCommand(each.command);
        EXPECT_EQ(platform::GetProfileInt(each.section, "type", -1), each.kind);
    }
    CToolPanel::SetMenuTracker(previous);
    framed.Close();
    doc->DeleteContents();
}

TEST_F(ToolPanels, ToolCommandsOfTheViewShowTheirPanels)
{
    RegisterPaintTools();
    std::unique_ptr<CImageDoc> doc = enginetest::NewWhiteDocument(40, 30);
    enginetest::FramedView framed(*doc);
    CImageObjectView* view = framed.view;
    ASSERT_TRUE(view->OnToolCommand(8769));
    CToolOptionsWnd* window = ToolOptionsWindow();
    ASSERT_TRUE(window);
    ASSERT_TRUE(window->CurrentPanel());
    EXPECT_EQ(window->CurrentPanel()->templateId(), 30259u);
    // Stored before the tool is chosen, because choosing it is what reads the value. It changes
    // the help of panel 30271 from 37328 to 37329 while the panel stays the same.
    platform::WriteProfileInt("Default", "freehand", 1);
    view->OnToolCommand(43647);
    ASSERT_EQ(window->CurrentPanel()->templateId(), 30271u);
    EXPECT_EQ(window->CurrentPanel()->TipId(), 37329u);
    view->OnToolCommand(43645);
    EXPECT_FALSE(window->CurrentPanel()->Control<QWidget>(1552)->isEnabled());
    // The view's refresh reaches the shown panel.
    view->OnToolCommand(10855);
    // Written directly to the shared value, so the shown panel learns of it only through the
    // view's refresh. Tool 10855 was chosen first because its panel, 30272, has mode buttons; the
    // unchecked cast below relies on that.
    SelectionCombineMode = 1;
    view->RefreshToolOptions();
    EXPECT_TRUE(static_cast<CSelectionToolPanel*>(window->CurrentPanel())->ModeButtonPushed(1));
    // The air-brush option command reads the tool's options again after OK only.
    platform::WriteProfileInt("air brush", "opacity", 33);
    QTimer::singleShot(0, [] {
        if (QWidget* modal = QApplication::activeModalWidget())
            QTest::keyClick(modal, Qt::Key_Escape);
    });
    view->OnPaintCommand(8663);
    EXPECT_NE(TheAirbrushOptions().opacity, 33);
    QTimer::singleShot(0, [] {
        if (QWidget* modal = QApplication::activeModalWidget())
            QTest::keyClick(modal, Qt::Key_Return);
    });
    view->OnPaintCommand(8663);
    EXPECT_EQ(TheAirbrushOptions().opacity, 33);
    // The switch hides and shows the window.
    framed.frame.show();
    EXPECT_TRUE(window->isVisible());
    // The command is a toggle: the first call hides the window and the second shows it. The frame
    // had to be shown beforehand, since a docked window inside a hidden frame is not visible
    // either way.
    view->OnPaintCommand(8666);
    EXPECT_FALSE(window->isVisible());
    view->OnPaintCommand(8666);
    EXPECT_TRUE(window->isVisible());
    // With the switch on, a bar hidden meanwhile (an index view was active) comes back with the
    // next tool; switched off, a tool leaves it hidden.
    window->hide();
    view->OnToolCommand(43647);
    EXPECT_TRUE(window->isVisible());
    // Turns the switch off, unlike the plain hide above, which left it on. That is why the next
    // tool brings the window back in one case and not in the other.
    view->OnPaintCommand(8666);
    view->OnToolCommand(8769);
    EXPECT_FALSE(window->isVisible());
    framed.Close();
    doc->DeleteContents();
}

} // namespace
} // namespace engine

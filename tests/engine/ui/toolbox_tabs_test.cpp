// The side-panel tab strip: its tab list operations, the names of copies, renaming, dragging,
// the notifications, and that a strip which is only constructed makes no widget.
#include "engine/ui/CMainFrame.h"
#include "engine/ui/CToolBoxTabCtrl.h"
#include "engine/ui/EngineWindows.h"
#include "tests/engine/ui/ui_fixture.h"

#include <gtest/gtest.h>

#include <QLineEdit>
#include <QTest>

#include <functional>
#include <string>
#include <vector>

namespace engine {
namespace {

// Drives a tab strip through its own methods and through simulated mouse and key events, then
// compares captions, selection, return codes and notifications. SetUp connects the strip's signal
// to notes_, which the tests clear before a step whose notifications they check in full. The list
// operations work on a strip with no window, so some tests go straight to add(); tests that click,
// drag or rename call create() first. Return codes matter as much as effects: a call gives back an
// index or 0 on success and a TBERR_ value when refused.
constexpr unsigned kStripStyle = 0x50000000 | TBTS_TOOLTIPS | TBTS_DRAGMOVE | TBTS_DRAGCOPY | TBTS_EDITLABELS;

class ToolBoxTabs : public enginetest::UiFixture {
protected:
    void SetUp() override
    {
        UiFixture::SetUp();
        parent_ = std::make_unique<QWidget>();
        parent_->resize(460, 24);
        // The strip waits for the slot to fill in reply, so the connection must stay direct. For
        // TBTN_ENDLABELEDIT a non-zero reply refuses the new name and keeps the rename box open.
        QObject::connect(&strip_, &CToolBoxTabCtrl::notify, [this](const NMTOOLBOXTAB& info, int* reply) {
            ASSERT_EQ(info.hwndFrom, &strip_);
            // The values are copied into a Note, so they can be compared after the notification
            // has returned.
            notes_.push_back({ info.code, info.index, info.caption });
            if (info.code == TBTN_ENDLABELEDIT)
                *reply = refuseRename_;
        });
    }
    void TearDown() override
    {
        // The parent widget goes while the base fixture is still up, because a QWidget must not
        // outlive the application object. The strip object itself is a member and lives on until
        // the fixture is destroyed.
        parent_.reset();
        UiFixture::TearDown();
    }
    // Gives the strip its window. The default width of 450 leaves the last 10 pixels of the 460
    // wide parent uncovered, and the rename test clicks there. A failed ASSERT here leaves this
    // helper but does not stop the calling test.
    void create(unsigned style = kStripStyle, int width = 450)
    {
        ASSERT_TRUE(strip_.Create(style, QRect(0, 0, width, 22), parent_.get(), 10898));
        QCursor move(Qt::SizeHorCursor), copy(Qt::DragCopyCursor);
        strip_.SetDragCursors(move, copy);
        parent_->show();
    }
    // Appends tabs. The item data is the tab's starting index plus 100, so the first tab added to
    // an empty strip gets 100 and the second 101.
    void add(std::initializer_list<const char*> captions)
    {
        for (const char* caption : captions)
            ASSERT_GE(strip_.InsertItem(strip_.GetItemCount(), caption, strip_.GetItemCount() + 100), 0);
    }
    std::vector<std::string> captions() const
    {
        std::vector<std::string> out;
        for (int i = 0; i < strip_.GetItemCount(); ++i)
            out.push_back(strip_.item(i).caption.toStdString());
        return out;
    }
    // Reads the tab's present text rectangle, so the point has to be asked for again after tabs
    // are added, moved or deleted. The y of 11 is half the strip's height of 22.
    QPoint centreOf(int index) const
    {
        const platform::RECT& r = strip_.item(index).textRect;
        return QPoint((r.left + r.right) / 2, 11);
    }
    // Needs create() first, since the strip has no window to click before that.
    void click(int index, Qt::KeyboardModifiers keys = {})
    {
        QTest::mouseClick(strip_.window(), Qt::LeftButton, keys, centreOf(index));
    }

    // One received notification. The defaulted comparison lets a test check a whole sequence, with
    // its order and length, in one EXPECT_EQ.
    struct Note {
        unsigned code;
        int index;
        std::string caption;
        bool operator==(const Note&) const = default;
    };
    std::unique_ptr<QWidget> parent_;
    CToolBoxTabCtrl strip_;
    std::vector<Note> notes_;
    // The answer given to TBTN_ENDLABELEDIT: 0 accepts the new name, 1 refuses it.
    int refuseRename_ = 0;
};

// A trailing number of 2 or more is taken off and counting starts again at 2, keeping the spacing
// before the bracket: "Tab(12)" gives "Tab(2)", and with "Tab(9)" and "Tab(2)" present the copy is
// "Tab(3)". A "(1)" counts as part of the name, as does a number with nothing before it, so "(5)"
// becomes "(5) (2)".
TEST_F(ToolBoxTabs, CopiesGetTheFirstFreeNumberedName)
{
    const struct {
        std::vector<const char*> present;
        int source;
        const char* copy;
    } cases[] = {
        { { "Layer" }, 0, "Layer (2)" },
        { { "Layer", "Layer (2)" }, 0, "Layer (3)" },
        { { "Layer (2)" }, 0, "Layer (3)" },
        { { "Tab(12)" }, 0, "Tab(2)" },
        { { "Tab (1)" }, 0, "Tab (1) (2)" },
        { { "Tab(9)", "Tab(2)" }, 0, "Tab(3)" },
        { { "(5)" }, 0, "(5) (2)" },
        { { "" }, 0, " (2)" },
    };
    for (const auto& c : cases) {
        CToolBoxTabCtrl strip;
        for (const char* caption : c.present)
            strip.InsertItem(strip.GetItemCount(), caption, 7);
        // The copy goes in at the end. The last argument asks for a notification, here none.
        const int copy = strip.CopyItem(c.source, strip.GetItemCount(), false);
        ASSERT_GE(copy, 0) << c.copy;
        EXPECT_EQ(strip.item(copy).caption.toStdString(), c.copy);
        EXPECT_EQ(strip.item(copy).itemData, 7u);
        // The copy, not its source, ends up selected.
        EXPECT_EQ(strip.GetCurSel(), copy);
    }
}

TEST_F(ToolBoxTabs, CaptionLengthsAndIndexesOutOfRangeAreRefused)
{
    const QString longest(kMaxInsertedCaption, 'a');
    EXPECT_EQ(strip_.InsertItem(0, longest, 0), 0);
    // One character over the limit is refused, while the limit itself was accepted just above.
    EXPECT_EQ(strip_.InsertItem(1, longest + "b", 0), TBERR_TOOLONG);
    // The strip holds one tab, so 0 and 1 are the valid places to insert and 3 would leave a gap.
    EXPECT_EQ(strip_.InsertItem(3, "x", 0), TBERR_RANGE);
    EXPECT_EQ(strip_.InsertItem(-1, "x", 0), TBERR_RANGE);
    // A copy whose numbered name would be too long is refused the same way, silently.
    EXPECT_EQ(strip_.CopyItem(0, 1, true), TBERR_TOOLONG);
    EXPECT_TRUE(notes_.empty());
    EXPECT_EQ(strip_.GetItemCount(), 1);
    // A value set beforehand shows that a refused GetItemData leaves the caller's variable alone.
    std::uint32_t data = 5;
    EXPECT_EQ(strip_.GetItemData(1, data), TBERR_RANGE);
    EXPECT_EQ(data, 5u);
    EXPECT_EQ(strip_.DeleteItem(1), TBERR_RANGE);
    EXPECT_EQ(strip_.SetCurSel(-1, false, false), TBERR_RANGE);
    // A move target may equal the tab count, meaning after the last tab. With one tab that is 1,
    // so 2 is out of range.
    EXPECT_EQ(strip_.MoveItem(0, 2, true), TBERR_RANGE);
    EXPECT_EQ(strip_.CopyItem(1, 0, true), TBERR_RANGE);
    // create() was not called, so the strip has none of the style bits that allow tips, several
    // marks or renaming, and each call is refused for its own reason even though tab 0 exists.
    EXPECT_EQ(strip_.SetItemToolTip(0, "tip"), TBERR_NOTOOLTIPS);
    EXPECT_EQ(strip_.UpdateMarks(0, false, false), TBERR_NOMULTIMARK);
    EXPECT_EQ(strip_.EditLabel(0, false), TBERR_NOEDIT);
    EXPECT_EQ(strip_.GetItemCount(), 1);
    // Inserting a tab does not select it.
    EXPECT_EQ(strip_.GetCurSel(), -1);
}

TEST_F(ToolBoxTabs, MovingAndDeletingKeepTheSelectionOnTheRightTab)
{
    add({ "A", "B", "C", "D" });
    // The target of a move names a gap between tabs, counted before the tab is taken out. Gaps i
    // and i + 1 are the two sides of tab i, so both leave it in place, and no notification is sent
    // although one is asked for.
    for (int i : { 0, 2 }) {
        EXPECT_EQ(strip_.MoveItem(i, i, true), i);
        EXPECT_EQ(strip_.MoveItem(i, i + 1, true), i);
    }
    EXPECT_EQ(captions(), (std::vector<std::string> { "A", "B", "C", "D" }));
    EXPECT_TRUE(notes_.empty());
    // Gap 4 is after D. Once A is taken out the later tabs shift down by one, so A lands at 3,
    // which is both the return value and the index in the notification.
    EXPECT_EQ(strip_.MoveItem(0, 4, true), 3);
    EXPECT_EQ(captions(), (std::vector<std::string> { "B", "C", "D", "A" }));
    EXPECT_EQ(strip_.GetCurSel(), 3);
    EXPECT_EQ(notes_, (std::vector<Note> { { TBTN_MOVED, 3, "A" } }));
    // Going left, nothing before the target shifts, so gap 1 is also the final index.
    EXPECT_EQ(strip_.MoveItem(3, 1, false), 1);
    EXPECT_EQ(captions(), (std::vector<std::string> { "B", "A", "C", "D" }));

    strip_.SelectItem(3);
    strip_.DeleteItem(3); // the last: its left neighbour
    EXPECT_EQ(strip_.GetCurSel(), 2);
    EXPECT_TRUE(strip_.item(2).selected);
    strip_.SelectItem(1);
    strip_.DeleteItem(1); // in the middle: the right neighbour, at the same index
    EXPECT_EQ(strip_.GetCurSel(), 1);
    EXPECT_EQ(strip_.item(1).caption, "C");
    EXPECT_TRUE(strip_.item(1).selected);
    // C was selected at index 1. With B gone it stands at 0, and the selection index follows it.
    strip_.DeleteItem(0); // left of the selection
    EXPECT_EQ(strip_.GetCurSel(), 0);
    strip_.DeleteItem(0); // the only one
    EXPECT_EQ(strip_.GetCurSel(), -1);
    EXPECT_EQ(strip_.GetItemCount(), 0);
}

// A change is reported in two parts, first the tab last reported as selected, at its present
// index, then the new one. Selecting through SelectItem, or by a delete, move or copy, sends
// nothing here and does not alter which tab counts as last reported.
TEST_F(ToolBoxTabs, SelectionChangesNeverReportATabThatIsGone)
{
    create();
    add({ "A", "B", "C", "D" });
    click(1);
    EXPECT_EQ(notes_.back(), (Note { TBTN_SELCHANGE, 1, "B" }));
    notes_.clear();
    // The reported tab is deleted: the next change reports only the new tab.
    strip_.DeleteItem(1);
    // Deleting B passed the selection to C without a report. B is gone and C was never reported,
    // so A alone is named.
    click(0);
    EXPECT_EQ(notes_, (std::vector<Note> { { TBTN_CLICK, 0, "A" }, { TBTN_SELCHANGE, 0, "A" } }));
    notes_.clear();
    // The reported tab moves: the report follows it.
    strip_.MoveItem(0, 3, false); // A, C, D -> C, D, A (A selected at 2)
    // C is selected silently, so the click on D still names A as the tab left behind, now at index
    // 2.
    strip_.SelectItem(0);
    click(1);
    EXPECT_EQ(
        notes_, (std::vector<Note> { { TBTN_CLICK, 1, "D" }, { TBTN_SELCHANGE, 2, "A" }, { TBTN_SELCHANGE, 1, "D" } }));
    notes_.clear();
    // A copy inserted before it moves it on.
    strip_.CopyItem(2, 0, false); // A (2), C, D, A
    // D was last reported at index 1. The copy put in at 0 pushed it to 2, and the report gives
    // that index.
    click(3);
    EXPECT_EQ(
        notes_, (std::vector<Note> { { TBTN_CLICK, 3, "A" }, { TBTN_SELCHANGE, 2, "D" }, { TBTN_SELCHANGE, 3, "A" } }));
}

TEST_F(ToolBoxTabs, TheArrowGlyphsAreFirstPreviousNextAndLast)
{
    // The picture is four cells of 8 by 7 pixels side by side. Index 0 is the drawn colour, and
    // pixelIndex needs an image with a colour table, so a change to a true colour format would
    // break this reading.
    const QImage glyphs = CToolBoxTabCtrl::ArrowGlyphs();
    std::vector<std::string> rows(7);
    for (int y = 0; y < 7; ++y)
        for (int x = 0; x < 32; ++x)
            rows[y] += glyphs.pixelIndex(x, y) == 0 ? '#' : '.';
    const std::vector<std::string> expected = {
        ".#....#......#....#......#....#.",
        ".#...##.....##....##.....##...#.",
        ".#..###....###....###....###..#.",
        ".#.###....###......###....###.#.",
        ".#..###....###....###....###..#.",
        ".#...##.....##....##.....##...#.",
        ".#....#......#....#......#....#.",
    };
    EXPECT_EQ(rows, expected);
}

TEST_F(ToolBoxTabs, RenamingCommitsOnEnterRestoresOnEscapeAndHonoursARefusal)
{
    create();
    add({ "Layers", "Channels" });
    strip_.SelectItem(0);
    // A tab has to be selected before its label can be edited.
    EXPECT_EQ(strip_.EditLabel(1, false), TBERR_NOTSELECTED);
    ASSERT_EQ(strip_.EditLabel(0, false), 0);
    EXPECT_EQ(strip_.EditLabel(0, false), TBERR_EDITING);
    QLineEdit* box = strip_.renameBox();
    ASSERT_NE(box, nullptr);
    EXPECT_EQ(box->objectName(), "1");
    EXPECT_EQ(box->maxLength(), kMaxRenamedCaption);
    // Typing replaces "Layers" rather than adding to it, so the box opens with its text selected.
    QTest::keyClicks(box, "Brushes");
    EXPECT_EQ(strip_.item(0).caption, "Brushes"); // the tab follows the typing
    refuseRename_ = 1;
    // The owner refuses, so Enter leaves the same box open.
    QTest::keyClick(box, Qt::Key_Return);
    EXPECT_EQ(strip_.renameBox(), box);
    // x = 455 lies on the parent, to the right of the strip. Clicking away does not close the box
    // either while the owner refuses.
    QTest::mouseClick(parent_.get(), Qt::LeftButton, {}, QPoint(455, 10));
    EXPECT_EQ(strip_.renameBox(), box);
    refuseRename_ = 0;
    QTest::keyClick(box, Qt::Key_Return);
    EXPECT_EQ(strip_.renameBox(), nullptr);
    EXPECT_EQ(strip_.item(0).caption, "Brushes");
    EXPECT_EQ(notes_.back(), (Note { TBTN_ENDLABELEDIT, 0, "Brushes" }));

    ASSERT_EQ(strip_.EditLabel(0, false), 0);
    QTest::keyClicks(strip_.renameBox(), "Nothing");
    QTest::keyClick(strip_.renameBox(), Qt::Key_Escape);
    EXPECT_EQ(strip_.renameBox(), nullptr);
    // Typing had already changed the tab's caption, so Escape must put the old one back.
    EXPECT_EQ(strip_.item(0).caption, "Brushes");

    // A double click on another tab selects it, then opens its box.
    QTest::mouseDClick(strip_.window(), Qt::LeftButton, {}, centreOf(1));
    EXPECT_EQ(strip_.GetCurSel(), 1);
    ASSERT_NE(strip_.renameBox(), nullptr);
    EXPECT_EQ(strip_.renameBox()->text(), "Channels");
}

// The owner may add, remove or move tabs while a rename box is open: the box keeps to the tab
// it renames, so Escape gives back that tab's caption and Enter renames that tab, never the
// tab now standing at its old place.
TEST_F(ToolBoxTabs, ARenameKeepsToItsTabWhileTheOwnerChangesTheTabs)
{
    // Each change is run twice, once ended by Escape and once by Enter, with the captions expected
    // after each.
    struct Case {
        const char* name;
        std::function<void(CToolBoxTabCtrl&)> change;
        std::vector<std::string> afterEscape;
        std::vector<std::string> afterEnter;
    };
    const std::vector<Case> cases = {
        { "a tab inserted before it", [](CToolBoxTabCtrl& s) { s.InsertItem(0, "New", 7); },
            { "New", "Layers", "Channels", "Brushes" }, { "New", "Layers", "Paths", "Brushes" } },
        { "a tab deleted before it", [](CToolBoxTabCtrl& s) { s.DeleteItem(0); }, { "Channels", "Brushes" },
            { "Paths", "Brushes" } },
        { "another tab moved before it", [](CToolBoxTabCtrl& s) { s.MoveItem(2, 0, false); },
            { "Brushes", "Layers", "Channels" }, { "Brushes", "Layers", "Paths" } },
        { "the selection moved away", [](CToolBoxTabCtrl& s) { s.SelectItem(2); }, { "Layers", "Channels", "Brushes" },
            { "Layers", "Paths", "Brushes" } },
        { "its own tab deleted", [](CToolBoxTabCtrl& s) { s.DeleteItem(1); }, { "Layers", "Brushes" },
            { "Layers", "Brushes" } },
    };
    create();
    for (const Case& c : cases) {
        for (const bool commit : { false, true }) {
            SCOPED_TRACE(std::string(c.name) + (commit ? ", Enter" : ", Escape"));
            // The strip is shared by all the rounds, so each one starts by emptying it.
            while (strip_.GetItemCount())
                strip_.DeleteItem(0);
            add({ "Layers", "Channels", "Brushes" });
            // Opens the box on "Channels", the middle tab, so that tabs can change on either side
            // of it.
            QTest::mouseDClick(strip_.window(), Qt::LeftButton, {}, centreOf(1));
            ASSERT_NE(strip_.renameBox(), nullptr);
            // The name is typed in two halves with the change between them. "Pa" and "ths" make
            // "Paths" only if the box keeps its text and its tab throughout.
            QTest::keyClicks(strip_.renameBox(), "Pa");
            c.change(strip_);
            // Deleting the tab being renamed closes the box, so there is nothing left to type
            // into. In the other cases the box must still be there for the expected captions to
            // come out.
            if (QLineEdit* box = strip_.renameBox()) {
                QTest::keyClicks(box, "ths");
                QTest::keyClick(box, commit ? Qt::Key_Return : Qt::Key_Escape);
            }
            EXPECT_EQ(strip_.renameBox(), nullptr);
            EXPECT_EQ(captions(), commit ? c.afterEnter : c.afterEscape);
        }
    }
}

TEST_F(ToolBoxTabs, DraggingATabMovesItAndCtrlDraggingCopiesIt)
{
    create();
    add({ "Layers", "Channels", "Paths" });
    QWidget* window = strip_.window();
    QTest::mousePress(window, Qt::LeftButton, {}, centreOf(0));
    // Released before the drag has begun: nothing moves.
    QTest::mouseRelease(window, Qt::LeftButton, {}, centreOf(2));
    EXPECT_EQ(captions(), (std::vector<std::string> { "Layers", "Channels", "Paths" }));

    notes_.clear();
    QTest::mousePress(window, Qt::LeftButton, {}, centreOf(0));
    // A drag begins only after the button has been held for a while. Without this wait the moves
    // would do nothing, as in the quick press and release above.
    QTest::qWait(400);
    for (int x = centreOf(0).x(); x < strip_.item(2).textRect.right + 10; x += 4)
        QTest::mouseMove(window, QPoint(x, 11));
    // Gap 3, after the last of three tabs. The dragged tab therefore ends at index 2.
    EXPECT_EQ(strip_.dropIndex(), 3);
    // Grabbed before the release, because the marker shows while the drag is under way.
    const QImage marker = window->grab().toImage();
    QTest::mouseRelease(window, Qt::LeftButton, {}, QPoint(strip_.item(2).textRect.right + 10, 11));
    EXPECT_EQ(captions(), (std::vector<std::string> { "Channels", "Paths", "Layers" }));
    EXPECT_EQ(notes_.back(), (Note { TBTN_MOVED, 2, "Layers" }));
    // The drop marker: a small triangle hanging from the top line after the last tab.
    int markerPixels = 0;
    // Counts the pixels in row 3 that have the button text colour. One is enough, so the test does
    // not depend on the triangle's exact place.
    for (int x = 0; x < marker.width(); ++x)
        markerPixels += marker.pixelColor(x, 3) == window->palette().color(QPalette::ButtonText);
    EXPECT_GE(markerPixels, 1);

    // "Layers" now stands at index 2. Ctrl is given at the press and again at the release, since
    // QTest::mouseMove takes no modifiers.
    QTest::mousePress(window, Qt::LeftButton, Qt::ControlModifier, centreOf(2));
    QTest::qWait(400);
    for (int x = centreOf(2).x(); x > 0; x -= 4)
        QTest::mouseMove(window, QPoint(x, 11));
    QTest::mouseRelease(window, Qt::LeftButton, Qt::ControlModifier, QPoint(2, 11));
    // The original stays where it was, pushed from 2 to 3 by the copy at 0.
    EXPECT_EQ(captions(), (std::vector<std::string> { "Layers (2)", "Channels", "Paths", "Layers" }));
    EXPECT_EQ(notes_.back(), (Note { TBTN_COPIED, 0, "Layers (2)" }));
}

TEST_F(ToolBoxTabs, AMarkedTabAndTheDropMarkerAsAPersonSeesThem)
{
    create(kStripStyle | TBTS_MULTIMARK, 300);
    add({ "Layers", "Channels", "Paths", "History", "Swatches", "Navigator" });
    strip_.SelectItem(2);
    // Ctrl+click adds a mark to the clicked tab, and the selected tab counts as marked too.
    click(3, Qt::ControlModifier);
    EXPECT_TRUE(strip_.item(3).marked);
    EXPECT_TRUE(strip_.item(2).marked);
    EXPECT_FALSE(strip_.item(1).marked);
    EXPECT_EQ(notes_.back(), (Note { TBTN_MARKCHANGE, 3, "History" }));
    // Too many tabs for 300 pixels: the scroll buttons show.
    EXPECT_NE(strip_.buttonState(1), 0);
    // Pressing the selected, already marked tab keeps the other mark.
    QTest::mousePress(strip_.window(), Qt::LeftButton, {}, centreOf(2));
    EXPECT_TRUE(strip_.item(3).marked);
    QTest::qWait(400);
    QTest::mouseMove(strip_.window(), centreOf(2) + QPoint(40, 0));
    // 40 pixels right of its own centre, the pointer is at the gap just after the dragged tab.
    EXPECT_EQ(strip_.dropIndex(), 3);
    // Saved while the button is down, so that the picture can show the marks and the drop marker
    // together.
    SaveGrab(*parent_, "toolbox_tabs");
    QTest::mouseRelease(strip_.window(), Qt::LeftButton, {}, centreOf(2));
}

TEST_F(ToolBoxTabs, ButtonsHideWhileTabsFitAndTipsFollowTheirTabs)
{
    create(kStripStyle | TBTS_AUTOHIDEBUTTONS, 120);
    add({ "A wide tab for the strip" });
    // One tab: no buttons, however wide it is.
    EXPECT_EQ(strip_.buttonState(1), 0);
    add({ "Second" });
    EXPECT_EQ(strip_.buttonState(1), 1);
    // With the buttons showing, the left end of the strip belongs to them. HitTest returns either
    // a tab index or a TBHT_ code for a button.
    EXPECT_EQ(strip_.HitTest(5, 10), TBHT_PREVIOUS);
    strip_.DeleteItem(0);
    EXPECT_EQ(strip_.buttonState(1), 0);
    EXPECT_EQ(strip_.HitTest(centreOf(0).x(), centreOf(0).y()), 0);

    EXPECT_EQ(strip_.SetItemToolTip(0, "Second's tip"), 0);
    // Buttons take tips through the same call, addressed by their TBHT_ code. A value such as -5,
    // neither a tab nor a button, is out of range.
    EXPECT_EQ(strip_.SetItemToolTip(TBHT_NEXT, "Next"), 0);
    EXPECT_EQ(strip_.SetItemToolTip(-5, "x"), TBERR_RANGE);
    strip_.InsertItem(0, "First", 0);
    // The tip belongs to the tab, not to the index, so it moves from 0 to 1 with its tab.
    EXPECT_EQ(strip_.item(1).toolTip, "Second's tip");
    EXPECT_TRUE(strip_.item(0).toolTip.isEmpty());
    EXPECT_EQ(strip_.buttonToolTip(TBHT_NEXT), "Next");
    // The first argument lists the style bits to take away. Removing TBTS_TOOLTIPS also drops the
    // tips already set.
    strip_.ModifyStyle(TBTS_TOOLTIPS, 0);
    EXPECT_TRUE(strip_.item(1).toolTip.isEmpty());
}

TEST_F(ToolBoxTabs, TheEditorFramesStripMakesNoWidget)
{
    // The strip held by the hidden editor frame exists as an object only.
    StopEngine();
    // The count is taken with the engine stopped, and the fixture's own parent widget is in it
    // both times.
    const auto before = QApplication::allWidgets().size();
    {
        CToolBoxTabCtrl strip;
        strip.InsertItem(0, "Layers", 1);
        strip.SelectItem(0);
        EXPECT_EQ(strip.window(), nullptr);
        EXPECT_EQ(QApplication::allWidgets().size(), before);
    }
    ASSERT_TRUE(StartEngineWithWindows());
    CMainFrame* frame = EngineWindows()->EnsureMainFrame();
    ASSERT_NE(frame, nullptr);
    EXPECT_EQ(frame->panelTabs().window(), nullptr);
    // 10898 is the control id that create() passes for a strip, so no widget may carry it as its
    // name.
    for (QWidget* widget : QApplication::allWidgets())
        EXPECT_NE(widget->objectName(), "10898");
    StopEngineWithWindows();
    // Widgets handed to deleteLater stay in allWidgets() until their deferred delete is delivered.
    // Sending those events now keeps them out of the count below.
    QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_EQ(QApplication::allWidgets().size(), before);
}

} // namespace
} // namespace engine

// The pattern picker: grid geometry and tips, opening and choosing, the quiet selection, the
// right-click commands, and grabs of the button and its open grid.
#include "app/shell/ui/PatternPicker.h"

#include "../profile_fixture.h"
#include "app/image/FileTypeTable.h"
#include "app/image/ui/DibImageUi.h"
#include "app/imagefiles/Patterns.h"
#include "app/imagefiles/SaveDispatcher.h"
#include "qt_application.h"

#include "tests/support/window_waits.h"

#include <gtest/gtest.h>

#include <QCursor>
#include <QSignalSpy>
#include <QTimer>
#include <QFileDialog>
#include <QSet>
#include <QTest>

#include <fstream>

using namespace app;

namespace {

// Each test gets a freshly loaded pattern list, a shown page to parent buttons on, and no menu or
// file chooser until it installs its own. Buttons made on the page belong to it, so they are
// destroyed with the fixture, after TearDown has already freed the pattern list and the file-type
// table.
class PatternPicker : public FreshProfile {
protected:
    void SetUp() override
    {
        FreshProfile::SetUp();
        BuildFileTypeTable();
        LoadPatterns();
        // The strip is drawn from the pattern list, so LoadPatterns has to run first.
        strip = CreateBitmap(*BuildPatternStrip());
        page.resize(320, 420);
        page.show();
    }
    void TearDown() override
    {
        // The choosers are shared by all buttons, so the ones found at construction go back before
        // the next test. The rest is then undone in the reverse order of SetUp.
        CButtonCombo2::SetMenuChooser(previousMenu);
        CButtonCombo2::SetFileChooser(previousFile);
        FreePatternList();
        FreeFileTypeTable();
        FreshProfile::TearDown();
    }
    // Makes a 48 x 32 button at (10, 10) whose grid has 7 columns and 9 rows, which gives the 63
    // cells. The check is an EXPECT because gtest's ASSERT macros cannot be used in a function
    // that returns a value.
    CButtonCombo2* makeButton(int id)
    {
        auto* button = new CButtonCombo2(&page);
        EXPECT_TRUE(button->SetPatternSource(QRect(10, 10, 48, 32), 7, 9, strip, 63, id,
                                             QString::fromStdString(GetPatternNameList())));
        return button;
    }
    // Delivers the move straight to the widget without shifting the real pointer. sendEvent
    // returns only after the widget has handled it, so a test can read the highlight on the next
    // line. The point is in widget coordinates and may lie outside the widget.
    void moveOver(QWidget* widget, QPoint point)
    {
        QMouseEvent move(QEvent::MouseMove, QPointF(point), widget->mapToGlobal(QPointF(point)), Qt::NoButton,
                         Qt::NoButton, Qt::NoModifier);
        QApplication::sendEvent(widget, &move);
    }

    // Stays declared ahead of the page: Qt needs the application object before any widget is
    // constructed and until the last one is gone.
    testsupport::TestApplication application;
    QWidget page;
    QImage strip;
    // The setter returns the handler it replaces, so this one initializer both clears the chooser
    // and saves the old one for TearDown.
    CButtonCombo2::MenuChooser previousMenu = CButtonCombo2::SetMenuChooser(nullptr);
    CButtonCombo2::FileChooser previousFile = CButtonCombo2::SetFileChooser(nullptr);
};

} // namespace

TEST_F(PatternPicker, GridGeometryHitTestAndTips)
{
    CButtonCombo2* button = makeButton(9018);
    app::CWndCombo* grid = button->Grid();
    EXPECT_FALSE(grid->Create(0, 0, 7, 9, strip, 63, "")); // made once only
    EXPECT_EQ(grid->width(), 7 * (28 + 9) + 3);
    EXPECT_GT(grid->height(), 9 * (28 + 9) + 4);
    ASSERT_EQ(grid->Tips().size(), 63);
    EXPECT_EQ(grid->Tips()[6], "Tile 2 (96, 94)");
    EXPECT_EQ(grid->CellBox(0), QRect(2, 2, 36, 36));
    // Cells are 37 apart, 28 of pattern plus 9, and count along the rows. Cell 8 is 1 * 7 + 1, so
    // it sits in column 1 of row 1, at 2 + 37 both ways.
    EXPECT_EQ(grid->CellBox(8), QRect(2 + 37, 2 + 37, 36, 36));
    EXPECT_EQ(grid->HitTest(QPoint(20, 20)), 0);
    EXPECT_EQ(grid->HitTest(QPoint(38, 20)), 1); // the gap belongs to the next cell
    // The grid is 7 * 37 + 3 = 262 wide, so this is x 260, past the last column and in no cell.
    EXPECT_EQ(grid->HitTest(QPoint(grid->width() - 2, 5)), -1);
    EXPECT_EQ(grid->HitTest(QPoint(-1, 5)), -1);

    // A tip counts only when a semicolon ends it, so the trailing "c" is dropped.
    grid->SetTipList("a;b;c");
    EXPECT_EQ(grid->Tips(), QStringList({ "a", "b" }));
    // An empty list leaves the earlier tips in place instead of clearing them.
    grid->SetTipList("");
    EXPECT_EQ(grid->Tips().size(), 2);
    // Index 5 is beyond the two tips held, so the call neither replaces one nor lengthens the
    // list.
    grid->SetTipAt("z", 5);
    EXPECT_EQ(grid->Tips(), QStringList({ "a", "b" }));
    EXPECT_EQ(grid->GetCellColor(1), platform::RGB(128, 0, 0));
}

TEST_F(PatternPicker, OpeningAndChoosingACell)
{
    CButtonCombo2* button = makeButton(9018);
    QSignalSpy chosen(button, &CButtonCombo2::patternChosen);
    EXPECT_EQ(button->CurrentCell(), 6);

    // The main part neither opens the grid nor chooses.
    QTest::mouseClick(button, Qt::LeftButton, {}, QPoint(10, 16));
    EXPECT_FALSE(button->IsDropped());
    EXPECT_FALSE(button->Grid()->isVisible());
    EXPECT_EQ(chosen.count(), 0);

    // The arrow part opens it on the current selection.
    QTest::mouseClick(button, Qt::LeftButton, {}, QPoint(42, 16));
    ASSERT_TRUE(button->IsDropped());
    app::CWndCombo* grid = button->Grid();
    EXPECT_TRUE(grid->isVisible());
    EXPECT_EQ(grid->Highlight(), 6);
    moveOver(grid, grid->CellBox(10).center());
    EXPECT_EQ(grid->Highlight(), 10);
    grid->grab().save(QString(TESS_BUILD_DIR) + "/patternpicker-grid.png");
    // Released outside the grid: the last highlighted cell is chosen.
    moveOver(grid, QPoint(-40, -40));
    QTest::mouseRelease(grid, Qt::LeftButton, {}, QPoint(-40, -40));
    ASSERT_EQ(chosen.count(), 1);
    // The signal carries the button's id first, then the chosen cell.
    EXPECT_EQ(chosen.first().at(0).toInt(), 9018);
    EXPECT_EQ(chosen.first().at(1).toInt(), 10);
    EXPECT_EQ(button->CurrentCell(), 10);
    EXPECT_EQ(g_currentPatternIndex, 10);
    EXPECT_EQ(platform::GetProfileInt("pattern", "index", 0), 10);
    EXPECT_FALSE(grid->isVisible());
    EXPECT_FALSE(button->IsDropped());

    // A quiet selection: the swatch changes, nothing is written or told.
    button->ApplySelection(3, 3);
    EXPECT_EQ(button->CurrentCell(), 3);
    EXPECT_EQ(chosen.count(), 1);
    EXPECT_EQ(platform::GetProfileInt("pattern", "index", 0), 10);
}

TEST_F(PatternPicker, ChangePatternOffersTheProgramsOpenImageListAtEntryNine)
{
    CButtonCombo2* button = makeButton(9018);
    CButtonCombo2::SetMenuChooser([](QWidget*, QPoint) { return ID_CHANGE_PATTERN; });
    CButtonCombo2::SetFileChooser(previousFile); // the program's own dialog
    QStringList filters;
    QString title, selected;
    // The file dialog blocks inside OnPatternMenu, so the look at it must be queued beforehand.
    // The timer fires in the dialog's own event loop, reads its title and filters, and rejects it
    // so that the call can return.
    QTimer::singleShot(0, [&] {
        auto* dialog = qobject_cast<QFileDialog*>(QApplication::activeModalWidget());
        ASSERT_NE(dialog, nullptr);
        title = dialog->windowTitle();
        filters = dialog->nameFilters();
        selected = dialog->selectedNameFilter();
        dialog->reject();
    });
    button->OnPatternMenu(3, QPoint(100, 100));
    EXPECT_EQ(title, "Get File Name");
    // The open-image list, every picture type the program opens, not the file-type table's group.
    ASSERT_EQ(filters.size(), 11);
    EXPECT_TRUE(filters.value(0).startsWith("Image Quillory (*.vka)")) << filters.value(0).toStdString();
    EXPECT_TRUE(filters.value(5).startsWith("JPEG (*.jpg, *.jpeg, *.jpe)")) << filters.value(5).toStdString();
    EXPECT_TRUE(selected.startsWith("Digital Camera Raw Files")) << selected.toStdString();
    EXPECT_EQ(platform::GetProfileInt("open", "pattern index", 0), 0); // Cancel writes nothing
}

TEST_F(PatternPicker, ChangePatternReplacesTheCellAndResetBringsTheBuiltInsBack)
{
    CButtonCombo2* button = makeButton(110);
    QSignalSpy chosen(button, &CButtonCombo2::patternChosen);
    const std::string file = (profileDir / "sunset.png").string();
    {
        // The inner block ends the picture's life before the menu command runs, leaving only the
        // saved file for the button to read.
        CDibImage picture;
        ASSERT_EQ(picture.Create(20, 20, 24), 1);
        picture.FillColor(nullptr, platform::RGB(250, 120, 10));
        ASSERT_EQ(picture.SaveFile(file, kSavePng), 1);
    }
    int offeredIndex = 0;
    std::string offeredFolder;
    CButtonCombo2::SetMenuChooser([](QWidget*, QPoint) { return ID_CHANGE_PATTERN; });
    CButtonCombo2::SetFileChooser([&](QWidget*, const std::string& folder, int& filterIndex, std::string& chosenFile) {
        offeredFolder = folder;
        offeredIndex = filterIndex;
        // The index works both ways: it arrives holding the suggested entry, 9, and the value left
        // in it, 4, is what the profile keeps for next time.
        filterIndex = 4;
        chosenFile = file;
        return true;
    });
    button->OnPatternMenu(12, QPoint(100, 100));
    EXPECT_EQ(offeredIndex, 9);
    // The label is the file name without its extension, followed by the picture's size.
    EXPECT_EQ(GetPatternLabel(12), "sunset (20, 20)");
    EXPECT_EQ(button->Grid()->Tips()[12], "sunset (20, 20)");
    ASSERT_EQ(chosen.count(), 1);
    EXPECT_EQ(chosen.first().at(1).toInt(), 12);
    EXPECT_EQ(platform::GetProfileInt("pattern", "index", 0), 12);
    EXPECT_EQ(platform::GetProfileInt("open", "pattern index", 0), 4);
    EXPECT_EQ(platform::GetProfileString("open", "pattern folder"), profileDir.string());
    // The strip shows the new pattern in the middle of cell 12.
    EXPECT_EQ(button->Strip().pixelColor(12 * 28 + 14, 14), QColor(250, 120, 10));
    button->grab().save(QString(TESS_BUILD_DIR) + "/patternpicker-button.png");

    // A file that is no picture changes nothing further.
    const std::string text = (profileDir / "notes.png").string();
    // The temporary stream closes at the end of the statement, so the text is on disk before the
    // button opens the file.
    std::ofstream(text) << "not a picture";
    CButtonCombo2::SetFileChooser([&](QWidget*, const std::string&, int&, std::string& chosenFile) {
        chosenFile = text;
        return true;
    });
    button->OnPatternMenu(13, QPoint(100, 100));
    EXPECT_EQ(chosen.count(), 1);
    EXPECT_EQ(GetPatternLabel(13), "Tile 9 (30, 54)");

    CButtonCombo2::SetMenuChooser([](QWidget*, QPoint) { return ID_RESET_ALL_PATTERNS; });
    // The reset covers the whole list whichever cell was clicked: the menu is opened on cell 0,
    // yet cell 12 gets its old tile back.
    button->OnPatternMenu(0, QPoint(100, 100));
    EXPECT_EQ(GetPatternLabel(12), "Tile 8 (90, 60)");
    EXPECT_EQ(button->Grid()->Tips()[12], "Tile 8 (90, 60)");
    // The default "x" tells an emptied entry from a missing one: the reset leaves the key present
    // with no text.
    EXPECT_EQ(platform::GetProfileString("pattern", "custom12", "x"), "");
}

TEST_F(PatternPicker, DisabledButtonLooksDisabled)
{
    CButtonCombo2* on = makeButton(9018);
    auto* off = new CButtonCombo2(&page);
    off->SetPatternSource(QRect(70, 10, 48, 32), 7, 9, strip, 63, 110, "");
    off->setEnabled(false);
    QApplication::processEvents();
    QImage shot = page.grab(QRect(0, 0, 130, 50)).toImage();
    shot.save(QString(TESS_BUILD_DIR) + "/patternpicker-enabled-disabled.png");
    // The enabled button shows its pattern swatch; the disabled one shows only its face.
    auto colours = [&](QRect area) {
        // Counts distinct colours, which tells a drawn pattern from a flat face without tying the
        // test to exact pixels.
        QSet<QRgb> seen;
        for (int y = area.top(); y <= area.bottom(); ++y)
            for (int x = area.left(); x <= area.right(); ++x)
                seen.insert(shot.pixel(x, y));
        return seen.size();
    };
    // The 24 x 24 sample starts 4 pixels in, which keeps it clear of the button's edges and of the
    // arrow's separator at x 39.
    EXPECT_GT(colours(QRect(on->x() + 4, on->y() + 4, 24, 24)), 10);
    EXPECT_LE(colours(QRect(off->x() + 4, off->y() + 4, 24, 24)), 2);
}

TEST_F(PatternPicker, PressedButtonShowsTheSharedRaisedFace)
{
    CButtonCombo2* button = makeButton(9018);
    // The grab is taken between press and release, so the image shows the button while it is held
    // down.
    QTest::mousePress(button, Qt::LeftButton, {}, QPoint(10, 16));
    const QImage face = button->grab().toImage();
    QTest::mouseRelease(button, Qt::LeftButton, {}, QPoint(10, 16));
    face.save(QString(TESS_BUILD_DIR) + "/patternpicker-pressed.png");
    // A 48 x 32 button: white top and left edges, grey right and bottom ones, the arrow's
    // separator white at x 39 beside grey at 38, the arrow's tip at (43, 17).
    const struct {
        QPoint at;
        QColor colour;
    } pixels[] = {
        { { 0, 10 }, Qt::white }, { { 20, 0 }, Qt::white }, { { 47, 10 }, QColor(128, 128, 128) },
        { { 20, 31 }, QColor(128, 128, 128) }, { { 39, 8 }, Qt::white }, { { 38, 8 }, QColor(128, 128, 128) },
        { { 43, 17 }, Qt::black }, { { 41, 15 }, Qt::black },
    };
    for (const auto& p : pixels)
        EXPECT_EQ(face.pixelColor(p.at), p.colour) << p.at.x() << ", " << p.at.y();
}

TEST_F(PatternPicker, TheOpenGridClosesWhenAnotherWindowTakesTheFocus)
{
    CButtonCombo2* button = makeButton(9018);
    QSignalSpy chosen(button, &CButtonCombo2::patternChosen);
    QWidget other;
    other.resize(40, 40);
    other.show();
    QTest::mouseClick(button, Qt::LeftButton, {}, QPoint(42, 16));
    ASSERT_TRUE(button->IsDropped());
    // The grid must really be active first; otherwise activating the other window would take no
    // focus from it and the test would prove nothing.
    ASSERT_TRUE(testwait::Until([&] { return button->Grid()->isActiveWindow(); }));
    QCursor::setPos(page.mapToGlobal(QPoint(300, 400)));
    other.activateWindow();
    ASSERT_TRUE(testwait::Active(&other));
    EXPECT_FALSE(button->Grid()->isVisible());
    EXPECT_FALSE(button->IsDropped());
    // Losing the focus cancels, unlike a release outside the grid, which chooses the highlighted
    // cell.
    EXPECT_EQ(chosen.count(), 0);
}

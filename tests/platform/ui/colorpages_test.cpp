// The web-safe and named colour grids: which colour sits in which cell with which tip, what a
// click writes to the caller's colour and text, what showing a page displays, and the picture;
// and the "Select Color" sheet that holds them beside the custom colour page.
#include "platform/ui/colorpages.h"
#include "platform/ui/colorpicker.h"

#include "tests/app/shell/ui/qt_application.h"

#include "tests/support/window_waits.h"

#include <QApplication>
#include <QCheckBox>
#include <QHelpEvent>
#include <QLineEdit>
#include <QTabWidget>
#include <QTest>
#include <QTimer>
#include <QToolTip>

#include <gtest/gtest.h>

using namespace platform;
using platform::RGB;

namespace {

// Drives the colour grid pages with mouse clicks and help events and reads back the caller's
// colour and text, the edit fields and the painted pixels. The fixture's two pages point to the
// same colour and text, so a click on one is what the other shows when it is next activated. Cells
// are numbered down the columns, index = column * Rows() + row, and cellCentre turns a column and
// row into a point to click. Where a test needs known geometry it places the marker widget "1005"
// and calls OnInitDialog again. The sheet test repeats the clicks inside CSelectColorSheet and
// through AskForColor.
class ColorPages : public ::testing::Test {
protected:
    QPoint cellCentre(const CColorGridPage& page, int column, int row)
    {
        const QRect grid = page.GridRect();
        const QSize cell = page.CellSize();
        return grid.topLeft()
            + QPoint(column * cell.width() + cell.width() / 2, row * cell.height() + cell.height() / 2);
    }
    void click(CColorGridPage& page, QPoint point) { QTest::mouseClick(&page, Qt::LeftButton, {}, point); }
    // Controls are found by their number as object name; id must be that of a line edit on the
    // page.
    QString edit(QWidget& page, int id) { return page.findChild<QLineEdit*>(QString::number(id))->text(); }

    // Declared before the pages because members are built in order and destroyed in reverse, and
    // widgets need a live QApplication for their whole life.
    testsupport::TestApplication application;
    // This colour is in neither grid, so any pick visibly changes it.
    platform::COLORREF colour = RGB(1, 2, 3);
    std::string text = "unchanged";
    CWebSafeColorPage web { &colour, &text };
    CNamedColorPage named { &colour, &text };
};

} // namespace

TEST_F(ColorPages, CellsRunDownTheColumnsWithTheirColoursAndTips)
{
    // Six levels each of red, green and blue, 255 down to 0 in steps of 51, give 6 * 6 * 6 = 216
    // cells in 18 columns of 12.
    EXPECT_EQ(web.Columns() * web.Rows(), 216);
    EXPECT_EQ(named.Columns() * named.Rows(), 140);
    // The web-safe cells count down from white with blue changing fastest, then green, then red.
    // Column 10, row 5 is entry 10 * 12 + 5 = 125 = 3 * 36 + 2 * 6 + 5, so red is three steps
    // below 255 (102), green two (153) and blue five (0). The named cells run alphabetically in 14
    // columns of 10.
    struct Case {
        bool webPage;
        int column, row;
        platform::COLORREF colour;
        const char* tip;
    } cases[] = {
        { true, 0, 0, RGB(255, 255, 255), "(#FFFFFF)" },
        { true, 0, 1, RGB(255, 255, 204), "(#FFFFCC)" },
        { true, 0, 6, RGB(255, 204, 255), "(#FFCCFF)" },
        { true, 1, 0, RGB(255, 153, 255), "(#FF99FF)" },
        { true, 3, 0, RGB(204, 255, 255), "(#CCFFFF)" },
        { true, 10, 5, RGB(102, 153, 0), "(#669900)" }, // entry 125
        { true, 17, 11, RGB(0, 0, 0), "(#000000)" },
        { false, 0, 0, RGB(0xF0, 0xF8, 0xFF), "aliceblue (#F0F8FF)" },
        { false, 0, 1, RGB(0xFA, 0xEB, 0xD7), "antiquewhite (#FAEBD7)" },
        { false, 1, 0, RGB(0x8A, 0x2B, 0xE2), "blueviolet (#8A2BE2)" },
        { false, 13, 9, RGB(0x9A, 0xCD, 0x32), "yellowgreen (#9ACD32)" },
    };
    for (const Case& c : cases) {
        CColorGridPage& page = c.webPage ? static_cast<CColorGridPage&>(web) : named;
        const int index = c.column * page.Rows() + c.row;
        const QPoint point = cellCentre(page, c.column, c.row);
        SCOPED_TRACE(testing::Message() << c.tip);
        EXPECT_EQ(page.CellAt(point), index);
        EXPECT_EQ(page.CellColor(index), c.colour);
        QString tip;
        // Each cell is a tool of its own, numbered from 1005 up, which leaves 0 to mean that no
        // cell was hit.
        EXPECT_EQ(page.ToolHitTest(point, &tip), 1005 + index);
        EXPECT_EQ(tip, c.tip);
    }
    // The next cell down is another tool, so the tip changes as the mouse moves.
    EXPECT_NE(web.ToolHitTest(cellCentre(web, 2, 3), nullptr), web.ToolHitTest(cellCentre(web, 2, 4), nullptr));

    named.show();
    const QPoint hover = cellCentre(named, 1, 0);
    // Qt sends this event when the mouse rests on a widget; sending it directly spares the test
    // the hover delay.
    QHelpEvent help(QEvent::ToolTip, hover, named.mapToGlobal(hover));
    QApplication::sendEvent(&named, &help);
    EXPECT_EQ(QToolTip::text(), "blueviolet (#8A2BE2)");
    QHelpEvent outside(QEvent::ToolTip, QPoint(2, 2), named.mapToGlobal(QPoint(2, 2)));
    QApplication::sendEvent(&named, &outside);
    // The tip may disappear a little after the event, so this polls instead of checking once.
    EXPECT_TRUE(testwait::Until([] { return !QToolTip::isVisible(); }, 2000));
}

TEST_F(ColorPages, GridKeepsWholeCellsAndSparePixelsPickNothing)
{
    QWidget* marker = web.findChild<QWidget*>("1005");
    // The marker's rectangle is the room the grid may use. 190 / 18 and 130 / 12 both round down
    // to 10, so the cells cover 180 x 120 from the top left corner and 10 pixels are spare at the
    // right and bottom.
    marker->setGeometry(20, 30, 190, 130);
    web.OnInitDialog();
    EXPECT_EQ(web.GridRect(), QRect(20, 30, 180, 120));
    EXPECT_EQ(web.CellSize(), QSize(10, 10));

    // In turn: right of the last column, below the last row, one pixel left of the grid, and the
    // marker's own last pixel.
    for (QPoint spare : { QPoint(205, 40), QPoint(40, 155), QPoint(19, 40), QPoint(209, 159) }) {
        EXPECT_EQ(web.ToolHitTest(spare, nullptr), 0) << spare.x() << "," << spare.y();
        click(web, spare);
    }
    EXPECT_EQ(colour, RGB(1, 2, 3));
    EXPECT_EQ(text, "unchanged");
    EXPECT_EQ(web.SelectedCell(), -1);

    // (199 - 20) / 10 = 17 and (149 - 30) / 10 = 11, so the cell is 17 * 12 + 11 = 215.
    click(web, QPoint(199, 149)); // last pixel of the last cell
    EXPECT_EQ(web.SelectedCell(), 215);
    EXPECT_EQ(colour, RGB(0, 0, 0));
}

TEST_F(ColorPages, ClickingACellWritesTheCallersColourAndText)
{
    struct Case {
        bool webPage, useName;
        int column, row;
        platform::COLORREF colour;
        const char* text;
        const char* shown;
        const char* rgb;
    } cases[] = {
        { true, false, 1, 0, RGB(255, 153, 255), "FF99FF", "(#FF99FF)", "(255, 153, 255)" },
        { true, false, 3, 2, RGB(204, 255, 153), "CCFF99", "(#CCFF99)", "(204, 255, 153)" },
        { false, false, 0, 0, RGB(0xF0, 0xF8, 0xFF), "F0F8FF", "(#F0F8FF)", "(240, 248, 255)" },
        { false, true, 13, 9, RGB(154, 205, 50), "yellowgreen", "yellowgreen (#9ACD32)", "(154, 205, 50)" },
        { false, true, 0, 0, RGB(0xF0, 0xF8, 0xFF), "aliceblue", "aliceblue (#F0F8FF)", "(240, 248, 255)" },
    };
    auto* useName = named.findChild<QCheckBox*>("1339");
    ASSERT_TRUE(useName->isChecked());
    for (const Case& c : cases) {
        SCOPED_TRACE(c.shown);
        CColorGridPage& page = c.webPage ? static_cast<CColorGridPage&>(web) : named;
        useName->setChecked(c.useName);
        click(page, cellCentre(page, c.column, c.row));
        EXPECT_EQ(colour, c.colour);
        // The caller gets the bare name or six hex digits without "#"; the brackets and "#" belong
        // to the display field.
        EXPECT_EQ(text, c.text);
        EXPECT_EQ(edit(page, 1403), c.shown);
        EXPECT_EQ(edit(page, 1404), c.rgb);
        EXPECT_EQ(page.SelectedCell(), c.column * page.Rows() + c.row);
    }

    // Clearing the check box changes what the page shows, not what the click reported.
    useName->click();
    // The last case left aliceblue picked with names on, so the box has a name to hide and bring
    // back.
    EXPECT_FALSE(named.UseName());
    EXPECT_EQ(edit(named, 1403), "(#F0F8FF)");
    EXPECT_EQ(text, "aliceblue");
    useName->click();
    EXPECT_EQ(edit(named, 1403), "aliceblue (#F0F8FF)");
}

TEST_F(ColorPages, ShowingAPageDisplaysTheColourAndWritesNothing)
{
    // A cell of -1 means that the grid lacks the colour. RGB(51, 102, 153) lies four, three and
    // two steps below 255, so its web cell is 4 * 36 + 3 * 6 + 2 = 164. When two names share a
    // colour, the lower index is selected.
    struct Case {
        platform::COLORREF shown;
        int webCell;
        const char* webText;
        int namedCell;
        const char* namedText;
        const char* rgb;
    } cases[] = {
        { RGB(255, 255, 255), 0, "(#FFFFFF)", 136, "white (#FFFFFF)", "(255, 255, 255)" },
        { RGB(0, 255, 255), 180, "(#00FFFF)", 2, "aqua (#00FFFF)", "(0, 255, 255)" }, // aqua before cyan
        { RGB(0x8A, 0x2B, 0xE2), -1, "(#8A2BE2)", 10, "blueviolet (#8A2BE2)", "(138, 43, 226)" },
        { RGB(51, 102, 153), 164, "(#336699)", -1, "(#336699)", "(51, 102, 153)" },
        { RGB(1, 2, 3), -1, "(#010203)", -1, "(#010203)", "(1, 2, 3)" },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.rgb);
        // The pages hold a pointer to this variable; OnSetActive is what makes them read it again.
        colour = c.shown;
        web.OnSetActive();
        named.OnSetActive();
        EXPECT_EQ(web.SelectedCell(), c.webCell);
        EXPECT_EQ(edit(web, 1403), c.webText);
        EXPECT_EQ(edit(web, 1404), c.rgb);
        EXPECT_EQ(named.SelectedCell(), c.namedCell);
        EXPECT_EQ(edit(named, 1403), c.namedText);
        EXPECT_EQ(edit(named, 1404), c.rgb);
        EXPECT_EQ(colour, c.shown);
        EXPECT_EQ(text, "unchanged");
    }
    named.findChild<QCheckBox*>("1339")->click();
    colour = RGB(255, 255, 255);
    named.OnSetActive();
    EXPECT_EQ(edit(named, 1403), "(#FFFFFF)");
    // Turning names off changes the text alone; the cell is still found by its colour.
    EXPECT_EQ(named.SelectedCell(), 136);
}

TEST_F(ColorPages, PagesWithoutTheCallersVariablesIgnoreClicks)
{
    // Built without pointers, the page has no colour to read when activated and nowhere to write a
    // pick. The click lands on a real cell, yet not even the selection may change.
    CWebSafeColorPage bare;
    bare.OnSetActive();
    click(bare, cellCentre(bare, 0, 0));
    EXPECT_EQ(bare.SelectedCell(), -1);
    CNamedColorPage bareNamed;
    bareNamed.OnSetActive();
    // Toggling the box renews the shown text, which has to work with no colour to show as well.
    bareNamed.findChild<QCheckBox*>("1339")->click();
    click(bareNamed, cellCentre(bareNamed, 0, 0));
    EXPECT_EQ(bareNamed.SelectedCell(), -1);
}

TEST_F(ColorPages, PictureShowsTheCellsWithTheSelectedOneOutlinedInWhite)
{
    // Aqua is in both grids, at web cell 180 and named cell 2, so each page has a selected cell to
    // look at.
    colour = RGB(0, 255, 255);
    for (CColorGridPage* page : { static_cast<CColorGridPage*>(&web), static_cast<CColorGridPage*>(&named) }) {
        page->show(); // showing a page takes the caller's colour
        const QImage picture = page->grab().toImage();
        picture.save(QString(TESS_BUILD_DIR) + "/colorpage_" + page->objectName() + ".png");
        const int selected = page->SelectedCell();
        ASSERT_GE(selected, 0);
        const QRect grid = page->GridRect();
        const QSize cell = page->CellSize();
        // The first and last cells are not the selected one in either grid, so both outline
        // colours get checked.
        for (int index : { 0, selected, page->Columns() * page->Rows() - 1 }) {
            // Dividing by the rows gives the column and the remainder gives the row: web cell 180
            // is at column 15, row 0.
            const QPoint corner
                = grid.topLeft() + QPoint(index / page->Rows() * cell.width(), index % page->Rows() * cell.height());
            const QColor outline = index == selected ? QColor(Qt::white) : QColor(0x84, 0x84, 0x84);
            const platform::COLORREF fill = page->CellColor(index);
            SCOPED_TRACE(index);
            EXPECT_EQ(picture.pixelColor(corner), outline);
            // Both opposite corners carry the outline, so it lies within the cell and is not
            // shared with a neighbour.
            EXPECT_EQ(picture.pixelColor(corner + QPoint(cell.width() - 1, cell.height() - 1)), outline);
            EXPECT_EQ(picture.pixelColor(corner + QPoint(cell.width() / 2, cell.height() / 2)),
                QColor(platform::GetRValue(fill), platform::GetGValue(fill), platform::GetBValue(fill)));
        }
        page->hide();
    }
}

TEST_F(ColorPages, SheetShowsEachPagesPickOnTheOthersAndKeepsItOnOk)
{
    CSelectColorSheet sheet(RGB(1, 2, 3), nullptr, "Select Color");
    EXPECT_EQ(sheet.windowTitle(), "Select Color");
    QTabWidget* pages = sheet.Pages();
    ASSERT_EQ(pages->count(), 3);
    const char* const titles[] = { "Custom Color", "Web Safe Colors", "Named Web Colors" };
    const char* const ids[] = { "130", "30247", "30246" };
    for (int i = 0; i < 3; ++i) {
        EXPECT_EQ(pages->tabText(i), titles[i]);
        EXPECT_EQ(pages->widget(i)->objectName(), ids[i]);
    }
    // The casts are unchecked and rely on the tab order that the loop above has just compared.
    auto* picker = static_cast<CColorPickerDlg*>(pages->widget(0));
    auto* webPage = static_cast<CColorGridPage*>(pages->widget(1));
    auto* namedPage = static_cast<CColorGridPage*>(pages->widget(2));
    sheet.show();

    // A pick on a grid is the sheet's colour, and the custom page and the other grid show it.
    pages->setCurrentIndex(1);
    click(*webPage, cellCentre(*webPage, 1, 0));
    EXPECT_EQ(sheet.Color(), RGB(255, 153, 255));
    pages->setCurrentIndex(2);
    // Nothing is clicked on this page before the check: switching to it must be enough to bring
    // over the other grid's pick.
    EXPECT_EQ(edit(*namedPage, 1404), "(255, 153, 255)");
    click(*namedPage, cellCentre(*namedPage, 13, 9));
    EXPECT_EQ(sheet.Color(), RGB(154, 205, 50));
    pages->setCurrentIndex(0);
    EXPECT_EQ(picker->Rgb().red, 154);
    EXPECT_EQ(picker->Rgb().green, 205);
    EXPECT_EQ(picker->Rgb().blue, 50);
    sheet.grab().save(QString(TESS_BUILD_DIR) + "/colorsheet-custom.png");
    pages->setCurrentIndex(1);
    EXPECT_EQ(webPage->SelectedCell(), -1); // yellowgreen is no web-safe colour
    EXPECT_EQ(edit(*webPage, 1403), "(#9ACD32)");
    sheet.grab().save(QString(TESS_BUILD_DIR) + "/colorsheet.png");
    sheet.hide();

    // OK keeps the pick; Cancel leaves the caller's colour as it was.
    for (bool ok : { true, false }) {
        SCOPED_TRACE(ok ? "OK" : "Cancel");
        // AskForColor does not return until the sheet is closed, so the click and the answer are
        // queued beforehand. The timer fires once the sheet's event loop runs, when the sheet is
        // the active modal widget.
        QTimer::singleShot(0, [ok] {
            auto* shown = qobject_cast<CSelectColorSheet*>(QApplication::activeModalWidget());
            ASSERT_TRUE(shown);
            auto* grid = static_cast<CColorGridPage*>(shown->Pages()->widget(1));
            shown->Pages()->setCurrentWidget(grid);
            // Two pixels in from the grid's corner is still cell 0, which is white.
            QTest::mouseClick(grid, Qt::LeftButton, {}, grid->GridRect().topLeft() + QPoint(2, 2));
            ok ? shown->accept() : shown->reject();
        });
        platform::COLORREF asked = RGB(10, 20, 30);
        EXPECT_EQ(AskForColor(nullptr, asked, "Select Color"), ok);
        // The cell is clicked in both rounds, so the Cancel round shows that a pick already made
        // is dropped.
        EXPECT_EQ(asked, ok ? RGB(255, 255, 255) : RGB(10, 20, 30));
    }
}

TEST_F(ColorPages, GridsFitTheirPlaceholderAndMarkTheSharedColour)
{
    // The cell width is the room divided by the columns, rounded down: 290 / 18 gives 16 and a
    // grid of 288, 200 / 14 gives 14 and a grid of 196.
    const struct {
        CColorGridPage* page;
        int placeholderWidth, gridWidth, cellWidth;
    } fits[] = { { &web, 290, 288, 16 }, { &named, 200, 196, 14 } };
    for (const auto& f : fits) {
        f.page->findChild<QWidget*>("1005")->setGeometry(10, 30, f.placeholderWidth, 150);
        // The grid is laid out from the marker here, so this call has to follow setGeometry.
        f.page->OnInitDialog();
        EXPECT_EQ(f.page->GridRect().width(), f.gridWidth);
        EXPECT_EQ(f.page->CellSize().width(), f.cellWidth);
    }
    colour = RGB(255, 204, 153);
    web.OnSetActive();
    // Green is one step below 255 and blue two, so the cell is 1 * 6 + 2 = 8.
    EXPECT_EQ(web.SelectedCell(), 8);
    click(named, cellCentre(named, 1, 0));
    EXPECT_EQ(named.SelectedCell(), 10);
}

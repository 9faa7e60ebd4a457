// The list-view bases in small hosts: the empty text, cell tips, sorting by column, list types,
// Invert Selection and the printed listing.
#include "engine/browser/ui/CBaseListView.h"

#include "engine/core/Utilities.h"
#include "engine/res/resource.h"
#include "widget_test.h"

#include "tests/support/window_waits.h"

#include <QHeaderView>
#include <QItemSelectionModel>
#include <QPrinter>
#include <QScrollBar>
#include <QStandardItemModel>
#include <QTest>

#include <cstdio>
#include <filesystem>
#include <memory>

using namespace engine;

namespace {

// Drives a CBaseListView over a plain item model and checks what it draws, selects, sorts and
// prints. Each fixture test gets a new view on its own model, where fill adds the rows and
// SetColumns sets the headings. BarDouble takes the place of the list type host: it stores the
// types that the view sets and records each requested switch. Sort results are also read through
// the free functions SortDirections and LastSortColumn, so they outlive a single call on the view.
// The printing tests write PDF files, and one of them reads the pages back as text.
struct BarDouble : ListTypeHost {
    int listType = 0, fileListType = 0;
    std::vector<int> switches;
    int ListType() const override { return listType; }
    void SetListType(int type) override { listType = type; }
    int FileListType() const override { return fileListType; }
    void SetFileListType(int type) override { fileListType = type; }
    void SwitchListType(int type) override { switches.push_back(type); }
};

class ListViewTest : public enginetest::WidgetTest {
protected:
    void SetUp() override
    {
        WidgetTest::SetUp();
        view = std::make_unique<CBaseListView>();
        view->setModel(&model);
        view->resize(520, 240);
    }
    // Names are padded to three digits, so their text order is their row order. The second column
    // is deliberately out of order: six rows give 0, 4, 8, 1, 5, 9.
    void fill(int count)
    {
        for (int i = 0; i < count; ++i) {
            QList<QStandardItem*> row;
            row << new QStandardItem(QString("item %1").arg(i, 3, 10, QChar('0')))
                << new QStandardItem(QString::number((i * 37) % 11)) << new QStandardItem("JPG File");
            model.appendRow(row);
        }
        // The rows bring three cells each; the count of five leaves the last two columns empty but
        // present for their headings.
        model.setColumnCount(5);
    }
    // Reads the model and not the view, so a sort shows up here only if it moves the model's rows.
    QStringList column(int c) const
    {
        QStringList out;
        for (int r = 0; r < model.rowCount(); ++r)
            out << model.index(r, c).data().toString();
        return out;
    }
    QStandardItemModel model;
    std::unique_ptr<CBaseListView> view;
};

TEST_F(ListViewTest, EmptyViewSaysSoBelowTheHeader)
{
    ASSERT_TRUE(view->SetColumns());
    view->show();
    ASSERT_TRUE(testwait::Exposed(view.get()));
    const QImage empty = view->grab().toImage();
    save(*view, "browser_list_empty.png");
    // Text pixels lie just below the header, centred; the rest of the area is plain.
    const int top = view->header()->height() + 10;
    // Counts pixels darker than mid-grey in a band 20 pixels high. A plain background adds
    // nothing, so a count above 20 means that text was drawn.
    int dark = 0;
    for (int y = top; y < top + 20; ++y)
        for (int x = 0; x < empty.width(); ++x)
            dark += qGray(empty.pixel(x, y)) < 128;
    EXPECT_GT(dark, 20);
    fill(2);
    const QImage filled = view->grab().toImage();
    EXPECT_NE(filled, empty);
    EXPECT_EQ(model.headerData(0, Qt::Horizontal).toString(), "Name");
    EXPECT_EQ(model.headerData(4, Qt::Horizontal).toString(), "Attributes");
    // The mask drops any vertical alignment flags, leaving just the horizontal part to compare.
    EXPECT_EQ(model.headerData(1, Qt::Horizontal, Qt::TextAlignmentRole).toInt() & Qt::AlignHorizontal_Mask,
        int(Qt::AlignRight));
    // The new column set takes effect with the next SetColumns, which also cuts the model from
    // five columns to four.
    view->SetColumnSet(0);
    ASSERT_TRUE(view->SetColumns());
    EXPECT_EQ(model.columnCount(), 4);
    EXPECT_EQ(model.headerData(2, Qt::Horizontal).toString(), "Total Size");
}

TEST_F(ListViewTest, DetailsTipIdsDecodeToRowAndColumn)
{
    // 4194303 is 2^22 - 1 and 511 is 2^9 - 1. Together they fill the 31 bits below the top one, so
    // this pair catches a field that is too narrow or overlaps the other.
    for (const auto& [row, col] : { std::pair { 0, 0 }, { 7, 3 }, { 4194303, 511 }, { 1000, 1 } }) {
        const std::uint32_t id = CellToolId(row, col);
        // The top bit keeps the id of row 0, column 0 from being 0, the value that the hit test
        // returns for no cell.
        EXPECT_TRUE(id & 0x80000000u);
        EXPECT_EQ(ToolIdRow(id), row);
        EXPECT_EQ(ToolIdColumn(id), col);
    }
    fill(5);
    view->SetColumns();
    view->show();
    ASSERT_TRUE(testwait::Exposed(view.get()));
    const QRect cell = view->visualRect(model.index(3, 2));
    const std::uint32_t id = view->OnToolHitTest(cell.center());
    EXPECT_EQ(ToolIdRow(id), 3);
    EXPECT_EQ(ToolIdColumn(id), 2);
    EXPECT_EQ(view->ToolText(id), "JPG File");
    EXPECT_EQ(view->OnToolHitTest(QPoint(5, view->viewport()->height() - 2)), 0u) << "below the rows";
    view->SetListType(kList);
    // The point is the one that hit a cell a moment ago, so only the change of list type can
    // account for the 0.
    EXPECT_EQ(view->OnToolHitTest(cell.center()), 0u) << "tips only in Details";
}

TEST_F(ListViewTest, SortColumnClickedTwiceReversesAndOthersKeepTheirDirection)
{
    fill(6);
    view->SetColumns();
    // Gives column 1 a descending direction before it is ever sorted, to be found again when its
    // header is clicked.
    view->SetSortDirection(1, -1);
    view->SortByColumn(0);
    EXPECT_EQ(column(0).front(), "item 000");
    view->show();
    QHeaderView* header = view->header();
    // A press right on a section's border can start a resize, so the click lands five pixels
    // inside.
    const auto click = [&](int section) {
        QTest::mouseClick(header->viewport(), Qt::LeftButton, {},
            QPoint(header->sectionViewportPosition(section) + 5, header->height() / 2));
    };
    click(0);
    EXPECT_EQ(column(0).front(), "item 005") << "the sort column clicked again reverses";
    EXPECT_EQ(view->SortDirection(0), -1);
    click(1);
    EXPECT_EQ(view->SortColumn(), 1);
    QStringList sizes = column(1);
    // The six sizes are single digits, so comparing them as text gives the numeric order 9, 8, 5,
    // 4, 1, 0.
    EXPECT_TRUE(std::is_sorted(sizes.begin(), sizes.end(), std::greater<>())) << "column 1's own direction";
    EXPECT_EQ(header->sortIndicatorSection(), 1);
    EXPECT_EQ(header->sortIndicatorOrder(), Qt::DescendingOrder);
    // Column 1 was the sort column until now, so this click only returns to column 0 and must not
    // reverse it a second time.
    click(0);
    EXPECT_EQ(column(0).front(), "item 005") << "column 0 keeps its reversed direction";
    EXPECT_EQ(SortDirections()[0], -1);
    EXPECT_EQ(LastSortColumn(), 0);
}

TEST_F(ListViewTest, ListTypesCycleThroughThumbnails)
{
    BarDouble bar;
    view->SetListTypeHost(&bar);
    std::vector<int> seen;
    for (int i = 0; i < 5; ++i) {
        view->OnCommand(res::ID_VIEW_LIST_VIEWS);
        seen.push_back(bar.listType);
    }
    // Starting at 0, the command steps through 2, 3, 1 and 4 and returns to 0. Only entering 4 and
    // leaving it go through SwitchListType; the steps between the other types do not.
    EXPECT_EQ(seen, (std::vector<int> { 2, 3, 1, 4, 0 }));
    EXPECT_EQ(bar.switches, (std::vector<int> { 4, 0 })) << "into thumbnails and back to the list";
    EXPECT_EQ(view->ViewStyle(), kLargeIcons);
    EXPECT_EQ(bar.fileListType, 0);
    // Starts from thumbnails, so choosing Details has to ask the host for a switch to type 1 as
    // well as store it.
    bar.listType = 4;
    view->OnCommand(res::ID_VIEW_DETAILS);
    EXPECT_EQ(bar.fileListType, 1);
    EXPECT_EQ(bar.switches.back(), 1);
    // 7 lies outside the types 0 to 4 of the cycle, so there is no next type to step to.
    bar.listType = 7;
    view->OnListViews();
    EXPECT_EQ(bar.listType, 7) << "an unknown type is applied again as it is";
}

TEST_F(ListViewTest, InvertSelectionOnNoneSelectsAll)
{
    fill(4);
    view->SetColumns();
    view->OnCommand(res::ID_EDIT_INVERT_SELECTION);
    EXPECT_EQ(view->selectionModel()->selectedRows().size(), 4);
    // The Rows flag takes the whole of row 1 out of the selection, not just its first cell. Three
    // rows stay selected, and inverting them leaves row 1 alone.
    view->selectionModel()->select(
        model.index(1, 0), QItemSelectionModel::Deselect | QItemSelectionModel::Rows);
    view->OnInvertSelection();
    const auto rows = view->selectionModel()->selectedRows();
    // Stops the test on a wrong count, since front() on an empty list is undefined.
    ASSERT_EQ(rows.size(), 1);
    EXPECT_EQ(rows.front().row(), 1);
}

TEST(ListViewPrinting, PagesAlwaysHoldARowAndLongFoldersAreCut)
{
    // Eight lines go to the header and footer: 480 / 10 is 48, less 8 is 40. The next two calls
    // come to 0 and -5 and are raised to 1, so that printing always moves forward. A line height
    // of 0 must give 1 as well, without a division.
    EXPECT_EQ(CBaseListView::LinesPerPage(480, 10), 40);
    EXPECT_EQ(CBaseListView::LinesPerPage(80, 10), 1);
    EXPECT_EQ(CBaseListView::LinesPerPage(30, 10), 1);
    EXPECT_EQ(CBaseListView::LinesPerPage(30, 0), 1);
    // The path has 11 + 80 + 4 = 95 characters. The result keeps both ends and has 68 characters,
    // three of them the dots.
    const QString longFolder = "/home/user/" + QString(80, 'x') + "/end";
    const QString cut = CBaseListView::PrintedFolderText(longFolder);
    EXPECT_EQ(cut.size(), 68);
    EXPECT_TRUE(cut.startsWith("/home/user/") && cut.endsWith("/end") && cut.contains("..."));
    EXPECT_EQ(CBaseListView::PrintedFolderText("/short"), "/short");
}

// Returns the text of one PDF page by running pdftotext into a side file, which is read and then
// removed. A failed command gives an empty string, so the caller's searches fail with their own
// messages.
std::string pdfText(const std::string& pdf, int page)
{
    const std::string out = pdf + "." + std::to_string(page) + ".txt";
    // The same number as first and last page limits the run to that page. The single quotes let
    // the paths contain spaces.
    const std::string command
        = "pdftotext -layout -f " + std::to_string(page) + " -l " + std::to_string(page) + " '" + pdf + "' '" + out + "'";
    if (std::system(command.c_str()) != 0)
        return {};
    std::FILE* f = std::fopen(out.c_str(), "rb");
    std::string text;
    char buffer[4096];
    // A null file ends the loop before fread is reached and leaves the text empty.
    for (std::size_t n; f && (n = std::fread(buffer, 1, sizeof buffer, f)) > 0;)
        text.append(buffer, n);
    if (f)
        std::fclose(f);
    std::remove(out.c_str());
    // The PDF may set "fi" as one ligature glyph, which the extraction reports as U+FB01.
    for (std::size_t at; (at = text.find("\xEF\xAC\x81")) != std::string::npos;)
        text.replace(at, 3, "fi");
    return text;
}

TEST_F(ListViewTest, HundredItemsPrintOnThreePagesOfForty)
{
    // The shell reports a missing tool with a nonzero status; the test is then skipped, not
    // failed.
    if (std::system("command -v pdftotext > /dev/null") != 0)
        GTEST_SKIP() << "pdftotext (poppler-utils) is not installed";
    fill(100);
    view->SetColumns();
    view->SetFolderText("/home/user/Pictures/Trip");
    QPrinter printer(QPrinter::HighResolution);
    printer.setOutputFormat(QPrinter::PdfFormat);
    // At 72 dots an inch one device pixel is one point, so a line height measured in pixels can be
    // used directly in a page size given in points.
    printer.setResolution(72);
    printer.setFullPage(true);
    printer.setPageMargins(QMarginsF(0, 0, 0, 0));
    // Measured against the printer, because the same font can have another height on the screen.
    // The page below adds half a line to the 48, so rounding cannot lose one: 48.5 still holds 48
    // whole lines.
    const int lineHeight = QFontMetrics(QFont(view->font(), &printer)).height();
    // 48 lines of height: 8 for header and footer leave 40 rows a page.
    printer.setPageSize(QPageSize(QSizeF(612, 48 * lineHeight + lineHeight / 2), QPageSize::Point));
    const std::string pdf = (std::filesystem::path(TESS_BUILD_DIR) / "browser_list_print.pdf").string();
    printer.setOutputFileName(QString::fromStdString(pdf));
    // 100 rows at 40 a page make pages of 40, 40 and 20.
    ASSERT_EQ(view->PrintFileList(printer), 3);

    std::string all;
    for (int page = 1; page <= 3; ++page) {
        const std::string text = pdfText(pdf, page);
        EXPECT_NE(text.find("/home/user/Pictures/Trip"), std::string::npos) << page;
        EXPECT_NE(text.find(GetShortDateText()), std::string::npos) << page;
        for (const char* title : { "Name", "Size", "Type", "Modified", "Attributes" })
            EXPECT_NE(text.find(title), std::string::npos) << title << " on page " << page;
        EXPECT_NE(text.find("Page " + std::to_string(page)), std::string::npos);
        int rows = 0;
        // Each row prints "item " once, in its name, and neither the folder nor the titles contain
        // it, so the hits are the rows on the page.
        for (std::size_t at = text.find("item "); at != std::string::npos; at = text.find("item ", at + 1))
            ++rows;
        EXPECT_EQ(rows, page < 3 ? 40 : 20) << "page " << page;
        all += text;
    }
    for (int i = 0; i < 100; ++i) {
        const std::string name = QString("item %1").arg(i, 3, 10, QChar('0')).toStdString();
        // With three digits no name is the start of another, as "item 1" would be of "item 10". A
        // second hit is therefore a real duplicate, such as a row repeated across a page break.
        const std::size_t first = all.find(name);
        EXPECT_NE(first, std::string::npos) << name;
        EXPECT_EQ(all.find(name, first + 1), std::string::npos) << name << " printed twice";
    }
}

TEST_F(ListViewTest, TractorFeedPaperLosesAnInchAtTopAndBottom)
{
    fill(90);
    view->SetColumns();
    const std::string pdf = (std::filesystem::path(TESS_BUILD_DIR) / "browser_list_tractor.pdf").string();
    // Only the paper source differs between the two runs. At 50 or more rows a page the 90 rows
    // take 2 pages; with the two inches gone, 40 a page gives 40, 40 and 10.
    for (const auto& [source, pages] : { std::pair { QPrinter::Auto, 2 }, std::pair { QPrinter::Tractor, 3 } }) {
        QPrinter printer(QPrinter::HighResolution);
        printer.setOutputFormat(QPrinter::PdfFormat);
        printer.setResolution(72);
        printer.setFullPage(true);
        printer.setPageMargins(QMarginsF(0, 0, 0, 0));
        printer.setPaperSource(source);
        const int lineHeight = QFontMetrics(QFont(view->font(), &printer)).height();
        // 40 rows a page once the two inches (144 points) are gone; 50 or more with them.
        printer.setPageSize(QPageSize(QSizeF(612, 48 * lineHeight + lineHeight / 2 + 144), QPageSize::Point));
        printer.setOutputFileName(QString::fromStdString(pdf));
        EXPECT_EQ(view->PrintFileList(printer), pages) << int(source);
    }
    std::remove(pdf.c_str());
}

TEST_F(ListViewTest, APrintJobThatCannotStartIsSaid)
{
    fill(3);
    QPrinter printer(QPrinter::HighResolution);
    printer.setOutputFormat(QPrinter::PdfFormat);
    // The folder does not exist, so the PDF file cannot be opened and the print job cannot begin.
    printer.setOutputFileName(QString::fromStdString((std::filesystem::path(TESS_BUILD_DIR) / "no such folder" / "list.pdf").string()));
    EXPECT_EQ(view->PrintFileList(printer), 0);
    // Comparing the whole list also proves that the message appeared exactly once.
    EXPECT_EQ(boxes, std::vector<std::string> { "Could not start print job." });
}

} // namespace

// Takes the view through the three icon types, checking layout, hit testing, scroll bars, keys and
// dragging in each, and then returns to Details. The 60 items are more than the view can show at
// once, which the scrolling checks rely on.
TEST_F(ListViewTest, IconTypesLayTheItemsInRowsOrColumnsAndFindThemAgain)
{
    fill(60);
    for (int r = 0; r < model.rowCount(); ++r) {
        QPixmap icon(32, 32);
        // Steps of 23 degrees in hue give neighbouring items clearly different colours in the
        // saved pictures.
        icon.fill(QColor::fromHsv((r * 23) % 360, 200, 200));
        model.item(r, 0)->setIcon(QIcon(icon));
    }
    view->SetColumns();
    view->show();
    ASSERT_TRUE(testwait::Exposed(view.get()));
    struct Case {
        int type;
        bool columns; // List fills columns top to bottom
        const char* grab;
    };
    for (const Case& c : { Case { kLargeIcons, false, "browser_list_large_icons.png" },
             Case { kSmallIcons, false, "browser_list_small_icons.png" }, Case { kList, true, "browser_list_list.png" } }) {
        SCOPED_TRACE(c.type);
        view->SetListType(c.type);
        view->clearSelection();
        // The case before leaves a selection and a current item behind, and both would disturb the
        // key and drag checks. Processing events then lets the new layout settle before any
        // position is read.
        view->setCurrentIndex({});
        QApplication::processEvents();
        EXPECT_TRUE(view->header()->isHidden());
        EXPECT_EQ(view->viewport()->geometry().top(), view->frameWidth()) << "no room left for the header";
        // A line is a row for the icon types and a column for List, so item number per is the
        // first cell of the second line. With one cell a line, item 1 would already be on the next
        // line and the comparisons below would not hold.
        const int per = view->CellsPerLine();
        ASSERT_GT(per, 1);
        const QRect first = view->visualRect(model.index(0, 0)), second = view->visualRect(model.index(1, 0));
        const QRect nextLine = view->visualRect(model.index(per, 0));
        // QRect's right and bottom are the last pixels inside it, so cells that touch differ by 1:
        // (1, 0) along a row, (0, 1) down a column.
        EXPECT_EQ(c.columns ? second.topLeft() - first.bottomLeft() : second.topLeft() - first.topRight(), QPoint(c.columns ? 0 : 1, c.columns ? 1 : 0));
        EXPECT_EQ(c.columns ? nextLine.top() : nextLine.left(), first.top()) << "a new line starts at the first place";
        EXPECT_TRUE(view->visualRect(model.index(0, 2)).isEmpty()) << "only names have a place";
        // These rows lie at the start of the first line and on both sides of the break to the
        // second, where an error of one in the cell arithmetic would show.
        for (int row : { 0, 1, per - 1, per, per + 1 })
            EXPECT_EQ(view->indexAt(view->visualRect(model.index(row, 0)).center()).row(), row);
        // The scroll bar runs along the lines only.
        QScrollBar* along = c.columns ? view->horizontalScrollBar() : view->verticalScrollBar();
        QScrollBar* across = c.columns ? view->verticalScrollBar() : view->horizontalScrollBar();
        EXPECT_GT(along->maximum(), 0);
        EXPECT_EQ(across->maximum(), 0);

        // Keys step a cell along a line, or a line across.
        QTest::mouseClick(view->viewport(), Qt::LeftButton, {}, view->visualRect(model.index(0, 0)).center());
        EXPECT_EQ(view->currentIndex().row(), 0);
        QTest::keyClick(view.get(), Qt::Key_Right);
        // Right steps along the line in the icon types, from 0 to 1, but over to the next column
        // in List, from 0 to per. Down then does the opposite step, so both ways meet at per + 1,
        // and Up and Left lead back to 0.
        EXPECT_EQ(view->currentIndex().row(), c.columns ? per : 1);
        QTest::keyClick(view.get(), Qt::Key_Down);
        EXPECT_EQ(view->currentIndex().row(), c.columns ? per + 1 : per + 1);
        QTest::keyClick(view.get(), Qt::Key_Up);
        QTest::keyClick(view.get(), Qt::Key_Left);
        EXPECT_EQ(view->currentIndex().row(), 0);
        QTest::keyClick(view.get(), Qt::Key_Left);
        EXPECT_EQ(view->currentIndex().row(), 0) << "a step off the edge stays";
        // A drag over three cells of the first line selects them.
        const QPoint from = view->visualRect(model.index(0, 0)).center();
        const QPoint to = view->visualRect(model.index(2, 0)).center();
        QTest::mousePress(view->viewport(), Qt::LeftButton, {}, from);
        // The held left button in the event's state makes this move a drag; the changed button is
        // NoButton, as for any move.
        QMouseEvent move(QEvent::MouseMove, to, view->viewport()->mapToGlobal(to), Qt::NoButton, Qt::LeftButton, {});
        QApplication::sendEvent(view->viewport(), &move);
        QTest::mouseRelease(view->viewport(), Qt::LeftButton, {}, to);
        EXPECT_EQ(view->selectionModel()->selectedRows().size(), 3);
        // The last item scrolls into sight and is found where it is shown.
        view->scrollTo(model.index(59, 0));
        const QRect last = view->visualRect(model.index(59, 0));
        // The whole cell must be visible, not merely a part of it.
        EXPECT_TRUE(view->viewport()->rect().contains(last)) << last.x() << "," << last.y();
        EXPECT_EQ(view->indexAt(last.center()).row(), 59);
        save(*view, c.grab);
        // Scrolls back so that the next type is measured from the first item again.
        view->scrollTo(model.index(0, 0));
    }
    view->SetListType(kDetails);
    EXPECT_FALSE(view->header()->isHidden());
    // In Details the rows touch, so the next top is one pixel past the previous bottom.
    EXPECT_EQ(view->visualRect(model.index(1, 0)).top(), view->visualRect(model.index(0, 0)).bottom() + 1);
}

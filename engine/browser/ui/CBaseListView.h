// The list-view bases of the file browser. CMyListView: a tree view that says so when it has no
// items and shows each Details cell's full text as a tip. ListPaneSorting: what both list panes
// (the file list and the thumbnails) share: sorting by column with a direction per column, the
// Arrange Icons commands and Invert Selection. CBaseListView: the two column sets, the list types
// shared with the list bar and printing the list as a paged text listing.
#pragma once

#include "engine/document/DocumentCommands.h"

#include <QTreeView>

#include <array>
#include <cstdint>
#include <string>

class QPrinter;

namespace engine {

// Tool ids of Details cells: the top bit set, the row above bit 9, the column below.
std::uint32_t CellToolId(int row, int column);
int ToolIdRow(std::uint32_t id);
int ToolIdColumn(std::uint32_t id);

// Paints "There are no items in this view." 10 pixels below the top of the view's viewport when
// the view has no items, for every list pane alike; false (nothing painted) when it has items.
bool PaintEmptyListText(QAbstractItemView& view);

class CMyListView : public QTreeView {
    Q_OBJECT
public:
    explicit CMyListView(QWidget* parent = nullptr);

    // The row and column of the cell under a viewport point; -1 when no row is there.
    int HitTestCell(const QPoint& point, int* column) const;
    // The tool id of the cell under a viewport point; 0 outside cells or outside Details.
    std::uint32_t OnToolHitTest(const QPoint& point) const;
    // The full text of the cell a tool id names; empty for ids that are no cell.
    QString ToolText(std::uint32_t id) const;
    // Whether the cells have tips (Details only).
    virtual bool ShowsCellTips() const { return true; }

protected:
    void paintEvent(QPaintEvent* event) override;
    bool viewportEvent(QEvent* event) override;
};

// The list bar's side of the list types (the bar is built later; the view reaches it here).
class ListTypeHost {
public:
    virtual ~ListTypeHost() = default;
    virtual int ListType() const = 0;
    virtual void SetListType(int type) = 0;
    virtual int FileListType() const = 0;
    virtual void SetFileListType(int type) = 0;
    // Shows the folder in the thumbnail view (4) or brings the file list back (0-3).
    virtual void SwitchListType(int type) = 0;
};

// List types: 0 Large Icons, 1 Details, 2 Small Icons, 3 List, 4 Thumbnails.
enum ListType { kLargeIcons = 0, kDetails = 1, kSmallIcons = 2, kList = 3, kThumbnails = 4 };

// The sort state and the commands of a list pane: a direction per column (+1 ascending, -1
// descending), the sort column, "by Name", "by Size", "by Type", "by Date", "Reverse" and
// "Invert Selection". The file list and the thumbnail view each have one.
class ListPaneSorting {
public:
    static constexpr int kMaxColumns = 8;
    explicit ListPaneSorting(QAbstractItemView& view);
    virtual ~ListPaneSorting() = default;

    // Marks the column, makes its direction and the view's directions the last sort's, and sorts.
    void SortByColumn(int column);
    void ReverseSort();
    int SortColumn() const { return sortColumn_; }
    int SortDirection(int column) const { return column >= 0 && column < kMaxColumns ? directions_[column] : 1; }
    void SetSortDirection(int column, int direction);
    // Every item's selected state toggled; the view takes the focus.
    void OnInvertSelection();

    // Runs a sort command or Invert Selection; false for other ids.
    bool OnSortCommand(unsigned id);
    // The sort commands are always on, Invert Selection while the pane has items; false for
    // other ids.
    bool UpdateSortCommand(unsigned id, CCmdUI& ui) const;

protected:
    // Puts the items in the column's order in the direction.
    virtual void SortItems(int column, int direction) = 0;
    // Shows which column the items are sorted by and which way; -1 takes the mark away.
    virtual void MarkSortColumn(int /*column*/, int /*direction*/) { }
    // The column a derived view loaded from its stored layout: the next fill sorts by it.
    void StartWithSortColumn(int column);
    // Takes the last sort's column and directions, whichever pane made it.
    void FollowLastSort();

private:
    QAbstractItemView& view_;
    std::array<int, kMaxColumns> directions_ {};
    int sortColumn_ = 0;
    int markedColumn_ = -1;
};

class CBaseListView : public CMyListView, public ListPaneSorting {
    Q_OBJECT
public:
    explicit CBaseListView(QWidget* parent = nullptr);

    void SetListTypeHost(ListTypeHost* host) { host_ = host; }
    // 1 the file columns (Name, Size, Type, Modified, Attributes), 0 the drive columns.
    void SetColumnSet(int set) { columnSet_ = set; }
    int ColumnSet() const { return columnSet_; }
    // Gives the model the set's columns, titles and alignments, widths and order; false when the
    // model refuses a column.
    bool SetColumns();
    // Reads the columns' widths and display order back.
    void SaveColumnLayout();

    void SetListType(int type);
    // The bar's list type; the view's own style without a bar.
    int CurrentListType() const;
    // The List Views command: Large Icons, Small Icons, List, Details, Thumbnails, and round.
    void OnListViews();
    int ViewStyle() const { return viewStyle_; }
    bool ShowsCellTips() const override { return viewStyle_ == kDetails; }

    // Takes the desktop's settings for lists of files: whether hidden (dot) files are listed,
    // from the profile's "Default" "show hidden files" (off unless set), and whether a single
    // click opens an item, as the style's hint says. Again when the style changes.
    void ApplyShellSettings();

    // Runs the command; false when it is none of this view's.
    bool OnCommand(unsigned id);
    // The state of the sort and list-type commands (a list type checked while it is the bar's);
    // false for other ids.
    bool UpdateListCommand(unsigned id, CCmdUI& ui) const;

    // The folder printed at the top of each page.
    void SetFolderText(const std::string& text) { folderText_ = text; }
    // Prints every row, lines-per-page rows a page; the page count printed.
    int PrintFileList(QPrinter& printer);
    // The rows a page holds for a printable height: the height in lines less eight lines of
    // header and footer, and never fewer than one.
    static int LinesPerPage(int pageHeight, int lineHeight);
    // The folder text as the page header prints it: over 68 characters, cut in the middle.
    static QString PrintedFolderText(const QString& folder);

    std::array<int, kMaxColumns> columnWidths {};
    std::array<int, kMaxColumns> columnOrder {};

    // ---- icon layouts of Large Icons, Small Icons and List ----
    // The cells the items sit in: rows filled left to right (Large and Small Icons) or columns
    // filled top to bottom (List), every cell the same size, so a row's place is arithmetic.
    struct IconGrid {
        int cellWidth = 0;
        int cellHeight = 0;
        int iconSize = 0;
        bool columnFlow = false;
    };
    IconGrid Grid() const;
    // Cells a row (column in List) holds in the viewport, at least one.
    int CellsPerLine() const;
    QRect visualRect(const QModelIndex& index) const override;
    QModelIndex indexAt(const QPoint& point) const override;
    void scrollTo(const QModelIndex& index, ScrollHint hint = EnsureVisible) override;

protected:
    // Sorts the rows by the column in its direction; a derived view may compare its own way.
    void SortItems(int column, int direction) override;
    // The header's sort indicator.
    void MarkSortColumn(int column, int direction) override;

    bool IconLayout() const { return viewStyle_ != kDetails; }
    void paintEvent(QPaintEvent* event) override;
    QModelIndex moveCursor(CursorAction action, Qt::KeyboardModifiers modifiers) override;
    int horizontalOffset() const override;
    int verticalOffset() const override;
    void setSelection(const QRect& rect, QItemSelectionModel::SelectionFlags command) override;
    QRegion visualRegionForSelection(const QItemSelection& selection) const override;
    void updateGeometries() override;
    void scrollContentsBy(int dx, int dy) override;
    void changeEvent(QEvent* event) override;

private:
    void OnColumnClick(int column);
    // The view style becomes the list type: the scroll position starts again and the items are
    // laid out anew.
    void ApplyViewStyle(int style);
    // The row whose cell holds a point of the content (the viewport moved by the scroll
    // offsets); -1 for none.
    int RowAtContent(const QPoint& point) const;
    QRect CellOfRow(int row) const;

    ListTypeHost* host_ = nullptr;
    int columnSet_ = 1;
    int columnCount_ = 0;
    int viewStyle_ = kDetails;
    std::string folderText_;
};

// The desktop's list settings as ApplyShellSettings last read them: hidden files listed, and
// items opened by a single click.
bool& ShowAllFiles();
bool& SingleClickOpen();
// Whether a folder's entry of that name is listed, in the file list and the folder tree alike:
// dot names are hidden, as the desktop hides them, unless hidden files are shown; "." and ".."
// never are.
bool IsListedName(const char* name);

// The sort directions and column of the last sort, read by comparison functions during it.
std::array<int, ListPaneSorting::kMaxColumns>& SortDirections();
int& LastSortColumn();

} // namespace engine

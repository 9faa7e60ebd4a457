// The list-view bases: empty text, cell tips, column sets, sorting, list types, printing.
#include "engine/browser/ui/CBaseListView.h"

#include "engine/core/Utilities.h"
#include "engine/res/resource.h"
#include "platform/msgbox.h"
#include "platform/profile.h"

#include <QApplication>
#include <QHeaderView>
#include <QHelpEvent>
#include <QIcon>
#include <QItemSelection>
#include <QPainter>
#include <QPrintDialog>
#include <QPrintPreviewDialog>
#include <QPrinter>
#include <QStyle>
#include <QToolTip>

#include <algorithm>

namespace engine {

namespace {

constexpr const char* kPrintJobNotStarted = "Could not start print job.";
// The top bit marks an id as one made by CellToolId. It also keeps each such id from being 0,
// which OnToolHitTest returns for no cell.
constexpr std::uint32_t kCellToolBit = 0x80000000u;
constexpr int kDefaultColumnWidth = 100;
constexpr int kMaxPrintedFolderChars = 68;

// A column's format: 0 left, 1 right, 2 centred.
constexpr unsigned kColumnLeft = 0, kColumnRight = 1;

// `title` is the id of a string resource, and `format` one of the column formats above, turned
// into an alignment by columnAlignment.
struct ColumnSpec {
    unsigned title;
    unsigned format;
};

// The position in the table is the logical column number. OnSortCommand relies on it: size is
// sorted as column 1, type as 2 and the date as 3, so rows cannot be reordered here alone.
constexpr ColumnSpec kFileColumns[] = {
    { res::IDS_COLUMN_NAME, kColumnLeft },
    { res::IDS_COLUMN_SIZE, kColumnRight },
    { res::IDS_COLUMN_TYPE, kColumnLeft },
    { res::IDS_COLUMN_MODIFIED, kColumnLeft },
    { res::IDS_COLUMN_ATTRIBUTES, kColumnRight },
};
constexpr ColumnSpec kDriveColumns[] = {
    { res::IDS_COLUMN_NAME, kColumnLeft },
    { res::IDS_COLUMN_TYPE, kColumnLeft },
    { res::IDS_COLUMN_TOTAL_SIZE, kColumnRight },
    { res::IDS_COLUMN_FREE_SPACE, kColumnRight },
};

// How a column's text stands, on screen and on the printed list alike.
Qt::Alignment columnAlignment(unsigned format)
{
    // Stored in the header by SetColumns and read back by PrintFileList, which is how the two stay
    // alike.
    switch (ColumnFormatToDrawTextFlags(format)) {
    case 2: return Qt::AlignRight;
    case 1: return Qt::AlignHCenter;
    default: return Qt::AlignLeft;
    }
}

QString resText(unsigned id)
{
    return QString::fromStdString(LoadResCString(id));
}

} // namespace

std::uint32_t CellToolId(int row, int column)
{
    // The low 9 bits carry the column and the next 22 the row, with 1 added to the sum. Row 2,
    // column 3 gives 1024 + 3 + 1 = 1028, plus the top bit.
    return kCellToolBit | ((static_cast<std::uint32_t>(row) << 9) + (static_cast<std::uint32_t>(column) & 0x1FF) + 1);
}

int ToolIdRow(std::uint32_t id)
{
    // Undoes CellToolId: 1028 less 1 is 1027, and 1027 >> 9 is row 2. The mask keeps 22 bits and
    // so removes the marker bit, which the shift has moved to bit 22.
    return static_cast<int>(((id - 1) >> 9) & 0x3FFFFF);
}

int ToolIdColumn(std::uint32_t id)
{
    // For the same id, 1027 & 0x1FF is column 3.
    return static_cast<int>((id - 1) & 0x1FF);
}

std::array<int, ListPaneSorting::kMaxColumns>& SortDirections()
{
    // One set of directions for the whole program: SortByColumn writes it after each sort and
    // FollowLastSort copies it into another pane. 1 is ascending, -1 descending.
    static std::array<int, ListPaneSorting::kMaxColumns> directions { 1, 1, 1, 1, 1, 1, 1, 1 };
    return directions;
}

int& LastSortColumn()
{
    static int column = 0;
    return column;
}

// ---- CMyListView ----

CMyListView::CMyListView(QWidget* parent) : QTreeView(parent)
{
    setRootIsDecorated(false);
    // Equal row heights let the tree view compute row positions without measuring each item, which
    // matters in long folders.
    setUniformRowHeights(true);
    setItemsExpandable(false);
    setSelectionMode(QAbstractItemView::ExtendedSelection);
    setSelectionBehavior(QAbstractItemView::SelectRows);
}

bool PaintEmptyListText(QAbstractItemView& view)
{
    // A view without a model counts as empty too. A result of false means nothing was painted and
    // the caller must paint the rows; it may be called only from a paint event, since it paints on
    // the viewport.
    if (view.model() && view.model()->rowCount(view.rootIndex()) > 0)
        return false;
    // The viewport already starts below a header.
    QWidget* area = view.viewport();
    QPainter painter(area);
    painter.fillRect(area->rect(), view.palette().brush(QPalette::Base));
    painter.setPen(view.palette().color(QPalette::Text));
    painter.drawText(area->rect().adjusted(0, 10, 0, 0), Qt::AlignHCenter | Qt::AlignTop | Qt::TextWordWrap,
        resText(res::IDS_EMPTY_VIEW));
    return true;
}

void CMyListView::paintEvent(QPaintEvent* event)
{
    if (!PaintEmptyListText(*this))
        QTreeView::paintEvent(event);
}

int CMyListView::HitTestCell(const QPoint& point, int* column) const
{
    const QModelIndex index = indexAt(point);
    if (!index.isValid())
        return -1;
    // `column` may be null and is left untouched when the point hits no cell.
    if (column)
        *column = index.column();
    return index.row();
}

std::uint32_t CMyListView::OnToolHitTest(const QPoint& point) const
{
    if (!ShowsCellTips())
        return 0;
    int column = 0;
    const int row = HitTestCell(point, &column);
    return row < 0 ? 0 : CellToolId(row, column);
}

QString CMyListView::ToolText(std::uint32_t id) const
{
    // Ids without the marker bit did not come from CellToolId and give an empty text, as does a
    // view whose model is gone.
    if (!(id & kCellToolBit) || !model())
        return {};
    return model()->index(ToolIdRow(id), ToolIdColumn(id), rootIndex()).data(Qt::DisplayRole).toString();
}

bool CMyListView::viewportEvent(QEvent* event)
{
    if (event->type() != QEvent::ToolTip)
        return QTreeView::viewportEvent(event);
    auto* help = static_cast<QHelpEvent*>(event);
    const std::uint32_t id = OnToolHitTest(help->pos());
    const QString text = id ? ToolText(id) : QString();
    if (text.isEmpty()) {
        QToolTip::hideText();
        // An ignored tooltip event tells Qt that no tip is shown here; returning true still ends
        // the handling, so the base class shows none of its own.
        event->ignore();
        return true;
    }
    // The cell's rectangle is handed over so that the tip closes when the pointer leaves that
    // cell.
    QToolTip::showText(help->globalPos(), text, viewport(), visualRect(indexAt(help->pos())));
    return true;
}

// ---- CBaseListView ----

bool& ShowAllFiles()
{
    static bool all = false;
    return all;
}

bool IsListedName(const char* name)
{
    // Names with no leading dot are listed, an empty one included. "." and ".." are never listed;
    // ".profile" and even "..." depend on ShowAllFiles(). The tests run left to right, so no
    // character past the terminator is read.
    if (name[0] != '.')
        return true;
    return ShowAllFiles() && name[1] != '\0' && !(name[1] == '.' && name[2] == '\0');
}

bool& SingleClickOpen()
{
    static bool single = false;
    return single;
}

void CBaseListView::ApplyShellSettings()
{
    // Both flags are shared by all lists of the program, though the call is made on one view.
    // Hidden files stay out unless the profile says otherwise.
    ShowAllFiles() = platform::GetProfileInt(LoadResCString(res::IDS_DEFAULT_SECTION), "show hidden files", 0) != 0;
    SingleClickOpen() = style()->styleHint(QStyle::SH_ItemView_ActivateItemOnSingleClick, nullptr, this) != 0;
    // Items under the pointer are marked while a single click opens them.
    setMouseTracking(SingleClickOpen());
}

void CBaseListView::changeEvent(QEvent* event)
{
    CMyListView::changeEvent(event);
    // The single-click hint belongs to the style, so it is read again when the style changes.
    if (event->type() == QEvent::StyleChange)
        ApplyShellSettings();
}

CBaseListView::CBaseListView(QWidget* parent) : CMyListView(parent), ListPaneSorting(static_cast<QAbstractItemView&>(*this))
{
    columnWidths.fill(kDefaultColumnWidth);
    // The order starts as the identity, which SetColumns accepts as valid for any column set.
    for (int i = 0; i < kMaxColumns; ++i)
        columnOrder[std::size_t(i)] = i;
    // Qt's own sorting stays off because a header click would otherwise sort the model directly,
    // past the remembered directions. OnColumnClick takes the clicks instead, and the header
    // reports them only while its sections are clickable.
    setSortingEnabled(false);
    header()->setSectionsClickable(true);
    header()->setSectionsMovable(true);
    connect(header(), &QHeaderView::sectionClicked, this, &CBaseListView::OnColumnClick);
}

// Brings model and header to the chosen column set, then restores the stored widths and order.
// False means there is no model or the model refused the columns or their titles.
bool CBaseListView::SetColumns()
{
    QAbstractItemModel* items = model();
    if (!items)
        return false;
    const ColumnSpec* specs = columnSet_ == 1 ? kFileColumns : kDriveColumns;
    const int count = columnSet_ == 1 ? int(std::size(kFileColumns)) : int(std::size(kDriveColumns));
    const int present = items->columnCount(rootIndex());
    // The two sets have 5 and 4 columns, so the count alone tells whether the set is already in
    // place; then the header is left as the user arranged it.
    if (present == count && columnCount_ == count)
        return true;
    if (present < count && !items->insertColumns(present, count - present, rootIndex()))
        return false;
    if (present > count)
        items->removeColumns(count, present - count, rootIndex());
    for (int i = 0; i < count; ++i) {
        if (!items->setHeaderData(i, Qt::Horizontal, resText(specs[i].title))
            || !items->setHeaderData(i, Qt::Horizontal, int(columnAlignment(specs[i].format) | Qt::AlignVCenter), Qt::TextAlignmentRole))
            return false;
        header()->resizeSection(i, columnWidths[std::size_t(i)] > 0 ? columnWidths[std::size_t(i)] : kDefaultColumnWidth);
    }
    columnCount_ = count;
    // The stored order, when it is one: each column exactly once.
    std::array<bool, kMaxColumns> seen {};
    bool valid = true;
    for (int v = 0; v < count && valid; ++v) {
        const int logical = columnOrder[std::size_t(v)];
        // A number out of range or seen before spoils the whole order. An order kept from five
        // columns that holds a 4 among its first four entries is one such case; the header then
        // keeps its present order.
        valid = logical >= 0 && logical < count && !seen[std::size_t(logical)];
        if (valid)
            seen[std::size_t(logical)] = true;
    }
    if (valid)
        for (int v = 0; v < count; ++v)
            header()->moveSection(header()->visualIndex(columnOrder[std::size_t(v)]), v);
    // Reads the result back, so that the stored layout also holds the default widths and the order
    // really in force.
    SaveColumnLayout();
    return true;
}

void CBaseListView::SaveColumnLayout()
{
    const int count = std::min(header()->count(), kMaxColumns);
    for (int i = 0; i < count; ++i) {
        columnWidths[std::size_t(i)] = header()->sectionSize(i);
        columnOrder[std::size_t(i)] = header()->logicalIndex(i);
    }
}

// ---- ListPaneSorting ----

ListPaneSorting::ListPaneSorting(QAbstractItemView& view) : view_(view), sortColumn_(LastSortColumn())
{
    directions_.fill(1);
}

void ListPaneSorting::SetSortDirection(int column, int direction)
{
    // A column out of range is ignored, and any direction that is not negative becomes 1, so the
    // entries stay 1 or -1 and ReverseSort can simply negate them.
    if (column >= 0 && column < kMaxColumns)
        directions_[std::size_t(column)] = direction < 0 ? -1 : 1;
}

void ListPaneSorting::StartWithSortColumn(int column)
{
    sortColumn_ = column >= 0 && column < kMaxColumns ? column : 0;
    LastSortColumn() = sortColumn_;
}

void ListPaneSorting::FollowLastSort()
{
    // Only the state is copied here; the items are not sorted and no header mark changes until
    // SortByColumn runs.
    directions_ = SortDirections();
    sortColumn_ = LastSortColumn() >= 0 && LastSortColumn() < kMaxColumns ? LastSortColumn() : 0;
}

// The one path all sorting takes: it clears the old mark, sets the new one, publishes column and
// directions for other panes, and sorts last through the SortItems of the view.
void ListPaneSorting::SortByColumn(int column)
{
    if (column < 0 || column >= kMaxColumns)
        return;
    if (markedColumn_ >= 0)
        MarkSortColumn(-1, 1);
    sortColumn_ = column;
    const int direction = directions_[std::size_t(column)];
    MarkSortColumn(column, direction);
    markedColumn_ = column;
    SortDirections() = directions_;
    LastSortColumn() = column;
    SortItems(column, direction);
}

void ListPaneSorting::ReverseSort()
{
    // The flipped direction is stored for this column, so coming back to it after sorting by
    // another keeps it.
    directions_[std::size_t(sortColumn_)] = -directions_[std::size_t(sortColumn_)];
    SortByColumn(sortColumn_);
}

void ListPaneSorting::OnInvertSelection()
{
    QAbstractItemModel* items = view_.model();
    if (!items || !view_.selectionModel())
        return;
    const QModelIndex root = view_.rootIndex();
    const int rows = items->rowCount(root);
    const int columns = items->columnCount(root);
    // Without a row or column there is no last cell to span the range to.
    if (rows == 0 || columns == 0)
        return;
    QApplication::setOverrideCursor(Qt::WaitCursor);
    view_.setFocus();
    const QItemSelection all(items->index(0, 0, root), items->index(rows - 1, columns - 1, root));
    // Toggling the range from first to last cell inverts all rows in one selection change instead
    // of one change per row.
    view_.selectionModel()->select(all, QItemSelectionModel::Toggle | QItemSelectionModel::Rows);
    QApplication::restoreOverrideCursor();
}

bool ListPaneSorting::OnSortCommand(unsigned id)
{
    switch (id) {
    case res::ID_SORT_BY_NAME:
        SortByColumn(0);
        return true;
    case res::ID_SORT_BY_SIZE:
        SortByColumn(1);
        return true;
    case res::ID_SORT_BY_TYPE:
        SortByColumn(2);
        return true;
    case res::ID_SORT_BY_DATE:
        SortByColumn(3);
        return true;
    case res::ID_SORT_REVERSE:
        ReverseSort();
        return true;
    case res::ID_EDIT_INVERT_SELECTION:
        OnInvertSelection();
        return true;
    default:
        return false;
    }
}

bool ListPaneSorting::UpdateSortCommand(unsigned id, CCmdUI& ui) const
{
    switch (id) {
    case res::ID_SORT_BY_NAME:
    case res::ID_SORT_BY_SIZE:
    case res::ID_SORT_BY_TYPE:
    case res::ID_SORT_BY_DATE:
    case res::ID_SORT_REVERSE:
        ui.Enable();
        return true;
    case res::ID_EDIT_INVERT_SELECTION:
        ui.Enable(view_.model() && view_.model()->rowCount(view_.rootIndex()) > 0);
        return true;
    default:
        return false;
    }
}

// ---- CBaseListView's sorting ----

void CBaseListView::MarkSortColumn(int column, int direction)
{
    // A negative column is SortByColumn's way to take the mark away; the direction is then unused.
    if (column < 0) {
        header()->setSortIndicatorShown(false);
        return;
    }
    header()->setSortIndicator(column, direction < 0 ? Qt::DescendingOrder : Qt::AscendingOrder);
    header()->setSortIndicatorShown(true);
}

void CBaseListView::SortItems(int column, int direction)
{
    if (model())
        model()->sort(column, direction < 0 ? Qt::DescendingOrder : Qt::AscendingOrder);
}

void CBaseListView::OnColumnClick(int column)
{
    // A second click on the sorted column reverses it. Another column is sorted in its own
    // remembered direction, not always ascending.
    if (column == SortColumn())
        ReverseSort();
    else
        SortByColumn(column);
}

// Thumbnails are shown by the host, so that request only goes there and leaves this list's style
// alone; with no host it does nothing. Other types restyle the list and are reported to the host,
// if there is one.
void CBaseListView::SetListType(int type)
{
    const auto applyStyle = [this](int style) { ApplyViewStyle(style); };
    if (type == kThumbnails) {
        if (host_) {
            host_->SetListType(kThumbnails);
            host_->SwitchListType(kThumbnails);
        }
        return;
    }
    if (type < kLargeIcons || type > kList)
        return;
    if (!host_) {
        applyStyle(type);
        return;
    }
    if (host_->ListType() != kThumbnails) {
        applyStyle(type);
        host_->SetListType(type);
        host_->SetFileListType(type);
        return;
    }
    // Coming from thumbnails, style and both recorded types are set before SwitchListType, so the
    // list is ready when the host brings it back.
    applyStyle(type);
    host_->SetFileListType(type);
    host_->SetListType(type);
    host_->SwitchListType(type);
}

int CBaseListView::CurrentListType() const
{
    // The host's answer comes first because it may be showing thumbnails while viewStyle_ still
    // holds the list's last own style.
    return host_ ? host_->ListType() : viewStyle_;
}

void CBaseListView::OnListViews()
{
    // Goes round large icons, small icons, list, details, thumbnails and back to large icons; an
    // unknown type is passed on unchanged.
    const int current = CurrentListType();
    int next = current;
    switch (current) {
    case kLargeIcons:
        next = kSmallIcons;
        break;
    case kSmallIcons:
        next = kList;
        break;
    case kList:
        next = kDetails;
        break;
    case kDetails:
        next = kThumbnails;
        break;
    case kThumbnails:
        next = kLargeIcons;
        break;
    default:
        break;
    }
    SetListType(next);
}

bool CBaseListView::OnCommand(unsigned id)
{
    // Sort and selection commands are offered to ListPaneSorting first; what neither part knows
    // returns false so the caller can route it on.
    if (OnSortCommand(id))
        return true;
    switch (id) {
    case res::ID_VIEW_LARGE_ICONS:
        SetListType(kLargeIcons);
        return true;
    case res::ID_VIEW_SMALL_ICONS:
        SetListType(kSmallIcons);
        return true;
    case res::ID_VIEW_LIST:
        SetListType(kList);
        return true;
    case res::ID_VIEW_DETAILS:
        SetListType(kDetails);
        return true;
    case res::ID_VIEW_LIST_VIEWS:
        OnListViews();
        return true;
    case res::ID_PRINT_FILE_LIST: {
        QPrinter printer;
        QPrintDialog dialog(&printer, this);
        if (dialog.exec() == QDialog::Accepted)
            PrintFileList(printer);
        return true;
    }
    case res::ID_FILE_PRINT_DIRECT: {
        QPrinter printer;
        PrintFileList(printer);
        return true;
    }
    case res::ID_PRINT_FILE_LIST_PREVIEW: {
        QPrintPreviewDialog preview(this);
        // The preview asks for its pages through this signal and may do so again, for instance
        // after a change of paper, so each request prints the whole list anew.
        connect(&preview, &QPrintPreviewDialog::paintRequested, this, [this](QPrinter* printer) { PrintFileList(*printer); });
        preview.exec();
        return true;
    }
    default:
        return false;
    }
}

bool CBaseListView::UpdateListCommand(unsigned id, CCmdUI& ui) const
{
    if (UpdateSortCommand(id, ui))
        return true;
    switch (id) {
    case res::ID_VIEW_LIST_VIEWS:
    case res::ID_PRINT_FILE_LIST:
    case res::ID_PRINT_FILE_LIST_PREVIEW:
        ui.Enable();
        return true;
    case res::ID_VIEW_LARGE_ICONS:
    case res::ID_VIEW_SMALL_ICONS:
    case res::ID_VIEW_LIST:
    case res::ID_VIEW_DETAILS: {
        // Indexed by the distance from ID_VIEW_LARGE_ICONS, so the four command ids must be
        // consecutive and in this order.
        static constexpr int kTypeOf[] = { kLargeIcons, kSmallIcons, kList, kDetails };
        ui.Enable();
        ui.SetCheck(CurrentListType() == kTypeOf[id - res::ID_VIEW_LARGE_ICONS]);
        return true;
    }
    default:
        return false;
    }
}

int CBaseListView::LinesPerPage(int pageHeight, int lineHeight)
{
    if (lineHeight <= 0)
        return 1;
    // Eight lines are set aside: five above the rows for folder, titles and rules, the rest for
    // the footer. A page of 1000 with lines of 20 holds 50 - 8 = 42 rows. At least 1 is returned,
    // because PrintFileList divides by it.
    return std::max(1, pageHeight / lineHeight - 8);
}

QString CBaseListView::PrintedFolderText(const QString& folder)
{
    if (folder.size() <= kMaxPrintedFolderChars)
        return folder;
    const QString dots = "...";
    // Of the 68 characters 65 remain beside the dots: 32 from the start and 33 from the end, so
    // the innermost folder stays readable.
    const qsizetype keep = kMaxPrintedFolderChars - dots.size();
    return folder.left(keep / 2) + dots + folder.right(keep - keep / 2);
}

int CBaseListView::PrintFileList(QPrinter& printer)
{
    QPainter painter;
    if (!painter.begin(&printer)) {
        // No printer, or one that refuses the job: said, not passed over in silence.
        platform::MessageBox(kPrintJobNotStarted);
        return 0;
    }
    // The font is made for the printer's resolution, so the measures below are in the printer's
    // units rather than the screen's.
    painter.setFont(QFont(font(), painter.device()));
    painter.setBackgroundMode(Qt::TransparentMode);
    const QFontMetrics metrics = painter.fontMetrics();
    const int lineHeight = std::max(1, metrics.height());
    const int charWidth = std::max(1, metrics.averageCharWidth());
    // This one is measured with the screen font, since it turns on-screen section widths into a
    // number of characters.
    const int widthOfA = std::max(1, fontMetrics().horizontalAdvance(QLatin1Char('a')));

    QRect page(0, 0, printer.width(), printer.height());
    // The margin goes to the left in portrait and to the top in landscape. At 300 dots per inch it
    // is 15 * 300 / 25 = 180 dots.
    const int margin = 15 * printer.logicalDpiX() / 25;
    if (printer.pageLayout().orientation() == QPageLayout::Portrait)
        page.setLeft(page.left() + margin);
    else
        page.setTop(page.top() + margin);
    // Tractor-feed paper loses an inch at each end to its perforated strips.
    if (printer.paperSource() == QPrinter::Tractor) {
        page.setTop(page.top() + printer.logicalDpiY());
        page.setBottom(page.bottom() - printer.logicalDpiY());
    }
    page.setRight(page.right() - charWidth);

    const int linesPerPage = LinesPerPage(page.height(), lineHeight);
    QAbstractItemModel* items = model();
    const int rows = items ? items->rowCount(rootIndex()) : 0;
    // Rounds up: 85 rows at 42 a page give (85 + 41) / 42 = 3 pages. An empty list still prints
    // one page with its headings.
    const int pages = std::max(1, (rows + linesPerPage - 1) / linesPerPage);
    const QString folder = PrintedFolderText(QString::fromStdString(folderText_));
    const QString date = QString::fromStdString(GetShortDateText());

    struct Slot {
        int column;
        int left;
        int right;
        Qt::Alignment alignment;
    };
    std::vector<Slot> columnSlots;
    const int columns = items ? items->columnCount(rootIndex()) : 0;
    int x = page.left();
    // Columns are taken in the order the user sees them, and hidden ones are left out. The slots
    // therefore run from left to right, which the loops below need to stop at the first one past
    // the page.
    for (int v = 0; v < header()->count(); ++v) {
        const int logical = header()->logicalIndex(v);
        if (logical < 0 || logical >= columns || header()->isSectionHidden(logical))
            continue;
        // A section of 100 screen pixels with an "a" 7 wide becomes 100 / 7 + 1 = 15 characters of
        // the printer's font.
        const int width = charWidth * (header()->sectionSize(logical) / widthOfA + 1);
        const QVariant align = items->headerData(logical, Qt::Horizontal, Qt::TextAlignmentRole);
        const Qt::Alignment alignment
            = align.isValid() ? Qt::Alignment(align.toInt()) & Qt::AlignHorizontal_Mask : Qt::AlignLeft;
        columnSlots.push_back({ logical, x, x + width, alignment });
        x += width;
    }

    // Draws a line across the page, the given number of text lines below the top, or above the
    // bottom when `fromTop` is 0.
    const auto rule = [&](double lines, int fromTop) {
        const int y = fromTop ? page.top() + int(lines * lineHeight) : page.bottom() - int(lines * lineHeight);
        painter.drawLine(page.left(), y, page.right(), y);
    };
    const auto text = [&](int left, int right, int y, Qt::Alignment alignment, const QString& s) {
        if (right > left)
            painter.drawText(QRect(left, y, right - left, lineHeight), int(alignment | Qt::AlignVCenter), s);
    };

    for (int p = 1; p <= pages; ++p) {
        // The printer opens its first page by itself when painting begins, so a new one is asked
        // for only from the second on.
        if (p > 1)
            printer.newPage();
        const int top = page.top();
        text(page.left(), page.right(), top + lineHeight, Qt::AlignLeft, folder);
        const int dateLeft = page.right() - charWidth * int(date.size());
        // The extra character on the right is the width taken off the page above; it gives the
        // date room when its characters run wider than average.
        text(dateLeft, page.right() + charWidth, top + lineHeight, Qt::AlignLeft, date);
        rule(2.5, 1);
        for (const Slot& slot : columnSlots) {
            if (slot.left >= page.right())
                break;
            text(slot.left, slot.right - charWidth, top + 3 * lineHeight, slot.alignment,
                items->headerData(slot.column, Qt::Horizontal).toString());
        }
        rule(4.5, 1);
        const int first = (p - 1) * linesPerPage;
        for (int r = first; r < std::min(rows, first + linesPerPage); ++r) {
            // Rows begin five lines down, just under the rule at 4.5, and are counted from the
            // first row of this page.
            const int y = top + 5 * lineHeight + (r - first) * lineHeight;
            for (const Slot& slot : columnSlots) {
                if (slot.left >= page.right())
                    break;
                const QModelIndex cell = items->index(r, slot.column, rootIndex());
                QString value = cell.data(Qt::DisplayRole).toString().left(512);
                if (slot.column == 0) {
                    const QIcon icon = cell.data(Qt::DecorationRole).value<QIcon>();
                    if (!icon.isNull())
                        icon.paint(&painter, QRect(slot.left, y, lineHeight, lineHeight - 2));
                    // The name starts two line heights in, with or without an icon, so all names
                    // line up.
                    text(slot.left + 2 * lineHeight, slot.right - charWidth, y, Qt::AlignLeft, value);
                } else {
                    text(slot.left, slot.right - charWidth, y, slot.alignment, value);
                }
            }
        }
        rule(2.5, 0);
        QString footer = resText(res::IDS_PAGE_NUMBER);
        footer.replace("%d", QString::number(p));
        text(page.left(), page.right(), page.bottom() - 2 * lineHeight, Qt::AlignRight, footer);
    }
    painter.end();
    return pages;
}

} // namespace engine

// The file list: its rows, fill and merge, sorting, status texts, keys, clicks, label editing,
// commands, drags and drops.
#include "engine/browser/ui/CFileListView.h"

#include "engine/browser/ShellMenus.h"
#include "engine/browser/ui/CBrowserJobHost.h"
#include "engine/browser/ui/FolderWatch.h"
#include "engine/browser/ui/ItemDisplay.h"
#include "engine/browser/ui/ShellContextMenu.h"
#include "engine/core/BrowserSettings.h"
#include "engine/core/EngineSettings.h"
#include "engine/core/Utilities.h"
#include "engine/res/resource.h"
#include "platform/msgbox.h"
#include "platform/profile.h"
#include "platform/ui/beep.h"

#include <QApplication>
#include <QClipboard>
#include <QDrag>
#include <QHeaderView>
#include <QKeyEvent>
#include <QMimeData>
#include <QPainter>
#include <QScrollBar>
#include <QTimer>

#include <algorithm>
#include <chrono>
#include <functional>
#include <cstring>
#include <unordered_map>
#include <unordered_set>

#include <dirent.h>
#include <strings.h>

namespace engine {

namespace {

// Reads a folder, or the drives, into rows, shows them as a sorted table and acts on the selected
// ones. A fill replaces the rows; a change seen by the folder watch merges instead, keeping the
// rows that are still there. Texts, icons and details are read when first needed and kept in the
// row, until a rename makes the row forget them. Keys, clicks and commands work from the selected
// rows or their paths, and opening a folder goes through the host where there is one. The free
// functions hold the reading, sorting, command and drop rules without needing this view.
constexpr unsigned kDefaultSection = 111;
constexpr unsigned kDiskFreeText = 108;
// Qt gives its timers ids of its own; these two numbers serve as the timers' object names.
constexpr int kStatusTimer = 65175;
constexpr int kPreviewTimer = 65177;

using namespace panecmd;

enum : unsigned {
    ID_SHOW_GRID = 32778,
    ID_FULL_ROW = 43845,
    ID_THUMBNAILS = 43844,
};

constexpr int kDefaultWidths[CBaseListView::kMaxColumns] = { 135, 75, 125, 125, 65, 105, 105, 105 };

std::string section()
{
    return LoadResCString(kDefaultSection);
}

// Builds a profile key for one column of one list: name "tab", list 3 and column 0 give "tab 3 0".
// The constructor and the destructor must build the same keys, or saved layouts are not found
// again.
std::string key(const char* name, unsigned listId, int n)
{
    return std::string(name) + " " + std::to_string(listId) + " " + std::to_string(n);
}

QString shown(const std::string& text)
{
    return QString::fromUtf8(text.data(), qsizetype(text.size()));
}

// Changes the bytes a to z and no others, so the bytes of a multi-byte UTF-8 character pass
// through unharmed and the result does not depend on the locale.
std::string upperAscii(std::string text)
{
    for (char& c : text)
        if (c >= 'a' && c <= 'z')
            c = char(c - 32);
    return text;
}

// Compares with < alone instead of subtracting: the difference of two large sizes, cut down to an
// int, could come out with the wrong sign.
template <typename T>
int compareValues(const T& a, const T& b)
{
    return a < b ? -1 : (b < a ? 1 : 0);
}

bool isDesktopEntry(const std::string& path)
{
    const char* name = GetFileNamePart(path.c_str());
    const std::size_t length = std::strlen(name);
    // The name must be longer than the extension: "a.desktop" has 9 characters and passes, while a
    // file named just ".desktop" has 8 and does not count as a shortcut.
    return length > 8 && strcasecmp(name + length - 8, ".desktop") == 0;
}

} // namespace

// ---- the rows ----

int FileListModel::rowCount(const QModelIndex& parent) const
{
    // The table is flat: a valid parent is a cell, and cells have no children.
    return parent.isValid() ? 0 : int(rows_.size());
}

int FileListModel::columnCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : columns_;
}

QVariant FileListModel::data(const QModelIndex& index, int role) const
{
    // Fills the row's caches on demand, though the method is const: a text or icon is fetched when
    // a view first asks for it, so a long folder costs nothing for rows that are never shown.
    FileListRow* row = Row(index.row());
    if (!row || index.column() < 0 || index.column() >= int(row->text.size()))
        return {};
    const int column = index.column();
    if (role == Qt::DisplayRole || role == Qt::EditRole) {
        // One bit for each column tells whether its text is in the cache; column 3 uses the bit of
        // value 8. An empty text is thus remembered too, and not fetched again.
        if (!(row->textLoaded & (1u << column))) {
            std::string text = row->drive ? GetDriveColumnText(*row->drive, column)
                                          : GetFileColumnTextShown(row->item, column);
            row->text[std::size_t(column)] = shown(text);
            row->textLoaded |= 1u << column;
        }
        return row->text[std::size_t(column)];
    }
    if (role == Qt::DecorationRole && column == 0) {
        if (!row->iconLoaded) {
            row->icon = GetItemIcon(row->item);
            row->iconLoaded = true;
        }
        return row->icon;
    }
    if (role == Qt::TextAlignmentRole)
        return alignments_[std::size_t(column)];
    return {};
}

QVariant FileListModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (orientation != Qt::Horizontal || section < 0 || section >= columns_)
        return {};
    if (role == Qt::DisplayRole)
        return titles_[std::size_t(section)];
    if (role == Qt::TextAlignmentRole)
        return alignments_[std::size_t(section)];
    return {};
}

bool FileListModel::setHeaderData(int section, Qt::Orientation orientation, const QVariant& value, int role)
{
    if (orientation != Qt::Horizontal || section < 0 || section >= columns_)
        return false;
    if (role == Qt::DisplayRole || role == Qt::EditRole)
        titles_[std::size_t(section)] = value;
    else if (role == Qt::TextAlignmentRole)
        alignments_[std::size_t(section)] = value;
    else
        return false;
    emit headerDataChanged(orientation, section, section);
    return true;
}

bool FileListModel::insertColumns(int column, int count, const QModelIndex& parent)
{
    // Columns can be added at the right end only, and up to the fixed maximum. With 5 columns, a
    // call must name column 5; titles and alignments have their slots already, so the count is all
    // that changes.
    if (parent.isValid() || count <= 0 || column != columns_ || columns_ + count > CBaseListView::kMaxColumns)
        return false;
    beginInsertColumns({}, column, column + count - 1);
    columns_ += count;
    endInsertColumns();
    return true;
}

bool FileListModel::removeColumns(int column, int count, const QModelIndex& parent)
{
    // Takes columns off the right end only: with 5 columns, removing 2 must start at column 3. The
    // titles stay in their slots until they are set again.
    if (parent.isValid() || count <= 0 || column < 0 || column + count != columns_)
        return false;
    beginRemoveColumns({}, column, column + count - 1);
    columns_ -= count;
    endRemoveColumns();
    return true;
}

Qt::ItemFlags FileListModel::flags(const QModelIndex& index) const
{
    Qt::ItemFlags flags = QAbstractTableModel::flags(index);
    FileListRow* row = Row(index.row());
    // No row means the empty area of the list, which accepts a drop for the folder itself.
    if (!row)
        return flags | Qt::ItemIsDropEnabled;
    flags |= Qt::ItemIsDragEnabled;
    if (IsDropTargetItem(row->item))
        flags |= Qt::ItemIsDropEnabled;
    // The name column alone can be edited, and a drive is left out even if its item could be
    // renamed.
    if (index.column() == 0 && CanRenameItem(row->item) && !row->drive)
        flags |= Qt::ItemIsEditable;
    return flags;
}

bool FileListModel::setData(const QModelIndex& index, const QVariant& value, int role)
{
    // An edit does not change the cell text directly. It goes to onRename, and the row takes the
    // new name only after the rename on disk has succeeded.
    if (role != Qt::EditRole || index.column() != 0 || !Row(index.row()) || !onRename)
        return false;
    const QByteArray text = value.toString().toUtf8();
    return onRename(index.row(), std::string(text.constData(), std::size_t(text.size())));
}

// Destroys the old rows, so pointers got from Row before this call must not be used after it.
// Views also lose their selection and current index.
void FileListModel::Reset(std::vector<std::unique_ptr<FileListRow>> rows)
{
    beginResetModel();
    rows_ = std::move(rows);
    endResetModel();
}

void FileListModel::Append(std::vector<std::unique_ptr<FileListRow>> rows)
{
    // An empty insert has to be left out: its last row would come before its first, which
    // beginInsertRows does not allow.
    if (rows.empty())
        return;
    const int first = int(rows_.size());
    beginInsertRows({}, first, first + int(rows.size()) - 1);
    for (auto& row : rows)
        rows_.push_back(std::move(row));
    endInsertRows();
}

// Puts the rows in the given order and drops those it does not name. With three rows, the order
// {2, 0} makes row 2 the first and row 0 the second, and row 1 is destroyed. An index may appear
// once at most, since its row is moved out when it is met.
void FileListModel::Reorder(const std::vector<int>& order)
{
    // Must come before the persistent indexes are listed: the selection model answers this signal
    // by turning its selection into persistent indexes, which are then carried over with the rest.
    emit layoutAboutToBeChanged();
    // Maps old rows to new ones, with -1 for dropped rows. The order {2, 0} over three rows gives
    // {1, -1, 0}.
    std::vector<int> newRowOf(rows_.size(), -1);
    std::vector<std::unique_ptr<FileListRow>> next;
    next.reserve(order.size());
    for (int old : order) {
        newRowOf[std::size_t(old)] = int(next.size());
        next.push_back(std::move(rows_[std::size_t(old)]));
    }
    const QModelIndexList before = persistentIndexList();
    QModelIndexList after;
    after.reserve(before.size());
    for (const QModelIndex& index : before) {
        const int row = index.row() >= 0 && index.row() < int(newRowOf.size()) ? newRowOf[std::size_t(index.row())] : -1;
        // An index on a dropped row becomes invalid, so the selection lets go of it instead of
        // passing to whichever row takes its place.
        after.append(row < 0 ? QModelIndex() : createIndex(row, index.column()));
    }
    rows_ = std::move(next);
    changePersistentIndexList(before, after);
    emit layoutChanged();
}

// Marks everything read for the row as out of date and has the views ask again. The path is not
// touched, so it must be right before this is called.
void FileListModel::Forget(int row)
{
    if (FileListRow* r = Row(row)) {
        r->textLoaded = 0;
        r->iconLoaded = false;
        r->item.detailsLoaded = false;
        // With no columns yet, the last column would be -1; it is held at 0.
        emit dataChanged(index(row, 0), index(row, std::max(0, columns_ - 1)));
    }
}

// Ignores case first and uses it only to break a tie, so "A.jpg" and "a.jpg" stand together but
// still have a fixed order, the capital first. The result is 0 only for names that are equal byte
// for byte.
int CompareItemNames(const char* a, const char* b)
{
    const int folded = strcasecmp(a, b);
    return folded ? folded : std::strcmp(a, b);
}

// Gives the order for direction 1: folders before files, then the column's value, then the name.
// The items are not const because sizes, dates and attributes may have to be read from disk first.
int CompareListItems(ShellListItem& a, ShellListItem& b, int column)
{
    // Columns past the fifth have no order of their own. Calling all items equal makes a stable
    // sort leave them where they are.
    if (column > 4)
        return 0;
    const bool folderA = IsFolderItem(a), folderB = IsFolderItem(b);
    if (folderA != folderB)
        return folderA ? -1 : 1;
    const char* nameA = GetFileNamePart(a.path.c_str());
    const char* nameB = GetFileNamePart(b.path.c_str());
    int result = 0;
    switch (column) {
    case kColumnSize:
        ReadItemDetails(a), ReadItemDetails(b);
        result = compareValues(a.size, b.size);
        break;
    case kColumnType:
        // Case is levelled, so "b.JPG" and "a.jpg" tie here and are then ordered by name.
        result = std::strcmp(upperAscii(GetFileExtension(nameA)).c_str(), upperAscii(GetFileExtension(nameB)).c_str());
        break;
    case kColumnModified:
        ReadItemDetails(a), ReadItemDetails(b);
        result = compareValues(a.modified, b.modified);
        break;
    case kColumnAttributes:
        ReadItemDetails(a), ReadItemDetails(b);
        result = FormatAttributesText(a.attributes).compare(FormatAttributesText(b.attributes));
        break;
    default:
        break;
    }
    // Equal values fall back on the name: two files of 100 bytes are listed by name, not in the
    // order the folder happened to return them.
    return result ? result : CompareItemNames(nameA, nameB);
}

// ---- the view ----

CFileListView::CFileListView(unsigned listId, QWidget* parent, bool noSave)
    : CBaseListView(parent), listId_(listId), noSave_(noSave)
{
    setModel(&model_);
    // No click or key starts an edit by itself, since a click previews; BeginRenameSelected starts
    // it with an explicit call to edit.
    setEditTriggers(QAbstractItemView::NoEditTriggers);
    setDragEnabled(true);
    setAcceptDrops(true);
    viewport()->setAcceptDrops(true);
    setDropIndicatorShown(false);
    setDragDropMode(QAbstractItemView::DragDrop);
    // Closes the rename path: the editor commits to setData, which calls this, and RenameItem
    // hands the text back to the model's RenameRow.
    model_.onRename = [this](int row, const std::string& text) { return RenameItem(row, text); };

    const std::string def = section();
    // The stored number is read as a signed 16-bit value, so 65535 comes back as -1.
    const int sort = std::int16_t(platform::GetProfileInt(def, "sort", 0));
    // A column with nothing saved keeps its own position and its default width.
    for (int n = 0; n < kMaxColumns; ++n) {
        columnOrder[std::size_t(n)] = platform::GetProfileInt(def, key("array", listId_, n), n);
        columnWidths[std::size_t(n)] = platform::GetProfileInt(def, key("tab", listId_, n), kDefaultWidths[n]);
        SetSortDirection(n, 1);
    }
    StartWithSortColumn(sort);
    grid_ = GetEngineSettings().listGrid != 0;
    fullRow_ = GetEngineSettings().fullRowSelect != 0;

    jobs_ = new CBrowserJobHost(this);
    watch_ = new FolderWatch(this);
    connect(watch_, &FolderWatch::changed, this, [this] { RefreshListItems(); });
    statusTimer_ = new QTimer(this);
    statusTimer_->setObjectName(QString::number(kStatusTimer));
    // Both timers fire once after the last restart, so a burst of keys leads to one status update
    // and one preview.
    statusTimer_->setSingleShot(true);
    connect(statusTimer_, &QTimer::timeout, this, [this] { UpdateSelectionStatus(); });
    previewTimer_ = new QTimer(this);
    previewTimer_->setObjectName(QString::number(kPreviewTimer));
    previewTimer_->setSingleShot(true);
    connect(previewTimer_, &QTimer::timeout, this, [this] {
        // The selection is read when the timer fires, not when it was started, because keys
        // pressed in between may have moved it.
        const std::vector<int> rows = SelectedRows();
        if (!rows.empty())
            PreviewItem(rows.front());
    });
    // Has to follow the reading of the settings above, since it uses the full-row flag.
    ApplyStyles();
}

CFileListView::~CFileListView()
{
    // A list made with noSave leaves the profile as it found it, so it cannot overwrite the layout
    // of another list with the same id.
    if (noSave_)
        return;
    SaveColumnLayout();
    const std::string def = section();
    for (int n = 0; n < kMaxColumns; ++n)
        platform::WriteProfileInt(def, key("tab", listId_, n), columnWidths[std::size_t(n)]);
    for (int n = 0; n < kMaxColumns; ++n)
        platform::WriteProfileInt(def, key("array", listId_, n), columnOrder[std::size_t(n)]);
}

void CFileListView::ApplyStyles()
{
    // Without full rows single cells are selected, which is why SelectedRows cannot rely on whole
    // rows being selected.
    setSelectionBehavior(fullRow_ ? QAbstractItemView::SelectRows : QAbstractItemView::SelectItems);
    viewport()->update();
}

// Keeps three copies in step: the view's flag, the engine setting and the profile entry. The
// caller must pass a flag and a setting that belong together, as OnCommand does for the grid and
// the full row.
void CFileListView::ToggleStyle(bool& flag, const char* profileKey, std::int32_t& setting)
{
    flag = !flag;
    setting = flag ? 1 : 0;
    platform::WriteProfileInt(section(), profileKey, setting);
    ApplyStyles();
}

void CFileListView::drawRow(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const
{
    // The row is painted first, as its background would otherwise cover the grid lines.
    CBaseListView::drawRow(painter, option, index);
    if (!grid_)
        return;
    painter->save();
    painter->setPen(palette().color(QPalette::Mid));
    const QRect r = option.rect;
    painter->drawLine(r.bottomLeft(), r.bottomRight());
    // Goes through the columns as they are shown, since the user may have moved them. The line
    // takes the section's last pixel: one that starts at 0 and is 135 wide gets its line at 134.
    for (int v = 0; v < header()->count(); ++v) {
        const int x = header()->sectionViewportPosition(header()->logicalIndex(v))
            + header()->sectionSize(header()->logicalIndex(v)) - 1;
        painter->drawLine(x, r.top(), x, r.bottom());
    }
    painter->restore();
}

// The folder and the drive flag are set first because the fill reads them, and the column set must
// be chosen before the fill sets up the columns.
void CFileListView::ShowFolderInList(const std::string& folder, bool myComputer)
{
    folder_ = folder;
    myComputer_ = myComputer;
    SetColumnSet(myComputer ? 0 : 1);
    model_.fileColumns = !myComputer;
    SetFolderText(folder);
    FillList();
    // The drive list and an empty folder have nothing to watch; passing an empty list also ends
    // the watch on the folder shown before.
    watch_->SetFolders(myComputer || folder.empty() ? QStringList() : QStringList { QString::fromLocal8Bit(folder.c_str()) });
}

void CFileListView::ClearFolder()
{
    // With the folder empty, RefreshListItems returns at once, so a change still reported for the
    // old folder cannot bring its rows back.
    folder_.clear();
    model_.Reset({});
    summedSize_ = 0;
    focused_ = -1;
    watch_->SetFolders({});
}

std::vector<std::unique_ptr<FileListRow>> CFileListView::ReadFolder(
    const std::function<bool(const std::string&)>& known) const
{
    std::vector<std::unique_ptr<FileListRow>> rows;
    // Drives are listed whole: neither the filter nor the known test applies to them, so a merge
    // replaces all drive rows.
    if (myComputer_) {
        for (const DriveItem& drive : ListDriveItems()) {
            auto row = std::make_unique<FileListRow>();
            row->item = MakeShellListItem(drive.root);
            row->drive = drive;
            rows.push_back(std::move(row));
        }
        return rows;
    }
    // An empty filter means every file, and false keeps folders visible whatever the filter says.
    return ReadFolderRows(folder_, allFiles_ ? std::string() : filter_, false, known);
}

// Lists a folder with the cheap tests first: name, then entry type, then the caller's known test,
// and only then the item itself. The rows come in the order the system returns them, so the caller
// has to sort. A folder that cannot be opened gives no rows, the same as an empty one.
std::vector<std::unique_ptr<FileListRow>> ReadFolderRows(const std::string& folder, const std::string& filter,
    bool filterFolders, const std::function<bool(const std::string&)>& known)
{
    std::vector<std::unique_ptr<FileListRow>> rows;
    DIR* dir = folder.empty() ? nullptr : ::opendir(folder.c_str());
    if (!dir)
        return rows;
    const bool allFiles = filter.empty();
    // The root already ends in a slash: "/" stays "/", while "/home/x" becomes "/home/x/".
    const std::string base = folder.back() == '/' ? folder : folder + "/";
    // Asks once whether the filter lets shortcuts through, using a sample name. If it does,
    // .desktop files pass as well, although their own extension is not in the filter.
    const bool linksPass = !allFiles && MatchesFilterPatterns("SHORTCUT.LNK", filter);
    // This descriptor belongs to dir: it ends with closedir and must not be closed separately. It
    // lets items be looked up relative to the open folder.
    const int folderFd = ::dirfd(dir);
    while (const dirent* entry = ::readdir(dir)) {
        if (!IsListedName(entry->d_name))
            continue;
        // A plain file the filter leaves out is not looked at any further.
        const bool namePasses = allFiles || MatchesFilterPatterns(entry->d_name, filter)
            || (linksPass && isDesktopEntry(entry->d_name));
        // Only entries known to be plain files can be dropped here. A link, or an entry whose type
        // the file system does not report, may turn out to be a folder and needs the full look.
        if (!namePasses && entry->d_type == DT_REG)
            continue;
        std::string path = base + entry->d_name;
        // Has to be asked before the item is made, because the path is moved into it. It also
        // spares a merge from reading again what is already listed.
        if (known && known(path))
            continue;
        ShellListItem item = MakeShellListItemAt(folderFd, entry->d_name, entry->d_type, std::move(path));
        if (!item.flags)
            continue; // gone meanwhile
        // Folders are shown whatever the filter, unless the caller filters them too.
        if (!namePasses && (filterFolders || !IsFolderItem(item)))
            continue;
        auto row = std::make_unique<FileListRow>();
        row->item = std::move(item);
        rows.push_back(std::move(row));
    }
    ::closedir(dir);
    return rows;
}

std::string FileFilterPatterns()
{
    const std::string& patterns = GetEngineSettings().fileFilters;
    // The pattern *.* stands for all files, even those without a dot, so it becomes the empty
    // filter; "*.jpg" becomes "*.JPG".
    return patterns == "*.*" ? std::string() : upperAscii(patterns);
}

// Replaces the whole content, in an order that matters: empty the list, set up the columns, take
// the current filter, read, sort, and only then work out the status texts.
void CFileListView::FillList()
{
    // Holds back painting until the end, so the empty and the unsorted list are never seen. Every
    // way out of this method has to turn it on again.
    setUpdatesEnabled(false);
    model_.Reset({});
    summedSize_ = 0;
    focused_ = -1;
    SetColumns();
    // The filter is read from the settings at every fill, so a changed filter takes effect without
    // being passed in.
    const std::string& patterns = GetEngineSettings().fileFilters;
    allFiles_ = patterns == "*.*";
    filter_ = allFiles_ ? std::string() : upperAscii(patterns);
    // Override cursors are stacked, so this one needs its matching restore after the read.
    QApplication::setOverrideCursor(Qt::WaitCursor);
    if (statusBar_)
        SetBrowserStatusText(*statusBar_, 0, 0, 3);
    model_.Reset(ReadFolder());
    QApplication::restoreOverrideCursor();
    SortByColumn(SortColumn());
    ShowFolderStatus();
    setUpdatesEnabled(true);
}

std::string CFileListView::FolderSizeText()
{
    // Starts from zero each time, so repeated calls do not add up. Items whose details are not
    // loaded yet have them read here, which makes this the slow part for a large folder.
    summedSize_ = 0;
    for (int r = 0; r < model_.Count(); ++r) {
        ShellListItem& item = model_.Row(r)->item;
        ReadItemDetails(item);
        summedSize_ += item.size;
    }
    return FolderSizeStatus(summedSize_, folder_);
}

std::string FolderSizeStatus(std::uint64_t size, const std::string& folder)
{
    std::string text = FormatFileSize(size);
    std::uint64_t free = 0;
    // The free amount and its closing bracket are added together, so when the free space cannot be
    // found the text is just the size.
    if (GetDriveFreeSpace(folder, free))
        text += LoadResCString(kDiskFreeText) + FormatFileSize(free) + ")";
    return text;
}

void CFileListView::ShowFolderStatus()
{
    // Worked out before the status bar is checked, because it also updates the summed size, which
    // a list without a status bar keeps as well.
    const std::string size = FolderSizeText();
    if (!statusBar_)
        return;
    SetBrowserStatusText(*statusBar_, static_cast<unsigned long>(model_.Count()), 0, 1);
    statusBar_->SetPaneText(1, size);
}

// Merges the folder's present content into the list: rows that are still there keep their cached
// texts, icons and selection, rows that are gone are dropped, and new ones are added. Starting
// again with FillList would lose the selection at every change in the folder.
void CFileListView::RefreshListItems()
{
    if (folder_.empty())
        return;
    const std::string& patterns = GetEngineSettings().fileFilters;
    allFiles_ = patterns == "*.*";
    filter_ = allFiles_ ? std::string() : upperAscii(patterns);
    std::unordered_map<std::string_view, int> existing;
    existing.reserve(std::size_t(model_.Count()));
    for (int r = 0; r < model_.Count(); ++r)
        existing.emplace(model_.Row(r)->item.path, r);
    // One mark for each present row, set when the folder read meets its path. Rows still at 0
    // afterwards are no longer in the folder, or no longer pass the filter.
    std::vector<char> matched(std::size_t(model_.Count()), 0);
    // Items listed already are only noted; the others are read whole.
    std::vector<std::unique_ptr<FileListRow>> added = ReadFolder([&](const std::string& path) {
        const auto it = existing.find(path);
        if (it == existing.end() || matched[std::size_t(it->second)])
            return false;
        matched[std::size_t(it->second)] = 1;
        return true;
    });
    for (auto& row : added)
        ReadItemDetails(row->item);
    // Noted now, because the rows are moved away by Append.
    const bool anyAdded = !added.empty();
    // The keys of `existing` point into the rows; done with them before the model changes.
    existing.clear();
    // With rows a, b and c, and b deleted, the marks are 1, 0, 1 and keep is {0, 2}; Reorder then
    // drops b and closes the gap.
    std::vector<int> keep;
    keep.reserve(matched.size());
    for (std::size_t r = 0; r < matched.size(); ++r)
        if (matched[r])
            keep.push_back(int(r));
    if (int(keep.size()) != model_.Count())
        model_.Reorder(keep);
    model_.Append(std::move(added));
    // Dropping rows cannot disturb the order, so sorting is needed only when new rows were put at
    // the end.
    if (anyAdded)
        SortByColumn(SortColumn());
    ShowFolderStatus();
}

// Returns the old row numbers in their new order, ready for Reorder: rows b and a sorted by name
// give {1, 0}. An empty result means the order is right already and nothing has to move. Direction
// -1 turns the whole comparison round, so files then come before folders.
std::vector<int> SortedRowOrder(const FileListModel& model, int column, int direction)
{
    std::vector<int> order(std::size_t(model.Count()));
    for (std::size_t i = 0; i < order.size(); ++i)
        order[i] = int(i);
    if (column == kColumnName) {
        // By name, the order CompareListItems gives, with each row's folder test and name
        // found once instead of at every comparison.
        struct Key {
            bool folder;
            const char* name;
        };
        // The names point into the rows' paths, which holds because no row changes during the
        // sort.
        std::vector<Key> keys(order.size());
        for (std::size_t i = 0; i < keys.size(); ++i) {
            const ShellListItem& item = model.Row(int(i))->item;
            keys[i] = { IsFolderItem(item), GetFileNamePart(item.path.c_str()) };
        }
        std::stable_sort(order.begin(), order.end(), [&](int a, int b) {
            const Key& x = keys[std::size_t(a)];
            const Key& y = keys[std::size_t(b)];
            const int result = x.folder != y.folder ? (x.folder ? -1 : 1) : CompareItemNames(x.name, y.name);
            return result * direction < 0;
        });
    } else {
        // Rows that compare equal keep their present order, since the sort is stable.
        std::stable_sort(order.begin(), order.end(), [&](int a, int b) {
            return CompareListItems(model.Row(a)->item, model.Row(b)->item, column) * direction < 0;
        });
    }
    bool same = true;
    for (std::size_t i = 0; i < order.size() && same; ++i)
        same = order[i] == int(i);
    if (same)
        order.clear();
    return order;
}

void CFileListView::SortItems(int column, int direction)
{
    const std::vector<int> order = SortedRowOrder(model_, column, direction);
    if (!order.empty())
        model_.Reorder(order);
}

// Returns row numbers from top to bottom, each once, so front() is the topmost selected row.
// Callers use that row where a command acts on a single item.
std::vector<int> CFileListView::SelectedRows() const
{
    std::vector<int> rows;
    if (!selectionModel())
        return rows;
    for (const QModelIndex& index : selectionModel()->selectedRows(0))
        rows.push_back(index.row());
    // The call above reports only rows selected across all columns. Where single cells are
    // selected it finds none, so the rows are gathered from the cells, and two cells of one row
    // count once.
    if (rows.empty())
        for (const QModelIndex& index : selectionModel()->selectedIndexes())
            if (std::find(rows.begin(), rows.end(), index.row()) == rows.end())
                rows.push_back(index.row());
    std::sort(rows.begin(), rows.end());
    return rows;
}

// The paths are copies, so they stay usable after a menu, a drag or a refresh has changed the
// rows.
std::vector<std::string> CFileListView::SelectedPaths() const
{
    std::vector<std::string> paths;
    for (int row : SelectedRows())
        if (FileListRow* r = model_.Row(row))
            paths.push_back(r->item.path);
    return paths;
}

// Returns the number of selected rows, but also 0 while the tree is busy, when nothing is counted.
// With nothing selected the status text is left as it is.
int CFileListView::UpdateSelectionStatus()
{
    if (host_ && host_->TreeBusy())
        return 0;
    const std::vector<int> rows = SelectedRows();
    std::uint64_t size = 0;
    for (int row : rows) {
        ShellListItem& item = model_.Row(row)->item;
        ReadItemDetails(item);
        size += item.size;
    }
    if (!rows.empty() && statusBar_)
        SetBrowserStatusText(*statusBar_, static_cast<unsigned long>(rows.size()), size, 0);
    return int(rows.size());
}

void CFileListView::SelectListItem(int row)
{
    if (!model_.Row(row))
        return;
    const QModelIndex index = model_.index(row, 0);
    // Selects the whole row even where clicks select single cells.
    selectionModel()->setCurrentIndex(index, QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
    scrollTo(index);
    UpdateSelectionStatus();
    focused_ = row;
}

bool CFileListView::SelectItemByName(const std::string& name)
{
    // The match is exact, case included, and against the name without its folder.
    for (int r = 0; r < model_.Count(); ++r)
        if (name == GetFileNamePart(model_.Row(r)->item.path.c_str())) {
            SelectListItem(r);
            return true;
        }
    return false;
}

// The rows may be replaced before this returns, so callers must not use a row pointer afterwards,
// nor pass a path that lives inside a row: the path is still read after the fill has destroyed the
// old rows.
void CFileListView::GoToFolder(const std::string& path)
{
    if (host_)
        host_->NavigateToFolder(path);
    else
        ShowFolderInList(path);
}

// Decides what a plain click or a cursor key does: a folder may open, a link to a folder is
// followed, and anything else goes to the host as a preview. The row becomes the focused one even
// when nothing is shown.
void CFileListView::PreviewItem(int row)
{
    focused_ = row;
    FileListRow* r = model_.Row(row);
    // While several items are selected, nothing is previewed.
    if (!r || SelectedRows().size() != 1)
        return;
    const ShellListItem& item = r->item;
    // Folders open on a double click, or on this click where the desktop opens with one.
    if (IsFolderItem(item)) {
        if (SingleClickOpen())
            OpenListItem(row);
        return;
    }
    if (IsLinkItem(item)) {
        const std::string target = ResolveShortcutTarget(item.path);
        // A link to a file, or one that leads nowhere, is not followed here; it goes on to the
        // preview under its own path.
        if (!target.empty() && IsFolderPath(target)) {
            GoToFolder(target);
            return;
        }
    }
    if (GetBrowserSettings().noPreview || !host_)
        return;
    host_->OpenRequest(item.path, GetFileNamePart(item.path.c_str()));
}

// Says whether opening the row means entering a folder, and which path to use. Drives count as
// folders, and a link gives its target's path. A link that cannot be resolved is treated as a file
// under its own path.
RowOpenTarget ResolveRowOpenTarget(const FileListRow& row)
{
    if (IsFolderItem(row.item) || row.drive)
        return { true, row.item.path };
    if (IsLinkItem(row.item)) {
        const std::string target = ResolveShortcutTarget(row.item.path);
        if (!target.empty())
            return { IsFolderPath(target), target };
    }
    return { false, row.item.path };
}

void CFileListView::OpenListItem(int row)
{
    FileListRow* r = model_.Row(row);
    if (!r)
        return;
    // The result holds its own copy of the path, so it outlives the row if going to the folder
    // refills the list.
    const RowOpenTarget target = ResolveRowOpenTarget(*r);
    if (target.folder)
        GoToFolder(target.path);
    // With preview on, the click already opened it.
    else if (GetBrowserSettings().noPreview && host_)
        host_->OpenImageFile(target.path);
}

void CFileListView::OpenItems(const std::vector<std::string>& items)
{
    // Only the first path counts, and only if the list shows it; an empty list of paths opens
    // nothing.
    for (int r = 0; r < model_.Count(); ++r)
        if (!items.empty() && model_.Row(r)->item.path == items.front()) {
            OpenListItem(r);
            return;
        }
}

int FileListModel::RowOf(const std::string& path) const
{
    for (std::size_t r = 0; r < rows_.size(); ++r)
        if (rows_[r]->item.path == path)
            return int(r);
    return -1;
}

void CFileListView::ShowItemMenu(int row, const QPoint* screen, int kind)
{
    const FileListRow* r = model_.Row(row);
    if (!r)
        return;
    // A menu called from the keyboard has no mouse position, so it opens 10 pixels right of and
    // below the top left corner of the row.
    const QPoint point = screen ? *screen : viewport()->mapToGlobal(visualRect(model_.index(row, 0)).topLeft() + QPoint(10, 10));
    // The row may be gone when the menu returns: its path is what is kept.
    const std::string path = r->item.path;
    // Two or more selected items get the menu together; otherwise it is for the given row, even if
    // that row is not selected.
    std::vector<std::string> items = SelectedPaths();
    if (items.size() < 2)
        items = { path };
    // Answer 2 leads into the item as a folder, but only if the list still shows the path once the
    // menu has closed.
    if (RunItemContextMenu(*this, items, point, kind, folder_) == 2 && StillShows(path))
        GoToFolder(path);
}

void CFileListView::RunSelectionCommand(int kind)
{
    const std::vector<std::string> items = SelectedPaths();
    if (!items.empty())
        RunItemContextMenu(*this, items, QCursor::pos(), kind, folder_);
}

void CFileListView::BeginRenameSelected()
{
    const std::vector<int> rows = SelectedRows();
    // Only the topmost selected row is renamed, however many are selected.
    if (rows.empty() || !CanRenameItem(model_.Row(rows.front())->item))
        return;
    const QModelIndex index = model_.index(rows.front(), 0);
    setCurrentIndex(index);
    edit(index);
}

bool CFileListView::RenameItem(int row, const std::string& text)
{
    return model_.RenameRow(row, text);
}

// Renames on disk first and changes the row only if that worked. An empty or unchanged name
// returns false without a message; a refused one tells the user and leaves the row alone.
bool FileListModel::RenameRow(int row, const std::string& text)
{
    FileListRow* r = Row(row);
    if (!r || text.empty())
        return false;
    const std::string oldName = GetFileNamePart(r->item.path.c_str());
    if (text == oldName)
        return false;
    std::string name = text;
    // A shortcut stays a shortcut: it keeps its extension.
    if (isDesktopEntry(r->item.path) && !isDesktopEntry(name))
        name += ".desktop";
    if (!RenameShellItem(r->item.path, name)) {
        ShowRenameRefused(text, oldName);
        return false;
    }
    // The new path must be in place before Forget, which makes the views ask for the text and icon
    // again. The row keeps its position; it is not sorted in here.
    r->item.path = JoinPath(GetFolderOfPath(r->item.path), name);
    Forget(row);
    return true;
}

void CFileListView::RestartTimer(QTimer* timer, int ms)
{
    // Starting a timer that is already running begins its wait again, so only the last of several
    // quick calls has an effect.
    timer->start(ms);
}

void CFileListView::keyPressEvent(QKeyEvent* event)
{
    // While a name is being edited, and with Alt held, keys must not open, delete or preview
    // anything.
    if (event->modifiers() & Qt::AltModifier || state() == QAbstractItemView::EditingState) {
        CBaseListView::keyPressEvent(event);
        return;
    }
    if (IsMenuKey(event)) {
        ShowKeyboardMenu();
        return;
    }
    // Set before the keys are told apart, so every key handled below updates the status, including
    // those that return early.
    RestartTimer(statusTimer_, 100);
    switch (event->key()) {
    case Qt::Key_Return:
    case Qt::Key_Enter:
        if (const std::vector<int> rows = SelectedRows(); !rows.empty())
            OpenListItem(rows.front());
        return;
    case Qt::Key_PageUp:
    case Qt::Key_PageDown:
    case Qt::Key_End:
    case Qt::Key_Home:
        // Paging keys move first and preview 100 ms later, so holding one down does not load every
        // picture on the way.
        CBaseListView::keyPressEvent(event);
        RestartTimer(previewTimer_, 100);
        return;
    case Qt::Key_Left:
    case Qt::Key_Up:
    case Qt::Key_Right:
    case Qt::Key_Down:
        // The base class has to move the current item first, since the preview takes its row from
        // there.
        CBaseListView::keyPressEvent(event);
        PreviewItem(currentIndex().row());
        return;
    case Qt::Key_Delete: {
        const unsigned id = event->modifiers() & Qt::ShiftModifier ? ID_DELETE_FOR_GOOD : ID_DELETE;
        PostPaneCommand(this, *this, id);
        return;
    }
    default:
        CBaseListView::keyPressEvent(event);
        // Letters search the list by name, and the longer wait lets the user finish typing before
        // the item found is previewed.
        RestartTimer(previewTimer_, 500);
        return;
    }
}

void CFileListView::mousePressEvent(QMouseEvent* event)
{
    pressPoint_ = event->position().toPoint();
    pressButton_ = event->button();
    if (event->button() == Qt::RightButton) {
        // A right press keeps the selection under it, for a right-button drag; one where no
        // item is clears it, so the list's own menu acts on the folder.
        const QModelIndex index = indexAt(pressPoint_);
        if (!index.isValid())
            clearSelection();
        else if (!selectionModel()->isSelected(index))
            selectionModel()->setCurrentIndex(index, QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
        // The base class never sees a right press, as it would change the selection that a
        // right-button drag is about to carry.
        return;
    }
    // Must run first: it changes the selection, which the status text and the preview then read.
    CBaseListView::mousePressEvent(event);
    const QModelIndex index = indexAt(pressPoint_);
    if (event->button() != Qt::LeftButton || !index.isValid())
        return;
    // The status is updated right here, so an update still waiting from a key press is not needed.
    statusTimer_->stop();
    UpdateSelectionStatus();
    focused_ = index.row();
    // With a modifier held, the click is building a selection and not choosing a picture to see.
    if (!(event->modifiers() & (Qt::ShiftModifier | Qt::ControlModifier | Qt::AltModifier)))
        PreviewItem(index.row());
}

void CFileListView::mouseMoveEvent(QMouseEvent* event)
{
    // The base class starts left-button drags; the right button is measured here. With a start
    // distance of 10, a move of 7 across and 4 down makes 11 and begins the drag.
    if (pressButton_ == Qt::RightButton && (event->buttons() & Qt::RightButton)
        && (event->position().toPoint() - pressPoint_).manhattanLength() >= QApplication::startDragDistance()) {
        // Cleared before the drag starts, so further moves of the same press cannot start a second
        // one.
        pressButton_ = Qt::NoButton;
        StartDragOf(true);
        return;
    }
    CBaseListView::mouseMoveEvent(event);
}

void CFileListView::mouseReleaseEvent(QMouseEvent* event)
{
    pressButton_ = Qt::NoButton;
    CBaseListView::mouseReleaseEvent(event);
}

void CFileListView::mouseDoubleClickEvent(QMouseEvent* event)
{
    const Qt::KeyboardModifiers keys = event->modifiers();
    // Alt shows the properties of the whole selection, and Ctrl or Shift does nothing, since those
    // clicks build a selection. The base class is not called in either case.
    if (keys & Qt::AltModifier) {
        RunSelectionCommand(kMenuProperties);
        return;
    }
    if (keys & (Qt::ControlModifier | Qt::ShiftModifier))
        return;
    const QModelIndex index = indexAt(event->position().toPoint());
    if (index.isValid())
        OpenListItem(index.row());
}

// ---- commands ----

bool UpdatePaneFileCommand(unsigned id, const FileListRow* first, int rowCount, const std::string& folder, CCmdUI& ui)
{
    // Returns true for the ids it knows, even when it disables them, so the caller stops looking.
    // The first row is the topmost selected one or null, and a drive does not count as a file
    // item, which keeps copying, deleting and renaming off for it.
    const bool fileItem = first && IsFileSystemItem(first->item) && !first->drive;
    switch (id) {
    case res::ID_EDIT_COPY:
    case res::ID_EDIT_CUT:
    case res::ID_EDIT_CLEAR:
    case ID_DELETE:
    case ID_DELETE_FOR_GOOD:
        ui.Enable(fileItem);
        return true;
    case res::ID_EDIT_PASTE:
        // Pasting works with nothing selected, into the folder shown, but not over a drive, nor
        // where there is no folder.
        ui.Enable((!first || fileItem) && !folder.empty() && ClipboardHasFiles());
        return true;
    case ID_RENAME:
        ui.Enable(fileItem && CanRenameItem(first->item));
        return true;
    case ID_ITEM_MENU:
    case ID_PROPERTIES:
        ui.Enable(first != nullptr);
        return true;
    case ID_SELECT_ALL:
        ui.Enable(rowCount > 0);
        return true;
    default:
        return false;
    }
}

// A single selected folder receives the paste; otherwise the files go into the folder shown. If
// the first file on the clipboard is that selected folder itself, as after copying it and pasting
// at once, the folder shown is used, so it is not pasted into itself.
std::string PasteTargetFolder(const std::string& folder, const FileListRow* onlySelected)
{
    if (!onlySelected || !IsFolderItem(onlySelected->item))
        return folder;
    const std::vector<std::string> files = FileListFromMimeData(QApplication::clipboard()->mimeData());
    return !files.empty() && files.front() == onlySelected->item.path ? folder : onlySelected->item.path;
}

bool CFileListView::OnUpdateCommand(unsigned id, CCmdUI& ui)
{
    const std::vector<int> rows = SelectedRows();
    // The file commands are asked first, and the ids they do not know fall through to the view's
    // own and then to the general list commands.
    if (UpdatePaneFileCommand(id, rows.empty() ? nullptr : model_.Row(rows.front()), model_.Count(), folder_, ui))
        return true;
    switch (id) {
    case ID_SHOW_GRID:
        ui.Enable();
        ui.SetCheck(grid_);
        return true;
    case ID_FULL_ROW:
        ui.Enable();
        ui.SetCheck(fullRow_);
        return true;
    case ID_THUMBNAILS:
        ui.Enable();
        ui.SetCheck(CurrentListType() == kThumbnails);
        return true;
    default:
        return UpdateListCommand(id, ui);
    }
}

void CFileListView::OnCommand(unsigned id)
{
    const std::vector<int> rows = SelectedRows();
    switch (id) {
    case res::ID_EDIT_COPY:
        RunSelectionCommand(kMenuCopy);
        return;
    case res::ID_EDIT_CUT:
        RunSelectionCommand(kMenuCut);
        return;
    case res::ID_EDIT_PASTE:
        // With several rows selected no single one can be the target, so null is passed and the
        // folder shown is used.
        PasteClipboardFiles(*jobs_, PasteTargetFolder(folder_, rows.size() == 1 ? model_.Row(rows.front()) : nullptr));
        return;
    case res::ID_EDIT_CLEAR:
    case ID_DELETE:
        RunSelectionCommand(kMenuDelete);
        return;
    case ID_DELETE_FOR_GOOD:
        DeleteSelectedItems(SelectedPaths());
        return;
    case ID_RENAME:
        BeginRenameSelected();
        return;
    case ID_ITEM_MENU:
        if (!rows.empty())
            ShowItemMenu(rows.front(), nullptr, kMenuShow);
        return;
    case ID_PROPERTIES:
        // Acts on the topmost selected item only, unlike an Alt double click, which covers the
        // whole selection.
        if (!rows.empty())
            RunItemContextMenu(*this, { model_.Row(rows.front())->item.path }, QPoint(), kMenuProperties, folder_);
        return;
    case ID_SELECT_ALL:
        selectAll();
        // This selection was made without a key or a mouse press, so no handler has updated the
        // status for it.
        UpdateSelectionStatus();
        return;
    case res::ID_EDIT_INVERT_SELECTION:
        OnInvertSelection();
        UpdateSelectionStatus();
        return;
    case ID_SHOW_GRID:
        ToggleStyle(grid_, "list grid", GetEngineSettings().listGrid);
        return;
    case ID_FULL_ROW:
        ToggleStyle(fullRow_, "full row", GetEngineSettings().fullRowSelect);
        return;
    case ID_THUMBNAILS:
        SetListType(kThumbnails);
        return;
    default:
        CBaseListView::OnCommand(id);
        return;
    }
}

// ---- dragging and dropping ----

void CFileListView::startDrag(Qt::DropActions)
{
    // Called by the base class for a left-button drag. Its list of actions is not used, as the
    // drag offers copy, move and link itself.
    StartDragOf(false);
}

// Describes the drag in the shared drag state before it starts, because the drop side reads that
// state while the drag runs. With no items nothing is started and the state stays as it was.
void StartListPaneDrag(
    QWidget* pane, const std::vector<std::string>& items, const std::string& folder, bool rightButton)
{
    if (items.empty())
        return;
    BrowserDragState& drag = DragState();
    drag.rightButtonDrag = rightButton ? 1 : 0;
    drag.draggedItems = items;
    drag.dragSourceFolder = folder;
    drag.dragSourceState = 1;
    auto* loop = new QDrag(pane);
    // The drag object takes ownership of the data, and Qt deletes the drag object itself once it
    // is done.
    loop->setMimeData(MakeFileListMimeData(items, false));
    RunDragLoop(*loop, Qt::CopyAction | Qt::MoveAction | Qt::LinkAction, Qt::MoveAction);
    // Reset after the loop, so a later drag from elsewhere is not taken for one from a list.
    drag.dragSourceState = 0;
}

DropTarget JudgeListPaneDrop(const FileListRow* row, const std::string& folder, bool* sameFileSystem)
{
    *sameFileSystem = false;
    // No row means the empty area, which stands for the folder shown. The file system answer is
    // worked out for a folder row only and stays false for the others.
    if (!row)
        return DropTarget::ListBackground;
    if (IsFolderItem(row->item)) {
        *sameFileSystem = SameFileSystem(row->item.path, folder);
        return DropTarget::ListFolderItem;
    }
    if (IsProgramFile(row->item.path))
        return DropTarget::ListDropTargetItem;
    return DropTarget::ListOtherItem;
}

std::uint32_t ListPaneDropEffect(DropTarget target, bool sameFileSystem, Qt::KeyboardModifiers keys)
{
    // A drag counts as coming from a list only while StartListPaneDrag has the state set to 1.
    // This and the file system answer give the base effect, which Ctrl and Shift can then change.
    const bool fromList = DragState().dragSourceState == 1;
    return DropEffectFor(
        DropBaseAnswer(target, fromList, sameFileSystem), keys & Qt::ControlModifier, keys & Qt::ShiftModifier);
}

// Carries out what JudgeListPaneDrop decided, so the target and the row must come from the same
// judgement: the folder and program cases use the row without testing it.
std::uint32_t DropOnListPane(CBrowserJobHost& jobs, DropTarget target, const FileListRow* row,
    const std::string& folder, const std::vector<std::string>& files, std::uint32_t effect, const QPoint& screen)
{
    if (files.empty() || effect == kDropEffectNone)
        return kDropEffectNone;
    switch (target) {
    case DropTarget::ListBackground:
        return DropFilesIntoFolder(jobs, files, folder, effect, screen);
    case DropTarget::ListFolderItem:
        return DropFilesIntoFolder(jobs, files, row->item.path, effect, screen);
    case DropTarget::ListDropTargetItem:
        // The program gets the files that were dropped on it.
        StartProgramWithFiles(row->item.path, files);
        // Reports no effect, so the drag source does not take the files as moved.
        return kDropEffectNone;
    default:
        return kDropEffectNone;
    }
}

void CFileListView::StartDragOf(bool rightButton)
{
    StartListPaneDrag(this, SelectedPaths(), folder_, rightButton);
}

DropTarget CFileListView::JudgeDrop(const QPoint& point, int* row, bool* sameFileSystem) const
{
    const QModelIndex index = indexAt(point);
    *row = index.isValid() ? index.row() : -1;
    return JudgeListPaneDrop(model_.Row(*row), folder_, sameFileSystem);
}

void ClearListPaneDropHighlight(QAbstractItemView& pane, const FileListModel& model)
{
    BrowserDragState& drag = DragState();
    if (drag.dropHighlightItem >= 0) {
        const int row = drag.dropHighlightItem;
        // Cleared before the repaint is asked for, so the row is painted without its highlight.
        // The number may be out of date if the list changed during the drag, hence the test that
        // the row exists.
        drag.dropHighlightItem = -1;
        if (model.Row(row))
            pane.viewport()->update(pane.visualRect(model.index(row, 0)));
    }
}

// Runs for every move of the drag: it takes away the old highlight, judges the row under the
// pointer, highlights it if it can take the files, and returns the effect, with the scroll bit
// added while the pane is scrolling.
std::uint32_t ListPaneDragOver(QAbstractItemView& pane, const FileListModel& model, const std::string& folder,
    DragAutoScroll& scroll, const QPoint& point, Qt::KeyboardModifiers keys)
{
    ClearListPaneDropHighlight(pane, model);
    const QModelIndex index = pane.indexAt(point);
    const int row = index.isValid() ? index.row() : -1;
    bool same = false;
    const DropTarget target = JudgeListPaneDrop(model.Row(row), folder, &same);
    if (target == DropTarget::ListFolderItem || target == DropTarget::ListDropTargetItem) {
        DragState().dropHighlightItem = row;
        pane.viewport()->update(pane.visualRect(model.index(row, 0)));
    }
    std::uint32_t effect = ListPaneDropEffect(target, same, keys);
    if (ScrollPaneForDrag(pane, scroll, point))
        effect |= kDropEffectScroll;
    return effect;
}

void CFileListView::ClearDropHighlight()
{
    ClearListPaneDropHighlight(*this, model_);
}

std::uint32_t CFileListView::DragOver(const QPoint& point, Qt::KeyboardModifiers keys)
{
    return ListPaneDragOver(*this, model_, folder_, autoScroll_, point, keys);
}

void CFileListView::dragEnterEvent(QDragEnterEvent* event)
{
    if (!event->mimeData()->hasFormat("text/uri-list")) {
        event->ignore();
        return;
    }
    // Entering is answered like a move, so the first answer already depends on the row under the
    // pointer.
    dragMoveEvent(event);
}

void CFileListView::dragMoveEvent(QDragMoveEvent* event)
{
    // Only drags that carry a list of file addresses are taken; others are left for a parent
    // widget.
    if (!event->mimeData()->hasFormat("text/uri-list")) {
        event->ignore();
        return;
    }
    AnswerDragOver(event, DragOver(event->position().toPoint(), event->modifiers()));
}

void CFileListView::dragLeaveEvent(QDragLeaveEvent* event)
{
    ClearDropHighlight();
    autoScroll_.Reset();
    event->accept();
}

void CFileListView::dropEvent(QDropEvent* event)
{
    const QPoint point = event->position().toPoint();
    // The effect is worked out again for the exact point and keys of the drop. The scroll bit is
    // taken off because it would keep the value from equalling "no effect" when the drop is
    // refused.
    const std::uint32_t effect = DragOver(point, event->modifiers()) & ~kDropEffectScroll;
    // DragOver has just set a highlight and may have begun scrolling, so both are ended here,
    // after it.
    ClearDropHighlight();
    autoScroll_.Reset();
    int row = -1;
    bool same = false;
    // Judged separately because DragOver returns the effect but not the row or the target, which
    // the drop needs.
    const DropTarget target = JudgeDrop(point, &row, &same);
    AnswerDrop(event,
        DropOnListPane(*jobs_, target, model_.Row(row), folder_, FileListFromMimeData(event->mimeData()), effect,
            viewport()->mapToGlobal(point)));
}

} // namespace engine

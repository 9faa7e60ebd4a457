// The file browser's right-hand pane: the items of one folder with their icons and columns,
// filled at once and merged after changes, sorted folders first, opened, previewed, renamed,
// deleted, cut, copied, pasted, dragged and dropped on.
#pragma once

#include "engine/browser/ShellItems.h"
#include "engine/browser/ui/BrowserShellCommands.h"
#include "engine/browser/ui/CBaseListView.h"
#include "engine/document/DocumentCommands.h"

#include <QAbstractTableModel>

#include <array>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

class QTimer;

namespace engine {

class CBrowserJobHost;
class FolderWatch;

// The panes beside the list (the tree and the bar that holds both) as the list reaches them.
class FileListHost {
public:
    virtual ~FileListHost() = default;
    // The editor opens the file the list previews (the open-request road of the main window).
    virtual void OpenRequest(const std::string& path, const std::string& displayName) = 0;
    // The editor opens the file by path with the type of its extension.
    virtual void OpenImageFile(const std::string& path) = 0;
    // The tree selects the folder, which makes the list show it.
    virtual void NavigateToFolder(const std::string& path) = 0;
    // While the tree is rebuilt the list does not update its status.
    virtual bool TreeBusy() const { return false; }
};

struct FileListRow {
    ShellListItem item;
    std::optional<DriveItem> drive;
    // Texts and icon as first asked for, then kept.
    std::array<QString, 5> text;
    unsigned textLoaded = 0;
    QIcon icon;
    bool iconLoaded = false;
};

class FileListModel : public QAbstractTableModel {
    Q_OBJECT
public:
    using QAbstractTableModel::QAbstractTableModel;
    int rowCount(const QModelIndex& parent = {}) const override;
    int columnCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role) const override;
    bool setHeaderData(int section, Qt::Orientation orientation, const QVariant& value, int role) override;
    bool insertColumns(int column, int count, const QModelIndex& parent = {}) override;
    bool removeColumns(int column, int count, const QModelIndex& parent = {}) override;
    Qt::ItemFlags flags(const QModelIndex& index) const override;
    bool setData(const QModelIndex& index, const QVariant& value, int role) override;

    FileListRow* Row(int row) const { return row >= 0 && row < int(rows_.size()) ? rows_[std::size_t(row)].get() : nullptr; }
    int Count() const { return int(rows_.size()); }
    // The row of the item of that path, -1 when none shows it.
    int RowOf(const std::string& path) const;
    void Reset(std::vector<std::unique_ptr<FileListRow>> rows);
    void Append(std::vector<std::unique_ptr<FileListRow>> rows);
    // Puts the rows in this order, leaving out those whose keep flag is false; selections and
    // other persistent indexes follow their rows.
    void Reorder(const std::vector<int>& order);
    void Forget(int row);
    // The label editor's end: the new text for the row (true when it was taken).
    std::function<bool(int row, const std::string& text)> onRename;
    // The checked rename of the row's file inside its folder (a shortcut keeps its extension);
    // a refusal is said. True when it was renamed.
    bool RenameRow(int row, const std::string& text);
    bool fileColumns = true;

private:
    std::vector<std::unique_ptr<FileListRow>> rows_;
    int columns_ = 0;
    std::array<QVariant, ListPaneSorting::kMaxColumns> titles_ {};
    std::array<QVariant, ListPaneSorting::kMaxColumns> alignments_ {};
};

// Names as the browser orders them: without regard to ASCII case, then byte by byte.
int CompareItemNames(const char* a, const char* b);
// Orders two items as the list sorts them by the column (folders first, then the column's
// value, then the name without regard to case): negative, 0 or positive, before the direction.
int CompareListItems(ShellListItem& a, ShellListItem& b, int column);

// The order (old row numbers, first row first) that sorts the model's rows by the column in the
// direction, as CompareListItems orders them; empty when they are in that order already.
std::vector<int> SortedRowOrder(const FileListModel& model, int column, int direction);

// The items of a folder that pass the filter (upper-case patterns; empty: every item), folders
// too unless filterFolders; names `known` says are listed already are only reported to it.
std::vector<std::unique_ptr<FileListRow>> ReadFolderRows(const std::string& folder, const std::string& filter,
    bool filterFolders, const std::function<bool(const std::string&)>& known = {});
// The browser's filter as ReadFolderRows takes it: empty for "*.*".
std::string FileFilterPatterns();
// The status bar's size text of a folder: the summed size, and the free space of its drive
// when that can be read.
std::string FolderSizeStatus(std::uint64_t size, const std::string& folder);

// The selection's file commands as both panes of the browser answer them (copy, cut, delete,
// paste, rename, properties, item menu, select all), from the first selected row (null: none),
// the pane's row count and its folder; false for any other command.
bool UpdatePaneFileCommand(unsigned id, const FileListRow* first, int rowCount, const std::string& folder, CCmdUI& ui);
// Where Paste puts the clipboard's files: the one selected row when it is a folder that is not
// itself on the clipboard, otherwise the pane's folder.
std::string PasteTargetFolder(const std::string& folder, const FileListRow* onlySelected);
// What Enter or a double click on a row opens: a folder to show (a folder, a drive, a shortcut
// to a folder) or a file for the editor (a shortcut's target where it has one).
struct RowOpenTarget {
    bool folder = false;
    std::string path;
};
RowOpenTarget ResolveRowOpenTarget(const FileListRow& row);

// ---- drags and drops of the two list panes (the file list and the thumbnails) ----

// The list pane's drag of its selected items out of its folder: the browser's drag state marks a
// list drag for the loop's duration, and the loop allows copy, move and link. Nothing without items.
void StartListPaneDrag(
    QWidget* pane, const std::vector<std::string>& items, const std::string& folder, bool rightButton);
// What a drop on the row (null: the pane's background) of a pane showing the folder lands on;
// `sameFileSystem` tells a folder row on the folder's file system.
DropTarget JudgeListPaneDrop(const FileListRow* row, const std::string& folder, bool* sameFileSystem);
// The effect a drag over that target offers under the keys.
std::uint32_t ListPaneDropEffect(DropTarget target, bool sameFileSystem, Qt::KeyboardModifiers keys);
// A pane listing the folder's rows (the list, the thumbnails) under a drag: the row the drop would
// land on highlighted, the effect offered, the pane scrolled near its edge.
void ClearListPaneDropHighlight(QAbstractItemView& pane, const FileListModel& model);
std::uint32_t ListPaneDragOver(QAbstractItemView& pane, const FileListModel& model, const std::string& folder,
    DragAutoScroll& scroll, const QPoint& point, Qt::KeyboardModifiers keys);
// Carries out the drop of the files on the target: into the pane's folder or the folder row, or
// handed to the program row. The effect carried out.
std::uint32_t DropOnListPane(CBrowserJobHost& jobs, DropTarget target, const FileListRow* row,
    const std::string& folder, const std::vector<std::string>& files, std::uint32_t effect, const QPoint& screen);

// Menu 10164, where no item is under the pointer, with the view answering before the main window.
void ShowListBackgroundMenu(QWidget* parent, CCmdTarget* view, const QPoint& screen);

class CFileListView : public CBaseListView, public CCmdTarget, public BrowserPane {
    Q_OBJECT
public:
    // listId: the host bar's number for the list, part of the layout keys; noSave: the layout
    // is never written (the thumbnail variant).
    explicit CFileListView(unsigned listId = 1, QWidget* parent = nullptr, bool noSave = false);
    ~CFileListView() override;

    void SetHost(FileListHost* host) { host_ = host; }
    void SetStatusBar(BrowserStatusBar* bar) { statusBar_ = bar; }

    // Shows the folder: the file columns (the drive columns for My Computer, the mounts).
    void ShowFolderInList(const std::string& folder, bool myComputer = false);
    const std::string& CurrentFolder() const { return folder_; }
    void FillList();
    // Merges the folder's present items into the list: new ones at the end, then sorted.
    void RefreshListItems();
    // The list shows nothing and watches nothing.
    void ClearFolder();
    int UpdateSelectionStatus();
    void SelectListItem(int row);
    void PreviewItem(int row);
    void OpenListItem(int row);
    void ShowItemMenu(int row, const QPoint* screen, int kind);
    // The list's own menu where no item is: the list types, grid, full row, the order, the
    // thumbnails' size, select all, invert selection, paste, refresh and properties; each
    // command goes to the list, else to the main window.
    void ShowBackgroundMenu(const QPoint& screen);
    // The menu key (Shift+F10): the selection's menu at its first item, or the list's own menu
    // at the top-left corner when nothing is selected.
    void ShowKeyboardMenu();
    // Finds the item of that name and makes it the only selected one; false when none is.
    bool SelectItemByName(const std::string& name);

    FileListModel& Items() { return model_; }
    std::vector<std::string> SelectedPaths() const;
    std::vector<int> SelectedRows() const;
    std::uint64_t SummedSize() const { return summedSize_; }
    bool GridShown() const { return grid_; }
    bool FullRowSelection() const { return fullRow_; }

    // The frame's commands that reach the list.
    bool OnUpdateCommand(unsigned id, CCmdUI& ui) override;
    void OnCommand(unsigned id) override;

    // BrowserPane
    QWidget* PaneWidget() override { return this; }
    CBrowserJobHost& JobHost() override { return *jobs_; }
    void BeginRenameSelected() override;
    void OpenItems(const std::vector<std::string>& items) override;
    bool OffersOpenWith() const override { return true; }
    bool StillShows(const std::string& path) const override { return model_.RowOf(path) >= 0; }

    // The drop target's side of a drag (points in viewport coordinates).
    void dragEnterEvent(QDragEnterEvent* event) override;
    void dragMoveEvent(QDragMoveEvent* event) override;
    void dragLeaveEvent(QDragLeaveEvent* event) override;
    void dropEvent(QDropEvent* event) override;

    // Ends a label edit: the checked rename of the row's file; true when it was renamed.
    bool RenameItem(int row, const std::string& text);

protected:
    bool event(QEvent* event) override;
    void SortItems(int column, int direction) override;
    void keyPressEvent(QKeyEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;
    void contextMenuEvent(QContextMenuEvent* event) override;
    void startDrag(Qt::DropActions supported) override;
    void drawRow(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override;

private:
    static bool IsMenuKey(const QKeyEvent* event);
    void ApplyStyles();
    // The tree shows the folder (and so the list); without a tree the list shows it itself.
    void GoToFolder(const std::string& path);
    // Grid or full-row selection: flipped, kept in the profile and the settings, applied.
    void ToggleStyle(bool& flag, const char* profileKey, std::int32_t& setting);
    void ShowFolderStatus();
    std::string FolderSizeText();
    // The folder's items that pass the filter; names `known` says are listed already are only
    // reported to it, not read again.
    std::vector<std::unique_ptr<FileListRow>> ReadFolder(const std::function<bool(const std::string&)>& known = {}) const;
    void StartDragOf(bool rightButton);
    // The drop's target and effect at a point.
    DropTarget JudgeDrop(const QPoint& point, int* row, bool* sameFileSystem) const;
    std::uint32_t DragOver(const QPoint& point, Qt::KeyboardModifiers keys);
    void ClearDropHighlight();
    void RunSelectionCommand(int kind);
    void RestartTimer(QTimer* timer, int ms);

    unsigned listId_;
    bool noSave_;
    FileListModel model_;
    FileListHost* host_ = nullptr;
    BrowserStatusBar* statusBar_ = nullptr;
    std::string folder_;
    bool myComputer_ = false;
    std::string filter_;
    bool allFiles_ = false;
    std::uint64_t summedSize_ = 0;
    int focused_ = -1;
    bool grid_ = false;
    bool fullRow_ = false;
    CBrowserJobHost* jobs_ = nullptr;
    FolderWatch* watch_ = nullptr;
    QTimer* statusTimer_ = nullptr;  // 65175
    QTimer* previewTimer_ = nullptr; // 65177
    DragAutoScroll autoScroll_;
    QPoint pressPoint_;
    Qt::MouseButton pressButton_ = Qt::NoButton;
};

} // namespace engine

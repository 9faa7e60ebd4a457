// The file browser's left-hand pane: the Desktop over the home folder, the user's folders and
// My Computer (the mounts), filled as folders are expanded, kept current by folder watches,
// telling the file list which folder to show, and acting on folders as the list acts on files.
#pragma once

#include "engine/browser/ui/BrowserShellCommands.h"
#include "engine/browser/ui/CFileListView.h"
#include "engine/document/DocumentCommands.h"

#include <QAbstractItemModel>
#include <QIcon>
#include <QPointer>
#include <QTreeView>

#include <functional>
#include <memory>
#include <string>
#include <vector>

class QTimer;

namespace engine {

class CBrowserJobHost;
class FolderWatch;

// Flags of a tree item.
enum : std::uint16_t {
    kTreeRoot = 0x0002,
    kTreeFileSystemAncestor = 0x0008,
    kTreeMyComputer = 0x0020,
    kTreeHasSubfolders = 0x0100,
};

struct FolderNode {
    std::string text;
    std::string path; // empty for My Computer
    std::uint16_t flags = 0;
    FolderNode* parent = nullptr;
    std::vector<std::unique_ptr<FolderNode>> children;
    bool filled = false;  // every sub-folder read
    bool partial = false; // only the folders on a path read
    bool removable = false; // a drive whose medium comes and goes: read again on each opening
    bool shared = false;    // shared by the user's file sharing: its icon carries the share mark
    int Row() const;
};

class FolderTreeModel : public QAbstractItemModel {
    Q_OBJECT
public:
    FolderTreeModel();
    QModelIndex index(int row, int column, const QModelIndex& parent = {}) const override;
    QModelIndex parent(const QModelIndex& child) const override;
    int rowCount(const QModelIndex& parent = {}) const override;
    int columnCount(const QModelIndex& parent = {}) const override;
    bool hasChildren(const QModelIndex& parent = {}) const override;
    bool canFetchMore(const QModelIndex& parent) const override;
    void fetchMore(const QModelIndex& parent) override;
    QVariant data(const QModelIndex& index, int role) const override;
    Qt::ItemFlags flags(const QModelIndex& index) const override;
    bool setData(const QModelIndex& index, const QVariant& value, int role) override;

    FolderNode* Node(const QModelIndex& index) const;
    QModelIndex IndexOf(const FolderNode* node) const;
    FolderNode* Root() const { return root_.get(); }
    // Makes a new root: "Desktop", one child announced.
    void Reset();
    // Reads the node's sub-folders (only the named one when given, kept beside those there).
    void FillChildren(FolderNode* node, const std::string& onlyName = {});
    // Reads the node's sub-folders again: new ones go in at their places, gone ones go.
    void RefreshChildren(FolderNode* node);
    // Drops the node's sub-folders so that they are read when it opens next; keepButton: it
    // still shows that it can be opened.
    void ForgetChildren(FolderNode* node, bool keepButton);
    // The node of a folder path among the nodes read so far; null when none.
    FolderNode* FindPath(const std::string& path) const;
    // The node of the deepest existing folder on an absolute path, reading folders on the way
    // (under My Computer, through the mount holding the path); null for a path no mount holds.
    // `searched` gets every node whose sub-folders were looked through, in order.
    FolderNode* WalkToPath(const std::string& path, std::vector<FolderNode*>* searched = nullptr);
    // Folders read, for tests of how much a walk reads.
    int foldersRead = 0;
    // Set while the start folder is followed partially.
    bool partialWalk = false;
    std::function<bool(FolderNode*, const std::string&)> onRename;
    // Whether a new child folder is a removable drive (by default a mount of My Computer that
    // holds a disc or lies where the desktop mounts media).
    std::function<bool(const FolderNode& parent, const std::string& path)> isRemovableDrive;
    // Asked before a folder is read when it opens; false leaves it unread.
    std::function<bool(FolderNode*)> canRead;
    // Told of each folder (with all below it) just before it leaves the tree, while it is
    // still whole.
    std::function<void(FolderNode*)> onRemoving;
    // Set while rows leave the tree: the selection moving off them is no choice of the user's.
    bool Removing() const { return removing_; }
    // The folder of the user's share files, read again with each new root.
    std::string userSharesFolder = kUserSharesFolder;

private:
    // Takes the children first..last of the node out of the tree.
    void RemoveChildren(FolderNode* node, int first, int last);
    std::unique_ptr<FolderNode> MakeChild(FolderNode* parent, const std::string& text, const std::string& path);
    bool HasSubFolders(const std::string& path);
    std::vector<std::pair<std::string, std::string>> ChildFolders(const FolderNode* node, const std::string& onlyName);
    std::unique_ptr<FolderNode> root_;
    std::vector<std::string> sharedFolders_;
    bool removing_ = false;
};

// The icon with the share mark at its lower left, at the sizes the tree and menus draw.
QIcon SharedFolderIcon(const QIcon& icon);

class CFolderTreeView : public QTreeView, public CCmdTarget, public BrowserPane {
    Q_OBJECT
public:
    explicit CFolderTreeView(QWidget* parent = nullptr);
    ~CFolderTreeView() override;

    // The list this tree drives; it reaches the tree back through the tree's host object.
    void SetFileList(CFileListView* list);
    // The editor's side of the list: opening a previewed or opened file.
    std::function<void(const std::string& path, const std::string& display)> openRequest;
    std::function<void(const std::string& path)> openImageFile;
    // Where the folders go when a bar holds the list (it chooses between the list and the
    // thumbnails); unset, the tree fills the list itself.
    std::function<void(FolderNode* node)> showFolder;

    // Rebuilds the tree; the first time it also selects the start folder.
    void RefreshTree();
    // Reads the opened folders again; a folder read before but closed now is read afresh when
    // it opens. full: partly read folders are read whole.
    void InitTree(bool full);
    // The folder's context menu at the screen point, the folder marked while it is open.
    void ShowFolderMenu(FolderNode* node, const QPoint& screen);
    void ShowFolder(FolderNode* node);
    // Selects the child folder of that name under the parent (the root without one); false when
    // the parent shows no such child.
    bool SelectChildFolder(const std::string& name, FolderNode* parent = nullptr);
    // Selects the folder of an absolute path (the deepest one found); notify: the list then
    // selects the named item. The node selected, or null.
    FolderNode* SelectPathByDrive(const std::string& path, bool notify = false);
    // Follows a path of shown names from the Desktop ("Desktop/home/Pictures"), reading each
    // folder on the way whole; SelectPathPartial reads only the folders on the way.
    FolderNode* SelectNamespacePath(const std::string& path);
    FolderNode* SelectPathPartial(const std::string& path);
    // An absolute path is selected as SelectPathByDrive does; any other is a path of shown names
    // from the Desktop.
    FolderNode* GoToPathOrName(const std::string& path, bool notify);
    void SelectDefaultFolder();
    FolderNode* CurrentFolder() const { return current_; }
    FolderTreeModel& Folders() { return model_; }
    bool Busy() const { return busy_; }
    // Whether the medium of the folder's removable drive is there, asking the user to insert it
    // (Retry/Cancel) while it is not; true for folders on other drives.
    bool DriveReady(FolderNode* node);
    // The question itself, by default the engine's own (tests answer in its place).
    std::function<bool(const std::string& path)> checkDriveReady;
    // Whether a removable drive's medium is there, without asking (tests answer in its place).
    std::function<bool(const std::string& path)> isDriveReady;
    // The folder commands act on: the drop-highlight item, else the selected one, else the
    // current folder.
    FolderNode* TargetFolder() const;
    bool RenameFolder(FolderNode* node, const std::string& text);

    bool OnUpdateCommand(unsigned id, CCmdUI& ui) override;
    void OnCommand(unsigned id) override;

    // BrowserPane
    QWidget* PaneWidget() override { return this; }
    CBrowserJobHost& JobHost() override { return *jobs_; }
    void BeginRenameSelected() override;
    void OpenItems(const std::vector<std::string>& items) override;
    bool StillShows(const std::string& path) const override { return model_.FindPath(path) != nullptr; }

    // The drop target's side of a drag (points in viewport coordinates).
    void dragEnterEvent(QDragEnterEvent* event) override;
    void dragMoveEvent(QDragMoveEvent* event) override;
    void dragLeaveEvent(QDragLeaveEvent* event) override;
    void dropEvent(QDropEvent* event) override;

protected:
    bool event(QEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void startDrag(Qt::DropActions supported) override;

private:
    FolderNode* WalkNamespacePath(const std::string& path, bool partial);
    class ListLink;
    FolderNode* Expand(FolderNode* node);
    void ExpandAll(FolderNode* node, int depth);
    void OnCurrentChanged(const QModelIndex& current, const QModelIndex& previous);
    // A click on the selected removable drive: shown again when its medium is there, else
    // closed and taken out of the list.
    void OnDriveClicked(FolderNode* node);
    void UpdateWatches();
    void OnFoldersChanged(const QStringList& folders);
    void Select(FolderNode* node);
    // A folder leaves the tree: nothing here may keep it, and a list showing it empties.
    void OnFolderRemoving(FolderNode* node);
    std::uint32_t DragOver(const QPoint& point, Qt::KeyboardModifiers keys, FolderNode** target);
    void ClearDropHighlight();
    // Drags the folder with the left or the right button (a right-button drop asks what to do).
    void StartDragOf(FolderNode* node, bool rightButton);

    FolderTreeModel model_;
    QPoint pressPoint_;
    Qt::MouseButton pressButton_ = Qt::NoButton;
    QPointer<CFileListView> list_;
    std::unique_ptr<ListLink> link_;
    FolderNode* current_ = nullptr;
    FolderNode* previous_ = nullptr;
    FolderNode* dropHighlight_ = nullptr;
    bool busy_ = false;
    bool arrowKeyDown_ = false;
    bool skipSelection_ = false;
    bool singleExpand_ = false;
    CBrowserJobHost* jobs_ = nullptr;
    FolderWatch* watch_ = nullptr;
    QTimer* keyTimer_ = nullptr; // 65180
    DragAutoScroll autoScroll_;
    HoverExpand hoverExpand_;
};

// The first fill selects the start folder once per process.
bool& TreeFirstFill();

} // namespace engine

// The folder tree: its lazily read folders, watches, selection, start folder, label editing,
// commands, drags and drops.
#include "engine/browser/ui/CFolderTreeView.h"

#include "engine/browser/ShellMenus.h"
#include "engine/browser/ui/CBrowserJobHost.h"
#include "engine/browser/ui/FolderWatch.h"
#include "engine/browser/ui/ItemDisplay.h"
#include "engine/browser/ui/ShellContextMenu.h"
#include "engine/core/EngineSettings.h"
#include "engine/core/Utilities.h"
#include "engine/res/resource.h"
#include "platform/msgbox.h"
#include "platform/waitcursor.h"
#include "platform/profile.h"
#include "platform/ui/beep.h"
#include "platform/userdirs.h"

#include <QApplication>
#include <QClipboard>
#include <QDrag>
#include <QFileIconProvider>
#include <QKeyEvent>
#include <QPainter>
#include <QMimeData>
#include <QScrollBar>
#include <QStorageInfo>
#include <QTimer>

#include <algorithm>
#include <chrono>
#include <cstring>

#include <dirent.h>
#include <sys/stat.h>

namespace engine {

namespace {

constexpr unsigned kDesktopText = 65495;
// The number serves only as the object name of the key timer, set in the constructor; the delay
// itself is kKeyDelayMs.
constexpr int kKeyTimer = 65180;
constexpr int kKeyDelayMs = 500;
// ExpandAll starts at depth 0 and stops when the depth reaches this, so levels 0 to 31 are opened.
// A limit is needed because isFolder follows symbolic links, and a link to a folder above itself
// would otherwise be descended into again and again.
constexpr int kMaxExpandDepth = 32;
// FillChildren recognises the My Computer entry by this text together with an empty path, so the
// entry that ChildFolders adds must use the same constant.
const char kMyComputerText[] = "My Computer";

using namespace panecmd;

enum : unsigned {
    ID_EXPAND = 43526,
    ID_EXPAND_ALL = 43529,
    ID_COLLAPSE = 43527,
    ID_MOVE_UP = 41778,
};

// The type from readdir settles the usual case without touching the file. A link, or a file system
// that reports no type, needs stat, which follows the link; a link that leads nowhere fails there
// and counts as no folder.
bool isFolder(const std::string& path, unsigned char type)
{
    if (type == DT_DIR)
        return true;
    if (type != DT_LNK && type != DT_UNKNOWN)
        return false;
    struct stat info { };
    return ::stat(path.c_str(), &info) == 0 && S_ISDIR(info.st_mode);
}

// Avoids a doubled slash at the file system's root: "/" and "usr" give "/usr", "/a" and "b" give
// "/a/b". An empty folder gives the bare name.
std::string childPath(const std::string& folder, const char* name)
{
    return folder.empty() || folder.back() == '/' ? folder + name : folder + "/" + name;
}

// Empty parts are dropped, so leading, trailing and doubled slashes do no harm: "/a//b/" gives "a"
// and "b". An empty path gives no parts.
std::vector<std::string> splitComponents(const std::string& path)
{
    std::vector<std::string> parts;
    std::size_t start = 0;
    while (start <= path.size()) {
        std::size_t end = path.find('/', start);
        if (end == std::string::npos)
            end = path.size();
        if (end > start)
            parts.push_back(path.substr(start, end - start));
        // Steps over the slash. When no slash was left, end is the size and start becomes size +
        // 1, which ends the loop.
        start = end + 1;
    }
    return parts;
}

// Every node below gets the new folder in place of the old one at the front of its path.
void repath(FolderNode* node, const std::string& from, const std::string& to)
{
    // The match must end at a component boundary: with "/a/b" as the old folder, "/a/b" and
    // "/a/b/c" are changed while "/a/bc" is not. The length test comes first, so the character
    // after the prefix is only read where the path is longer.
    if (node->path.compare(0, from.size(), from) == 0 && (node->path.size() == from.size() || node->path[from.size()] == '/'))
        node->path = to + node->path.substr(from.size());
    for (auto& child : node->children)
        repath(child.get(), from, to);
}

} // namespace

// Paints the badge separately into a pixmap of each size, so that the lines are drawn for that
// size and not scaled from another one.
QIcon SharedFolderIcon(const QIcon& icon)
{
    QIcon marked;
    for (const int size : { 16, 24, 32, 48 }) {
        QPixmap picture = icon.pixmap(size, size);
        // A painter cannot work on a null pixmap. A transparent one takes its place, and the
        // result at that size is the badge alone.
        if (picture.isNull()) {
            picture = QPixmap(size, size);
            picture.fill(Qt::transparent);
        }
        QPainter painter(&picture);
        painter.setRenderHint(QPainter::Antialiasing);
        // The share mark: three linked dots on a white badge.
        const qreal badge = size * 0.55;
        // The badge sits in the lower left corner: at size 16 it is 8.8 wide and its top is at
        // 7.2. The line width below grows with the size but stays at least 1, so 16 gives 1 and 48
        // gives 3.
        const QRectF area(0, size - badge, badge, badge);
        painter.setPen(QPen(QColor(40, 90, 170), std::max(1.0, size / 16.0)));
        painter.setBrush(Qt::white);
        painter.drawRoundedRect(area.adjusted(0.5, 0.5, -0.5, -0.5), badge * 0.2, badge * 0.2);
        const QPointF from(area.left() + badge * 0.3, area.center().y());
        const QPointF up(area.left() + badge * 0.72, area.top() + badge * 0.28);
        const QPointF down(area.left() + badge * 0.72, area.bottom() - badge * 0.28);
        painter.drawLine(from, up);
        painter.drawLine(from, down);
        painter.setBrush(QColor(40, 90, 170));
        const qreal dot = std::max(1.0, badge * 0.14);
        for (const QPointF& at : { from, up, down })
            painter.drawEllipse(at, dot, dot);
        // Painting has to end before the pixmap is copied into the icon.
        painter.end();
        marked.addPixmap(picture);
    }
    return marked;
}

// One flag for the whole process, handed out by reference so that callers can clear it. It stays
// true until a folder is first shown or RefreshTree has finished its first fill; meanwhile
// WalkNamespacePath stops at drives that are not ready.
bool& TreeFirstFill()
{
    static bool first = true;
    return first;
}

// Nodes do not store their position, so it is searched among the parent's children on each call.
// That keeps it right after insertions and removals, at a cost that grows with the number of
// siblings. The root answers 0.
int FolderNode::Row() const
{
    if (!parent)
        return 0;
    for (std::size_t i = 0; i < parent->children.size(); ++i)
        if (parent->children[i].get() == this)
            return int(i);
    return 0;
}

// ---- the model ----

FolderTreeModel::FolderTreeModel()
{
    // Only direct children of My Computer can be removable drives, so the volume is not queried
    // for ordinary folders.
    isRemovableDrive = [](const FolderNode& parent, const std::string& path) {
        if (!(parent.flags & kTreeMyComputer))
            return false;
        const QStorageInfo volume(QString::fromLocal8Bit(path.data(), qsizetype(path.size())));
        return IsRemovableDrive(volume.fileSystemType().toStdString(), path);
    };
    Reset();
}

// Destroys every node, so a FolderNode pointer held outside the model must be dropped before the
// call, as RefreshTree does with its own. Only the root is made here; its children are read on
// demand.
void FolderTreeModel::Reset()
{
    beginResetModel();
    // MakeChild looks each new path up in this list, so it has to be filled before children are
    // made.
    sharedFolders_ = ReadUserSharePaths(userSharesFolder);
    root_ = std::make_unique<FolderNode>();
    root_->text = LoadResCString(kDesktopText);
    root_->path = platform::GetUserDirectory("DESKTOP");
    // Without a Desktop folder the root stays in the tree with an empty path, which the view
    // treats as not being a folder of the file system.
    if (!IsFolderPath(root_->path))
        root_->path.clear();
    // The root claims subfolders without anything being read, which is what gives it an expand
    // button and lets fetchMore fill it.
    root_->flags = kTreeRoot | kTreeFileSystemAncestor | kTreeHasSubfolders;
    endResetModel();
}

FolderNode* FolderTreeModel::Node(const QModelIndex& index) const
{
    return index.isValid() ? static_cast<FolderNode*>(index.internalPointer()) : nullptr;
}

// The index carries the node pointer itself, which Node takes out again, so an index is only good
// while its node lives. A null node gives an invalid index.
QModelIndex FolderTreeModel::IndexOf(const FolderNode* node) const
{
    if (!node)
        return {};
    return createIndex(node->Row(), 0, const_cast<FolderNode*>(node));
}

QModelIndex FolderTreeModel::index(int row, int column, const QModelIndex& parent) const
{
    if (column != 0 || row < 0)
        return {};
    // The tree has a single top row, the root node; it is what an invalid parent index leads to.
    if (!parent.isValid())
        return row == 0 ? createIndex(0, 0, root_.get()) : QModelIndex();
    FolderNode* node = Node(parent);
    if (row >= int(node->children.size()))
        return {};
    return createIndex(row, 0, node->children[std::size_t(row)].get());
}

QModelIndex FolderTreeModel::parent(const QModelIndex& child) const
{
    FolderNode* node = Node(child);
    return node && node->parent ? IndexOf(node->parent) : QModelIndex();
}

int FolderTreeModel::rowCount(const QModelIndex& parent) const
{
    if (!parent.isValid())
        return 1;
    return int(Node(parent)->children.size());
}

int FolderTreeModel::columnCount(const QModelIndex&) const
{
    return 1;
}

// Before a folder is read, the flag alone promises children and so shows the expand button; after
// a full read only the real children count.
bool FolderTreeModel::hasChildren(const QModelIndex& parent) const
{
    if (!parent.isValid())
        return true;
    const FolderNode* node = Node(parent);
    return !node->children.empty() || (!node->filled && (node->flags & kTreeHasSubfolders));
}

bool FolderTreeModel::canFetchMore(const QModelIndex& parent) const
{
    // Being partial does not block fetching by itself: once partialWalk is off, a folder that
    // holds a single child from a walk can be read whole.
    const FolderNode* node = Node(parent);
    // During a walk along a path its folders keep to the one child the walk needs.
    return node && !node->filled && (node->flags & kTreeHasSubfolders) && !(node->partial && partialWalk);
}

// canRead lets the view ask for a missing medium first. When it refuses, the node stays unfilled,
// so a later attempt to open it asks again.
void FolderTreeModel::fetchMore(const QModelIndex& parent)
{
    FolderNode* node = Node(parent);
    if (node && (!canRead || canRead(node)))
        FillChildren(node);
}

void FolderTreeModel::RemoveChildren(FolderNode* node, int first, int last)
{
    // The listener is told while the nodes and their parent links are still intact, because
    // OnFolderRemoving climbs those links to see whether a remembered folder lies inside the
    // branch that goes.
    if (onRemoving)
        for (int r = first; r <= last; ++r)
            onRemoving(node->children[std::size_t(r)].get());
    // When the current row is removed the view moves the current index by itself. The flag lets
    // OnCurrentChanged ignore that move, so the list does not jump to a neighbouring folder.
    removing_ = true;
    beginRemoveRows(IndexOf(node), first, last);
    // `last` is inclusive, hence the + 1. Erasing the owning pointers frees each child with its
    // whole subtree.
    node->children.erase(node->children.begin() + first, node->children.begin() + last + 1);
    endRemoveRows();
    removing_ = false;
}

// Puts the node back into the unread state, so the next opening reads the disk again. With
// keepButton the flag stays set, and the node can still be expanded although it has no children
// now.
void FolderTreeModel::ForgetChildren(FolderNode* node, bool keepButton)
{
    const QModelIndex index = IndexOf(node);
    if (!node->children.empty())
        RemoveChildren(node, 0, int(node->children.size()) - 1);
    node->filled = node->partial = false;
    node->flags = std::uint16_t(keepButton ? node->flags | kTreeHasSubfolders : node->flags & ~kTreeHasSubfolders);
    emit dataChanged(index, index);
}

QVariant FolderTreeModel::data(const QModelIndex& index, int role) const
{
    const FolderNode* node = Node(index);
    if (!node)
        return {};
    if (role == Qt::DisplayRole || role == Qt::EditRole)
        return QString::fromUtf8(node->text.data(), qsizetype(node->text.size()));
    if (role == Qt::DecorationRole) {
        static QFileIconProvider icons;
        if (node->flags & kTreeRoot)
            return icons.icon(QFileIconProvider::Desktop);
        if (node->flags & kTreeMyComputer)
            return icons.icon(QFileIconProvider::Computer);
        // The tests go from special to plain, so the root and My Computer keep their own icons
        // whatever else is set on them. The marked icon is drawn once and then reused.
        if (node->shared) {
            static const QIcon sharedFolder = SharedFolderIcon(icons.icon(QFileIconProvider::Folder));
            return sharedFolder;
        }
        return icons.icon(QFileIconProvider::Folder);
    }
    return {};
}

Qt::ItemFlags FolderTreeModel::flags(const QModelIndex& index) const
{
    Qt::ItemFlags flags = QAbstractItemModel::flags(index);
    const FolderNode* node = Node(index);
    if (!node)
        return flags;
    // Every node accepts a drag as far as Qt is concerned; DragOver decides whether a drop there
    // has a target. My Computer has an empty path and so cannot be dragged itself.
    flags |= Qt::ItemIsDropEnabled;
    if (!node->path.empty())
        flags |= Qt::ItemIsDragEnabled;
    // Folders inside a folder of the file system can be renamed; the root's own entries not.
    if (node->parent && !node->parent->path.empty() && !(node->parent->flags & (kTreeRoot | kTreeMyComputer)))
        flags |= Qt::ItemIsEditable;
    return flags;
}

// No dataChanged is emitted here: RenameFolder, which the view installs as onRename, updates the
// node and emits the signal itself.
bool FolderTreeModel::setData(const QModelIndex& index, const QVariant& value, int role)
{
    FolderNode* node = Node(index);
    if (role != Qt::EditRole || !node || !onRename)
        return false;
    const QByteArray text = value.toString().toUtf8();
    return onRename(node, std::string(text.constData(), std::size_t(text.size())));
}

// The child knows its parent but is not in the parent's list yet; FillChildren inserts it between
// the begin and end calls that tell the view.
std::unique_ptr<FolderNode> FolderTreeModel::MakeChild(FolderNode* parent, const std::string& text, const std::string& path)
{
    auto child = std::make_unique<FolderNode>();
    child->text = text;
    child->path = path;
    child->parent = parent;
    child->flags = kTreeFileSystemAncestor;
    child->removable = !path.empty() && isRemovableDrive && isRemovableDrive(*parent, path);
    child->shared = !path.empty() && std::find(sharedFolders_.begin(), sharedFolders_.end(), path) != sharedFolders_.end();
    // A removable drive may get a medium with folders at any time.
    if (path.empty() || child->removable || HasSubFolders(path))
        child->flags |= kTreeHasSubfolders;
    return child;
}

// Stops at the first subfolder, since only the expand button depends on the answer. A folder that
// cannot be opened counts as having none.
bool FolderTreeModel::HasSubFolders(const std::string& path)
{
    ++foldersRead;
    DIR* dir = ::opendir(path.c_str());
    if (!dir)
        return false;
    bool found = false;
    while (const dirent* entry = ::readdir(dir)) {
        if (!IsListedName(entry->d_name))
            continue;
        if (isFolder(childPath(path, entry->d_name), entry->d_type)) {
            found = true;
            break;
        }
    }
    ::closedir(dir);
    return found;
}

// Gives pairs of text and path. The root's entries and the drives come from fixed sources in their
// own order, a real folder is read from disk and sorted; a node without a path and without a
// special flag gives nothing.
std::vector<std::pair<std::string, std::string>> FolderTreeModel::ChildFolders(const FolderNode* node, const std::string& onlyName)
{
    std::vector<std::pair<std::string, std::string>> found; // text, path
    if (node->flags & kTreeRoot) {
        std::vector<std::string> folders;
        // HOME is only taken when it is an absolute path.
        if (const char* h = std::getenv("HOME"); h && *h == '/')
            folders.push_back(h);
        for (const char* name : { "DESKTOP", "DOCUMENTS", "DOWNLOAD", "MUSIC", "PICTURES", "VIDEOS" }) {
            const std::string folder = platform::GetUserDirectory(name);
            // User directories that do not exist are left out, and one that equals a folder
            // already listed, such as the home folder, is not shown twice.
            if (!folder.empty() && IsFolderPath(folder)
                && std::find(folders.begin(), folders.end(), folder) == folders.end())
                folders.push_back(folder);
        }
        for (const std::string& folder : folders)
            found.emplace_back(GetFileNamePart(folder.c_str()), folder);
        // My Computer is the one entry with an empty path; being last, it stands below the user's
        // folders.
        found.emplace_back(kMyComputerText, std::string());
    } else if (node->flags & kTreeMyComputer) {
        for (const DriveItem& drive : ListDriveItems())
            found.emplace_back(drive.name, drive.root);
    } else if (!node->path.empty()) {
        ++foldersRead;
        if (DIR* dir = ::opendir(node->path.c_str())) {
            // Hidden folders as the file list shows them, so that the tree finds each it opens.
            while (const dirent* entry = ::readdir(dir)) {
                if (!IsListedName(entry->d_name))
                    continue;
                const std::string path = childPath(node->path, entry->d_name);
                if (isFolder(path, entry->d_type))
                    found.emplace_back(entry->d_name, path);
            }
            ::closedir(dir);
        }
        // FillChildren finds insertion places by binary search with the same comparison, so both
        // must keep to one order.
        std::sort(found.begin(), found.end(),
            [](const auto& a, const auto& b) { return CompareItemNames(a.first.c_str(), b.first.c_str()) < 0; });
    }
    // The folder has been listed whole by now. What asking for one name saves is making nodes for
    // the others, each of which may open its own folder in HasSubFolders.
    if (!onlyName.empty())
        std::erase_if(found, [&](const auto& each) { return each.first != onlyName; });
    return found;
}

// Merges what ChildFolders finds into the node and leaves children already present alone, so their
// subtrees and any pointers to them survive. With onlyName at most that one child is added and the
// node counts as partial.
void FolderTreeModel::FillChildren(FolderNode* node, const std::string& onlyName)
{
    // Listing a folder on a slow or network drive can take a while.
    const platform::WaitCursor wait;
    std::vector<std::pair<std::string, std::string>> folders = ChildFolders(node, onlyName);
    const QModelIndex parent = IndexOf(node);
    for (auto& [text, path] : folders) {
        const bool present = std::any_of(node->children.begin(), node->children.end(),
            [&](const auto& child) { return child->text == text; });
        if (present)
            continue;
        std::unique_ptr<FolderNode> child = MakeChild(node, text, path);
        if (text == kMyComputerText && path.empty())
            child->flags |= kTreeMyComputer;
        // Keep the shell's order: root entries as listed, folders by name.
        std::size_t at = node->children.size();
        // Folders go where the name order puts them: "c" added to "a", "b", "d" gets row 2.
        // Entries of the root and of My Computer are appended, since their order is not by name.
        if (!(node->flags & (kTreeRoot | kTreeMyComputer)))
            at = std::size_t(std::lower_bound(node->children.begin(), node->children.end(), text,
                                 [](const auto& c, const std::string& t) { return CompareItemNames(c->text.c_str(), t.c_str()) < 0; })
                - node->children.begin());
        // Rows are announced one at a time because each place is worked out from the children
        // inserted before it.
        beginInsertRows(parent, int(at), int(at));
        node->children.insert(node->children.begin() + std::ptrdiff_t(at), std::move(child));
        endInsertRows();
    }
    // A filled node never falls back to partial. Asking an unread node for "b" leaves partial true
    // and filled false; a later full read turns that round. Both lines use the old value of
    // filled, so partial is set first.
    node->partial = !onlyName.empty() && !node->filled;
    node->filled = onlyName.empty() || node->filled;
    if (node->filled && node->children.empty() && (node->flags & kTreeHasSubfolders)) {
        // Nothing inside: the expand button goes.
        node->flags &= std::uint16_t(~kTreeHasSubfolders);
        emit dataChanged(parent, parent);
    }
}

// Brings a folder that has been read in line with the disk without rebuilding it: vanished names
// are removed, new ones inserted, and the rest keep their nodes and their open state. Unread
// folders, the root and My Computer are left as they are.
void FolderTreeModel::RefreshChildren(FolderNode* node)
{
    if (!node->filled || (node->flags & (kTreeRoot | kTreeMyComputer)))
        return;
    std::vector<std::pair<std::string, std::string>> folders = ChildFolders(node, {});
    const QModelIndex parent = IndexOf(node);
    // Gone ones first, from the end so the rows above keep their numbers.
    for (int r = int(node->children.size()) - 1; r >= 0; --r) {
        const std::string& text = node->children[std::size_t(r)]->text;
        const bool there = std::any_of(folders.begin(), folders.end(), [&](const auto& f) { return f.first == text; });
        if (!there)
            RemoveChildren(node, r, r);
    }
    // Lists the folder again and adds only the names not yet present.
    FillChildren(node);
    // FillChildren can only take the expand button away. A folder that had been empty and now has
    // children needs the flag set again.
    node->flags = std::uint16_t(node->children.empty() ? node->flags & ~kTreeHasSubfolders : node->flags | kTreeHasSubfolders);
}

// Searches only nodes already read and never touches the disk, so null may just mean that the
// folder has not been opened in the tree. The root is passed over because the Desktop folder also
// appears as an ordinary node. Children pushed last are visited first, so My Computer's branch is
// searched before the user folders above it.
FolderNode* FolderTreeModel::FindPath(const std::string& path) const
{
    std::vector<FolderNode*> stack { root_.get() };
    while (!stack.empty()) {
        FolderNode* node = stack.back();
        stack.pop_back();
        if (!node->path.empty() && node->path == path && !(node->flags & kTreeRoot))
            return node;
        for (auto& child : node->children)
            stack.push_back(child.get());
    }
    return nullptr;
}

// Goes down from My Computer through the real folders, reading each one on the way. It returns the
// deepest node reached, which for a file or a missing folder lies above the path asked for;
// callers compare node->path with the path to notice. Null means a path that is not absolute or
// that no mount holds.
FolderNode* FolderTreeModel::WalkToPath(const std::string& path, std::vector<FolderNode*>* searched)
{
    if (path.empty() || path.front() != '/')
        return nullptr;
    // Folders are filled directly, without the canRead question. `searched` collects those passed
    // through, so that the view can expand them afterwards.
    auto open = [&](FolderNode* node) {
        if (!node->filled)
            FillChildren(node);
        if (searched)
            searched->push_back(node);
        return node;
    };
    // The mount that holds the path (the longest root that starts it), under My Computer.
    FolderNode* computer = nullptr;
    for (auto& child : open(root_.get())->children)
        if (child->flags & kTreeMyComputer)
            computer = child.get();
    if (!computer)
        return nullptr;
    FolderNode* mount = nullptr;
    for (auto& child : open(computer)->children) {
        const std::string& root = child->path;
        // Mounts can lie inside each other: for "/mnt/x" both "/" and "/mnt" match, and the longer
        // one wins. The boundary test keeps "/mnt" from claiming "/mntx". A root ending in a slash
        // already ends at a boundary.
        const bool holds = path == root
            || (path.compare(0, root.size(), root) == 0 && (root.back() == '/' || path[root.size()] == '/'));
        if (holds && (!mount || root.size() > mount->path.size()))
            mount = child.get();
    }
    if (!mount)
        return nullptr;
    FolderNode* node = mount;
    // Only the part below the mount is walked: for "/mnt/a/b" under "/mnt" that is "a", then "b".
    // The last node found is not itself opened, since it is only opened to look for a further
    // part.
    for (const std::string& part : splitComponents(path.substr(mount->path.size()))) {
        FolderNode* next = nullptr;
        for (auto& child : open(node)->children)
            if (child->text == part)
                next = child.get();
        if (!next)
            break;
        node = next;
    }
    return node;
}

// ---- the view ----

// The list's way back to the tree and on to the editor.
class CFolderTreeView::ListLink : public FileListHost {
public:
    explicit ListLink(CFolderTreeView& tree) : tree_(tree) { }
    // The link forwards to the callbacks that the tree's owner has set; without one the request is
    // dropped.
    void OpenRequest(const std::string& path, const std::string& display) override
    {
        if (tree_.openRequest)
            tree_.openRequest(path, display);
    }
    void OpenImageFile(const std::string& path) override
    {
        if (tree_.openImageFile)
            tree_.openImageFile(path);
    }
    void NavigateToFolder(const std::string& path) override { tree_.SelectPathByDrive(path); }
    bool TreeBusy() const override { return tree_.Busy(); }

private:
    CFolderTreeView& tree_;
};

CFolderTreeView::CFolderTreeView(QWidget* parent) : QTreeView(parent), link_(std::make_unique<ListLink>(*this))
{
    // The model has to be set before the selection model is connected below, because setModel
    // gives the view a new selection model.
    setModel(&model_);
    setHeaderHidden(true);
    // Neither clicks nor keys start label editing; BeginRenameSelected calls edit() after checking
    // that the folder may be renamed.
    setEditTriggers(QAbstractItemView::NoEditTriggers);
    setDragEnabled(true);
    setAcceptDrops(true);
    viewport()->setAcceptDrops(true);
    // The target of a drag is marked through dropHighlight_, so Qt's own indicator is not wanted.
    setDropIndicatorShown(false);
    setDragDropMode(QAbstractItemView::DragDrop);
    singleExpand_ = platform::GetProfileInt("Options", "Single Expand", 0) != 0;
    model_.onRename = [this](FolderNode* node, const std::string& text) { return RenameFolder(node, text); };
    jobs_ = new CBrowserJobHost(this);
    watch_ = new FolderWatch(this);
    connect(watch_, &FolderWatch::changed, this, &CFolderTreeView::OnFoldersChanged);
    keyTimer_ = new QTimer(this);
    keyTimer_->setObjectName(QString::number(kKeyTimer));
    keyTimer_->setSingleShot(true);
    connect(keyTimer_, &QTimer::timeout, this, [this] {
        // The current folder is looked up when the timer fires, so after a run of arrow keys only
        // the folder finally reached is shown.
        ShowFolder(model_.Node(currentIndex()));
        setFocus();
    });
    // The drive checks are held as functions, and their callers accept an empty one: each use
    // tests that it is set first.
    checkDriveReady = [](const std::string& path) { return CheckDriveReady(path); };
    isDriveReady = [](const std::string& path) { return IsDriveReady(path); };
    model_.onRemoving = [this](FolderNode* node) { OnFolderRemoving(node); };
    model_.canRead = [this](FolderNode* node) {
        if (DriveReady(node))
            return true;
        // When the folder being shown cannot be read, the tree no longer regards it as shown, so a
        // later selection of the same node counts as a change.
        if (node == current_)
            current_ = previous_ = nullptr;
        return false;
    };
    connect(selectionModel(), &QItemSelectionModel::currentChanged, this,
        [this](const QModelIndex& current, const QModelIndex& previous) { OnCurrentChanged(current, previous); });
    connect(this, &QTreeView::expanded, this, [this](const QModelIndex& index) {
        // One open folder per level when the user asked for it.
        if (singleExpand_)
            for (int r = 0; r < model_.rowCount(index.parent()); ++r)
                if (const QModelIndex sibling = model_.index(r, 0, index.parent()); sibling != index)
                    collapse(sibling);
        UpdateWatches();
    });
    connect(this, &QTreeView::collapsed, this, [this](const QModelIndex& index) {
        // A removable drive is read afresh each time it opens: its medium may have changed.
        if (FolderNode* node = model_.Node(index); node && node->removable)
            model_.ForgetChildren(node, true);
        UpdateWatches();
    });
}

CFolderTreeView::~CFolderTreeView()
{
    // The list holds a plain pointer to link_, which is destroyed with the tree, so the pointer is
    // withdrawn first.
    if (list_)
        list_->SetHost(nullptr);
}

void CFolderTreeView::SetFileList(CFileListView* list)
{
    list_ = list;
    if (list_)
        list_->SetHost(link_.get());
}

void CFolderTreeView::RefreshTree()
{
    // While busy, OnCurrentChanged ignores the index changes that the reset causes, and the list
    // learns through TreeBusy that it should not update its status.
    busy_ = true;
    if (list_)
        list_->ClearFolder();
    // Model reset frees all nodes, so the pointers to them are cleared beforehand.
    current_ = previous_ = nullptr;
    dropHighlight_ = nullptr;
    model_.Reset();
    busy_ = false;
    // The first fill opens the configured start folder, later ones select the root. The flag is
    // cleared after SelectDefaultFolder because the walk to that folder still consults it.
    if (TreeFirstFill()) {
        SelectDefaultFolder();
        TreeFirstFill() = false;
    } else {
        Select(model_.Root());
    }
    UpdateWatches();
}

// Brings the tree up to date from the root down. Open folders are refreshed in place, closed ones
// are forgotten and read again when next opened, so the work follows what is visible and not all
// that was ever read.
void CFolderTreeView::InitTree(bool full)
{
    // Folders that went from the disk go from the tree: nothing may keep pointing at them.
    for (FolderNode** kept : { &current_, &previous_ })
        if (*kept && !(*kept)->path.empty() && !IsFolderPath((*kept)->path))
            *kept = nullptr;
    // Starts at the parent of the remembered folder, so only folders strictly above it count.
    // Forgetting frees the children of a node, never the node itself, and a closed folder that is
    // itself the current one can therefore be forgotten.
    const auto holdsKept = [this](const FolderNode* node) {
        for (const FolderNode* kept : { current_, previous_ })
            for (const FolderNode* up = kept ? kept->parent : nullptr; up; up = up->parent)
                if (up == node)
                    return true;
        return false;
    };
    std::vector<FolderNode*> stack { model_.Root() };
    while (!stack.empty()) {
        FolderNode* node = stack.back();
        stack.pop_back();
        if (!node->filled && !node->partial)
            continue;
        const bool open = node == model_.Root() || isExpanded(model_.IndexOf(node));
        if (!open) {
            // A closed folder with the current or previous folder below it keeps its children, as
            // those pointers would otherwise go with them.
            if (!holdsKept(node))
                model_.ForgetChildren(node, true);
            continue;
        }
        // A folder left partial by a walk stays partial, but the child it has may be open and in
        // need of refreshing.
        if (node->partial && !full) {
            for (auto& child : node->children)
                stack.push_back(child.get());
            continue;
        }
        model_.RefreshChildren(node);
        for (auto& child : node->children)
            stack.push_back(child.get());
    }
    UpdateWatches();
}

void CFolderTreeView::ShowFolderMenu(FolderNode* node, const QPoint& screen)
{
    if (!node || node->path.empty())
        return;
    // The menu's commands act on the marked folder, not on the selected one.
    dropHighlight_ = node;
    viewport()->update();
    // The watch may drop the folder while the menu is open: it is found again by its path.
    const std::string path = node->path;
    const int result = RunItemContextMenu(*this, { path }, screen, kMenuShow, path);
    dropHighlight_ = nullptr;
    viewport()->update();
    // A result of 2 selects the folder. FindPath gives null if it has left the tree meanwhile, and
    // Select ignores that.
    if (result == 2)
        Select(model_.FindPath(path));
}

// The central way to change folders from code: makes the node visible, makes it current and gets
// it shown, normally through OnCurrentChanged.
void CFolderTreeView::Select(FolderNode* node)
{
    if (!node)
        return;
    const QModelIndex index = model_.IndexOf(node);
    if (index.parent().isValid())
        expand(index.parent());
    // Setting the index that is current already emits no signal, so OnCurrentChanged would not
    // run; the folder is shown directly instead.
    if (currentIndex() == index)
        ShowFolder(node);
    else
        setCurrentIndex(index);
    scrollTo(index);
}

void CFolderTreeView::ShowFolder(FolderNode* node)
{
    if (!node)
        return;
    // Showing the same folder again must not overwrite previous_ with the folder itself.
    if (node != current_)
        previous_ = current_;
    current_ = node;
    // An installed showFolder callback takes the place of the list. Otherwise My Computer is shown
    // with its drives, a real folder by its path, and a node with neither empties the list.
    if (showFolder) {
        showFolder(node);
    } else if (list_) {
        if (node->flags & kTreeMyComputer)
            list_->ShowFolderInList(std::string(), true);
        else if (!node->path.empty())
            list_->ShowFolderInList(node->path);
        else
            list_->ClearFolder();
    }
    TreeFirstFill() = false;
}

// A folder depends on a medium if it or a folder above it is a removable drive; the check is then
// made with the folder's own path. Everything else is ready without being asked.
bool CFolderTreeView::DriveReady(FolderNode* node)
{
    for (FolderNode* drive = node; drive; drive = drive->parent)
        if (drive->removable)
            return !checkDriveReady || checkDriveReady(node->path);
    return true;
}

void CFolderTreeView::OnFolderRemoving(FolderNode* node)
{
    // True when the held folder is the removed node or lies anywhere below it, since the whole
    // branch is freed.
    const auto within = [node](const FolderNode* held) {
        for (const FolderNode* up = held; up; up = up->parent)
            if (up == node)
                return true;
        return false;
    };
    if (within(current_)) {
        // The list shows a folder that is no more: it empties rather than jump elsewhere.
        if (list_ && !busy_)
            list_->ClearFolder();
        current_ = nullptr;
    }
    if (within(previous_))
        previous_ = nullptr;
    if (within(dropHighlight_))
        dropHighlight_ = nullptr;
}

// Turns a change of the current row into a folder shown in the list. Changes caused by a rebuild
// or by removed rows are ignored, a drive that is not ready is refused, and keyboard movement is
// delayed.
void CFolderTreeView::OnCurrentChanged(const QModelIndex& current, const QModelIndex& previous)
{
    if (busy_ || model_.Removing())
        return;
    // This is the call that going back to the old folder triggers below; it must not show that
    // folder or check its drive again.
    if (skipSelection_) {
        skipSelection_ = false;
        return;
    }
    if (FolderNode* node = model_.Node(current); node && !DriveReady(node)) {
        // Refused: the old folder stays selected and the drive stays closed, ready to be read.
        skipSelection_ = true;
        selectionModel()->setCurrentIndex(previous, QItemSelectionModel::ClearAndSelect);
        // If going back changed nothing, no signal came to clear the flag, and the next real
        // selection would be swallowed.
        skipSelection_ = false;
        scrollTo(previous);
        collapse(current);
        model_.ForgetChildren(node, node->removable);
        return;
    }
    // Each further move restarts the timer, so holding an arrow key down reads no folder until 500
    // ms after the last move.
    if (arrowKeyDown_) {
        keyTimer_->start(kKeyDelayMs);
        return;
    }
    ShowFolder(model_.Node(current));
}

FolderNode* CFolderTreeView::Expand(FolderNode* node)
{
    if (!node)
        return nullptr;
    // Children are read before the view expands the row, so it opens with its contents already
    // present.
    if (!node->filled)
        model_.FillChildren(node);
    expand(model_.IndexOf(node));
    return node;
}

// Opens the branch depth first, reading each folder on the way, which can take long for large
// trees. The depth limit also bounds loops made by links.
void CFolderTreeView::ExpandAll(FolderNode* node, int depth)
{
    if (!node || depth >= kMaxExpandDepth)
        return;
    Expand(node);
    for (auto& child : node->children)
        ExpandAll(child.get(), depth + 1);
}

// The name must match exactly, case included. A null parent means the root, and the parent is
// opened even if the child is not found.
bool CFolderTreeView::SelectChildFolder(const std::string& name, FolderNode* parent)
{
    FolderNode* folder = Expand(parent ? parent : model_.Root());
    for (auto& child : folder->children)
        if (child->text == name) {
            Select(child.get());
            return true;
        }
    return false;
}

FolderNode* CFolderTreeView::SelectPathByDrive(const std::string& path, bool notify)
{
    std::vector<FolderNode*> searched;
    FolderNode* node = model_.WalkToPath(path, &searched);
    // Opens the folders passed on the way even when the walk ended early, so the user sees how far
    // the path led.
    for (FolderNode* opened : searched)
        expand(model_.IndexOf(opened));
    if (!node)
        return nullptr;
    if (node != current_)
        Select(node);
    // The walk stopped above the path, so its last part may be a file: for "/a/b/x.png" the tree
    // selects "/a/b" and the list is asked to pick "x.png".
    if (notify && list_ && node->path != path)
        list_->SelectItemByName(GetFileNamePart(path.c_str()));
    return node;
}

FolderNode* CFolderTreeView::SelectNamespacePath(const std::string& path) { return WalkNamespacePath(path, false); }

FolderNode* CFolderTreeView::SelectPathPartial(const std::string& path) { return WalkNamespacePath(path, true); }

// Accepts either an absolute path or a chain of names as the tree displays them. For an absolute
// path the drive and the folder are probed first, so a failure returns null before anything in the
// tree has moved.
FolderNode* CFolderTreeView::GoToPathOrName(const std::string& path, bool notify)
{
    if (path.empty() || path.front() != '/')
        return SelectNamespacePath(path);
    // A folder gone or a medium not in the drive leaves the tree where it is.
    std::string folder = IsFolderPath(path) ? path : GetFolderOfPath(path);
    // A file directly in the file system's root may leave no folder part; its folder is "/".
    if (folder.empty())
        folder = "/";
    if ((checkDriveReady && !checkDriveReady(path)) || !ProbeFolder(folder))
        return nullptr;
    return SelectPathByDrive(path, notify);
}

// Follows the displayed names, beginning with the root's own text, which has to match exactly;
// later parts match without regard to case. It expands the folders on the way and returns the
// deepest one reached, but selects nothing. With `partial` each folder passed reads only the child
// that is needed.
FolderNode* CFolderTreeView::WalkNamespacePath(const std::string& path, bool partial)
{
    std::vector<std::string> parts = splitComponents(path);
    FolderNode* node = model_.Root();
    if (parts.empty() || parts.front() != node->text)
        return nullptr;
    // Must be set before the expansions below, since expanding a partial folder would otherwise
    // let the view fetch all its children through canFetchMore.
    model_.partialWalk = partial;
    for (std::size_t i = 1; i < parts.size(); ++i) {
        if (partial && !node->filled)
            model_.FillChildren(node, parts[i]);
        else if (!node->filled)
            model_.FillChildren(node);
        expand(model_.IndexOf(node));
        FolderNode* next = nullptr;
        for (auto& child : node->children)
            if (QString::fromStdString(child->text).compare(QString::fromStdString(parts[i]), Qt::CaseInsensitive) == 0)
                next = child.get();
        if (!next)
            break;
        // On start-up a drive without its medium ends the walk: reading it would only bring the
        // Retry/Cancel question before the browser is even shown.
        if (TreeFirstFill() && !next->path.empty() && isDriveReady && !isDriveReady(next->path))
            break;
        node = next;
    }
    // The last folder of the path is read whole.
    if (!node->filled)
        model_.FillChildren(node);
    return node;
}

// Chooses the start folder in order: the path from the settings if it exists, then the default
// folder if that option is on, and last the folder kept in the profile. If none can be reached,
// the root is opened and selected.
void CFolderTreeView::SelectDefaultFolder()
{
    EngineSettings& settings = GetEngineSettings();
    FolderNode* found = nullptr;
    // A copy is taken because the settings buffer may be emptied below while the path is still in
    // use.
    const std::string startup = settings.browserFolder;
    if (!startup.empty() && GetPathType(startup)) {
        // Resolves relative parts and links, as the walk needs an absolute path. The returned
        // buffer belongs to the caller and is freed after copying; if resolving fails, the path is
        // used as given.
        char* real = ::realpath(startup.c_str(), nullptr);
        std::string absolute = real ? real : startup;
        std::free(real);
        // A folder is taken out of the buffer; a file stays for the list to pick.
        if (GetPathType(startup) == 2)
            settings.browserFolder[0] = '\0';
        else
            absolute = GetFolderOfPath(absolute);
        found = SelectPathByDrive(absolute);
    } else if (settings.startInFolder) {
        std::string fallback = platform::GetUserDirectory("PICTURES");
        if (fallback.empty() || !IsFolderPath(fallback)) {
            const char* home = std::getenv("HOME");
            fallback = home ? home : "";
        }
        const std::string folder = platform::GetProfileString("Options", "Default Dir", fallback);
        // A stored value beginning with "/" is a real path and goes through the mounts; any other
        // is taken as a chain of displayed names.
        found = !folder.empty() && folder.front() == '/' ? SelectPathByDrive(folder)
                                                         : settings.startPartial ? SelectPathPartial(folder)
                                                                          : SelectNamespacePath(folder);
    } else {
        const std::string folder = platform::GetProfileString(LoadResCString(res::IDS_DEFAULT_SECTION), "dir", "");
        found = settings.startPartial ? SelectPathPartial(folder) : SelectNamespacePath(folder);
    }
    if (found) {
        // The walks by name only return a node, so the selection is made here for them.
        Select(found);
    } else {
        expand(model_.IndexOf(model_.Root()));
        Select(model_.Root());
    }
    // Turned off only after the selection, so that expanding the parents does not yet fetch the
    // rest of their children. From now on partial folders can be filled.
    model_.partialWalk = false;
}

// The folder that commands act on. A marked one comes first, which is how the context menu works
// on a folder that is not selected; then comes the current row, then the folder last shown.
FolderNode* CFolderTreeView::TargetFolder() const
{
    if (dropHighlight_)
        return dropHighlight_;
    if (FolderNode* node = model_.Node(currentIndex()))
        return node;
    return current_;
}

// Renames on disk first and touches the tree only when that worked. An unchanged name returns
// false without any message.
bool CFolderTreeView::RenameFolder(FolderNode* node, const std::string& text)
{
    if (!node || node->path.empty() || text == node->text)
        return false;
    if (!RenameShellItem(node->path, text)) {
        ShowRenameRefused(text, node->text);
        return false;
    }
    // Copied because repath changes node->path, while the old path is still needed for the
    // children and the list.
    const std::string old = node->path;
    const std::string renamed = JoinPath(GetFolderOfPath(old), text);
    node->text = text;
    repath(node, old, renamed);
    const QModelIndex index = model_.IndexOf(node);
    emit model_.dataChanged(index, index);
    UpdateWatches();
    if (list_) {
        const std::string& shown = list_->CurrentFolder();
        // Covers the folder itself and everything below it: renaming "/a/b" to "/a/c" turns a
        // shown "/a/b/x" into "/a/c/x". Adding the slash keeps "/a/bc" out.
        if (shown == old || shown.compare(0, old.size() + 1, old + "/") == 0)
            list_->ShowFolderInList(renamed + shown.substr(old.size()));
    }
    return true;
}

// Only opens the label editor. When editing ends, Qt calls setData on the model, which passes the
// text on to RenameFolder.
void CFolderTreeView::BeginRenameSelected()
{
    const QModelIndex index = model_.IndexOf(TargetFolder());
    if (index.isValid() && (model_.flags(index) & Qt::ItemIsEditable))
        edit(index);
}

void CFolderTreeView::OpenItems(const std::vector<std::string>& items)
{
    // The tree can show one folder at a time, so only the first item is opened.
    if (!items.empty())
        SelectPathByDrive(items.front());
}

// Watches just the folders that are read and open, since those are the ones whose changes would be
// visible. Branches below a closed folder are not entered. It must run again whenever folders
// open, close, or change their path.
void CFolderTreeView::UpdateWatches()
{
    QStringList folders;
    std::vector<FolderNode*> stack { model_.Root() };
    while (!stack.empty()) {
        FolderNode* node = stack.back();
        stack.pop_back();
        const QModelIndex index = model_.IndexOf(node);
        if (!isExpanded(index) && node != model_.Root())
            continue;
        // The root is not watched itself, because its entries are a fixed set and not the contents
        // of its folder; its children are still visited.
        if (node->filled && !node->path.empty() && !(node->flags & kTreeRoot))
            folders << QString::fromLocal8Bit(node->path.c_str());
        for (auto& child : node->children)
            stack.push_back(child.get());
    }
    watch_->SetFolders(folders);
}

void CFolderTreeView::OnFoldersChanged(const QStringList& folders)
{
    for (const QString& folder : folders)
        if (FolderNode* node = model_.FindPath(folder.toLocal8Bit().toStdString())) {
            // The current folder may be the one that went.
            model_.RefreshChildren(node);
        }
    // Refreshing already clears current_ when its node was removed. This covers a shown folder
    // that has gone from the disk while its node is still in the tree.
    if (current_ && !current_->path.empty() && !IsFolderPath(current_->path) && list_)
        list_->ClearFolder();
    UpdateWatches();
}

// ---- keys and commands ----

bool CFolderTreeView::event(QEvent* event)
{
    // While a label is being edited the keys belong to the editor.
    if (state() != QAbstractItemView::EditingState && TakeMovingKey(event))
        return true;
    return QTreeView::event(event);
}

void CFolderTreeView::keyPressEvent(QKeyEvent* event)
{
    if (state() == QAbstractItemView::EditingState || (event->modifiers() & Qt::AltModifier)) {
        QTreeView::keyPressEvent(event);
        return;
    }
    switch (event->key()) {
    case Qt::Key_Delete: {
        const unsigned id = event->modifiers() & Qt::ShiftModifier ? ID_DELETE_FOR_GOOD : ID_DELETE;
        PostPaneCommand(this, *this, id);
        return;
    }
    case Qt::Key_Up:
    case Qt::Key_Down:
    case Qt::Key_Left:
    case Qt::Key_Right:
    case Qt::Key_PageUp:
    case Qt::Key_PageDown:
    case Qt::Key_Home:
    case Qt::Key_End:
        // The list follows keyboard movement only after a pause.
        arrowKeyDown_ = true;
        QTreeView::keyPressEvent(event);
        arrowKeyDown_ = false;
        return;
    default:
        QTreeView::keyPressEvent(event);
        return;
    }
}

void CFolderTreeView::mousePressEvent(QMouseEvent* event)
{
    pressPoint_ = event->position().toPoint();
    pressButton_ = event->button();
    const QModelIndex index = indexAt(event->position().toPoint());
    // Noted before the base class handles the press, as that may make the clicked row current.
    const bool wasSelected = index.isValid() && index == currentIndex();
    QTreeView::mousePressEvent(event);
    FolderNode* node = model_.Node(index);
    // Clicking the row that is current already emits no change, yet the medium of a removable
    // drive may have been swapped, so the drive is checked and shown again.
    if (wasSelected && node && node->removable && event->button() == Qt::LeftButton)
        OnDriveClicked(node);
}

void CFolderTreeView::mouseMoveEvent(QMouseEvent* event)
{
    // The right button drags the folder it was pressed on, as the left one drags the current.
    if (pressButton_ == Qt::RightButton && (event->buttons() & Qt::RightButton)
        && (event->position().toPoint() - pressPoint_).manhattanLength() >= QApplication::startDragDistance()) {
        // Cleared so that one press starts at most one drag, however far the pointer moves on.
        pressButton_ = Qt::NoButton;
        const QModelIndex index = indexAt(pressPoint_);
        if (index.isValid() && visualRect(index).contains(pressPoint_))
            StartDragOf(model_.Node(index), true);
        return;
    }
    QTreeView::mouseMoveEvent(event);
}

void CFolderTreeView::mouseReleaseEvent(QMouseEvent* event)
{
    pressButton_ = Qt::NoButton;
    QTreeView::mouseReleaseEvent(event);
}

void CFolderTreeView::OnDriveClicked(FolderNode* node)
{
    if (checkDriveReady && !checkDriveReady(node->path)) {
        if (list_) {
            const std::string& shown = list_->CurrentFolder();
            // The list is emptied only if it shows the drive or a folder on it; a list that shows
            // something else keeps its contents.
            if (shown == node->path || shown.compare(0, node->path.size() + 1, node->path + "/") == 0)
                list_->ClearFolder();
        }
        collapse(model_.IndexOf(node));
        // Collapsing forgets the children through the collapsed signal, but a drive that was
        // closed already sends none, so it is done here too.
        model_.ForgetChildren(node, true);
        return;
    }
    ShowFolder(node);
}

// Decides from TargetFolder which commands are available. False means that the command is not the
// tree's to answer.
bool CFolderTreeView::OnUpdateCommand(unsigned id, CCmdUI& ui)
{
    FolderNode* target = TargetFolder();
    // True for a folder inside a real folder of the tree. Entries directly under the Desktop root
    // and the drives under My Computer are excluded, so cutting and deleting are not offered for
    // them.
    const bool fileFolder = target && !target->path.empty() && !(target->flags & kTreeRoot)
        && target->parent && !(target->parent->flags & (kTreeRoot | kTreeMyComputer));
    switch (id) {
    case res::ID_EDIT_COPY:
        // Copying leaves the source in place, so it is offered more widely than cutting: a drive
        // or one of the root's folders will do too.
        ui.Enable(target && !target->path.empty() && !(target->flags & kTreeRoot));
        return true;
    case res::ID_EDIT_CUT:
    case res::ID_EDIT_CLEAR:
    case ID_DELETE:
    case ID_DELETE_FOR_GOOD:
        ui.Enable(fileFolder);
        return true;
    case res::ID_EDIT_PASTE:
        ui.Enable(target && !target->path.empty() && ClipboardHasFiles());
        return true;
    case ID_RENAME:
        ui.Enable(target && (model_.flags(model_.IndexOf(target)) & Qt::ItemIsEditable));
        return true;
    case ID_ITEM_MENU:
        ui.Enable(model_.Node(currentIndex()) != nullptr);
        return true;
    case ID_PROPERTIES:
    case ID_EXPAND:
    case ID_EXPAND_ALL:
    case ID_COLLAPSE:
        ui.Enable();
        return true;
    case ID_MOVE_UP:
        ui.Enable(target && !(target->flags & kTreeRoot));
        return true;
    default:
        return false;
    }
}

void CFolderTreeView::OnCommand(unsigned id)
{
    FolderNode* target = TargetFolder();
    // At most one path; empty for My Computer, which has none.
    const std::vector<std::string> items
        = target && !target->path.empty() ? std::vector<std::string> { target->path } : std::vector<std::string> {};
    switch (id) {
    case res::ID_EDIT_COPY:
        RunItemContextMenu(*this, items, QCursor::pos(), kMenuCopy, {});
        return;
    case res::ID_EDIT_CUT:
        RunItemContextMenu(*this, items, QCursor::pos(), kMenuCut, {});
        return;
    case res::ID_EDIT_PASTE:
        if (target)
            PasteClipboardFiles(*jobs_, target->path);
        return;
    case res::ID_EDIT_CLEAR:
    case ID_DELETE:
        if (!target || (target->flags & kTreeRoot))
            platform::MessageBeep();
        else
            RunItemContextMenu(*this, items, QCursor::pos(), kMenuDelete, {});
        return;
    case ID_DELETE_FOR_GOOD: {
        if (items.empty())
            return;
        // This road asks its own question, naming the folder, and deletes only on Yes.
        const std::string question = LoadResCStringWith(res::IDS_ASK_DELETE_FOLDER, items.front());
        if (platform::MessageBox(question, ApplicationTitle(), platform::MB_YESNO | platform::MB_ICONINFORMATION)
            == platform::IDYES)
            ShellDeleteFile(items.front(), false);
        return;
    }
    case ID_RENAME:
        BeginRenameSelected();
        return;
    case ID_ITEM_MENU:
        if (FolderNode* node = model_.Node(currentIndex()))
            ShowFolderMenu(node, viewport()->mapToGlobal(visualRect(currentIndex()).topLeft() + QPoint(10, 10)));
        return;
    case ID_PROPERTIES:
        // The Desktop has no properties of its own here.
        if (!items.empty() && !(target->flags & kTreeRoot))
            RunItemContextMenu(*this, items, QPoint(), kMenuProperties, {});
        return;
    case ID_EXPAND:
        Expand(model_.Node(currentIndex()));
        return;
    case ID_EXPAND_ALL:
        ExpandAll(model_.Node(currentIndex()), 0);
        return;
    case ID_COLLAPSE:
        collapse(currentIndex());
        return;
    case ID_MOVE_UP:
        if (!target || (target->flags & kTreeRoot))
            platform::MessageBeep();
        else if (target->parent)
            Select(target->parent);
        else
            RefreshTree();
        return;
    default:
        return;
    }
}

// ---- dragging and dropping ----

void CFolderTreeView::startDrag(Qt::DropActions)
{
    StartDragOf(model_.Node(currentIndex()), false);
}

void CFolderTreeView::StartDragOf(FolderNode* node, bool rightButton)
{
    // My Computer has no path to drag, and the Desktop root stays where it is.
    if (!node || node->path.empty() || (node->flags & kTreeRoot))
        return;
    // The shared drag state has to be filled before the loop starts, because DragOver reads it
    // while the loop runs to compare file systems.
    BrowserDragState& drag = DragState();
    drag.rightButtonDrag = rightButton ? 1 : 0;
    drag.draggedItems = { node->path };
    drag.dragSourceFolder = node->path;
    auto* loop = new QDrag(this);
    loop->setMimeData(MakeFileListMimeData({ node->path }, false));
    RunDragLoop(*loop, Qt::CopyAction | Qt::MoveAction | Qt::LinkAction, Qt::CopyAction);
}

void CFolderTreeView::ClearDropHighlight()
{
    if (dropHighlight_) {
        const QModelIndex index = model_.IndexOf(dropHighlight_);
        // The pointer is cleared before the repaint is requested, so the row is drawn without the
        // mark.
        dropHighlight_ = nullptr;
        viewport()->update(visualRect(index));
    }
}

// Works out target and effect for a point and also does the work of hovering: marking the row,
// scrolling near the edge, opening closed folders. dropEvent calls it as well, so a drop gets the
// same judgement as the last move.
std::uint32_t CFolderTreeView::DragOver(const QPoint& point, Qt::KeyboardModifiers keys, FolderNode** target)
{
    ClearDropHighlight();
    const QModelIndex index = indexAt(point);
    FolderNode* node = model_.Node(index);
    *target = node && !node->path.empty() ? node : nullptr;
    const DropTarget kind = *target ? DropTarget::TreeItem : DropTarget::TreeNothing;
    const bool fromList = DragState().dragSourceState == 1;
    const bool same = *target && SameFileSystem(node->path, DragState().dragSourceFolder);
    std::uint32_t effect
        = DropEffectFor(DropBaseAnswer(kind, fromList, same), keys & Qt::ControlModifier, keys & Qt::ShiftModifier);
    if (*target) {
        dropHighlight_ = node;
        viewport()->update(visualRect(index));
    }
    const std::int64_t now = DragClockMs();
    // The scroll bit is added to the effect only for the drag's answer; dropEvent masks it out.
    if (ScrollPaneForDrag(*this, autoScroll_, point))
        effect |= kDropEffectScroll;
    // Resting on a closed folder opens it.
    if (node && model_.hasChildren(index) && !isExpanded(index)) {
        if (hoverExpand_.Due(reinterpret_cast<std::uintptr_t>(node), now))
            Expand(node);
    } else {
        hoverExpand_.Reset();
    }
    return effect;
}

void CFolderTreeView::dragEnterEvent(QDragEnterEvent* event)
{
    dragMoveEvent(event);
}

void CFolderTreeView::dragMoveEvent(QDragMoveEvent* event)
{
    // Only lists of files are of use here; other data is ignored before any row is marked.
    if (!event->mimeData()->hasFormat("text/uri-list")) {
        event->ignore();
        return;
    }
    FolderNode* target = nullptr;
    AnswerDragOver(event, DragOver(event->position().toPoint(), event->modifiers(), &target));
}

void CFolderTreeView::dragLeaveEvent(QDragLeaveEvent* event)
{
    // The drag may come back later, so the mark, the scrolling and the waiting time all start
    // afresh.
    ClearDropHighlight();
    autoScroll_.Reset();
    hoverExpand_.Reset();
    event->accept();
}

void CFolderTreeView::dropEvent(QDropEvent* event)
{
    const QPoint point = event->position().toPoint();
    FolderNode* target = nullptr;
    // Judged anew from the position and keys at the moment of the drop, since they may differ from
    // the last move.
    const std::uint32_t effect = DragOver(point, event->modifiers(), &target) & ~kDropEffectScroll;
    ClearDropHighlight();
    autoScroll_.Reset();
    hoverExpand_.Reset();
    const std::vector<std::string> files = FileListFromMimeData(event->mimeData());
    // Stays at none when there is no target, no file or no permitted effect, and the drag's source
    // is then told that nothing was done.
    std::uint32_t done = kDropEffectNone;
    if (target && !files.empty() && effect != kDropEffectNone)
        done = DropFilesIntoFolder(*jobs_, files, target->path, effect, viewport()->mapToGlobal(point));
    AnswerDrop(event, done);
}

} // namespace engine

// A list that takes files and folders dropped from the file manager, tests them against its drop
// mode and inserts them at the top or hands them to its owner.
#pragma once

#include <QListWidget>

#include <functional>
#include <string>
#include <vector>

namespace app {

class CFileDropListCtrl;

// Kinds handed to a drop callback.
constexpr int kDroppedFolder = 64;
constexpr int kDroppedFile = 128;

// Mask bits of a drop mode.
enum : int {
    kDropFiles = 0x01,
    kDropFolders = 0x02,
    kDropAllowDuplicates = 0x04,
    kDropExtensionOnly = 0x10,
    kDropToCallback = 0x20,
};

struct FileDropMode {
    using Callback = std::function<void(CFileDropListCtrl& list, const std::string& path, int* kind)>;
    int mask = kDropFiles | kDropFolders;
    std::string extension; // with its dot, for kDropExtensionOnly
    Callback callback;     // for kDropToCallback
};

class CFileDropListCtrl : public QListWidget {
    Q_OBJECT
public:
    explicit CFileDropListCtrl(QWidget* parent = nullptr);

    // False, changing nothing, for a callback mode without a callback.
    bool SetDropMode(const FileDropMode& mode);
    const FileDropMode& dropMode() const { return mode_; }
    // Inserts the path at the top; -1 when an equal item is there and repeats are not allowed.
    virtual int InsertPathItem(const std::string& path);
    // Handles dropped names in order: a link entry stands for its target; what does not exist
    // or does not match the mode is passed over.
    void DropFiles(const std::vector<std::string>& names);

protected:
    void dragEnterEvent(QDragEnterEvent* event) override;
    void dragMoveEvent(QDragMoveEvent* event) override;
    void dropEvent(QDropEvent* event) override;

private:
    FileDropMode mode_;
};

// The local file names of a text/uri-list, byte for byte as the file system spells them (names
// that are not UTF-8 survive); other schemes and comment lines are left out.
std::vector<std::string> LocalPathsFromUriList(const QByteArray& uriList);
// The file a freedesktop link entry (a .desktop file of type Link with a file URL) points to;
// the name itself for anything else.
std::string ResolveShortcut(const std::string& name);

} // namespace app

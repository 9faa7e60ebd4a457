// The file browser's item toolkit over the plain file system: item records, column texts,
// size and drive texts, the list filter, the status texts, the trash test and renaming.
#pragma once

#include "engine/core/SizeText.h"

#include <cstdint>
#include <ctime>
#include <string>
#include <vector>

namespace engine {

// What an item can do, as the views test it.
constexpr std::uint32_t SFGAO_CANRENAME = 0x00000010;
constexpr std::uint32_t SFGAO_DROPTARGET = 0x00000100;
constexpr std::uint32_t SFGAO_LINK = 0x00010000;
constexpr std::uint32_t SFGAO_FOLDER = 0x20000000;
constexpr std::uint32_t SFGAO_FILESYSTEM = 0x40000000;

// The attribute letters of the Attributes column.
constexpr std::uint16_t kAttributeReadOnly = 0x01; // not writable by its owner
constexpr std::uint16_t kAttributeHidden = 0x02;   // a dot name
constexpr std::uint16_t kAttributeFolder = 0x10;

struct ShellListItem {
    std::string path; // full path
    std::uint64_t size = 0;
    std::time_t modified = 0;
    std::uint16_t attributes = 0;
    bool detailsLoaded = false;
    std::uint32_t flags = 0; // SFGAO_ bits
};

struct ShellTreeItem {
    std::string path;
    std::uint32_t flags = 0;
    std::uint16_t attributes = 0;
};

// The item of a path, its flags set from what lies there; flags 0 when nothing does.
ShellListItem MakeShellListItem(const std::string& path);
// The same for an entry of an open folder (its descriptor, the entry's name and the type its
// listing gave, the full path), with the details read in the same look at the file: one look
// for an entry that is no link.
ShellListItem MakeShellListItemAt(int folder, const char* name, unsigned char type, std::string path);

inline bool IsFileSystemItem(const ShellListItem& item) { return item.flags & SFGAO_FILESYSTEM; }
inline bool IsFolderItem(const ShellListItem& item) { return item.flags & SFGAO_FOLDER; }
inline bool IsDropTargetItem(const ShellListItem& item) { return item.flags & SFGAO_DROPTARGET; }
inline bool IsLinkItem(const ShellListItem& item) { return item.flags & SFGAO_LINK; }
inline bool CanRenameItem(const ShellListItem& item) { return item.flags & SFGAO_CANRENAME; }

// Size, modification time and attributes, read once and kept (the details flag); false, with
// them cleared, when the item cannot be read.
bool ReadItemDetails(ShellListItem& item);

// ---- column texts ----

enum FileColumn { kColumnName, kColumnSize, kColumnType, kColumnModified, kColumnAttributes };
enum DriveColumn { kDriveColumnName, kDriveColumnType, kDriveColumnTotal, kDriveColumnFree };

// The text of one column of the file set. The type column shows typeName (the MIME type's
// description, which the caller looks up) or, without one, GetFileTypeText's fallback.
std::string GetFileColumnText(ShellListItem& item, int column, const std::string& typeName = {});
// typeName when it is not empty, else "JPG File" for a.jpg, "File" for a name without extension.
std::string GetFileTypeText(const std::string& path, const std::string& typeName);
// The modification time as the short date and the time without seconds, in local time.
std::string FormatModifiedText(std::time_t time);
// "R" and "H" as the attribute bits say, in that order.
std::string FormatAttributesText(std::uint16_t attributes);

// A mounted file system as the drive list shows it.
struct DriveItem {
    std::string name;       // shown name
    std::string root;       // mount point
    std::string fileSystem; // its type as the mount table names it ("ext4", "tmpfs", ...)
};
std::string GetDriveColumnText(const DriveItem& drive, int column);
// "RAM Disk", "Network Connection", "CD-ROM Disc", "Removable Disk" (media mounts) or "Local Disk".
std::string GetDriveTypeText(const std::string& fileSystem, const std::string& root);
// A disc, or a medium mounted where the desktop mounts what is plugged in: its contents come and
// go with the medium.
bool IsRemovableDrive(const std::string& fileSystem, const std::string& root);
// Free bytes for the user and total bytes of the file system holding the path.
bool GetDriveFreeSpace(const std::string& path, std::uint64_t& bytes);
bool GetDriveTotalSize(const std::string& path, std::uint64_t& bytes);

// ---- sizes and numbers ----

// The value with that many decimals, thousands grouped when asked, in the locale's separators.
std::string FormatDecimal(double value, int decimals, bool group);

// ---- filter ----

constexpr std::uint32_t kFilterOn = 0x10;
// True when the file name part of the name, in upper case, matches one of the ';'-separated
// patterns as a whole ('*' any run, '?' any one character).
bool MatchesFilterPatterns(const std::string& name, const std::string& patterns);
bool ItemPassesFilter(const ShellListItem& item, std::uint32_t filterFlags, const std::string& patterns);

// ---- status texts ----

// The browser's status bar as these texts reach it.
class BrowserStatusBar {
public:
    virtual ~BrowserStatusBar() = default;
    virtual void SetPaneText(int pane, const std::string& text) = 0;
};
// Kind 0 "n object(s) selected" with the size, 1 "n object(s) ", 2 "n object(s) - unsorted",
// 3 "Scanning..." (pane 1 unchanged). Pane 0's text is kept as the last status text.
void SetBrowserStatusText(BrowserStatusBar& bar, unsigned long count, std::uint64_t size, int kind);
const std::string& LastBrowserStatusText();

// ---- folders ----

// True for the user's trash and the trash folders at the top of mounts (with or without their
// "files" folder): what lands there is trashed, not copied.
bool IsRecycleBinFolder(const std::string& folder);
// The Send To folder: "SendTo" in the engine's data folder.
std::string GetSendToFolderPath();
// Where the desktop's file sharing keeps the user's shares: one small file a share, whose
// "path=" line names the shared folder (Samba's user shares).
constexpr const char* kUserSharesFolder = "/var/lib/samba/usershares";
// The absolute folder paths the share files of the folder name, each once; files that are too
// large or carry no usable path are passed over. Empty when the folder cannot be read.
std::vector<std::string> ReadUserSharePaths(const std::string& folder = kUserSharesFolder);

// Renames the item inside its folder. Refused, the item untouched, for a name that is no single
// entry ("", ".", "..", '/' or NUL in it) and for a name already taken.
bool RenameShellItem(const std::string& path, const std::string& newName);

} // namespace engine

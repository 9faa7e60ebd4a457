// Item records, column texts, size texts, filter, status texts and the trash test.
#include "engine/browser/ShellItems.h"

#include "engine/core/Utilities.h"
#include "engine/res/resource.h"
#include "platform/userdirs.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <filesystem>
#include <string_view>

#include <dirent.h>
#include <fcntl.h>
#include <stdio.h>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <unistd.h>

namespace engine {

namespace fs = std::filesystem;

namespace {

// The resource text with its one "%lu" replaced by the count.
std::string withCount(unsigned id, unsigned long count)
{
    std::string text = LoadResCString(id);
    const std::size_t at = text.find("%lu");
    if (at != std::string::npos)
        text.replace(at, 3, std::to_string(count));
    return text;
}

// Lowers the letters of text but not those of tail, so tail must be given in lower case:
// "A.DESKTOP" ends with ".desktop", while a tail ".DESKTOP" matches nothing.
bool endsWithIgnoringCase(const std::string& text, std::string_view tail)
{
    if (text.size() < tail.size())
        return false;
    for (std::size_t i = 0; i < tail.size(); ++i) {
        char a = text[text.size() - tail.size() + i], b = tail[i];
        if (a >= 'A' && a <= 'Z')
            a = static_cast<char>(a + 32);
        if (a != b)
            return false;
    }
    return true;
}

std::string upperAscii(std::string text)
{
    for (char& c : text)
        if (c >= 'a' && c <= 'z')
            c = static_cast<char>(c - 32);
    return text;
}

// Digits grouped by three with ',' ("1,048,576").
// Whole-text glob: '*' any run (also empty), '?' any one byte. Backtracks to the last '*', so it
// runs in time proportional to name x pattern at worst.
bool globMatches(std::string_view name, std::string_view pattern)
{
    // starP is the place of the last '*' met and starN the name position where its rest is being
    // tried. On a mismatch the '*' takes one byte more and the pattern goes on from behind it.
    // "AAB" against "*AB": the first A matches, the second fails against B, starN goes from 0 to
    // 1, and AB then matches to the end.
    std::size_t n = 0, p = 0, starP = std::string_view::npos, starN = 0;
    while (n < name.size()) {
        if (p < pattern.size() && (pattern[p] == '?' || pattern[p] == name[n])) {
            ++n, ++p;
        } else if (p < pattern.size() && pattern[p] == '*') {
            starP = p++;
            starN = n;
        } else if (starP != std::string_view::npos) {
            p = starP + 1;
            n = ++starN;
        } else {
            return false;
        }
    }
    // The name is used up, so the rest of the pattern may only be stars, which match nothing: "A"
    // passes "A*" but not "A?".
    while (p < pattern.size() && pattern[p] == '*')
        ++p;
    return p == pattern.size();
}

bool statPath(const std::string& path, struct stat& info)
{
    return !path.empty() && ::stat(path.c_str(), &info) == 0;
}

} // namespace

namespace {

// own describes the entry itself, target what it leads to; target counts only when followed is
// true. A link to a folder therefore gets the link, folder and drop target bits together.
// item.path must be set already for the ".desktop" test.
void setFlags(ShellListItem& item, const struct stat& own, bool followed, const struct stat& target)
{
    item.flags = SFGAO_FILESYSTEM | SFGAO_CANRENAME;
    if (S_ISLNK(own.st_mode) || endsWithIgnoringCase(item.path, ".desktop"))
        item.flags |= SFGAO_LINK;
    if (followed && S_ISDIR(target.st_mode))
        item.flags |= SFGAO_FOLDER | SFGAO_DROPTARGET;
}

// Callers pass the stat of the target, so a link shows the size and time of what it leads to,
// while the hidden bit comes from the link's own name in item.path. detailsLoaded then spares
// ReadItemDetails another look.
void setDetails(ShellListItem& item, const struct stat& info)
{
    item.size = S_ISDIR(info.st_mode) ? 0 : static_cast<std::uint64_t>(info.st_size);
    item.modified = info.st_mtime;
    item.attributes = 0;
    if (!(info.st_mode & S_IWUSR))
        item.attributes |= kAttributeReadOnly;
    const char* name = GetFileNamePart(item.path.c_str());
    if (name[0] == '.')
        item.attributes |= kAttributeHidden;
    if (S_ISDIR(info.st_mode))
        item.attributes |= kAttributeFolder;
    item.detailsLoaded = true;
}

} // namespace

ShellListItem MakeShellListItem(const std::string& path)
{
    ShellListItem item;
    item.path = path;
    struct stat own { };
    // lstat looks at the entry itself, so a dangling link still gets its flags. The details stay
    // unread until ReadItemDetails is called for them.
    if (path.empty() || ::lstat(path.c_str(), &own) != 0)
        return item;
    struct stat target { };
    const bool followed = statPath(path, target);
    setFlags(item, own, followed, target);
    return item;
}

ShellListItem MakeShellListItemAt(int folder, const char* name, unsigned char type, std::string path)
{
    ShellListItem item;
    item.path = std::move(path);
    struct stat target { };
    const bool followed = ::fstatat(folder, name, &target, 0) == 0;
    // For an entry that is no link both looks would give the same answer, so the first serves as
    // both. When the first fails, the second tells a dangling link, which keeps its flags, from an
    // entry that is gone.
    struct stat own = target;
    // Only a link (or an entry of unknown type) differs from what it leads to.
    if ((type == DT_LNK || type == DT_UNKNOWN || !followed) && ::fstatat(folder, name, &own, AT_SYMLINK_NOFOLLOW) != 0)
        return item;
    setFlags(item, own, followed, target);
    if (followed)
        setDetails(item, target);
    return item;
}

bool ReadItemDetails(ShellListItem& item)
{
    if (item.detailsLoaded)
        return true;
    struct stat info { };
    if (!statPath(item.path, info)) {
        // detailsLoaded stays false, so the next call looks again and picks up a file that has
        // come back.
        item.size = 0;
        item.modified = 0;
        item.attributes = 0;
        return false;
    }
    setDetails(item, info);
    return true;
}

std::string FormatModifiedText(std::time_t time)
{
    std::tm local {};
    if (!localtime_r(&time, &local))
        return {};
    // % 100 holds each field to two digits, so "09:05" and its closing NUL take 6 of the 8 bytes.
    char clock[8];
    std::snprintf(clock, sizeof clock, "%02d:%02d", local.tm_hour % 100, local.tm_min % 100);
    return GetShortDateText(local) + " " + clock;
}

std::string FormatAttributesText(std::uint16_t attributes)
{
    std::string text;
    if (attributes & kAttributeReadOnly)
        text += 'R';
    if (attributes & kAttributeHidden)
        text += 'H';
    return text;
}

std::string GetFileTypeText(const std::string& path, const std::string& typeName)
{
    if (!typeName.empty())
        return typeName;
    const std::string extension = GetFileExtension(GetFileNamePart(path.c_str()));
    const std::string file = LoadResCString(res::IDS_FILE);
    return extension.empty() ? file : upperAscii(extension) + " " + file;
}

std::string GetFileColumnText(ShellListItem& item, int column, const std::string& typeName)
{
    switch (column) {
    case kColumnName:
        return GetFileNamePart(item.path.c_str());
    case kColumnSize:
        return ReadItemDetails(item) && !IsFolderItem(item) ? FormatSizeKB(item.size) : std::string();
    case kColumnType:
        return IsFileSystemItem(item) ? GetFileTypeText(item.path, typeName)
                                      : LoadResCString(res::IDS_SYSTEM_FOLDER);
    case kColumnModified:
        return ReadItemDetails(item) ? FormatModifiedText(item.modified) : std::string();
    case kColumnAttributes:
        return ReadItemDetails(item) ? FormatAttributesText(item.attributes) : std::string();
    default:
        return {};
    }
}

namespace {

bool isDisc(const std::string& fileSystem)
{
    return fileSystem == "iso9660" || fileSystem == "udf";
}

bool isMediaMount(const std::string& root)
{
    // The closing slash belongs to the prefix: "/mnt/usb" is a media mount, "/mnt" itself is not.
    for (const char* media : { "/media/", "/run/media/", "/mnt/" })
        if (root.rfind(media, 0) == 0)
            return true;
    return false;
}

} // namespace

std::string GetDriveTypeText(const std::string& fileSystem, const std::string& root)
{
    // The file system type is tested before the mount point: an nfs share at "/mnt/server" is a
    // network connection, though its place alone would make it a removable disk.
    if (fileSystem == "tmpfs" || fileSystem == "ramfs")
        return LoadResCString(res::IDS_DRIVE_RAM);
    for (const char* network : { "nfs", "nfs4", "cifs", "smb3", "smbfs", "sshfs", "fuse.sshfs", "9p", "afs" })
        if (fileSystem == network)
            return LoadResCString(res::IDS_DRIVE_NETWORK);
    if (isDisc(fileSystem))
        return LoadResCString(res::IDS_DRIVE_CDROM);
    if (isMediaMount(root))
        return LoadResCString(res::IDS_DRIVE_REMOVABLE);
    return LoadResCString(res::IDS_DRIVE_LOCAL);
}

bool IsRemovableDrive(const std::string& fileSystem, const std::string& root)
{
    return isDisc(fileSystem) || isMediaMount(root);
}

bool GetDriveFreeSpace(const std::string& path, std::uint64_t& bytes)
{
    struct statvfs info { };
    if (path.empty() || ::statvfs(path.c_str(), &info) != 0)
        return false;
    // f_bavail leaves out the blocks reserved for root and counts in units of f_frsize: 1000
    // blocks of 4096 bytes are 4,096,000. The cast keeps the product 64 bits wide.
    bytes = static_cast<std::uint64_t>(info.f_bavail) * info.f_frsize;
    return true;
}

bool GetDriveTotalSize(const std::string& path, std::uint64_t& bytes)
{
    struct statvfs info { };
    if (path.empty() || ::statvfs(path.c_str(), &info) != 0)
        return false;
    bytes = static_cast<std::uint64_t>(info.f_blocks) * info.f_frsize;
    return true;
}

std::string GetDriveColumnText(const DriveItem& drive, int column)
{
    std::uint64_t bytes = 0;
    switch (column) {
    case kDriveColumnName:
        return drive.name;
    case kDriveColumnType:
        return GetDriveTypeText(drive.fileSystem, drive.root);
    case kDriveColumnTotal:
        return GetDriveTotalSize(drive.root, bytes) ? FormatFileSize(bytes) : std::string();
    case kDriveColumnFree:
        return GetDriveFreeSpace(drive.root, bytes) ? FormatFileSize(bytes) : std::string();
    default:
        return {};
    }
}

std::string FormatDecimal(double value, int decimals, bool group)
{
    std::string text = FormatFixed(value, decimals < 0 ? 0 : decimals);
    if (text.empty())
        return text;
    if (group)
        InsertThousandsSeparators(text);
    // A bare ".50" becomes "0.50". This has to come before LocalizeDecimalPoint, after which the
    // first character may no longer be a '.'.
    if (text[0] == '.')
        text.insert(0, 1, '0');
    LocalizeDecimalPoint(text);
    return text;
}

bool MatchesFilterPatterns(const std::string& name, const std::string& patterns)
{
    // Only the name is raised to upper case, so the patterns must already be: "*.JPG" finds
    // "a.jpg", "*.jpg" does not.
    const std::string upper = upperAscii(GetFileNamePart(name.c_str()));
    std::string_view rest = patterns;
    while (true) {
        // With "*.BMP;*.JPG" end is 5 and six bytes are cut off, leaving "*.JPG". There end is
        // npos, substr takes all that is left, and the loop stops after it. Empty patterns are
        // skipped, so an empty list matches no name.
        const std::size_t end = rest.find(';');
        const std::string_view pattern = rest.substr(0, end);
        if (!pattern.empty() && globMatches(upper, pattern))
            return true;
        if (end == std::string_view::npos)
            return false;
        rest.remove_prefix(end + 1);
    }
}

bool ItemPassesFilter(const ShellListItem& item, std::uint32_t filterFlags, const std::string& patterns)
{
    // With the filter off even an item without a path passes. With it on, the folder flag is not
    // consulted: a folder needs a matching name too.
    if (!(filterFlags & kFilterOn))
        return true;
    if (item.path.empty())
        return false;
    return MatchesFilterPatterns(item.path, patterns);
}

namespace {
// One text for the whole program, built on first use. LastBrowserStatusText hands out a reference
// to it, so a caller that keeps the reference sees it change with the next status.
std::string& lastStatusText()
{
    static std::string text;
    return text;
}
} // namespace

void SetBrowserStatusText(BrowserStatusBar& bar, unsigned long count, std::uint64_t size, int kind)
{
    std::string first;
    switch (kind) {
    case 0:
        first = withCount(res::IDS_STATUS_SELECTED, count);
        bar.SetPaneText(0, first);
        bar.SetPaneText(1, FormatFileSize(size));
        break;
    case 1:
    case 2:
        first = withCount(kind == 1 ? res::IDS_STATUS_OBJECTS : res::IDS_STATUS_UNSORTED, count);
        bar.SetPaneText(0, first);
        bar.SetPaneText(1, std::string());
        break;
    case 3:
        first = LoadResCString(res::IDS_STATUS_SCANNING);
        bar.SetPaneText(0, first);
        break;
    default:
        return;
    }
    lastStatusText() = first;
}

const std::string& LastBrowserStatusText()
{
    return lastStatusText();
}

bool IsRecycleBinFolder(const std::string& folder)
{
    if (folder.empty())
        return false;
    std::error_code ec;
    // Resolves links and dots as far as the path exists, so a trash reached through a link is
    // recognised and one not yet created can be compared.
    fs::path path = fs::weakly_canonical(fs::path(folder), ec);
    if (ec)
        return false;
    if (!path.has_filename())
        path = path.parent_path();
    // One "files" level is taken off, so both Trash and Trash/files match; a folder deeper inside,
    // such as Trash/files/old, does not.
    if (path.filename() == "files")
        path = path.parent_path();
    const std::string dataHome = platform::GetDataHome();
    if (!dataHome.empty()) {
        const fs::path home = fs::weakly_canonical(fs::path(dataHome) / "Trash", ec);
        if (!ec && path == home)
            return true;
    }
    // The two forms at the top of a mount: for user 1000 they are ".Trash-1000" and ".Trash/1000".
    // Another user's trash does not match.
    const std::string uid = std::to_string(::getuid());
    const std::string name = path.filename().string();
    if (name == ".Trash-" + uid)
        return true;
    return name == uid && path.parent_path().filename() == ".Trash";
}

std::string GetSendToFolderPath()
{
    std::string root = GetDataRootFolder();
    while (root.size() > 1 && root.back() == '/')
        root.pop_back();
    return JoinPath(root, "SendTo");
}

bool RenameShellItem(const std::string& path, const std::string& newName)
{
    if (path.empty() || !IsSafeChildName(newName))
        return false;
    const std::string target = JoinPath(GetFolderOfPath(path), newName);
    if (target.empty() || target == path)
        return false;
    // Never over a taken name, also not one that appears between a check and the rename.
    if (::renameat2(AT_FDCWD, path.c_str(), AT_FDCWD, target.c_str(), RENAME_NOREPLACE) == 0)
        return true;
    // These two errors can mean that the kernel or the file system does not support the no-replace
    // flag, so ShellRenameFile takes over. Others, a taken name (EEXIST) among them, are final.
    if (errno != EINVAL && errno != ENOSYS)
        return false;
    return ShellRenameFile(path, target) == 1;
}

std::vector<std::string> ReadUserSharePaths(const std::string& folder)
{
    // A share file is a few short lines; anything larger, or more files than anyone shares, is
    // not read.
    constexpr std::uintmax_t kMaxShareFile = 16 * 1024;
    constexpr int kMaxShares = 4096;
    std::vector<std::string> paths;
    std::error_code ec;
    fs::directory_iterator it(folder, ec);
    int seen = 0;
    // seen counts the entries looked at, used or not, which bounds the work in a huge folder. An
    // iterator error ends the loop with the paths found so far.
    for (; !ec && it != fs::directory_iterator() && seen < kMaxShares; it.increment(ec), ++seen) {
        // Kept apart from ec, so that one unreadable entry is skipped without ending the loop.
        std::error_code entryError;
        if (!it->is_regular_file(entryError) || it->file_size(entryError) > kMaxShareFile || entryError)
            continue;
        std::FILE* file = std::fopen(it->path().c_str(), "rb");
        if (!file)
            continue;
        std::string text(kMaxShareFile, '\0');
        text.resize(std::fread(text.data(), 1, text.size(), file));
        std::fclose(file);
        std::size_t start = 0;
        while (start < text.size()) {
            std::size_t end = text.find('\n', start);
            if (end == std::string::npos)
                end = text.size();
            std::string_view line(text.data() + start, end - start);
            if (!line.empty() && line.back() == '\r')
                line.remove_suffix(1);
            // The first "path=" line decides, usable or not: "path=/srv/pics/" gives "/srv/pics",
            // while "path=docs" is dropped as relative and later lines are not looked at.
            if (line.substr(0, 5) == "path=") {
                std::string path(line.substr(5));
                while (path.size() > 1 && path.back() == '/')
                    path.pop_back();
                // Compared after the closing slashes are gone, so "/a" and "/a/" count as one
                // share.
                if (!path.empty() && path.front() == '/' && path.find('\0') == std::string::npos
                    && std::find(paths.begin(), paths.end(), path) == paths.end())
                    paths.push_back(std::move(path));
                break;
            }
            start = end + 1;
        }
    }
    return paths;
}

} // namespace engine

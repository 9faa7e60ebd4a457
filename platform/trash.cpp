// The freedesktop trash: "files" holds the trashed items, "info" one record for each.
#include "platform/trash.h"

#include "platform/urilist.h"
#include "platform/userdirs.h"

#include <cerrno>
#include <cstdio>
#include <ctime>
#include <filesystem>
#include <utility>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace platform {

namespace {

namespace fs = std::filesystem;

TrashResult outcome(TrashStatus status, int error = 0, std::string trashedPath = {})
{
    return {status, error, std::move(trashedPath)};
}

// Names tried for one item before giving up: "name", "name.2", "name.3", ...
constexpr int kMaxNameTries = 10000;

bool isOwnFolder(const std::string& path)
{
    struct stat info { };
    return ::lstat(path.c_str(), &info) == 0 && S_ISDIR(info.st_mode) && info.st_uid == ::getuid();
}

// The folder, made with owner-only access when missing; false when it is no usable folder.
bool ensureFolder(const std::string& path)
{
    if (::mkdir(path.c_str(), 0700) == 0)
        return true;
    struct stat info { };
    return errno == EEXIST && ::lstat(path.c_str(), &info) == 0 && S_ISDIR(info.st_mode);
}

// Creates the folder and its missing parents; the new ones are the user's alone.
bool ensureFolderPath(const fs::path& path)
{
    struct stat info { };
    if (::lstat(path.c_str(), &info) == 0)
        return S_ISDIR(info.st_mode);
    if (path.has_parent_path() && path.parent_path() != path && !ensureFolderPath(path.parent_path()))
        return false;
    return ensureFolder(path.string());
}

// The device of the path, or of its nearest existing parent (the trash may not exist yet).
bool deviceOfNearest(fs::path path, dev_t& device)
{
    for (;;) {
        struct stat info { };
        if (::stat(path.c_str(), &info) == 0) {
            device = info.st_dev;
            return true;
        }
        if (!path.has_parent_path() || path.parent_path() == path)
            return false;
        path = path.parent_path();
    }
}

std::string localTimeStamp()
{
    std::time_t now = std::time(nullptr);
    std::tm local {};
    localtime_r(&now, &local);
    char stamp[32];
    std::strftime(stamp, sizeof stamp, "%Y-%m-%dT%H:%M:%S", &local);
    return stamp;
}

bool writeAll(int fd, const std::string& text)
{
    std::size_t done = 0;
    while (done < text.size()) {
        ssize_t n = ::write(fd, text.data() + done, text.size() - done);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            return false;
        done += static_cast<std::size_t>(n);
    }
    return true;
}

// Moves the item into the trash folder under a free name. The record is made first, with
// O_EXCL, which is what reserves the name against another program trashing at the same time.
TrashResult moveInto(const fs::path& trash, const fs::path& item, const std::string& recordedPath)
{
    const fs::path files = trash / "files";
    const fs::path info = trash / "info";
    if (!ensureFolder(trash.string()) || !ensureFolder(files.string()) || !ensureFolder(info.string()))
        return outcome(TrashStatus::NoTrash, errno);
    const std::string record =
        "[Trash Info]\nPath=" + PercentEncodePath(recordedPath) + "\nDeletionDate=" + localTimeStamp() + "\n";
    const std::string name = item.filename().string();
    for (int n = 1; n <= kMaxNameTries; ++n) {
        const std::string candidate = n == 1 ? name : name + "." + std::to_string(n);
        const fs::path infoFile = info / (candidate + ".trashinfo");
        int fd = ::open(infoFile.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
        if (fd < 0) {
            if (errno == EEXIST)
                continue;
            return outcome(TrashStatus::NoTrash, errno);
        }
        const bool written = writeAll(fd, record);
        const int writeError = errno;
        ::close(fd);
        if (!written) {
            ::unlink(infoFile.c_str());
            return outcome(TrashStatus::NoTrash, writeError);
        }
        const fs::path target = files / candidate;
        struct stat taken { };
        if (::lstat(target.c_str(), &taken) == 0) {
            // An item without its record: the name is not free. Keep the reservation out of
            // the way of whoever owns that item.
            ::unlink(infoFile.c_str());
            continue;
        }
        if (::rename(item.c_str(), target.c_str()) != 0) {
            const int error = errno;
            ::unlink(infoFile.c_str());
            return outcome(error == EXDEV ? TrashStatus::NoTrash : TrashStatus::Failed, error);
        }
        return outcome(TrashStatus::Moved, 0, target.string());
    }
    return outcome(TrashStatus::Failed, EEXIST);
}

} // namespace

std::string TopDirTrashFolder(const std::string& topdir)
{
    if (topdir.empty())
        return {};
    const std::string uid = std::to_string(::getuid());
    const fs::path shared = fs::path(topdir) / ".Trash";
    struct stat info { };
    // A shared trash that is a link or lacks the sticky bit could let others read or swap what
    // is put there; it is passed over for the user's own.
    if (::lstat(shared.c_str(), &info) == 0 && S_ISDIR(info.st_mode) && (info.st_mode & S_ISVTX)) {
        const std::string own = (shared / uid).string();
        if (ensureFolder(own) && isOwnFolder(own))
            return own;
    }
    const std::string own = (fs::path(topdir) / (".Trash-" + uid)).string();
    if (ensureFolder(own) && isOwnFolder(own))
        return own;
    return {};
}

TrashResult MoveToTrash(const std::string& path)
{
    if (path.empty())
        return outcome(TrashStatus::Missing);
    std::error_code error;
    fs::path item = fs::absolute(fs::path(path), error).lexically_normal();
    if (error)
        return outcome(TrashStatus::Failed, error.value());
    if (!item.has_filename()) // "folder/" names the folder
        item = item.parent_path();
    struct stat itemInfo { };
    if (::lstat(item.c_str(), &itemInfo) != 0) {
        const int lookError = errno;
        return outcome(lookError == ENOENT ? TrashStatus::Missing : TrashStatus::Failed, lookError);
    }
    const std::string name = item.filename().string();
    if (name.empty() || name == "." || name == "..")
        return outcome(TrashStatus::Failed, EINVAL);
    // The folder's links resolved, so the record names where the item really was.
    const fs::path parent = fs::canonical(item.parent_path(), error);
    if (error)
        return outcome(TrashStatus::Failed, error.value());
    item = parent / name;
    struct stat parentInfo { };
    if (::stat(parent.c_str(), &parentInfo) != 0)
        return outcome(TrashStatus::Failed, errno);
    if (parentInfo.st_dev != itemInfo.st_dev) // a mount point cannot be moved
        return outcome(TrashStatus::Failed, EBUSY);

    const std::string dataHome = GetDataHome();
    dev_t homeDevice {};
    if (!dataHome.empty() && deviceOfNearest(fs::path(dataHome) / "Trash", homeDevice) &&
        homeDevice == itemInfo.st_dev) {
        const fs::path trash = fs::path(dataHome) / "Trash";
        if (!ensureFolderPath(trash))
            return outcome(TrashStatus::NoTrash, errno);
        return moveInto(trash, item, item.string());
    }

    // Another file system: its own trash at the top of the mount, so nothing is copied across.
    fs::path top = parent;
    while (top.has_parent_path() && top.parent_path() != top) {
        struct stat up { };
        if (::stat(top.parent_path().c_str(), &up) != 0 || up.st_dev != itemInfo.st_dev)
            break;
        top = top.parent_path();
    }
    const std::string trash = TopDirTrashFolder(top.string());
    if (trash.empty())
        return outcome(TrashStatus::NoTrash, errno);
    // Kept relative to the mount's top, so the record still holds where it is mounted elsewhere.
    return moveInto(trash, item, item.lexically_relative(top).string());
}

} // namespace platform

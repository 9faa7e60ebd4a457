// Whole-file reads and replacing writes.
#include "platform/files.h"

#include "platform/msgbox.h"

#include <atomic>
#include <cstdio>
#include <cerrno>
#include <filesystem>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace platform {

// Reads whole files into a string or a global memory block, and replaces files through a temporary
// one, so that another process opening the path finds the old content or the new, not a mixture.
// Both readers accept regular files only, checking the open descriptor rather than the path.
// ReadFileBytes and WriteFileReplacing report failure through their result, with the cause in
// errno. LoadOrSaveTextFile joins these two to the caller's parser or writer and shows a message
// box on failure.
std::optional<std::string> ReadFileBytes(const std::string& path)
{
    int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        return std::nullopt;
    // Whatever fails, errno says why once the file is closed.
    auto fail = [fd](int error) -> std::optional<std::string> {
        ::close(fd);
        errno = error;
        return std::nullopt;
    };
    struct stat info { };
    if (::fstat(fd, &info) != 0)
        return fail(errno);
    if (!S_ISREG(info.st_mode))
        return fail(S_ISDIR(info.st_mode) ? EISDIR : EINVAL);
    std::string content;
    char buffer[65536];
    for (;;) {
        ssize_t n = ::read(fd, buffer, sizeof buffer);
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0)
            return fail(errno);
        if (n == 0)
            break;
        content.append(buffer, static_cast<std::size_t>(n));
    }
    ::close(fd);
    return content;
}

// The block returned belongs to the caller, who has to free it; null stands for any failure,
// including a path that is not a regular file.
HGLOBAL ReadFileBlock(const std::string& path)
{
    int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        return nullptr;
    struct stat info { };
    HGLOBAL block = nullptr;
    if (::fstat(fd, &info) == 0 && S_ISREG(info.st_mode) && info.st_size >= 0)
        block = GlobalAlloc(GMEM_MOVEABLE | GMEM_NOZEROFILL, static_cast<std::size_t>(info.st_size));
    if (block) {
        auto* data = static_cast<char*>(GlobalLock(block));
        const std::size_t size = GlobalSize(block);
        // Reading stops at the block's size, so a file that grows meanwhile is cut at that length,
        // while an early end of file leaves filled short.
        std::size_t filled = 0;
        bool failed = false;
        while (filled < size) {
            ssize_t n = ::read(fd, data + filled, size - filled);
            if (n < 0 && errno == EINTR)
                continue;
            failed = n < 0;
            if (n <= 0)
                break;
            filled += static_cast<std::size_t>(n);
        }
        // Unlocked before the resize below, which may have to move the block.
        GlobalUnlock(block);
        // A file that shrank since it was measured gives what it still holds; a failed read nothing.
        if (failed || (filled < size && !GlobalReAlloc(block, filled, GMEM_MOVEABLE)))
            block = GlobalFree(block);
    }
    ::close(fd);
    return block;
}

namespace {

bool writeAll(int fd, std::string_view bytes)
{
    while (!bytes.empty()) {
        ssize_t n = ::write(fd, bytes.data(), bytes.size());
        if (n < 0) {
            if (errno == EINTR)
                continue;
            return false;
        }
        // write may take only part of the bytes; the rest goes into the next round.
        bytes.remove_prefix(static_cast<std::size_t>(n));
    }
    return true;
}

} // namespace

bool WriteFileReplacing(const std::string& path, std::string_view bytes)
{
    namespace fs = std::filesystem;
    std::error_code ec;
    std::string target = path;
    // rename would put the new file in place of the link itself, so the link is resolved and the
    // file behind it replaced.
    if (fs::is_symlink(path, ec)) {
        fs::path resolved = fs::weakly_canonical(path, ec);
        if (ec) {
            errno = ec.value();
            return false;
        }
        target = resolved.string();
    }

    // A name unique within this process (pid and counter) and created exclusively,
    // so that neither other threads nor other processes can collide with it.
    static std::atomic<unsigned> counter { 0 };
    std::string temp;
    int fd = -1;
    for (int attempt = 0; attempt < 100 && fd < 0; ++attempt) {
        // The temporary file sits beside the target because rename cannot cross file systems.
        temp = target + ".tmp-" + std::to_string(::getpid()) + "-" + std::to_string(counter++);
        fd = ::open(temp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
        // Only a name already taken is worth another try; a missing folder or a denied permission
        // would fail each time.
        if (fd < 0 && errno != EEXIST)
            return false;
    }
    if (fd < 0)
        return false;

    // The replacement keeps the permissions of the file it replaces.
    struct stat old { };
    // fchmod is not subject to the umask, as the mode given to open is. With no old file, 0666
    // less the umask stands.
    if (::stat(target.c_str(), &old) == 0)
        ::fchmod(fd, old.st_mode & 07777);

    // The data is flushed before the rename, or a crash could leave the name pointing at a file
    // whose content never reached the disk.
    bool ok = writeAll(fd, bytes) && ::fsync(fd) == 0;
    // close stands first so that the descriptor is released even when the write failed.
    ok = (::close(fd) == 0) && ok;
    if (ok)
        ok = ::rename(temp.c_str(), target.c_str()) == 0;
    if (!ok) {
        // The caller reports why the write failed, not how the clean-up went.
        const int error = errno;
        ::unlink(temp.c_str());
        errno = error;
    }
    return ok;
}

std::string ProgramFilePath()
{
    std::error_code error;
    // On Linux this link leads to the running executable, whatever the working directory or
    // argv[0] say.
    const std::filesystem::path path = std::filesystem::read_symlink("/proc/self/exe", error);
    return error ? std::string() : path.string();
}

bool LoadOrSaveTextFile(bool load, const std::string& path, const std::function<bool(std::string_view)>& read,
    const std::function<std::string()>& write)
{
    // Returns false so that a failing branch can show its message and return in one statement. A
    // path too long for the buffer is cut by snprintf.
    auto show = [&](const char* format) {
        char message[4200];
        std::snprintf(message, sizeof message, format, path.c_str());
        MessageBox(message, {}, MB_OK);
        return false;
    };
    if (load) {
        std::optional<std::string> bytes = ReadFileBytes(path);
        if (!bytes)
            return show("Unable to open file %s");
        if (!read(*bytes))
            return show("Error in reading file %s");
        return true;
    }
    // write() produces the whole text before the file system is touched, so if it throws, the old
    // file stays as it was.
    if (!WriteFileReplacing(path, write()))
        return show("Unable to open file %s");
    return true;
}

} // namespace platform

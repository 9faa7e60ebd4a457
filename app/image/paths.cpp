// Path arithmetic, file and folder tests and folder creation.
#include "app/image/paths.h"

#include "platform/files.h"

#include <algorithm>
#include <cerrno>
#include <climits>
#include <filesystem>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace app {

namespace fs = std::filesystem;

std::string JoinPath(const std::string& folder, const std::string& name)
{
    std::string result = folder;
    if (result.empty() || result.back() != '/')
        result += '/';
    result += (!name.empty() && name.front() == '/') ? name.substr(1) : name;
    return result;
}

std::string GetFolderPart(const std::string& path)
{
    auto slash = path.rfind('/');
    return slash == std::string::npos ? std::string() : path.substr(0, slash);
}

bool StripLastPathComponent(std::string& path)
{
    auto slash = path.rfind('/');
    if (slash == std::string::npos)
        return false;
    path.resize(slash);
    return true;
}

std::string FindFileName(const std::string& path)
{
    auto slash = path.rfind('/');
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

void AbbreviatePath(std::string& path, std::size_t maxLength, bool keepName)
{
    const std::size_t full = path.size();
    if (full <= maxLength)
        return;
    std::string name = FindFileName(path);
    // Only rooted paths have a first folder to keep; "//host/share" stands for a network path.
    if (maxLength < name.size() || path[0] != '/' || (path.size() > 1 && path[1] == '/')) {
        path = keepName ? name : std::string();
        return;
    }
    // The kept head: the first folder, or nothing for a file that lies in the root folder.
    std::size_t headEnd = path.find('/', 1);
    if (headEnd == std::string::npos)
        headEnd = 0;
    if (maxLength < headEnd + 5 + name.size()) {
        path = name;
        return;
    }
    std::size_t rest = headEnd;
    while (headEnd + 4 + (full - rest) > maxLength) {
        std::size_t next = path.find('/', rest + 1);
        if (next == std::string::npos)
            break;
        rest = next;
    }
    path = path.substr(0, headEnd) + "/..." + path.substr(rest);
}

std::string NumberedFileName(const std::string& name, int n)
{
    const std::size_t dot = FindExtensionDot(name);
    return name.substr(0, dot) + " (" + std::to_string(n) + ")" + name.substr(dot);
}

std::string GetModuleFolder()
{
    const std::string path = platform::ProgramFilePath();
    if (path.empty())
        return "./";
    return path.substr(0, path.rfind('/') + 1);
}

PathType GetFileInfo(const std::string& path, std::uint32_t& size)
{
    size = 0;
    struct stat info {};
    if (path.empty() || stat(path.c_str(), &info) != 0)
        return kPathMissing;
    if (S_ISDIR(info.st_mode))
        return kPathFolder;
    size = static_cast<std::uint32_t>(static_cast<std::uint64_t>(info.st_size));
    return kPathFile;
}

PathType GetPathType(const std::string& path)
{
    std::uint32_t size = 0;
    return GetFileInfo(path, size);
}

std::uint32_t GetFileSizeByName(const std::string& path)
{
    std::uint32_t size = 0;
    return GetFileInfo(path, size) == kPathFile ? size : 0;
}

bool IsValidFileName(const std::string& path)
{
    if (path.size() < 2 || path.front() != '/')
        return false;
    if (path.find("//") != std::string::npos)
        return false;
    return path.find_first_of(std::string("*?\"<>|\0", 7)) == std::string::npos;
}

bool CreateFolderPath(const std::string& path)
{
    if (path.empty()) {
        errno = ENOENT;
        return false;
    }
    std::string walk = path;
    if (walk.back() != '/')
        walk += '/';
    for (std::size_t slash = walk.find('/'); slash != std::string::npos; slash = walk.find('/', slash + 1)) {
        if (slash == 0 || walk[slash - 1] == '/')
            continue; // the root, or an empty component
        std::size_t start = walk.rfind('/', slash - 1);
        start = start == std::string::npos ? 0 : start + 1;
        if (walk.compare(start, slash - start, ".") == 0)
            continue;
        std::string folder = walk.substr(0, slash);
        if (mkdir(folder.c_str(), 0777) != 0 && errno != EEXIST && errno != EACCES)
            return false;
    }
    // Passing over "exists" or "denied" must not report a folder that is not there (a file
    // standing in its place, or a parent nobody may write to). The trailing '/' makes the
    // system itself say which it was.
    struct stat info { };
    if (::stat(walk.c_str(), &info) != 0)
        return false;
    if (!S_ISDIR(info.st_mode)) {
        errno = ENOTDIR;
        return false;
    }
    return true;
}

std::optional<std::string> ChildPathInside(const std::string& folder, const std::string& name)
{
    if (folder.empty() || !IsSafeChildName(name))
        return std::nullopt;
    std::error_code error;
    fs::path parent = fs::weakly_canonical(fs::path(folder), error);
    if (error)
        return std::nullopt;
    std::string joined = JoinPath(folder, name);
    // A symbolic link may be removed, but must not lead the caller anywhere else.
    fs::path resolved = fs::weakly_canonical(fs::path(joined), error);
    if (error || resolved.parent_path() != parent || resolved.filename() != fs::path(name))
        return std::nullopt;
    return joined;
}

namespace {

// The absolute path with every link followed, ".." taken physically, and names that do not
// exist kept as they stand. Unlike weakly_canonical, a link whose target is missing counts as
// its target: a file written through it lands there. Nothing on a loop of links.
std::optional<fs::path> resolveLinks(const fs::path& path)
{
    std::vector<fs::path> todo(path.begin(), path.end()); // the names still to walk, last first
    std::reverse(todo.begin(), todo.end());
    fs::path done = "/";
    int links = 0;
    while (!todo.empty()) {
        const fs::path name = todo.back();
        todo.pop_back();
        if (name.empty() || name == "." || name == "/")
            continue;
        if (name == "..") {
            done = done.parent_path();
            continue;
        }
        fs::path next = done / name;
        // Every name is looked at, also past a missing one: ".." may lead back to what exists.
        struct stat info { };
        if (::lstat(next.c_str(), &info) == 0 && S_ISLNK(info.st_mode)) {
            std::error_code error;
            const fs::path target = fs::read_symlink(next, error);
            if (error || ++links > 40)
                return std::nullopt;
            if (target.is_absolute())
                done = "/";
            for (auto it = target.end(); it != target.begin();)
                todo.push_back(*--it);
            continue;
        }
        done = std::move(next);
    }
    return done;
}

} // namespace

bool PathLiesInside(const std::string& folder, const std::string& path)
{
    const auto usable = [](const std::string& text) {
        return !text.empty() && text.front() == '/' && text.find('\0') == std::string::npos;
    };
    if (!usable(folder) || !usable(path))
        return false;
    const std::optional<fs::path> base = resolveLinks(folder);
    const std::optional<fs::path> resolved = resolveLinks(path);
    if (!base || !resolved)
        return false;
    // Compared name by name, so that "/a/bc" never counts as inside "/a/b".
    auto b = base->begin();
    auto r = resolved->begin();
    for (; b != base->end(); ++b, ++r)
        if (r == resolved->end() || *r != *b)
            return false;
    return r != resolved->end();
}

} // namespace app

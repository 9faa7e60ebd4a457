// The engine's small services.
#include "engine/core/Utilities.h"

#include "engine/res/resource.h"
#include "engine/res/strings.h"
#include "platform/beep.h"
#include "platform/desktopentry.h"
#include "platform/files.h"
#include "platform/msgbox.h"
#include "platform/profile.h"
#include "platform/spawn.h"
#include "platform/strings.h"
#include "platform/trash.h"
#include "platform/userdirs.h"

#include <algorithm>
#include <charconv>
#include <cctype>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <dirent.h>
#include <dlfcn.h>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <mutex>
#include <optional>
#include <set>
#include <sys/stat.h>
#include <unistd.h>

namespace engine {

namespace fs = std::filesystem;

namespace {

// Gathers the engine's helpers for text, paths, files, shortcuts, start at log-on, file
// associations, a registry kept in profile sections, and global memory. Later groups build on
// earlier ones: joined paths pass one name check, shortcuts and log-on entries are desktop entry
// files, and associations go through the registry calls. Some results live in function statics,
// among them the resource text, the output file name and the shared text block, so a pointer or
// reference to them holds just until the next call that changes them. Separators and date order
// come from the engine settings.
bool iequals(std::string_view a, std::string_view b)
{
    return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
        return std::tolower(static_cast<unsigned char>(x)) == std::tolower(static_cast<unsigned char>(y));
    });
}

// The length test must come first: with a tail longer than the text the subtraction would wrap.
bool iendsWith(std::string_view text, std::string_view tail)
{
    return text.size() >= tail.size() && iequals(text.substr(text.size() - tail.size()), tail);
}

// Works byte by byte and keeps the length, so a position found in the result is also valid in the
// original; replaceFirst relies on that.
std::string upper(std::string text)
{
    for (char& c : text)
        c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    return text;
}

void showMemoryLow()
{
    platform::MessageBox(LoadResCString(res::IDS_MEMORY_LOW_PURGE));
}

} // namespace

// ---- strings and text ----

const char* LoadResText(unsigned id)
{
    // One buffer for all callers: the next call overwrites it, so use or copy the text before
    // asking for another. Texts over 999 bytes are cut.
    static char buffer[1000];
    std::string text = EngineStringTable().Get(id);
    std::size_t n = std::min<std::size_t>(text.size(), sizeof buffer - 1);
    std::memcpy(buffer, text.data(), n);
    buffer[n] = '\0';
    return buffer;
}

std::string LoadResCString(unsigned id)
{
    return EngineStringTable().Get(id);
}

std::string LoadResCStringWith(unsigned id, const std::string& text)
{
    std::string out = LoadResCString(id);
    // Replaces the first "%s" by hand instead of formatting, so a '%' inside the inserted text has
    // no effect. A string without "%s" comes back unchanged.
    if (const std::size_t at = out.find("%s"); at != std::string::npos)
        out.replace(at, 2, text);
    return out;
}

std::string ApplicationTitle()
{
    return LoadResCString(res::AFX_IDS_APP_TITLE);
}

int LocalizeNumberSeparators(std::string& text)
{
    const std::string& thousands = GetEngineSettings().thousandsSeparator;
    const std::string& decimal = GetEngineSettings().decimalSeparator;
    // From the end, so that what a separator puts in is never looked at again.
    for (std::size_t i = text.size(); i-- > 0;) {
        // With '.' for thousands and ',' for decimals, "1,234.5" becomes "1.234,5". Both marks are
        // handled in one pass; two passes would turn the freshly written ones back.
        if (text[i] == ',' && thousands != ",")
            text.replace(i, 1, thousands);
        else if (text[i] == '.' && decimal != ".")
            text.replace(i, 1, decimal);
    }
    return -1;
}

void LocalizeDecimalPoint(std::string& text)
{
    const std::string& decimal = GetEngineSettings().decimalSeparator;
    // Changes the last '.' only, and expects text without thousands separators.
    if (decimal != ".")
        if (const std::size_t dot = text.rfind('.'); dot != std::string::npos)
            text.replace(dot, 1, decimal);
}

std::string FormatFileSize(std::uint64_t bytes)
{
    if (bytes < 1000)
        return std::to_string(bytes) + " " + LoadResCString(res::IDS_UNIT_BYTES);
    struct Step {
        std::uint64_t below;
        int shift;
        unsigned unit;
    };
    // The limits are decimal but the division is binary, so the unit changes a little early:
    // 1000000 bytes are shown as MB, with the value 0.9537 before rounding. The last row takes
    // everything left, and its shift of 30 ends the search.
    constexpr Step steps[] = { { 1000000, 10, res::IDS_UNIT_KB }, { 1000000000, 20, res::IDS_UNIT_MB },
        { ~std::uint64_t {}, 30, res::IDS_UNIT_GB } };
    const Step* step = steps;
    while (bytes >= step->below && step->shift < 30)
        ++step;
    // Splits the count into whole units and a remainder before going to double. 123456 bytes give
    // 120 whole KB and 576 left over, so 120 + 576 / 1024 = 120.5625.
    const std::uint64_t whole = bytes >> step->shift, part = bytes & ((std::uint64_t { 1 } << step->shift) - 1);
    const double value = static_cast<double>(whole) + static_cast<double>(part) / (std::uint64_t { 1 } << step->shift);
    std::string result = FormatFixed(value, 2);
    LocalizeDecimalPoint(result);
    return result + LoadResCString(step->unit);
}

void InsertThousandsSeparators(std::string& text)
{
    const std::string& separator = GetEngineSettings().thousandsSeparator;
    // Grouping counts leftwards from the decimal point, or from the end when there is none, so
    // this expects '.' and must run before the decimal mark is localized.
    std::size_t end = text.find('.');
    if (end == std::string::npos)
        end = text.size();
    // A sign is no digit: "-123" stays as it is.
    std::size_t first = !text.empty() && (text[0] == '-' || text[0] == '+') ? 1 : 0;
    // Each insertion lies left of the one before, so the remaining positions do not shift. For
    // "1234567.89" the end is 7: separators go in at 4 and then at 1, giving "1,234,567.89". The
    // strict comparison keeps one from landing before the first digit.
    for (std::size_t digits = 3; end > first + digits; digits += 3)
        text.insert(end - digits, separator);
}

std::string GetShortDateText(const std::tm& date)
{
    const int order = GetEngineSettings().dateOrder;
    const char sep = GetEngineSettings().dateSeparator;
    // tm counts months from 0 and years from 1900. The remainders keep every field to two digits,
    // which the 16-byte buffer relies on.
    int month = (date.tm_mon + 1) % 100, day = date.tm_mday % 100, year = (date.tm_year + 1900) % 100;
    // Order 0 is month, day, year, and so is any value other than 1 and 2. 5 March 2024 with order
    // 1 and '.' reads "05.03.24".
    int a = month, b = day, c = year;
    if (order == 1)
        a = day, b = month, c = year;
    else if (order == 2)
        a = year, b = month, c = day;
    char buffer[16];
    std::snprintf(buffer, sizeof buffer, "%02d%c%02d%c%02d", a, sep, b, sep, c);
    return buffer;
}

bool ParseDateFormatOrder(const std::string& format, int& order, char& separator)
{
    // The fields in the order the format names them; %D is %m/%d/%y and %F is %Y-%m-%d.
    std::string fields;
    // Zero means no separator has been seen yet.
    char between = 0;
    for (std::size_t i = 0; i < format.size(); ++i) {
        if (format[i] != '%') {
            // Takes the first literal between the first and the third field, passing over blanks.
            // "%d.%m.%Y" gives '.' and order 1.
            if (!fields.empty() && fields.size() < 3 && !between && format[i] != ' ')
                between = format[i];
            continue;
        }
        if (++i >= format.size())
            break;
        char field = format[i];
        // These are modifiers between the '%' and the field letter, as in "%-d" or "%Ey"; the
        // letter behind them is what counts.
        if (field == 'E' || field == 'O' || field == '-' || field == '_' || field == '0') {
            if (++i >= format.size())
                break;
            field = format[i];
        }
        switch (field) {
        case 'd': case 'e': fields += 'd'; break;
        case 'm': fields += 'm'; break;
        case 'y': case 'Y': case 'C': fields += 'y'; break;
        case 'D': fields += "mdy"; between = between ? between : '/'; break;
        case 'F': fields += "ymd"; between = between ? between : '-'; break;
        default: break;
        }
    }
    // On a false return neither output has been touched, so the caller's defaults stand.
    if (fields.size() < 3)
        return false;
    // Fields after the third are ignored; the first three must be a known order, so a repeated
    // field such as "ddm" fails below.
    fields.resize(3);
    if (fields == "mdy")
        order = 0;
    else if (fields == "dmy")
        order = 1;
    else if (fields == "ymd")
        order = 2;
    else
        return false;
    // One byte holds the separator: a letter of a wider character set gives way to '/'.
    separator = between && static_cast<unsigned char>(between) < 0x80 ? between : '/';
    return true;
}

std::string GetShortDateText()
{
    std::time_t now = std::time(nullptr);
    // The reentrant form fills a local record, so no other thread can change it while it is being
    // formatted.
    std::tm local {};
    localtime_r(&now, &local);
    return GetShortDateText(local);
}

unsigned ColumnFormatToDrawTextFlags(unsigned format)
{
    // Right and centre have swapped numbers in the two flag sets, so the low two bits are mapped,
    // not passed through. Other column bits are ignored.
    switch (format & 3) {
    case 1:
        return 2; // right
    case 2:
        return 1; // centre
    default:
        return 0;
    }
}

// ---- paths and file names ----

void SplitPathName(std::string* folder, std::string* name, const std::string& path)
{
    // The folder keeps its trailing '/', unlike the result of GetFolderOfPath: "/a/b.png" splits
    // into "/a/" and "b.png". Either output may be null.
    std::size_t pos = FindFileNamePos(path);
    if (folder)
        *folder = path.substr(0, pos);
    if (name)
        *name = path.substr(pos);
}

// Returns a pointer into the caller's text, valid as long as that text is. A path ending in '/'
// gives an empty name.
const char* GetFileNamePart(const char* path)
{
    const char* slash = std::strrchr(path, '/');
    return slash ? slash + 1 : path;
}

// A bare "a.png" and "/a.png" both give an empty folder; a caller that must tell them apart has to
// look at the first character, as BuildOutputFileName does.
std::string GetFolderOfPath(const std::string& path)
{
    std::size_t slash = path.rfind('/');
    return slash == std::string::npos ? std::string() : path.substr(0, slash);
}

std::size_t FindFileNamePos(const std::string& path)
{
    std::size_t slash = path.rfind('/');
    return slash == std::string::npos ? 0 : slash + 1;
}

std::string GetFileTitleOnly(const std::string& path)
{
    std::size_t start = FindFileNamePos(path);
    std::size_t dot = FindExtensionPos(path);
    // A dot before the start of the name belongs to a folder, so the name then runs to the end of
    // the path.
    return path.substr(start, (dot < start ? path.size() : dot) - start);
}

namespace {

// The name without its leading '/'s when the rest is one safe entry; nothing otherwise.
std::optional<std::string> childPart(const std::string& name)
{
    // A name made of slashes alone, or an empty one, has no component to offer.
    const std::size_t start = name.find_first_not_of('/');
    if (start == std::string::npos)
        return std::nullopt;
    std::string child = name.substr(start);
    if (!IsSafeChildName(child))
        return std::nullopt;
    return child;
}

} // namespace

// The single way a folder and a name are put together here. An unsuitable name gives an empty
// string, which callers must test before using the path; an empty folder gives the name alone.
std::string JoinPath(const std::string& folder, const std::string& name)
{
    const std::optional<std::string> child = childPart(name);
    if (!child)
        return {};
    if (folder.empty())
        return *child;
    return folder.back() == '/' ? folder + *child : folder + "/" + *child;
}

// Works in place; when the name is refused the path is left as it was.
bool AppendPathComponent(std::string& path, const std::string& name)
{
    const std::optional<std::string> child = childPart(name);
    if (!child)
        return false;
    if (!path.empty() && path.back() != '/')
        path += '/';
    path += *child;
    return true;
}

// Cuts at the last '/' and drops the slash too: "/a/b" becomes "/a", and "/a" becomes empty.
bool StripLastPathComponent(std::string& path)
{
    std::size_t slash = path.rfind('/');
    if (slash == std::string::npos)
        return false;
    path.resize(slash);
    return true;
}

// The result ends in '/', with "./" standing in when the program's own path is unknown.
std::string GetProgramFolder()
{
    const std::string exe = platform::ProgramFilePath();
    if (exe.empty())
        return "./";
    std::string folder = fs::path(exe).parent_path().string();
    return folder.empty() || folder.back() != '/' ? folder + "/" : folder;
}

std::string GetEngineModulePath()
{
    Dl_info found {};
    // Asks the loader which module holds this very function, so the answer is the library when the
    // engine is one, and not the program that loaded it.
    if (!dladdr(reinterpret_cast<void*>(&GetEngineModulePath), &found) || !found.dli_fname)
        return {};
    std::error_code ec;
    fs::path path = fs::canonical(found.dli_fname, ec);
    // When links cannot be resolved, the name the loader gave is returned instead.
    return ec ? std::string(found.dli_fname) : path.string();
}

bool IsValidFolderPath(const std::string& path)
{
    // Wants an absolute path below the root: "/" alone is refused, as are doubled slashes and the
    // characters listed below.
    if (path.size() <= 1 || path.front() != '/')
        return false;
    if (path.find("//") != std::string::npos)
        return false;
    return path.find_first_of("*?\"<>|") == std::string::npos;
}

void EnsureLnkExtension(std::string& path)
{
    // The test ignores case and looks at the file name alone, so "A.DESKTOP" gets no second
    // ending.
    if (!iendsWith(GetFileNamePart(path.c_str()), ".desktop"))
        path += ".desktop";
}

// ---- files, folders and drives ----

bool CreateFolderPath(const std::string& path)
{
    if (path.empty())
        return false;
    // With a closing '/', every component ends at a slash, and the loop needs no extra step for
    // the last one.
    std::string full = path.back() == '/' ? path : path + "/";
    std::size_t leading = full.find_first_not_of('/');
    if (leading == std::string::npos)
        return true; // the root alone
    bool skippedServer = leading < 2; // a network-style "//server/" never creates the server
    // Makes the prefixes in turn: "/a/b" tries "/a", then "/a/b". The loop starts on a character
    // that is no slash, so looking at i - 1 never goes below 0.
    for (std::size_t i = leading; i < full.size(); ++i) {
        if (full[i] != '/' || full[i - 1] == '/')
            continue;
        if (!skippedServer) {
            skippedServer = true;
            continue;
        }
        // Without an earlier slash rfind gives npos, and adding 1 wraps to 0, the start of a
        // relative path.
        std::size_t componentStart = full.rfind('/', i - 1) + 1;
        if (full.compare(componentStart, i - componentStart, ".") == 0)
            continue;
        std::string folder = full.substr(0, i);
        // An existing folder is as good as a new one, but a plain file of that name is a failure.
        // Folders made before a failure are left in place.
        if (::mkdir(folder.c_str(), 0777) != 0 && !(errno == EEXIST && IsFolderPath(folder)))
            return false;
    }
    return true;
}

bool ProbeFolder(const std::string& folder)
{
    // Finds out whether the folder is there by making and removing a folder inside it, so the call
    // does touch the disk.
    std::string probe = folder.empty() || folder.back() == '/' ? folder + "zzzzxxxx" : folder + "/zzzzxxxx";
    if (::mkdir(probe.c_str(), 0700) == 0) {
        ::rmdir(probe.c_str());
        return true;
    }
    // A read-only medium refuses the creation but the folder is there.
    return (errno == EACCES || errno == EROFS || errno == EPERM) && IsFolderPath(folder);
}

// 0 is nothing there, 2 a folder, 1 anything else. stat follows links, so a link to a folder
// counts as a folder.
int GetPathType(const std::string& path)
{
    struct stat info { };
    if (path.empty() || ::stat(path.c_str(), &info) != 0)
        return 0;
    return S_ISDIR(info.st_mode) ? 2 : 1;
}

bool IsFolderPath(const std::string& path)
{
    return GetPathType(path) == 2;
}

bool FileExists(const std::string& path)
{
    if (path.empty() || GetPathType(path) != 1)
        return false;
    // Opening it makes this a test of access as well: a file the user may not read counts as
    // missing.
    std::FILE* file = std::fopen(path.c_str(), "rb");
    if (!file)
        return false;
    std::fclose(file);
    return true;
}

std::uint32_t QueryFileSize(const std::string& path)
{
    struct stat info { };
    // 0 stands for an empty file as well as for one that cannot be examined.
    if (path.empty() || ::stat(path.c_str(), &info) != 0)
        return 0;
    return static_cast<std::uint32_t>(info.st_size);
}

int RemoveFileForced(const std::string& path)
{
    // A read-only file goes as any other: removal asks only the folder's permission. The file's
    // own mode is left alone, as is that of whatever a link leads to or another name shares.
    return ::unlink(path.c_str()) == 0 ? 0 : -1;
}

bool ShellDeleteFile(const std::string& path, bool toRecycleBin)
{
    if (path.empty() || GetPathType(path) == 0)
        return false;
    // Silent, as the shell operation is: a folder no trash can take stays where it is.
    if (toRecycleBin)
        return platform::MoveToTrash(path).status == platform::TrashStatus::Moved;
    std::error_code ec;
    // Takes a folder with all it contains. It reports through the error code, not by throwing.
    fs::remove_all(path, ec);
    return !ec;
}

int ShellRenameFile(const std::string& oldPath, const std::string& newPath)
{
    // An existing target is refused here because rename would replace a file without asking.
    if (oldPath.empty() || newPath.empty() || GetPathType(oldPath) == 0 || GetPathType(newPath) != 0)
        return 0;
    std::error_code ec;
    fs::rename(oldPath, newPath, ec);
    return ec ? 0 : 1;
}

namespace {

// The last medium CheckDriveReady looked at and whether the user gave up on it; one record for the
// whole process.
struct DriveMemory {
    std::string medium;
    bool refused = false;
};
DriveMemory& driveMemory()
{
    static DriveMemory memory;
    return memory;
}

// The mount folder of removable media a path lies on ("/media/user/CARD"), or empty.
std::string removableMedium(const std::string& path)
{
    // Resolves "." and ".." in the text alone, without touching the disk, so this also works for a
    // medium that is gone.
    fs::path normal = fs::path(path).lexically_normal();
    std::vector<std::string> parts;
    for (const auto& part : normal)
        if (part != "/" && !part.empty())
            parts.push_back(part.string());
    if (normal.string().empty() || normal.string()[0] != '/' || parts.empty())
        return {};
    // The number of leading components that name the mount folder: 3 for /media/user/CARD, 2 for
    // /mnt/disk, 4 for /run/media/user/CARD. 0 means the path is not on removable media.
    std::size_t depth = 0;
    if (parts[0] == "media" || parts[0] == "mnt")
        depth = parts[0] == "media" ? 3 : 2;
    else if (parts[0] == "run" && parts.size() > 1 && parts[1] == "media")
        depth = 4;
    // /media/<user>/<label> (or /media/<label>, which the lookup below also accepts), /mnt/<name>.
    if (!depth || parts.size() < depth - 1)
        return {};
    std::string medium;
    // One component fewer is accepted, so the shorter of the two counts: "/media/CARD" has 2 parts
    // where 3 are looked for and gives itself.
    for (std::size_t i = 0; i < std::min(depth, parts.size()); ++i)
        medium += "/" + parts[i];
    return medium;
}

bool mediumReadable(const std::string& medium)
{
    // Opening the folder is the test; a mount folder that has vanished or cannot be read fails it.
    DIR* folder = ::opendir(medium.c_str());
    if (!folder)
        return false;
    ::closedir(folder);
    return true;
}

} // namespace

// The silent form: it asks nothing and leaves the drive memory alone. A path that is not on
// removable media counts as ready.
bool IsDriveReady(const std::string& path)
{
    std::string medium = removableMedium(path);
    return medium.empty() || mediumReadable(medium);
}

bool CheckDriveReady(const std::string& path)
{
    DriveMemory& memory = driveMemory();
    std::string medium = removableMedium(path);
    for (;;) {
        // A ready medium also overwrites the memory, so a medium refused earlier can bring up the
        // question again if it fails later.
        if (medium.empty() || mediumReadable(medium)) {
            memory = { medium, false };
            return true;
        }
        if (memory.medium == medium && memory.refused) {
            // Asked before and given up: no second question, only the warning sound.
            platform::MessageBeep();
            return false;
        }
        char text[1200];
        // The resource text is the format and must take one string. snprintf cuts the result to
        // the buffer if the path is very long.
        std::snprintf(text, sizeof text, LoadResText(res::IDS_DEVICE_NOT_READY), (medium + "/").c_str());
        int answer = platform::MessageBox(text, {}, platform::MB_RETRYCANCEL | platform::MB_ICONERROR);
        // Retry goes round the loop and tests the medium afresh; any other answer is remembered as
        // a refusal.
        if (answer != platform::IDRETRY) {
            memory = { medium, true };
            return false;
        }
    }
}

void ResetDriveMemory()
{
    // Forgets a refusal, so the next failing check asks the user again.
    driveMemory() = {};
}

namespace {

// The folder the temporary work folder goes in: the user's runtime folder when the session has
// one, else the system's temporary folder.
std::string tempBaseFolder()
{
    // A relative value is ignored, and the folder must exist, since the variable may outlast it.
    const char* runtime = std::getenv("XDG_RUNTIME_DIR");
    if (runtime && runtime[0] == '/' && IsFolderPath(runtime))
        return runtime;
    std::error_code ec;
    fs::path base = fs::temp_directory_path(ec);
    return ec ? std::string("/tmp") : base.string();
}

// Opens the folder without following a link and takes it only when it is the user's own and
// nobody else could have put anything in it; it is then closed to everyone but the user. An
// older run may have left it open for reading by others, which is why that is tightened rather
// than refused.
bool takePrivateFolder(const std::string& folder)
{
    // The checks below go through this descriptor, not the name, so what is examined and what is
    // changed are the same folder even if the name is replaced meanwhile.
    const int fd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    if (fd < 0)
        return false;
    struct stat info { };
    // Write permission for group or others is refused rather than removed: files they put in
    // earlier would still be there.
    bool own = ::fstat(fd, &info) == 0 && S_ISDIR(info.st_mode) && info.st_uid == ::geteuid() &&
        (info.st_mode & (S_IWGRP | S_IWOTH)) == 0;
    // Compares the special bits too, so set-id and sticky bits are also cleared, leaving exactly
    // 0700.
    if (own && (info.st_mode & 07777) != S_IRWXU)
        own = ::fchmod(fd, S_IRWXU) == 0;
    ::close(fd);
    return own;
}

} // namespace

std::string GetTempWorkFolder()
{
    const std::string base = tempBaseFolder();
    const std::string folder = JoinPath(base, "quilltemp");
    // A fresh folder made with 0700 by this user; the umask can only take bits away, which the
    // check puts back.
    ::mkdir(folder.c_str(), S_IRWXU);
    // The result of mkdir is not needed: whether the folder is new or was there before, this check
    // decides.
    if (takePrivateFolder(folder))
        return folder;

    // The name is taken by a link, another account or an open folder: a folder of a unique
    // name stands in, one per base folder for the life of the process.
    static std::mutex lock;
    static std::string standIn;
    std::lock_guard<std::mutex> guard(lock);
    if (!standIn.empty() && GetFolderOfPath(standIn) == GetFolderOfPath(folder) && takePrivateFolder(standIn))
        return standIn;
    // mkdtemp replaces the six X characters in place and creates the folder with mode 0700. If
    // that fails the result is empty.
    std::string pattern = folder + "-XXXXXX";
    if (!::mkdtemp(pattern.data()))
        return {};
    standIn = pattern;
    return standIn;
}

std::string GetDataRootFolder()
{
    std::string personal;
    // The folder carries the program's title inside the user's documents; with no documents folder
    // known, the program's own folder serves.
    if (GetSpecialFolderPath(CSIDL_PERSONAL, personal))
        return JoinPath(personal, ApplicationTitle());
    return GetProgramFolder();
}

namespace {
std::string dataFolder(unsigned nameId)
{
    std::string root = GetDataRootFolder();
    // Removes closing slashes but keeps a lone "/" as the root.
    while (root.size() > 1 && root.back() == '/')
        root.pop_back();
    std::string folder = JoinPath(root, LoadResCString(nameId));
    // Made on each request, so a folder deleted meanwhile comes back. The path is returned even
    // when creation fails, and the caller then meets the error on use.
    CreateFolderPath(folder);
    return folder;
}
} // namespace

std::string GetAutoSaveFolder()
{
    return dataFolder(res::IDS_FOLDER_AUTO_SAVE);
}
std::string GetPatternsFolder()
{
    return dataFolder(res::IDS_FOLDER_PATTERNS);
}
std::string GetBrushesFolder()
{
    return dataFolder(res::IDS_FOLDER_BRUSHES);
}
std::string GetColorTablesFolder()
{
    return dataFolder(res::IDS_FOLDER_COLOR_TABLES);
}
std::string GetOptimizeScriptsFolder()
{
    return dataFolder(res::IDS_FOLDER_OPTIMIZE_SCRIPTS);
}
std::string GetOriginalFolder()
{
    return dataFolder(res::IDS_FOLDER_ORIGINAL);
}
std::string GetImageMapFolder()
{
    return dataFolder(res::IDS_FOLDER_IMAGEMAP);
}
std::string GetCurvesFolder()
{
    return dataFolder(res::IDS_FOLDER_CURVES);
}
std::string GetLevelsFolder()
{
    return dataFolder(res::IDS_FOLDER_LEVELS);
}
std::string GetPathFolder()
{
    return dataFolder(res::IDS_FOLDER_PATH);
}

namespace {
std::size_t countOf(const std::string& text, const char* what)
{
    std::size_t n = 0;
    // Steps on by 2, the length of the "%f" and "%n" marks this is called with.
    for (std::size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + 2))
        ++n;
    return n;
}

std::string fillTemplate(const std::string& pattern, const std::string& title, int counter)
{
    std::string out;
    for (std::size_t i = 0; i < pattern.size(); ++i) {
        // One pass from left to right, so a title that itself contains "%n" goes in as it is. "%f
        // (%n)" with title "a" and counter 2 gives "a (2)".
        if (pattern[i] == '%' && i + 1 < pattern.size() && (pattern[i + 1] == 'f' || pattern[i + 1] == 'n')) {
            out += pattern[i + 1] == 'f' ? title : std::to_string(counter);
            ++i;
        } else
            out += pattern[i];
    }
    return out;
}
} // namespace

const std::string& BuildOutputFileName(const std::string& sourcePath, const std::string& nameTemplate, int kind)
{
    // Returned by reference, so the next call changes a result the caller has not copied.
    static std::string result;
    // The extension is the file name's own: a dot in a folder name is no extension.
    std::string path = sourcePath;
    std::size_t dot = FindExtensionPos(path);
    // Kinds 0 and 1 force .jpg and .png in place of the old extension; any other kind keeps the
    // extension and adds .bmp when there is none.
    if (kind == 0 || kind == 1)
        path = path.substr(0, dot) + (kind == 0 ? ".jpg" : ".png");
    else if (dot == path.size())
        path += ".bmp";
    result = path;
    // No template means no numbering: the name is returned even if a file of that name exists.
    if (nameTemplate.empty())
        return result;
    // The template names a file inside the source's folder: it must not reach elsewhere.
    std::string pattern = nameTemplate;
    // Both marks must occur exactly once. Without "%n" each try would give the same name, and the
    // loop below would run to its limit for nothing.
    if (countOf(pattern, "%f") != 1 || countOf(pattern, "%n") != 1 || pattern.find('/') != std::string::npos)
        pattern = "%f (%n)";
    std::string folder = GetFolderOfPath(path);
    std::string title = GetFileTitleOnly(path);
    std::string extension = GetFileExtension(path);
    std::string candidate = path;
    // The plain name is tried first and numbering starts at 2: when "/p/a.jpg" is taken, "/p/a
    // (2).jpg" follows. The file is not created here, so the name is free just at the moment of
    // the test.
    for (int counter = 2; GetPathType(candidate) != 0; ++counter) {
        // An end for the search: past a million tries the result is empty, which the caller must
        // take as failure.
        if (counter > 1000000) {
            result.clear();
            return result;
        }
        std::string name = fillTemplate(pattern, title, counter) + (extension.empty() ? "" : "." + extension);
        // The folder is empty both for "a.jpg" and for "/a.jpg". The first character tells them
        // apart, so the second keeps its leading slash.
        candidate = folder.empty() && path.front() != '/' ? name : folder + "/" + name;
    }
    result = candidate;
    return result;
}

// ---- shell folders and shortcuts ----

bool GetSpecialFolderPath(int csidl, std::string& out)
{
    // Cleared first, so an unknown id or a folder the desktop does not name ends as an empty text
    // and false.
    out.clear();
    switch (csidl) {
    case CSIDL_PERSONAL:
        out = platform::GetUserDirectory("DOCUMENTS");
        break;
    case CSIDL_DESKTOP:
    case CSIDL_DESKTOPDIRECTORY:
        out = platform::GetUserDirectory("DESKTOP");
        break;
    case CSIDL_MYPICTURES:
        out = platform::GetUserDirectory("PICTURES");
        break;
    case CSIDL_STARTMENU: {
        // The menu of the freedesktop desktops is built from the user's applications folder.
        std::string data = platform::GetDataHome();
        if (!data.empty())
            out = data + "/applications";
        break;
    }
    default:
        break;
    }
    return !out.empty();
}

bool GetSpecialFolderName(int csidl, std::string& out)
{
    std::string path;
    if (!GetSpecialFolderPath(csidl, path)) {
        out.clear();
        return false;
    }
    // A path that ends in '/' has no last component, and the result is then false.
    out = fs::path(path).filename().string();
    return !out.empty();
}

bool GetMyDocumentsName(std::string& out)
{
    return GetSpecialFolderName(CSIDL_PERSONAL, out);
}

bool GetStartMenuPath(std::string& out)
{
    return GetSpecialFolderPath(CSIDL_STARTMENU, out);
}

bool GetDesktopPath(std::string& out)
{
    return GetSpecialFolderPath(CSIDL_DESKTOPDIRECTORY, out);
}

namespace {
constexpr int kShellError = -1;

// Desktop entry values are single lines; line breaks would start new keys.
std::string entryValue(const std::string& text)
{
    // Replaces each break by one blank, so a file name holding a line break cannot end its line
    // early.
    std::string out;
    for (char c : text)
        out += c == '\n' || c == '\r' ? ' ' : c;
    return out;
}

// A desktop entry that starts the program (quoted, so a path with blanks is one argument).
std::string applicationEntry(const std::string& name, const std::string& comment, const std::string& program)
{
    std::string text = "[Desktop Entry]\nType=Application\nName=" + entryValue(name) + "\n";
    if (!comment.empty())
        text += "Comment=" + entryValue(comment) + "\n";
    // Inside the quotes '"', '`', '$' and '\' are escaped with a backslash, which the entry's
    // own string escaping doubles; '%' is a field code unless doubled.
    std::string quoted;
    for (char c : entryValue(program)) {
        // The character itself is added after the switch on its kind, so a backslash comes out as
        // four, '"', '`' and '$' follow two backslashes, and '%' becomes "%%".
        if (c == '\\')
            quoted += "\\\\\\";
        else if (c == '"' || c == '`' || c == '$')
            quoted += "\\\\";
        else if (c == '%')
            quoted += '%';
        quoted += c;
    }
    return text + "Exec=\"" + quoted + "\"\n";
}

std::string desktopEntryKey(const std::string& file, const std::string& key)
{
    std::ifstream in(file);
    std::string line;
    // Takes the first line that begins with the key and '=', whatever group it stands in; blanks
    // around the '=' are not expected.
    while (std::getline(in, line))
        if (line.rfind(key + "=", 0) == 0)
            return line.substr(key.size() + 1);
    return {};
}

// The folder getter is GetStartMenuPath or GetDesktopPath.
using ShortcutFolder = bool (*)(std::string&);

// Must build the same name as CreateAppShortcut does, or the tests and removals would look for a
// file that was never written.
std::string appShortcutPath(ShortcutFolder folderOf)
{
    std::string folder;
    if (!folderOf(folder))
        return {};
    std::string link = JoinPath(folder, LoadResCString(res::IDS_APP_NAME));
    if (!link.empty())
        EnsureLnkExtension(link);
    return link;
}

bool addAppShortcut(ShortcutFolder folderOf)
{
    std::string folder, link;
    // The folder may not exist yet, the menu's applications folder for one, so it is made before
    // the entry is written.
    if (!folderOf(folder) || !CreateFolderPath(folder))
        return false;
    // The shortcut starts the main program, not the library the engine is loaded from.
    return CreateAppShortcut(folder, platform::ProgramFilePath(), link) == 0;
}

bool removeAppShortcut(ShortcutFolder folderOf)
{
    std::string link = appShortcutPath(folderOf);
    // Deletes for good, past the trash. A shortcut that is not there gives false.
    return !link.empty() && FileExists(link) && ShellDeleteFile(link, false);
}
} // namespace

int CreateShellLink(const std::string& linkPath, const std::string& targetPath, const std::string& description)
{
    if (linkPath.empty() || targetPath.empty())
        return kShellError;
    // The visible name is the link's own file name without folder and extension.
    const std::string text = platform::DesktopLinkEntryText(GetFileTitleOnly(linkPath), description, targetPath);
    if (!platform::WriteFileReplacing(linkPath, text))
        return kShellError;
    ::chmod(linkPath.c_str(), 0755);
    return 0;
}

int CreateShellLinkToItem(const std::string& linkPath, const ITEMIDLIST* item, const std::string& description)
{
    if (!item)
        return kShellError;
    return CreateShellLink(linkPath, ItemIdListToPath(item), description);
}

int CreateFileShortcut(const std::string& folder, const std::string& targetPath, std::string& linkPath)
{
    // A target ending in '/' has no title, so the whole path takes its place.
    std::string title = GetFileTitleOnly(targetPath);
    if (title.empty())
        title = targetPath;
    // Named as the description reads, so that it does not pass for the file itself.
    linkPath = JoinPath(folder, LoadResCString(res::IDS_SHORTCUT_TO) + title);
    // An empty path means the title does not make a usable file name; nothing is written then.
    if (linkPath.empty())
        return kShellError;
    EnsureLnkExtension(linkPath);
    return CreateShellLink(linkPath, targetPath, LoadResCString(res::IDS_SHORTCUT_TO) + title);
}

int CreateItemShortcut(
    const std::string& folder, const ITEMIDLIST* item, std::string& linkPath, const std::string& name)
{
    std::string fileName = name;
    // Drops the first colon from the file name, while the description keeps the name as given:
    // "Disk D:" is filed under "Disk D".
    std::size_t colon = fileName.find(':');
    if (colon != std::string::npos)
        fileName.erase(colon, 1);
    linkPath = JoinPath(folder, LoadResCString(res::IDS_SHORTCUT_TO) + fileName);
    if (linkPath.empty())
        return kShellError;
    EnsureLnkExtension(linkPath);
    return CreateShellLinkToItem(linkPath, item, LoadResCString(res::IDS_SHORTCUT_TO) + name);
}

int CreateAppShortcut(const std::string& folder, const std::string& targetPath, std::string& linkPath)
{
    std::string name = LoadResCString(res::IDS_APP_NAME);
    linkPath = JoinPath(folder, name);
    // linkPath is an output: it holds the joined path even when a missing target ends the call
    // here.
    if (linkPath.empty() || targetPath.empty())
        return kShellError;
    EnsureLnkExtension(linkPath);
    // The icon starts the program, so it is an application entry rather than a link to the file.
    const std::string text = applicationEntry(name, LoadResCString(res::IDS_SHORTCUT_TO) + name, targetPath);
    if (!platform::WriteFileReplacing(linkPath, text))
        return kShellError;
    ::chmod(linkPath.c_str(), 0755);
    return 0;
}

bool AddStartMenuShortcut()
{
    return addAppShortcut(GetStartMenuPath);
}
bool AddDesktopShortcut()
{
    return addAppShortcut(GetDesktopPath);
}
bool HasStartMenuShortcut()
{
    return FileExists(appShortcutPath(GetStartMenuPath));
}
bool HasDesktopShortcut()
{
    return FileExists(appShortcutPath(GetDesktopPath));
}
bool RemoveStartMenuShortcut()
{
    return removeAppShortcut(GetStartMenuPath);
}
bool RemoveDesktopShortcut()
{
    return removeAppShortcut(GetDesktopPath);
}

int ResolveShellLink(platform::MessageTarget*, const std::string& linkPath, std::string& target)
{
    target.clear();
    if (!FileExists(linkPath))
        return kShellError;
    // The target is filled in just when the entry can be read and names one; an empty target is
    // what the result is judged by.
    if (const auto entry = platform::ReadDesktopEntry(linkPath))
        target = platform::DesktopEntryTarget(*entry);
    return target.empty() ? kShellError : 0;
}

int ResolveShellLinkSilently(platform::MessageTarget* owner, const std::string& linkPath, std::string& target)
{
    return ResolveShellLink(owner, linkPath, target);
}

// ---- start at logon, shell opening and associations ----

namespace {
std::string autostartEntry()
{
    std::string config = platform::GetConfigHome();
    if (config.empty())
        return {};
    // The system title names the entry, so adding, testing and removing all meet at the same file.
    return JoinPath(config + "/autostart", ApplicationTitle() + ".desktop");
}
} // namespace

bool AddToStartup()
{
    // Log-on starts the main program, not the library the engine is loaded from.
    std::string module = platform::ProgramFilePath();
    std::string entry = autostartEntry();
    // The autostart folder is often missing on a fresh account, so it is created before the entry
    // is written.
    if (module.empty() || entry.empty() || !CreateFolderPath(GetFolderOfPath(entry)))
        return false;
    return platform::WriteFileReplacing(entry, applicationEntry(ApplicationTitle(), {}, module));
}

bool IsInStartup()
{
    std::string entry = autostartEntry();
    // An entry file without a command starts nothing, so a filled Exec line is required as well.
    return !entry.empty() && FileExists(entry) && !desktopEntryKey(entry, "Exec").empty();
}

bool RemoveFromStartup()
{
    std::string entry = autostartEntry();
    // False also when there was no entry to remove.
    return !entry.empty() && ::unlink(entry.c_str()) == 0;
}

bool OpenFileWithShell(const std::string& file)
{
    // The desktop's opener finds the associated program itself (there is no chooser of our own
    // for a type without one); the path goes as one argument, so no shell reads it.
    if (file.empty())
        return false;
    std::string folder;
    // The file's folder, with its closing slash, is passed on to StartProcess along with the
    // argument.
    SplitPathName(&folder, nullptr, file);
    return platform::StartProcess("xdg-open", { file }, folder);
}

namespace {
// The engine module path after its first '/', as the association choice keeps it.
std::string moduleAfterFirstSeparator()
{
    std::string module = GetEngineModulePath();
    std::size_t slash = module.find('/');
    // "/opt/app/engine.so" becomes "opt/app/engine.so". Registering and testing both use this
    // form, so the two compare equal.
    return slash == std::string::npos ? module : module.substr(slash + 1);
}

constexpr const char* kFileExtsKey = "Software\\Microsoft\\Windows\\CurrentVersion\\Explorer\\FileExts\\";

std::vector<std::string> extensionList(const std::string& list)
{
    std::vector<std::string> out;
    std::size_t start = 0;
    // An extension counts when a '|' closes it, so ".bmp|.png|" gives two entries; empty ones
    // between two bars are passed over.
    for (std::size_t bar = list.find('|'); bar != std::string::npos; start = bar + 1, bar = list.find('|', start))
        if (bar > start)
            out.push_back(list.substr(start, bar - start));
    return out;
}
} // namespace

void RegisterFileAssociations(const std::string& list)
{
    std::string title = ApplicationTitle();
    std::string module = GetEngineModulePath();
    // Old subkeys go first, so nothing from an earlier registration is left beside the new values.
    RegDeleteKeyTree(HKEY_CLASSES_ROOT, title, { "shell\\open\\command", "shell\\open", "shell", "DefaultIcon" });
    RegWriteString(HKEY_CLASSES_ROOT, title, "", LoadResCString(res::IDS_FILE_CLASS));
    RegWriteString(HKEY_CLASSES_ROOT, title + "\\shell\\open\\command", "", "\"" + module + "\" \"%1\"");
    RegWriteString(HKEY_CLASSES_ROOT, title + "\\DefaultIcon", "", module + ",1");
    for (const std::string& extension : extensionList(list)) {
        RegWriteString(HKEY_CLASSES_ROOT, extension, "", title);
        RegDeleteNamedValue(HKEY_CLASSES_ROOT, extension, "PerceivedType");
        std::string choice;
        // A choice the user has made for this extension is pointed at this program; where there is
        // none, none is created.
        if (RegReadString(HKEY_CURRENT_USER, kFileExtsKey + extension, "Application", choice))
            RegWriteString(HKEY_CURRENT_USER, kFileExtsKey + extension, "Application", moduleAfterFirstSeparator());
    }
}

bool IsAssociatedWithApp(const std::string& extension)
{
    std::string value;
    // The extension's class must be the title RegisterFileAssociations wrote, compared without
    // regard to case.
    if (!RegReadString(HKEY_CLASSES_ROOT, extension, "", value) || !iequals(value, ApplicationTitle()))
        return false;
    std::string choice;
    RegReadString(HKEY_CURRENT_USER, kFileExtsKey + extension, "Application", choice);
    // The user's own choice outranks the class, so a different one means the extension is not
    // ours; no choice leaves the class to decide.
    return choice.empty() || iequals(choice, moduleAfterFirstSeparator());
}

void UnregisterFileAssociations(const std::string& list)
{
    for (const std::string& extension : extensionList(list)) {
        // Extensions that have since gone to another program are left alone.
        if (!IsAssociatedWithApp(extension))
            continue;
        // An empty class is what RegReadString reports as missing, so IsAssociatedWithApp is false
        // from then on.
        RegWriteString(HKEY_CLASSES_ROOT, extension, "", "");
        RegDeleteNamedValue(HKEY_CURRENT_USER, kFileExtsKey + extension, "Application");
    }
}

// ---- registry stand-ins ----

namespace {
// The three roots are objects of their own; the flag set to true keeps CloseRegKey from deleting
// them.
RegistryKeyObject rootClasses { "HKEY_CLASSES_ROOT", true };
RegistryKeyObject rootUser { "HKEY_CURRENT_USER", true };
RegistryKeyObject rootMachine { "HKEY_LOCAL_MACHINE", true };

// Keys created in this run that hold no value yet.
std::set<std::string>& createdKeys()
{
    // A profile section shows up by its values, so a key that has none is remembered here until
    // one is written, and forgotten when the program ends.
    static std::set<std::string> keys;
    return keys;
}

std::string sectionOf(HKEY root, const std::string& subkey)
{
    // Keys are named by their full path, such as HKEY_CURRENT_USER\Software, and that path is the
    // profile section.
    return subkey.empty() ? root->path : root->path + "\\" + subkey;
}

std::string valueKey(const std::string& name)
{
    // The default value of a key has no name; it is stored under "@".
    return name.empty() ? "@" : name;
}

bool keyExists(const std::string& section)
{
    return createdKeys().count(section) || !platform::GetProfileKeys(section).empty();
}

// Values are kept with their type: "sz:", "expand:" or "hex:" and the data.
bool readTyped(const std::string& section, const std::string& name, std::string& type, std::string& data)
{
    std::string key = valueKey(name);
    auto keys = platform::GetProfileKeys(section);
    // Looks for the name among the keys first, which tells a missing value from an empty one.
    // Names match without regard to case.
    if (std::none_of(keys.begin(), keys.end(), [&](const std::string& k) { return iequals(k, key); }))
        return false;
    std::string stored = platform::GetProfileString(section, key);
    // Splits at the first colon, so colons in the data survive: "sz:C:\x" gives type "sz" and data
    // "C:\x". A value without a type is treated as missing.
    std::size_t colon = stored.find(':');
    if (colon == std::string::npos)
        return false;
    type = stored.substr(0, colon);
    data = stored.substr(colon + 1);
    return true;
}

bool writeTyped(const std::string& section, const std::string& name, const std::string& type, const std::string& data)
{
    // Once it holds a value the section exists by itself and needs no mark.
    createdKeys().erase(section);
    return platform::WriteProfileString(section, valueKey(name), type + ":" + data);
}

std::string replaceFirst(std::string text, const std::string& what, const std::string& with)
{
    // Searches upper-case copies of both texts but replaces in the original, so the rest of the
    // text keeps its case.
    std::size_t at = upper(text).find(upper(what));
    if (at != std::string::npos)
        text.replace(at, what.size(), with);
    return text;
}
} // namespace

const HKEY HKEY_CLASSES_ROOT = &rootClasses;
const HKEY HKEY_CURRENT_USER = &rootUser;
const HKEY HKEY_LOCAL_MACHINE = &rootMachine;

bool RegReadString(HKEY root, const std::string& subkey, const std::string& valueName, std::string& out)
{
    out.clear();
    std::string type, data;
    // Plain strings only: an expandable string or binary value gives false here, as does an empty
    // string, though RegValueExists finds all of them.
    if (!root || !readTyped(sectionOf(root, subkey), valueName, type, data) || type != "sz")
        return false;
    out = data;
    return !out.empty();
}

bool RegWriteString(HKEY root, const std::string& subkey, const std::string& valueName, const std::string& text)
{
    return root && writeTyped(sectionOf(root, subkey), valueName, "sz", text);
}

bool RegWriteExpandString(HKEY root, const std::string& subkey, const std::string& valueName, const std::string& text)
{
    return root && writeTyped(sectionOf(root, subkey), valueName, "expand", text);
}

std::string RegReadExpandString(HKEY root, const std::string& subkey, const std::string& valueName)
{
    std::string type, data;
    if (!root || !readTyped(sectionOf(root, subkey), valueName, type, data) || (type != "sz" && type != "expand"))
        return {};
    // A plain string is returned as stored, even if it contains '%'; expansion is for the other
    // type.
    if (type == "sz")
        return data;
    // Looks at the first %name% pair alone. Without a closing '%', or with a name not handled
    // below, the text comes back unexpanded.
    std::size_t first = data.find('%');
    std::size_t second = first == std::string::npos ? first : data.find('%', first + 1);
    if (second == std::string::npos)
        return data;
    std::string variable = data.substr(first + 1, second - first - 1);
    if (iequals(variable, "ProgramFiles")) {
        std::string programFiles;
        GetProgramFilesDir(programFiles);
        return replaceFirst(data, "%ProgramFiles%", programFiles);
    }
    if (iequals(variable, "SystemRoot"))
        return replaceFirst(data, "%SystemRoot%", "/usr");
    return data;
}

bool RegValueExists(HKEY root, const std::string& subkey, const std::string& valueName)
{
    std::string type, data;
    return root && readTyped(sectionOf(root, subkey), valueName, type, data);
}

int RegDeleteNamedValue(HKEY root, const std::string& subkey, const std::string& valueName)
{
    // Nothing to delete counts as done, and so does a key that does not exist; only a missing
    // value in an existing key is reported as not found.
    if (!root || subkey.empty() || valueName.empty())
        return ERROR_SUCCESS;
    std::string section = sectionOf(root, subkey);
    if (!keyExists(section))
        return ERROR_SUCCESS;
    if (!RegValueExists(root, subkey, valueName))
        return ERROR_FILE_NOT_FOUND;
    platform::DeleteProfileValue(section, valueKey(valueName));
    return ERROR_SUCCESS;
}

void RegDeleteKeyTree(HKEY root, const std::string& subkey, const std::vector<std::string>& subkeys)
{
    if (!root || subkey.empty())
        return;
    // Children are not searched for: the caller lists the ones to delete, and each has a section
    // of its own. The mark for an empty key goes with it, or the key would still seem to exist.
    for (const std::string& child : subkeys) {
        platform::DeleteProfileValue(sectionOf(root, subkey + "\\" + child));
        createdKeys().erase(sectionOf(root, subkey + "\\" + child));
    }
    platform::DeleteProfileValue(sectionOf(root, subkey));
    createdKeys().erase(sectionOf(root, subkey));
}

HKEY OpenRegKey(HKEY root, const std::string& subkey, unsigned)
{
    if (!root)
        return nullptr;
    std::string section = sectionOf(root, subkey);
    if (!keyExists(section))
        return nullptr;
    // The caller owns this object and must give it to CloseRegKey; the stored values do not depend
    // on it.
    return new RegistryKeyObject { section, false };
}

HKEY CreateRegKey(HKEY root, const std::string& subkey, unsigned)
{
    if (!root)
        return nullptr;
    std::string section = sectionOf(root, subkey);
    // Opens an existing key and marks a new one, so that OpenRegKey finds it before any value is
    // written.
    if (!keyExists(section))
        createdKeys().insert(section);
    return new RegistryKeyObject { section, false };
}

void CloseRegKey(HKEY key)
{
    // Root keys are left alone, so callers may close whatever handle they hold.
    if (key && !key->root)
        delete key;
}

bool ReadRegBinary(HKEY key, const char* subkey, const std::string& valueName, void* buffer, std::size_t size)
{
    if (!key)
        return false;
    std::string section = subkey ? sectionOf(key, subkey) : key->path;
    std::string type, data;
    // Two digits make a byte, so an odd length is refused, and so is data larger than the buffer.
    // Shorter data is accepted and leaves the rest of the buffer as it was.
    if (!readTyped(section, valueName, type, data) || type != "hex" || data.size() % 2 || data.size() / 2 > size)
        return false;
    auto* out = static_cast<std::uint8_t*>(buffer);
    for (std::size_t i = 0; i < data.size() / 2; ++i) {
        unsigned value = 0;
        // Bytes before a bad pair have already been stored, so the buffer's contents do not count
        // when the result is false.
        if (std::sscanf(data.c_str() + 2 * i, "%2x", &value) != 1)
            return false;
        out[i] = static_cast<std::uint8_t>(value);
    }
    return true;
}

bool WriteRegBinary(HKEY key, const char* subkey, const std::string& valueName, const void* data, std::size_t size)
{
    if (!key)
        return false;
    std::string section = subkey ? sectionOf(key, subkey) : key->path;
    static constexpr char kDigits[] = "0123456789ABCDEF";
    std::string text;
    const auto* bytes = static_cast<const std::uint8_t*>(data);
    for (std::size_t i = 0; i < size; ++i) {
        // High half first, as ReadRegBinary reads it: byte 175 is written as "AF".
        text += kDigits[bytes[i] >> 4];
        text += kDigits[bytes[i] & 15];
    }
    return writeTyped(section, valueName, "hex", text);
}

HKEY RegistryKey::Open(HKEY root, const std::string& subkey, unsigned access)
{
    // Lets go of the key held so far; otherwise its object would be lost when the member is
    // overwritten. Create does the same.
    Close();
    key_ = OpenRegKey(root, subkey, access);
    return key_;
}

HKEY RegistryKey::Create(HKEY root, const std::string& subkey, unsigned access)
{
    Close();
    key_ = CreateRegKey(root, subkey, access);
    return key_;
}

bool RegistryKey::ReadBinary(const std::string& valueName, void* buffer, std::size_t size)
{
    return ReadRegBinary(key_, nullptr, valueName, buffer, size);
}

bool RegistryKey::WriteBinary(const std::string& valueName, const void* data, std::size_t size)
{
    return WriteRegBinary(key_, nullptr, valueName, data, size);
}

int RegistryKey::Close()
{
    if (!key_)
        return 0;
    // Cleared right after, so a second call finds nothing and returns 0 instead of deleting twice.
    CloseRegKey(key_);
    key_ = nullptr;
    return 1;
}

// ---- memory and settings ----

void FreeGlobalHandle(platform::HGLOBAL handle)
{
    if (!handle)
        return;
    // Takes off every lock still held, whoever set it, so pointers into the block must no longer
    // be in use.
    while (platform::GlobalLockCount(handle) > 0)
        platform::GlobalUnlock(handle);
    platform::GlobalFree(handle);
}

platform::LOGPALETTE* AllocPaletteBlock()
{
    platform::HGLOBAL block = platform::GlobalAlloc(platform::GHND, platform::kPaletteBlockBytes);
    auto* record = static_cast<platform::LOGPALETTE*>(platform::GlobalLock(block));
    // On success the block stays locked, and its address is all the caller gets. On failure the
    // user is told and the result is null.
    if (!record) {
        platform::GlobalFree(block);
        showMemoryLow();
    }
    return record;
}

void FreePaletteBlock(platform::LOGPALETTE* block)
{
    if (block)
        FreeGlobalHandle(platform::GlobalHandle(block));
}

namespace {
platform::HGLOBAL& sharedTextBlock()
{
    static platform::HGLOBAL block = nullptr;
    return block;
}
} // namespace

bool ReallocTextBuffer(std::size_t size)
{
    // The old text is dropped, not copied, and earlier pointers from SharedTextBuffer end here.
    FreeGlobalHandle(sharedTextBlock());
    sharedTextBlock() = platform::GlobalAlloc(platform::GMEM_MOVEABLE, size);
    auto* text = static_cast<char*>(platform::GlobalLock(sharedTextBlock()));
    if (!text) {
        // The handle is cleared after the free, so the next call does not release the same block
        // again.
        platform::GlobalFree(sharedTextBlock());
        sharedTextBlock() = nullptr;
        showMemoryLow();
        return false;
    }
    // A block of size 0 has no room even for the closing zero.
    if (size)
        text[0] = '\0';
    return true;
}

char* SharedTextBuffer()
{
    platform::HGLOBAL block = sharedTextBlock();
    // Null until ReallocTextBuffer has succeeded.
    if (!block || platform::GlobalLockCount(block) == 0)
        return nullptr;
    // Locked since it was made; a further lock gives the address, the unlock keeps the count.
    auto* text = static_cast<char*>(platform::GlobalLock(block));
    platform::GlobalUnlock(block);
    return text;
}

void ClearNewDocumentDib()
{
    EngineSettings& settings = GetEngineSettings();
    // The object is deleted through the function stored beside it; without one it is merely
    // forgotten. Both pointers are cleared, so calling this again finds nothing left to release.
    if (settings.newDocumentObject && settings.deleteNewDocumentObject)
        settings.deleteNewDocumentObject(settings.newDocumentObject);
    settings.newDocumentObject = nullptr;
    platform::GlobalFree(settings.newDocumentDib);
    settings.newDocumentDib = nullptr;
}

} // namespace engine

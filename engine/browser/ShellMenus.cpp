// Send To targets, Open With applications, permanent delete and drop file lists.
#include "engine/browser/ShellMenus.h"

#include "engine/browser/ShellItems.h"
#include "engine/core/Services.h"
#include "engine/core/Utilities.h"
#include "engine/res/resource.h"
#include "platform/desktopentry.h"
#include "platform/msgbox.h"
#include "platform/spawn.h"
#include "platform/trash.h"
#include "platform/urilist.h"
#include "platform/userdirs.h"

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <set>

#include <strings.h>
#include <sys/stat.h>

namespace engine {

namespace fs = std::filesystem;

namespace {

// Deep enough for any real menu; a folder that contains itself through a link ends here.
constexpr int kMaxSendToDepth = 8;

bool isDesktopFile(const std::string& path)
{
    const std::string name = GetFileNamePart(path.c_str());
    // A bare ".desktop" with nothing before it does not count.
    return name.size() > 8 && strcasecmp(name.c_str() + name.size() - 8, ".desktop") == 0;
}

void listSendTo(const std::string& folder, int depth, std::vector<SendToEntry>& out)
{
    std::error_code ec;
    fs::directory_iterator it(folder, ec);
    if (ec)
        return;
    for (; it != fs::directory_iterator(); it.increment(ec)) {
        if (ec)
            break;
        SendToEntry entry;
        entry.path = it->path().string();
        entry.name = it->path().filename().string();
        // A link to a folder stays a plain entry without a submenu; ResolveSendToEntry turns it
        // into the folder it leads to. Not entering links also keeps the recursion out of link
        // loops.
        const bool realFolder = it->is_directory(ec) && !it->is_symlink(ec);
        if (realFolder) {
            // The top folder is depth 0, so folders found at depth 8 are left out of the menu
            // altogether.
            if (depth >= kMaxSendToDepth)
                continue;
            entry.submenu = true;
            listSendTo(entry.path, depth + 1, entry.children);
        } else if (isDesktopFile(entry.path)) {
            if (const auto desktop = platform::ReadDesktopEntry(entry.path)) {
                // A desktop file that cannot be read or gives no name is listed under its file
                // name.
                if (const std::string name = desktop->localizedName(); !name.empty())
                    entry.name = name;
                entry.icon = desktop->value("Icon");
            }
        }
        out.push_back(std::move(entry));
    }
    // Sorted once the names are settled, so the order follows the shown text without regard to
    // case; names equal that way keep the order of the listing.
    std::stable_sort(out.begin(), out.end(),
        [](const SendToEntry& a, const SendToEntry& b) { return strcasecmp(a.name.c_str(), b.name.c_str()) < 0; });
}

// The order is a rank: FindOpenWithApplications lets an entry in an earlier folder hide one of the
// same name in a later one, so the user's own data folder comes first.
std::vector<std::string> dataFolders()
{
    std::vector<std::string> folders;
    if (const std::string home = platform::GetDataHome(); !home.empty())
        folders.push_back(home);
    const char* dirs = std::getenv("XDG_DATA_DIRS");
    const std::string list = dirs && *dirs ? dirs : "/usr/local/share:/usr/share";
    std::size_t start = 0;
    // For "/usr/share::share" the first turn takes 0 to 10 and keeps "/usr/share", the second
    // finds end equal to start and keeps nothing, the third drops the relative "share". start is
    // then 18, past the size of 17.
    while (start <= list.size()) {
        std::size_t end = list.find(':', start);
        if (end == std::string::npos)
            end = list.size();
        // Relative entries are invalid and ignored.
        if (end > start && list[start] == '/')
            folders.push_back(list.substr(start, end - start));
        start = end + 1;
    }
    return folders;
}

bool askYesNo(const std::string& text)
{
    return platform::MessageBox(text, LoadResCString(res::IDS_APP_NAME),
               platform::MB_YESNO | platform::MB_ICONINFORMATION)
        == platform::IDYES;
}

std::string withCount(unsigned id, unsigned long count)
{
    std::string text = LoadResCString(id);
    if (const std::size_t at = text.find("%lu"); at != std::string::npos)
        text.replace(at, 3, std::to_string(count));
    return text;
}

bool deleteForGood(const std::string& path)
{
    // Type 2 is a folder, as in DeleteSelectedItems. The two calls report differently:
    // ShellDeleteFile's result is passed on, RemoveFileForced succeeds with 0.
    if (GetPathType(path) == 2)
        return ShellDeleteFile(path, false);
    return RemoveFileForced(path) == 0;
}

} // namespace

std::vector<SendToEntry> ListSendToFolder(const std::string& folder)
{
    std::vector<SendToEntry> entries;
    if (!folder.empty())
        listSendTo(folder, 0, entries);
    return entries;
}

SendToAction ResolveSendToEntry(const std::string& entryPath, const std::vector<std::string>& files)
{
    // Comes back empty when the entry leads nowhere. At most one of folder and command is filled,
    // which tells the caller what to do.
    SendToAction action;
    if (isDesktopFile(entryPath)) {
        const auto entry = platform::ReadDesktopEntry(entryPath);
        if (!entry)
            return action;
        const std::string type = entry->value("Type");
        if (type == "Link") {
            const auto targets = platform::LocalPathsFromUriList(entry->value("URL"));
            // Only the first local path in the URL counts, and only when it is a folder.
            if (!targets.empty() && IsFolderPath(targets.front()))
                action.folder = targets.front();
        } else if (type == "Application" && !entry->value("Exec").empty()) {
            action.command = platform::ExpandDesktopExec(entry->value("Exec"), files, entry->localizedName(), entryPath);
        }
        return action;
    }
    if (IsFolderPath(entryPath)) {
        std::error_code ec;
        const fs::path target = fs::canonical(entryPath, ec);
        // When the links cannot be resolved, the path is used as it was given.
        action.folder = ec ? entryPath : target.string();
    }
    return action;
}

std::vector<OpenWithApplication> FindOpenWithApplications(const std::string& mimeType)
{
    std::vector<OpenWithApplication> found;
    std::set<std::string> seen;
    if (mimeType.empty())
        return found;
    for (const std::string& data : dataFolders()) {
        std::error_code ec;
        const fs::path folder = fs::path(data) / "applications";
        fs::directory_iterator it(folder, ec);
        if (ec)
            continue;
        std::vector<fs::path> files;
        for (; it != fs::directory_iterator(); it.increment(ec)) {
            if (ec)
                break;
            if (isDesktopFile(it->path().string()))
                files.push_back(it->path());
        }
        // A directory listing has no fixed order; sorting by path makes the applications of one
        // folder come out the same way each time.
        std::sort(files.begin(), files.end());
        for (const fs::path& file : files) {
            // The same entry name in a later folder is hidden by the earlier one.
            if (!seen.insert(file.filename().string()).second)
                continue;
            // The name was noted before the entry is read, so an entry marked Hidden in the user's
            // folder, or one without this MIME type, also removes the system's entry of that name.
            const auto entry = platform::ReadDesktopEntry(file.string());
            if (!entry || entry->isTrue("Hidden") || entry->value("Type") != "Application")
                continue;
            const auto types = entry->list("MimeType");
            if (std::find(types.begin(), types.end(), mimeType) == types.end() || entry->value("Exec").empty())
                continue;
            // Exec is stored unexpanded, since the files are known only when RunOpenWithCommand is
            // called.
            found.push_back({ entry->localizedName(), entry->value("Exec"), file.string() });
        }
    }
    return found;
}

bool RunOpenWithCommand(const OpenWithApplication& application, const std::vector<std::string>& files)
{
    const std::vector<std::string> argv
        = platform::ExpandDesktopExec(application.exec, files, application.name, application.entryPath);
    // front() below needs at least one element. The program and its arguments stay separate
    // strings and are not joined into one command line.
    if (argv.empty())
        return false;
    return platform::StartProcess(argv.front(), std::vector<std::string>(argv.begin() + 1, argv.end()));
}

int DeleteSelectedItems(const std::vector<std::string>& paths)
{
    if (paths.empty())
        return 0;
    std::string question;
    if (paths.size() == 1)
        question = LoadResCStringWith(GetPathType(paths.front()) == 2 ? res::IDS_ASK_DELETE_FOLDER : res::IDS_ASK_DELETE_FILE,
            paths.front());
    else
        question = withCount(res::IDS_ASK_DELETE_ITEMS, paths.size());
    if (!askYesNo(question))
        return platform::IDNO;
    // The result of each deletion is not looked at: IDYES reports the user's answer, and an item
    // that stays does not stop the rest.
    for (const std::string& path : paths)
        deleteForGood(path);
    return platform::IDYES;
}

int DeleteDroppedFiles(const std::vector<std::string>& paths)
{
    int moved = 0;
    // A path that cannot be moved is left out of the count, and the loop goes on.
    for (const std::string& path : paths)
        if (platform::MoveToTrash(path).status == platform::TrashStatus::Moved)
            ++moved;
    return moved;
}

std::vector<std::string> CopyDroppedFileList(const std::string& uriList)
{
    std::vector<std::string> paths = platform::LocalPathsFromUriList(uriList);
    std::erase_if(paths, [](const std::string& path) {
        struct stat info { };
        // lstat rather than stat keeps a link whose target is gone; paths where nothing lies are
        // dropped.
        return ::lstat(path.c_str(), &info) != 0;
    });
    return paths;
}

int CreateShortcutsForDrop(const std::vector<std::string>& paths, const std::string& targetFolder, bool fromBrowser)
{
    int made = 0;
    for (const std::string& path : paths) {
        std::string link;
        // Items dragged inside the browser are named by their names in their folder; files from
        // elsewhere by their titles.
        const int result = fromBrowser
            ? CreateItemShortcut(targetFolder, PathToItemIdList(path), link, GetFileNamePart(path.c_str()))
            : CreateFileShortcut(targetFolder, path, link);
        // Both functions report success with 0; a path that fails is not counted and the next one
        // is still tried.
        if (result == 0)
            ++made;
    }
    return made;
}

} // namespace engine

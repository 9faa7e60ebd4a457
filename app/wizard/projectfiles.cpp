// Where a project's files lie, and removing them.
#include "app/wizard/projectfiles.h"

#include "app/base/AppGlobals.h"
#include "app/image/folders.h"
#include "app/image/paths.h"
#include "app/image/resstring.h"
#include "app/res/resource.h"
#include "app/shell/projectsession.h"
#include "app/wizard/CreateFixRun.h"
#include "app/wizard/MessageText.h"
#include "app/wizard/ProjectFileFormat.h"
#include "platform/files.h"
#include "platform/msgbox.h"
#include "platform/trash.h"

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cstring>
#include <filesystem>

namespace app {

namespace {

// The data root's own folders, which no project may take as its working folder.
bool isDataFolderName(const std::string& name)
{
    for (unsigned id : {res::IDS_STYLES_FOLDER, res::IDS_PROJECT_FOLDER, res::IDS_PATTERNS_FOLDER,
                        res::IDS_LEVELS_FOLDER})
        if (name == LoadResString(id))
            return true;
    return false;
}

// A project's or a style's name, which names its file: no blank at either end and no dot at the
// end (a name of dots only would make a hidden file).
bool isFileTitleName(const std::string& name)
{
    if (!IsSafeChildName(name))
        return false;
    const auto blank = [](char c) { return std::isspace(static_cast<unsigned char>(c)) != 0; };
    return !blank(name.front()) && !blank(name.back()) && name.back() != '.';
}

// Opens every folder of the tree to its owner; links are not followed.
void openLockedFolders(const std::string& path)
{
    namespace fs = std::filesystem;
    std::error_code error;
    if (!fs::is_directory(fs::symlink_status(path, error)))
        return;
    fs::permissions(path, fs::perms::owner_all, fs::perm_options::add, error);
    for (fs::recursive_directory_iterator it(path, fs::directory_options::skip_permission_denied, error), end;
         !error && it != end; it.increment(error))
        if (it->is_directory(error) && !it->is_symlink(error))
            fs::permissions(it->path(), fs::perms::owner_all, fs::perm_options::add, error);
}

// A file marked read-only (no write bit for anyone) counts as such also for the superuser,
// whom the system would let write it anyway.
bool isWritableFile(const std::string& path)
{
    struct stat info { };
    return ::stat(path.c_str(), &info) == 0 && (info.st_mode & (S_IWUSR | S_IWGRP | S_IWOTH)) != 0 &&
           ::access(path.c_str(), R_OK | W_OK) == 0;
}

// "9" -> "10", "0041" -> "42": the decimal text counted up by one, without leading zeros and
// without any limit on its length.
std::string countUp(const std::string& digits)
{
    std::string number = digits.substr(std::min(digits.find_first_not_of('0'), digits.size()));
    for (std::size_t i = number.size(); i-- > 0;) {
        if (number[i] != '9') {
            ++number[i];
            return number;
        }
        number[i] = '0';
    }
    return "1" + number;
}

} // namespace

std::string GetProjectFilePath(const std::string& name)
{
    if (!isFileTitleName(name) || isDataFolderName(name))
        return {};
    std::string path = JoinPath(GetProjectFolder(), name) + ".tqj";
    return IsValidFileName(path) ? path : std::string();
}

std::string GetStyleFilePath(const std::string& name)
{
    if (!isFileTitleName(name))
        return {};
    std::string path = JoinPath(GetStylesFolder(), name) + ".tqs";
    return IsValidFileName(path) ? path : std::string();
}

std::string GetSavedStyleFilePath(const std::string& name)
{
    if (std::string path = GetStyleFilePath(name); !path.empty())
        return path;
    // Earlier builds saved styles under names now refused for new ones (blanks at either end, a
    // dot at the end): such a file is still the person's own style.
    if (!IsSafeChildName(name))
        return {};
    std::string path = JoinPath(GetStylesFolder(), name) + ".tqs";
    return IsValidFileName(path) && GetPathType(path) == kPathFile ? path : std::string();
}

namespace {

// The project's working folder without creating it; empty as for GetProjectWorkFolder.
std::string workFolderPath(const std::string& name)
{
    if (!isFileTitleName(name) || isDataFolderName(name))
        return {};
    auto folder = ChildPathInside(GetDataRootFolder(), name);
    return folder && IsValidFileName(*folder) ? *folder : std::string();
}

// The entries of a '|'-ended list that lie inside the folder, in their order; `keep` says
// which of them stayed, `dropped` gets the others.
std::string keepInside(const std::string& list, const std::string& folder, std::vector<bool>& keep,
                       std::vector<std::string>& dropped)
{
    std::string kept;
    keep.clear();
    std::size_t from = 0;
    for (std::size_t bar; (bar = list.find('|', from)) != std::string::npos; from = bar + 1) {
        std::string entry = list.substr(from, bar - from);
        keep.push_back(!folder.empty() && PathLiesInside(folder, entry));
        if (keep.back())
            kept.append(entry).push_back('|');
        else
            dropped.push_back(std::move(entry));
    }
    // Text after the last '|' is no entry: no step ever takes it as a path.
    return kept + list.substr(from);
}

} // namespace

std::string GetProjectWorkFolder(const std::string& name)
{
    std::string folder = workFolderPath(name);
    return !folder.empty() && CreateFolderPath(folder) ? folder : std::string();
}

EntriesOutsideProject DropEntriesOutsideProject(ProjectSettings& record, const std::string& name)
{
    const std::string folder = workFolderPath(name);
    EntriesOutsideProject outside;
    std::vector<bool> keep;
    std::vector<std::string> working;
    const std::string workingKept = keepInside(record.workingFileList, folder, keep, working);
    if (!working.empty()) {
        // The source list runs beside the working list; its entries past the working list's
        // end are left as they are.
        std::string sources;
        std::size_t from = 0;
        std::size_t droppedAt = 0;
        int count = 0;
        for (std::size_t i = 0; i < keep.size(); ++i) {
            const std::size_t bar = record.sourcePathList.find('|', from);
            const std::string source = record.sourcePathList.substr(
                from, bar == std::string::npos ? std::string::npos : bar - from);
            from = bar == std::string::npos ? record.sourcePathList.size() : bar + 1;
            if (keep[i]) {
                ++count;
                sources.append(source);
                if (bar != std::string::npos)
                    sources.push_back('|');
            } else {
                outside.photos.push_back(source.empty() ? working[droppedAt] : source);
                ++droppedAt;
            }
        }
        record.sourcePathList = sources + record.sourcePathList.substr(from);
        record.workingFileList = workingKept;
        record.photoCount = count;
        record.framedFileList.clear();
    }
    record.framedFileList = keepInside(record.framedFileList, folder, keep, outside.framed);
    return outside;
}

bool DeleteFileForced(const std::string& path, bool allowUndo)
{
    if (path.empty())
        return false;
    openLockedFolders(path);
    if (allowUndo) {
        const platform::TrashResult trashed = platform::MoveToTrash(path);
        switch (trashed.status) {
        case platform::TrashStatus::Moved:
        case platform::TrashStatus::Missing: return true;
        case platform::TrashStatus::Failed:
            platform::MessageBox(FormatMessageText("Cannot move \"%s\" to the trash: ", path) +
                                     std::strerror(trashed.error) + ".\nClose the programs that use it and try again.",
                                 {}, platform::MB_OK | platform::MB_ICONERROR);
            return false;
        case platform::TrashStatus::NoTrash: {
            const std::string question =
                FormatMessageText("\"%s\" cannot be moved to the trash.  Do you want to delete it permanently?", path);
            const unsigned keepByDefault = platform::MB_YESNO | platform::MB_ICONWARNING | platform::MB_DEFBUTTON2;
            if (platform::MessageBox(question, {}, keepByDefault) != platform::IDYES)
                return false;
            break;
        }
        }
    }
    std::error_code error;
    std::filesystem::remove_all(path, error);
    return !error;
}

int SaveProjectFile(const std::string& name, int style)
{
    ProjectSettings* record = CurrentProject();
    if (!record)
        return 0;
    std::string path;
    if (style) {
        path = GetStyleFilePath(record->styleName);
        if (path.empty())
            return 0;
        switch (GetPathType(path)) {
        case kPathFile:
            // Enter keeps the saved style: replacing it takes a deliberate choice.
            if (platform::MessageBox("The style existed.  Do you want to overwrite it?", {},
                                     platform::MB_YESNO | platform::MB_ICONQUESTION | platform::MB_DEFBUTTON2) !=
                platform::IDYES)
                return 0;
            break;
        case kPathFolder: platform::MessageBox("The style name existed as a folder name"); return 0;
        default: break;
        }
    } else {
        record->fileGroups = kProjectFileGroups;
        path = GetProjectFilePath(name);
        if (path.empty())
            return 0;
        GetProjectFolder(); // makes the folder when it is missing
    }
    std::optional<std::string> bytes = EncodeProjectFile(*record, name, style != 0);
    if (!bytes || !platform::WriteFileReplacing(path, *bytes)) {
        // The old file is still whole; the record stays marked changed so the work is not lost.
        // A record too large to encode is no fault of the system's.
        const int error = bytes ? errno : EFBIG;
        platform::MessageBox(WithSystemReason(
            FormatMessageText(style ? "Failed to write the style file \"%s\"" : "Failed to write the project file \"%s\"",
                              path),
            error));
        return 0;
    }
    if (!style) {
        record->unchanged = 1;
        // The frames the file now describes are the saved ones.
        DropSavedFrames(record->resizeFolder);
    }
    return 1;
}

int LoadProjectFile(ProjectSettings& record, const std::string& name, int style, EntriesOutsideProject* outside)
{
    const std::string path = style ? GetSavedStyleFilePath(name) : GetProjectFilePath(name);
    if (path.empty() || GetPathType(path) != kPathFile || !isWritableFile(path))
        return 0;
    std::optional<std::string> bytes = platform::ReadFileBytes(path);
    if (!bytes || !DecodeProjectFile(*bytes, record, style != 0))
        return 0;
    if (!style) {
        // The steps copy photos to these paths and turn and revert them in place: a file may
        // only lead them to the project's own copies.
        EntriesOutsideProject dropped = DropEntriesOutsideProject(record, name);
        if (outside)
            *outside = std::move(dropped);
    }
    return 1;
}

void RemoveUnsavedFrames(const ProjectSettings& record)
{
    RestoreSavedFrames(record.resizeFolder);
}

std::vector<StyleFileEntry> ListStyleFiles()
{
    namespace fs = std::filesystem;
    std::vector<StyleFileEntry> styles;
    std::error_code error;
    for (fs::directory_iterator it(GetStylesFolder(), fs::directory_options::skip_permission_denied, error), end;
         !error && it != end; it.increment(error)) {
        const fs::path& path = it->path();
        std::error_code kindError;
        if (path.extension() != ".tqs" || !it->is_regular_file(kindError))
            continue;
        StyleFileEntry entry { path.stem().string(), {} };
        if (GetSavedStyleFilePath(entry.name).empty())
            continue; // a name that could not be loaded by its name
        ProjectSettings stored;
        if (LoadProjectFile(stored, entry.name, 1))
            entry.text = stored.styleText;
        styles.push_back(std::move(entry));
    }
    std::sort(styles.begin(), styles.end(),
              [](const StyleFileEntry& a, const StyleFileEntry& b) { return a.name < b.name; });
    return styles;
}

std::string MakeUniqueName(const std::string& name, const std::string& folder)
{
    std::size_t dot = name.rfind('.');
    std::string base = dot == std::string::npos ? name : name.substr(0, dot);
    const std::string extension = dot == std::string::npos ? std::string() : name.substr(dot);
    std::size_t digitsAt = base.find_last_not_of("0123456789") + 1; // 0 also when all are digits
    std::string number = base.substr(digitsAt);
    base.erase(digitsAt);
    if (!IsSafeChildName(name))
        return {};
    for (;;) {
        number = number.empty() ? std::string("1") : countUp(number);
        std::string candidate = base + number + extension;
        if (!IsSafeChildName(candidate))
            return {};
        std::string path = JoinPath(folder, candidate);
        if (GetPathType(path + ".tqj") == kPathMissing)
            return path;
    }
}

void DeleteTempFiles()
{
    // Newest first: a temporary file may lie inside a temporary folder made before it.
    for (auto it = g_tempPathList.rbegin(); it != g_tempPathList.rend(); ++it)
        if (!it->empty())
            DeleteFileForced(*it, false);
    g_tempPathList.clear();
}

} // namespace app

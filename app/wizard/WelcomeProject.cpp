// Starting, reopening, copying and deleting projects.
#include "app/wizard/WelcomeProject.h"

#include "app/image/folders.h"
#include "app/image/paths.h"
#include "app/image/resstring.h"
#include "app/res/resource.h"
#include "app/shell/projectsession.h"
#include "app/wizard/CreateFixRun.h"
#include "app/wizard/MessageText.h"
#include "app/wizard/projectfiles.h"
#include "platform/files.h"
#include "platform/msgbox.h"

#include <filesystem>

namespace app {

namespace {

// The project file is written beside itself under a longer temporary name first, and the file
// system takes at most 255 bytes a name: what is left for the project's name, with room spared.
constexpr std::size_t kLongestProjectName = 200;

void tell(const std::string& text)
{
    platform::MessageBox(text, {}, platform::MB_OK);
}

bool askSaveFirst(const std::string& projectName)
{
    return platform::MessageBox(FormatMessageText("Do you want to save project \"%s\" first?", projectName), {},
                                platform::MB_YESNO | platform::MB_ICONQUESTION) == platform::IDYES;
}

// The '|'-ended list with each entry that begins with "<oldFolder>/" beginning with
// "<newFolder>/" instead. Only that start is replaced: the project's name may also stand in
// the folders above it ("~/Documents/Tessaline/Documents").
std::string replaceFolder(const std::string& list, const std::string& oldFolder, const std::string& newFolder)
{
    const std::string from = oldFolder + "/";
    const std::string to = newFolder + "/";
    std::string out;
    std::size_t at = 0;
    for (std::size_t bar; (bar = list.find('|', at)) != std::string::npos; at = bar + 1) {
        if (list.compare(at, from.size(), from) == 0 && at + from.size() <= bar)
            out.append(to).append(list, at + from.size(), bar + 1 - at - from.size());
        else
            out.append(list, at, bar + 1 - at);
    }
    return out.append(list, at);
}

// Tells the user which entries of the project's file were left out for lying outside its
// folder. A crafted file may hold thousands: the first few are named.
void tellEntriesOutside(const std::string& projectName, const EntriesOutsideProject& outside)
{
    if (outside.empty())
        return;
    constexpr std::size_t kNamed = 10;
    const auto list = [](const std::vector<std::string>& entries) {
        std::string text;
        for (std::size_t i = 0; i < entries.size() && i < kNamed; ++i)
            text += "\n" + entries[i];
        if (entries.size() > kNamed)
            text += "\n... and " + std::to_string(entries.size() - kNamed) + " more";
        return text;
    };
    std::string text = FormatMessageText("The project \"%s\" names files outside its own folder. They were left "
                                         "out of the project, and nothing outside its folder was changed.",
                                         projectName);
    if (!outside.photos.empty())
        text += "\n\nPhotos left out:" + list(outside.photos) +
                "\n\nAdd them again in Step 2 (Add Photos) if you want them in the project.";
    if (!outside.framed.empty())
        text += "\n\nFramed files left out:" + list(outside.framed) +
                "\n\nStep 4 (Create and Fix) makes them again.";
    platform::MessageBox(text, {}, platform::MB_OK | platform::MB_ICONWARNING);
}

// Clears the way for a new or deleted project: its working folder, with whatever an earlier
// project or the user left in it, goes to the trash. An empty one is only removed, so that
// starting projects does not fill the trash with empty folders. False when the folder stays.
bool removeWorkFolder(const std::string& name)
{
    const std::string folder = GetProjectWorkFolder(name);
    if (folder.empty())
        return true; // the name has no folder of its own in the data root: nothing to clear
    std::error_code error;
    if (std::filesystem::is_directory(folder, error) && std::filesystem::is_empty(folder, error) && !error)
        return std::filesystem::remove(folder, error);
    return DeleteFileForced(folder, true);
}

} // namespace

int AskDeleteOrOpenProject(const std::string& message)
{
    platform::TaskDialogRequest request;
    request.title = "Tessaline";
    request.instruction = message;
    request.content = "Click the option";
    request.links = {{100, "&Delete the contents of the project"}, {101, "&Open the project"}};
    request.cancelButton = true;
    // Enter keeps the project: deleting it takes a deliberate choice.
    request.defaultButton = 101;
    switch (platform::TaskDialog(request)) {
    case 100: return kDeleteProjectContents;
    case 101: return kOpenExistingProject;
    default: return kCancelProjectChoice;
    }
}

std::string ProposeProjectName()
{
    return FindFileName(MakeUniqueName("My Project", GetProjectFolder()));
}

std::string ProjectNameFromText(const std::string& text)
{
    const std::size_t first = text.find_first_not_of('.');
    return first == std::string::npos ? text : text.substr(first);
}

bool StartProject(const std::string& name, int& mode, int sheetType)
{
    ProjectSettings* record = CurrentProject();
    if (!record)
        return false;
    if (name.empty()) {
        tell(LoadResString(res::IDS_ENTER_PROJECT_NAME));
        return false;
    }
    if (name.size() > kLongestProjectName) {
        tell(FormatMessageText("The project name \"%s\" is too long.", name) + " A project name may be at most " +
             std::to_string(kLongestProjectName) +
             " characters long (a letter outside A to Z, such as an accented letter, counts as two or more).");
        return false;
    }
    const std::string path = GetProjectFilePath(name);
    if (path.empty()) {
        // Also the names of the data root's own folders: a project there would clear them.
        tell(FormatMessageText("\"%s\" cannot be used as a project name.", name));
        return false;
    }

    if (!record->unchanged) {
        if (record->projectName.empty() || record->projectName == name || askSaveFirst(record->projectName))
            SaveProjectFile(record->projectName, 0);
        else
            RemoveUnsavedFrames(*record);
    }
    LoadProjectSettings(*record, CurrentPatternIndex());
    record->projectType = sheetType;

    if (mode == kStartNewProject) {
        if (GetPathType(path) == kPathFile) {
            switch (AskDeleteOrOpenProject(FormatMessageText("This project \"%s\" already exists.", name))) {
            case kDeleteProjectContents:
                // The folder first: when it has to stay, the project stays whole.
                if (!removeWorkFolder(name) || !DeleteFileForced(path, true) || !SaveProjectFile(name, 0))
                    return false;
                break;
            case kOpenExistingProject: mode = kUpdateExistingProject; break;
            default: return false;
            }
        } else if (!removeWorkFolder(name) || !SaveProjectFile(name, 0)) {
            return false; // the user was told; a project that is not on disk is no project
        }
    }
    if (mode == kUpdateExistingProject) {
        if (GetPathType(path) != kPathFile) {
            tell(FormatMessageText("The project \"%s\" does not exist.", name));
            return false;
        }
        EntriesOutsideProject outside;
        if (!LoadProjectFile(*record, name, 0, &outside)) {
            tell(FormatMessageText("Failed to open project \"%s\".", name));
            return false;
        }
        tellEntriesOutside(name, outside);
        if (!record->sourcePathList.empty())
            record->reloadPhotos = 1;
    }

    record->projectName = name;
    record->workFolder = GetProjectWorkFolder(name);
    record->resizeFolder = JoinPath(record->workFolder, LoadResString(res::IDS_RESIZE_FOLDER));
    CreateFolderPath(record->resizeFolder);
    // Frames kept for a save that was never answered (the program ended first) go back: the
    // project file describes them, not what was made after.
    RestoreSavedFrames(record->resizeFolder);
    return true;
}

std::string CopyProject(const std::string& name)
{
    ProjectSettings* record = CurrentProject();
    const std::string oldPath = GetProjectFilePath(name);
    if (!record || oldPath.empty())
        return {};
    if (GetPathType(oldPath) != kPathFile) {
        tell("The project does not exist!");
        return {};
    }
    // The copy becomes the current project: the changes of the project open now, whichever it
    // is, are offered for saving before the record is replaced.
    if (!record->unchanged && !record->projectName.empty()) {
        if (askSaveFirst(record->projectName))
            SaveProjectFile(record->projectName, 0);
        else
            RemoveUnsavedFrames(*record);
    }

    const std::string newName = FindFileName(MakeUniqueName(name, GetProjectFolder()));
    const std::string newPath = GetProjectFilePath(newName);
    if (newName.empty() || newPath.empty())
        return {};
    std::optional<std::string> bytes = platform::ReadFileBytes(oldPath);
    const bool copied = bytes && platform::WriteFileReplacing(newPath, *bytes);

    LoadProjectSettings(*record, CurrentPatternIndex());
    EntriesOutsideProject outside;
    if (!copied || !LoadProjectFile(*record, name, 0, &outside)) {
        DeleteFileForced(newPath, false); // the copy of a project that cannot be read helps nobody
        tell("Failed to copy project!");
        return {};
    }
    record->projectName = newName;
    // The copy has no framed files of its own yet: what the old project's were made with, and
    // which of them were fixed, is no part of it.
    record->framedWith.clear();
    record->fixedFiles.clear();
    if (!record->sourcePathList.empty()) {
        record->reloadPhotos = 1;
        const std::string dataRoot = GetDataRootFolder();
        record->workingFileList =
            replaceFolder(record->workingFileList, JoinPath(dataRoot, name), JoinPath(dataRoot, newName));
        record->framedFileList.clear();
        // An entry that named the old folder some other way would still lead into it.
        EntriesOutsideProject moved = DropEntriesOutsideProject(*record, newName);
        outside.photos.insert(outside.photos.end(), moved.photos.begin(), moved.photos.end());
    }
    SaveProjectFile(newName, 0);
    tellEntriesOutside(newName, outside);
    return newName;
}

bool DeleteProject(const std::string& name)
{
    const std::string path = GetProjectFilePath(name);
    if (path.empty())
        return false;
    // The folder first: when it has to stay, the project stays whole.
    if (!removeWorkFolder(name) || !DeleteFileForced(path, true))
        return false;
    // The project open now, when it is the one deleted, has nothing left to save: saving it on
    // the way out, or before the next project, would bring back what the user deleted.
    if (ProjectSettings* record = CurrentProject(); record && record->projectName == name)
        record->unchanged = 1;
    return true;
}

} // namespace app

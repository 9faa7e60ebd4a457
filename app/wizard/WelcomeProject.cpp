// Starting, reopening, copying and deleting projects.
#include "app/wizard/WelcomeProject.h"

#include "app/image/folders.h"
#include "app/image/paths.h"
#include "app/image/resstring.h"
#include "app/res/resource.h"
#include "app/shell/projectsession.h"
#include "app/wizard/MessageText.h"
#include "app/wizard/projectfiles.h"
#include "platform/files.h"
#include "platform/msgbox.h"

#include <filesystem>

namespace app {

namespace {

void tell(const std::string& text)
{
    platform::MessageBox(text, {}, platform::MB_OK);
}

bool askSaveFirst(const std::string& projectName)
{
    return platform::MessageBox(FormatMessageText("Do you want to save project \"%s\" first?", projectName), {},
                                platform::MB_YESNO | platform::MB_ICONQUESTION) == platform::IDYES;
}

// Replaces every "/old/" in the list by "/new/".
std::string replaceFolderName(const std::string& list, const std::string& oldName, const std::string& newName)
{
    const std::string from = "/" + oldName + "/";
    const std::string to = "/" + newName + "/";
    std::string out;
    std::size_t at = 0;
    for (std::size_t hit; (hit = list.find(from, at)) != std::string::npos; at = hit + from.size())
        out.append(list, at, hit - at).append(to);
    return out.append(list, at);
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
    request.defaultButton = 100;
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

bool StartProject(const std::string& name, int& mode)
{
    ProjectSettings* record = CurrentProject();
    if (!record)
        return false;
    if (name.empty()) {
        tell(LoadResString(res::IDS_ENTER_PROJECT_NAME));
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
    }
    LoadProjectSettings(*record, CurrentPatternIndex());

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
        if (!LoadProjectFile(*record, name, 0)) {
            tell(FormatMessageText("Failed to open project \"%s\".", name));
            return false;
        }
        if (!record->sourcePathList.empty())
            record->reloadPhotos = 1;
    }

    record->projectName = name;
    record->workFolder = GetProjectWorkFolder(name);
    record->resizeFolder = JoinPath(record->workFolder, LoadResString(res::IDS_RESIZE_FOLDER));
    CreateFolderPath(record->resizeFolder);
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
    if (!record->unchanged && !record->projectName.empty() && record->projectName == name &&
        askSaveFirst(record->projectName))
        SaveProjectFile(record->projectName, 0);

    const std::string newName = FindFileName(MakeUniqueName(name, GetProjectFolder()));
    const std::string newPath = GetProjectFilePath(newName);
    if (newName.empty() || newPath.empty())
        return {};
    std::optional<std::string> bytes = platform::ReadFileBytes(oldPath);
    const bool copied = bytes && platform::WriteFileReplacing(newPath, *bytes);

    LoadProjectSettings(*record, CurrentPatternIndex());
    if (!copied || !LoadProjectFile(*record, name, 0)) {
        DeleteFileForced(newPath, false); // the copy of a project that cannot be read helps nobody
        tell("Failed to copy project!");
        return {};
    }
    record->projectName = newName;
    if (!record->sourcePathList.empty()) {
        record->reloadPhotos = 1;
        record->workingFileList = replaceFolderName(record->workingFileList, name, newName);
        record->framedFileList.clear();
    }
    SaveProjectFile(newName, 0);
    return newName;
}

bool DeleteProject(const std::string& name)
{
    const std::string path = GetProjectFilePath(name);
    if (path.empty())
        return false;
    // The folder first: when it has to stay, the project stays whole.
    return removeWorkFolder(name) && DeleteFileForced(path, true);
}

} // namespace app

// The program-wide project state and the project steps of the main frame.
#include "app/shell/projectsession.h"

#include "app/imagefiles/Patterns.h"
#include "app/shell/ProjectFileServices.h"
#include "platform/msgbox.h"

#include <cstdio>
#include <memory>
#include <vector>

namespace app {

// Holds the one current project record and runs the steps that replace, save or discard it. The
// record is null until created, and file work goes through the installed project-file services.
// Leaving and changing the type share an order: temporary files go first, then a record whose
// unchanged flag is zero is either saved or has its unsaved frames dropped.
int ProjectClosedFlag = 0;

namespace {

std::unique_ptr<ProjectSettings>& currentRecord()
{
    static std::unique_ptr<ProjectSettings> record;
    return record;
}

bool askYesNo(const std::string& question)
{
    return platform::MessageBox(question, {}, platform::MB_YESNO | platform::MB_ICONQUESTION) == platform::IDYES;
}

} // namespace

int CurrentPatternIndex()
{
    return g_currentPatternIndex;
}

ProjectSettings* CurrentProject()
{
    return currentRecord().get();
}

ProjectSettings& CreateCurrentProject()
{
    // The new record is filled completely before it takes the old one's place. The swap destroys
    // the old record, so pointers from an earlier CurrentProject call must not be used afterwards.
    auto record = std::make_unique<ProjectSettings>();
    LoadProjectSettings(*record, CurrentPatternIndex());
    currentRecord() = std::move(record);
    return *currentRecord();
}

void DeleteCurrentProject()
{
    currentRecord().reset();
}

void AskSaveProjectOnExit()
{
    GetProjectFileServices().DeleteTempFiles();
    ProjectSettings* record = CurrentProject();
    if (record && !record->unchanged) {
        if (askYesNo("Do you want to save the project?"))
            GetProjectFileServices().SaveProjectFile(record->projectName, 0);
        else
            GetProjectFileServices().RemoveUnsavedFrames(*record);
    }
    // Set on every path, even without a record or after a No.
    ProjectClosedFlag = 1;
}

void RenewProjectForNewType()
{
    GetProjectFileServices().DeleteTempFiles();
    ProjectSettings* record = CurrentProject();
    if (record && !record->unchanged) {
        if (askYesNo("Do you want to save the current project first?"))
            GetProjectFileServices().SaveProjectFile(record->projectName, 0);
        else
            GetProjectFileServices().RemoveUnsavedFrames(*record);
    }
    // Has to come last: it frees the record that the question and the file services above still
    // read.
    CreateCurrentProject();
}

bool ClearProjectFolder()
{
    ProjectSettings* record = CurrentProject();
    if (!record || record->projectName.empty())
        return false;
    // Saving comes before the question, so it is requested even when the answer is then No.
    GetProjectFileServices().SaveProjectFile(record->projectName, 0);
    std::string folder = GetProjectFileServices().GetProjectWorkFolder(record->projectName);
    if (folder.empty())
        return false;
    // The fixed text takes 41 characters and the terminator one more, so 64 extra bytes are enough
    // whatever the folder's length.
    std::vector<char> question(folder.size() + 64);
    std::snprintf(question.data(), question.size(), "Do you want to clear the project folder %s?", folder.c_str());
    if (!askYesNo(question.data()))
        return false;
    return GetProjectFileServices().DeleteFileForced(folder, true);
}

} // namespace app

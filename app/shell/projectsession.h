// The program-wide project state the main frame owns: the current project record and the
// project-closed flag, with the project steps of switching, clearing and leaving.
#pragma once

#include "app/shell/projectsettings.h"

namespace app {

// The current project record, or null before the wizard exists and after the frame closed.
ProjectSettings* CurrentProject();
// The pattern store's current pattern, which new records take as their pattern default.
int CurrentPatternIndex();
// Replaces the current record by a new one filled from the profile; returns it.
ProjectSettings& CreateCurrentProject();
void DeleteCurrentProject();

// Set once the project has been offered for saving on the way out; from then on closing the
// main window closes it instead of cancelling the wizard.
extern int ProjectClosedFlag;

// Deletes the temporary output folders, offers to save a changed project, sets the flag.
void AskSaveProjectOnExit();

// Before the project type changes: deletes the temporary output folders, offers to save a
// changed project ("Do you want to save the current project first?") and replaces the record
// by a fresh one from the profile.
void RenewProjectForNewType();

// "Clear Project Folder": with a project name, saves the project, asks, and on Yes moves the
// project's working folder to the trash. True when the folder was deleted. A name that does not stand for a
// folder directly inside the data root clears nothing.
bool ClearProjectFolder();

} // namespace app

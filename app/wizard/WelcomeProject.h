// What the welcome step does with projects: start or reopen one as the current project, copy
// one under a new name, delete one. The step's window only gathers the name and the choice.
#pragma once

#include <string>

namespace app {

// Choices of the delete-or-open question.
constexpr int kDeleteProjectContents = 0;
constexpr int kOpenExistingProject = 1;
constexpr int kCancelProjectChoice = 2;

// The radio choice of the welcome step.
constexpr int kStartNewProject = 0;
constexpr int kUpdateExistingProject = 1;

// Asks whether the contents of an existing project are to be deleted or the project opened;
// 0 delete, 1 open, 2 cancel (also when the question cannot be shown).
int AskDeleteOrOpenProject(const std::string& message);

// A name for a project that does not exist yet: "My Project1", "My Project2", ...
std::string ProposeProjectName();

// The project name the welcome step takes from the text typed: leading dots go, as they go from
// renamed output files, for a name that starts with a dot makes a hidden project file and
// working folder that file managers do not show. Text of dots only stays as it is, and the
// project and style files refuse it. A style's name, which names its file, follows the same rule.
std::string ProjectNameFromText(const std::string& text);

// Next on the welcome step: deals with the changes of the current project, resets it from
// the profile and creates (mode 0) or opens (mode 1) the named project in it, setting up its
// working and Resize folders. A new project whose file exists asks first; "open" turns the
// mode into 1. What a new project replaces goes to the trash. False, after telling the user
// why, when the wizard must stay on the step (also when the project file cannot be written).
// A new project, and one whose file does not name its type, is of `sheetType` (the type the
// side bar shows); a project whose file names its type keeps it (`projectType`).
bool StartProject(const std::string& name, int& mode, int sheetType = 0);

// Copy on the welcome step: the project's file under the next free name, which becomes the
// current project (its working copies are looked for in its own working folder). The new
// name, or empty when nothing was copied.
std::string CopyProject(const std::string& name);

// Delete on the welcome step: moves the project's working folder and file to the trash. False
// when the name stands for no project path or the project could not be deleted.
bool DeleteProject(const std::string& name);

} // namespace app

// Where a project's files lie, and removing them.
#pragma once

#include <string>

namespace app {

// The project file "<Project folder>/<name>.tqj"; empty when the name is not a plain file name.
std::string GetProjectFilePath(const std::string& name);

// The project's working folder "<data root>/<name>", created when missing. Empty when the name
// is not a plain file name (no '/', not "." or ".."), when it resolves anywhere but directly
// inside the data root, or when it names one of the data root's own folders (Styles, Project,
// Patterns, Levels Files): the working folder is deleted whole when the user clears it.
std::string GetProjectWorkFolder(const std::string& name);

// Deletes the file, or the folder with everything in it, without asking. A symbolic link is
// removed itself; what it points to is left alone. True on success (also when nothing was there).
bool DeleteFileForced(const std::string& path);

// Writes the current project to the project file of that name (style 0) or as a style file;
// 1 when written. The project-file writer arrives with the wizard's project files; until then
// nothing is written and 0 is returned.
int SaveProjectFile(const std::string& name, int style);

// Deletes, silently, every temporary file and folder that the output writer collected in the
// program-wide temporary-path list, and empties the list.
void DeleteTempFiles();

} // namespace app

// Where a project's files lie, and removing them.
#pragma once

#include "app/shell/projectsettings.h"

#include <string>
#include <vector>

namespace app {

// The project file "<Project folder>/<name>.tqj"; empty when the name is not a plain file name
// or names one of the data root's own folders (Styles, Project, Patterns, Levels Files), which
// would then be the working folder that a new project or a deletion clears. A name with a
// project path is therefore always a name with a working folder of its own. Names that begin
// or end with a blank, or end with a dot, are refused too: the recent-projects list keeps them
// trimmed, so such a project could not be found again to be deleted, and other systems drop
// those characters from file names.
std::string GetProjectFilePath(const std::string& name);

// The project's working folder "<data root>/<name>", created when missing. Empty when the name
// is not a project name as above, when it resolves anywhere but directly inside the data
// root, or when it names one of the data root's own folders (Styles, Project, Patterns, Levels
// Files): the working folder is deleted whole when the user clears it.
std::string GetProjectWorkFolder(const std::string& name);

// Deletes the file, or the folder with everything in it, without asking. Folders that are not
// open to their owner are opened first, so that nothing inside stops the deletion (or, in the
// trash, the emptying of it). With allowUndo the item goes to the trash, from where the user
// can restore it; where no trash can take it the user is asked before it is deleted for good,
// and a move that fails is reported. A symbolic link is removed itself; what it points to is
// left alone. True when the item is gone (also when nothing was there).
bool DeleteFileForced(const std::string& path, bool allowUndo);

// What a project file named outside its working folder and was therefore left out of it.
struct EntriesOutsideProject {
    std::vector<std::string> photos; // each such photo's source path (its working path without one)
    std::vector<std::string> framed; // framed files
    bool empty() const { return photos.empty() && framed.empty(); }
};

// Takes every working and framed path that does not lie inside the working folder of the named
// project (after resolving "..", "." and links) out of the record's lists, each working path
// with the source path at the same position; nothing is created, opened or written. When a
// photo goes, the photo count follows the list and the framed list is emptied, as the photos'
// order is no longer the one it was made in. A name without a working folder keeps nothing.
EntriesOutsideProject DropEntriesOutsideProject(ProjectSettings& record, const std::string& name);

// Writes the current project to the project file of that name (style 0), or as the style file
// named by its style name (style != 0, asking before it replaces one); 1 when written. The file
// is replaced whole or not at all; a project written marks the record unchanged, a failure
// leaves it marked changed and reports the file's path.
int SaveProjectFile(const std::string& name, int style);
// Reads the project file of that name (style 0) or the style file of that name into the
// record; 1 when read. A file the user may not write, or one marked read-only, is not taken, as
// every step saves it. A project's working and framed paths must lie inside its working folder
// (which is not created here): the others are dropped as DropEntriesOutsideProject does and,
// when asked for, handed back through `outside` for the user to be told.
int LoadProjectFile(ProjectSettings& record, const std::string& name, int style,
                    EntriesOutsideProject* outside = nullptr);

// The record's changes are dropped without saving: the framed files go back to what the saved
// project file describes (the files kept since the save are put back, those made since removed),
// so that the reopened project shows its saved frames and the fixes made to them.
void RemoveUnsavedFrames(const ProjectSettings& record);

// The style file "<Styles folder>/<name>.tqs"; empty when the name cannot stand as a file name or
// is refused as a project's name would be (blanks around it, a dot at its end, dots only).
std::string GetStyleFilePath(const std::string& name);
// The file of a style already saved under that name: also a name refused for a new style, when
// a style file of that name is there (earlier builds saved such names). Empty otherwise.
std::string GetSavedStyleFilePath(const std::string& name);

// One saved style: its name (the file's, without ".tqs") and the description stored in it
// (empty when the file cannot be read).
struct StyleFileEntry {
    std::string name;
    std::string text;
};
// The style files of the Styles folder, sorted by name.
std::vector<StyleFileEntry> ListStyleFiles();

// The first project name, counting on from the name, whose project file is not in the folder:
// "My Project" gives "My Project1", "Trip9" gives "Trip10"; returns the joined path. Empty for
// a name that cannot stand as a file name.
std::string MakeUniqueName(const std::string& name, const std::string& folder);

// Deletes, silently, every temporary file and folder that the output writer collected in the
// program-wide temporary-path list, and empties the list.
void DeleteTempFiles();

} // namespace app

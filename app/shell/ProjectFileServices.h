// The framing wizard's project files, as the shell's project steps use them.
#pragma once

#include <string>

namespace app {

struct ProjectSettings;

// The wizard owns the project files, the projects' working folders and the output's temporary
// files. The shell sits below the wizard, so the wizard implements this and installs it at
// start-up.
class ProjectFileServices {
public:
    // Writes the current project to the project file of that name (style 0), or as the style
    // file named by its style name; 1 when written.
    virtual int SaveProjectFile(const std::string& name, int style) = 0;
    // The project's working folder, created when missing; empty for a name that has none.
    virtual std::string GetProjectWorkFolder(const std::string& name) = 0;
    // Deletes the file, or the folder with everything in it, without asking; with allowUndo it
    // goes to the trash. True when the item is gone.
    virtual bool DeleteFileForced(const std::string& path, bool allowUndo) = 0;
    // Deletes, silently, the output's temporary files and folders and empties their list.
    virtual void DeleteTempFiles() = 0;
    // The project's changes are dropped unsaved: its framed files go back to those it had when
    // it was last saved.
    virtual void RemoveUnsavedFrames(const ProjectSettings& record) = 0;

protected:
    ~ProjectFileServices() = default;
};

// The installed services. Until the wizard installs its own, nothing is written or deleted.
ProjectFileServices& GetProjectFileServices();
// The services stay the caller's; null goes back to doing nothing.
void SetProjectFileServices(ProjectFileServices* services);

} // namespace app

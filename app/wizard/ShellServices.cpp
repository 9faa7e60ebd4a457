// The wizard's project files behind the shell's interface.
#include "app/wizard/ShellServices.h"

#include "app/shell/ProjectFileServices.h"
#include "app/wizard/projectfiles.h"

namespace app {

namespace {

// Adapter that passes each call of the shell's project file interface to the wizard's free
// function of the same name. It holds no state, so one static instance serves the whole program,
// handed to the shell by pointer.
class WizardProjectFiles final : public ProjectFileServices {
public:
    // The app:: qualifier is needed: unqualified, the name would find this member itself.
    int SaveProjectFile(const std::string& name, int style) override { return app::SaveProjectFile(name, style); }
    std::string GetProjectWorkFolder(const std::string& name) override { return app::GetProjectWorkFolder(name); }
    bool DeleteFileForced(const std::string& path, bool allowUndo) override
    {
        return app::DeleteFileForced(path, allowUndo);
    }
    void DeleteTempFiles() override { app::DeleteTempFiles(); }
    void RemoveUnsavedFrames(const ProjectSettings& record) override { app::RemoveUnsavedFrames(record); }
};

WizardProjectFiles g_wizardProjectFiles;

} // namespace

void InstallProjectFileServices()
{
    SetProjectFileServices(&g_wizardProjectFiles);
}

} // namespace app

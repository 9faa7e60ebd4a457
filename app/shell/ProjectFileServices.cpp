// The installed project-file services of the wizard.
#include "app/shell/ProjectFileServices.h"

namespace app {

namespace {

// Stands in before the wizard is there: a save that writes nothing, no working folder.
class NoProjectFiles final : public ProjectFileServices {
public:
    int SaveProjectFile(const std::string&, int) override { return 0; }
    std::string GetProjectWorkFolder(const std::string&) override { return {}; }
    bool DeleteFileForced(const std::string&, bool) override { return false; }
    void DeleteTempFiles() override {}
    void RemoveUnsavedFrames(const ProjectSettings&) override { }
};

NoProjectFiles g_noProjectFiles;
ProjectFileServices* g_projectFiles = nullptr;

} // namespace

ProjectFileServices& GetProjectFileServices()
{
    return g_projectFiles ? *g_projectFiles : g_noProjectFiles;
}

void SetProjectFileServices(ProjectFileServices* services)
{
    g_projectFiles = services;
}

} // namespace app

// Where a project's files lie, and removing them.
#include "app/wizard/projectfiles.h"

#include "app/image/folders.h"
#include "app/image/paths.h"
#include "app/image/resstring.h"
#include "app/res/resource.h"
#include "app/shell/AppGlobals.h"

#include <filesystem>

namespace app {

std::string GetProjectFilePath(const std::string& name)
{
    if (!IsSafeChildName(name))
        return {};
    std::string path = JoinPath(GetProjectFolder(), name) + ".tqj";
    return IsValidFileName(path) ? path : std::string();
}

std::string GetProjectWorkFolder(const std::string& name)
{
    for (unsigned id : {res::IDS_STYLES_FOLDER, res::IDS_PROJECT_FOLDER, res::IDS_PATTERNS_FOLDER,
                        res::IDS_LEVELS_FOLDER})
        if (name == LoadResString(id))
            return {};
    auto folder = ChildPathInside(GetDataRootFolder(), name);
    if (!folder || !IsValidFileName(*folder) || !CreateFolderPath(*folder))
        return {};
    return *folder;
}

bool DeleteFileForced(const std::string& path)
{
    if (path.empty())
        return false;
    namespace fs = std::filesystem;
    std::error_code error;
    // A folder the user may not write to keeps its entries; open such folders first, as the
    // deletion clears whatever stands in its way. Links are not followed.
    if (fs::is_directory(fs::symlink_status(path, error))) {
        fs::permissions(path, fs::perms::owner_all, fs::perm_options::add, error);
        for (fs::recursive_directory_iterator it(path, fs::directory_options::skip_permission_denied, error), end;
             !error && it != end; it.increment(error))
            if (it->is_directory(error) && !it->is_symlink(error))
                fs::permissions(it->path(), fs::perms::owner_all, fs::perm_options::add, error);
    }
    error.clear();
    fs::remove_all(path, error);
    return !error;
}

int SaveProjectFile(const std::string& /*name*/, int /*style*/)
{
    return 0;
}

void DeleteTempFiles()
{
    // Newest first: a temporary file may lie inside a temporary folder made before it.
    for (auto it = g_tempPathList.rbegin(); it != g_tempPathList.rend(); ++it)
        if (!it->empty())
            DeleteFileForced(*it);
    g_tempPathList.clear();
}

} // namespace app

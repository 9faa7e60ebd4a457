// Opening a file with the desktop's opener, started with an argument vector.
#include "app/image/openwith.h"

#include "app/image/paths.h"
#include "platform/spawn.h"

namespace app {

bool OpenWithShell(const std::string& path)
{
    if (path.empty())
        return false;
    std::string folder = GetFolderPart(path);
    // A name that starts with '-' must not read as an option of the opener.
    std::string argument = path.front() == '-' ? "./" + path : path;
    return platform::StartProcess("xdg-open", {argument}, GetPathType(folder) == kPathFolder ? folder : std::string());
}

} // namespace app

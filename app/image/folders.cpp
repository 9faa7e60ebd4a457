// Special folders from the XDG user directories and the data folders under them.
#include "app/image/folders.h"

#include "app/image/paths.h"
#include "app/image/resstring.h"
#include "app/res/resource.h"
#include "platform/userdirs.h"

namespace app {

bool GetSpecialFolderPath(int csidl, std::string& path)
{
    path.clear();
    switch (csidl) {
    case CSIDL_DESKTOP:
    case CSIDL_DESKTOPDIRECTORY: path = platform::GetUserDirectory("DESKTOP"); break;
    case CSIDL_PERSONAL: path = platform::GetUserDirectory("DOCUMENTS"); break;
    case CSIDL_MYPICTURES: path = platform::GetUserDirectory("PICTURES"); break;
    default: break;
    }
    return !path.empty();
}

std::string GetMyPicturesFolder()
{
    std::string path;
    GetSpecialFolderPath(CSIDL_MYPICTURES, path);
    return path;
}

std::string GetDataRootFolder()
{
    std::string documents;
    if (!GetSpecialFolderPath(CSIDL_PERSONAL, documents))
        return GetModuleFolder();
    return JoinPath(documents, LoadResString(res::AFX_IDS_APP_TITLE));
}

namespace {
std::string dataFolder(unsigned nameId)
{
    std::string path = JoinPath(GetDataRootFolder(), LoadResString(nameId));
    CreateFolderPath(path);
    return path;
}
} // namespace

std::string GetStylesFolder() { return dataFolder(res::IDS_STYLES_FOLDER); }
std::string GetProjectFolder() { return dataFolder(res::IDS_PROJECT_FOLDER); }
std::string GetPatternsFolder() { return dataFolder(res::IDS_PATTERNS_FOLDER); }
std::string GetLevelsFolder() { return dataFolder(res::IDS_LEVELS_FOLDER); }

} // namespace app

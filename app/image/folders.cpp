// Special folders from the XDG user directories and the data folders under them.
#include "app/image/folders.h"

#include "app/image/paths.h"
#include "app/image/resstring.h"
#include "app/res/resource.h"

#include <cstdlib>
#include <fstream>

namespace app {

namespace {

std::string environmentValue(const char* name)
{
    const char* value = std::getenv(name);
    return value ? std::string(value) : std::string();
}

// The value of one XDG_<NAME>_DIR line of user-dirs.dirs, with a leading $HOME expanded.
std::string userDirsValue(const std::string& key, const std::string& home)
{
    std::string configHome = environmentValue("XDG_CONFIG_HOME");
    if (configHome.empty() || configHome.front() != '/')
        configHome = home + "/.config";
    std::ifstream file(configHome + "/user-dirs.dirs");
    std::string line;
    std::string found;
    while (std::getline(file, line)) {
        std::size_t start = line.find_first_not_of(" \t");
        if (start == std::string::npos || line[start] == '#')
            continue;
        if (line.compare(start, key.size() + 1, key + "=") != 0)
            continue;
        std::string value = line.substr(start + key.size() + 1);
        if (value.size() < 2 || value.front() != '"' || value.find('"', 1) == std::string::npos)
            continue;
        value = value.substr(1, value.find('"', 1) - 1);
        if (value.rfind("$HOME", 0) == 0)
            value = home + value.substr(5);
        else if (value.empty() || value.front() != '/')
            continue;
        found = value; // the last line wins, as when the file is sourced by a shell
    }
    while (found.size() > 1 && found.back() == '/')
        found.pop_back();
    return found;
}

} // namespace

bool GetSpecialFolderPath(int csidl, std::string& path)
{
    path.clear();
    std::string home = environmentValue("HOME");
    if (home.empty() || home.front() != '/')
        return false;
    while (home.size() > 1 && home.back() == '/')
        home.pop_back();
    std::string key;
    switch (csidl) {
    case CSIDL_DESKTOP:
    case CSIDL_DESKTOPDIRECTORY: key = "XDG_DESKTOP_DIR"; break;
    case CSIDL_PERSONAL: key = "XDG_DOCUMENTS_DIR"; break;
    case CSIDL_MYPICTURES: key = "XDG_PICTURES_DIR"; break;
    default: return false;
    }
    path = userDirsValue(key, home);
    if (path.empty())
        path = key == "XDG_DESKTOP_DIR" ? home + "/Desktop" : home;
    return true;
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

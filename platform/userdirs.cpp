// The user's folders from the XDG user directories.
#include "platform/userdirs.h"

#include <cstdlib>
#include <fstream>

namespace platform {

namespace {

std::string homeFolder()
{
    const char* home = std::getenv("HOME");
    std::string out = home ? home : "";
    if (out.empty() || out.front() != '/')
        return {};
    while (out.size() > 1 && out.back() == '/')
        out.pop_back();
    return out;
}

std::string xdgFolder(const char* variable, const char* fallback)
{
    const char* value = std::getenv(variable);
    if (value && value[0] == '/')
        return value;
    std::string home = homeFolder();
    return home.empty() ? std::string() : home + fallback;
}

} // namespace

std::string GetDataHome() { return xdgFolder("XDG_DATA_HOME", "/.local/share"); }

std::string GetConfigHome() { return xdgFolder("XDG_CONFIG_HOME", "/.config"); }

std::string GetCacheHome() { return xdgFolder("XDG_CACHE_HOME", "/.cache"); }

std::string GetUserDirectory(const std::string& name)
{
    std::string home = homeFolder();
    if (home.empty())
        return {};
    std::string key = "XDG_" + name + "_DIR=";
    std::ifstream file(GetConfigHome() + "/user-dirs.dirs");
    std::string line, found;
    while (std::getline(file, line)) {
        std::size_t start = line.find_first_not_of(" \t");
        if (start == std::string::npos || line.compare(start, key.size(), key) != 0)
            continue;
        std::string value = line.substr(start + key.size());
        std::size_t close = value.size() > 1 && value.front() == '"' ? value.find('"', 1) : std::string::npos;
        if (close == std::string::npos)
            continue;
        value = value.substr(1, close - 1);
        if (value.rfind("$HOME", 0) == 0)
            value = home + value.substr(5);
        if (value.empty() || value.front() != '/')
            continue;
        found = value;
    }
    while (found.size() > 1 && found.back() == '/')
        found.pop_back();
    if (!found.empty())
        return found;
    return name == "DESKTOP" ? home + "/Desktop" : home;
}

} // namespace platform

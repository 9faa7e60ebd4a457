// Reading the slideshow script.
#include "player/script.h"

#include "platform/privprofile.h"

#include <algorithm>
#include <charconv>
#include <map>

namespace player {

namespace {

// The number a key names when it is written the way the script numbers its pictures: plain
// decimal digits, no sign and no leading zero.
std::optional<unsigned> PictureKeyNumber(std::string key)
{
    const auto notSpace = [](unsigned char c) { return c != ' ' && c != '\t'; };
    key.erase(key.begin(), std::find_if(key.begin(), key.end(), notSpace));
    key.erase(std::find_if(key.rbegin(), key.rend(), notSpace).base(), key.end());
    if (key.empty() || key[0] == '0')
        return std::nullopt;
    unsigned value = 0;
    const auto [end, error] = std::from_chars(key.data(), key.data() + key.size(), value);
    if (error != std::errc() || end != key.data() + key.size())
        return std::nullopt;
    return value;
}

} // namespace

std::string ScriptPathFor(int argc, const char* const* argv, const std::string& programPath)
{
    if (argc > 1 && argv[1])
        return argv[1];
    if (programPath.empty() || programPath.back() == '/')
        return {};
    std::string path = programPath;
    const std::size_t slash = path.rfind('/');
    const std::size_t nameLength = slash == std::string::npos ? path.size() : path.size() - slash - 1;
    if (nameLength > 4 && path[path.size() - 4] == '.')
        path.resize(path.size() - 4);
    return path + ".ini";
}

std::optional<ScriptSettings> ReadScriptSettings(const std::string& scriptPath)
{
    if (scriptPath.empty())
        return std::nullopt;
    const auto readInt = [&](const char* key, int defaultValue) {
        return platform::GetPrivateProfileInt(kSettingsSection, key, defaultValue, scriptPath);
    };
    ScriptSettings settings;
    settings.count = static_cast<unsigned>(readInt("Count", 0));
    if (settings.count == 0)
        return std::nullopt;
    settings.loop = readInt("Loop", 0) != 0;
    settings.random = readInt("Random", 0) != 0;
    settings.fadeIn = readInt("FadeIn", 1) != 0;
    settings.effect = readInt("Effect", 0) != 0;
    settings.effectKind = readInt("iEffect", -1);
    settings.color = static_cast<platform::COLORREF>(readInt("Color", 0));
    return settings;
}

std::vector<std::string> BuildPictureList(const std::string& scriptPath, unsigned count)
{
    // Only keys that exist can hold a picture, so a Count far beyond the entries (or a negative
    // one read as a huge number) costs nothing: the numbers are taken from the keys present.
    // The section is read once; a script of many pictures must not read its file once a picture.
    std::map<unsigned, std::string> pictures;
    for (auto& [key, value] : platform::GetPrivateProfileSection(kSettingsSection, scriptPath)) {
        const auto number = PictureKeyNumber(key);
        if (number && *number <= count)
            pictures.emplace(*number, std::move(value)); // the first key of a number counts
    }
    std::vector<std::string> list;
    for (auto& [number, path] : pictures) {
        if (!path.empty())
            list.push_back(std::move(path));
    }
    return list;
}

std::string PictureFilePath(const std::string& scriptPath, const std::string& picture)
{
    const std::size_t slash = scriptPath.rfind('/');
    if (picture.empty() || picture.front() == '/' || slash == std::string::npos)
        return picture;
    return scriptPath.substr(0, slash + 1) + picture;
}

} // namespace player

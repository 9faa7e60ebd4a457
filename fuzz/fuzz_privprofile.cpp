// Private-profile files and the slideshow script that is one.
#include "FuzzInput.h"

#include "platform/privprofile.h"
#include "player/script.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const std::string& path = fuzz::InputPath(data, size);
    // The script's own section, and one whose header other writers may have spaced or cased.
    for (const char* section : { "Settings", " settings " }) {
        const auto entries = platform::GetPrivateProfileSection(section, path);
        if (!entries.empty()) {
            platform::GetPrivateProfileString(section, entries.front().first, "", path);
            platform::GetPrivateProfileInt(section, entries.back().first, 0, path);
        }
    }
    if (auto settings = player::ReadScriptSettings(path))
        player::BuildPictureList(path, settings->count);
    return 0;
}

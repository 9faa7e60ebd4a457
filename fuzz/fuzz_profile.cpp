// The settings profile as read from its file: the input becomes the profile of a private folder.
#include "platform/profile.h"

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>

#include <unistd.h>

namespace {

std::string folder;

void removeFolder()
{
    std::error_code error;
    std::filesystem::remove_all(folder, error);
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    char name[] = "/dev/shm/tess-fuzz-profile-XXXXXX";
    char fallback[] = "/tmp/tess-fuzz-profile-XXXXXX";
    const char* made = mkdtemp(name);
    if (!made)
        made = mkdtemp(fallback);
    if (!made)
        std::abort();
    folder = made;
    setenv("TESSALINE_PROFILE_DIR", made, 1);
    std::atexit(removeFolder);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    {
        std::FILE* file = std::fopen(platform::ProfileFilePath().c_str(), "wb");
        if (!file)
            std::abort();
        if (size && std::fwrite(data, 1, size, file) != size)
            std::abort();
        std::fclose(file);
    }
    platform::ReloadProfile();
    for (const char* section : { "Settings", "Recent File List", "" }) {
        for (const std::string& key : platform::GetProfileKeys(section)) {
            platform::GetProfileString(section, key);
            platform::GetProfileInt(section, key, 0);
            platform::GetProfileBinary(section, key);
        }
    }
    return 0;
}

// The file-sharing service's user share files, read for the folder tree's share mark: any bytes
// as one share file in a folder of its own.
#include "engine/browser/ShellItems.h"

#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <string>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    static const std::string folder = [] {
        const std::string made = "/tmp/fuzz_usershares." + std::to_string(::getpid());
        std::filesystem::create_directories(made);
        return made;
    }();
    std::FILE* file = std::fopen((folder + "/share").c_str(), "wb");
    if (!file)
        return 0;
    std::fwrite(data, 1, size, file);
    std::fclose(file);
    for (const std::string& path : engine::ReadUserSharePaths(folder))
        if (path.empty() || path.front() != '/')
            __builtin_trap(); // only absolute paths may come back
    return 0;
}

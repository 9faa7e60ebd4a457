// Desktop entries found in the Send To and applications folders: the main group read with its
// escapes, and the Exec line turned into an argument vector for an awkward file name.
#include "platform/desktopentry.h"

#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    static const std::string path = "/tmp/fuzz_desktop_entry." + std::to_string(::getpid()) + ".desktop";
    std::FILE* file = std::fopen(path.c_str(), "wb");
    if (!file)
        return 0;
    std::fwrite(data, 1, size, file);
    std::fclose(file);
    const auto entry = platform::ReadDesktopEntry(path);
    if (!entry)
        return 0;
    (void)platform::ExpandDesktopExec(
        entry->value("Exec"), { "a\";touch X;$(id).jpg", "-b c" }, entry->localizedName(), path);
    (void)entry->list("MimeType");
    return 0;
}

// Dropped and pasted file lists (text/uri-list), read back into paths and written again.
#include "platform/urilist.h"

#include <cstdint>
#include <cstdlib>
#include <string_view>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    const auto paths = platform::LocalPathsFromUriList(text);
    // What was read must read back the same after writing it out.
    if (platform::LocalPathsFromUriList(platform::UriListFromPaths(paths)) != paths)
        std::abort();
    return 0;
}

// A command line forwarded by another program: the input is the data as it arrives, NUL or not.
#include "engine/core/ForwardedCommandLine.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const auto* text = reinterpret_cast<const char*>(data);
    std::size_t total = 0;
    for (const std::string& path : engine::ParseForwardedCommandLine(text, size)) {
        // Every path is a piece of the line, so together they can never outgrow it.
        total += path.size();
        if (total > size)
            std::abort();
    }
    return 0;
}

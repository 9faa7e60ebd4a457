// The AVI first-frame reader over arbitrary RIFF bytes.
#include "app/imagefiles/AviFrame.h"

#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    if (platform::HGLOBAL dib = app::ReadAviFirstFrame(data, size))
        platform::GlobalFree(dib);
    return 0;
}

// Photo CD image packs at every resolution index, straight from memory.
#include "platform/photocd.h"

#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    platform::PhotoCdPicture picture;
    for (int index = 0; index <= platform::kPhotoCd64Base; ++index)
        platform::DecodePhotoCd(data, size, index, picture);
    return 0;
}

// Photo CD image packs at every resolution index, straight from memory.
#include "app/imagefiles/PhotoCdDecoder.h"

#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    app::PhotoCdPicture picture;
    for (int index = 0; index <= app::kPhotoCd64Base; ++index)
        app::DecodePhotoCd(data, size, index, picture);
    return 0;
}

// JPEG 2000 files and codestreams.
#include "FuzzInput.h"

#include "app/imagefiles/Jpeg2000File.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    if (platform::HGLOBAL dib = app::ReadJpeg2000File(fuzz::InputPath(data, size)))
        platform::GlobalFree(dib);
    return 0;
}

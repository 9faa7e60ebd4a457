// Wireless bitmaps.
#include "FuzzInput.h"

#include "app/imagefiles/WbmpFile.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    if (platform::HGLOBAL dib = app::ReadWbmpFile(fuzz::InputPath(data, size)))
        platform::GlobalFree(dib);
    return 0;
}

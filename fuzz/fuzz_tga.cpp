// TGA pictures.
#include "FuzzInput.h"

#include "app/imagefiles/TgaFile.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    app::CTga tga;
    if (platform::HGLOBAL dib = tga.Read(fuzz::InputPath(data, size)))
        platform::GlobalFree(dib);
    return 0;
}

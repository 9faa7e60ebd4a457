// GIF files.
#include "FuzzInput.h"

#include "app/imagefiles/GifFile.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    int transparentIndex = -1, transparency = 0, interlace = 0;
    char comment[260] = {};
    platform::COLORREF transparentColour = 0;
    const std::string& path = fuzz::InputPath(data, size);
    if (platform::HGLOBAL dib = app::ReadGifFile(path.c_str(), &transparentIndex, &transparency, nullptr, &interlace,
            comment, &transparentColour))
        platform::GlobalFree(dib);
    return 0;
}

// BMP and bare DIB files.
#include "FuzzInput.h"

#include "app/imagefiles/BmpFile.h"

// Gives the input to the reader by path, through the shared memory file, and frees any DIB
// returned, since each run owns its own.
extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    std::uint32_t compression = 0, bitCount = 0;
    if (platform::HGLOBAL dib = app::ReadBmpFile(fuzz::InputPath(data, size), &compression, &bitCount))
        platform::GlobalFree(dib);
    return 0;
}

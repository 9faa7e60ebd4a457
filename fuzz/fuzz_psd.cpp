// PSD files.
#include "FuzzInput.h"

#include "app/imagefiles/PsdFile.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    app::PsdReader reader;
    reader.ReadFile(fuzz::InputPath(data, size));
    platform::GlobalFree(reader.DetachBitmap());
    return 0;
}

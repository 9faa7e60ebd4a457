// PCX pictures and DCX page files.
#include "FuzzInput.h"

#include "app/image/CDibImage.h"
#include "app/imagefiles/PcxFile.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const std::string& path = fuzz::InputPath(data, size);
    if (platform::HGLOBAL dib = app::ReadPcxFile(path))
        platform::GlobalFree(dib);
    app::FreeDibImageChain(app::ReadDcxFile(path, nullptr, 0));
    return 0;
}

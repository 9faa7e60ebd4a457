// The thumbnail loaders from a file: the first byte picks the reader (JPEG at a reduced scale,
// video first frame, layered photo file, TIFF), the rest is the file.
#include "FuzzInput.h"

#include "app/imagefiles/ThumbnailLoader.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    static fuzz::MemoryFile file;
    if (size < 1)
        return 0;
    static constexpr app::FileTypeCode kTypes[] = { 203, 100, 200, 208 };
    const std::string& path = file.Fill(data + 1, size - 1);
    platform::SIZE full {}, thumb {};
    if (platform::HGLOBAL dib = app::CreateThumbnailImage(path, nullptr, kTypes[data[0] % 4], &full, &thumb))
        platform::GlobalFree(dib);
    return 0;
}

// Windows metafile files drawn by the reader both programs and the player share, with their size
// read from the header first.
#include "FuzzInput.h"

#include "platform/memory.h"
#include "platform/wmf.h"

#include <cstdint>
#include <span>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const std::span<const std::uint8_t> picture(data, size);
    platform::LooksLikeWindowsMetafile(picture);
    // The player draws a picture at the size of the screen, not its own.
    if (platform::HGLOBAL dib = platform::RenderWindowsMetafile(picture, 40, 30))
        platform::GlobalFree(dib);
    // A picture drawn at its own size: bounded by the reader, but kept small here so that the
    // run spends its time on the records rather than on clearing large pictures.
    const platform::SIZE own = platform::WindowsMetafileSize(picture);
    if (std::int64_t(own.cx) * own.cy <= (1 << 20))
        if (platform::HGLOBAL dib = platform::ReadWindowsMetafileFile(fuzz::InputPath(data, size)))
            platform::GlobalFree(dib);
    return 0;
}

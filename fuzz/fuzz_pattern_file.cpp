// A custom pattern file: the input as a picture file appended to the pattern list, which is
// emptied again after every input.
#include "engine/core/DibImage.h"
#include "engine/pixel/patterns.h"
#include "fuzz/FuzzInput.h"

#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    static fuzz::MemoryFile file;
    if (engine::CDibImage* image = engine::AddCustomPattern(file.Fill(data, size), -1)) {
        // Whatever was accepted must be a whole 24-bit picture within the size limit.
        if (image->width > engine::kPatternMaxSide || image->height > engine::kPatternMaxSide
            || image->bitsPerPixel != 24 || !image->PixelsAddressable())
            __builtin_trap();
        volatile std::uint8_t last = *image->GetPixelAddress(image->width - 1, image->height - 1);
        (void)last;
    }
    engine::FreePatternList();
    return 0;
}

// The preview at the head of the engine's older layered files, as the thumbnail workers read it
// from a file: every size in it is bounded and short files fail cleanly.
#include "engine/browser/Thumbnails.h"
#include "fuzz/FuzzInput.h"
#include "platform/memory.h"

#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    static fuzz::MemoryFile file;
    platform::HGLOBAL dib = engine::ReadOwnFormatPreview(file.Fill(data, size));
    platform::GlobalFree(dib);
    return 0;
}

// The stored form of the engine's picture object, read through the archive.
#include "engine/core/DibImage.h"
#include "platform/archive.h"

#include <memory>
#include <span>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    if (size < 1)
        return 0;
    platform::CArchive ar(std::span<const std::uint8_t>(data + 1, size - 1));
    try {
        if (data[0] & 1) {
            engine::CDibImage image;
            image.Serialize(ar);
            // What was accepted must store again.
            std::vector<std::uint8_t> again;
            platform::CArchive out(again);
            image.Serialize(out);
        } else {
            std::unique_ptr<platform::CObject> object(ar.ReadObject(&engine::CDibImage::classCDibImage));
        }
    } catch (const platform::ArchiveException&) {
    }
    return 0;
}

// The stored forms of the engine document's layers and channels, read through the archive.
#include "engine/document/CImageDoc.h"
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
        switch (data[0] % 3) {
        case 0: {
            engine::CImageDoc doc;
            doc.layers.Serialize(ar);
            // What was accepted must store again.
            std::vector<std::uint8_t> again;
            platform::CArchive out(again);
            doc.layers.Serialize(out);
            break;
        }
        case 1: {
            std::unique_ptr<platform::CObject> object(ar.ReadObject(&engine::CSprite::classCSprite));
            break;
        }
        default: {
            std::unique_ptr<platform::CObject> object(ar.ReadObject(&engine::CChannel::classCChannel));
            break;
        }
        }
    } catch (const platform::ArchiveException&) {
    }
    return 0;
}

// The stored forms of the main program's picture object and channel, read through the archive.
// The first byte picks the entry point, the rest is the archive.
#include "app/image/CChannel.h"
#include "app/image/CDibImage.h"
#include "platform/archive.h"

#include <cstdint>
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
            app::CDibImage image;
            image.Serialize(ar);
            // An accepted alpha plane covers the picture: the pixel walks index it by its size.
            if (image.HasAlpha()
                && std::int64_t(image.GetAlphaSize()) != std::int64_t(image.GetSize().cx) * image.GetSize().cy)
                __builtin_trap();
            // What was accepted must store again.
            std::vector<std::uint8_t> again;
            platform::CArchive out(again);
            image.Serialize(out);
            break;
        }
        case 1: {
            std::unique_ptr<platform::CObject> object(ar.ReadObject(&app::CChannel::classCChannel));
            // The bounds scan the mask, whatever its stored size and depth.
            if (auto* channel = static_cast<app::CChannel*>(object.get())) {
                channel->IsEmpty();
                channel->GetBounds();
            }
            break;
        }
        default: {
            // Objects of any registered class, one after another, as a container reads them.
            // Every new object lives as long as the archive, which may hand it out again.
            std::vector<std::unique_ptr<platform::CObject>> objects;
            for (int i = 0; i < 4 && ar.Remaining() > 0; ++i) {
                platform::CObject* object = ar.ReadObject();
                if (ar.LastObjectWasNew())
                    objects.emplace_back(object);
            }
            break;
        }
        }
    } catch (const platform::ArchiveException&) {
    }
    return 0;
}

// The engine's layered document file (".vka"), read into a document as an open does.
#include "engine/document/CImageDoc.h"
#include "engine/document/DocumentFile.h"
#include "platform/archive.h"
#include "platform/msgbox.h"

#include <cstdlib>

#include <new>
#include <span>
#include <string>
#include <utility>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    static bool quiet = [] {
        platform::SetMessageBoxHandler([](const std::string&, const std::string&, unsigned) { return 1; });
        return true;
    }();
    (void)quiet;
    engine::CImageDoc doc;
    doc.recording = false;
    platform::CArchive ar(std::span<const std::uint8_t>(data, size));
    std::string again;
    try {
        doc.Serialize(ar);
        // A large empty canvas is accepted; storing its mask back would take most of the run.
        if (std::int64_t(doc.canvasWidth) * doc.canvasHeight > (1 << 20))
            return 0;
        again = doc.DocumentFileBytes();
    } catch (const platform::ArchiveException&) {
        return 0;
    } catch (const std::bad_alloc&) {
        return 0;
    }
    // What was accepted stores again, and the stored form reads back.
    engine::CImageDoc second;
    second.recording = false;
    platform::CArchive in(
        std::span<const std::uint8_t>(reinterpret_cast<const std::uint8_t*>(again.data()), again.size()));
    try {
        second.Serialize(in);
    } catch (const platform::ArchiveException&) {
        std::abort();
    }
    // The floating layer comes back at its own place, over the same base.
    const auto placeOf = [](const engine::CImageDoc& d) {
        if (!d.floatingLayer)
            return std::pair { -1, -1 };
        int base = 0;
        for (const engine::CSprite* each : d.layers.layers) {
            if (each->image == d.floatingLayer->base)
                break;
            ++base;
        }
        return std::pair { d.layers.IndexOf(d.floatingLayer), base };
    };
    if (placeOf(doc) != placeOf(second))
        std::abort();
    return 0;
}

// The engine's metafile picture as an old document file stores it: loaded from the archive as
// an object (class record, then its stored form), then stored again.
#include "engine/document/MetaFile.h"
#include "platform/archive.h"

#include <memory>
#include <span>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    // The first byte picks the plain stored form or the object with its class record.
    if (size == 0)
        return 0;
    platform::CArchive ar(std::span<const std::uint8_t>(data + 1, size - 1));
    try {
        std::unique_ptr<platform::CObject> object;
        if (data[0] & 1) {
            object.reset(ar.ReadObject(&engine::CMetaFile::classCMetaFile));
            if (!ar.LastObjectWasNew())
                object.release();
        } else {
            object = std::make_unique<engine::CMetaFile>();
            object->Serialize(ar);
        }
        if (auto* metafile = dynamic_cast<engine::CMetaFile*>(object.get())) {
            platform::SIZE size {};
            metafile->GetSize(&size);
            platform::RECT rect { 0, 0, 640, 480 };
            engine::CMetaFile::AlignRect(&rect, &size, 11);
            std::vector<std::uint8_t> again;
            platform::CArchive out(again);
            metafile->Serialize(out);
        }
    } catch (const platform::ArchiveException&) {
    }
    return 0;
}

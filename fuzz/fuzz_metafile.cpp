// The metafile holder's stored form: loaded from the archive, then stored again.
#include "app/imagefiles/MetaFile.h"
#include "platform/archive.h"

#include <span>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    platform::CArchive ar(std::span<const std::uint8_t>(data, size));
    try {
        app::CMetaFile metafile;
        metafile.Serialize(ar);
        std::vector<std::uint8_t> again;
        platform::CArchive out(again);
        metafile.Serialize(out);
    } catch (const platform::ArchiveException&) {
    }
    return 0;
}

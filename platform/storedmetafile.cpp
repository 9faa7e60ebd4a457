// The stored form of a metafile picture.
#include "platform/storedmetafile.h"

namespace platform {

void SerializeStoredMetafile(CArchive& ar, PlaceableHeader& header, std::optional<std::vector<std::uint8_t>>& picture)
{
    if (ar.IsStoring()) {
        ar.Write(header.data(), header.size());
        const std::size_t count = picture ? picture->size() : 0;
        if (count == 0 || count > 0xFFFFFFFFu) {
            ar << std::uint32_t(0);
            return;
        }
        ar << static_cast<std::uint32_t>(count);
        ar.Write(picture->data(), count);
        return;
    }
    PlaceableHeader read {};
    if (ar.Read(read.data(), read.size()) != read.size())
        throw ArchiveException(ArchiveException::endOfFile, "metafile header cut short");
    std::uint32_t count = 0;
    ar >> count;
    if (count > ar.Remaining())
        throw ArchiveException(ArchiveException::endOfFile, "metafile picture beyond the data");
    header = read;
    if (count == 0)
        return;
    std::vector<std::uint8_t> bits(count);
    ar.Read(bits.data(), count);
    picture = std::move(bits);
}

} // namespace platform

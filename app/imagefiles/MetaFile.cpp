// The metafile holder's stored form.
#include "app/imagefiles/MetaFile.h"

namespace app {

using namespace platform;

TESS_IMPLEMENT_SERIAL(CMetaFile, CObject, VERSIONABLE_SCHEMA | 1)

void CMetaFile::Serialize(CArchive& ar)
{
    if (ar.IsStoring()) {
        ar.Write(m_header.data(), m_header.size());
        const std::size_t size = m_metafile ? m_metafile->size() : 0;
        // A metafile too large for the 32-bit count is stored as none rather than cut.
        if (size == 0 || size > 0xFFFFFFFFu) {
            ar << std::uint32_t(0);
            return;
        }
        ar << static_cast<std::uint32_t>(size);
        ar.Write(m_metafile->data(), size);
        return;
    }
    PlaceableHeader header {};
    if (ar.Read(header.data(), header.size()) != header.size())
        throw ArchiveException(ArchiveException::endOfFile, "metafile header cut short");
    m_header = header;
    std::uint32_t count = 0;
    ar >> count;
    if (count == 0)
        return;
    if (count > ar.Remaining())
        throw ArchiveException(ArchiveException::endOfFile, "metafile bits beyond the archive");
    std::vector<std::uint8_t> bits(count);
    ar.Read(bits.data(), count);
    // The metafile read replaces the one held.
    m_metafile = std::move(bits);
}

} // namespace app

// The metafile holder's stored form.
#include "app/imagefiles/MetaFile.h"

#include "platform/storedmetafile.h"

namespace app {

using namespace platform;

TESS_IMPLEMENT_SERIAL(CMetaFile, CObject, VERSIONABLE_SCHEMA | 1)

void CMetaFile::Serialize(CArchive& ar)
{
    SerializeStoredMetafile(ar, m_header, m_metafile);
}

} // namespace app

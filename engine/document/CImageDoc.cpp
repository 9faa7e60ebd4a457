// The engine's image document: the part the document template relies on.
#include "engine/document/CImageDoc.h"

namespace engine {

bool CImageDoc::OnNewDocument()
{
    modified_ = false;
    return true;
}

bool CImageDoc::OnOpenDocument(const std::string& /*path*/)
{
    // No file format is read yet: every open fails cleanly.
    return false;
}

void CImageDoc::OnCloseDocument() {}

} // namespace engine

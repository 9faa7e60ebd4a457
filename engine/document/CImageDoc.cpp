// The engine's image document: construction, teardown and view notices.
#include "engine/document/CImageDoc.h"

namespace engine {

CImageDoc::CImageDoc()
{
    InstallDocumentServices();
    const EngineSettings& settings = GetEngineSettings();
    resolutionX = settings.screenResolution;
    resolutionY = settings.screenResolutionY;
}

CImageDoc::~CImageDoc()
{
    freeHistory();
}

bool CImageDoc::OnNewDocument()
{
    DeleteContents();
    modified_ = false;
    return true;
}

bool CImageDoc::OnOpenDocument(const std::string& /*path*/)
{
    // No file format is read yet: every open fails cleanly.
    return false;
}

void CImageDoc::OnCloseDocument()
{
}

void CImageDoc::DeleteContents()
{
    freeHistory();
    changeCount_ = 0;
    recording = true;
}

void CImageDoc::UpdateAllViews(int, void*)
{
}

void CImageDoc::InvalidateAreas(const platform::RECT* first, const platform::RECT* second)
{
    if (first)
        UpdateAllViews(kHintInvalidateArea, const_cast<platform::RECT*>(first));
    if (second)
        UpdateAllViews(kHintInvalidateArea, const_cast<platform::RECT*>(second));
}

void CImageDoc::RedrawImageView(bool /*force*/)
{
    // Without windows there is no image view to mark, so every redraw goes to the views.
    if (busy) {
        busy = false;
        return;
    }
    UpdateAllViews(kHintRedrawImageView, nullptr);
}

} // namespace engine

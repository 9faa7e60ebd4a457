// The document's view modes: the editing view of the layers, the optimize view of their
// flattened copy and the image-map view, each switch with its undo step.
#include "engine/core/Utilities.h"
#include "engine/document/CEngineApp.h"
#include "engine/document/CImageDoc.h"
#include "engine/document/OptimizeSettings.h"
#include "engine/document/ServiceWindows.h"
#include "engine/res/resource.h"

#include <memory>
#include <utility>

namespace engine {

namespace {

DocumentFrameHost* frameHost()
{
    CEngineApp* app = TheEngineApp();
    return app ? app->windowHost() : nullptr;
}

} // namespace

void CImageDoc::SetViewMode(int mode)
{
    if (viewMode == mode)
        return;
    if (mode == kViewEdit)
        OnEditMode();
    else
        OnOptimizeMode();
}

void CImageDoc::OnOptimizeMode()
{
    if (viewMode == kViewOptimize) {
        UpdateViewModeButtons();
        return;
    }
    if (layers.layers.empty())
        return;
    const int previous = viewMode;
    // The copy is made from the layers as they are, from whichever mode: the image-map mode
    // shows the layers too, and keeps no copy of its own that the optimize view could show.
    std::unique_ptr<CDibImage> made(MakeOptimizeImage());
    if (!made)
        return;
    std::unique_ptr<CDibImage> kept = std::exchange(optimizeImage, std::move(made));
    if (!ShowOptimizeView()) {
        // A failed switch leaves the mode as it was, with the copy it had (none in the edit mode).
        optimizeImage = std::move(kept);
        return;
    }
    // The optimized file starts unmodified; recording the step does not change that.
    const bool modified = IsModified();
    AddViewModeUndo(previous);
    SetModifiedFlag(modified);
}

void CImageDoc::OnEditMode()
{
    if (viewMode == kViewEdit) {
        Beep();
        UpdateViewModeButtons();
        return;
    }
    // The switch itself brings the mode buttons up to date, whether it succeeds or not.
    const int previous = viewMode;
    if (ShowEditView()) {
        optimizeImage.reset();
        AddImageViewUndo(previous);
    }
}

void CImageDoc::OnImageMapMode()
{
    if (viewMode == kViewImageMap) {
        UpdateViewModeButtons();
        return;
    }
    const int previous = viewMode;
    if (ShowImageMapView())
        AddImageMapUndo(previous);
}

bool CImageDoc::ShowOptimizeView()
{
    const bool shown = showOptimizeView();
    UpdateViewModeButtons();
    return shown;
}

bool CImageDoc::showOptimizeView()
{
    if (viewMode == kViewOptimize)
        return false;
    // Undoing the return to the edit mode comes back here after its image went; a mode that
    // never had a copy gets one too.
    std::unique_ptr<CDibImage> made;
    if (!optimizeImage) {
        made.reset(MakeOptimizeImage());
        if (!made)
            return false;
    }
    if (!enterMode(kViewOptimize))
        return false;
    if (made)
        optimizeImage = std::move(made);
    announceMode(optimizeImage.get(), optimizedPath);
    SetModifiedFlag(false);
    return true;
}

bool CImageDoc::ShowEditView()
{
    // The optimize windows do not stay over the editing view: its picker would mark the palette
    // entry nearest to each colour it takes, and make that the foreground colour.
    if (viewMode != kViewEdit) {
        if (optimize && optimize->window && optimize->window->IsShown())
            optimize->window->HideWindow();
        if (ServiceWindows* windows = GetServiceWindows())
            windows->HideColorTableWindow(*this);
    }
    const bool shown = viewMode != kViewEdit && CreateViewOfClass(kViewEdit);
    if (shown) {
        viewMode = kViewEdit;
        RestoreViewState();
        announceMode(nullptr, imagePath);
        SetModifiedFlag(imageModified_);
    }
    UpdateViewModeButtons();
    return shown;
}

bool CImageDoc::ShowImageMapView()
{
    const bool shown = viewMode != kViewImageMap && enterMode(kViewImageMap);
    if (shown)
        announceMode(nullptr, imageMapPath);
    UpdateViewModeButtons();
    return shown;
}

bool CImageDoc::enterMode(int mode)
{
    const bool leavingEdit = viewMode == kViewEdit;
    // The editing view's state is read while that view is still there.
    if (leavingEdit)
        SaveViewState();
    if (!CreateViewOfClass(mode))
        return false;
    if (leavingEdit) {
        imagePath = GetPathName();
        imageModified_ = IsModified();
    }
    viewMode = mode;
    return true;
}

void CImageDoc::announceMode(CDibImage* shown, const std::string& path)
{
    UpdateAllViews(kHintRefreshImage, shown);
    if (!path.empty()) {
        SetPathName(path, false);
        return;
    }
    // A mode without a file of its own yet keeps the title.
    const std::string title = GetTitle();
    SetPathName(std::string(), false);
    SetTitle(title);
}

bool CImageDoc::CreateViewOfClass(int mode)
{
    if (!frame)
        return true;
    DocumentFrameHost* host = frameHost();
    return host && host->CreateViewOfClass(*this, mode);
}

void CImageDoc::SaveViewState()
{
    if (DocumentFrameHost* host = frame ? frameHost() : nullptr)
        host->SaveViewState(*this);
}

void CImageDoc::RestoreViewState()
{
    if (DocumentFrameHost* host = frame ? frameHost() : nullptr)
        host->RestoreViewState(*this);
}

void CImageDoc::UpdateViewModeButtons()
{
    if (DocumentFrameHost* host = frameHost())
        host->UpdateViewModeButtons();
}

void CImageDoc::Beep()
{
    if (DocumentFrameHost* host = frameHost())
        host->Beep();
}

CommandState CImageDoc::OnUpdateFileSave() const
{
    static constexpr unsigned kTexts[] = { res::IDS_SAVE_CANVAS, res::IDS_SAVE_OPTIMIZED_IMAGE, res::IDS_SAVE_IMAGE,
        res::IDS_SAVE_IMAGE_MAP };
    if (viewMode < kViewCanvas || viewMode > kViewImageMap)
        return { true, {} };
    return { true, LoadResCString(kTexts[viewMode - 1]) };
}

CommandState CImageDoc::OnUpdateFileSaveAs() const
{
    static constexpr unsigned kTexts[] = { res::IDS_SAVE_CANVAS_AS, res::IDS_SAVE_OPTIMIZED_IMAGE_AS,
        res::IDS_SAVE_IMAGE_AS, res::IDS_SAVE_IMAGE_MAP_AS };
    if (viewMode < kViewCanvas || viewMode > kViewImageMap)
        return { true, {} };
    return { true, LoadResCString(kTexts[viewMode - 1]) };
}

} // namespace engine

// The document's convert-and-optimize set-up and the layer thumbnails it marks stale.
#include "engine/core/DibImage.h"
#include "engine/core/Services.h"
#include "engine/document/CImageDoc.h"
#include "engine/document/ColorTable.h"
#include "engine/document/OptimizeSettings.h"

namespace engine {

void CImageDoc::InitNewDocumentSettings()
{
    // A built document has no palette, no interlace, no transparency and no matte colour of
    // its own; its file type is the request's.
    optimize->SetSourceFormat(nullptr, fileType, 0, 0, 0);
    InvalidateLayerThumbnails(this);
}

void CImageDoc::ApplyMasterPalette()
{
    if (!optimize->SetCustomPalette(GetEngineSettings().masterPalette))
        return;
    optimize->paletteType = kPaletteCustom;
    if (optimize->window && optimize->window->IsShown())
        optimize->window->SelectPaletteTypeInList(kPaletteCustom);
}

COLORREF CImageDoc::GetTransparentColor() const
{
    return optimize->matteColor == -1 ? 0xFFFFFF : static_cast<COLORREF>(optimize->matteColor);
}

void InvalidateLayerThumbnails(CImageDoc* document)
{
    if (!document)
        return;
    for (CSprite* layer : document->layers.layers)
        if (CDibImage* image = layer->GetImage())
            PreviewCacheInvalidate(&image->previewCache);
}

} // namespace engine

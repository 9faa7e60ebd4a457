// The document's convert-and-optimize set-up and the layer thumbnails it marks stale.
#include "engine/core/DibImage.h"
#include "engine/core/Services.h"
#include "engine/document/CImageDoc.h"
#include "engine/document/ColorTable.h"
#include "engine/document/OptimizeSettings.h"
#include "engine/core/Utilities.h"
#include "engine/res/resource.h"
#include "platform/msgbox.h"

#include <algorithm>
#include <memory>

namespace engine {

// Prepares the document's conversion settings and computes the palette they use.
// BuildPaletteByType writes its result into the master palette of the engine settings, which is
// shared state outside the document, and ApplyMasterPalette then offers that same palette to the
// optimize settings as the custom one. Images with alpha also get the colour from
// GetTransparentColor added. Setting up a new document marks its layer previews stale as well.
void CImageDoc::InitNewDocumentSettings()
{
    // A built document has no palette, no interlace, no transparency and no matte colour of
    // its own; its file type is the request's.
    optimize->SetSourceFormat(nullptr, fileType, 0, 0, 0);
    InvalidateLayerThumbnails(this);
}

void CImageDoc::ApplyMasterPalette()
{
    // The type and the window's list change only once the palette has been accepted; a refusal
    // leaves both as they were.
    if (!optimize->SetCustomPalette(GetEngineSettings().masterPalette))
        return;
    optimize->paletteType = kPaletteCustom;
    if (optimize->window && optimize->window->IsShown())
        optimize->window->SelectPaletteTypeInList(kPaletteCustom);
}

bool CImageDoc::BuildPaletteByType(int type)
{
    LOGPALETTE& master = GetEngineSettings().masterPalette;
    const CDibImage* image = GetActiveImage();
    // A colorCount of 0 gives 1 and 300 gives 256; with alpha that 256 then becomes 255, while 64
    // stays 64.
    int count = std::clamp(optimize->colorCount, 1, 256);
    // One entry stays free for the transparency colour.
    if (image && image->alpha && count == 256)
        count = 255;
    auto fail = [] {
        platform::MessageBox(LoadResCString(res::IDS_PALETTE_FAILED));
        return false;
    };
    // The copy is built apart from master because the palette file branch passes master itself as
    // the source.
    auto take = [&](const LOGPALETTE& from) {
        const int entries = std::min<int>(from.palNumEntries, 256);
        LOGPALETTE copy {};
        copy.palVersion = platform::kPaletteVersion;
        copy.palNumEntries = static_cast<platform::WORD>(std::min(entries, count));
        std::copy_n(from.palPalEntry, entries, copy.palPalEntry);
        master = copy;
    };
    if (type == kPaletteHalftone || type == kPaletteUniform) {
        std::unique_ptr<LOGPALETTE, decltype(&std::free)> standard(
            type == kPaletteHalftone ? CreateStandardLogPalette(count) : CreateStandardLogPaletteSized(count), &std::free);
        if (!standard)
            return fail();
        master = *standard;
    } else if (type == kPaletteOptimized || type == kPaletteMedianCut) {
        if (!image)
            return fail();
        // Colours are reduced only when no exact palette can be built. The returned handle merely
        // shows success and is deleted at once, as the entries are wanted in master.
        if (!image->BuildExactPalette(&master, count)) {
            HPALETTE made = CreateDibPalette(image->dib, &master, type, count, 0);
            if (!made)
                return fail();
            platform::DeletePalette(made);
        }
    } else if (type == kPaletteCustom) {
        if (optimize->customPalette) {
            take(*optimize->customPalette);
        } else {
            LOGPALETTE shown {};
            // The assignment inside the test stores the number of entries read, and 0 fails like a
            // missing image.
            if (!image || !image->palette || !(shown.palNumEntries
                    = static_cast<platform::WORD>(GetPaletteEntriesInto(image->palette, &shown, 256))))
                return fail();
            take(shown);
        }
    } else {
        if (optimize->paletteFile.empty() || !ReadPaletteFile(optimize->paletteFile))
            return fail();
        take(master);
    }
    if (image && image->alpha)
        AddMatteColorToPalette(this, GetTransparentColor(), count, &master);
    return true;
}

COLORREF CImageDoc::GetTransparentColor() const
{
    // -1 means that no matte colour is set; white takes its place.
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

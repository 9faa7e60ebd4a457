// The optimize view as the document's optimized export reaches it: the picture the export made,
// and the palette of what it shows.
#include "engine/ui/ServiceWindowsQt.h"

#include "engine/core/Dib.h"
#include "engine/core/DibImage.h"
#include "engine/document/CImageDoc.h"
#include "engine/ui/CDockChildWnd.h"
#include "engine/ui/CImageViewIndex.h"

namespace engine {

namespace {

CImageViewIndex* optimizeViewOf(CImageDoc& document)
{
    auto* frame = static_cast<CDockChildWnd*>(document.frame);
    return frame ? frame->imageViewIndex() : nullptr;
}

} // namespace

void QtServiceWindows::ShowOptimizedPicture(CImageDoc& document, platform::HGLOBAL dib, bool transparent)
{
    CImageViewIndex* view = optimizeViewOf(document);
    if (!view) {
        platform::GlobalFree(dib);
        return;
    }
    if (transparent)
        view->SetConvertedImage(dib);
    else
        view->SetImage(dib);
    view->update();
}

bool QtServiceWindows::GetOptimizedPalette(CImageDoc& document, platform::LOGPALETTE& palette)
{
    CImageViewIndex* view = optimizeViewOf(document);
    const CDibImage* shown = view ? view->preview() : nullptr;
    if (!shown || !shown->palette)
        return false;
    palette.palVersion = platform::kPaletteVersion;
    palette.palNumEntries = static_cast<platform::WORD>(GetPaletteEntriesInto(shown->palette, &palette, 256));
    return true;
}

} // namespace engine

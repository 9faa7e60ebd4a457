// What the layer effects share: filling or erasing the selected part of an image through the
// paint core, and keeping the selection aside while an effect reshapes it.
#include "engine/document/CImageDoc.h"
#include "engine/pixel/bucket_fill.h"
#include "engine/pixel/paint_core.h"
#include "engine/pixel/paint_funcs.h"
#include "engine/pixel/regions.h"
#include "engine/res/resource.h"

#include <cstdint>
#include <memory>
#include <new>

namespace engine {

namespace {

// Lays a pixel value over the selected part of the image (all of it with nothing selected),
// masked by the selection, at full opacity in the paint mode.
void applyToSelectedArea(
    CImageDoc& document, CDibImage* image, const std::uint8_t* pixel, int paintMode, unsigned undoTextId)
{
    int x1 = 0, y1 = 0, x2 = 0, y2 = 0;
    image->GetSelectionBounds(&document, &x1, &y1, &x2, &y2);
    if (x2 <= x1 || y2 <= y1)
        return;
    const int colourBytes = image->bitsPerPixel / 8;
    const int bytes = colourBytes + (image->alpha ? 1 : 0);
    std::unique_ptr<TempBuf, void (*)(TempBuf*)> buffer(
        TempBufNew(x2 - x1, y2 - y1, bytes, x1, y1, pixel, false), TempBufFree);
    if (!buffer)
        throw std::bad_alloc();
    const PixelRegion region = FillBufferRegion(buffer.get(), colourBytes);
    ApplyRegionToImage(image, &document, &region, true, undoTextId, 255, paintMode, x1, y1, nullptr, 0);
    image->InvalidateArea(x1, y1, x2 - x1, y2 - y1);
}

} // namespace

bool CImageDoc::FillSelection(CDibImage* image, int fillKind)
{
    if (!image)
        return false;
    std::uint8_t pixel[4] {};
    switch (fillKind) {
    case kFillKindForeground:
        ForegroundColorToPixel(image, pixel);
        break;
    case kFillKindBackground:
        BackgroundColorToPixel(image, pixel);
        break;
    case kFillKindTransparent:
        break;
    case kFillKindWhite: {
        const std::uint8_t white[3] { 255, 255, 255 };
        ColorToPixel(image, white, pixel, 0);
        break;
    }
    default:
        return false;
    }
    if (image->alpha)
        pixel[image->bitsPerPixel / 8] = fillKind == kFillKindTransparent ? 0 : 255;
    applyToSelectedArea(*this, image, pixel, 0, res::IDS_UNDO_FILL);
    return true;
}

bool CImageDoc::EraseSelectedArea(CDibImage* image)
{
    if (!image)
        return false;
    std::uint8_t pixel[4] {};
    BackgroundColorToPixel(image, pixel);
    if (image->alpha)
        pixel[image->bitsPerPixel / 8] = 255;
    applyToSelectedArea(*this, image, pixel, kPaintErase, res::IDS_UNDO_CLEAR);
    return true;
}

SelectionStash::SelectionStash(CImageDoc& document)
    : document_(document)
{
    if (!document_.selection)
        return;
    copy_ = document_.selection->Duplicate();
    if (copy_->mask)
        SetImageVisible(*copy_->mask, false);
    document_.AddChannelWithUndo(copy_);
}

void SelectionStash::Restore()
{
    if (copy_ && document_.selection)
        copy_->Load(document_.selection);
    document_.ResetSelectionOutline();
    restored_ = true;
}

SelectionStash::~SelectionStash()
{
    if (!copy_)
        return;
    // Reached on the way out of a failed effect too, where nothing may be thrown any more; the
    // copy then stays among the saved channels.
    try {
        if (!restored_)
            Restore();
        document_.RemoveChannelWithUndo(copy_);
    } catch (const std::bad_alloc&) {
    }
}

} // namespace engine

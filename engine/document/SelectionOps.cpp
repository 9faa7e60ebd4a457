// The document between its selection channel and its layers: whether anything is selected,
// the selection's box and outline, extracting and floating the selection, the engine's own
// clipboard image, and the editor's colours as pixel bytes of an image.
#include "engine/core/Utilities.h"
#include "engine/document/CImageDoc.h"
#include "engine/pixel/fills.h"
#include "engine/res/resource.h"

#include <algorithm>
#include <memory>

namespace engine {

// Moves pixels between an image, the selection and a stored clipboard picture. Floating, copying
// and cutting all pass through ExtractSelection, which takes the selected box, or the entire image
// when nothing is selected, and stamps the result with its canvas position. FloatSelection turns
// that result into a layer inside one undo group, while toClipboard may crop it and store it in a
// holder shared by all documents. The selection mask is addressed in canvas coordinates and images
// in their own, so offsetX and offsetY convert between them. The colour helpers write BGR triples
// or a single grey byte.
InternalClipboard& InternalClipboardImage()
{
    static InternalClipboard clipboard;
    return clipboard;
}

void FreeInternalClipboardImage()
{
    InternalClipboard& clipboard = InternalClipboardImage();
    delete clipboard.image;
    // The holder outlives this call, so the pointer is reset to keep a later store or free from
    // deleting the image twice.
    clipboard.image = nullptr;
    clipboard.placement = 0;
}

bool CImageDoc::NothingSelected()
{
    return wholeImage || (selection && selection->IsEmpty());
}

bool CImageDoc::UpdateClipboardCommand()
{
    if (viewMode == kViewImageMap)
        return false;
    if (viewMode != kViewEdit)
        return true;
    // An active floating layer counts as something to copy even when the selection is empty.
    return !NothingSelected() || (activeLayer && activeLayer == floatingLayer);
}

bool CImageDoc::UpdateEditCommand() const
{
    return viewMode != kViewImageMap && activeLayer != nullptr;
}

bool CImageDoc::UpdateRasterCommand() const
{
    if (viewMode == kViewImageMap)
        return false;
    if (viewMode != kViewEdit)
        return true;
    return activeLayer && !activeLayer->maskEditing;
}

bool CImageDoc::GetSelectionBox(int* x1, int* y1, int* x2, int* y2)
{
    // False here means no selection limits the work, yet the box is still filled with the full
    // canvas and usable.
    if (!selection || wholeImage) {
        *x1 = 0, *y1 = 0, *x2 = canvasWidth, *y2 = canvasHeight;
        return false;
    }
    return selection->Bounds(x1, y1, x2, y2);
}

bool CImageDoc::GetSelectionBoundary(
    const std::vector<BoundarySegment>** inside, const std::vector<BoundarySegment>** outside)
{
    *inside = nullptr, *outside = nullptr;
    if (!selection)
        return false;
    if (floatingLayer) {
        // Called for the outside segments; the inside list it sets is replaced below.
        // floatingOutline is a member because the caller receives a pointer to it.
        selection->Boundary(inside, outside, 0, 0, canvasWidth, canvasHeight);
        // The ants go round what floats: the opaque pixels of an elliptical or lasso cut-out,
        // not the box that holds them.
        floatingOutline = floatingLayer->GetOutline();
        *inside = &floatingOutline;
        return true;
    }
    RECT clip {};
    if (activeChannel)
        clip = RECT { 0, 0, canvasWidth, canvasHeight };
    else if (activeLayer) {
        // The layer may hang over the canvas edge: one spanning -20 to 50 on a canvas 40 wide is
        // clipped to 0 to 40.
        const RECT r = activeLayer->GetRect();
        clip = RECT { std::max(r.left, 0), std::max(r.top, 0), std::min(r.right, canvasWidth),
            std::min(r.bottom, canvasHeight) };
    } else
        return false;
    return selection->Boundary(inside, outside, clip.left, clip.top, clip.right, clip.bottom);
}

bool CImageDoc::GetActiveLayerBoundary(std::vector<BoundarySegment>* segments)
{
    segments->clear();
    if (!activeLayer)
        return false;
    *segments = activeLayer->GetFrameOutline();
    return true;
}

void CImageDoc::ResetSelectionOutline()
{
    if (selection)
        selection->InvalidateBoundary();
    if (activeLayer && activeLayer->base) {
        RECT r = activeLayer->GetRect();
        InvalidateAreas(&r, nullptr);
    }
}

// Returns a new image that the caller owns, or null for an unsupported depth or an empty box. With
// cut, a selection loses only its pixels, while without one the layer, mask or channel holding the
// image is removed.
CDibImage* CImageDoc::ExtractSelection(CDibImage* image, bool cut, bool keepAlpha)
{
    if (!image || !image->PixelsAddressable() || (image->bitsPerPixel != 8 && image->bitsPerPixel != 24))
        return nullptr;
    const bool nothing = NothingSelected();
    int bx1 = 0, by1 = 0, bx2 = image->width, by2 = image->height;
    if (!nothing) {
        image->GetSelectionBounds(this, &bx1, &by1, &bx2, &by2);
        if (bx1 >= bx2 || by1 >= by2)
            return nullptr;
    }
    std::uint8_t fill[3] {};
    BackgroundColorToPixel(image, fill);
    // Recorded before the extraction changes the source. A cut without a selection skips this,
    // since it removes the whole holder further down instead of editing pixels.
    if (cut && !nothing)
        AddRegionUndo(image, bx1, by1, bx2, by2, res::IDS_UNDO_EXTRACT_SELECTION);
    const int w = bx2 - bx1, h = by2 - by1;
    std::unique_ptr<CDibImage> result = NewLayerImage(w, h, image->bitsPerPixel, keepAlpha || image->alpha);
    result->document = this;
    // The offset is in canvas coordinates: an image at 10 with a box starting at 5 gives 15.
    result->offsetX = image->offsetX + bx1, result->offsetY = image->offsetY + by1;
    PixelRegion src, dest;
    PixelRegionInit(&src, image, bx1, by1, w, h, cut);
    PixelRegionInit(&dest, result.get(), 0, 0, w, h, true);
    if (!nothing) {
        PixelRegion mask;
        // The same box seen from the canvas: bx1 of 4 in a layer at offset 30 reads the mask from
        // column 34.
        PixelRegionInit(&mask, selection->mask, image->offsetX + bx1, image->offsetY + by1, w, h, false);
        ExtractFromRegion(&src, &dest, &mask, nullptr, fill, 0, image->alpha != nullptr, cut);
        if (cut) {
            // Must follow the extraction, which still reads the selection's mask.
            selection->Clear(true);
            RECT area { result->offsetX, result->offsetY, result->offsetX + w, result->offsetY + h };
            InvalidateAreas(&area, nullptr);
            image->ClearCachedState();
        }
        return result.release();
    }
    CopyRegion(&src, &dest);
    if (cut) {
        if (image->imageRole == 0 && image->layer) {
            CSprite* layer = image->layer;
            if (layer == floatingLayer && layer->base)
                layer->DropFloating();
            else
                DeleteLayer(layer);
        } else if (image->imageRole == kImageRoleLayerMask && image->channel) {
            for (CSprite* each : layers.layers)
                if (each->mask == image->channel) {
                    each->RemoveMask(1);
                    break;
                }
        } else if (image->imageRole == kImageRoleChannel && image->channel && image->channel != selection)
            RemoveChannelWithUndo(image->channel);
    }
    return result.release();
}

CSprite* CImageDoc::FloatSelection(CDibImage* image, int dx, int dy)
{
    if (!image || NothingSelected())
        return nullptr;
    int bx1 = 0, by1 = 0, bx2 = 0, by2 = 0;
    image->GetSelectionBounds(this, &bx1, &by1, &bx2, &by2);
    // ExtractSelection makes the same test, but leaving here avoids opening an undo group for
    // nothing.
    if (bx1 >= bx2 || by1 >= by2)
        return nullptr;
    BeginUndoGroup(res::IDS_UNDO_FLOAT_LAYER);
    CDibImage* cutOut = ExtractSelection(image, true, true);
    CSprite* layer = nullptr;
    if (cutOut) {
        // The cut-out already carries its canvas place, so dx and dy are plain shifts: offset 15
        // with dx 3 puts the layer at 18.
        const int x = cutOut->offsetX + dx, y = cutOut->offsetY + dy;
        layer = CreateLayer(cutOut, LoadResCString(res::IDS_LAYER_FLOATING_SELECTION), 100, 0, this);
        layer->SetPosition(x, y);
        layer->MakeFloating(image);
    }
    EndUndoGroup(res::IDS_UNDO_FLOAT_LAYER);
    ResetSelectionOutline();
    return layer;
}

namespace {

CDibImage* toClipboard(CImageDoc* doc, CDibImage* image, bool store, bool cut)
{
    if (!image)
        return nullptr;
    // Asked before extracting, because a cut clears the selection and would change the answer.
    const bool nothing = doc->NothingSelected();
    CDibImage* result = doc->ExtractSelection(image, cut, true);
    if (!result)
        return nullptr;
    // Only a stored copy of the entire image stays uncropped and so keeps its full size.
    if (!store || !nothing) {
        CDibImage* cropped = CropToOpaqueArea(result, 0);
        if (cropped && cropped != result) {
            // The crop gives its place inside the extract; the copy keeps its place on the
            // canvas, where a paste to the same location puts it back.
            cropped->offsetX += result->offsetX;
            // An extract at 15 whose crop begins 4 pixels in ends up at 19.
            cropped->offsetY += result->offsetY;
            delete result;
            result = cropped;
        }
    }
    if (store) {
        InternalClipboard& clipboard = InternalClipboardImage();
        if (clipboard.image != result)
            delete clipboard.image;
        // From here the clipboard owns the image, and the pointer returned is valid only until the
        // next store or free. Without store, the caller owns it.
        clipboard.image = result;
        clipboard.placement = 0;
    }
    return result;
}

} // namespace

CDibImage* CImageDoc::CopyToClipboardImage(CDibImage* image, bool store)
{
    return toClipboard(this, image, store, false);
}

CDibImage* CImageDoc::CutToClipboardImage(CDibImage* image, bool store)
{
    return toClipboard(this, image, store, true);
}

// ---- colours as pixels ----

int CImageDoc::ImageFormatClass(const CDibImage* image)
{
    if (!image)
        return 1;
    const bool grey = image->bitsPerPixel <= 8;
    // Bit 1 marks grey and bit 0 alpha: 24-bit is 0, or 1 with alpha; 8-bit is 2, or 3 with alpha.
    // A null image counts as 1, colour with alpha.
    return (grey ? 2 : 0) + (image->alpha ? 1 : 0);
}

void CImageDoc::ColorToPixel(const CDibImage* image, const std::uint8_t* colour, std::uint8_t* out, int sourceKind)
{
    const bool grey = ImageFormatClass(image) >= 2;
    // Kind 0 is a BGR source and kind 2 a single grey byte; other kinds leave out untouched. The
    // cast truncates, so the added 0.001 keeps white at 255 should the weighted sum land just
    // below it; pure red gives 76.5, stored as 76.
    if (sourceKind == 0) {
        if (grey)
            out[0] = static_cast<std::uint8_t>(0.30 * colour[2] + 0.59 * colour[1] + 0.11 * colour[0] + 0.001);
        else
            out[0] = colour[0], out[1] = colour[1], out[2] = colour[2];
    } else if (sourceKind == 2) {
        out[0] = colour[0];
        if (!grey)
            out[1] = colour[0], out[2] = colour[0];
    }
}

namespace {
void colourRefToPixel(const CDibImage* image, COLORREF c, std::uint8_t* out)
{
    const std::uint8_t bgr[3] { platform::GetBValue(c), platform::GetGValue(c), platform::GetRValue(c) };
    CImageDoc::ColorToPixel(image, bgr, out, 0);
}
} // namespace

void CImageDoc::ForegroundColorToPixel(const CDibImage* image, std::uint8_t* out)
{
    colourRefToPixel(image, GetEngineSettings().foregroundColor, out);
}

void CImageDoc::BackgroundColorToPixel(const CDibImage* image, std::uint8_t* out)
{
    colourRefToPixel(image, GetEngineSettings().backgroundColor, out);
}

void CImageDoc::ColorBytesToPixel(const CDibImage* image, std::uint8_t* inOut)
{
    // Three bytes are read even for a grey image, where only the first is then overwritten, so the
    // buffer must hold three.
    const std::uint8_t colour[3] { inOut[0], inOut[1], inOut[2] };
    ColorToPixel(image, colour, inOut, 0);
}

void CImageDoc::ConvertRegionPixels(
    const PixelRegion* destination, const PixelRegion* source, const CDibImage* image, int sourceKind)
{
    RegionAccess to(*destination), from(*source);
    // Alpha is copied only when both regions have it; otherwise the destination's alpha stays as
    // it was.
    const bool alphaBoth = to.hasAlpha() && from.hasAlpha();
    for (int row = 0; row < destination->height; ++row) {
        std::uint8_t* d = to.color(destination->x, destination->y + row);
        const std::uint8_t* s = from.color(source->x, source->y + row);
        if (!d || !s)
            continue;
        std::uint8_t* da = alphaBoth ? to.alpha(destination->x, destination->y + row) : nullptr;
        const std::uint8_t* sa = alphaBoth ? from.alpha(source->x, source->y + row) : nullptr;
        for (int x = 0; x < destination->width; ++x) {
            std::uint8_t pixel[3] {};
            // The image decides the pixel format, so it must match the destination's layout. A
            // source with one byte per pixel needs kind 2, since kind 0 reads three.
            ColorToPixel(image, s + static_cast<std::ptrdiff_t>(x) * source->bytes, pixel, sourceKind);
            // The temporary holds three bytes, so destination->bytes must not exceed 3.
            std::copy(pixel, pixel + destination->bytes, d + static_cast<std::ptrdiff_t>(x) * destination->bytes);
            if (da && sa)
                da[x] = sa[x];
        }
    }
}

} // namespace engine

// Changing the document's canvas: resizing around an anchor and cropping to the selection, with
// layers, channels, selection and guides kept in step and one undo group for it all.
#include "engine/document/CImageDoc.h"
#include "engine/document/EffectHelpers.h"
#include "engine/res/resource.h"

#include <iterator>
#include <vector>

namespace engine {

POINT CanvasAnchorOffset(int anchor, int newWidth, int newHeight, int oldWidth, int oldHeight)
{
    if (anchor < kAnchorUpperLeft || anchor > kAnchorBottomRight)
        anchor = kAnchorUpperLeft;
    // Integer division truncates toward zero: growing by 3 moves by 1, shrinking by 3 by -1.
    auto along = [](int place, int grown) { return place == 0 ? 0 : place == 1 ? grown / 2 : grown; };
    return POINT { along(anchor / 3, newWidth - oldWidth), along(anchor % 3, newHeight - oldHeight) };
}

void CImageDoc::SetCanvasSize(int width, int height, int dx, int dy, unsigned undoTextId, COLORREF fill)
{
    if (width == canvasWidth && height == canvasHeight)
        return;
    // A canvas without area would leave every layer and channel unable to follow.
    if (width <= 0 || height <= 0)
        return;
    UndoGroupScope group(*this, undoTextId);
    CSprite* floating = floatingLayer;
    CDibImage* baseImage = nullptr;
    if (floating) {
        floating->DropOntoBase(true);
        baseImage = floating->base;
    }
    AddCanvasSizeUndo();
    canvasWidth = width, canvasHeight = height;
    for (CChannel* channel : savedChannels)
        channel->Resize(width, height, dx, dy, true);

    // Removing a guide takes it off the list being walked.
    const std::vector<Guide*> walked(guides.begin(), guides.end());
    for (Guide* guide : walked) {
        if (guide->orientation != 0 && guide->orientation != 1)
            continue;
        AddGuidesUndo(guide);
        const bool vertical = guide->orientation == 1;
        guide->position += vertical ? dx : dy;
        if (guide->position < 0 || guide->position > (vertical ? width : height))
            RemoveGuide(guide);
    }

    if (selection)
        selection->Resize(width, height, dx, dy, true);
    ResetSelectionOutline();

    CSprite* baseLayer = nullptr;
    for (auto it = layers.layers.rbegin(); it != layers.layers.rend(); ++it) {
        CSprite* layer = *it;
        if (baseImage && layer->image == baseImage)
            baseLayer = layer;
        // The floating layer only moves: fitting it to the canvas would put its content at the
        // canvas's corner instead of where it floats.
        if (layer->kind == kLayerText || layer == floating)
            layer->MoveBy(dx, dy, true);
        else
            layer->FitToCanvas(width, height, dx, dy, fill, false);
    }
    if (floating && baseLayer)
        floating->base = baseLayer->image;
    RebuildCompositeImage();
    if (floating)
        floating->LiftFromBase(true);
}

void CImageDoc::ResizeCanvas(int newWidth, int newHeight, int oldWidth, int oldHeight, int anchor, COLORREF fill)
{
    const POINT offset = CanvasAnchorOffset(anchor, newWidth, newHeight, oldWidth, oldHeight);
    SetCanvasSize(newWidth, newHeight, offset.x, offset.y, res::IDS_UNDO_CANVAS_SIZE, fill);
}

void CImageDoc::CropCanvasTo(int left, int top, int right, int bottom)
{
    SetCanvasSize(right - left, bottom - top, -left, -top, res::IDS_UNDO_CROP, platform::RGB(255, 255, 255));
}

void CImageDoc::OnCanvasSize(int width, int height, int fillChoice, int anchor)
{
    const COLORREF fill = fillChoice == 1 ? GetEngineSettings().backgroundColor : platform::RGB(255, 255, 255);
    ResizeCanvas(width, height, canvasWidth, canvasHeight, anchor, fill);
}

void CImageDoc::OnCropCanvas()
{
    RECT box {};
    if (floatingLayer)
        box = floatingLayer->GetRect();
    else if (!selection || !selection->Bounds(&box.left, &box.top, &box.right, &box.bottom))
        return; // nothing selected: nothing to crop to
    if (box.right > box.left && box.bottom > box.top)
        CropCanvasTo(box.left, box.top, box.right, box.bottom);
}

bool CImageDoc::OnUpdateCropCanvas() const
{
    return viewMode == 3 && activeLayer && (floatingLayer || selection);
}

} // namespace engine

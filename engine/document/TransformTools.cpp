// Cutting pixels out of a document for a transform and putting the result back.
#include "engine/document/TransformTools.h"

#include "engine/core/DibImage.h"
#include "engine/core/Utilities.h"
#include "engine/document/CImageDoc.h"
#include "engine/document/Sprite.h"
#include "engine/pixel/channel.h"
#include "engine/pixel/fills.h"
#include "engine/pixel/paint_core.h"
#include "engine/pixel/regions.h"
#include "engine/res/resource.h"
#include "platform/waitcursor.h"

#include <memory>
#include <new>

namespace engine {

namespace {

// Both conditions matter: a channel mask has a non-zero role, and an image of role 0 may still
// belong to no layer.
bool isLayerImage(const CDibImage* image)
{
    return image->imageRole == 0 && image->layer;
}

} // namespace

namespace {

// The pixels a transform works on; with `cut` a selection's pixels also leave the image.
TransformBuffer* transformSource(CImageDoc* document, CDibImage* image, bool* newLayer, bool cut)
{
    // This return comes before newLayer is written, so a caller that reads the flag after a null
    // result has to initialise it.
    if (!document || !image)
        return nullptr;
    *newLayer = false;
    CDibImage* pixels = nullptr;
    if (!document->selection) {
        // A document without a selection channel has nothing selected: the whole image.
        auto copy = std::make_unique<CDibImage>(*image, true);
        // A layer image without an alpha plane gets one filled with 255, fully opaque, so the copy
        // looks the same. Other images, such as channel masks, stay without one.
        if (isLayerImage(image) && !copy->alpha && !copy->CreateAlpha(255))
            return nullptr;
        pixels = copy.release();
    } else if (document->NothingSelected()) {
        // A selection channel that selects nothing means the whole image here. Nothing is cut even
        // when `cut` is set, and newLayer stays false, so the result later replaces the image's
        // own pixels.
        pixels = document->ExtractSelection(image, false, isLayerImage(image));
    } else {
        // Real selection: the pixels leave the image if `cut` asks for it, and the result is to
        // become a floating layer. A failed extraction leaves newLayer false.
        pixels = document->ExtractSelection(image, cut, true);
        *newLayer = pixels != nullptr;
    }
    if (!pixels)
        return nullptr;
    // The extracted image sits where it came from; with nothing selected that is the image's place.
    return new TransformBuffer { pixels->offsetX, pixels->offsetY, pixels->width, pixels->height, pixels };
}

} // namespace

TransformBuffer* TransformCut(CImageDoc* document, CDibImage* image, bool* newLayer)
{
    return transformSource(document, image, newLayer, true);
}

CSprite* LayerFromTransformBuffer(CImageDoc* document, const TransformBuffer* buffer, const std::string& name, int opacity)
{
    if (!buffer || !buffer->image)
        return nullptr;
    const CDibImage& source = *buffer->image;
    try {
        std::unique_ptr<CDibImage> image = NewLayerImage(source.width, source.height, source.bitsPerPixel, true);
        PixelRegion from, to;
        // The const_cast serves the region's parameter type; the source is the side CopyRegion
        // reads from, and the new image is the side it writes.
        PixelRegionInit(&from, const_cast<CDibImage*>(&source), 0, 0, source.width, source.height, false);
        PixelRegionInit(&to, image.get(), 0, 0, source.width, source.height, true);
        CopyRegion(&from, &to);
        return CreateLayer(image.release(), name, opacity, 0, document);
    } catch (const std::bad_alloc&) {
        return nullptr;
    }
}

bool TransformPaste(CImageDoc* document, CDibImage* edited, TransformBuffer* result, bool newLayer)
{
    // Ownership is taken before any check, so each return below releases the record and its image.
    // Callers must not touch the result after this call, whatever it returns.
    std::unique_ptr<TransformBuffer, void (*)(TransformBuffer*)> owned(result, TransformBufferFree);
    if (!document || !edited || !result || !result->image)
        return false;

    if (newLayer) {
        // Layers keep their opacity in percent: full opacity is 100.
        CSprite* layer
            = LayerFromTransformBuffer(document, result, LoadResCString(res::IDS_LAYER_FLOATING_SELECTION), 100);
        if (!layer)
            return false;
        // The layer gets its canvas position before MakeFloating brings it into the document, so
        // it is already in place when it appears.
        layer->SetPosition(result->x, result->y);
        document->BeginUndoGroup(res::IDS_UNDO_TRANSFORM);
        layer->MakeFloating(edited);
        document->EndUndoGroup(res::IDS_UNDO_TRANSFORM);
        return true;
    }

    CSprite* layer = isLayerImage(edited) ? edited->layer : nullptr;
    // Exactly one of layer and channel can be set from here on; an image that yields neither is
    // refused before anything changes.
    CChannel* channel = !layer && edited->imageRole != 0 ? edited->channel : nullptr;
    if (!layer && !channel)
        return false;
    if (layer && !edited->alpha) {
        layer->AddAlpha(255);
        // The pointer is read again because adding the alpha plane may give the layer another
        // image object.
        edited = layer->GetImage();
    }
    try {
        // The undo step keeps a copy, so that the edited image itself stays the one the layer,
        // the channel and any floating layer over it point to.
        auto saved = std::make_unique<CDibImage>(*edited, true);
        CSprite* floating = document->floatingLayer;
        // This call and LiftFromBase below form a pair around the pixel swap: the floating layer
        // is tied to the base's pixels, which are about to be replaced.
        if (floating)
            floating->DropOntoBase(true);
        // The old place is invalidated while the offsets and size still describe it. An image of
        // 100 x 50 at (10, 20) gives the rectangle 10, 20, 110, 70. The new place follows after
        // the swap.
        RECT covered { edited->offsetX, edited->offsetY, edited->offsetX + edited->width,
            edited->offsetY + edited->height };
        document->InvalidateAreas(&covered, nullptr);
        if (layer) {
            // The copy stands in as the layer's image just while the undo step is pushed, so the
            // step takes hold of the copy. The edited object then returns, with its old pixels
            // ready to be replaced.
            layer->image = saved.release();
            document->PushLayerImageUndo(layer, res::IDS_UNDO_TRANSFORM);
            layer->image = edited;
        } else {
            channel->mask = saved.release();
            document->PushChannelImageUndo(channel, res::IDS_UNDO_TRANSFORM);
            channel->mask = edited;
        }
        CDibImage& pixels = *result->image;
        // The pixels are handed over, not copied: Detach takes them out of the result, and Attach
        // gives them to the edited image.
        edited->Attach(pixels.Detach());
        // The old alpha plane has to go before its pointer is overwritten, or it would leak.
        edited->FreeAlpha();
        edited->alpha = pixels.alpha, edited->alphaSize = pixels.alphaSize;
        // The result is still freed on return; clearing its pointer keeps that from releasing the
        // plane the edited image now owns.
        pixels.alpha = nullptr, pixels.alphaSize = 0;
        edited->offsetX = result->x, edited->offsetY = result->y;
        // Whatever the image had cached described the old pixels. A channel also caches its bounds
        // and boundary, which are dropped next.
        edited->ClearCachedState();
        if (channel) {
            channel->InvalidateBounds();
            channel->InvalidateBoundary();
        }
        if (floating)
            floating->LiftFromBase(true);
        // These coordinates are the image's own, starting at 0, 0, unlike the canvas rectangle
        // above. Offsets and size are already the new ones.
        edited->InvalidateArea(0, 0, edited->width, edited->height);
        if (floating && floating->GetImage() == edited)
            floating->InvalidateFloating();
        return true;
    } catch (const std::bad_alloc&) {
        return false;
    }
}

// ---- the tools ----

namespace {

// Data-less step that marks the transform inside its group.
constexpr int kUndoKindTransformMark = 18;

CImageDoc* documentOf(const ToolRecord* tool)
{
    return tool->drawable ? tool->drawable->document : nullptr;
}

bool hasLayerMask(const CDibImage* image)
{
    return isLayerImage(image) && image->layer->mask;
}

// Whether the canvas point lies on the image and, with a selection, is selected.
bool pointTransformable(CImageDoc* document, const CDibImage* image, int x, int y)
{
    // The right and bottom edges are exclusive: an image at offset 10 with width 100 takes x from
    // 10 to 109.
    if (x < image->offsetX || y < image->offsetY || x >= image->offsetX + image->width
        || y >= image->offsetY + image->height)
        return false;
    // Any non-zero selection value counts, so a partly selected pixel, as on a feathered edge, can
    // start a transform.
    return !document || !document->selection || document->NothingSelected() || document->selection->Value(x, y) != 0;
}

// Grabs the handle nearest the client point (the rotation centre within 10 client pixels wins)
// and starts dragging it.
void grabHandle(ToolRecord* tool, const ToolEvent* event, CImageObjectView* view)
{
    TransformCore* core = GetTransformCore(tool);
    if (!core)
        return;
    PaintCoreServices& services = GetPaintCoreServices();
    DrawCoreStart(core->drawCore, view, tool);
    // Squared distance in client pixels, which spares the root; the 64-bit type keeps the squares
    // from overflowing.
    auto distance = [&](const std::int32_t* p) {
        const long long dx = event->x - p[0], dy = event->y - p[1];
        return dx * dx + dy * dy;
    };
    // Handles 1 to 4 stand for clientCorners 0 to 3. The strict comparison keeps the earlier
    // corner on a tie.
    core->handle = 1;
    long long best = distance(core->clientCorners[0]);
    for (int k = 1; k < 4; ++k)
        if (const long long d = distance(core->clientCorners[k]); d < best)
            best = d, core->handle = k + 1;
    // The limit is squared too: a press 6 across and 8 down from the centre gives 36 + 64 = 100
    // and still takes it, even when a corner is nearer.
    if (tool->type == kToolRotate && distance(core->clientCentre) <= 100)
        core->handle = kTransformHandleCentre;
    int x = 0, y = 0;
    ClientToCanvasPixel(view, event->x, event->y, &x, &y);
    // Start and last point begin equal, so the first motion step measures its movement from the
    // press itself.
    core->startX = core->lastX = x;
    core->startY = core->lastY = y;
    services.CaptureMouse(view, true);
    tool->state = kToolActive;
}

void optionsInit(CImageObjectView*)
{
    TransformOptionsLoad(TransformOptionsNew());
}

void releaseTool(ToolRecord* tool)
{
    TransformToolDestroy(tool);
}

} // namespace

ToolRecord* TransformToolCreate()
{
    TransformOptions* options = TransformOptionsNew();
    TransformOptionsLoad(options);
    // The saved options decide the kind, and any value other than rotate or scale gives the skew
    // tool. The handlers set below are shared by the three kinds.
    ToolRecord* tool = options->kind == kToolRotate ? RotateToolNew()
        : options->kind == kToolScale                ? ScaleToolNew()
                                                     : SkewToolNew();
    tool->buttonPress = TransformToolButtonPress;
    tool->buttonRelease = TransformToolButtonRelease;
    tool->motion = TransformToolMotion;
    tool->cursorUpdate = TransformToolCursor;
    tool->control = TransformToolControl;
    return tool;
}

void TransformToolDestroy(ToolRecord* tool)
{
    // The range test relies on the rotate, scale and skew type values being consecutive; a tool of
    // another type is left alone.
    if (tool && tool->type >= kToolRotate && tool->type <= kToolSkew)
        TransformToolFree(tool);
}

void RegisterTransformTools()
{
    for (int type : { kToolRotate, kToolScale, kToolSkew })
        RegisterToolType(type, ToolTableRow { TransformToolCreate, releaseTool, optionsInit });
}

void TransformToolActivate(ToolRecord* tool, CImageObjectView* view)
{
    TransformCore* core = GetTransformCore(tool);
    if (!core)
        return;
    // Remembered so that a later press can tell whether it falls on the view that shows the frame.
    tool->view = view;
    tool->drawable = GetPaintCoreServices().ActiveImage(view);
    // A layer with a layer mask is not transformed, however the tool was started.
    if (!tool->drawable || hasLayerMask(tool->drawable)) {
        tool->state = kToolInactive;
        return;
    }
    tool->state = kToolActive;
    TransformToolBounds(tool);
    // The init step comes before TransformToolRecalc, here and in TransformToolCommit, so the
    // frame is worked out from fresh values and not from the previous drag.
    core->step(tool, view, kTransformStepInit);
    if (TransformPanelHost* panels = GetPaintCoreServices().TransformPanels())
        panels->ResetTransformPanel();
    TransformToolRecalc(tool, view);
    if (core->interactive)
        DrawCoreStart(core->drawCore, view, tool);
}

void TransformToolReset(ToolRecord* tool)
{
    TransformCore* core = GetTransformCore(tool);
    if (!core)
        return;
    TransformBufferFree(core->cutBuffer);
    // Cleared after the free because reset and commit both free this buffer again without asking
    // whether it was used.
    core->cutBuffer = nullptr;
    core->handle = kTransformHandleNone;
    DrawCoreStop(core->drawCore, tool);
    tool->state = kToolInactive;
    // With the view gone, the next press cannot match it and goes through activation again.
    tool->view = nullptr;
    tool->drawable = nullptr;
}

void TransformToolButtonPress(ToolRecord* tool, ToolEvent* event, CImageObjectView* view)
{
    TransformCore* core = GetTransformCore(tool);
    if (!core)
        return;
    PaintCoreServices& services = GetPaintCoreServices();
    core->buttonDown = 1;
    tool->drawable = services.ActiveImage(view);
    CImageDoc* document = documentOf(tool);
    // Tools are told of the change before the text layer is rasterised. If the layer is not turned
    // into pixels, the press ends here.
    if (document && document->ActiveTextLayerInTheWay())
        ToolWillChange(tool, view);
    if (!tool->drawable || (document && !document->RasterizeTextLayerFirst(true)))
        return;
    // With the frame already up on this view, a press anywhere takes the nearest handle, even
    // outside the image or the selection. The point test below applies just to starting a new
    // frame.
    if (view == tool->view && core->interactive && tool->state == kToolActive) {
        grabHandle(tool, event, view);
        return;
    }
    int x = 0, y = 0;
    ClientToCanvasPixel(view, event->x, event->y, &x, &y);
    if (!pointTransformable(document, tool->drawable, x, y))
        return;
    if (hasLayerMask(tool->drawable)) {
        tool->state = kToolInactive;
        return;
    }
    // A tool still active here has its frame on another view or is not interactive; it is reset so
    // that its frame and cut pixels do not linger.
    if (tool->state == kToolActive)
        TransformToolReset(tool);
    TransformToolActivate(tool, view);
    // A non-interactive tool has no handle to grab but still captures the mouse, which the release
    // handler gives back.
    if (!core->interactive) {
        services.CaptureMouse(view, true);
        return;
    }
    // Activation may have refused the image and left the tool inactive, so the state is checked
    // again.
    if (tool->state == kToolActive)
        grabHandle(tool, event, view);
}

void TransformToolMotion(ToolRecord* tool, ToolEvent* event, CImageObjectView* view)
{
    TransformCore* core = GetTransformCore(tool);
    if (!core || !core->buttonDown || core->handle == kTransformHandleNone || !core->interactive)
        return;
    // The frame is paused while the step changes its geometry and resumed afterwards, so it is not
    // erased at a place where it was not drawn.
    DrawCorePause(core->drawCore, tool);
    ClientToCanvasPixel(view, event->x, event->y, &core->currentX, &core->currentY);
    core->state = event->state;
    core->step(tool, view, kTransformStepMotion);
    // Updated after the step, which can then still see the movement: last 40 and current 43 mean 3
    // pixels.
    core->lastX = core->currentX, core->lastY = core->currentY;
    DrawCoreResume(core->drawCore, tool);
}

void TransformToolButtonRelease(ToolRecord* tool, ToolEvent* event, CImageObjectView* view)
{
    TransformCore* core = GetTransformCore(tool);
    if (!core)
        return;
    core->buttonDown = 0;
    // An interactive tool without a handle never captured the mouse, because grabHandle sets the
    // handle first. A non-interactive tool did capture it, so it goes on.
    if (core->handle == kTransformHandleNone && core->interactive)
        return;
    GetPaintCoreServices().CaptureMouse(view, false);
    // Holding Shift at the release applies the transform at once.
    if (event->state & kToolEventShift)
        TransformToolCommit(tool, view);
    if (!core->interactive)
        tool->state = kToolInactive;
}

void TransformToolCommit(ToolRecord* tool, CImageObjectView* view)
{
    TransformCore* core = GetTransformCore(tool);
    PaintCoreServices& services = GetPaintCoreServices();
    CDibImage* drawable = services.ActiveImage(view);
    CImageDoc* document = drawable ? drawable->document : nullptr;
    if (!core || !document)
        return;
    // The pixels are read once any adjustment in progress has put the layer's own back.
    ToolWillChange(tool, view);
    // Read again because ending other work may have changed which image is active.
    drawable = services.ActiveImage(view);
    document = drawable ? drawable->document : nullptr;
    if (!document)
        return;
    // Resampling the cut pixels takes a while on a big selection.
    const platform::WaitCursor wait;
    DrawCorePause(core->drawCore, tool);
    tool->flag3 = 1;
    tool->drawable = drawable;
    // The result is made from a copy of the pixels before anything is cut: a refused transform
    // (no inverse, a corner behind the viewer, a result beyond any picture) then leaves the
    // image untouched, even when no undo steps are kept to bring cut pixels back.
    bool newLayer = false;
    TransformBufferFree(core->cutBuffer);
    core->cutBuffer = transformSource(document, drawable, &newLayer, false);
    // The finish step works on the buffer in core->cutBuffer, here the uncut copy, and returns
    // null when it refuses the transform.
    TransformBuffer* result = core->cutBuffer ? core->step(tool, view, kTransformStepFinish) : nullptr;
    TransformBufferFree(core->cutBuffer);
    core->cutBuffer = nullptr;
    bool placed = false;
    if (result) {
        // OwnWork sets the redo list aside and keeps steps even at an undo limit of 0, so TakeBack
        // has records to reverse. Left alone, its destructor accepts the work and trims to the
        // limit.
        CImageDoc::OwnWork work(*document);
        document->BeginUndoGroup(res::IDS_UNDO_TRANSFORM);
        document->AddUndo(res::IDS_UNDO_TRANSFORM, nullptr, 0, kUndoKindTransformMark, 0, 1, nullptr, nullptr);
        // The second pass really cuts the selection and sets newLayer anew; its pixels are not
        // resampled, since the result already exists.
        core->cutBuffer = TransformCut(document, drawable, &newLayer);
        core->step(tool, view, kTransformStepInit);
        TransformToolRecalc(tool, view);
        placed = core->cutBuffer && TransformPaste(document, drawable, result, newLayer);
        // TransformPaste frees the result whether it succeeds or not. It is freed here just when
        // the cut failed and the paste was not called; any other condition would leak it or free
        // it twice.
        if (!placed && !core->cutBuffer)
            TransformBufferFree(result);
        tool->drawable = services.ActiveImage(view);
        // The group is closed before TakeBack, which undoes whole groups and so needs the closing
        // mark on the list.
        document->EndUndoGroup(res::IDS_UNDO_TRANSFORM);
        // Placing can still fail for want of memory: the cut goes back at once, never onto the
        // redo list.
        if (!placed)
            work.TakeBack();
    } else {
        core->step(tool, view, kTransformStepInit);
        TransformToolRecalc(tool, view);
    }
    tool->flag3 = 0;
    document->RedrawImageView(false);
    // Reset also frees the buffer of the real cut. An interactive tool is then activated afresh,
    // so its frame fits the image as it now is.
    TransformToolReset(tool);
    if (core->interactive)
        TransformToolActivate(tool, view);
    else
        tool->state = kToolInactive;
}

void TransformToolCursor(ToolRecord* tool, ToolEvent* event, CImageObjectView* view)
{
    (void)tool;
    PaintCoreServices& services = GetPaintCoreServices();
    CDibImage* image = services.ActiveImage(view);
    int x = 0, y = 0;
    ClientToCanvasPixel(view, event->x, event->y, &x, &y);
    // The same mask and point tests as in the button press, so the tool cursor shows where a new
    // transform could start.
    const bool usable = image && !hasLayerMask(image) && pointTransformable(image->document, image, x, y);
    services.SetCursor(view, usable ? kPaintCursorTool : kPaintCursorStandard);
}

void TransformToolControl(ToolRecord* tool, int action, CImageObjectView* view)
{
    TransformCore* core = GetTransformCore(tool);
    if (!core)
        return;
    switch (action) {
    case kToolPause:
        DrawCorePause(core->drawCore, tool);
        break;
    case kToolResume:
        // The client positions are worked out again before drawing resumes, since the view may
        // have scrolled or zoomed during the pause.
        TransformToolRecalc(tool, view);
        DrawCoreResume(core->drawCore, tool);
        break;
    case kToolHalt:
        TransformToolReset(tool);
        break;
    }
}

} // namespace engine

// Cutting pixels out of a document for a transform and putting the result back.
#include "engine/document/TransformTools.h"

#include "engine/core/DibImage.h"
#include "engine/core/Utilities.h"
#include "engine/document/CImageDoc.h"
#include "engine/document/Sprite.h"
#include "engine/pixel/channel.h"
#include "engine/pixel/fills.h"
#include "engine/pixel/regions.h"
#include "engine/res/resource.h"

#include <memory>
#include <new>

namespace engine {

namespace {

bool isLayerImage(const CDibImage* image)
{
    return image->imageRole == 0 && image->layer;
}

} // namespace

TransformBuffer* TransformCut(CImageDoc* document, CDibImage* image, bool* newLayer)
{
    if (!document || !image)
        return nullptr;
    *newLayer = false;
    CDibImage* pixels = nullptr;
    if (!document->selection) {
        // A document without a selection channel has nothing selected: the whole image.
        auto copy = std::make_unique<CDibImage>(*image, true);
        if (isLayerImage(image) && !copy->alpha && !copy->CreateAlpha(255))
            return nullptr;
        pixels = copy.release();
    } else if (document->NothingSelected()) {
        pixels = document->ExtractSelection(image, false, isLayerImage(image));
    } else {
        pixels = document->ExtractSelection(image, true, true);
        *newLayer = pixels != nullptr;
    }
    if (!pixels)
        return nullptr;
    // The extracted image sits where it came from; with nothing selected that is the image's place.
    return new TransformBuffer { pixels->offsetX, pixels->offsetY, pixels->width, pixels->height, pixels };
}

CSprite* LayerFromTransformBuffer(CImageDoc* document, const TransformBuffer* buffer, const std::string& name, int opacity)
{
    if (!buffer || !buffer->image)
        return nullptr;
    const CDibImage& source = *buffer->image;
    try {
        std::unique_ptr<CDibImage> image = NewLayerImage(source.width, source.height, source.bitsPerPixel, true);
        PixelRegion from, to;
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
    std::unique_ptr<TransformBuffer, void (*)(TransformBuffer*)> owned(result, TransformBufferFree);
    if (!document || !edited || !result || !result->image)
        return false;

    if (newLayer) {
        // Layers keep their opacity in percent: full opacity is 100.
        CSprite* layer
            = LayerFromTransformBuffer(document, result, LoadResCString(res::IDS_LAYER_FLOATING_SELECTION), 100);
        if (!layer)
            return false;
        layer->SetPosition(result->x, result->y);
        document->BeginUndoGroup(res::IDS_UNDO_TRANSFORM);
        layer->MakeFloating(edited);
        document->EndUndoGroup(res::IDS_UNDO_TRANSFORM);
        return true;
    }

    CSprite* layer = isLayerImage(edited) ? edited->layer : nullptr;
    CChannel* channel = !layer && edited->imageRole != 0 ? edited->channel : nullptr;
    if (!layer && !channel)
        return false;
    if (layer && !edited->alpha) {
        layer->AddAlpha(255);
        edited = layer->GetImage();
    }
    try {
        // The undo step keeps a copy, so that the edited image itself stays the one the layer,
        // the channel and any floating layer over it point to.
        auto saved = std::make_unique<CDibImage>(*edited, true);
        CSprite* floating = document->floatingLayer;
        if (floating)
            floating->DropOntoBase(true);
        RECT covered { edited->offsetX, edited->offsetY, edited->offsetX + edited->width,
            edited->offsetY + edited->height };
        document->InvalidateAreas(&covered, nullptr);
        if (layer) {
            layer->image = saved.release();
            document->PushLayerImageUndo(layer, res::IDS_UNDO_TRANSFORM);
            layer->image = edited;
        } else {
            channel->mask = saved.release();
            document->PushChannelImageUndo(channel, res::IDS_UNDO_TRANSFORM);
            channel->mask = edited;
        }
        CDibImage& pixels = *result->image;
        edited->Attach(pixels.Detach());
        edited->FreeAlpha();
        edited->alpha = pixels.alpha, edited->alphaSize = pixels.alphaSize;
        pixels.alpha = nullptr, pixels.alphaSize = 0;
        edited->offsetX = result->x, edited->offsetY = result->y;
        edited->ClearCachedState();
        if (channel) {
            channel->InvalidateBounds();
            channel->InvalidateBoundary();
        }
        if (floating)
            floating->LiftFromBase(true);
        edited->InvalidateArea(0, 0, edited->width, edited->height);
        if (floating && floating->GetImage() == edited)
            floating->InvalidateFloating();
        return true;
    } catch (const std::bad_alloc&) {
        return false;
    }
}

} // namespace engine

// What stands between a text layer and the commands that change pixels: the layer is turned
// into an image layer (after asking), or a new layer goes above it.
#include "engine/core/Utilities.h"
#include "engine/document/CImageDoc.h"
#include "engine/document/EffectHelpers.h"
#include "engine/document/Sprite.h"
#include "engine/res/resource.h"
#include "platform/msgbox.h"

#include <utility>

namespace engine {

namespace {

// The user's answer to the question; only an explicit No stops the command.
bool userDeclines()
{
    const int answer = platform::MessageBox(
        LoadResCString(res::IDS_TEXT_LAYER_QUESTION), {}, platform::MB_YESNO | platform::MB_ICONQUESTION);
    return answer == platform::IDNO;
}

} // namespace

bool CImageDoc::ActiveTextLayerInTheWay() const
{
    return !activeChannel && activeLayer && !(activeLayer->mask && activeLayer->maskEditing)
        && activeLayer->kind == kLayerText;
}

bool CImageDoc::EnsureRasterLayer(bool ask)
{
    if (!ActiveTextLayerInTheWay())
        return true;
    if (ask && userDeclines())
        return false;
    OnImageLayer();
    return true;
}

bool CImageDoc::RasterizeTextLayerFirst(bool ask)
{
    if (!ActiveTextLayerInTheWay())
        return true;
    if (!ask || !userDeclines())
        OnImageLayer();
    return false;
}

bool CImageDoc::NewLayerOverTextLayer(bool add)
{
    if (!ActiveTextLayerInTheWay() || !add)
        return true;
    std::unique_ptr<CDibImage> blank = NewLayerImage(canvasWidth, canvasHeight, 24, true);
    blank->CreateAlpha(0);
    AddLayer(CreateLayer(blank.release(), MakeNewLayerName(), 100, 0, this), -1);
    return true;
}

bool CImageDoc::RasterizeTextLayers(bool ask)
{
    bool asked = false;
    // Copied first: converting changes the layers, not the list, but keeps the walk simple.
    const std::list<CSprite*> stack = layers.layers;
    for (CSprite* layer : stack) {
        if (layer->kind != kLayerText)
            continue;
        if (ask && !asked) {
            asked = true;
            if (userDeclines())
                return false;
        }
        ConvertTextLayer(layer);
    }
    return true;
}

void CImageDoc::ConvertTextLayer(CSprite* layer)
{
    if (!layer)
        layer = activeLayer;
    if (!layer || layer->kind != kLayerText)
        return;
    // The rendered text is the picture the layer keeps; without one there is nothing to keep.
    if (!layer->textImage || !layer->textImage->dib)
        return;
    UndoGroupScope group(*this, res::IDS_UNDO_TEXT_TO_IMAGE);
    AddLayerPropertiesUndo(layer, res::IDS_UNDO_TEXT_TO_IMAGE);
    CDibImage* rendered = std::exchange(layer->textImage, nullptr);
    const int x = rendered->offsetX, y = rendered->offsetY;
    layer->SetImage(rendered);
    layer->FitToCanvas(canvasWidth, canvasHeight, x, y, 0, false);
    ClearLayersCachedState();
}

void CImageDoc::OnImageLayer()
{
    ConvertTextLayer(nullptr);
}

bool CImageDoc::OnUpdateImageLayer() const
{
    return viewMode != kViewImageMap && ActiveTextLayerInTheWay();
}

} // namespace engine

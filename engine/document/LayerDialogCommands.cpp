// New Layer and Layer Location: the document's side of the two layer dialogs.
#include "engine/document/LayerDialogCommands.h"

#include "engine/core/DibImage.h"
#include "engine/core/EngineSettings.h"
#include "engine/core/Utilities.h"
#include "engine/document/CEngineApp.h"
#include "engine/document/CImageDoc.h"
#include "engine/document/ServiceWindows.h"
#include "engine/document/Sprite.h"
#include "engine/res/resource.h"
#include "platform/codecdib.h"
#include "platform/msgbox.h"

#include <memory>
#include <new>

namespace engine {

void OnNewLayerCommand(CImageDoc& document)
{
    if (document.floatingLayer) {
        document.floatingLayer->FloatingToLayer();
        return;
    }
    // Without service windows there is no dialog to ask, and the command does nothing.
    ServiceWindows* windows = GetServiceWindows();
    if (!windows)
        return;
    NewImageChoice choice;
    // The dialog opens with the canvas size as its proposal.
    choice.width = document.canvasWidth;
    choice.height = document.canvasHeight;
    if (windows->RunNewLayerDialog(document, choice))
        AddNewLayer(document, choice);
}

CSprite* AddNewLayer(CImageDoc& document, const NewImageChoice& choice)
{
    const EngineSettings& settings = GetEngineSettings();
    // Noted before the new layer joins the list: the first layer of an empty document gets no
    // alpha plane unless contents is 3, and later ones do.
    const bool hadLayers = !document.layers.layers.empty();
    try {
        // A size the dialog let through but no picture can have is refused like a failed
        // allocation, before anything is made.
        if (choice.width <= 0 || choice.height <= 0
            || static_cast<long long>(choice.width) * choice.height > platform::kMaxPicturePixels)
            throw std::bad_alloc();
        std::unique_ptr<CDibImage> image = NewLayerImage(choice.width, choice.height, 24, false);
        image->FillColor(choice.contents == 1 ? settings.foregroundColor
                : choice.contents == 2        ? settings.backgroundColor
                                              : platform::RGB(255, 255, 255));
        // CreateAlpha reports failure by its result, so it is turned into the exception that the
        // handler below answers for all memory failures.
        if ((choice.contents == 3 || hadLayers) && !image->CreateAlpha(choice.contents == 3 ? 0 : 255))
            throw std::bad_alloc();
        // The image stays guarded until CreateLayer has returned: if that throws, the image is
        // freed, and after it the layer holds the image and the guard lets go.
        std::unique_ptr<CSprite> layer(CreateLayer(image.get(), choice.name, 100, 0, &document));
        image.release();
        // A layer that AddLayer refuses still belongs to the guard and is freed here; only an
        // accepted one is released to the document.
        if (!document.AddLayer(layer.get(), -1))
            return nullptr;
        return layer.release();
    } catch (const std::bad_alloc&) {
        platform::MessageBox(LoadResCString(res::IDS_MEMORY_LOW));
        return nullptr;
    }
}

void OnLayerLocationCommand(CImageDoc& document)
{
    if (ServiceWindows* windows = GetServiceWindows())
        windows->RunLayerLocationDialog(document, document.activeLayer);
}

bool OnUpdateLayerLocation(const CImageDoc& document)
{
    ServiceWindows* windows = GetServiceWindows();
    // A second dialog must not start while one is open, so this test comes before the general
    // rule.
    if (windows && windows->IsLayerLocationOpen())
        return false;
    return document.OnUpdatePixelCommand();
}

} // namespace engine

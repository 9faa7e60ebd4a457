// The adjustment tools: each is only a handle on its dialog's record, so halting the tool (another
// tool chosen, the view closing) cancels the open adjustment and puts the layer back.
#include "engine/document/AdjustmentTools.h"

#include "engine/document/ImageMap.h"
#include "engine/document/Levels.h"
#include "engine/pixel/paint_core.h"
#include "engine/pixel/tools.h"

#include <cstdint>

namespace engine {

namespace {

constexpr int kPrivateBytes = 8;

// Each tool's options carry only its title; they are made once.
template <int Type>
void makeOptionsOnce(const char* title)
{
    static ToolOptions* options = ToolOptionsNew(title);
    (void)options;
}

ToolRecord* newAdjustmentTool(int type, ToolControlFunc control)
{
    ToolRecord* tool = ToolNew(type);
    tool->privateRecord = new std::uint8_t[kPrivateBytes] {};
    tool->flag1 = 1;
    tool->flag3 = 0;
    tool->control = control;
    return tool;
}

void freePrivate(ToolRecord* tool)
{
    delete[] static_cast<std::uint8_t*>(tool->privateRecord);
    tool->privateRecord = nullptr;
}

CDibImage* activeImage(CImageObjectView* view)
{
    return GetPaintCoreServices().ActiveImage(view);
}

// ---- brightness-contrast ----

void brightnessContrastControl(ToolRecord*, int action, CImageObjectView*)
{
    if (action == kToolHalt)
        BrightnessContrastCancel(BrightnessContrastDialogRecord());
}

ToolRecord* brightnessContrastNew()
{
    makeOptionsOnce<kToolBrightnessContrast>("Brightness-Contrast");
    return newAdjustmentTool(kToolBrightnessContrast, brightnessContrastControl);
}

void brightnessContrastFree(ToolRecord* tool)
{
    BrightnessContrastCancel(BrightnessContrastDialogRecord());
    freePrivate(tool);
}

void brightnessContrastInit(CImageObjectView* view)
{
    BrightnessContrastToolInit(view, activeImage(view));
}

// ---- levels ----

void levelsControl(ToolRecord*, int action, CImageObjectView*)
{
    if (action == kToolHalt)
        LevelsCancel(LevelsDialogRecord());
}

ToolRecord* levelsNew()
{
    makeOptionsOnce<kToolLevels>("Levels");
    return newAdjustmentTool(kToolLevels, levelsControl);
}

void levelsFree(ToolRecord* tool)
{
    LevelsCancel(LevelsDialogRecord());
    freePrivate(tool);
}

void levelsInit(CImageObjectView* view)
{
    LevelsToolInit(view, activeImage(view));
}

} // namespace

void RegisterAdjustmentTools()
{
    RegisterToolType(kToolBrightnessContrast,
        ToolTableRow { brightnessContrastNew, brightnessContrastFree, brightnessContrastInit });
    RegisterToolType(kToolLevels, ToolTableRow { levelsNew, levelsFree, levelsInit });
}

} // namespace engine

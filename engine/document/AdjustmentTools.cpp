// The adjustment tools: each is only a handle on its dialog's record, so halting the tool (another
// tool chosen, the view closing) cancels the open adjustment and puts the layer back.
#include "engine/document/AdjustmentTools.h"

#include "engine/document/ImageMap.h"
#include "engine/document/Levels.h"
#include "engine/pixel/paint_core.h"

#include <cstdint>

namespace engine {

namespace {

constexpr int kPrivateBytes = 8;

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
    return AdjustmentToolNew(kToolBrightnessContrast, "Brightness-Contrast", brightnessContrastControl);
}

void brightnessContrastFree(ToolRecord* tool)
{
    BrightnessContrastCancel(BrightnessContrastDialogRecord());
    AdjustmentToolFreePrivate(tool);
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
    return AdjustmentToolNew(kToolLevels, "Levels", levelsControl);
}

void levelsFree(ToolRecord* tool)
{
    LevelsCancel(LevelsDialogRecord());
    AdjustmentToolFreePrivate(tool);
}

void levelsInit(CImageObjectView* view)
{
    LevelsToolInit(view, activeImage(view));
}

} // namespace

ToolRecord* AdjustmentToolNew(int type, const char* title, ToolControlFunc control)
{
    static ToolOptions* options[kToolTypeCount] = {};
    if (type >= 0 && type < kToolTypeCount && !options[type])
        options[type] = ToolOptionsNew(title);
    ToolRecord* tool = ToolNew(type);
    tool->privateRecord = new std::uint8_t[kPrivateBytes] {};
    tool->flag1 = 1;
    tool->flag3 = 0;
    tool->control = control;
    return tool;
}

void AdjustmentToolFreePrivate(ToolRecord* tool)
{
    delete[] static_cast<std::uint8_t*>(tool->privateRecord);
    tool->privateRecord = nullptr;
}

void RegisterAdjustmentTools()
{
    RegisterToolType(kToolBrightnessContrast,
        ToolTableRow { brightnessContrastNew, brightnessContrastFree, brightnessContrastInit });
    RegisterToolType(kToolLevels, ToolTableRow { levelsNew, levelsFree, levelsInit });
}

} // namespace engine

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

// One adjustment's tool: its record is the dialog's, which halt and free cancel.
template <int Type, const char* Title, typename Record, Record* (*TheRecord)(), void (*Cancel)(Record*),
    Record* (*Init)(CImageObjectView*, CDibImage*)>
struct AdjustmentTool {
    static void control(ToolRecord*, int action, CImageObjectView*)
    {
        if (action == kToolHalt)
            Cancel(TheRecord());
    }
    static ToolRecord* create() { return AdjustmentToolNew(Type, Title, control); }
    static void release(ToolRecord* tool)
    {
        Cancel(TheRecord());
        AdjustmentToolFreePrivate(tool);
    }
    static void init(CImageObjectView* view) { Init(view, GetPaintCoreServices().ActiveImage(view)); }
    static void enter() { RegisterToolType(Type, ToolTableRow { create, release, init }); }
};

constexpr char kBrightnessContrastTitle[] = "Brightness-Contrast";
constexpr char kLevelsTitle[] = "Levels";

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
    AdjustmentTool<kToolBrightnessContrast, kBrightnessContrastTitle, BrightnessContrastRecord,
        BrightnessContrastDialogRecord, BrightnessContrastCancel, BrightnessContrastToolInit>::enter();
    AdjustmentTool<kToolLevels, kLevelsTitle, LevelsRecord, LevelsDialogRecord, LevelsCancel, LevelsToolInit>::enter();
}

} // namespace engine

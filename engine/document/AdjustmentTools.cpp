// The adjustment tools: each is only a handle on its dialog's record, so halting the tool (another
// tool chosen, the view closing) cancels the open adjustment and puts the layer back.
#include "engine/document/AdjustmentTools.h"

#include "engine/core/DibImage.h"
#include "engine/document/CImageDoc.h"
#include "engine/document/ColorAdjustments.h"
#include "engine/document/CurvesTool.h"
#include "engine/document/ImageMap.h"
#include "engine/document/Levels.h"
#include "engine/document/ServiceWindows.h"
#include "engine/pixel/paint_core.h"

#include <algorithm>
#include <cstdint>
#include <utility>
#include <vector>

namespace engine {

namespace {

constexpr int kPrivateBytes = 8;

AdjustmentDialogHost* g_dialogHost = nullptr;

// Halting or freeing the tool ends its adjustment: the layer comes back, the dialog goes.
template <typename Record> void endAdjustment(int type, Record* record, void (*cancel)(Record*))
{
    cancel(record);
    if (g_dialogHost)
        g_dialogHost->Hide(type);
}

// One adjustment's tool: its record is the dialog's, which halt and free cancel.
// Callbacks gives the tool its own press, motion and release when it works on the view.
template <int Type, const char* Title, typename Record, Record* (*TheRecord)(), void (*Cancel)(Record*),
    Record* (*Init)(CImageObjectView*, CDibImage*), void (*Callbacks)(ToolRecord*) = nullptr>
struct AdjustmentTool {
    static void control(ToolRecord*, int action, CImageObjectView*)
    {
        if (action == kToolHalt)
            endAdjustment(Type, TheRecord(), Cancel);
    }
    static ToolRecord* create()
    {
        ToolRecord* tool = AdjustmentToolNew(Type, Title, control);
        if constexpr (Callbacks != nullptr)
            Callbacks(tool);
        return tool;
    }
    static void release(ToolRecord* tool)
    {
        endAdjustment(Type, TheRecord(), Cancel);
        AdjustmentToolFreePrivate(tool);
    }
    static void init(CImageObjectView* view)
    {
        if (g_dialogHost)
            g_dialogHost->Prepare(Type);
        Init(view, GetPaintCoreServices().ActiveImage(view));
        if (g_dialogHost)
            g_dialogHost->Show(Type);
    }
    static void enter() { RegisterToolType(Type, ToolTableRow { create, release, init }); }
};

constexpr char kBrightnessContrastTitle[] = "Brightness-Contrast";
constexpr char kLevelsTitle[] = "Levels";
constexpr char kColorBalanceTitle[] = "Color Balance";
constexpr char kHueSaturationTitle[] = "Hue-Saturation";
constexpr char kPosterizeTitle[] = "Posterize";
constexpr char kThresholdTitle[] = "Threshold";
constexpr char kCurvesTitle[] = "Curves";

// Posterize and threshold keep one open adjustment without a record argument.
void posterizeCancel(PosterizeRecord*) { PosterizeCancel(); }
void thresholdCancel(ThresholdRecord*) { ThresholdCancel(); }

void curvesCallbacks(ToolRecord* tool)
{
    tool->buttonPress = CurvesToolPress;
    tool->motion = CurvesToolMotion;
    tool->buttonRelease = CurvesToolRelease;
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

void EndAdjustmentTool(int type)
{
    if (g_dialogHost)
        g_dialogHost->Hide(type);
    // The adjustment took the engine's tool from the view it was started on; ended, it lets it go,
    // and the view makes its own tool current again at its next press.
    if (ToolRecord* tool = ActiveTool(); tool && tool->type == type)
        ActiveToolFree();
}

bool HaltOpenAdjustment(const CImageDoc* document)
{
    ToolRecord* tool = ActiveTool();
    if (!tool || tool->type < kToolColorBalance || tool->type > kToolLevels || !tool->control)
        return false;
    if (document && (!tool->drawable || tool->drawable->document != document))
        return false;
    tool->state = kToolInactive;
    tool->control(tool, kToolHalt, tool->view);
    return true;
}

bool EndAdjustmentInProgress()
{
    const bool held = AnyAdjustmentHoldsARecord();
    const bool closed = EndHoldsOn(nullptr);
    const bool halted = HaltOpenAdjustment();
    CommitPendingAdjustment();
    return held || closed || halted;
}

bool EndAdjustmentOf(const CImageDoc& document)
{
    const bool closed = EndHoldsOn(&document);
    if (!document.AdjustmentHoldsRecord())
        return closed;
    HaltOpenAdjustment(&document);
    // One adjustment holds a picture at a time: what still holds it is the dark room's move.
    if (document.AdjustmentHoldsRecord())
        CommitPendingAdjustment();
    return true;
}

namespace {
int g_lateSettles = 0;
} // namespace

bool SettleAdjustmentLate(const CImageDoc& document)
{
    if (!document.AdjustmentHoldsRecord())
        return true;
    ++g_lateSettles;
    // What holds the record, the nearest first: an adjustment tool's dialog, the dark room's
    // pending move, and last a command's dialog that previews on the layers.
    HaltOpenAdjustment(&document);
    if (document.AdjustmentHoldsRecord())
        CommitPendingAdjustment();
    if (document.AdjustmentHoldsRecord())
        EndHoldsOn(&document);
    return !document.AdjustmentHoldsRecord();
}

int LateAdjustmentSettles()
{
    return g_lateSettles;
}

AdjustmentDialogHost* SetAdjustmentDialogHost(AdjustmentDialogHost* host)
{
    return std::exchange(g_dialogHost, host);
}

AdjustmentDialogHost* GetAdjustmentDialogHost()
{
    return g_dialogHost;
}

void RegisterAdjustmentTools()
{
    AdjustmentTool<kToolBrightnessContrast, kBrightnessContrastTitle, BrightnessContrastRecord,
        BrightnessContrastDialogRecord, BrightnessContrastCancel, BrightnessContrastToolInit>::enter();
    AdjustmentTool<kToolLevels, kLevelsTitle, LevelsRecord, LevelsDialogRecord, LevelsCancel, LevelsToolInit>::enter();
    AdjustmentTool<kToolColorBalance, kColorBalanceTitle, ColorBalanceRecord, ColorBalanceDialogRecord,
        ColorBalanceCancel, ColorBalanceToolInit>::enter();
    AdjustmentTool<kToolHueSaturation, kHueSaturationTitle, HueSaturationRecord, HueSaturationDialogRecord,
        HueSaturationCancel, HueSaturationToolInit>::enter();
    AdjustmentTool<kToolPosterize, kPosterizeTitle, PosterizeRecord, PosterizeDialogRecord, posterizeCancel,
        PosterizeToolInit>::enter();
    AdjustmentTool<kToolThreshold, kThresholdTitle, ThresholdRecord, ThresholdDialogRecord, thresholdCancel,
        ThresholdToolInit>::enter();
    AdjustmentTool<kToolCurves, kCurvesTitle, CurvesRecord, CurvesDialogRecord, CurvesCancelActive, CurvesToolInit,
        curvesCallbacks>::enter();
}

} // namespace engine

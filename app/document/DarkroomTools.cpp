// Tool records, the active tool and the darkroom's tool table.
#include "app/document/DarkroomTools.h"

#include "app/document/ColorAdjust.h"
#include "app/document/ColorBalance.h"
#include "app/document/CropTool.h"
#include "app/document/HistogramWidget.h"
#include "app/document/Levels.h"

#include <utility>

namespace app {

namespace {

// Keeps the one active tool and routes its creation, start, control and freeing through a table
// chosen by tool type. ActiveToolNew replaces the tool, ActiveToolInit starts it on a picture, and
// ActiveToolControl changes its state before calling the tool's own control callback. The levels,
// histogram and brightness-contrast tools share one constructor and one free function, and their
// control callbacks act on a halt alone. The active tool is owned here, so a pointer from
// ActiveTool goes stale once ActiveToolNew or ActiveToolFree runs.
int g_nextToolId = 0;
ToolRecord* g_activeTool = nullptr;

// ActiveToolControl obeys only the view stored here; a tool whose view is still null ignores pause
// and resume from a real view.
void rememberView(ToolRecord* tool, const ToolEvent*, ToolView* view)
{
    tool->view = view;
}

// The darkroom tools carry a private record of 8 zero bytes and close their dialog or
// preview when halted or freed.
struct DarkroomPrivate {
    unsigned char bytes[8] = {};
};

// Halts first, so the dialog or preview closes while the private record still exists, then deletes
// that record. The ToolRecord itself is left for ActiveToolFree to delete.
void freeDarkroomTool(ToolRecord* tool)
{
    if (tool->control)
        tool->control(tool, kToolHalt);
    delete static_cast<DarkroomPrivate*>(tool->privateRecord);
    tool->privateRecord = nullptr;
}

// The type indexes a three-slot array of options, so only types 0 to 2 may come here.
ToolRecord* darkroomTool(int type, ToolControlCallback control, const char* title)
{
    ToolRecord* tool = ToolNew(type);
    tool->control = control;
    tool->privateRecord = new DarkroomPrivate;
    // One options record for each of these tools, made once for the program.
    static ToolOptions* options[3] = {};
    if (!options[type])
        options[type] = ToolOptionsNew(title);
    return tool;
}

void levelsControl(ToolRecord* tool, int action)
{
    if (action == kToolHalt) {
        LevelsDialogCancel();
        // With the view null, ActiveToolControl no longer matches the old view until a button
        // press stores it again.
        tool->view = nullptr;
        tool->drawable = nullptr;
    }
}

void histogramControl(ToolRecord*, int action)
{
    if (action == kToolHalt)
        HistogramToolHide();
}

void brightnessContrastControl(ToolRecord* tool, int action)
{
    if (action == kToolHalt) {
        BrightnessContrastClose(BrightnessContrastToolState());
        tool->view = nullptr;
        tool->drawable = nullptr;
    }
}

std::function<void(CDibImage*)>& levelsDialogOpener()
{
    static std::function<void(CDibImage*)> opener;
    return opener;
}

void levelsInit(ToolRecord*, CDibImage* image)
{
    if (levelsDialogOpener()) {
        levelsDialogOpener()(image);
        return;
    }
    // Without an opener, the dialog of the existing levels state is passed on again, or null when
    // there is no state.
    const LevelsState* state = LevelsDialogState();
    LevelsDialogOpen(image, state ? state->dialog : nullptr);
}

void histogramInit(ToolRecord*, CDibImage* image)
{
    HistogramToolShow(image, nullptr);
}

void brightnessContrastInit(ToolRecord*, CDibImage* image)
{
    BrightnessContrastToolStart(image);
}

void colorBalanceInit(ToolRecord*, CDibImage* image)
{
    ColorBalanceToolInit(image);
}

} // namespace

ToolRecord* ToolNew(int type)
{
    auto* tool = new ToolRecord;
    tool->type = type;
    tool->id = g_nextToolId++;
    tool->buttonPress = rememberView;
    return tool;
}

ToolOptions* ToolOptionsNew(const std::string& title)
{
    auto* options = new ToolOptions;
    options->title = title;
    options->reset = [] {};
    return options;
}

void SetLevelsDialogOpener(std::function<void(CDibImage* image)> opener)
{
    levelsDialogOpener() = std::move(opener);
}

ToolRecord* LevelsToolNew()
{
    return darkroomTool(kToolLevels, levelsControl, "Levels");
}

ToolRecord* HistogramToolNew()
{
    return darkroomTool(kToolHistogram, histogramControl, "Histogram");
}

ToolRecord* BrightnessContrastToolNew()
{
    return darkroomTool(kToolBrightnessContrast, brightnessContrastControl, "Brightness-Contrast");
}

const EditorToolEntry& EditorToolTable(int type)
{
    // Its members are all null, which is what callers test, so an unknown type creates, starts and
    // frees nothing.
    static const EditorToolEntry none;
    static const EditorToolEntry levels { LevelsToolNew, levelsInit, freeDarkroomTool };
    static const EditorToolEntry histogram { HistogramToolNew, histogramInit, freeDarkroomTool };
    static const EditorToolEntry brightnessContrast { BrightnessContrastToolNew, brightnessContrastInit,
        freeDarkroomTool };
    static const EditorToolEntry colorBalance { ColorBalanceToolNew, colorBalanceInit, ColorBalanceToolFree };
    static const EditorToolEntry crop { CropToolNew, nullptr, CropToolFree };
    switch (type) {
    case kToolLevels:
        return levels;
    case kToolHistogram:
        return histogram;
    case kToolBrightnessContrast:
        return brightnessContrast;
    case kToolColorBalance:
        return colorBalance;
    case kToolCrop:
        return crop;
    default:
        return none;
    }
}

ToolRecord* ActiveTool()
{
    return g_activeTool;
}

void ActiveToolNew(int type)
{
    // The old tool goes first, so for a type without an entry no tool is active afterwards.
    ActiveToolFree();
    if (EditorToolTable(type).create)
        g_activeTool = EditorToolTable(type).create();
}

void ActiveToolInit(int type, CDibImage* drawable)
{
    if (g_activeTool && EditorToolTable(type).init) {
        EditorToolTable(type).init(g_activeTool, drawable);
        g_activeTool->drawable = drawable;
    }
}

void ActiveToolControl(int action, ToolView* view)
{
    ToolRecord* tool = g_activeTool;
    if (!tool)
        return;
    if (view != tool->view) {
        if (action == kToolHalt)
            tool->state = kToolInactive;
        return;
    }
    switch (action) {
    case kToolPause:
        // Pauses nest: two pauses take the count to 2, and of the two resumes that follow only the
        // one reaching 0 reactivates the tool. An inactive tool is counted too, but its callback
        // is not called.
        if (tool->state == kToolActive && tool->pausedCount == 0) {
            tool->state = kToolPaused;
            if (tool->control)
                tool->control(tool, kToolPause);
        }
        ++tool->pausedCount;
        break;
    case kToolResume:
        if (tool->pausedCount > 0 && --tool->pausedCount == 0 && tool->state == kToolPaused) {
            tool->state = kToolActive;
            if (tool->control)
                tool->control(tool, kToolResume);
        }
        break;
    case kToolHalt:
        // A later resume leaves a halted tool inactive, because it looks for the paused state.
        tool->state = kToolInactive;
        if (tool->control)
            tool->control(tool, kToolHalt);
        break;
    case kToolDestroy:
        ActiveToolFree();
        break;
    default:
        break;
    }
}

void ActiveToolFree()
{
    ToolRecord* tool = g_activeTool;
    if (!tool)
        return;
    // Cleared before the free function runs, so code called from there already finds no active
    // tool.
    g_activeTool = nullptr;
    if (EditorToolTable(tool->type).free)
        EditorToolTable(tool->type).free(tool);
    delete tool;
}

PreserveActiveTool::PreserveActiveTool(bool enabled)
    : m_tool(enabled ? g_activeTool : nullptr)
{
    if (m_tool)
        m_tool->preserve = true;
}

PreserveActiveTool::~PreserveActiveTool()
{
    // The pointers are compared before m_tool is dereferenced, since the tool may have been freed
    // in the meantime.
    if (m_tool && m_tool == g_activeTool)
        m_tool->preserve = false;
}

} // namespace app

// The least of a tool framework that the darkroom's tools need: tool records, the one active
// tool with its pause, resume and halt control, and the table of the darkroom's tool types.
#pragma once

#include <string>

namespace app {

class CDibImage;

struct ToolRecord;
using ToolControlCallback = void (*)(ToolRecord* tool, int action);
using ToolEventCallback = void (*)(ToolRecord* tool, void* event, void* view);

struct ToolOptions {
    std::string title;
    void (*reset)() = nullptr;
};

// Tool states.
constexpr int kToolInactive = 0;
constexpr int kToolActive = 1;
constexpr int kToolPaused = 2;

// ActiveToolControl actions.
constexpr int kToolPause = 0;
constexpr int kToolResume = 1;
constexpr int kToolHalt = 2;
constexpr int kToolDestroy = 4;

struct ToolRecord {
    int type = 0;
    int id = 0;
    int state = kToolInactive;
    int pausedCount = 0;
    bool scrollLock = false;
    bool autoSnap = true;
    // Set while an adjustment is applied, so that the tool keeps its state.
    bool preserve = true;
    void* view = nullptr;
    CDibImage* drawable = nullptr;
    void* privateRecord = nullptr;
    ToolEventCallback buttonPress = nullptr;
    ToolEventCallback buttonRelease = nullptr;
    ToolEventCallback motion = nullptr;
    ToolEventCallback arrowKeys = nullptr;
    ToolEventCallback modifierKey = nullptr;
    ToolEventCallback cursorUpdate = nullptr;
    ToolEventCallback further = nullptr;
    ToolControlCallback control = nullptr;
};

// A new inactive tool of the type with the next id; its button press remembers the view.
ToolRecord* ToolNew(int type);
ToolOptions* ToolOptionsNew(const std::string& title);

// Editor tool types of the darkroom.
constexpr int kToolLevels = 0;
constexpr int kToolHistogram = 1;
constexpr int kToolBrightnessContrast = 2;

struct EditorToolEntry {
    ToolRecord* (*create)() = nullptr;
    void (*init)(ToolRecord* tool, CDibImage* drawable) = nullptr;
    void (*free)(ToolRecord* tool) = nullptr;
};
// The entry of a tool type; an empty entry for types without one.
const EditorToolEntry& EditorToolTable(int type);

// The levels tool (type 0) cancels the levels dialog, the histogram tool (type 1) hides its
// window, the brightness-contrast tool (type 2) closes the editor's brightness-contrast state,
// when halted or freed.
ToolRecord* LevelsToolNew();
ToolRecord* HistogramToolNew();
ToolRecord* BrightnessContrastToolNew();

ToolRecord* ActiveTool();
// Frees the active tool, then makes a new one of the type the active tool.
void ActiveToolNew(int type);
void ActiveToolInit(int type, CDibImage* drawable);
// Pause, resume, halt or destroy the active tool, when the view is its view (a halt for
// another view only makes it inactive).
void ActiveToolControl(int action, void* view);
void ActiveToolFree();

// Sets the active tool's preserve flag for its lifetime (when asked to and there is a tool).
class PreserveActiveTool {
public:
    explicit PreserveActiveTool(bool enabled);
    ~PreserveActiveTool();
    PreserveActiveTool(const PreserveActiveTool&) = delete;
    PreserveActiveTool& operator=(const PreserveActiveTool&) = delete;

private:
    ToolRecord* m_tool = nullptr;
};

} // namespace app

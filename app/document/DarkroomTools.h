// The least of a tool framework that the darkroom's tools need: tool records, the one active
// tool with its pause, resume and halt control, and the table of the darkroom's tool types.
#pragma once

#include "platform/gdi.h"

#include <functional>
#include <string>

namespace app {

class CDibImage;
class CImageDoc;
class OutlineWindow;

// Key state bits of a tool event.
constexpr int kToolEventShift = 1;
constexpr int kToolEventCtrl = 2;
constexpr int kToolEventAlt = 4;

// Virtual key codes of the arrow keys.
constexpr int kKeyLeft = 0x25;
constexpr int kKeyUp = 0x26;
constexpr int kKeyRight = 0x27;
constexpr int kKeyDown = 0x28;

// What a tool is told of a mouse or key event.
struct ToolEvent {
    int x = 0; // view client coordinates
    int y = 0;
    double pressure = 0.5;
    double xTilt = 0;
    double yTilt = 0;
    int state = 0; // key state bits
    int key = 0; // virtual key code of a key event
    bool middleButton = false; // the middle mouse button is held down
};

// The editor view as its tools see it; the window code implements it. A view frees the active
// tool before its outline window goes.
class ToolView {
public:
    virtual CImageDoc* GetToolDocument() = 0;
    // View client coordinates to image pixels and back, with the view's zoom, offsets and scroll.
    virtual platform::POINT ViewToImage(platform::POINT point) = 0;
    virtual platform::POINT ImageToView(platform::POINT point) = 0;
    virtual void CaptureMouse() = 0;
    virtual void ReleaseMouse() = 0;
    // The tool has stopped itself: the view's mode goes back to none.
    virtual void ToolStopped() = 0;
    // Where the tool's outlines are drawn.
    virtual OutlineWindow* GetOutlineWindow() = 0;

protected:
    ~ToolView() = default;
};

struct ToolRecord;
using ToolControlCallback = void (*)(ToolRecord* tool, int action);
using ToolEventCallback = void (*)(ToolRecord* tool, const ToolEvent* event, ToolView* view);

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
    ToolView* view = nullptr;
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
constexpr int kToolColorBalance = 3;
constexpr int kToolCrop = 4;

struct EditorToolEntry {
    ToolRecord* (*create)() = nullptr;
    void (*init)(ToolRecord* tool, CDibImage* drawable) = nullptr;
    void (*free)(ToolRecord* tool) = nullptr;
};
// The entry of a tool type; an empty entry for types without one. The init functions start the
// tool's adjustment on the picture: the levels dialog and the histogram window reuse the windows
// they were first opened with.
const EditorToolEntry& EditorToolTable(int type);

// Shows the levels dialog over the picture and starts the levels adjustment with it; the window
// code installs it. Without one the levels tool starts the adjustment without a window.
void SetLevelsDialogOpener(std::function<void(CDibImage* image)> opener);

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
void ActiveToolControl(int action, ToolView* view);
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

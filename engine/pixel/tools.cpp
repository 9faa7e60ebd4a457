// The tool framework: tool records, the active tool, paint-tool options and outlines.
#include "engine/pixel/tools.h"

#include "engine/pixel/outline_redraw.h"

#include "engine/core/ProfileValues.h"
#include "engine/pixel/paint_funcs.h"
#include "platform/profile.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <numbers>
#include <utility>
#include <vector>

namespace engine {

// Creates, controls and frees tool records, loads the options that paint tools read, and draws
// tool outlines by inversion. Tool modules register a table row per type; ActiveToolNew and
// BesideToolNew make records through that row, and freeRecord releases them through the same row.
// ToolControl then moves a record between inactive, active and paused. Outlines go through a
// DrawCore, whose canvas comes from the installed factory, so the factory has to be set before a
// start for the core to get one. The active record, the record beside it, the hooks and the list
// of cores are shared state, used here without locking.
int QuickPaintOn = 0;

namespace {

std::array<ToolTableRow, kToolTypeCount> g_toolTable {};
ToolRecord* g_activeTool = nullptr;
std::int32_t g_nextToolId = 0;
OutlineCanvasFactory g_canvasFactory = nullptr;

// The view stored by a press is the one ToolControl compares with, so pause, resume and halt reach
// the tool only for the view it was last pressed on.
void storeView(ToolRecord* tool, ToolEvent*, CImageObjectView* view)
{
    tool->view = view;
}
void ignoreEvent(ToolRecord*, ToolEvent*, CImageObjectView*) {}
void ignoreKey(ToolRecord*, ToolKeyEvent*, CImageObjectView*) {}
void ignoreSlot(ToolRecord*, void*, CImageObjectView*) {}
void ignoreControl(ToolRecord*, int, CImageObjectView*) {}

} // namespace

void RegisterToolType(int type, const ToolTableRow& row)
{
    // A type outside the table is ignored. Registering a type a second time replaces its row.
    if (type >= 0 && type < kToolTypeCount)
        g_toolTable[static_cast<std::size_t>(type)] = row;
}

const ToolTableRow* GetToolTableRow(int type)
{
    if (type < 0 || type >= kToolTypeCount)
        return nullptr;
    // A type in range gives a row even when nothing was registered for it. Its function pointers
    // are then null, so callers test the pointer they need as well as the row.
    return &g_toolTable[static_cast<std::size_t>(type)];
}

ToolRecord* ToolNew(int type)
{
    auto* tool = new ToolRecord;
    tool->type = type;
    // The counter only goes up, so a freed record's id is not handed out again by the next call.
    tool->id = g_nextToolId++;
    // Every callback slot gets a function, so that callers can invoke them without a null test. A
    // tool's create function overrides the ones it needs.
    tool->buttonPress = storeView;
    tool->buttonRelease = ignoreEvent;
    tool->motion = ignoreEvent;
    tool->arrowKeys = ignoreKey;
    tool->slot5 = ignoreSlot;
    tool->cursorUpdate = ignoreEvent;
    tool->slot7 = ignoreSlot;
    tool->control = ignoreControl;
    return tool;
}

ToolRecord* ActiveTool()
{
    return g_activeTool;
}

namespace {

// A record of the type, made by its table row (a plain record when the type has none).
ToolRecord* makeRecord(int type)
{
    const ToolTableRow* row = GetToolTableRow(type);
    return row && row->create ? row->create() : ToolNew(type);
}

// The row's release of the private record, then the record itself.
void freeRecord(ToolRecord* tool)
{
    const ToolTableRow* row = GetToolTableRow(tool->type);
    if (row && row->release)
        row->release(tool);
    delete tool;
}

} // namespace

ToolRecord* ActiveToolNew(int type)
{
    // The old record goes first, so ActiveTool() returns null while the new type's create function
    // runs.
    ActiveToolFree();
    g_activeTool = makeRecord(type);
    return g_activeTool;
}

void ActiveToolFree()
{
    if (!g_activeTool)
        return;
    // Cleared first so that a free function asking for the active tool finds none.
    freeRecord(std::exchange(g_activeTool, nullptr));
}

void ActiveToolInit(int type, CImageObjectView* view, CDibImage* image)
{
    const ToolTableRow* row = GetToolTableRow(type);
    if (!row || !row->init)
        return;
    // The row comes from the type passed in, not from the active record. The drawable is set after
    // init has run, so init still sees the former one, and a type without init leaves the drawable
    // as it was.
    row->init(view);
    if (g_activeTool)
        g_activeTool->drawable = image;
}

void ActiveToolControl(int action, CImageObjectView* view)
{
    // Destroy is handled here, whatever the view, because ToolControl has no case for it and would
    // do nothing.
    if (action == kToolDestroy)
        ActiveToolFree();
    else
        ToolControl(g_activeTool, action, view);
}

void ToolControl(ToolRecord* tool, int action, CImageObjectView* view)
{
    if (!tool)
        return;
    // Another view can't pause or resume this tool. A halt from it only marks the tool inactive,
    // without calling the tool's control function.
    if (view != tool->view) {
        if (action == kToolHalt)
            tool->state = kToolInactive;
        return;
    }
    switch (action) {
    case kToolPause:
        // Pauses nest, and the tool hears only the outermost pair. For an active tool, pause,
        // pause, resume, resume takes the count through 1, 2, 1, 0, with a callback at the first
        // pause and at the last resume.
        if (tool->state == kToolActive && tool->pausedCount == 0) {
            tool->state = kToolPaused;
            tool->control(tool, kToolPause, view);
        }
        // The count also rises for an inactive tool, so that the matching resume brings it back to
        // where it was.
        ++tool->pausedCount;
        break;
    case kToolResume:
        --tool->pausedCount;
        // The state is tested as well as the count. A tool halted while paused is inactive by now,
        // so the late resume lowers the count but doesn't start it again.
        if (tool->state == kToolPaused && tool->pausedCount == 0) {
            tool->state = kToolActive;
            tool->control(tool, kToolResume, view);
        }
        break;
    case kToolHalt:
        // The state changes before the callback, so the control function already finds the tool
        // inactive. The pause count is left alone, since resumes may still be due.
        tool->state = kToolInactive;
        tool->control(tool, kToolHalt, view);
        break;
    default:
        break;
    }
}

namespace {

struct Beside {
    const CImageObjectView* view = nullptr;
    ToolRecord* tool = nullptr;
};
// The view is only compared, never dereferenced here, while the tool record is owned by this slot
// until it is freed or adopted.
Beside g_beside;
ToolChangeHook g_changeHook = nullptr;

} // namespace

ToolRecord* BesideToolNew(int type, const CImageObjectView* view)
{
    // Passing the slot's own view frees whatever it holds. With an empty slot that view is null
    // and the call does nothing.
    BesideToolFree(g_beside.view);
    g_beside = Beside { view, makeRecord(type) };
    return g_beside.tool;
}

ToolRecord* BesideToolOf(const CImageObjectView* view)
{
    return view && g_beside.view == view ? g_beside.tool : nullptr;
}

void BesideToolFree(const CImageObjectView* view)
{
    if (!view || g_beside.view != view)
        return;
    // The slot is emptied before the release function runs, so a lookup from inside it finds no
    // record beside the active one.
    freeRecord(std::exchange(g_beside, Beside {}).tool);
}

ToolRecord* BesideToolAdopt(const CImageObjectView* view)
{
    if (!view || g_beside.view != view)
        return nullptr;
    // The record leaves the slot before the active one is freed and is then installed as the same
    // object, so pointers to it stay valid across the change. With no record for this view the
    // active tool is left untouched.
    ToolRecord* tool = std::exchange(g_beside, Beside {}).tool;
    ActiveToolFree();
    g_activeTool = tool;
    return tool;
}

void BesideToolInit(ToolRecord* tool, CImageObjectView* view, CDibImage* image)
{
    // Unlike ActiveToolInit, the row follows from the record's own type, and a null record is
    // accepted.
    const ToolTableRow* row = tool ? GetToolTableRow(tool->type) : nullptr;
    if (!row || !row->init)
        return;
    row->init(view);
    tool->drawable = image;
}

ToolRecord* PanelTool(int type)
{
    // The order matters: when both records have the type, the one beside the active record wins.
    for (ToolRecord* tool : { g_beside.tool, g_activeTool })
        if (tool && tool->type == type)
            return tool;
    return nullptr;
}

ToolChangeHook SetToolChangeHook(ToolChangeHook hook)
{
    // The previous hook is returned so that a caller can put it back later. Passing null removes
    // the hook, and ToolWillChange then does nothing.
    return std::exchange(g_changeHook, hook);
}

void ToolWillChange(ToolRecord* tool, CImageObjectView* view)
{
    if (g_changeHook)
        g_changeHook(tool, view);
}

void ToolOptionsInit(ToolOptions* record, const char* title, void (*reset)())
{
    // Only the pointer is kept, so the title has to outlive the record, as a string literal does.
    record->title = title;
    record->reset = reset;
}

ToolOptions* ToolOptionsNew(const char* title)
{
    auto* record = new ToolOptions;
    ToolOptionsInit(record, title, nullptr);
    return record;
}

PressureOptions* PressureOptionsNew()
{
    return new PressureOptions;
}

void PressureOptionsLoad(PressureOptions* options, bool lineDraw)
{
    // Writes the current value and its default together. The pointer names the current value and
    // pair[1] is the byte after it, so the two must stay next to each other in PressureOptions.
    auto load = [](const char* section, const char* key, std::uint8_t* pair) {
        pair[0] = pair[1] = static_cast<std::uint8_t>(ReadProfileSwitch(section, key, 0));
    };
    // The three switches that line drawing doesn't read keep the values they had.
    if (lineDraw) {
        load("draw", "pressure", &options->pressure);
        load("draw", "pressure opacity", &options->opacity);
        return;
    }
    load("brushmask", "pressure opacity", &options->opacity);
    load("brushmask", "pressure", &options->pressure);
    load("brushmask", "rate", &options->rate);
    load("brushmask", "size", &options->size);
    load("brushmask", "color", &options->color);
}

const PressureOptions& PressureSwitchesOff()
{
    // Built once on first use. Only opacity and pressure need clearing, because the other switches
    // start at 0.
    static const PressureOptions off = [] {
        PressureOptions p;
        p.opacity = p.opacityDefault = 0;
        p.pressure = p.pressureDefault = 0;
        return p;
    }();
    return off;
}

double PressureScale(const PressureOptions& switches, double penPressure)
{
    return switches.size ? penPressure : 1.0;
}

int PressureOpacity(int opacity, const PressureOptions& switches, double penPressure)
{
    if (!switches.opacity)
        return opacity;
    // Pressure 0.5, which events carry without a tablet, leaves the opacity unchanged: 200 * 2 *
    // 0.5 = 200. At 0.25 an opacity of 100 becomes 50, and at 0.8 an opacity of 200 gives 320,
    // capped at 255.
    const double scaled = opacity * 2.0 * penPressure;
    // A pen reporting nonsense (negative, not a number) paints nothing rather than overflowing.
    if (!(scaled > 0.0))
        return 0;
    // The cap is tested while the value is still a double, so the cast only sees values between 0
    // and 255.
    return scaled >= 255.0 ? 255 : static_cast<int>(scaled);
}

int PressureMaskKind(const PressureOptions& switches)
{
    return switches.pressure ? 2 : 1;
}

const char* PaintToolTitle(int type)
{
    switch (type) {
    case kToolBezierSelection: return "Bezier Selection";
    case kToolBucketFill: return "Bucket Fill";
    case kToolBlend: return "Blend Tool";
    case kToolPencil: return "Pencil";
    case kToolPaintbrush: return "Paintbrush";
    case kToolEraser: return "Eraser";
    case kToolAirbrush: return "Airbrush";
    case kToolClone: return "Clone Tool";
    case kToolConvolve: return "Convolver";
    case kToolDodgeBurn: return "Dodge or Burn";
    case kToolSmudge: return "Smudge Tool";
    default: return "ERROR: Unknown Paint Tool Type";
    }
}

const char* SelectToolTitle(int kind)
{
    return kind == kToolBezierSelection ? "Bezier Selection" : "ERROR: Unknown Select Tool Type";
}

void PaintOptionsInit(PaintOptions* record, int type, void (*reset)())
{
    ToolOptionsInit(record, PaintToolTitle(type), reset);
    record->buildUp = 0;
    record->buildUpDefault = 0;
    record->pressureOptions = PressureOptionsNew();
}

void PaintOptionsFree(PaintOptions*)
{
    // The pressure options live as long as the process, like the options records themselves.
}

const char* PaintToolSection(int type)
{
    switch (type) {
    case kToolAirbrush: return "air brush";
    case kToolPaintbrush: return "brush";
    case kToolPencil: return "pencil";
    case kToolEraser: return "eraser";
    case kToolClone: return "clone";
    case kToolConvolve:
    // Both types return the same section, so a change to one tool's stored settings also shows in
    // the other.
    case kToolSmudge: return "bss";
    case kToolDodgeBurn: return "db";
    case kToolBucketFill: return "fill";
    default: return "";
    }
}

std::string PaintSettingSection(const std::string& ownSection, bool quickPaintKey)
{
    // Both conditions must hold: a key that quick paint doesn't replace still comes from the
    // tool's own section while quick paint is on.
    return quickPaintKey && QuickPaintOn ? std::string("qpaint") : ownSection;
}

int PaintModeFromList(int position, int current)
{
    // The order is that of the stored list positions, not of the enum values. Moving an entry
    // would change the meaning of saved profiles.
    static constexpr int kModes[16] = {kPaintNormal, kPaintDissolve, kPaintBehind, kPaintMultiply, kPaintDivide,
        kPaintScreen, kPaintOverlay, kPaintDifference, kPaintAddition, kPaintSubtract, kPaintDarkenOnly,
        kPaintLightenOnly, kPaintHue, kPaintSaturation, kPaintColor, kPaintValue};
    return position >= 0 && position < 16 ? kModes[position] : current;
}

int ReadPaintToolOpacity(const std::string& ownSection)
{
    return ReadProfileSize(PaintSettingSection(ownSection, true), "opacity", 100, 0, 100);
}

int ReadPaintToolMode(const std::string& ownSection, int current)
{
    return PaintModeFromList(platform::GetProfileInt(PaintSettingSection(ownSection, true), "paint mode", 0), current);
}

void PaintOptionsLoadBuildUp(PaintOptions* record, const std::string& ownSection)
{
    record->buildUp = record->buildUpDefault = static_cast<std::uint8_t>(ReadProfileSwitch(ownSection, "build up", 1));
}

// Overwrites the whole record before setting the head. The empty braces also zero the trailing
// field, which has no initialiser of its own and is indeterminate after a plain new.
void SelectionOptionsInit(SelectionOptions* record, int kind, void (*reset)())
{
    *record = SelectionOptions {};
    ToolOptionsInit(record, SelectToolTitle(kind), reset);
}

SelectionOptions* SelectionOptionsNew(int kind, void (*reset)())
{
    auto* record = new SelectionOptions;
    SelectionOptionsInit(record, kind, reset);
    return record;
}

void OutlineCanvas::FrameRect(int x1, int y1, int x2, int y2)
{
    if (x2 <= x1 || y2 <= y1)
        return;
    // Turns the exclusive right and bottom edges into the last pixel column and row that are
    // drawn.
    const int r = x2 - 1, b = y2 - 1;
    // A box one pixel wide or high would have its line drawn there and back, and the second
    // inversion would erase the first. It is filled instead.
    if (r == x1 || b == y1) {
        FillRect(x1, y1, x2, y2);
        return;
    }
    // The four lines run round the box and leave out their end points, so each corner belongs to
    // the line that starts there. The box 0,0 to 3,3 gives four lines of two pixels, the 8 border
    // pixels of a 3 x 3 square.
    Line(x1, y1, r, y1);
    Line(r, y1, r, b);
    Line(r, b, x1, b);
    Line(x1, b, x1, y1);
}

void OutlineCanvas::FillRect(int x1, int y1, int x2, int y2)
{
    for (int y = y1; y < y2; ++y)
        Line(x1, y, x2, y);
}

void OutlineCanvas::Ellipse(int x1, int y1, int x2, int y2)
{
    constexpr int kSides = 24;
    const double cx = (x1 + x2) / 2.0, cy = (y1 + y2) / 2.0, rx = (x2 - x1) / 2.0, ry = (y2 - y1) / 2.0;
    // Point i lies i * 15 degrees round the ellipse. The sine is subtracted because y grows
    // downwards. In the box 0,0 to 10,10 point 0 is (10, 5) and point 6 is (5, 0).
    auto at = [&](int i, int* x, int* y) {
        const double t = 2 * std::numbers::pi * i / kSides;
        *x = static_cast<int>(std::lround(cx + rx * std::cos(t)));
        *y = static_cast<int>(std::lround(cy - ry * std::sin(t)));
    };
    int px = 0, py = 0;
    at(0, &px, &py);
    // The loop runs up to and including kSides, whose full turn closes the polygon.
    for (int i = 1; i <= kSides; ++i) {
        int x = 0, y = 0;
        at(i, &x, &y);
        Line(px, py, x, y);
        px = x, py = y;
    }
}

void SetOutlineCanvasFactory(OutlineCanvasFactory factory)
{
    g_canvasFactory = factory;
}

OutlineCanvas* NewOutlineCanvas(CImageObjectView* view)
{
    OutlineCanvas* canvas = g_canvasFactory ? g_canvasFactory(view) : nullptr;
    if (canvas)
        canvas->PrepareInvert();
    return canvas;
}

namespace {

std::vector<DrawCore*>& liveCores()
{
    // A local static is built on first use, so a core made during another file's static
    // initialisation still finds the list ready.
    static std::vector<DrawCore*> cores;
    return cores;
}

} // namespace

DrawCore* DrawCoreNew(DrawCoreFunc draw)
{
    auto* core = new DrawCore;
    core->draw = draw;
    liveCores().push_back(core);
    return core;
}

void DrawCoreStart(DrawCore* core, CImageObjectView* view, ToolRecord* tool)
{
    // A shown outline is erased first, while the core still has the canvas and view it was drawn
    // with.
    if (core->visible)
        DrawCoreStop(core, tool);
    // The canvas draws on the window of the view this start is for, not on the first one's.
    if (core->canvas && core->view != view) {
        delete core->canvas;
        core->canvas = nullptr;
    }
    core->view = view;
    core->tool = tool;
    core->pausedCount = 0;
    if (!core->canvas && g_canvasFactory)
        core->canvas = g_canvasFactory(view);
    if (core->canvas)
        core->canvas->PrepareInvert();
    // The draw callback sees visible as 0 here and as 1 when DrawCoreStop erases, so it can tell
    // the two apart.
    core->draw(core, tool);
    core->visible = 1;
}

void DrawCoreStop(DrawCore* core, ToolRecord* tool)
{
    if (!core->visible)
        return;
    core->draw(core, tool);
    core->visible = 0;
}

int DrawCorePause(DrawCore* core, ToolRecord* tool)
{
    if (core->pausedCount == 0) {
        core->visible = 0;
        // Inverts the outline away at the first pause only; nested pauses just count. Visible is
        // cleared before the call, and DrawCoreResume sets it before drawing again.
        core->draw(core, tool);
    }
    return ++core->pausedCount;
}

void DrawCoreResume(DrawCore* core, ToolRecord* tool)
{
    if (core->pausedCount > 0)
        --core->pausedCount;
    if (core->pausedCount == 0) {
        core->visible = 1;
        core->draw(core, tool);
    }
}

void DrawCoreFree(DrawCore* core)
{
    if (!core)
        return;
    auto& cores = liveCores();
    // Taken off the list before deletion, so that DrawCoreRedrawShown can't reach a freed core
    // later. Nothing is drawn here: an outline on screen has to be stopped first.
    cores.erase(std::remove(cores.begin(), cores.end(), core), cores.end());
    delete core->canvas;
    delete core;
}

void DrawCoreRedrawShown(CImageObjectView* view)
{
    // Walks a copy, so a draw callback that registers a new core doesn't invalidate the iterators
    // of this loop.
    const std::vector<DrawCore*> cores = liveCores();
    // Meant for a window whose outline pixels were just repainted, since drawing over an intact
    // outline would erase it. The tool passed is the one from the last start, so that record must
    // still exist.
    for (DrawCore* core : cores)
        if (core->view == view && core->visible && core->pausedCount == 0 && core->canvas)
            core->draw(core, core->tool);
}

} // namespace engine

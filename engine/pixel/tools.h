// The tool framework: tool records and their callbacks, the active tool, the table that creates
// each kind of tool, the options records of the paint tools and the outline drawn by inversion.
#pragma once

#include <cstdint>
#include <string>

namespace engine {

class CDibImage;
class CImageObjectView;

enum ToolType : int {
    kToolBezierSelection = 0,
    kToolIntelligentScissors = 1,
    kToolCrop = 2,
    kToolRotate = 3,
    kToolScale = 4,
    kToolSkew = 5,
    kToolBucketFill = 6,
    kToolBlend = 7,
    kToolPencil = 8,
    kToolPaintbrush = 9,
    kToolEraser = 10,
    kToolAirbrush = 11,
    kToolClone = 12,
    kToolConvolve = 13,
    kToolDodgeBurn = 14,
    kToolSmudge = 15,
    kToolMeasure = 16,
    kToolColorBalance = 17,
    kToolBrightnessContrast = 18,
    kToolHueSaturation = 19,
    kToolPosterize = 20,
    kToolThreshold = 21,
    kToolCurves = 22,
    kToolLevels = 23,
    kToolHistogram = 24,
    kToolMove = 25,
};
constexpr int kToolTypeCount = 26;

enum ToolState : int {
    kToolInactive = 0,
    kToolActive = 1, // a button is down and the tool is working
    kToolPaused = 2,
};

enum ToolControlAction : int {
    kToolPause = 0,
    kToolResume = 1,
    kToolHalt = 2,
    kToolDestroy = 4,
};

// Key and button flags of press, release and motion events.
constexpr std::uint32_t kToolEventLeftButton = 1;
constexpr std::uint32_t kToolEventRightButton = 2;
constexpr std::uint32_t kToolEventShift = 4;
constexpr std::uint32_t kToolEventCtrl = 8;
constexpr std::uint32_t kToolEventMiddleButton = 16;
// Alt is not among the mouse-message key flags; the view adds it with this bit.
constexpr std::uint32_t kToolEventAlt = 0x20;
// Key flags of cursor-update and arrow-key events.
constexpr std::uint32_t kToolKeyShift = 1;
constexpr std::uint32_t kToolKeyCtrl = 2;
constexpr std::uint32_t kToolKeyAlt = 4;

// Button press, release, motion and cursor update. Without a tablet the pressure is 0.5 and the
// tilts are 0.
struct ToolEvent {
    std::int32_t x = 0;
    std::int32_t y = 0;
    double pressure = 0.5;
    double xTilt = 0.0;
    double yTilt = 0.0;
    std::uint32_t state = 0;
};

// Arrow keys: key is 37 left, 38 up, 39 right or 40 down.
struct ToolKeyEvent {
    std::uint32_t state = 0;
    std::uint32_t key = 0;
};

struct ToolRecord;
using ToolEventFunc = void (*)(ToolRecord* tool, ToolEvent* event, CImageObjectView* view);
using ToolKeyFunc = void (*)(ToolRecord* tool, ToolKeyEvent* event, CImageObjectView* view);
using ToolSlotFunc = void (*)(ToolRecord* tool, void* argument, CImageObjectView* view);
using ToolControlFunc = void (*)(ToolRecord* tool, int action, CImageObjectView* view);

struct ToolRecord {
    std::int32_t type = 0;
    std::int32_t id = 0;
    std::int32_t state = kToolInactive;
    std::int32_t pausedCount = 0;
    std::uint8_t flag1 = 0; // the bucket fill sets it
    std::uint8_t flag2 = 1;
    std::uint8_t flag3 = 1;
    CImageObjectView* view = nullptr;
    CDibImage* drawable = nullptr;
    std::uint8_t toggled = 0; // the convolve tool's sharpen variant
    void* privateRecord = nullptr;
    ToolEventFunc buttonPress = nullptr;
    ToolEventFunc buttonRelease = nullptr;
    ToolEventFunc motion = nullptr;
    ToolKeyFunc arrowKeys = nullptr;
    ToolSlotFunc slot5 = nullptr; // never invoked
    ToolEventFunc cursorUpdate = nullptr;
    ToolSlotFunc slot7 = nullptr; // never invoked
    ToolControlFunc control = nullptr;
};

// How a kind of tool is made, released and re-initialised. A tool module fills its row with
// RegisterToolType when the engine starts; free releases only the private record (the record
// itself is deleted by ActiveToolFree); init may be null.
struct ToolTableRow {
    ToolRecord* (*create)() = nullptr;
    void (*release)(ToolRecord* tool) = nullptr;
    void (*init)(CImageObjectView* view) = nullptr;
};
void RegisterToolType(int type, const ToolTableRow& row);
const ToolTableRow* GetToolTableRow(int type);

// A record with the next id, inactive, the standard press callback (it stores the view) and
// do-nothing functions in the other slots.
ToolRecord* ToolNew(int type);

ToolRecord* ActiveTool();
// Frees the current active tool and makes a new one of the type (a plain record when the type
// has no row).
ToolRecord* ActiveToolNew(int type);
void ActiveToolFree();
void ActiveToolInit(int type, CImageObjectView* view, CDibImage* image);
void ActiveToolControl(int action, CImageObjectView* view);
// Pauses, resumes or halts the tool's work on the view (no view but its own).
void ToolControl(ToolRecord* tool, int action, CImageObjectView* view);

// While an adjustment dialog holds the active record, a view's tool works on a record of its own
// beside it, made from the tool table's row: a press that only looks (a measure, a frame drawn,
// a line begun) leaves the adjustment, its preview and its record as they were. One view has such
// a record at a time; choosing another view's record frees the first.
ToolRecord* BesideToolNew(int type, const CImageObjectView* view);
// The view's record beside the active one, or null.
ToolRecord* BesideToolOf(const CImageObjectView* view);
// Frees the view's record beside the active one, if it has one.
void BesideToolFree(const CImageObjectView* view);
// Frees the active record and makes the view's record beside it the active one (null without one).
ToolRecord* BesideToolAdopt(const CImageObjectView* view);
// Reads the tool's options again for a press on the image, as ActiveToolInit does for the active one.
void BesideToolInit(ToolRecord* tool, CImageObjectView* view, CDibImage* image);
// The record of the type the tool options panels' controls work on: the one beside the active
// record while there is one, else the active record; null when neither is of the type.
ToolRecord* PanelTool(int type);

// A tool says it is about to change the picture (its pixels, selection, path or active layer),
// before it reads or changes anything. The editing view installs what that means: an adjustment
// in progress ends first, and a record beside the active one becomes the active one. The tool's
// record stays valid.
using ToolChangeHook = void (*)(ToolRecord* tool, CImageObjectView* view);
ToolChangeHook SetToolChangeHook(ToolChangeHook hook);
void ToolWillChange(ToolRecord* tool, CImageObjectView* view);

// Paint tools read "opacity" and "paint mode" from this section while quick paint is on.
extern int QuickPaintOn;

struct ToolOptions {
    const char* title = nullptr;
    void (*reset)() = nullptr;
};
void ToolOptionsInit(ToolOptions* record, const char* title, void (*reset)());
ToolOptions* ToolOptionsNew(const char* title);

// Five switches, each current value then default: opacity, pressure, rate, size, colour.
struct PressureOptions {
    std::uint8_t opacity = 1, opacityDefault = 1;
    std::uint8_t pressure = 1, pressureDefault = 1;
    std::uint8_t rate = 0, rateDefault = 0;
    std::uint8_t size = 0, sizeDefault = 0;
    std::uint8_t color = 0, colorDefault = 0;
};
static_assert(sizeof(PressureOptions) == 10);
PressureOptions* PressureOptionsNew();
// Loads the switches of a paint tool: the line-draw tool (pencil options in the "draw" section)
// reads only "pressure" and "pressure opacity" there, every other tool all five "brushmask" keys.
void PressureOptionsLoad(PressureOptions* options, bool lineDraw);
// Every switch off: the stroke commands' dabs ignore the pen.
const PressureOptions& PressureSwitchesOff();
// The brush scale of a dab: the pen pressure with the size switch on (0 paints nothing), else 1.
double PressureScale(const PressureOptions& switches, double penPressure);
// A brush opacity (0 to 255) times twice the pen pressure with the opacity switch on, capped at 255.
int PressureOpacity(int opacity, const PressureOptions& switches, double penPressure);
// The brush-mask kind of a soft tool: pressure-shaped (2) with the pressure switch on, else soft (1).
int PressureMaskKind(const PressureOptions& switches);

// The common head of a paint tool's options; tools append their own fields.
struct PaintOptions : ToolOptions {
    std::uint8_t buildUp = 0; // 1 composites each dab over the stroke so far
    std::uint8_t buildUpDefault = 0;
    PressureOptions* pressureOptions = nullptr;
};
const char* PaintToolTitle(int type);
const char* SelectToolTitle(int kind);
void PaintOptionsInit(PaintOptions* record, int type, void (*reset)());
void PaintOptionsFree(PaintOptions* record);
// The one options record of a paint tool's record type (a PaintOptions with the tool's own fields
// after it), made on first use with the type's title and kept for the life of the process.
template <typename Options> Options& PaintOptionsRecord(int type)
{
    static Options record = [type] {
        Options o;
        PaintOptionsInit(&o, type, nullptr);
        return o;
    }();
    return record;
}

// The profile section of a paint tool's own settings ("air brush", "brush", "pencil", "eraser",
// "clone", "bss" for convolve and smudge, "db", "fill"); the line-draw tool uses "draw". Empty
// for other types.
const char* PaintToolSection(int type);

// The section a setting of a paint tool comes from: "qpaint" for the keys quick paint replaces
// ("opacity", "paint mode") while it is on, else the tool's own.
std::string PaintSettingSection(const std::string& ownSection, bool quickPaintKey);
// The profile's paint-mode list position as a PaintMode; a position outside 0 to 15 keeps current.
int PaintModeFromList(int position, int current);
// "opacity" (0 to 100, default 100) and "paint mode" of a paint tool's section, quick paint applied.
int ReadPaintToolOpacity(const std::string& ownSection);
int ReadPaintToolMode(const std::string& ownSection, int current);
// "build up" (default 1) of the tool's own section into the options.
void PaintOptionsLoadBuildUp(PaintOptions* record, const std::string& ownSection);

// The bezier selection tool's options record.
struct SelectionOptions : ToolOptions {
    std::uint8_t flagsA[2] = {0, 0};
    float values[4] = {0, 0, 0, 0};
    std::uint8_t flagsB[2] = {1, 1};
    std::uint8_t flagsC[2] = {0, 0};
    double threshold = 15.0;
    std::uint8_t flagsD[2] = {0, 0};
    double factors[4] = {1.0, 1.0, 1.0, 1.0};
    std::int32_t trailing;
};
void SelectionOptionsInit(SelectionOptions* record, int kind, void (*reset)());
SelectionOptions* SelectionOptionsNew(int kind, void (*reset)());

// Where the outline of a tool is drawn. The editor window supplies it for a view; every drawing
// inverts the pixels it touches, so drawing the same figure twice erases it.
class OutlineCanvas {
public:
    virtual ~OutlineCanvas() = default;
    // Invert raster operation, text colour all bits set, background black.
    virtual void PrepareInvert() = 0;
    // The end point is left out, so that joined lines touch each pixel once.
    virtual void Line(int x1, int y1, int x2, int y2) = 0;
    // The rectangle's edges and its area, right and bottom exclusive.
    virtual void FrameRect(int x1, int y1, int x2, int y2);
    virtual void FillRect(int x1, int y1, int x2, int y2);
    // The ellipse inscribed in the box, as a closed polygon.
    virtual void Ellipse(int x1, int y1, int x2, int y2);
};
using OutlineCanvasFactory = OutlineCanvas* (*)(CImageObjectView* view);
// Installed by the editor window; without it outlines have no canvas and draw nothing.
void SetOutlineCanvasFactory(OutlineCanvasFactory factory);
// A canvas of its own for a tool that draws outside a draw core (null without a factory); the
// caller deletes it.
OutlineCanvas* NewOutlineCanvas(CImageObjectView* view);

struct DrawCore;
using DrawCoreFunc = void (*)(DrawCore* core, ToolRecord* tool);
struct DrawCore {
    OutlineCanvas* canvas = nullptr;
    CImageObjectView* view = nullptr;
    int visible = 0;
    int reserved[4] = {0, 0, 0, 0};
    int pausedCount = 0;
    ToolRecord* tool = nullptr;
    DrawCoreFunc draw = nullptr;
};
DrawCore* DrawCoreNew(DrawCoreFunc draw);
void DrawCoreStart(DrawCore* core, CImageObjectView* view, ToolRecord* tool);
void DrawCoreStop(DrawCore* core, ToolRecord* tool);
int DrawCorePause(DrawCore* core, ToolRecord* tool);
void DrawCoreResume(DrawCore* core, ToolRecord* tool);
void DrawCoreFree(DrawCore* core);

} // namespace engine

// The paint core of the brush tools: dabs laid along a stroke at the brush spacing, the canvas
// under each dab, and its compositing onto the image through the brush mask.
#pragma once

#include "engine/pixel/regions.h"
#include "engine/pixel/tools.h"
#include "platform/gdi.h"

#include <cstdint>

namespace engine {

class CChannel;
class CGBrush;
class CImageDoc;
class TransformPanelHost;

enum PaintState : int {
    kPaintStateInit = 0, // button press
    kPaintStateMotion = 1, // paint one dab at the current position
    kPaintStateFinish = 4, // button release or halt
    kPaintStatePause = 5, // the clone tool's outline only
};

struct PaintCore;
using PaintFunc = void (*)(PaintCore* core, CDibImage* image, int state);

struct PaintCore {
    DrawCore* drawCore = nullptr;
    double startX = 0, startY = 0, startPressure = 0, startXTilt = 0, startYTilt = 0;
    double curX = 0, curY = 0, curPressure = 0, curXTilt = 0, curYTilt = 0;
    double lastX = 0, lastY = 0, lastPressure = 0, lastXTilt = 0, lastYTilt = 0;
    std::uint32_t state = 0;
    double distance = 0; // travelled since the stroke began, in brush units
    double pixelDistance = 0;
    double spacing = 0; // the brush's spacing / 100
    std::int32_t x1 = 0, y1 = 0, x2 = 0, y2 = 0; // painted bounds, image coordinates
    CGBrush* brush = nullptr;
    PaintFunc paintFunc = nullptr;
    std::int32_t pickColours = 0;
    std::int32_t pickState = 0;
    std::uint8_t flags = 1; // bit 0: fetch the current brush again before every dab
    CImageObjectView* view = nullptr;
};

// x then y, in the image's pixel coordinates.
struct StrokePoint {
    double x;
    double y;
};
static_assert(sizeof(StrokePoint) == 16);

// Where the paint core finds the current brush (the built-in brush table installs it).
using CurrentBrushSource = CGBrush* (*)();
void SetCurrentBrushSource(CurrentBrushSource source);
CGBrush* PaintCoreCurrentBrush();

// What the paint core needs of documents and views, which live above it. The defaults stand for
// a document with nothing selected, every component on and no undo, and a view that maps client
// to layer coordinates one to one.
class PaintCoreServices {
public:
    virtual ~PaintCoreServices() = default;
    // The selection mask, or null when nothing is selected (the whole image).
    virtual CChannel* SelectionMask(CImageDoc* document);
    // The document's four component switches.
    virtual void ComponentSwitches(CImageDoc* document, int switches[4]);
    // Whether the layer that owns the image has its transparency locked.
    virtual bool TransparencyLocked(const CDibImage* image);
    // Records an undo step of the rectangle of the image with the caption string.
    virtual void PushRectUndo(CImageDoc* document, CDibImage* image, const platform::RECT& rect, unsigned captionId);
    // Asks the document's views to redraw a rectangle of canvas coordinates.
    virtual void InvalidateArea(CImageDoc* document, const platform::RECT& rect);

    // View side of the interactive tools.
    virtual bool MakeActiveLayerPaintable(CImageObjectView* view);
    virtual void ClientToLayer(CImageObjectView* view, int x, int y, double* layerX, double* layerY);
    virtual void LayerToClient(CImageObjectView* view, double layerX, double layerY, int* x, int* y);
    virtual double Zoom(CImageObjectView* view);
    virtual void CaptureMouse(CImageObjectView* view, bool capture);
    virtual void PauseMarchingAnts(CImageObjectView* view, bool pause);
    virtual void PickColor(CImageObjectView* view, int x, int y, bool foreground);
    virtual void InvalidateView(CImageObjectView* view);
    // The active layer's kind (2 a text layer), or -1 without an active layer.
    virtual int ActiveLayerKind(CImageObjectView* view);
    // The image of the view's active layer, which the adjustment tools open on; null without one.
    virtual CDibImage* ActiveImage(CImageObjectView* view);
    // Whether the client point lies on the active layer's image and, with a selection, is
    // selected there.
    virtual bool PointPaintable(CImageObjectView* view, int x, int y);
    virtual void SetCursor(CImageObjectView* view, int cursor);
    // Stops a timer of the view (the airbrush's) when it runs.
    virtual void KillTimer(CImageObjectView* view, int timerId);
    // Canvas coordinates of a client point and the client point of canvas coordinates, by the
    // view's zoom, scroll position and image origin.
    virtual void ClientToCanvas(CImageObjectView* view, int x, int y, double* canvasX, double* canvasY);
    virtual void CanvasToClient(CImageObjectView* view, double canvasX, double canvasY, int* x, int* y);
    // The transform tools' panel in the editor's tool-options window; null without one.
    virtual TransformPanelHost* TransformPanels() { return nullptr; }
};

enum PaintCursor : int {
    kPaintCursorPicker = 0, // the colour picker
    kPaintCursorTool = 1,
    kPaintCursorNoEntry = 2,
    kPaintCursorStandard = 3, // the view's arrow
    kPaintCursorLayerMove = 4,
    kPaintCursorSelectionMove = 5,
    kPaintCursorGuide = 6,
};
void SetPaintCoreServices(PaintCoreServices* services);
// The canvas pixel under a client point of the view (its canvas coordinates rounded down).
void ClientToCanvasPixel(CImageObjectView* view, int x, int y, int* canvasX, int* canvasY);
PaintCoreServices& GetPaintCoreServices();

// The colour mask of quick paint, as the brush-mask bar stores it: type 0 none, 1 spares the
// pixels of the colour, 2 paints only them; graded by the tolerance when antialias is on too.
struct PaintColorMask {
    int type = 0;
    platform::COLORREF colour = 0;
    int tolerance = 0;
    int antialias = 0;
};
// Read at the start of every stroke; type 0 unless quick paint is on.
PaintColorMask ReadPaintColorMask();
// The settings ApplyRegionToImage tests pixels against when it is given a colour-mask type.
void SetPaintColorMask(const PaintColorMask& mask);

ToolRecord* PaintCoreNew(int type);
void PaintCoreFree(ToolRecord* tool);
bool PaintCoreInit(PaintCore* core, CImageObjectView* view, CDibImage* image, double x, double y);
// Lays the dabs from the last point to the current one, skipping the stretches beyond the
// brush's reach of the image.
int PaintCoreInterpolate(PaintCore* core, CDibImage* image);
// The number of dabs laid since the engine started (for tests).
std::uint64_t PaintCoreDabCount();
void PaintCoreFinish(PaintCore* core, CDibImage* image, int toolId);
void PaintCoreCleanup();
// The static core of the stroke commands.
PaintCore* StrokeCore();

TempBuf* PaintCoreGetCanvasBuffer(PaintCore* core, CDibImage* image, double scale);
TempBuf* PaintCoreGetSnapshot(PaintCore* core, CDibImage* image, int x1, int y1, int x2, int y2);
// The copy of the image taken when the stroke began; null between strokes.
CDibImage* PaintCoreStrokeStart();
TempBuf* PaintCoreGetBrushMask(PaintCore* core, int kind, double scale);
void PaintCorePaste(PaintCore* core, CDibImage* image, int brushOpacity, int imageOpacity, int paintMode, int kind,
    double scale, bool incremental);
void PaintCoreReplace(
    PaintCore* core, CDibImage* image, int brushOpacity, int imageOpacity, int kind, double scale, bool incremental);

void ApplyRegionToImage(CDibImage* image, CImageDoc* document, const PixelRegion* source, bool pushUndo,
    unsigned captionId, int opacity, int paintMode, int x, int y, CDibImage* strokeStart, int colorMaskType);
void ReplaceRegionOnImage(CDibImage* image, CImageDoc* document, const PixelRegion* source, int opacity,
    const PixelRegion* mask, int x, int y);
void GetAffectMask(CDibImage* image, CImageDoc* document, int affect[4]);

// A stroke without the mouse: the tool's paint function laid along the points; false when there
// is no current brush or no point.
bool PaintCoreStroke(CImageObjectView* view, CDibImage* image, PaintFunc paintFunc, int count, const StrokePoint* points);

// The whole pixel of a dab position (truncated); positions far off the image are held where the
// conversion is defined.
int DabPixel(double value);

// Shift+Ctrl lines: the offset (dx, dy) snapped to the nearest 15-degree step.
void SnapLineTo15Degrees(int* dx, int* dy);

} // namespace engine

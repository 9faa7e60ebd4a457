// Airbrush, paintbrush, pencil, line draw and eraser: each dab fills the canvas with the
// foreground (eraser: background) colour and pastes it through the brush mask with the tool's
// opacities, mask kind and paint mode.
#include "engine/document/PaintTools.h"

#include "engine/core/DibImage.h"
#include "engine/core/ProfileValues.h"
#include "engine/document/CImageDoc.h"
#include "engine/pixel/fills.h"
#include "engine/pixel/paint_funcs.h"
#include "platform/profile.h"

#include <algorithm>
#include <climits>
#include <cmath>

namespace engine {

// Turns the settings of the brush tools into dabs. A Load function refreshes a tool's shared
// options record from the profile, a Dab function derives opacities, mask kind and paint mode from
// that record and the pen pressure, and solidDab fills the canvas and pastes it. Interactive tools
// get their paint function through newBrushTool, while the stroke commands hand a variant without
// pressure to PaintCoreStroke. Since the paint functions read the shared records at each dab, the
// options must be loaded before a stroke begins.
int DrawAntialias = 0;

namespace {

// Integer arithmetic rounds down: 50 gives 12750 / 100 = 127, and 100 gives 255. Nothing is capped
// here, so a percentage above 100 gives more than 255.
int percentToByte(int percent)
{
    return percent * 255 / 100;
}

// One dab of a flat colour under the brush.
void solidDab(PaintCore* core, CDibImage* image, const DabSettings& dab, double scale, bool background)
{
    // Written as a negated comparison so that a NaN scale is turned away too. A dab faded to
    // opacity 0 ends here, before a canvas is requested.
    if (!image || !(scale > 0.0) || dab.brushOpacity <= 0)
        return;
    TempBuf* canvas = PaintCoreGetCanvasBuffer(core, image, scale);
    if (!canvas)
        return;
    std::uint8_t colour[8] = {};
    if (background)
        CImageDoc::BackgroundColorToPixel(image, colour);
    else
        CImageDoc::ForegroundColorToPixel(image, colour);
    // The byte after the canvas's pixel bytes becomes 255; with 3 bytes per pixel that is
    // colour[3]. The cap at 7 keeps the index inside the array.
    colour[std::min(canvas->bytes, 7)] = 255;
    PixelRegion area;
    PixelRegionInitBuffer(&area, canvas->data, 0, 0, canvas->width, canvas->height, canvas->bytes, true);
    // The region was set up from the pixel data alone, so the canvas's alpha is attached before
    // ColorRegion fills it.
    area.alpha = canvas->alpha;
    ColorRegion(&area, colour);
    PaintCorePaste(
        core, image, dab.brushOpacity, dab.imageOpacity, dab.paintMode, dab.maskKind, scale, dab.incremental);
}

void killAirbrushTimer(PaintCore* core)
{
    GetPaintCoreServices().KillTimer(core->view, kAirbrushTimer);
}

// The paint functions: the interactive ones follow the tool's pressure switches, the stroke
// commands' ones (Stroke = true) have them all off.
template <bool Stroke> void airbrushPaint(PaintCore* core, CDibImage* image, int state)
{
    // Stands before the state test so that a call with any state stops the timer, not just a
    // motion that paints.
    killAirbrushTimer(core);
    if (state != kPaintStateMotion)
        return;
    const AirbrushOptions& options = TheAirbrushOptions();
    const PressureOptions& switches = Stroke ? PressureSwitchesOff() : *options.pressureOptions;
    solidDab(core, image, AirbrushDab(options, switches, core->curPressure),
        PressureScale(switches, core->curPressure), false);
}

// The fade length of the stroke in progress; the paintbrush's stroke command sets it, the
// interactive paint function takes it from the options.
double g_strokeFadeLength = 0.0;

// The distance covered so far, core->pixelDistance, drives the fade. The interactive variant works
// out the fade length again for each dab, while a stroke command keeps the one set before it
// started.
template <bool Stroke> void paintbrushPaint(PaintCore* core, CDibImage* image, int state)
{
    if (state != kPaintStateMotion)
        return;
    const PaintbrushOptions& options = ThePaintbrushOptions();
    const PressureOptions& switches = Stroke ? PressureSwitchesOff() : *options.pressureOptions;
    const double fadeLength = Stroke ? g_strokeFadeLength : PaintbrushFadeLength(options, image);
    solidDab(core, image, PaintbrushDab(options, switches, core->curPressure, fadeLength, core->pixelDistance),
        PressureScale(switches, core->curPressure), false);
}

// LineDraw matters only for the mask kind that PencilDab chooses; both kinds of stroke read the
// same options record.
template <bool Stroke, bool LineDraw> void pencilPaint(PaintCore* core, CDibImage* image, int state)
{
    if (state != kPaintStateMotion)
        return;
    const PencilOptions& options = ThePencilOptions();
    const PressureOptions& switches = Stroke ? PressureSwitchesOff() : *options.pressureOptions;
    solidDab(core, image, PencilDab(options, switches, core->curPressure, LineDraw),
        PressureScale(switches, core->curPressure), false);
}

template <bool Stroke> void eraserPaint(PaintCore* core, CDibImage* image, int state)
{
    if (state != kPaintStateMotion)
        return;
    const EraserOptions& options = TheEraserOptions();
    const PressureOptions& switches = Stroke ? PressureSwitchesOff() : *options.pressureOptions;
    solidDab(core, image, EraserDab(options, switches, core->curPressure), PressureScale(switches, core->curPressure),
        true);
}

// The paint function is stored in the PaintCore that PaintCoreNew leaves in privateRecord, and the
// cast relies on that. pickColours is 1 for the tools that paint with the foreground colour and 0
// for the eraser.
ToolRecord* newBrushTool(int type, PaintFunc paint, int pickColours)
{
    ToolRecord* tool = PaintCoreNew(type);
    auto* core = static_cast<PaintCore*>(tool->privateRecord);
    core->paintFunc = paint;
    core->pickColours = pickColours;
    core->flags = 1;
    return tool;
}

ToolRecord* airbrushNew()
{
    LoadAirbrushOptions();
    return newBrushTool(kToolAirbrush, airbrushPaint<false>, 1);
}
ToolRecord* paintbrushNew()
{
    LoadPaintbrushOptions();
    return newBrushTool(kToolPaintbrush, paintbrushPaint<false>, 1);
}
ToolRecord* pencilNew()
{
    LoadPencilOptions(false);
    return newBrushTool(kToolPencil, pencilPaint<false, false>, 1);
}
ToolRecord* eraserNew()
{
    LoadEraserOptions();
    return newBrushTool(kToolEraser, eraserPaint<false>, 0);
}

void airbrushFree(ToolRecord* tool)
{
    // The timer goes first, while the tool's view can still be read and before the core is freed.
    GetPaintCoreServices().KillTimer(tool->view, kAirbrushTimer);
    PaintCoreFree(tool);
}

void airbrushInit(CImageObjectView*)
{
    LoadAirbrushOptions();
}
void paintbrushInit(CImageObjectView*)
{
    LoadPaintbrushOptions();
}
void pencilInit(CImageObjectView*)
{
    // Passing false also puts the shared record back to the pencil's own section after a line draw
    // has filled it from "draw".
    LoadPencilOptions(false);
}
void eraserInit(CImageObjectView*)
{
    LoadEraserOptions();
}

} // namespace

AirbrushOptions& TheAirbrushOptions()
{
    return PaintOptionsRecord<AirbrushOptions>(kToolAirbrush);
}

PaintbrushOptions& ThePaintbrushOptions()
{
    return PaintOptionsRecord<PaintbrushOptions>(kToolPaintbrush);
}

PencilOptions& ThePencilOptions()
{
    return PaintOptionsRecord<PencilOptions>(kToolPencil);
}

EraserOptions& TheEraserOptions()
{
    return PaintOptionsRecord<EraserOptions>(kToolEraser);
}

void LoadAirbrushOptions()
{
    AirbrushOptions& o = TheAirbrushOptions();
    const char* section = PaintToolSection(kToolAirbrush);
    o.opacity = ReadPaintToolOpacity(section);
    o.paintMode = ReadPaintToolMode(section, o.paintMode);
    // The value and its default start out equal; 10 is the fallback and 0 to 100 the range.
    o.pressure = o.pressureDefault = ReadProfileSize(section, "pressure value", 10, 0, 100);
    PaintOptionsLoadBuildUp(&o, section);
    PressureOptionsLoad(o.pressureOptions, false);
}

void LoadPaintbrushOptions()
{
    PaintbrushOptions& o = ThePaintbrushOptions();
    const char* section = PaintToolSection(kToolPaintbrush);
    o.opacity = ReadPaintToolOpacity(section);
    o.paintMode = ReadPaintToolMode(section, o.paintMode);
    o.fade = o.fadeDefault = static_cast<std::uint8_t>(ReadProfileSwitch(section, "rate", 0));
    // The length's unit is not read here, so PaintbrushFadeLength goes by the fadeUnit already in
    // the record.
    o.fadeLength = o.fadeLengthDefault = ReadProfileSize(section, "rate value", 100, 0, INT_MAX);
    PaintOptionsLoadBuildUp(&o, section);
    PressureOptionsLoad(o.pressureOptions, false);
}

// Pencil and line draw share one record and differ in the profile section it is filled from. Each
// load overwrites the other's values, so the right variant has to be loaded before its stroke.
void LoadPencilOptions(bool lineDraw)
{
    PencilOptions& o = ThePencilOptions();
    const char* section = lineDraw ? "draw" : PaintToolSection(kToolPencil);
    o.lineDraw = lineDraw ? 1 : 0;
    o.opacity = ReadPaintToolOpacity(section);
    o.paintMode = ReadPaintToolMode(section, o.paintMode);
    PaintOptionsLoadBuildUp(&o, section);
    PressureOptionsLoad(o.pressureOptions, lineDraw);
}

// No paint mode is read, because EraserDab derives the mode from the antierase switch.
void LoadEraserOptions()
{
    EraserOptions& o = TheEraserOptions();
    const char* section = PaintToolSection(kToolEraser);
    o.opacity = ReadPaintToolOpacity(section);
    o.hardEdge = o.hardEdgeDefault = static_cast<std::uint8_t>(ReadProfileSwitch(section, "hard edge", 0));
    o.antiErase = o.antiEraseDefault = static_cast<std::uint8_t>(ReadProfileSwitch(section, "antierase", 0));
    PaintOptionsLoadBuildUp(&o, section);
    PressureOptionsLoad(o.pressureOptions, false);
}

DabSettings AirbrushDab(const AirbrushOptions& options, const PressureOptions& switches, double penPressure)
{
    DabSettings dab;
    // The factor 2 makes half pen pressure neutral: a setting of 20 stays 20 at 0.5 and becomes 40
    // at 1.0.
    const double pressure = switches.pressure ? options.pressure * 2.0 * penPressure : options.pressure;
    // Rounds to the nearest byte value: 20 gives 51 and 40 gives 102. A setting of 100 at full pen
    // pressure would reach 510, hence the cap.
    dab.brushOpacity = std::min(255, static_cast<int>(pressure * 2.55 + 0.5));
    dab.imageOpacity = std::min(255, percentToByte(options.opacity));
    dab.maskKind = 1;
    dab.paintMode = options.paintMode;
    dab.incremental = options.buildUp != 0;
    return dab;
}

// The opacity falls along a bell curve. It is 255 at the start, 63 at half the fade length and 1
// at the full length, because exp(-5.541) is about 1/255; soon after that it is cut to 0.
int PaintbrushFadeOpacity(double distance, double fadeLength)
{
    // A length of 0 would divide 0 by 0 at the stroke's start; such a stroke does not fade.
    if (fadeLength == 0.0 || !std::isfinite(fadeLength))
        return 255;
    const double ratio = distance / fadeLength;
    return static_cast<std::uint8_t>(static_cast<int>(std::exp(-ratio * ratio * 5.541) * 255.0));
}

double PaintbrushFadeLength(const PaintbrushOptions& options, const CDibImage* image)
{
    // 0 is the sign for no fading, which PaintbrushFadeOpacity answers with full opacity.
    if (!options.fade)
        return 0.0;
    // A percentage refers to the longer side: 50 on an 800 by 600 image gives 400. Without an
    // image the number is used as it stands.
    if (options.fadeUnit == kFadeUnitPercent && image)
        return options.fadeLength * std::max(image->width, image->height) * 0.01;
    return options.fadeLength;
}

DabSettings PaintbrushDab(const PaintbrushOptions& options, const PressureOptions& switches, double penPressure,
    double fadeLength, double distance)
{
    DabSettings dab;
    // The brush opacity comes from fade and pen pressure alone; the tool's opacity setting enters
    // only as the image opacity below.
    dab.brushOpacity = PressureOpacity(PaintbrushFadeOpacity(distance, fadeLength), switches, penPressure);
    dab.imageOpacity = percentToByte(options.opacity);
    dab.maskKind = PressureMaskKind(switches);
    dab.paintMode = options.paintMode;
    dab.incremental = options.buildUp != 0;
    return dab;
}

DabSettings PencilDab(const PencilOptions& options, const PressureOptions& switches, double penPressure, bool lineDraw)
{
    DabSettings dab;
    const int opacity = percentToByte(options.opacity);
    // Unlike the paintbrush, the pencil uses its opacity setting twice: as the start value for the
    // pressure and, unchanged by it, as the image opacity.
    dab.brushOpacity = PressureOpacity(opacity, switches, penPressure);
    dab.imageOpacity = opacity;
    // Mask kind 1 needs both a line draw and DrawAntialias; a plain pencil stroke gets 0 whatever
    // the switch says.
    dab.maskKind = lineDraw && DrawAntialias ? 1 : 0;
    dab.paintMode = options.paintMode;
    dab.incremental = options.buildUp != 0;
    return dab;
}

DabSettings EraserDab(const EraserOptions& options, const PressureOptions& switches, double penPressure)
{
    DabSettings dab;
    const int opacity = percentToByte(options.opacity);
    dab.brushOpacity = PressureOpacity(opacity, switches, penPressure);
    dab.imageOpacity = opacity;
    // A hard edge overrides the mask kind that the pressure switches would give.
    dab.maskKind = options.hardEdge ? 0 : PressureMaskKind(switches);
    dab.paintMode = options.antiErase ? kPaintAntiErase : kPaintErase;
    dab.incremental = options.buildUp != 0;
    return dab;
}

bool AirbrushStroke(CImageObjectView* view, CDibImage* image, int count, const StrokePoint* points)
{
    LoadAirbrushOptions();
    return PaintCoreStroke(view, image, airbrushPaint<true>, count, points);
}

bool PaintbrushStroke(CImageObjectView* view, CDibImage* image, int count, const StrokePoint* points)
{
    LoadPaintbrushOptions();
    StrokeCore()->flags = 1;
    // Must be set before PaintCoreStroke runs, since paintbrushPaint<true> reads it at each dab.
    // It is computed after loading because it depends on the fade options, and once is enough as
    // the image stays the same for the stroke.
    g_strokeFadeLength = PaintbrushFadeLength(ThePaintbrushOptions(), image);
    return PaintCoreStroke(view, image, paintbrushPaint<true>, count, points);
}

bool PencilStroke(CImageObjectView* view, CDibImage* image, int count, const StrokePoint* points)
{
    LoadPencilOptions(false);
    return PaintCoreStroke(view, image, pencilPaint<true, false>, count, points);
}

bool DrawStroke(CImageObjectView* view, CDibImage* image, int count, const StrokePoint* points)
{
    // Leaves the pencil's record holding the line draw values until LoadPencilOptions(false) runs
    // again.
    LoadPencilOptions(true);
    return PaintCoreStroke(view, image, pencilPaint<true, true>, count, points);
}

bool EraserStroke(CImageObjectView* view, CDibImage* image, int count, const StrokePoint* points)
{
    LoadEraserOptions();
    return PaintCoreStroke(view, image, eraserPaint<true>, count, points);
}

void RegisterPaintTools()
{
    // The airbrush has its own free function because of its timer; the other tools go straight to
    // PaintCoreFree. Line draw gets no row here and paints through DrawStroke.
    RegisterToolType(kToolAirbrush, ToolTableRow {airbrushNew, airbrushFree, airbrushInit});
    RegisterToolType(kToolPaintbrush, ToolTableRow {paintbrushNew, PaintCoreFree, paintbrushInit});
    RegisterToolType(kToolPencil, ToolTableRow {pencilNew, PaintCoreFree, pencilInit});
    RegisterToolType(kToolEraser, ToolTableRow {eraserNew, PaintCoreFree, eraserInit});
}

} // namespace engine

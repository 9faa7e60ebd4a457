// The tools that lay a flat colour through the brush: airbrush, paintbrush, pencil (with the
// line-draw stroke) and eraser, their options records and their stroke commands.
#pragma once

#include "engine/pixel/paint_core.h"
#include "engine/pixel/tools.h"

#include <cstdint>

namespace engine {

// The view's airbrush timer, cancelled whenever the airbrush paints or is freed.
constexpr int kAirbrushTimer = 10854;

struct AirbrushOptions : PaintOptions {
    double rate = 80.0, rateDefault = 80.0;
    double pressure = 10.0, pressureDefault = 10.0; // "pressure value", 0 to 100
    std::int32_t opacity = 100; // percent
    std::int32_t paintMode = 0;
};

// A fade unit of kFadeUnitPercent measures the fade length in percent of the larger image side.
constexpr std::int32_t kFadeUnitPixels = 0;
constexpr std::int32_t kFadeUnitPercent = 0x10000;

struct PaintbrushOptions : PaintOptions {
    std::uint8_t fade = 0, fadeDefault = 0; // "rate"
    double fadeLength = 100.0, fadeLengthDefault = 100.0; // "rate value"
    std::int32_t fadeUnit = kFadeUnitPixels, fadeUnitDefault = kFadeUnitPixels;
    std::int32_t opacity = 100;
    std::int32_t paintMode = 0;
};

// Shared by the pencil and the line-draw stroke; lineDraw tells which section was loaded last.
struct PencilOptions : PaintOptions {
    std::uint8_t lineDraw = 0;
    std::int32_t opacity = 100;
    std::int32_t paintMode = 0;
};

struct EraserOptions : PaintOptions {
    std::uint8_t hardEdge = 0, hardEdgeDefault = 0;
    std::uint8_t antiErase = 0, antiEraseDefault = 0;
    std::int32_t opacity = 100;
};

// The line-draw option panel's antialias switch: 0 at start, 1 after the panel's reset.
extern int DrawAntialias;

// The records, created on first use and kept for the process.
AirbrushOptions& TheAirbrushOptions();
PaintbrushOptions& ThePaintbrushOptions();
PencilOptions& ThePencilOptions();
EraserOptions& TheEraserOptions();
// Reload a record from the profile; the pencil record from "pencil", or from "draw" for the
// line-draw stroke.
void LoadAirbrushOptions();
void LoadPaintbrushOptions();
void LoadPencilOptions(bool lineDraw);
void LoadEraserOptions();

// What one dab hands to PaintCorePaste.
struct DabSettings {
    int brushOpacity = 255; // 0 to 255; 0 paints nothing
    int imageOpacity = 255;
    int maskKind = 1;
    int paintMode = 0;
    bool incremental = true;
};
DabSettings AirbrushDab(const AirbrushOptions& options, const PressureOptions& switches, double penPressure);
// fadeLength in pixels, 0 for no fade; distance in pixels since the stroke began.
DabSettings PaintbrushDab(const PaintbrushOptions& options, const PressureOptions& switches, double penPressure,
    double fadeLength, double distance);
DabSettings PencilDab(const PencilOptions& options, const PressureOptions& switches, double penPressure, bool lineDraw);
DabSettings EraserDab(const EraserOptions& options, const PressureOptions& switches, double penPressure);
// The brush opacity of a paintbrush dab at a distance along a fading stroke: 255 at the start,
// falling to 0 a little beyond the fade length. A length of 0 does not fade.
int PaintbrushFadeOpacity(double distance, double fadeLength);
// The paintbrush's fade length in pixels for an image, 0 with the fade switch off.
double PaintbrushFadeLength(const PaintbrushOptions& options, const CDibImage* image);

// Strokes along a list of points with each tool's settings and every pressure switch off; false
// when there is no brush, no image or no point.
bool AirbrushStroke(CImageObjectView* view, CDibImage* image, int count, const StrokePoint* points);
bool PaintbrushStroke(CImageObjectView* view, CDibImage* image, int count, const StrokePoint* points);
bool PencilStroke(CImageObjectView* view, CDibImage* image, int count, const StrokePoint* points);
bool DrawStroke(CImageObjectView* view, CDibImage* image, int count, const StrokePoint* points);
bool EraserStroke(CImageObjectView* view, CDibImage* image, int count, const StrokePoint* points);

// Fills the tool table's rows of the airbrush, paintbrush, pencil and eraser.
void RegisterPaintTools();

} // namespace engine

// The convolve (blur and sharpen) and dodge/burn brush tools: they change the pixels under the
// brush instead of laying colour, through the paint core's replacing paste.
#pragma once

#include "engine/pixel/paint_core.h"

namespace engine {

struct LookupTable;

enum ConvolveType : int {
    kConvolveBlur = 0,
    kConvolveSharpen = 1,
};

struct ConvolveOptions : PaintOptions {
    std::int32_t type = kConvolveBlur, typeDefault = kConvolveBlur;
    double rate = 50.0, rateDefault = 50.0; // percent
};

enum DodgeBurnType : int {
    kDodge = 0,
    kBurn = 1,
};

enum DodgeBurnMode : int {
    kDodgeBurnHighlights = 0,
    kDodgeBurnMidtones = 1,
    kDodgeBurnShadows = 2,
};

struct DodgeBurnOptions : PaintOptions {
    std::int32_t type = kDodge, typeDefault = kDodge;
    std::int32_t mode = kDodgeBurnHighlights, modeDefault = kDodgeBurnHighlights;
    double exposure = 50.0, exposureDefault = 50.0; // percent
    LookupTable* lut = nullptr; // from a stroke's first press to its release
};

// The process-wide options of each tool; LoadConvolveOptions and LoadDodgeBurnOptions read
// them afresh from the profile ("bss" and "db", opacity from "qpaint" while quick paint is on).
ConvolveOptions& TheConvolveOptions();
DodgeBurnOptions& TheDodgeBurnOptions();
void LoadConvolveOptions();
void LoadDodgeBurnOptions();
// The tools' own opacity settings (percent), read with their options.
int ConvolveOpacity();
int DodgeBurnOpacity();

// The 5 x 5 integer matrix of a blur or sharpen at a rate in percent, and its divisor (the sum
// of the 25 entries, or 1 when that is 0).
struct ConvolveMatrix {
    int values[25];
    int divisor;
};
ConvolveMatrix MakeConvolveMatrix(int type, double rate);

// The dodge/burn table for an image of `channels` channels (colour bytes, plus 1 with alpha);
// the alpha channel is kept as it is. The exposure is held to 0..100 percent. False when the
// table cannot be allocated.
bool DodgeBurnLutSetup(LookupTable* lut, int type, int mode, double exposure, int channels);

// The paint functions of the two tools, for the paint core.
void ConvolvePaint(PaintCore* core, CDibImage* image, int state);
void DodgeBurnPaint(PaintCore* core, CDibImage* image, int state);

ToolRecord* ConvolveToolNew();
void ConvolveToolInit(CImageObjectView* view);
void ConvolveToolFree(ToolRecord* tool);
ToolRecord* DodgeBurnToolNew();
void DodgeBurnToolInit(CImageObjectView* view);
void DodgeBurnToolFree(ToolRecord* tool);

// Strokes without the mouse, with the options of the profile; false when nothing could be laid.
bool ConvolveStroke(CImageObjectView* view, CDibImage* image, int count, const StrokePoint* points);
bool DodgeBurnStroke(CImageObjectView* view, CDibImage* image, int count, const StrokePoint* points);

// Fills the tool table's rows of the two tools.
void RegisterConvolveTools();

} // namespace engine

// Brightness and contrast through lookup tables, desaturation, red-eye pixels, and the search
// that builds a selection mask of similar or reddish pixels around a clicked point.
#pragma once

#include "app/document/ImageMap.h"
#include "app/document/Lut.h"
#include "app/imagefiles/PixelRegion.h"

namespace app {

class CChannel;
class CDibImage;
class CImageDoc;

struct BrightnessContrastState {
    BrightnessContrastState() = default;
    ~BrightnessContrastState();
    BrightnessContrastState(const BrightnessContrastState&) = delete;
    BrightnessContrastState& operator=(const BrightnessContrastState&) = delete;

    CDibImage* image = nullptr;
    ImageMap* imageMap = nullptr; // owned while the adjustment runs
    double brightness = 0; // -255..255
    double contrast = 0; // -127..127
    bool preview = true;
    bool windowless = true; // the Create and Fix step's state; the editor tool's is not
    Lut* tables = nullptr; // owned
};

// b and c in -1..1; the alpha table of a 2- or 4-table set is left alone.
double BrightnessContrastLutFunction(void* brightnessContrast, int n, int k, double x);
void BrightnessContrastLutSetup(Lut* lut, double brightness, double contrast, int n);

// The Create and Fix step's state over the picture (one for the program); returns its map.
ImageMap* BrightnessContrastInit(CDibImage* image, bool recordUndo);
BrightnessContrastState* BrightnessContrastWizardState();
// The editor tool's state over the picture (one for the program), recording its undo step.
void BrightnessContrastToolStart(CDibImage* image);
BrightnessContrastState* BrightnessContrastToolState();
void BrightnessContrastSetPreview(BrightnessContrastState* state, bool preview);
// Store a changed value and, with preview on, show it.
void BrightnessContrastSetBrightness(double value, BrightnessContrastState* state);
void BrightnessContrastSetContrast(double value, BrightnessContrastState* state);
void BrightnessContrastPreview(BrightnessContrastState* state);
// Applies the values as one undo step "Brightness/Contrast" (when recording was asked for).
void BrightnessContrastApply(BrightnessContrastState* state);
// Puts the picture back as it was before the adjustment.
void BrightnessContrastClose(BrightnessContrastState* state);

// Each pixel's first three bytes become (largest + smallest) / 2; pictures of fewer bytes a
// pixel are left alone.
void DesaturatePixels(CDibImage* image);
// Where the mask is set, the red byte becomes the mean of blue and green (rounded down).
void RedEyePixels(PixelRegion* image, const PixelRegion* mask);

// A new selection channel marking the pixels connected to (x, y) inside the box (right and
// bottom exclusive) that pass the test against the seed pixel: in red mode the red test, else
// the largest byte difference within the tolerance. Null when (x, y) is not in the picture.
CChannel* CreateRedEyeMask(CImageDoc* document, CDibImage* image, int softEdge, int tolerance, int x, int y,
    int left, int top, int right, int bottom, int redMode);

} // namespace app

// The brush and mask values of the paint tools: read from the profile when the editor frame is
// made, the custom (generated) brush they describe, and the rules of the bar that edits them.
#pragma once

#include "platform/gdi.h"

#include <string>

namespace engine {

class CGBrushGenerated;

constexpr const char* kBrushMaskSection = "brushmask";
constexpr int kPresetBrushCount = 30;
constexpr int kDefaultPresetBrush = 5;

// Values shared with the preset picker, the paint tools and the editing view. The custom brush
// itself and its "current" switch are CustomBrush and CustomBrushOn of the brush table.
struct BrushMaskState {
    int brushType = 0;
    int maskType = 0; // 0 none, 1 protect the mask colour, 2 paint on it only
    int maskTolerance = 0;
    int maskAntialias = 0;
    platform::COLORREF maskColor = 0;
};
BrushMaskState& TheBrushMaskState();

// What the bar itself shows and stores.
struct BrushMaskValues {
    int paintMode = -1; // read when the bar's window is set up
    unsigned opacity = 100;
    int hardness = 50;
    int angle = 0;
    unsigned tolerance = 0;
    int antialias = 0;
    int size = 0;
    int pressureOpacity = 0;
    int pressure = 0;
    float radius = 5.0f;
    float aspectRatio = 1.0f;
};

// Reads the bar's values and the shared state from the profile (values out of range are brought
// back: to the default, or to the largest sensible value) and makes the custom brush from them
// when there is none yet.
BrushMaskValues LoadBrushMask();
// The paint-mode index stored for quick painting (0..15; anything else 0).
int LoadQuickPaintMode();
// A preset index outside 0..29 becomes 0.
int ClampPresetBrush(int index);

// The brush's size and shape from a drag on the preview: the point (dx, dy) from the centre of a
// width x height preview, with Shift keeping the brush round.
struct BrushShape {
    float radius;
    float aspectRatio;
};
BrushShape BrushShapeFromDrag(int dx, int dy, int width, int height, bool shift);

// Makes the custom brush current and stores the switch.
void MakeCustomBrushCurrent();
// Stores the brush's radius and aspect ratio as whole numbers (the fraction cut off).
void StoreBrushShape(float radius, float aspectRatio);

// Replaces the custom brush by the one the file holds and takes its values, storing them; the
// old brush stays when the file does not load (false).
bool SelectCustomBrush(const std::string& path, BrushMaskValues& values);

} // namespace engine

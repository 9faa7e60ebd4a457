// The numbers of the transform panels and of the object size dialog: a scaled side in every unit
// at once, and the object size's proportional recomputation.
#pragma once

#include <cstdint>
#include <string>

namespace engine {

// Index of the scale panel's unit lists.
enum ScaleUnit : int { kScaleUnitPixels = 0, kScaleUnitPercent = 1, kScaleUnitInches = 2, kScaleUnitCm = 3 };

// One side (width or height) of the scale tool's frame and of its new size, in pixels, inches and
// centimetres, with the new size in percent of the frame's.
struct ScaleSide {
    double frame[3] = { 0, 0, 0 }; // pixels, inches, cm
    double size[3] = { 0, 0, 0 };
    double percent = 100.0;
};

// The tool's frame and new size in pixels, at the resolution (0 taken as 1).
void SetScaleSide(ScaleSide& side, double framePixels, double newPixels, std::int32_t res);
// The user typed the new size in the unit: the other units and the percentage follow. A frame
// side of 0 in that unit counts as 1.
void TypeScaleSide(ScaleSide& side, int unit, const std::string& text, std::int32_t res);
// "%d" of the pixels (truncated), "%.2f" of the other units.
std::string FormatScaleSide(const ScaleSide& side, int unit);
// The new size in whole pixels, as the tool takes it.
std::int32_t ScaleSidePixels(const ScaleSide& side);

// Index of the object size dialog's unit lists.
enum ObjectSizeUnit : int { kObjectSizePixels = 0, kObjectSizePercent = 1 };

struct ObjectSize {
    std::int32_t initialWidth = 0;
    std::int32_t initialHeight = 0;
    int widthUnit = kObjectSizePixels;
    int heightUnit = kObjectSizePixels;
    std::string widthText;
    std::string heightText;
};
// A side is 0 as the dialog reads it: a number in percent, an integer in pixels.
bool ObjectSideIsZero(const std::string& text, int unit);
// Constraint 1 makes the width follow the height, 2 the height follow the width, in proportion
// to the initial size; other constraints change nothing. False (nothing changed) when the source
// side or the initial size it is measured against is 0.
bool RecomputeObjectSize(ObjectSize& size, int constraint);
// A side's text moved from one unit to the other against its initial size.
std::string ConvertObjectSide(const std::string& text, int fromUnit, int toUnit, std::int32_t initial);

} // namespace engine

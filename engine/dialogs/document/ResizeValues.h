// The Resize dialog's sizes: the present and new size of each side in every unit and as a
// percentage, the proportion constraint that ties the sides, and the estimated file size.
#pragma once

#include "engine/dialogs/document/SizeUnits.h"

#include <cstdint>
#include <string>

namespace engine {

// Index of the proportion constraint list: which side is typed while the other follows it.
enum ResizeConstraint : int { kConstraintNone = 0, kConstraintWidth = 1, kConstraintHeight = 2 };
// Index of the quality list.
enum ResizeQuality : int { kQualityBicubic = 0, kQualityBilinear = 1, kQualityNearest = 2 };

// One side: its size when the dialog opened, its new size, the new size as a percentage of
// the present one, and the unit its edit shows.
struct ResizeSide {
    DimensionMeasure present;
    DimensionMeasure measure;
    double percent = 100.0;
    ResizeUnit unit = kResizePixels;
};

struct ResizeValues {
    ResizeSide width;
    ResizeSide height;
    Resolution resolution;
    ResolutionUnit resolutionUnit = kResolutionPerInch;
    std::uint64_t fileSize = 0;
};

// The values of a picture of the size at the resolution: new equal to present, 100 %.
ResizeValues MakeResizeValues(std::int32_t width, std::int32_t height, std::uint64_t fileSize, std::int32_t res);

// The side's edit text: pixels as a whole number, the other units with two decimals.
std::string FormatResizeSide(const ResizeSide& side);

// The user typed text into the width (or the height) edit. Refused, with nothing changed, when
// the constraint makes that side follow the other one or the text's number is 0. Otherwise the
// side takes the value and, where the constraint ties the other side to it, the other side
// follows its percentage (rounded to the nearest pixel when counted in pixels).
bool TypeResizeSide(ResizeValues& values, bool width, ResizeConstraint constraint, const std::string& text);

// After a new resolution: a physical size keeps its value and its pixels follow; pixels and
// percentages keep their pixels.
void ApplyResizeResolution(ResizeValues& values);

// The file size scaled by the ratio of the pixel counts, in whole bytes; 0 when a size is not
// positive. Huge sizes and files neither overflow nor wrap.
std::uint64_t EstimateResizedSize(
    std::uint64_t fileSize, std::int32_t newWidth, std::int32_t newHeight, std::int32_t width, std::int32_t height);

// The quality shown for the engine's interpolation setting.
int QualityForInterpolation(int interpolation);

} // namespace engine

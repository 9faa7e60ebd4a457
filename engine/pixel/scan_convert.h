// Polygon scan conversion: a closed run of floating-point points becomes a selection mask,
// optionally antialiased by supersampling, with the even-odd rule.
#pragma once

#include <cstdint>
#include <vector>

namespace engine {

class CChannel;
class CImageDoc;

struct ScanConvertPoint {
    double x = 0;
    double y = 0;
};

// Owned by its creator; one polygon fed in one or more runs of points.
struct ScanConverter {
    std::int32_t width = 0;
    std::int32_t height = 0;
    // One crossing list per supersampled row, x in supersampled columns, ascending; a value
    // equal to existing ones goes after them. Empty until the row's first crossing.
    std::vector<std::vector<std::int32_t>> rows;
    std::int32_t antialias = 1; // supersampling factor per axis
    std::uint8_t hasFirst = 0;
    ScanConvertPoint first;
    std::uint8_t hasLast = 0;
    ScanConvertPoint last;
};

// Null when any argument is 0 or below, or the supersampled grid would not fit in int32.
ScanConverter* ScanConverterNew(int width, int height, int antialias);
// Adds the edges of the run: from the last point of the previous run to the first of this one,
// then between neighbours. A point with a coordinate that is not a number is left out; points
// far outside the mask lie on its border.
void ScanConverterAddPoints(ScanConverter* converter, int count, const ScanConvertPoint* points);
// A new selection-mask channel of the converter's size holding the polygon, closed from its last
// point back to its first. The converter stays valid.
CChannel* ScanConverterToChannel(ScanConverter* converter, CImageDoc* document);
void ScanConverterFree(ScanConverter* converter);
// Inserts one crossing into a supersampled row's list, for callers that walk their own edges;
// rows outside the grid are ignored.
void ScanConverterAddCrossing(ScanConverter* converter, std::int64_t row, std::int32_t x);

} // namespace engine

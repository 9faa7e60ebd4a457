// The outline of a mask: straight segments between pixel corners, and their ordering into
// closed groups for drawing.
#pragma once

#include "engine/pixel/regions.h"

#include <cstddef>
#include <cstdint>
#include <new>
#include <vector>

namespace engine {

// The outline's arrays (the finder's segments, the ants' dash buckets) grow this many elements
// at a time.
constexpr std::size_t kOutlineGrowthStep = 2048;

// Tests make the outline's arrays unable to hold more than `elements` (0: only memory limits
// them), to reach what happens when memory runs out.
void LimitOutlineArrays(std::size_t elements);
std::size_t OutlineArrayLimit();

// Makes room for one more element, growing a full array by the step; false, with the array as
// it was, when it cannot grow.
template <typename T> bool RoomForOneMore(std::vector<T>& array)
{
    const std::size_t limit = OutlineArrayLimit();
    if (limit != 0 && array.size() >= limit)
        return false;
    if (array.size() < array.capacity())
        return true;
    std::size_t wanted = array.capacity() + kOutlineGrowthStep;
    if (limit != 0 && wanted > limit)
        wanted = limit;
    try {
        array.reserve(wanted);
    } catch (const std::bad_alloc&) {
        return false;
    }
    return true;
}

// One horizontal or vertical stretch of an outline, in pixel-corner coordinates of the
// region's image (column x is the left edge of pixel x). `open` tells on which side the
// selected pixels lie: 1 for top and (mostly) left edges, 0 for bottom and right ones.
struct BoundarySegment {
    std::int32_t x1 = 0, y1 = 0;
    std::int32_t x2 = 0, y2 = 0;
    std::int32_t open = 0;
    std::int32_t visited = 0;
};

// 0: outline only inside the clip rectangle; 1: the whole region's outline, with the clip
// rectangle counted as unselected on its rows.
enum BoundaryMode : int { kBoundaryIgnoreBounds = 0, kBoundaryWithinBounds = 1 };

// The outline of the pixels above 127 of the region (1 byte per pixel read directly; wider
// pixels read from the image's alpha plane, or their first byte without one). Empty when
// nothing is selected. When the output cannot grow, the segments found so far are kept.
std::vector<BoundarySegment> FindMaskBoundary(
    const PixelRegion* region, BoundaryMode mode, int x1, int y1, int x2, int y2);

inline bool IsGroupSeparator(const BoundarySegment& s)
{
    return s.x1 == -1 && s.y1 == -1 && s.x2 == -1 && s.y2 == -1;
}

// The same segments chained end to start into closed groups, each followed by a separator
// (all four coordinates -1). The input's visited flags are work space.
std::vector<BoundarySegment> SortBoundary(std::vector<BoundarySegment>& segments, int* groups);

// Frees the finder's reused work arrays (engine exit).
void FreeBoundaryBuffers();

} // namespace engine

// A list of rectangles that grows by merging: the areas of a view waiting to be repainted.
#pragma once

#include "platform/gdi.h"

#include <list>

namespace app {

class CRectList {
public:
    // Grows the head rectangle to take in the new one when the two overlap; otherwise the new
    // rectangle becomes the head. Only the head is compared.
    void AddRect(const platform::RECT& rect);
    // Merges overlapping pairs, first pair in list order first, until no two overlap.
    void MergeOverlapping();
    void DeleteAll() { rects_.clear(); }

    const std::list<platform::RECT>& rects() const { return rects_; }

private:
    std::list<platform::RECT> rects_;
};

// True when the two rectangles share some area (touching edges share none).
bool RectsOverlap(const platform::RECT& a, const platform::RECT& b);
// The smallest rectangle holding both; an empty one adds nothing.
platform::RECT UnionOfRects(const platform::RECT& a, const platform::RECT& b);

} // namespace app

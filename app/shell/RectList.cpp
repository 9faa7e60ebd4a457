// Merging of repaint rectangles.
#include "app/shell/RectList.h"

#include <algorithm>

namespace app {

// Collects repaint areas in two stages: adding compares a rectangle with the list's head only, and
// a later pass merges whatever still overlaps. Both use the same strict test, under which an empty
// rectangle overlaps nothing, and replace a pair by its bounding box, which may cover more than
// the pair did.
bool RectsOverlap(const platform::RECT& a, const platform::RECT& b)
{
    return std::max(a.left, b.left) < std::min(a.right, b.right) && std::max(a.top, b.top) < std::min(a.bottom, b.bottom);
}

platform::RECT UnionOfRects(const platform::RECT& a, const platform::RECT& b)
{
    if (platform::IsRectEmpty(a))
        return platform::IsRectEmpty(b) ? platform::RECT {} : b;
    if (platform::IsRectEmpty(b))
        return a;
    return {std::min(a.left, b.left), std::min(a.top, b.top), std::max(a.right, b.right), std::max(a.bottom, b.bottom)};
}

void CRectList::AddRect(const platform::RECT& rect)
{
    if (!rects_.empty() && RectsOverlap(rects_.front(), rect))
        rects_.front() = UnionOfRects(rects_.front(), rect);
    else
        rects_.push_front(rect);
}

void CRectList::MergeOverlapping()
{
    bool merged = true;
    // Each merge restarts the search, because a grown rectangle can reach ones already passed.
    // With spans 0-10, 20-30 and 5-25, the first and third give 0-25, which now meets 20-30 and
    // becomes 0-30. Every merge shortens the list by one, so the loop ends.
    while (merged) {
        merged = false;
        for (auto first = rects_.begin(); first != rects_.end() && !merged; ++first)
            for (auto second = std::next(first); second != rects_.end(); ++second)
                if (RectsOverlap(*first, *second)) {
                    *first = UnionOfRects(*first, *second);
                    rects_.erase(second);
                    merged = true;
                    break;
                }
    }
}

} // namespace app

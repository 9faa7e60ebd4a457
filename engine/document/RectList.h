// A list of canvas rectangles waiting to be repainted, the newest first.
#pragma once

#include "platform/gdi.h"

#include <algorithm>
#include <list>

namespace engine {

class CRectList {
public:
    using RECT = platform::RECT;

    // Unites the rectangle with the head one when the two intersect, else puts it at the head.
    void AddRect(const RECT& r)
    {
        if (!rects.empty() && intersects(rects.front(), r))
            rects.front() = unite(rects.front(), r);
        else
            rects.push_front(r);
    }
    // Unites every pair of intersecting rectangles until no two intersect.
    void MergeOverlapping()
    {
        for (bool merged = true; merged;) {
            merged = false;
            for (auto a = rects.begin(); a != rects.end() && !merged; ++a)
                for (auto b = std::next(a); b != rects.end(); ++b)
                    if (intersects(*a, *b)) {
                        *a = unite(*a, *b);
                        rects.erase(b);
                        merged = true;
                        break;
                    }
        }
    }
    void RemoveAllRects() { rects.clear(); }
    bool IsEmpty() const { return rects.empty(); }

    std::list<RECT> rects;

private:
    static bool intersects(const RECT& a, const RECT& b)
    {
        return std::max(a.left, b.left) < std::min(a.right, b.right)
            && std::max(a.top, b.top) < std::min(a.bottom, b.bottom);
    }
    static RECT unite(const RECT& a, const RECT& b)
    {
        return RECT { std::min(a.left, b.left), std::min(a.top, b.top), std::max(a.right, b.right),
            std::max(a.bottom, b.bottom) };
    }
};

} // namespace engine

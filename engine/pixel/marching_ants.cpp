// The marching ants' geometry: screen segments, their pixels by dash bucket, and the buckets
// of each dash step.
#include "engine/pixel/marching_ants.h"

#include "engine/core/Utilities.h"
#include "engine/res/resource.h"
#include "platform/msgbox.h"

#include <cstdlib>

namespace engine {

std::vector<ScreenSegment> TransformSegments(
    const std::vector<BoundarySegment>& segments, const std::function<AntsPoint(int x, int y)>& canvasToClient)
{
    std::vector<ScreenSegment> out;
    out.reserve(segments.size());
    for (const BoundarySegment& s : segments) {
        if (IsGroupSeparator(s))
            continue;
        const AntsPoint a = canvasToClient(s.x1, s.y1), b = canvasToClient(s.x2, s.y2);
        ScreenSegment t { a.x, a.y, b.x, b.y };
        if (!s.open) {
            if (t.x1 == t.x2)
                --t.x1, --t.x2;
            else
                --t.y1, --t.y2;
        }
        out.push_back(t);
    }
    return out;
}

AntsBuckets RenderPoints(const std::vector<ScreenSegment>& segments)
{
    AntsBuckets buckets;
    // A point a full bucket has no room for is dropped; the ants march along what is kept.
    bool dropped = false;
    auto put = [&](int x, int y) {
        std::vector<AntsPoint>& bucket = buckets[static_cast<std::size_t>((x - y) & 7)];
        if (RoomForOneMore(bucket))
            bucket.push_back(AntsPoint { x, y });
        else
            dropped = true;
    };
    for (const ScreenSegment& s : segments) {
        const int dx = std::abs(s.x2 - s.x1), dy = std::abs(s.y2 - s.y1);
        const int sx = s.x2 > s.x1 ? 1 : -1, sy = s.y2 > s.y1 ? 1 : -1;
        int x = s.x1, y = s.y1;
        if (dx == dy) {
            put(x, y);
            continue;
        }
        // Integer line stepping along the longer axis, the end excluded.
        const int along = dx > dy ? dx : dy, across = dx > dy ? dy : dx;
        int error = across;
        for (int i = 0; i < along; ++i) {
            put(x, y);
            error += across;
            if (dx > dy) {
                x += sx;
                if (error >= 2 * dx)
                    y += sy, error -= 2 * dx;
            } else {
                y += sy;
                if (error >= 2 * dy)
                    x += sx, error -= 2 * dy;
            }
        }
    }
    if (dropped)
        platform::MessageBox(LoadResCString(res::IDS_MEMORY_LOW));
    return buckets;
}

AntsStep AntsStepForPhase(int phase)
{
    if (phase == 0)
        return AntsStep { { 0, 1, 2, 3 }, { 4, 5, 6, 7 } };
    return AntsStep { { (phase + 3) & 7 }, { (phase - 1) & 7 } };
}

} // namespace engine

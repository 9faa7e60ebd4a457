// The boundary finder: outline segments of a mask from the selected runs of three rows at a
// time, and their ordering into closed groups.
#include "engine/pixel/boundary.h"

#include <algorithm>
#include <climits>
#include <cstdint>
#include <unordered_map>
#include <vector>

namespace engine {

namespace {

constexpr std::int32_t kRunEnd = INT_MAX;

// Work arrays kept from call to call; a new mask seldom needs more than the last one did.
struct BoundaryBuffers {
    std::vector<std::int32_t> verticalEdge;
    std::vector<std::int32_t> runs[3];
};
thread_local BoundaryBuffers buffers;

class BoundaryFinder {
public:
    BoundaryFinder(const PixelRegion& region, BoundaryMode mode, int x1, int y1, int x2, int y2)
        : region_(region)
        , access_(region)
        , mode_(mode)
        , x1_(x1)
        , y1_(y1)
        , x2_(x2)
        , y2_(y2)
    {
        // A region of more than one byte is read through its alpha plane when it has one.
        fromAlpha_ = region.bytes != 1 && access_.hasAlpha();
    }

    std::vector<BoundarySegment> run()
    {
        std::vector<BoundarySegment> out;
        const int columns = region_.x + region_.width + 1;
        if (region_.width <= 0 || region_.height <= 0 || region_.x < 0 || !access_.color(region_.x, region_.y))
            return out;
        buffers.verticalEdge.assign(static_cast<std::size_t>(columns), -1);
        for (auto& each : buffers.runs)
            each.reserve(static_cast<std::size_t>(region_.width) + 3);
        int first = region_.y, last = region_.y + region_.height;
        if (mode_ == kBoundaryIgnoreBounds)
            first = std::max(first, y1_), last = std::min(last, y2_);
        std::vector<std::int32_t>* prev = &buffers.runs[0];
        std::vector<std::int32_t>* cur = &buffers.runs[1];
        std::vector<std::int32_t>* next = &buffers.runs[2];
        emptyRuns(first - 1, *prev);
        emptyRuns(first, *cur);
        for (int y = first; y < last; ++y) {
            emptyRuns(y + 1, *next);
            for (std::size_t i = 1; i + 1 < cur->size(); i += 2) {
                const int s = (*cur)[i], e = (*cur)[i + 1];
                edgesAgainst(*prev, s, e, y, 1, out);
                edgesAgainst(*next, s, e, y + 1, 0, out);
            }
            std::swap(prev, cur);
            std::swap(cur, next);
        }
        return out;
    }

private:
    bool inRows(int y) const { return y >= region_.y && y < region_.y + region_.height; }

    // Unselected and selected runs alternating: 0, first selected column, its end, ... and a
    // final INT_MAX; pairs starting at even positions are the unselected runs.
    void emptyRuns(int y, std::vector<std::int32_t>& list) const
    {
        list.clear();
        list.push_back(0);
        const bool clipRow = y >= y1_ && y < y2_;
        if (!inRows(y) || (mode_ == kBoundaryIgnoreBounds && !clipRow)) {
            list.push_back(kRunEnd);
            return;
        }
        int from = region_.x, to = region_.x + region_.width;
        if (mode_ == kBoundaryIgnoreBounds)
            from = std::max(from, x1_), to = std::min(to, x2_);
        const bool excludeClip = mode_ == kBoundaryWithinBounds && clipRow;
        const std::uint8_t* values = nullptr;
        int step = 1;
        if (fromAlpha_)
            values = access_.alpha(0, y);
        else {
            values = access_.color(0, y);
            step = region_.bytes;
        }
        bool previous = false;
        for (int x = from; x < to; ++x) {
            bool selected = values[static_cast<std::ptrdiff_t>(x) * step] > 127;
            if (excludeClip && x >= x1_ && x < x2_)
                selected = false;
            if (selected != previous) {
                list.push_back(x);
                previous = selected;
            }
        }
        if (previous)
            list.push_back(std::max(from, to));
        list.push_back(kRunEnd);
    }

    // Edges of the selected run [s, e) on line y where the neighbouring row is unselected.
    void edgesAgainst(const std::vector<std::int32_t>& other, int s, int e, int y, int open,
        std::vector<BoundarySegment>& out)
    {
        for (std::size_t j = 0; j + 1 < other.size(); j += 2) {
            const int es = other[j], ee = other[j + 1];
            if (es <= s && ee >= e)
                addHorizontal(s, e, y, open, out);
            else if ((es > s && es < e) || (ee > s && ee < e))
                addHorizontal(std::max(es, s), std::min(ee, e), y, open, out);
        }
    }

    void addHorizontal(int a, int b, int y, int open, std::vector<BoundarySegment>& out)
    {
        closeVertical(a, y, open ? 0 : 1, out);
        closeVertical(b, y, open, out);
        add(BoundarySegment { a, y, b, y, open, 0 }, out);
    }

    // A segment the output has no room for is dropped; what was found stays.
    static void add(const BoundarySegment& segment, std::vector<BoundarySegment>& out)
    {
        if (RoomForOneMore(out))
            out.push_back(segment);
    }

    // A column's first horizontal edge opens a vertical edge there; its second closes it.
    void closeVertical(int x, int y, int open, std::vector<BoundarySegment>& out)
    {
        std::int32_t& start = buffers.verticalEdge[static_cast<std::size_t>(x)];
        if (start != -1) {
            add(BoundarySegment { x, start, x, y, open, 0 }, out);
            start = -1;
        } else
            start = y;
    }

    const PixelRegion& region_;
    RegionAccess access_;
    BoundaryMode mode_;
    int x1_, y1_, x2_, y2_;
    bool fromAlpha_ = false;
};

std::size_t gOutlineArrayLimit = 0;

std::uint64_t pointKey(std::int32_t x, std::int32_t y)
{
    return (static_cast<std::uint64_t>(static_cast<std::uint32_t>(x)) << 32) | static_cast<std::uint32_t>(y);
}

} // namespace

void LimitOutlineArrays(std::size_t elements)
{
    gOutlineArrayLimit = elements;
}

std::size_t OutlineArrayLimit()
{
    return gOutlineArrayLimit;
}

std::vector<BoundarySegment> FindMaskBoundary(
    const PixelRegion* region, BoundaryMode mode, int x1, int y1, int x2, int y2)
{
    if (!region)
        return {};
    return BoundaryFinder(*region, mode, x1, y1, x2, y2).run();
}

std::vector<BoundarySegment> SortBoundary(std::vector<BoundarySegment>& segments, int* groups)
{
    int groupCount = 0;
    std::vector<BoundarySegment> out;
    for (auto& each : segments)
        each.visited = 0;
    // Each corner touches at most four segments; the lowest unvisited index among them is the
    // one a scan from the front of the array would find first.
    std::unordered_map<std::uint64_t, std::vector<std::int32_t>> atPoint;
    atPoint.reserve(segments.size() * 2);
    for (std::size_t i = 0; i < segments.size(); ++i) {
        atPoint[pointKey(segments[i].x1, segments[i].y1)].push_back(static_cast<std::int32_t>(i));
        if (segments[i].x2 != segments[i].x1 || segments[i].y2 != segments[i].y1)
            atPoint[pointKey(segments[i].x2, segments[i].y2)].push_back(static_cast<std::int32_t>(i));
    }
    auto nextAt = [&](std::int32_t x, std::int32_t y) -> std::int32_t {
        auto found = atPoint.find(pointKey(x, y));
        if (found == atPoint.end())
            return -1;
        for (std::int32_t i : found->second)
            if (!segments[static_cast<std::size_t>(i)].visited)
                return i;
        return -1;
    };
    out.reserve(segments.size() + segments.size() / 4 + 1);
    std::size_t scan = 0;
    for (;;) {
        while (scan < segments.size() && segments[scan].visited)
            ++scan;
        if (scan == segments.size())
            break;
        BoundarySegment& first = segments[scan];
        first.visited = 1;
        out.push_back(first);
        std::int32_t cx = first.x2, cy = first.y2;
        for (std::int32_t i = nextAt(cx, cy); i >= 0; i = nextAt(cx, cy)) {
            BoundarySegment& s = segments[static_cast<std::size_t>(i)];
            s.visited = 1;
            if (s.x1 == cx && s.y1 == cy) {
                out.push_back(s);
                cx = s.x2, cy = s.y2;
            } else {
                out.push_back(BoundarySegment { s.x2, s.y2, s.x1, s.y1, s.open, s.visited });
                cx = s.x1, cy = s.y1;
            }
        }
        out.push_back(BoundarySegment { -1, -1, -1, -1, 0, 0 });
        ++groupCount;
    }
    if (groups)
        *groups = groupCount;
    return out;
}

void FreeBoundaryBuffers()
{
    buffers.verticalEdge = {};
    for (auto& each : buffers.runs)
        each = {};
}

} // namespace engine

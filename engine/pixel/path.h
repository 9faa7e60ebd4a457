// The document's path: Bezier path points with a closed flag and the bezier tool's state, as
// the document keeps and stores it. The operations on paths live with the bezier tool.
#pragma once

#include <cstdint>
#include <vector>

namespace engine {

struct PathPoint {
    std::int32_t type = 1; // 1 anchor, 2 control point, 3 anchor starting a new stroke
    double x = 0;
    double y = 0;
    bool operator==(const PathPoint&) const = default;
};

struct PathRecord {
    std::vector<PathPoint> points;
    std::int32_t kind = 1;
    std::uint8_t closed = 0;
    std::int32_t state = 0; // the bezier tool state to restore
    std::int32_t reserved = 0;
    bool operator==(const PathRecord&) const = default;
};

} // namespace engine

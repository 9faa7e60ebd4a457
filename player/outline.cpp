// Outline figures and the inverting line drawer.
#include "player/outline.h"

#include <algorithm>
#include <array>
#include <cstdlib>
#include <vector>

namespace player {

void DrawOutlineRect(OutlineSurface& surface, POINT P, POINT h)
{
    if (h.x == 0 && h.y == 0)
        return;
    const std::array<POINT, 5> points {{{P.x - h.x, P.y - h.y},
                                        {P.x - h.x, P.y + h.y},
                                        {P.x + h.x, P.y + h.y},
                                        {P.x + h.x, P.y - h.y},
                                        {P.x - h.x, P.y - h.y}}};
    surface.Polyline(points);
}

void DrawPolygonOutline(OutlineSurface& surface, std::span<const POINT> points)
{
    if (points.empty())
        return;
    const POINT first = points.front();
    const POINT last = points.back();
    if (first.x == last.x && first.y == last.y)
        return;
    // Start at the last point so that the figure closes on itself.
    std::vector<POINT> closed;
    closed.reserve(points.size() + 1);
    closed.push_back(last);
    closed.insert(closed.end(), points.begin(), points.end());
    surface.Polyline(closed);
}

void InvertingBuffer::Polyline(std::span<const POINT> points)
{
    for (std::size_t i = 1; i < points.size(); ++i)
        InvertLine(points[i - 1], points[i]);
}

void InvertingBuffer::InvertLine(POINT from, POINT to)
{
    // A line wholly beside the buffer touches none of its pixels.
    if ((from.x < 0 && to.x < 0) || (from.y < 0 && to.y < 0) || (from.x >= width_ && to.x >= width_)
        || (from.y >= height_ && to.y >= height_))
        return;
    // Bresenham along the major axis; the end pixel is left to the next line of the figure.
    const std::int64_t dx = std::llabs(static_cast<std::int64_t>(to.x) - from.x);
    const std::int64_t dy = std::llabs(static_cast<std::int64_t>(to.y) - from.y);
    const int sx = to.x >= from.x ? 1 : -1;
    const int sy = to.y >= from.y ? 1 : -1;
    const std::int64_t count = std::max(dx, dy);
    std::int64_t x = from.x;
    std::int64_t y = from.y;
    std::int64_t error = (dx >= dy ? dx : dy) / 2;
    for (std::int64_t i = 0; i < count; ++i) {
        if (x >= 0 && y >= 0 && x < width_ && y < height_) {
            auto* pixel = reinterpret_cast<std::uint32_t*>(bits_ + y * stride_) + x;
            *pixel ^= 0x00FFFFFFu;
        }
        if (dx >= dy) {
            x += sx;
            error -= dy;
            if (error < 0) {
                y += sy;
                error += dx;
            }
        } else {
            y += sy;
            error -= dx;
            if (error < 0) {
                x += sx;
                error += dy;
            }
        }
    }
}

} // namespace player

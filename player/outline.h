// Outline figures drawn with an inverting pen: drawing a figure twice leaves the pixels as they were.
#pragma once

#include "platform/gdi.h"

#include <cstddef>
#include <cstdint>
#include <span>

namespace player {

using platform::POINT;

// Where the transitions draw. A polyline joins consecutive points with one-pixel lines; each
// line leaves out its own end pixel, so a closed figure touches every corner once.
class OutlineSurface {
public:
    virtual ~OutlineSurface() = default;
    virtual void Polyline(std::span<const POINT> points) = 0;
};

// The rectangle around P with half size h; nothing when both half sizes are 0.
void DrawOutlineRect(OutlineSurface& surface, POINT P, POINT h);
// The closed polygon through the points; nothing when there are none or the last equals the first.
void DrawPolygonOutline(OutlineSurface& surface, std::span<const POINT> points);

// Inverts the colour bits of 32-bit pixels (the top byte is left alone) on the lines drawn.
// Rows are top-down, `stride` bytes apart; pixels outside the buffer are left out.
class InvertingBuffer : public OutlineSurface {
public:
    InvertingBuffer(std::uint8_t* bits, std::ptrdiff_t stride, int width, int height)
        : bits_(bits), stride_(stride), width_(width), height_(height)
    {
    }
    void Polyline(std::span<const POINT> points) override;

private:
    void InvertLine(POINT from, POINT to);

    std::uint8_t* bits_;
    std::ptrdiff_t stride_;
    int width_;
    int height_;
};

} // namespace player

// Pixel-line feedback and dashed lines.
#include "engine/core/DrawLine.h"

#include <cstdlib>
#include <utility>

namespace engine {

// Walks lines pixel by pixel with integer error terms, in two separate ways. DrawPixelLine turns
// view points into image pixels, steps between them with BeginLine and StepLine, and passes each
// one to PaintInvertedBlocks. CDashedLine keeps a pen position and a place in its pattern, and
// LineTo turns its walk into strokes on the surface. BuildDashPattern makes the length lists it
// expects: drawn lengths at even places, gaps at odd ones.
TESS_IMPLEMENT_SERIAL(CDrawLine, CObject, 0xFFFF)

int CDrawLine::BeginLine(LineStepper& s, int x0, int y0, int x1, int y1, int& x, int& y)
{
    x = x0;
    y = y0;
    s.endX = x1;
    s.endY = y1;
    int dx = std::abs(x1 - x0), dy = std::abs(y1 - y0);
    s.stepX = x1 >= x0 ? 1 : -1;
    s.stepY = y1 >= y0 ? 1 : -1;
    s.swapped = dy > dx;
    s.major = s.swapped ? dy : dx;
    s.minor = s.swapped ? dx : dy;
    if (s.swapped)
        std::swap(s.stepX, s.stepY);
    // From (0,0) to (5,2) this is 2*2-5 = -1 with increments 4 and -6, so y moves on the second
    // and fourth steps and the walk ends on (5,2).
    s.error = 2 * s.minor - s.major;
    s.incrementNegative = 2 * s.minor;
    s.incrementNonNegative = 2 * (s.minor - s.major);
    return x0 == x1 && y0 == y1 ? 0 : 1;
}

int CDrawLine::StepLine(LineStepper& s, int& x, int& y)
{
    if (x == s.endX && y == s.endY)
        return 0;
    // Steps are kept in major/minor order; the swap maps them back to x and y.
    int& majorCoord = s.swapped ? y : x;
    int& minorCoord = s.swapped ? x : y;
    majorCoord += s.stepX;
    if (s.error >= 0) {
        minorCoord += s.stepY;
        s.error += s.incrementNonNegative;
    } else
        s.error += s.incrementNegative;
    return 1;
}

void CDrawLine::DrawPixelLine(
    DrawingSurface& dc, POINT start, POINT end, int n, float zoom, int, std::vector<POINT>* points) const
{
    if (zoom <= 0)
        return;
    int x0 = static_cast<int>(start.x / zoom), y0 = static_cast<int>(start.y / zoom);
    int x1 = static_cast<int>(end.x / zoom), y1 = static_cast<int>(end.y / zoom);
    LineStepper stepper;
    int x, y;
    int more = BeginLine(stepper, x0, y0, x1, y1, x, y);
    for (;;) {
        POINT view { static_cast<int>(x * zoom), static_cast<int>(y * zoom) };
        PaintInvertedBlocks(dc, view, n, zoom);
        if (points)
            points->push_back(view);
        // Painting comes before stepping, so both end pixels are painted and a one-pixel line
        // still shows.
        if (!more || !StepLine(stepper, x, y))
            break;
    }
}

void CDrawLine::PaintInvertedBlocks(DrawingSurface& dc, POINT point, int n, float zoom)
{
    if (point.x < 0 || point.y < 0)
        return;
    int w = static_cast<int>(zoom);
    if (w <= 0)
        return;
    // With zoom 4, n 3 and x 10 the shift is 4 and the blocks start at 4, 8 and 12, centred on the
    // one that holds x.
    int shift = static_cast<int>(zoom * (n / 2));
    int left = point.x / w * w - shift, top = point.y / w * w - shift;
    for (int row = 0; row < n; ++row)
        for (int col = 0; col < n; ++col) {
            int bx = left + static_cast<int>(col * zoom), by = top + static_cast<int>(row * zoom);
            COLORREF under = dc.GetPixel(bx, by);
            dc.FillSolid(bx, by, w, w, under ^ 0x00FFFFFF);
        }
}

CDashedLine::CDashedLine(DrawingSurface& surface, const int* lengths, int n)
    : dc(surface)
{
    SetPattern(lengths, n);
}

void CDashedLine::SetPattern(const int* lengths, int n)
{
    pattern.clear();
    if (lengths && n > 0)
        pattern.assign(lengths, lengths + n);
    count = static_cast<int>(pattern.size());
    Restart();
}

void CDashedLine::Restart()
{
    index = 0;
    remaining = pattern.empty() ? 0 : pattern[0];
}

void CDashedLine::MoveTo(int nx, int ny)
{
    Restart();
    x = nx;
    y = ny;
    dc.MoveTo(nx, ny);
}

void CDashedLine::LineTo(int tx, int ty)
{
    if (pattern.empty()) {
        dc.LineTo(tx, ty);
        x = tx;
        y = ty;
        return;
    }
    int dx = tx - x, dy = ty - y;
    bool majorY = std::abs(dx) < std::abs(dy);
    int e = majorY ? std::abs(dy) : std::abs(dx);
    int g = majorY ? std::abs(dx) : std::abs(dy);
    int majorStep = (majorY ? dy : dx) >= 0 ? 1 : -1;
    int minorStep = (majorY ? dx : dy) >= 0 ? 1 : -1;
    // h loses g on each step and regains e with each minor step. After e steps that has happened g
    // times, so the walk lands exactly on the target.
    int h = e;
    bool ended = false;
    for (int step = 0; step < e; ++step) {
        h -= g;
        if (h <= 0) {
            (majorY ? x : y) += minorStep;
            h += e;
        }
        (majorY ? y : x) += majorStep;
        if (--remaining > 0)
            continue;
        // An index that turns odd ends a dash, which is stroked; one that turns even ends a gap,
        // so the pen only moves. Pattern {3, 1} over six pixels strokes 0 to 3 and 4 to 6, and the
        // one step left carries into the next LineTo.
        index = (index + 1) % count;
        remaining = pattern[static_cast<std::size_t>(index)];
        if (index % 2)
            dc.LineTo(x, y);
        else
            dc.MoveTo(x, y);
        ended = step + 1 == e;
    }
    // Strokes the unfinished dash; if an entry ended on the last step, the pen is already there.
    if (!ended && index % 2 == 0)
        dc.LineTo(x, y);
    x = tx;
    y = ty;
}

void CDashedLine::DrawFrame(RECT r, int o)
{
    if (r.left > r.right)
        std::swap(r.left, r.right);
    if (r.top > r.bottom)
        std::swap(r.top, r.bottom);
    // MoveTo restarts the pattern, so each side begins with a fresh dash.
    MoveTo(r.left - o, r.top);
    LineTo(r.right + o, r.top);
    MoveTo(r.right, r.top - o);
    LineTo(r.right, r.bottom + o);
    MoveTo(r.right + o, r.bottom);
    LineTo(r.left - o, r.bottom);
    MoveTo(r.left, r.bottom + o);
    LineTo(r.left, r.top - o);
}

int BuildDashPattern(int* lengths, bool small, int unit, int style)
{
    int dash = small ? 2 * unit : 3 * unit;
    int dot = small ? 1 : unit;
    int gap = small ? 2 * unit : unit;
    if (style > 5)
        gap *= 2;
    int dots;
    switch (style) {
    case 0:
        return 0;
    case 1:
    case 6:
        lengths[0] = dash, lengths[1] = gap;
        return 2;
    case 2:
    case 7:
        lengths[0] = dot, lengths[1] = gap;
        return 2;
    case 3:
    case 8:
        dots = 1;
        break;
    case 4:
    case 9:
        dots = 2;
        break;
    default:
        dots = 3;
        break;
    }
    // Style 3 with unit 2, not small, gives {6, 2, 2, 2}; three dots fill 8 entries.
    int n = 0;
    lengths[n++] = dash;
    lengths[n++] = gap;
    for (int i = 0; i < dots; ++i) {
        lengths[n++] = dot;
        lengths[n++] = gap;
    }
    return n;
}

} // namespace engine

// A painter as the engine's line helpers draw on: plain lines that leave out their end point, as
// a pen line on a window does, so that joined segments do not overlap.
#pragma once

#include "engine/core/DrawLine.h"
#include "engine/core/ui/DibPaint.h"

#include <QColor>
#include <QPen>
#include <QPainter>
#include <QPoint>

#include <cstdlib>
#include <vector>

namespace engine {

class PainterSurface : public DrawingSurface {
public:
    explicit PainterSurface(QPainter& dc)
        : dc_(dc)
    {
    }
    COLORREF GetPixel(int, int) override { return 0; }
    void FillSolid(int x, int y, int width, int height, COLORREF colour) override
    {
        dc_.fillRect(x, y, width, height, ToQColor(colour));
    }
    void MoveTo(int x, int y) override { at_ = QPoint(x, y); }
    void LineTo(int x, int y) override
    {
        const int dx = x - at_.x(), dy = y - at_.y();
        if (dx != 0 || dy != 0) {
            // One step short of the end along the longer axis.
            QPoint last(x, y);
            if (std::abs(dx) >= std::abs(dy))
                last.rx() -= dx > 0 ? 1 : -1;
            else
                last.ry() -= dy > 0 ? 1 : -1;
            dc_.drawLine(at_, last);
        }
        at_ = QPoint(x, y);
    }

private:
    QPainter& dc_;
    QPoint at_;
};

// Grid lines in the grid colour, solid (style 0) or dotted one on, one off (style 1): vertical
// ones at xs from top to bottom, then horizontal ones at ys from left to right.
inline void DrawGridLines(QPainter& dc, COLORREF colour, int style, const std::vector<int>& xs, int top, int bottom,
    const std::vector<int>& ys, int left, int right)
{
    dc.setPen(QPen(ToQColor(colour), 0));
    PainterSurface surface(dc);
    int dashes[8] = {};
    const int count = style == 1 ? BuildDashPattern(dashes, false, 1, 2) : 0;
    CDashedLine line(surface, dashes, count);
    for (int x : xs) {
        line.MoveTo(x, top);
        line.LineTo(x, bottom);
    }
    for (int y : ys) {
        line.MoveTo(left, y);
        line.LineTo(right, y);
    }
}

} // namespace engine

// Drawing helpers of the editing views: pixel-line feedback painted in inverted blocks, and
// dashed lines and frames whose pattern runs on across the segments of a shape.
#pragma once

#include "platform/archive.h"
#include "platform/gdi.h"

#include <vector>

namespace engine {

using platform::COLORREF;
using platform::POINT;
using platform::RECT;

// What these helpers draw on; the views implement it over their painter.
class DrawingSurface {
public:
    virtual ~DrawingSurface() = default;
    virtual COLORREF GetPixel(int x, int y) = 0;
    virtual void FillSolid(int x, int y, int width, int height, COLORREF colour) = 0;
    virtual void MoveTo(int x, int y) = 0;
    virtual void LineTo(int x, int y) = 0;
};

// A line in progress, stepped one pixel at a time along its longer axis.
struct LineStepper {
    int endX = 0, endY = 0;
    int major = 0, minor = 0;
    int error = 0;
    int stepX = 0, stepY = 0;
    bool swapped = false;
    int incrementNegative = 0;
    int incrementNonNegative = 0;
};

class CDrawLine : public platform::CObject {
    TESS_DECLARE_SERIAL(CDrawLine)
public:
    // Points are view pixels; zoom is view pixels per image pixel. Each image pixel the line
    // visits is painted as n x n inverted blocks and, when points is given, recorded.
    void DrawPixelLine(
        DrawingSurface& dc, POINT start, POINT end, int n, float zoom, int ignored, std::vector<POINT>* points) const;
    static int BeginLine(LineStepper& stepper, int x0, int y0, int x1, int y1, int& x, int& y);
    static int StepLine(LineStepper& stepper, int& x, int& y);
    static void PaintInvertedBlocks(DrawingSurface& dc, POINT point, int n, float zoom);
};

class CDashedLine {
public:
    CDashedLine(DrawingSurface& dc, const int* lengths, int count);
    void SetPattern(const int* lengths, int count);
    void Restart();
    void MoveTo(int x, int y);
    void LineTo(int x, int y);
    void DrawFrame(RECT rect, int overshoot);

    DrawingSurface& dc;
    int index = 0;
    int count = 0;
    int remaining = 0;
    std::vector<int> pattern;
    int x = 0, y = 0;
};

// Fills lengths (room for 8) with the dash pattern of a line style; returns the entry count.
int BuildDashPattern(int* lengths, bool small, int unit, int style);

} // namespace engine

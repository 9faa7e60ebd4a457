// The plane geometry the colour pickers of both programs place their markers with. Coordinates
// are pixels with y growing downwards; integer results are truncated.
#pragma once

#include "platform/gdi.h"

namespace platform {

// LineSlope that stands for a vertical line.
constexpr double kVerticalSlope = 1e6;

struct LineRecord {
    double x, y; // a point on the line
    double slope; // kVerticalSlope for a vertical line
    double intercept;
};

// Angle in radians of the point around the centre, counter-clockwise from +x with y upwards;
// 0 for the centre itself.
double PointAngle(int x, int y, int centreX, int centreY);
int PointDistance(int x1, int y1, int x2, int y2);
double LineSlope(int x1, int y1, int x2, int y2);
double LineIntercept(const LineRecord& line);
// The point at the angle (degrees) and radius (scaled by 100 / 255) around the centre.
POINT PolarToPoint(double angleDegrees, double radius, int centreX, int centreY);
// The point on the line through the two points at distance r from the first, on the side within
// d of both points.
POINT PointAlongLine(int x1, int y1, int x2, int y2, int r, int d);
// The crossing of two lines; (0, 0) for equal slopes.
POINT IntersectLines(const LineRecord& first, const LineRecord& second);

} // namespace platform

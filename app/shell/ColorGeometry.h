// Colour conversion between RGB and HSV, and the plane geometry the colour picker places its
// markers with. Coordinates are pixels with y growing downwards; integer results are truncated.
#pragma once

#include "platform/gdi.h"

namespace app {

struct RgbTriple {
    int red, green, blue; // 0..255
};
struct HsvTriple {
    int hue; // degrees, 0..359
    int saturation; // 0..255
    int value; // 0..255
};

// Slope that stands for a vertical line.
constexpr double kVerticalSlope = 1e6;

struct LineRecord {
    double x, y; // a point on the line
    double slope; // kVerticalSlope for a vertical line
    double intercept;
};

HsvTriple RgbTripleToHsv(RgbTriple rgb);
RgbTriple HsvTripleToRgb(HsvTriple hsv);

// Angle in radians of the point around the centre, counter-clockwise from +x with y upwards;
// 0 for the centre itself.
double PointAngle(int x, int y, int centreX, int centreY);
int PointDistance(int x1, int y1, int x2, int y2);
double LineSlope(int x1, int y1, int x2, int y2);
double LineIntercept(const LineRecord& line);
// The point at the angle (degrees) and radius (scaled by 100 / 255) around the centre.
platform::POINT PolarToPoint(double angleDegrees, double radius, int centreX, int centreY);
// The point on the line through the two points at distance r from the first, on the side within
// d of both points.
platform::POINT PointAlongLine(int x1, int y1, int x2, int y2, int r, int d);
// The crossing of two lines; (0, 0) for equal slopes.
platform::POINT IntersectLines(const LineRecord& first, const LineRecord& second);

} // namespace app

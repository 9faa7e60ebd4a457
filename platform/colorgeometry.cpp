// The picker's plane geometry.
#include "platform/colorgeometry.h"

#include <algorithm>
#include <cmath>

namespace platform {

// The result is in radians, from -pi to pi, while PolarToPoint takes degrees. The y difference is
// reversed because screen y grows downwards, so a point straight above the centre gives +pi/2.
double PointAngle(int x, int y, int centreX, int centreY)
{
    if (x == centreX && y == centreY)
        return 0;
    return std::atan2(double(centreY - y), double(x - centreX));
}

int PointDistance(int x1, int y1, int x2, int y2)
{
    const double dx = double(x1) - x2, dy = double(y1) - y2;
    // The fraction is dropped: (0,0) to (1,1) gives 1.
    return int(std::sqrt(dx * dx + dy * dy));
}

double LineSlope(int x1, int y1, int x2, int y2)
{
    if (x2 == x1)
        return kVerticalSlope;
    return double(y2 - y1) / double(x2 - x1);
}

double LineIntercept(const LineRecord& line)
{
    // A vertical line has no intercept; IntersectLines works from its x instead.
    if (line.slope == kVerticalSlope)
        return line.y;
    return line.y - line.slope * line.x;
}

POINT PolarToPoint(double angleDegrees, double radius, int centreX, int centreY)
{
    const double a = angleDegrees * 3.14159265358 / 180;
    // Radius 255 maps to 100 pixels, so 51 gives 20.
    const double r = radius * 100 / 255;
    return { LONG(centreX + std::trunc(std::cos(a) * r)),
        LONG(centreY - std::trunc(std::sin(a) * r)) };
}

// Finds the point r away from the first end, trying one side and taking the other if the try lies
// more than d from either end. From (10,0) to (0,0) with r 4 and d 10, x = 14 is too far from the
// second end, so x = 6 is returned. The second choice is not tested again.
POINT PointAlongLine(int x1, int y1, int x2, int y2, int r, int d)
{
    if (x1 == x2) {
        POINT p { x1, y1 - r };
        if (PointDistance(p.x, p.y, x1, y1) > d || PointDistance(p.x, p.y, x2, y2) > d)
            p.y = y1 + r;
        return p;
    }
    // Worked with Y = -y so that Y points upwards.
    const double Y1 = -double(y1), Y2 = -double(y2);
    const double m = (Y2 - Y1) / (x2 - x1);
    const double k = Y1 - m * x1;
    // The horizontal share of r: slope 0.75 and r 5 give 4 across and 3 up.
    const double step = r / std::sqrt(1 + m * m);
    int x = int(x1 + step);
    int Y = int(m * (x1 + step) + k);
    if (PointDistance(x, -Y, x1, y1) > d || PointDistance(x, -Y, x2, y2) > d) {
        x = int(x1 - step);
        Y = int(m * (x1 - step) + k);
    }
    return { x, -Y };
}

POINT IntersectLines(const LineRecord& first, const LineRecord& second)
{
    const double m1 = first.slope, m2 = second.slope;
    const double b1 = first.intercept, b2 = second.intercept;
    // Parallel and identical lines, two vertical ones included, give (0,0), which a caller cannot
    // tell from a real crossing there.
    if (m1 == m2)
        return { 0, 0 };
    if (m1 == kVerticalSlope)
        return { LONG(first.x), LONG(m2 * first.x + b2) };
    if (m2 == kVerticalSlope)
        return { LONG(second.x), LONG(m1 * second.x + b1) };
    const double Y = (b1 * m2 - b2 * m1) / (m2 - m1);
    // From the line whose slope is not 0, so a level first line still gives its crossing.
    const double X = m1 != 0 ? (Y - b1) / m1 : (Y - b2) / m2;
    return { LONG(X), LONG(Y) };
}

} // namespace platform

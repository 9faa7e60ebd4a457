// Colour conversions with hue in degrees, and the plane geometry of the colour picker's views.
#pragma once

namespace app {

struct RgbTriple {
    int red = 0, green = 0, blue = 0; // 0..255
};
struct HsvTriple {
    int hue = 0;        // degrees 0..359
    int saturation = 0; // 0..255
    int value = 0;      // 0..255
};

HsvTriple RgbTripleToHsv(RgbTriple rgb);
RgbTriple HsvTripleToRgb(HsvTriple hsv);

// Angle in radians of the point around the centre, counter-clockwise from +x with y upwards;
// 0 at the centre.
double PointAngle(int x, int y, int centreX, int centreY);
// Integer part of the distance between the points.
int PointDistance(int x1, int y1, int x2, int y2);
struct PlanePoint {
    int x = 0, y = 0;
    bool operator==(const PlanePoint&) const = default;
};
// The point at the angle (degrees) and radius x 100 / 255 from the centre, y upwards.
PlanePoint PolarToPoint(double angleDegrees, double radius, int centreX, int centreY);

} // namespace app

// Hue-in-degrees conversions truncating toward zero, and small plane helpers.
#include "app/shell/ColorGeometry.h"

#include <algorithm>
#include <cmath>

namespace app {
namespace {

// Converts colours between RGB and HSV and turns angles and radii around a centre into pixel
// points. The functions share no state and can be called in any order. Both colour directions drop
// fractions, so a round trip can lose a step: RGB (255, 128, 0) becomes hue 30, saturation 255,
// value 255 and comes back as (255, 127, 0).
constexpr double kPi = 3.14159265358;

} // namespace

HsvTriple RgbTripleToHsv(RgbTriple rgb)
{
    const int high = std::max({ rgb.red, rgb.green, rgb.blue });
    const int low = std::min({ rgb.red, rgb.green, rgb.blue });
    HsvTriple hsv;
    hsv.value = high;
    if (high - low == 0)
        return hsv;
    const double range = high - low;
    hsv.saturation = int(range / high * 255);
    double h;
    if (high == rgb.red)
        h = (rgb.green - rgb.blue) / range;
    else if (high == rgb.green)
        h = (rgb.blue - rgb.red) / range + 2;
    else
        h = (rgb.red - rgb.green) / range + 4;
    double degrees = h * 60;
    // The red sector spans -60 to 60 degrees, so its negative half wraps: (255, 0, 128) gives
    // -30.1, then 329.9, stored as 329.
    if (degrees < 0)
        degrees += 360;
    if (degrees == 360)
        degrees = 0;
    hsv.hue = int(degrees);
    return hsv;
}

RgbTriple HsvTripleToRgb(HsvTriple hsv)
{
    // chroma is the gap between the largest and smallest component and m is the smallest; each
    // branch below ramps the middle one between them.
    const double chroma = double(hsv.saturation) * hsv.value / 255;
    const double m = hsv.value - chroma;
    const double f = hsv.hue / 60.0;
    const int hue = hsv.hue;
    RgbTriple rgb;
    if (hue > 300 || hue <= 60) {
        rgb.red = hsv.value;
        if (hue <= 60) {
            rgb.green = int(m + chroma * f);
            rgb.blue = int(m);
        } else {
            rgb.green = int(m);
            rgb.blue = int(m + chroma * (360 - hue) / 60);
        }
    } else if (hue >= 180) {
        rgb.blue = hsv.value;
        if (hue >= 240) {
            rgb.red = int(m + chroma * (f - 4));
            rgb.green = int(m);
        } else {
            rgb.red = int(m);
            rgb.green = int(m - chroma * (f - 4));
        }
    } else {
        rgb.green = hsv.value;
        if (hue >= 120) {
            rgb.red = int(m);
            rgb.blue = int(m + chroma * (f - 2));
        } else {
            rgb.red = int(m - chroma * (f - 2));
            rgb.blue = int(m);
        }
    }
    return rgb;
}

double PointAngle(int x, int y, int centreX, int centreY)
{
    if (x == centreX && y == centreY)
        return 0;
    return std::atan2(double(centreY - y), double(x - centreX));
}

int PointDistance(int x1, int y1, int x2, int y2)
{
    // Widening before the subtraction keeps far-apart coordinates from overflowing int.
    const double dx = double(x1) - x2, dy = double(y1) - y2;
    return int(std::sqrt(dx * dx + dy * dy));
}

// Takes degrees, whereas PointAngle returns radians. Radius 255 becomes 100 pixels, so angle 90
// lands 100 pixels above the centre.
PlanePoint PolarToPoint(double angleDegrees, double radius, int centreX, int centreY)
{
    const double a = angleDegrees * kPi / 180;
    const double r = radius * 100 / 255;
    return { centreX + int(std::cos(a) * r), centreY - int(std::sin(a) * r) };
}

} // namespace app

// Integer colour-space conversions on a 0..255 scale (hue on a 0..255 circle, 42.5 per sixth).
#include "engine/pixel/colorspace.h"

#include <algorithm>

namespace engine {

namespace {

// Hue of a non-grey pixel on the 0..255 circle, before truncation.
double HueOf(int r, int g, int b, int max, int min)
{
    const double delta = max - min;
    double hue;
    if (r == max)
        hue = (g - b) / delta;
    else if (g == max)
        hue = 2 + (b - r) / delta;
    else
        hue = 4 + (r - g) / delta;
    hue *= 42.5;
    if (hue < 0)
        hue += 255;
    else if (hue > 255)
        hue -= 255;
    return hue;
}

} // namespace

void RgbToHsvInt(int* red, int* green, int* blue)
{
    const int r = *red, g = *green, b = *blue;
    const int max = std::max({ r, g, b });
    const int min = std::min({ r, g, b });
    const double saturation = max ? (max - min) * 255.0 / max : 0.0;
    const double hue = saturation != 0 ? HueOf(r, g, b, max, min) : 0.0;
    *red = static_cast<int>(hue);
    *green = static_cast<int>(saturation);
    *blue = max;
}

void HsvToRgbInt(int* hue, int* saturation, int* value)
{
    if (*saturation == 0) {
        *hue = *value;
        *saturation = *value;
        return;
    }
    double h6 = *hue * 6.0 / 255.0;
    int sector = static_cast<int>(h6);
    // A hue of 255 closes the circle: the same colour as hue 0.
    if (sector >= 6) {
        h6 -= 6;
        sector = 0;
    }
    const double f = h6 - sector;
    const double s = *saturation / 255.0;
    const double v = *value / 255.0;
    const double p = v * (1 - s);
    const double q = v * (1 - s * f);
    const double t = v * (1 - s * (1 - f));
    double r, g, b;
    switch (sector) {
    case 0:
        r = v;
        g = t;
        b = p;
        break;
    case 1:
        r = q;
        g = v;
        b = p;
        break;
    case 2:
        r = p;
        g = v;
        b = t;
        break;
    case 3:
        r = p;
        g = q;
        b = v;
        break;
    case 4:
        r = t;
        g = p;
        b = v;
        break;
    default:
        r = v;
        g = p;
        b = q;
        break;
    }
    *hue = static_cast<int>(r * 255);
    *saturation = static_cast<int>(g * 255);
    *value = static_cast<int>(b * 255);
}

void RgbToHlsInt(int* red, int* green, int* blue)
{
    const int r = *red, g = *green, b = *blue;
    const int max = std::max({ r, g, b });
    const int min = std::min({ r, g, b });
    const int lightness = (max + min) / 2;
    double hue = 0;
    double saturation = 0;
    if (max != min) {
        const int delta = max - min;
        if ((max + min) / 2.0 < 128)
            saturation = delta * 255.0 / (max + min);
        else
            saturation = delta * 255.0 / (511 - max - min);
        hue = HueOf(r, g, b, max, min);
    }
    *red = static_cast<int>(hue);
    *green = lightness;
    *blue = static_cast<int>(saturation);
}

int HlsComponent(double m1, double m2, double hue)
{
    if (hue > 255)
        hue -= 255;
    else if (hue < 0)
        hue += 255;
    double value;
    if (hue < 42.5)
        value = m1 + (m2 - m1) * hue / 42.5;
    else if (hue < 127.5)
        value = m2;
    else if (hue < 170)
        value = m1 + (m2 - m1) * (170 - hue) / 42.5;
    else
        value = m1;
    return static_cast<int>(value * 255);
}

void HlsToRgbInt(int* hue, int* lightness, int* saturation)
{
    const int h = *hue, l = *lightness, s = *saturation;
    if (s == 0) {
        *hue = l;
        *saturation = l;
        return;
    }
    const double m2 = l < 128 ? l * (255.0 + s) / 65025.0 : (l + s - l * s / 255.0) / 255.0;
    const double m1 = l / 127.5 - m2;
    *hue = HlsComponent(m1, m2, h + 85);
    *lightness = HlsComponent(m1, m2, h);
    *saturation = HlsComponent(m1, m2, h - 85);
}

int RgbToLightnessInt(int red, int green, int blue)
{
    return (std::max({ red, green, blue }) + std::min({ red, green, blue })) / 2;
}

} // namespace engine

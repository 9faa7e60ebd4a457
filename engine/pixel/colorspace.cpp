// Integer colour-space conversions on a 0..255 scale (hue on a 0..255 circle, 42.5 per sixth).
#include "engine/pixel/colorspace.h"

#include <algorithm>
#include <cmath>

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

int RgbToHsv(double r, double g, double b, double* h, double* s, double* v)
{
    const double max = std::max({ r, g, b });
    const double min = std::min({ r, g, b });
    if (min < 0.0 || max > 1.0)
        return -1;
    const double sat = max > 0.0 ? (max - min) / max : 0.0;
    double hue = 0.0;
    if (sat != 0.0) {
        const double d = max - min;
        if (r == max)
            hue = (g - b) / d;
        else if (g == max)
            hue = (b - r) / d + 2.0;
        else
            hue = (r - g) / d + 4.0;
        hue *= 60.0;
        if (hue < 0.0)
            hue += 360.0;
    }
    *h = hue;
    *s = sat;
    *v = max;
    return 0;
}

int HsvToRgb(double h, double s, double v, double* r, double* g, double* b)
{
    // Written so that NaN fails too.
    if (!(s >= 0.0 && s <= 1.0 && v >= 0.0 && v <= 1.0 && h >= 0.0 && h <= 360.0))
        return -1;
    if (s == 0.0) {
        *r = *g = *b = v;
        return 0;
    }
    if (h == 360.0)
        h = 0.0;
    const double sixth = h / 60.0;
    const int i = static_cast<int>(sixth);
    const double f = sixth - i;
    const double p = v * (1.0 - s);
    const double q = v * (1.0 - s * f);
    const double t = v * (1.0 - s * (1.0 - f));
    switch (i) {
    case 0: *r = v, *g = t, *b = p; break;
    case 1: *r = q, *g = v, *b = p; break;
    case 2: *r = p, *g = v, *b = t; break;
    case 3: *r = p, *g = q, *b = v; break;
    case 4: *r = t, *g = p, *b = v; break;
    default: *r = v, *g = p, *b = q; break;
    }
    return 0;
}

void RgbToHsvDouble(double* r, double* g, double* b)
{
    double h = 0.0, s = 0.0, v = 0.0;
    if (RgbToHsv(std::clamp(*r, 0.0, 1.0), std::clamp(*g, 0.0, 1.0), std::clamp(*b, 0.0, 1.0), &h, &s, &v) != 0)
        h = s = v = 0.0;
    *r = h / 360.0;
    *g = s;
    *b = v;
}

void HsvToRgbDouble(double* h, double* s, double* v)
{
    double hue = *h - std::floor(*h);
    double r = 0.0, g = 0.0, b = 0.0;
    if (HsvToRgb(hue * 360.0, std::clamp(*s, 0.0, 1.0), std::clamp(*v, 0.0, 1.0), &r, &g, &b) != 0)
        r = g = b = 0.0;
    *h = r;
    *s = g;
    *v = b;
}

platform::COLORREF HsvToColorRef(double h, double s, double v)
{
    double r, g, b;
    if (HsvToRgb(h, s, v, &r, &g, &b) != 0)
        return 0;
    auto level = [](double c) { return static_cast<unsigned>(std::ceil(c * 255.0 - 0.5)); };
    return platform::RGB(level(r), level(g), level(b));
}

void FillHueRamp(unsigned char* row, int n, double s, double v)
{
    if (n <= 0)
        return;
    // Levels in 12.20 fixed point, so that the per-pixel steps keep their fractions.
    const int hi = static_cast<int>(v * 255.0) << 20;
    const int lo = static_cast<int>((1.0 - s) * hi);
    enum Channel { Hi, Lo, Rising, Falling };
    // Red, green, blue of each sixth of the circle.
    static constexpr Channel kSegments[6][3] = {
        { Hi, Rising, Lo },
        { Falling, Hi, Lo },
        { Lo, Hi, Rising },
        { Lo, Falling, Hi },
        { Rising, Lo, Hi },
        { Hi, Lo, Falling },
    };
    int start = 0;
    for (int k = 0; k < 6; ++k) {
        const int end = k == 5 ? n : static_cast<int>((k + 1) * static_cast<long long>(n) / 6);
        const int count = end - start;
        // A one-pixel segment has no step to take: it shows its starting level.
        const int rise = count > 1 ? (hi - lo) / (count - 1) : 0;
        const int fall = count > 1 ? static_cast<int>(double(lo - hi) / (count - 1)) : 0;
        for (int i = 0; i < count; ++i) {
            unsigned char* pixel = row + 3 * (start + i);
            for (int c = 0; c < 3; ++c) {
                int level = 0;
                switch (kSegments[k][c]) {
                case Hi: level = hi; break;
                case Lo: level = lo; break;
                case Rising: level = lo + i * rise; break;
                case Falling: level = hi + i * fall; break;
                }
                pixel[2 - c] = static_cast<unsigned char>(level >> 20);
            }
        }
        start = end;
    }
}

} // namespace engine

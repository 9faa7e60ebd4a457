// Integer colour-space conversions on a 0..255 scale (hue on a 0..255 circle, 42.5 per sixth).
#include "engine/pixel/colorspace.h"

#include "platform/colormodels.h"

#include <algorithm>
#include <cmath>

namespace engine {

// The integer conversions are the ones the main program uses too: one implementation in the
// platform layer, taken here through the pointer form the pixel engine calls.
void RgbToHsvInt(int* red, int* green, int* blue) { platform::RgbToHsv(*red, *green, *blue); }
void HsvToRgbInt(int* hue, int* saturation, int* value) { platform::HsvToRgb(*hue, *saturation, *value); }
void RgbToHlsInt(int* red, int* green, int* blue) { platform::RgbToHls(*red, *green, *blue); }
void HlsToRgbInt(int* hue, int* lightness, int* saturation) { platform::HlsToRgb(*hue, *lightness, *saturation); }
int HlsComponent(double m1, double m2, double hue) { return platform::HlsValue(m1, m2, hue); }
int RgbToLightnessInt(int red, int green, int blue) { return platform::RgbLightness(red, green, blue); }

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

// The 8-bit colour model conversions both programs use (hue on a 0..255 circle, 42.5 a sixth).
#include "platform/colormodels.h"

#include <algorithm>

namespace platform {

namespace {

// Hue of a colour whose largest and smallest components differ, in 0..255.
double HueOf(int red, int green, int blue, int max, int min)
{
    const double delta = max - min;
    // The largest component picks the sector (0, 2 or 4) and the quotient, -1..1, moves within it;
    // on a tie red wins, then green. (255, 0, 128) gives -0.502, scaled to -21.3 and wrapped to
    // 233.7.
    double h = red == max ? (green - blue) / delta : green == max ? 2 + (blue - red) / delta : 4 + (red - green) / delta;
    h *= 42.5;
    if (h < 0)
        h += 255;
    if (h > 255)
        h -= 255;
    return h;
}

double HlsLevel(double m1, double m2, double h)
{
    // One turn is enough either way, since HlsToRgb shifts a hue of 0..255 by no more than 85.
    if (h > 255)
        h -= 255;
    if (h < 0)
        h += 255;
    if (h < 42.5)
        return m1 + (m2 - m1) * h / 42.5;
    if (h < 127.5)
        return m2;
    if (h < 170)
        return m1 + (m2 - m1) * (170 - h) / 42.5;
    return m1;
}

} // namespace

void RgbToHsv(int& red, int& green, int& blue)
{
    const int max = std::max({ red, green, blue }), min = std::min({ red, green, blue });
    const double saturation = max == 0 ? 0 : (max - min) * 255.0 / max;
    const int s = static_cast<int>(saturation);
    // For components in 0..255, s is 0 only when max equals min: a difference of 1 already gives
    // 255 / max, which is at least 1. HueOf therefore never divides by 0.
    const int h = s == 0 ? 0 : static_cast<int>(HueOf(red, green, blue, max, min));
    // The parameters are both input and output, so they are overwritten only once all three
    // results exist.
    red = h;
    green = s;
    blue = max;
}

void HsvToRgb(int& hue, int& saturation, int& value)
{
    if (saturation == 0) {
        hue = saturation = value;
        return;
    }
    const double h6 = hue * 6.0 / 255.0;
    // Hue 255 is a whole turn: sector 6 is sector 0 again (the two agree at the seam, f = 0).
    const int i = static_cast<int>(h6) % 6;
    const double f = h6 - static_cast<int>(h6), v = value / 255.0, s = saturation / 255.0;
    // p is the lowest level, w the highest, q falls and t rises across the sector. Hue 85 at full
    // saturation and value gives sector 2 with f = 0, so the row { p, w, t } is (0, 255, 0).
    const int p = static_cast<int>(v * (1 - s) * 255), q = static_cast<int>(v * (1 - s * f) * 255);
    const int t = static_cast<int>(v * (1 - s * (1 - f)) * 255), w = static_cast<int>(v * 255);
    const int table[6][3] = { { w, t, p }, { q, w, p }, { p, w, t }, { p, q, w }, { t, p, w }, { w, p, q } };
    // A negative sector has no row in the table; the three values then stay as they came.
    if (i < 0)
        return;
    hue = table[i][0];
    saturation = table[i][1];
    value = table[i][2];
}

void RgbToHls(int& red, int& green, int& blue)
{
    const int max = std::max({ red, green, blue }), min = std::min({ red, green, blue });
    const int lightness = (max + min) / 2;
    int h = 0, s = 0;
    if (max != min) {
        // Neither divisor can be 0 when the components differ: max + min is then between 1 and
        // 509, so the second is at least 2. (255, 254, 254) gives 255 / 2, cut to 127.
        s = static_cast<int>(lightness < 128 ? (max - min) * 255.0 / (max + min) : (max - min) * 255.0 / (511 - max - min));
        h = static_cast<int>(HueOf(red, green, blue, max, min));
    }
    red = h;
    green = lightness;
    blue = s;
}

void HlsToRgb(int& hue, int& lightness, int& saturation)
{
    if (saturation == 0) {
        hue = saturation = lightness;
        return;
    }
    const double l = lightness, s = saturation;
    // The levels are fractions here, hence 65025 = 255 * 255. Lightness 127 at saturation 255
    // gives m2 = 0.996 and m1 about 0.
    const double m2 = l < 128 ? l * (s + 255) / 65025.0 : (l + s - l * s / 255.0) / 255.0;
    const double m1 = l / 127.5 - m2;
    const double h = hue;
    // Red reads the curve a third of a turn (85) ahead of green, and blue a third behind.
    const int r = static_cast<int>(HlsLevel(m1, m2, h + 85) * 255);
    const int g = static_cast<int>(HlsLevel(m1, m2, h) * 255);
    const int b = static_cast<int>(HlsLevel(m1, m2, h - 85) * 255);
    hue = r;
    lightness = g;
    saturation = b;
}

int HlsValue(double lo, double hi, double hue)
{
    // The same step HlsToRgb applies to each channel, so a caller wanting red passes its hue + 85
    // and one wanting blue its hue - 85.
    return static_cast<int>(HlsLevel(lo, hi, hue) * 255);
}

int RgbLightness(int red, int green, int blue)
{
    return (std::max({ red, green, blue }) + std::min({ red, green, blue })) / 2;
}

} // namespace platform

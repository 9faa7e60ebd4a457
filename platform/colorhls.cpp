// Integer HLS conversions: luminance and saturation 0..240, hue 0..239.
#include "platform/colorhls.h"

#include <algorithm>

namespace platform {
namespace {

// Converts colours between RGB and integer hue, luminance and saturation. The two conversions
// round to the nearest by adding half the divisor before each division. ColorAdjustLuma makes the
// round trip: it takes a colour apart, moves its luminance and rebuilds it with ColorHLSToRGB,
// which asks hueToChannel for the three channels. No state is kept between calls.
constexpr int kRgbMax = 255;
constexpr int kHueUndefined = kHlsMax * 2 / 3; // hue given to greys

int hueToChannel(int n1, int n2, int hue)
{
    // The callers pass hues up to a third of a turn outside the circle. A negative remainder needs
    // the extra turn: -80 becomes 160.
    hue = ((hue % kHlsMax) + kHlsMax) % kHlsMax;
    if (hue < kHlsMax / 6)
        return n1 + ((n2 - n1) * hue + kHlsMax / 12) / (kHlsMax / 6);
    if (hue < kHlsMax / 2)
        return n2;
    if (hue < kHlsMax * 2 / 3)
        return n1 + ((n2 - n1) * (kHlsMax * 2 / 3 - hue) + kHlsMax / 12) / (kHlsMax / 6);
    return n1;
}

} // namespace

void ColorRGBToHLS(COLORREF color, int& hue, int& luminance, int& saturation)
{
    const int r = GetRValue(color), g = GetGValue(color), b = GetBValue(color);
    const int high = std::max({ r, g, b }), low = std::min({ r, g, b });
    luminance = ((high + low) * kHlsMax + kRgbMax) / (2 * kRgbMax);
    // Leaving here for greys also keeps the divisors below from being 0: range for every grey,
    // high + low for black, the other one for white.
    if (high == low) {
        saturation = 0;
        hue = kHueUndefined;
        return;
    }
    const int range = high - low;
    if (luminance <= kHlsMax / 2)
        saturation = (range * kHlsMax + (high + low) / 2) / (high + low);
    else
        saturation = (range * kHlsMax + (2 * kRgbMax - high - low) / 2) / (2 * kRgbMax - high - low);
    // Each delta is the channel's distance below the largest, scaled to 0..40. For (255, 128, 0)
    // they are 0, 20 and 40, so the hue is 40 - 20 = 20.
    const int rDelta = ((high - r) * (kHlsMax / 6) + range / 2) / range;
    const int gDelta = ((high - g) * (kHlsMax / 6) + range / 2) / range;
    const int bDelta = ((high - b) * (kHlsMax / 6) + range / 2) / range;
    if (r == high)
        hue = bDelta - gDelta;
    else if (g == high)
        hue = kHlsMax / 3 + rDelta - bDelta;
    else
        hue = 2 * kHlsMax / 3 + gDelta - rDelta;
    // A red with more blue than green comes out negative: (255, 0, 128) gives 20 - 40 = -20, which
    // wraps to 220.
    hue = ((hue % kHlsMax) + kHlsMax) % kHlsMax;
}

COLORREF ColorHLSToRGB(int hue, int luminance, int saturation)
{
    luminance = std::clamp(luminance, 0, kHlsMax);
    saturation = std::clamp(saturation, 0, kHlsMax);
    if (saturation == 0) {
        int grey = (luminance * kRgbMax + kHlsMax / 2) / kHlsMax;
        return RGB(grey, grey, grey);
    }
    // m2 is the higher channel level and m1 the lower, with the luminance midway: luminance 120 at
    // saturation 240 gives 240 and 0.
    const int m2 = luminance <= kHlsMax / 2 ? (luminance * (kHlsMax + saturation) + kHlsMax / 2) / kHlsMax
                                            : luminance + saturation - (luminance * saturation + kHlsMax / 2) / kHlsMax;
    const int m1 = 2 * luminance - m2;
    auto channel = [&](int h) { return std::clamp((hueToChannel(m1, m2, h) * kRgbMax + kHlsMax / 2) / kHlsMax, 0, 255); };
    return RGB(channel(hue + kHlsMax / 3), channel(hue), channel(hue - kHlsMax / 3));
}

COLORREF ColorAdjustLuma(COLORREF color, int n, bool scale)
{
    // Returns the exact colour, which the rounding of the round trip might alter.
    if (n == 0)
        return color;
    int hue, luminance, saturation;
    ColorRGBToHLS(color, hue, luminance, saturation);
    if (!scale)
        luminance += n;
    else if (n > 0)
        luminance += (kHlsMax - luminance) * n / 1000;
    else
        luminance += luminance * n / 1000;
    return ColorHLSToRGB(hue, std::clamp(luminance, 0, kHlsMax), saturation);
}

} // namespace platform

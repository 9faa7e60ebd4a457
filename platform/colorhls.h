// Hue, luminance and saturation on the 0..240 scale of the Windows shell's colour helpers.
#pragma once

#include "platform/gdi.h"

namespace platform {

constexpr int kHlsMax = 240;

void ColorRGBToHLS(COLORREF color, int& hue, int& luminance, int& saturation);
COLORREF ColorHLSToRGB(int hue, int luminance, int saturation);
// Changes the luminance by n tenths of a percent. With scale set the change is relative:
// +1000 goes all the way to white, -1000 all the way to black, +500 half-way to white.
// Without it n is added to the luminance as it stands. Hue and saturation stay.
COLORREF ColorAdjustLuma(COLORREF color, int n, bool scale);

} // namespace platform

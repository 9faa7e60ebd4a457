// Hue, saturation and value, and hue, lightness and saturation, of 8-bit RGB colours: each value
// 0..255, hue going once round the colour circle over 0..255.
#pragma once

namespace app {

// Each replaces the three values in place.
void RgbToHsv(int& red, int& green, int& blue);
void HsvToRgb(int& hue, int& saturation, int& value);
void RgbToHls(int& red, int& green, int& blue);
void HlsToRgb(int& hue, int& lightness, int& saturation);

} // namespace app

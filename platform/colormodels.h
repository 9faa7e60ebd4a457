// Hue, saturation and value, and hue, lightness and saturation, of 8-bit RGB colours: each value
// 0..255, hue going once round the colour circle over 0..255. One implementation for both
// programs, whose conversions agree to the last truncation.
#pragma once

namespace platform {

// Each replaces the three values in place.
void RgbToHsv(int& red, int& green, int& blue);
void HsvToRgb(int& hue, int& saturation, int& value);
void RgbToHls(int& red, int& green, int& blue);
void HlsToRgb(int& hue, int& lightness, int& saturation);

// One component of an HLS colour: lo and hi are the component's two levels as fractions
// (0..1 for any colour the conversions make), hue 0..255 (one turn either side is wrapped);
// the result is 0..255.
int HlsValue(double lo, double hi, double hue);
// (largest + smallest) / 2.
int RgbLightness(int red, int green, int blue);

} // namespace platform

// Integer colour-space conversions on a 0..255 scale (hue on a 0..255 circle, 42.5 per sixth).
#pragma once

namespace engine {

// Each converts its three arguments in place.
void RgbToHsvInt(int* red, int* green, int* blue); // -> hue, saturation, value
void HsvToRgbInt(int* hue, int* saturation, int* value); // -> red, green, blue
void RgbToHlsInt(int* red, int* green, int* blue); // -> hue, lightness, saturation
void HlsToRgbInt(int* hue, int* lightness, int* saturation); // -> red, green, blue
int HlsComponent(double m1, double m2, double hue);
int RgbToLightnessInt(int red, int green, int blue);

} // namespace engine

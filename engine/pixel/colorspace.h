// Integer colour-space conversions on a 0..255 scale (hue on a 0..255 circle, 42.5 per sixth).
#pragma once

#include "platform/gdi.h"

namespace engine {

// Each converts its three arguments in place.
void RgbToHsvInt(int* red, int* green, int* blue); // -> hue, saturation, value
void HsvToRgbInt(int* hue, int* saturation, int* value); // -> red, green, blue
void RgbToHlsInt(int* red, int* green, int* blue); // -> hue, lightness, saturation
void HlsToRgbInt(int* hue, int* lightness, int* saturation); // -> red, green, blue
int HlsComponent(double m1, double m2, double hue);
int RgbToLightnessInt(int red, int green, int blue);

// Floating-point HSV of the colour field: channels, saturation and value 0..1, hue in degrees
// 0..360. Both return 0, or -1 for an input out of range, which leaves the outputs as they were.
int RgbToHsv(double r, double g, double b, double* h, double* s, double* v);
int HsvToRgb(double h, double s, double v, double* r, double* g, double* b);
// The same with hue 0..1, converting in place: (r, g, b) -> (h, s, v) and back. Black has
// saturation and hue 0.
void RgbToHsvDouble(double* r, double* g, double* b);
void HsvToRgbDouble(double* h, double* s, double* v);
// The colour of an HSV triple, each channel rounded half down to 0..255; black when out of range.
platform::COLORREF HsvToColorRef(double h, double s, double v);
// Writes n pixels (blue, green, red bytes) of the hue circle from 0 at the first pixel round to
// 360 at the last, at saturation s and value v.
void FillHueRamp(unsigned char* row, int n, double s, double v);

} // namespace engine

// Hue, saturation and value, and hue, lightness and saturation, of 8-bit RGB colours: each value
// 0..255, hue going once round the colour circle over 0..255.
#pragma once

#include "platform/colormodels.h"

namespace app {

using platform::HlsToRgb;
using platform::HlsValue;
using platform::HsvToRgb;
using platform::RgbLightness;
using platform::RgbToHls;
using platform::RgbToHsv;

// A three-way comparison of two colour values by the sum of their three low bytes; values of
// equal sum are ordered by the value itself, so that the order is consistent and sorts can
// rely on it.
int CompareColourSums(const void* a, const void* b);

} // namespace app

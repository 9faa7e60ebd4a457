// Histograms of a picture's pixel values, per channel: 0 the value (largest colour byte), then
// each stored byte in order (blue, green, red of a 24-bit picture), then alpha.
#pragma once

#include "app/imagefiles/PixelRegion.h"

#include <array>
#include <vector>

namespace app {

class CDibImage;

struct Histogram {
    // Counts are real numbers: a masked pixel counts by its mask value / 255.
    std::vector<std::array<double, 256>> channels;
};

Histogram* HistogramNew();
void HistogramFree(Histogram* histogram);

// Sizes the histogram to the region's bytes a pixel (alpha included) + 1 channels, zeroes it
// and counts the region, each pixel by the mask's value / 255 when a mask region is given.
void HistogramCalculate(Histogram* histogram, const PixelRegion* region, const PixelRegion* mask);
// The whole picture, unmasked.
void HistogramOfImage(Histogram* histogram, CDibImage* image);

// 0 for a channel or bin outside the histogram.
double HistogramGetValue(const Histogram* histogram, int channel, int bin);
double HistogramGetMaximum(const Histogram* histogram, int channel);
// Sum of channel 0's bins first..last.
double HistogramGetCount(const Histogram* histogram, int first, int last);
// Number of channels - 1.
int HistogramLastChannel(const Histogram* histogram);

} // namespace app

// Histograms of a region per channel: channel 0 the value, then one channel per stored byte.
#pragma once

#include "engine/pixel/regions.h"

namespace engine {

struct Histogram {
    int channels = 0;
    double (*values)[256] = nullptr;
};

Histogram* HistogramNew();
void HistogramFree(Histogram* h);
// False when the arrays cannot be allocated (the histogram is then empty).
bool HistogramAlloc(Histogram* h, int bytes);
bool HistogramCalculate(Histogram* h, const PixelRegion* region, const PixelRegion* mask);
void HistogramAccumulate(Histogram* h, const PixelRegion* region, const PixelRegion* mask);

double HistogramMaximum(const Histogram* h, int channel);
double HistogramValue(const Histogram* h, int channel, int bin);
int HistogramChannels(const Histogram* h);
double HistogramCount(const Histogram* h, int start, int end);
double HistogramMean(const Histogram* h, int channel, int start, int end);
int HistogramMedian(const Histogram* h, int channel, int start, int end);
double HistogramStdDev(const Histogram* h, int channel, int start, int end);

} // namespace engine

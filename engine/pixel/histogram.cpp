// Histograms of a region per channel: channel 0 the value, then one channel per stored byte.
#include "engine/pixel/histogram.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>

namespace engine {

Histogram* HistogramNew()
{
    auto* h = static_cast<Histogram*>(TempBufAlloc(sizeof(Histogram)));
    if (h)
        *h = Histogram {};
    return h;
}

void HistogramFree(Histogram* h)
{
    if (!h)
        return;
    TempBufRelease(h->values);
    TempBufRelease(h);
}

bool HistogramAlloc(Histogram* h, int bytes)
{
    if (bytes < 1 || bytes > 4)
        return false;
    if (h->values && h->channels == bytes + 1)
        return true;
    TempBufRelease(h->values);
    h->channels = 0;
    h->values = static_cast<double(*)[256]>(TempBufAlloc(sizeof(double[256]) * (bytes + 1)));
    if (!h->values)
        return false;
    h->channels = bytes + 1;
    return true;
}

bool HistogramCalculate(Histogram* h, const PixelRegion* region, const PixelRegion* mask)
{
    if (!HistogramAlloc(h, region->bytes))
        return false;
    std::memset(h->values, 0, sizeof(double[256]) * h->channels);
    HistogramAccumulate(h, region, mask);
    return true;
}

void HistogramAccumulate(Histogram* h, const PixelRegion* region, const PixelRegion* mask)
{
    const int b = region->bytes;
    if (!h->values || b < 1 || h->channels < b + 1)
        return;
    RegionAccess rs(*region);
    const RegionAccess rm(mask ? *mask : PixelRegion {});
    for (int row = 0; row < region->height; ++row) {
        const std::uint8_t* s = rs.color(region->x, region->y + row);
        const std::uint8_t* m = mask ? rm.color(mask->x, mask->y + row) : nullptr;
        if (!s || (mask && !m))
            continue;
        for (int p = 0; p < region->width; ++p, s += b) {
            const double w = m ? m[static_cast<std::ptrdiff_t>(p) * mask->bytes] / 255.0 : 1.0;
            switch (b) {
            case 1:
                h->values[0][s[0]] += w;
                break;
            case 2:
                h->values[0][s[0]] += w;
                h->values[1][s[1]] += w;
                break;
            default:
                for (int k = 0; k < b; ++k)
                    h->values[k + 1][s[k]] += w;
                h->values[0][std::max({ s[0], s[1], s[2] })] += w;
                break;
            }
        }
    }
}

namespace {

bool ValidChannel(const Histogram* h, int channel)
{
    return h && h->values && channel >= 0 && channel < h->channels;
}

} // namespace

double HistogramMaximum(const Histogram* h, int channel)
{
    if (!ValidChannel(h, channel))
        return 0;
    return *std::max_element(h->values[channel], h->values[channel] + 256);
}

double HistogramValue(const Histogram* h, int channel, int bin)
{
    if (!ValidChannel(h, channel) || bin < 0 || bin > 255)
        return 0;
    return h->values[channel][bin];
}

int HistogramChannels(const Histogram* h)
{
    return h ? h->channels - 1 : -1;
}

namespace {

// A channel's own count over the range: a colour channel's statistics divide by it, since the
// value channel's count of the same range counts other pixels.
double channelCount(const Histogram* h, int channel, int start, int end)
{
    double count = 0;
    for (int i = std::max(start, 0); i <= std::min(end, 255); ++i)
        count += h->values[channel][i];
    return count;
}

} // namespace

double HistogramCount(const Histogram* h, int start, int end)
{
    return ValidChannel(h, 0) ? channelCount(h, 0, start, end) : 0;
}

double HistogramMean(const Histogram* h, int channel, int start, int end)
{
    if (!ValidChannel(h, channel))
        return 0;
    double sum = 0;
    for (int i = std::max(start, 0); i <= std::min(end, 255); ++i)
        sum += i * h->values[channel][i];
    const double count = channelCount(h, channel, start, end);
    return count > 0 ? sum / count : sum;
}

int HistogramMedian(const Histogram* h, int channel, int start, int end)
{
    if (!ValidChannel(h, channel))
        return -1;
    const double count = channelCount(h, channel, start, end);
    double running = 0;
    for (int i = std::max(start, 0); i <= std::min(end, 255); ++i) {
        running += h->values[channel][i];
        if (2 * running > count)
            return i;
    }
    return -1;
}

double HistogramStdDev(const Histogram* h, int channel, int start, int end)
{
    if (!ValidChannel(h, channel))
        return 0;
    const double mean = HistogramMean(h, channel, start, end);
    double count = channelCount(h, channel, start, end);
    if (count == 0)
        count = 1;
    double sum = 0;
    for (int i = std::max(start, 0); i <= std::min(end, 255); ++i)
        sum += (i - mean) * (i - mean) * h->values[channel][i];
    return std::sqrt(sum / count);
}

} // namespace engine

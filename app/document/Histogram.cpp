// Histograms of a picture's pixel values.
#include "app/document/Histogram.h"

#include "app/image/CDibImage.h"

#include <algorithm>

namespace app {

// Counts how often each value from 0 to 255 occurs in the channels of a pixel region, optionally
// weighted by a mask. HistogramCalculate rebuilds the bins, HistogramOfImage does so for a whole
// picture, and the value, maximum and count getters read them, giving 0 for a null histogram. Bins
// hold doubles because a mask can add fractions of a pixel.
Histogram* HistogramNew()
{
    return new Histogram;
}

void HistogramFree(Histogram* histogram)
{
    delete histogram;
}

void HistogramCalculate(Histogram* histogram, const PixelRegion* region, const PixelRegion* mask)
{
    if (!histogram || !region)
        return;
    const bool alpha = PixelRegionHasAlpha(region);
    const int colourBytes = region->bytesPerPixel;
    const int bytes = colourBytes + (alpha ? 1 : 0);
    // Discards earlier counts. Three colour bytes with alpha give 5 channels: value, three
    // colours, alpha. An unsupported layout returns with these channels zeroed.
    histogram->channels.assign(std::size_t(std::max(bytes, 0) + 1), {});
    if (colourBytes < 1 || bytes > 4)
        return;
    auto& bins = histogram->channels;
    for (int row = 0; row < region->height; ++row) {
        std::uint8_t *colour = nullptr, *alphaRow = nullptr, *maskRow = nullptr, *maskAlpha = nullptr;
        if (!PixelRegionRow(region, row, colour, alphaRow))
            return;
        // A mask shorter than the region ends the count after its last row; what was counted so
        // far stays.
        if (mask && (row >= mask->height || !PixelRegionRow(mask, row, maskRow, maskAlpha)))
            return;
        const int width = mask ? std::min(region->width, mask->width) : region->width;
        for (int x = 0; x < width; ++x) {
            // A mask byte of 51 adds 51 / 255 = 0.2 to a bin, and 255 adds a whole pixel.
            const double weight = maskRow ? maskRow[x * mask->bytesPerPixel] / 255.0 : 1.0;
            const std::uint8_t* p = colour + x * colourBytes;
            if (colourBytes == 1) {
                bins[0][p[0]] += weight;
                if (alpha)
                    bins[1][alphaRow[x]] += weight;
                continue;
            }
            // Colour bytes go to channels 1.., the value to channel 0, alpha after the colours.
            std::uint8_t largest = 0;
            // Bytes 10, 200 and 60 go to channels 1, 2 and 3, and the largest, 200, to channel 0.
            for (int k = 0; k < colourBytes; ++k) {
                bins[k + 1][p[k]] += weight;
                largest = std::max(largest, p[k]);
            }
            bins[0][largest] += weight;
            if (alpha)
                bins[colourBytes + 1][alphaRow[x]] += weight;
        }
    }
}

void HistogramOfImage(Histogram* histogram, CDibImage* image)
{
    if (!histogram || !image)
        return;
    PixelRegion region;
    PixelRegionInit(&region, image, 0, 0, image->GetSize().cx, image->GetSize().cy, 0);
    HistogramCalculate(histogram, &region, nullptr);
}

double HistogramGetValue(const Histogram* histogram, int channel, int bin)
{
    if (!histogram || channel < 0 || channel >= int(histogram->channels.size()) || bin < 0 || bin > 255)
        return 0;
    return histogram->channels[channel][bin];
}

double HistogramGetMaximum(const Histogram* histogram, int channel)
{
    if (!histogram || channel < 0 || channel >= int(histogram->channels.size()))
        return 0;
    return *std::max_element(histogram->channels[channel].begin(), histogram->channels[channel].end());
}

double HistogramGetCount(const Histogram* histogram, int first, int last)
{
    double sum = 0;
    // Reads channel 0 alone. A range of -5 to 300 is clamped to 0 to 255, and first beyond last
    // sums to 0.
    for (int bin = std::max(first, 0); bin <= std::min(last, 255); ++bin)
        sum += HistogramGetValue(histogram, 0, bin);
    return sum;
}

int HistogramLastChannel(const Histogram* histogram)
{
    return histogram ? int(histogram->channels.size()) - 1 : -1;
}

} // namespace app

// The histogram widget of the adjustment dialogs: one channel of a histogram on a logarithmic
// scale, drawn on a picture of its own, with a range the user drags over it.
#pragma once

#include "engine/document/ImageMap.h"

#include <QImage>

#include <cstdint>
#include <functional>

namespace engine {

struct Histogram;

// Who is told a changed range.
enum HistogramOwner : int {
    kHistogramOwnerThreshold = 21,
    kHistogramOwnerLevels = 23,
    kHistogramOwnerDialog = 24,
};

struct HistogramView {
    std::int32_t width = 0; // the requested size plus 2
    std::int32_t height = 0;
    std::int32_t channel = 0; // 0 value, 1 red, 2 green, 3 blue, 4 alpha
    const Histogram* histogram = nullptr;
    std::int32_t rangeStart = 0; // -1: no range shown
    std::int32_t rangeEnd = 255;
    std::int32_t owner = 0;
    QImage picture; // what the dialog's control shows
    // Told the range, lower end first; the owning dialog sets it (levels leaves it empty).
    std::function<void(int start, int end)> rangeChanged;
};

HistogramView* HistogramViewNew(int width, int height, int owner);
void HistogramViewFree(HistogramView* view);
void HistogramViewSetHistogram(HistogramView* view, const Histogram* histogram);
void HistogramViewSetRange(HistogramView* view, int start, int end);
void HistogramViewSetChannel(HistogramView* view, int channel);
// Flag 1 the histogram, 2 the range.
void HistogramViewDraw(HistogramView* view, int flags);
void HistogramViewEvent(HistogramView* view, const AdjustmentWidgetEvent& event);
void HistogramViewMotion(HistogramView* view, const AdjustmentWidgetEvent& event);
// The histogram's channel that holds the colour of a dialog channel (red and blue swap places,
// the histogram counting by stored byte).
int HistogramChannelOf(int channel);

// The Histogram dialog's figures of a range of one channel.
struct HistogramFigures {
    double mean = 0;
    double standardDeviation = 0;
    double median = 0;
    double totalPixels = 0;
    double count = 0;
    double percentile = 0; // a fraction
};
// False for a histogram without a colour channel.
bool HistogramFiguresOf(const Histogram* histogram, int channel, int start, int end, HistogramFigures* out);

} // namespace engine

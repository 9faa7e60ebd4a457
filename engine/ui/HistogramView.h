// The histogram widget of the adjustment dialogs: one channel of a histogram on a logarithmic
// scale, drawn on a picture of its own, with a range the user drags over it.
#pragma once

#include "engine/document/ImageMap.h"

#include <QImage>

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace engine {

struct Histogram;
class CDibImage;
class CImageObjectView;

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

// The Histogram dialog's fields as it shows them.
struct HistogramDialogTexts {
    std::string mean;
    std::string standardDeviation;
    std::string median;
    std::string totalPixels;
    std::string range;
    std::string count;
    std::string percentile;
};

// What the Histogram dialog window does for its record.
class HistogramDialogWindow {
public:
    virtual ~HistogramDialogWindow() = default;
    virtual void Show() = 0;
    virtual void Hide() = 0;
    // Moves the texts into the dialog's controls.
    virtual void ShowValues(const HistogramDialogTexts& texts) = 0;
};

struct HistogramRecord {
    HistogramDialogWindow* dialog = nullptr; // not owned; none: the figures are kept, not shown
    HistogramView* widget = nullptr; // 256 x 150, reporting to this record
    Histogram* histogram = nullptr;
    HistogramFigures figures;
    CDibImage* layer = nullptr;
    std::int32_t channel = 0;
    HistogramDialogTexts texts; // what was last shown
    std::vector<std::string> channelNames;
    std::int32_t listSelection = 0;
};

// The process's one record, made at the first call.
HistogramRecord* HistogramRecordNew();
// Counts the whole layer (the caller passes the view's active image) and shows its figures.
HistogramRecord* HistogramToolInit(CImageObjectView* view, CDibImage* layer);
void HistogramDialogHide();
// The widget shows the record's channel, which the dialog has stored.
void HistogramSetChannel(HistogramRecord* record);
// The figures of the range start..end; nothing without a record or a colour channel.
void HistogramDialogUpdate(int start, int end);
void HistogramDialogShowValues(HistogramRecord* record, int start, int end);
// Fills the tool table's row of kToolHistogram: init opens the dialog on the view's active
// image; halt and free hide it.
void RegisterHistogramTool();

} // namespace engine

// The histogram widget draws into its own picture: bars on a logarithmic scale and the dragged
// range inverted over them, so that drawing the range twice takes it away again.
#include "engine/ui/HistogramView.h"

#include "engine/core/DibImage.h"
#include "engine/core/ProfileValues.h"
#include "engine/core/Utilities.h"
#include "engine/document/AdjustmentTools.h"
#include "engine/pixel/histogram.h"
#include "engine/pixel/paint_core.h"
#include "engine/pixel/tools.h"

#include <QApplication>
#include <QPainter>
#include <QPalette>

#include <algorithm>
#include <cmath>

namespace engine {

namespace {

// Hands the range on with the lower end first, since a drag to the left leaves rangeEnd below
// rangeStart. A levels view is skipped even when it has a callback.
void tellOwner(HistogramView* view)
{
    if (view->rangeChanged && view->owner != kHistogramOwnerLevels)
        view->rangeChanged(std::min(view->rangeStart, view->rangeEnd), std::max(view->rangeStart, view->rangeEnd));
}

// Turns a column of the picture into a level. Column 1 stands for level 0, hence the 256 taken
// off: in a view 258 wide, x = 100 gives (25600 - 256) / 256 = 99. A drag may leave the widget on
// either side, so the result is held to 0..255.
int binAt(const HistogramView* view, int x)
{
    // At least 1, so that a view of no width does not divide by zero.
    const int span = std::max(view->width - 2, 1);
    return std::clamp((x * 256 - 256) / span, 0, 255);
}

// Repaints the whole picture, which also wipes out a range inverted over it. The range has to be
// drawn again afterwards, or the next drawRange meant to erase it would show it instead.
void drawBars(HistogramView* view)
{
    const int w = view->width - 2, h = view->height - 2, bottom = view->height - 1;
    QPainter dc(&view->picture);
    // The whole picture: the bar of level 255 stands in column w and the range reaches row h.
    dc.fillRect(view->picture.rect(), QApplication::palette().color(QPalette::Button));
    dc.setPen(Qt::black);
    dc.drawLine(1, bottom, w, bottom);
    const Histogram* hist = view->histogram;
    const int channel = HistogramChannelOf(view->channel);
    // Without a histogram, or with one too small for the channel, the background and the base line
    // are all that is drawn.
    if (!hist || channel >= hist->channels)
        return;
    // The tallest bin fills the height h. With a maximum of 1000 and h = 150, a count of 20 gives
    // 2.996 * 150 / 6.908, a bar of 65. A count of 1 has logarithm 0 and so shows no bar, just
    // like an empty bin.
    const double m = HistogramMaximum(hist, channel);
    // A tallest bin of 1 would make the scale's logarithm 0.
    const double scale = m > 1 ? std::log(m) : 1.0;
    for (int i = 0; i < 256; ++i) {
        const double count = HistogramValue(hist, channel, i);
        const int v = count > 0 ? static_cast<int>(std::log(count) * h / scale) : 0;
        // At w = 256 each level has its own column. A narrower view puts several levels in one
        // column, where the tallest bar covers the others: at w = 128, levels 0 and 1 both fall on
        // column 1.
        const int x = i * w / 256 + 1;
        if (v > 0)
            dc.drawLine(x, bottom, x, view->height - v - 1);
    }
}

// Inverts the pixels under the range, so it is a switch and not a plain drawing call. To move the
// range, call it with the old ends still in the view, change them, then call it again.
void drawRange(HistogramView* view)
{
    if (view->rangeStart < 0)
        return;
    const int w = view->width - 2, bottom = view->height - 1;
    const int lo = std::min(view->rangeStart, view->rangeEnd), hi = std::max(view->rangeStart, view->rangeEnd);
    QPainter dc(&view->picture);
    // This mode inverts what is already in the picture and ignores the source colour, so the black
    // given to fillRect has no effect.
    dc.setCompositionMode(QPainter::RasterOp_NotDestination);
    // For the full range 0..255 at w = 256 this gives left = 1 and right = 257, that is columns 1
    // to 256. The fill stops one row above the base line.
    const int left = w * lo / 256 + 1, right = w * hi / 256 + 2; // right and bottom exclusive
    dc.fillRect(QRect(left, 1, right - left, bottom - 1), Qt::black);
}

} // namespace

// The mapping is its own inverse: 1 and 3 change places, and other channels pass through
// unchanged.
int HistogramChannelOf(int channel)
{
    return channel == 1 ? 3 : channel == 3 ? 1 : channel;
}

// The two extra pixels each way leave an edge around the drawing area. The caller releases the
// view with HistogramViewFree.
HistogramView* HistogramViewNew(int width, int height, int owner)
{
    auto* view = new HistogramView;
    view->width = width + 2;
    view->height = height + 2;
    view->owner = owner;
    view->picture = QImage(view->width, view->height, QImage::Format_RGB32);
    view->picture.fill(QApplication::palette().color(QPalette::Button));
    return view;
}

void HistogramViewFree(HistogramView* view)
{
    delete view;
}

// The view keeps the pointer without owning the histogram, so the histogram has to outlive its use
// here.
void HistogramViewSetHistogram(HistogramView* view, const Histogram* histogram)
{
    if (!view)
        return;
    view->histogram = histogram;
    // A channel the new histogram lacks falls back to 0. HistogramViewSetChannel then draws and
    // reports by itself, so the owner is told twice in this case.
    if (histogram && HistogramChannelOf(view->channel) >= histogram->channels)
        HistogramViewSetChannel(view, 0);
    HistogramViewDraw(view, 3);
    tellOwner(view);
}

// Moves the range on the picture without telling the owner, unlike the histogram and channel
// setters.
void HistogramViewSetRange(HistogramView* view, int start, int end)
{
    if (!view)
        return;
    drawRange(view);
    view->rangeStart = start;
    view->rangeEnd = end;
    drawRange(view);
}

void HistogramViewSetChannel(HistogramView* view, int channel)
{
    if (!view)
        return;
    view->channel = channel;
    HistogramViewDraw(view, 3);
    tellOwner(view);
}

// The bars must come first because they clear the picture. Flag 2 alone toggles the range: it
// appears if it was absent and disappears if it was shown.
void HistogramViewDraw(HistogramView* view, int flags)
{
    if (!view)
        return;
    if (flags & 1)
        drawBars(view);
    if (flags & 2)
        drawRange(view);
}

void HistogramViewEvent(HistogramView* view, const AdjustmentWidgetEvent& event)
{
    if (!view)
        return;
    switch (event.kind) {
    case kWidgetPaint:
        HistogramViewDraw(view, 3);
        break;
    case kWidgetPress:
        // A press takes the old range off and starts a new one of a single level. Dragging then
        // moves rangeEnd alone, and the owner hears of the result at the release.
        drawRange(view);
        view->rangeStart = view->rangeEnd = binAt(view, event.x);
        drawRange(view);
        break;
    case kWidgetDrag:
        HistogramViewMotion(view, event);
        break;
    case kWidgetRelease:
        tellOwner(view);
        break;
    default:
        break;
    }
}

void HistogramViewMotion(HistogramView* view, const AdjustmentWidgetEvent& event)
{
    if (!view)
        return;
    drawRange(view);
    view->rangeEnd = binAt(view, event.x);
    drawRange(view);
}

bool HistogramFiguresOf(const Histogram* histogram, int channel, int start, int end, HistogramFigures* out)
{
    if (!histogram || !out || HistogramChannels(histogram) < 1)
        return false;
    // The pixel counts below are taken without a channel; the mean, deviation and median use the
    // mapped one.
    const int mapped = HistogramChannelOf(channel);
    out->totalPixels = HistogramCount(histogram, 0, 255);
    out->count = HistogramCount(histogram, start, end);
    out->mean = HistogramMean(histogram, mapped, start, end);
    out->standardDeviation = HistogramStdDev(histogram, mapped, start, end);
    out->median = HistogramMedian(histogram, mapped, start, end);
    // 250 pixels in the range out of 1000 give 0.25. An empty histogram gives 0 instead of a
    // division by zero.
    out->percentile = out->totalPixels > 0 ? out->count / out->totalPixels : 0;
    return true;
}

namespace {

// Made by the tool's first use and kept for the process.
HistogramRecord* g_histogramRecord = nullptr;

// printf's "%*.*f" in the C notation, whatever the user's locale.
std::string fixedWidth(double value, int width, int decimals)
{
    std::string text = FormatFixed(value, decimals);
    // Pads on the left: a text of 2 characters at width 8 gets 6 spaces in front. A longer text is
    // kept whole.
    if (static_cast<int>(text.size()) < width)
        text.insert(0, static_cast<std::size_t>(width) - text.size(), ' ');
    return text;
}

} // namespace

HistogramRecord* HistogramRecordNew()
{
    if (!g_histogramRecord) {
        auto* r = new HistogramRecord;
        r->widget = HistogramViewNew(256, 150, kHistogramOwnerDialog);
        // The callback carries no record; HistogramDialogUpdate finds it through
        // g_histogramRecord.
        r->widget->rangeChanged = [](int start, int end) { HistogramDialogUpdate(start, end); };
        r->histogram = HistogramNew();
        g_histogramRecord = r;
    }
    return g_histogramRecord;
}

HistogramRecord* HistogramToolInit(CImageObjectView*, CDibImage* layer)
{
    HistogramRecord* r = HistogramRecordNew();
    if (r->dialog)
        r->dialog->Show();
    r->layer = layer;
    // The whole layer, whatever is selected.
    if (layer) {
        PixelRegion region;
        PixelRegionInit(&region, layer, 0, 0, layer->width, layer->height, false);
        HistogramCalculate(r->histogram, &region, nullptr);
    }
    // The range is set first because HistogramViewSetHistogram reports it to the callback, which
    // works out the figures for 0..255. That call also repaints the picture in full.
    HistogramViewSetRange(r->widget, 0, 255);
    HistogramViewSetHistogram(r->widget, r->histogram);
    r->channelNames = AdjustmentChannelNames(false);
    r->listSelection = ReadProfileChoice("histogram", "channel", 0, static_cast<int>(r->channelNames.size()) - 1);
    return r;
}

// Also lets go of the view and drawable, but just when the histogram is the active tool, so
// another tool's record is left alone.
void HistogramDialogHide()
{
    HistogramRecord* r = g_histogramRecord;
    if (r && r->dialog)
        r->dialog->Hide();
    if (ToolRecord* tool = ActiveTool(); tool && tool->type == kToolHistogram) {
        tool->view = nullptr;
        tool->drawable = nullptr;
    }
}

// The channel must be in the record before this call: the widget's report leads to
// HistogramDialogUpdate, which reads r->channel for the new figures.
void HistogramSetChannel(HistogramRecord* r)
{
    if (r)
        HistogramViewSetChannel(r->widget, r->channel);
}

void HistogramDialogUpdate(int start, int end)
{
    HistogramRecord* r = g_histogramRecord;
    if (!r || !HistogramFiguresOf(r->histogram, r->channel, start, end, &r->figures))
        return;
    HistogramDialogShowValues(r, start, end);
}

void HistogramDialogShowValues(HistogramRecord* r, int start, int end)
{
    if (!r || !r->dialog)
        return;
    const HistogramFigures& f = r->figures;
    HistogramDialogTexts& t = r->texts;
    t.mean = fixedWidth(f.mean, 3, 1);
    t.standardDeviation = fixedWidth(f.standardDeviation, 3, 1);
    t.median = fixedWidth(f.median, 3, 1);
    t.totalPixels = fixedWidth(f.totalPixels, 8, 0);
    t.range = std::to_string(start) + ".." + std::to_string(end);
    t.count = fixedWidth(f.count, 8, 0);
    // The fraction becomes a percentage here, so 0.25 is shown as 25.00.
    t.percentile = fixedWidth(f.percentile * 100, 2, 2);
    r->dialog->ShowValues(t);
}

namespace {

void histogramControl(ToolRecord*, int action, CImageObjectView*)
{
    if (action == kToolHalt)
        HistogramDialogHide();
}

ToolRecord* histogramNew()
{
    return AdjustmentToolNew(kToolHistogram, "Histogram", histogramControl);
}

void histogramFree(ToolRecord* tool)
{
    HistogramDialogHide();
    AdjustmentToolFreePrivate(tool);
}

void histogramInit(CImageObjectView* view)
{
    AdjustmentDialogHost* host = GetAdjustmentDialogHost();
    if (host)
        host->Prepare(kToolHistogram);
    // Runs between Prepare and Show, so the figures are worked out before the host shows the
    // dialog. Without a host the record is filled all the same.
    HistogramToolInit(view, GetPaintCoreServices().ActiveImage(view));
    if (host)
        host->Show(kToolHistogram);
}

} // namespace

void RegisterHistogramTool()
{
    RegisterToolType(kToolHistogram, ToolTableRow { histogramNew, histogramFree, histogramInit });
}

} // namespace engine

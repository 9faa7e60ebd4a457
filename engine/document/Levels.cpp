// Levels on the engine's layers: the table of each channel, the automatic stretch, the gamma
// handle of the input slider and the levels file.
#include "engine/document/Levels.h"

#include "engine/core/DibImage.h"
#include "engine/core/ProfileValues.h"
#include "engine/document/CImageDoc.h"
#include "engine/document/Sprite.h"
#include "engine/pixel/channel.h"
#include "engine/pixel/tools.h"
#include "engine/res/resource.h"
#include "platform/files.h"

#include <algorithm>
#include <cmath>
#include <memory>

namespace engine {

namespace {

// The tables number channels by stored byte (blue, green, red, alpha): table entry k + 1 takes
// the settings of this levels channel.
constexpr int kChannelOfTable[5] = { 0, 3, 2, 1, 4 };
// The histogram channel holding a levels channel's colour.
constexpr int kHistogramChannelOf[5] = { 0, 3, 2, 1, 4 };

// Puts back every channel slot that a levels file can hold, so no value from an earlier use of the
// record carries into a new adjustment.
void resetAll(LevelsRecord* r)
{
    for (int c = 0; c < platform::kLevelsFileChannels; ++c)
        LevelsResetChannel(r, c);
}

// Shared start of the dialog, the dialogless record and LevelsAutoApply. Any adjustment still held
// in imageMap must be ended before ImageMapCreate, because that pointer is overwritten below.
void open(LevelsRecord* r, CImageObjectView* view, CDibImage* layer)
{
    if (r->imageMap) // an adjustment still open puts its layer back first
        ImageMapAbort(r->imageMap);
    r->channel = 0;
    r->preview = 1;
    resetAll(r);
    r->layer = layer;
    r->colour = 1;
    r->imageMap = ImageMapCreate(view, layer, res::IDS_UNDO_LEVEL);
    // The lookup table and histogram are created once and reused by later openings of the same
    // record; LevelsAutoApply, whose record is local, frees its own.
    if (!r->lut)
        r->lut = LookupTableNew();
    if (!r->histogram)
        r->histogram = HistogramNew();
    // The counts come from the active image of the layer's document; the layer passed in only
    // leads to that document. Without a layer the call returns false and leaves the histogram
    // untouched.
    HistogramOfActiveLayer(r->histogram, layer ? layer->document : nullptr);
    LevelsRefresh(r);
}

void previewWhenOn(LevelsRecord* r)
{
    if (r->preview)
        LevelsPreview(r);
}

// Samples are stored blue, green, red, alpha, while levels channels run overall, red, green, blue,
// alpha. For bytes 10, 200, 90 channel 0 gives 200 (the largest), channel 1 gives 90 and channel 3
// gives 10. Channel 4 reads a fourth byte, so the sample must have one.
int sampleValue(const std::uint8_t* s, int channel)
{
    switch (channel) {
    case 0: return std::max({ s[0], s[1], s[2] });
    case 1: return s[2];
    case 2: return s[1];
    case 3: return s[0];
    default: return s[3];
    }
}

// Stretches levels 0..255 over slider positions 0..256 with integer division: 255 lands on 256,
// while 128 stays at 128.
int handleX(int level)
{
    return level * 256 / 255;
}

// Turns a slider position into a level, dropping the fraction: 256 gives 255 and 128 gives 127
// (from 127.5). Positions off the slider give levels out of range, so the callers clamp the
// result.
int levelAt(int x)
{
    return static_cast<int>(x / 256.0 * 255);
}

std::unique_ptr<CDibImage> newBar()
{
    return NewLayerImage(kLevelsBarWidth, kLevelsBarHeight, 24, false);
}

// Rows of a bar: one colour per column.
template <typename ColourOf>
void fillRows(CDibImage* bar, int firstRow, int endRow, ColourOf colourOf)
{
    // Records opened without the dialog are given no bars; drawing into them is simply skipped.
    if (!bar)
        return;
    for (int x = 0; x < kLevelsBarWidth; ++x) {
        const platform::COLORREF c = colourOf(x);
        for (int y = firstRow; y < endRow; ++y)
            bar->SetPixelRGB(x, y, c);
    }
}

platform::COLORREF grey(int v)
{
    return AdjustmentChannelColour(0, v);
}

void drawInputBar(LevelsRecord* r)
{
    const int c = std::clamp(r->channel, 0, 4);
    // A bar column is used directly as the index of a level, so kLevelsBarWidth must not exceed
    // the 256 entries of a transfer table.
    const auto& t = r->transfers;
    // The top rows show where each level goes; the colour channels are shown together.
    fillRows(r->inputBar.get(), 0, 7, [&](int x) {
        return c == 0 || c == 4 ? grey(t[c][x]) : platform::RGB(t[1][x], t[2][x], t[3][x]);
    });
    // The remaining rows are an unchanged grey ramp, so each column shows an input level beneath
    // the result drawn above it.
    fillRows(r->inputBar.get(), 7, kLevelsBarHeight, grey);
}

void drawOutputBar(LevelsRecord* r)
{
    const int c = std::clamp(r->channel, 0, 4);
    fillRows(r->outputBar.get(), 0, kLevelsBarHeight, [c](int x) { return AdjustmentChannelColour(c, x); });
}

// The dialog is closed: the active tool no longer works on the view.
void releaseTool(const LevelsRecord* r)
{
    // A dialogless record never took the tool over, so the tool's view and drawable are left
    // alone.
    if (r->dialogLess)
        return;
    if (ToolRecord* tool = ActiveTool(); tool && tool->type == kToolLevels) {
        tool->view = nullptr;
        tool->drawable = nullptr;
    }
}

// The usual end of a change to the values: tables, handles and window are brought up to date
// first, then the layer if the preview is on.
void refreshAndPreview(LevelsRecord* r, int flags)
{
    LevelsRefresh(r, flags);
    previewWhenOn(r);
}

// The input handle nearest to x, the first of low, gamma and high on a tie.
int nearestInputHandle(const LevelsRecord* r, int x)
{
    int best = kHandleLowInput;
    for (int h : { kHandleGamma, kHandleHighInput })
        if (std::abs(x - r->handles[h]) < std::abs(x - r->handles[best]))
            best = h;
    return best;
}

// Changes only the values. The gamma case measures against the handle positions left by the last
// LevelsRefresh, so callers refresh after each move to keep the two in step.
void moveInputHandle(LevelsRecord* r, int x)
{
    platform::LevelsFileValues& v = r->values;
    const int c = std::clamp(r->channel, 0, 4);
    switch (r->activeHandle) {
    case kHandleLowInput:
        // Low input stops at high input, and high input at low input below, so a drag cannot make
        // them cross.
        v.lowInput[c] = std::clamp(levelAt(x), 0, v.highInput[c]);
        break;
    case kHandleHighInput:
        v.highInput[c] = std::clamp(levelAt(x), v.lowInput[c], 255);
        break;
    case kHandleGamma: {
        const int low = r->handles[kHandleLowInput], high = r->handles[kHandleHighInput];
        const double half = (high - low) / 2.0;
        // This test also guarantees low < high, which the clamp below requires.
        if (half <= 0)
            break; // no span to read a gamma from
        // The position within the span becomes a power of ten: the low end gives gamma 10, the
        // middle 1, the high end 0.1. With handles at 0 and 256, x = 64 is half way from the
        // middle to the low end, so gamma is 10^0.5, kept as 3.16. LevelsRefresh does the reverse
        // and puts 3.16 back at 64.
        const int at = std::clamp(x, low, high);
        // Kept to the two decimals the gamma field shows.
        v.gamma[c] = std::round(100 / std::pow(10.0, (at - (low + half)) / half)) / 100;
        break;
    }
    default:
        break;
    }
}

void moveOutputHandle(LevelsRecord* r, int x)
{
    platform::LevelsFileValues& v = r->values;
    const int c = std::clamp(r->channel, 0, 4);
    // Low and high output may cross: that inverts the channel.
    const int level = std::clamp(levelAt(x), 0, 255);
    if (r->activeHandle == kHandleHighOutput)
        v.highOutput[c] = level;
    else
        v.lowOutput[c] = level;
}

} // namespace

LevelsRecord::LevelsRecord() = default;
// Defined here, where CDibImage is a complete type, as destroying the owned bars requires.
LevelsRecord::~LevelsRecord() = default;

// Fills the five input curves: the level is placed between low and high input, clamped to 0..1 and
// raised to 1 / gamma. With low 50, high 200 and gamma 2, level 125 becomes 0.5, then 0.707, then
// 180. The output range is not part of these tables; it reaches the layer through LevelsLutSetup.
void LevelsCalculateTransfers(LevelsRecord* r)
{
    if (!r)
        return;
    const platform::LevelsFileValues& v = r->values;
    for (int c = 0; c < 5; ++c) {
        const int span = v.highInput[c] - v.lowInput[c];
        const double gamma = v.gamma[c];
        for (int i = 0; i < 256; ++i) {
            double b = i - v.lowInput[c];
            // With low and high equal the division is skipped and the curve becomes a step: at 100
            // for both, level 100 gives 0 and level 101 gives 255.
            if (span != 0)
                b /= span;
            b = std::clamp(b, 0.0, 1.0);
            if (gamma > 0 && std::isfinite(gamma))
                b = std::pow(b, 1 / gamma);
            r->transfers[c][i] = static_cast<std::uint8_t>(std::clamp(b * 255 + 0.5, 0.0, 255.0));
        }
    }
}

bool HistogramOfActiveLayer(Histogram* histogram, CImageDoc* document)
{
    CDibImage* layer = document ? document->GetActiveImage() : nullptr;
    if (!layer || !histogram)
        return false;
    int x1 = 0, y1 = 0, x2 = 0, y2 = 0;
    const bool selected = layer->GetSelectionBounds(document, &x1, &y1, &x2, &y2);
    // The bounds are cut to the layer before the region is set up, so the histogram reads no
    // pixels outside it.
    x1 = std::clamp(x1, 0, layer->width), x2 = std::clamp(x2, 0, layer->width);
    y1 = std::clamp(y1, 0, layer->height), y2 = std::clamp(y2, 0, layer->height);
    PixelRegion region, mask;
    PixelRegionInit(&region, layer, x1, y1, x2 - x1, y2 - y1, false);
    const bool masked
        = selected && document->selection && document->selection->mask && !document->NothingSelected();
    // The selection mask is addressed in document coordinates, so the layer's offset is added:
    // column 10 of a layer placed at 40 reads mask column 50. The mask region has the same size as
    // the layer region, which keeps the two in step.
    if (masked)
        PixelRegionInit(
            &mask, document->selection->mask, x1 + layer->offsetX, y1 + layer->offsetY, x2 - x1, y2 - y1, false);
    return HistogramCalculate(histogram, &region, masked ? &mask : nullptr);
}

// One record serves the dialog for the life of the program; every call returns the same address.
LevelsRecord* LevelsDialogRecord()
{
    static LevelsRecord record;
    return &record;
}

// The bars must exist before the refreshes below, which draw into them. The mode is set to dialog
// before open, and the window gets its histogram only after open has counted it.
LevelsRecord* LevelsToolInit(CImageObjectView* view, CDibImage* layer)
{
    LevelsRecord* r = LevelsDialogRecord();
    r->dialogLess = 0;
    r->inputBar = newBar();
    r->outputBar = newBar();
    open(r, view, layer);
    constexpr int kFields = kLevelsFieldLowInput | kLevelsFieldGamma | kLevelsFieldHighInput |
        kLevelsFieldLowOutput | kLevelsFieldHighOutput;
    LevelsRefresh(r, kFields | kLevelsPaintSliders);
    LevelsRefresh(r, kLevelsInputBar | kLevelsOutputBar);
    // The whole histogram is shown, with no range over it.
    if (r->window)
        r->window->ShowHistogram(r->histogram);
    r->channelNames = AdjustmentChannelNames(layer && layer->alpha);
    // Only listSelection takes the stored choice; the channel being edited stays at 0, where open
    // put it, until LevelsSetChannel is called.
    r->listSelection = ReadProfileChoice("levels", "channel", 0, static_cast<int>(r->channelNames.size()) - 1);
    return r;
}

// Uses a record of its own, so it does not disturb an adjustment held by the dialog. A second call
// returns the same record and aborts whatever adjustment the first one left open.
LevelsRecord* LevelsStart(CImageObjectView* view, CDibImage* layer)
{
    static LevelsRecord record;
    record.dialogLess = 1;
    open(&record, view, layer);
    return &record;
}

// These settings are the identity: with inputs and outputs at 0 and 255 and gamma 1, each level
// maps to itself. Neither tables nor window are touched, so the caller refreshes.
void LevelsResetChannel(LevelsRecord* r, int c)
{
    if (!r || c < 0 || c >= platform::kLevelsFileChannels)
        return;
    r->values.lowInput[c] = 0;
    r->values.gamma[c] = 1.0;
    r->values.highInput[c] = 255;
    r->values.lowOutput[c] = 0;
    r->values.highOutput[c] = 255;
}

// Derives everything that depends on the values: the transfers, the lookup table and the handle
// positions on every call, and the bars and the window only for the flags given. Code that changes
// a value must come through here before the handles or the table are used again.
void LevelsRefresh(LevelsRecord* r, int flags)
{
    if (!r)
        return;
    LevelsCalculateTransfers(r);
    const platform::LevelsFileValues& v = r->values;
    if (r->lut) {
        int lowIn[5], highIn[5], lowOut[5], highOut[5];
        double gamma[5];
        for (int k = 0; k < 5; ++k) {
            // Entry 0 is the overall channel and entry 1 the first stored byte, blue, so k = 1
            // reads channel 3.
            const int c = kChannelOfTable[k];
            lowIn[k] = v.lowInput[c], highIn[k] = v.highInput[c];
            lowOut[k] = v.lowOutput[c], highOut[k] = v.highOutput[c];
            gamma[k] = v.gamma[c];
        }
        // The layer is null once LevelsApply or LevelsCancel has ended the adjustment, so a later
        // refresh passes null here.
        LevelsLutSetup(r->lut, gamma, lowIn, highIn, lowOut, highOut, AdjustmentChannelCount(r->layer));
    }
    const int c = std::clamp(r->channel, 0, 4);
    const int low = handleX(v.lowInput[c]), high = handleX(v.highInput[c]);
    // The gamma handle starts at the middle and moves by half the span for each factor of ten.
    // With handles at 0 and 256, gamma 1 gives 128; a gamma of 0.000001 would give 896 and is held
    // at 768.
    const double half = (high - low) / 2.0;
    r->handles[kHandleLowInput] = low;
    r->handles[kHandleHighInput] = high;
    // With both ends on one place there is no span to place the gamma in: it sits on them.
    // A gamma far outside what the handle can set still leaves the handle near the bar.
    r->handles[kHandleGamma] = half > 0 && v.gamma[c] > 0 && std::isfinite(v.gamma[c])
        ? static_cast<int>(std::clamp(low + half + half * std::log10(1 / v.gamma[c]) + 0.5, -512.0, 768.0))
        : low;
    r->handles[kHandleLowOutput] = handleX(v.lowOutput[c]);
    r->handles[kHandleHighOutput] = handleX(v.highOutput[c]);
    if (flags & kLevelsInputBar)
        drawInputBar(r);
    if (flags & kLevelsOutputBar)
        drawOutputBar(r);
    // The window is told last, when the bars and handles it may show are already up to date.
    if (r->window && flags)
        r->window->Refresh(flags);
}

// Always sets the overall channel, whichever one is being edited; LevelsSetGammaValue sets the
// current one. Written as !(gamma > 0), the test also turns away not-a-number.
void LevelsSetGamma(double gamma, LevelsRecord* r)
{
    if (!r || !(gamma > 0) || !std::isfinite(gamma))
        return;
    r->values.gamma[0] = gamma;
    LevelsRefresh(r);
    previewWhenOn(r);
}

void LevelsPreview(LevelsRecord* r)
{
    if (!r || !r->imageMap)
        return;
    // The table must be rebuilt from the current values first, since it is what the map function
    // is given. Once the adjustment has ended there is no image map and nothing is applied.
    LevelsRefresh(r);
    ImageMapApply(r->imageMap, ImageMapLookupTableFunc, r->lut);
}

// The dialog is hidden even when no adjustment is open; the rest needs one.
void LevelsApply(LevelsRecord* r)
{
    if (!r)
        return;
    if (r->window && !r->dialogLess)
        r->window->Hide();
    if (!r->imageMap)
        return;
    // What the values say now is what is kept: a preview shown earlier may be of values changed
    // since, while the preview was off.
    LevelsPreview(r);
    // The pointer is cleared after the commit, otherwise the next open would take it for an
    // unfinished adjustment and abort it.
    ImageMapCommit(r->imageMap);
    r->imageMap = nullptr;
    r->layer = nullptr;
    releaseTool(r);
}

void LevelsCancel(LevelsRecord* r)
{
    if (!r)
        return;
    if (r->window && !r->dialogLess)
        r->window->Hide();
    // Keeps later value changes from asking for a preview; the next open switches it on again.
    r->preview = 0;
    ImageMapAbort(r->imageMap);
    r->imageMap = nullptr;
    // Ended, the adjustment holds the layer no longer: a road may free it while the dialog's own
    // file chooser is still open, and the chooser's answer must not read it.
    r->layer = nullptr;
    releaseTool(r);
}

// Only stores the flag. It neither applies a preview nor takes back one already shown, so the
// caller does that.
void LevelsSetPreview(LevelsRecord* r, bool on)
{
    if (r)
        r->preview = on ? 1 : 0;
}

// Sets the input range so that about 0.6 percent of the count is cut off at each end. Gamma and
// outputs go back to neutral even when the histogram lacks the channel; the inputs then keep their
// values.
void LevelsAutoStretchChannel(LevelsRecord* r, const Histogram* h, int channel)
{
    if (!r || channel < 0 || channel > 4)
        return;
    platform::LevelsFileValues& v = r->values;
    v.gamma[channel] = 1.0;
    v.lowOutput[channel] = 0;
    v.highOutput[channel] = 255;
    const int hc = kHistogramChannelOf[channel];
    if (!h || hc >= h->channels)
        return;
    const double total = HistogramCount(h, 0, 255);
    if (total <= 0) {
        v.lowInput[channel] = v.highInput[channel] = 0;
        return;
    }
    const double* count = h->values[hc];
    constexpr double kClip = 0.006;
    double sum = 0;
    // Adds up bins from the dark end and stops when the next bin would take the share further from
    // 0.6 percent. With a total of 1000 and bins 2, 3, 10, the sum 5 is nearer than 15, so the low
    // input becomes 2, the first level not cut. If no bin stops the walk, as when every pixel is
    // at 0, the low input stays as it was.
    for (int i = 0; i < 255; ++i) {
        sum += count[i];
        if (std::abs((sum + count[i + 1]) / total - kClip) > std::abs(sum / total - kClip)) {
            v.lowInput[channel] = i + 1;
            break;
        }
    }
    sum = 0;
    // The same walk from the bright end, with the high input set to the level just below the last
    // bin cut.
    for (int n = 255; n > 0; --n) {
        sum += count[n];
        if (std::abs((sum + count[n - 1]) / total - kClip) > std::abs(sum / total - kClip)) {
            v.highInput[channel] = n - 1;
            break;
        }
    }
}

// Each sample may be null, which leaves its setting alone. Black and white are stored first, so a
// grey sample in the same call is measured against the new range; they stay stored even if the
// gamma is then refused.
void LevelsSetFromSamples(LevelsRecord* r, int channel, const std::uint8_t* black, const std::uint8_t* grey,
    const std::uint8_t* white)
{
    if (!r || channel < 0 || channel > 4)
        return;
    platform::LevelsFileValues& v = r->values;
    if (black)
        v.lowInput[channel] = sampleValue(black, channel);
    if (white)
        v.highInput[channel] = sampleValue(white, channel);
    if (!grey)
        return;
    const int a = sampleValue(grey, channel), lo = v.lowInput[channel], hi = v.highInput[channel];
    if (hi - lo <= 0 || a - lo < 0)
        return;
    // The small addition keeps a rounding error just below a whole number from losing a level when
    // the fraction is dropped.
    const int luminance = static_cast<int>(0.30 * grey[2] + 0.59 * grey[1] + 0.11 * grey[0] + 0.001) & 0xFF;
    // The gamma is chosen to carry the sample's channel value to its luminance. Over 0..255, blue
    // 64, green 128, red 64 has luminance 101, so red gets ln(64/255) / ln(101/255), about 1.49,
    // and level 64 then maps to 101.
    const double span = hi - lo;
    if (luminance / span <= 0)
        return;
    // A sample on the black point (ln 0) or a luminance filling the span (ln 1 = 0) says nothing
    // about the gamma: it stays as it is.
    const double gamma = std::log((a - lo) / span) / std::log(luminance / span);
    // A luminance larger than the span makes the quotient zero or negative, and the old gamma is
    // kept.
    if (std::isfinite(gamma) && gamma > 0)
        v.gamma[channel] = gamma;
}

// Runs a whole adjustment in one call on a local record, from open to commit, without touching the
// dialog's record. A sample takes precedence over the automatic stretch.
void LevelsAutoApply(CImageObjectView* view, CDibImage* layer, const std::uint8_t* sample, const double* gammas)
{
    if (!layer)
        return;
    LevelsRecord r;
    r.dialogLess = 1;
    open(&r, view, layer);
    // Given gammas go in before the loop below. For red, green and blue a gamma computed from the
    // sample replaces them, and the stretch sets them to 1.
    if (gammas)
        for (int c = 0; c < 5; ++c)
            if (gammas[c] > 0 && std::isfinite(gammas[c]))
                r.values.gamma[c] = gammas[c];
    // Red, green and blue alike, for the sample as for the stretch.
    for (int c = 1; c <= 3; ++c) {
        if (sample)
            LevelsSetFromSamples(&r, c, nullptr, sample, nullptr);
        else
            LevelsAutoStretchChannel(&r, r.histogram, c);
    }
    LevelsRefresh(&r);
    ImageMapApply(r.imageMap, ImageMapLookupTableFunc, r.lut);
    ImageMapCommit(r.imageMap);
    // open allocated these two for this local record, so they are released before it goes out of
    // scope.
    HistogramFree(r.histogram);
    LookupTableFree(r.lut);
}

void LevelsAuto(LevelsRecord* r)
{
    if (!r)
        return;
    if (r->colour) {
        // The overall channel is made neutral so that its curve does not act on top of the
        // separate stretches.
        LevelsResetChannel(r, 0);
        for (int c = 1; c <= 3; ++c)
            LevelsAutoStretchChannel(r, r->histogram, c);
    } else {
        LevelsAutoStretchChannel(r, r->histogram, 0);
    }
    refreshAndPreview(r, kLevelsRefreshAll);
}

// Resets the channel being edited, then refreshes and previews; the overload with a channel number
// only changes values.
void LevelsResetChannel(LevelsRecord* r)
{
    if (!r)
        return;
    LevelsResetChannel(r, r->channel);
    refreshAndPreview(r, kLevelsRefreshAll);
}

void LevelsReset(LevelsRecord* r)
{
    if (!r)
        return;
    for (int c = 0; c <= (r->colour ? 3 : 0); ++c) {
        LevelsResetChannel(r, c);
        LevelsAutoStretchChannel(r, r->histogram, c + 1);
    }
    refreshAndPreview(r, kLevelsRefreshAll);
}

// A press picks the nearest handle and moves it at once; drags then keep to that handle wherever
// the pointer goes. Press and drag only refresh the dialog's state, and the layer is previewed on
// release.
void LevelsInputEvent(LevelsRecord* r, const AdjustmentWidgetEvent& event)
{
    if (!r)
        return;
    constexpr int kDragged = kLevelsInputBar | kLevelsInputHandles | kLevelsPaintSliders;
    switch (event.kind) {
    case kWidgetPaint:
        if (!r->inputBar)
            r->inputBar = newBar();
        LevelsRefresh(r, kDragged);
        break;
    case kWidgetPress:
        r->activeHandle = nearestInputHandle(r, event.x);
        moveInputHandle(r, event.x);
        LevelsRefresh(r, kDragged);
        break;
    case kWidgetDrag:
        LevelsInputMotion(r, event);
        break;
    case kWidgetRelease: {
        const int field = r->activeHandle == kHandleLowInput ? kLevelsFieldLowInput | kLevelsFieldGamma
            : r->activeHandle == kHandleHighInput           ? kLevelsFieldGamma | kLevelsFieldHighInput
                                                            : kLevelsFieldGamma;
        // The gamma field alone is not repainted: the drag has already drawn its handle.
        refreshAndPreview(r, r->activeHandle == kHandleGamma ? field : field | kLevelsPaintSliders);
        break;
    }
    default:
        break;
    }
}

void LevelsInputMotion(LevelsRecord* r, const AdjustmentWidgetEvent& event)
{
    // activeHandle is shared by both sliders, so a drag that belongs to an output handle is
    // ignored here. The test relies on the input handles being numbered before the output ones.
    if (!r || r->activeHandle > kHandleHighInput)
        return;
    moveInputHandle(r, event.x);
    LevelsRefresh(r, kLevelsInputBar | kLevelsInputHandles | kLevelsPaintSliders);
}

void LevelsOutputEvent(LevelsRecord* r, const AdjustmentWidgetEvent& event)
{
    if (!r)
        return;
    // The output bar is left out while dragging: its colours depend on the channel alone, not on
    // the output values.
    constexpr int kDragged = kLevelsOutputHandles | kLevelsPaintSliders;
    switch (event.kind) {
    case kWidgetPaint:
        if (!r->outputBar)
            r->outputBar = newBar();
        LevelsRefresh(r, kDragged | kLevelsOutputBar);
        break;
    case kWidgetPress:
        // On a tie the low output handle is taken, for instance when both stand at 128.
        r->activeHandle = std::abs(event.x - r->handles[kHandleHighOutput]) <
                std::abs(event.x - r->handles[kHandleLowOutput])
            ? kHandleHighOutput
            : kHandleLowOutput;
        moveOutputHandle(r, event.x);
        LevelsRefresh(r, kDragged);
        break;
    case kWidgetDrag:
        LevelsOutputMotion(r, event);
        break;
    case kWidgetRelease:
        refreshAndPreview(r,
            kLevelsPaintSliders |
                (r->activeHandle == kHandleHighOutput ? kLevelsFieldHighOutput : kLevelsFieldLowOutput));
        break;
    default:
        break;
    }
}

void LevelsOutputMotion(LevelsRecord* r, const AdjustmentWidgetEvent& event)
{
    // The counterpart of the test in LevelsInputMotion: only the output handles, numbered from
    // kHandleLowOutput up, are moved here.
    if (!r || r->activeHandle < kHandleLowOutput)
        return;
    moveOutputHandle(r, event.x);
    LevelsRefresh(r, kLevelsOutputHandles | kLevelsPaintSliders);
}

namespace {

// Neither set contains a field flag, so these refreshes do not ask the window to update its number
// fields.
constexpr int kInputChanged = kLevelsInputBar | kLevelsInputHandles | kLevelsPaintSliders;
constexpr int kOutputChanged = kLevelsOutputBar | kLevelsOutputHandles | kLevelsPaintSliders;

// The field must lie in r->values, since the refresh reads the new value from there. An unchanged
// value returns early, which spares the layer another preview.
template <typename T>
void setValue(LevelsRecord* r, T* field, T value, int flags)
{
    if (*field == value)
        return;
    *field = value;
    refreshAndPreview(r, flags);
}

int current(const LevelsRecord* r)
{
    return std::clamp(r->channel, 0, 4);
}

} // namespace

// The value is limited by the other end of the range: with high input at 200, a typed 230 is
// stored as 200.
void LevelsSetLowInput(int value, LevelsRecord* r)
{
    if (!r)
        return;
    const int c = current(r);
    setValue(r, &r->values.lowInput[c], std::clamp(value, 0, r->values.highInput[c]), kInputChanged);
}

void LevelsSetHighInput(int value, LevelsRecord* r)
{
    if (!r)
        return;
    const int c = current(r);
    setValue(r, &r->values.highInput[c], std::clamp(value, r->values.lowInput[c], 255), kInputChanged);
}

void LevelsSetGammaValue(double value, LevelsRecord* r)
{
    // A gamma of 0 or below, or not a number, has no curve: the field's text is not taken.
    if (!r || !(value > 0) || !std::isfinite(value))
        return;
    setValue(r, &r->values.gamma[current(r)], value, kInputChanged);
}

// Unlike the inputs, each output is limited only to 0..255 and not by the other one.
void LevelsSetLowOutput(int value, LevelsRecord* r)
{
    if (r)
        setValue(r, &r->values.lowOutput[current(r)], std::clamp(value, 0, 255), kOutputChanged);
}

void LevelsSetHighOutput(int value, LevelsRecord* r)
{
    if (r)
        setValue(r, &r->values.highOutput[current(r)], std::clamp(value, 0, 255), kOutputChanged);
}

void LevelsSetChannel(int choice, LevelsRecord* r)
{
    if (!r)
        return;
    int shown = choice;
    if (r->colour) {
        r->channel = std::clamp(choice, 0, 4);
        shown = r->channel;
    } else {
        shown = choice >= 2 ? 1 : 0;
        r->channel = choice >= 2 ? 2 : 1;
    }
    if (r->window)
        r->window->ShowHistogramChannel(shown);
    // Changing the channel alters no values, so the window and handles are refreshed without a new
    // preview.
    LevelsRefresh(r, kLevelsRefreshAll);
}

// Parses straight into the record's values and does not refresh; LevelsLoadSave does that after a
// successful load.
bool LevelsReadFile(std::string_view text, LevelsRecord* record)
{
    return record && platform::LevelsFileParse(text, &record->values);
}

std::string LevelsWriteFile(const LevelsRecord& record) { return platform::LevelsFileText(record.values); }

bool LevelsLoadSave(LevelsRecord* r, bool load, const std::string& path)
{
    if (!r)
        return false;
    const bool done = platform::LoadOrSaveTextFile(
        load, path, [r](std::string_view text) { return LevelsReadFile(text, r); },
        [r] { return LevelsWriteFile(*r); });
    // Only a load changes the values, so a save needs no refresh. If the adjustment has ended
    // meanwhile, the preview finds no image map and leaves the layer alone.
    if (done && load)
        refreshAndPreview(r, kLevelsRefreshAll);
    return done;
}

} // namespace engine

// Levels on the engine's layers: the table of each channel, the automatic stretch, the gamma
// handle of the input slider and the levels file.
#include "engine/document/Levels.h"

#include "engine/core/DibImage.h"
#include "engine/document/CImageDoc.h"
#include "engine/pixel/channel.h"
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

void resetAll(LevelsRecord* r)
{
    for (int c = 0; c < platform::kLevelsFileChannels; ++c)
        LevelsResetChannel(r, c);
}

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
    if (!r->lut)
        r->lut = LookupTableNew();
    if (!r->histogram)
        r->histogram = HistogramNew();
    LevelsCountHistogram(layer, r->histogram);
    LevelsRefresh(r);
}

void previewWhenOn(LevelsRecord* r)
{
    if (r->preview)
        LevelsPreview(r);
}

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

int handleX(int level)
{
    return level * 256 / 255;
}

} // namespace

bool LevelsCountHistogram(CDibImage* layer, Histogram* histogram)
{
    if (!layer || !histogram || !layer->document)
        return false;
    CImageDoc* doc = layer->document;
    int x1 = 0, y1 = 0, x2 = 0, y2 = 0;
    const bool selected = layer->GetSelectionBounds(doc, &x1, &y1, &x2, &y2);
    x1 = std::clamp(x1, 0, layer->width), x2 = std::clamp(x2, 0, layer->width);
    y1 = std::clamp(y1, 0, layer->height), y2 = std::clamp(y2, 0, layer->height);
    PixelRegion region, mask;
    PixelRegionInit(&region, layer, x1, y1, x2 - x1, y2 - y1, false);
    const bool masked = selected && doc->selection && doc->selection->mask && !doc->NothingSelected();
    if (masked)
        PixelRegionInit(&mask, doc->selection->mask, x1 + layer->offsetX, y1 + layer->offsetY, x2 - x1, y2 - y1, false);
    return HistogramCalculate(histogram, &region, masked ? &mask : nullptr);
}

LevelsRecord* LevelsDialogRecord()
{
    static LevelsRecord record;
    return &record;
}

LevelsRecord* LevelsToolInit(CImageObjectView* view, CDibImage* layer)
{
    LevelsRecord* r = LevelsDialogRecord();
    r->dialogLess = 0;
    open(r, view, layer);
    return r;
}

LevelsRecord* LevelsStart(CImageObjectView* view, CDibImage* layer)
{
    static LevelsRecord record;
    record.dialogLess = 1;
    open(&record, view, layer);
    return &record;
}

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

void LevelsRefresh(LevelsRecord* r)
{
    if (!r)
        return;
    const platform::LevelsFileValues& v = r->values;
    if (r->lut) {
        int lowIn[5], highIn[5], lowOut[5], highOut[5];
        double gamma[5];
        for (int k = 0; k < 5; ++k) {
            const int c = kChannelOfTable[k];
            lowIn[k] = v.lowInput[c], highIn[k] = v.highInput[c];
            lowOut[k] = v.lowOutput[c], highOut[k] = v.highOutput[c];
            gamma[k] = v.gamma[c];
        }
        LevelsLutSetup(r->lut, gamma, lowIn, highIn, lowOut, highOut, AdjustmentChannelCount(r->layer));
    }
    const int c = std::clamp(r->channel, 0, 4);
    const int low = handleX(v.lowInput[c]), high = handleX(v.highInput[c]);
    const double half = (high - low) / 2.0;
    r->handles[kHandleLowInput] = low;
    r->handles[kHandleHighInput] = high;
    // With both ends on one place there is no span to place the gamma in: it sits on them.
    r->handles[kHandleGamma] = half > 0 && v.gamma[c] > 0 && std::isfinite(v.gamma[c])
        ? static_cast<int>(low + half + half * std::log10(1 / v.gamma[c]) + 0.5)
        : low;
    r->handles[kHandleLowOutput] = handleX(v.lowOutput[c]);
    r->handles[kHandleHighOutput] = handleX(v.highOutput[c]);
}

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
    LevelsRefresh(r);
    ImageMapApply(r->imageMap, ImageMapLookupTableFunc, r->lut);
}

void LevelsApply(LevelsRecord* r)
{
    if (!r || !r->imageMap)
        return;
    // A preview on the layer already holds the result.
    if (!r->preview || !r->imageMap->applied)
        LevelsPreview(r);
    ImageMapCommit(r->imageMap);
    r->imageMap = nullptr;
}

void LevelsCancel(LevelsRecord* r)
{
    if (!r)
        return;
    r->preview = 0;
    ImageMapAbort(r->imageMap);
    r->imageMap = nullptr;
}

void LevelsSetPreview(LevelsRecord* r, bool on)
{
    if (r)
        r->preview = on ? 1 : 0;
}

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
    for (int i = 0; i < 255; ++i) {
        sum += count[i];
        if (std::abs((sum + count[i + 1]) / total - kClip) > std::abs(sum / total - kClip)) {
            v.lowInput[channel] = i + 1;
            break;
        }
    }
    sum = 0;
    for (int n = 255; n > 0; --n) {
        sum += count[n];
        if (std::abs((sum + count[n - 1]) / total - kClip) > std::abs(sum / total - kClip)) {
            v.highInput[channel] = n - 1;
            break;
        }
    }
}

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
    const int luminance = static_cast<int>(0.30 * grey[2] + 0.59 * grey[1] + 0.11 * grey[0] + 0.001) & 0xFF;
    const double span = hi - lo;
    if (luminance / span <= 0)
        return;
    // A sample on the black point (ln 0) or a luminance filling the span (ln 1 = 0) says nothing
    // about the gamma: it stays as it is.
    const double gamma = std::log((a - lo) / span) / std::log(luminance / span);
    if (std::isfinite(gamma) && gamma > 0)
        v.gamma[channel] = gamma;
}

void LevelsAutoApply(CImageObjectView* view, CDibImage* layer, const std::uint8_t* sample, const double* gammas)
{
    if (!layer)
        return;
    LevelsRecord r;
    r.dialogLess = 1;
    open(&r, view, layer);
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
    HistogramFree(r.histogram);
    LookupTableFree(r.lut);
}

void LevelsAuto(LevelsRecord* r)
{
    if (!r)
        return;
    if (r->colour) {
        LevelsResetChannel(r, 0);
        for (int c = 1; c <= 3; ++c)
            LevelsAutoStretchChannel(r, r->histogram, c);
    } else {
        LevelsAutoStretchChannel(r, r->histogram, 0);
    }
    LevelsRefresh(r);
    previewWhenOn(r);
}

void LevelsInputEvent(LevelsRecord* r, const AdjustmentWidgetEvent& event)
{
    if (!r)
        return;
    platform::LevelsFileValues& v = r->values;
    const int c = std::clamp(r->channel, 0, 4);
    if (event.kind == kWidgetPress) {
        int best = kHandleLowInput;
        for (int h : { kHandleGamma, kHandleHighInput })
            if (std::abs(event.x - r->handles[h]) < std::abs(event.x - r->handles[best]))
                best = h;
        r->activeHandle = best;
    }
    if (event.kind == kWidgetPress || event.kind == kWidgetDrag) {
        const int level = static_cast<int>(event.x / 256.0 * 255);
        switch (r->activeHandle) {
        case kHandleLowInput:
            v.lowInput[c] = std::clamp(level, 0, v.highInput[c]);
            break;
        case kHandleHighInput:
            v.highInput[c] = std::clamp(level, v.lowInput[c], 255);
            break;
        case kHandleGamma: {
            const int low = r->handles[kHandleLowInput], high = r->handles[kHandleHighInput];
            const double half = (high - low) / 2.0;
            if (half <= 0)
                break; // no span to read a gamma from
            const int x = std::clamp(event.x, low, high);
            // Kept to the two decimals the gamma field shows.
            v.gamma[c] = std::round(100 / std::pow(10.0, (x - (low + half)) / half)) / 100;
            break;
        }
        default:
            break;
        }
        LevelsRefresh(r);
    } else if (event.kind == kWidgetRelease) {
        LevelsRefresh(r);
        previewWhenOn(r);
    }
}

bool LevelsLoadSave(LevelsRecord* r, bool load, const std::string& path)
{
    if (!r)
        return false;
    const bool done = platform::LoadOrSaveTextFile(
        load, path, [r](std::string_view text) { return platform::LevelsFileParse(text, &r->values); },
        [r] { return platform::LevelsFileText(r->values); });
    if (done && load) {
        LevelsRefresh(r);
        previewWhenOn(r);
    }
    return done;
}

} // namespace engine

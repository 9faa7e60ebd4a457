// Colour balance, hue-saturation, posterize and threshold records: their values come from the
// dialogs' controls, every change previews through the image map from the untouched layer, OK
// commits one undo step and Cancel restores the layer.
#include "engine/document/ColorAdjustments.h"

#include "engine/core/DibImage.h"

#include "engine/document/Levels.h"
#include "engine/pixel/lut.h"
#include "engine/res/resource.h"

#include <algorithm>

namespace engine {

namespace {

// The steps colour balance and hue-saturation share; only their values and tables differ.
template <typename R>
R* openForm(R* record, int dialogLess, void (*open)(R*, CImageObjectView*, CDibImage*), CImageObjectView* view,
    CDibImage* layer)
{
    // Set first, so that the open function and AdjustmentOpen behind it already find the mode in
    // the record: 0 when a dialog drives it, 1 when it is started without one.
    record->dialogLess = dialogLess;
    open(record, view, layer);
    return record;
}

// Without an image map there is no open adjustment to draw, and the call does nothing. The preview
// flag is not looked at here; the setters test it before they call.
template <typename R> void previewRecord(R* record, void (*applyValues)(AdjustmentRecord*))
{
    if (record && record->imageMap)
        applyValues(record);
}

template <typename R> void applyRecord(R* record, void (*applyValues)(AdjustmentRecord*))
{
    if (!record)
        return;
    // The commit gets the same function the preview uses, so both work the values out in the same
    // way. Clearing the flag afterwards means that later setter calls only store their values.
    AdjustmentCommit(record, applyValues);
    record->preview = 0;
}

template <typename R> void cancelRecord(R* record)
{
    if (!record)
        return;
    // With the flag cleared before the abort, a setter called from then on stores its value
    // without drawing.
    record->preview = 0;
    AdjustmentAbort(record);
}

template <typename R> void setPreview(R* record, bool on)
{
    // Changes the flag only; nothing is drawn or restored until another call does so.
    if (record)
        record->preview = on ? 1 : 0;
}

// ---- colour balance ----

void colorBalanceFunc(PixelRegion* source, PixelRegion* destination, void* userData)
{
    // The user data is the record itself, so it has to stay alive as long as the image map may
    // call this function. The static records in this code do.
    const auto* r = static_cast<const ColorBalanceRecord*>(userData);
    ColorBalanceRegion(source, destination, &r->lookups, r->preserveLuminosity != 0);
}

void colorBalanceApplyValues(AdjustmentRecord* base)
{
    auto* r = static_cast<ColorBalanceRecord*>(base);
    // The tables are built from the three value arrays at every apply, so the setters need only
    // store a number. Hue-saturation works the other way round and rebuilds its tables in the
    // setters.
    ColorBalanceCreateLookupTables(r->cyanRed, r->magentaGreen, r->yellowBlue, &r->lookups);
    ImageMapApply(r->imageMap, colorBalanceFunc, r);
}

// The sliders' values start from zero at each opening, while the chosen range and the
// preserve-luminosity switch carry over from the last use of the record.
void colorBalanceOpen(ColorBalanceRecord* r, CImageObjectView* view, CDibImage* layer)
{
    r->preview = 1;
    for (int k = 0; k < 3; ++k)
        r->cyanRed[k] = r->magentaGreen[k] = r->yellowBlue[k] = 0;
    AdjustmentOpen(r, view, layer, res::IDS_UNDO_COLOR_BALANCE);
}

void colorBalanceSet(double (ColorBalanceRecord::*pair)[3], int value, ColorBalanceRecord* r)
{
    if (!r)
        return;
    // The member pointer picks the slider and the range picks the entry: value 30 through cyanRed
    // with range 1 lands in cyanRed[1]. The clamp keeps the index inside the three entries.
    double& stored = (r->*pair)[std::clamp(r->range, 0, 2)];
    if (stored == value)
        return;
    stored = value;
    if (r->preview)
        ColorBalancePreview(r);
}

// ---- hue-saturation ----

void hueSaturationFunc(PixelRegion* source, PixelRegion* destination, void* userData)
{
    HueSaturationRegion(source, destination, static_cast<const HueSaturationTransfers*>(userData));
}

void hueSaturationApplyValues(AdjustmentRecord* base)
{
    auto* r = static_cast<HueSaturationRecord*>(base);
    // Uses the transfers as they stand, so whoever changes a value must call
    // hueSaturationRecalculate before this runs.
    ImageMapApply(r->imageMap, hueSaturationFunc, &r->transfers);
}

void hueSaturationRecalculate(HueSaturationRecord* r)
{
    HueSaturationCalculateTransfers(r->hue, r->lightness, r->saturation, &r->transfers);
}

void hueSaturationOpen(HueSaturationRecord* r, CImageObjectView* view, CDibImage* layer)
{
    r->preview = 1;
    for (int k = 0; k < kHueSaturationRanges; ++k)
        r->hue[k] = r->lightness[k] = r->saturation[k] = 0;
    // The values were just zeroed, and the transfers must follow before the adjustment opens, or
    // they would still hold the result of the record's last use.
    hueSaturationRecalculate(r);
    AdjustmentOpen(r, view, layer, res::IDS_UNDO_HUE_SATURATION);
}

void hueSaturationSet(double (HueSaturationRecord::*values)[kHueSaturationRanges], int value, HueSaturationRecord* r)
{
    if (!r)
        return;
    double& stored = (r->*values)[std::clamp(r->range, 0, kHueSaturationRanges - 1)];
    if (stored == value)
        return;
    stored = value;
    // Done even with the preview off, because HueSaturationApply does not build the transfers and
    // would otherwise commit the old ones.
    hueSaturationRecalculate(r);
    if (r->preview)
        HueSaturationPreview(r);
}

// ---- posterize ----

void posterizeApplyValues(AdjustmentRecord* base)
{
    auto* r = static_cast<PosterizeRecord*>(base);
    // The table is rebuilt for the present levels and the layer's channel count. If the setup
    // reports failure, the map is not run and the picture stays as it was.
    if (PosterizeLutSetup(r->lut, r->levels, AdjustmentChannelCount(r->layer)))
        ImageMapApply(r->imageMap, ImageMapLookupTableFunc, r->lut);
}

// ---- threshold ----

void thresholdFunc(PixelRegion* source, PixelRegion* destination, void* userData)
{
    const auto* r = static_cast<const ThresholdRecord*>(userData);
    ThresholdRegion(source, destination, r->low, r->high, r->colour != 0);
}

void thresholdApplyValues(AdjustmentRecord* base)
{
    ImageMapApply(base->imageMap, thresholdFunc, base);
}

// Tells the dialog first and then draws. The record must be the one from ThresholdDialogRecord,
// since ThresholdPreview always works on that one.
void thresholdChanged(ThresholdRecord* r, int flags)
{
    ThresholdUpdate(r, flags);
    if (r->preview)
        ThresholdPreview();
}

} // namespace

// ---- colour balance ----

ColorBalanceRecord* ColorBalanceDialogRecord()
{
    static ColorBalanceRecord record;
    return &record;
}

ColorBalanceRecord* ColorBalanceToolInit(CImageObjectView* view, CDibImage* layer)
{
    return openForm(ColorBalanceDialogRecord(), 0, colorBalanceOpen, view, layer);
}

ColorBalanceRecord* ColorBalanceStart(CImageObjectView* view, CDibImage* layer)
{
    // A record separate from the dialog's, so starting without a dialog leaves the dialog's values
    // alone. Being static, it is shared by successive starts.
    static ColorBalanceRecord record;
    return openForm(&record, 1, colorBalanceOpen, view, layer);
}

void ColorBalancePreview(ColorBalanceRecord* record)
{
    previewRecord(record, colorBalanceApplyValues);
}

void ColorBalanceApply(ColorBalanceRecord* record)
{
    applyRecord(record, colorBalanceApplyValues);
}

void ColorBalanceCancel(ColorBalanceRecord* record)
{
    cancelRecord(record);
}

void ColorBalanceSetPreview(ColorBalanceRecord* record, bool on)
{
    setPreview(record, on);
}

void ColorBalanceSetRange(int range, ColorBalanceRecord* record)
{
    // Any value other than shadows or midtones selects the highlights. The range only decides
    // where the setters store, so nothing needs drawing again.
    if (record)
        record->range = range == kBalanceShadows || range == kBalanceMidtones ? range : kBalanceHighlights;
}

void ColorBalanceSetPreserveLuminosity(bool on, ColorBalanceRecord* record)
{
    if (!record)
        return;
    record->preserveLuminosity = on ? 1 : 0;
    if (record->preview)
        ColorBalancePreview(record);
}

void ColorBalanceSetCyanRed(int value, ColorBalanceRecord* record)
{
    colorBalanceSet(&ColorBalanceRecord::cyanRed, value, record);
}

void ColorBalanceSetMagentaGreen(int value, ColorBalanceRecord* record)
{
    colorBalanceSet(&ColorBalanceRecord::magentaGreen, value, record);
}

void ColorBalanceSetYellowBlue(int value, ColorBalanceRecord* record)
{
    colorBalanceSet(&ColorBalanceRecord::yellowBlue, value, record);
}

// ---- hue-saturation ----

HueSaturationRecord* HueSaturationDialogRecord()
{
    static HueSaturationRecord record;
    return &record;
}

HueSaturationRecord* HueSaturationToolInit(CImageObjectView* view, CDibImage* layer)
{
    return openForm(HueSaturationDialogRecord(), 0, hueSaturationOpen, view, layer);
}

HueSaturationRecord* HueSaturationStart(CImageObjectView* view, CDibImage* layer)
{
    static HueSaturationRecord record;
    return openForm(&record, 1, hueSaturationOpen, view, layer);
}

void HueSaturationPreview(HueSaturationRecord* record)
{
    previewRecord(record, hueSaturationApplyValues);
}

void HueSaturationApply(HueSaturationRecord* record)
{
    applyRecord(record, hueSaturationApplyValues);
}

void HueSaturationCancel(HueSaturationRecord* record)
{
    cancelRecord(record);
}

void HueSaturationSetPreview(HueSaturationRecord* record, bool on)
{
    setPreview(record, on);
}

void HueSaturationSetRange(int range, HueSaturationRecord* record)
{
    // An unknown range is ignored and the former one stays, unlike in colour balance, where it
    // falls to the highlights.
    if (!record || range < 0 || range >= kHueSaturationRanges)
        return;
    record->range = range;
    hueSaturationRecalculate(record);
}

void HueSaturationSetHue(int value, HueSaturationRecord* record)
{
    hueSaturationSet(&HueSaturationRecord::hue, value, record);
}

void HueSaturationSetLightness(int value, HueSaturationRecord* record)
{
    hueSaturationSet(&HueSaturationRecord::lightness, value, record);
}

void HueSaturationSetSaturation(int value, HueSaturationRecord* record)
{
    hueSaturationSet(&HueSaturationRecord::saturation, value, record);
}

// ---- posterize ----

PosterizeRecord* PosterizeDialogRecord()
{
    static PosterizeRecord record;
    return &record;
}

PosterizeRecord* PosterizeToolInit(CImageObjectView* view, CDibImage* layer)
{
    PosterizeRecord* r = PosterizeDialogRecord();
    r->levels = 3;
    r->preview = 1;
    // The table is made at the first opening and kept in the static record for later ones.
    if (!r->lut)
        r->lut = LookupTableNew();
    AdjustmentOpen(r, view, layer, res::IDS_UNDO_POSTERIZE);
    // Three levels already change the picture, so it is drawn at once. This must follow
    // AdjustmentOpen, because PosterizePreview does nothing without an image map.
    PosterizePreview();
    return r;
}

void PosterizePreview()
{
    PosterizeRecord* r = PosterizeDialogRecord();
    if (r->imageMap)
        posterizeApplyValues(r);
}

void PosterizeApply()
{
    AdjustmentCommit(PosterizeDialogRecord(), posterizeApplyValues);
}

void PosterizeCancel()
{
    AdjustmentAbort(PosterizeDialogRecord());
}

void PosterizeSetLevels(int levels)
{
    PosterizeRecord* r = PosterizeDialogRecord();
    // An unchanged count returns early and saves a pass over the image.
    if (r->levels == levels)
        return;
    r->levels = levels;
    PosterizePreview();
}

// ---- threshold ----

ThresholdRecord* ThresholdDialogRecord()
{
    static ThresholdRecord record;
    return &record;
}

ThresholdRecord* ThresholdToolInit(CImageObjectView* view, CDibImage* layer)
{
    ThresholdRecord* r = ThresholdDialogRecord();
    r->low = 127;
    r->high = 255;
    r->preview = 1;
    r->colour = 1;
    AdjustmentOpen(r, view, layer, res::IDS_UNDO_THRESHOLD);
    // The histogram is made once and refilled at each opening. Without a layer it is asked for
    // with a null document.
    if (!r->histogram)
        r->histogram = HistogramNew();
    HistogramOfActiveLayer(r->histogram, layer ? layer->document : nullptr);
    // The three flags have the dialog refresh its low, high and range parts, and the first preview
    // follows.
    thresholdChanged(r, kThresholdUpdateLow | kThresholdUpdateHigh | kThresholdUpdateRange);
    return r;
}

void ThresholdPreview()
{
    ThresholdRecord* r = ThresholdDialogRecord();
    if (r->imageMap)
        thresholdApplyValues(r);
}

void ThresholdApply()
{
    AdjustmentCommit(ThresholdDialogRecord(), thresholdApplyValues);
}

void ThresholdCancel()
{
    AdjustmentAbort(ThresholdDialogRecord());
}

void ThresholdSetLow(int low)
{
    ThresholdRecord* r = ThresholdDialogRecord();
    if (r->low == low)
        return;
    r->low = low;
    // Only the range flag goes out, so the update callback is not told to rewrite the low value
    // that was just given. ThresholdSetHigh does the same for the high one.
    thresholdChanged(r, kThresholdUpdateRange);
}

void ThresholdSetHigh(int high)
{
    ThresholdRecord* r = ThresholdDialogRecord();
    if (r->high == high)
        return;
    r->high = high;
    thresholdChanged(r, kThresholdUpdateRange);
}

// The counterpart of the two setters above: low and high are reported and the range is not. There
// is no test for equal values, so each call updates and, with the preview on, draws.
void ThresholdSetRange(int low, int high)
{
    ThresholdRecord* r = ThresholdDialogRecord();
    r->low = low;
    r->high = high;
    thresholdChanged(r, kThresholdUpdateLow | kThresholdUpdateHigh);
}

void ThresholdReset()
{
    ThresholdRecord* r = ThresholdDialogRecord();
    // The same limits as at opening; the preview flag, the colour switch and the histogram are
    // left as they are.
    r->low = 127;
    r->high = 255;
    thresholdChanged(r, kThresholdUpdateLow | kThresholdUpdateHigh | kThresholdUpdateRange);
}

void ThresholdUpdate(ThresholdRecord* record, int flags)
{
    // The callback is optional, so a record without one can be changed with no dialog to inform.
    if (record && record->update)
        record->update(record, flags);
}

} // namespace engine

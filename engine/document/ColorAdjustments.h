// Colour balance, hue-saturation, posterize and threshold on a layer, each previewed through an
// image map while its dialog is open and made one undo step by OK.
#pragma once

#include "engine/document/ImageMap.h"
#include "engine/pixel/color_adjust.h"
#include "engine/pixel/histogram.h"

#include <cstdint>

namespace engine {

// ---- colour balance ----

struct ColorBalanceRecord : AdjustmentRecord {
    std::int32_t dialogLess = 0;
    // Shadows, midtones, highlights of each colour pair.
    double cyanRed[3] = {};
    double magentaGreen[3] = {};
    double yellowBlue[3] = {};
    ColorBalanceLookups lookups {};
    std::uint8_t preserveLuminosity = 1;
    std::uint8_t preview = 1;
    std::int32_t range = kBalanceShadows;
};

// The dialog's record, made once.
ColorBalanceRecord* ColorBalanceDialogRecord();
// Range and preserve luminosity keep their values from the last use; the caller passes the
// view's active image as the layer.
ColorBalanceRecord* ColorBalanceToolInit(CImageObjectView* view, CDibImage* layer);
ColorBalanceRecord* ColorBalanceStart(CImageObjectView* view, CDibImage* layer);
void ColorBalancePreview(ColorBalanceRecord* record);
void ColorBalanceApply(ColorBalanceRecord* record);
void ColorBalanceCancel(ColorBalanceRecord* record);
void ColorBalanceSetPreview(ColorBalanceRecord* record, bool on);
// 0 shadows and 1 midtones; any other value highlights.
void ColorBalanceSetRange(int range, ColorBalanceRecord* record);
void ColorBalanceSetPreserveLuminosity(bool on, ColorBalanceRecord* record);
// The value of the pair at the current range.
void ColorBalanceSetCyanRed(int value, ColorBalanceRecord* record);
void ColorBalanceSetMagentaGreen(int value, ColorBalanceRecord* record);
void ColorBalanceSetYellowBlue(int value, ColorBalanceRecord* record);

// ---- hue-saturation ----

// Ranges: 0 master, then reds, yellows, greens, cyans, blues, magentas.
constexpr int kHueSaturationRanges = 7;

struct HueSaturationRecord : AdjustmentRecord {
    double hue[kHueSaturationRanges] = {};
    double lightness[kHueSaturationRanges] = {};
    double saturation[kHueSaturationRanges] = {};
    std::int32_t dialogLess = 0;
    std::int32_t range = 0;
    std::uint8_t preview = 1;
    HueSaturationTransfers transfers {};
};

HueSaturationRecord* HueSaturationDialogRecord();
// Clears all values; the range keeps its value from the last use.
HueSaturationRecord* HueSaturationToolInit(CImageObjectView* view, CDibImage* layer);
HueSaturationRecord* HueSaturationStart(CImageObjectView* view, CDibImage* layer);
void HueSaturationPreview(HueSaturationRecord* record);
void HueSaturationApply(HueSaturationRecord* record);
void HueSaturationCancel(HueSaturationRecord* record);
void HueSaturationSetPreview(HueSaturationRecord* record, bool on);
// 0 to 6; other values are ignored.
void HueSaturationSetRange(int range, HueSaturationRecord* record);
// The value at the current range: hue in degrees, lightness and saturation in percent.
void HueSaturationSetHue(int value, HueSaturationRecord* record);
void HueSaturationSetLightness(int value, HueSaturationRecord* record);
void HueSaturationSetSaturation(int value, HueSaturationRecord* record);

// ---- posterize (one record, always previewing) ----

struct PosterizeRecord : AdjustmentRecord {
    std::int32_t levels = 3;
    std::uint8_t preview = 1;
    LookupTable* lut = nullptr; // owned
};

PosterizeRecord* PosterizeDialogRecord();
// Starts at three levels and previews at once.
PosterizeRecord* PosterizeToolInit(CImageObjectView* view, CDibImage* layer);
void PosterizePreview();
void PosterizeApply();
void PosterizeCancel();
void PosterizeSetLevels(int levels);

// ---- threshold (one record) ----

// What ThresholdUpdate refreshes: the low field, the high field, the histogram's selected range.
enum ThresholdUpdateFlags : int {
    kThresholdUpdateLow = 1,
    kThresholdUpdateHigh = 2,
    kThresholdUpdateRange = 4,
};

struct ThresholdRecord : AdjustmentRecord {
    Histogram* histogram = nullptr; // owned; of the layer inside the selection
    std::int32_t colour = 1;
    std::int32_t low = 127;
    std::int32_t high = 255;
    std::uint8_t preview = 1;
    // The dialog shows low, high and the widget's range through this; none without a dialog.
    void (*update)(ThresholdRecord* record, int flags) = nullptr;
};

ThresholdRecord* ThresholdDialogRecord();
// Starts at 127..255 whatever range was chosen before, counts the histogram and previews.
ThresholdRecord* ThresholdToolInit(CImageObjectView* view, CDibImage* layer);
void ThresholdPreview();
void ThresholdApply();
void ThresholdCancel();
void ThresholdSetLow(int low);
void ThresholdSetHigh(int high);
// A range dragged on the histogram, lower end first.
void ThresholdSetRange(int low, int high);
void ThresholdReset();
void ThresholdUpdate(ThresholdRecord* record, int flags);

} // namespace engine

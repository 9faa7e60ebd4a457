// Levels: each channel of a layer remapped through an input range, a gamma and an output range,
// previewed through an image map; automatic levels; the "[LEVEL]" file.
#pragma once

#include "engine/document/ImageMap.h"
#include "engine/pixel/histogram.h"
#include "platform/levelsfile.h"

#include <cstdint>
#include <string>

namespace engine {

// Channels: 0 value, 1 red, 2 green, 3 blue, 4 alpha.
enum LevelsHandle : int {
    kHandleLowInput = 0,
    kHandleGamma = 1,
    kHandleHighInput = 2,
    kHandleLowOutput = 3,
    kHandleHighOutput = 4,
};

struct LevelsRecord : AdjustmentRecord {
    Histogram* histogram = nullptr; // owned
    std::int32_t dialogLess = 0;
    std::int32_t colour = 1;
    std::int32_t channel = 0;
    platform::LevelsFileValues values;
    std::uint8_t preview = 1;
    std::int32_t activeHandle = kHandleLowInput;
    std::int32_t handles[5] = { 0, 128, 256, 0, 256 }; // positions in pixels, in handle order
    LookupTable* lut = nullptr; // owned
};

// The dialog's record, made once.
LevelsRecord* LevelsDialogRecord();
// The caller passes the view's active image as the layer.
LevelsRecord* LevelsToolInit(CImageObjectView* view, CDibImage* layer);
LevelsRecord* LevelsStart(CImageObjectView* view, CDibImage* layer);
// Every colour byte gets the gamma once: it is set on the value channel alone.
void LevelsSetGamma(double gamma, LevelsRecord* record);
void LevelsPreview(LevelsRecord* record);
void LevelsApply(LevelsRecord* record);
void LevelsCancel(LevelsRecord* record);
void LevelsSetPreview(LevelsRecord* record, bool on);
void LevelsResetChannel(LevelsRecord* record, int channel);
// Rebuilds the lookup table for the layer and the handle positions of the current channel.
void LevelsRefresh(LevelsRecord* record);
// Low and high input where 0.6 % of the pixels lie beyond; gamma 1, output 0..255.
void LevelsAutoStretchChannel(LevelsRecord* record, const Histogram* histogram, int channel);
// Samples are blue, green, red (and alpha) bytes, or null.
void LevelsSetFromSamples(LevelsRecord* record, int channel, const std::uint8_t* black, const std::uint8_t* grey,
    const std::uint8_t* white);
// One-shot automatic levels on the layer, one undo step: red, green and blue stretched, or set
// from the grey sample when one is given; gammas (five or null) start every channel.
void LevelsAutoApply(CImageObjectView* view, CDibImage* layer, const std::uint8_t* sample, const double* gammas);
// The Auto button.
void LevelsAuto(LevelsRecord* record);
// Input slider events (press, drag, release) at x in the slider window.
void LevelsInputEvent(LevelsRecord* record, const AdjustmentWidgetEvent& event);
// Loads or saves the dialog record's values; the failure is shown as "Unable to open file %s" or
// "Error in reading file %s" and leaves the values as they were.
bool LevelsLoadSave(LevelsRecord* record, bool load, const std::string& path);
// The histogram of the layer inside the document's selection.
bool LevelsCountHistogram(CDibImage* layer, Histogram* histogram);

} // namespace engine

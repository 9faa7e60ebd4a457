// Levels: each channel of a layer remapped through an input range, a gamma and an output range,
// previewed through an image map; automatic levels; the "[LEVEL]" file.
#pragma once

#include "engine/document/ImageMap.h"
#include "engine/pixel/histogram.h"
#include "platform/levelsfile.h"

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace engine {

class CImageDoc;

// Channels: 0 value, 1 red, 2 green, 3 blue, 4 alpha.
enum LevelsHandle : int {
    kHandleLowInput = 0,
    kHandleGamma = 1,
    kHandleHighInput = 2,
    kHandleLowOutput = 3,
    kHandleHighOutput = 4,
};

// Bits of a refresh: which fields, bars and handles of the dialog are brought up to date.
enum LevelsRefreshFlag : int {
    kLevelsFieldLowInput = 1,
    kLevelsFieldGamma = 2,
    kLevelsFieldHighInput = 4,
    kLevelsFieldLowOutput = 8,
    kLevelsFieldHighOutput = 16,
    kLevelsInputBar = 32,
    kLevelsOutputBar = 64,
    kLevelsInputHandles = 128,
    kLevelsOutputHandles = 256,
    kLevelsPaintSliders = 512,
    kLevelsRefreshAll = 4095,
};

// Bars are 256 pixels wide, one per level; handles hang below them.
constexpr int kLevelsBarWidth = 256;
constexpr int kLevelsBarHeight = 15;

// What the Levels dialog window does for the record. Without one (the dialog-less form, tests)
// the record works the same and nothing is shown.
class LevelsDialogWindow {
public:
    virtual ~LevelsDialogWindow() = default;
    virtual void Hide() = 0;
    // The refresh's bits for the fields of the current channel (1 to 16) and the sliders (128 to
    // 512): the window shows the record's values, bars and handle positions.
    virtual void Refresh(int flags) = 0;
    // The histogram widget shows this histogram, with no range, or this channel of it (0 value,
    // 1 red, 2 green, 3 blue, 4 alpha).
    virtual void ShowHistogram(const Histogram* histogram) = 0;
    virtual void ShowHistogramChannel(int channel) = 0;
};

struct LevelsRecord : AdjustmentRecord {
    LevelsDialogWindow* window = nullptr; // not owned
    Histogram* histogram = nullptr; // owned
    // 24-bit, kLevelsBarWidth x kLevelsBarHeight; made by the dialog's tool init or first paint.
    std::unique_ptr<CDibImage> inputBar;
    std::unique_ptr<CDibImage> outputBar;
    std::int32_t dialogLess = 0;
    std::int32_t colour = 1;
    std::int32_t channel = 0;
    platform::LevelsFileValues values;
    std::uint8_t preview = 1;
    std::int32_t activeHandle = kHandleLowInput;
    std::int32_t handles[5] = { 0, 128, 256, 0, 256 }; // positions in pixels, in handle order
    std::uint8_t transfers[5][256] = {}; // each channel's input mapping, shown in the input bar
    LookupTable* lut = nullptr; // owned
    // The dialog's channel list and the entry it starts on.
    std::vector<std::string> channelNames;
    std::int32_t listSelection = 0;

    LevelsRecord();
    ~LevelsRecord();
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
// Rebuilds the transfers, the lookup table for the layer and the handle positions of the current
// channel, redraws the bars the flags name and hands the flags on to the dialog window.
void LevelsRefresh(LevelsRecord* record, int flags = 0);
// Each channel's input range and gamma as 256 levels.
void LevelsCalculateTransfers(LevelsRecord* record);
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
// Slider events (paint, press, drag, release) at x in the slider window.
void LevelsInputEvent(LevelsRecord* record, const AdjustmentWidgetEvent& event);
void LevelsInputMotion(LevelsRecord* record, const AdjustmentWidgetEvent& event);
void LevelsOutputEvent(LevelsRecord* record, const AdjustmentWidgetEvent& event);
void LevelsOutputMotion(LevelsRecord* record, const AdjustmentWidgetEvent& event);
// The dialog's edits and channel list; each previews when preview is on.
void LevelsSetLowInput(int value, LevelsRecord* record);
void LevelsSetGammaValue(double value, LevelsRecord* record);
void LevelsSetHighInput(int value, LevelsRecord* record);
void LevelsSetLowOutput(int value, LevelsRecord* record);
void LevelsSetHighOutput(int value, LevelsRecord* record);
void LevelsSetChannel(int choice, LevelsRecord* record);
// The Levels dialog's Reset button: the channel shown back to input 0..255, gamma 1.0 and output
// 0..255; the other channels keep what was set on them. Redraws and previews.
void LevelsResetChannel(LevelsRecord* record);
// Value, red, green and blue back to their defaults, alpha stretched.
void LevelsReset(LevelsRecord* record);
// The "[LEVEL]" file text into the record's values (false, values unchanged, for a text that is
// not a levels file), and the record's values as that text.
bool LevelsReadFile(std::string_view text, LevelsRecord* record);
std::string LevelsWriteFile(const LevelsRecord& record);
// Loads or saves the dialog record's values; the failure is shown as "Unable to open file %s" or
// "Error in reading file %s" and leaves the values as they were.
bool LevelsLoadSave(LevelsRecord* record, bool load, const std::string& path);
// The histogram of the document's active image inside its selection bounds, weighted by the
// selection mask when something is selected.
bool HistogramOfActiveLayer(Histogram* histogram, CImageDoc* document);

} // namespace engine

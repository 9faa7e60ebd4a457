// Per-channel levels: black point, white point and gamma of the input mapped onto an output
// range, with automatic levels, levels by a picked colour, the ".lev" file and the editing
// logic of the levels dialog. Channels: 0 the value (largest colour byte), 1..3 the stored
// bytes of a pixel (blue, green, red), 4 alpha.
#pragma once

#include "app/document/Histogram.h"
#include "app/document/HistogramWidget.h"
#include "app/document/ImageMap.h"
#include "app/document/Lut.h"
#include "platform/levelsfile.h"

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

namespace app {

class CDibImage;

constexpr int kLevelsChannels = platform::kLevelsFileChannels;

using LevelsValues = platform::LevelsFileValues;

// LevelsRedraw flags.
enum LevelsRedrawFlag : int {
    kRedrawLowInputEdit = 1,
    kRedrawGammaEdit = 2,
    kRedrawHighInputEdit = 4,
    kRedrawLowOutputEdit = 8,
    kRedrawHighOutputEdit = 16,
    kRedrawInputRamp = 32,
    kRedrawOutputRamp = 64,
    kRedrawInputSliders = 128,
    kRedrawOutputSliders = 256,
    kRedrawDraw = 512,
    kRedrawAll = 4095,
};

// Slider indices of a levels state's active slider and positions.
enum LevelsSlider : int {
    kSliderLowInput = 0,
    kSliderGamma = 1,
    kSliderHighInput = 2,
    kSliderLowOutput = 3,
    kSliderHighOutput = 4,
};

struct LevelsState;

// What the levels dialog shows of a state; the window code implements it.
class LevelsDialogView {
public:
    // The current channel's values changed in the edits named by the flags (bits 1..16).
    virtual void ShowEditValues(const LevelsState& state, int flags) = 0;
    // The ramps and sliders named by the flags (bits 32..256) are to be drawn into the strips.
    virtual void DrawStrips(const LevelsState& state, int flags) = 0;
    // The preview picture changed.
    virtual void RefreshPreview() = 0;
    // Lists the channels ("RGB", "Red", "Green", "Blue", and "Alpha" for a picture with alpha)
    // and selects the one the user chose last.
    virtual void FillChannels(bool withAlpha) = 0;
    // The adjustment ended: the dialog closes.
    virtual void Close() = 0;
    // The dialog's histogram display.
    virtual HistogramWidget* Widget() = 0;

protected:
    ~LevelsDialogView() = default;
};

struct LevelsState {
    LevelsState();
    ~LevelsState();
    LevelsState(const LevelsState&) = delete;
    LevelsState& operator=(const LevelsState&) = delete;

    LevelsDialogView* dialog = nullptr;
    HistogramWidget* widget = nullptr; // the dialog's
    Histogram* histogram = nullptr; // owned
    CDibImage* image = nullptr;
    // 256 by 15 24-bit pictures of the input transfer and the output range; owned.
    CDibImage* inputRamp = nullptr;
    CDibImage* outputRamp = nullptr;
    bool windowless = false;
    ImageMap* imageMap = nullptr; // owned while the adjustment runs
    int colour = 1;
    int channel = 0;
    LevelsValues values;
    bool preview = true;
    int activeSlider = kSliderLowInput;
    int sliderPositions[5] = { 0, 0, 0, 0, 0 };
    std::uint8_t transfer[kLevelsChannels][256] = {};
    Lut* lut = nullptr; // owned
};

// A picked colour is four bytes in a colour reference's order: red, green, blue, alpha.
// Channels 1..3 work on the stored bytes blue, green, red, so channel 1 takes the colour's
// third byte and channel 3 its first. Levels by colour aims each channel at the colour's
// luminance (0.30 red, 0.59 green, 0.11 blue), which turns the picked colour grey.
int ChannelValueOfColour(int channel, const std::uint8_t colour[4]);
// The picture's own pixel at (x, y) as such a colour (for a picture of a colour table, the
// colour its index stands for); false outside the picture or for another depth. A colour pick reads the picture this
// way, never the screen, whose colours a zoom or a display profile would change.
bool PickedColourAt(const CDibImage& image, int x, int y, std::uint8_t colour[4]);
// Table count for a picture: its bytes a pixel, plus 1 with an alpha plane.
int LevelsTableCount(const CDibImage* image);

// x mapped through the levels: a colour table through its own channel, then the value channel.
double LevelsLutFunction(void* values, int n, int k, double x);
void LevelsLutSetup(Lut* lut, const LevelsValues& values, int n);
void LevelsCalculateTransfers(LevelsState* state);
void LevelsResetChannel(LevelsState* state, int channel);

void LevelsAutoChannel(LevelsState* state, const Histogram* histogram, int channel);
void LevelsAdjustByColour(LevelsState* state, int channel, const std::uint8_t colour[4]);
// One-shot levels over the picture, as one undo step "Level": by the picked colour (red,
// green, blue, alpha) when given, else automatic; start gammas (five) when given. False when the
// picture cannot be adjusted.
bool AutoLevels(CDibImage* image, const std::uint8_t* colour, const double* gammas);

// The Create and Fix step's state, one for the program.
LevelsState* LevelsInit(CDibImage* image, bool recordUndo);
void LevelsSetGammas(const double gammas[3], LevelsState* state);
void LevelsSetGamma(double value, LevelsState* state);
void LevelsCommit(LevelsState* state);
void FreeLevelsPreview(LevelsState* state);

void LevelsRedraw(LevelsState* state, int flags);
void LevelsPreview(LevelsState* state);

// The dialog's buttons, channel choice, edits and strips.
void LevelsAuto(LevelsState* state);
void LevelsReset(LevelsState* state);
void LevelsChannelChanged(LevelsState* state, int channel);
// An edit (control 1561, 1315, 1314, 1560 or 1313) now holds the value.
void LevelsEditChanged(LevelsState* state, int controlId, double value);
// Strip events: 2 expose, 3 motion, 4 press, 7 release, x in strip coordinates.
void LevelsInputStripEvent(LevelsState* state, int event, int x);
void LevelsOutputStripEvent(LevelsState* state, int event, int x);

// The levels dialog's state, one for the program: opened over the picture with the dialog's
// view; OK keeps the adjustment as one undo step "Level", Cancel puts the picture back.
LevelsState* LevelsDialogOpen(CDibImage* image, LevelsDialogView* view);
LevelsState* LevelsDialogState();
void LevelsDialogOK();
void LevelsDialogCancel();

// The ".lev" text of the state's values, numbers in C notation whatever the locale.
std::string LevelsFileWrite(const LevelsState& state);
// Reads a ".lev" text into the state; false (the state unchanged) for a text that is not one.
bool LevelsFileRead(std::string_view text, LevelsState* state);
// Loads or saves the file, showing "Unable to open file %s" or "Error in reading file %s".
bool LevelsFileLoadOrSave(bool load, const std::string& path, LevelsState* state);

} // namespace app

// Colour balance: pushes of cyan-red, magenta-green and yellow-blue in the shadows, midtones and
// highlights, made through lookup tables and applied to the picture through an image map, with
// the pixels' lightness kept when asked to.
#pragma once

#include "app/document/DarkroomTools.h"
#include "app/document/ImageMap.h"
#include "app/imagefiles/PixelRegion.h"

#include <cstdint>

namespace app {

class CDibImage;

// Tone ranges.
constexpr int kColorBalanceShadows = 0;
constexpr int kColorBalanceMidtones = 1;
constexpr int kColorBalanceHighlights = 2;

// Colour axes; values[axis * 3 + range].
constexpr int kColorBalanceCyanRed = 0;
constexpr int kColorBalanceMagentaGreen = 1;
constexpr int kColorBalanceYellowBlue = 2;

// The tool's window, when the window code gives it one.
class ColorBalanceWindow {
public:
    virtual void Show() = 0;
    virtual void Hide() = 0;

protected:
    ~ColorBalanceWindow() = default;
};

struct ColorBalanceState {
    ColorBalanceState() = default;
    ~ColorBalanceState();
    ColorBalanceState(const ColorBalanceState&) = delete;
    ColorBalanceState& operator=(const ColorBalanceState&) = delete;

    ColorBalanceWindow* window = nullptr; // none in the windowless state
    CDibImage* image = nullptr;
    int windowless = 0;
    ImageMap* imageMap = nullptr; // owned while the adjustment runs
    double values[9] = {};
    std::uint8_t red[256] = {};
    std::uint8_t green[256] = {};
    std::uint8_t blue[256] = {};
    bool preserveLuminosity = true;
    bool preview = true;
    int range = kColorBalanceShadows;
};

// Starts the windowless state (made once) over the picture and returns it.
ColorBalanceState* ColorBalanceBegin(CDibImage* image);
// Starts the tool's state (made once) over the picture and shows its window.
void ColorBalanceToolInit(CDibImage* image);
ColorBalanceState* ColorBalanceToolState();
// The window the tool's state shows and hides, or none.
void ColorBalanceToolSetWindow(ColorBalanceWindow* window);

void ColorBalanceSetPreview(ColorBalanceState* state, bool preview);
// 0 shadows, 1 midtones, any other value highlights.
void ColorBalanceSetRange(int selector, ColorBalanceState* state);
// Store a changed value of the current range and, with preview on, show it.
void ColorBalanceSetCyanRed(int value, ColorBalanceState* state);
void ColorBalanceSetYellowBlue(int value, ColorBalanceState* state);
void ColorBalancePreview(ColorBalanceState* state);
// Keeps the adjustment as one undo step "Color Balance".
void ColorBalanceCommit(ColorBalanceState* state);
// Puts the picture back as it was before the adjustment.
void ColorBalanceCancel(ColorBalanceState* state);

// The red, green and blue lookups from the values: each level through the shadows, then the
// midtones, then the highlights push.
void ColorBalanceBuildLookup(ColorBalanceState* state);
// Maps the source's pixels through the lookups into the destination (regions of one size and
// kind); pictures of fewer than three bytes a pixel are copied as they are.
void ColorBalanceApplyRegion(const PixelRegion* source, PixelRegion* destination, ColorBalanceState* state);

// The colour balance tool (type 3): halting or freeing it cancels the tool's state.
ToolRecord* ColorBalanceToolNew();
void ColorBalanceToolFree(ToolRecord* tool);

} // namespace app

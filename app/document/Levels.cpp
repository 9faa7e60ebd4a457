// Per-channel levels, automatic levels, the ".lev" file and the levels dialog's editing logic.
#include "app/document/Levels.h"

#include "app/document/CImageDoc.h"
#include "app/document/DarkroomTools.h"
#include "app/image/CDibImage.h"
#include "app/res/resource.h"
#include "platform/files.h"
#include "platform/levelsfile.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <limits>

namespace app {

namespace {

// A real value to a byte: truncated, kept inside 0..255; a NaN gives 0 (converting it is undefined).
std::uint8_t toByte(double value)
{
    return value >= 255 ? 255 : value >= 0 ? std::uint8_t(value) : 0;
}

// Gamma values show and are read back with two decimals.
double roundToHundredths(double value)
{
    // to_chars and from_chars ignore the locale, so the decimal mark is always a point. The gamma
    // slider passes values from 0.1 to 10, which fit the buffer easily; 0.3162 comes back as 0.32.
    char text[64];
    auto written = std::to_chars(text, text + sizeof text, value, std::chars_format::fixed, 2);
    double back = value;
    std::from_chars(text, written.ptr, back);
    return back;
}

// Maps strip positions 0..256 onto values 0..255, truncating: 128 gives 127 and 256 gives 255.
// Positions off the strip give values out of range, so the callers clamp the result.
int stripValue(int x)
{
    return int(x / 256.0 * 255);
}

// On a tie the lower index wins, because only a strictly smaller distance replaces the best. With
// sliders at 0, 128 and 256, a press at 64 takes the first one.
int nearestSlider(const int* positions, int first, int count, int x)
{
    int best = first;
    for (int i = first + 1; i < first + count; ++i)
        if (std::abs(x - positions[i]) < std::abs(x - positions[best]))
            best = i;
    return best;
}

void setRampPixel(CDibImage* ramp, int x, int y, int red, int green, int blue)
{
    ramp->SetPixel(x, y, platform::RGB(std::uint8_t(red), std::uint8_t(green), std::uint8_t(blue)));
}

// The upper 7 rows show the transfer curve and the lower 8 an unchanged grey ramp to compare it
// with. For a colour channel all three colour curves show at once. It reads state->transfer, so
// LevelsCalculateTransfers has to run first, as LevelsRedraw does.
void drawInputRamp(LevelsState* state)
{
    CDibImage* ramp = state->inputRamp;
    if (!ramp || !ramp->GetHandle())
        return;
    const int c = state->channel;
    for (int x = 0; x < 256; ++x) {
        for (int y = 0; y < 7; ++y) {
            if (c == 0 || c == 4)
                setRampPixel(ramp, x, y, state->transfer[c][x], state->transfer[c][x], state->transfer[c][x]);
            else // red is the third stored byte (channel 3), blue the first (channel 1)
                setRampPixel(ramp, x, y, state->transfer[3][x], state->transfer[2][x], state->transfer[1][x]);
        }
        for (int y = 7; y < 15; ++y)
            setRampPixel(ramp, x, y, x, x, x);
    }
}

// Runs from black to the channel's own colour: blue for 1, green for 2, red for 3, grey for 0 and
// 4. It depends on the channel alone, not on the levels values, so moving an output slider needs
// no new ramp.
void drawOutputRamp(LevelsState* state)
{
    CDibImage* ramp = state->outputRamp;
    if (!ramp || !ramp->GetHandle())
        return;
    const int c = state->channel;
    for (int x = 0; x < 256; ++x)
        for (int y = 0; y < 15; ++y)
            setRampPixel(ramp, x, y, c == 3 || c < 1 || c > 3 ? x : 0, c == 2 || c < 1 || c > 3 ? x : 0,
                c == 1 || c < 1 || c > 3 ? x : 0);
}

// Gamma sits on a logarithmic scale between the black and white sliders. With inputs 0 and 255 the
// ends are 0 and 256: gamma 1 lands on 128, gamma 10 on 0 and gamma 0.1 on 256.
// LevelsInputStripEvent does the reverse, so the two formulas must change together.
void placeInputSliders(LevelsState* state)
{
    const int c = state->channel;
    const int low = int(state->values.lowInput[c] / 255.0 * 256);
    const int high = int(state->values.highInput[c] / 255.0 * 256);
    const double half = (high - low) / 2.0;
    const double gamma = state->values.gamma[c];
    // A gamma of 0 or below has no place on the strip; it sits in the middle.
    double position = gamma > 0 ? half * std::log10(1 / gamma) + low + half + 0.5 : low + half + 0.5;
    // A tiny gamma makes 1 / gamma infinite, and with both ends on one spot that times 0 is NaN;
    // neither can be converted to int.
    if (!std::isfinite(position))
        position = low + half + 0.5;
    state->sliderPositions[kSliderLowInput] = low;
    state->sliderPositions[kSliderHighInput] = high;
    state->sliderPositions[kSliderGamma] = int(std::clamp(position, -1024.0, 1024.0));
}

void placeOutputSliders(LevelsState* state)
{
    const int c = state->channel;
    state->sliderPositions[kSliderLowOutput] = int(state->values.lowOutput[c] / 255.0 * 256);
    state->sliderPositions[kSliderHighOutput] = int(state->values.highOutput[c] / 255.0 * 256);
}

// Applies the lut as it stands, so callers run LevelsRedraw first to rebuild it from the values.
// With the preview off the picture stays as it is until the commit applies the lut.
void previewWhenEnabled(LevelsState* state)
{
    if (state->preview)
        LevelsPreview(state);
}

} // namespace

LevelsState::LevelsState()
    : histogram(HistogramNew())
    , lut(LutNew())
{
}

// Frees only what the state owns; image, dialog and widget are borrowed. Commit and abort set
// imageMap to null, so a map that has already ended is not freed here again.
LevelsState::~LevelsState()
{
    ImageMapFree(imageMap);
    delete inputRamp;
    delete outputRamp;
    HistogramFree(histogram);
    LutFree(lut);
}

// For red 200, green 100, blue 50, channel 0 gives 200, channel 1 gives 50 and channel 3 gives
// 200. A channel outside 0..4 gives 0.
int ChannelValueOfColour(int channel, const std::uint8_t colour[4])
{
    switch (channel) {
    case 0:
        return std::max({ colour[0], colour[1], colour[2] });
    case 1:
        return colour[2];
    case 2:
        return colour[1];
    case 3:
        return colour[0];
    case 4:
        return colour[3];
    default:
        return 0;
    }
}

bool PickedColourAt(const CDibImage& image, int x, int y, std::uint8_t colour[4])
{
    platform::DWORD value = 0;
    if (!image.GetPixel(x, y, value))
        return false;
    // At 24 bits the pixel value is a colour reference; at 8 bits or fewer it is an index into the
    // palette, so it needs a lookup. On every false return the caller's colour is left untouched.
    if (image.GetDepth() == 24) {
        colour[0] = platform::GetRValue(value);
        colour[1] = platform::GetGValue(value);
        colour[2] = platform::GetBValue(value);
    } else if (image.GetDepth() <= 8) {
        // The colour the index stands for, which the photo shows.
        platform::PALETTEENTRY entry {};
        if (!image.GetPalette() || !platform::GetPaletteEntries(image.GetPalette(), value, 1, &entry))
            return false;
        colour[0] = entry.peRed;
        colour[1] = entry.peGreen;
        colour[2] = entry.peBlue;
    } else {
        return false;
    }
    // No alpha is read from the picture, so channel 4 of a picked colour is 0.
    colour[3] = 0;
    return true;
}

// Without a picture the count is 0; LutSetup then makes no tables, and LutProcess copies the
// pixels unchanged.
int LevelsTableCount(const CDibImage* image)
{
    return image ? image->GetBytesPerPixel() + (image->HasAlpha() ? 1 : 0) : 0;
}

// Called by LutSetup for each table k and each input x in 0..1. Results may leave 0..1 here and
// pass on like that from a colour channel into the value channel; only LutSetup limits the
// finished entry to a byte.
double LevelsLutFunction(void* data, int n, int k, double x)
{
    const auto& v = *static_cast<const LevelsValues*>(data);
    // A single table uses the value channel directly. Otherwise table k starts at channel k + 1,
    // and taking k + 1 off leads to channel 0 and then below 0, which ends the loop. With n 4,
    // table 0 goes through channels 1 and 0, while table 3 goes through channel 4 and stops before
    // 0.
    int j = n == 1 ? 0 : k + 1;
    for (;;) {
        // Alpha takes only its own channel, never the value channel.
        if (j == 0 && (n == 2 || n == 4) && k == n - 1)
            return x;
        if (j < 0 || j >= kLevelsChannels)
            return x;
        const int low = v.lowInput[j], high = v.highInput[j];
        // Equal black and white points would divide by zero, so the plain difference is used
        // instead. With points 50 and 200, a byte of 125 gives (125 - 50) / 150 = 0.5.
        double value = high != low ? (255 * x - low) / (high - low) : 255 * x - low;
        const double gamma = v.gamma[j];
        // A gamma of 0 would divide by zero and is skipped. A value below the black point is
        // negative, and pow of a negative base with a fractional exponent is NaN, so the power is
        // taken of its size and the sign put back.
        if (gamma != 0)
            value = value >= 0 ? std::pow(value, 1 / gamma) : -std::pow(-value, 1 / gamma);
        const int lowOut = v.lowOutput[j], highOut = v.highOutput[j];
        // The output range may run backwards: with low 255 and high 0, a value of 0.25 gives 255 -
        // 0.25 * 255 = 191.25, which inverts the channel.
        value = highOut >= lowOut ? value * (highOut - lowOut) + lowOut : lowOut - value * (lowOut - highOut);
        x = value / 255;
        j -= k + 1;
        if (j < 0)
            return x;
    }
}

// The const_cast only fits the callback's void pointer; LevelsLutFunction reads the values and
// never writes them. LutSetup fills its tables before it returns and keeps no pointer, so a later
// change of the values needs another setup.
void LevelsLutSetup(Lut* lut, const LevelsValues& values, int n)
{
    LutSetup(lut, LevelsLutFunction, const_cast<LevelsValues*>(&values), n);
}

// Fills the curves that the input ramp shows; the picture itself goes through the lut. Only black
// point, white point and gamma count here, not the output range. With inputs 0..255 and gamma 2,
// value 64 becomes 128.
void LevelsCalculateTransfers(LevelsState* state)
{
    if (!state)
        return;
    const LevelsValues& v = state->values;
    for (int i = 0; i < kLevelsChannels; ++i)
        for (int value = 0; value < 256; ++value) {
            const int low = v.lowInput[i], high = v.highInput[i];
            double t = high != low ? double(value - low) / (high - low) : double(value - low);
            // Clamping before the power keeps its base from being negative, so no sign handling is
            // needed as in LevelsLutFunction.
            t = std::clamp(t, 0.0, 1.0);
            if (v.gamma[i] != 0)
                t = std::pow(t, 1 / v.gamma[i]);
            state->transfer[i][value] = toByte(t * 255 + 0.5);
        }
}

// These values map each input to itself, so a reset channel has no effect on the picture.
void LevelsResetChannel(LevelsState* state, int channel)
{
    if (!state || channel < 0 || channel >= kLevelsChannels)
        return;
    LevelsValues& v = state->values;
    v.lowInput[channel] = 0;
    v.gamma[channel] = 1.0;
    v.highInput[channel] = 255;
    v.lowOutput[channel] = 0;
    v.highOutput[channel] = 255;
}

// Sets the black and white points so that about 0.6 percent of the count falls outside each end,
// and resets the channel's gamma and output range. It changes the values only; the caller runs
// LevelsRedraw afterwards.
void LevelsAutoChannel(LevelsState* state, const Histogram* histogram, int c)
{
    if (!state || c < 0 || c >= kLevelsChannels)
        return;
    LevelsValues& v = state->values;
    v.gamma[c] = 1.0;
    v.lowOutput[c] = 0;
    v.highOutput[c] = 255;
    const double count = HistogramGetCount(histogram, 0, 255);
    // Leaves before the fractions below divide by the count.
    if (count == 0) {
        v.lowInput[c] = v.highInput[c] = 0;
        return;
    }
    auto bin = [&](int i) { return HistogramGetValue(histogram, c, i); };
    constexpr double kCut = 0.006;
    int low = v.lowInput[c], high = v.highInput[c];
    double sum = 0;
    // Stops where adding the next bin would take the running share further from the cut than it is
    // now. With a count of 1000 the aim is 6: bins of 2, 3 and 10 sum to 2, 5 and 15, so the scan
    // stops after bin 1 and low becomes 2. The comparison is strict, so empty bins are passed
    // over.
    for (int i = 0; i < 255; ++i) {
        sum += bin(i);
        if (std::fabs((sum + bin(i + 1)) / count - kCut) > std::fabs(sum / count - kCut)) {
            low = i + 1;
            break;
        }
    }
    // The same scan from the bright end. For a photo with all pixels at 128, both scans arrive at
    // 128, which the check below turns into the full range.
    sum = 0;
    for (int i = 255; i > 0; --i) {
        sum += bin(i);
        if (std::fabs((sum + bin(i - 1)) / count - kCut) > std::fabs(sum / count - kCut)) {
            high = i - 1;
            break;
        }
    }
    // A channel without spread (a flat grey photo) has nothing to stretch: points that meet
    // would send every value to black, so the channel is left as it is.
    if (low >= high) {
        low = 0;
        high = 255;
    }
    v.lowInput[c] = low;
    v.highInput[c] = high;
}

// Chooses the gamma that maps the colour's component onto its luminance. Solving t^(1 / gamma) =
// ratio gives gamma = log(t) / log(ratio). For red 200, green 100, blue 50 and inputs 0..255 the
// luminance is 124, so channel 3 gets log(200 / 255) / log(124 / 255), about 0.337, and 200 then
// maps to 124.
void LevelsAdjustByColour(LevelsState* state, int c, const std::uint8_t colour[4])
{
    if (!state || !colour || c < 0 || c >= kLevelsChannels)
        return;
    LevelsValues& v = state->values;
    const int value = ChannelValueOfColour(c, colour);
    const int low = v.lowInput[c];
    const int range = v.highInput[c] - low;
    // Without a positive range, or with the component below the black point, the logarithm has no
    // usable argument, so the gamma stays.
    if (range <= 0 || value < low)
        return;
    // The colour comes red first, so each weight meets the component it belongs to.
    const int lum = int(0.30 * colour[0] + 0.59 * colour[1] + 0.11 * colour[2] + 0.001) & 0xFF;
    const double ratio = double(lum) / range;
    // A luminance of 0 has no logarithm; a black pick leaves the channel as it was.
    if (ratio > 0) {
        const double gamma = std::log(double(value - low) / range) / std::log(ratio);
        // A luminance equal to the range (log 1) or a value on the black point (log 0) gives no
        // gamma; the channel keeps its own.
        if (std::isfinite(gamma))
            v.gamma[c] = gamma;
    }
}

bool AutoLevels(CDibImage* image, const std::uint8_t* colour, const double* gammas)
{
    // A picture of a colour table is turned into true colour by the map when it is made.
    if (!image || !image->GetHandle())
        return false;
    LevelsState state;
    state.channel = 0;
    state.preview = true;
    // The given gammas are only starting values. Channel 0 is reset again below and
    // LevelsAutoChannel puts channels 1 to 3 back to 1.0, so in those three they last only where
    // LevelsAdjustByColour finds no gamma of its own.
    for (int c = 0; c < kLevelsChannels; ++c) {
        LevelsResetChannel(&state, c);
        if (gammas)
            state.values.gamma[c] = gammas[c];
    }
    state.image = image;
    state.colour = 1;
    // Has to come before the histogram and the table count: making the map may turn the picture
    // into true colour, and both must describe the picture as it is afterwards.
    state.imageMap = ImageMapNew(PhotoDocumentOf(image), image, res::IDS_LEVEL, true);
    HistogramOfImage(state.histogram, image);
    LevelsResetChannel(&state, 0);
    for (int c = 1; c <= 3; ++c) {
        if (colour)
            LevelsAdjustByColour(&state, c, colour);
        else
            LevelsAutoChannel(&state, state.histogram, c);
    }
    // Flags of 0 rebuild the transfers and the lut without drawing anything; the lut must be ready
    // before it is applied.
    LevelsRedraw(&state, 0);
    ImageMapApplyLut(state.imageMap, state.lut);
    ImageMapCommit(state.imageMap);
    // The map has ended with the commit; clearing the pointer keeps the local state's destructor
    // from freeing it.
    state.imageMap = nullptr;
    return true;
}

// Every call returns the same state object, so a new run takes over from the one before. The lut
// is not rebuilt here; LevelsSetGammas does that through LevelsRedraw, then applies it as a
// preview.
LevelsState* LevelsInit(CDibImage* image, bool recordUndo)
{
    static std::unique_ptr<LevelsState> wizardState;
    if (!wizardState) {
        wizardState = std::make_unique<LevelsState>();
    } else {
        // A map still present belongs to a run that was neither committed nor aborted.
        ImageMapFree(wizardState->imageMap);
        wizardState->imageMap = nullptr;
    }
    LevelsState* state = wizardState.get();
    state->windowless = true;
    state->channel = 0;
    state->preview = true;
    state->dialog = nullptr;
    for (int c = 0; c < kLevelsChannels; ++c)
        LevelsResetChannel(state, c);
    state->image = image;
    state->colour = 1;
    state->imageMap = ImageMapNew(PhotoDocumentOf(image), image, res::IDS_LEVEL, recordUndo);
    HistogramOfImage(state->histogram, image);
    return state;
}

// The gammas follow the stored byte order: gammas[0] goes to channel 1 (blue) and gammas[2] to
// channel 3 (red). The value channel is set to 1.0 so that no second gamma acts on top of them.
void LevelsSetGammas(const double gammas[3], LevelsState* state)
{
    if (!state || !gammas)
        return;
    state->values.gamma[0] = 1.0;
    for (int c = 1; c <= 3; ++c)
        state->values.gamma[c] = gammas[c - 1];
    LevelsRedraw(state, 0);
    previewWhenEnabled(state);
}

void LevelsSetGamma(double value, LevelsState* state)
{
    const double gammas[3] = { value, value, value };
    LevelsSetGammas(gammas, state);
}

void LevelsCommit(LevelsState* state)
{
    if (!state)
        return;
    // With the preview on, LevelsPreview has already applied the lut; applying it here covers the
    // case where the picture has not been touched yet.
    if (!state->preview) {
        LevelsRedraw(state, 0);
        ImageMapApplyLut(state->imageMap, state->lut);
    }
    ImageMapCommit(state->imageMap);
    state->imageMap = nullptr;
}

// Ends the run without keeping it. The state object stays for the next LevelsInit; with imageMap
// null, LevelsPreview does nothing in between.
void FreeLevelsPreview(LevelsState* state)
{
    if (!state)
        return;
    ImageMapAbort(state->imageMap);
    state->imageMap = nullptr;
}

// Brings everything derived from the values up to date, but leaves the picture alone. Transfers
// and lut are rebuilt whatever the flags. The order matters: the input ramp reads the transfers,
// and DrawStrips comes last so that it finds finished ramps and slider positions.
void LevelsRedraw(LevelsState* state, int flags)
{
    if (!state)
        return;
    LevelsCalculateTransfers(state);
    LevelsLutSetup(state->lut, state->values, LevelsTableCount(state->image));
    if (state->dialog && (flags & 31))
        state->dialog->ShowEditValues(*state, flags & 31);
    if (flags & kRedrawInputRamp)
        drawInputRamp(state);
    if (flags & kRedrawOutputRamp)
        drawOutputRamp(state);
    if (flags & kRedrawInputSliders)
        placeInputSliders(state);
    if (flags & kRedrawOutputSliders)
        placeOutputSliders(state);
    if (state->dialog && (flags & kRedrawDraw))
        state->dialog->DrawStrips(*state, flags);
}

void LevelsPreview(LevelsState* state)
{
    if (!state || !state->imageMap || !state->preview)
        return;
    {
        // The inner block ends this guard before the dialog refreshes its preview.
        PreserveActiveTool preserve(!state->windowless);
        ImageMapApplyLut(state->imageMap, state->lut);
    }
    if (state->dialog)
        state->dialog->RefreshPreview();
}

// Stretches each colour channel by itself and sets the value channel to neutral, so that no
// earlier master setting acts on top. Alpha keeps its values.
void LevelsAuto(LevelsState* state)
{
    if (!state)
        return;
    LevelsResetChannel(state, 0);
    for (int c = 1; c <= 3; ++c)
        LevelsAutoChannel(state, state->histogram, c);
    LevelsRedraw(state, kRedrawAll);
    previewWhenEnabled(state);
}

void LevelsReset(LevelsState* state)
{
    if (!state)
        return;
    for (int i = 0; i < 4; ++i) {
        LevelsResetChannel(state, i);
        LevelsAutoChannel(state, state->histogram, i + 1);
    }
    LevelsRedraw(state, kRedrawAll);
    previewWhenEnabled(state);
}

// Only the view changes, not the values, so there is no new preview. Edits, ramps and sliders all
// show the current channel and are therefore all redrawn.
void LevelsChannelChanged(LevelsState* state, int channel)
{
    if (!state || channel < 0 || channel >= kLevelsChannels)
        return;
    state->channel = channel;
    HistogramWidgetSetChannel(state->widget, channel);
    LevelsRedraw(state, kRedrawAll);
}

// Takes a typed number into the current channel. An unchanged value leaves redraw at 0 and ends
// the call without work. The redraw flags name no edits, so the field being typed in is not
// rewritten.
void LevelsEditChanged(LevelsState* state, int controlId, double value)
{
    if (!state)
        return;
    LevelsValues& v = state->values;
    const int c = state->channel;
    int redraw = 0;
    auto setInt = [&](int& field, int newValue, int flags) {
        if (field != newValue) {
            field = newValue;
            redraw = flags;
        }
    };
    constexpr int kInput = kRedrawDraw | kRedrawInputSliders | kRedrawInputRamp;
    constexpr int kOutput = kRedrawDraw | kRedrawOutputSliders | kRedrawOutputRamp;
    // Limits the number before the conversion, since a double beyond the range of int has no
    // defined result.
    const int whole = int(std::clamp(value, -1e9, 1e9));
    switch (controlId) {
    case 1561:
        // The black point stays between 0 and the white point: with white at 200, typing 230 gives
        // 200. The inner max keeps the upper bound from falling below the lower one, which
        // std::clamp requires.
        setInt(v.lowInput[c], std::clamp(whole, 0, std::max(v.highInput[c], 0)), kInput);
        break;
    case 1314:
        setInt(v.highInput[c], std::clamp(whole, std::min(v.lowInput[c], 255), 255), kInput);
        break;
    case 1315:
        if (v.gamma[c] != value) {
            v.gamma[c] = value;
            redraw = kInput;
        }
        break;
    case 1560:
        // The two output ends are not held in order; low above high is a valid, inverted range.
        setInt(v.lowOutput[c], whole, kOutput);
        break;
    case 1313:
        setInt(v.highOutput[c], whole, kOutput);
        break;
    default:
        return;
    }
    if (!redraw)
        return;
    LevelsRedraw(state, redraw);
    previewWhenEnabled(state);
}

namespace {

constexpr int kStripExpose = 2;
constexpr int kStripMotion = 3;
constexpr int kStripPress = 4;
constexpr int kStripRelease = 7;

// Keeps an existing ramp. The size has to match the loops of drawInputRamp and drawOutputRamp,
// which write 256 columns and 15 rows.
void ensureRamp(CDibImage*& ramp)
{
    if (!ramp) {
        ramp = new CDibImage;
        ramp->Create(256, 15, 24);
    }
}

} // namespace

void LevelsInputStripEvent(LevelsState* state, int event, int x)
{
    if (!state)
        return;
    LevelsValues& v = state->values;
    const int c = state->channel;
    switch (event) {
    case kStripExpose:
        ensureRamp(state->inputRamp);
        LevelsRedraw(state, kRedrawDraw | kRedrawInputSliders | kRedrawInputRamp);
        return;
    case kStripPress:
        // Picks the slider nearest to the press and falls through to the motion case, so that
        // slider jumps to the pointer at once and stays the active one for the moves that follow.
        state->activeSlider = nearestSlider(state->sliderPositions, kSliderLowInput, 3, x);
        [[fallthrough]];
    case kStripMotion:
        if (state->activeSlider == kSliderLowInput) {
            v.lowInput[c] = std::min(std::max(stripValue(x), 0), v.highInput[c]);
        } else if (state->activeSlider == kSliderGamma) {
            const int low = state->sliderPositions[kSliderLowInput], high = state->sliderPositions[kSliderHighInput];
            // Low and high on one spot leave no room to place a gamma in.
            if (high > low) {
                const double at = std::clamp(x, low, high);
                const double middle = (low + high) / 2.0, half = (high - low) / 2.0;
                // The reverse of placeInputSliders. With ends 0 and 256 and x 192, (192 - 128) /
                // 128 = 0.5 and 1 / 10^0.5 = 0.316, stored as 0.32. Clamping x to the ends keeps
                // gamma within 0.1..10.
                v.gamma[c] = roundToHundredths(1 / std::pow(10.0, (at - middle) / half));
            }
        } else if (state->activeSlider == kSliderHighInput) {
            const int high = stripValue(x);
            v.highInput[c] = high < v.lowInput[c] ? v.lowInput[c] : std::min(high, 255);
        }
        // All three sliders are placed again, because gamma's position is relative to the other
        // two. While dragging, the edits and the picture wait; the release case updates them.
        LevelsRedraw(state, kRedrawDraw | kRedrawInputSliders | kRedrawInputRamp);
        return;
    case kStripRelease:
        LevelsRedraw(state,
            state->activeSlider == kSliderLowInput      ? kRedrawDraw | kRedrawGammaEdit | kRedrawLowInputEdit
                : state->activeSlider == kSliderGamma ? kRedrawGammaEdit
                                                        : kRedrawDraw | kRedrawHighInputEdit | kRedrawGammaEdit);
        previewWhenEnabled(state);
        return;
    default:
        return;
    }
}

// Works like the input strip, but the two ends may cross, which inverts the output. The ramp is
// drawn on expose only, as it does not depend on the values.
void LevelsOutputStripEvent(LevelsState* state, int event, int x)
{
    if (!state)
        return;
    LevelsValues& v = state->values;
    const int c = state->channel;
    switch (event) {
    case kStripExpose:
        ensureRamp(state->outputRamp);
        LevelsRedraw(state, kRedrawDraw | kRedrawOutputSliders | kRedrawOutputRamp);
        return;
    case kStripPress:
        state->activeSlider = nearestSlider(state->sliderPositions, kSliderLowOutput, 2, x);
        [[fallthrough]];
    case kStripMotion: {
        const int value = std::clamp(stripValue(x), 0, 255);
        if (state->activeSlider == kSliderHighOutput)
            v.highOutput[c] = value;
        else
            v.lowOutput[c] = value;
        LevelsRedraw(state, kRedrawDraw | kRedrawOutputSliders);
        return;
    }
    case kStripRelease:
        LevelsRedraw(state,
            kRedrawDraw | (state->activeSlider == kSliderHighOutput ? kRedrawHighOutputEdit : kRedrawLowOutputEdit));
        previewWhenEnabled(state);
        return;
    default:
        return;
    }
}

namespace {

// Empty until the first LevelsDialogOpen, and kept after the dialog closes. LevelsDialogState
// therefore returns null before that, which OK and Cancel check.
std::unique_ptr<LevelsState>& dialogState()
{
    static std::unique_ptr<LevelsState> state;
    return state;
}

void clearActiveToolTarget()
{
    if (ToolRecord* tool = ActiveTool()) {
        tool->view = nullptr;
        tool->drawable = nullptr;
    }
}

} // namespace

// Starts a new adjustment with neutral levels. The preview setting is not reset, so it carries
// over from the last time the dialog was open. The picture itself is not changed here.
LevelsState* LevelsDialogOpen(CDibImage* image, LevelsDialogView* view)
{
    auto& state = dialogState();
    if (!state) {
        state = std::make_unique<LevelsState>();
    } else {
        delete state->inputRamp;
        delete state->outputRamp;
        // Without clearing the pointers, ensureRamp would take the deleted ramps for existing
        // ones.
        state->inputRamp = state->outputRamp = nullptr;
        ImageMapFree(state->imageMap);
        state->imageMap = nullptr;
    }
    state->dialog = view;
    state->windowless = false;
    state->channel = 0;
    for (int c = 0; c < kLevelsChannels; ++c)
        LevelsResetChannel(state.get(), c);
    state->image = image;
    state->colour = 1;
    state->imageMap = ImageMapNew(PhotoDocumentOf(image), image, res::IDS_LEVEL, true);
    ensureRamp(state->inputRamp);
    ensureRamp(state->outputRamp);
    // 543 is 512 + 31: kRedrawDraw and the five edit flags. The view has to be set by now, since
    // LevelsRedraw calls it.
    LevelsRedraw(state.get(), 543);
    // Fills the ramp pictures without asking for them to be drawn; the expose events place the
    // sliders and draw the strips.
    LevelsRedraw(state.get(), kRedrawInputRamp | kRedrawOutputRamp);
    HistogramOfImage(state->histogram, image);
    state->widget = view ? view->Widget() : nullptr;
    HistogramWidgetUpdate(state->widget, state->histogram);
    HistogramWidgetSetRange(state->widget, -1, -1);
    if (view)
        view->FillChannels(image && image->HasAlpha());
    return state.get();
}

LevelsState* LevelsDialogState()
{
    return dialogState().get();
}

// Does nothing once the map is gone, so a second OK, or one after Cancel, has no effect. Close
// comes last, when imageMap is already null, so a Cancel called while closing returns early.
void LevelsDialogOK()
{
    LevelsState* state = LevelsDialogState();
    if (!state || !state->imageMap)
        return;
    {
        PreserveActiveTool preserve(true);
        if (!state->preview) {
            LevelsRedraw(state, 0);
            ImageMapApplyLut(state->imageMap, state->lut);
        }
        ImageMapCommit(state->imageMap);
        state->imageMap = nullptr;
    }
    clearActiveToolTarget();
    if (state->dialog)
        state->dialog->Close();
}

void LevelsDialogCancel()
{
    LevelsState* state = LevelsDialogState();
    if (!state || !state->imageMap)
        return;
    {
        PreserveActiveTool preserve(true);
        // Takes back whatever the preview applied; the levels values themselves stay in the state
        // until the dialog is opened again.
        ImageMapAbort(state->imageMap);
        state->imageMap = nullptr;
    }
    clearActiveToolTarget();
    if (state->dialog)
        state->dialog->Close();
}

std::string LevelsFileWrite(const LevelsState& state)
{
    return platform::LevelsFileText(state.values);
}

// The redraw rebuilds the lut from the values just read, and only then can the preview apply it.
// After a failed parse neither runs.
bool LevelsFileRead(std::string_view text, LevelsState* state)
{
    if (!state || !platform::LevelsFileParse(text, &state->values))
        return false;
    LevelsRedraw(state, kRedrawAll);
    previewWhenEnabled(state);
    return true;
}

bool LevelsFileLoadOrSave(bool load, const std::string& path, LevelsState* state)
{
    if (!state)
        return false;
    return platform::LoadOrSaveTextFile(
        load, path, [state](std::string_view text) { return LevelsFileRead(text, state); },
        [state] { return LevelsFileWrite(*state); });
}

} // namespace app

// Colour balance through lookup tables and an image map.
#include "app/document/ColorBalance.h"

#include "app/image/CDibImage.h"
#include "app/image/ColorModels.h"
#include "app/res/resource.h"

#include <algorithm>
#include <array>
#include <cstring>
#include <memory>

namespace app {

namespace {

// The transfer weights are our choice, taken from the curves that common editors use for their
// colour balance: the highlights follow the rising curve 1.075 - 1 / (level / 16 + 1), which is
// near 0 at black and near 1 from the upper midtones on; the shadows follow the same curve
// mirrored, near 1 from black to the lower midtones and near 0 at white; the midtones follow the
// parabola 0.667 * (1 - ((level - 127) / 127)^2), highest in the middle and 0 at both ends. A
// push and its opposite act on the same tones, so each range's add and subtract tables are alike.
struct TransferTables {
    std::array<std::array<double, 256>, 3> add {};
    std::array<std::array<double, 256>, 3> subtract {};

    TransferTables()
    {
        for (int i = 0; i < 256; ++i) {
            const double highlights = 1.075 - 1 / (i / 16.0 + 1);
            const double shadows = 1.075 - 1 / ((255 - i) / 16.0 + 1);
            const double middle = (i - 127.0) / 127.0;
            const double midtones = 0.667 * (1 - middle * middle);
            add[kColorBalanceShadows][i] = subtract[kColorBalanceShadows][i] = shadows;
            add[kColorBalanceMidtones][i] = subtract[kColorBalanceMidtones][i] = midtones;
            add[kColorBalanceHighlights][i] = subtract[kColorBalanceHighlights][i] = highlights;
        }
    }
};

const TransferTables& transferTables()
{
    static const TransferTables tables;
    return tables;
}

std::unique_ptr<ColorBalanceState>& windowlessState()
{
    static std::unique_ptr<ColorBalanceState> state;
    return state;
}

std::unique_ptr<ColorBalanceState>& toolState()
{
    static std::unique_ptr<ColorBalanceState> state;
    return state;
}

ColorBalanceWindow*& toolWindow()
{
    static ColorBalanceWindow* window = nullptr;
    return window;
}

void startState(ColorBalanceState& state, CDibImage* image, int windowless)
{
    // An adjustment left open is forgotten, as the brightness-contrast state does: its picture
    // may be gone by now.
    ImageMapFree(state.imageMap);
    state.windowless = windowless;
    state.preview = true;
    std::fill(std::begin(state.values), std::end(state.values), 0.0);
    state.image = image;
    state.imageMap = ImageMapNew(PhotoDocumentOf(image), image, res::IDS_COLOR_BALANCE, true);
}

void applyLookups(ImageMap* map, ColorBalanceState* state)
{
    ColorBalanceBuildLookup(state);
    ImageMapApply(
        map,
        [](void* data, const PixelRegion* source, PixelRegion* destination) {
            ColorBalanceApplyRegion(source, destination, static_cast<ColorBalanceState*>(data));
        },
        state);
}

void setValue(ColorBalanceState* state, int axis, int value)
{
    if (!state)
        return;
    double& stored = state->values[axis * 3 + state->range];
    if (stored == value)
        return;
    stored = value;
    if (state->preview)
        ColorBalancePreview(state);
}

void hideToolWindow(ColorBalanceState* state)
{
    if (!state->windowless && state->window)
        state->window->Hide();
}

void colorBalanceControl(ToolRecord*, int action)
{
    if (action == kToolHalt)
        ColorBalanceCancel(ColorBalanceToolState());
}

// The tool keeps nothing of its own.
struct ColorBalancePrivate {
};

} // namespace

ColorBalanceState::~ColorBalanceState()
{
    ImageMapFree(imageMap);
}

ColorBalanceState* ColorBalanceBegin(CDibImage* image)
{
    auto& state = windowlessState();
    if (!state)
        state = std::make_unique<ColorBalanceState>();
    startState(*state, image, 1);
    return state.get();
}

void ColorBalanceToolInit(CDibImage* image)
{
    auto& state = toolState();
    if (!state)
        state = std::make_unique<ColorBalanceState>();
    state->window = toolWindow();
    startState(*state, image, 0);
    if (state->window)
        state->window->Show();
}

ColorBalanceState* ColorBalanceToolState()
{
    return toolState().get();
}

void ColorBalanceToolSetWindow(ColorBalanceWindow* window)
{
    toolWindow() = window;
    if (toolState())
        toolState()->window = window;
}

void ColorBalanceSetPreview(ColorBalanceState* state, bool preview)
{
    if (state)
        state->preview = preview;
}

void ColorBalanceSetRange(int selector, ColorBalanceState* state)
{
    if (!state)
        return;
    state->range = selector == 0 ? kColorBalanceShadows
        : selector == 1          ? kColorBalanceMidtones
                                 : kColorBalanceHighlights;
}

void ColorBalanceSetCyanRed(int value, ColorBalanceState* state)
{
    setValue(state, kColorBalanceCyanRed, value);
}

void ColorBalanceSetYellowBlue(int value, ColorBalanceState* state)
{
    setValue(state, kColorBalanceYellowBlue, value);
}

void ColorBalancePreview(ColorBalanceState* state)
{
    if (!state || !state->imageMap)
        return;
    PreserveActiveTool preserve(!state->windowless);
    applyLookups(state->imageMap, state);
}

void ColorBalanceCommit(ColorBalanceState* state)
{
    if (!state)
        return;
    hideToolWindow(state);
    if (state->imageMap) {
        if (!state->preview)
            applyLookups(state->imageMap, state);
        ImageMapCommit(state->imageMap);
    }
    state->preview = false;
    state->imageMap = nullptr;
}

void ColorBalanceCancel(ColorBalanceState* state)
{
    if (!state)
        return;
    hideToolWindow(state);
    state->preview = false;
    if (state->imageMap)
        ImageMapAbort(state->imageMap);
    state->imageMap = nullptr;
}

void ColorBalanceBuildLookup(ColorBalanceState* state)
{
    if (!state)
        return;
    const TransferTables& tables = transferTables();
    std::uint8_t* lookups[3] = { state->red, state->green, state->blue };
    for (int axis = 0; axis < 3; ++axis) {
        const double* values = state->values + axis * 3;
        for (int i = 0; i < 256; ++i) {
            int v = i;
            for (int range = 0; range < 3; ++range) {
                const double value = values[range];
                const double weight = value > 0 ? tables.add[range][v] : tables.subtract[range][v];
                v = std::clamp(static_cast<int>(v + value * weight), 0, 255);
            }
            lookups[axis][i] = static_cast<std::uint8_t>(v);
        }
    }
}

void ColorBalanceApplyRegion(const PixelRegion* source, PixelRegion* destination, ColorBalanceState* state)
{
    if (!source || !destination || !state)
        return;
    const int bytes = source->bytesPerPixel;
    const int width = std::min(source->width, destination->width);
    const int height = std::min(source->height, destination->height);
    const bool withAlpha = PixelRegionHasAlpha(source) && PixelRegionHasAlpha(destination);
    for (int row = 0; row < height; ++row) {
        std::uint8_t *from = nullptr, *fromAlpha = nullptr, *to = nullptr, *toAlpha = nullptr;
        if (!PixelRegionRow(source, row, from, fromAlpha) || !PixelRegionRow(destination, row, to, toAlpha))
            return;
        if (bytes < 3 || destination->bytesPerPixel != bytes) {
            std::memcpy(to, from, std::size_t(width) * std::min(bytes, destination->bytesPerPixel));
        } else {
            for (int x = 0; x < width; ++x) {
                const std::uint8_t* s = from + x * bytes;
                std::uint8_t* d = to + x * bytes;
                int red = state->red[s[2]], green = state->green[s[1]], blue = state->blue[s[0]];
                // The trip through hue, lightness and saturation loses a level here and there, so
                // a colour that kept its lightness is written as it is.
                const int lightness = RgbLightness(s[2], s[1], s[0]);
                if (state->preserveLuminosity && RgbLightness(red, green, blue) != lightness) {
                    RgbToHls(red, green, blue);
                    green = lightness;
                    HlsToRgb(red, green, blue);
                }
                d[0] = static_cast<std::uint8_t>(std::clamp(blue, 0, 255));
                d[1] = static_cast<std::uint8_t>(std::clamp(green, 0, 255));
                d[2] = static_cast<std::uint8_t>(std::clamp(red, 0, 255));
            }
        }
        if (withAlpha && fromAlpha && toAlpha)
            std::memcpy(toAlpha, fromAlpha, std::size_t(width));
    }
}

ToolRecord* ColorBalanceToolNew()
{
    ToolRecord* tool = ToolNew(kToolColorBalance);
    static ToolOptions* options = ToolOptionsNew("Color Balance");
    (void)options;
    tool->privateRecord = new ColorBalancePrivate;
    tool->scrollLock = true;
    tool->preserve = false;
    tool->control = colorBalanceControl;
    return tool;
}

void ColorBalanceToolFree(ToolRecord* tool)
{
    ColorBalanceCancel(ColorBalanceToolState());
    delete static_cast<ColorBalancePrivate*>(tool->privateRecord);
    tool->privateRecord = nullptr;
}

} // namespace app

// Brightness-contrast, desaturation, red eye and the colour-similarity mask.
#include "app/document/ColorAdjust.h"

#include "app/document/CImageDoc.h"
#include "app/document/DarkroomTools.h"
#include "app/document/Levels.h"
#include "app/image/CChannel.h"
#include "app/image/CDibImage.h"
#include "app/image/ColorModels.h"
#include "app/image/PixelFilters.h"
#include "app/res/resource.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <memory>
#include <vector>

namespace app {

namespace {

struct BrightnessContrastValues {
    double brightness, contrast;
};

std::unique_ptr<BrightnessContrastState>& wizardState()
{
    static std::unique_ptr<BrightnessContrastState> state;
    return state;
}

std::unique_ptr<BrightnessContrastState>& toolState()
{
    static std::unique_ptr<BrightnessContrastState> state;
    return state;
}

void startState(BrightnessContrastState& state, CDibImage* image, bool windowless, bool recordUndo)
{
    if (!state.tables)
        state.tables = LutNew();
    ImageMapFree(state.imageMap);
    state.preview = true;
    state.windowless = windowless;
    state.brightness = 0;
    state.contrast = 0;
    state.image = image;
    state.imageMap = ImageMapNew(PhotoDocumentOf(image), image, res::IDS_BRIGHTNESS_CONTRAST, recordUndo);
}

void buildTables(BrightnessContrastState* state)
{
    BrightnessContrastLutSetup(
        state->tables, state->brightness / 255, state->contrast / 127, LevelsTableCount(state->image));
}

} // namespace

BrightnessContrastState::~BrightnessContrastState()
{
    ImageMapFree(imageMap);
    LutFree(tables);
}

double BrightnessContrastLutFunction(void* data, int n, int k, double x)
{
    const auto& v = *static_cast<const BrightnessContrastValues*>(data);
    if ((n == 2 || n == 4) && k == n - 1)
        return x;
    x = v.brightness < 0 ? x * (1 + v.brightness) : x + (1 - x) * v.brightness;
    double y = std::max(x > 0.5 ? 1 - x : x, 0.0);
    if (v.contrast < 0)
        y = 0.5 * std::pow(2 * y, 1 + v.contrast);
    else
        y = 0.5 * std::pow(2 * y, v.contrast == 1 ? 127.0 : 1 / (1 - v.contrast));
    return x > 0.5 ? 1 - y : y;
}

void BrightnessContrastLutSetup(Lut* lut, double brightness, double contrast, int n)
{
    BrightnessContrastValues values { brightness, contrast };
    LutSetup(lut, BrightnessContrastLutFunction, &values, n);
}

ImageMap* BrightnessContrastInit(CDibImage* image, bool recordUndo)
{
    auto& state = wizardState();
    if (!state)
        state = std::make_unique<BrightnessContrastState>();
    startState(*state, image, true, recordUndo);
    return state->imageMap;
}

BrightnessContrastState* BrightnessContrastWizardState()
{
    return wizardState().get();
}

void BrightnessContrastToolStart(CDibImage* image)
{
    auto& state = toolState();
    if (!state)
        state = std::make_unique<BrightnessContrastState>();
    // The tool has no window of its own to show.
    startState(*state, image, false, true);
}

BrightnessContrastState* BrightnessContrastToolState()
{
    return toolState().get();
}

void BrightnessContrastSetPreview(BrightnessContrastState* state, bool preview)
{
    if (state)
        state->preview = preview;
}

void BrightnessContrastSetBrightness(double value, BrightnessContrastState* state)
{
    if (!state || state->brightness == value)
        return;
    state->brightness = value;
    if (state->preview)
        BrightnessContrastPreview(state);
}

void BrightnessContrastSetContrast(double value, BrightnessContrastState* state)
{
    if (!state || state->contrast == value)
        return;
    state->contrast = value;
    if (state->preview)
        BrightnessContrastPreview(state);
}

void BrightnessContrastPreview(BrightnessContrastState* state)
{
    if (!state || !state->tables)
        return;
    PreserveActiveTool preserve(!state->windowless);
    buildTables(state);
    ImageMapApplyLut(state->imageMap, state->tables);
}

void BrightnessContrastApply(BrightnessContrastState* state)
{
    if (!state || !state->tables)
        return;
    PreserveActiveTool preserve(!state->windowless);
    state->preview = false;
    buildTables(state);
    ImageMapApplyLut(state->imageMap, state->tables);
    ImageMapCommit(state->imageMap);
    state->imageMap = nullptr;
}

void BrightnessContrastClose(BrightnessContrastState* state)
{
    if (!state)
        return;
    state->preview = false;
    ImageMapAbort(state->imageMap);
    state->imageMap = nullptr;
}

void DesaturatePixels(CDibImage* image)
{
    if (!image || image->GetBytesPerPixel() < 3)
        return;
    std::uint8_t* bits = image->LockBits();
    if (!bits)
        return;
    const int bytes = image->GetBytesPerPixel();
    const platform::SIZE size = image->GetSize();
    for (int y = 0; y < size.cy; ++y) {
        std::uint8_t* p = image->RowAddress(y, bits);
        for (int x = 0; x < size.cx; ++x, p += bytes) {
            const auto lightness = std::uint8_t(RgbLightness(p[0], p[1], p[2]));
            p[0] = p[1] = p[2] = lightness;
        }
    }
    image->UnlockBits();
}

void RedEyePixels(PixelRegion* image, const PixelRegion* mask)
{
    if (!image || !mask || image->bytesPerPixel < 3 || mask->bytesPerPixel < 1)
        return;
    const int width = std::min(image->width, mask->width), height = std::min(image->height, mask->height);
    for (int row = 0; row < height; ++row) {
        std::uint8_t *p = nullptr, *alpha = nullptr, *m = nullptr, *maskAlpha = nullptr;
        if (!PixelRegionRow(image, row, p, alpha) || !PixelRegionRow(mask, row, m, maskAlpha))
            return;
        for (int x = 0; x < width; ++x, p += image->bytesPerPixel)
            if (m[x * mask->bytesPerPixel])
                p[2] = std::uint8_t((p[0] + p[1]) >> 1);
    }
}

namespace {

// Hue (reds near both ends of the scale brought together), saturation and value of the pixel
// with its bytes in stored order.
void redTestHsv(const std::uint8_t* p, int& hue, int& saturation, int& value)
{
    hue = p[2];
    saturation = p[1];
    value = p[0];
    RgbToHsv(hue, saturation, value);
    if (hue < 50)
        hue += 255;
}

class SimilarPixelFill {
public:
    SimilarPixelFill(CDibImage& image, CDibImage& mask, int left, int top, int right, int bottom, int softEdge,
        int tolerance, bool redMode)
        : m_image(image)
        , m_mask(mask)
        , m_left(left)
        , m_top(top)
        , m_right(right)
        , m_bottom(bottom)
        , m_soft(softEdge)
        , m_tolerance(tolerance)
        , m_red(redMode)
        , m_bytes(image.GetBytesPerPixel())
        , m_alpha(image.GetAlphaBuffer())
    {
    }

    bool Run(int x, int y)
    {
        m_bits = m_image.LockBits();
        m_maskBits = m_mask.LockBits();
        if (!m_bits || !m_maskBits) {
            if (m_bits)
                m_image.UnlockBits();
            if (m_maskBits)
                m_mask.UnlockBits();
            return false;
        }
        const std::uint8_t* seed = pixel(x, y);
        std::copy_n(seed, m_bytes, m_seed);
        m_seed[m_bytes] = alphaAt(x, y);
        if (m_red)
            redTestHsv(m_seed, m_seedHue, m_seedSaturation, m_seedValue);
        fill(x, y);
        m_image.UnlockBits();
        m_mask.UnlockBits();
        return true;
    }

private:
    const std::uint8_t* pixel(int x, int y) const { return m_image.RowAddress(y, m_bits) + std::size_t(x) * m_bytes; }
    std::uint8_t alphaAt(int x, int y) const
    {
        return m_alpha ? m_alpha[std::size_t(y) * m_image.GetSize().cx + x] : 255;
    }
    std::uint8_t& maskAt(int x, int y) { return m_mask.RowAddress(y, m_maskBits)[x]; }

    int test(int x, int y) const
    {
        const std::uint8_t* p = pixel(x, y);
        if (!m_red)
            return ColorDistanceMax(m_seed, p, alphaAt(x, y), m_soft, m_tolerance, m_bytes, m_alpha ? 1 : 0);
        if (m_alpha && alphaAt(x, y) == 0)
            return 0;
        int hue, saturation, value;
        redTestHsv(p, hue, saturation, value);
        const int saturationDrop = m_seedSaturation - saturation;
        if (std::abs(hue - m_seedHue) > m_tolerance || (saturationDrop >= 0 && saturationDrop / 3 >= m_tolerance)
            || std::abs(value - m_seedValue) / 3 > m_tolerance)
            return 0;
        return 255;
    }

    // Whether a scan started at (x, y) would fill anything.
    bool fillable(int x, int y)
    {
        return x >= m_left && x < m_right && y >= m_top && y < m_bottom && maskAt(x, y) == 0 && test(x, y) != 0;
    }

    // Scan-line fill with a work list in place of recursion, so that a photo-sized area cannot
    // exhaust the stack. Each run of fillable pixels above and below a filled segment is queued
    // once; the scan from it covers the whole run.
    void fill(int x, int y)
    {
        std::vector<std::pair<int, int>> work;
        work.emplace_back(x, y);
        while (!work.empty()) {
            auto [sx, sy] = work.back();
            work.pop_back();
            if (sx < m_left || sx >= m_right || sy < m_top || sy >= m_bottom || maskAt(sx, sy) != 0)
                continue;
            const int seedTest = test(sx, sy);
            if (seedTest == 0)
                continue;
            maskAt(sx, sy) = std::uint8_t(seedTest);
            int leftEnd = sx - 1;
            for (; leftEnd >= m_left; --leftEnd) {
                const int m = test(leftEnd, sy);
                maskAt(leftEnd, sy) = std::uint8_t(m);
                if (m == 0)
                    break;
            }
            int rightEnd = sx + 1;
            for (; rightEnd < m_right; ++rightEnd) {
                const int m = test(rightEnd, sy);
                maskAt(rightEnd, sy) = std::uint8_t(m);
                if (m == 0)
                    break;
            }
            for (int row : { sy - 1, sy + 1 }) {
                bool inRun = false;
                for (int i = leftEnd + 1; i < rightEnd; ++i) {
                    const bool can = fillable(i, row);
                    if (can && !inRun)
                        work.emplace_back(i, row);
                    inRun = can;
                }
            }
        }
    }

    CDibImage& m_image;
    CDibImage& m_mask;
    int m_left, m_top, m_right, m_bottom;
    int m_soft, m_tolerance;
    bool m_red;
    int m_bytes;
    const std::uint8_t* m_alpha;
    std::uint8_t* m_bits = nullptr;
    std::uint8_t* m_maskBits = nullptr;
    std::uint8_t m_seed[5] = {};
    int m_seedHue = 0, m_seedSaturation = 0, m_seedValue = 0;
};

} // namespace

CChannel* CreateRedEyeMask(CImageDoc* document, CDibImage* image, int softEdge, int tolerance, int x, int y,
    int left, int top, int right, int bottom, int redMode)
{
    if (!image || !image->GetHandle())
        return nullptr;
    const platform::SIZE size = image->GetSize();
    if (x < 0 || y < 0 || x >= size.cx || y >= size.cy)
        return nullptr;
    const int bytes = image->GetBytesPerPixel();
    if (bytes != 1 && bytes != 3)
        return nullptr;
    std::unique_ptr<CChannel> channel(CreateSelectionChannel(size.cx, size.cy, document));
    // The box is kept inside the picture, whose rows are all there is to read.
    left = std::clamp(left, 0, int(size.cx));
    right = std::clamp(right, 0, int(size.cx));
    top = std::clamp(top, 0, int(size.cy));
    bottom = std::clamp(bottom, 0, int(size.cy));
    if (!channel->GetMask() || !channel->GetMask()->GetHandle())
        return nullptr;
    // The red test reads three colour bytes.
    const bool red = redMode && bytes >= 3;
    SimilarPixelFill fill(*image, *channel->GetMask(), left, top, right, bottom, softEdge, tolerance, red);
    if (!fill.Run(x, y))
        return nullptr;
    channel->InvalidateBounds();
    return channel.release();
}

} // namespace app

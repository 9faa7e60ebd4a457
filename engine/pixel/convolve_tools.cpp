// Blur, sharpen, dodge and burn: the pixels under a dab go through a 5 x 5 convolution or a
// lookup table and are put back through the brush mask.
#include "engine/pixel/convolve_tools.h"

#include "engine/core/DibImage.h"
#include "engine/core/ProfileValues.h"
#include "engine/pixel/brush.h"
#include "engine/pixel/lut.h"
#include "engine/pixel/scale.h"
#include "platform/profile.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <memory>

namespace engine {

namespace {

// Paints single dabs for two brush tools. The paint core calls a tool's paint function with a
// state; on motion the dab gets a canvas at the pen's scale, fills it with convolved or
// table-mapped image pixels, and hands it back through PaintCoreReplace. Options are read from the
// profile into one shared record per tool, with the opacities kept beside them in file-wide
// variables. Dodge and burn also needs its lookup table built before the first motion and released
// at the end of the stroke, whereas convolution derives its matrix afresh for each dab.
constexpr int kMatrixSize = 5;
// Narrower or lower brushes leave no inner pixels for the 5 x 5 matrix.
constexpr int kSmallestBrush = 5;

int g_convolveOpacity = 100;
int g_dodgeBurnOpacity = 100;
// The cursor handler that PaintCoreNew installed, saved before a tool puts its own in place. Both
// tools share this one variable, so the tool created last sets it.
ToolEventFunc g_paintCoreCursor = nullptr;

// Lets the scratch buffers of a dab be released on every early return.
struct TempBufDeleter {
    void operator()(TempBuf* buf) const { TempBufFree(buf); }
};
using TempBufPtr = std::unique_ptr<TempBuf, TempBufDeleter>;

PaintCore* coreOf(ToolRecord* tool)
{
    return static_cast<PaintCore*>(tool->privateRecord);
}

// Colour bytes per pixel without alpha, which lives in a plane of its own: 24 bits give 3, and
// depths below 8 bits still give 1.
int colourBytes(const CDibImage* image)
{
    return std::max(1, image->bitsPerPixel / 8);
}

// The canvas under a dab at the pen's scale (null when the dab paints nothing), with the pen
// switches and the scale it was made for.
struct Dab {
    TempBuf* canvas = nullptr;
    const PressureOptions* switches = nullptr;
    double scale = 1.0;
};

// The switches are chosen before the scale because the scale depends on them. Callers must test
// canvas before using the result; switches is set even when canvas is null.
Dab dabCanvas(PaintCore* core, CDibImage* image, const PaintOptions& options)
{
    Dab dab;
    // Stroke commands ignore the pen.
    dab.switches = core == StrokeCore() || !options.pressureOptions ? &PressureSwitchesOff() : options.pressureOptions;
    dab.scale = PressureScale(*dab.switches, core->curPressure);
    // Written as a negated comparison so that a NaN scale is turned away along with zero and
    // negative ones.
    if (!(dab.scale > 0))
        return dab;
    TempBuf* canvas = PaintCoreGetCanvasBuffer(core, image, dab.scale);
    // A canvas without an alpha plane counts as none, since both dabs write to canvas->alpha
    // unconditionally.
    dab.canvas = canvas && canvas->alpha ? canvas : nullptr;
    return dab;
}

// Copies width x height image pixels from (x, y) into buf at (toX, toY), alpha 255 where the
// image has none.
void copyImageInto(CDibImage* image, int x, int y, int width, int height, TempBuf* buf, int toX, int toY)
{
    PixelRegion area;
    PixelRegionInit(&area, image, x, y, width, height, false);
    const RegionAccess access(area);
    const std::size_t bytes = static_cast<std::size_t>(buf->bytes);
    for (int r = 0; r < height; ++r) {
        // Access goes by image coordinates, not by offsets within the area. A row without colour
        // data is skipped and keeps what the buffer already held.
        const std::uint8_t* colour = access.color(x, y + r);
        if (!colour)
            continue;
        const std::size_t at = static_cast<std::size_t>(toY + r) * buf->width + toX;
        std::memcpy(buf->data + at * bytes, colour, width * bytes);
        const std::uint8_t* alpha = access.alpha(x, y + r);
        if (alpha)
            std::memcpy(buf->alpha + at, alpha, width);
        else
            std::memset(buf->alpha + at, 255, width);
    }
}

// Wraps the buffer without copying: the region points at the buffer's own colour and alpha planes,
// so the buffer must outlive it. A buffer without alpha gives a region whose alpha is null.
PixelRegion bufferRegion(TempBuf* buf)
{
    PixelRegion region;
    PixelRegionInitBuffer(&region, buf->data, 0, 0, buf->width, buf->height, buf->bytes, true);
    region.alpha = buf->alpha;
    return region;
}

// The image pixel nearest to the dab's point, colour bytes then alpha (255 without a plane).
void pixelUnderDab(CDibImage* image, double x, double y, std::uint8_t out[5])
{
    // Clamping comes before the cast, so a dab centred off the image takes the nearest edge pixel:
    // in a 640 pixel wide image, x = 645.2 gives column 639.
    const int px = static_cast<int>(std::clamp(x, 0.0, image->width - 1.0));
    const int py = static_cast<int>(std::clamp(y, 0.0, image->height - 1.0));
    const int bytes = colourBytes(image);
    PixelRegion area;
    PixelRegionInit(&area, image, px, py, 1, 1, false);
    const RegionAccess access(area);
    std::memset(out, 0, 5);
    if (const std::uint8_t* colour = access.color(px, py))
        std::memcpy(out, colour, std::min(bytes, 4));
    const std::uint8_t* alpha = access.alpha(px, py);
    // Alpha follows directly after the colour bytes, at index 3 for a 3-byte image. That is the
    // layout in which convolveDab passes the pixel to TempBufNew as the fill for bytes + 1
    // channels.
    out[std::min(bytes, 4)] = alpha ? *alpha : 255;
}

// Source pixels come from the image as it is now, not from the start of the stroke, and the result
// is put back incrementally, so repeated passes strengthen the effect. Any failed allocation or
// convolution leaves before PaintCoreReplace, and that dab paints nothing.
void convolveDab(PaintCore* core, CDibImage* image)
{
    const ConvolveOptions& options = TheConvolveOptions();
    const TempBuf* brushMask = core->brush ? core->brush->mask : nullptr;
    if (!brushMask || brushMask->width < kSmallestBrush || brushMask->height < kSmallestBrush)
        return;
    const Dab dab = dabCanvas(core, image, options);
    if (!dab.canvas)
        return;
    TempBuf* canvas = dab.canvas;
    const ConvolveMatrix matrix = MakeConvolveMatrix(options.type, options.rate);

    // A canvas cut at the image's edge is widened by the missing pixels, in the colour under the
    // brush, so that the matrix does not pull in black from beyond the edge. A canvas comes back
    // only for a dab touching the image, so the point is within an image's size of it.
    const int brushW = brushMask->width, brushH = brushMask->height;
    // The brush's top left corner. An uncut canvas starts one pixel before it and is two pixels
    // wider and higher than the mask.
    const int x0 = DabPixel(core->curX) - brushW / 2;
    const int y0 = DabPixel(core->curY) - brushH / 2;
    int left = 0, right = 0, top = 0, bottom = 0; // negative: cut by that many pixels
    // A start at x0 - 1 means the left side is whole, so any shortage is on the right: a brush 20
    // wide with a canvas of 15 gives 15 - 20 - 2 = -7. Otherwise the left side is cut: x0 = -6
    // gives left = -7, the columns from -7 to -1 that lie outside the image. The rows below work
    // the same way.
    if (x0 == canvas->x + 1)
        right = canvas->width - brushW == 2 ? 0 : canvas->width - brushW - 2;
    else
        left = x0 - 1;
    if (y0 == canvas->y + 1)
        bottom = canvas->height - brushH == 2 ? 0 : canvas->height - brushH - 2;
    else
        top = y0 - 1;

    const int bytes = canvas->bytes;
    if (left >= 0 && right >= 0 && top >= 0 && bottom >= 0) {
        // The extra channel asks for the alpha plane, which copyImageInto fills and the
        // convolution reads. The source must be a separate buffer because the canvas is being
        // written while neighbouring pixels are still needed.
        TempBufPtr source(TempBufNew(canvas->width, canvas->height, bytes + 1, 0, 0, nullptr, false));
        if (!source)
            return;
        copyImageInto(image, canvas->x, canvas->y, canvas->width, canvas->height, source.get(), 0, 0);
        const PixelRegion from = bufferRegion(source.get()), to = bufferRegion(canvas);
        if (!ConvolveRegion(&from, &to, matrix.values, kMatrixSize, matrix.divisor, kConvolveNormal))
            return;
    } else {
        std::uint8_t fill[5];
        pixelUnderDab(image, core->curX, core->curY, fill);
        // Turns the negative cuts into padding. With left = -7 the work buffers grow by mx = 7 and
        // the image part starts at ox = 7; with right = -7 they grow just as much but ox stays 0,
        // leaving the padding on the right.
        const int mx = -std::min(left, 0) - std::min(right, 0);
        const int my = -std::min(top, 0) - std::min(bottom, 0);
        const int ox = left < 0 ? -left : 0, oy = top < 0 ? -top : 0;
        const int width = canvas->width + mx, height = canvas->height + my;
        // The whole source starts out in the fill colour, and the copy below then overwrites all
        // but the padding.
        TempBufPtr source(TempBufNew(width, height, bytes + 1, 0, 0, fill, false));
        TempBufPtr dest(TempBufNew(width, height, bytes + 1, 0, 0, nullptr, false));
        if (!source || !dest)
            return;
        copyImageInto(image, canvas->x, canvas->y, canvas->width, canvas->height, source.get(), ox, oy);
        const PixelRegion from = bufferRegion(source.get()), to = bufferRegion(dest.get());
        if (!ConvolveRegion(&from, &to, matrix.values, kMatrixSize, matrix.divisor, kConvolveNormal))
            return;
        // Only the part that belongs to the canvas is taken back. The offsets ox and oy skip the
        // padding, and the row strides differ because the work buffer is wider than the canvas.
        for (int r = 0; r < canvas->height; ++r) {
            const std::size_t at = static_cast<std::size_t>(oy + r) * width + ox;
            const std::size_t row = static_cast<std::size_t>(r) * canvas->width;
            std::memcpy(
                canvas->data + row * bytes, dest->data + at * bytes, static_cast<std::size_t>(canvas->width) * bytes);
            std::memcpy(canvas->alpha + row, dest->alpha + at, canvas->width);
        }
    }
    PaintCoreReplace(core, image, 255, ConvolveOpacity() * 255 / 100, PressureMaskKind(*dab.switches), dab.scale, true);
}

// Needs the table made by makeDodgeBurnLut; without it the dab is skipped.
void dodgeBurnDab(PaintCore* core, CDibImage* image)
{
    const DodgeBurnOptions& options = TheDodgeBurnOptions();
    if (!options.lut || !options.lut->tables)
        return;
    const Dab dab = dabCanvas(core, image, options);
    if (!dab.canvas)
        return;
    TempBuf* canvas = dab.canvas;
    // The pixels as they were when the stroke began: overlapping dabs of one stroke must not
    // dodge or burn a pixel again and again.
    CDibImage* start = PaintCoreStrokeStart();
    // Falls back to the current image when no stroke start exists or its size differs, because the
    // canvas coordinates would not fit it.
    if (!start || start->width != image->width || start->height != image->height)
        start = image;
    TempBuf* snapshot = PaintCoreGetSnapshot(
        core, start, canvas->x, canvas->y, canvas->x + canvas->width, canvas->y + canvas->height);
    // The two regions are processed pixel for pixel, so a snapshot of another size cannot be used.
    if (!snapshot || snapshot->width != canvas->width || snapshot->height != canvas->height)
        return;
    const PixelRegion from = bufferRegion(snapshot), to = bufferRegion(canvas);
    LookupTableProcess(options.lut, &from, &to);
    // Without source alpha the table gives the canvas none, so it is made opaque here for the
    // brush mask to decide the coverage.
    if (!snapshot->alpha)
        std::memset(canvas->alpha, 255, static_cast<std::size_t>(canvas->width) * canvas->height);
    const int brushOpacity = PressureOpacity(DodgeBurnOpacity() * 255 / 100, *dab.switches, core->curPressure);
    // Not incremental: however often the brush passes, the stroke stays within its opacity.
    PaintCoreReplace(core, image, brushOpacity, 255, PressureMaskKind(*dab.switches), dab.scale, false);
}

// Reuses an existing table object and refills it from the current options. The channel count
// includes alpha, which is how dodgeBurnValue recognises it: 3 colour bytes and alpha give 4.
// Returns false if the table cannot be created or filled.
bool makeDodgeBurnLut(CDibImage* image)
{
    DodgeBurnOptions& options = TheDodgeBurnOptions();
    if (!options.lut)
        options.lut = LookupTableNew();
    if (!options.lut)
        return false;
    const int channels = colourBytes(image) + (image->alpha ? 1 : 0);
    return DodgeBurnLutSetup(options.lut, options.type, options.mode, options.exposure, channels);
}

// Resetting the pointer matters: dodgeBurnDab tests it, and makeDodgeBurnLut creates a new table
// only when it is null.
void freeDodgeBurnLut()
{
    DodgeBurnOptions& options = TheDodgeBurnOptions();
    LookupTableFree(options.lut);
    options.lut = nullptr;
}

struct DodgeBurnSetting {
    int mode;
    float exposure; // signed: negative burns
};

// Maps one channel value, with 1.0 as full intensity, for the table setup. In layouts of 2 or 4
// channels the last is alpha and passes unchanged.
double dodgeBurnValue(void* userData, int channels, int channel, double v)
{
    if ((channels == 2 && channel == 1) || (channels == 4 && channel == 3))
        return v;
    const auto* setting = static_cast<const DodgeBurnSetting*>(userData);
    const float e = setting->exposure;
    switch (setting->mode) {
    case kDodgeBurnMidtones:
        // A power curve holds 0 and 1 in place and moves the values between. At exposure 0.5 the
        // exponent is 0.667 and 0.25 becomes about 0.40; at -0.5 it is 1.167 and 0.25 becomes
        // about 0.20.
        return std::pow(v, e < 0 ? 1.0 - e * 0.333333 : 1.0 / (1.0 + e));
    case kDodgeBurnShadows:
        // Dodging lifts black to f and keeps white at 1: with e = 0.5, f is 0.167 and 0.5 becomes
        // 0.583. Burning is the reverse: values below f drop to 0 and the rest are stretched back
        // to 0..1, so 0.5 becomes 0.4.
        if (e >= 0) {
            const double f = e * 0.333333;
            return f + v - f * v;
        } else {
            const double f = -e * 0.333333;
            return v < f ? 0.0 : (v - f) / (1.0 - f);
        }
    default:
        // Highlights are scaled in proportion, so black stays black and bright values move most.
        // The result can pass 1: 0.9 at e = 0.5 gives 1.05.
        return v * (1.0 + e * 0.333333);
    }
}

// Reads the five brush-mask switches and the opacity shared by every paint tool.
void loadCommon(PaintOptions& options, const char* section, int* opacity)
{
    if (!options.pressureOptions)
        options.pressureOptions = PressureOptionsNew();
    PressureOptionsLoad(options.pressureOptions, false);
    *opacity = ReadPaintToolOpacity(section);
}

void convolveCursor(ToolRecord* tool, ToolEvent* event, CImageObjectView* view)
{
    // The toggled flag is set before the paint core's handler runs, so that the handler already
    // sees the current type.
    tool->toggled = TheConvolveOptions().type == kConvolveSharpen ? 1 : 0;
    if (g_paintCoreCursor)
        g_paintCoreCursor(tool, event, view);
}

void dodgeBurnCursor(ToolRecord* tool, ToolEvent* event, CImageObjectView* view)
{
    tool->toggled = TheDodgeBurnOptions().type == kBurn ? 1 : 0;
    if (g_paintCoreCursor)
        g_paintCoreCursor(tool, event, view);
}

ToolRecord* paintToolNew(int type, PaintFunc paint, ToolEventFunc cursor)
{
    ToolRecord* tool = PaintCoreNew(type);
    // Must be read before cursorUpdate is replaced below; otherwise the saved handler would be the
    // tool's own and would call itself without end.
    g_paintCoreCursor = tool->cursorUpdate;
    coreOf(tool)->paintFunc = paint;
    tool->cursorUpdate = cursor;
    return tool;
}

} // namespace

ConvolveOptions& TheConvolveOptions()
{
    return PaintOptionsRecord<ConvolveOptions>(kToolConvolve);
}

DodgeBurnOptions& TheDodgeBurnOptions()
{
    return PaintOptionsRecord<DodgeBurnOptions>(kToolDodgeBurn);
}

// Overwrites the live values and their defaults together, so unsaved changes to the type or rate
// are lost. Any nonzero type in the profile means sharpen.
void LoadConvolveOptions()
{
    ConvolveOptions& options = TheConvolveOptions();
    const char* section = PaintToolSection(kToolConvolve);
    loadCommon(options, section, &g_convolveOpacity);
    options.type = options.typeDefault
        = platform::GetProfileInt(section, "type", 0) != 0 ? kConvolveSharpen : kConvolveBlur;
    options.rate = options.rateDefault = ReadProfileReal(section, "rate value", 50.0, 0.0, 100.0);
}

void LoadDodgeBurnOptions()
{
    DodgeBurnOptions& options = TheDodgeBurnOptions();
    const char* section = PaintToolSection(kToolDodgeBurn);
    loadCommon(options, section, &g_dodgeBurnOpacity);
    options.type = options.typeDefault = ReadProfileChoice(section, "type", kDodge, kBurn);
    options.mode = options.modeDefault = ReadProfileChoice(section, "mode", kDodgeBurnHighlights, kDodgeBurnShadows);
    // Exposures beyond 300 % would divide by zero in the burned shadows: held to 0..100.
    const double exposure = ReadProfileReal(section, "exposure", 50.0, -1.0e9, 1.0e9);
    options.exposure = options.exposureDefault = std::clamp(exposure, 0.0, 100.0);
}

int ConvolveOpacity()
{
    return g_convolveOpacity;
}

int DodgeBurnOpacity()
{
    return g_dodgeBurnOpacity;
}

// Builds a 3 x 3 kernel inside the 5 x 5 matrix, leaving the outer ring zero. Weights are scaled
// by 10000 to keep fractions of the centre in integers. A blur at rate 50 has centre 32.125,
// stored as 321250, and divisor 321250 + 8 * 10000 = 401250, so the centre counts for about 80 %.
// A higher rate shrinks the centre and blurs more.
ConvolveMatrix MakeConvolveMatrix(int type, double rate)
{
    const double p = std::min(rate / 100.0, 1.0);
    // The sharpening centre is negative, which makes the sum negative as well. Rate 50 gives -288
    // and a divisor of -2800000, so after division the centre weighs about 1.029 and each
    // neighbour about -0.0036.
    const float centre
        = type == kConvolveSharpen ? static_cast<float>(p * 448.0 - 512.0) : static_cast<float>(64.0 - p * 63.75);
    ConvolveMatrix matrix {};
    for (int row = 1; row <= 3; ++row)
        for (int column = 1; column <= 3; ++column)
            matrix.values[row * kMatrixSize + column] = 10000;
    matrix.values[2 * kMatrixSize + 2] = static_cast<int>(centre * 10000.0f);
    long long sum = 0;
    for (int v : matrix.values)
        sum += v;
    // Dividing by the sum makes the weights add up to one, which keeps flat areas at their value.
    // The 1 only guards against division by zero.
    matrix.divisor = sum == 0 ? 1 : static_cast<int>(sum);
    return matrix;
}

bool DodgeBurnLutSetup(LookupTable* lut, int type, int mode, double exposure, int channels)
{
    if (!lut)
        return false;
    // NaN is handled separately because std::clamp would let it through.
    const double held = std::isnan(exposure) ? 0.0 : std::clamp(exposure, 0.0, 100.0);
    float e = static_cast<float>(held / 100.0);
    if (type == kBurn)
        e = -e;
    // The setting lives on this stack frame and is handed over by address, so it is valid only
    // until LookupTableSetup returns. Exposure 50 arrives as 0.5 for dodge and -0.5 for burn.
    DodgeBurnSetting setting { mode, e };
    return LookupTableSetup(lut, dodgeBurnValue, &setting, channels);
}

void ConvolvePaint(PaintCore* core, CDibImage* image, int state)
{
    if (state == kPaintStateMotion && image)
        convolveDab(core, image);
}

// Ties the table to one stroke: built on init, used by each motion, released on finish. Options
// changed in between therefore do not reach the table until the next init. A failed build is not
// reported here; the dabs then find no tables and paint nothing.
void DodgeBurnPaint(PaintCore* core, CDibImage* image, int state)
{
    switch (state) {
    case kPaintStateInit:
        if (image)
            makeDodgeBurnLut(image);
        break;
    case kPaintStateMotion:
        if (image)
            dodgeBurnDab(core, image);
        break;
    case kPaintStateFinish:
        freeDodgeBurnLut();
        break;
    default:
        break;
    }
}

ToolRecord* ConvolveToolNew()
{
    LoadConvolveOptions();
    return paintToolNew(kToolConvolve, ConvolvePaint, convolveCursor);
}

void ConvolveToolInit(CImageObjectView*)
{
    LoadConvolveOptions();
}

void ConvolveToolFree(ToolRecord* tool)
{
    PaintCoreFree(tool);
}

ToolRecord* DodgeBurnToolNew()
{
    LoadDodgeBurnOptions();
    return paintToolNew(kToolDodgeBurn, DodgeBurnPaint, dodgeBurnCursor);
}

void DodgeBurnToolInit(CImageObjectView*)
{
    LoadDodgeBurnOptions();
}

// Releases the table too, in case the tool goes away before a stroke has reached its finish state.
void DodgeBurnToolFree(ToolRecord* tool)
{
    PaintCoreFree(tool);
    freeDodgeBurnLut();
}

// Reads the profile again first, so the stroke runs with the stored settings rather than with
// those currently set in the options record.
bool ConvolveStroke(CImageObjectView* view, CDibImage* image, int count, const StrokePoint* points)
{
    LoadConvolveOptions();
    return PaintCoreStroke(view, image, ConvolvePaint, count, points);
}

bool DodgeBurnStroke(CImageObjectView* view, CDibImage* image, int count, const StrokePoint* points)
{
    if (!image)
        return false;
    LoadDodgeBurnOptions();
    // Building the table before the stroke lets a failure be returned as false with nothing
    // painted. The table object may exist even though filling it failed, hence the release on that
    // path.
    if (!makeDodgeBurnLut(image)) {
        freeDodgeBurnLut();
        return false;
    }
    const bool painted = PaintCoreStroke(view, image, DodgeBurnPaint, count, points);
    freeDodgeBurnLut();
    return painted;
}

void RegisterConvolveTools()
{
    RegisterToolType(kToolConvolve, ToolTableRow { ConvolveToolNew, ConvolveToolFree, ConvolveToolInit });
    RegisterToolType(kToolDodgeBurn, ToolTableRow { DodgeBurnToolNew, DodgeBurnToolFree, DodgeBurnToolInit });
}

} // namespace engine

// The clone tool copies the source image's pixels at a fixed offset under the brush; the smudge
// tool keeps an accumulator under the brush that mixes with the pixels at every dab and is
// painted back.
#include "engine/document/CloneSmudgeTools.h"

#include "engine/core/DibImage.h"
#include "engine/core/ProfileValues.h"
#include "engine/core/Services.h"
#include "engine/document/PaintTools.h"
#include "engine/pixel/brush.h"
#include "engine/pixel/fills.h"
#include "engine/pixel/paint_funcs.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace engine {

namespace {

// Counts whole bytes per pixel: 24 bits give 3 and 8 bits give 1. A depth below 8 divides to 0 and
// is raised to 1, so sizes computed from the result never become zero.
int colourBytes(const CDibImage* image)
{
    return std::max(1, image->bitsPerPixel / 8);
}

// The clone state holds a bare pointer to the source image, so the release of an image has to
// reach CloneForgetSource. Installing the hook again stores the same function and does no harm.
void installForgetHook()
{
    GetPixelEngineHooks().forgetImage = CloneForgetSource;
}

// ---- clone ----

// Whether the stroke in progress has laid a dab; a non-aligned stroke that painted returns the
// source to where it began.
bool g_clonePainted = false;
// The offset of the stroke command in progress.
int g_strokeOffsetX = 0, g_strokeOffsetY = 0;

void noOutline(DrawCore*, ToolRecord*) {}

// The clone tool's paint function, called with the state of the stroke. Ctrl without Shift places
// the source; otherwise init prepares the offset, motion lays a dab through CloneMotion, and
// finish puts the source back for non-aligned strokes. The modifiers are read anew at every call.
void clonePaint(PaintCore* core, CDibImage* image, int state)
{
    CloneState& s = TheCloneState();
    const CloneOptions& options = TheCloneOptions();
    const bool setsSource = (core->state & kToolEventCtrl) && !(core->state & kToolEventShift);
    switch (state) {
    case kPaintStateInit:
        g_clonePainted = false;
        if (setsSource) {
            CloneSetSource(core->view, image, DabPixel(core->curX), DabPixel(core->curY));
            GetPaintCoreServices().SetCursor(core->view, kPaintCursorTool);
        } else if (options.align == kCloneNonAligned) {
            // Motions move the source along with the brush, so its starting point is saved here
            // for the finish. Setting firstStroke makes the first dab take a new offset; an
            // aligned stroke skips this and goes on with the old one.
            s.firstStroke = 1;
            s.savedX = s.sourceX;
            s.savedY = s.sourceY;
        }
        break;
    case kPaintStateMotion:
        // Dragging with Ctrl held moves only the source point; the image stays the one taken at
        // init. No dab is laid, and the next painted dab takes its offset from the new point.
        if (setsSource) {
            s.sourceX = DabPixel(core->curX);
            s.sourceY = DabPixel(core->curY);
            s.firstStroke = 1;
            break;
        }
        s.destX = DabPixel(core->curX);
        s.destY = DabPixel(core->curY);
        if (options.align == kCloneRegistered) {
            s.offsetX = s.offsetY = 0;
        } else if (s.firstStroke) {
            // With the source at (100, 80) and the first dab at (30, 50) the offset is (70, 30). A
            // next dab at (35, 50) then reads around (105, 80), because firstStroke is now 0 and
            // the offset stays.
            s.offsetX = s.sourceX - s.destX;
            s.offsetY = s.sourceY - s.destY;
            s.firstStroke = 0;
        }
        s.sourceX = s.destX + s.offsetX;
        s.sourceY = s.destY + s.offsetY;
        CloneMotion(core, image, s.sourceImage, *options.pressureOptions, options.cloneType, s.offsetX, s.offsetY);
        g_clonePainted = true;
        break;
    case kPaintStateFinish:
        // Without the g_clonePainted test, a stroke that only set the source would end by
        // overwriting the new point with the one saved by an earlier stroke.
        if (options.align == kCloneNonAligned && g_clonePainted) {
            s.sourceX = s.savedX;
            s.sourceY = s.savedY;
        }
        g_clonePainted = false;
        return;
    default:
        break;
    }
    if (!s.sourceView)
        s.sourceView = core->view;
}

// The paint function of CloneStroke. It takes the offset fixed there and switches pressure off,
// and it only reads the clone state, so the source point and offset of the interactive tool stay
// as they were.
void cloneStrokePaint(PaintCore* core, CDibImage* image, int state)
{
    if (state == kPaintStateMotion)
        CloneMotion(core, image, TheCloneState().sourceImage, PressureSwitchesOff(), TheCloneOptions().cloneType,
            g_strokeOffsetX, g_strokeOffsetY);
}

ToolRecord* cloneNew()
{
    LoadCloneOptions();
    ToolRecord* tool = PaintCoreNew(kToolClone);
    auto* core = static_cast<PaintCore*>(tool->privateRecord);
    core->paintFunc = clonePaint;
    // An empty draw function takes the place of the one the new core came with, so the clone tool
    // draws no outline through it.
    core->drawCore->draw = noOutline;
    core->flags = 2;
    core->pickColours = 0;
    return tool;
}

void cloneInit(CImageObjectView*)
{
    LoadCloneOptions();
}

// ---- smudge ----

// The accumulator: colour bytes of the image's depth (and an alpha plane when the image has one)
// over the brush's rectangle plus a pixel all round; it travels with the brush.
TempBuf* g_accumulator = nullptr;
// True from a successful smudgeStart until freeAccumulator. While it is false, a motion tries to
// start before it paints.
bool g_smudgeStarted = false;

// Pointer and flag are reset together: a pointer left behind would be freed twice, and a flag left
// set would keep the next stroke from filling a new accumulator.
void freeAccumulator()
{
    TempBufFree(g_accumulator);
    g_accumulator = nullptr;
    g_smudgeStarted = false;
}

// The accumulator's left and top in image coordinates for the core's position.
void accumulatorOrigin(const PaintCore* core, int* x, int* y)
{
    *x = DabPixel(core->curX) - core->brush->mask->width / 2 - 1;
    *y = DabPixel(core->curY) - core->brush->mask->height / 2 - 1;
}

// Copies rows of the image's pixels at (x, y) into the buffer at (bx, by); width by height.
void copyImageIntoBuffer(CDibImage* image, int x, int y, int width, int height, TempBuf* buffer, int bx, int by)
{
    // The rectangle must already lie inside both the image and the buffer, as nothing is clipped
    // here. smudgeStart makes sure of it by passing the canvas rectangle after comparing it with
    // the accumulator's.
    PixelRegion area;
    PixelRegionInit(&area, image, x, y, width, height, false);
    const RegionAccess pixels(area);
    const int bytes = buffer->bytes;
    for (int r = 0; r < height; ++r) {
        const std::uint8_t* colour = pixels.color(x, y + r);
        if (!colour)
            continue;
        // The offset is counted in pixels and then multiplied by the bytes of one. In a buffer 12
        // wide with 3 bytes per pixel, the first row at bx 1, by 1 starts at (1 * 12 + 1) * 3 =
        // 39.
        std::memcpy(buffer->data + (static_cast<std::size_t>(by + r) * buffer->width + bx) * bytes, colour,
            static_cast<std::size_t>(width) * bytes);
        // The alpha plane is separate and has one byte per pixel. An image without alpha counts as
        // opaque.
        if (buffer->alpha) {
            std::uint8_t* alpha = buffer->alpha + static_cast<std::size_t>(by + r) * buffer->width + bx;
            if (const std::uint8_t* a = pixels.alpha(x, y + r))
                std::memcpy(alpha, a, static_cast<std::size_t>(width));
            else
                std::memset(alpha, 255, static_cast<std::size_t>(width));
        }
    }
}

// Allocates the accumulator and fills it with the pixels under the brush. On a false return
// g_smudgeStarted has not been set, so the next motion tries again.
bool smudgeStart(PaintCore* core, CDibImage* image)
{
    TempBuf* canvas = PaintCoreGetCanvasBuffer(core, image, 1.0);
    if (!canvas || !core->brush || !core->brush->mask)
        return false;
    int x = 0, y = 0;
    accumulatorOrigin(core, &x, &y);
    // The two extra pixels pair with the - 1 in accumulatorOrigin. A mask 5 wide at x 20 gives
    // left 20 - 2 - 1 = 17 and width 7, so columns 17 to 23 surround the brush's 18 to 22. Change
    // both together.
    const int width = core->brush->mask->width + 2;
    const int height = core->brush->mask->height + 2;
    const int bytes = colourBytes(image);
    // A brush without pixels still gets a one-pixel canvas, which the accumulator cannot hold.
    if (canvas->x < x || canvas->y < y || canvas->x + canvas->width > x + width
        || canvas->y + canvas->height > y + height)
        return false;
    TempBufFree(g_accumulator);
    g_accumulator = TempBufNew(width, height, bytes + (image->alpha ? 1 : 0), x, y, nullptr, false);
    if (!g_accumulator)
        return false;
    // When the canvas is as large as the accumulator, the copy below fills it completely and no
    // starting colour is needed.
    if (canvas->width < width || canvas->height < height) {
        // Where the brush reaches past the image edge the accumulator starts with the colour
        // under the brush; with the brush's centre off the image, that of the nearest image pixel.
        const int px = std::clamp(DabPixel(core->curX), 0, image->width - 1);
        const int py = std::clamp(DabPixel(core->curY), 0, image->height - 1);
        std::uint8_t colour[4] = {0, 0, 0, 255};
        PixelRegion pixel;
        PixelRegionInit(&pixel, image, px, py, 1, 1, false);
        const RegionAccess at(pixel);
        if (const std::uint8_t* c = at.color(px, py))
            std::memcpy(colour, c, static_cast<std::size_t>(bytes));
        // Alpha goes directly behind the colour bytes: index 3 for a 24-bit image, index 1 for an
        // 8-bit one. The four-byte array has room for both.
        if (const std::uint8_t* a = at.alpha(px, py))
            colour[bytes] = *a;
        PixelRegion whole;
        PixelRegionInitBuffer(&whole, g_accumulator->data, 0, 0, width, height, bytes, true);
        whole.alpha = g_accumulator->alpha;
        ColorRegion(&whole, colour);
    }
    // This has to come after the fill, so that real image pixels replace the starting colour
    // wherever the canvas has them. Subtracting x and y turns image coordinates into positions in
    // the accumulator.
    copyImageIntoBuffer(image, canvas->x, canvas->y, canvas->width, canvas->height, g_accumulator, canvas->x - x,
        canvas->y - y);
    g_smudgeStarted = true;
    return true;
}

// One dab: the accumulator is mixed row by row with the image under the brush, the result is
// copied to the canvas, and PaintCoreReplace puts the canvas into the image through the brush.
// Since the mix stays in the accumulator, colour from earlier dabs is carried along the stroke.
void smudgeDab(PaintCore* core, CDibImage* image, const SmudgeOptions& options, const PressureOptions& switches)
{
    TempBuf* canvas = PaintCoreGetCanvasBuffer(core, image, 1.0);
    TempBuf* acc = g_accumulator;
    if (!canvas || !canvas->alpha || !acc || !core->brush || !core->brush->mask)
        return;
    int x = 0, y = 0;
    accumulatorOrigin(core, &x, &y);
    // The origin is worked out again from the present position, so the stored pixels move with the
    // brush. ax and ay are above 0 where the image edge cuts the canvas on the left or top.
    const int ax = canvas->x - x, ay = canvas->y - y;
    // A brush that changed size during the stroke no longer fits the accumulator.
    if (ax < 0 || ay < 0 || ax + canvas->width > acc->width || ay + canvas->height > acc->height)
        return;
    // With the pressure switch on, a pressure of 0.5 gives the plain rate: 50 * 2 * 0.5 * 0.01 =
    // 0.5. Harder pressure raises it, and full pressure doubles it.
    const double rate = switches.rate ? options.rate * 2.0 * core->curPressure * 0.01 : options.rate * 0.01;
    // The clamp is needed because a rate of 100 at full pressure comes to 2.0. A rate of 0.5
    // becomes 127.5, rounded to 128.
    const int keep = static_cast<int>(std::lround(std::clamp(rate, 0.0, 1.0) * 255.0));
    const int bytes = acc->bytes;
    for (int r = 0; r < canvas->height; ++r) {
        PixelRegion under;
        PixelRegionInit(&under, image, canvas->x, canvas->y + r, canvas->width, 1, false);
        const std::size_t at = static_cast<std::size_t>(ay + r) * acc->width + ax;
        PixelRegion part;
        PixelRegionInitBuffer(&part, acc->data + at * bytes, 0, 0, canvas->width, 1, bytes, true);
        part.alpha = acc->alpha ? acc->alpha + at : nullptr;
        // part points straight into the accumulator and is both an input and the destination, so
        // the mixed row is what the next dab starts from.
        BlendRegion(&under, &part, &part, keep);
        const std::size_t row = static_cast<std::size_t>(r) * canvas->width;
        std::memcpy(canvas->data + row * canvas->bytes, part.data, static_cast<std::size_t>(canvas->width) * bytes);
        if (part.alpha)
            std::memcpy(canvas->alpha + row, part.alpha, static_cast<std::size_t>(canvas->width));
        else
            std::memset(canvas->alpha + row, 255, static_cast<std::size_t>(canvas->width));
    }
    // The percentage becomes a value up to 255 before pressure is applied: 100 gives 255, and 50
    // gives 127 because the division drops the fraction.
    const int opacity = PressureOpacity(options.opacity * 255 / 100, switches, core->curPressure);
    PaintCoreReplace(core, image, opacity, 255, PressureMaskKind(switches), 1.0, true);
}

// The interactive tool uses the version that follows the option's pressure switches, SmudgeStroke
// the one that ignores pressure. The accumulator is made at the first motion that can start, and
// that same motion goes on to lay its dab; finish frees it.
template <bool Stroke> void smudgePaint(PaintCore* core, CDibImage* image, int state)
{
    if (state == kPaintStateFinish) {
        freeAccumulator();
        return;
    }
    if (state != kPaintStateMotion || !image)
        return;
    // A brush wholly off the image starts nothing; the next dab tries again.
    if (!g_smudgeStarted && !smudgeStart(core, image))
        return;
    const SmudgeOptions& options = TheSmudgeOptions();
    smudgeDab(core, image, options, Stroke ? PressureSwitchesOff() : *options.pressureOptions);
}

ToolRecord* smudgeNew()
{
    LoadSmudgeOptions();
    ToolRecord* tool = PaintCoreNew(kToolSmudge);
    static_cast<PaintCore*>(tool->privateRecord)->paintFunc = smudgePaint<false>;
    return tool;
}

void smudgeInit(CImageObjectView*)
{
    LoadSmudgeOptions();
}

} // namespace

CloneState& TheCloneState()
{
    static CloneState state;
    return state;
}

// The hook goes in before the pointer is stored, so the source cannot be held without it. Setting
// firstStroke discards the offset that belonged to the former source. Neither view nor image is
// owned.
void CloneSetSource(CImageObjectView* view, CDibImage* image, int x, int y)
{
    installForgetHook();
    CloneState& s = TheCloneState();
    s.sourceView = view;
    s.sourceImage = image;
    s.sourceX = x;
    s.sourceY = y;
    s.firstStroke = 1;
}

// Only compares the pointer and never looks into the image, so it can run while the image is being
// released. Other images leave the source alone. Point and offset stay, but CloneMotion paints
// nothing while the source image is null.
void CloneForgetSource(CDibImage* image)
{
    CloneState& s = TheCloneState();
    if (!image || image != s.sourceImage)
        return;
    s.sourceImage = nullptr;
    s.sourceView = nullptr;
}

CloneOptions& TheCloneOptions()
{
    return PaintOptionsRecord<CloneOptions>(kToolClone);
}

SmudgeOptions& TheSmudgeOptions()
{
    return PaintOptionsRecord<SmudgeOptions>(kToolSmudge);
}

void LoadCloneOptions()
{
    CloneOptions& o = TheCloneOptions();
    const char* section = PaintToolSection(kToolClone);
    o.opacity = ReadPaintToolOpacity(section);
    o.paintMode = ReadPaintToolMode(section, o.paintMode);
    o.align = o.alignDefault = ReadProfileChoice(section, "align", kCloneNonAligned, kCloneRegistered);
    PressureOptionsLoad(o.pressureOptions, false);
}

void LoadSmudgeOptions()
{
    SmudgeOptions& o = TheSmudgeOptions();
    const char* section = PaintToolSection(kToolSmudge);
    o.opacity = ReadPaintToolOpacity(section);
    o.rate = o.rateDefault = ReadProfileSize(section, "rate value", 50, 0, 100);
    PressureOptionsLoad(o.pressureOptions, false);
}

void CloneMotion(PaintCore* core, CDibImage* image, CDibImage* source, const PressureOptions& switches, int,
    int offsetX, int offsetY)
{
    if (!image || !source)
        return;
    const double scale = PressureScale(switches, core->curPressure);
    // Written as a negated comparison so that a scale that is not a number is turned away along
    // with zero and negative ones.
    if (!(scale > 0.0))
        return;
    TempBuf* canvas = PaintCoreGetCanvasBuffer(core, image, scale);
    // Only a canvas with its own alpha plane can carry the source's coverage.
    if (!canvas || !canvas->alpha)
        return;
    const std::size_t pixels = static_cast<std::size_t>(canvas->width) * canvas->height;
    // Pixels the source does not cover keep alpha 0, so a brush reaching past the source's edge
    // has nothing to lay there.
    std::memset(canvas->data, 0, pixels * canvas->bytes);
    std::memset(canvas->alpha, 0, pixels);
    // The source rectangle, in wide numbers: an offset may come from far-apart images.
    const long long sx1 = std::max(0LL, static_cast<long long>(canvas->x) + offsetX);
    const long long sy1 = std::max(0LL, static_cast<long long>(canvas->y) + offsetY);
    // For a canvas at x 10, width 20, with offset 95 and a source 120 wide, sx1 is 105 and sx2 is
    // min(120, 125) = 120, which leaves 15 columns to copy.
    const long long sx2 = std::min<long long>(source->width, static_cast<long long>(canvas->x) + canvas->width + offsetX);
    const long long sy2
        = std::min<long long>(source->height, static_cast<long long>(canvas->y) + canvas->height + offsetY);
    // Colour bytes of another depth would be read as the wrong pixels.
    if (sx2 <= sx1 || sy2 <= sy1 || colourBytes(source) != canvas->bytes)
        return;
    const int width = static_cast<int>(sx2 - sx1), height = static_cast<int>(sy2 - sy1);
    PixelRegion from;
    if (source == image) {
        // Read before this dab lands, since the source and the dab may overlap.
        TempBuf* snapshot = PaintCoreGetSnapshot(core, image, static_cast<int>(sx1), static_cast<int>(sy1),
            static_cast<int>(sx2), static_cast<int>(sy2));
        if (!snapshot)
            return;
        // This region counts from 0, 0 of the snapshot rather than from the image's origin, and
        // its alpha plane has to be attached separately.
        PixelRegionInitBuffer(&from, snapshot->data, 0, 0, snapshot->width, snapshot->height, snapshot->bytes, false);
        from.alpha = snapshot->alpha;
    } else {
        PixelRegionInit(&from, source, static_cast<int>(sx1), static_cast<int>(sy1), width, height, false);
    }
    const RegionAccess read(from);
    // Brings the clipped corner back to canvas coordinates. With the canvas at x 10 and offset
    // -15, sx1 is clipped from -5 to 0, so cx is 0 + 15 - 10 = 5 and the first five columns stay
    // transparent.
    const int cx = static_cast<int>(sx1 - offsetX) - canvas->x;
    const int cy = static_cast<int>(sy1 - offsetY) - canvas->y;
    for (int r = 0; r < height; ++r) {
        // Starting from the region's own x and y lets one loop read both the snapshot and the
        // source image.
        const std::uint8_t* colour = read.color(from.x, from.y + r);
        if (!colour)
            continue;
        const std::size_t at = static_cast<std::size_t>(cy + r) * canvas->width + cx;
        std::memcpy(canvas->data + at * canvas->bytes, colour, static_cast<std::size_t>(width) * canvas->bytes);
        if (const std::uint8_t* alpha = read.alpha(from.x, from.y + r))
            std::memcpy(canvas->alpha + at, alpha, static_cast<std::size_t>(width));
        else
            std::memset(canvas->alpha + at, 255, static_cast<std::size_t>(width));
    }
    const CloneOptions& options = TheCloneOptions();
    // The paste takes two opacities: this one follows the pressure, while the other is the plain
    // setting, 127 for 50 percent.
    const int brushOpacity = PressureOpacity(static_cast<int>(options.opacity * 2.55), switches, core->curPressure);
    PaintCorePaste(core, image, brushOpacity, options.opacity * 255 / 100, options.paintMode,
        PressureMaskKind(switches), scale, false);
}

bool CloneStroke(CImageObjectView* view, CDibImage* image, int count, const StrokePoint* points)
{
    LoadCloneOptions();
    if (count < 1 || !points)
        return false;
    // The offset is taken once from the first point and holds for the whole stroke, whatever the
    // align option says. A source at (100, 80) and a first point at (40, 60) give (60, 20).
    const CloneState& s = TheCloneState();
    g_strokeOffsetX = s.sourceX - DabPixel(points[0].x);
    g_strokeOffsetY = s.sourceY - DabPixel(points[0].y);
    return PaintCoreStroke(view, image, cloneStrokePaint, count, points);
}

// Freeing first drops anything an unfinished stroke left behind, so this one picks up its own
// colours. Freeing afterwards covers a stroke that ended without reaching the finish state.
bool SmudgeStroke(CImageObjectView* view, CDibImage* image, int count, const StrokePoint* points)
{
    LoadSmudgeOptions();
    freeAccumulator();
    const bool ran = PaintCoreStroke(view, image, smudgePaint<true>, count, points);
    freeAccumulator();
    return ran;
}

void RegisterCloneSmudgeTools()
{
    installForgetHook();
    RegisterToolType(kToolClone, ToolTableRow {cloneNew, PaintCoreFree, cloneInit});
    RegisterToolType(kToolSmudge, ToolTableRow {smudgeNew, PaintCoreFree, smudgeInit});
}

} // namespace engine

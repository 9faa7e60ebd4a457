// The paint core: dabs along a stroke, the canvas under a dab and its compositing.
#include "engine/pixel/paint_core.h"

#include "engine/core/DibImage.h"
#include "engine/core/ProfileValues.h"
#include "engine/core/Services.h"
#include "engine/pixel/brush.h"
#include "engine/pixel/brush_mask.h"
#include "engine/pixel/channel.h"
#include "engine/pixel/combine.h"
#include "engine/pixel/fills.h"
#include "engine/pixel/paint_funcs.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <memory>

namespace engine {

namespace {

// The work state of the one stroke that runs at a time.
TempBuf* g_canvas = nullptr;
// Filled by PaintCoreGetSnapshot and reused by its next call, so a pointer handed out earlier
// holds good just until then or until PaintCoreCleanup.
TempBuf* g_snapshot = nullptr;
TempBuf* g_coverage = nullptr; // one byte per image pixel: coverage so far in this stroke
// A copy of the image made by PaintCoreInit. Non-incremental pastes blend against it instead of
// the painted image, so that coverage gathered over many dabs is not applied on top of itself.
CDibImage* g_strokeStart = nullptr;
// Compared by address in PaintCoreInit and not read through, so it may outlast the brush it points
// to.
const CGBrush* g_lastBrush = nullptr;
CurrentBrushSource g_brushSource = nullptr;
// PaintCoreInit reads this afresh from the profile, so a value given through SetPaintColorMask
// lasts until the next stroke begins.
PaintColorMask g_colorMask;
PaintCoreServices g_defaultServices;
// Stays non-null, because SetPaintCoreServices turns null into the default object. The calls in
// this file therefore go through it without a test.
PaintCoreServices* g_services = &g_defaultServices;


// The whole pixel of a dab position; positions far off the image (a stroke's points may come
// from a file) are held where the conversion is defined.
int dabPixel(double value)
{
    // The negated comparison also catches NaN, which fails every ordering test and comes out as 0.
    // Converting a double outside the range of int is undefined, so the limits must be tested
    // before the cast.
    if (!(value > -1.0e9))
        return value != value ? 0 : -1000000000;
    // The cast cuts toward zero: 3.9 becomes 3 and -0.5 becomes 0. The limit of 1000000000 also
    // leaves room in an int for the half brush sizes that callers add or subtract.
    return value < 1.0e9 ? static_cast<int>(value) : 1000000000;
}

int colourBytes(const CDibImage* image)
{
    // Whole bytes per pixel: 24 bits give 3 and 8 bits give 1. Depths under 8 bits would divide to
    // 0, hence the lower limit of 1.
    return std::max(1, image->bitsPerPixel / 8);
}

// A 1-pixel brush has zero axes (half its size, in whole pixels): such an axis counts as half a
// pixel along its own direction, so that the brush still lays dabs along a line.
void usableAxis(const double axis[2], double fallbackX, double fallbackY, double out[2])
{
    // Squared lengths are compared, so 0.25 stands for half a pixel. PaintCoreInterpolate divides
    // by this squared length, and a zero axis let through here would make the travelled distance
    // infinite or NaN.
    if (axis[0] * axis[0] + axis[1] * axis[1] < 0.25) {
        out[0] = fallbackX;
        out[1] = fallbackY;
    } else {
        out[0] = axis[0];
        out[1] = axis[1];
    }
}

// Half-open: x + width and y + height are the first column and row outside. Width and height may
// be negative after intersect, which is why empty() tests for <= 0 and not for == 0.
struct Rect {
    int x = 0, y = 0, width = 0, height = 0;
    bool empty() const { return width <= 0 || height <= 0; }
};
Rect intersect(const Rect& a, const Rect& b)
{
    const int x1 = std::max(a.x, b.x), y1 = std::max(a.y, b.y);
    const int x2 = std::min(a.x + a.width, b.x + b.width), y2 = std::min(a.y + a.height, b.y + b.height);
    // Rectangles that do not meet give a negative size: x 0 to 10 against x 20 to 25 makes x1 =
    // 20, x2 = 10 and a width of -10. Callers must ask empty() before they use the result.
    return {x1, y1, x2 - x1, y2 - y1};
}

// The combination of a source of srcBytes (alpha counted) onto the image; -1 when there is none.
int combinationType(const CDibImage* image, int srcBytes)
{
    // More than 8 bits per pixel is taken as three colour bytes, the rest as one. A canvas with
    // alpha thus counts 4 bytes on a 24-bit image and 2 on a grey one, while any other count gives
    // -1 and the callers leave the image alone.
    const bool deep = image->bitsPerPixel > 8;
    const bool alpha = image->alpha != nullptr;
    if (deep) {
        if (srcBytes == 3)
            return alpha ? kCombineOntoIntensityAlpha : kCombineIntensity;
        if (srcBytes == 4)
            return alpha ? kCombineAlphaAlpha : kCombineIntensityAlphaOnto;
        return -1;
    }
    if (srcBytes == 1)
        return alpha ? kCombineOntoIntensityAlpha : kCombineIntensity;
    if (srcBytes == 2)
        return alpha ? kCombineAlphaAlpha : kCombineIntensityAlphaOnto;
    return -1;
}

// The source region cut to the clipped rectangle. A buffer's alpha rows are as long as the
// region is wide, so a narrower cut of a buffer with alpha is copied.
PixelRegion clipSource(const PixelRegion& source, int dx, int dy, int width, int height, std::unique_ptr<TempBuf, void (*)(TempBuf*)>& holder)
{
    PixelRegion out = source;
    // Moving the window is enough when there is no alpha plane, when the full width is kept, or
    // when the region lies on an image. Cutting only the height does not disturb the alpha rows
    // either.
    if (!source.alpha || width == source.width || source.image) {
        out.x += dx;
        out.y += dy;
        out.width = width;
        out.height = height;
        return out;
    }
    // Narrowing a 10-wide buffer region to 6 in place would look for the second alpha row at byte
    // 6 instead of byte 10. The copy belongs to holder, so the caller must keep holder alive as
    // long as it uses the returned region. If the allocation fails an empty region comes back,
    // which callers detect by comparing widths.
    holder.reset(TempBufNew(width, height, source.bytes + 1, 0, 0, nullptr, false));
    if (!holder)
        return PixelRegion {};
    const RegionAccess access(source);
    for (int r = 0; r < height; ++r) {
        std::memcpy(holder->data + static_cast<std::size_t>(r) * width * source.bytes,
            access.color(source.x + dx, source.y + dy + r), static_cast<std::size_t>(width) * source.bytes);
        std::memcpy(holder->alpha + static_cast<std::size_t>(r) * width, access.alpha(source.x + dx, source.y + dy + r),
            static_cast<std::size_t>(width));
    }
    // The cut has already been applied while copying, so the new region starts at 0, 0 and not at
    // the source's position. The alpha plane is attached separately below, since the call sets up
    // the colour plane.
    PixelRegionInitBuffer(&out, holder->data, 0, 0, width, height, source.bytes, true);
    out.alpha = holder->alpha;
    return out;
}

// The rectangle of the image the call may change: the source's placement cut to the image and,
// with a selection, to the selection mask (which lies at minus the image's layer offset).
Rect clipToTarget(const CDibImage* image, const CChannel* selection, int x, int y, int width, int height)
{
    Rect rect = intersect({x, y, width, height}, {0, 0, image->width, image->height});
    // With a layer offset of 10, a selection mask 100 wide covers the image columns -10 to 89.
    // After this cut, rect.x + offsetX is a valid mask column, and the callers rely on that when
    // they open the mask at that place.
    if (selection && selection->mask)
        rect = intersect(rect, {-image->offsetX, -image->offsetY, selection->mask->width, selection->mask->height});
    return rect;
}

// The colour mask over the rectangle: with a selection its values where it is non-zero are
// replaced by the colour test, without one the test alone makes the mask.
std::unique_ptr<TempBuf, void (*)(TempBuf*)> colorMaskFor(
    CDibImage* tested, const CDibImage* image, const CChannel* selection, const Rect& rect, int type)
{
    // Owned by the caller. A null result means the allocation failed, and ApplyRegionToImage then
    // paints nothing rather than painting without the colour test.
    std::unique_ptr<TempBuf, void (*)(TempBuf*)> out(
        TempBufNew(rect.width, rect.height, 1, 0, 0, nullptr, false), TempBufFree);
    if (!out)
        return out;
    // Both settings are needed for soft edges: with either at 0 the test is a plain yes or no.
    const bool graded = g_colorMask.tolerance != 0 && g_colorMask.antialias != 0;
    const int bytes = colourBytes(tested);
    // The mask colour in the image's byte order (blue, green, red), grey images by their one byte.
    const std::uint8_t bgr[3] = {platform::GetBValue(g_colorMask.colour), platform::GetGValue(g_colorMask.colour),
        platform::GetRValue(g_colorMask.colour)};
    PixelRegion testedArea;
    PixelRegionInit(&testedArea, tested, rect.x, rect.y, rect.width, rect.height, false);
    // The tested image may be the stroke's start and not the image being painted, so both must
    // have the same size and layout for rect to mean the same pixels in each.
    const RegionAccess pixels(testedArea);
    PixelRegion selectionArea;
    if (selection)
        PixelRegionInit(&selectionArea, selection->mask, rect.x + image->offsetX, rect.y + image->offsetY, rect.width,
            rect.height, false);
    const RegionAccess selected(selection ? selectionArea : PixelRegion {});
    for (int r = 0; r < rect.height; ++r) {
        const std::uint8_t* p = pixels.color(rect.x, rect.y + r);
        const std::uint8_t* sel = selection ? selected.color(selectionArea.x, selectionArea.y + r) : nullptr;
        std::uint8_t* dest = out->data + static_cast<std::size_t>(r) * rect.width;
        for (int c = 0; c < rect.width; ++c) {
            std::uint8_t value = sel ? sel[c] : 0;
            // Pixels outside the selection stay 0, so the colour test cannot open up what the
            // selection shuts out. Where the tested image gives no row, the selection's own value
            // is passed on, or 0 when there is no selection.
            if (!p || (selection && (!sel || sel[c] == 0))) {
                dest[c] = sel ? sel[c] : 0;
                continue;
            }
            const std::uint8_t* px = p + static_cast<std::size_t>(c) * bytes;
            // Grey pixels are spread over three equal bytes so that one difference routine serves
            // both layouts. The mask colour is spread in the same way below, from its first byte.
            const std::uint8_t triple[3] = {px[0], px[bytes > 1 ? 1 : 0], px[bytes > 2 ? 2 : 0]};
            const std::uint8_t colour[3] = {bgr[0], bytes > 1 ? bgr[1] : bgr[0], bytes > 2 ? bgr[2] : bgr[0]};
            // Ungraded, only the exact colour matches, whatever the tolerance.
            const int s = PixelColorDifference(triple, colour, 255, graded, graded ? g_colorMask.tolerance : 0, 3, false);
            if (graded) {
                // Type 1 keeps paint off the mask colour and type 2 lets it onto that colour
                // alone, so the two are each other's complement: a result of s = 200 gives 55 for
                // type 1 and 200 for type 2.
                value = static_cast<std::uint8_t>(type == 1 ? 255 - s : s);
            } else {
                const bool match = s != 0;
                // The selection's partial values survive the plain test: a half-selected pixel of
                // 128 either stays 128 or drops to 0. Without a selection the branch below gives
                // full 255 or 0.
                if (selection) {
                    if ((type == 1 && match) || (type == 2 && !match))
                        value = 0;
                } else {
                    value = (type == 1) != match ? 255 : 0;
                }
            }
            dest[c] = value;
        }
    }
    return out;
}

// Where the dab's mask begins in image coordinates (the scaled mask sits one pixel in).
void dabMaskOrigin(const PaintCore* core, const TempBuf* mask, int* x, int* y)
{
    // The mask carries a border of one pixel on each side, which is taken off before halving. A
    // mask 22 wide at curX = 50 begins at 50 - 10 - 1 = 39, the same column where
    // PaintCoreGetCanvasBuffer starts its canvas for a 20-wide brush. The two calculations must
    // stay in step, or the paint shifts against its mask.
    const int width = mask->width - 2;
    const int height = mask->height - 2;
    *x = dabPixel(core->curX) - width / 2 - 1;
    *y = dabPixel(core->curY) - height / 2 - 1;
}

// The mask as a region lined up with the canvas: columns and rows left of or above the image
// (where the canvas was cut) are skipped. False when the canvas was made for another size of
// dab and the mask does not cover it.
bool maskRegionForCanvas(const PaintCore* core, TempBuf* mask, const TempBuf* canvas, PixelRegion* out)
{
    // Near the left edge, with curX = 5 and a mask 22 wide, the mask begins at -6 while the canvas
    // was cut to 0. The difference ox = 6 is the number of mask columns to skip.
    int mx = 0, my = 0;
    dabMaskOrigin(core, mask, &mx, &my);
    // The mask origin can lie as far out as the limits of dabPixel, so the differences and the
    // sums below are formed in 64 bits.
    const long long ox = static_cast<long long>(canvas->x) - mx, oy = static_cast<long long>(canvas->y) - my;
    if (ox < 0 || oy < 0 || ox + canvas->width > mask->width || oy + canvas->height > mask->height)
        return false;
    PixelRegion& region = *out;
    // Set up with the mask's full width first, so that rows are stepped by the mask's own length.
    // Narrowing the width afterwards changes how much of each row is used and not where the next
    // row starts.
    PixelRegionInitBuffer(&region, mask->data, canvas->x - mx, canvas->y - my, mask->width, mask->height, 1, false);
    region.width = canvas->width;
    region.height = canvas->height;
    return true;
}

PixelRegion canvasRegion(TempBuf* canvas)
{
    // A view onto the canvas, not a copy: applying a mask to this region changes the canvas
    // itself. It must not be used after the canvas has been resized or freed.
    PixelRegion region;
    PixelRegionInitBuffer(&region, canvas->data, 0, 0, canvas->width, canvas->height, canvas->bytes, true);
    region.alpha = canvas->alpha;
    return region;
}

// Adds the dab's mask at the brush opacity into the stroke's coverage under the canvas:
// coverage + (255 - coverage) x mask x opacity / 255^2. Returns the coverage as a mask region.
bool addToCoverage(const PixelRegion& mask, const TempBuf* canvas, int opacity, const CDibImage* image, PixelRegion* out)
{
    // The coverage is indexed with image coordinates, so it has to match the image exactly. It can
    // fail to when its allocation failed or when the image is not the one the stroke was started
    // on, and the dab is then dropped.
    if (!g_coverage || g_coverage->width != image->width || g_coverage->height != image->height)
        return false;
    // The coverage is combined as the alpha plane of a one-row region at a time: a buffer
    // region's alpha rows step by the region's own width, the canvas's, not the image's.
    for (int r = 0; r < canvas->height; ++r) {
        // Canvas positions were cut to the image by PaintCoreGetCanvasBuffer, which keeps this
        // address inside the plane. For a full mask at opacity 128, an untouched pixel goes from 0
        // to 128 with the first dab and to about 192 with the second, nearing 255 without passing
        // it.
        std::uint8_t* cov = g_coverage->data + static_cast<std::size_t>(canvas->y + r) * g_coverage->width + canvas->x;
        PixelRegion coverageRow;
        PixelRegionInitBuffer(&coverageRow, cov, 0, 0, canvas->width, 1, 1, false);
        coverageRow.alpha = cov;
        PixelRegion maskRow = mask;
        maskRow.y = mask.y + r;
        maskRow.height = 1;
        CombineMaskAndRegion(&coverageRow, &maskRow, opacity);
    }
    // The result is a window into the shared coverage plane and becomes invalid when PaintCoreInit
    // or PaintCoreCleanup frees it. As above, the full width is given first to keep the row step.
    PixelRegionInitBuffer(out, g_coverage->data, canvas->x, canvas->y, g_coverage->width, g_coverage->height, 1, false);
    out->width = canvas->width;
    out->height = canvas->height;
    return true;
}

void widenAndRedraw(PaintCore* core, CDibImage* image, const TempBuf* canvas)
{
    // Grows the stroke's box, in image coordinates with x2 and y2 outside it. PaintCoreFinish
    // reads the box to tell whether the stroke touched the image.
    core->x1 = std::min(core->x1, canvas->x);
    core->y1 = std::min(core->y1, canvas->y);
    core->x2 = std::max(core->x2, canvas->x + canvas->width);
    core->y2 = std::max(core->y2, canvas->y + canvas->height);
    // The view is told in document coordinates, hence the layer offset added on all four sides.
    const platform::RECT rect {canvas->x + image->offsetX, canvas->y + image->offsetY,
        canvas->x + canvas->width + image->offsetX, canvas->y + canvas->height + image->offsetY};
    g_services->InvalidateArea(image->document, rect);
}

// The paint core of a painting tool's record (pencil to smudge); none for another tool's, whose
// private record is something else.
PaintCore* coreOf(ToolRecord* tool)
{
    // The test is a range, so the tool types from kToolPencil to kToolSmudge must stay together in
    // their enumeration, each with a PaintCore as its private record. The cast would otherwise
    // misread a foreign record.
    const bool painting = tool && tool->type >= kToolPencil && tool->type <= kToolSmudge;
    return painting ? static_cast<PaintCore*>(tool->privateRecord) : nullptr;
}

void copyCurrentToLast(PaintCore* core)
{
    // Must run after PaintCoreInterpolate, which measures from the last point to the current one.
    // Copying earlier would make the segment zero long, and leaving it out would draw the next
    // segment from the old start again.
    core->lastX = core->curX;
    core->lastY = core->curY;
    core->lastPressure = core->curPressure;
    core->lastXTilt = core->curXTilt;
    core->lastYTilt = core->curYTilt;
}

std::uint64_t g_dabCount = 0;

void paintDab(PaintCore* core, CDibImage* image)
{
    // Counted whether or not a paint function is set, so the number reflects dabs placed along the
    // stroke and not pixels changed.
    ++g_dabCount;
    // With flag 1 the brush is asked for again at each dab, so it may change along a stroke. When
    // the source gives none, the brush from before is kept. The spacing is not updated here and
    // stays as PaintCoreInit set it.
    if (core->flags & 1) {
        if (CGBrush* brush = PaintCoreCurrentBrush())
            core->brush = brush;
    }
    if (core->paintFunc)
        core->paintFunc(core, image, kPaintStateMotion);
}

// The part [enter, leave] of the segment from (x, y) along (dx, dy) that lies within the
// brush's reach of the image; false when none does.
bool segmentNearImage(
    const PaintCore* core, const CDibImage* image, double x, double y, double dx, double dy, double* enter, double* leave)
{
    // The margin by which the image is widened on all sides: 2 pixels plus the larger side of the
    // mask, or twice the longer axis when the brush has no mask. A dab centred beyond that cannot
    // touch the image. Too small a margin would lose dabs at the edges, while a larger one costs
    // only time.
    double reach = 2.0;
    if (core->brush && core->brush->mask)
        reach += std::max(core->brush->mask->width, core->brush->mask->height);
    else if (core->brush)
        reach += 2.0 * std::max(std::hypot(core->brush->xAxis[0], core->brush->xAxis[1]),
                           std::hypot(core->brush->yAxis[0], core->brush->yAxis[1]));
    const double low[2] = { -reach, -reach };
    const double high[2] = { image->width + reach, image->height + reach };
    const double from[2] = { x, y }, along[2] = { dx, dy };
    // The segment is the range 0 to 1, narrowed by each axis in turn. With an image 100 wide, a
    // reach of 12 and a run from x = -1000 to 1000, the x axis leaves (-12 + 1000) / 2000 = 0.494
    // to (112 + 1000) / 2000 = 0.556.
    double t0 = 0.0, t1 = 1.0;
    for (int axis = 0; axis < 2; ++axis) {
        // A segment that does not move along this axis is either inside for its whole length or
        // outside for all of it. Handling it here also avoids a division by zero.
        if (along[axis] == 0.0) {
            if (from[axis] < low[axis] || from[axis] > high[axis])
                return false;
            continue;
        }
        double a = (low[axis] - from[axis]) / along[axis], b = (high[axis] - from[axis]) / along[axis];
        // Moving toward smaller coordinates meets the high border first, so the two crossings
        // change places.
        if (a > b)
            std::swap(a, b);
        t0 = std::max(t0, a);
        t1 = std::min(t1, b);
    }
    // The axes may each be crossed at different times, as by a line passing a corner. The range is
    // then empty, although each axis alone had a crossing.
    if (!(t0 <= t1))
        return false;
    *enter = t0;
    *leave = t1;
    return true;
}

void pressCallback(ToolRecord* tool, ToolEvent* event, CImageObjectView* view)
{
    PaintCore* core = coreOf(tool);
    CDibImage* image = tool->drawable;
    if (!core || !image || !g_services->MakeActiveLayerPaintable(view))
        return;
    double x = 0, y = 0;
    g_services->ClientToLayer(view, event->x, event->y, &x, &y);
    // For a tool's core this sets the current point but leaves the last one as the previous stroke
    // ended, and the Shift line below needs it there. Without a brush it fails, and the press ends
    // before the mouse is captured or the tool becomes active.
    if (!PaintCoreInit(core, view, image, x, y))
        return;
    core->curPressure = event->pressure;
    core->curXTilt = event->xTilt;
    core->curYTilt = event->yTilt;
    core->state = event->state;

    // The last point is in layer coordinates of the view used before, so a line continues only in
    // that same view. The comparison has to come before tool->view is set further down.
    const bool lineMode = (event->state & kToolEventShift) && view == tool->view;
    if (lineMode) {
        core->startX = core->lastX;
        core->startY = core->lastY;
        core->startPressure = core->lastPressure;
        core->startXTilt = core->lastXTilt;
        core->startYTilt = core->lastYTilt;
        // With Ctrl as well, the line's direction is snapped. The offset is cut to whole pixels
        // for this, and the end point is then rebuilt from the unrounded last point.
        if (event->state & kToolEventCtrl) {
            int dx = static_cast<int>(core->curX - core->lastX);
            int dy = static_cast<int>(core->curY - core->lastY);
            SnapLineTo15Degrees(&dx, &dy);
            core->curX = core->lastX + dx;
            core->curY = core->lastY + dy;
        }
    } else {
        // Start, last and current agree at the beginning of a free stroke, so the first motion
        // event measures from this press and not from the end of an earlier stroke.
        core->startX = core->lastX = core->curX;
        core->startY = core->lastY = core->curY;
        core->startPressure = core->lastPressure = core->curPressure;
        core->startXTilt = core->lastXTilt = core->curXTilt;
        core->startYTilt = core->lastYTilt = core->curYTilt;
    }

    tool->state = kToolActive;
    tool->view = view;
    tool->pausedCount = 0;
    g_services->PauseMarchingAnts(view, true);
    g_services->CaptureMouse(view, true);
    // Runs before the colour-picking test, so a press that merely picks a colour also starts the
    // paint function. The release then sends kPaintStateFinish in both cases.
    if (core->paintFunc)
        core->paintFunc(core, image, kPaintStateInit);

    const bool ctrl = (event->state & kToolEventCtrl) != 0;
    const bool alt = (event->state & kToolEventAlt) != 0;
    // Shift has precedence: together with Ctrl it means a snapped line and not picking. While
    // pickState is set, motion goes on picking and no dab is laid until the release clears it.
    if (core->pickColours && !(event->state & kToolEventShift) && (ctrl || alt)) {
        g_services->PickColor(view, event->x, event->y, ctrl);
        core->pickState = 1;
        return;
    }
    core->pickState = 0;
    if (lineMode) {
        // The outline reads the last and current points, and the walk below moves the current
        // point from dab to dab. It is therefore paused before the points change.
        DrawCorePause(core->drawCore, tool);
        PaintCoreInterpolate(core, image);
        copyCurrentToLast(core);
    } else {
        // A click without motion still has to leave a mark, so the first dab is laid directly.
        // PaintCoreInterpolate would return at once here, as the last and current points are
        // equal.
        paintDab(core, image);
    }
    g_services->InvalidateView(view);
}

void motionCallback(ToolRecord* tool, ToolEvent* event, CImageObjectView* view)
{
    PaintCore* core = coreOf(tool);
    CDibImage* image = tool->drawable;
    if (!core || !image)
        return;
    // The position is updated before the picking test, but the last point is left alone while
    // picking, so picking does not move the start of a later Shift line.
    g_services->ClientToLayer(view, event->x, event->y, &core->curX, &core->curY);
    if (core->pickState) {
        g_services->PickColor(view, event->x, event->y, (event->state & kToolEventCtrl) != 0);
        return;
    }
    core->curPressure = event->pressure;
    core->curXTilt = event->xTilt;
    core->curYTilt = event->yTilt;
    core->state = event->state;
    // Lays as many dabs as the distance calls for, which may be none for a short move. The
    // leftover distance stays in the core and counts toward the next event.
    PaintCoreInterpolate(core, image);
    g_services->InvalidateView(view);
    copyCurrentToLast(core);
}

void releaseCallback(ToolRecord* tool, ToolEvent*, CImageObjectView* view)
{
    PaintCore* core = coreOf(tool);
    CDibImage* image = tool->drawable;
    // Undone before the core is looked at, so the view gets the mouse and the selection outline
    // back even if the tool has no paint core.
    g_services->PauseMarchingAnts(view, false);
    g_services->CaptureMouse(view, false);
    if (!core)
        return;
    // The paint function finishes first, while the stroke's buffers still exist. The buffers are
    // not freed on release: the next PaintCoreInit replaces the coverage and the stroke's start,
    // and the canvas and snapshot are reused.
    if (core->paintFunc && image)
        core->paintFunc(core, image, kPaintStateFinish);
    DrawCoreStop(core->drawCore, tool);
    tool->state = kToolInactive;
    core->pickState = 0;
    if (image)
        PaintCoreFinish(core, image, tool->id);
}

void controlCallback(ToolRecord* tool, int action, CImageObjectView*)
{
    if (action != kToolHalt)
        return;
    PaintCore* core = coreOf(tool);
    if (!core)
        return;
    // A halt ends the stroke from outside, so the paint function gets its finish call before the
    // cleanup frees the canvas and snapshot it may be using.
    if (core->paintFunc && tool->drawable)
        core->paintFunc(core, tool->drawable, kPaintStateFinish);
    DrawCoreStop(core->drawCore, tool);
    PaintCoreCleanup();
}

// Cursor-update events carry 1 Shift, 2 Ctrl, 4 Alt.
void cursorCallback(ToolRecord* tool, ToolEvent* event, CImageObjectView* view)
{
    const PaintCore* core = coreOf(tool);
    // A negative kind leaves the cursor as it is. Kind 2 gets the tool cursor without asking about
    // the point under the mouse.
    const int kind = g_services->ActiveLayerKind(view);
    if (!core || kind < 0)
        return;
    const bool shift = (event->state & kToolKeyShift) != 0;
    const bool ctrlOrAlt = (event->state & (kToolKeyCtrl | kToolKeyAlt)) != 0;
    // No entry is the starting answer, and the conditions below can only replace it. Picking is
    // tested first, so its cursor also shows over a point that cannot be painted.
    int cursor = kPaintCursorNoEntry;
    if (core->pickColours && !shift && ctrlOrAlt)
        cursor = kPaintCursorPicker;
    else if (kind == 2 || g_services->PointPaintable(view, event->x, event->y))
        cursor = kPaintCursorTool;
    g_services->SetCursor(view, cursor);
}

// The outline of a Shift line: crosses at the last and the current point and the line between,
// in client coordinates moved to the middle of a zoomed pixel.
void drawOutline(DrawCore* draw, ToolRecord* tool)
{
    const PaintCore* core = coreOf(tool);
    if (!draw->canvas || !core)
        return;
    const double zoom = g_services->Zoom(draw->view);
    // Half the size of a zoomed pixel, rounded: 2 for a zoom of 4. At a zoom of 1 or less a layer
    // pixel has no middle to move to, and the shift is 0.
    const int d = zoom > 1.0 ? static_cast<int>(zoom * 0.5 + 0.5) : 0;
    int lx = 0, ly = 0, cx = 0, cy = 0;
    g_services->LayerToClient(draw->view, core->lastX, core->lastY, &lx, &ly);
    g_services->LayerToClient(draw->view, core->curX, core->curY, &cx, &cy);
    lx += d, ly += d, cx += d, cy += d;
    if (cx <= 0 || cy <= 0)
        return;
    for (auto [x, y] : {std::pair {lx, ly}, std::pair {cx, cy}}) {
        draw->canvas->Line(x - 7, y, x + 8, y);
        draw->canvas->Line(x, y - 7, x, y + 8);
    }
    draw->canvas->Line(lx, ly, cx, cy);
}

} // namespace

// ---- services ----

CChannel* PaintCoreServices::SelectionMask(CImageDoc*)
{
    // The default services let the core run without a user interface or an open document. Null
    // stands for no selection, so painting is bounded by the image alone.
    return nullptr;
}
void PaintCoreServices::ComponentSwitches(CImageDoc*, int switches[4])
{
    // All components are open to painting by default. GetAffectMask may still close some of them
    // afterwards.
    std::fill(switches, switches + 4, 1);
}
bool PaintCoreServices::TransparencyLocked(const CDibImage*)
{
    return false;
}
// With the defaults nothing is recorded for undo, so a host that wants strokes to be undone must
// supply its own services.
void PaintCoreServices::PushRectUndo(CImageDoc*, CDibImage*, const platform::RECT&, unsigned) {}
void PaintCoreServices::InvalidateArea(CImageDoc*, const platform::RECT&) {}
bool PaintCoreServices::MakeActiveLayerPaintable(CImageObjectView*)
{
    return true;
}
void PaintCoreServices::ClientToLayer(CImageObjectView*, int x, int y, double* layerX, double* layerY)
{
    *layerX = x;
    *layerY = y;
}
void PaintCoreServices::LayerToClient(CImageObjectView*, double layerX, double layerY, int* x, int* y)
{
    *x = dabPixel(layerX);
    *y = dabPixel(layerY);
}
double PaintCoreServices::Zoom(CImageObjectView*)
{
    return 1.0;
}
void PaintCoreServices::CaptureMouse(CImageObjectView*, bool) {}
void PaintCoreServices::PauseMarchingAnts(CImageObjectView*, bool) {}
void PaintCoreServices::PickColor(CImageObjectView*, int, int, bool) {}
void PaintCoreServices::InvalidateView(CImageObjectView*) {}
int PaintCoreServices::ActiveLayerKind(CImageObjectView*)
{
    // Zero and not a negative number, because cursorCallback takes a negative kind as a reason to
    // stop.
    return 0;
}
CDibImage* PaintCoreServices::ActiveImage(CImageObjectView*)
{
    return nullptr;
}
bool PaintCoreServices::PointPaintable(CImageObjectView*, int, int)
{
    return true;
}
void PaintCoreServices::SetCursor(CImageObjectView*, int) {}
void PaintCoreServices::KillTimer(CImageObjectView*, int) {}
void PaintCoreServices::ClientToCanvas(CImageObjectView*, int x, int y, double* canvasX, double* canvasY)
{
    *canvasX = x;
    *canvasY = y;
}
void PaintCoreServices::CanvasToClient(CImageObjectView*, double canvasX, double canvasY, int* x, int* y)
{
    *x = dabPixel(canvasX);
    *y = dabPixel(canvasY);
}

void ClientToCanvasPixel(CImageObjectView* view, int x, int y, int* canvasX, int* canvasY)
{
    // Rounded down before the conversion, because dabPixel cuts toward zero: -0.5 belongs to pixel
    // -1, but dabPixel alone would make it 0 and so give pixel 0 two pixels' worth of positions.
    double cx = 0, cy = 0;
    GetPaintCoreServices().ClientToCanvas(view, x, y, &cx, &cy);
    *canvasX = dabPixel(std::floor(cx));
    *canvasY = dabPixel(std::floor(cy));
}

void SetPaintCoreServices(PaintCoreServices* services)
{
    // The pointer is kept without taking ownership, so the object must live until another one is
    // set. Null goes back to the defaults.
    g_services = services ? services : &g_defaultServices;
}

PaintCoreServices& GetPaintCoreServices()
{
    return *g_services;
}

PaintColorMask ReadPaintColorMask()
{
    PaintColorMask mask;
    // Unless QuickPaintOn is set, no profile value is read and the mask keeps its default fields.
    // ApplyRegionToImage applies the colour test for types 1 and 2 and leaves it out for any
    // other.
    if (!QuickPaintOn)
        return mask;
    mask.type = ReadProfileChoice("brushmask", "mask type", 0, 2);
    mask.colour = ReadProfileColor("brushmask", "mask color", 0);
    mask.tolerance = ReadProfileSize("brushmask", "mask tolerance", 0, 0, 255);
    mask.antialias = ReadProfileSwitch("brushmask", "mask antialias", 0);
    return mask;
}

void SetPaintColorMask(const PaintColorMask& mask)
{
    g_colorMask = mask;
}

void SetCurrentBrushSource(CurrentBrushSource source)
{
    g_brushSource = source;
}

CGBrush* PaintCoreCurrentBrush()
{
    // Null when no source is set or the source has no brush. PaintCoreInit takes this as a refusal
    // to start a stroke.
    return g_brushSource ? g_brushSource() : nullptr;
}

// ---- tools ----

ToolRecord* PaintCoreNew(int type)
{
    // The type must lie in the range coreOf accepts, since the callbacks and PaintCoreFree reach
    // the core through it. The core belongs to the record until PaintCoreFree deletes it.
    ToolRecord* tool = ToolNew(type);
    auto* core = new PaintCore;
    core->drawCore = DrawCoreNew(drawOutline);
    tool->privateRecord = core;
    tool->buttonPress = pressCallback;
    tool->buttonRelease = releaseCallback;
    tool->motion = motionCallback;
    tool->cursorUpdate = cursorCallback;
    tool->control = controlCallback;
    return tool;
}

void PaintCoreFree(ToolRecord* tool)
{
    PaintCore* core = coreOf(tool);
    if (!core)
        return;
    // The outline is stopped before it is freed, as it works on this tool and its core.
    // PaintCoreCleanup frees buffers shared by all painting tools, so no other stroke may be under
    // way. The record itself remains, and with its private record cleared a second call does
    // nothing.
    if (tool->state == kToolActive)
        DrawCoreStop(core->drawCore, tool);
    DrawCoreFree(core->drawCore);
    PaintCoreCleanup();
    delete core;
    tool->privateRecord = nullptr;
}

PaintCore* StrokeCore()
{
    // One core kept for the life of the program and used by PaintCoreStroke. PaintCoreInit
    // recognises it by its address.
    static PaintCore core;
    return &core;
}

bool PaintCoreInit(PaintCore* core, CImageObjectView* view, CDibImage* image, double x, double y)
{
    core->curX = x;
    core->curY = y;
    core->view = view;
    // Strokes given as points have no pen, so they get a fixed middle pressure and no tilt. With
    // last and current equal, these stay constant along the whole stroke. A tool's core keeps its
    // values, which the press callback sets or reuses.
    if (core == StrokeCore()) {
        core->startPressure = core->lastPressure = core->curPressure = 0.5;
        core->startXTilt = core->lastXTilt = core->curXTilt = 0.0;
        core->startYTilt = core->lastYTilt = core->curYTilt = 0.0;
    }
    // Buffers of an earlier stroke are released here as well, because a normal release leaves them
    // in place. They are also dropped when there is no image.
    TempBufFree(g_coverage);
    g_coverage = nullptr;
    delete g_strokeStart;
    g_strokeStart = nullptr;
    if (image) {
        g_strokeStart = new CDibImage(*image, true);
        g_coverage = TempBufNew(std::max(image->width, 1), std::max(image->height, 1), 1, 0, 0, nullptr, false);
        // Coverage has to start at zero, or the first dabs would paint with leftover strength. If
        // the allocation failed, PaintCoreInit still succeeds, but non-incremental dabs are then
        // dropped by addToCoverage.
        if (g_coverage)
            std::memset(g_coverage->data, 0, static_cast<std::size_t>(g_coverage->width) * g_coverage->height);
    }
    g_colorMask = ReadPaintColorMask();
    CGBrush* brush = PaintCoreCurrentBrush();
    // The mask code is told about a change of brush before the first mask of the stroke is asked
    // for, and a null brush is reported as well.
    if (brush != g_lastBrush) {
        BrushMaskNoteBrush(brush);
        g_lastBrush = brush;
    }
    core->brush = brush;
    if (!brush)
        return false;
    // Percent to a fraction of the brush size: 25 becomes 0.25, the unit in which
    // PaintCoreInterpolate measures distance.
    core->spacing = brush->spacing / 100.0;
    // An empty box at the starting point. It gets an area only when a dab reaches the image, which
    // is what PaintCoreFinish tests.
    core->x1 = core->x2 = dabPixel(core->curX);
    core->y1 = core->y2 = dabPixel(core->curY);
    core->distance = 0.0;
    core->pixelDistance = 0.0;
    return true;
}

int PaintCoreInterpolate(PaintCore* core, CDibImage* image)
{
    const double dx = core->curX - core->lastX;
    const double dy = core->curY - core->lastY;
    const double dPressure = core->curPressure - core->lastPressure;
    const double dXTilt = core->curXTilt - core->lastXTilt;
    const double dYTilt = core->curYTilt - core->lastYTilt;
    // Nothing changed at all, so there is no segment. A change of pressure or tilt alone passes,
    // but its distance is 0: the walk lays no dab and the new values are just taken over.
    if (dx == 0 && dy == 0 && dPressure == 0 && dXTilt == 0 && dYTilt == 0)
        return 0;
    if (!core->brush)
        return 0;
    double xAxis[2], yAxis[2];
    usableAxis(core->brush->xAxis, 0.5, 0.0, xAxis);
    usableAxis(core->brush->yAxis, 0.0, 0.5, yAxis);
    // The movement is measured in brush axes, so a flat brush gets its dabs closer together across
    // its narrow side. With axes of 10 pixels, a move of 30 gives xd = 3 and dist = 1.5 brush
    // widths, which at a spacing of 0.25 makes six dabs, 5 pixels apart.
    const double xd = (dx * xAxis[0] + dy * xAxis[1]) / (xAxis[0] * xAxis[0] + xAxis[1] * xAxis[1]);
    const double yd = (dx * yAxis[0] + dy * yAxis[1]) / (yAxis[0] * yAxis[0] + yAxis[1] * yAxis[1]);
    const double dist = 0.5 * std::sqrt(xd * xd + yd * yd);
    const double initialDistance = core->distance;
    const double initialPixels = core->pixelDistance;
    const double total = initialDistance + dist;
    const double pixelLength = std::sqrt(dx * dx + dy * dy);
    // A spacing of 0 would never move on; 1 % of the brush is the closest dab distance.
    const double spacing = core->spacing > 0.01 ? core->spacing : 0.01;
    // The interpolation below works from these copies, since the paint function gets the core at
    // each dab and the current values are overwritten all the way.
    const double lastX = core->lastX, lastY = core->lastY, lastPressure = core->lastPressure;
    const double lastXTilt = core->lastXTilt, lastYTilt = core->lastYTilt;

    // Only the part of the segment within the brush's reach of the image can change a pixel;
    // a stroke's points may come from a file and lie far off, and walking there dab by dab
    // would take hours. The walk's distance still counts the skipped part, so the dabs that
    // are laid sit where they would have been.
    double enter = 0.0, leave = 1.0;
    if (!segmentNearImage(core, image, lastX, lastY, dx, dy, &enter, &leave))
        enter = leave = 1.0;
    core->distance = initialDistance + dist * enter;
    const double end = initialDistance + dist * leave;

    while (core->distance < end) {
        // Goes to the next multiple of the spacing. The extra 0.00001 covers rounding: a distance
        // that divides to 2.9999999 must lead to 4, because going to 3 again would not move on and
        // the loop would not end. A leftover of 0.4 at a spacing of 0.25 gives 2, so the next dab
        // sits at 0.5.
        const double n = std::floor(core->distance / spacing + 1.00001);
        core->distance = n * spacing;
        // The small allowance lets a dab that falls exactly on the end be laid despite rounding. A
        // multiple beyond the end is not painted, and it also ends the loop.
        if (core->distance <= end + 0.00001) {
            // The position is taken from the whole segment and not from its visible part, so
            // skipping the far-off part does not shift the dabs. Pressure and tilt follow the same
            // fraction.
            const double t = dist > 0 ? (core->distance - initialDistance) / dist : 1.0;
            core->curX = lastX + dx * t;
            core->curY = lastY + dy * t;
            core->curPressure = lastPressure + dPressure * t;
            core->curXTilt = lastXTilt + dXTilt * t;
            core->curYTilt = lastYTilt + dYTilt * t;
            core->pixelDistance = initialPixels + pixelLength * t;
            paintDab(core, image);
        }
    }
    // The full distance replaces the last multiple reached, so the unpainted rest counts in the
    // next segment and the spacing stays even across many short moves.
    core->distance = total;
    core->pixelDistance = initialPixels + pixelLength;
    // The walk leaves the current point at its last dab, short of the real end. It is put back on
    // the end because callers copy it into the last point next.
    core->curX = lastX + dx;
    core->curY = lastY + dy;
    core->curPressure = lastPressure + dPressure;
    core->curXTilt = lastXTilt + dXTilt;
    core->curYTilt = lastYTilt + dYTilt;
    return 1;
}

void PaintCoreFinish(PaintCore* core, CDibImage* image, int)
{
    // Both sides must be non-zero, so a stroke that stayed off the image leaves the cached state
    // as it was.
    if (core->x2 - core->x1 != 0 && core->y2 - core->y1 != 0)
        image->ClearCachedState();
}

void PaintCoreCleanup()
{
    // Each pointer is cleared after freeing, which makes a repeated call harmless and lets the
    // next stroke allocate anew. The last brush and the colour mask are kept.
    TempBufFree(g_canvas);
    g_canvas = nullptr;
    TempBufFree(g_snapshot);
    g_snapshot = nullptr;
    TempBufFree(g_coverage);
    g_coverage = nullptr;
    delete g_strokeStart;
    g_strokeStart = nullptr;
}

TempBuf* PaintCoreGetCanvasBuffer(PaintCore* core, CDibImage* image, double scale)
{
    if (!core->brush || !core->brush->mask || !image)
        return nullptr;
    int width = 0, height = 0;
    BrushMaskSize(core->brush->mask, scale, &width, &height);
    // Same rounding and halving as in dabMaskOrigin, with the size for the given scale.
    // PaintCorePaste must be called with that same scale, or its mask does not fit this canvas.
    const int x = dabPixel(core->curX) - width / 2;
    const int y = dabPixel(core->curY) - height / 2;
    // One pixel more on each side matches the border of the scaled mask, and the cut to the image
    // follows. At the left edge, x - 1 = -6 becomes 0.
    const int x1 = std::clamp(x - 1, 0, image->width);
    const int y1 = std::clamp(y - 1, 0, image->height);
    const int x2 = std::clamp(x + width + 1, 0, image->width);
    const int y2 = std::clamp(y + height + 1, 0, image->height);
    // The dab misses the image. The canvas of an earlier dab may still be held here, so a paint
    // function that gets null must not go on to paste.
    if (x2 <= x1 || y2 <= y1)
        return nullptr;
    // One byte more than the colour, for the alpha plane that receives the mask. The buffer stays
    // owned by this file and is reused for the next dab.
    TempBuf* canvas = TempBufResize(g_canvas, colourBytes(image) + 1, x1, y1, x2 - x1, y2 - y1, false);
    if (!canvas)
        return nullptr;
    g_canvas = canvas;
    return canvas;
}

TempBuf* PaintCoreGetSnapshot(PaintCore*, CDibImage* image, int x1, int y1, int x2, int y2)
{
    // The corners are cut to the image, so the snapshot can start elsewhere than asked: x1 = -5
    // gives a buffer beginning at 0. Callers should take the position from the returned buffer.
    x1 = std::clamp(x1, 0, image->width);
    y1 = std::clamp(y1, 0, image->height);
    x2 = std::clamp(x2, 0, image->width);
    y2 = std::clamp(y2, 0, image->height);
    if (x2 <= x1 || y2 <= y1)
        return nullptr;
    // Unlike the canvas, the snapshot has an alpha plane only if the image has one.
    const int bytes = colourBytes(image) + (image->alpha ? 1 : 0);
    TempBuf* snapshot = TempBufResize(g_snapshot, bytes, x1, y1, x2 - x1, y2 - y1, false);
    if (!snapshot)
        return nullptr;
    g_snapshot = snapshot;
    PixelRegion src, dest;
    PixelRegionInit(&src, image, x1, y1, x2 - x1, y2 - y1, false);
    PixelRegionInitBuffer(&dest, snapshot->data, 0, 0, snapshot->width, snapshot->height, snapshot->bytes, true);
    dest.alpha = snapshot->alpha;
    CopyRegion(&src, &dest);
    return snapshot;
}

CDibImage* PaintCoreStrokeStart()
{
    // Still owned here: callers must not delete it or keep it past the stroke. It is null before
    // the first stroke and after PaintCoreCleanup.
    return g_strokeStart;
}

TempBuf* PaintCoreGetBrushMask(PaintCore* core, int kind, double scale)
{
    if (!core->brush)
        return nullptr;
    // The position goes in unrounded, so its fraction is available for the mask, along with the
    // pressure.
    return BrushMaskForDab(core->brush->mask, kind, scale, core->curX, core->curY, core->curPressure);
}

void PaintCorePaste(PaintCore* core, CDibImage* image, int brushOpacity, int imageOpacity, int paintMode, int kind,
    double scale, bool incremental)
{
    TempBuf* canvas = g_canvas;
    TempBuf* mask = PaintCoreGetBrushMask(core, kind, scale);
    if (!canvas || !mask || !image)
        return;
    PixelRegion canvasArea = canvasRegion(canvas);
    PixelRegion maskArea;
    if (!maskRegionForCanvas(core, mask, canvas, &maskArea))
        return;
    CDibImage* source = nullptr;
    // Incremental dabs put the mask into the canvas's alpha and blend with the image as it is now,
    // so overlapping dabs build up. Otherwise the whole stroke's coverage is blended with the
    // stroke's start: at full coverage and imageOpacity 128, ten overlapping dabs still give about
    // half paint and half original.
    if (incremental) {
        ApplyMaskToRegion(&canvasArea, &maskArea, brushOpacity);
    } else {
        PixelRegion coverage;
        if (!addToCoverage(maskArea, canvas, brushOpacity, image, &coverage))
            return;
        // Applied at full 255, because brushOpacity already went into the coverage and would count
        // twice.
        ApplyMaskToRegion(&canvasArea, &coverage, 255);
        source = g_strokeStart;
    }
    // No undo is pushed for single dabs. The canvas's own position is passed, which lies inside
    // the image.
    ApplyRegionToImage(image, image->document, &canvasArea, false, 0, imageOpacity, paintMode, canvas->x, canvas->y,
        source, g_colorMask.type);
    widenAndRedraw(core, image, canvas);
}

void PaintCoreReplace(
    PaintCore* core, CDibImage* image, int brushOpacity, int imageOpacity, int kind, double scale, bool incremental)
{
    if (!image)
        return;
    // Without an alpha plane there is no transparency to replace, so an ordinary paste in normal
    // mode serves.
    if (!image->alpha) {
        PaintCorePaste(core, image, brushOpacity, imageOpacity, kPaintNormal, kind, scale, incremental);
        return;
    }
    TempBuf* canvas = g_canvas;
    TempBuf* mask = PaintCoreGetBrushMask(core, kind, scale);
    if (!canvas || !mask)
        return;
    PixelRegion canvasArea = canvasRegion(canvas);
    PixelRegion maskArea;
    if (!maskRegionForCanvas(core, mask, canvas, &maskArea))
        return;
    // The mask is handed on separately here and not multiplied into the canvas's alpha, because
    // that alpha is itself a value to be written. The coverage takes the place of the single dab's
    // mask and lies over the same pixels.
    if (!incremental) {
        PixelRegion coverage;
        if (!addToCoverage(maskArea, canvas, brushOpacity, image, &coverage))
            return;
        maskArea = coverage;
    }
    ReplaceRegionOnImage(image, image->document, &canvasArea, imageOpacity, &maskArea, canvas->x, canvas->y);
    widenAndRedraw(core, image, canvas);
}

void GetAffectMask(CDibImage* image, CImageDoc* document, int affect[4])
{
    g_services->ComponentSwitches(document, affect);
    if (image->imageRole == kImageRoleChannel) {
        // A mask has one grey byte: the colour channels left out of editing do not reach it.
        affect[0] = 1;
        affect[1] = 0;
        return;
    }
    if (image->alpha && g_services->TransparencyLocked(image)) {
        // The alpha switch follows the colour bytes: index 3 for 24 bits and 1 for 8 bits. The
        // clamp keeps a 32-bit image at index 3, inside the array.
        const int index = std::clamp(image->bitsPerPixel / 8, 0, 3);
        affect[index] = 0;
    }
}

void ApplyRegionToImage(CDibImage* image, CImageDoc* document, const PixelRegion* source, bool pushUndo,
    unsigned captionId, int opacity, int paintMode, int x, int y, CDibImage* strokeStart, int colorMaskType)
{
    if (!image || !source)
        return;
    CChannel* selection = g_services->SelectionMask(document);
    // Filled in before the clip, with one switch per component in the image's byte order and alpha
    // last.
    int affect[4];
    GetAffectMask(image, document, affect);
    const int type = combinationType(image, source->bytes + (source->alpha ? 1 : 0));
    if (type < 0)
        return;
    const Rect rect = clipToTarget(image, selection, x, y, source->width, source->height);
    if (rect.empty())
        return;
    // Comes after the tests for an empty area, so a call that changes nothing leaves no undo step,
    // and before the first write, so the old pixels are still there to save.
    if (pushUndo)
        g_services->PushRectUndo(
            document, image, platform::RECT {rect.x, rect.y, rect.x + rect.width, rect.y + rect.height}, captionId);

    // Declared ahead of the regions because src2 may point into it; it has to last until
    // CombineRegions has returned.
    std::unique_ptr<TempBuf, void (*)(TempBuf*)> holder(nullptr, TempBufFree);
    const PixelRegion src2 = clipSource(*source, rect.x - x, rect.y - y, rect.width, rect.height, holder);
    if (src2.width != rect.width)
        return;
    PixelRegion src1, dest, maskArea;
    // Source 1 is what the paint is blended with, the destination where the result goes. For
    // incremental painting both are the same image, otherwise source 1 is the stroke's start,
    // which must have the image's size.
    PixelRegionInit(&src1, strokeStart ? strokeStart : image, rect.x, rect.y, rect.width, rect.height, false);
    PixelRegionInit(&dest, image, rect.x, rect.y, rect.width, rect.height, true);
    const bool selected = selection && selection->mask;
    if (selected)
        PixelRegionInit(&maskArea, selection->mask, rect.x + image->offsetX, rect.y + image->offsetY, rect.width,
            rect.height, false);
    std::unique_ptr<TempBuf, void (*)(TempBuf*)> colorMask(nullptr, TempBufFree);
    if (colorMaskType == 1 || colorMaskType == 2) {
        // Tested against the pixels of source 1 (the stroke's start when there is one).
        colorMask = colorMaskFor(strokeStart ? strokeStart : image, image, selected ? selection : nullptr, rect,
            colorMaskType);
        if (!colorMask)
            return;
        // Takes the place of the selection region set above. The selection is not lost, since
        // colorMaskFor has already worked it in.
        PixelRegionInitBuffer(&maskArea, colorMask->data, 0, 0, rect.width, rect.height, 1, false);
    }
    CombineRegions(&src1, &src2, &dest, selected || colorMask ? &maskArea : nullptr, nullptr, opacity, paintMode,
        affect, type);
}

void ReplaceRegionOnImage(CDibImage* image, CImageDoc* document, const PixelRegion* source, int opacity,
    const PixelRegion* mask, int x, int y)
{
    if (!image || !source || !mask)
        return;
    CChannel* selection = g_services->SelectionMask(document);
    int affect[4];
    GetAffectMask(image, document, affect);
    if (combinationType(image, source->bytes + (source->alpha ? 1 : 0)) < 0)
        return;
    const Rect rect = clipToTarget(image, selection, x, y, source->width, source->height);
    if (rect.empty())
        return;
    std::unique_ptr<TempBuf, void (*)(TempBuf*)> holder(nullptr, TempBufFree);
    const PixelRegion src2 = clipSource(*source, rect.x - x, rect.y - y, rect.width, rect.height, holder);
    if (src2.width != rect.width)
        return;
    // The mask is lined up with the source and not with the image, so it is shifted by the same
    // amount that clipping cut off the source.
    PixelRegion maskArea = *mask;
    maskArea.x += rect.x - x;
    maskArea.y += rect.y - y;
    maskArea.width = rect.width;
    maskArea.height = rect.height;
    std::unique_ptr<TempBuf, void (*)(TempBuf*)> combined(nullptr, TempBufFree);
    // A partly selected pixel weakens the mask in proportion: 128 through 128 gives about 64. A
    // row that either side cannot supply counts as 0, so nothing is replaced there.
    if (selection && selection->mask) {
        // The selection's values through the given mask.
        combined.reset(TempBufNew(rect.width, rect.height, 1, 0, 0, nullptr, false));
        if (!combined)
            return;
        PixelRegion selectionArea;
        PixelRegionInit(&selectionArea, selection->mask, rect.x + image->offsetX, rect.y + image->offsetY, rect.width,
            rect.height, false);
        const RegionAccess sel(selectionArea), given(maskArea);
        for (int r = 0; r < rect.height; ++r) {
            const std::uint8_t* s = sel.color(selectionArea.x, selectionArea.y + r);
            const std::uint8_t* m = given.color(maskArea.x, maskArea.y + r);
            std::uint8_t* out = combined->data + static_cast<std::size_t>(r) * rect.width;
            for (int c = 0; c < rect.width; ++c)
                out[c] = s && m ? static_cast<std::uint8_t>(Mul255(s[c], m[c * maskArea.bytes])) : 0;
        }
        PixelRegionInitBuffer(&maskArea, combined->data, 0, 0, rect.width, rect.height, 1, false);
    }
    PixelRegion src1, dest;
    PixelRegionInit(&src1, image, rect.x, rect.y, rect.width, rect.height, false);
    PixelRegionInit(&dest, image, rect.x, rect.y, rect.width, rect.height, true);
    CombineRegionsReplaceBlend(&src1, &src2, &dest, &maskArea, opacity, affect);
}

bool PaintCoreStroke(CImageObjectView* view, CDibImage* image, PaintFunc paintFunc, int count, const StrokePoint* points)
{
    if (count < 1 || !points || !image)
        return false;
    PaintCore* core = StrokeCore();
    // This replaces the shared coverage and stroke start, and the end of the function frees all
    // the buffers, so it must not be called while a tool's stroke is running.
    if (!PaintCoreInit(core, view, image, points[0].x, points[0].y))
        return false;
    core->paintFunc = paintFunc;
    core->startX = core->lastX = points[0].x;
    core->startY = core->lastY = points[0].y;
    // The first point gets its dab directly, since the walk starts one spacing later. A stroke of
    // a single point is therefore one dab. The paint function sees just kPaintStateMotion here,
    // without the init and finish calls a tool makes.
    paintDab(core, image);
    for (int i = 1; i < count; ++i) {
        core->curX = points[i].x;
        core->curY = points[i].y;
        PaintCoreInterpolate(core, image);
        core->lastX = core->curX;
        core->lastY = core->curY;
    }
    PaintCoreFinish(core, image, -1);
    PaintCoreCleanup();
    return true;
}

std::uint64_t PaintCoreDabCount()
{
    // The count is not reset between strokes, so the dabs of one stroke are the difference of two
    // readings.
    return g_dabCount;
}

int DabPixel(double value)
{
    return dabPixel(value);
}

void SnapLineTo15Degrees(int* dx, int* dy)
{
    // A horizontal line is already on a step, and the ratio below divides by y.
    if (*dy == 0)
        return;
    static constexpr int kSteps[6] = {34, 106, 196, 334, 618, 1944};
    static constexpr int kCos[7] = {256, 247, 222, 181, 128, 66, 0};
    // Widened before squaring, since the square of a large int offset does not fit in an int.
    const long long x = *dx, y = *dy;
    const int length = static_cast<int>(std::sqrt(static_cast<double>(x * x + y * y)));
    // Steepness as a whole number, scaled by 256 and without sign: an offset of 100, 90 gives 284,
    // and a vertical line gives 0.
    const long long ratio = std::llabs(x * 256 / y);
    int i = 0;
    while (i < 6 && ratio >= kSteps[i])
        ++i;
    // The length is kept and split anew by the step found. For 100, 90 the length is 134 and i =
    // 3, so both parts are 134 x 181 / 256 = 94. For 100, 10 the ratio 2560 leads to i = 6 and the
    // result 100, 0. The signs are put back below because the ratio dropped them.
    const int nx = (length * kCos[6 - i]) >> 8;
    const int ny = (length * kCos[i]) >> 8;
    *dx = x < 0 ? -nx : nx;
    *dy = y < 0 ? -ny : ny;
}

} // namespace engine

// The operations that change a channel's mask: runs, shapes and masks combined in, feathering,
// whole-mask changes, morphology, moves, loading and the geometric changes.
#include "engine/pixel/channel.h"

#include "engine/core/Utilities.h"
#include "engine/pixel/fills.h"
#include "engine/pixel/lut.h"
#include "engine/pixel/morphology.h"
#include "engine/pixel/scale.h"
#include "engine/res/resource.h"
#include "platform/msgbox.h"

#include <algorithm>
#include <cmath>
#include <memory>
#include <new>

namespace engine {

namespace {

// Edits a channel's 8-bit mask in place or swaps in a new image, often of another size. Shapes and
// masks are clipped to the mask; single runs go through changeRun, while larger areas go through
// pixel regions built by regionOf. Many methods then set the box and the empty flag directly where
// the result is known, or lower boundsKnown so that the next Bounds call rescans. Where a method
// records undo, it does so before the old pixels are lost, because PushUndo copies the mask as it
// stands and marks the outline stale.
std::uint8_t* maskRow(const CDibImage* image, int y)
{
    ImagePlanes planes;
    if (!image || !GetImagePlanes(image, &planes))
        return nullptr;
    return planes.topRow + planes.rowStep * y;
}

// Pass dirty as true for a region that will be written and false for one that is only read.
PixelRegion regionOf(CDibImage* image, int x, int y, int width, int height, bool dirty)
{
    PixelRegion region;
    PixelRegionInit(&region, image, x, y, width, height, dirty);
    return region;
}

} // namespace

// Does no clipping: callers pass a rectangle already inside the mask, and only an empty size or a
// missing mask is turned away. The cached box and flags are left to the caller as well.
void CChannel::fillMask(int x, int y, int width, int height, std::uint8_t value)
{
    if (!mask || width <= 0 || height <= 0)
        return;
    PixelRegion region = regionOf(mask, x, y, width, height, true);
    const std::uint8_t fill[2] = { value, 255 };
    ColorRegion(&region, fill);
}

// The caller owns the result. It takes over the present mask's document, channel, role, offsets
// and visible flag, so that these survive when it replaces that mask.
CDibImage* CChannel::newMaskImage(int width, int height) const
{
    auto image = std::make_unique<CDibImage>();
    if (!image->CreateGray8(width, height))
        throw std::bad_alloc();
    if (mask) {
        image->document = mask->document;
        image->channel = mask->channel;
        image->imageRole = mask->imageRole;
        image->offsetX = mask->offsetX;
        image->offsetY = mask->offsetY;
        SetImageVisible(*image, ImageVisible(*mask));
    }
    return image.release();
}

// Takes ownership of the image and deletes the old mask, so undo must be recorded and all reading
// from the old mask finished before the call.
void CChannel::replaceMask(CDibImage* image)
{
    delete mask;
    mask = image;
    boundsKnown = 0;
}

// ---- runs and shapes ----

namespace {
// Changes each pixel of one row's run, clipped to the mask; nothing for a row outside it.
template <typename Change>
void changeRun(CDibImage* mask, int maskWidth, int maskHeight, int x, int y, int width, Change change)
{
    // A run from -3 with width 10 becomes 0 to 7. Without a mask the size is 0, so the function
    // returns before maskRow could give null.
    int start = std::clamp(x, 0, maskWidth), end = std::clamp(x + width, 0, maskWidth);
    if (start >= end || y < 0 || y >= maskHeight)
        return;
    std::uint8_t* row = maskRow(mask, y);
    for (int i = start; i < end; ++i)
        row[i] = change(row[i]);
}
} // namespace

// The pixel is taken as int, so the sum is limited before it is narrowed: 200 plus 100 gives 255
// instead of wrapping to 44. The cached box is left alone; CombineEllipse updates it once after
// its last run.
void CChannel::AddSegment(int x, int y, int width, int value)
{
    changeRun(mask, Width(), Height(), x, y, width,
        [value](int v) { return static_cast<std::uint8_t>(std::min(v + value, 255)); });
}

// Stops at 0, so 50 minus 80 gives 0. Like AddSegment, it leaves the cached box alone.
void CChannel::SubSegment(int x, int y, int width, int value)
{
    changeRun(mask, Width(), Height(), x, y, width,
        [value](int v) { return static_cast<std::uint8_t>(std::max(v - value, 0)); });
}

// Follows a shape in the cached box without rescanning. It takes the unclipped rectangle and
// clamps at the end: with a known box of 10 to 20 in a mask 40 wide, adding x 15 and width 30
// gives 10 to 45, then 10 to 40. boundsKnown is never raised here, so a box that was unknown
// before is still recomputed by Bounds.
void CChannel::updateShapeBounds(ChannelOp op, int x, int y, int width, int height)
{
    if (op == kChannelSubtract) {
        // Taking pixels away from an empty channel leaves it empty; otherwise rescan later.
        if (!(boundsKnown && empty))
            boundsKnown = 0;
    } else if (boundsKnown && op == kChannelAdd && !empty) {
        x1 = std::min(x1, x), y1 = std::min(y1, y);
        x2 = std::max(x2, x + width), y2 = std::max(y2, y + height);
    } else if (op == kChannelReplace || empty) {
        // The shape's box stands alone when the channel was empty, or when the caller of a replace
        // has cleared it first.
        empty = 0;
        x1 = x, y1 = y, x2 = x + width, y2 = y + height;
    } else
        boundsKnown = 0;
    x1 = std::clamp(x1, 0, Width()), x2 = std::clamp(x2, 0, Width());
    y1 = std::clamp(y1, 0, Height()), y2 = std::clamp(y2, 0, Height());
}

void CChannel::CombineRect(ChannelOp op, int x, int y, int width, int height)
{
    int cx1 = std::clamp(x, 0, Width()), cy1 = std::clamp(y, 0, Height());
    int cx2 = std::clamp(x + width, 0, Width()), cy2 = std::clamp(y + height, 0, Height());
    if (cx1 >= cx2 || cy1 >= cy2)
        return;
    fillMask(cx1, cy1, cx2 - cx1, cy2 - cy1, op == kChannelSubtract ? 0 : 255);
    updateShapeBounds(op, x, y, width, height);
}

void CChannel::CombineEllipse(ChannelOp op, int x, int y, int width, int height, bool antialias)
{
    if (width == 0 || height == 0)
        return;
    // An ellipse wholly outside the mask changes nothing, bounds included.
    if (std::clamp(x, 0, Width()) >= std::clamp(x + width, 0, Width())
        || std::clamp(y, 0, Height()) >= std::clamp(y + height, 0, Height()))
        return;
    auto run = [&](int row, int start, int length, int value) {
        if (op == kChannelSubtract)
            SubSegment(start, row, length, value);
        else
            AddSegment(start, row, length, value);
    };
    // a2 and b2 are the squares of half the width and half the height. cx and cy are measured from
    // pixel edges, so a pixel's own centre lies at its index plus 0.5.
    const float a2 = static_cast<float>(width) * width / 4.0f;
    const float b2 = static_cast<float>(height) * height / 4.0f;
    const float cx = static_cast<float>(x) + static_cast<float>(width) / 2.0f;
    const float cy = static_cast<float>(y) + static_cast<float>(height) / 2.0f;
    for (int i = std::max(y, 0); i < std::min(y + height, Height()); ++i) {
        const float dy = static_cast<float>(i) + 0.5f - cy;
        if (!antialias) {
            // Solves the ellipse for half the length of this row. A 10 by 10 ellipse at 0, 0 has
            // dy -4.5 in row 0, so r is about 2.18 and the run covers columns 3 to 6. The max
            // keeps rounding from putting a negative number under the root.
            float r = std::sqrt(std::max(0.0f, a2 - a2 * dy * dy / b2));
            long left = std::lround(cx - r), right = std::lround(cx + r);
            run(i, static_cast<int>(left), static_cast<int>(right - left), 255);
            continue;
        }
        const float h = dy * dy;
        // Neighbouring pixels of equal value are gathered and written as one run when the value
        // changes.
        int runStart = x, previous = 0;
        // The body may push j forward: with cx 5 and the first full pixel at column 3, j becomes 6
        // and the loop goes on at 7. Columns 3 to 6 then belong to one run without each being
        // computed.
        for (int j = x; j < x + width; ++j) {
            const float dx = static_cast<float>(j) + 0.5f - cx;
            const float w = dx * dx;
            float dist = -1.0f;
            // dist is how far the pixel's centre lies outside the ellipse, measured along the ray
            // from the ellipse's centre; negative means inside. t1 and t0 * t1 are the squared
            // vertical and horizontal distances to the point where that ray meets the edge. On the
            // centre row h is 0 and cannot divide, so dist stays -1 and the whole row counts as
            // inside.
            if (h != 0.0f) {
                float t0 = w / h;
                float t1 = a2 / (t0 + a2 / b2);
                dist = std::sqrt(w + h) - std::sqrt(t1 + t0 * t1);
            }
            // Coverage falls linearly over one pixel around the edge: dist 0 gives 127, 0.25 gives
            // 63, and from 0.5 on it is 0.
            int value = dist < -0.5f ? 255 : dist < 0.5f ? static_cast<int>(255.0f * (1.0f - (dist + 0.5f))) : 0;
            if (value == previous)
                continue;
            if (previous != 0)
                run(i, runStart, j - runStart, previous);
            runStart = j;
            previous = value;
            // The inside of a row is symmetric about the centre: skip to its mirror image.
            if (value == 255 && static_cast<float>(j) < cx)
                j = static_cast<int>(cx + (cx - static_cast<float>(j)) - 1.0f);
        }
        // A run still open at the right edge has met no change of value, so it is written here.
        if (previous != 0)
            run(i, runStart, x + width - runStart, previous);
    }
    updateShapeBounds(op, x, y, width, height);
}

// Changes only target, and only where the two masks overlap. No undo is recorded, so a caller that
// wants a step must push it on target first.
void CChannel::CombineMask(CChannel* target, ChannelOp op, int offsetX, int offsetY) const
{
    if (!target || !mask || !target->mask)
        return;
    const int tw = target->Width(), th = target->Height();
    const int cx1 = std::clamp(offsetX, 0, tw), cy1 = std::clamp(offsetY, 0, th);
    const int cx2 = std::clamp(offsetX + Width(), 0, tw), cy2 = std::clamp(offsetY + Height(), 0, th);
    for (int y = cy1; y < cy2; ++y) {
        // The clip can cut off the left of this mask: with offsetX -5, cx1 is 0 and reading starts
        // at column 5; with offsetX 10, cx1 is 10 and reading starts at column 0.
        const std::uint8_t* s = maskRow(mask, y - offsetY) + (cx1 - offsetX);
        std::uint8_t* d = maskRow(target->mask, y) + cx1;
        for (int i = 0; i < cx2 - cx1; ++i) {
            // Sums and differences are limited to 0 to 255 before they are narrowed; two bytes add
            // up as int and cannot wrap.
            switch (op) {
            case kChannelSubtract:
                d[i] = d[i] < s[i] ? 0 : static_cast<std::uint8_t>(d[i] - s[i]);
                break;
            case kChannelIntersect:
                d[i] = std::min(d[i], s[i]);
                break;
            default:
                d[i] = static_cast<std::uint8_t>(std::min(d[i] + s[i], 255));
            }
        }
    }
    target->boundsKnown = 0;
}

// Blurs this channel's own mask in place, so the source changes as well as the target. When target
// is this channel, the blur is the whole result and op plays no part.
void CChannel::Feather(CChannel* target, double radiusX, double radiusY, ChannelOp op, int offsetX, int offsetY)
{
    if (!target || !mask)
        return;
    const int tw = target->Width(), th = target->Height();
    const int cx1 = std::clamp(offsetX, 0, tw), cy1 = std::clamp(offsetY, 0, th);
    const int cx2 = std::clamp(offsetX + Width(), 0, tw), cy2 = std::clamp(offsetY + Height(), 0, th);
    if (cx1 < cx2 && cy1 < cy2) {
        PixelRegion area = regionOf(mask, cx1 - offsetX, cy1 - offsetY, cx2 - cx1, cy2 - cy1, true);
        GaussianBlurRegion(&area, radiusX, radiusY);
    }
    // The blur spreads this mask beyond its old bounds.
    boundsKnown = 0;
    boundaryKnown = 0;
    if (target != this)
        CombineMask(target, op, 0, 0);
    target->boundsKnown = 0;
}

// ---- whole-mask changes ----

void CChannel::Clear(bool recordUndo)
{
    if (recordUndo)
        PushUndo(res::IDS_UNDO_SELECT);
    // Outside a known box every pixel is already 0, so clearing the box is enough. In the other
    // cases the whole mask is written.
    if (boundsKnown && !empty)
        fillMask(x1, y1, x2 - x1, y2 - y1, 0);
    else
        fillMask(0, 0, Width(), Height(), 0);
    boundsKnown = 1;
    empty = 1;
    x1 = 0, y1 = 0, x2 = Width(), y2 = Height();
}

void CChannel::SelectAll()
{
    PushUndo(res::IDS_UNDO_SELECT_ALL);
    fillMask(0, 0, Width(), Height(), 255);
    boundsKnown = 1;
    empty = 0;
    x1 = 0, y1 = 0, x2 = Width(), y2 = Height();
}

namespace {
// Frees the table after use, so callers pass a fresh one and must not keep it. A null table is
// reported as out of memory. The mask itself must exist.
void mapThrough(CDibImage* mask, LookupTable* lut)
{
    if (!lut)
        throw std::bad_alloc();
    PixelRegion region = regionOf(mask, 0, 0, mask->width, mask->height, true);
    LookupTableProcessInPlace(lut, &region);
    LookupTableFree(lut);
}
} // namespace

void CChannel::Invert()
{
    PushUndo(res::IDS_UNDO_SELECT_INVERT);
    mapThrough(mask, InvertLutNew(1));
    // The box of the inverted pixels cannot be told from the old box, so it has to be scanned.
    boundsKnown = 0;
}

void CChannel::Sharpen()
{
    PushUndo(res::IDS_UNDO_SELECT_SHARPEN);
    mapThrough(mask, ThresholdLutNew(0.5, 1));
}

// ---- morphology ----

void CChannel::Grow(int rx, int ry)
{
    if (rx == 0 && ry == 0)
        return;
    // Two negative radii mean the opposite operation: Grow(0, -3) becomes Shrink(0, 3). The test
    // for two zeros has to come first, since Grow and Shrink would otherwise call each other
    // without end. Radii of opposite sign do nothing.
    if (rx <= 0 && ry <= 0) {
        Shrink(-rx, -ry, false);
        return;
    }
    if (rx < 0 || ry < 0)
        return;
    // Bounds brings x1 to y2 up to date; IsEmpty alone would not do so when it finds a set pixel.
    Bounds(nullptr, nullptr, nullptr, nullptr);
    if (IsEmpty())
        return;
    // Growth can reach rx and ry beyond the box, so the region is widened by that much and cut at
    // the mask's edges: columns 10 to 20 with rx 3 become 7 to 23.
    int wx1 = x1 - rx > 0 ? x1 - rx : 0, wy1 = y1 - ry > 0 ? y1 - ry : 0;
    int wx2 = std::min(x2 + rx, Width()), wy2 = std::min(y2 + ry, Height());
    // Recorded only now, so a call that has nothing to do leaves no undo step.
    PushUndo(res::IDS_UNDO_SELECT_GROW);
    PixelRegion area = regionOf(mask, wx1, wy1, wx2 - wx1, wy2 - wy1, true);
    GrowRegion(&area, rx, ry);
    boundsKnown = 0;
}

void CChannel::Shrink(int rx, int ry, bool edgeLock)
{
    if (rx == 0 && ry == 0)
        return;
    if (rx <= 0 && ry <= 0) {
        Grow(-rx, -ry);
        return;
    }
    if (rx < 0 || ry < 0)
        return;
    Bounds(nullptr, nullptr, nullptr, nullptr);
    if (IsEmpty())
        return;
    // Takes in one more row or column of zeros on each side, so that the edge of the selection
    // lies inside the region ShrinkRegion sees. At the mask's own border there is none to add.
    int wx1 = x1 > 0 ? x1 - 1 : x1, wy1 = y1 > 0 ? y1 - 1 : y1;
    int wx2 = x2 < Width() ? x2 + 1 : x2, wy2 = y2 < Height() ? y2 + 1 : y2;
    PushUndo(res::IDS_UNDO_SELECT_SHRINK);
    PixelRegion area = regionOf(mask, wx1, wy1, wx2 - wx1, wy2 - wy1, true);
    ShrinkRegion(&area, rx, ry, edgeLock);
    boundsKnown = 0;
}

void CChannel::Border(int rx, int ry)
{
    if (rx < 0 || ry < 0)
        return;
    Bounds(nullptr, nullptr, nullptr, nullptr);
    if (IsEmpty())
        return;
    // The region is widened by the radii to leave room for a border outside the old box. Two zero
    // radii are not turned away here, unlike in Grow and Shrink.
    int wx1 = std::max(x1 - rx, 0), wx2 = std::min(x2 + rx, Width());
    int wy1 = std::max(y1 - ry, 0), wy2 = std::min(y2 + ry, Height());
    PushUndo(res::IDS_UNDO_SELECT_BORDER);
    PixelRegion area = regionOf(mask, wx1, wy1, wx2 - wx1, wy2 - wy1, true);
    BorderRegion(&area, rx, ry);
    boundsKnown = 0;
}

// ---- moves and loading ----

void CChannel::Translate(int dx, int dy, int fillWidth, int fillHeight, bool recordUndo)
{
    if (recordUndo)
        PushUndo(res::IDS_UNDO_SELECT_TRANSLATE);
    Bounds(nullptr, nullptr, nullptr, nullptr);
    // An empty channel's bounds are the whole mask: moving them moves nothing, and the channel
    // stays empty unless a fill rectangle puts something in it.
    const bool wasEmpty = empty != 0;
    const int W = Width(), H = Height();
    // Only the part that stays inside the mask is moved. With a box of 0 to 10 and dx -4 the
    // destination is 0 to 6, and taking dx off again below gives the source, 4 to 10.
    int mx1 = std::clamp(x1 + dx, 0, W), my1 = std::clamp(y1 + dy, 0, H);
    int mx2 = std::clamp(x2 + dx, 0, W), my2 = std::clamp(y2 + dy, 0, H);
    int w = mx2 - mx1, h = my2 - my1;
    std::unique_ptr<CChannel> moved;
    if (w != 0 && h != 0) {
        // The moved pixels wait in a separate mask, because source and destination may overlap and
        // the mask is cleared in between. It has no owner, so it takes no part in undo.
        moved.reset(NewSelectionMask(w, h, nullptr));
        PixelRegion src = regionOf(mask, mx1 - dx, my1 - dy, w, h, false);
        PixelRegion dst = regionOf(moved->mask, 0, 0, w, h, true);
        CopyRegion(&src, &dst);
    }
    fillMask(0, 0, W, H, 0);
    int fx2 = mx2, fy2 = my2;
    const bool filled = fillWidth != 0 && fillHeight != 0;
    if (filled) {
        fx2 = std::clamp(mx1 + fillWidth, 0, W), fy2 = std::clamp(my1 + fillHeight, 0, H);
        fillMask(mx1, my1, fx2 - mx1, fy2 - my1, 255);
    }
    if (moved && wasEmpty && !filled) {
        empty = 1;
        x1 = 0, y1 = 0, x2 = W, y2 = H;
    } else if (moved) {
        // Copied after the fill, so the moved pixels replace the filled ones wherever both fall.
        PixelRegion src = regionOf(moved->mask, 0, 0, w, h, false);
        PixelRegion dst = regionOf(mask, mx1, my1, w, h, true);
        CopyRegion(&src, &dst);
        empty = 0;
        x1 = mx1, y1 = my1, x2 = fx2, y2 = fy2;
    } else {
        empty = 1;
        x1 = 0, y1 = 0, x2 = W, y2 = H;
    }
    boundsKnown = 1;
}

void CChannel::Load(CChannel* target) const
{
    if (!target || !mask || !target->mask)
        return;
    target->PushUndo(res::IDS_UNDO_SELECT_LOAD);
    // Only the top left part common to both sizes is copied; the rest of a larger target keeps its
    // pixels, so the box cannot simply be taken from this channel.
    int w = std::min(Width(), target->Width()), h = std::min(Height(), target->Height());
    PixelRegion src = regionOf(mask, 0, 0, w, h, false);
    PixelRegion dst = regionOf(target->mask, 0, 0, w, h, true);
    CopyRegion(&src, &dst);
    target->boundsKnown = 0;
}

void CChannel::LayerAlpha(CDibImage* layerImage, int x, int y, unsigned undoId)
{
    PushUndo(undoId);
    // Clearing first leaves everything outside the layer unselected; a missing layer image gives a
    // blank channel.
    fillMask(0, 0, Width(), Height(), 0);
    if (layerImage && layerImage->dib) {
        int lx1 = std::clamp(x, 0, Width()), ly1 = std::clamp(y, 0, Height());
        int lx2 = std::clamp(x + layerImage->width, 0, Width()), ly2 = std::clamp(y + layerImage->height, 0, Height());
        if (lx1 < lx2 && ly1 < ly2) {
            // With x -5 the layer starts five columns left of the channel: lx1 is 0 and reading
            // begins at the layer's column 5.
            PixelRegion src = regionOf(layerImage, lx1 - x, ly1 - y, lx2 - lx1, ly2 - ly1, false);
            PixelRegion dst = regionOf(mask, lx1, ly1, lx2 - lx1, ly2 - ly1, true);
            ExtractAlphaRegion(&src, nullptr, &dst);
        }
    }
    boundsKnown = 0;
}

// Places pixels like LayerAlpha but copies them from the mask channel as they are. layerMask must
// be another channel, since this mask is cleared before anything is read.
void CChannel::LayerMask(CChannel* layerMask, int x, int y, unsigned undoId)
{
    PushUndo(undoId);
    fillMask(0, 0, Width(), Height(), 0);
    if (layerMask && layerMask->mask) {
        int lx1 = std::clamp(x, 0, Width()), ly1 = std::clamp(y, 0, Height());
        int lx2 = std::clamp(x + layerMask->Width(), 0, Width()),
            ly2 = std::clamp(y + layerMask->Height(), 0, Height());
        if (lx1 < lx2 && ly1 < ly2) {
            PixelRegion src = regionOf(layerMask->mask, lx1 - x, ly1 - y, lx2 - lx1, ly2 - ly1, false);
            PixelRegion dst = regionOf(mask, lx1, ly1, lx2 - lx1, ly2 - ly1, true);
            CopyRegion(&src, &dst);
        }
    }
    boundsKnown = 0;
}

// ---- geometry ----

void CChannel::Rotate(bool wholeImage)
{
    // RotateWithin records its own undo step, so this path returns before the PushUndo below;
    // otherwise one turn would take two steps.
    if (!wholeImage && !IsEmpty()) {
        Bounds(nullptr, nullptr, nullptr, nullptr);
        RotateWithin(RECT { x1, y1, x2, y2 });
        return;
    }
    PushUndo(res::IDS_UNDO_SELECT_ROTATE);
    if (IsEmpty()) {
        // Reinit frees and overwrites the fields before it reads all its arguments, so copies are
        // passed. Swapping height and width is all that turning an empty mask amounts to.
        std::string keptName = name;
        std::uint8_t keptColour[3] = { colour[0], colour[1], colour[2] };
        Reinit(Height(), Width(), keptName.c_str(), opacity, keptColour, owner);
        return;
    }
    std::unique_ptr<CDibImage> turned(mask->Rotate90());
    if (!turned)
        throw std::bad_alloc();
    // The turned pixels are moved into an image from newMaskImage, so the role, document and other
    // settings of the old mask carry over.
    CDibImage* image = newMaskImage(turned->width, turned->height);
    image->Attach(turned->Detach(), nullptr);
    replaceMask(image);
}

void CChannel::RotateWithin(const RECT& area)
{
    PushUndo(res::IDS_UNDO_SELECT_ROTATE);
    // RECT members are LONG while Width and Height return int, so clamp needs its type spelled
    // out.
    const RECT box { std::clamp<platform::LONG>(area.left, 0, Width()), std::clamp<platform::LONG>(area.top, 0, Height()),
        std::clamp<platform::LONG>(area.right, 0, Width()), std::clamp<platform::LONG>(area.bottom, 0, Height()) };
    CDibImage part;
    if (box.left >= box.right || box.top >= box.bottom || !mask->CopyRect(part, &box, false)) {
        platform::MessageBox(LoadResCString(res::IDS_SELECTED_IMAGE_FAILED));
        return;
    }
    std::unique_ptr<CDibImage> turned(part.Rotate90());
    if (!turned)
        throw std::bad_alloc();
    const int left = box.left, top = box.top;
    // The turned part covers other pixels than the old one: 30 by 10 becomes 10 by 30. Clearing
    // the old area first keeps its uncovered remains from staying behind.
    fillMask(left, top, box.right - left, box.bottom - top, 0);
    // The turned part may reach past the mask on the right or below, and is cut there.
    int w = std::min(turned->width, Width() - left), h = std::min(turned->height, Height() - top);
    if (w > 0 && h > 0) {
        PixelRegion src = regionOf(turned.get(), 0, 0, w, h, false);
        PixelRegion dst = regionOf(mask, left, top, w, h, true);
        CopyRegion(&src, &dst);
    }
    boundsKnown = 0;
}

void CChannel::Scale(int width, int height)
{
    // Sizes below 1 cannot be made; they are refused like 0.
    if (width <= 0 || height <= 0 || !mask)
        return;
    // The scaled image is finished before undo is recorded and the mask replaced, so a failure
    // leaves the channel and its history unchanged.
    std::unique_ptr<CDibImage> scaled(newMaskImage(width, height));
    PixelRegion src = regionOf(mask, 0, 0, Width(), Height(), false);
    PixelRegion dst = regionOf(scaled.get(), 0, 0, width, height, true);
    if (!ScaleRegion(&src, &dst))
        throw std::bad_alloc();
    PushUndo(res::IDS_UNDO_SELECT_SCALE);
    replaceMask(scaled.release());
}

void CChannel::Resize(int width, int height, int offsetX, int offsetY, bool recordUndo)
{
    if (width <= 0 || height <= 0 || !mask)
        return;
    const int oldW = Width(), oldH = Height();
    // rx1 to rx2 is where the old mask lands in the new one. With oldW 100, width 50 and offsetX
    // -20 it is 0 to 50, read from column 20; with offsetX 10 it is 10 to 50, read from column 0.
    // If nothing overlaps, the new mask stays blank.
    int rx1 = std::clamp(offsetX, 0, width), ry1 = std::clamp(offsetY, 0, height);
    int rx2 = std::clamp(offsetX + oldW, 0, width), ry2 = std::clamp(offsetY + oldH, 0, height);
    // A new mask starts all 0, which is what the uncovered part must be.
    std::unique_ptr<CDibImage> resized(newMaskImage(width, height));
    if (rx1 != rx2 && ry1 != ry2) {
        int sx = offsetX <= 0 ? -offsetX : 0, sy = offsetY <= 0 ? -offsetY : 0;
        int dx = offsetX > 0 ? offsetX : 0, dy = offsetY > 0 ? offsetY : 0;
        PixelRegion src = regionOf(mask, sx, sy, rx2 - rx1, ry2 - ry1, false);
        PixelRegion dst = regionOf(resized.get(), dx, dy, rx2 - rx1, ry2 - ry1, true);
        CopyRegion(&src, &dst);
    }
    // Must come before replaceMask, which deletes the pixels the undo copy needs.
    if (recordUndo)
        PushUndo(res::IDS_UNDO_SELECT_RESIZE);
    replaceMask(resized.release());
}

void CChannel::Flip(const RECT* rect)
{
    PushUndo(res::IDS_UNDO_FLIP_CHANNEL);
    mask->FlipVertical(rect);
    // The flip can move set pixels, so the old box no longer holds.
    boundsKnown = 0;
}

void CChannel::Mirror(const RECT* rect)
{
    PushUndo(res::IDS_UNDO_MIRROR_CHANNEL);
    mask->FlipHorizontal(rect);
    boundsKnown = 0;
}

void AddRoundedRectangle(CChannel& channel, int x, int y, int width, int height, double ratio, bool antialias, ChannelOp op)
{
    if (width <= 0 || height <= 0)
        return;
    // For 100 by 40 with ratio 0.5, corner is 20: ellipses 20 wide stand at x and x + 80, and the
    // rectangle runs from x + 10 for 80 columns. With ratio 0 the ellipses have no size and are
    // skipped, leaving the plain rectangle.
    const int corner = static_cast<int>(std::min(width, height) * ratio);
    if (width > height) {
        channel.CombineEllipse(op, x, y, corner, height, antialias);
        channel.CombineEllipse(op, x + width - corner, y, corner, height, antialias);
        if (width - corner > 0)
            channel.CombineRect(op, x + corner / 2, y, width - corner, height);
    } else {
        channel.CombineEllipse(op, x, y, width, corner, antialias);
        channel.CombineEllipse(op, x, y + height - corner, width, corner, antialias);
        // A square comes through this branch; with ratio 1 its corner equals the height, so both
        // ellipses fall on the same place and no rectangle is left to draw.
        if (height - corner > 0)
            channel.CombineRect(op, x, y + corner / 2, width, height - corner);
    }
}

} // namespace engine

// The blending core shared by the layer merges and the document's composite.
#include "engine/document/LayerComposite.h"

#include "engine/document/Sprite.h"
#include "engine/pixel/blend_rows.h"
#include "engine/pixel/channel.h"
#include "engine/pixel/combine.h"
#include "engine/pixel/paint_funcs.h"
#include "engine/pixel/regions.h"
#include "platform/row_slices.h"

#include <atomic>

#include <cstdint>
#include <cstring>
#include <string>
#include <utility>

namespace engine {

namespace {

// A run of at least this many fully opaque or fully clear pixels is copied or skipped on its
// own; shorter ones go with the blended pixels around them.
constexpr int kUniformRun = 16;

// The flags run one past the colour bytes: for a 3-byte picture affect[0] to affect[2] are the
// colours and affect[3] the alpha, so the array must hold bytes + 1 entries. One cleared flag is
// enough to rule out the plain copy, which writes whole pixels.
bool allAffected(const int* affect, int bytes)
{
    for (int k = 0; k <= bytes; ++k)
        if (!affect[k])
            return false;
    return true;
}

// Cuts a band of rows out of a region; x and width stay, so bands cut alike from the picture, the
// layer and the mask still line up pixel for pixel.
PixelRegion rowsOf(const PixelRegion& region, int first, int count)
{
    PixelRegion part = region;
    part.y += first;
    part.height = count;
    return part;
}

// The run of 255 that starts at pixel 0 must reach the row's end; a single lower alpha value makes
// the row count as not opaque.
bool rowOpaque(const std::uint8_t* alpha, int width)
{
    return RunEnd(alpha, 0, width, 255) == width;
}

// Normal mode at full opacity without a mask: the layer gives its own pixels where its alpha
// is 255 and leaves the picture where it is 0, so those runs are copied or skipped and only
// the pixels between are blended. Without alpha in the layer every pixel is copied.
bool plainOnto(const PixelRegion& dest, const PixelRegion& src, const int* affect, int type)
{
    const RegionAccess from(src), to(dest);
    const int bytes = src.bytes, w = src.width;
    // The type already says which side has an alpha plane, as chosen in CompositeLayerPart, so
    // both flags are read from it and not from the regions. A picture whose rows are combined as
    // opaque thus keeps its alpha plane untouched here.
    const bool layerAlpha = type == kCombineIntensityAlphaOnto || type == kCombineAlphaAlpha;
    const bool pictureAlpha = type == kCombineOntoIntensityAlpha || type == kCombineAlphaAlpha;
    const std::size_t rowBytes = static_cast<std::size_t>(w) * bytes;
    // Rows are worked from their own pixels alone: a picture-sized layer goes in slices of rows.
    const int workers = RowsIndependent(dest, { &src })
        ? platform::RowSliceWorkers(src.height, std::int64_t(w) * bytes * 2)
        : 1;
    // Slices may run at the same time, so the flag is atomic; once one slice fails, the others
    // stop before their next row.
    std::atomic<bool> failed { false };
    platform::RunRowSlices(src.height, workers, [&](int begin, int end) {
        for (int row = begin; row < end && !failed; ++row) {
            const std::uint8_t* colour = from.color(src.x, src.y + row);
            std::uint8_t* out = to.color(dest.x, dest.y + row);
            std::uint8_t* outAlpha = pictureAlpha ? to.alpha(dest.x, dest.y + row) : nullptr;
            if (!colour || !out)
                continue;
            // Without layer alpha each pixel covers the picture completely, so the row's picture
            // alpha, where it is written, becomes 255 throughout.
            if (!layerAlpha) {
                std::memcpy(out, colour, rowBytes);
                if (outAlpha)
                    std::memset(outAlpha, 255, static_cast<std::size_t>(w));
                continue;
            }
            const std::uint8_t* a = from.alpha(src.x, src.y + row);
            if (!a || (pictureAlpha && !outAlpha))
                continue;
            // Splits the row into spans, each either uniform or blended. With w = 40, partial
            // alpha at 0-4, 255 at 5-9, partial at 10-19 and 0 at 20-39, the short run at 5 joins
            // its neighbours: pixels 0-19 are blended in one call and 20-39 are skipped.
            int x = 0;
            while (x < w) {
                const int start = x;
                // A uniform run met at the start of a span is taken here whatever its length;
                // kUniformRun only decides whether a run interrupts a blended span already begun.
                if (a[x] == 0 || a[x] == 255) {
                    const std::uint8_t value = a[x];
                    x = RunEnd(a, x, w, value);
                    // For a run of 0 nothing is written, neither colour nor alpha: x has already
                    // moved past it.
                    if (value == 255) {
                        std::memcpy(out + static_cast<std::ptrdiff_t>(start) * bytes,
                            colour + static_cast<std::ptrdiff_t>(start) * bytes,
                            static_cast<std::size_t>(x - start) * bytes);
                        if (outAlpha)
                            std::memset(outAlpha + start, 255, static_cast<std::size_t>(x - start));
                    }
                    continue;
                }
                // The span starts on a partly clear pixel, so x moves at least one pixel on and
                // the outer loop cannot stall. It ends in front of a long uniform run, or of any
                // uniform run that reaches the row's end, and the next round takes that run by
                // itself.
                while (x < w) {
                    x = NextFullOrClear(a, x, w);
                    if (x == w)
                        break;
                    const int end = RunEnd(a, x, w, a[x]);
                    if (end - x >= kUniformRun || end == w)
                        break;
                    x = end;
                }
                // The picture is both backdrop and output of the row kernels, so the span is
                // blended in place; which kernel runs depends on whether the picture's alpha has
                // to be updated too.
                if (bytes == 3) {
                    // The layer's alpha is its strength: the row kernels take it as it is.
                    std::uint8_t* to3 = out + static_cast<std::ptrdiff_t>(start) * 3;
                    const std::uint8_t* from3 = colour + static_cast<std::ptrdiff_t>(start) * 3;
                    if (outAlpha)
                        OverRow3(to3, outAlpha + start, from3, a + start, to3, outAlpha + start, x - start);
                    else
                        BlendRow3(to3, from3, a + start, to3, x - start);
                    continue;
                }
                // Other pixel sizes go through the general combiner as a region one row high. The
                // row counts from the top of the whole region, not of the slice, so it is added to
                // y as it is.
                PixelRegion d = dest, s = src;
                d.x += start, d.y += row, d.width = x - start, d.height = 1;
                s.x += start, s.y += row, s.width = x - start, s.height = 1;
                if (!CombineRegions(&d, &s, &d, nullptr, nullptr, 255, kPaintNormal, affect, type)) {
                    failed = true;
                    return;
                }
            }
        }
    });
    return !failed;
}

// The plain path drops mask, opacity and mode, which is correct only because callers set plain for
// normal mode at 255 without a mask. In both paths dest is input and output at once.
bool combine(const PixelRegion& dest, const PixelRegion& src, const PixelRegion* mask, int opacity, int mode,
    const int* affect, int type, bool plain)
{
    if (plain)
        return plainOnto(dest, src, affect, type);
    return CombineRegions(&dest, &src, &dest, mask, nullptr, opacity, mode, affect, type);
}

} // namespace

// A layer without an image counts as hidden, but the layer pointer itself must not be null.
bool LayerVisible(const CSprite* layer)
{
    const CDibImage* image = layer->GetImage();
    return image && ImageVisible(*image);
}

bool LayerHasAlpha(const CSprite* layer)
{
    const CDibImage* image = layer->GetImage();
    return image && image->alpha;
}

bool CompositeLayerPart(const PixelRegion& dest, const PixelRegion& src, const PixelRegion* mask, int opacity,
    int mode, const int* affect, bool opaqueRowsFlat)
{
    const RegionAccess to(dest), from(src);
    const bool layerAlpha = from.hasAlpha();
    // Equal pixel sizes are part of the condition because the plain path copies bytes straight
    // across.
    const bool plain = mode == kPaintNormal && opacity == 255 && !mask && src.bytes == dest.bytes
        && allAffected(affect, dest.bytes);
    const int flatType = layerAlpha ? kCombineIntensityAlphaOnto : kCombineIntensity;
    if (!to.hasAlpha())
        return combine(dest, src, mask, opacity, mode, affect, flatType, plain);
    const int overType = layerAlpha ? kCombineAlphaAlpha : kCombineOntoIntensityAlpha;
    // A mode that can take opacity away must see the picture's alpha even where it is full.
    if (!opaqueRowsFlat || GetPaintModeInfo(mode).decreasesOpacity)
        return combine(dest, src, mask, opacity, mode, affect, overType, plain);
    // A row whose alpha cannot be reached counts as not opaque and so keeps the alpha arithmetic.
    auto opaqueAt = [&](int row) {
        const std::uint8_t* alpha = to.alpha(dest.x, dest.y + row);
        return alpha && rowOpaque(alpha, dest.width);
    };
    // Neighbouring rows of the same kind are combined in one call. With rows 0-3 full, 4-6 partly
    // clear and 7-9 full, three bands result: 0-3 flat, 4-6 with alpha, 7-9 flat. Each band's end
    // is found before the band is painted, so the test sees the picture as it was.
    int row = 0;
    while (row < dest.height) {
        const bool opaque = opaqueAt(row);
        int end = row + 1;
        while (end < dest.height && opaqueAt(end) == opaque)
            ++end;
        PixelRegion maskPart;
        if (mask)
            maskPart = rowsOf(*mask, row, end - row);
        // Bands are painted in place, so when a later one fails the earlier ones are already in
        // dest; a caller that gets false must discard the picture or accept it half done.
        if (!combine(rowsOf(dest, row, end - row), rowsOf(src, row, end - row), mask ? &maskPart : nullptr, opacity,
                mode, affect, opaque ? flatType : overType, plain))
            return false;
        row = end;
    }
    return true;
}

bool InitLayerPart(
    const PixelRegion& dest, const PixelRegion& src, const PixelRegion* mask, int opacity, int mode, const int* affect)
{
    const RegionAccess from(src), to(dest);
    // Any mode except dissolve may take the direct copy, since nothing lies under a first layer
    // for the mode to work on.
    const bool plain = mode != kPaintDissolve && opacity == 255 && !mask && src.bytes == dest.bytes
        && allAffected(affect, dest.bytes);
    if (!plain)
        return InitRegion(&src, &dest, mask, nullptr, opacity, mode, affect,
            from.hasAlpha() ? kInitIntensityAlpha : kInitIntensity);
    const std::size_t rowBytes = static_cast<std::size_t>(src.width) * src.bytes;
    for (int row = 0; row < src.height; ++row) {
        const std::uint8_t* colour = from.color(src.x, src.y + row);
        std::uint8_t* out = to.color(dest.x, dest.y + row);
        if (!colour || !out)
            continue;
        std::memcpy(out, colour, rowBytes);
        // When dest has no alpha plane only the colours are copied, and the layer's own alpha is
        // not looked at.
        if (std::uint8_t* outAlpha = to.alpha(dest.x, dest.y + row)) {
            const std::uint8_t* a = from.alpha(src.x, src.y + row);
            if (a)
                std::memcpy(outAlpha, a, static_cast<std::size_t>(src.width));
            else
                std::memset(outAlpha, 255, static_cast<std::size_t>(src.width));
        }
    }
    return true;
}

std::unique_ptr<CDibImage> ColourStandIn(const CDibImage& grey)
{
    std::unique_ptr<CSprite> layer(CreateLayerFromImage(grey, nullptr, grey.alpha ? 1 : 0, std::string(), 100));
    if (!layer)
        return nullptr;
    // The image is taken out of the temporary layer and null left in its place, so that deleting
    // the layer on return cannot take the image with it.
    std::unique_ptr<CDibImage> image(std::exchange(layer->image, nullptr));
    image->offsetX = grey.offsetX, image->offsetY = grey.offsetY;
    return image;
}

} // namespace engine

// Pixel regions over engine images or plain buffers.
#include "engine/core/PixelRegions.h"

#include "engine/core/DibImage.h"

#include <algorithm>
#include <cstring>

namespace engine {

// Copies pixels between a colour plane with an optional alpha plane and caller buffers that hold
// them packed. Each operation builds a RegionAccess from the region, asks it for the address of a
// row or pixel and hands that to GatherPixels for reading or ScatterPixels for writing. A null
// colour address means there is nothing to touch there, and the copy is left out. Coordinates are
// those of the whole image or buffer: the region's own x and y are not added to them.
RegionAccess::RegionAccess(const PixelRegion& region)
{
    // Data wins over the image when both are set. With neither, colorBase_ stays null and color()
    // answers null.
    if (region.data || !region.image) {
        colorBase_ = region.data;
        colorStep_ = region.stride;
        alphaBase_ = region.alpha;
        alphaStep_ = region.width;
        bytes_ = region.bytes;
        return;
    }
    ImagePlanes planes;
    // Without planes the bases stay null, so every later operation on this region does nothing.
    if (!GetImagePlanes(region.image, &planes))
        return;
    imageBacked_ = true;
    colorBase_ = planes.topRow;
    colorStep_ = planes.rowStep;
    alphaBase_ = planes.alpha;
    alphaStep_ = planes.width;
    bytes_ = region.bytes;
    limitWidth_ = planes.width;
    limitHeight_ = planes.height;
}

std::uint8_t* RegionAccess::color(int x, int y) const
{
    if (!colorBase_)
        return nullptr;
    // Only the row is tested, so the caller must keep x within it.
    if (imageBacked_ && (y < 0 || y >= limitHeight_))
        return nullptr;
    // With 3 bytes a pixel and a row step of -16, pixel (1, 2) lies at base - 32 + 3, 29 bytes
    // before the base.
    return colorBase_ + static_cast<std::ptrdiff_t>(y) * colorStep_ + static_cast<std::ptrdiff_t>(x) * bytes_;
}

std::uint8_t* RegionAccess::alpha(int x, int y) const
{
    if (!alphaBase_)
        return nullptr;
    if (imageBacked_ && (x < 0 || y < 0 || x >= limitWidth_ || y >= limitHeight_))
        return nullptr;
    return alphaBase_ + static_cast<std::ptrdiff_t>(y) * alphaStep_ + x;
}

void PixelRegionInit(PixelRegion* region, CDibImage* image, int x, int y, int width, int height, bool dirty)
{
    ImagePlanes planes;
    const bool known = GetImagePlanes(image, &planes);
    region->image = image;
    // Null data makes RegionAccess look the planes up in the image, afresh for each operation.
    region->data = nullptr;
    region->alpha = nullptr;
    // Addressing does not use this for an image; RegionAccess steps by the signed rowStep instead.
    region->stride = known ? planes.stride : 0;
    region->bytes = known ? planes.bytes : 0;
    region->x = x;
    region->y = y;
    region->width = width;
    region->height = height;
    region->dirty = dirty ? 1 : 0;
}

void PixelRegionInitBuffer(
    PixelRegion* region, std::uint8_t* data, int x, int y, int width, int height, int bytes, bool dirty)
{
    region->image = nullptr;
    region->data = data;
    region->alpha = nullptr;
    // Rows lie tight, without DIB padding: 5 pixels of 3 bytes take 15 bytes, not 16.
    region->stride = width * bytes;
    region->bytes = bytes;
    region->x = x;
    region->y = y;
    region->width = width;
    region->height = height;
    region->dirty = dirty ? 1 : 0;
}

// Leaves stride alone, so colour addresses in a buffer stay the same when the width changes.
void PixelRegionResize(PixelRegion* region, int x, int y, int width, int height)
{
    region->x = x;
    region->y = y;
    region->width = width;
    region->height = height;
}

bool PixelRegionHasAlpha(const PixelRegion* region)
{
    // The same choice as in RegionAccess's constructor; the two must agree on where alpha comes
    // from.
    if (region->data || !region->image)
        return region->alpha != nullptr;
    ImagePlanes planes;
    return GetImagePlanes(region->image, &planes) && planes.alpha != nullptr;
}

namespace {

// Interleaves `count` pixels taken `step` apart from a colour row (and alpha row) into the buffer.
std::uint8_t* GatherPixels(
    const std::uint8_t* color, const std::uint8_t* alpha, int bytes, int count, int step, std::uint8_t* out)
{
    // Without alpha and gaps the source already has the buffer's layout, so one block copy does.
    if (!alpha && step == 1) {
        std::memcpy(out, color, static_cast<std::size_t>(count) * bytes);
        return out + static_cast<std::size_t>(count) * bytes;
    }
    const std::ptrdiff_t colorStep = static_cast<std::ptrdiff_t>(step) * bytes;
    for (int i = 0; i < count; ++i) {
        for (int k = 0; k < bytes; ++k)
            *out++ = color[k];
        color += colorStep;
        if (alpha) {
            *out++ = *alpha;
            alpha += step;
        }
    }
    // The next free byte, from which PixelRegionGetColumn goes on with its next pixel.
    return out;
}

// The reverse of GatherPixels for adjacent pixels: splits the packed bytes into the two planes and
// returns the first byte not used.
const std::uint8_t* ScatterPixels(
    std::uint8_t* color, std::uint8_t* alpha, int bytes, int count, const std::uint8_t* in, bool reversed)
{
    if (!alpha && !reversed) {
        std::memcpy(color, in, static_cast<std::size_t>(count) * bytes);
        return in + static_cast<std::size_t>(count) * bytes;
    }
    for (int i = 0; i < count; ++i) {
        for (int k = 0; k < bytes; ++k)
            color[reversed ? bytes - 1 - k : k] = in[k];
        in += bytes;
        color += bytes;
        if (alpha)
            *alpha++ = *in++;
    }
    return in;
}

// Pixels met when walking `length` in strides of `step`, rounded up: 10 by 4 gives 13 / 4 = 3, at
// offsets 0, 4 and 8.
int SampleCount(int length, int step)
{
    if (length <= 0 || step <= 0)
        return 0;
    return (length + step - 1) / step;
}

void SetRectRows(
    const PixelRegion* region, int x, int y, int width, int height, const std::uint8_t* buffer, bool reversed)
{
    RegionAccess access(*region);
    const int bytes = access.bytes();
    const std::size_t rowBytes = static_cast<std::size_t>(width) * (bytes + (access.hasAlpha() ? 1 : 0));
    // The buffer moves on for skipped rows too, so a rectangle starting at y = -1 still puts its
    // second buffer row on image row 0.
    for (int row = 0; row < height; ++row, buffer += rowBytes) {
        std::uint8_t* color = access.color(x, y + row);
        if (color)
            ScatterPixels(color, access.alpha(x, y + row), bytes, width, buffer, reversed);
    }
}

} // namespace

// The width counts source pixels, not samples, so with a step above 1 the buffer receives fewer
// pixels than that.
void PixelRegionGetRow(const PixelRegion* region, int x, int y, int width, std::uint8_t* buffer, int step)
{
    RegionAccess access(*region);
    const std::uint8_t* color = access.color(x, y);
    if (!color)
        return;
    GatherPixels(color, access.alpha(x, y), access.bytes(), SampleCount(width, step), step, buffer);
}

void PixelRegionSetRow(const PixelRegion* region, int x, int y, int width, const std::uint8_t* buffer)
{
    RegionAccess access(*region);
    std::uint8_t* color = access.color(x, y);
    if (!color)
        return;
    ScatterPixels(color, access.alpha(x, y), access.bytes(), width, buffer, false);
}

void PixelRegionGetColumn(const PixelRegion* region, int x, int y, int height, std::uint8_t* buffer, int step)
{
    // A step of 0 would keep the loop below on one row for ever.
    if (step <= 0)
        return;
    RegionAccess access(*region);
    for (int row = y; row < y + height; row += step) {
        const std::uint8_t* color = access.color(x, row);
        // A row outside the image does not move the buffer on, so the pixels found are packed from
        // its start.
        if (!color)
            continue;
        buffer = GatherPixels(color, access.alpha(x, row), access.bytes(), 1, 1, buffer);
    }
}

void PixelRegionSetColumn(const PixelRegion* region, int x, int y, int height, const std::uint8_t* buffer)
{
    RegionAccess access(*region);
    // Advancing by a whole pixel per row, written or not, keeps each buffer pixel tied to its own
    // row.
    const int pixelBytes = access.bytes() + (access.hasAlpha() ? 1 : 0);
    for (int row = 0; row < height; ++row, buffer += pixelBytes) {
        std::uint8_t* color = access.color(x, y + row);
        if (color)
            ScatterPixels(color, access.alpha(x, y + row), access.bytes(), 1, buffer, false);
    }
}

void PixelRegionSetRect(const PixelRegion* region, int x, int y, int width, int height, const std::uint8_t* buffer)
{
    SetRectRows(region, x, y, width, height, buffer, false);
}

void PixelRegionSetRectReversed(
    const PixelRegion* region, int x, int y, int width, int height, const std::uint8_t* buffer)
{
    SetRectRows(region, x, y, width, height, buffer, true);
}

// Not the mirror of PixelRegionSetRect for a 3-byte image with alpha: this gives 3 bytes a pixel,
// while the setter expects 4.
void PixelRegionGetRect(const PixelRegion* region, int x, int y, int width, int height, std::uint8_t* buffer)
{
    RegionAccess access(*region);
    const int bytes = access.bytes();
    // Images hold 1 or 3 colour bytes, so their alpha never comes along; rows of pixels that carry it
    // are as long as their pixels, never overlapping the next row.
    const bool withAlpha = access.hasAlpha() && (bytes == 2 || bytes == 4);
    const std::size_t rowBytes = static_cast<std::size_t>(std::max(width, 0)) * (bytes + (withAlpha ? 1 : 0));
    for (int row = 0; row < height; ++row, buffer += rowBytes) {
        const std::uint8_t* color = access.color(x, y + row);
        if (color)
            GatherPixels(color, withAlpha ? access.alpha(x, y + row) : nullptr, bytes, width, 1, buffer);
    }
}

// The buffer needs room for the colour bytes and one more when the region has alpha; it is
// untouched when the pixel has no address.
void PixelRegionGetPixel(const PixelRegion* region, std::uint8_t* buffer, int x, int y)
{
    RegionAccess access(*region);
    const std::uint8_t* color = access.color(x, y);
    if (color)
        GatherPixels(color, access.alpha(x, y), access.bytes(), 1, 1, buffer);
}

} // namespace engine

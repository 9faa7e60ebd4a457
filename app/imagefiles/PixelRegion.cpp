// Pixel regions over pictures and buffers.
#include "app/imagefiles/PixelRegion.h"

#include "app/image/CDibImage.h"

#include <algorithm>
#include <cstring>

namespace app {

namespace {

// The rows of one rectangle of a region: colour and alpha addresses of its first row and the
// steps between rows. Over a picture the rectangle is clipped to it; an empty one has no rows.
struct RowWalk {
    std::uint8_t* color = nullptr;
    std::uint8_t* alpha = nullptr;
    std::int64_t colorStep = 0;
    std::int64_t alphaStep = 0;
    int x = 0;
    int width = 0;
    int rows = 0;
    int skippedColumns = 0; // columns of the caller's data left of the clipped rectangle
    int skippedRows = 0;

    void Next()
    {
        color += colorStep;
        if (alpha)
            alpha += alphaStep;
    }
};

RowWalk Walk(const PixelRegion* region, int x, int y, int width, int height)
{
    RowWalk walk;
    if (!region || width <= 0 || height <= 0)
        return walk;
    if (region->image) {
        CDibImage* image = region->image;
        platform::SIZE size = image->GetSize();
        int left = std::max(x, 0), top = std::max(y, 0);
        int right = std::min(x + width, int(size.cx)), bottom = std::min(y + height, int(size.cy));
        if (right <= left || bottom <= top)
            return walk;
        walk.color = image->GetPixelAddress(left, top);
        if (!walk.color)
            return walk;
        walk.alpha = image->GetAlphaPtr(left, top);
        walk.colorStep = -std::int64_t(image->GetBytesPerLine()); // rows are stored bottom-up
        walk.alphaStep = size.cx;
        walk.x = left;
        walk.width = right - left;
        walk.rows = bottom - top;
        walk.skippedColumns = left - x;
        walk.skippedRows = top - y;
    } else {
        if (!region->colorData)
            return walk;
        walk.color = region->colorData + std::int64_t(region->stride) * y + std::int64_t(x) * region->bytesPerPixel;
        if (region->alphaData)
            walk.alpha = region->alphaData + std::int64_t(region->width) * y + x;
        walk.colorStep = region->stride;
        walk.alphaStep = region->width;
        walk.x = x;
        walk.width = width;
        walk.rows = height;
    }
    return walk;
}

int PixelBytes(const PixelRegion* region)
{
    return region->bytesPerPixel + (PixelRegionHasAlpha(region) ? 1 : 0);
}

// Stores interleaved rows; `reversed` swaps each pixel's colour bytes end for end.
void StoreRect(PixelRegion* region, int x, int y, int width, int height, const std::uint8_t* in, bool reversed)
{
    RowWalk walk = Walk(region, x, y, width, height);
    int bpp = region->bytesPerPixel;
    bool hasAlpha = PixelRegionHasAlpha(region);
    int inPixel = PixelBytes(region);
    std::int64_t inRow = std::int64_t(width) * inPixel;
    const std::uint8_t* source = in + inRow * walk.skippedRows + std::int64_t(walk.skippedColumns) * inPixel;
    for (int r = 0; r < walk.rows; ++r, walk.Next(), source += inRow) {
        // Rows without alpha in stored order are the picture's bytes as they come.
        if (!hasAlpha && !reversed) {
            std::memcpy(walk.color, source, std::size_t(walk.width) * std::size_t(bpp));
            continue;
        }
        const std::uint8_t* p = source;
        for (int i = 0; i < walk.width; ++i, p += inPixel) {
            std::uint8_t* out = walk.color + std::int64_t(i) * bpp;
            for (int c = 0; c < bpp; ++c)
                out[c] = p[reversed ? bpp - 1 - c : c];
            if (hasAlpha && walk.alpha)
                walk.alpha[i] = p[bpp];
        }
    }
}

} // namespace

void PixelRegionInit(PixelRegion* region, CDibImage* image, int x, int y, int width, int height, int dirty)
{
    *region = PixelRegion {};
    region->image = image;
    region->stride = image ? image->GetBytesPerLine() : 0;
    region->bytesPerPixel = image ? image->GetBytesPerPixel() : 0;
    region->x = x;
    region->y = y;
    region->width = width;
    region->height = height;
    region->dirty = dirty;
}

void PixelRegionSetBounds(PixelRegion* region, int x, int y, int width, int height)
{
    region->x = x;
    region->y = y;
    region->width = width;
    region->height = height;
}

bool PixelRegionHasAlpha(const PixelRegion* region)
{
    return region->image ? region->image->HasAlpha() : region->alphaData != nullptr;
}

bool PixelRegionRow(const PixelRegion* region, int row, std::uint8_t*& color, std::uint8_t*& alpha)
{
    color = alpha = nullptr;
    if (!region || row < 0 || row >= region->height)
        return false;
    RowWalk walk = Walk(region, region->x, region->y + row, region->width, 1);
    if (!walk.color || walk.width != region->width || walk.rows != 1)
        return false;
    color = walk.color;
    alpha = walk.alpha;
    return true;
}

void PixelRegionGetRect(const PixelRegion* region, int x, int y, int width, int height, std::uint8_t* out)
{
    RowWalk walk = Walk(region, x, y, width, height);
    if (!walk.color)
        return;
    const int bpp = region->bytesPerPixel;
    const bool hasAlpha = PixelRegionHasAlpha(region);
    const int outPixel = PixelBytes(region);
    const std::int64_t outRow = std::int64_t(width) * outPixel;
    std::uint8_t* target = out + outRow * walk.skippedRows + std::int64_t(walk.skippedColumns) * outPixel;
    for (int r = 0; r < walk.rows; ++r, walk.Next(), target += outRow) {
        if (!hasAlpha) {
            std::memcpy(target, walk.color, std::size_t(walk.width) * std::size_t(bpp));
            continue;
        }
        std::uint8_t* p = target;
        for (int i = 0; i < walk.width; ++i, p += outPixel) {
            std::memcpy(p, walk.color + std::int64_t(i) * bpp, std::size_t(bpp));
            // A picture whose plane is shorter than its pixels shows the rest opaque.
            p[bpp] = walk.alpha ? walk.alpha[i] : 255;
        }
    }
}

void PixelRegionSetRect(PixelRegion* region, int x, int y, int width, int height, const std::uint8_t* in)
{
    StoreRect(region, x, y, width, height, in, false);
}

void PixelRegionSetRectReversed(PixelRegion* region, int x, int y, int width, int height, const std::uint8_t* in)
{
    StoreRect(region, x, y, width, height, in, true);
}

void PixelRegionSetRow(PixelRegion* region, int x, int y, int width, const std::uint8_t* in)
{
    RowWalk walk = Walk(region, x, y, width, 1);
    if (walk.rows == 0 || !walk.color)
        return;
    if (!PixelRegionHasAlpha(region)) {
        std::memcpy(walk.color, in + std::int64_t(walk.skippedColumns) * region->bytesPerPixel,
            std::size_t(walk.width) * std::size_t(region->bytesPerPixel));
        return;
    }
    StoreRect(region, x, y, width, 1, in, false);
}

void ColorRegion(PixelRegion* region, const std::uint8_t* color)
{
    RowWalk walk = Walk(region, region->x, region->y, region->width, region->height);
    int bpp = region->bytesPerPixel;
    bool hasAlpha = PixelRegionHasAlpha(region);
    // A colour of equal bytes (black, white, any grey) fills whole rows at once.
    const bool uniform = std::all_of(color, color + bpp, [&](std::uint8_t b) { return b == color[0]; });
    for (int r = 0; r < walk.rows; ++r, walk.Next()) {
        if (uniform)
            std::memset(walk.color, color[0], std::size_t(walk.width) * std::size_t(bpp));
        for (int i = 0; !uniform && i < walk.width; ++i)
            std::memcpy(walk.color + std::int64_t(i) * bpp, color, std::size_t(bpp));
        if (hasAlpha && walk.alpha)
            std::memset(walk.alpha, color[bpp], std::size_t(walk.width));
    }
}

void CopyRegion(const PixelRegion* source, PixelRegion* destination)
{
    RowWalk from = Walk(source, source->x, source->y, source->width, source->height);
    RowWalk to = Walk(destination, destination->x, destination->y, destination->width, destination->height);
    int rows = std::min(from.rows, to.rows);
    std::size_t width = std::size_t(std::min(from.width, to.width));
    std::size_t colorBytes = width * std::size_t(std::min(source->bytesPerPixel, destination->bytesPerPixel));
    for (int r = 0; r < rows; ++r, from.Next(), to.Next()) {
        std::memmove(to.color, from.color, colorBytes);
        if (from.alpha && to.alpha)
            std::memmove(to.alpha, from.alpha, width);
    }
}

void SwapRegions(PixelRegion* first, PixelRegion* second)
{
    RowWalk a = Walk(first, first->x, first->y, first->width, first->height);
    RowWalk b = Walk(second, second->x, second->y, second->width, second->height);
    int rows = std::min(a.rows, b.rows);
    std::size_t width = std::size_t(std::min(a.width, b.width));
    std::size_t colorBytes = width * std::size_t(std::min(first->bytesPerPixel, second->bytesPerPixel));
    for (int r = 0; r < rows; ++r, a.Next(), b.Next()) {
        std::swap_ranges(a.color, a.color + colorBytes, b.color);
        if (a.alpha && b.alpha)
            std::swap_ranges(a.alpha, a.alpha + width, b.alpha);
    }
}

void GrayToColorRegion(const PixelRegion* source, PixelRegion* destination)
{
    RowWalk from = Walk(source, source->x, source->y, source->width, source->height);
    RowWalk to = Walk(destination, destination->x, destination->y, destination->width, destination->height);
    if (!from.color || !to.color)
        return;
    const int rows = std::min(from.rows, to.rows);
    const int width = std::min(from.width, to.width);
    const int bpp = destination->bytesPerPixel;
    const int step = std::max(source->bytesPerPixel, 1);
    for (int r = 0; r < rows; ++r, from.Next(), to.Next()) {
        for (int i = 0; i < width; ++i)
            std::memset(to.color + std::int64_t(i) * bpp, from.color[std::int64_t(i) * step], std::size_t(bpp));
        if (to.alpha)
            std::memset(to.alpha, 255, std::size_t(width));
    }
}

bool RegionsEqual(const PixelRegion* first, const PixelRegion* second)
{
    if (!first || !second || first->bytesPerPixel != second->bytesPerPixel || first->bytesPerPixel <= 0)
        return false;
    RowWalk a = Walk(first, first->x, first->y, first->width, first->height);
    RowWalk b = Walk(second, second->x, second->y, second->width, second->height);
    if (a.rows != b.rows || a.width != b.width || !a.color || !b.color || !a.alpha != !b.alpha)
        return false;
    const std::size_t width = std::size_t(a.width);
    const std::size_t colorBytes = width * std::size_t(first->bytesPerPixel);
    for (int r = 0; r < a.rows; ++r, a.Next(), b.Next()) {
        if (std::memcmp(a.color, b.color, colorBytes) != 0)
            return false;
        if (a.alpha && std::memcmp(a.alpha, b.alpha, width) != 0)
            return false;
    }
    return true;
}

void RgbPaletteToColorTable(std::uint8_t* table, int count, const std::uint8_t* triples)
{
    for (int i = 0; i < count; ++i, table += 4, triples += 3) {
        table[0] = triples[2];
        table[1] = triples[1];
        table[2] = triples[0];
    }
}

} // namespace app

// Colour and pattern fills of a layer rectangle, clearing to transparency, and the mask of an
// image's transparent pixels.
#include "engine/pixel/bucket_fill.h"

#include "engine/core/DibImage.h"
#include "engine/pixel/channel.h"
#include "engine/pixel/combine.h"

#include <algorithm>
#include <cstring>
#include <memory>
#include <vector>

namespace engine {

namespace {

// Filling goes in two stages: MakeFillBuffer lays the colour or tiled pattern into a temporary
// buffer with the mask values as its alpha, and FillImageArea then combines that buffer with the
// image under an opacity and paint mode. Clearing needs no buffer and lowers the image's alpha
// bytes directly. Both read masks through maskUnder, which shifts image coordinates by the mask's
// offset and yields 0 outside the mask. The transparent-area functions run the other way and write
// a new mask channel from the image's alpha. On each of these paths clipToImage cuts the rectangle
// before any pixel is touched.
struct TempBufDeleter {
    void operator()(TempBuf* buf) const { TempBufFree(buf); }
};

// rect cut to the image; false when nothing is left.
bool clipToImage(const CDibImage& image, const platform::RECT& rect, platform::RECT* clipped)
{
    clipped->left = std::max(rect.left, 0);
    clipped->top = std::max(rect.top, 0);
    clipped->right = std::min(rect.right, image.width);
    clipped->bottom = std::min(rect.bottom, image.height);
    // A rectangle wholly outside comes out reversed: columns 120..150 on an image 100 wide give
    // left 120 and right 100. The strict comparison rejects that as well as an empty rectangle.
    return clipped->left < clipped->right && clipped->top < clipped->bottom;
}

// The mask values under area of the image, top-down; 0 where the mask does not reach.
std::vector<std::uint8_t> maskUnder(const FillMask& mask, const platform::RECT& area)
{
    const int width = area.right - area.left, height = area.bottom - area.top;
    std::vector<std::uint8_t> rows(std::size_t(width) * height, 0);
    // The channel and its mask plane are dereferenced unchecked, so callers test both before
    // coming here.
    CDibImage* plane = mask.channel->mask;
    PixelRegion whole;
    PixelRegionInit(&whole, plane, 0, 0, plane->width, plane->height, false);
    const RegionAccess access(whole);
    // x1 and x2 are mask columns. With area columns 10..20 and offsetX -15 they become 0 and 5,
    // and the copy starts at output column 0 - 10 + 15 = 5, leaving the first five bytes 0.
    const int x1 = std::max(area.left + mask.offsetX, 0);
    const int x2 = std::min(area.right + mask.offsetX, plane->width);
    // Without the x1 < x2 test a mask lying wholly to one side would give memcpy a negative
    // length, which turns into a huge one.
    for (int row = 0; row < height && x1 < x2; ++row) {
        const int y = area.top + row + mask.offsetY;
        const std::uint8_t* source = y >= 0 && y < plane->height ? access.color(x1, y) : nullptr;
        if (source)
            std::memcpy(rows.data() + std::size_t(row) * width + (x1 - area.left - mask.offsetX), source, x2 - x1);
    }
    return rows;
}

} // namespace

// The stored numbers are not FillMode values: 3 and 4 share kFillColor and differ only in the
// colour, and 5 becomes kFillClear. Any unknown setting, negative ones included, acts as
// foreground.
FillChoice MapFillSetting(int setting)
{
    switch (setting) {
    case 1:
        return { kFillBackground, 0 };
    case 2:
        return { kFillPattern, 0 };
    case 3:
        return { kFillColor, 0x000000 };
    case 4:
        return { kFillColor, 0xFFFFFF };
    case 5:
        return { kFillClear, 0 };
    default:
        return { kFillForeground, 0 };
    }
}

// Every mode but kFillPattern lays down colour, which must then hold dest->bytes bytes. The mask
// is read from its own origin in step with dest, so it must be at least as large. For a pattern x
// and y must not be negative, since the remainders taken from them index the tile.
void FillRegion(const PixelRegion* dest, const PixelRegion* mask, const std::uint8_t* colour, const CDibImage* pattern,
    int x, int y, bool hasAlpha, int fillMode)
{
    const RegionAccess out(*dest);
    const int bytes = dest->bytes;
    ImagePlanes tile;
    const bool tiled
        = fillMode == kFillPattern && pattern && GetImagePlanes(pattern, &tile) && tile.width > 0 && tile.height > 0;
    if (fillMode == kFillPattern && !tiled)
        return;
    // The smaller depth bounds the copy, so neither the pattern pixel is overread nor the next
    // target pixel overwritten; target bytes beyond it are zeroed.
    const int copyBytes = tiled ? std::min(bytes, tile.bytes) : bytes;
    std::unique_ptr<RegionAccess> in = mask ? std::make_unique<RegionAccess>(*mask) : nullptr;
    for (int row = 0; row < dest->height; ++row) {
        std::uint8_t* target = out.color(dest->x, dest->y + row);
        if (!target)
            continue;
        // Rows a tile height apart have the same (y + row) % tile.height, so the finished row is
        // copied. If that row can't be addressed, the row is built from the tile instead.
        const std::uint8_t* sameRow = tiled && row >= tile.height ? out.color(dest->x, dest->y + row - tile.height) : nullptr;
        if (sameRow) {
            // A tile's height further down the pattern repeats.
            std::memcpy(target, sameRow, std::size_t(dest->width) * bytes);
        } else if (tiled) {
            // One tile's width of pixels, then the row repeats them.
            const std::uint8_t* source = tile.topRow + (y + row) % tile.height * tile.rowStep;
            // The phase comes from the image column: x = 70 with a tile 32 wide starts at tile
            // column 6.
            int column = x % tile.width;
            const int first = std::min(dest->width, tile.width);
            for (int i = 0; i < first; ++i) {
                std::uint8_t* pixel = target + std::size_t(i) * bytes;
                std::memcpy(pixel, source + std::size_t(column) * tile.bytes, copyBytes);
                std::fill(pixel + copyBytes, pixel + bytes, std::uint8_t(0));
                if (++column == tile.width)
                    column = 0;
            }
            const std::size_t period = std::size_t(first) * bytes, rowBytes = std::size_t(dest->width) * bytes;
            // Each pass copies from the row's start, and done stays a multiple of the period until
            // the tail, so the pattern keeps its phase. With a period of 30 bytes and a row of
            // 100, done goes 30, 60, 90, and the last 10 bytes are a partial period. take never
            // exceeds done, so source and target don't overlap.
            for (std::size_t done = period; done < rowBytes;) {
                const std::size_t chunk = std::min(done, rowBytes - done) / period * period;
                const std::size_t take = chunk ? chunk : rowBytes - done;
                std::memcpy(target + done, target, take);
                done += take;
            }
        } else {
            for (int i = 0; i < dest->width; ++i)
                std::memcpy(target + std::size_t(i) * bytes, colour, bytes);
        }
        if (!hasAlpha)
            continue;
        std::uint8_t* alpha = out.alpha(dest->x, dest->y + row);
        if (!alpha)
            continue;
        const std::uint8_t* weights = in ? in->color(mask->x, mask->y + row) : nullptr;
        if (weights)
            std::memcpy(alpha, weights, dest->width);
        else
            std::memset(alpha, 255, dest->width);
    }
}

TempBuf* MakeFillBuffer(CDibImage* image, const platform::RECT& rect, const FillMask& mask, const std::uint8_t* colour,
    const CDibImage* pattern, int fillMode)
{
    platform::RECT area;
    // A depth below 8 bits would make the byte count 0.
    if (!image || !image->PixelsAddressable() || image->bitsPerPixel < 8 || !clipToImage(*image, rect, &area))
        return nullptr;
    const int bytes = image->bitsPerPixel / 8;
    const int width = area.right - area.left, height = area.bottom - area.top;
    // The extra byte per pixel is the alpha plane. The buffer also records the clipped corner,
    // which FillImageArea reads back to place it.
    TempBuf* buffer = TempBufNew(width, height, bytes + 1, area.left, area.top, nullptr, false);
    if (!buffer)
        return nullptr;
    PixelRegion fill = FillBufferRegion(buffer, bytes);
    PixelRegion weights;
    // Declared outside the block because weights points into these bytes until FillRegion has run.
    std::vector<std::uint8_t> maskRows;
    const bool masked = mask.channel && mask.channel->mask;
    if (masked) {
        maskRows = maskUnder(mask, area);
        PixelRegionInitBuffer(&weights, maskRows.data(), 0, 0, width, height, 1, false);
    }
    // Passing the area's image position anchors the pattern to the image, so neighbouring fills
    // join without a seam.
    FillRegion(&fill, masked ? &weights : nullptr, colour, pattern, area.left, area.top, true, fillMode);
    return buffer;
}

// colourBytes must be the count the buffer was made with, less the alpha byte. The region points
// into the buffer and is useless once that is freed.
PixelRegion FillBufferRegion(TempBuf* buffer, int colourBytes)
{
    PixelRegion region;
    PixelRegionInitBuffer(&region, TempBufData(buffer), 0, 0, buffer->width, buffer->height, colourBytes, true);
    region.alpha = TempBufAlpha(buffer);
    return region;
}

bool FillImageArea(CDibImage* image, const platform::RECT& rect, const FillMask& mask, const std::uint8_t* colour,
    const CDibImage* pattern, int fillMode, int opacity, int paintMode)
{
    std::unique_ptr<TempBuf, TempBufDeleter> buffer(MakeFillBuffer(image, rect, mask, colour, pattern, fillMode));
    if (!buffer)
        return false;
    PixelRegion fill = FillBufferRegion(buffer.get(), image->bitsPerPixel / 8);
    PixelRegion target;
    // The target region is both the backdrop and the destination of the combine, so the image
    // changes in place.
    PixelRegionInit(&target, image, buffer->x, buffer->y, buffer->width, buffer->height, true);
    static const int kAffectAll[4] = { 1, 1, 1, 1 };
    const int type = image->alpha ? kCombineAlphaAlpha : kCombineIntensityAlphaOnto;
    return CombineRegions(&target, &fill, &target, nullptr, nullptr, opacity, paintMode, kAffectAll, type);
}

void ClearImageArea(CDibImage* image, const platform::RECT& rect, const FillMask& mask, const FillMask& selection)
{
    platform::RECT area;
    if (!image || !image->alpha || !clipToImage(*image, rect, &area))
        return;
    const int width = area.right - area.left;
    // Starting at 255 makes a missing mask neutral.
    std::vector<std::uint8_t> weights(std::size_t(width) * (area.bottom - area.top), 255);
    for (const FillMask* m : { &mask, &selection }) {
        if (!m->channel || !m->channel->mask)
            continue;
        const std::vector<std::uint8_t> under = maskUnder(*m, area);
        // Adding 127 rounds the product to the nearest value: 128 and 128 give 16511 / 255 = 64,
        // while 255 with any weight gives that weight back.
        for (std::size_t i = 0; i < weights.size(); ++i)
            weights[i] = std::uint8_t((weights[i] * under[i] + 127) / 255);
    }
    for (int y = area.top; y < area.bottom; ++y) {
        std::uint8_t* alpha = image->GetAlphaPtr(area.left, y);
        if (!alpha)
            continue;
        const std::uint8_t* weight = &weights[std::size_t(y - area.top) * width];
        // With weight 100 an alpha of 200 falls to 155 and one of 100 stays. Repeating the same
        // clear therefore changes nothing further.
        for (int i = 0; i < width; ++i)
            alpha[i] = std::min(alpha[i], std::uint8_t(255 - weight[i]));
    }
}

// The ramp runs from the threshold to one and a half times it. With threshold 100, alpha 100 gives
// v = 0.5 and 255, alpha 125 gives 0.25 and 128, and alpha 150 gives 0. Below 0.5, v * 512 stays
// under 256 and fits a byte.
int TransparentMaskValue(int alpha, bool antialias, double threshold)
{
    if (antialias && threshold > 0) {
        const double v = 1.5 - alpha / threshold;
        if (v <= 0)
            return 0;
        return v >= 0.5 ? 255 : int(v * 512);
    }
    return alpha <= threshold ? 255 : 0;
}

// The caller owns the returned channel. A rectangle that misses the image still yields a channel,
// just as NewSelectionMask made it; null means no image or no mask plane.
CChannel* TransparentAreaMaskInRect(
    CDibImage* image, bool antialias, double threshold, CImageDoc* document, int x1, int y1, int x2, int y2)
{
    if (!image)
        return nullptr;
    std::unique_ptr<CChannel> channel(NewSelectionMask(image->width, image->height, document));
    if (!channel || !channel->mask)
        return nullptr;
    platform::RECT area;
    if (!clipToImage(*image, platform::RECT { x1, y1, x2, y2 }, &area))
        return channel.release();
    PixelRegion out;
    PixelRegionInit(&out, channel->mask, area.left, area.top, area.right - area.left, area.bottom - area.top, true);
    const RegionAccess access(out);
    for (int y = area.top; y < area.bottom; ++y) {
        std::uint8_t* row = access.color(area.left, y);
        if (!row)
            continue;
        // An image without an alpha plane counts as opaque, alpha 255, and still goes through the
        // threshold.
        for (int x = area.left; x < area.right; ++x)
            row[x - area.left]
                = std::uint8_t(TransparentMaskValue(image->alpha ? image->GetAlpha(x, y) : 255, antialias, threshold));
    }
    // The loop writes the mask bytes directly, so the channel has to be told that its bounds and
    // boundary are out of date.
    channel->InvalidateBounds();
    channel->InvalidateBoundary();
    return channel.release();
}

CChannel* TransparentAreaMask(CDibImage* image, bool antialias, double threshold, CImageDoc* document)
{
    // The image's size is read below, before the callee could make its own null test.
    if (!image)
        return nullptr;
    return TransparentAreaMaskInRect(image, antialias, threshold, document, 0, 0, image->width, image->height);
}

} // namespace engine

// Brush masks of the dabs and their caches.
#include "engine/pixel/brush_mask.h"

#include "engine/pixel/brush.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace engine {

namespace {

// The 3 x 3 spreading kernels of the 25 sub-pixel positions, rows top to bottom.
constexpr int kKernels[25][9] = {
    {64, 64, 0, 64, 64, 0, 0, 0, 0},
    {25, 102, 0, 25, 102, 0, 0, 0, 0},
    {0, 128, 0, 0, 128, 0, 0, 0, 0},
    {0, 102, 25, 0, 102, 25, 0, 0, 0},
    {0, 64, 64, 0, 64, 64, 0, 0, 0},
    {25, 25, 0, 102, 102, 0, 0, 0, 0},
    {6, 43, 0, 43, 162, 0, 0, 0, 0},
    {0, 50, 0, 0, 205, 0, 0, 0, 0},
    {0, 43, 6, 0, 162, 43, 0, 0, 0},
    {0, 25, 25, 0, 102, 102, 0, 0, 0},
    {0, 0, 0, 128, 128, 0, 0, 0, 0},
    {0, 0, 0, 50, 205, 0, 0, 0, 0},
    {0, 0, 0, 0, 256, 0, 0, 0, 0},
    {0, 0, 0, 0, 205, 50, 0, 0, 0},
    {0, 0, 0, 0, 128, 128, 0, 0, 0},
    {0, 0, 0, 102, 102, 0, 25, 25, 0},
    {0, 0, 0, 43, 162, 0, 6, 43, 0},
    {0, 0, 0, 0, 205, 0, 0, 50, 0},
    {0, 0, 0, 0, 162, 43, 0, 43, 6},
    {0, 0, 0, 0, 102, 102, 0, 25, 25},
    {0, 0, 0, 64, 64, 0, 64, 64, 0},
    {0, 0, 0, 25, 102, 0, 25, 102, 0},
    {0, 0, 0, 0, 128, 0, 0, 128, 0},
    {0, 0, 0, 0, 102, 25, 0, 102, 25},
    {0, 0, 0, 0, 64, 64, 0, 64, 64},
};

// One shared set of results for the whole program. A result is reused when its source pointer
// still matches and its stale flag is clear; the buffers belong to this struct, the source
// pointers do not.
struct Caches {
    // The scaled mask and what it was made from.
    TempBuf* scaled = nullptr;
    // Only compared by address to recognise the source, never freed through here.
    const TempBuf* scaledSource = nullptr;
    int scaledWidth = 0;
    int scaledHeight = 0;
    // Needed beside the pointer test, because the same address can come to hold other pixels.
    bool scaledStale = false;
    // The hard mask.
    TempBuf* hard = nullptr;
    const TempBuf* hardSource = nullptr;
    bool hardStale = false;
    // The soft masks, one per kernel, all of one source.
    TempBuf* soft[25] = {};
    const TempBuf* softSource = nullptr;
    bool softStale = false;
    TempBuf* pressure = nullptr;
};
Caches g_caches;

// What a new scaled mask or a changed brush makes stale.
void markDerivedStale()
{
    g_caches.hardStale = true;
    g_caches.softStale = true;
}

// Nulling each slot matters: BrushMaskSoft takes a non-null slot for a finished mask.
void freeSoftMasks()
{
    for (TempBuf*& mask : g_caches.soft) {
        TempBufFree(mask);
        mask = nullptr;
    }
}

// The zero fill is required: the hard mask never writes its one-pixel border, and the soft mask
// adds onto what is already there.
TempBuf* newBorderedMask(const TempBuf* source)
{
    TempBuf* mask = TempBufNew(source->width + 2, source->height + 2, 1, 0, 0, nullptr, false);
    if (mask)
        std::memset(mask->data, 0, static_cast<std::size_t>(mask->width) * mask->height);
    return mask;
}

} // namespace

void BrushMaskSize(const TempBuf* mask, double scale, int* width, int* height)
{
    // The scale applies to area, so each side takes its square root: at 0.25 a 21 x 21 mask
    // becomes int(10.5 + 0.5) = 11 on each side.
    const double factor = std::sqrt(std::max(scale, 0.0));
    *width = std::max(1, static_cast<int>(factor * mask->width + 0.5));
    *height = std::max(1, static_cast<int>(factor * mask->height + 0.5));
}

TempBuf* BrushMaskScaled(const TempBuf* brushMask, double scale)
{
    // Written as a negated test so that a NaN scale is turned away too.
    if (!brushMask || !(scale > 0.0))
        return nullptr;
    // At full size the brush's own mask is handed out, not a copy, and the cache does not take it
    // over; the caller must neither change nor free it.
    if (scale == 1.0)
        return const_cast<TempBuf*>(brushMask);
    int width = 0;
    int height = 0;
    BrushMaskSize(brushMask, scale, &width, &height);
    // The key is the resulting size, not the scale: for a 10-pixel side, scales 0.5 and 0.49 both
    // give 7 and share one mask.
    if (g_caches.scaled && brushMask == g_caches.scaledSource && width == g_caches.scaledWidth
        && height == g_caches.scaledHeight && !g_caches.scaledStale)
        return g_caches.scaled;
    TempBufFree(g_caches.scaled);
    g_caches.scaled = BrushScaleMask(brushMask, width, height);
    g_caches.scaledSource = g_caches.scaled ? brushMask : nullptr;
    g_caches.scaledWidth = width;
    g_caches.scaledHeight = height;
    g_caches.scaledStale = false;
    // The new buffer may land at the address of the one just freed, so the hard and soft caches
    // could not tell by pointer that their source changed.
    markDerivedStale();
    return g_caches.scaled;
}

TempBuf* BrushMaskHard(const TempBuf* scaled)
{
    if (!scaled)
        return nullptr;
    if (g_caches.hard && scaled == g_caches.hardSource && !g_caches.hardStale)
        return g_caches.hard;
    TempBufFree(g_caches.hard);
    // Cleared before the allocation, so a failure leaves no source recorded for a missing mask.
    g_caches.hardSource = nullptr;
    g_caches.hard = newBorderedMask(scaled);
    if (!g_caches.hard)
        return nullptr;
    const int width = scaled->width;
    for (int i = 0; i < scaled->height; ++i) {
        const std::uint8_t* src = scaled->data + static_cast<std::size_t>(i) * width;
        // Skips one border row and one border column.
        std::uint8_t* dest = g_caches.hard->data + static_cast<std::size_t>(i + 1) * (width + 2) + 1;
        for (int j = 0; j < width; ++j)
            dest[j] = src[j] ? 255 : 0;
    }
    g_caches.hardSource = scaled;
    g_caches.hardStale = false;
    return g_caches.hard;
}

TempBuf* BrushMaskSoft(const TempBuf* scaled, double x, double y)
{
    if (!scaled)
        return nullptr;
    // A negative position is moved by one mask size; only the fraction matters below, and floor
    // keeps that from being negative.
    if (x < 0.0)
        x += scaled->width;
    if (y < 0.0)
        y += scaled->height;
    const int ix = std::clamp(static_cast<int>((x - std::floor(x)) * 5.0), 0, 4);
    const int iy = std::clamp(static_cast<int>((y - std::floor(y)) * 5.0), 0, 4);
    // Each axis is cut into fifths of a pixel: x = 3.7, y = 2.0 gives ix = 3, iy = 0 and kernel 3,
    // which spreads weight to the right and upwards.
    const int k = 5 * iy + ix;
    // All 25 slots share one source, so a new or stale one empties them together; after that each
    // kernel's mask is built on first request.
    if (scaled != g_caches.softSource || g_caches.softStale) {
        freeSoftMasks();
        g_caches.softSource = scaled;
        g_caches.softStale = false;
    } else if (g_caches.soft[k]) {
        return g_caches.soft[k];
    }
    TempBuf* mask = newBorderedMask(scaled);
    if (!mask)
        return nullptr;
    const int width = scaled->width;
    const int stride = width + 2;
    const int* w = kKernels[k];
    for (int i = 0; i < scaled->height; ++i) {
        const std::uint8_t* src = scaled->data + static_cast<std::size_t>(i) * width;
        for (int r = 0; r < 3; ++r) {
            // Each source pixel is scattered over a 3 x 3 block starting at (j, i) in the bordered
            // mask; the kernel's middle cell therefore lands one pixel in, and the border catches
            // the spill.
            std::uint8_t* dest = mask->data + static_cast<std::size_t>(i + r) * stride;
            for (int c = 0; c < 3; ++c) {
                const int weight = w[3 * r + c];
                if (weight == 0)
                    continue;
                for (int j = 0; j < width; ++j) {
                    // Weights are in 256ths, and adding 128 rounds to nearest.
                    const int add = (src[j] * weight + 128) >> 8;
                    // Rounding can push a sum past a byte: with kernel 0 a solid 255 area collects
                    // 4 x 64 = 256, which would wrap to 0 without the limit.
                    const int sum = dest[j + c] + add;
                    dest[j + c] = static_cast<std::uint8_t>(sum > 255 ? 255 : sum);
                }
            }
        }
    }
    g_caches.soft[k] = mask;
    return mask;
}

TempBuf* BrushMaskPressure(const TempBuf* scaled, double x, double y, double pressure)
{
    TempBuf* soft = BrushMaskSoft(scaled, x, y);
    // Pressure that rounds to 50 percent is neutral, so the cached soft mask itself is returned.
    if (!soft || static_cast<int>(pressure * 100.0 + 0.5) == 50)
        return soft;
    std::uint8_t map[256];
    for (int v = 0; v < 256; ++v) {
        // Doubled pressure is the gain: at 0.75 a value of 100 becomes 150, and 200 would be 300
        // and stops at 255.
        const double mapped = pressure * 2.0 * v;
        map[v] = static_cast<std::uint8_t>(mapped >= 255.0 ? 255 : mapped > 0.0 ? static_cast<int>(mapped) : 0);
    }
    // Unlike the others this buffer is rebuilt on every call that gets here, so no source or stale
    // flag is kept for it.
    TempBufFree(g_caches.pressure);
    g_caches.pressure = TempBufNew(soft->width, soft->height, 1, 0, 0, nullptr, false);
    if (!g_caches.pressure)
        return nullptr;
    const std::size_t count = static_cast<std::size_t>(soft->width) * soft->height;
    for (std::size_t i = 0; i < count; ++i)
        g_caches.pressure->data[i] = map[soft->data[i]];
    return g_caches.pressure;
}

TempBuf* BrushMaskForDab(const TempBuf* brushMask, int kind, double scale, double x, double y, double pressure)
{
    TempBuf* scaled = BrushMaskScaled(brushMask, scale);
    if (!scaled)
        return nullptr;
    switch (kind) {
    case kBrushMaskHard: return BrushMaskHard(scaled);
    case kBrushMaskPressure: return BrushMaskPressure(scaled, x, y, pressure);
    // Any unknown kind is treated as soft.
    default: return BrushMaskSoft(scaled, x, y);
    }
}

void BrushMaskCachesFree()
{
    TempBufFree(g_caches.scaled);
    TempBufFree(g_caches.hard);
    freeSoftMasks();
    TempBufFree(g_caches.pressure);
    // Also clears the source pointers and flags, so the next request starts from nothing.
    g_caches = Caches {};
}

// Drops the soft masks alone; scaled, hard and pressure results stay. Soft masks handed out
// earlier are no longer valid afterwards.
void BrushMaskCachesReset()
{
    // The cached soft masks are owned here; dropping the pointers alone leaked them at every
    // reload of the brushes.
    freeSoftMasks();
    g_caches.softSource = nullptr;
}

void BrushMaskNoteBrush(const CGBrush* brush)
{
    if (brush && brush->mask && brush->mask == g_caches.softSource) {
        // Marking is enough: buffers are released when the next request rebuilds them.
        g_caches.scaledStale = true;
        markDerivedStale();
    }
}

void BrushMaskForgetSource(const TempBuf* mask)
{
    if (!mask)
        return;
    // A match on one source marks all three caches, which costs at most an extra rebuild. The
    // pixels are not read, only the address is compared.
    if (mask == g_caches.scaledSource || mask == g_caches.softSource || mask == g_caches.hardSource) {
        g_caches.scaledStale = true;
        markDerivedStale();
    }
}

} // namespace engine

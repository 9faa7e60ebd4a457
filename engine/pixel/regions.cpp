// The temporary pixel buffers of strokes and masks, and the pixel engine's checks over regions.
#include "engine/pixel/regions.h"

#include "platform/memory.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <limits>

namespace engine {

// Allocates and resizes the pixel engine's temporary buffers and answers two questions about pixel
// regions: whether rows can be worked on independently, and how many bytes an area takes. A
// TempBuf is a header block plus a colour block and, when alpha is split off, an alpha block, each
// from TempBufAlloc and each given back by TempBufFree. Sizes pass through PixelBufferSize before
// any allocation, so a negative or overflowing size ends in null. The allocation functions share
// one failure countdown, which lets tests stop construction or resizing at a chosen block.
bool RowsIndependent(const PixelRegion& dest, std::initializer_list<const PixelRegion*> readers)
{
    // Two images never share pixels, nor does a buffer with an image.
    auto pixelsOf = [](const PixelRegion& r) -> const void* { return r.image ? static_cast<const void*>(r.image) : r.data; };
    // Only y is compared, not x or the size: work is divided by rows, so a reader starting on the
    // same row stays inside the slice that writes it. With a reader at y 5 and dest at y 6, one
    // slice could overwrite a row another still has to read.
    for (const PixelRegion* reader : readers)
        if (reader && pixelsOf(*reader) == pixelsOf(dest) && reader->y != dest.y)
            return false;
    return true;
}

bool PixelBufferSize(long long width, long long height, long long bytes, std::size_t* size)
{
    if (width < 0 || height < 0 || bytes < 0)
        return false;
    unsigned long long total = 0;
    // The bound is half of size_t rather than its maximum, which keeps offsets into a block within
    // the signed range. On failure *size is left untouched, while a zero dimension succeeds with
    // size 0.
    if (__builtin_mul_overflow(static_cast<unsigned long long>(width), static_cast<unsigned long long>(height), &total)
        || __builtin_mul_overflow(total, static_cast<unsigned long long>(bytes), &total)
        || total > std::numeric_limits<std::size_t>::max() / 2)
        return false;
    *size = static_cast<std::size_t>(total);
    return true;
}

namespace {
// Negative means off. With 2, two allocations succeed while the count falls to 0, the third fails
// and leaves -1, so exactly one failure happens and later allocations work again.
int gFailCountdown = -1;

bool InjectedFailure()
{
    if (gFailCountdown < 0)
        return false;
    return gFailCountdown-- == 0;
}
} // namespace

void TempBufFailAllocation(int successes)
{
    gFailCountdown = successes;
}

void* TempBufAlloc(std::size_t size)
{
    if (InjectedFailure())
        return nullptr;
    // Zero-byte buffers still get a distinct address so that callers can tell success from failure.
    return platform::AllocPictureMemory(size ? size : 1);
}

// Counts towards the same countdown as TempBufAlloc. On failure the old block is neither freed nor
// replaced, which TempBufResize relies on to keep its buffer intact.
void* TempBufRealloc(void* block, std::size_t size)
{
    if (InjectedFailure())
        return nullptr;
    return platform::ReallocPictureMemory(block, size ? size : 1);
}

void TempBufRelease(void* block)
{
    platform::FreePictureMemory(block);
}

namespace {

// Two and four bytes per pixel are taken as one or three colour bytes followed by alpha, so 4
// becomes three colour bytes and a separate plane. One and three have no alpha to split.
bool SplitsAlpha(int bytes, bool keepInterleaved)
{
    return !keepInterleaved && (bytes == 2 || bytes == 4);
}

// The colour holds bytesAsked bytes, the count before any split, so its last byte is the alpha
// value whenever the buffer has an alpha plane.
void FillTempBuf(TempBuf* buf, const std::uint8_t* color, int bytesAsked)
{
    const std::size_t pixels = static_cast<std::size_t>(buf->width) * buf->height;
    const int colorBytes = buf->bytes;
    bool allEqual = true;
    for (int k = 1; k < bytesAsked; ++k)
        allEqual = allEqual && color[k] == color[0];
    // One repeated byte value lets memset fill the whole block without building a pattern row
    // first.
    if (allEqual || (colorBytes == 3 && bytesAsked == 3 && color[0] == color[1] && color[1] == color[2])) {
        std::memset(buf->data, color[0], pixels * colorBytes);
        if (buf->alpha)
            std::memset(buf->alpha, color[bytesAsked - 1], pixels);
        return;
    }
    // The pattern below is built in row 0, which has no room when the height is zero.
    if (pixels == 0)
        return;
    const std::size_t rowBytes = static_cast<std::size_t>(buf->width) * colorBytes;
    // Row 0 is written pixel by pixel and then serves as the source for copying every later row
    // whole.
    for (int x = 0; x < buf->width; ++x) {
        std::memcpy(buf->data + static_cast<std::size_t>(x) * colorBytes, color, colorBytes);
        if (buf->alpha)
            buf->alpha[x] = color[bytesAsked - 1];
    }
    for (int row = 1; row < buf->height; ++row) {
        std::memcpy(buf->data + row * rowBytes, buf->data, rowBytes);
        if (buf->alpha)
            std::memcpy(buf->alpha + static_cast<std::size_t>(row) * buf->width, buf->alpha, buf->width);
    }
}

} // namespace

TempBuf* TempBufNew(int width, int height, int bytes, int x, int y, const std::uint8_t* color, bool keepInterleaved)
{
    const bool split = SplitsAlpha(bytes, keepInterleaved);
    const int colorBytes = split ? bytes - 1 : bytes;
    std::size_t colorSize = 0;
    std::size_t alphaSize = 0;
    if (bytes < 1 || !PixelBufferSize(width, height, colorBytes, &colorSize)
        || !PixelBufferSize(width, height, 1, &alphaSize))
        return nullptr;
    auto* buf = static_cast<TempBuf*>(TempBufAlloc(sizeof(TempBuf)));
    if (!buf)
        return nullptr;
    *buf = TempBuf {};
    buf->bytes = colorBytes;
    buf->width = width;
    buf->height = height;
    buf->x = x;
    buf->y = y;
    buf->data = static_cast<std::uint8_t*>(TempBufAlloc(colorSize));
    if (split)
        buf->alpha = static_cast<std::uint8_t*>(TempBufAlloc(alphaSize));
    // Both pointers were cleared right after the header was allocated, so TempBufFree can clean up
    // whichever of the two allocations succeeded.
    if (!buf->data || (split && !buf->alpha)) {
        TempBufFree(buf);
        return nullptr;
    }
    if (color)
        FillTempBuf(buf, color, bytes);
    return buf;
}

// Resizes the blocks and fields only: old pixels are not moved to the new row length, and added
// bytes are not set. The caller must use the returned pointer, since a null buf makes a new one.
TempBuf* TempBufResize(TempBuf* buf, int bytes, int x, int y, int width, int height, bool keepInterleaved)
{
    if (!buf)
        return TempBufNew(width, height, bytes, x, y, nullptr, keepInterleaved);
    const bool split = SplitsAlpha(bytes, keepInterleaved);
    const int colorBytes = split ? bytes - 1 : bytes;
    std::size_t newColor = 0;
    std::size_t newAlpha = 0;
    std::size_t oldColor = 0;
    std::size_t oldAlpha = 0;
    if (bytes < 1 || !PixelBufferSize(width, height, colorBytes, &newColor)
        || !PixelBufferSize(width, height, 1, &newAlpha))
        return nullptr;
    PixelBufferSize(buf->width, buf->height, buf->bytes, &oldColor);
    PixelBufferSize(buf->width, buf->height, 1, &oldAlpha);
    // Blocks only grow until every allocation has succeeded, so a failure leaves a buffer that still
    // matches its fields; shrinking comes afterwards and may keep the larger block.
    auto grow = [](std::uint8_t*& block, std::size_t present, std::size_t wanted) {
        // A missing block is allocated even when nothing is wanted, so a split layout never ends
        // up with a null alpha pointer.
        if (block && wanted <= present)
            return true;
        void* moved = TempBufRealloc(block, wanted);
        if (!moved)
            return false;
        block = static_cast<std::uint8_t*>(moved);
        return true;
    };
    auto shrink = [](std::uint8_t*& block, std::size_t present, std::size_t wanted) {
        if (wanted < present)
            if (void* moved = TempBufRealloc(block, wanted))
                block = static_cast<std::uint8_t*>(moved);
    };
    // Both growing steps come before any field changes. If the alpha step fails, the colour block
    // may already be larger, but the old width, height and bytes still describe memory it has.
    if (!grow(buf->data, oldColor, newColor))
        return nullptr;
    // The alpha plane always matches the layout asked for, even when the colour size stays.
    const std::size_t presentAlpha = buf->alpha ? oldAlpha : 0;
    if (split && !grow(buf->alpha, presentAlpha, newAlpha))
        return nullptr;
    if (newColor != oldColor)
        shrink(buf->data, oldColor, newColor);
    if (split) {
        shrink(buf->alpha, presentAlpha, newAlpha);
    } else if (buf->alpha) {
        // Switching to an interleaved or alpha-free layout drops the plane, and the null pointer
        // is what marks the buffer as having none.
        TempBufRelease(buf->alpha);
        buf->alpha = nullptr;
    }
    buf->x = x;
    buf->y = y;
    buf->width = width;
    buf->height = height;
    buf->bytes = colorBytes;
    return buf;
}

void TempBufFree(TempBuf* buf)
{
    if (!buf)
        return;
    TempBufRelease(buf->data);
    TempBufRelease(buf->alpha);
    TempBufRelease(buf);
}

std::uint8_t* TempBufData(TempBuf* buf)
{
    return buf ? buf->data : nullptr;
}
std::uint8_t* TempBufAlpha(TempBuf* buf)
{
    return buf ? buf->alpha : nullptr;
}

TempBuf* MaskBufNew(int width, int height)
{
    // A mask has one byte per pixel, so nothing is split off and the single zero clears the whole
    // block.
    const std::uint8_t zero = 0;
    return TempBufNew(width, height, 1, 0, 0, &zero, false);
}

void MaskBufFree(TempBuf* buf)
{
    TempBufFree(buf);
}

} // namespace engine

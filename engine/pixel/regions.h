// Pixel regions over engine images or plain buffers, and the temporary pixel buffers of strokes and masks.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <initializer_list>
#include <memory>

namespace engine {

class CDibImage;

// A rectangle of an engine image (image set, data null) or of a plain top-down buffer (data set).
// Colour and alpha stay in separate planes; the region owns none of the memory.
struct PixelRegion {
    CDibImage* image = nullptr;
    std::uint8_t* data = nullptr;
    std::uint8_t* alpha = nullptr;
    std::int32_t stride = 0;
    std::int32_t x = 0;
    std::int32_t y = 0;
    std::int32_t width = 0;
    std::int32_t height = 0;
    std::int32_t bytes = 0;
    std::uint8_t dirty = 0;
};

// A temporary buffer with its own colour rows and an optional separate alpha plane.
struct TempBuf {
    std::int32_t bytes = 0;
    std::int32_t width = 0;
    std::int32_t height = 0;
    std::int32_t x = 0;
    std::int32_t y = 0;
    std::uint8_t* data = nullptr;
    std::uint8_t* alpha = nullptr;
};

void PixelRegionInit(PixelRegion* region, CDibImage* image, int x, int y, int width, int height, bool dirty);
void PixelRegionInitBuffer(
    PixelRegion* region, std::uint8_t* data, int x, int y, int width, int height, int bytes, bool dirty);
void PixelRegionResize(PixelRegion* region, int x, int y, int width, int height);
bool PixelRegionHasAlpha(const PixelRegion* region);
// Whether an operation that writes row h of `dest` from row h of each region it reads may run its
// rows in slices on several threads: every region read lies in other pixels than `dest`, or
// reads each row exactly where `dest` writes it. A null region reads nothing.
bool RowsIndependent(const PixelRegion& dest, std::initializer_list<const PixelRegion*> readers);

// Get and set operations move pixels in interleaved form: colour bytes, then alpha when the region has it.
void PixelRegionGetRow(const PixelRegion* region, int x, int y, int width, std::uint8_t* buffer, int step);
void PixelRegionSetRow(const PixelRegion* region, int x, int y, int width, const std::uint8_t* buffer);
void PixelRegionGetColumn(const PixelRegion* region, int x, int y, int height, std::uint8_t* buffer, int step);
void PixelRegionSetColumn(const PixelRegion* region, int x, int y, int height, const std::uint8_t* buffer);
void PixelRegionSetRect(const PixelRegion* region, int x, int y, int width, int height, const std::uint8_t* buffer);
void PixelRegionGetPixel(const PixelRegion* region, std::uint8_t* buffer, int x, int y);

// Resolved addressing of one region: worked out once per operation, then pure arithmetic per row.
// Image-backed regions walk their DIB rows upwards in memory, buffer-backed ones downwards.
class RegionAccess {
public:
    explicit RegionAccess(const PixelRegion& region);
    // Colour address of pixel (x, y) in the coordinates of the image or buffer; null for a row outside an image.
    std::uint8_t* color(int x, int y) const;
    // Alpha address of pixel (x, y); null without an alpha plane or outside an image.
    std::uint8_t* alpha(int x, int y) const;
    bool hasAlpha() const { return alphaBase_ != nullptr; }
    int bytes() const { return bytes_; }

private:
    std::uint8_t* colorBase_ = nullptr;
    std::ptrdiff_t colorStep_ = 0;
    std::uint8_t* alphaBase_ = nullptr;
    std::ptrdiff_t alphaStep_ = 0;
    int bytes_ = 0;
    int limitWidth_ = 0; // image regions: the image's size; buffers are trusted as given
    int limitHeight_ = 0;
    bool imageBacked_ = false;
};

// What a region needs of an engine image: the address of its top row, the step to the next row
// (negative for bottom-up DIB rows), its size, colour bytes per pixel and its alpha plane.
struct ImagePlanes {
    std::uint8_t* topRow = nullptr;
    std::ptrdiff_t rowStep = 0;
    int width = 0;
    int height = 0;
    int bytes = 0;
    int stride = 0;
    std::uint8_t* alpha = nullptr;
};
bool GetImagePlanes(const CDibImage* image, ImagePlanes* planes);

// Checked size of width x height x bytes; false when any is negative or the product overflows.
bool PixelBufferSize(long long width, long long height, long long bytes, std::size_t* size);

TempBuf* TempBufNew(int width, int height, int bytes, int x, int y, const std::uint8_t* color, bool keepInterleaved);
// Null when the buffer could not be (re)allocated; a buffer passed in then stays as it was and still
// belongs to the caller.
TempBuf* TempBufResize(TempBuf* buf, int bytes, int x, int y, int width, int height, bool keepInterleaved);
void TempBufFree(TempBuf* buf);
std::uint8_t* TempBufData(TempBuf* buf);
std::uint8_t* TempBufAlpha(TempBuf* buf);
TempBuf* MaskBufNew(int width, int height);
void MaskBufFree(TempBuf* buf);
// The heap of the pixel engine's buffers: picture-sized ones reuse the memory of earlier pictures.
// Null on failure; freed with TempBufRelease.
void* TempBufAlloc(std::size_t size);
void* TempBufRealloc(void* block, std::size_t size);
void TempBufRelease(void* block);
// Makes one allocation fail after `successes` more have succeeded (a negative count turns it off), so
// that tests reach the failure paths.
void TempBufFailAllocation(int successes);

// A work array from the same heap, freed when it goes out of scope; null when the count is negative,
// too large or memory fails.
struct PixelArrayDeleter {
    void operator()(void* block) const { TempBufRelease(block); }
};
template <typename T> using PixelArray = std::unique_ptr<T[], PixelArrayDeleter>;

template <typename T> PixelArray<T> AllocPixelArray(long long count)
{
    std::size_t size = 0;
    if (!PixelBufferSize(count, 1, static_cast<long long>(sizeof(T)), &size))
        return nullptr;
    return PixelArray<T>(static_cast<T*>(TempBufAlloc(size)));
}

} // namespace engine

// The temporary pixel buffers of strokes and masks, and the pixel engine's checks over regions.
#pragma once

#include "engine/core/PixelRegions.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <initializer_list>
#include <memory>

namespace engine {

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

// Whether an operation that writes row h of `dest` from row h of each region it reads may run its
// rows in slices on several threads: every region read lies in other pixels than `dest`, or
// reads each row exactly where `dest` writes it. A null region reads nothing.
bool RowsIndependent(const PixelRegion& dest, std::initializer_list<const PixelRegion*> readers);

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

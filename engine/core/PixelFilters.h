// What the engine's filters share: the locked pixel rows of an image and progress reporting.
#pragma once

#include "platform/memory.h"

#include <cstdint>
#include <memory>

namespace platform {
class MessageTarget;
}

namespace engine {

class CDibImage;

// An image's pixel rows locked for one filter, addressed from the top row. A failed lock
// tells the user that memory is low.
class FilterLock {
public:
    explicit FilterLock(const CDibImage& image);
    FilterLock(const FilterLock&) = delete;
    FilterLock& operator=(const FilterLock&) = delete;
    explicit operator bool() const { return bits_ != nullptr; }
    std::uint8_t* bits() const { return bits_; }
    std::uint8_t* row(int y) const;

private:
    const CDibImage& image_;
    platform::GlobalLockGuard lock_;
    std::uint8_t* bits_ = nullptr;
};

// Luma of a pixel stored blue, green, red: 0.299 R + 0.587 G + 0.114 B.
double Luma(const std::uint8_t* bgr);
// 0 below 0, 255 above 255, else rounded.
std::uint8_t ClampRound(double v);
// Whether the filters can work on the image's pixels: 8 or 24 bits, addressable.
bool FilterableDepth(const CDibImage& image);
// Bytes per pixel of a filterable image.
int FilterChannels(const CDibImage& image);

// The filters' random numbers: the process-wide C generator cut to 15 bits, the range their
// probabilities are scaled to (glibc's rand gives 31 bits).
int Rand15();

// A full copy of an image (pixels, palette, alpha) to read neighbours from, with the copy's
// rows and the image's rows locked; false when the copy or a lock failed.
class FilterWorkCopy {
public:
    explicit FilterWorkCopy(CDibImage& image);
    ~FilterWorkCopy();
    explicit operator bool() const { return source_ && *source_ && target_ && *target_; }
    CDibImage& copy() const { return *copy_; }
    const FilterLock& source() const { return *source_; }
    const FilterLock& target() const { return *target_; }

private:
    std::unique_ptr<CDibImage> copy_;
    std::unique_ptr<FilterLock> source_, target_;
};

// The progress bar's range (0..count) and position messages, sent and waited for; a null
// target reports nothing.
void ProgressRange(platform::MessageTarget* progress, int count);
void ProgressPosition(platform::MessageTarget* progress, int done);

} // namespace engine

// Shared pieces of the picture's operations: locked row access and undo recording.
#pragma once

#include "app/image/CDibImage.h"
#include "platform/row_slices.h"

#include <algorithm>
#include <cstdint>
#include <thread>
#include <vector>

namespace app {

// The picture's pixel rows, locked for the lifetime of the object; false when the picture has
// no addressable rows (no DIB, compressed data) or its block cannot be locked (after message 10854).
class LockedRows {
public:
    explicit LockedRows(CDibImage& image)
        : image_(image)
        , bits_(image.LockBits())
        , width(image.GetSize().cx)
        , height(image.GetSize().cy)
        , stride_(image.GetBytesPerLine())
    {
    }
    ~LockedRows()
    {
        if (bits_)
            image_.UnlockBits();
    }
    LockedRows(const LockedRows&) = delete;
    LockedRows& operator=(const LockedRows&) = delete;

    explicit operator bool() const { return bits_ != nullptr; }
    std::uint8_t* bits() const { return bits_; }
    // Row y counted from the top.
    std::uint8_t* row(int y) const { return bits_ + stride_ * (height - 1 - y); }

private:
    CDibImage& image_;
    std::uint8_t* bits_;

public:
    const int width;
    const int height;

private:
    const std::int64_t stride_;
};

using platform::ForEachRowSlice;
using platform::RowSliceBegin;
using platform::RowSliceIndex;
using platform::RowSliceWorkers;
using platform::RunRowSlices;

// Records the picture's state as an undo step of its owner document; returns the step's record,
// or null when nothing was recorded (no owner document, or a document that keeps no steps).
void* RecordUndoStep(CDibImage& image, unsigned nameId, int withPixels, const platform::RECT& rect);

} // namespace app

// Shared pieces of the picture's operations: locked row access and undo recording.
#pragma once

#include "app/image/CDibImage.h"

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

// Runs fn(begin, end) over [0, count) in contiguous slices on up to the machine's cores, when
// the work (bytes touched per row) is worth it. Each slice must write only its own rows, so that
// results do not depend on the number of workers.
template <typename Fn> void ForEachRowSlice(int count, std::int64_t workPerRow, Fn fn)
{
    constexpr std::int64_t kMinWorkPerWorker = 1 << 20;
    const unsigned cores = std::max(1u, std::thread::hardware_concurrency());
    const std::int64_t total = std::int64_t(count) * std::max<std::int64_t>(workPerRow, 1);
    const int workers = static_cast<int>(std::min<std::int64_t>({ cores, count, total / kMinWorkPerWorker }));
    if (workers <= 1) {
        fn(0, count);
        return;
    }
    std::vector<std::thread> threads;
    threads.reserve(std::size_t(workers - 1));
    int begin = 0;
    for (int w = 0; w < workers; ++w) {
        const int end = int(std::int64_t(count) * (w + 1) / workers);
        if (w == workers - 1)
            fn(begin, end);
        else
            threads.emplace_back(fn, begin, end);
        begin = end;
    }
    for (auto& t : threads)
        t.join();
}

// Records the picture's state as an undo step of its owner document; returns the step's record,
// or null when nothing was recorded (no owner document, or a document that keeps no steps).
void* RecordUndoStep(CDibImage& image, unsigned nameId, int withPixels, const platform::RECT& rect);

} // namespace app

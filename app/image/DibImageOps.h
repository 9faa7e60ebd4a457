// Shared pieces of the picture's operations: locked row access and undo recording.
#pragma once

#include "app/image/CDibImage.h"
#include "platform/threads.h"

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

// How many workers ForEachRowSlice gives `count` rows: up to the processors this process may
// use, when the work (bytes touched per row) is worth a thread.
inline int RowSliceWorkers(int count, std::int64_t workPerRow)
{
    constexpr std::int64_t kMinWorkPerWorker = 1 << 20;
    const std::int64_t total = std::int64_t(count) * std::max<std::int64_t>(workPerRow, 1);
    const std::int64_t cores = platform::UsableProcessorCount();
    return static_cast<int>(
        std::max<std::int64_t>(1, std::min<std::int64_t>({ cores, count, total / kMinWorkPerWorker })));
}

// First row of slice `slice` when `count` rows are split among `workers`.
inline int RowSliceBegin(int count, int workers, int slice)
{
    return static_cast<int>(std::int64_t(count) * slice / workers);
}

// The slice that starts at row `begin`.
inline int RowSliceIndex(int count, int workers, int begin)
{
    int slice = 0;
    while (slice + 1 < workers && RowSliceBegin(count, workers, slice + 1) <= begin)
        ++slice;
    return slice;
}

// Runs fn(begin, end) over [0, count) in `workers` contiguous slices, the last on this thread.
template <typename Fn> void RunRowSlices(int count, int workers, Fn fn)
{
    if (workers <= 1) {
        fn(0, count);
        return;
    }
    std::vector<std::thread> threads;
    threads.reserve(std::size_t(workers - 1));
    for (int w = 0; w < workers - 1; ++w)
        threads.emplace_back(fn, RowSliceBegin(count, workers, w), RowSliceBegin(count, workers, w + 1));
    fn(RowSliceBegin(count, workers, workers - 1), count);
    for (auto& t : threads)
        t.join();
}

// Runs fn(begin, end) over [0, count) in contiguous slices on up to the usable processors, when
// the work is worth it. Each slice must write only its own rows, so that results do not depend
// on the number of workers.
template <typename Fn> void ForEachRowSlice(int count, std::int64_t workPerRow, Fn fn)
{
    RunRowSlices(count, RowSliceWorkers(count, workPerRow), fn);
}

// Records the picture's state as an undo step of its owner document; returns the step's record,
// or null when nothing was recorded (no owner document, or a document that keeps no steps).
void* RecordUndoStep(CDibImage& image, unsigned nameId, int withPixels, const platform::RECT& rect);

} // namespace app

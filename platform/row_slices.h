// Work split by rows over threads: contiguous slices, one thread each, the last on the calling
// thread, so that a slice's result never depends on how many there are.
#pragma once

#include "platform/threads.h"

#include <algorithm>
#include <cstdint>
#include <thread>
#include <vector>

namespace platform {

// How many workers ForEachRowSlice gives `count` rows: up to the processors this process may
// use, when the work (bytes touched per row) is worth a thread.
inline int RowSliceWorkers(int count, std::int64_t workPerRow)
{
    constexpr std::int64_t kMinWorkPerWorker = 1 << 20;
    const std::int64_t total = std::int64_t(count) * std::max<std::int64_t>(workPerRow, 1);
    const std::int64_t cores = UsableProcessorCount();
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

} // namespace platform

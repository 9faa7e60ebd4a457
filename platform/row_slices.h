// Work split by rows over threads: contiguous slices run by kept workers and the calling thread,
// so that a slice's result never depends on how many there are or which thread ran it.
#pragma once

#include "platform/threads.h"

#include <algorithm>
#include <cstdint>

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

// Runs task(context, slice) for every slice in [0, slices) on the kept workers and this thread,
// and returns when all have run; the first exception a slice threw is thrown here. Several
// threads may call at once. A call from inside a slice, or with one processor, runs its slices
// on the calling thread in turn.
void RunSliceTasks(int slices, void (*task)(void*, int), void* context);

// Runs fn(begin, end) over [0, count) in `workers` contiguous slices, concurrently when there
// are several: fn is called from several threads at once.
template <typename Fn> void RunRowSlices(int count, int workers, Fn fn)
{
    if (workers <= 1) {
        fn(0, count);
        return;
    }
    struct Split {
        Fn& fn;
        int count;
        int workers;
    } split { fn, count, workers };
    RunSliceTasks(
        workers,
        [](void* context, int slice) {
            Split& s = *static_cast<Split*>(context);
            s.fn(RowSliceBegin(s.count, s.workers, slice), RowSliceBegin(s.count, s.workers, slice + 1));
        },
        &split);
}

// Runs fn(begin, end) over [0, count) in contiguous slices on up to the usable processors, when
// the work is worth it. Each slice must write only its own rows, so that results do not depend
// on the number of workers.
template <typename Fn> void ForEachRowSlice(int count, std::int64_t workPerRow, Fn fn)
{
    RunRowSlices(count, RowSliceWorkers(count, workPerRow), fn);
}

} // namespace platform

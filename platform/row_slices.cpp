// The kept workers of the row slices: started at the first call that splits work, one fewer
// than the processors this process may use (the caller works too), and never stopped, so that a
// call made while the program ends still finds them.
#include "platform/row_slices.h"

#include <algorithm>
#include <condition_variable>
#include <cstddef>
#include <deque>
#include <exception>
#include <mutex>
#include <system_error>
#include <thread>

namespace platform {

namespace {

// Set while this thread runs a slice: a split asked for from inside one runs there, in turn,
// instead of waiting for workers that may all be busy with the outer split.
thread_local bool insideSlice = false;

// One call's slices: handed out one at a time, each to whoever asks first.
struct Batch {
    void (*task)(void*, int) = nullptr;
    void* context = nullptr;
    int count = 0;
    int next = 0; // the next slice to hand out
    int done = 0; // slices finished
    std::exception_ptr failure; // the first slice that threw
};

void runSlice(Batch& batch, int slice)
{
    const bool outer = insideSlice;
    insideSlice = true;
    try {
        batch.task(batch.context, slice);
    } catch (...) {
        insideSlice = outer;
        throw;
    }
    insideSlice = outer;
}

class SlicePool {
public:
    explicit SlicePool(int workers)
    {
        for (int i = 0; i < workers; ++i) {
            try {
                std::thread([this] { work(); }).detach();
            } catch (const std::system_error&) {
                break; // fewer workers: the callers take more slices themselves
            }
        }
    }

    // Runs every slice of the batch, on the workers and on this thread; returns when all are done.
    void Run(Batch& batch)
    {
        std::unique_lock lock(mutex_);
        waiting_.push_back(&batch);
        wake_.notify_all();
        while (batch.next < batch.count)
            runNext(batch, lock);
        finished_.wait(lock, [&] { return batch.done == batch.count; });
    }

private:
    // Hands out the batch's next slice and runs it with the lock released, then counts it done
    // under the lock. The batch's owner may leave once the count is full, so nothing touches the
    // batch after that.
    void runNext(Batch& batch, std::unique_lock<std::mutex>& lock)
    {
        const int slice = batch.next++;
        if (batch.next == batch.count) // all handed out: nobody else need look at it
            waiting_.erase(std::find(waiting_.begin(), waiting_.end(), &batch));
        lock.unlock();
        std::exception_ptr failure;
        try {
            runSlice(batch, slice);
        } catch (...) {
            failure = std::current_exception();
        }
        lock.lock();
        if (failure && !batch.failure)
            batch.failure = failure;
        if (++batch.done == batch.count)
            finished_.notify_all();
    }

    void work()
    {
        std::unique_lock lock(mutex_);
        for (;;) {
            wake_.wait(lock, [&] { return !waiting_.empty(); });
            runNext(*waiting_.front(), lock);
        }
    }

    std::mutex mutex_;
    std::condition_variable wake_;
    std::condition_variable finished_;
    // Batches with slices not yet handed out, oldest first.
    std::deque<Batch*> waiting_;
};

SlicePool& pool()
{
    // Never destroyed: workers may be waiting on it while static objects go, and a slice asked
    // for by one of those destructors still runs.
    static SlicePool* const kept = new SlicePool(static_cast<int>(UsableProcessorCount()) - 1);
    return *kept;
}

} // namespace

void RunSliceTasks(int slices, void (*task)(void*, int), void* context)
{
    Batch batch;
    batch.task = task;
    batch.context = context;
    batch.count = slices;
    if (slices <= 1 || insideSlice || UsableProcessorCount() <= 1) {
        for (int slice = 0; slice < slices; ++slice)
            runSlice(batch, slice);
        return;
    }
    pool().Run(batch);
    if (batch.failure)
        std::rethrow_exception(batch.failure);
}

} // namespace platform

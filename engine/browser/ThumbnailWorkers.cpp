// The thumbnail workers on the shared pool, and the lock they share.
#include "engine/browser/ThumbnailWorkers.h"

#include "engine/core/Services.h"
#include "platform/workqueue.h"

#include <algorithm>
#include <thread>

namespace engine {

platform::CriticalSection& ThumbnailLock()
{
    return ThumbnailCriticalSection();
}

namespace {

platform::CWorkQueue& pool()
{
    // Made on first use and left to the end of the process: every view waits for its own jobs,
    // so no job of a view outlives it.
    static platform::CWorkQueue* queue = [] {
        auto* made = new platform::CWorkQueue;
        made->Create(ThumbnailWorkers::PoolThreads());
        return made;
    }();
    return *queue;
}

} // namespace

unsigned ThumbnailWorkers::PoolThreads()
{
    return std::clamp(std::thread::hardware_concurrency(), 1u, platform::CWorkQueue::kMaxThreads);
}

ThumbnailWorkers::ThumbnailWorkers(Post post, Render render, Pump pump)
    : post_(std::move(post)), render_(std::move(render)), pump_(std::move(pump))
{
}

ThumbnailWorkers::~ThumbnailWorkers()
{
    // No events are handled here: the done calls are not waited for, only the workers, which
    // see the run flag and stop early.
    std::unique_lock lock(ThumbnailLock());
    run_.store(0);
    finished_.wait(lock, [this] { return counts_->running == 0; });
}

int ThumbnailWorkers::Pending() const
{
    std::lock_guard lock(ThumbnailLock());
    return counts_->pending;
}

std::function<void()> ThumbnailWorkers::DoneCall(ThumbnailJob* job) const
{
    return [counts = counts_, owned = std::shared_ptr<ThumbnailJob>(job)] {
        std::lock_guard lock(ThumbnailLock());
        --counts->pending;
    };
}

void ThumbnailWorkers::Finished()
{
    std::lock_guard lock(ThumbnailLock());
    // The destructor may go on once the lock is free again: nothing of these workers is
    // touched after this.
    if (--counts_->running == 0)
        finished_.notify_all();
}

void ThumbnailWorkers::Start(std::unique_ptr<ThumbnailJob> job)
{
    {
        std::lock_guard lock(ThumbnailLock());
        ++counts_->pending;
        ++counts_->running;
    }
    ThumbnailJob* raw = job.release();
    if (!pool().InsertWorkItem(new platform::FunctionWorkItem([this, raw] { Run(raw); }))) {
        post_(DoneCall(raw));
        Finished();
    }
}

void ThumbnailWorkers::Run(ThumbnailJob* job)
{
    bool wanted = false;
    {
        std::lock_guard lock(ThumbnailLock());
        wanted = run_.load() != 0;
    }
    if (wanted) {
        const Deliver deliver = [this](const std::function<void()>& delivery) {
            std::lock_guard lock(ThumbnailLock());
            if (run_.load() == 0)
                return false;
            delivery();
            return true;
        };
        render_(*job, deliver, run_);
    }
    post_(DoneCall(job));
    Finished();
}

void ThumbnailWorkers::Stop()
{
    {
        std::lock_guard lock(ThumbnailLock());
        if (counts_->pending <= 0)
            return;
        run_.store(0);
    }
    // The done calls come through the view's events; the lock is never held while waiting.
    while (Pending() > 0)
        pump_();
    std::lock_guard lock(ThumbnailLock());
    run_.store(1);
    counts_->pending = 0;
}

} // namespace engine

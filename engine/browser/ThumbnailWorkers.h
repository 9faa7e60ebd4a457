// The workers that make thumbnails on a bounded pool shared by every view and hand each one to
// its view only while the view still wants it.
#pragma once

#include "platform/threads.h"

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <string>

namespace engine {

struct ShellListItem;

// The one lock of every thumbnail view's workers, alive for the whole process: the raw
// decoder's lock around its embedded thumbnails, so the two never interleave.
platform::CriticalSection& ThumbnailLock();

// One thumbnail wanted by a view: the item's path and row, and what the view attaches to it.
struct ThumbnailJob {
    void* view = nullptr;
    const ShellListItem* item = nullptr;
    std::string path;
    int index = -1;
    int width = 0;
    int height = 0;
};

// A view's workers. Every job is counted from the moment it is made until its done call ran on
// the view's thread; Stop waits for all of them, so a job may read its item until then. The
// run flag is tested under the thumbnail lock before every delivery. A done call that never
// runs (its view went first) still frees its job.
class ThumbnailWorkers {
public:
    // Runs a function on the view's thread, later.
    using Post = std::function<void(std::function<void()>)>;
    // Runs a delivery under the lock when the view still wants it; false when it did not run.
    using Deliver = std::function<bool(const std::function<void()>&)>;
    // Makes the job's picture on a worker thread and delivers it (or nothing) through the
    // second argument. The run flag may be read as a cancel flag meanwhile.
    using Render = std::function<void(ThumbnailJob&, const Deliver&, const std::atomic<std::int32_t>& run)>;
    // Handles the view's events until the next one has arrived.
    using Pump = std::function<void()>;

    ThumbnailWorkers(Post post, Render render, Pump pump);
    // Stops delivery and waits, without handling any event, until no worker runs a job of
    // these workers any more: the view is then being torn down, and its events must not run.
    // The done calls still on their way do nothing but free their jobs.
    ~ThumbnailWorkers();
    ThumbnailWorkers(const ThumbnailWorkers&) = delete;
    ThumbnailWorkers& operator=(const ThumbnailWorkers&) = delete;

    // Counts the job and queues it on the shared pool.
    void Start(std::unique_ptr<ThumbnailJob> job);
    // Stops delivery, waits until every counted job is done, then lets the next jobs deliver.
    void Stop();
    int Pending() const;
    // Threads of the pool all views share.
    static unsigned PoolThreads();

private:
    // Under ThumbnailLock(), shared with the done calls, which may arrive after the workers went.
    struct Counts {
        int pending = 0; // jobs whose done call has not run
        int running = 0; // jobs a worker of the pool has not finished with
    };
    void Run(ThumbnailJob* job);
    // The job's done call, which frees the job whether it runs or is dropped.
    std::function<void()> DoneCall(ThumbnailJob* job) const;
    // A worker is finished with a job.
    void Finished();

    Post post_;
    Render render_;
    Pump pump_;
    std::atomic<std::int32_t> run_ { 1 };
    std::shared_ptr<Counts> counts_ = std::make_shared<Counts>();
    std::condition_variable_any finished_;
};

} // namespace engine

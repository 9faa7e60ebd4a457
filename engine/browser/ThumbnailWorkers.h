// The workers that make thumbnails on a bounded pool shared by every view and hand each one to
// its view only while the view still wants it.
#pragma once

#include "platform/threads.h"

#include <atomic>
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
// run flag is tested under the thumbnail lock before every delivery.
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
    // Stops the workers first.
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
    void Run(ThumbnailJob* job);
    void Done(ThumbnailJob* job);

    Post post_;
    Render render_;
    Pump pump_;
    std::atomic<std::int32_t> run_ { 1 };
    int pending_ = 0; // under ThumbnailLock()
};

} // namespace engine

// A fixed pool of worker threads running work items from one first-in-first-out queue, shared by
// the main program's photo lists and the engine's thumbnail view.
#pragma once

#include <atomic>
#include <condition_variable>
#include <functional>
#include <cstddef>
#include <deque>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

namespace platform {

// A unit of work. The queue owns an item from its insertion until it calls Run or Abort; the
// item then owns itself and deletes itself at the end of either.
class WorkItemBase {
public:
    virtual ~WorkItemBase() = default;
    // Does the work on a worker thread, then deletes the item.
    virtual void Run(int threadParameter) = 0;
    // Deletes the item without doing its work (it was still queued when the queue stopped).
    virtual void Abort() = 0;
};

// An item that runs a function.
class FunctionWorkItem : public WorkItemBase {
public:
    explicit FunctionWorkItem(std::function<void()> work) : work_(std::move(work)) { }
    void Run(int) override
    {
        work_();
        delete this;
    }
    void Abort() override { delete this; }

private:
    std::function<void()> work_;
};

class CWorkQueue;
struct WorkQueueThreadRecord {
    CWorkQueue* queue;
    int parameter;
};
// A worker's loop; frees its record when it ends.
void WorkQueueThreadProc(WorkQueueThreadRecord* record);

class CWorkQueue {
public:
    // A queue is limited to this many threads.
    static constexpr unsigned kMaxThreads = 64;

    CWorkQueue() = default;
    // Destroys a queue its owner left running: a running standard thread may not be dropped.
    virtual ~CWorkQueue() { Destroy(); }
    CWorkQueue(const CWorkQueue&) = delete;
    CWorkQueue& operator=(const CWorkQueue&) = delete;

    // Starts `threadCount` workers; thread i gets parameters[i] (0 without an array). False,
    // with nothing left running, when a thread cannot be started or the count is 0 or above
    // kMaxThreads, or when the queue runs already.
    bool Create(unsigned threadCount, const int* parameters = nullptr);
    // Appends the item; true when it was counted for the workers. Only while the queue runs.
    bool InsertWorkItem(WorkItemBase* item);
    // The front item, or null; for the workers.
    WorkItemBase* PopWorkItem();
    bool IsDestroyed() const;
    // Stops the workers (each finishes the item it runs), aborts every item still queued and
    // releases everything. Does nothing on a queue that is not running.
    void Destroy();

private:
    friend void WorkQueueThreadProc(WorkQueueThreadRecord* record);
    // Waits for the stop or for a queued item, the stop first; false on the stop.
    bool WaitForItem();

    mutable std::mutex m_lock;
    std::condition_variable m_signal;
    // The semaphore's count: one per queued item that no worker has claimed yet.
    long m_itemCount = 0;
    bool m_stop = false;
    std::unique_ptr<std::deque<WorkItemBase*>> m_items;
    std::vector<std::thread> m_threads;
    int m_threadCount = 0;
};

// Stops a queue on a thread of its own, for a caller that must go on serving what the workers
// send it while they finish: waiting for them on that caller's own thread would deadlock.
class WorkQueueStopper {
public:
    WorkQueueStopper() = default;
    WorkQueueStopper(const WorkQueueStopper&) = delete;
    WorkQueueStopper& operator=(const WorkQueueStopper&) = delete;
    // Waits for a stop still under way; its owner must serve the workers until Finished first.
    ~WorkQueueStopper() { Join(); }

    // Starts stopping the queue; `stopped` runs on the stopping thread once the queue is down.
    // False when a stop is under way already or the thread cannot be started.
    bool Start(CWorkQueue& queue, std::function<void()> stopped);
    // True once the queue is down (also when no stop was ever started).
    bool Finished() const { return m_finished.load(std::memory_order_acquire); }
    // Waits for the stopping thread; at once when none runs.
    void Join();

private:
    std::thread m_thread;
    std::atomic<bool> m_finished {true};
};

} // namespace platform

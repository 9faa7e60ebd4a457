// The work queue's pool and the workers' loop.
#include "platform/workqueue.h"

#include <system_error>

namespace platform {

bool CWorkQueue::Create(unsigned threadCount, const int* parameters)
{
    if (threadCount == 0 || threadCount > kMaxThreads)
        return false;
    {
        std::lock_guard lock(m_lock);
        if (m_items)
            return false;
        // A non-null m_items marks the queue as running; InsertWorkItem, IsDestroyed and Destroy
        // test it too.
        m_items = std::make_unique<std::deque<WorkItemBase*>>();
        m_itemCount = 0;
        m_stop = false;
    }
    m_threads.reserve(threadCount);
    for (unsigned i = 0; i < threadCount; ++i) {
        // The new thread deletes its record once it has copied the fields; when the thread cannot
        // start, the catch below does.
        auto* record = new WorkQueueThreadRecord { this, parameters ? parameters[i] : 0 };
        try {
            m_threads.emplace_back(WorkQueueThreadProc, record);
        } catch (const std::system_error&) {
            delete record;
            m_threadCount = static_cast<int>(i);
            // Joins the i workers already started and clears m_items, so Create can be called
            // again.
            Destroy();
            return false;
        }
    }
    m_threadCount = static_cast<int>(threadCount);
    return true;
}

bool CWorkQueue::InsertWorkItem(WorkItemBase* item)
{
    {
        std::lock_guard lock(m_lock);
        if (!m_items || m_stop)
            return false;
        m_items->push_back(item);
        ++m_itemCount;
    }
    m_signal.notify_one();
    return true;
}

// Leaves m_itemCount alone: WaitForItem has already lowered it for the item taken here.
WorkItemBase* CWorkQueue::PopWorkItem()
{
    std::lock_guard lock(m_lock);
    if (!m_items || m_items->empty())
        return nullptr;
    WorkItemBase* item = m_items->front();
    m_items->pop_front();
    return item;
}

bool CWorkQueue::IsDestroyed() const
{
    std::lock_guard lock(m_lock);
    return !m_items;
}

bool CWorkQueue::WaitForItem()
{
    std::unique_lock lock(m_lock);
    m_signal.wait(lock, [this] { return m_stop || m_itemCount > 0; });
    // A worker that sees both stops: what is still queued goes to Destroy.
    if (m_stop)
        return false;
    // Claims one item before it is popped. A stop arriving between the two does not lose it,
    // because Destroy takes m_items only after joining the workers.
    --m_itemCount;
    return true;
}

void WorkQueueThreadProc(WorkQueueThreadRecord* record)
{
    CWorkQueue* queue = record->queue;
    const int parameter = record->parameter;
    delete record;
    while (queue->WaitForItem())
        if (WorkItemBase* item = queue->PopWorkItem())
            item->Run(parameter);
}

void CWorkQueue::Destroy()
{
    {
        std::lock_guard lock(m_lock);
        if (!m_items)
            return;
        // Set under the lock, so a worker cannot miss it between testing the condition and going
        // to sleep.
        m_stop = true;
    }
    m_signal.notify_all();
    // Joined without the lock, which workers need to pop a claimed item and to see the stop. A
    // worker must not call this, as it would join itself.
    for (std::thread& thread : m_threads)
        thread.join();
    m_threads.clear();
    std::unique_ptr<std::deque<WorkItemBase*>> left;
    {
        std::lock_guard lock(m_lock);
        left = std::move(m_items);
        m_itemCount = 0;
    }
    for (WorkItemBase* item : *left)
        item->Abort();
    m_threadCount = 0;
}

bool WorkQueueStopper::Start(CWorkQueue& queue, std::function<void()> stopped)
{
    if (m_thread.joinable()) {
        if (!Finished())
            return false;
        // A finished thread stays joinable, and assigning over a joinable std::thread terminates
        // the program.
        m_thread.join();
    }
    m_finished.store(false, std::memory_order_release);
    try {
        m_thread = std::thread([this, &queue, stopped = std::move(stopped)] {
            queue.Destroy();
            // Stored before the callback, so `stopped` already sees Finished() return true.
            m_finished.store(true, std::memory_order_release);
            if (stopped)
                stopped();
        });
    } catch (const std::system_error&) {
        m_finished.store(true, std::memory_order_release);
        return false;
    }
    return true;
}

void WorkQueueStopper::Join()
{
    if (m_thread.joinable())
        m_thread.join();
}

} // namespace platform

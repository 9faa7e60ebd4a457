// Critical sections, events and semaphores: thin wrappers over the standard library.
#pragma once

#include <cerrno>
#include <chrono>
#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <mutex>
#include <thread>

#include <sched.h>

namespace platform {

// Processors this process may run on: its CPU affinity, which taskset and container CPU sets
// narrow, rather than the machine's processor count. At least 1. Every choice of a worker count
// asks here.
inline unsigned UsableProcessorCount()
{
    // The set grows until it covers every processor the kernel knows of.
    for (int size = 1024; size <= (1 << 16); size *= 2) {
        cpu_set_t* set = CPU_ALLOC(size);
        if (!set)
            break;
        const std::size_t bytes = CPU_ALLOC_SIZE(size);
        CPU_ZERO_S(bytes, set);
        const bool ok = sched_getaffinity(0, bytes, set) == 0;
        const int count = ok ? CPU_COUNT_S(bytes, set) : 0;
        CPU_FREE(set);
        if (ok)
            return count > 0 ? unsigned(count) : 1u;
        if (errno != EINVAL)
            break;
    }
    const unsigned machine = std::thread::hardware_concurrency();
    return machine > 0 ? machine : 1u;
}

// Re-entrant on the owning thread, like a Win32 critical section.
class CriticalSection {
public:
    void Enter() { mutex_.lock(); }
    bool TryEnter() { return mutex_.try_lock(); }
    void Leave() { mutex_.unlock(); }
    // Lockable, so std::lock_guard and std::scoped_lock work.
    void lock() { Enter(); }
    void unlock() { Leave(); }
    bool try_lock() { return TryEnter(); }

private:
    std::recursive_mutex mutex_;
};

constexpr std::uint32_t INFINITE_WAIT = 0xFFFFFFFFu;

// Manual-reset or auto-reset event.
class Event {
public:
    explicit Event(bool manualReset, bool initiallySet = false) : manual_(manualReset), set_(initiallySet) {}
    void Set()
    {
        {
            std::lock_guard lock(mutex_);
            set_ = true;
        }
        if (manual_)
            cv_.notify_all();
        else
            cv_.notify_one();
    }
    void Reset()
    {
        std::lock_guard lock(mutex_);
        set_ = false;
    }
    bool IsSet()
    {
        std::lock_guard lock(mutex_);
        return set_;
    }
    // True when the event was set within the time; an auto-reset event is then cleared.
    bool Wait(std::uint32_t milliseconds = INFINITE_WAIT)
    {
        std::unique_lock lock(mutex_);
        auto ready = [this] { return set_; };
        if (milliseconds == INFINITE_WAIT)
            cv_.wait(lock, ready);
        else if (!cv_.wait_for(lock, std::chrono::milliseconds(milliseconds), ready))
            return false;
        if (!manual_)
            set_ = false;
        return true;
    }

private:
    std::mutex mutex_;
    std::condition_variable cv_;
    bool manual_;
    bool set_;
};

// Counting semaphore with a maximum count.
class Semaphore {
public:
    Semaphore(long initial, long maximum) : count_(initial), max_(maximum) {}
    // Adds to the count; false (and no change) when that would pass the maximum.
    bool Release(long count = 1)
    {
        {
            std::lock_guard lock(mutex_);
            if (count <= 0 || count_ + count > max_)
                return false;
            count_ += count;
        }
        cv_.notify_all();
        return true;
    }
    bool Wait(std::uint32_t milliseconds = INFINITE_WAIT)
    {
        std::unique_lock lock(mutex_);
        auto ready = [this] { return count_ > 0; };
        if (milliseconds == INFINITE_WAIT)
            cv_.wait(lock, ready);
        else if (!cv_.wait_for(lock, std::chrono::milliseconds(milliseconds), ready))
            return false;
        --count_;
        return true;
    }

private:
    std::mutex mutex_;
    std::condition_variable cv_;
    long count_;
    long max_;
};

} // namespace platform

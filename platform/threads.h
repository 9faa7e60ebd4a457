// Critical sections, events and semaphores: thin wrappers over the standard library.
#pragma once

#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <mutex>

namespace platform {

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

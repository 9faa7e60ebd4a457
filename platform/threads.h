// Critical sections and the usable processor count: thin wrappers over the standard library.
#pragma once

#include <cerrno>
#include <cstddef>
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

} // namespace platform

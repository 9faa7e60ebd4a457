// The thumbnail view's thread as its tests and benchmarks stand for it: calls posted by workers
// run in order when it pumps.
#pragma once

#include <chrono>
#include <condition_variable>
#include <deque>
#include <functional>
#include <mutex>

namespace browsertest {

class ViewThread {
public:
    void Post(std::function<void()> call)
    {
        // Told under the lock: once the last call has run, the view may be gone.
        std::lock_guard lock(mutex_);
        calls_.push_back(std::move(call));
        signal_.notify_one();
    }
    // Runs what has arrived, waiting a little for the first call.
    void Pump()
    {
        std::deque<std::function<void()>> calls;
        {
            std::unique_lock lock(mutex_);
            signal_.wait_for(lock, std::chrono::milliseconds(50), [this] { return !calls_.empty(); });
            calls.swap(calls_);
        }
        for (auto& call : calls)
            call();
    }

private:
    std::mutex mutex_;
    std::condition_variable signal_;
    std::deque<std::function<void()>> calls_;
};

} // namespace browsertest

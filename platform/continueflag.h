// A reader's continue flag: a plain one that its caller's own thread clears, or a worker's run
// flag that another thread clears while the read is under way. A read gives up once it reads 0.
#pragma once

#include <atomic>
#include <cstddef>
#include <cstdint>

namespace platform {

class ContinueFlag {
public:
    ContinueFlag() = default;
    ContinueFlag(std::nullptr_t) { }
    ContinueFlag(const std::int32_t* plain)
        : plain_(plain)
    {
    }
    ContinueFlag(const std::atomic<std::int32_t>* run)
        : run_(run)
    {
    }
    bool Stopped() const
    {
        if (run_)
            return run_->load(std::memory_order_relaxed) == 0;
        return plain_ && *plain_ == 0;
    }

private:
    const std::int32_t* plain_ = nullptr;
    const std::atomic<std::int32_t>* run_ = nullptr;
};

} // namespace platform

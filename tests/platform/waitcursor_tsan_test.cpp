// The wait cursor's handler under ThreadSanitizer: workers show and end wait cursors while the
// handler is replaced, and every one ends through the handler that began it.
#include "platform/waitcursor.h"

#include <gtest/gtest.h>

#include <atomic>
#include <thread>
#include <vector>

TEST(WaitCursorThreads, EachEndsThroughTheHandlerThatBeganIt)
{
    constexpr int kHandlers = 2;
    std::atomic<int> open[kHandlers] {};
    std::atomic<int> begun[kHandlers] {};
    auto handler = [&](int which) {
        return [&, which](bool waiting) {
            if (waiting)
                ++open[which], ++begun[which];
            else
                --open[which];
        };
    };
    const platform::WaitCursorHandler previous = platform::SetWaitCursorHandler(handler(0));
    std::atomic<bool> done { false };
    std::vector<std::thread> workers;
    for (int t = 0; t < 4; ++t)
        workers.emplace_back([&done] {
            while (!done) {
                const platform::WaitCursor outer;
                const platform::WaitCursor inner;
            }
        });
    // Until both handlers have been used by the workers a good many times.
    for (int i = 0; i < 2000 || begun[0] < 100 || begun[1] < 100; ++i) {
        platform::SetWaitCursorHandler(handler(i % kHandlers));
        std::this_thread::yield();
    }
    platform::SetWaitCursorHandler({});
    {
        const platform::WaitCursor none; // no handler: nothing to call
    }
    done = true;
    for (std::thread& worker : workers)
        worker.join();
    platform::SetWaitCursorHandler(previous);
    for (int which = 0; which < kHandlers; ++which) {
        EXPECT_EQ(open[which], 0) << which;
        EXPECT_GE(begun[which], 100) << which;
    }
}

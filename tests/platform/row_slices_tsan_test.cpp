// The kept workers of the row slices under ThreadSanitizer: calls from several threads at once,
// splits asked for from inside a slice, a slice that throws, the same workers call after call,
// and a split made while the program ends.
#include "platform/row_slices.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cstdlib>
#include <mutex>
#include <set>
#include <stdexcept>
#include <thread>
#include <vector>

#include <unistd.h>

namespace {

bool severalProcessors()
{
    return platform::UsableProcessorCount() > 1;
}

// Squares of the row numbers, split into `workers` slices.
std::vector<long> squares(int count, int workers)
{
    std::vector<long> rows(std::size_t(count), -1);
    platform::RunRowSlices(count, workers, [&](int begin, int end) {
        for (int y = begin; y < end; ++y)
            rows[std::size_t(y)] = long(y) * y;
    });
    return rows;
}

std::vector<long> expectedSquares(int count)
{
    std::vector<long> rows;
    for (int y = 0; y < count; ++y)
        rows.push_back(long(y) * y);
    return rows;
}

TEST(RowSlicesTsan, CallsFromSeveralThreadsAtOnceEachGetTheirOwnRows)
{
    if (!severalProcessors())
        GTEST_SKIP() << "one processor: nothing runs side by side";
    std::vector<std::thread> callers;
    std::atomic<int> wrong { 0 };
    for (int t = 0; t < 6; ++t)
        callers.emplace_back([&, t] {
            for (int round = 0; round < 40; ++round) {
                const int count = 50 + 37 * t + round, workers = 2 + (t + round) % 9;
                if (squares(count, workers) != expectedSquares(count))
                    ++wrong;
            }
        });
    for (auto& caller : callers)
        caller.join();
    EXPECT_EQ(wrong, 0);
}

TEST(RowSlicesTsan, TheSameWorkersServeCallAfterCall)
{
    if (!severalProcessors())
        GTEST_SKIP() << "one processor: no workers";
    std::mutex mutex;
    std::set<pid_t> threads;
    for (int round = 0; round < 100; ++round)
        platform::RunRowSlices(16, 8, [&](int, int) {
            std::lock_guard lock(mutex);
            threads.insert(gettid());
        });
    // The caller and at most one worker fewer than the processors.
    EXPECT_LE(threads.size(), std::size_t(platform::UsableProcessorCount()));
}

TEST(RowSlicesTsan, ASplitInsideASliceRunsOnItsThread)
{
    if (!severalProcessors())
        GTEST_SKIP() << "one processor: nothing runs side by side";
    std::vector<long> total(64, 0);
    std::atomic<int> elsewhere { 0 };
    platform::RunRowSlices(8, 8, [&](int begin, int end) {
        const pid_t outer = gettid();
        for (int y = begin; y < end; ++y)
            platform::RunRowSlices(8, 4, [&](int b, int e) {
                if (gettid() != outer)
                    ++elsewhere;
                for (int x = b; x < e; ++x)
                    total[std::size_t(y * 8 + x)] = y * 8 + x;
            });
    });
    EXPECT_EQ(elsewhere, 0);
    for (int i = 0; i < 64; ++i)
        EXPECT_EQ(total[std::size_t(i)], i);
}

TEST(RowSlicesTsan, AThrowingSliceIsThrownToTheCallerAfterTheOthersFinish)
{
    std::vector<int> done(8, 0);
    EXPECT_THROW(platform::RunRowSlices(8, 8,
                     [&](int begin, int end) {
                         if (begin == 3)
                             throw std::runtime_error("slice 3");
                         for (int y = begin; y < end; ++y)
                             done[std::size_t(y)] = 1;
                     }),
        std::runtime_error);
    EXPECT_EQ(done, (std::vector<int> { 1, 1, 1, 0, 1, 1, 1, 1 }));
    // The workers are still there for the next call.
    EXPECT_EQ(squares(100, 8), expectedSquares(100));
}

// A static object whose destructor splits work: it runs after main has returned.
struct SplitAtExit {
    ~SplitAtExit()
    {
        if (squares(1000, 8) != expectedSquares(1000))
            std::_Exit(3);
    }
};

TEST(RowSlicesTsan, ASplitWhileTheProgramEndsStillRuns)
{
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(
        {
            static SplitAtExit atExit;
            squares(1000, 8); // the workers are started before the static goes
            std::exit(0);
        },
        testing::ExitedWithCode(0), "");
}

} // namespace

// The work queue: every item runs or is aborted exactly once, whatever the moment of the stop.
#include "app/shell/WorkQueue.h"

#include <gtest/gtest.h>

#include <array>
#include <atomic>
#include <chrono>
#include <thread>

using namespace app;

namespace {

// Checks that a queue of worker threads neither loses an item nor handles one twice. The test
// thread inserts items that record their fate in a shared tally, one slot per item, and reads the
// slots afterwards. The counters are atomic because the workers write them while the test polls.
// An item deletes itself at the end of Run or Abort, so the queue must call exactly one of the two
// and not touch the item again. The tally must outlive the items, which hold a reference to it.
struct Tally {
    static constexpr int kItems = 200;
    std::array<std::atomic<int>, kItems> ran {};
    std::array<std::atomic<int>, kItems> aborted {};
    std::array<std::atomic<int>, kItems> parameter {};
    std::atomic<int> started { 0 };
};

class CountingItem : public WorkItemBase {
public:
    CountingItem(Tally& tally, int index)
        : m_tally(tally)
        , m_index(index)
    {
    }
    void Run(int threadParameter) override
    {
        // Counted before the sleep, so that a stop can arrive while items are still in the middle
        // of their run.
        m_tally.started.fetch_add(1);
        // A mix of quick and slower items.
        if (m_index % 3 == 0)
            std::this_thread::sleep_for(std::chrono::microseconds(200 + 50 * (m_index % 7)));
        // Stored before the run is counted: whoever sees the count can already read the parameter.
        m_tally.parameter[m_index].store(threadParameter);
        m_tally.ran[m_index].fetch_add(1);
        delete this;
    }
    void Abort() override
    {
        m_tally.aborted[m_index].fetch_add(1);
        delete this;
    }

private:
    Tally& m_tally;
    int m_index;
};

} // namespace

TEST(CWorkQueue, DestroyHalfwayRunsOrAbortsEachItemOnce)
{
    for (int round = 0; round < 3; ++round) {
        SCOPED_TRACE(round);
        Tally tally;
        // Declared after the tally, so it is destroyed first, even when a failed assertion leaves
        // the test early.
        CWorkQueue queue;
        ASSERT_TRUE(queue.Create(10));
        for (int i = 0; i < Tally::kItems; ++i)
            ASSERT_TRUE(queue.InsertWorkItem(new CountingItem(tally, i)));
        while (tally.started.load() < Tally::kItems / 2)
            std::this_thread::yield();
        queue.Destroy();
        EXPECT_TRUE(queue.IsDestroyed());
        int ran = 0, aborted = 0;
        for (int i = 0; i < Tally::kItems; ++i) {
            EXPECT_EQ(tally.ran[i] + tally.aborted[i], 1) << "item " << i;
            ran += tally.ran[i];
            aborted += tally.aborted[i];
        }
        // At least 100 items had started before the stop, and a started item must finish, not be
        // aborted.
        EXPECT_GE(ran, Tally::kItems / 2);
        EXPECT_EQ(ran + aborted, Tally::kItems);
    }
}

TEST(CWorkQueue, LifecycleAndThreadParameters)
{
    CWorkQueue queue;
    EXPECT_TRUE(queue.IsDestroyed());
    queue.Destroy(); // never created: nothing happens
    EXPECT_FALSE(queue.Create(0));
    EXPECT_FALSE(queue.Create(CWorkQueue::kMaxThreads + 1));
    EXPECT_TRUE(queue.IsDestroyed());

    // Create, destroy while idle, create again: fresh threads that run everything.
    ASSERT_TRUE(queue.Create(10));
    EXPECT_FALSE(queue.IsDestroyed());
    EXPECT_FALSE(queue.Create(2)); // a running queue is destroyed first
    queue.Destroy();
    queue.Destroy();
    EXPECT_FALSE(queue.InsertWorkItem(nullptr));

    const int parameters[3] = { 7, 8, 9 };
    ASSERT_TRUE(queue.Create(3, parameters));
    Tally tally;
    for (int i = 0; i < 60; ++i)
        queue.InsertWorkItem(new CountingItem(tally, i));
    // Waiting for all 60 runs leaves Destroy nothing to abort.
    while (true) {
        int done = 0;
        for (int i = 0; i < 60; ++i)
            done += tally.ran[i];
        if (done == 60)
            break;
        std::this_thread::yield();
    }
    queue.Destroy();
    for (int i = 0; i < 60; ++i) {
        // Which thread takes an item is not fixed, so only the range of the three parameters is
        // checked.
        EXPECT_GE(tally.parameter[i].load(), 7);
        EXPECT_LE(tally.parameter[i].load(), 9);
        EXPECT_EQ(tally.aborted[i], 0);
    }

    // A queue its owner forgot to destroy aborts what is left as it goes.
    Tally left;
    {
        CWorkQueue forgotten;
        ASSERT_TRUE(forgotten.Create(1));
        for (int i = 0; i < 50; ++i)
            forgotten.InsertWorkItem(new CountingItem(left, i));
    }
    for (int i = 0; i < 50; ++i)
        EXPECT_EQ(left.ran[i] + left.aborted[i], 1);
}

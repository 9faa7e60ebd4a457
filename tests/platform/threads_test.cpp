// Worker counts follow the processors the process may run on, not the machine's count.
#include "platform/threads.h"

#include <gtest/gtest.h>

#include <sched.h>

#include <thread>

TEST(UsableProcessors, FollowTheAffinityOfTheCaller)
{
    cpu_set_t all;
    ASSERT_EQ(sched_getaffinity(0, sizeof all, &all), 0);
    EXPECT_EQ(platform::UsableProcessorCount(), unsigned(CPU_COUNT(&all)));

    // Narrowed to one processor, as taskset or a container's CPU set would; threads started from
    // here inherit the narrowed set and see it too.
    int first = 0;
    while (!CPU_ISSET(first, &all))
        ++first;
    cpu_set_t one;
    CPU_ZERO(&one);
    CPU_SET(first, &one);
    ASSERT_EQ(sched_setaffinity(0, sizeof one, &one), 0);
    EXPECT_EQ(platform::UsableProcessorCount(), 1u);
    unsigned seenByWorker = 0;
    std::thread([&] { seenByWorker = platform::UsableProcessorCount(); }).join();
    EXPECT_EQ(seenByWorker, 1u);
    ASSERT_EQ(sched_setaffinity(0, sizeof all, &all), 0);
    EXPECT_EQ(platform::UsableProcessorCount(), unsigned(CPU_COUNT(&all)));
}

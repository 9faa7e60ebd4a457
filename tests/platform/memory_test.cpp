// Movable memory handles.
#include "platform/memory.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstring>
#include <thread>
#include <vector>

using namespace platform;

TEST(GlobalMemory, LockCountsNestAndDataIsZeroed)
{
    HGLOBAL h = GlobalAlloc(GHND, 64);
    ASSERT_NE(h, nullptr);
    EXPECT_EQ(GlobalSize(h), 64u);
    auto* a = static_cast<unsigned char*>(GlobalLock(h));
    auto* b = static_cast<unsigned char*>(GlobalLock(h));
    ASSERT_EQ(a, b);
    EXPECT_EQ(GlobalLockCount(h), 2u);
    for (int i = 0; i < 64; ++i)
        EXPECT_EQ(a[i], 0);
    EXPECT_EQ(GlobalHandle(a), h);
    EXPECT_TRUE(GlobalUnlock(h));   // still locked once
    EXPECT_FALSE(GlobalUnlock(h));  // now unlocked
    EXPECT_FALSE(GlobalUnlock(h));  // an extra unlock changes nothing
    EXPECT_EQ(GlobalLockCount(h), 0u);
    EXPECT_EQ(GlobalFree(h), nullptr);
}

TEST(GlobalMemory, ReallocKeepsContentAndZeroesGrowth)
{
    HGLOBAL h = GlobalAlloc(GMEM_MOVEABLE, 4);
    std::memcpy(GlobalLock(h), "abcd", 4);
    GlobalUnlock(h);
    ASSERT_EQ(GlobalReAlloc(h, 8, GMEM_ZEROINIT), h);
    auto* p = static_cast<char*>(GlobalLock(h));
    EXPECT_EQ(std::memcmp(p, "abcd\0\0\0\0", 8), 0);
    GlobalUnlock(h);
    GlobalFree(h);
}

TEST(GlobalMemory, NullHandlesAreHarmless)
{
    EXPECT_EQ(GlobalLock(nullptr), nullptr);
    EXPECT_FALSE(GlobalUnlock(nullptr));
    EXPECT_EQ(GlobalSize(nullptr), 0u);
    EXPECT_EQ(GlobalFree(nullptr), nullptr);
    EXPECT_EQ(GlobalHandle(nullptr), nullptr);
    EXPECT_EQ(GlobalReAlloc(nullptr, 4, 0), nullptr);
}

TEST(PictureMemory, FreedAreasServeTheNextPictureOfAboutTheirSize)
{
    ReleaseKeptPictureMemory();
    constexpr std::size_t kFrame = 3 * kPictureBlockMinBytes;
    HGLOBAL first = GlobalAlloc(GMEM_MOVEABLE | GMEM_NOZEROFILL, kFrame);
    auto* area = static_cast<unsigned char*>(GlobalLock(first));
    std::memset(area, 0xAB, kFrame);
    GlobalUnlock(first);
    GlobalFree(first);
    EXPECT_EQ(KeptPictureMemoryBytes(), kFrame);

    // Far smaller pictures and small blocks do not take it.
    HGLOBAL small = GlobalAlloc(GHND, kFrame / 2);
    HGLOBAL tiny = GlobalAlloc(GHND, 100);
    EXPECT_EQ(KeptPictureMemoryBytes(), kFrame);
    GlobalFree(tiny);

    // A slightly smaller one does, reports its own size and flags, and zero-filled is zero-filled.
    HGLOBAL second = GlobalAlloc(GHND, kFrame - 1000);
    EXPECT_EQ(GlobalLock(second), area);
    EXPECT_EQ(KeptPictureMemoryBytes(), 0u);
    EXPECT_EQ(GlobalSize(second), kFrame - 1000);
    EXPECT_EQ(GlobalFlags(second), GHND);
    EXPECT_EQ(GlobalHandle(area), second);
    EXPECT_EQ(std::count(area, area + kFrame - 1000, 0), std::ptrdiff_t(kFrame - 1000));
    GlobalUnlock(second);
    GlobalFree(second);
    GlobalFree(small);
    EXPECT_EQ(KeptPictureMemoryBytes(), kFrame + kFrame / 2);
    ReleaseKeptPictureMemory();
    EXPECT_EQ(KeptPictureMemoryBytes(), 0u);
}

TEST(PictureMemory, KeptMemoryIsBoundedAndGivenBackWhenUnused)
{
    ReleaseKeptPictureMemory();
    // Many pictures freed at once: only a few areas stay, the newest.
    std::vector<HGLOBAL> blocks;
    for (int i = 0; i < 10; ++i)
        blocks.push_back(GlobalAlloc(GHND, kPictureBlockMinBytes + i * 4096));
    for (HGLOBAL block : blocks)
        GlobalFree(block);
    EXPECT_GT(KeptPictureMemoryBytes(), 0u);
    EXPECT_LE(KeptPictureMemoryBytes(), 4 * (kPictureBlockMinBytes + 9 * 4096));
    // A picture beyond the whole bound is not kept at all.
    GlobalFree(GlobalAlloc(GMEM_MOVEABLE | GMEM_NOZEROFILL, std::size_t { 300 } << 20));
    EXPECT_LE(KeptPictureMemoryBytes(), 4 * (kPictureBlockMinBytes + 9 * 4096));

    // Left unused, the areas go back to the system after a few seconds.
    auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(15);
    while (KeptPictureMemoryBytes() != 0 && std::chrono::steady_clock::now() < deadline)
        std::this_thread::sleep_for(std::chrono::milliseconds(200));
    EXPECT_EQ(KeptPictureMemoryBytes(), 0u);
}

TEST(PictureMemory, ThreadsShareTheKeptAreas)
{
    ReleaseKeptPictureMemory();
    std::vector<std::thread> threads;
    std::atomic<int> wrong { 0 };
    for (int t = 0; t < 4; ++t)
        threads.emplace_back([t, &wrong] {
            for (int i = 0; i < 50; ++i) {
                std::size_t bytes = kPictureBlockMinBytes + std::size_t(i % 3) * 65536;
                HGLOBAL block = GlobalAlloc(GHND, bytes);
                auto* data = static_cast<unsigned char*>(GlobalLock(block));
                if (data[0] != 0 || data[bytes - 1] != 0)
                    ++wrong;
                std::memset(data, t + 1, bytes);
                GlobalUnlock(block);
                GlobalFree(block);
            }
        });
    for (std::thread& thread : threads)
        thread.join();
    EXPECT_EQ(wrong, 0);
    ReleaseKeptPictureMemory();
}

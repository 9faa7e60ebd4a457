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
    // The area is the picture's size with a little room to grow.
    const std::size_t kept = KeptPictureMemoryBytes();
    EXPECT_GE(kept, kFrame);
    EXPECT_LE(kept, kFrame + kFrame / 8);

    // Far smaller pictures and small blocks do not take it.
    HGLOBAL small = GlobalAlloc(GHND, kFrame / 2);
    HGLOBAL tiny = GlobalAlloc(GHND, 100);
    EXPECT_EQ(KeptPictureMemoryBytes(), kept);
    GlobalFree(tiny);

    // A slightly smaller one does, reports its own size, and zero-filled is zero-filled.
    HGLOBAL second = GlobalAlloc(GHND, kFrame - 1000);
    EXPECT_EQ(GlobalLock(second), area);
    EXPECT_EQ(KeptPictureMemoryBytes(), 0u);
    EXPECT_EQ(GlobalSize(second), kFrame - 1000);
    EXPECT_EQ(GlobalHandle(area), second);
    EXPECT_EQ(std::count(area, area + kFrame - 1000, 0), std::ptrdiff_t(kFrame - 1000));
    GlobalUnlock(second);
    GlobalFree(second);
    GlobalFree(small);
    EXPECT_GE(KeptPictureMemoryBytes(), kept + kFrame / 2);
    EXPECT_LE(KeptPictureMemoryBytes(), kept + kFrame / 2 + kFrame / 8);
    ReleaseKeptPictureMemory();
    EXPECT_EQ(KeptPictureMemoryBytes(), 0u);
}

TEST(PictureMemory, KeptMemoryIsBoundedAndGivenBackWhenUnused)
{
    ReleaseKeptPictureMemory();
    // Many pictures freed at once: no more is kept than was in use at once.
    std::vector<HGLOBAL> blocks;
    std::size_t inUse = 0;
    for (int i = 0; i < 10; ++i) {
        blocks.push_back(GlobalAlloc(GHND, kPictureBlockMinBytes + i * 4096));
        inUse += kPictureBlockMinBytes + std::size_t(i) * 4096;
    }
    for (HGLOBAL block : blocks)
        GlobalFree(block);
    EXPECT_GT(KeptPictureMemoryBytes(), 0u);
    EXPECT_LE(KeptPictureMemoryBytes(), inUse + inUse / 4);
    EXPECT_LE(KeptPictureMemoryBytes(), KeptPictureMemoryBound());
    // A picture beyond the most this process ever keeps is given back at once, and the bound
    // stays within that share of the machine.
    if (HGLOBAL huge = GlobalAlloc(GMEM_MOVEABLE | GMEM_NOZEROFILL, std::size_t { 5 } << 30)) {
        GlobalFree(huge);
        EXPECT_LT(KeptPictureMemoryBytes(), std::size_t { 4 } << 30);
    }
    EXPECT_LE(KeptPictureMemoryBound(), std::size_t { 4 } << 30);

    // Left unused, the areas go back to the system after a few seconds.
    auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(15);
    while (KeptPictureMemoryBytes() != 0 && std::chrono::steady_clock::now() < deadline)
        std::this_thread::sleep_for(std::chrono::milliseconds(200));
    EXPECT_EQ(KeptPictureMemoryBytes(), 0u);
}

TEST(PictureMemory, EveryPictureOfTheBusiestMomentIsServedAgain)
{
    // Eight workers, each holding a photo, its fitted copy and a layer's transparency, several
    // rows apart in size: once freed, the next round of the same work maps nothing afresh.
    ReleaseKeptPictureMemory();
    const std::size_t sizes[] = { 36u << 20, 6u << 20, (2u << 20) + 12345 };
    std::vector<HGLOBAL> blocks;
    for (int worker = 0; worker < 8; ++worker)
        for (std::size_t size : sizes)
            blocks.push_back(GlobalAlloc(GMEM_MOVEABLE | GMEM_NOZEROFILL, size + std::size_t(worker) * 40000));
    std::vector<void*> loose;
    for (int worker = 0; worker < 8; ++worker)
        loose.push_back(AllocPictureMemory((3u << 20) + std::size_t(worker) * 40000));
    for (HGLOBAL block : blocks)
        GlobalFree(block);
    for (void* data : loose)
        FreePictureMemory(data);
    const std::size_t kept = KeptPictureMemoryBytes();
    EXPECT_GE(kept, 8 * (sizes[0] + sizes[1] + sizes[2] + (3u << 20)));

    // The same work a few bytes larger and in another order takes every kept area: each request
    // takes one area at most, so none left over means none was made afresh.
    blocks.clear();
    loose.clear();
    for (int worker = 7; worker >= 0; --worker) {
        loose.push_back(AllocPictureMemory((3u << 20) + std::size_t(worker) * 40000 + 8000));
        for (std::size_t size : sizes)
            blocks.push_back(GlobalAlloc(GMEM_MOVEABLE | GMEM_NOZEROFILL, size + std::size_t(worker) * 40000 + 8000));
    }
    EXPECT_EQ(KeptPictureMemoryBytes(), 0u);
    for (HGLOBAL block : blocks)
        GlobalFree(block);
    for (void* data : loose)
        FreePictureMemory(data);
    EXPECT_EQ(KeptPictureMemoryBytes(), kept);
    ReleaseKeptPictureMemory();
}

TEST(PictureMemory, LooseMemoryKeepsItsBytesWhenResizedAndIsNoHandle)
{
    ReleaseKeptPictureMemory();
    auto* data = static_cast<unsigned char*>(AllocPictureMemory(3 * kPictureBlockMinBytes));
    ASSERT_NE(data, nullptr);
    EXPECT_EQ(GlobalHandle(data), nullptr);
    for (std::size_t i = 0; i < 3 * kPictureBlockMinBytes; i += 4093)
        data[i] = static_cast<unsigned char>(i / 4093);
    auto* grown = static_cast<unsigned char*>(ReallocPictureMemory(data, 5 * kPictureBlockMinBytes));
    ASSERT_NE(grown, nullptr);
    bool same = true;
    for (std::size_t i = 0; i < 3 * kPictureBlockMinBytes; i += 4093)
        same = same && grown[i] == static_cast<unsigned char>(i / 4093);
    EXPECT_TRUE(same);
    // The first area went back to the store and serves the next picture of its size.
    EXPECT_EQ(AllocPictureMemory(3 * kPictureBlockMinBytes), data);
    FreePictureMemory(data);
    FreePictureMemory(grown);
    FreePictureMemory(nullptr);
    auto* small = static_cast<unsigned char*>(AllocPictureMemory(100));
    std::memset(small, 7, 100);
    small = static_cast<unsigned char*>(ReallocPictureMemory(small, 5000));
    ASSERT_NE(small, nullptr);
    EXPECT_EQ(std::count(small, small + 100, 7), 100);
    FreePictureMemory(small);
    ReleaseKeptPictureMemory();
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

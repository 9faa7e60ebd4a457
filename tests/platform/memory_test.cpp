// Movable memory handles.
#include "platform/memory.h"

#include <gtest/gtest.h>

#include <cstring>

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

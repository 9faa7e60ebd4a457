// The store of picture memory shared by the framing run's workers, under ThreadSanitizer: many
// threads take, resize and give back areas of a few sizes while another empties the store.
#include "platform/memory.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cstring>
#include <thread>
#include <vector>

using namespace platform;

TEST(PictureMemoryThreads, WorkersShareTheStoreWithoutMixingTheirPictures)
{
    ReleaseKeptPictureMemory();
    std::atomic<int> wrong { 0 };
    std::atomic<bool> done { false };
    std::vector<std::thread> workers;
    for (int t = 0; t < 6; ++t)
        workers.emplace_back([t, &wrong] {
            const auto mark = static_cast<unsigned char>(t + 1);
            for (int i = 0; i < 40; ++i) {
                const std::size_t bytes = kPictureBlockMinBytes + std::size_t((i + t) % 4) * 300000;
                HGLOBAL block = GlobalAlloc(i % 2 ? GHND : GMEM_MOVEABLE | GMEM_NOZEROFILL, bytes);
                auto* loose = static_cast<unsigned char*>(AllocPictureMemory(bytes / 2 + kPictureBlockMinBytes));
                if (!block || !loose) {
                    ++wrong;
                    continue;
                }
                auto* data = static_cast<unsigned char*>(GlobalLock(block));
                if (i % 2 && (data[0] != 0 || data[bytes - 1] != 0))
                    ++wrong;
                std::memset(data, mark, bytes);
                std::memset(loose, mark, bytes / 2 + kPictureBlockMinBytes);
                loose = static_cast<unsigned char*>(ReallocPictureMemory(loose, bytes * 2));
                std::this_thread::yield();
                if (data[0] != mark || data[bytes - 1] != mark || !loose || loose[0] != mark
                    || loose[bytes / 2 + kPictureBlockMinBytes - 1] != mark)
                    ++wrong;
                GlobalUnlock(block);
                GlobalFree(block);
                FreePictureMemory(loose);
            }
        });
    std::thread emptier([&done] {
        while (!done) {
            if (KeptPictureMemoryBytes() > KeptPictureMemoryBound())
                std::abort();
            ReleaseKeptPictureMemory();
            std::this_thread::yield();
        }
    });
    for (std::thread& worker : workers)
        worker.join();
    done = true;
    emptier.join();
    EXPECT_EQ(wrong, 0);
    EXPECT_LE(KeptPictureMemoryBytes(), KeptPictureMemoryBound());
    ReleaseKeptPictureMemory();
}

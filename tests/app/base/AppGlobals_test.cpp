// The settings block and the process-wide values.
#include "app/base/AppGlobals.h"

#include <gtest/gtest.h>

#include <thread>
#include <vector>

using namespace app;

// Checks the shared settings block and the values kept per process or per thread. The block tests
// follow one block from allocation to release and pin the byte offsets of its fields. The version
// and decimal separator tests feed plain inputs to the conversion functions, then query the
// running system. The remaining tests use second threads to show which values are private to a
// thread and that the decoder lock keeps other threads out while its owner may enter again.
TEST(AppGlobalBlock, AllocatesZeroFilledLockedBlockOnceAndFreesItOnce)
{
    static int instanceToken;
    // Needs a process in which no block has been allocated yet; reading without one gives zero
    // values.
    ASSERT_EQ(GetAppGlobalBlock(), nullptr);
    EXPECT_EQ(ReadAppGlobalBlock().defaultResolutionX, 0);

    ASSERT_TRUE(AllocAppGlobalBlock(&instanceToken));
    platform::HGLOBAL handle = GetAppGlobalBlockHandle();
    EXPECT_EQ(platform::GlobalSize(handle), 1645u);
    EXPECT_EQ(platform::GlobalLockCount(handle), 1u);
    AppGlobalBlock* block = GetAppGlobalBlock();
    EXPECT_EQ(block->resourceInstance, &instanceToken);
    // Every byte but the instance handle is zero.
    const auto* bytes = reinterpret_cast<const std::uint8_t*>(block);
    for (std::size_t i = 0; i < sizeof(AppGlobalBlock); ++i) {
        // Skips the bytes from resourceInstance up to savePaletteOption, which hold the instance
        // pointer.
        if (i < offsetof(AppGlobalBlock, resourceInstance) || i >= offsetof(AppGlobalBlock, savePaletteOption)) {
            ASSERT_EQ(bytes[i], 0) << "byte " << i;
        }
    }

    block->defaultResolutionX = 300;
    EXPECT_EQ(ReadAppGlobalBlock().defaultResolutionX, 300);
    // A repeated allocation reports success but ignores the new instance, so pointers already
    // handed out stay valid.
    EXPECT_TRUE(AllocAppGlobalBlock(nullptr));
    EXPECT_EQ(GetAppGlobalBlock(), block) << "a second start keeps the first block";

    FreeAppGlobalBlock();
    EXPECT_EQ(GetAppGlobalBlock(), nullptr);
    EXPECT_EQ(GetAppGlobalBlockHandle(), nullptr);
    FreeAppGlobalBlock(); // the handle is forgotten: nothing is freed twice
    EXPECT_EQ(ReadAppGlobalBlock().defaultResolutionX, 0);
}

TEST(AppGlobalBlock, FieldsSitAtTheirPlaces)
{
    alignas(16) std::uint8_t raw[sizeof(AppGlobalBlock)] = {};
    auto* block = reinterpret_cast<AppGlobalBlock*>(raw);
    block->newDocumentSource = kNewDocumentFromDib;
    block->saveAsTypeIndex = 0x01020304;
    block->imageInfo.bitCount = 24;
    EXPECT_EQ(raw[36], 99);
    // The low byte comes first: 0x01020304 puts 0x04 at offset 40 and 0x01 at offset 43.
    EXPECT_EQ(raw[40], 0x04);
    EXPECT_EQ(raw[43], 0x01);
    EXPECT_EQ(raw[48 + 8], 24);
    EXPECT_EQ(sizeof(raw), 1645u);
}

// An unknown version gives 0 whatever its numbers. On platform 1, minor 0 gives 1 while 10 and 90
// give 2; on platform 2, 5.0 to 5.2 give 3 to 5, the unlisted 5.3 gives 0, and majors 6 and 10
// both give 6.
TEST(OsVersionCode, TableOfVersions)
{
    struct Case {
        bool known;
        unsigned platformId, major, minor;
        int code;
    } cases[] = {
        { false, 2, 6, 0, 0 },
        { true, 0, 3, 1, 0 },
        { true, 1, 4, 0, 1 },
        { true, 1, 4, 10, 2 },
        { true, 1, 4, 90, 2 },
        { true, 2, 4, 0, 0 },
        { true, 2, 5, 0, 3 },
        { true, 2, 5, 1, 4 },
        { true, 2, 5, 2, 5 },
        { true, 2, 5, 3, 0 },
        { true, 2, 6, 0, 6 },
        { true, 2, 10, 0, 6 },
        { true, 3, 6, 0, 0 },
    };
    for (const Case& c : cases)
        EXPECT_EQ(OsVersionCodeFor(c.known, c.platformId, c.major, c.minor), c.code)
            << c.platformId << " " << c.major << "." << c.minor;
    EXPECT_EQ(GetOsVersionCode(), 6);
}

TEST(CurrentFileType, BelongsToTheThreadThatSetIt)
{
    SetCurrentFileType(203);
    FileTypeCode seenByWorker = 1;
    std::thread worker([&] {
        seenByWorker = GetCurrentFileType();
        SetCurrentFileType(201);
    });
    // Joining first makes seenByWorker readable here and proves the worker's 201 was stored before
    // the main thread looks again.
    worker.join();
    EXPECT_EQ(seenByWorker, 0);
    EXPECT_EQ(GetCurrentFileType(), 203);
    // Later tests may run on this same thread, so the value is put back to 0.
    SetCurrentFileType(0);
}

// Decoding threads store and read back their JPEG facts all at once; each sees only its own.
TEST(LastJpegInfo, BelongsToTheThreadThatLooked)
{
    LastJpegInfo() = JpegInfo { 7, 8, 3, 1 };
    std::vector<std::thread> workers;
    // Each worker counts in its own slot, so the counters need no lock.
    std::vector<int> mismatches(4, 0);
    for (int t = 0; t < 4; ++t)
        workers.emplace_back([t, &mismatches] {
            EXPECT_EQ(LastJpegInfo().width, 0);
            for (int i = 0; i < 2000; ++i) {
                JpegInfo& info = LastJpegInfo();
                // With i below 2000 no two threads write the same width: thread 3 at step 5 writes
                // 30005, so a foreign value shows up.
                info.width = t * 10000 + i;
                info.height = i;
                info.progressive = t & 1;
                if (LastJpegInfo().width != t * 10000 + i || LastJpegInfo().height != i)
                    ++mismatches[t];
            }
        });
    for (std::thread& worker : workers)
        worker.join();
    EXPECT_EQ(mismatches, std::vector<int>(4, 0));
    EXPECT_EQ(LastJpegInfo().width, 7);
    EXPECT_EQ(LastJpegInfo().progressive, 1);
    LastJpegInfo() = {};
}

TEST(DecimalSeparator, FirstCharacterOrDot)
{
    EXPECT_EQ(DecimalSeparatorFrom(","), ',');
    EXPECT_EQ(DecimalSeparatorFrom(".,"), '.');
    EXPECT_EQ(DecimalSeparatorFrom(""), '.');
    EXPECT_EQ(DecimalSeparatorFrom(nullptr), '.');
    char fromEnvironment = ReadLocaleDecimalSeparator();
    EXPECT_NE(fromEnvironment, '\0');
}

TEST(DecoderLock, IsReentrantOnItsThread)
{
    std::lock_guard outer(DecoderLock);
    std::lock_guard inner(DecoderLock);
    bool otherGotIt = true;
    // The attempt has to come from another thread, since the owner would get in again. Starting
    // from true means the test passes only if TryEnter really refused.
    std::thread other([&] { otherGotIt = DecoderLock.TryEnter(); });
    other.join();
    EXPECT_FALSE(otherGotIt);
}

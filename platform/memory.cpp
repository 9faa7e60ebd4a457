// Movable memory handles: a heap block with a size, a lock count and a back link for GlobalHandle;
// picture-sized blocks go through a small bounded store of freed areas.
#include "platform/memory.h"

#include <chrono>
#include <condition_variable>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <new>
#include <system_error>
#include <thread>
#include <vector>

#include <sys/mman.h>
#include <unistd.h>

#if defined(__SANITIZE_ADDRESS__)
#include <sanitizer/asan_interface.h>
#define TESS_POISON(address, bytes) ASAN_POISON_MEMORY_REGION(address, bytes)
#define TESS_UNPOISON(address, bytes) ASAN_UNPOISON_MEMORY_REGION(address, bytes)
#else
#define TESS_POISON(address, bytes) ((void)(address), (void)(bytes))
#define TESS_UNPOISON(address, bytes) ((void)(address), (void)(bytes))
#endif

namespace platform {

namespace {

constexpr std::uint64_t kBlockMagic = 0x54455353424c4b31ull; // "TESSBLK1"

// The data area is preceded by a header that points back to the block, so that
// GlobalHandle can find a block from a locked address. 16 bytes keep the data aligned.
struct DataPrefix {
    std::uint64_t magic;
    GlobalBlock* owner;
};
static_assert(sizeof(DataPrefix) == 16);

// Freed picture-sized areas kept for reuse: a few, bounded in bytes, each given back to the system
// when it has not been reused for a while. An area serves a request of at least three quarters of
// its size, so a small picture does not pin a large area.
constexpr std::size_t kKeptAreasMax = 4;
constexpr std::size_t kKeptBytesMax = std::size_t { 256 } << 20;
constexpr auto kKeptAreaLifetime = std::chrono::seconds(5);

class KeptAreas {
public:
    // A kept area holding at least `bytes` data bytes, or null; `capacity` gets its data bytes.
    std::uint8_t* take(std::size_t bytes, std::size_t& capacity)
    {
        std::uint8_t* raw = nullptr;
        {
            std::lock_guard lock(mutex_);
            auto best = areas_.end();
            for (auto it = areas_.begin(); it != areas_.end(); ++it) {
                if (it->capacity >= bytes && bytes >= it->capacity - it->capacity / 4
                    && (best == areas_.end() || it->capacity < best->capacity))
                    best = it;
            }
            if (best == areas_.end())
                return nullptr;
            raw = best->raw;
            capacity = best->capacity;
            bytes_ -= capacity;
            areas_.erase(best);
        }
        TESS_UNPOISON(raw, sizeof(DataPrefix) + capacity);
        return raw;
    }

    // Keeps an area, or frees it when it alone is beyond the bound; the oldest areas leave first.
    void keep(std::uint8_t* raw, std::size_t capacity)
    {
        if (capacity > kKeptBytesMax) {
            std::free(raw);
            return;
        }
        TESS_POISON(raw, sizeof(DataPrefix) + capacity);
        std::vector<std::uint8_t*> leaving;
        {
            std::lock_guard lock(mutex_);
            areas_.push_back({ raw, capacity, std::chrono::steady_clock::now() });
            bytes_ += capacity;
            while (areas_.size() > kKeptAreasMax || bytes_ > kKeptBytesMax) {
                leaving.push_back(areas_.front().raw);
                bytes_ -= areas_.front().capacity;
                areas_.erase(areas_.begin());
            }
            startReaper();
        }
        changed_.notify_all();
        for (std::uint8_t* area : leaving)
            freeKept(area);
    }

    void releaseAll()
    {
        std::vector<KeptArea> leaving;
        {
            std::lock_guard lock(mutex_);
            leaving.swap(areas_);
            bytes_ = 0;
        }
        for (const KeptArea& area : leaving)
            freeKept(area.raw);
    }

    std::size_t keptBytes()
    {
        std::lock_guard lock(mutex_);
        return bytes_;
    }

private:
    struct KeptArea {
        std::uint8_t* raw; // as malloc returned it
        std::size_t capacity; // data bytes behind the prefix
        std::chrono::steady_clock::time_point since;
    };

    static void freeKept(std::uint8_t* raw)
    {
        // The allocator writes its own bookkeeping into freed memory.
        TESS_UNPOISON(raw, sizeof(DataPrefix));
        std::free(raw);
    }

    // Called with the mutex held. Without a thread the bounds still hold; only the idle release is lost.
    void startReaper()
    {
        if (reaperStarted_)
            return;
        try {
            std::thread([this] { reap(); }).detach();
            reaperStarted_ = true;
        } catch (const std::system_error&) {
        }
    }

    // Gives back areas unused for their lifetime. Runs for the whole process, mostly asleep.
    void reap()
    {
        std::unique_lock lock(mutex_);
        for (;;) {
            if (areas_.empty()) {
                changed_.wait(lock);
                continue;
            }
            auto now = std::chrono::steady_clock::now();
            auto deadline = areas_.front().since + kKeptAreaLifetime;
            if (now < deadline) {
                changed_.wait_until(lock, deadline);
                continue;
            }
            std::vector<std::uint8_t*> leaving;
            while (!areas_.empty() && areas_.front().since + kKeptAreaLifetime <= now) {
                leaving.push_back(areas_.front().raw);
                bytes_ -= areas_.front().capacity;
                areas_.erase(areas_.begin());
            }
            lock.unlock();
            for (std::uint8_t* area : leaving)
                freeKept(area);
            lock.lock();
        }
    }

    std::mutex mutex_;
    std::condition_variable changed_;
    std::vector<KeptArea> areas_; // oldest first
    std::size_t bytes_ = 0;
    bool reaperStarted_ = false;
};

// Never destroyed: the reaper thread may still wait on it while the process exits.
KeptAreas& keptAreas()
{
    static KeptAreas* areas = new KeptAreas;
    return *areas;
}

// Asks for large pages behind a fresh picture-sized area: its first touch then faults a few
// hundred times less often, which is most of what a fresh frame costs.
void preferLargePages(std::uint8_t* raw, std::size_t bytes)
{
    static const std::uintptr_t page = static_cast<std::uintptr_t>(::sysconf(_SC_PAGESIZE));
    std::uintptr_t begin = (reinterpret_cast<std::uintptr_t>(raw) + page - 1) & ~(page - 1);
    std::uintptr_t end = (reinterpret_cast<std::uintptr_t>(raw) + bytes) & ~(page - 1);
    if (end > begin)
        ::madvise(reinterpret_cast<void*>(begin), end - begin, MADV_HUGEPAGE); // only advice: failure is harmless
}

std::uint8_t* allocateData(std::size_t bytes, GlobalBlock* owner, bool zeroFill, std::size_t& capacity)
{
    if (bytes > (SIZE_MAX - sizeof(DataPrefix)))
        return nullptr;
    std::uint8_t* raw = nullptr;
    bool zeroed = false;
    if (bytes >= kPictureBlockMinBytes)
        raw = keptAreas().take(bytes, capacity);
    if (!raw) {
        capacity = bytes;
        // calloc of a fresh mapping skips the fill: its pages are zero already.
        raw = static_cast<std::uint8_t*>(
            zeroFill ? std::calloc(1, sizeof(DataPrefix) + bytes) : std::malloc(sizeof(DataPrefix) + bytes));
        zeroed = zeroFill;
        if (raw && bytes >= kPictureBlockMinBytes)
            preferLargePages(raw, sizeof(DataPrefix) + bytes);
    }
    if (!raw)
        return nullptr;
    auto* prefix = reinterpret_cast<DataPrefix*>(raw);
    prefix->magic = kBlockMagic;
    prefix->owner = owner;
    std::uint8_t* data = raw + sizeof(DataPrefix);
    if (zeroFill && !zeroed)
        std::memset(data, 0, bytes);
    return data;
}

void releaseData(std::uint8_t* data, std::size_t capacity)
{
    if (!data)
        return;
    auto* prefix = reinterpret_cast<DataPrefix*>(data - sizeof(DataPrefix));
    prefix->magic = 0;
    if (capacity >= kPictureBlockMinBytes)
        keptAreas().keep(reinterpret_cast<std::uint8_t*>(prefix), capacity);
    else
        std::free(prefix);
}

} // namespace

struct GlobalBlock {
    std::uint8_t* data = nullptr;
    std::size_t size = 0;
    std::size_t capacity = 0; // data bytes of the area, at least size
    unsigned locks = 0;
    unsigned flags = 0;
};

HGLOBAL GlobalAlloc(unsigned flags, std::size_t bytes)
{
    auto* block = new (std::nothrow) GlobalBlock;
    if (!block)
        return nullptr;
    // Fresh memory is zeroed even without GMEM_ZEROINIT, so callers that forget it still get
    // defined bytes; only a caller that promises to write everything skips the fill.
    block->data = allocateData(bytes, block, (flags & GMEM_NOZEROFILL) == 0, block->capacity);
    if (!block->data) {
        delete block;
        return nullptr;
    }
    block->size = bytes;
    block->flags = flags & ~GMEM_NOZEROFILL;
    return block;
}

HGLOBAL GlobalReAlloc(HGLOBAL block, std::size_t bytes, unsigned flags)
{
    if (!block)
        return nullptr;
    std::size_t capacity = 0;
    std::uint8_t* fresh = allocateData(bytes, block, false, capacity);
    if (!fresh)
        return nullptr;
    std::size_t keep = bytes < block->size ? bytes : block->size;
    std::memcpy(fresh, block->data, keep);
    if (bytes > keep)
        std::memset(fresh + keep, 0, bytes - keep);
    releaseData(block->data, block->capacity);
    block->data = fresh;
    block->size = bytes;
    block->capacity = capacity;
    block->flags = (block->flags & ~GMEM_ZEROINIT) | (flags & GMEM_ZEROINIT);
    return block;
}

void* GlobalLock(HGLOBAL block)
{
    if (!block)
        return nullptr;
    ++block->locks;
    return block->data;
}

bool GlobalUnlock(HGLOBAL block)
{
    if (!block || block->locks == 0)
        return false;
    --block->locks;
    return block->locks != 0;
}

unsigned GlobalLockCount(HGLOBAL block)
{
    return block ? block->locks : 0;
}

std::size_t GlobalSize(HGLOBAL block)
{
    return block ? block->size : 0;
}

HGLOBAL GlobalFree(HGLOBAL block)
{
    if (!block)
        return nullptr;
    releaseData(block->data, block->capacity);
    delete block;
    return nullptr;
}

HGLOBAL GlobalHandle(const void* data)
{
    if (!data)
        return nullptr;
    auto* bytes = static_cast<const std::uint8_t*>(data);
    auto* prefix = reinterpret_cast<const DataPrefix*>(bytes - sizeof(DataPrefix));
    if (prefix->magic != kBlockMagic)
        return nullptr;
    return prefix->owner;
}

unsigned GlobalFlags(HGLOBAL block)
{
    return block ? block->flags : 0;
}

void ReleaseKeptPictureMemory()
{
    keptAreas().releaseAll();
}

std::size_t KeptPictureMemoryBytes()
{
    return keptAreas().keptBytes();
}

} // namespace platform

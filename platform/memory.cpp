// Movable memory handles: a heap block with a size, a lock count and a back link for GlobalHandle;
// picture-sized blocks go through a small bounded store of freed areas.
#include "platform/memory.h"

#include <algorithm>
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

constexpr std::uint64_t kLooseMagic = 0x5445535350494331ull; // "TESSPIC1"

// The data area is preceded by a header that points back to the block, so that GlobalHandle can
// find a block from a locked address; memory outside any block keeps its capacity there instead.
// 32 bytes keep the data aligned.
struct DataPrefix {
    std::size_t capacity;
    std::uint64_t unused;
    std::uint64_t magic; // last, right before the data, where GlobalHandle looks
    GlobalBlock* owner;
};
static_assert(sizeof(DataPrefix) == 32);

// Freed picture-sized areas kept for reuse. A run of photos uses the same few sizes over and over,
// on every worker at once, so the store keeps as many bytes as were in use at the busiest moment
// since it was last idle (what the next photos on every worker will ask for again), never more than
// a share of the machine's memory. An area serves a request of at least three quarters of its
// size, so a small picture does not pin a large area; each area goes back to the system when it
// has not been reused for a while.
constexpr std::size_t kKeptAreasMax = 256;
constexpr std::size_t kKeptBytesFloor = std::size_t { 256 } << 20;
constexpr auto kKeptAreaLifetime = std::chrono::seconds(5);

// The most this process keeps, whatever was in use: a quarter of the machine's memory, at most 4 GiB.
std::size_t keptBytesCeiling()
{
    static const std::size_t ceiling = [] {
        const long pages = ::sysconf(_SC_PHYS_PAGES), page = ::sysconf(_SC_PAGESIZE);
        const std::size_t physical
            = pages > 0 && page > 0 ? std::size_t(pages) * std::size_t(page) : std::size_t { 4 } << 30;
        return std::clamp(physical / 4, kKeptBytesFloor, std::size_t { 4 } << 30);
    }();
    return ceiling;
}

// The size a fresh area is made with: a thirty-second more, rounded up to one of eight steps
// between powers of two, so that pictures a few rows apart share areas, also the next one a little
// larger. The tail is never touched unless used, so it costs address space, not memory.
std::size_t areaCapacityFor(std::size_t bytes)
{
    if (bytes < kPictureBlockMinBytes)
        return bytes;
    const std::size_t wanted = bytes + bytes / 32;
    std::size_t power = kPictureBlockMinBytes;
    while (power <= wanted / 2)
        power *= 2;
    const std::size_t step = power / 8;
    return (wanted + step - 1) / step * step;
}

class KeptAreas {
public:
    // A kept area holding at least `bytes` data bytes, or null; `capacity` gets its data bytes.
    // Counts the request as picture memory in use either way.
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
            inUse(capacity);
        }
        TESS_UNPOISON(raw, sizeof(DataPrefix) + capacity);
        return raw;
    }

    // Counts a fresh area of `capacity` data bytes as picture memory in use.
    void madeFresh(std::size_t capacity)
    {
        std::lock_guard lock(mutex_);
        inUse(capacity);
    }

    // Keeps an area, or frees it when it alone is beyond the bound; the oldest areas leave first.
    void keep(std::uint8_t* raw, std::size_t capacity)
    {
        std::vector<std::uint8_t*> leaving;
        bool kept = false;
        {
            std::lock_guard lock(mutex_);
            inUse_ -= std::min(inUse_, capacity);
            if (capacity <= boundLocked()) {
                TESS_POISON(raw, sizeof(DataPrefix) + capacity);
                areas_.push_back({ raw, capacity, std::chrono::steady_clock::now() });
                bytes_ += capacity;
                kept = true;
                while (areas_.size() > kKeptAreasMax || bytes_ > boundLocked()) {
                    leaving.push_back(areas_.front().raw);
                    bytes_ -= areas_.front().capacity;
                    areas_.erase(areas_.begin());
                }
                startReaper();
            }
        }
        if (!kept) {
            std::free(raw);
            return;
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
            busiest_ = inUse_;
        }
        for (const KeptArea& area : leaving)
            freeKept(area.raw);
    }

    std::size_t keptBytes()
    {
        std::lock_guard lock(mutex_);
        return bytes_;
    }

    std::size_t bound()
    {
        std::lock_guard lock(mutex_);
        return boundLocked();
    }

private:
    struct KeptArea {
        std::uint8_t* raw; // as malloc returned it
        std::size_t capacity; // data bytes behind the prefix
        std::chrono::steady_clock::time_point since;
    };

    void inUse(std::size_t capacity)
    {
        inUse_ += capacity;
        busiest_ = std::max(busiest_, inUse_);
    }

    std::size_t boundLocked() const { return std::min(std::max(busiest_, kKeptBytesFloor), keptBytesCeiling()); }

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

    // Gives back areas unused for their lifetime. Runs for the whole process, mostly asleep. Once
    // nothing is kept the busiest moment is forgotten: the run that needed it is over.
    void reap()
    {
        std::unique_lock lock(mutex_);
        for (;;) {
            if (areas_.empty()) {
                busiest_ = inUse_;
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
    std::size_t bytes_ = 0; // data bytes of the kept areas
    std::size_t inUse_ = 0; // data bytes of picture-sized areas handed out and not yet freed
    std::size_t busiest_ = 0; // the most inUse_ was since the store was last empty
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
    // No allocation can be larger than half the address space; past it the sums below could wrap.
    if (bytes > std::size_t(PTRDIFF_MAX) / 2)
        return nullptr;
    std::uint8_t* raw = nullptr;
    bool zeroed = false;
    if (bytes >= kPictureBlockMinBytes)
        raw = keptAreas().take(bytes, capacity);
    if (!raw) {
        capacity = areaCapacityFor(bytes);
        // calloc of a fresh mapping skips the fill: its pages are zero already.
        raw = static_cast<std::uint8_t*>(
            zeroFill ? std::calloc(1, sizeof(DataPrefix) + capacity) : std::malloc(sizeof(DataPrefix) + capacity));
        zeroed = zeroFill;
        if (raw && capacity >= kPictureBlockMinBytes) {
            preferLargePages(raw, sizeof(DataPrefix) + capacity);
            keptAreas().madeFresh(capacity);
        }
    }
    if (!raw)
        return nullptr;
    auto* prefix = reinterpret_cast<DataPrefix*>(raw);
    prefix->magic = owner ? kBlockMagic : kLooseMagic;
    prefix->owner = owner;
    prefix->capacity = capacity;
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
    return block;
}

HGLOBAL GlobalReAlloc(HGLOBAL block, std::size_t bytes, unsigned /*flags*/)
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

void* AllocPictureMemory(std::size_t bytes)
{
    std::size_t capacity = 0;
    return allocateData(bytes, nullptr, false, capacity);
}

void FreePictureMemory(void* data)
{
    if (!data)
        return;
    auto* prefix = reinterpret_cast<DataPrefix*>(static_cast<std::uint8_t*>(data) - sizeof(DataPrefix));
    releaseData(static_cast<std::uint8_t*>(data), prefix->capacity);
}

void* ReallocPictureMemory(void* data, std::size_t bytes)
{
    if (!data)
        return AllocPictureMemory(bytes);
    const std::size_t capacity
        = reinterpret_cast<const DataPrefix*>(static_cast<std::uint8_t*>(data) - sizeof(DataPrefix))->capacity;
    // A block large enough stays, unless it would be mostly idle.
    if (bytes <= capacity && bytes >= capacity / 2)
        return data;
    void* moved = AllocPictureMemory(bytes);
    if (!moved)
        return nullptr;
    std::memcpy(moved, data, std::min(bytes, capacity));
    FreePictureMemory(data);
    return moved;
}

void ReleaseKeptPictureMemory()
{
    keptAreas().releaseAll();
}

std::size_t KeptPictureMemoryBytes()
{
    return keptAreas().keptBytes();
}

std::size_t KeptPictureMemoryBound()
{
    return keptAreas().bound();
}

} // namespace platform

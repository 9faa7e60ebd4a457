// Movable memory handles: a heap block with a size, a lock count and a back link for GlobalHandle.
#include "platform/memory.h"

#include <cstdlib>
#include <cstring>
#include <new>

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

std::uint8_t* allocateData(std::size_t bytes, GlobalBlock* owner)
{
    if (bytes > (SIZE_MAX - sizeof(DataPrefix)))
        return nullptr;
    auto* raw = static_cast<std::uint8_t*>(std::malloc(sizeof(DataPrefix) + bytes));
    if (!raw)
        return nullptr;
    auto* prefix = reinterpret_cast<DataPrefix*>(raw);
    prefix->magic = kBlockMagic;
    prefix->owner = owner;
    return raw + sizeof(DataPrefix);
}

void releaseData(std::uint8_t* data)
{
    if (!data)
        return;
    auto* prefix = reinterpret_cast<DataPrefix*>(data - sizeof(DataPrefix));
    prefix->magic = 0;
    std::free(prefix);
}

} // namespace

struct GlobalBlock {
    std::uint8_t* data = nullptr;
    std::size_t size = 0;
    unsigned locks = 0;
    unsigned flags = 0;
};

HGLOBAL GlobalAlloc(unsigned flags, std::size_t bytes)
{
    auto* block = new (std::nothrow) GlobalBlock;
    if (!block)
        return nullptr;
    block->data = allocateData(bytes, block);
    if (!block->data) {
        delete block;
        return nullptr;
    }
    block->size = bytes;
    block->flags = flags;
    // Fresh memory is always zeroed: callers that forget GMEM_ZEROINIT still get defined bytes.
    std::memset(block->data, 0, bytes);
    return block;
}

HGLOBAL GlobalReAlloc(HGLOBAL block, std::size_t bytes, unsigned flags)
{
    if (!block)
        return nullptr;
    std::uint8_t* fresh = allocateData(bytes, block);
    if (!fresh)
        return nullptr;
    std::size_t keep = bytes < block->size ? bytes : block->size;
    std::memcpy(fresh, block->data, keep);
    if (bytes > keep)
        std::memset(fresh + keep, 0, bytes - keep);
    releaseData(block->data);
    block->data = fresh;
    block->size = bytes;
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
    releaseData(block->data);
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

} // namespace platform

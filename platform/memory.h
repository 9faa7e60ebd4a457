// Movable memory handles with the global-memory semantics that packed DIBs and settings blocks rely on.
#pragma once

#include <cstddef>
#include <cstdint>

namespace platform {

struct GlobalBlock;
using HGLOBAL = GlobalBlock*;

// Allocation flags; only the ones the programs use have meaning here.
constexpr unsigned GMEM_FIXED = 0x0000;
constexpr unsigned GMEM_MOVEABLE = 0x0002;
constexpr unsigned GMEM_ZEROINIT = 0x0040;
constexpr unsigned GMEM_DDESHARE = 0x2000;
constexpr unsigned GHND = GMEM_MOVEABLE | GMEM_ZEROINIT;
constexpr unsigned GPTR = GMEM_FIXED | GMEM_ZEROINIT;
// This layer's own flag: the caller writes every byte before anything reads it, so the block is
// not zero-filled. A picture-sized block may then still hold an earlier picture's bytes.
constexpr unsigned GMEM_NOZEROFILL = 0x00010000;

// Blocks of at least this many bytes are picture-sized: when freed, their memory is kept for the
// next block of about the same size instead of going back to the system, so that a batch of photos
// does not map and first-touch a fresh frame for every picture. The kept memory is bounded by the
// most picture memory that was in use at once (the working set of every thread framing photos)
// and by a share of the machine's memory, and is returned to the system after a few seconds unused.
constexpr std::size_t kPictureBlockMinBytes = std::size_t { 1 } << 20;

// Returns null on failure (zero bytes is allowed and gives a valid empty block).
HGLOBAL GlobalAlloc(unsigned flags, std::size_t bytes);
// Resizes the block; the data may move. The grown tail is zeroed whatever the flags say.
// Returns the handle (unchanged) or null on failure, leaving the block as it was.
HGLOBAL GlobalReAlloc(HGLOBAL block, std::size_t bytes, unsigned flags);
// Returns the data address and raises the lock count; null for a null handle.
void* GlobalLock(HGLOBAL block);
// Lowers the lock count; returns true while the block stays locked.
bool GlobalUnlock(HGLOBAL block);
// Current lock count (0 for a null handle).
unsigned GlobalLockCount(HGLOBAL block);
// Size in bytes as allocated (0 for a null handle).
std::size_t GlobalSize(HGLOBAL block);
// Frees the block whatever its lock count; returns null on success.
HGLOBAL GlobalFree(HGLOBAL block);
// The handle of a block from an address returned by GlobalLock; null for any other address.
HGLOBAL GlobalHandle(const void* data);
// Working memory outside any handle (a layer's transparency, a pixel buffer) from the same store:
// picture-sized requests reuse kept areas. Not zero-filled; null on failure. Freed only with
// FreePictureMemory (null is allowed).
void* AllocPictureMemory(std::size_t bytes);
void FreePictureMemory(void* data);
// Resizes such memory, keeping its first bytes; null on failure, leaving it as it was.
void* ReallocPictureMemory(void* data, std::size_t bytes);
// Returns every kept picture-sized area to the system now.
void ReleaseKeptPictureMemory();
// Bytes of picture-sized memory kept for reuse at the moment.
std::size_t KeptPictureMemoryBytes();
// The most bytes the store keeps at the moment.
std::size_t KeptPictureMemoryBound();

// Scoped lock of a block: unlocks on destruction. data() is null when the lock failed.
class GlobalLockGuard {
public:
    explicit GlobalLockGuard(HGLOBAL block) : block_(block), data_(GlobalLock(block)) {}
    ~GlobalLockGuard()
    {
        if (data_)
            GlobalUnlock(block_);
    }
    GlobalLockGuard(const GlobalLockGuard&) = delete;
    GlobalLockGuard& operator=(const GlobalLockGuard&) = delete;

    void* data() const { return data_; }
    std::uint8_t* bytes() const { return static_cast<std::uint8_t*>(data_); }
    explicit operator bool() const { return data_ != nullptr; }

private:
    HGLOBAL block_;
    void* data_;
};

} // namespace platform

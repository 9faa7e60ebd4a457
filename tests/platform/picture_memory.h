// Picture-sized memory left dirty by an earlier picture, the check that a DIB's row padding does
// not show it, and a block's bytes to compare.
#pragma once

#include "platform/gdi.h"
#include "platform/memory.h"

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <vector>

namespace testsupport {

// Every byte of the block.
inline std::vector<std::uint8_t> BlockBytes(platform::HGLOBAL block)
{
    platform::GlobalLockGuard lock(block);
    return std::vector<std::uint8_t>(lock.bytes(), lock.bytes() + platform::GlobalSize(block));
}

// The next picture-sized block of `bytes` then comes from a kept area full of 0xAB.
inline void LeaveDirtyPictureMemory(std::size_t bytes)
{
    platform::ReleaseKeptPictureMemory();
    platform::HGLOBAL block = platform::GlobalAlloc(platform::GMEM_MOVEABLE | platform::GMEM_NOZEROFILL, bytes);
    std::memset(platform::GlobalLock(block), 0xAB, bytes);
    platform::GlobalUnlock(block);
    platform::GlobalFree(block);
}

// True when every byte of every row past its last whole byte of pixels is zero, and so is a
// partly used last byte's unused bits (of an information-header DIB with colour table `tableBytes`).
inline bool RowPaddingIsZero(platform::HGLOBAL dib, std::size_t tableBytes)
{
    platform::GlobalLockGuard lock(dib);
    const auto* info = static_cast<const platform::BITMAPINFOHEADER*>(lock.data());
    const std::int64_t rowBytes = platform::DibRowBytes(info->biWidth, info->biBitCount);
    const std::int64_t bits = std::int64_t(info->biWidth) * info->biBitCount;
    const std::uint8_t* row = lock.bytes() + info->biSize + tableBytes;
    for (int y = 0; y < info->biHeight; ++y, row += rowBytes) {
        if (bits % 8 && (row[bits / 8] & (0xFF >> (bits % 8))) != 0)
            return false;
        for (std::int64_t i = (bits + 7) / 8; i < rowBytes; ++i)
            if (row[i] != 0)
                return false;
    }
    return true;
}

} // namespace testsupport

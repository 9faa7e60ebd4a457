// Windows metafiles (.wmf) drawn into pixels for both programs and the player, through libwmf.
#pragma once

#include "platform/gdi.h"
#include "platform/memory.h"

#include <cstdint>
#include <span>
#include <string>

namespace platform {

// True when the bytes start as a Windows metafile: the placeable header's key, or a plain
// header (memory or disk type, nine words long, a known version).
bool LooksLikeWindowsMetafile(std::span<const std::uint8_t> picture);

// The picture's own size in pixels at 96 dots per inch: from the placeable header's bounds and
// units per inch, or for a file without one its logical units taken as pixels. 0 by 0 when the
// bytes are no sound Windows metafile or the size is past what a picture may have.
SIZE WindowsMetafileSize(std::span<const std::uint8_t> picture);

// The picture stretched to width by height over white into a new 24-bit packed DIB. Null for
// bytes that are no sound Windows metafile, a size past what a picture may have, or a file the
// library cannot play. A `continueFlag` that turns 0 stops the playing.
HGLOBAL RenderWindowsMetafile(
    std::span<const std::uint8_t> picture, int width, int height, const int* continueFlag = nullptr);

// A Windows metafile file drawn at its own size; null as above.
HGLOBAL ReadWindowsMetafileFile(const std::string& path);

} // namespace platform

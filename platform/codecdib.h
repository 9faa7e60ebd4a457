// The packed-DIB basics the format codecs shared by both programs need: a new block, rows
// addressed from the top and a check that a block handed to a writer is what its header says.
#pragma once

#include "platform/gdi.h"
#include "platform/memory.h"

#include <cstddef>
#include <cstdint>

namespace platform {

// The most pixels any picture reader accepts, refused from the header before memory is set aside:
// 2^28 pixels are 768 MB at 24 bits, far beyond any photo, yet a few bytes of header can claim them.
constexpr std::int64_t kMaxPicturePixels = std::int64_t { 1 } << 28;

// A packed DIB with a 40-byte header, a colour table of 2^bits entries for depths up to 8 and
// rows padded to 4 bytes; zero-filled unless the caller writes every byte itself. Null for
// sizes above 65535 either way, depths other than 1, 4, 8 and 24, or no memory.
HGLOBAL NewCodecDib(int width, int height, int bits, bool zeroFill = true);

// Row y counted from the top of an uncompressed DIB with an information header.
std::uint8_t* CodecDibRow(void* header, int y);
const std::uint8_t* CodecDibRow(const void* header, int y);

// True for a block of `size` bytes with a 40-byte header, positive width and height up to
// 65535, no compression, a depth of 1, 4, 8 or 24, and its colour table and rows inside it.
bool IsPlainCodecDib(const void* block, std::size_t size);

// Entries of the colour table that the header declares (at most 2^bits; none above 8 bits).
unsigned CodecDibColors(const void* header);

} // namespace platform

// The stored form of a metafile picture that the documents of both programs keep: the 22-byte
// placeable-metafile header, the picture's byte count and its bytes.
#pragma once

#include "platform/archive.h"

#include <array>
#include <cstdint>
#include <optional>
#include <vector>

namespace platform {

// Key, handle, bounding box, units per inch, reserved and checksum, little-endian.
using PlaceableHeader = std::array<std::uint8_t, 22>;

// Storing writes the header, the count and the bytes; no picture, or one too large for the
// 32-bit count, is stored as a count of 0. Loading replaces the header and, for a count other
// than 0, the picture; a count of 0 leaves the picture held. A header or count cut short, or a
// count beyond the data, throws the archive's end-of-file exception before anything is
// allocated, with both left as they were.
void SerializeStoredMetafile(CArchive& ar, PlaceableHeader& header, std::optional<std::vector<std::uint8_t>>& picture);

} // namespace platform

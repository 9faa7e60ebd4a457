// Run-length coding of palette indices in the BI_RLE8 and BI_RLE4 forms of packed DIBs.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

namespace platform {

// Appends width x height indices (one byte per pixel, rows in stored order, bottom row first)
// as run-length data: every row closed by an end-of-line code, the last by end-of-bitmap. With
// `four` the indices are nibbles (BI_RLE4), else bytes (BI_RLE8).
void EncodeRle(const std::uint8_t* indices, int width, int height, bool four, std::vector<std::uint8_t>& out);

// Expands `size` bytes of run-length data into width x height indices laid out as EncodeRle
// takes them. Pixels the data skips with a delta keep what the buffer held; runs past a row's
// end are cut there, and moving past the last row ends the picture. False when the data runs
// out before its end-of-bitmap code while pixels are still owed (a cut file): the caller must
// not show the rows that never came. With null `indices` the data is only checked.
bool DecodeRle(const std::uint8_t* data, std::size_t size, bool four, int width, int height, std::uint8_t* indices);

} // namespace platform

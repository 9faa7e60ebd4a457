// Photo CD image packs: the base images (Base/16, Base/4, Base and Base/64 made from Base/16)
// decoded from their uncompressed luma and chroma data, and 4Base and 16Base from the
// Huffman-coded residuals the pack adds to them. Plain data in and out, so that any program can
// use it.
#pragma once

#include "platform/memory.h"

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace platform {

enum class PhotoCdStatus {
    Ok,
    NotPhotoCd, // no image pack signature
    Truncated, // the file ends inside the image data or its residuals
    Corrupt, // the residuals break their own rules (a bad table, code, plane or row)
    NotStored, // the pack holds no such resolution (64Base never: it lives in files of its own)
};

struct PhotoCdPicture {
    int width = 0;
    int height = 0;
    std::vector<std::uint8_t> bgr; // rows from the top, three bytes a pixel, no padding
};

// Resolution indices, each twice the size of the one before.
constexpr int kPhotoCdBase64th = 0; // 96 x 64
constexpr int kPhotoCdBase16th = 1; // 192 x 128
constexpr int kPhotoCdBaseQuarter = 2; // 384 x 256
constexpr int kPhotoCdBase = 3; // 768 x 512
constexpr int kPhotoCd4Base = 4;
constexpr int kPhotoCd16Base = 5;
constexpr int kPhotoCd64Base = 6;

// Decodes the image pack's image at the resolution index (0..6), turned upright as the pack's
// rotation says (portrait pictures come out taller than wide).
PhotoCdStatus DecodePhotoCd(const std::uint8_t* data, std::size_t size, int index, PhotoCdPicture& picture);

// The file's image pack at the resolution index (any value outside 0..6 means 3, Base) as a new
// 24-bit packed DIB, or null when the file is no image pack, ends early, has broken residuals,
// or does not hold that resolution.
HGLOBAL LoadPhotoCdDib(const std::string& path, int index);

} // namespace platform

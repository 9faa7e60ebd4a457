// BMP, DIB and RLE files: a 14-byte file header and a packed DIB.
#pragma once

#include "platform/memory.h"

#include <cstdint>
#include <string>

namespace app {

class ImageDocument;

// Reads a BMP file (or a bare packed DIB) into a new packed DIB with its rows bottom-up; RLE data
// stays compressed. The outputs, when given, receive the header's compression and bit count.
// Null when the file cannot be opened or is not a sound bitmap.
platform::HGLOBAL ReadBmpFile(
    const std::string& path, std::uint32_t* compression = nullptr, std::uint32_t* bitCount = nullptr);

// Writes the DIB with a file header. With a document whose horizontal resolution differs from the
// default, both resolution fields of the DIB are set from it first. 1 written, 0 failed.
int WriteBmpFile(platform::HGLOBAL dib, const std::string& path, ImageDocument* document);

} // namespace app

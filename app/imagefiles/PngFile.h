// PNG files through libpng.
#pragma once

#include "platform/gdi.h"
#include "platform/memory.h"

#include <cstdint>
#include <string>

namespace app {

class CDibImage;
class ImageDocument;

// Reads the file into a new picture holding a 24-bit DIB (and an alpha plane for files with
// transparency), owned by the caller; null on failure. `interlaced` becomes 1 for an interlaced
// file and is left alone otherwise; `transparentColor` is -1 unless a fully transparent palette
// pixel is found; `sourceDepth` is 8 for palette files and 24 for all others. With a document,
// the pHYs density becomes its resolution.
CDibImage* ReadPngFile(const std::string& path, int* interlaced, platform::COLORREF* transparentColor, int* sourceDepth,
    ImageDocument* document);

// Writes a DIB of up to 8 bits (palette) or 24 bits (RGB, or RGBA with an alpha plane of width x
// height bytes from the top row). With `transparency` set, the palette entry nearest to the
// transparent colour (white for -1) becomes transparent. 1 written, 0 failed.
int WritePngFile(const std::string& path, platform::HGLOBAL dib, const std::uint8_t* alpha, int interlace,
    int transparency, platform::COLORREF transparentColor, ImageDocument* document);

} // namespace app

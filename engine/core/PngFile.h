// The engine's PNG files over the codec shared with the main program (platform/png.h).
#pragma once

#include "platform/gdi.h"
#include "platform/memory.h"

#include <atomic>
#include <cstdint>
#include <string>

namespace engine {

class CDibImage;
class CImageDoc;

// A new 24-bit image of the file, with an alpha buffer when the file carries transparency, or
// null. `interlace` becomes 1 for an interlaced file; `transparentColor` is -1 unless a palette
// entry of alpha 0 is in use; `sourceDepth` is 8 for palette files, else 24. With a document, a
// pHYs density in metres becomes both its resolutions.
CDibImage* ReadPngFile(const std::string& path, int* interlace, platform::COLORREF* transparentColor,
    int* sourceDepth, CImageDoc* document);

// The picture of an RGB or palette file (others give null) for a thumbnail, as a new 24-bit packed
// DIB without alpha; palette pixels made clear take the file's background colour when it names
// one. `colour` receives the transparent colour of an RGB file, else the background colour, else
// -1; `transparency` whether the file has a tRNS chunk. A stop flag that reads 0 (before, during
// or after the read: it is asked after every row) gives null.
platform::HGLOBAL ReadPngThumbnail(const std::string& path, platform::COLORREF* colour, int* interlace,
    int* transparency, const int* stop);
// The same for the browser's thumbnail workers, whose run flag is atomic.
platform::HGLOBAL ReadPngThumbnail(const std::string& path, platform::COLORREF* colour, int* interlace,
    int* transparency, const std::atomic<std::int32_t>& stop);

// Writes a palette DIB (with the palette entry nearest the transparent colour marked transparent
// when transparency is set) or a 24-bit DIB, as RGBA with an alpha buffer. With a document, pHYs
// carries its horizontal resolution. 1 written, 0 failed.
int WritePngFile(const std::string& path, platform::HGLOBAL image, const std::uint8_t* alpha, int interlace,
    int transparency, platform::COLORREF transparentColor, CImageDoc* document);

} // namespace engine

// The engine's TIFF files over the codec shared with the main program (platform/tiff.h).
#pragma once

#include "platform/memory.h"

#include <atomic>
#include <cstdint>
#include <string>

namespace engine {

class CDibImage;
class CImageDoc;

// The first image of the file as a new image (24 bits for RGB and every kind libtiff decodes to
// RGBA, 8 bits for grey and palette files, with an alpha buffer when the file has alpha), or
// null. Needs a document: it receives the colour profile ("tif_icc_profile"), the description
// ("comment", at most 240 characters), the compression and the resolution, and each sample past
// colour and alpha as a channel named "TIFF Channel". The orientation tag turns the result.
CDibImage* ReadTiffFile(const std::string& path, CImageDoc* document);

// The first image of a file for a thumbnail: grey, palette or RGB files only (others, and files
// libtiff decodes only as RGBA, give null), as a new packed DIB of 8 bits (grey or the colour
// map) or 24, turned as the orientation tag says; alpha is dropped. A stop flag that reads 0 (before,
// during or after the read: it is asked before every strip or tile) gives null.
platform::HGLOBAL ReadTiffSimple(const std::string& path, const int* stop);
// The same for the browser's thumbnail workers, whose run flag is atomic.
platform::HGLOBAL ReadTiffSimple(const std::string& path, const std::atomic<std::int32_t>& stop);

// Writes a palette image (one index a byte, a 256-entry colour map) or a 24-bit image with red
// first (RGBA with associated alpha when an alpha buffer is given) in the document's compression,
// with its resolution, comment and colour profile. 1 written, 0 failed.
int WriteTiffFile(const std::string& path, platform::HGLOBAL image, const std::uint8_t* alpha, CImageDoc* document);

} // namespace engine

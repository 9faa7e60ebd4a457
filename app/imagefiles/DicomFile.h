// DICOM medical images: uncompressed little-endian pixel data and lossless JPEG frames, one page
// per frame, and embedded baseline JPEG streams. There is no writer.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace app {

class CDibImage;
class ImageDocument;

// Reads the file into a chain of pages (8 bits with a palette, 24 bits for colour, 24 bits with
// an alpha plane for four samples); the first page is returned and owns the rest, or null for a
// bad file. The document, when given, receives the page count (not when only the first page is
// read, nor for an embedded baseline JPEG), or that JPEG's markers and progressive flag.
CDibImage* ReadDicomFile(const std::string& path, ImageDocument* document, int firstPageOnly);
// Columns and rows of the image; false when the header cannot be read or either is 0.
bool ReadDicomSize(const std::string& path, std::int32_t size[2]);

// Makes the palette (three bytes an entry, blue, green, red) max(count, 256) entries long and
// sets its first `count` entries to a grey ramp from black to white. False when memory is short.
bool MakeGrayRamp(std::vector<std::uint8_t>& palette, std::size_t count);

} // namespace app

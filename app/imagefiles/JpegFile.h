// JPEG files: pixel decoding into packed DIBs, header and marker reading, and the two writers.
#pragma once

#include "app/image/NamedDataBlock.h"
#include "platform/memory.h"

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>

namespace app {

class ImageDocument;

// Decodes the file into a new 24-bit packed DIB, or null, with the pixels as stored.
// `progressive` receives 1 for a progressive file, else 0, and `orientation` the Exif
// orientation (both only on success). With a document, a JFIF density that names its unit, or
// else the Exif resolution, becomes the document's resolution. A failed DIB allocation is told to the user once until
// the next one succeeds.
platform::HGLOBAL ReadJpegFile(
    const std::string& path, int* progressive = nullptr, int* orientation = nullptr, ImageDocument* document = nullptr);
// Decodes a complete JPEG stream held in memory; silent on every failure.
platform::HGLOBAL DecodeJpegMemory(const std::uint8_t* data, std::size_t length);
// ReadJpegFile for a stream held in memory (a JPEG embedded in another file).
platform::HGLOBAL ReadJpegBytes(const std::uint8_t* data, std::size_t length, int* progressive = nullptr);

// Reads the header and leaves width, height, progressive flag and orientation in LastJpegInfo.
bool ReadJpegHeader(const std::string& path);
// Reads the header with its COM and APPn markers into the document's named blocks and takes the
// JFIF density as the document's resolution. False when the file cannot be opened or is not a JPEG.
bool ReadJpegMarkers(const std::string& path, ImageDocument* document);
// ReadJpegMarkers for a stream held in memory.
bool ReadJpegMarkerBytes(const std::uint8_t* data, std::size_t length, ImageDocument* document);

// Writes a 24-bit DIB with a 40-byte header and no compression, with the comment (when not null
// or empty) and, when both are above 0, the density in dots per inch (else no unit, 1:1).
// 1 written, 0 failed.
int WriteJpegToFile(platform::HGLOBAL dib, const std::string& path, int quality, int progressive, const char* comment,
    int densityX, int densityY);
// Writes a 24-bit or 8-bit palette DIB with the document's resolution as its density (no unit,
// 1:1, while the resolution is not known) and its comment, ICC
// profile, IPTC and APPn blocks as markers (APP2 only with keepColorProfile). 1 written, 0 failed.
int WriteJpegWithMarkers(const std::string& path, platform::HGLOBAL dib, int quality, int progressive,
    ImageDocument* document, int keepColorProfile);

using platform::NewMetadataBlock;

} // namespace app

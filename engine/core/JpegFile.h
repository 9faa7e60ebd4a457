// The engine's JPEG files over the shared codec (platform/jpeg.h): pixel decoding and encoding,
// the header pass that keeps markers in the owner document's named data blocks, and the
// marker-keeping writer; also the creation of named data blocks for every engine format.
#pragma once

#include "platform/memory.h"
#include "platform/namedblock.h"

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace engine {

class CImageDoc;
using platform::HGLOBAL;
using platform::NamedDataBlock;
using platform::TaggedBytes;

// Kinds of named data blocks: the bytes themselves, or a marker (inner name and bytes).
constexpr int kBlockBytes = 0;
constexpr int kBlockMarker = 1;

// A new block with a copy of `size` bytes (none when the size is 0); a marker block takes the
// block's name as its inner name. Null when the name is null.
std::unique_ptr<NamedDataBlock> NewNamedDataBlock(
    const char* name, std::uint8_t flags, std::uint32_t size, const void* bytes, int kind);
// A marker block with its own inner name.
std::unique_ptr<NamedDataBlock> NewNamedDataBlock(const char* name, std::uint8_t flags, TaggedBytes marker);

// A new 24-bit packed DIB of the file, or null; `progressive` (may be null) receives whether the
// stream is progressive.
HGLOBAL ReadJpegFromFile(const std::string& path, int* progressive);
// Decodes a stream in memory; the stream's progressive flag goes to the settings block.
HGLOBAL DecodeJpegMemory(const std::uint8_t* bytes, std::size_t count);
// Encodes an uncompressed 24-bit DIB into `out`. 1 written, 0 failed.
int EncodeJpegMemory(HGLOBAL image, int quality, int progressive, std::vector<std::uint8_t>& out);

// The header pass: the document receives the file's comment, APPn, IPTC and sound blocks, and
// its resolution from a JFIF density. 1 after the pass, 0 when the file cannot be read or is no JPEG.
int ReadJpegMarkers(const std::string& path, CImageDoc* document);
// Writes the image (24-bit, or any other depth through 24 bits) with the document's resolution
// and its comment, ICC profile, IPTC and APPn blocks as markers; APP2 only with keepApp2.
// Without optimizeCoding the standard Huffman tables are written. 1 written, 0 failed.
int WriteJpegWithMarkers(const std::string& path, HGLOBAL image, int quality, int progressive, CImageDoc* document,
    int keepApp2, int optimizeCoding = 1);
// Writes an uncompressed 24-bit DIB with a 40-byte header, with the comment and, when both are
// non-zero, the resolution in dots per inch. 1 written, 0 failed (other images are refused).
int WriteJpegToFile(HGLOBAL image, const std::string& path, int quality, int progressive, const char* comment,
    int horizontalResolution, int verticalResolution, int optimizeCoding = 1);

} // namespace engine

// Portable anymaps: bitmaps, greymaps and pixmaps, plain (P1-P3) and raw (P4-P6), and 3-3-2
// colour thumbnails (P7); several images one after another make several pages. netpbm's PAM,
// also "P7" but with a header of keyword lines, is not read.
#pragma once

#include <cstdint>
#include <string>

namespace app {

class CDibImage;
class ImageDocument;
struct ByteStream;

// Reads the file into a chain of pages (8 bits with a palette, 24 bits for pixmaps); the first
// page is returned and owns the rest, or null for a bad file. The document, when given, receives
// every comment as a "comment" block and the page count (not when only the first page is read).
CDibImage* ReadPnmFile(const std::string& path, ImageDocument* document, int firstPageOnly);
// The first image's width and height; false when the file is no anymap.
bool ReadPnmSize(const std::string& path, std::int32_t size[2]);

} // namespace app

// PCX pictures (one image) and DCX files (up to 1023 PCX pages behind a page table).
#pragma once

#include "platform/memory.h"

#include <cstdint>
#include <string>

namespace app {

class CDibImage;
class ImageDocument;

// Reads a PCX file into a new packed DIB of 1, 4, 8 or 24 bits, or null. With a continue flag,
// the read gives up (null) as soon as the flag reads 0 after a scan line.
platform::HGLOBAL ReadPcxFile(const std::string& path, const std::int32_t* continueFlag = nullptr);

// Reads a DCX file into a chain of pages (8 or 24 bits, 4-plane pages with alpha); the first
// page is returned and owns the rest. The document, when given, receives the resolution and the
// page count (not when only the first page is read). Null for a bad file, with nothing kept.
CDibImage* ReadDcxFile(const std::string& path, ImageDocument* document, int firstPageOnly);
// The first page's width and height; false when the file is no DCX.
bool ReadDcxSize(const std::string& path, std::int32_t size[2]);

// Writes a 1, 4, 8 or 24-bit packed DIB as a run-length coded version-5 PCX file. 1 on success.
int WritePcxFile(platform::HGLOBAL dib, const std::string& path);

} // namespace app

// PCX pictures (one image) and DCX files (up to 1023 PCX pages behind a page table).
#pragma once

#include "platform/memory.h"
#include "platform/pcx.h"

#include <cstdint>
#include <string>

namespace app {

class CDibImage;
class ImageDocument;

// PCX reading and writing are shared with the engine.
using platform::ReadPcxFile;
using platform::WritePcxFile;

// Reads a DCX file into a chain of pages (8 or 24 bits, 4-plane pages with alpha); the first
// page is returned and owns the rest. The document, when given, receives the resolution and the
// page count (not when only the first page is read). Null for a bad file, with nothing kept.
CDibImage* ReadDcxFile(const std::string& path, ImageDocument* document, int firstPageOnly);
// The first page's width and height; false when the file is no DCX.
bool ReadDcxSize(const std::string& path, std::int32_t size[2]);

} // namespace app

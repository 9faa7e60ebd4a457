// Palette files: nothing but colours, three bytes (red, green, blue) per entry, no header, no
// count. Readers take at most 256 entries.
#pragma once

#include "platform/gdi.h"

#include <string>

namespace engine {

constexpr unsigned kPaletteFileMaxEntries = 256;

enum class PaletteFileStatus { Ok, OpenFailed, ReadError };

struct PaletteFileLoad {
    PaletteFileStatus status = PaletteFileStatus::Ok;
    // Whole entries read (also those read before a read error).
    unsigned count = 0;
};

// Reads up to 256 entries into the table, stopping at the first entry that is not whole; the
// bytes of such a last entry still land in it, uncounted. Flags bytes are left alone, and bytes
// beyond the 256th entry are never read.
PaletteFileLoad LoadPaletteFile(const std::string& path, platform::PALETTEENTRY (&entries)[kPaletteFileMaxEntries]);
// Writes the entries' red, green and blue, replacing the file only once all of it is written.
// False when the file could not be written (an existing one is then left as it was).
bool SavePaletteFile(const std::string& path, const platform::PALETTEENTRY* entries, unsigned count);

} // namespace engine

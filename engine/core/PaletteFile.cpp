// Reading and writing palette files.
#include "engine/core/PaletteFile.h"

#include "platform/files.h"

#include <algorithm>
#include <cstdio>
#include <memory>

namespace engine {

// Moves palette entries between memory and a bare run of red, green and blue bytes. Loading reads
// at most 768 bytes in one go and derives the entry count from how many arrived, so a short file
// is not an error. Saving builds the same byte order in memory first and hands it over in a single
// call.
PaletteFileLoad LoadPaletteFile(const std::string& path, platform::PALETTEENTRY (&entries)[kPaletteFileMaxEntries])
{
    PaletteFileLoad result;
    std::unique_ptr<std::FILE, int (*)(std::FILE*)> file(std::fopen(path.c_str(), "rb"), std::fclose);
    if (!file) {
        result.status = PaletteFileStatus::OpenFailed;
        return result;
    }
    // Only as much as 256 entries take is ever read, whatever the file's length.
    std::uint8_t bytes[kPaletteFileMaxEntries * 3];
    std::size_t got = std::fread(bytes, 1, sizeof bytes, file.get());
    if (got < sizeof bytes && std::ferror(file.get()))
        result.status = PaletteFileStatus::ReadError;
    result.count = static_cast<unsigned>(got / 3);
    for (unsigned i = 0; i < result.count; ++i) {
        entries[i].peRed = bytes[3 * i];
        entries[i].peGreen = bytes[3 * i + 1];
        entries[i].peBlue = bytes[3 * i + 2];
    }
    // An incomplete last entry keeps the bytes that arrived.
    std::size_t rest = got % 3;
    // With 7 bytes read, count is 2 and rest is 1, so only entries[2].peRed changes; its green and
    // blue keep their former values.
    if (rest > 0 && result.count < kPaletteFileMaxEntries) {
        entries[result.count].peRed = bytes[3 * result.count];
        if (rest > 1)
            entries[result.count].peGreen = bytes[3 * result.count + 1];
    }
    return result;
}

bool SavePaletteFile(const std::string& path, const platform::PALETTEENTRY* entries, unsigned count)
{
    // Capped to what the loader takes back; a larger count is cut without notice.
    count = std::min(count, kPaletteFileMaxEntries);
    std::string bytes;
    bytes.reserve(count * 3);
    for (unsigned i = 0; i < count; ++i) {
        bytes.push_back(static_cast<char>(entries[i].peRed));
        bytes.push_back(static_cast<char>(entries[i].peGreen));
        bytes.push_back(static_cast<char>(entries[i].peBlue));
    }
    return platform::WriteFileReplacing(path, bytes);
}

} // namespace engine

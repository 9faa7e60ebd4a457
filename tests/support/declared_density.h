// The density a PNG or BMP file declares, as the file stores it.
#pragma once

#include <cstdint>
#include <fstream>
#include <iterator>
#include <string>

namespace testsupport {

// Pixels per metre across: the pHYs chunk's, or the bitmap header's horizontal field; -1 when the
// file declares none.
inline long DeclaredPixelsPerMetre(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    const std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    auto byte = [&](std::size_t i) { return long(std::uint8_t(bytes[i])); };
    if (bytes.compare(0, 2, "BM") == 0 && bytes.size() >= 42)
        return byte(38) | byte(39) << 8 | byte(40) << 16 | byte(41) << 24;
    const std::size_t at = bytes.find("pHYs");
    if (at == std::string::npos || at + 8 > bytes.size())
        return -1;
    return byte(at + 4) << 24 | byte(at + 5) << 16 | byte(at + 6) << 8 | byte(at + 7);
}

} // namespace testsupport

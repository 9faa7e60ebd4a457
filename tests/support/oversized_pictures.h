// Run-length TGA and PCX files whose headers claim huge pictures, for the readers of both programs:
// a few bytes of header can ask for gigabytes, and runs let a small file fill them.
#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <string>

namespace testsupport {

// The most one allocation may take while such a file is refused: the file itself is read whole
// (a few megabytes), the picture it claims is never set aside.
constexpr std::size_t kRefusalAllocationLimit = std::size_t { 16 } << 20;

// Width and height just past 2^28 pixels, which a sound file of a few megabytes of runs can fill.
constexpr int kJustTooWide = 16385;
constexpr int kJustTooTall = 16384;

// A colour-mapped run-length TGA (one black map entry) whose runs give `pixels` pixels of index 0.
inline std::string IndexedRunLengthTga(int width, int height, std::uint64_t pixels)
{
    std::string out(18, '\0');
    out[1] = 1; // colour map present
    out[2] = 9; // colour-mapped, run-length coded
    out[5] = 1; // one map entry
    out[7] = 24;
    out[12] = static_cast<char>(width);
    out[13] = static_cast<char>(width >> 8);
    out[14] = static_cast<char>(height);
    out[15] = static_cast<char>(height >> 8);
    out[16] = 8;
    out.append(3, '\0');
    for (std::uint64_t left = pixels; left > 0;) {
        const std::uint64_t run = std::min<std::uint64_t>(left, 128);
        out.push_back(static_cast<char>(0x80 | (run - 1)));
        out.push_back('\0');
        left -= run;
    }
    return out;
}

// A 1-bit run-length PCX whose runs give `bytes` bytes of 0.
inline std::string MonoRunLengthPcx(int width, int height, std::uint64_t bytes)
{
    std::string out(128, '\0');
    const int bytesPerLine = ((width + 15) / 16) * 2;
    out[0] = 10;
    out[1] = 5;
    out[2] = 1;
    out[3] = 1;
    out[8] = static_cast<char>(width - 1);
    out[9] = static_cast<char>((width - 1) >> 8);
    out[10] = static_cast<char>(height - 1);
    out[11] = static_cast<char>((height - 1) >> 8);
    out[65] = 1;
    out[66] = static_cast<char>(bytesPerLine);
    out[67] = static_cast<char>(bytesPerLine >> 8);
    for (std::uint64_t left = bytes; left > 0;) {
        const std::uint64_t run = std::min<std::uint64_t>(left, 63);
        out.push_back(static_cast<char>(0xC0 | run));
        out.push_back('\0');
        left -= run;
    }
    return out;
}

// Bytes of the 1-bit scan lines of a PCX of the size.
inline std::uint64_t MonoPcxDataBytes(int width, int height)
{
    return std::uint64_t((width + 15) / 16) * 2 * height;
}

} // namespace testsupport

// PCX pictures (one image), shared by both programs, and the pieces of the format that the main
// program's DCX reader builds on.
#pragma once

#include "platform/continueflag.h"
#include "platform/memory.h"

#include <cstddef>
#include <cstdint>
#include <string>

namespace platform {

constexpr std::size_t kPcxHeaderSize = 128;
// A count byte with its two top bits set repeats the next byte up to 63 times: no run-length
// data expands its bytes more than 32-fold.
constexpr std::uint64_t kPcxMaxExpansion = 32;

struct PcxHeader {
    int manufacturer = 0, version = 0, encoding = 0, bitsPerPixel = 0, planes = 0;
    int width = 0, height = 0, resolutionX = 0, resolutionY = 0, bytesPerLine = 0;
    const std::uint8_t* palette = nullptr; // 16 entries of red, green, blue
};

// The header at `at`; false when the data holds no whole header or the picture is empty.
bool ParsePcxHeader(const std::string& data, std::size_t at, PcxHeader& h);

// Run-length (or raw) bytes from a position on. A run that fills the requested bytes goes on
// into the next request, so runs may cross scan lines.
class PcxRuns {
public:
    PcxRuns(const std::string& data, std::size_t pos, bool rle)
        : data_(reinterpret_cast<const std::uint8_t*>(data.data())), size_(data.size()), pos_(pos), rle_(rle)
    {
    }
    // False when the data ends before `n` bytes are had.
    bool Fill(std::uint8_t* out, std::size_t n);
    std::size_t Position() const { return pos_; }

private:
    const std::uint8_t* data_;
    std::size_t size_;
    std::size_t pos_;
    bool rle_;
    std::size_t pending_ = 0;
    std::uint8_t value_ = 0;
};

// True when run-length data after `start` could hold `bytes` decoded bytes at all.
bool PcxDataCanHold(const std::string& data, std::size_t start, std::uint64_t bytes);
// Bytes of `width` pixels of `bits` each, rounded up.
std::size_t PcxBytesFor(int width, int bits);
// Pixel x's colour index of planar 1-bit data: bit k from plane k.
unsigned PcxPlanarIndex(const std::uint8_t* line, int bytesPerLine, int planes, int x);

// Whether a 1-bit picture's 48-byte header palette holds its own two colours: entries 0 and 1
// differ and the rest is empty. Otherwise the picture is black on white.
bool HasTwoHeaderColours(const std::uint8_t* palette);

// Reads a PCX file into a new packed DIB of 1, 4, 8 or 24 bits, or null. A 1-bit file shows the
// two colours of its header when the header holds just those, else black and white. With a
// continue flag, the read gives up (null) as soon as the flag reads 0 after a scan line.
HGLOBAL ReadPcxFile(const std::string& path, ContinueFlag continueFlag = nullptr);

// Writes a 1, 4, 8 or 24-bit packed DIB as a run-length coded version-5 PCX file; a 1-bit
// picture as four 1-bit planes, so that its two colours hold. 1 on success.
int WritePcxFile(HGLOBAL dib, const std::string& path);

} // namespace platform

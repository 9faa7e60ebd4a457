// Shared by the image file tests: fixture paths, reference decodes and a plain DIB decoder.
#pragma once

#include "platform/memory.h"

#include <cstdint>
#include <string>
#include <vector>

namespace testsupport {

// Frees a packed DIB at the end of a scope.
struct Handle {
    platform::HGLOBAL h;
    explicit Handle(platform::HGLOBAL handle)
        : h(handle)
    {
    }
    ~Handle();
    Handle(const Handle&) = delete;
    Handle& operator=(const Handle&) = delete;
};

std::string Fixture(const std::string& name);
std::string ReadBytes(const std::string& path);
void WriteBytes(const std::string& path, const std::string& bytes);

// A netpbm reference decode (P4, P5, P6 or P7) with its samples as stored (maxval 255 or 65535).
struct Pnm {
    int width = 0;
    int height = 0;
    int depth = 0; // samples per pixel
    int maxval = 0;
    std::vector<std::uint16_t> samples;
};
Pnm ReadPnm(const std::string& path);

// Top-down interleaved RGB of any packed DIB (1 to 32 bits, RLE4, RLE8, bit fields); RLE pixels
// that the data leaves out take index 0.
std::vector<std::uint8_t> DibToRgb(platform::HGLOBAL dib, int* width = nullptr, int* height = nullptr);
// One sample of a reference in 8 bits: 16-bit samples rounded, fewer bits scaled up.
std::uint8_t PnmSample8(const Pnm& pnm, std::size_t index);
// The RGB samples of a reference in 8 bits.
std::vector<std::uint8_t> PnmRgb(const Pnm& pnm);
// Largest absolute difference of two equally long sample lists (255 + 1 when the sizes differ).
int MaxDifference(const std::vector<std::uint8_t>& a, const std::vector<std::uint8_t>& b);

} // namespace testsupport

// Truevision TGA pictures, shared by both programs: colour-mapped, true-colour and grey, raw or
// run-length coded.
#pragma once

#include "platform/continueflag.h"
#include "platform/memory.h"

#include <cstddef>
#include <cstdint>
#include <string>

namespace platform {

// Reads one TGA file; the object holds the run-length packet state while the file is read.
class CTga {
public:
    CTga() = default;
    virtual ~CTga() = default;

    // A new packed DIB of 1, 4, 8 or 24 bits (alpha is dropped), or null. With a continue flag
    // the read gives up (null) when the flag reads 0 before a row.
    HGLOBAL Read(const std::string& path, ContinueFlag continueFlag = nullptr);

private:
    const std::uint8_t* ReadPixel(int bytes);
    bool ReadIndexRow(std::uint8_t* row, int count);
    bool ReadRgbRow(std::uint8_t* row, int width, int bytes);
    bool ReadRgb16Row(std::uint8_t* row, int width);

    std::int32_t m_rawLeft = 0;
    std::int32_t m_runLeft = 0;
    std::int32_t m_compressed = 0;
    std::uint8_t m_runPixel[4] = {};
    const std::uint8_t* m_data = nullptr;
    std::size_t m_size = 0;
    std::size_t m_pos = 0;
};

// Writes a 1, 4, 8 or 24-bit packed DIB as an uncompressed TGA, first row at the top; a 1- or
// 4-bit picture keeps its 2 or 16 colours with an index a byte.
// 0 on success, 1 on failure.
int WriteTgaFile(const std::string& path, HGLOBAL dib);

} // namespace platform

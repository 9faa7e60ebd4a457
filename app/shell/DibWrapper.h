// A DIB in ordinary heap memory with a table of row addresses, so rows can be filled directly.
#pragma once

#include "platform/gdi.h"
#include "platform/memory.h"

#include <cstdint>
#include <vector>

namespace app {

class CDIB {
public:
    // Empty; with a handle, CreateFromHandle.
    explicit CDIB(platform::HGLOBAL dib = nullptr);
    virtual ~CDIB() = default;
    CDIB(const CDIB&) = delete;
    CDIB& operator=(const CDIB&) = delete;

    // A new picture (pixels not cleared); 1, or 0 when memory is short or the size is unusable.
    int Create(int width, int height, int bitCount);
    int Init(const platform::BITMAPINFOHEADER& header);
    // Copies an uncompressed DIB of at most 14 bits or of 24 bits; 1, or 0 when refused.
    int CreateFromHandle(platform::HGLOBAL dib);
    // Fills the colour table from red, green, blue byte triples (as many as the depth implies).
    void SetPalette(const std::uint8_t* rgbTriples);
    // Row y counted from the top; null outside the picture.
    std::uint8_t* GetRow(int y) const { return y >= 0 && y < m_height ? m_rows[std::size_t(y)] : nullptr; }
    int GetHeight() const { return m_height; }
    int GetWidth() const { return int(m_width); }
    int GetRowLength() const { return m_rowLength; }
    int GetColorCount() const;
    static int ColorCount(const platform::BITMAPINFOHEADER& header);
    void Free();

    const platform::BITMAPINFOHEADER* GetHeader() const { return m_header; }
    const platform::RGBQUAD* GetColorTable() const { return m_colors; }
    const std::uint8_t* GetBits() const { return m_bits; }

    // Colours given to SetPalette pass through the mapping table while this is set.
    std::uint32_t m_mapping = 0;
    std::uint8_t m_mappingTable[256] = {};

private:
    std::uint8_t* m_bits = nullptr;
    platform::BITMAPINFOHEADER* m_header = nullptr;
    platform::RGBQUAD* m_colors = nullptr;
    std::vector<std::uint8_t> m_block;
    std::vector<std::uint8_t*> m_rows;
    std::int32_t m_height = 0;
    std::int32_t m_rowLength = 0;
    std::uint32_t m_width = 0;
    std::uint32_t m_bitCount = 0;
};

} // namespace app

// The heap DIB with its row table.
#include "app/shell/DibWrapper.h"

#include "app/image/PackedDib.h"

#include <cstring>
#include <new>

namespace app {

namespace {

// Largest picture the wrapper makes: it is for strips and swatches, not photos.
constexpr std::int64_t kMaxBlockBytes = std::int64_t(1) << 28;

} // namespace

// A null handle leaves the object empty. A failed load is not reported here, but GetColorCount is
// no help in spotting it, as it is also 0 for pictures without a colour table.
CDIB::CDIB(platform::HGLOBAL dib)
{
    if (dib)
        CreateFromHandle(dib);
}

// Depends on the bit depth alone; the header's own count of used colours is not consulted.
int CDIB::ColorCount(const platform::BITMAPINFOHEADER& header)
{
    return ColorCountForDepth(header.biBitCount);
}

int CDIB::GetColorCount() const
{
    return m_header ? ColorCount(*m_header) : 0;
}

// The header, colour and pixel pointers all point into m_block, so they are cleared together with
// it.
void CDIB::Free()
{
    m_block.clear();
    m_block.shrink_to_fit();
    m_rows.clear();
    m_bits = nullptr;
    m_header = nullptr;
    m_colors = nullptr;
    m_height = 0;
    m_width = 0;
    m_rowLength = 0;
}

// Drops the old picture first, so a refused size leaves the object empty. On success pixels and
// colour table are all zero.
int CDIB::Create(int width, int height, int bitCount)
{
    Free();
    platform::BITMAPINFOHEADER header {};
    header.biSize = sizeof header;
    header.biWidth = width;
    header.biHeight = height;
    header.biPlanes = 1;
    header.biBitCount = static_cast<platform::WORD>(bitCount);
    return Init(header);
}

// Lays out header, colour table and pixels in one block. It expects Free to have run, and the
// header must lie outside m_block, which is reassigned here.
int CDIB::Init(const platform::BITMAPINFOHEADER& header)
{
    if (header.biWidth <= 0 || header.biHeight <= 0 || header.biBitCount == 0 || header.biBitCount > 32)
        return 0;
    const std::int64_t rowLength = platform::DibRowBytes(header.biWidth, header.biBitCount);
    const std::int64_t colours = ColorCount(header);
    // Summed in 64 bits so that a huge width or height meets the limit instead of wrapping.
    const std::int64_t bytes = std::int64_t(sizeof header) + 4 * colours + rowLength * header.biHeight;
    if (bytes > kMaxBlockBytes)
        return 0;
    try {
        m_block.assign(std::size_t(bytes), 0);
        m_rows.resize(std::size_t(header.biHeight));
    } catch (const std::bad_alloc&) {
        // The block may already be allocated when the row table fails, so both are dropped.
        Free();
        return 0;
    }
    std::memcpy(m_block.data(), &header, sizeof header);
    m_header = reinterpret_cast<platform::BITMAPINFOHEADER*>(m_block.data());
    m_colors = reinterpret_cast<platform::RGBQUAD*>(m_block.data() + sizeof header);
    m_bits = m_block.data() + sizeof header + 4 * colours;
    // With 32-byte rows and height 3, row entry 0 becomes m_bits + 64 and entry 2 becomes m_bits.
    m_height = header.biHeight;
    m_width = std::uint32_t(header.biWidth);
    m_rowLength = std::int32_t(rowLength);
    m_bitCount = header.biBitCount;
    // Rows are stored bottom-up; entry 0 is the top row.
    for (int i = 0; i < m_height; ++i)
        m_rows[std::size_t(i)] = m_bits + std::int64_t(m_height - 1 - i) * m_rowLength;
    return 1;
}

// Copies the picture, so the handle stays with the caller and is unlocked again.
int CDIB::CreateFromHandle(platform::HGLOBAL dib)
{
    Free();
    const std::size_t size = platform::GlobalSize(dib);
    auto* block = static_cast<const std::uint8_t*>(platform::GlobalLock(dib));
    if (!block)
        return 0;
    int result = 0;
    platform::BITMAPINFOHEADER header {};
    if (size >= sizeof header) {
        std::memcpy(&header, block, sizeof header);
        const bool taken = header.biSize >= sizeof header && header.biSize <= size
            && header.biCompression == platform::BI_RGB && (header.biBitCount <= 14 || header.biBitCount == 24);
        if (taken && Init(header)) {
            const std::size_t table = std::size_t(ColorCount(header)) * 4;
            const std::size_t pixels = std::size_t(m_rowLength) * std::size_t(m_height);
            // Checked before copying, so a block shorter than its header promises is never read
            // past its end.
            if (header.biSize + table + pixels <= size) {
                std::memcpy(m_colors, block + header.biSize, table);
                std::memcpy(m_bits, block + header.biSize + table, pixels);
                result = 1;
            } else {
                Free();
            }
        }
    }
    platform::GlobalUnlock(dib);
    return result;
}

// Needs three bytes, red first, for each colour of the current depth. An active mapping replaces
// each component through m_mappingTable.
void CDIB::SetPalette(const std::uint8_t* rgbTriples)
{
    if (!rgbTriples || !m_colors)
        return;
    const int count = GetColorCount();
    for (int i = 0; i < count; ++i) {
        std::uint8_t r = rgbTriples[3 * i], g = rgbTriples[3 * i + 1], b = rgbTriples[3 * i + 2];
        if (m_mapping) {
            r = m_mappingTable[r];
            g = m_mappingTable[g];
            b = m_mappingTable[b];
        }
        m_colors[i] = platform::RGBQUAD { b, g, r, 0 };
    }
}

} // namespace app

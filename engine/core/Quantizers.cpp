// Box quantizer over packed DIBs: histogram and mapping walks of every depth around the shared box cut.
#include "engine/core/Quantizers.h"

#include "engine/core/Dib.h"

#include <algorithm>
#include <cstring>
#include <memory>
#include <new>

namespace engine {

using platform::BoxCellOf;
using platform::GlobalLockGuard;
using platform::PALETTEENTRY;

namespace {

bool walkableDepth(unsigned bits)
{
    return bits == 1 || bits == 4 || bits == 8 || bits == 16 || bits == 24 || bits == 32;
}

// Whether the locked block is a DIB the two walks can read: sound, uncompressed, a known depth.
bool isWalkable(const void* header, std::size_t size)
{
    // Soundness comes first because the later tests read header fields.
    if (!IsDibSound(header, size) || !walkableDepth(DibBitCount(header)))
        return false;
    // A core header has no compression field, so it is accepted before the cast to the larger
    // header.
    return IsCoreHeader(header) || static_cast<const BITMAPINFOHEADER*>(header)->biCompression == platform::BI_RGB;
}

// Cell of each colour-table entry; entries past the table are cell 0.
void tableCells(const void* header, int* cells)
{
    // All 256 entries are set because a pixel may hold an index beyond a short table: with 16
    // colours, an 8-bit pixel of 200 still reads a defined cell.
    std::fill(cells, cells + 256, 0);
    unsigned n = std::min(DibNumColors(header), 256u);
    for (unsigned i = 0; i < n; ++i) {
        COLORREF c = DibTableColor(header, i);
        cells[i] = BoxCellOf(platform::GetRValue(c), platform::GetGValue(c), platform::GetBValue(c));
    }
}

// Calls visit(cell, table index or -1) for pixels [x0, x0 + count) of one stored row.
template <typename Visit>
void walkRow(unsigned bits, const int* cells, const std::uint8_t* row, int x0, int count, Visit&& visit)
{
    for (int x = x0; x < x0 + count; ++x) {
        // Table pixels also pass their index, which lets MapDibToBoxPalette use a table prepared
        // per index.
        if (bits <= 8) {
            auto index = static_cast<int>(GetRowPixelOfDepth(x, row, static_cast<int>(bits)));
            visit(cells[index], index);
        } else if (bits == 16) {
            // A 16-bit pixel without its top bit already is a 5-5-5 cell number: bytes 1F FC give
            // 0xFC1F, masked to 0x7C1F.
            visit((row[2 * x] | (row[2 * x + 1] << 8)) & 0x7FFF, -1);
        } else {
            // Bytes lie blue, green, red, hence the reversed order below; at 32 bits the fourth
            // byte is ignored. Pixel 5 of a 24-bit row starts at byte 15.
            const std::uint8_t* p = row + static_cast<std::size_t>(x) * (bits / 8);
            visit(BoxCellOf(p[2], p[1], p[0]), -1);
        }
    }
}

} // namespace

// Adds to the counts already present, so the caller zeroes the histogram before the first region
// and may gather several regions in it.
void AccumulateBoxHistogram(const void* header, const std::uint8_t* bits, int x, int y, int width, int height,
    std::uint32_t* histogram)
{
    if (!header || !histogram)
        return;
    unsigned depth = DibBitCount(header);
    int fullWidth = DibWidth(header), fullHeight = DibHeight(header);
    if (!walkableDepth(depth) || fullWidth <= 0 || fullHeight <= 0)
        return;
    x = std::clamp(x, 0, fullWidth - 1);
    y = std::clamp(y, 0, fullHeight - 1);
    // An extent that does not fit selects the full row, not the part that fits: x 5 and width 6 in
    // a picture 10 wide become x 0 and width 10. A width of 0 stays and counts nothing.
    if (width < 0 || width > fullWidth - x) {
        x = 0;
        width = fullWidth;
    }
    if (height < 0 || height > fullHeight - y) {
        y = 0;
        height = fullHeight;
    }
    if (!bits)
        bits = FindDibBits(header);
    int cells[256];
    tableCells(header, cells);
    std::size_t stride = DibStride(header);
    for (int row = y; row < y + height; ++row)
        walkRow(depth, cells, bits + stride * static_cast<std::size_t>(row), x, width, [&](int cell, int) {
            // Without this stop a full count would wrap to 0 and the most frequent colour would
            // look absent.
            if (histogram[cell] != 0xFFFFFFFFu)
                ++histogram[cell];
        });
}

HPALETTE BuildBoxPalette(std::uint32_t* histogram, std::uint8_t* cellMap, LOGPALETTE* palette, int colours,
    int reserved)
{
    if (!palette)
        return nullptr;
    // Fills the entries and the cell map in the caller's blocks, so the palette block needs room
    // for the colours asked for. A negative result means failure.
    int entries = platform::CutBoxPalette(histogram, cellMap, palette->palPalEntry, colours, reserved);
    if (entries < 0)
        return nullptr;
    // The version and the entry count must be in place before CreatePalette reads the block.
    palette->palVersion = platform::kPaletteVersion;
    palette->palNumEntries = static_cast<platform::WORD>(entries);
    return platform::CreatePalette(palette);
}

HPALETTE CreateBoxPalette(HGLOBAL dib, std::uint8_t* cellMap, LOGPALETTE* palette, int colours, int reserved)
{
    GlobalLockGuard lock(dib);
    if (!lock || !palette || !isWalkable(lock.data(), platform::GlobalSize(dib)))
        return nullptr;
    // The trailing parentheses zero the counts, which the accumulation needs because it only adds.
    std::unique_ptr<std::uint32_t[]> histogram(new (std::nothrow) std::uint32_t[platform::kBoxCellCount]());
    if (!histogram)
        return nullptr;
    AccumulateBoxHistogram(lock.data(), nullptr, 0, 0, -1, -1, histogram.get());
    return BuildBoxPalette(histogram.get(), cellMap, palette, colours, reserved);
}

// The cell map has to belong to the given palette, since its values are written out as pixel
// indices unchecked.
HGLOBAL MapDibToBoxPalette(HGLOBAL dib, HPALETTE palette, const std::uint8_t* cellMap)
{
    GlobalLockGuard lock(dib);
    if (!lock || !palette || !cellMap || !isWalkable(lock.data(), platform::GlobalSize(dib)))
        return nullptr;
    const void* h = lock.data();
    int width = DibWidth(h), height = DibHeight(h);
    // An 8-bit pixel reaches no more than 256 entries, so larger palettes are cut there.
    unsigned entries = std::min(platform::GetPaletteEntryCount(palette), 256u);
    if (entries == 0)
        return nullptr;
    // Rows are padded to a multiple of 4 bytes: a width of 5 takes 8.
    std::size_t outStride = static_cast<std::size_t>(platform::DibRowBytes(width, 8));
    // Header, four bytes per entry and the rows: 5 x 2 pixels with 16 entries take 40 + 64 + 16 =
    // 120 bytes. GHND zeroes the block, so the row padding stays 0.
    HGLOBAL out = platform::GlobalAlloc(
        platform::GHND, sizeof(BITMAPINFOHEADER) + entries * 4 + outStride * static_cast<std::size_t>(height));
    GlobalLockGuard outLock(out);
    if (!outLock) {
        platform::GlobalFree(out);
        return nullptr;
    }
    // The header must be written before FindDibBits(oh) is used, because the entry count in it
    // tells where a table shorter than 256 colours ends and the pixels begin.
    auto* oh = static_cast<BITMAPINFOHEADER*>(outLock.data());
    *oh = BITMAPINFOHEADER { sizeof(BITMAPINFOHEADER), width, height, 1, 8, platform::BI_RGB,
        static_cast<platform::DWORD>(outStride * static_cast<std::size_t>(height)), 0, 0, entries, 0 };
    SetDibColorTableFromPalette(oh, palette, false);

    int cells[256];
    tableCells(h, cells);
    std::uint8_t newIndex[256];
    // Joins index to cell and cell to new index in one table, so a pixel of up to 8 bits needs a
    // single lookup; deeper pixels go through cellMap directly.
    for (int i = 0; i < 256; ++i)
        newIndex[i] = cellMap[cells[i]];
    unsigned depth = DibBitCount(h);
    std::size_t stride = DibStride(h);
    for (int row = 0; row < height; ++row) {
        // Rows keep their stored order, and dst is set anew for each one, which steps over the
        // padding.
        std::uint8_t* dst = FindDibBits(oh) + outStride * static_cast<std::size_t>(row);
        walkRow(depth, cells, FindDibBits(h) + stride * static_cast<std::size_t>(row), 0, width,
            [&](int cell, int index) { *dst++ = index >= 0 ? newIndex[index] : cellMap[cell]; });
    }
    return out;
}

} // namespace engine

// Median-cut palette: histogram, variance-ordered box splitting, mean colours and the inverse map.
#include "app/image/MedianCut.h"

#include "app/image/PackedDib.h"
#include "platform/quantize.h"

#include <algorithm>
#include <memory>
#include <new>
#include <vector>

namespace app {

using namespace platform;

namespace {

// What the two pixel walks need to know of a DIB, checked against the real block when there is one.
struct DibView {
    int width = 0;
    int height = 0;
    int bitCount = 0;
    // Kept in 64 bits so that row * rowBytes is a 64-bit product: 32767 rows of 32767 pixels at 32
    // bits take 4,294,705,156 bytes, which an int can't hold.
    std::int64_t rowBytes = 0;
    // Points into the header the view was made from, so that block must outlive the view. Stays
    // null with a count of 0 above 8 bits, so loops over the table do nothing there.
    const RGBQUAD* colours = nullptr;
    int colourCount = 0;
    const std::uint8_t* bits = nullptr;
};

bool MakeDibView(const BITMAPINFOHEADER* header, const std::uint8_t* bits, DibView& view)
{
    // A core header has 16-bit dimensions and 3-byte table entries, so reading it through
    // BITMAPINFOHEADER and RGBQUAD would take the wrong bytes.
    if (!header || header->biSize == sizeof(BITMAPCOREHEADER))
        return false;
    int bitCount = header->biBitCount;
    if (bitCount != 1 && bitCount != 4 && bitCount != 8 && bitCount != 16 && bitCount != 24 && bitCount != 32)
        return false;
    // Both sides end up within 1 to 32767. A negative height, which marks rows stored top first,
    // is refused here as well.
    if (header->biWidth <= 0 || header->biHeight <= 0 || header->biWidth >= 32768 || header->biHeight >= 32768)
        return false;
    view.width = header->biWidth;
    view.height = header->biHeight;
    view.bitCount = bitCount;
    view.rowBytes = DibRowBytes(view.width, bitCount);
    if (bitCount <= 8) {
        // The declared count is capped by the depth: a 4-bit header that claims 200 colours gives
        // 16. The 256-entry lookup arrays of the callers rely on this cap.
        view.colourCount = std::min<int>(DibNumColors(header), 1 << bitCount);
        view.colours = reinterpret_cast<const RGBQUAD*>(reinterpret_cast<const std::uint8_t*>(header) + header->biSize);
    }
    // A header that starts a memory block is checked against the block's real size.
    if (HGLOBAL block = GlobalHandle(header); block && !IsDibBlockSound(header, GlobalSize(block)))
        return false;
    // Separate bits come without a size, so the caller must supply rowBytes * height bytes.
    view.bits = bits ? bits : DibBitsAddress(header);
    return true;
}

// Cell of each colour-table entry; entries past the table are cell 0.
void PaletteCells(const DibView& view, int* cells)
{
    // All 256 slots are filled first, so pixel value 200 in a picture with a 100-entry table still
    // reads a valid cell.
    std::fill(cells, cells + 256, 0);
    for (int i = 0; i < view.colourCount; ++i)
        cells[i] = BoxCellOf(view.colours[i].rgbRed, view.colours[i].rgbGreen, view.colours[i].rgbBlue);
}

// Calls visit(cell) for pixels [x0, x0 + count) of one stored row.
template <typename Visit>
void WalkRow(const DibView& view, const int* paletteCells, const std::uint8_t* row, int x0, int count, Visit&& visit)
{
    // The visitor's second argument is the palette index, or -1 for depths that have no table.
    // ReduceDibTo8Bit uses it to choose between its two lookups.
    switch (view.bitCount) {
    case 1:
        // The leftmost pixel sits in the top bit: x = 10 reads byte 1 and shifts it right by 5.
        for (int x = x0; x < x0 + count; ++x)
            visit(paletteCells[(row[x >> 3] >> (7 - (x & 7))) & 1], (row[x >> 3] >> (7 - (x & 7))) & 1);
        break;
    case 4:
        for (int x = x0; x < x0 + count; ++x) {
            int index = (x & 1) ? (row[x >> 1] & 0x0F) : (row[x >> 1] >> 4);
            visit(paletteCells[index], index);
        }
        break;
    case 8:
        for (int x = x0; x < x0 + count; ++x)
            visit(paletteCells[row[x]], row[x]);
        break;
    case 16:
        // A 5-5-5 pixel is already a cell number once its top bit is masked off: bytes FF 83 form
        // 0x83FF, which becomes cell 0x03FF.
        for (int x = x0; x < x0 + count; ++x)
            visit((row[2 * x] | (row[2 * x + 1] << 8)) & 0x7FFF, -1);
        break;
    case 24:
        for (int x = x0; x < x0 + count; ++x) {
            const std::uint8_t* p = row + 3 * x;
            visit(BoxCellOf(p[2], p[1], p[0]), -1);
        }
        break;
    case 32:
        for (int x = x0; x < x0 + count; ++x) {
            const std::uint8_t* p = row + 4 * x;
            visit(BoxCellOf(p[2], p[1], p[0]), -1);
        }
        break;
    default:
        break;
    }
}

} // namespace

// Counts are added to what the histogram already holds, so the caller zeroes it before the first
// call and may then sum several areas.
void AccumulateHistogram(const BITMAPINFOHEADER* header, const std::uint8_t* bits, int x, int y, int width,
    int height, std::uint32_t* histogram)
{
    DibView view;
    if (!histogram || !MakeDibView(header, bits, view))
        return;
    // Clamping the origin first leaves view.width - x at 1 or more, and comparing against that
    // difference avoids the overflow x + width could have. With 100 columns, x = 90 and width = 20
    // don't fit, so all 100 columns are counted.
    x = std::clamp(x, 0, view.width - 1);
    y = std::clamp(y, 0, view.height - 1);
    if (width < 0 || width > view.width - x) {
        x = 0;
        width = view.width;
    }
    if (height < 0 || height > view.height - y) {
        y = 0;
        height = view.height;
    }
    int paletteCells[256];
    PaletteCells(view, paletteCells);
    for (int row = y; row < y + height; ++row)
        WalkRow(view, paletteCells, view.bits + row * view.rowBytes, x, width, [&](int cell, int) {
            // A full counter stays at its maximum; wrapping to 0 would make the commonest colour
            // look absent.
            if (histogram[cell] != 0xFFFFFFFFu)
                ++histogram[cell];
        });
}

HPALETTE BuildMedianCutPalette(BITMAPINFOHEADER* header, std::uint8_t* inverseMap, LOGPALETTE* palette,
    int colourCount, int reserveKind)
{
    DibView view;
    if (!palette || !MakeDibView(header, nullptr, view))
        return nullptr;
    if (header->biBitCount <= 8 && header->biClrUsed == 0)
        header->biClrUsed = 1u << header->biBitCount;
    colourCount = std::clamp(colourCount, 2, 256);

    // The trailing parentheses zero the counters, which AccumulateHistogram needs. The 128 KB
    // array lives on the heap, and nothrow turns a failed allocation into a null return.
    std::unique_ptr<std::uint32_t[]> histogram(new (std::nothrow) std::uint32_t[kColourCellCount]());
    if (!histogram)
        return nullptr;
    AccumulateHistogram(header, nullptr, 0, 0, -1, -1, histogram.get());

    // The entries go straight into the caller's block, which therefore needs room for 256 of them
    // whenever that many are asked for. A negative result means failure.
    int entries = CutBoxPalette(histogram.get(), inverseMap, palette->palPalEntry, colourCount, reserveKind);
    if (entries < 0)
        return nullptr;
    palette->palVersion = kPaletteVersion;
    palette->palNumEntries = static_cast<WORD>(entries);
    return CreatePalette(palette);
}

HGLOBAL ReduceDibTo8Bit(const BITMAPINFOHEADER* header, const std::uint8_t* bits, HPALETTE palette,
    const std::uint8_t* inverseMap)
{
    DibView view;
    if (!inverseMap || !MakeDibView(header, bits, view))
        return nullptr;
    // Pixels of the new DIB are single bytes, so entries past 256 could not be addressed. The
    // inverse map must have been built for this same palette, as its indices are stored without a
    // check.
    unsigned entries = std::min(GetPaletteEntryCount(palette), 256u);
    std::int64_t rowBytes = DibRowBytes(view.width, 8);
    std::size_t tableBytes = entries * sizeof(RGBQUAD);
    // The zero fill also covers the row padding, which the loop below never writes: a row 5 pixels
    // wide takes 8 bytes and leaves 3 of them zero.
    HGLOBAL block = GlobalAlloc(GHND, sizeof(BITMAPINFOHEADER) + tableBytes + rowBytes * view.height);
    GlobalLockGuard lock(block);
    if (!lock) {
        GlobalFree(block);
        return nullptr;
    }
    auto* out = static_cast<BITMAPINFOHEADER*>(lock.data());
    *out = BITMAPINFOHEADER { sizeof(BITMAPINFOHEADER), view.width, view.height, 1, 8, BI_RGB,
        static_cast<DWORD>(rowBytes * view.height), 0, 0, entries, 0 };
    auto* table = reinterpret_cast<RGBQUAD*>(lock.bytes() + sizeof(BITMAPINFOHEADER));
    for (unsigned i = 0; i < entries; ++i) {
        PALETTEENTRY e {};
        GetPaletteEntries(palette, i, 1, &e);
        table[i] = RGBQUAD { e.peBlue, e.peGreen, e.peRed, 0 };
    }

    // Paletted sources are mapped once per table entry and not once per pixel. Indices past the
    // source table become 0.
    int newIndex[256] = {};
    for (int i = 0; i < view.colourCount; ++i)
        newIndex[i] = inverseMap[BoxCellOf(view.colours[i].rgbRed, view.colours[i].rgbGreen, view.colours[i].rgbBlue)];
    // WalkRow wants a cell table, but for paletted pixels the visitor ignores the cell and uses
    // the index, so zeros are enough.
    int identity[256] = {};
    std::uint8_t* outBits = lock.bytes() + sizeof(BITMAPINFOHEADER) + tableBytes;
    for (int y = 0; y < view.height; ++y) {
        // Set anew for each row, because the visitor advances it by the width only and not over
        // the padding.
        std::uint8_t* dst = outBits + y * rowBytes;
        WalkRow(view, identity, view.bits + y * view.rowBytes, 0, view.width, [&](int cell, int index) {
            *dst++ = static_cast<std::uint8_t>(index >= 0 ? newIndex[index] : inverseMap[cell]);
        });
    }
    return block;
}

} // namespace app

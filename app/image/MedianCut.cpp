// Median-cut palette: histogram, variance-ordered box splitting, mean colours and the inverse map.
#include "app/image/MedianCut.h"

#include "app/image/PackedDib.h"

#include <algorithm>
#include <memory>
#include <new>
#include <vector>

namespace app {

using namespace platform;

namespace {

constexpr int kAxisCells = 32;
constexpr std::int64_t kInitialVariance = 9999999;

int CellOf(int red, int green, int blue)
{
    return ((red >> 3) << 10) | ((green >> 3) << 5) | (blue >> 3);
}

int CellAt(int r, int g, int b)
{
    return (r << 10) | (g << 5) | b;
}

// What the two pixel walks need to know of a DIB, checked against the real block when there is one.
struct DibView {
    int width = 0;
    int height = 0;
    int bitCount = 0;
    std::int64_t rowBytes = 0;
    const RGBQUAD* colours = nullptr;
    int colourCount = 0;
    const std::uint8_t* bits = nullptr;
};

bool MakeDibView(const BITMAPINFOHEADER* header, const std::uint8_t* bits, DibView& view)
{
    if (!header || header->biSize == sizeof(BITMAPCOREHEADER))
        return false;
    int bitCount = header->biBitCount;
    if (bitCount != 1 && bitCount != 4 && bitCount != 8 && bitCount != 16 && bitCount != 24 && bitCount != 32)
        return false;
    if (header->biWidth <= 0 || header->biHeight <= 0 || header->biWidth >= 32768 || header->biHeight >= 32768)
        return false;
    view.width = header->biWidth;
    view.height = header->biHeight;
    view.bitCount = bitCount;
    view.rowBytes = DibRowBytes(view.width, bitCount);
    if (bitCount <= 8) {
        view.colourCount = std::min<int>(DibNumColors(header), 1 << bitCount);
        view.colours = reinterpret_cast<const RGBQUAD*>(reinterpret_cast<const std::uint8_t*>(header) + header->biSize);
    }
    // A header that starts a memory block is checked against the block's real size.
    if (HGLOBAL block = GlobalHandle(header); block && !IsDibBlockSound(header, GlobalSize(block)))
        return false;
    view.bits = bits ? bits : DibBitsAddress(header);
    return true;
}

// Cell of each colour-table entry; entries past the table are cell 0.
void PaletteCells(const DibView& view, int* cells)
{
    std::fill(cells, cells + 256, 0);
    for (int i = 0; i < view.colourCount; ++i)
        cells[i] = CellOf(view.colours[i].rgbRed, view.colours[i].rgbGreen, view.colours[i].rgbBlue);
}

// Calls visit(cell) for pixels [x0, x0 + count) of one stored row.
template <typename Visit>
void WalkRow(const DibView& view, const int* paletteCells, const std::uint8_t* row, int x0, int count, Visit&& visit)
{
    switch (view.bitCount) {
    case 1:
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
        for (int x = x0; x < x0 + count; ++x)
            visit((row[2 * x] | (row[2 * x + 1] << 8)) & 0x7FFF, -1);
        break;
    case 24:
        for (int x = x0; x < x0 + count; ++x) {
            const std::uint8_t* p = row + 3 * x;
            visit(CellOf(p[2], p[1], p[0]), -1);
        }
        break;
    case 32:
        for (int x = x0; x < x0 + count; ++x) {
            const std::uint8_t* p = row + 4 * x;
            visit(CellOf(p[2], p[1], p[0]), -1);
        }
        break;
    default:
        break;
    }
}

struct Box {
    int low[3];
    int high[3];
    std::int64_t variance;
    std::int64_t count;
};

class BoxCutter {
public:
    explicit BoxCutter(const std::uint32_t* histogram) : histogram_(histogram) {}

    // Sum of the histogram over the box for each coordinate of one axis.
    void Marginal(const Box& box, int axis, std::int64_t* out) const
    {
        std::fill(out, out + kAxisCells, 0);
        for (int r = box.low[0]; r <= box.high[0]; ++r)
            for (int g = box.low[1]; g <= box.high[1]; ++g)
                for (int b = box.low[2]; b <= box.high[2]; ++b) {
                    int coord = axis == 0 ? r : axis == 1 ? g : b;
                    out[coord] += histogram_[CellAt(r, g, b)];
                }
    }

    void Measure(Box& box) const
    {
        std::int64_t n = 0;
        std::int64_t variance = 0;
        for (int axis = 0; axis < 3; ++axis) {
            std::int64_t marginal[kAxisCells];
            Marginal(box, axis, marginal);
            std::int64_t total = 0, sum = 0, squares = 0;
            for (int x = 0; x < kAxisCells; ++x) {
                total += marginal[x];
                sum += x * marginal[x];
                squares += static_cast<std::int64_t>(x) * x * marginal[x];
            }
            n = total;
            unsigned __int128 squaredSum = static_cast<unsigned __int128>(sum) * static_cast<unsigned __int128>(sum);
            variance += squares - static_cast<std::int64_t>(squaredSum / static_cast<unsigned>(total ? total : 1));
        }
        box.count = n;
        box.variance = variance;
    }

    // Finds the best cut of the box; false when no coordinate separates its pixels.
    bool FindCut(const Box& box, int& cutAxis, int& cutAt) const
    {
        double best = 0;
        bool found = false;
        for (int axis = 0; axis < 3; ++axis) {
            std::int64_t marginal[kAxisCells];
            Marginal(box, axis, marginal);
            std::int64_t total = 0, sum = 0;
            for (int x = box.low[axis]; x <= box.high[axis]; ++x) {
                total += marginal[x];
                sum += x * marginal[x];
            }
            if (total == 0)
                continue;
            double mean = static_cast<double>(sum) / static_cast<double>(total);
            std::int64_t w = 0, s = 0;
            for (int x = box.low[axis]; x <= box.high[axis]; ++x) {
                w += marginal[x];
                s += x * marginal[x];
                if (w == 0)
                    continue;
                if (w == total)
                    break;
                double d = mean - static_cast<double>(s) / static_cast<double>(w);
                double score = d * d * static_cast<double>(w) / static_cast<double>(total - w);
                if (score > best) {
                    best = score;
                    cutAxis = axis;
                    cutAt = x;
                    found = true;
                }
            }
        }
        return found;
    }

    PALETTEENTRY MeanColour(const Box& box) const
    {
        std::int64_t n = 0, sums[3] = { 0, 0, 0 };
        for (int r = box.low[0]; r <= box.high[0]; ++r)
            for (int g = box.low[1]; g <= box.high[1]; ++g)
                for (int b = box.low[2]; b <= box.high[2]; ++b) {
                    std::int64_t c = histogram_[CellAt(r, g, b)];
                    n += c;
                    sums[0] += r * c;
                    sums[1] += g * c;
                    sums[2] += b * c;
                }
        if (n == 0)
            n = 1;
        auto channel = [n](std::int64_t s) { return static_cast<BYTE>((((s + n / 2) * 255) / n) >> 5); };
        return PALETTEENTRY { channel(sums[0]), channel(sums[1]), channel(sums[2]), 0 };
    }

private:
    const std::uint32_t* histogram_;
};

// Inserts box into the variance-ordered list before the first box whose variance is not larger.
void InsertByVariance(std::vector<int>& active, const std::vector<Box>& boxes, int box)
{
    auto at = std::find_if(active.begin(), active.end(),
        [&](int other) { return boxes[other].variance <= boxes[box].variance; });
    active.insert(at, box);
}

int ReservedEntries(int reserveKind, PALETTEENTRY* out)
{
    switch (reserveKind) {
    case kReserveBlackWhite:
        out[0] = PALETTEENTRY { 0, 0, 0, 0 };
        out[1] = PALETTEENTRY { 255, 255, 255, 0 };
        return 2;
    case kReserveSystemColours:
        for (int i = 0; i < 20; ++i)
            out[i] = kStaticSystemColors[i];
        return 20;
    case kReserveUniformColours: {
        LOGPALETTE uniform {};
        FillWebSafePalette(&uniform);
        std::copy_n(uniform.palPalEntry, 216, out);
        return 216;
    }
    default:
        return 0;
    }
}

} // namespace

void AccumulateHistogram(const BITMAPINFOHEADER* header, const std::uint8_t* bits, int x, int y, int width,
    int height, std::uint32_t* histogram)
{
    DibView view;
    if (!histogram || !MakeDibView(header, bits, view))
        return;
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

    std::unique_ptr<std::uint32_t[]> histogram(new (std::nothrow) std::uint32_t[kColourCellCount]());
    if (!histogram)
        return nullptr;
    AccumulateHistogram(header, nullptr, 0, 0, -1, -1, histogram.get());

    std::uint32_t largest = *std::max_element(histogram.get(), histogram.get() + kColourCellCount);
    while (largest > 65535) {
        for (int i = 0; i < kColourCellCount; ++i)
            histogram[i] >>= 1;
        largest >>= 1;
    }

    int boxCount = colourCount;
    if (colourCount == 256)
        boxCount = reserveKind == kReserveBlackWhite ? 254
            : reserveKind == kReserveSystemColours   ? 236
            : reserveKind == kReserveUniformColours  ? 40
                                                     : 256;
    else
        reserveKind = kReserveNone;

    std::vector<Box> boxes;
    std::vector<int> active;
    try {
        boxes.reserve(boxCount);
        active.reserve(boxCount);
    } catch (const std::bad_alloc&) {
        return nullptr;
    }
    BoxCutter cutter(histogram.get());
    boxes.push_back(Box { { 0, 0, 0 }, { 31, 31, 31 }, kInitialVariance, 0 });
    active.push_back(0);

    while (static_cast<int>(boxes.size()) < boxCount && boxes[active.front()].variance != 0) {
        int head = active.front();
        int axis = 0, cut = 0;
        if (!cutter.FindCut(boxes[head], axis, cut)) {
            // A box whose pixels all share one cell cannot be split: its true variance is 0.
            cutter.Measure(boxes[head]);
            continue;
        }
        Box split = boxes[head];
        boxes[head].high[axis] = cut;
        split.low[axis] = cut + 1;
        cutter.Measure(boxes[head]);
        cutter.Measure(split);
        boxes.push_back(split);
        active.erase(active.begin());
        InsertByVariance(active, boxes, head);
        InsertByVariance(active, boxes, static_cast<int>(boxes.size()) - 1);
    }

    // Most used boxes first; a box only passes the first box when it holds strictly more pixels.
    std::vector<int> byCount;
    byCount.reserve(active.size());
    for (int box : active) {
        if (byCount.empty()) {
            byCount.push_back(box);
        } else if (boxes[box].count > boxes[byCount.front()].count) {
            byCount.insert(byCount.begin(), box);
        } else {
            auto at = std::find_if(byCount.begin() + 1, byCount.end(),
                [&](int other) { return boxes[other].count <= boxes[box].count; });
            byCount.insert(at, box);
        }
    }

    palette->palVersion = kPaletteVersion;
    int entry = ReservedEntries(reserveKind, palette->palPalEntry);
    for (int box : byCount) {
        const Box& b = boxes[box];
        palette->palPalEntry[entry] = cutter.MeanColour(b);
        if (inverseMap)
            for (int r = b.low[0]; r <= b.high[0]; ++r)
                for (int g = b.low[1]; g <= b.high[1]; ++g)
                    std::fill_n(inverseMap + CellAt(r, g, b.low[2]), b.high[2] - b.low[2] + 1,
                        static_cast<std::uint8_t>(entry));
        ++entry;
    }
    palette->palNumEntries = static_cast<WORD>(entry);
    return CreatePalette(palette);
}

HGLOBAL ReduceDibTo8Bit(const BITMAPINFOHEADER* header, const std::uint8_t* bits, HPALETTE palette,
    const std::uint8_t* inverseMap)
{
    DibView view;
    if (!inverseMap || !MakeDibView(header, bits, view))
        return nullptr;
    unsigned entries = std::min(GetPaletteEntryCount(palette), 256u);
    std::int64_t rowBytes = DibRowBytes(view.width, 8);
    std::size_t tableBytes = entries * sizeof(RGBQUAD);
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

    int newIndex[256] = {};
    for (int i = 0; i < view.colourCount; ++i)
        newIndex[i] = inverseMap[CellOf(view.colours[i].rgbRed, view.colours[i].rgbGreen, view.colours[i].rgbBlue)];
    int identity[256] = {};
    std::uint8_t* outBits = lock.bytes() + sizeof(BITMAPINFOHEADER) + tableBytes;
    for (int y = 0; y < view.height; ++y) {
        std::uint8_t* dst = outBits + y * rowBytes;
        WalkRow(view, identity, view.bits + y * view.rowBytes, 0, view.width, [&](int cell, int index) {
            *dst++ = static_cast<std::uint8_t>(index >= 0 ? newIndex[index] : inverseMap[cell]);
        });
    }
    return block;
}

} // namespace app

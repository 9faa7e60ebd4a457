// Depth conversion: run-length and bit-field data decoded in software, colour reduction through
// the median cut, the two-pass quantizer or fixed palettes, and re-encoding at the target depth.
#include "app/imagefiles/DepthConversion.h"

#include "platform/saveformats.h"

#include "app/image/MedianCut.h"
#include "app/image/PackedDib.h"
#include "app/image/TwoPassQuantizer.h"
#include "platform/codecdib.h"
#include "platform/runlength.h"

#include <algorithm>
#include <array>
#include <bit>
#include <cstring>
#include <memory>
#include <new>
#include <numeric>
#include <vector>

namespace app {

using namespace platform;

namespace {

constexpr std::size_t kInfoHeaderBytes = sizeof(BITMAPINFOHEADER);

struct HandleFreer {
    void operator()(GlobalBlock* h) const { GlobalFree(h); }
};
using HandlePtr = std::unique_ptr<GlobalBlock, HandleFreer>;

struct PaletteDeleter {
    void operator()(PaletteObject* p) const { DeletePalette(p); }
};
using PalettePtr = std::unique_ptr<PaletteObject, PaletteDeleter>;

bool IsPixelDepth(int depth)
{
    return depth == 1 || depth == 4 || depth == 8 || depth == 24;
}

// A DIB's pixels decoded: palette indices for 1 to 8 bits (run-length data expanded), colours
// (blue, green, red) for deeper ones. Rows in stored order, bottom row first.
struct DecodedDib {
    int width = 0;
    int height = 0;
    int bitCount = 0;
    DWORD compression = BI_RGB;
    std::vector<RGBQUAD> table;      // colour table of a paletted DIB
    std::vector<std::uint8_t> index; // width x height, paletted DIBs
    std::vector<std::uint8_t> bgr;   // width x height x 3, deeper DIBs

    bool Paletted() const { return bitCount <= 8; }
    RGBQUAD ColourOfIndex(int i) const { return i < static_cast<int>(table.size()) ? table[i] : RGBQUAD {}; }
    // Blue, green and red of pixel i, whatever the depth.
    void Pixel(std::size_t i, std::uint8_t* out) const
    {
        if (Paletted()) {
            RGBQUAD q = ColourOfIndex(index[i]);
            out[0] = q.rgbBlue;
            out[1] = q.rgbGreen;
            out[2] = q.rgbRed;
        } else {
            std::memcpy(out, bgr.data() + i * 3, 3);
        }
    }
    std::vector<std::uint8_t> ToBgr() const
    {
        if (!Paletted())
            return bgr;
        std::vector<std::uint8_t> out(index.size() * 3);
        for (std::size_t i = 0; i < index.size(); ++i)
            Pixel(i, out.data() + i * 3);
        return out;
    }
};

// One colour component of a bit-field pixel scaled to 0..255.
struct MaskChannel {
    DWORD mask = 0;
    int shift = 0;
    int bits = 0;
    explicit MaskChannel(DWORD m) : mask(m)
    {
        if (m) {
            shift = std::countr_zero(m);
            bits = std::popcount(m >> shift);
        }
    }
    std::uint8_t Scale(DWORD value) const
    {
        if (!bits)
            return 0;
        DWORD v = (value & mask) >> shift;
        if (bits >= 8)
            return static_cast<std::uint8_t>(v >> (bits - 8));
        // The bits are repeated downward, so that all ones give 255 and all zeros 0.
        int shift = 8 - bits;
        DWORD out = v << shift;
        while (shift > 0) {
            shift -= bits;
            out |= shift >= 0 ? v << shift : v >> -shift;
        }
        return static_cast<std::uint8_t>(out);
    }
};

// Decodes any sound DIB block; false for a block that does not hold a whole DIB.
bool DecodeDib(const void* block, std::size_t blockSize, DecodedDib& d)
{
    if (!IsDibBlockSound(block, blockSize))
        return false;
    const auto* bytes = static_cast<const std::uint8_t*>(block);
    DWORD headerSize;
    std::memcpy(&headerSize, bytes, 4);
    bool core = headerSize == sizeof(BITMAPCOREHEADER);
    d.width = DibWidth(block);
    d.height = DibHeight(block);
    d.bitCount = DibBitCountOf(block);
    d.compression = core ? BI_RGB : DibCompressionOf(block);
    if (d.width <= 0 || d.height <= 0 || std::int64_t(d.width) * d.height > kMaxPicturePixels)
        return false;
    std::size_t pixels = static_cast<std::size_t>(d.width) * d.height;
    const std::uint8_t* bits = DibBitsAddress(block);
    std::size_t available = blockSize - static_cast<std::size_t>(bits - bytes);

    if (d.bitCount <= 8) {
        int entries = std::min<int>(DibNumColors(block), 256);
        const std::uint8_t* table = bytes + headerSize;
        for (int i = 0; i < entries; ++i) {
            const std::uint8_t* e = table + i * (core ? 3 : 4);
            d.table.push_back(RGBQUAD { e[0], e[1], e[2], 0 });
        }
        try {
            d.index.assign(pixels, 0);
        } catch (const std::bad_alloc&) {
            return false;
        }
        if (d.compression == BI_RLE8 || d.compression == BI_RLE4) {
            return DecodeRle(bits, available, d.compression == BI_RLE4, d.width, d.height, d.index.data());
        }
        std::int64_t rowBytes = DibRowBytes(d.width, d.bitCount);
        for (int y = 0; y < d.height; ++y) {
            const std::uint8_t* row = bits + y * rowBytes;
            std::uint8_t* out = d.index.data() + static_cast<std::size_t>(y) * d.width;
            for (int x = 0; x < d.width; ++x) {
                DWORD v = 0;
                ReadRowPixel(x, v, row, d.bitCount);
                out[x] = static_cast<std::uint8_t>(v);
            }
        }
        return true;
    }

    try {
        d.bgr.assign(pixels * 3, 0);
    } catch (const std::bad_alloc&) {
        return false;
    }
    std::int64_t rowBytes = DibRowBytes(d.width, d.bitCount);
    DWORD masks[3] = { 0x7C00, 0x03E0, 0x001F };
    if (d.bitCount == 32) {
        masks[0] = 0xFF0000;
        masks[1] = 0x00FF00;
        masks[2] = 0x0000FF;
    }
    if (d.compression == BI_BITFIELDS) {
        // The masks follow a 40-byte header, or sit inside a larger one at the same place.
        std::memcpy(masks, bytes + kInfoHeaderBytes, sizeof masks);
    }
    MaskChannel red(masks[0]), green(masks[1]), blue(masks[2]);
    for (int y = 0; y < d.height; ++y) {
        const std::uint8_t* row = bits + y * rowBytes;
        std::uint8_t* out = d.bgr.data() + static_cast<std::size_t>(y) * d.width * 3;
        for (int x = 0; x < d.width; ++x, out += 3) {
            if (d.bitCount == 24) {
                std::memcpy(out, row + x * 3, 3);
                continue;
            }
            DWORD v = d.bitCount == 16 ? DWORD(row[x * 2] | (row[x * 2 + 1] << 8))
                                       : DWORD(row[x * 4] | (row[x * 4 + 1] << 8) | (row[x * 4 + 2] << 16)
                                             | (DWORD(row[x * 4 + 3]) << 24));
            out[0] = blue.Scale(v);
            out[1] = green.Scale(v);
            out[2] = red.Scale(v);
        }
    }
    return true;
}

bool DecodeHandle(HGLOBAL dib, DecodedDib& d)
{
    GlobalLockGuard lock(dib);
    return lock && DecodeDib(lock.data(), GlobalSize(dib), d);
}

// Nearest palette entry of a colour, remembered in a small direct-mapped cache.
class NearestColour {
public:
    explicit NearestColour(HPALETTE palette) : palette_(palette) { keys_.fill(0xFFFFFFFFu); }
    int Of(std::uint8_t blue, std::uint8_t green, std::uint8_t red)
    {
        COLORREF c = RGB(red, green, blue);
        std::size_t slot = (c * 2654435761u) >> 20 & (kSlots - 1);
        if (keys_[slot] != c) {
            keys_[slot] = c;
            values_[slot] = static_cast<std::uint8_t>(GetNearestPaletteIndex(palette_, c));
        }
        return values_[slot];
    }

private:
    static constexpr std::size_t kSlots = 4096;
    HPALETTE palette_;
    std::array<COLORREF, kSlots> keys_;
    std::array<std::uint8_t, kSlots> values_ {};
};

std::vector<RGBQUAD> TableOf(HPALETTE palette, int limit)
{
    std::vector<RGBQUAD> table;
    unsigned count = std::min<unsigned>(GetPaletteEntryCount(palette), static_cast<unsigned>(limit));
    for (unsigned i = 0; i < count; ++i) {
        PALETTEENTRY e {};
        GetPaletteEntries(palette, i, 1, &e);
        table.push_back(RGBQUAD { e.peBlue, e.peGreen, e.peRed, 0 });
    }
    return table;
}

// A new DIB with a 40-byte header, the colour table (and masks) and the given pixel bytes.
HGLOBAL NewDib(int width, int height, int depth, DWORD compression, const std::vector<RGBQUAD>& table,
    const DWORD* masks, const std::vector<std::uint8_t>& bits)
{
    std::size_t tableBytes = table.size() * sizeof(RGBQUAD) + (masks ? 12 : 0);
    HGLOBAL block = GlobalAlloc(GHND, kInfoHeaderBytes + tableBytes + bits.size());
    GlobalLockGuard lock(block);
    if (!lock) {
        GlobalFree(block);
        return nullptr;
    }
    auto* header = static_cast<BITMAPINFOHEADER*>(lock.data());
    *header = BITMAPINFOHEADER { kInfoHeaderBytes, width, height, 1, static_cast<WORD>(depth), compression,
        static_cast<DWORD>(bits.size()), 0, 0, static_cast<DWORD>(table.size()), 0 };
    std::uint8_t* p = lock.bytes() + kInfoHeaderBytes;
    if (masks) {
        std::memcpy(p, masks, 12);
        p += 12;
    }
    if (!table.empty())
        std::memcpy(p, table.data(), table.size() * sizeof(RGBQUAD));
    std::memcpy(p + table.size() * sizeof(RGBQUAD), bits.data(), bits.size());
    return block;
}

// Writes width x height indices at a paletted depth, run-length encoded when asked.
HGLOBAL EncodeIndices(const std::vector<std::uint8_t>& index, int width, int height, int depth, DWORD compression,
    const std::vector<RGBQUAD>& table)
{
    std::vector<std::uint8_t> bits;
    try {
        if (compression == BI_RLE8 || compression == BI_RLE4) {
            EncodeRle(index.data(), width, height, compression == BI_RLE4, bits);
        } else {
            std::int64_t rowBytes = DibRowBytes(width, depth);
            bits.assign(static_cast<std::size_t>(rowBytes * height), 0);
            for (int y = 0; y < height; ++y) {
                std::uint8_t* row = bits.data() + y * rowBytes;
                const std::uint8_t* in = index.data() + static_cast<std::size_t>(y) * width;
                for (int x = 0; x < width; ++x)
                    WriteRowPixel(x, in[x], row, depth);
            }
        }
    } catch (const std::bad_alloc&) {
        return nullptr;
    }
    return NewDib(width, height, depth, compression, table, nullptr, bits);
}

// Writes colours at 16, 24 or 32 bits, with bit fields when asked.
HGLOBAL EncodeColours(const DecodedDib& d, int depth, DWORD compression)
{
    static constexpr DWORD kMasks565[3] = { 0xF800, 0x07E0, 0x001F };
    static constexpr DWORD kMasks888[3] = { 0xFF0000, 0x00FF00, 0x0000FF };
    std::int64_t rowBytes = DibRowBytes(d.width, depth);
    std::vector<std::uint8_t> bits;
    try {
        bits.assign(static_cast<std::size_t>(rowBytes * d.height), 0);
    } catch (const std::bad_alloc&) {
        return nullptr;
    }
    bool fields = compression == BI_BITFIELDS;
    for (int y = 0; y < d.height; ++y) {
        std::uint8_t* row = bits.data() + y * rowBytes;
        for (int x = 0; x < d.width; ++x) {
            std::uint8_t c[3];
            d.Pixel(static_cast<std::size_t>(y) * d.width + x, c);
            if (depth == 24) {
                std::memcpy(row + x * 3, c, 3);
            } else if (depth == 32) {
                std::memcpy(row + x * 4, c, 3);
            } else {
                unsigned v = fields ? ((c[2] >> 3) << 11) | ((c[1] >> 2) << 5) | (c[0] >> 3)
                                    : ((c[2] >> 3) << 10) | ((c[1] >> 3) << 5) | (c[0] >> 3);
                row[x * 2] = static_cast<std::uint8_t>(v);
                row[x * 2 + 1] = static_cast<std::uint8_t>(v >> 8);
            }
        }
    }
    const DWORD* masks = fields ? (depth == 16 ? kMasks565 : kMasks888) : nullptr;
    return NewDib(d.width, d.height, depth, compression, {}, masks, bits);
}

// A packed 24-bit DIB of decoded pixels.
HGLOBAL Make24(const DecodedDib& d)
{
    return EncodeColours(d, 24, BI_RGB);
}

// Maps every pixel to its nearest palette entry and writes the result at the target depth.
HGLOBAL MapToPalette(const DecodedDib& d, HPALETTE palette, int depth, DWORD compression)
{
    int limit = 1 << depth;
    std::vector<RGBQUAD> table = TableOf(palette, limit);
    if (table.empty())
        return nullptr;
    std::vector<std::uint8_t> index;
    try {
        index.resize(static_cast<std::size_t>(d.width) * d.height);
    } catch (const std::bad_alloc&) {
        return nullptr;
    }
    NearestColour nearest(palette);
    if (d.Paletted()) {
        std::array<std::uint8_t, 256> map {};
        for (int i = 0; i < 256; ++i) {
            RGBQUAD q = d.ColourOfIndex(i);
            map[i] = static_cast<std::uint8_t>(nearest.Of(q.rgbBlue, q.rgbGreen, q.rgbRed));
        }
        for (std::size_t i = 0; i < index.size(); ++i)
            index[i] = map[d.index[i]];
    } else {
        for (std::size_t i = 0; i < index.size(); ++i) {
            const std::uint8_t* c = d.bgr.data() + i * 3;
            index[i] = static_cast<std::uint8_t>(nearest.Of(c[0], c[1], c[2]));
        }
    }
    for (auto& v : index)
        v = static_cast<std::uint8_t>(std::min<int>(v, static_cast<int>(table.size()) - 1));
    return EncodeIndices(index, d.width, d.height, depth, compression, table);
}

// The fixed palettes of a depth: black and white, the VGA 16, the uniform or halftone 256.
HPALETTE FixedPalette(LOGPALETTE* block, int kind, int colours)
{
    if (colours == 2)
        return CreateTwoColorPalette(block);
    if (colours == 16)
        return kind == kPaletteUniform ? CreateVga16PaletteNearest(block) : CreateVga16Palette(block);
    if (colours == 256) {
        if (kind == kPaletteUniform)
            return CreateUniformPalette(block);
        if (kind == kPaletteHalftone) {
            HPALETTE halftone = CreateHalftonePalette();
            GetPaletteEntriesInto(halftone, block, 256);
            return halftone;
        }
    }
    return nullptr;
}

HPALETTE MedianCutPalette(HGLOBAL dib, LOGPALETTE* block, int colours, int reserved)
{
    std::vector<std::uint8_t> map(kInverseMapBytes);
    HPALETTE palette = nullptr;
    {
        GlobalLockGuard lock(dib);
        if (!lock || !IsDibBlockSound(lock.data(), GlobalSize(dib)))
            return nullptr;
        palette = BuildMedianCutPalette(static_cast<BITMAPINFOHEADER*>(lock.data()), map.data(), block, colours,
            reserved);
    }
    if (!palette || block->palNumEntries >= 256)
        return palette;
    // Fewer entries than a full table: the most used come first.
    DecodedDib d;
    if (!DecodeHandle(dib, d))
        return palette;
    std::vector<std::size_t> uses(block->palNumEntries, 0);
    NearestColour nearest(palette);
    for (std::size_t i = 0; i < static_cast<std::size_t>(d.width) * d.height; ++i) {
        std::uint8_t c[3];
        d.Pixel(i, c);
        ++uses[std::min<std::size_t>(nearest.Of(c[0], c[1], c[2]), uses.size() - 1)];
    }
    std::vector<int> order(uses.size());
    std::iota(order.begin(), order.end(), 0);
    std::stable_sort(order.begin(), order.end(), [&](int a, int b) { return uses[a] > uses[b]; });
    PALETTEENTRY sorted[256];
    for (std::size_t i = 0; i < order.size(); ++i)
        sorted[i] = block->palPalEntry[order[i]];
    std::copy_n(sorted, order.size(), block->palPalEntry);
    DeletePalette(palette);
    return CreatePalette(block);
}

HPALETTE TwoPassPalette(const DecodedDib& d, LOGPALETTE* block, int colours)
{
    std::vector<std::uint8_t> bgr = d.ToBgr();
    std::uint8_t maps[3][256] = {};
    if (QuantizeTwoPass(bgr.data(), d.width, d.height, nullptr, maps[0], maps[1], maps[2], colours) != 0)
        return nullptr;
    block->palVersion = kPaletteVersion;
    block->palNumEntries = static_cast<WORD>(colours);
    for (int i = 0; i < colours; ++i)
        block->palPalEntry[i] = PALETTEENTRY { maps[2][i], maps[1][i], maps[0][i], 0 };
    return CreatePalette(block);
}

// The palette a conversion reduces toward, by kind (a custom palette for kind 4 when given).
HPALETTE TargetPalette(HGLOBAL source, LOGPALETTE* block, int kind, int colours, int reserved,
    const LOGPALETTE* custom)
{
    if (kind == kPaletteCustom && custom) {
        *block = *custom;
        block->palVersion = kPaletteVersion;
        block->palNumEntries = 256;
        return CreatePalette(block);
    }
    return CreateDibPalette(source, block, kind, colours, reserved);
}

// 24-bit source reduced to 8 bits by a median cut into colourCount entries; a kept colour, when
// given, is one entry more, which no pixel takes by the cut.
HGLOBAL MedianCutTo8Bit(HGLOBAL source, int colourCount, int reserved, const COLORREF* kept)
{
    std::vector<std::uint8_t> map(kInverseMapBytes);
    LOGPALETTE block {};
    GlobalLockGuard lock(source);
    if (!lock)
        return nullptr;
    auto* header = static_cast<BITMAPINFOHEADER*>(lock.data());
    PalettePtr palette(BuildMedianCutPalette(header, map.data(), &block, colourCount, reserved));
    if (!palette)
        return nullptr;
    if (kept) {
        block.palPalEntry[block.palNumEntries++] = PALETTEENTRY { GetRValue(*kept), GetGValue(*kept), GetBValue(*kept), 0 };
        palette.reset(CreatePalette(&block));
        if (!palette)
            return nullptr;
    }
    return ReduceDibTo8Bit(header, nullptr, palette.get(), map.data());
}

// The converted paletted DIB with the kept colour as one more entry, which no pixel takes;
// the DIB as it is when its table has no room left.
HGLOBAL WithKeptEntry(HGLOBAL converted, COLORREF kept)
{
    DecodedDib d;
    if (!converted || !DecodeHandle(converted, d) || !d.Paletted()
        || static_cast<int>(d.table.size()) >= (1 << d.bitCount))
        return converted;
    d.table.push_back(RGBQUAD { GetBValue(kept), GetGValue(kept), GetRValue(kept), 0 });
    if (HGLOBAL widened = EncodeIndices(d.index, d.width, d.height, d.bitCount, d.compression, d.table)) {
        GlobalFree(converted);
        return widened;
    }
    return converted;
}

// 24-bit source cut into one entry fewer than the depth holds, the kept colour taking the last.
// At 1 bit that leaves the picture a single entry: a picture of more colours goes up to 4 bits
// rather than lose them.
HGLOBAL MedianCutKeepingColour(HGLOBAL source, int depth, int reserved, COLORREF kept)
{
    if (depth == 8)
        return MedianCutTo8Bit(source, 255, reserved, &kept);
    const int room = ColorCountForDepth(depth) - 1;
    LOGPALETTE block {};
    PalettePtr palette(MedianCutPalette(source, &block, room, reserved));
    if (!palette)
        return nullptr;
    if (static_cast<int>(GetPaletteEntryCount(palette.get())) > room)
        return depth == 1 ? MedianCutKeepingColour(source, 4, reserved, kept) : nullptr;
    DecodedDib d;
    if (!DecodeHandle(source, d))
        return nullptr;
    return WithKeptEntry(MapToPalette(d, palette.get(), depth, BI_RGB), kept);
}

// 24-bit source reduced to 1, 4 or 8 bits without dithering.
HGLOBAL Reduce24(HGLOBAL source, const DecodedDib& d, int depth, int kind, int reserved, const LOGPALETTE* custom)
{
    int colours = ColorCountForDepth(depth);
    if (kind == kPaletteTwoPass && depth == 8) {
        std::vector<std::uint8_t> index(static_cast<std::size_t>(d.width) * d.height);
        std::uint8_t maps[3][256] = {};
        if (QuantizeTwoPass(d.bgr.data(), d.width, d.height, index.data(), maps[0], maps[1], maps[2], 256) != 0)
            return nullptr;
        std::vector<RGBQUAD> table(256);
        for (int i = 0; i < 256; ++i)
            table[i] = RGBQUAD { maps[0][i], maps[1][i], maps[2][i], 0 };
        return EncodeIndices(index, d.width, d.height, 8, BI_RGB, table);
    }
    if (kind == kPaletteMedianCut && depth == 8)
        return MedianCutTo8Bit(source, 256, reserved, nullptr);
    LOGPALETTE block {};
    PalettePtr palette(TargetPalette(source, &block, kind, colours, reserved, custom));
    if (!palette)
        return nullptr;
    return MapToPalette(d, palette.get(), depth, BI_RGB);
}

// Error diffusion of a 24-bit copy toward the palette, then the nearest index of every pixel.
HGLOBAL DitherToPalette(const DecodedDib& d, HPALETTE palette, int depth)
{
    std::vector<int> work(static_cast<std::size_t>(d.width) * d.height * 3);
    std::vector<std::uint8_t> bgr = d.ToBgr();
    std::copy(bgr.begin(), bgr.end(), work.begin());
    std::vector<PALETTEENTRY> entries(GetPaletteEntryCount(palette));
    GetPaletteEntries(palette, 0, static_cast<unsigned>(entries.size()), entries.data());
    auto at = [&](int x, int y) { return work.data() + (static_cast<std::size_t>(y) * d.width + x) * 3; };
    for (int y = d.height - 1; y >= 1; --y)
        for (int x = 0; x < d.width; ++x) {
            int* p = at(x, y);
            unsigned n = GetNearestPaletteIndex(palette, RGB(p[2], p[1], p[0]));
            int target[3] = { entries[n].peBlue, entries[n].peGreen, entries[n].peRed };
            for (int c = 0; c < 3; ++c) {
                int error = p[c] - target[c];
                p[c] = target[c];
                auto spread = [&](int nx, int ny, int weight) {
                    if (nx < 0 || nx >= d.width)
                        return;
                    int* q = at(nx, ny) + c;
                    *q = std::clamp(*q + error * weight / 16, 0, 255);
                };
                spread(x + 1, y, 7);
                spread(x + 1, y - 1, 1);
                spread(x, y - 1, 5);
                spread(x - 1, y - 1, 3);
            }
        }
    DecodedDib dithered;
    dithered.width = d.width;
    dithered.height = d.height;
    dithered.bitCount = 24;
    dithered.bgr.assign(work.begin(), work.end());
    return MapToPalette(dithered, palette, depth, BI_RGB);
}

} // namespace

HPALETTE CreateDibPalette(HGLOBAL dib, LOGPALETTE* block, int paletteKind, int colourCount, int reservedColours)
{
    if (!dib || !block)
        return nullptr;
    {
        GlobalLockGuard lock(dib);
        if (!lock || !IsDibBlockSound(lock.data(), GlobalSize(dib)))
            return nullptr;
        const void* header = lock.data();
        int entries = std::min<int>(DibNumColors(header), 256);
        if (entries > 0) {
            DWORD headerSize;
            std::memcpy(&headerSize, header, 4);
            bool core = headerSize == sizeof(BITMAPCOREHEADER);
            const std::uint8_t* table = lock.bytes() + headerSize;
            for (int i = 0; i < entries; ++i) {
                const std::uint8_t* e = table + i * (core ? 3 : 4);
                block->palPalEntry[i] = PALETTEENTRY { e[2], e[1], e[0], 0 };
            }
            block->palVersion = kPaletteVersion;
            block->palNumEntries = static_cast<WORD>(entries);
            return CreatePalette(block);
        }
    }
    if (paletteKind == kPaletteMedianCut)
        return MedianCutPalette(dib, block, colourCount, reservedColours);
    if (paletteKind == kPaletteTwoPass) {
        DecodedDib d;
        return DecodeHandle(dib, d) ? TwoPassPalette(d, block, std::clamp(colourCount, 2, 256)) : nullptr;
    }
    return FixedPalette(block, paletteKind, colourCount);
}

HGLOBAL ConvertDibDepth(HGLOBAL dib, DWORD compression, int depth, int dither, int paletteKind,
    int reservedColours, const LOGPALETTE* customPalette)
{
    if (!dib)
        return nullptr;
    BITMAPINFOHEADER header {};
    {
        GlobalLockGuard lock(dib);
        if (!lock || !IsDibBlockSound(lock.data(), GlobalSize(dib)))
            return nullptr;
        GetDibInfoHeader(dib, header);
    }
    int sourceDepth = header.biBitCount;
    DWORD sourceCompression = header.biCompression;
    if (sourceCompression == compression && sourceDepth == depth)
        return CopyGlobalBlock(dib);

    DecodedDib d;
    if (!DecodeHandle(dib, d))
        return nullptr;

    bool general = sourceCompression != BI_RGB || compression != BI_RGB || !IsPixelDepth(sourceDepth)
        || !IsPixelDepth(depth);
    if (general) {
        if (!platform::ConversionTargetAllowed(sourceDepth, compression, depth))
            return nullptr;
        if (depth > 8)
            return EncodeColours(d, depth, compression);
        // A paletted source keeps its own indices where its table fits the target.
        if (d.Paletted() && static_cast<int>(d.table.size()) <= (1 << depth) && !d.table.empty())
            return EncodeIndices(d.index, d.width, d.height, depth, compression, d.table);
        // Deep sources are measured from a 24-bit copy, whatever their masks.
        HandlePtr wide(d.Paletted() ? nullptr : Make24(d));
        LOGPALETTE block {};
        PalettePtr palette(CreateDibPalette(wide ? wide.get() : dib, &block, paletteKind, ColorCountForDepth(depth), 0));
        if (!palette)
            return nullptr;
        return MapToPalette(d, palette.get(), depth, compression);
    }

    if (!dither || depth > sourceDepth) {
        if (sourceDepth == 24)
            return Reduce24(dib, d, depth, paletteKind, reservedColours, customPalette);
        if (depth == 24)
            return Make24(d);
        // A deeper paletted target holds every colour of the source as it is.
        if (depth > sourceDepth)
            return EncodeIndices(d.index, d.width, d.height, depth, BI_RGB, d.table);
        if (paletteKind == kPaletteMedianCut || paletteKind == kPaletteTwoPass) {
            HandlePtr expanded(Make24(d));
            DecodedDib wide;
            if (!expanded || !DecodeHandle(expanded.get(), wide))
                return nullptr;
            return Reduce24(expanded.get(), wide, depth, kPaletteHalftone, 0, nullptr);
        }
        LOGPALETTE block {};
        PalettePtr palette(FixedPalette(&block, paletteKind == kPaletteUniform ? kPaletteUniform : kPaletteHalftone,
            ColorCountForDepth(depth)));
        if (!palette)
            return nullptr;
        return MapToPalette(d, palette.get(), depth, BI_RGB);
    }

    // Dithering toward a palette of the target depth.
    int colours = ColorCountForDepth(depth);
    HandlePtr wide(Make24(d));
    if (!wide)
        return nullptr;
    LOGPALETTE block {};
    PalettePtr palette;
    if (paletteKind == kPaletteMedianCut || paletteKind == kPaletteTwoPass)
        palette.reset(CreateDibPalette(wide.get(), &block, paletteKind, colours, 0));
    else if (paletteKind == kPaletteCustom && customPalette)
        palette.reset(TargetPalette(wide.get(), &block, paletteKind, colours, 0, customPalette));
    else
        palette.reset(FixedPalette(&block, paletteKind == kPaletteUniform ? kPaletteUniform : kPaletteHalftone,
            colours));
    if (!palette)
        return nullptr;
    return DitherToPalette(d, palette.get(), depth);
}

HGLOBAL ConvertDibDepthKeepingColour(HGLOBAL dib, DWORD compression, int depth, int dither, int paletteKind,
    int reservedColours, const LOGPALETTE* customPalette, COLORREF kept)
{
    BITMAPINFOHEADER header {};
    if (!dib || !GetDibInfoHeader(dib, header))
        return nullptr;
    // The median cut of a true-colour picture shares one entry fewer among its colours; the last
    // one is the kept colour, which no pixel takes by the cut.
    if (header.biBitCount == 24 && header.biCompression == BI_RGB && IsPixelDepth(depth) && depth <= 8
        && compression == BI_RGB && !dither && paletteKind == kPaletteMedianCut)
        return MedianCutKeepingColour(dib, depth, reservedColours, kept);
    HGLOBAL converted = ConvertDibDepth(dib, compression, depth, dither, paletteKind, reservedColours, customPalette);
    // Any other reduction gets the kept colour where its table has room.
    return header.biBitCount > 8 ? WithKeptEntry(converted, kept) : converted;
}

int ApplyTransparencyMatte(HGLOBAL dib, std::int32_t colour, const std::uint8_t* alpha)
{
    if (!dib && !alpha)
        return 0;
    if (!dib || !alpha)
        return 1;
    GlobalLockGuard lock(dib);
    if (!lock || !IsDibBlockSound(lock.data(), GlobalSize(dib)))
        return 1;
    void* header = lock.data();
    int width = DibWidth(header), height = DibHeight(header), bitCount = DibBitCountOf(header);
    if (DibCompressionOf(header) != BI_RGB || !IsPixelDepth(bitCount) || width <= 0 || height <= 0)
        return 1;
    bool given = colour != -1;
    COLORREF matte = given ? static_cast<COLORREF>(colour) : RGB(255, 255, 255);
    PalettePtr palette;
    int matteIndex = 0;
    if (bitCount <= 8) {
        LOGPALETTE block {};
        palette.reset(CreateDibPalette(dib, &block, kPaletteHalftone, 256, 0));
        if (!palette)
            return 1;
        matteIndex = static_cast<int>(GetNearestPaletteIndex(palette.get(), matte));
        PALETTEENTRY e {};
        GetPaletteEntries(palette.get(), matteIndex, 1, &e);
        matte = RGB(e.peRed, e.peGreen, e.peBlue);
    }
    std::vector<PALETTEENTRY> entries(GetPaletteEntryCount(palette.get()));
    if (palette)
        GetPaletteEntries(palette.get(), 0, static_cast<unsigned>(entries.size()), entries.data());
    // The matte's entry is the one a writer marks transparent (the first of its colour). Where
    // another entry has that colour too, pixels that stay visible take the other one, so that
    // they do not vanish with the transparent ones.
    int visibleTwin = -1;
    for (int i = 0; i < int(entries.size()) && visibleTwin < 0; ++i)
        if (i != matteIndex && RGB(entries[i].peRed, entries[i].peGreen, entries[i].peBlue) == matte)
            visibleTwin = i;
    auto visibleIndex
        = [&](DWORD index) { return visibleTwin >= 0 && index == DWORD(matteIndex) ? DWORD(visibleTwin) : index; };
    for (int y = 0; y < height; ++y) {
        std::uint8_t* row = DibPixelAddress(header, 0, y);
        const std::uint8_t* a = alpha + static_cast<std::size_t>(y) * width;
        for (int x = 0; x < width; ++x) {
            if (a[x] == 255 || (!given && a[x] >= 128)) {
                if (visibleTwin >= 0) {
                    DWORD value = 0;
                    ReadRowPixel(x, value, row, bitCount);
                    WriteRowPixel(x, visibleIndex(value), row, bitCount);
                }
                continue;
            }
            if (a[x] == 0 || (!given && a[x] < 128)) {
                WriteRowPixel(x, bitCount <= 8 ? DWORD(matteIndex) : matte, row, bitCount);
                continue;
            }
            DWORD value = 0;
            ReadRowPixel(x, value, row, bitCount);
            COLORREF pixel = value;
            if (bitCount <= 8) {
                const PALETTEENTRY& e = entries[std::min<std::size_t>(value, entries.size() - 1)];
                pixel = RGB(e.peRed, e.peGreen, e.peBlue);
            }
            auto blend = [&](int p, int m) { return (p * a[x] + m * (255 - a[x])) / 255; };
            COLORREF mixed = RGB(blend(GetRValue(pixel), GetRValue(matte)), blend(GetGValue(pixel), GetGValue(matte)),
                blend(GetBValue(pixel), GetBValue(matte)));
            WriteRowPixel(x, bitCount <= 8 ? visibleIndex(GetNearestPaletteIndex(palette.get(), mixed)) : mixed, row,
                bitCount);
        }
    }
    return 1;
}

HGLOBAL SwapRedBlueDib(HGLOBAL dib)
{
    HGLOBAL copy = CopyGlobalBlock(dib);
    if (!copy)
        return nullptr;
    GlobalLockGuard lock(copy);
    if (!lock || !IsDibBlockSound(lock.data(), GlobalSize(copy))) {
        return copy;
    }
    void* header = lock.data();
    int bitCount = DibBitCountOf(header), width = DibWidth(header), height = DibHeight(header);
    if ((bitCount != 24 && bitCount != 32) || DibCompressionOf(header) != BI_RGB)
        return copy;
    int step = bitCount / 8;
    std::uint8_t* bits = DibBitsAddress(header);
    std::int64_t rowBytes = DibRowBytes(width, bitCount);
    for (int y = 0; y < height; ++y) {
        std::uint8_t* p = bits + y * rowBytes;
        for (int x = 0; x < width; ++x, p += step)
            std::swap(p[0], p[2]);
    }
    return copy;
}

} // namespace app

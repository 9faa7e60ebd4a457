// Packed DIB and palette functions.
#include "engine/core/Dib.h"

#include "engine/core/PaletteFile.h"
#include "engine/core/Quantizers.h"
#include "engine/core/Services.h"
#include "platform/density.h"
#include "platform/files.h"
#include "platform/msgbox.h"
#include "platform/runlength.h"

#include <algorithm>
#include <array>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <new>

namespace engine {

using platform::BITMAPCOREHEADER;
using platform::GlobalLockGuard;
using platform::PALETTEENTRY;
using platform::RGBQUAD;
using platform::RGBTRIPLE;


namespace {

// Largest block the engine makes for one image (keeps hostile sizes from exhausting memory).
constexpr std::int64_t kMaxDibBytes = std::int64_t(1) << 31;

// Only a cast: nothing is checked here, so callers must already know that the block is big enough
// for the fields they read.
const BITMAPINFOHEADER* info(const void* header)
{
    return static_cast<const BITMAPINFOHEADER*>(header);
}
const BITMAPCOREHEADER* core(const void* header)
{
    return static_cast<const BITMAPCOREHEADER*>(header);
}

// Turns an asked depth into one of 1, 4, 8, 16, 24 or 32 by rounding up, so 5 gives 8 and 17 gives
// 24. Zero and negative values give 1, while anything above 32 falls through to 4.
int roundDepth(int bits)
{
    if (bits <= 1)
        return 1;
    if (bits <= 4)
        return 4;
    if (bits <= 8)
        return 8;
    if (bits <= 16)
        return 16;
    if (bits <= 24)
        return 24;
    if (bits <= 32)
        return 32;
    return 4;
}

// Zero stands for a depth that needs no colour table (16 bits and up). CreateEmptyDib multiplies
// this by 4 for its table room, and DibNumColors relies on it when a header names no count.
unsigned colorsOfDepth(unsigned bits)
{
    return bits == 1 ? 2 : bits == 4 ? 16 : bits == 8 ? 256 : 0;
}

// Nearest entry by squared distance, first of equals. The colour cube is cut into 8 x 8 x 8 cells;
// each cell keeps, once first asked, the entries that can be nearest to some colour in it (those
// no farther from the cell than the nearest entry's farthest corner), in entry order, so a
// colour is compared with a few entries instead of all and the answer is the same.
class NearestIndex {
public:
    // Takes the list by value, so later changes to the caller's vector do not reach the index.
    // That matters because the cells cache entry numbers and are not rebuilt.
    explicit NearestIndex(std::vector<PALETTEENTRY> entries)
        : entries_(std::move(entries))
    {
    }
    // Looks a colour up in its cell's short list, filling that list the first time the cell is
    // asked for. A lookup can therefore change the object, and one index must not be shared
    // between threads without a lock. With no entries the answer is 0, which is not a usable
    // index.
    unsigned operator()(std::uint8_t r, std::uint8_t g, std::uint8_t b)
    {
        // The top four bits of each channel form a 12-bit cell number. Red 200, green 100, blue 50
        // give 12, 6 and 3, so the cell is 12 * 256 + 6 * 16 + 3 = 3171.
        const unsigned cell = (unsigned(r) >> kShift) << (2 * kBits) | (unsigned(g) >> kShift) << kBits
            | (unsigned(b) >> kShift);
        if (!cellReady_[cell])
            fillCell(cell);
        unsigned best = 0;
        // Minus one means that no candidate has been seen yet, since a squared distance cannot be
        // negative.
        long bestDistance = -1;
        const std::uint32_t first = cellStart_[cell], end = first + cellCount_[cell];
        for (std::uint32_t i = first; i < end; ++i) {
            const PALETTEENTRY& e = entries_[candidates_[i]];
            const long dr = e.peRed - r, dg = e.peGreen - g, db = e.peBlue - b;
            const long d = dr * dr + dg * dg + db * db;
            // The strict comparison keeps the first of equally near entries. As candidates are
            // stored in entry order, the lowest index wins, just as in a full scan.
            if (bestDistance < 0 || d < bestDistance) {
                bestDistance = d;
                best = candidates_[i];
            }
        }
        return best;
    }
    const std::vector<PALETTEENTRY>& entries() const { return entries_; }

private:
    // 16-level cells: a dithered photo's colours land all over the cube, and smaller cells keep
    // each one's list of possible winners short.
    static constexpr unsigned kShift = 4;
    static constexpr unsigned kBits = 8 - kShift;
    // 4096 cells of 16 x 16 x 16 colours each. The three arrays below are sized by this, so
    // changing kShift alone resizes everything consistently.
    static constexpr unsigned kCells = 1u << (3 * kBits);
    static constexpr long kSide = 1 << kShift;

    // Builds a cell's list in two passes: the first finds a distance that some entry is certain to
    // meet for every colour in the cell, the second keeps the entries that could do as well. For
    // cell 0 (channels 0 to 15), black has a farthest corner at 3 * 15 * 15 = 675, while white is
    // at least 3 * 240 * 240 = 172800 away and is left out.
    void fillCell(unsigned cell)
    {
        constexpr unsigned mask = (1u << kBits) - 1;
        const long low[3] = { long(cell >> (2 * kBits)) * kSide, long((cell >> kBits) & mask) * kSide,
            long(cell & mask) * kSide };
        // Gives the squared distances from an entry to the closest and to the farthest colour of
        // the cell. Channels are independent, so each is measured by itself and summed. An entry
        // inside the cell's range on a channel adds nothing to the nearest distance.
        auto nearAndFar = [&](const PALETTEENTRY& e, long& nearest, long& farthest) {
            const long value[3] = { e.peRed, e.peGreen, e.peBlue };
            nearest = farthest = 0;
            for (int c = 0; c < 3; ++c) {
                const long lo = low[c], hi = low[c] + kSide - 1;
                const long outside = value[c] < lo ? lo - value[c] : value[c] > hi ? value[c] - hi : 0;
                const long across = std::max(value[c] - lo, hi - value[c]);
                nearest += outside * outside;
                farthest += across * across;
            }
        };
        long bound = -1;
        for (const PALETTEENTRY& e : entries_) {
            long nearest, farthest;
            nearAndFar(e, nearest, farthest);
            // The smallest of the farthest distances is kept: whatever colour of the cell is asked
            // for, that entry is no farther away than this bound.
            if (bound < 0 || farthest < bound)
                bound = farthest;
        }
        // The list's start is kept as a position and not as a pointer, because candidates_ is
        // shared by all cells and may move in memory as later cells append to it.
        cellStart_[cell] = static_cast<std::uint32_t>(candidates_.size());
        for (unsigned i = 0; i < entries_.size() && i < 65536; ++i) {
            long nearest, farthest;
            nearAndFar(entries_[i], nearest, farthest);
            // Entries exactly at the bound must stay, as they can tie with the winner and come
            // before it in entry order.
            if (nearest <= bound)
                candidates_.push_back(static_cast<std::uint16_t>(i));
        }
        cellCount_[cell] = static_cast<std::uint32_t>(candidates_.size() - cellStart_[cell]);
        cellReady_[cell] = true;
    }

    // Fixed after construction. The numbers in candidates_ point into this list, and operator()
    // hands the same numbers back to callers.
    std::vector<PALETTEENTRY> entries_;
    // The lists of all filled cells, one after another; cellStart_ and cellCount_ mark each cell's
    // stretch. Sixteen bits an entry is why fillCell stops at index 65535.
    std::vector<std::uint16_t> candidates_;
    std::array<std::uint32_t, kCells> cellStart_ {};
    std::array<std::uint32_t, kCells> cellCount_ {};
    std::array<bool, kCells> cellReady_ {};
};

// Copies a palette's colours out, so the result stays valid after the palette is deleted.
std::vector<PALETTEENTRY> paletteEntries(HPALETTE palette)
{
    std::vector<PALETTEENTRY> out(platform::GetPaletteEntryCount(palette));
    if (!out.empty())
        platform::GetPaletteEntries(palette, 0, static_cast<unsigned>(out.size()), out.data());
    return out;
}

// The colour table of a DIB as palette entries.
std::vector<PALETTEENTRY> tableEntries(const void* header)
{
    // The count comes from the header and nothing is checked against the block here, so the DIB
    // must have passed IsDibSound first.
    unsigned n = DibNumColors(header);
    std::vector<PALETTEENTRY> out(n);
    const auto* table = static_cast<const std::uint8_t*>(header) + DibHeaderSize(header);
    bool coreForm = IsCoreHeader(header);
    for (unsigned i = 0; i < n; ++i) {
        // Core headers are followed by three-byte entries and info headers by four-byte ones. Both
        // store blue first, hence the reversed order in the next statement.
        const std::uint8_t* e = table + i * (coreForm ? 3 : 4);
        out[i] = { e[2], e[1], e[0], 0 };
    }
    return out;
}

// Writes four-byte entries, so it suits info headers only. The number written is the smaller of
// the header's own count and the list: biClrUsed must be set before the call, and table entries
// past the end of a short list keep their old values.
void writeTable(void* header, const std::vector<PALETTEENTRY>& entries)
{
    auto* table = reinterpret_cast<RGBQUAD*>(static_cast<std::uint8_t*>(header) + DibHeaderSize(header));
    unsigned n = std::min<unsigned>(DibNumColors(header), static_cast<unsigned>(entries.size()));
    for (unsigned i = 0; i < n; ++i)
        table[i] = { entries[i].peBlue, entries[i].peGreen, entries[i].peRed, 0 };
}

// Colour of pixel (x, stored row) of a readable DIB as red, green, blue.
void readColor(
    const void* header, const std::vector<PALETTEENTRY>& table, const std::uint8_t* row, int x, std::uint8_t rgb[3])
{
    // From 24 bits up the bytes are the colour itself; below that the pixel is an index into the
    // table. An index past the table reads as black, which can happen when biClrUsed is smaller
    // than the depth allows.
    unsigned bits = DibBitCount(header);
    if (bits >= 24) {
        const std::uint8_t* p = row + x * (bits / 8);
        rgb[0] = p[2], rgb[1] = p[1], rgb[2] = p[0];
        return;
    }
    unsigned index = GetRowPixelOfDepth(x, row, static_cast<int>(bits));
    if (index < table.size())
        rgb[0] = table[index].peRed, rgb[1] = table[index].peGreen, rgb[2] = table[index].peBlue;
    else
        rgb[0] = rgb[1] = rgb[2] = 0;
}

// The depths that GetRowPixelOfDepth and SetRowPixelOfDepth handle. IsDibSound also accepts 16
// bits, so a sound DIB still needs this test before its pixels are read.
bool readableDepth(unsigned bits)
{
    return bits == 1 || bits == 4 || bits == 8 || bits == 24 || bits == 32;
}

// Makes a zeroed record with a count of 0, or null when memory runs out. It comes from calloc, so
// it must be released with free (FreeIfSet does so) and not with delete.
LOGPALETTE* newPaletteRecord()
{
    auto* record = static_cast<LOGPALETTE*>(std::calloc(1, platform::kPaletteBlockBytes));
    if (record)
        record->palVersion = platform::kPaletteVersion;
    return record;
}

// A null record is ignored, which lets callers pass on an optional output pointer unchecked. Lists
// longer than 256 are cut to their first 256 entries.
void fillRecord(LOGPALETTE* out, const std::vector<PALETTEENTRY>& entries)
{
    if (!out)
        return;
    out->palVersion = platform::kPaletteVersion;
    out->palNumEntries = static_cast<platform::WORD>(std::min<std::size_t>(entries.size(), 256));
    std::copy_n(entries.begin(), out->palNumEntries, out->palPalEntry);
}

// A 6 x 6 x 6 cube with channel steps of 51, running from white down to black with blue changing
// fastest. The index is 36 * r + 6 * g + b counted in steps down from 255, so pure red (0, 5, 5)
// is entry 35. CreateStandardLogPaletteSized depends on this order when it cuts the list short.
std::vector<PALETTEENTRY> uniformEntries()
{
    std::vector<PALETTEENTRY> out;
    for (int r = 0; r < 6; ++r)
        for (int g = 0; g < 6; ++g)
            for (int b = 0; b < 6; ++b)
                out.push_back({ static_cast<std::uint8_t>(255 - 51 * r), static_cast<std::uint8_t>(255 - 51 * g),
                    static_cast<std::uint8_t>(255 - 51 * b), 0 });
    return out;
}

// The first eight and the last eight of the twenty static colours; the four in the middle (8 to
// 11) are left out to arrive at sixteen.
std::vector<PALETTEENTRY> vga16Entries()
{
    std::vector<PALETTEENTRY> out(kStaticColors, kStaticColors + 8);
    out.insert(out.end(), kStaticColors + 12, kStaticColors + 20);
    return out;
}

// Replaces each of the sixteen colours by its nearest cube colour. A channel of 128, for example,
// goes to 153 (25 away) and not to 102 (26 away). Two colours may land on the same cube entry; the
// list keeps both, so it still has sixteen.
std::vector<PALETTEENTRY> vga16UniformEntries()
{
    NearestIndex nearest(uniformEntries());
    std::vector<PALETTEENTRY> out;
    for (const auto& e : vga16Entries())
        out.push_back(nearest.entries()[nearest(e.peRed, e.peGreen, e.peBlue)]);
    return out;
}

std::vector<PALETTEENTRY> twoColorEntries()
{
    return { kStaticColors[0], kStaticColors[19] };
}

// Adds up to exactly 256 entries: 10 static, 216 of the cube, 20 greys and 10 static. Unlike
// uniformEntries, the cube here rises from black to white.
std::vector<PALETTEENTRY> halftoneEntries()
{
    // Screens here are true colour and have no system halftone palette: this one keeps its
    // shape (static colours at both ends, the colour cube between, a grey ramp filling up).
    std::vector<PALETTEENTRY> out(kStaticColors, kStaticColors + 10);
    for (int r = 0; r < 6; ++r)
        for (int g = 0; g < 6; ++g)
            for (int b = 0; b < 6; ++b)
                out.push_back({ static_cast<std::uint8_t>(51 * r), static_cast<std::uint8_t>(51 * g),
                    static_cast<std::uint8_t>(51 * b), 0 });
    for (int i = 1; i <= 20; ++i) {
        // Greys from 12 to 240 in steps of 12. Black and white are already in the cube.
        auto v = static_cast<std::uint8_t>(i * 12);
        out.push_back({ v, v, v, 0 });
    }
    out.insert(out.end(), kStaticColors + 10, kStaticColors + 20);
    return out;
}

// The default flags give a movable, zero-filled block. newDib and CoreHeaderToInfo count on the
// zeros for the header fields they do not set.
HGLOBAL allocDib(std::size_t bytes, unsigned flags = platform::GHND)
{
    return platform::GlobalAlloc(flags, bytes);
}

} // namespace

// ---- header queries ----

bool IsCoreHeader(const void* header)
{
    // The first four bytes of either header hold its own size, so reading biSize is valid before
    // the kind of header is known. Null counts as not core.
    return header && info(header)->biSize == sizeof(BITMAPCOREHEADER);
}

std::uint32_t DibHeaderSize(const void* header)
{
    return info(header)->biSize;
}

unsigned DibBitCount(const void* header)
{
    return IsCoreHeader(header) ? core(header)->bcBitCount : info(header)->biBitCount;
}

unsigned DibNumColors(const void* header)
{
    if (!header)
        return 0;
    // A count in the header wins over the depth, also for 24- and 32-bit pictures, which may carry
    // a table of suggested colours. Core headers have no such field and go by depth alone.
    if (!IsCoreHeader(header) && info(header)->biClrUsed)
        return info(header)->biClrUsed;
    return colorsOfDepth(DibBitCount(header));
}

// Goes by depth only and ignores biClrUsed, so for an 8-bit DIB with 20 used colours this gives
// 256 where DibNumColors gives 20.
unsigned DibNumColorsOfHandle(HGLOBAL dib)
{
    return colorsOfDepth(DibBitCountOfHandle(dib));
}

// Returns 0 when the handle cannot be locked or the block is too short. Callers use that as a
// refusal, since 0 matches none of the depths they accept.
unsigned DibBitCountOfHandle(HGLOBAL dib)
{
    GlobalLockGuard lock(dib);
    if (!lock || platform::GlobalSize(dib) < sizeof(BITMAPCOREHEADER))
        return 0;
    return DibBitCount(lock.data());
}

unsigned GetDibBitCount(HGLOBAL dib)
{
    return DibBitCountOfHandle(dib);
}

// Answers BI_RGB also for core headers, short blocks and handles that cannot be locked. That
// answer alone does not prove a usable DIB, which is why SwapRedBlue and DitherDib also ask
// IsDibHandleSound.
unsigned GetDibCompression(HGLOBAL dib)
{
    GlobalLockGuard lock(dib);
    if (!lock || platform::GlobalSize(dib) < sizeof(BITMAPINFOHEADER) || IsCoreHeader(lock.data()))
        return platform::BI_RGB;
    return info(lock.data())->biCompression;
}

std::int32_t DibWidth(const void* header)
{
    return IsCoreHeader(header) ? core(header)->bcWidth : info(header)->biWidth;
}

std::int32_t DibHeight(const void* header)
{
    return IsCoreHeader(header) ? core(header)->bcHeight : info(header)->biHeight;
}

// The bytes between the header and the pixels. An 8-bit DIB with no stated count has 256 * 4 =
// 1024 of them, so its pixels start at 40 + 1024 = 1064; with a core header it is 256 * 3 = 768,
// and they start at 780.
std::size_t DibPaletteSize(const void* header)
{
    if (IsCoreHeader(header))
        return std::size_t(DibNumColors(header)) * sizeof(RGBTRIPLE);
    std::size_t bytes = std::size_t(DibNumColors(header)) * sizeof(RGBQUAD);
    // Three four-byte masks follow a plain 40-byte header. Longer headers have room for the masks
    // within themselves, so nothing is added for those.
    if (info(header)->biSize == sizeof(BITMAPINFOHEADER) && info(header)->biCompression == platform::BI_BITFIELDS)
        bytes += 12;
    return bytes;
}

// Works out the pixel start from the header's current size, colour count and compression. Changing
// any of these moves the result, so set them before asking for the address.
std::uint8_t* FindDibBits(void* header)
{
    return static_cast<std::uint8_t*>(header) + DibHeaderSize(header) + DibPaletteSize(header);
}

const std::uint8_t* FindDibBits(const void* header)
{
    return static_cast<const std::uint8_t*>(header) + DibHeaderSize(header) + DibPaletteSize(header);
}

// Rows are padded to a multiple of four bytes: five pixels of 24 bits fill 15 bytes but take 16.
// Stepping from row to row must use this value and not the width.
std::size_t DibStride(const void* header)
{
    return static_cast<std::size_t>(platform::DibRowBytes(DibWidth(header), DibBitCount(header)));
}

// Gives one form of header whatever the source's, with size and colour count filled in when the
// source leaves them at zero. The copy describes an info header even for a core DIB, so offsets
// into the original block must still be worked out from its own header.
bool GetDibInfoHeader(HGLOBAL dib, BITMAPINFOHEADER* out)
{
    GlobalLockGuard lock(dib);
    if (!lock || !out || !IsDibSound(lock.data(), platform::GlobalSize(dib)))
        return false;
    const void* h = lock.data();
    if (IsCoreHeader(h)) {
        *out = {};
        out->biSize = sizeof(BITMAPINFOHEADER);
        out->biWidth = core(h)->bcWidth;
        out->biHeight = core(h)->bcHeight;
        out->biPlanes = core(h)->bcPlanes;
        out->biBitCount = core(h)->bcBitCount;
    } else {
        // Only the first 40 bytes of a longer header are taken, so biSize is set again to match
        // what was copied.
        std::memcpy(out, h, sizeof(BITMAPINFOHEADER));
        out->biSize = sizeof(BITMAPINFOHEADER);
    }
    if (out->biSizeImage == 0)
        out->biSizeImage = static_cast<platform::DWORD>(DibStride(h) * static_cast<std::size_t>(DibHeight(h)));
    if (out->biClrUsed == 0)
        out->biClrUsed = DibNumColors(h);
    return true;
}

// Hands out raw pointers into the block and leaves it locked on success: the caller must unlock it
// when done. Each output is optional. The content is not examined, so the DIB should be known to
// be sound beforehand.
bool LockDibParts(HGLOBAL dib, BITMAPINFOHEADER** header, std::uint8_t** colors, std::uint8_t** bits)
{
    auto* h = static_cast<std::uint8_t*>(platform::GlobalLock(dib));
    if (!h)
        return false;
    if (header)
        *header = reinterpret_cast<BITMAPINFOHEADER*>(h);
    if (colors)
        *colors = h + DibHeaderSize(h);
    if (bits)
        *bits = FindDibBits(static_cast<void*>(h));
    return true;
}

// The gate that the functions taking a handle use before trusting a header. It checks sizes in the
// order in which they are needed: first enough bytes to read a header, then the fields, then table
// and pixels against the block. Negative heights are refused, so the code below can count on rows
// stored bottom first.
bool IsDibSound(const void* block, std::size_t size)
{
    if (!block || size < sizeof(BITMAPCOREHEADER))
        return false;
    std::uint32_t headerSize = info(block)->biSize;
    if (headerSize != sizeof(BITMAPCOREHEADER) && (headerSize < sizeof(BITMAPINFOHEADER) || headerSize > size))
        return false;
    std::int64_t width = DibWidth(block), height = DibHeight(block);
    unsigned bits = DibBitCount(block);
    if (width <= 0 || height <= 0)
        return false;
    if (bits != 1 && bits != 4 && bits != 8 && bits != 16 && bits != 24 && bits != 32)
        return false;
    std::uint32_t compression = platform::BI_RGB;
    if (!IsCoreHeader(block)) {
        compression = info(block)->biCompression;
        // The limit of 256 keeps the table size small and lets code with 256-entry records and
        // maps work from the header's count.
        if (info(block)->biClrUsed > 256)
            return false;
        // Each run-length form belongs to one depth, and masks make sense for 16 and 32 bits only.
        bool fits = compression == platform::BI_RGB || (compression == platform::BI_RLE8 && bits == 8)
            || (compression == platform::BI_RLE4 && bits == 4)
            || (compression == platform::BI_BITFIELDS && (bits == 16 || bits == 32));
        if (!fits)
            return false;
    }
    std::uint64_t offset = std::uint64_t(headerSize) + DibPaletteSize(block);
    if (offset > size)
        return false;
    // The offset was just found to be no larger than the size, so this unsigned subtraction cannot
    // wrap.
    std::uint64_t available = size - offset;
    // Run-length data has no fixed row size, so only the stated length is compared with the block.
    // Code that steps through rows by stride must also ask isUncompressedInfo or look at the
    // compression itself.
    if (compression == platform::BI_RLE8 || compression == platform::BI_RLE4)
        return info(block)->biSizeImage <= available;
    std::int64_t rowBytes = platform::DibRowBytes(width, bits);
    // Holding both factors to 2^31 keeps their product at or below 2^62, so the multiplication in
    // the return line cannot overflow.
    if (rowBytes > kMaxDibBytes || height > kMaxDibBytes)
        return false;
    return std::uint64_t(rowBytes) * std::uint64_t(height) <= available;
}

bool IsDibHandleSound(HGLOBAL dib)
{
    GlobalLockGuard lock(dib);
    return lock && IsDibSound(lock.data(), platform::GlobalSize(dib));
}

// ---- creation and copies ----

namespace {
// A zero-filled DIB with an info header for the size and depth, room for `tableBytes` of colour
// table or masks, and the rows; null for sizes beyond what the engine holds.
HGLOBAL newDib(int width, int height, int bits, std::size_t tableBytes, unsigned compression = platform::BI_RGB)
{
    // Negative heights are refused here as well, so the DIBs made here are stored bottom row
    // first.
    if (width <= 0 || height <= 0)
        return nullptr;
    std::int64_t rowBytes = platform::DibRowBytes(width, bits);
    if (rowBytes * height > kMaxDibBytes)
        return nullptr;
    HGLOBAL dib = allocDib(static_cast<std::size_t>(40 + tableBytes + rowBytes * height));
    GlobalLockGuard lock(dib);
    if (!lock) {
        // The block is released here when it cannot be locked. Callers that get null have nothing
        // left to free.
        platform::GlobalFree(dib);
        return nullptr;
    }
    auto* h = static_cast<BITMAPINFOHEADER*>(lock.data());
    h->biSize = sizeof(BITMAPINFOHEADER);
    h->biWidth = width;
    h->biHeight = height;
    h->biPlanes = 1;
    h->biBitCount = static_cast<platform::WORD>(bits);
    h->biCompression = compression;
    h->biSizeImage = static_cast<platform::DWORD>(rowBytes * height);
    return dib;
}
} // namespace

// The depth is rounded by roundDepth, so asking for 5 bits makes an 8-bit DIB. The table starts
// out black and biClrUsed stays 0, which means the full count for the depth.
HGLOBAL CreateEmptyDib(int width, int height, int bits)
{
    int depth = roundDepth(bits);
    return newDib(width, height, depth, std::size_t(colorsOfDepth(depth)) * 4);
}

HGLOBAL CreateDibWithVgaTable(int bits, int width, int height, int colors)
{
    if (bits <= 0 || bits > 32)
        return nullptr;
    unsigned depthColors = colorsOfDepth(static_cast<unsigned>(bits));
    unsigned used = static_cast<unsigned>(colors);
    // For palette depths a missing or too large count becomes the full one: at 8 bits both 0 and
    // 300 give 256, while 20 stays 20.
    if (depthColors && (colors <= 0 || used > depthColors))
        used = depthColors;
    if (!depthColors && colors < 0)
        used = 0;
    used = std::min(used, 256u);
    // Room is always made for 256 entries, but the pixels start right behind the used ones: with
    // 20 colours at 40 + 80 = 120. The spare bytes end up behind the rows.
    HGLOBAL dib = newDib(width, height, bits, 256 * 4);
    GlobalLockGuard lock(dib);
    if (!lock)
        return nullptr;
    // Set before anything asks for the pixel address, because FindDibBits counts the table from
    // this field.
    static_cast<BITMAPINFOHEADER*>(lock.data())->biClrUsed = used;
    auto vga = vga16Entries();
    auto* table = reinterpret_cast<RGBQUAD*>(lock.bytes() + 40);
    // The sixteen colours repeat through the table. Callers such as mapToEntries and medianCutTo8
    // use this only as a start and write their own colours over it.
    for (unsigned i = 0; i < used; ++i)
        table[i] = { vga[i % 16].peBlue, vga[i % 16].peGreen, vga[i % 16].peRed, 0 };
    return dib;
}

HGLOBAL CreateDeepDib(int width, int height, int bits, unsigned compression)
{
    if (bits != 16 && bits != 24 && bits != 32)
        return nullptr;
    // Leaves plain pixels and bit masks as the two accepted forms.
    if (compression == platform::BI_RLE8 || compression == platform::BI_RLE4 || compression > platform::BI_BITFIELDS)
        return nullptr;
    if (compression == platform::BI_BITFIELDS && bits == 24)
        return nullptr;
    // These 12 bytes match what DibPaletteSize adds for bit masks, so FindDibBits lands just
    // behind them.
    std::size_t masks = compression == platform::BI_BITFIELDS ? 12 : 0;
    HGLOBAL dib = newDib(width, height, bits, masks, compression);
    GlobalLockGuard lock(dib);
    if (!lock)
        return nullptr;
    if (masks) {
        // 5-6-5 for 16 bits; the plain byte order for 32 bits.
        const std::uint32_t m16[3] = { 0xF800, 0x07E0, 0x001F };
        const std::uint32_t m32[3] = { 0xFF0000, 0x00FF00, 0x0000FF };
        std::memcpy(lock.bytes() + 40, bits == 16 ? m16 : m32, 12);
    }
    return dib;
}

namespace {
// Copies the whole block byte for byte, headers and spare bytes included, without checking that it
// is a DIB. The source is unchanged, and the caller owns the new block.
HGLOBAL copyBlock(HGLOBAL dib, unsigned flags)
{
    if (!dib)
        return nullptr;
    std::size_t size = platform::GlobalSize(dib);
    GlobalLockGuard from(dib);
    if (!from)
        return nullptr;
    // Every byte is copied over, so the new block needs no fill.
    HGLOBAL copy = platform::GlobalAlloc(flags | platform::GMEM_NOZEROFILL, size);
    GlobalLockGuard to(copy);
    if (!to) {
        platform::GlobalFree(copy);
        return nullptr;
    }
    std::memcpy(to.data(), from.data(), size);
    return copy;
}
} // namespace

HGLOBAL DuplicateDib(HGLOBAL dib)
{
    return copyBlock(dib, platform::GMEM_MOVEABLE | platform::GMEM_ZEROINIT | platform::GMEM_DDESHARE);
}

HGLOBAL CopyDibHandle(HGLOBAL dib)
{
    return copyBlock(dib, platform::GMEM_MOVEABLE);
}

HGLOBAL CoreHeaderToInfo(HGLOBAL dib)
{
    GlobalLockGuard lock(dib);
    if (!lock || !IsDibSound(lock.data(), platform::GlobalSize(dib)) || !IsCoreHeader(lock.data()))
        return nullptr;
    auto entries = tableEntries(lock.data());
    // The entries grow from three bytes to four, so the table is rebuilt through tableEntries and
    // writeTable and not copied as it is.
    HGLOBAL out = allocDib(40 + entries.size() * 4);
    GlobalLockGuard outLock(out);
    if (!outLock) {
        platform::GlobalFree(out);
        return nullptr;
    }
    auto* h = static_cast<BITMAPINFOHEADER*>(outLock.data());
    const auto* c = core(lock.data());
    h->biSize = 40;
    h->biWidth = c->bcWidth;
    h->biHeight = c->bcHeight;
    h->biPlanes = c->bcPlanes;
    h->biBitCount = c->bcBitCount;
    h->biSizeImage = static_cast<platform::DWORD>(DibStride(c) * c->bcHeight);
    writeTable(h, entries);
    return out;
}

// Works on a copy and leaves the source alone. Only uncompressed 24- and 32-bit pictures are
// taken; the fourth byte of a 32-bit pixel stays as it was.
HGLOBAL SwapRedBlue(HGLOBAL dib)
{
    unsigned bits = DibBitCountOfHandle(dib);
    if ((bits != 24 && bits != 32) || !IsDibHandleSound(dib) || GetDibCompression(dib) != platform::BI_RGB)
        return nullptr;
    HGLOBAL copy = CopyDibHandle(dib);
    GlobalLockGuard lock(copy);
    if (!lock) {
        platform::GlobalFree(copy);
        return nullptr;
    }
    void* h = lock.data();
    int width = DibWidth(h), height = DibHeight(h);
    std::size_t stride = DibStride(h);
    std::uint8_t* bitsArea = FindDibBits(h);
    for (int y = 0; y < height; ++y) {
        std::uint8_t* p = bitsArea + stride * y;
        // Steps by pixel within the row, then starts the next row from the stride, so the padding
        // bytes are not touched.
        for (int x = 0; x < width; ++x, p += bits / 8)
            std::swap(p[0], p[2]);
    }
    return copy;
}

// ---- pixel access ----

std::uint8_t* DibPixelAddress(void* header, int x, int y)
{
    // Here y counts from the top, while rows are stored from the bottom, so in a picture 10 high y
    // = 0 is stored row 9. Neither this nor DibRowPixelAddress checks its ranges.
    return DibRowPixelAddress(header, x, DibHeight(header) - 1 - y);
}

std::uint8_t* DibRowPixelAddress(void* header, int x, int row)
{
    // For depths below 8 this is the byte that holds the pixel: at 4 bits, x = 5 gives 5 * 4 / 8 =
    // byte 2, and the caller must still pick the half.
    return FindDibBits(header) + DibStride(header) * static_cast<std::size_t>(row)
        + (static_cast<std::size_t>(x) * DibBitCount(header)) / 8;
}

// Returns a table index up to 8 bits and a colour value for 24 and 32. Other depths give 0, which
// looks like a valid pixel, so callers test readableDepth first.
std::uint32_t GetRowPixelOfDepth(int x, const std::uint8_t* row, int bits)
{
    switch (bits) {
    case 1:
        // The leftmost pixel is the highest bit. For x = 10 this takes byte 1 and shifts it right
        // by 7 - 2 = 5.
        return (row[x / 8] >> (7 - x % 8)) & 1;
    case 4:
        return x % 2 ? LowNibble(row[x / 2]) : HighNibble(row[x / 2]);
    case 8:
        return row[x];
    case 24:
    case 32: {
        const std::uint8_t* p = row + static_cast<std::size_t>(x) * (bits / 8);
        return platform::RGB(p[2], p[1], p[0]);
    }
    default:
        return 0;
    }
}

// The counterpart of GetRowPixelOfDepth, taking the same kind of value: an index up to 8 bits, a
// colour above. At 1 bit any value but zero sets the pixel, and at 32 bits the fourth byte is left
// unchanged.
void SetRowPixelOfDepth(int x, std::uint8_t* row, int bits, std::uint32_t value)
{
    switch (bits) {
    case 1:
        if (value)
            row[x / 8] |= static_cast<std::uint8_t>(0x80 >> (x % 8));
        else
            row[x / 8] &= static_cast<std::uint8_t>(~(0x80 >> (x % 8)));
        break;
    case 4:
        // The two pixels that share a byte are written one at a time, so the other half has to be
        // kept.
        row[x / 2] = x % 2 ? SetLowNibble(row[x / 2], value) : SetHighNibble(row[x / 2], value);
        break;
    case 8:
        row[x] = static_cast<std::uint8_t>(value);
        break;
    case 24:
    case 32: {
        std::uint8_t* p = row + static_cast<std::size_t>(x) * (bits / 8);
        p[0] = platform::GetBValue(value);
        p[1] = platform::GetGValue(value);
        p[2] = platform::GetRValue(value);
        break;
    }
    default:
        break;
    }
}

// The checked way to read one pixel, with y counted from the top. It returns an index for palette
// pictures and a colour for true colour; -1 means outside the picture or an unreadable depth, and
// cannot be mistaken for a pixel. Compression is not tested, so the rows must be plain.
long GetDibPixel(const void* header, int x, int y)
{
    if (!header || x < 0 || y < 0 || x >= DibWidth(header) || y >= DibHeight(header))
        return -1;
    int bits = static_cast<int>(DibBitCount(header));
    if (!readableDepth(static_cast<unsigned>(bits)))
        return -1;
    const std::uint8_t* row
        = FindDibBits(header) + DibStride(header) * static_cast<std::size_t>(DibHeight(header) - 1 - y);
    return static_cast<long>(GetRowPixelOfDepth(x, row, bits));
}

bool SetDibPixel(void* header, int x, int y, COLORREF value)
{
    if (!header || x < 0 || y < 0 || x >= DibWidth(header) || y >= DibHeight(header))
        return false;
    int bits = static_cast<int>(DibBitCount(header));
    if (!readableDepth(static_cast<unsigned>(bits)))
        return false;
    std::uint8_t* row = FindDibBits(header) + DibStride(header) * static_cast<std::size_t>(DibHeight(header) - 1 - y);
    SetRowPixelOfDepth(x, row, bits, value);
    return true;
}

COLORREF DibTableColor(const void* header, unsigned index)
{
    // An index past the table gives 0, the same value as black, so callers that must tell the two
    // apart have to compare with DibNumColors.
    if (index >= DibNumColors(header))
        return 0;
    const auto* e
        = static_cast<const std::uint8_t*>(header) + DibHeaderSize(header) + index * (IsCoreHeader(header) ? 3 : 4);
    return platform::RGB(e[2], e[1], e[0]);
}

// ---- palettes ----

LOGPALETTE* CreateLogPalette(HPALETTE palette, unsigned count)
{
    // The record belongs to the caller and is released with FreeIfSet. When the palette yields no
    // entries the record still comes back, with a count of 0.
    LOGPALETTE* record = newPaletteRecord();
    if (record)
        GetPaletteEntriesInto(palette, record, count);
    return record;
}

// Takes the pointer by reference and clears it, so calling it twice on the same variable does no
// harm.
void FreeIfSet(LOGPALETTE*& record)
{
    std::free(record);
    record = nullptr;
}

// The count is held to 256. The record keeps the number that GetPaletteEntries reports, which is
// also the return value.
unsigned GetPaletteEntriesInto(HPALETTE palette, LOGPALETTE* out, unsigned count)
{
    if (!out)
        return 0;
    out->palVersion = platform::kPaletteVersion;
    out->palNumEntries
        = static_cast<platform::WORD>(platform::GetPaletteEntries(palette, 0, std::min(count, 256u), out->palPalEntry));
    return out->palNumEntries;
}

void FillUniformLogPalette(LOGPALETTE* out)
{
    fillRecord(out, uniformEntries());
}

LOGPALETTE* CreateUniformLogPalette()
{
    LOGPALETTE* record = newPaletteRecord();
    FillUniformLogPalette(record);
    return record;
}

// Copies the entries into a new palette object owned by the caller, who releases it with
// platform::DeletePalette. Only the first 256 entries are used.
HPALETTE PaletteFromEntries(const PALETTEENTRY* entries, unsigned count)
{
    auto* palette = new platform::PaletteObject;
    palette->entries.assign(entries, entries + std::min(count, 256u));
    return palette;
}

namespace {
HPALETTE paletteOf(const std::vector<PALETTEENTRY>& entries)
{
    return PaletteFromEntries(entries.data(), static_cast<unsigned>(entries.size()));
}
} // namespace

HPALETTE CreateUniformPalette()
{
    return paletteOf(uniformEntries());
}
HPALETTE CreateVga16Palette()
{
    return paletteOf(vga16Entries());
}
HPALETTE CreateVga16UniformPalette()
{
    return paletteOf(vga16UniformEntries());
}
HPALETTE CreateTwoColorPalette()
{
    return paletteOf(twoColorEntries());
}
HPALETTE CreateHalftonePalette()
{
    return paletteOf(halftoneEntries());
}

unsigned GetHalftonePaletteEntries(LOGPALETTE* out)
{
    fillRecord(out, halftoneEntries());
    return out ? out->palNumEntries : 0;
}

// Kind 4 gives sixteen colours, kind 1 gives two, and every other value the 256 halftone entries.
LOGPALETTE* CreateStandardLogPalette(int kind)
{
    LOGPALETTE* record = newPaletteRecord();
    fillRecord(record, kind == 4 ? vga16Entries() : kind == 1 ? twoColorEntries() : halftoneEntries());
    return record;
}

LOGPALETTE* CreateStandardLogPaletteSized(int colors)
{
    LOGPALETTE* record = newPaletteRecord();
    // Here 1 asks for a one-bit palette and so yields two entries, and 16 has a set of its own.
    // Any other count takes that many from the start of the uniform cube, held to 0 to 216: 300
    // gives 216, and 100 gives the first hundred, beginning with white.
    if (colors == 16)
        fillRecord(record, vga16UniformEntries());
    else if (colors == 1)
        fillRecord(record, twoColorEntries());
    else {
        auto entries = uniformEntries();
        entries.resize(static_cast<std::size_t>(std::clamp(colors, 0, 216)));
        fillRecord(record, entries);
    }
    return record;
}

void SetDibColorTableFromPalette(void* header, HPALETTE palette, bool usePaletteIndices)
{
    if (!header || IsCoreHeader(header))
        return;
    // The table is filled in place and cannot grow, so the smaller of its room and the palette
    // decides. Entries beyond that keep their old colours.
    unsigned room = std::min(DibNumColors(header), 256u);
    std::vector<PALETTEENTRY> entries
        = palette ? paletteEntries(palette) : std::vector<PALETTEENTRY>(kStaticColors, kStaticColors + 20);
    unsigned n = std::min(room, static_cast<unsigned>(entries.size()));
    auto* table = static_cast<std::uint8_t*>(header) + DibHeaderSize(header);
    // In this form the table holds 16-bit palette indices 0, 1, 2 and so on instead of colours.
    // Such a header makes sense only together with the palette it was made for.
    if (usePaletteIndices) {
        for (unsigned i = 0; i < n; ++i) {
            auto index = static_cast<std::uint16_t>(i);
            std::memcpy(table + 2 * i, &index, 2);
        }
        return;
    }
    entries.resize(n);
    writeTable(header, entries);
}

namespace {
// A copy of an uncompressed info-header DIB whose table holds `entries` (biClrUsed set).
HGLOBAL withTable(const void* header, const std::vector<PALETTEENTRY>& entries)
{
    // The table's size may change and with it the start of the pixels, so a new block is needed
    // and the rows are copied to their new place.
    std::size_t rows = DibStride(header) * static_cast<std::size_t>(DibHeight(header));
    std::size_t tableBytes = std::min<std::size_t>(entries.size(), 256) * 4;
    HGLOBAL out = allocDib(40 + tableBytes + rows);
    GlobalLockGuard lock(out);
    if (!lock) {
        platform::GlobalFree(out);
        return nullptr;
    }
    std::memcpy(lock.data(), header, 40);
    auto* h = static_cast<BITMAPINFOHEADER*>(lock.data());
    h->biSize = 40;
    // Must come before writeTable and FindDibBits, as both take the table's length from this
    // field.
    h->biClrUsed = static_cast<platform::DWORD>(tableBytes / 4);
    h->biCompression = platform::BI_RGB;
    writeTable(h, entries);
    std::memcpy(FindDibBits(lock.data()), FindDibBits(header), rows);
    return out;
}

bool isUncompressedInfo(const void* header)
{
    return !IsCoreHeader(header) && info(header)->biCompression == platform::BI_RGB;
}
} // namespace

// Changes the colours but not the pixel indices. When the counts agree the table is overwritten
// and the same handle comes back; otherwise a new block is returned and the old one still exists.
// Compare the handles before freeing either.
HGLOBAL SetDibColorTable(HGLOBAL dib, HPALETTE palette)
{
    GlobalLockGuard lock(dib);
    if (!lock || !palette || !IsDibSound(lock.data(), platform::GlobalSize(dib)) || !isUncompressedInfo(lock.data()))
        return nullptr;
    auto entries = paletteEntries(palette);
    if (DibNumColors(lock.data()) == entries.size()) {
        writeTable(lock.data(), entries);
        return dib;
    }
    return withTable(lock.data(), entries);
}

// Unlike SetDibColorTable this keeps the look of the picture: each old index is sent to the
// palette entry nearest its old colour. The pixels of `dib` are rewritten in place in either case,
// so the caller should go on with the returned handle, which may be a new block.
HGLOBAL RemapDibToPalette(HGLOBAL dib, HPALETTE palette)
{
    GlobalLockGuard lock(dib);
    if (!lock || !palette || !IsDibSound(lock.data(), platform::GlobalSize(dib)) || !isUncompressedInfo(lock.data())
        || DibBitCount(lock.data()) != 8)
        return nullptr;
    void* h = lock.data();
    auto old = tableEntries(h);
    NearestIndex nearest(paletteEntries(palette));
    std::uint8_t map[256];
    // All 256 byte values get a target, also those past the old table, which count as black. The
    // pixel loop can then do without a range test.
    for (unsigned i = 0; i < 256; ++i) {
        PALETTEENTRY e = i < old.size() ? old[i] : PALETTEENTRY { 0, 0, 0, 0 };
        map[i] = static_cast<std::uint8_t>(nearest(e.peRed, e.peGreen, e.peBlue));
    }
    // The pixel area as the header gives it, never beyond the block.
    std::size_t area = info(h)->biSizeImage ? info(h)->biSizeImage : DibStride(h) * DibHeight(h);
    std::size_t offset = static_cast<std::size_t>(FindDibBits(h) - lock.bytes());
    area = std::min(area, platform::GlobalSize(dib) - offset);
    std::uint8_t* bits = FindDibBits(h);
    // Runs over the bytes without regard to rows. Padding is mapped too, which does not show in
    // the picture.
    for (std::size_t i = 0; i < area; ++i)
        bits[i] = map[bits[i]];
    if (DibNumColors(h) == nearest.entries().size()) {
        writeTable(h, nearest.entries());
        return dib;
    }
    return withTable(h, nearest.entries());
}

namespace {
// The pixels of a sound, uncompressed 24- or 32-bit DIB packed as blue, green, red, top row first.
struct PackedPixels {
    int width = 0;
    int height = 0;
    std::vector<std::uint8_t> bytes;
};

// Drops the row padding and the fourth byte of 32-bit pixels and turns the rows round, giving the
// quantizer one unbroken run of width * height * 3 bytes. A failed allocation is reported as false
// and not thrown on.
bool packTrueColorRows(HGLOBAL dib, PackedPixels& out)
{
    GlobalLockGuard lock(dib);
    if (!lock || !IsDibSound(lock.data(), platform::GlobalSize(dib)) || !isUncompressedInfo(lock.data()))
        return false;
    const void* h = lock.data();
    unsigned bits = DibBitCount(h);
    if (bits != 24 && bits != 32)
        return false;
    out.width = DibWidth(h);
    out.height = DibHeight(h);
    try {
        out.bytes.resize(static_cast<std::size_t>(out.width) * out.height * 3);
    } catch (const std::bad_alloc&) {
        return false;
    }
    std::size_t stride = DibStride(h), step = bits / 8;
    std::uint8_t* o = out.bytes.data();
    for (int y = 0; y < out.height; ++y) {
        // Stored rows run bottom first, so output row 0 is read from the last stored row.
        const std::uint8_t* in = FindDibBits(h) + stride * static_cast<std::size_t>(out.height - 1 - y);
        for (int x = 0; x < out.width; ++x, in += step, o += 3)
            o[0] = in[0], o[1] = in[1], o[2] = in[2];
    }
    return true;
}

// Runs the median-cut quantizer over the DIB; indices, when given, receive every pixel's entry.
bool medianCutEntries(
    HGLOBAL dib, int colors, std::vector<PALETTEENTRY>& entries, std::vector<std::uint8_t>* indices, int* width,
    int* height)
{
    PackedPixels pixels;
    if (!packTrueColorRows(dib, pixels))
        return false;
    // The quantizer writes each channel into its own array. They have 256 places, so callers must
    // not ask for more colours than that.
    std::uint8_t blues[256], greens[256], reds[256];
    int chosen = 0;
    if (indices) {
        try {
            indices->resize(static_cast<std::size_t>(pixels.width) * pixels.height);
        } catch (const std::bad_alloc&) {
            return false;
        }
    }
    // Zero means success. The number chosen may be smaller than the number asked for, so the entry
    // list is built from `chosen`.
    if (QuantizeMedianCut(pixels.bytes.data(), pixels.width, pixels.height, indices ? indices->data() : nullptr,
            blues, greens, reds, colors, &chosen)
        != 0)
        return false;
    entries.clear();
    for (int i = 0; i < chosen; ++i)
        entries.push_back({ reds[i], greens[i], blues[i], 0 });
    if (width)
        *width = pixels.width;
    if (height)
        *height = pixels.height;
    return true;
}
} // namespace

// Makes the full 256-colour box palette first and thins it afterwards by how much each entry is
// used. Counts outside 1 to 255 return the full palette. The record, when given, holds the same
// colours as the returned palette.
HPALETTE CreateOptimizedPalette(HGLOBAL dib, LOGPALETTE* out, int colors, int reservedColors)
{
    // Needed by CreateBoxPalette but dropped afterwards; ReduceDibDepth keeps its own map because
    // it goes on to map pixels with it.
    std::vector<std::uint8_t> cellMap(kCellMapBytes);
    LOGPALETTE local {};
    LOGPALETTE* record = out ? out : &local;
    HPALETTE full = CreateBoxPalette(dib, cellMap.data(), record, 256, reservedColors);
    if (!full || colors <= 0 || colors >= 256)
        return full;
    // A smaller palette keeps the entries the picture uses most.
    LOGPALETTE* byUse = GetDibPaletteByUsage(dib, full);
    platform::DeletePalette(full);
    if (!byUse)
        return nullptr;
    // GetDibPaletteByUsage sorts by falling use, so taking the front of the list keeps the most
    // used colours.
    record->palNumEntries = static_cast<platform::WORD>(std::min<int>(byUse->palNumEntries, colors));
    std::copy_n(byUse->palPalEntry, record->palNumEntries, record->palPalEntry);
    std::free(byUse);
    return platform::CreatePalette(record);
}

// The result may have fewer entries than asked for. The record is optional, as fillRecord accepts
// null.
HPALETTE CreateMedianCutPalette(HGLOBAL dib, LOGPALETTE* out, int colors)
{
    std::vector<PALETTEENTRY> entries;
    if (!medianCutEntries(dib, colors, entries, nullptr, nullptr, nullptr))
        return nullptr;
    fillRecord(out, entries);
    return paletteOf(entries);
}

// A DIB that has a colour table answers with that table whatever kind was asked for. The others
// get a palette fitted to the picture or one of the fixed sets. Returns null for combinations that
// have no set, such as 256 colours with a custom kind.
HPALETTE CreateDibPalette(HGLOBAL dib, LOGPALETTE* out, int kind, int colors, int reservedColors)
{
    {
        // The inner block ends this lock before the palette makers below lock the handle for
        // themselves.
        GlobalLockGuard lock(dib);
        if (!lock || !IsDibSound(lock.data(), platform::GlobalSize(dib)))
            return nullptr;
        if (DibNumColors(lock.data())) {
            auto entries = tableEntries(lock.data());
            fillRecord(out, entries);
            return paletteOf(entries);
        }
    }
    if (kind == kPaletteOptimized)
        return CreateOptimizedPalette(dib, out, colors, reservedColors);
    if (kind == kPaletteMedianCut)
        return CreateMedianCutPalette(dib, out, colors);
    std::vector<PALETTEENTRY> entries;
    // At 16 colours each kind other than uniform gets the VGA set, and at 2 colours the kind makes
    // no difference.
    if (colors == 16)
        entries = kind == kPaletteUniform ? vga16UniformEntries() : vga16Entries();
    else if (colors == 2)
        entries = twoColorEntries();
    else if (colors == 256 && kind == kPaletteUniform)
        entries = uniformEntries();
    else if (colors == 256 && kind == kPaletteHalftone)
        entries = halftoneEntries();
    else
        return nullptr;
    fillRecord(out, entries);
    return paletteOf(entries);
}

// Returns the palette's entries sorted by how many pixels use them, in a record the caller must
// free. Palette pictures are counted by index, so the palette passed should be the one their
// indices refer to; true-colour pixels are counted for their nearest entry.
LOGPALETTE* GetDibPaletteByUsage(HGLOBAL dib, HPALETTE palette)
{
    GlobalLockGuard lock(dib);
    if (!lock || !palette || !IsDibSound(lock.data(), platform::GlobalSize(dib)) || !isUncompressedInfo(lock.data()))
        return nullptr;
    const void* h = lock.data();
    int bits = static_cast<int>(DibBitCount(h));
    if (!readableDepth(static_cast<unsigned>(bits)))
        return nullptr;
    NearestIndex nearest(paletteEntries(palette));
    std::vector<std::uint64_t> counts(nearest.entries().size(), 0);
    int width = DibWidth(h), height = DibHeight(h);
    std::size_t stride = DibStride(h);
    for (int y = 0; y < height; ++y) {
        const std::uint8_t* row = FindDibBits(h) + stride * y;
        for (int x = 0; x < width; ++x) {
            unsigned index;
            if (bits >= 24) {
                const std::uint8_t* p = row + x * (bits / 8);
                index = nearest(p[2], p[1], p[0]);
            } else
                index = GetRowPixelOfDepth(x, row, bits);
            // Indices beyond the palette are left out of the count.
            if (index < counts.size())
                ++counts[index];
        }
    }
    std::vector<unsigned> order(counts.size());
    for (unsigned i = 0; i < order.size(); ++i)
        order[i] = i;
    // The stable sort keeps the palette's own order among equal counts: with uses of 3, 9 and 3
    // the order becomes 1, 0, 2. Entries that no pixel uses go to the end but are not dropped.
    std::stable_sort(order.begin(), order.end(), [&](unsigned a, unsigned b) { return counts[a] > counts[b]; });
    LOGPALETTE* record = newPaletteRecord();
    if (!record)
        return nullptr;
    record->palNumEntries = static_cast<platform::WORD>(order.size());
    for (unsigned i = 0; i < order.size(); ++i) {
        record->palPalEntry[i] = nearest.entries()[order[i]];
        record->palPalEntry[i].peFlags = 0;
    }
    return record;
}

// Reads into a local record and copies it to the settings as the last step, so a failed load
// leaves the master palette as it was. The user is told about a failure here, so callers need not
// report it again.
bool ReadPaletteFile(const std::string& path)
{
    LOGPALETTE loaded {};
    PaletteFileLoad read = LoadPaletteFile(path, loaded.palPalEntry);
    if (read.status == PaletteFileStatus::OpenFailed) {
        platform::MessageBox("Unable to open palette file for reading");
        return false;
    }
    if (read.status == PaletteFileStatus::ReadError) {
        platform::MessageBox("Error during reading palette");
        return false;
    }
    // The bytes of an incomplete last entry are not part of the palette.
    if (read.count < kPaletteFileMaxEntries)
        loaded.palPalEntry[read.count] = {};
    loaded.palVersion = platform::kPaletteVersion;
    loaded.palNumEntries = static_cast<platform::WORD>(read.count);
    GetEngineSettings().masterPalette = loaded;
    return true;
}

// ---- conversions ----

HGLOBAL ConvertDibTo24(HGLOBAL dib)
{
    GlobalLockGuard lock(dib);
    if (!lock || !IsDibSound(lock.data(), platform::GlobalSize(dib)))
        return nullptr;
    const void* h = lock.data();
    int bits = static_cast<int>(DibBitCount(h));
    // Only uncompressed palette pictures are converted; 16, 24 and 32 bits give null, so callers
    // with true colour must take another path, as DitherDib does.
    if (bits > 8 || (!IsCoreHeader(h) && info(h)->biCompression != platform::BI_RGB) || DibNumColors(h) == 0)
        return nullptr;
    auto table = tableEntries(h);
    int width = DibWidth(h), height = DibHeight(h);
    HGLOBAL out = CreateEmptyDib(width, height, 24);
    GlobalLockGuard outLock(out);
    if (!outLock) {
        platform::GlobalFree(out);
        return nullptr;
    }
    // The resolution is carried over by hand because CreateEmptyDib leaves it at zero. Core
    // headers have none to carry.
    if (!IsCoreHeader(h)) {
        auto* oh = static_cast<BITMAPINFOHEADER*>(outLock.data());
        oh->biXPelsPerMeter = info(h)->biXPelsPerMeter;
        oh->biYPelsPerMeter = info(h)->biYPelsPerMeter;
    }
    std::size_t inStride = DibStride(h), outStride = DibStride(outLock.data());
    for (int y = 0; y < height; ++y) {
        // Source and result both store the bottom row first, so rows are copied one to one without
        // turning them round.
        const std::uint8_t* in = FindDibBits(h) + inStride * y;
        std::uint8_t* o = FindDibBits(outLock.data()) + outStride * y;
        for (int x = 0; x < width; ++x, o += 3) {
            std::uint8_t rgb[3];
            // readColor gives red, green, blue, while a 24-bit pixel is stored blue first, hence
            // the reversal below.
            readColor(h, table, in, x, rgb);
            o[0] = rgb[2], o[1] = rgb[1], o[2] = rgb[0];
        }
    }
    return out;
}

namespace {
// An 8-bit DIB of the median-cut quantizer's dithered entries, its colours as the table.
HGLOBAL medianCutTo8(HGLOBAL dib)
{
    std::vector<PALETTEENTRY> entries;
    std::vector<std::uint8_t> indices;
    int width = 0, height = 0;
    if (!medianCutEntries(dib, 256, entries, &indices, &width, &height) || entries.empty())
        return nullptr;
    HGLOBAL out = CreateDibWithVgaTable(8, width, height, static_cast<int>(entries.size()));
    GlobalLockGuard lock(out);
    if (!lock) {
        platform::GlobalFree(out);
        return nullptr;
    }
    std::size_t stride = DibStride(lock.data());
    // The quantizer's indices run from the top with no padding, so each row goes to its mirrored
    // place and is set out by the stride.
    for (int y = 0; y < height; ++y)
        std::memcpy(FindDibBits(lock.data()) + stride * static_cast<std::size_t>(height - 1 - y),
            indices.data() + static_cast<std::size_t>(y) * width, static_cast<std::size_t>(width));
    // Replaces the VGA colours. CreateDibWithVgaTable has already set the colour count to the
    // number of entries, so the table fits.
    writeTable(lock.data(), entries);
    return out;
}

// A DIB of `bits` whose pixels are the nearest palette indices of the source's colours.
HGLOBAL mapToEntries(HGLOBAL dib, const std::vector<PALETTEENTRY>& entries, int bits)
{
    GlobalLockGuard lock(dib);
    // An empty list is refused at the start, since NearestIndex would answer 0 for every pixel.
    // Callers rely on this: when they could not make a palette they pass the empty list and return
    // the null.
    if (!lock || entries.empty() || !IsDibSound(lock.data(), platform::GlobalSize(dib))
        || (bits != 1 && bits != 4 && bits != 8))
        return nullptr;
    const void* h = lock.data();
    if (!readableDepth(DibBitCount(h)) || (!IsCoreHeader(h) && info(h)->biCompression != platform::BI_RGB))
        return nullptr;
    auto table = tableEntries(h);
    int width = DibWidth(h), height = DibHeight(h);
    HGLOBAL out = CreateDibWithVgaTable(bits, width, height, static_cast<int>(entries.size()));
    GlobalLockGuard outLock(out);
    if (!outLock) {
        platform::GlobalFree(out);
        return nullptr;
    }
    // Kept for the whole picture, so each cell of the colour cube is worked out at most once,
    // however many pixels fall in it.
    NearestIndex nearest(entries);
    std::size_t inStride = DibStride(h), outStride = DibStride(outLock.data());
    for (int y = 0; y < height; ++y) {
        const std::uint8_t* in = FindDibBits(h) + inStride * y;
        std::uint8_t* o = FindDibBits(outLock.data()) + outStride * y;
        for (int x = 0; x < width; ++x) {
            std::uint8_t rgb[3];
            readColor(h, table, in, x, rgb);
            SetRowPixelOfDepth(x, o, bits, nearest(rgb[0], rgb[1], rgb[2]));
        }
    }
    writeTable(outLock.data(), entries);
    return out;
}
} // namespace

// Takes 24- and 32-bit pictures only. At 8 bits the two fitted kinds have their own mappers;
// everything else becomes a list of entries and goes through mapToEntries. The source is unchanged
// and the result belongs to the caller.
HGLOBAL ReduceDibDepth(HGLOBAL dib, int bits, int kind, int reservedColors, const LOGPALETTE* custom)
{
    if (DibBitCountOfHandle(dib) < 24)
        return nullptr;
    if (bits == 8 && kind == kPaletteMedianCut)
        return medianCutTo8(dib);
    if (bits == 8 && kind == kPaletteOptimized) {
        std::vector<std::uint8_t> cellMap(kCellMapBytes);
        LOGPALETTE record {};
        // Fills cellMap for this very palette, and MapDibToBoxPalette then uses both. The two
        // calls must share one map and keep this order.
        HPALETTE palette = CreateBoxPalette(dib, cellMap.data(), &record, 256, reservedColors);
        HGLOBAL out = palette ? MapDibToBoxPalette(dib, palette, cellMap.data()) : nullptr;
        platform::DeletePalette(palette);
        return out;
    }
    std::vector<PALETTEENTRY> entries;
    if (kind == kPaletteCustom && custom) {
        entries.assign(custom->palPalEntry, custom->palPalEntry + std::min<unsigned>(custom->palNumEntries, 256));
    } else {
        // The most colours the target depth can index, so that no pixel gets an index its bits
        // cannot hold.
        int colors = bits == 1 ? 2 : bits == 4 ? 16 : 256;
        LOGPALETTE* record = newPaletteRecord();
        HPALETTE palette = CreateDibPalette(dib, record, kind, colors, reservedColors);
        if (palette && record)
            entries.assign(record->palPalEntry, record->palPalEntry + record->palNumEntries);
        platform::DeletePalette(palette);
        // The entries have been copied out above, so the palette and the record can both go before
        // the pixels are mapped.
        FreeIfSet(record);
    }
    return mapToEntries(dib, entries, bits);
}

// Gives a palette picture a new set of colours. The fitted kinds work on true colour, so the
// picture is first widened to 24 bits and then reduced again; the fixed sets can be mapped to
// directly.
HGLOBAL RecolorPaletteDib(HGLOBAL dib, int bits, int kind, int reservedColors)
{
    if (kind == kPaletteOptimized || kind == kPaletteMedianCut) {
        HGLOBAL wide = ConvertDibTo24(dib);
        if (!wide)
            return nullptr;
        HGLOBAL out = ReduceDibDepth(wide, bits, kind, reservedColors, nullptr);
        platform::GlobalFree(wide);
        return out;
    }
    std::vector<PALETTEENTRY> entries;
    if (bits == 1)
        entries = twoColorEntries();
    else if (bits == 4)
        entries = kind == kPaletteUniform ? vga16UniformEntries() : vga16Entries();
    else
        entries = kind == kPaletteUniform ? uniformEntries() : halftoneEntries();
    return mapToEntries(dib, entries, bits);
}

// Reduces the picture to the palette's colours and spreads each pixel's error over its neighbours
// (Floyd-Steinberg). The result stays at 24 or 32 bits and holds colours, not indices, so a later
// step must map it. The palette goes first; the record is used when the palette has no entries.
HGLOBAL DitherDib(HGLOBAL dib, HPALETTE palette, const LOGPALETTE* record)
{
    std::vector<PALETTEENTRY> entries = paletteEntries(palette);
    if (entries.empty() && record)
        entries.assign(record->palPalEntry, record->palPalEntry + std::min<unsigned>(record->palNumEntries, 256));
    if (entries.empty())
        return nullptr;
    unsigned bits = DibBitCountOfHandle(dib);
    // The dithering overwrites pixels, so it needs a block of its own: a copy for plain true
    // colour, a conversion for the rest. When neither works, `work` is null and the lock below
    // fails.
    HGLOBAL work = (bits == 24 || bits == 32) && IsDibHandleSound(dib) && GetDibCompression(dib) == platform::BI_RGB
        ? CopyDibHandle(dib)
        : ConvertDibTo24(dib);
    GlobalLockGuard lock(work);
    if (!lock) {
        platform::GlobalFree(work);
        return nullptr;
    }
    void* h = lock.data();
    int width = DibWidth(h), height = DibHeight(h);
    int step = static_cast<int>(DibBitCount(h)) / 8;
    std::size_t stride = DibStride(h);
    NearestIndex nearest(entries);
    auto rowOf = [&](int y) { return FindDibBits(h) + stride * static_cast<std::size_t>(height - 1 - y); };
    // Adds a share of the error in sixteenths and holds the result to a byte. An error of 32 with
    // weight 7 adds 14, so 250 becomes 255 and not 264. The division drops fractions towards zero,
    // so an error of 1 spreads nothing.
    auto spread = [&](std::uint8_t* p, int error, int weight) {
        p[0] = static_cast<std::uint8_t>(std::clamp(p[0] + error * weight / 16, 0, 255));
    };
    for (int y = 0; y + 1 < height; ++y) {
        std::uint8_t* row = rowOf(y);
        std::uint8_t* below = rowOf(y + 1);
        for (int x = 0; x < width; ++x) {
            std::uint8_t* p = row + x * step;
            // The entry is chosen from all three channels before any of them is overwritten, so
            // the loop below works on a settled choice.
            const PALETTEENTRY& e = entries[nearest(p[2], p[1], p[0])];
            const std::uint8_t fresh[3] = { e.peBlue, e.peGreen, e.peRed };
            for (int c = 0; c < 3; ++c) {
                int error = p[c] - fresh[c];
                p[c] = fresh[c];
                // The four weights 7, 1, 5 and 3 add up to 16. The tests at the row's ends keep
                // the spreading from running into the padding or a neighbouring row; the shares
                // that would fall outside are dropped.
                if (x + 1 < width) {
                    spread(p + step + c, error, 7);
                    spread(below + (x + 1) * step + c, error, 1);
                }
                spread(below + x * step + c, error, 5);
                if (x > 0)
                    spread(below + (x - 1) * step + c, error, 3);
            }
        }
    }
    return work;
}

HGLOBAL MapDibToPalette(HGLOBAL dib, HPALETTE palette, int bits)
{
    return mapToEntries(dib, paletteEntries(palette), bits);
}

// Packs a 4-bit picture as RLE4 or an 8-bit one as RLE8 in a new block; every other pairing gives
// null. The result is no longer plain rows, so the functions here that ask isUncompressedInfo will
// refuse it.
HGLOBAL RunLengthCopy(HGLOBAL dib, unsigned compression)
{
    GlobalLockGuard lock(dib);
    if (!lock || !IsDibSound(lock.data(), platform::GlobalSize(dib)) || !isUncompressedInfo(lock.data()))
        return nullptr;
    const void* h = lock.data();
    const int bits = static_cast<int>(DibBitCount(h));
    const bool four = compression == platform::BI_RLE4;
    if (!(four && bits == 4) && !(compression == platform::BI_RLE8 && bits == 8))
        return nullptr;
    const int width = DibWidth(h), height = DibHeight(h);
    std::vector<std::uint8_t> indices, data;
    try {
        indices.resize(static_cast<std::size_t>(width) * static_cast<std::size_t>(height));
        // Both depths are widened to one index a byte, without padding, before encoding. Rows stay
        // in stored order, bottom first, which is also the order of run-length data.
        for (int row = 0; row < height; ++row) {
            const std::uint8_t* from = FindDibBits(h) + DibStride(h) * static_cast<std::size_t>(row);
            std::uint8_t* to = indices.data() + static_cast<std::size_t>(row) * static_cast<std::size_t>(width);
            for (int x = 0; x < width; ++x)
                to[x] = static_cast<std::uint8_t>(GetRowPixelOfDepth(x, from, bits));
        }
        platform::EncodeRle(indices.data(), width, height, four, data);
    } catch (const std::bad_alloc&) {
        return nullptr;
    }
    // The copy gets a 40-byte header whatever the source's, and the source's table after it.
    const std::size_t table = DibPaletteSize(h);
    HGLOBAL out = allocDib(40 + table + data.size());
    GlobalLockGuard outLock(out);
    if (!outLock) {
        platform::GlobalFree(out);
        return nullptr;
    }
    // The copied header brings the source's biClrUsed along, so the table copied next still has
    // the length that FindDibBits works out.
    std::memcpy(outLock.data(), h, 40);
    std::memcpy(outLock.bytes() + 40, static_cast<const std::uint8_t*>(h) + DibHeaderSize(h), table);
    auto* header = static_cast<BITMAPINFOHEADER*>(outLock.data());
    header->biSize = 40;
    header->biCompression = compression;
    // Run-length data has no computable size, and IsDibSound compares this field with the block,
    // so it must hold the true length.
    header->biSizeImage = static_cast<platform::DWORD>(data.size());
    std::memcpy(outLock.bytes() + 40 + table, data.data(), data.size());
    return out;
}

// ---- files ----

bool WriteBmpFile(HGLOBAL dib, const std::string& path, const CImageDoc* document)
{
    GlobalLockGuard lock(dib);
    std::size_t size = platform::GlobalSize(dib);
    if (!lock || !IsDibSound(lock.data(), size) || path.empty())
        return false;
    // A resolution that differs from the screen's is written into the header before saving. This
    // changes the caller's DIB too, not just the file. Core headers have no fields for it.
    if (document && !IsCoreHeader(lock.data())) {
        DocumentServices* services = GetDocumentServices();
        int dpi = services ? services->HorizontalResolution(document) : 0;
        if (dpi > 0 && dpi != GetEngineSettings().screenResolution) {
            const platform::LONG ppm = platform::PixelsPerMetreFromDpi(dpi);
            auto* h = static_cast<BITMAPINFOHEADER*>(lock.data());
            h->biXPelsPerMeter = ppm;
            h->biYPelsPerMeter = ppm;
        }
    }
    platform::BITMAPFILEHEADER fileHeader {};
    fileHeader.bfType = platform::kBitmapFileType;
    fileHeader.bfSize = static_cast<platform::DWORD>(sizeof(fileHeader) + size);
    // The pixel offset counts from the start of the file: for 256 colours with a 40-byte header it
    // is 14 + 40 + 1024 = 1078.
    fileHeader.bfOffBits
        = static_cast<platform::DWORD>(sizeof(fileHeader) + DibHeaderSize(lock.data()) + DibPaletteSize(lock.data()));
    std::string bytes(reinterpret_cast<const char*>(&fileHeader), sizeof(fileHeader));
    // The block is appended whole, as its layout in memory is that of a BMP file behind the file
    // header.
    bytes.append(static_cast<const char*>(lock.data()), size);
    return platform::WriteFileReplacing(path, bytes);
}

// ---- alpha and colour counting ----

void ApplyAlphaMatte(HGLOBAL dib, long matteColor, const std::uint8_t* alpha)
{
    GlobalLockGuard lock(dib);
    // The alpha buffer must hold width * height bytes, top row first and without padding. Its size
    // cannot be checked here, so that is up to the caller.
    if (!lock || !alpha || !IsDibSound(lock.data(), platform::GlobalSize(dib)) || !isUncompressedInfo(lock.data()))
        return;
    void* h = lock.data();
    int bits = static_cast<int>(DibBitCount(h));
    if (!readableDepth(static_cast<unsigned>(bits)))
        return;
    // A matte of -1 asks for a hard cut instead of blending: pixels with alpha 128 and up stay as
    // they are, those up to 127 become white.
    bool threshold = matteColor == -1;
    COLORREF matte = threshold ? platform::RGB(255, 255, 255) : static_cast<COLORREF>(matteColor);
    auto table = tableEntries(h);
    NearestIndex nearest(table);
    unsigned matteIndex
        = bits <= 8 ? nearest(platform::GetRValue(matte), platform::GetGValue(matte), platform::GetBValue(matte)) : 0;
    // A palette picture blends towards the colour it can show, the matte's own palette entry.
    COLORREF blendMatte = matte;
    if (bits <= 8 && matteIndex < table.size())
        blendMatte = platform::RGB(table[matteIndex].peRed, table[matteIndex].peGreen, table[matteIndex].peBlue);
    int width = DibWidth(h), height = DibHeight(h);
    std::size_t stride = DibStride(h);
    for (int y = 0; y < height; ++y) {
        // The alpha rows run from the top and the stored rows from the bottom, so the picture's
        // row is mirrored while `a` is not.
        std::uint8_t* row = FindDibBits(h) + stride * static_cast<std::size_t>(height - 1 - y);
        const std::uint8_t* a = alpha + static_cast<std::size_t>(y) * width;
        for (int x = 0; x < width; ++x) {
            int value = a[x];
            // Opaque pixels are skipped and not blended, so palette pictures keep their exact
            // index even when two entries have the same colour.
            if (value == 255 || (threshold && value >= 128))
                continue;
            if (value == 0 || threshold) {
                SetRowPixelOfDepth(x, row, bits, bits <= 8 ? matteIndex : matte);
                continue;
            }
            std::uint8_t rgb[3];
            readColor(h, table, row, x, rgb);
            const int m[3] = { platform::GetRValue(blendMatte), platform::GetGValue(blendMatte),
                platform::GetBValue(blendMatte) };
            std::uint8_t mixed[3];
            for (int c = 0; c < 3; ++c)
                mixed[c] = static_cast<std::uint8_t>((m[c] * (255 - value) + rgb[c] * value) / 255);
            // A blended colour is seldom in the table, so palette pictures take the nearest entry;
            // the table itself does not change.
            if (bits <= 8)
                SetRowPixelOfDepth(x, row, bits, nearest(mixed[0], mixed[1], mixed[2]));
            else
                SetRowPixelOfDepth(x, row, bits, platform::RGB(mixed[0], mixed[1], mixed[2]));
        }
    }
}

// Returns the smallest of 1, 4 or 8 bits that would hold the colours found, or 0 when nothing
// smaller fits or the DIB cannot be examined. One- and 16-bit pictures give 0 as well.
int MinimumDepthForColors(HGLOBAL dib)
{
    GlobalLockGuard lock(dib);
    if (!lock || !IsDibSound(lock.data(), platform::GlobalSize(dib)) || !isUncompressedInfo(lock.data()))
        return 0;
    const void* h = lock.data();
    int bits = static_cast<int>(DibBitCount(h));
    int width = DibWidth(h), height = DibHeight(h);
    std::size_t stride = DibStride(h);
    if (bits == 8 || bits == 4) {
        // Counts the indices in use, not the colours: two entries of equal colour count twice, and
        // unused entries not at all.
        bool seen[256] = {};
        int distinct = 0;
        for (int y = 0; y < height; ++y) {
            const std::uint8_t* row = FindDibBits(h) + stride * y;
            for (int x = 0; x < width; ++x) {
                unsigned v = GetRowPixelOfDepth(x, row, bits);
                if (!seen[v]) {
                    seen[v] = true;
                    ++distinct;
                }
            }
        }
        if (bits == 4)
            return distinct <= 2 ? 1 : 0;
        // Seventeen or more need all 8 bits, 3 to 16 fit in 4, and one or two fit in 1.
        return distinct > 16 ? 0 : distinct >= 3 ? 4 : 1;
    }
    if (bits == 24 || bits == 32) {
        // An estimate: a pixel is a new colour when one of its bytes is new in its position.
        bool seen[3][256] = {};
        int distinct = 0;
        for (int y = 0; y < height; ++y) {
            const std::uint8_t* p = FindDibBits(h) + stride * y;
            for (int x = 0; x < width; ++x, p += bits / 8) {
                // Each pixel counts at most once, however many of its bytes are new. After black
                // and white, pure green (0, 255, 0) brings no new byte and is not counted, so the
                // total can lie below the true number of colours but not above it.
                bool fresh = false;
                for (int c = 0; c < 3; ++c)
                    if (!seen[c][p[c]]) {
                        seen[c][p[c]] = true;
                        fresh = true;
                    }
                distinct += fresh;
            }
        }
        return distinct > 256 ? 0 : distinct <= 2 ? 1 : distinct <= 16 ? 4 : 8;
    }
    return 0;
}

} // namespace engine

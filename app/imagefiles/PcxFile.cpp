// PCX and DCX reading, PCX writing. Files are read whole into memory; every count taken from a
// file is checked against what the file can hold before memory is set aside for it.
#include "app/imagefiles/PcxFile.h"

#include "app/image/CDibImage.h"
#include "app/image/ImageDocument.h"
#include "app/image/PackedDib.h"
#include "app/imagefiles/PageChain.h"
#include "platform/files.h"

#include <algorithm>
#include <cstring>
#include <memory>
#include <optional>
#include <vector>

namespace app {

using namespace platform;

namespace {

constexpr std::size_t kHeaderSize = 128;
constexpr std::uint32_t kDcxIdentifier = 987654321;
constexpr int kDcxMaxPages = 1023;
// A count byte with its two top bits set repeats the next byte up to 63 times: no run-length
// data expands its bytes more than 32-fold.
constexpr std::uint64_t kMaxExpansion = 32;
// Written in place of a screen's size, which a file on disk has no use for.
constexpr int kWrittenResolution = 72;

// The 16 colours version-3 files show whatever their header palette holds.
constexpr std::uint8_t kDefaultPalette[16][3] = { { 0, 0, 0 }, { 0, 0, 128 }, { 0, 128, 0 }, { 0, 128, 128 },
    { 128, 0, 0 }, { 128, 0, 128 }, { 128, 128, 0 }, { 128, 128, 128 }, { 192, 192, 192 }, { 0, 0, 255 },
    { 0, 255, 0 }, { 0, 255, 255 }, { 255, 0, 0 }, { 255, 0, 255 }, { 255, 255, 0 }, { 255, 255, 255 } };

std::uint16_t Get16(const std::uint8_t* p) { return static_cast<std::uint16_t>(p[0] | (p[1] << 8)); }
std::uint32_t Get32(const std::uint8_t* p)
{
    return p[0] | (p[1] << 8) | (p[2] << 16) | (std::uint32_t(p[3]) << 24);
}

struct PcxHeader {
    int manufacturer = 0, version = 0, encoding = 0, bitsPerPixel = 0, planes = 0;
    int width = 0, height = 0, resolutionX = 0, resolutionY = 0, bytesPerLine = 0;
    const std::uint8_t* palette = nullptr; // 16 entries of red, green, blue
};

// The header at `at`; false when the data holds no whole header or the picture is empty.
bool ParseHeader(const std::string& data, std::size_t at, PcxHeader& h)
{
    if (at > data.size() || data.size() - at < kHeaderSize)
        return false;
    const auto* p = reinterpret_cast<const std::uint8_t*>(data.data()) + at;
    h.manufacturer = p[0];
    h.version = p[1];
    h.encoding = p[2];
    h.bitsPerPixel = p[3];
    // Width and height wrap in 16 bits, as the fields do.
    h.width = static_cast<std::uint16_t>(Get16(p + 8) - Get16(p + 4) + 1);
    h.height = static_cast<std::uint16_t>(Get16(p + 10) - Get16(p + 6) + 1);
    h.resolutionX = static_cast<std::int16_t>(Get16(p + 12));
    h.resolutionY = static_cast<std::int16_t>(Get16(p + 14));
    h.palette = p + 16;
    h.planes = p[65];
    h.bytesPerLine = Get16(p + 66);
    return h.width > 0 && h.height > 0;
}

// Run-length (or raw) bytes from a position on. A run that fills the requested bytes goes on
// into the next request, so runs may cross scan lines.
class PcxRuns {
public:
    PcxRuns(const std::string& data, std::size_t pos, bool rle)
        : data_(reinterpret_cast<const std::uint8_t*>(data.data()))
        , size_(data.size())
        , pos_(pos)
        , rle_(rle)
    {
    }
    // False when the data ends before `n` bytes are had.
    bool Fill(std::uint8_t* out, std::size_t n)
    {
        while (n > 0) {
            if (pending_ == 0) {
                if (pos_ >= size_)
                    return false;
                std::uint8_t byte = data_[pos_++];
                if (rle_ && byte >= 0xC0) {
                    if (pos_ >= size_)
                        return false;
                    pending_ = byte & 0x3F;
                    value_ = data_[pos_++];
                    continue; // a count of 0 gives nothing
                }
                pending_ = 1;
                value_ = byte;
            }
            std::size_t k = std::min(pending_, n);
            std::memset(out, value_, k);
            out += k;
            n -= k;
            pending_ -= k;
        }
        return true;
    }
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
bool DataCanHold(const std::string& data, std::size_t start, std::uint64_t bytes)
{
    return start <= data.size() && bytes <= (data.size() - start) * kMaxExpansion;
}

std::size_t BytesFor(int width, int bits) { return (std::size_t(width) * bits + 7) / 8; }

// Pixel x's colour index of planar 1-bit data: bit k from plane k.
unsigned PlanarIndex(const std::uint8_t* line, int bytesPerLine, int planes, int x)
{
    unsigned index = 0;
    for (int k = 0; k < planes; ++k)
        index |= ((line[std::size_t(k) * bytesPerLine + (x >> 3)] >> (7 - (x & 7))) & 1u) << k;
    return index;
}

// --- ReadPcxFile's row converters; each writes no more than one DIB row.
void PcxRowCopy(const std::uint8_t* line, std::uint8_t* row, int width, int bits)
{
    std::memcpy(row, line, BytesFor(width, bits));
}

void PcxRowRgbToBgr(const std::uint8_t* line, std::uint8_t* row, int width)
{
    for (int x = 0; x < width; ++x, line += 3, row += 3) {
        row[0] = line[2];
        row[1] = line[1];
        row[2] = line[0];
    }
}

void PcxRowPlanesToBgr(const std::uint8_t* line, std::uint8_t* row, int width, int bytesPerLine)
{
    for (int x = 0; x < width; ++x, row += 3) {
        row[0] = line[2 * bytesPerLine + x];
        row[1] = line[bytesPerLine + x];
        row[2] = line[x];
    }
}

void PcxRowPlanesToNibbles(const std::uint8_t* line, std::uint8_t* row, int width, int bytesPerLine)
{
    for (int x = 0; x < width; ++x) {
        unsigned index = PlanarIndex(line, bytesPerLine, 4, x);
        if (x & 1)
            SetLowNibble(&row[x >> 1], index);
        else
            SetHighNibble(&row[x >> 1], index);
    }
}

// Bits per pixel of one plane of each layout ReadPcxFile converts; 0 for any other layout.
int PcxLayoutBits(const PcxHeader& h)
{
    if (h.planes == 1 && (h.bitsPerPixel == 1 || h.bitsPerPixel == 4 || h.bitsPerPixel == 8 || h.bitsPerPixel == 24))
        return h.bitsPerPixel;
    if ((h.planes == 4 && h.bitsPerPixel == 1) || (h.planes == 3 && h.bitsPerPixel == 8))
        return h.bitsPerPixel * h.planes;
    return 0;
}

// Decodes the scan lines into the DIB's rows (the file's first line is the top row). Data that
// ends before the last row is a failure: a picture with made-up rows is no picture.
bool DecodePcxRows(const std::string& data, void* header, const PcxHeader& h, const std::int32_t* continueFlag)
{
    const std::size_t lineLength = std::size_t(h.bytesPerLine) * h.planes;
    std::vector<std::uint8_t> line(lineLength);
    PcxRuns runs(data, kHeaderSize, h.encoding == 1);
    for (int y = 0; y < h.height; ++y) {
        if (!runs.Fill(line.data(), lineLength))
            return false;
        std::uint8_t* row = DibPixelAddress(header, 0, y);
        if (h.planes == 1 && h.bitsPerPixel <= 8)
            PcxRowCopy(line.data(), row, h.width, h.bitsPerPixel);
        else if (h.planes == 1)
            PcxRowRgbToBgr(line.data(), row, h.width);
        else if (h.planes == 3)
            PcxRowPlanesToBgr(line.data(), row, h.width, h.bytesPerLine);
        else
            PcxRowPlanesToNibbles(line.data(), row, h.width, h.bytesPerLine);
        if (continueFlag && *continueFlag == 0)
            return false;
    }
    return true;
}

void SetEntry(RGBQUAD* table, int index, const std::uint8_t* rgb)
{
    table[index] = RGBQUAD { rgb[2], rgb[1], rgb[0], 0 };
}

// --- DCX pages.

// A page's layout as far as the page decoder converts it.
struct DcxLayout {
    bool trueColour = false;
    int depth = 0; // of the page's DIB: 8 or 24
    int colours = 0;
};

bool DcxLayoutOf(const PcxHeader& h, DcxLayout& layout)
{
    const int bits = h.bitsPerPixel * h.planes;
    layout.trueColour = h.bitsPerPixel >= 8 && h.planes != 1;
    if (layout.trueColour) {
        if (h.bitsPerPixel != 8 || (h.planes != 3 && h.planes != 4))
            return false;
    } else if (h.planes == 1) {
        if (h.bitsPerPixel != 1 && h.bitsPerPixel != 2 && h.bitsPerPixel != 4 && h.bitsPerPixel != 8)
            return false;
    } else if (h.bitsPerPixel != 1 || h.planes < 2 || h.planes > 8) {
        return false;
    }
    layout.depth = bits <= 8 ? 8 : 24;
    layout.colours = 16;
    if ((h.bitsPerPixel != 8 || h.planes == 1) && (h.version == 3 || h.version == 5 || bits == 1))
        layout.colours = 1 << bits;
    return true;
}

// One page at `offset`: a new image, or null for a page that cannot be read. `budget` is what the
// file's bytes may still decode to: pages are apart in a sound file, so a table that names the
// same data again and again cannot make the reader decode far more than the file could hold.
std::unique_ptr<CDibImage> ReadDcxPage(const std::string& data, std::size_t offset, PcxHeader& h, std::uint64_t& budget)
{
    DcxLayout layout;
    if (!ParseHeader(data, offset, h) || h.manufacturer != 10 || !DcxLayoutOf(h, layout)
        || std::size_t(h.bytesPerLine) < BytesFor(h.width, h.bitsPerPixel))
        return nullptr;
    const std::size_t lineLength = std::size_t(h.bytesPerLine) * h.planes;
    const std::uint64_t total = std::uint64_t(lineLength) * h.height;
    if (!DataCanHold(data, offset + kHeaderSize, total) || total > budget)
        return nullptr;
    budget -= total;
    std::vector<std::uint8_t> pixels(total);
    PcxRuns runs(data, offset + kHeaderSize, true);
    if (!runs.Fill(pixels.data(), pixels.size()))
        return nullptr;

    std::uint8_t palette[768] = {};
    std::memcpy(palette, h.palette, 48);
    const int bits = h.bitsPerPixel * h.planes;
    if (!layout.trueColour && (h.version == 5 || bits == 1)) {
        if (bits == 1) {
            std::memset(palette + 3, 255, 3);
        } else if (layout.colours > 16) {
            // A marker byte, then the colours.
            std::size_t at = runs.Position() + 1;
            if (at > data.size() || data.size() - at < std::size_t(layout.colours) * 3)
                return nullptr;
            std::memcpy(palette, data.data() + at, std::size_t(layout.colours) * 3);
        }
    }

    HGLOBAL dib = CreateDib(h.width, h.height, layout.depth);
    std::vector<std::uint8_t> alpha;
    {
        GlobalLockGuard lock(dib);
        if (!lock) {
            GlobalFree(dib);
            return nullptr;
        }
        void* header = lock.data();
        if (layout.depth == 8) {
            auto* table = reinterpret_cast<RGBQUAD*>(lock.bytes() + sizeof(BITMAPINFOHEADER));
            for (int i = 0; i < layout.colours; ++i)
                SetEntry(table, i, palette + 3 * i);
        }
        if (layout.trueColour && h.planes > 3)
            alpha.resize(std::size_t(h.width) * h.height);
        for (int y = 0; y < h.height; ++y) {
            const std::uint8_t* line = pixels.data() + std::size_t(y) * lineLength;
            std::uint8_t* row = DibPixelAddress(header, 0, y);
            for (int x = 0; x < h.width; ++x) {
                if (layout.trueColour) {
                    row[3 * x] = line[2 * std::size_t(h.bytesPerLine) + x];
                    row[3 * x + 1] = line[h.bytesPerLine + x];
                    row[3 * x + 2] = line[x];
                    if (!alpha.empty())
                        alpha[std::size_t(y) * h.width + x] = static_cast<std::uint8_t>(255 - line[3 * std::size_t(h.bytesPerLine) + x]);
                } else if (h.planes == 1) {
                    const int b = h.bitsPerPixel, perByte = 8 / b;
                    const int shift = 8 - b * (x % perByte + 1);
                    row[x] = static_cast<std::uint8_t>((line[x / perByte] >> shift) & ((1 << b) - 1));
                } else {
                    row[x] = static_cast<std::uint8_t>(PlanarIndex(line, h.bytesPerLine, h.planes, x));
                }
            }
        }
    }
    std::unique_ptr<CDibImage> page = PageOf(dib);
    if (!page)
        return nullptr;
    if (!alpha.empty()) {
        if (!page->CreateAlpha(255))
            return nullptr;
        std::memcpy(page->GetAlphaBuffer(), alpha.data(), alpha.size());
    }
    return page;
}

// The page table's offsets: up to 1024 entries, ended by the first 0 or the end of the data.
std::optional<std::vector<std::uint32_t>> DcxPageTable(const std::string& data)
{
    if (data.size() < 4 || Get32(reinterpret_cast<const std::uint8_t*>(data.data())) != kDcxIdentifier)
        return std::nullopt;
    std::vector<std::uint32_t> offsets;
    for (std::size_t at = 4; offsets.size() < 1024 && data.size() - at >= 4; at += 4) {
        std::uint32_t offset = Get32(reinterpret_cast<const std::uint8_t*>(data.data()) + at);
        if (offset == 0)
            break;
        offsets.push_back(offset);
    }
    return offsets;
}

// --- Writing.

// Appends `count` bytes coded with the PCX run rule; runs never cross the bytes given.
void EncodePcxBytes(const std::uint8_t* bytes, std::size_t count, std::size_t stride, std::string& out)
{
    for (std::size_t d = 0; d < count;) {
        const std::uint8_t v = bytes[d * stride];
        std::size_t run = 1;
        while (run < 63 && d + run < count && bytes[(d + run) * stride] == v)
            ++run;
        if (run > 1 || v >= 0xC0)
            out.push_back(static_cast<char>(0xC0 | run));
        out.push_back(static_cast<char>(v));
        d += run;
    }
}

} // namespace

HGLOBAL ReadPcxFile(const std::string& path, const std::int32_t* continueFlag)
{
    std::optional<std::string> data = ReadFileBytes(path);
    PcxHeader h;
    if (!data || !ParseHeader(*data, 0, h))
        return nullptr;
    const int bits = PcxLayoutBits(h);
    if (bits == 0 || std::size_t(h.bytesPerLine) * h.planes < BytesFor(h.width, bits)
        || std::size_t(h.bytesPerLine) < BytesFor(h.width, h.bitsPerPixel))
        return nullptr;
    const std::uint64_t total = std::uint64_t(h.bytesPerLine) * h.planes * h.height;
    if (h.encoding == 1 ? !DataCanHold(*data, kHeaderSize, total) : data->size() - kHeaderSize < total)
        return nullptr;
    const int colours = bits <= 8 ? 1 << bits : 0;
    if (colours == 256 && data->size() < kHeaderSize + 768)
        return nullptr;

    HGLOBAL dib = CreateDib(h.width, h.height, bits);
    bool decoded = false;
    if (GlobalLockGuard lock(dib); lock && DecodePcxRows(*data, lock.data(), h, continueFlag)) {
        decoded = true;
        auto* table = reinterpret_cast<RGBQUAD*>(lock.bytes() + sizeof(BITMAPINFOHEADER));
        if (colours == 2) {
            table[1] = RGBQUAD { 255, 255, 255, 0 };
        } else if (colours == 16) {
            for (int i = 0; i < 16; ++i)
                SetEntry(table, i, h.version == 3 ? kDefaultPalette[i] : h.palette + 3 * i);
        } else if (colours == 256) {
            // The 256 colours are the file's last 768 bytes.
            const auto* end = reinterpret_cast<const std::uint8_t*>(data->data()) + data->size() - 768;
            for (int i = 0; i < 256; ++i)
                SetEntry(table, i, end + 3 * i);
        }
    }
    if (!decoded) {
        GlobalFree(dib);
        return nullptr;
    }
    return dib;
}

CDibImage* ReadDcxFile(const std::string& path, ImageDocument* document, int firstPageOnly)
{
    std::optional<std::string> data = ReadFileBytes(path);
    if (!data)
        return nullptr;
    std::optional<std::vector<std::uint32_t>> offsets = DcxPageTable(*data);
    if (!offsets || offsets->empty())
        return nullptr;
    PageChain chain;
    int resolutionX = 0, resolutionY = 0;
    bool stoppedEarly = false;
    std::uint64_t budget = data->size() * kMaxExpansion;
    for (std::size_t i = 0; i < offsets->size() && i < std::size_t(kDcxMaxPages); ++i) {
        if (!chain.Empty() && firstPageOnly) {
            stoppedEarly = true;
            break;
        }
        PcxHeader h;
        std::unique_ptr<CDibImage> page = ReadDcxPage(*data, (*offsets)[i], h, budget);
        if (!page)
            return nullptr;
        resolutionX = h.resolutionX;
        resolutionY = h.resolutionY;
        page->SetDocument(document);
        chain.Append(std::move(page));
    }
    // The document changes only for a file that was read.
    if (document) {
        document->m_resolutionX = resolutionX;
        document->m_resolutionY = resolutionY;
        if (!stoppedEarly)
            document->m_pageCount = chain.Count();
    }
    return chain.Release();
}

bool ReadDcxSize(const std::string& path, std::int32_t size[2])
{
    std::optional<std::string> data = ReadFileBytes(path);
    if (!data)
        return false;
    std::optional<std::vector<std::uint32_t>> offsets = DcxPageTable(*data);
    PcxHeader h;
    if (!offsets || offsets->empty() || !ParseHeader(*data, offsets->front(), h) || h.manufacturer != 10)
        return false;
    size[0] = h.width;
    size[1] = h.height;
    return true;
}

int WritePcxFile(HGLOBAL dib, const std::string& path)
{
    GlobalLockGuard lock(dib);
    if (!lock || !IsDibBlockSound(lock.data(), GlobalSize(dib)))
        return 0;
    const void* header = lock.data();
    // Only information headers: a core header's table holds 3-byte entries.
    if (*static_cast<const DWORD*>(header) == 12)
        return 0;
    const int bitCount = DibBitCountOf(header);
    if (DibCompressionOf(header) != BI_RGB || (bitCount != 1 && bitCount != 4 && bitCount != 8 && bitCount != 24))
        return 0;
    const int width = DibWidth(header), height = DibHeight(header);
    if (width <= 0 || width > 65535 || height <= 0 || height > 65535)
        return 0;
    const int colours = std::min<int>(DibColorCount(dib), 256);
    const auto* table = reinterpret_cast<const RGBQUAD*>(static_cast<const std::uint8_t*>(header)
        + *static_cast<const DWORD*>(header));
    const int planes = colours >= 1 ? 1 : 3;
    const int bits = bitCount / planes;
    const int bytesPerLine = ((bits * width + 15) / 16) * 2;

    std::string out(kHeaderSize, '\0');
    auto put16 = [&](std::size_t at, int v) {
        out[at] = static_cast<char>(v);
        out[at + 1] = static_cast<char>(v >> 8);
    };
    out[0] = 10;
    out[1] = 5;
    out[2] = 1;
    out[3] = static_cast<char>(bits);
    put16(8, width - 1);
    put16(10, height - 1);
    put16(12, kWrittenResolution);
    put16(14, kWrittenResolution);
    for (int i = 0; colours <= 16 && i < colours; ++i) {
        out[16 + 3 * i] = static_cast<char>(table[i].rgbRed);
        out[17 + 3 * i] = static_cast<char>(table[i].rgbGreen);
        out[18 + 3 * i] = static_cast<char>(table[i].rgbBlue);
    }
    out[65] = static_cast<char>(planes);
    put16(66, bytesPerLine);

    for (int y = 0; y < height; ++y) {
        const std::uint8_t* row = DibPixelAddress(header, 0, y);
        if (planes == 1) {
            EncodePcxBytes(row, std::size_t(bytesPerLine), 1, out);
            continue;
        }
        // Red, green and blue planes, each padded to the even line length with a 0.
        for (int plane = 0; plane < 3; ++plane) {
            EncodePcxBytes(row + (2 - plane), std::size_t(width), 3, out);
            if (width & 1)
                out.push_back('\0');
        }
    }
    out.push_back(12);
    if (colours > 16) {
        std::string palette(768, '\0');
        for (int i = 0; i < colours; ++i) {
            palette[3 * i] = static_cast<char>(table[i].rgbRed);
            palette[3 * i + 1] = static_cast<char>(table[i].rgbGreen);
            palette[3 * i + 2] = static_cast<char>(table[i].rgbBlue);
        }
        out += palette;
    }
    return WriteFileReplacing(path, out) ? 1 : 0;
}

} // namespace app

// PCX reading and writing, shared by both programs. Files are read whole into memory; every count
// taken from a file is checked against what the file can hold before memory is set aside for it.
#include "platform/pcx.h"

#include "platform/codecdib.h"
#include "platform/files.h"
#include "platform/gdi.h"

#include <algorithm>
#include <cstring>
#include <optional>
#include <vector>

namespace platform {

namespace {

// Written in place of a screen's size, which a file on disk has no use for.
constexpr int kWrittenResolution = 72;

// The 16 colours version-3 files show whatever their header palette holds.
constexpr std::uint8_t kDefaultPalette[16][3] = { { 0, 0, 0 }, { 0, 0, 128 }, { 0, 128, 0 }, { 0, 128, 128 },
    { 128, 0, 0 }, { 128, 0, 128 }, { 128, 128, 0 }, { 128, 128, 128 }, { 192, 192, 192 }, { 0, 0, 255 },
    { 0, 255, 0 }, { 0, 255, 255 }, { 255, 0, 0 }, { 255, 0, 255 }, { 255, 255, 0 }, { 255, 255, 255 } };

std::uint16_t Get16(const std::uint8_t* p) { return static_cast<std::uint16_t>(p[0] | (p[1] << 8)); }

// --- ReadPcxFile's row converters; each writes no more than one DIB row.
void PcxRowCopy(const std::uint8_t* line, std::uint8_t* row, int width, int bits)
{
    std::memcpy(row, line, PcxBytesFor(width, bits));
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
        unsigned index = PcxPlanarIndex(line, bytesPerLine, 4, x);
        if (x & 1)
            row[x >> 1] = static_cast<std::uint8_t>((row[x >> 1] & 0xF0) | (index & 0x0F));
        else
            row[x >> 1] = static_cast<std::uint8_t>((row[x >> 1] & 0x0F) | (index << 4));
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
// ends before the last row is a failure: a picture with made-up rows is no picture. `end` is the
// position after the last byte the rows took.
bool DecodePcxRows(const std::string& data, void* header, const PcxHeader& h, ContinueFlag continueFlag,
    std::size_t& end)
{
    const std::size_t lineLength = std::size_t(h.bytesPerLine) * h.planes;
    std::vector<std::uint8_t> line(lineLength);
    PcxRuns runs(data, kPcxHeaderSize, h.encoding == 1);
    for (int y = 0; y < h.height; ++y) {
        if (!runs.Fill(line.data(), lineLength))
            return false;
        std::uint8_t* row = CodecDibRow(header, y);
        if (h.planes == 1 && h.bitsPerPixel <= 8)
            PcxRowCopy(line.data(), row, h.width, h.bitsPerPixel);
        else if (h.planes == 1)
            PcxRowRgbToBgr(line.data(), row, h.width);
        else if (h.planes == 3)
            PcxRowPlanesToBgr(line.data(), row, h.width, h.bytesPerLine);
        else
            PcxRowPlanesToNibbles(line.data(), row, h.width, h.bytesPerLine);
        if (continueFlag.Stopped())
            return false;
    }
    end = runs.Position();
    return true;
}

constexpr std::size_t kPcxPaletteSize = 768;
constexpr std::uint8_t kPcxPaletteMarker = 12;

// An 8-bit file ends with the marker byte 12 and 256 colours. Without the marker there, the last
// bytes are something else (most often pixel data of a cut file) and no colours are had.
bool HasTrailingPalette(const std::string& data)
{
    return data.size() >= kPcxHeaderSize + 1 + kPcxPaletteSize
        && static_cast<std::uint8_t>(data[data.size() - kPcxPaletteSize - 1]) == kPcxPaletteMarker;
}

void SetEntry(RGBQUAD* table, int index, const std::uint8_t* rgb)
{
    table[index] = RGBQUAD { rgb[2], rgb[1], rgb[0], 0 };
}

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

// One plane: the first bytes-per-line bytes of each row, top row first.
void EncodePcxRows(const void* header, int height, int bytesPerLine, std::string& out)
{
    for (int y = 0; y < height; ++y)
        EncodePcxBytes(CodecDibRow(header, y), std::size_t(bytesPerLine), 1, out);
}

// A two-colour picture as four 1-bit planes a row: its own bits, then three empty planes.
void EncodePcxTwoColourPlanes(const void* header, int height, int bytesPerLine, std::string& out)
{
    const std::vector<std::uint8_t> empty(std::size_t(bytesPerLine), 0);
    for (int y = 0; y < height; ++y) {
        EncodePcxBytes(CodecDibRow(header, y), std::size_t(bytesPerLine), 1, out);
        for (int plane = 1; plane < 4; ++plane)
            EncodePcxBytes(empty.data(), empty.size(), 1, out);
    }
}

// Three planes a row from a 24-bit row: red, green and blue, each padded to the even line
// length with a 0.
void EncodePcxPlanes(const void* header, int width, int height, std::string& out)
{
    for (int y = 0; y < height; ++y) {
        const std::uint8_t* row = CodecDibRow(header, y);
        for (int plane = 0; plane < 3; ++plane) {
            EncodePcxBytes(row + (2 - plane), std::size_t(width), 3, out);
            if (width & 1)
                out.push_back('\0');
        }
    }
}

} // namespace

bool ParsePcxHeader(const std::string& data, std::size_t at, PcxHeader& h)
{
    if (at > data.size() || data.size() - at < kPcxHeaderSize)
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

bool PcxRuns::Fill(std::uint8_t* out, std::size_t n)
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

bool PcxDataCanHold(const std::string& data, std::size_t start, std::uint64_t bytes)
{
    return start <= data.size() && bytes <= (data.size() - start) * kPcxMaxExpansion;
}

std::size_t PcxBytesFor(int width, int bits) { return (std::size_t(width) * bits + 7) / 8; }

unsigned PcxPlanarIndex(const std::uint8_t* line, int bytesPerLine, int planes, int x)
{
    unsigned index = 0;
    for (int k = 0; k < planes; ++k)
        index |= ((line[std::size_t(k) * bytesPerLine + (x >> 3)] >> (7 - (x & 7))) & 1u) << k;
    return index;
}

// A two-colour file written with its colours in the first two header entries and nothing after
// them: a light page stays light. Files that leave the header empty, or carry a 16-colour
// display palette there whatever the depth, show black and white.
bool HasTwoHeaderColours(const std::uint8_t* palette)
{
    return std::memcmp(palette, palette + 3, 3) != 0
        && std::all_of(palette + 6, palette + 48, [](std::uint8_t b) { return b == 0; });
}

HGLOBAL ReadPcxFile(const std::string& path, ContinueFlag continueFlag)
{
    std::optional<std::string> data = ReadFileBytes(path);
    PcxHeader h;
    if (!data || !ParsePcxHeader(*data, 0, h) || std::int64_t(h.width) * h.height > kMaxPicturePixels)
        return nullptr;
    const int bits = PcxLayoutBits(h);
    if (bits == 0 || std::size_t(h.bytesPerLine) * h.planes < PcxBytesFor(h.width, bits)
        || std::size_t(h.bytesPerLine) < PcxBytesFor(h.width, h.bitsPerPixel))
        return nullptr;
    const std::uint64_t total = std::uint64_t(h.bytesPerLine) * h.planes * h.height;
    if (h.encoding == 1 ? !PcxDataCanHold(*data, kPcxHeaderSize, total) : data->size() - kPcxHeaderSize < total)
        return nullptr;
    const int colours = bits <= 8 ? 1 << bits : 0;
    if (colours == 256 && !HasTrailingPalette(*data))
        return nullptr;

    HGLOBAL dib = NewCodecDib(h.width, h.height, bits);
    bool decoded = false;
    std::size_t dataEnd = 0;
    if (GlobalLockGuard lock(dib); lock && DecodePcxRows(*data, lock.data(), h, continueFlag, dataEnd)) {
        // The marker comes after the rows: a cut file whose data runs into its last 769 bytes
        // has no colours of its own there, whatever byte happens to stand before them.
        decoded = colours != 256 || dataEnd <= data->size() - kPcxPaletteSize - 1;
        auto* table = reinterpret_cast<RGBQUAD*>(lock.bytes() + sizeof(BITMAPINFOHEADER));
        if (colours == 2) {
            const bool ownColours = HasTwoHeaderColours(h.palette);
            SetEntry(table, 0, ownColours ? h.palette : kDefaultPalette[0]);
            SetEntry(table, 1, ownColours ? h.palette + 3 : kDefaultPalette[15]);
        } else if (colours == 16) {
            for (int i = 0; i < 16; ++i)
                SetEntry(table, i, h.version == 3 ? kDefaultPalette[i] : h.palette + 3 * i);
        } else if (colours == 256) {
            const auto* end = reinterpret_cast<const std::uint8_t*>(data->data()) + data->size() - kPcxPaletteSize;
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

int WritePcxFile(HGLOBAL dib, const std::string& path)
{
    GlobalLockGuard lock(dib);
    if (!lock || !IsPlainCodecDib(lock.data(), GlobalSize(dib)))
        return 0;
    const void* header = lock.data();
    const auto* info = static_cast<const BITMAPINFOHEADER*>(header);
    const int bitCount = info->biBitCount;
    const int width = info->biWidth, height = info->biHeight;
    const int colours = static_cast<int>(CodecDibColors(header));
    const auto* table = reinterpret_cast<const RGBQUAD*>(static_cast<const std::uint8_t*>(header)
        + *static_cast<const DWORD*>(header));
    // Other readers show a single plane of 1 bit in black and white whatever its header holds,
    // some with the two exchanged: a two-colour picture is written in the 16-colour layout of
    // four 1-bit planes instead, whose header colours every reader takes.
    const bool twoColour = bitCount == 1;
    const int planes = twoColour ? 4 : colours >= 1 ? 1 : 3;
    const int bits = twoColour ? 1 : bitCount / planes;
    // Where the colours go is fixed by the depth, not by how many the table holds:
    // an 8-bit file always ends in its 256-entry palette, even for a table of two.
    const bool headerPalette = bitCount <= 4;
    const int bytesPerLine = ((bits * width + 15) / 16) * 2;
    // The header keeps the line length in 16 bits: a longer line would be written as another.
    if (bytesPerLine > 0xFFFF)
        return 0;

    std::string out(kPcxHeaderSize, '\0');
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
    for (int i = 0; headerPalette && i < colours; ++i) {
        out[16 + 3 * i] = static_cast<char>(table[i].rgbRed);
        out[17 + 3 * i] = static_cast<char>(table[i].rgbGreen);
        out[18 + 3 * i] = static_cast<char>(table[i].rgbBlue);
    }
    out[65] = static_cast<char>(planes);
    put16(66, bytesPerLine);

    if (twoColour)
        EncodePcxTwoColourPlanes(header, height, bytesPerLine, out);
    else if (planes == 1)
        EncodePcxRows(header, height, bytesPerLine, out);
    else
        EncodePcxPlanes(header, width, height, out);
    out.push_back(12);
    if (planes == 1 && bits == 8) {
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

} // namespace platform

// Anymap reading. The file is read whole and walked through a byte stream; counts from the
// headers are checked against the bytes left before a page is made, and data that ends before
// the last pixel, or a sample beyond its maximum, makes the file a bad one.
#include "app/imagefiles/PnmFile.h"

#include "app/image/CDibImage.h"
#include "app/image/ImageDocument.h"
#include "app/image/PackedDib.h"
#include "app/imagefiles/ByteStream.h"
#include "app/imagefiles/JpegFile.h"
#include "app/imagefiles/PageChain.h"
#include "platform/files.h"

#include <algorithm>
#include <cstring>
#include <limits>
#include <optional>
#include <vector>

namespace app {

using namespace platform;

namespace {

constexpr char kEndOfComments[] = "END_OF_COMMENTS\n";

bool IsDigit(int c) { return c >= '0' && c <= '9'; }

// The comment after a "#": its text through the line's newline, handed to the document.
void ReadComment(ByteStream* stream, ImageDocument* document)
{
    std::string text;
    for (int c = ByteStreamReadByte(stream); c >= 0; c = ByteStreamReadByte(stream)) {
        text.push_back(static_cast<char>(c));
        if (c == '\n')
            break;
    }
    if (text == kEndOfComments)
        text.clear();
    if (document)
        document->AddMetadataBlock(NewMetadataBlock("comment", 1, text.c_str(), text.size() + 1));
}

// The next number, skipping separators and comments (given to the document as they are met);
// mode 2 reads a single digit, mode 10 a decimal number. False when the data ends before a digit,
// so that the end is never mistaken for a 0. Values beyond 32 bits stay at the
// largest 32-bit value.
bool ReadPnmToken(ByteStream* stream, int mode, ImageDocument* document, std::uint32_t& value)
{
    int c = ByteStreamReadByte(stream);
    for (; c >= 0 && !IsDigit(c); c = ByteStreamReadByte(stream))
        if (c == '#')
            ReadComment(stream, document);
    if (c < 0)
        return false;
    std::uint64_t v = static_cast<std::uint64_t>(c - '0');
    if (mode == 10) {
        for (c = ByteStreamReadByte(stream); IsDigit(c); c = ByteStreamReadByte(stream))
            v = std::min<std::uint64_t>(v * 10 + static_cast<std::uint64_t>(c - '0'), std::numeric_limits<std::uint32_t>::max());
    }
    value = static_cast<std::uint32_t>(v);
    return true;
}

// A raw sample of 1 or 2 bytes (most significant first).
unsigned RawSample(const std::uint8_t* row, std::size_t index, bool wide)
{
    return wide ? (unsigned(row[2 * index]) << 8) | row[2 * index + 1] : row[index];
}

// One image of the file, its header read up to and including the maxval.
struct PnmImage {
    int type = 0;
    std::uint32_t width = 0, height = 0, maxval = 1;
    bool wide = false; // 2-byte samples
    bool colour = false;
    int entries = 0; // palette entries of an 8-bit page
    std::vector<std::uint8_t> scale; // 0..maxval to 0..255; empty when not used
};

// Bytes the pixel data needs at the least: one per plain number, the stored size of raw data.
std::uint64_t LeastDataBytes(const PnmImage& im)
{
    const std::uint64_t pixels = std::uint64_t(im.width) * im.height;
    const std::uint64_t sample = im.wide ? 2 : 1;
    switch (im.type) {
    case 1:
    case 2:
        return pixels;
    case 3:
        return pixels * 3;
    case 4:
        return (std::uint64_t(im.width) + 7) / 8 * im.height;
    case 6:
        return pixels * 3 * sample;
    default:
        return pixels * sample;
    }
}

// Maps a sample to 0..255 or a palette index; false for a sample beyond the scale table.
bool MapSample(const PnmImage& im, unsigned v, std::uint8_t& out)
{
    if (!im.scale.empty()) {
        if (v > im.maxval)
            return false;
        out = im.scale[v];
        return true;
    }
    // A palette index beyond the palette shows entry 0.
    out = static_cast<std::uint8_t>(v < unsigned(im.entries) ? v : 0);
    return true;
}

bool ReadPixels(ByteStream* stream, ImageDocument* document, const PnmImage& im, void* header)
{
    const std::size_t width = im.width;
    const std::size_t sampleBytes = im.wide ? 2 : 1;
    std::vector<std::uint8_t> raw;
    if (im.type == 4)
        raw.resize((width + 7) / 8);
    else if (im.type >= 5)
        raw.resize(width * sampleBytes * (im.type == 6 ? 3 : 1));
    for (std::uint32_t y = 0; y < im.height; ++y) {
        std::uint8_t* row = DibPixelAddress(header, 0, static_cast<int>(y));
        if (!raw.empty() && ByteStreamRead(stream, static_cast<std::uint32_t>(raw.size()), raw.data()) != raw.size())
            return false;
        std::uint32_t v = 0;
        for (std::size_t x = 0; x < width; ++x) {
            switch (im.type) {
            case 1:
                if (!ReadPnmToken(stream, 2, document, v))
                    return false;
                row[x] = v == 0 ? 1 : 0;
                break;
            case 2:
                if (!ReadPnmToken(stream, 10, document, v) || !MapSample(im, v, row[x]))
                    return false;
                break;
            case 3:
                for (int c = 2; c >= 0; --c)
                    if (!ReadPnmToken(stream, 10, document, v) || !MapSample(im, v, row[3 * x + std::size_t(c)]))
                        return false;
                break;
            case 4:
                row[x] = ((raw[x / 8] >> (7 - x % 8)) & 1) ? 0 : 1;
                break;
            case 6:
                for (int c = 0; c < 3; ++c)
                    if (!MapSample(im, RawSample(raw.data(), 3 * x + std::size_t(c), im.wide), row[3 * x + std::size_t(2 - c)]))
                        return false;
                break;
            default: // 5 and 7
                if (!MapSample(im, RawSample(raw.data(), x, im.wide), row[x]))
                    return false;
                break;
            }
        }
    }
    return true;
}

void FillPalette(const PnmImage& im, RGBQUAD* table)
{
    for (int i = 0; i < im.entries; ++i) {
        if (im.type == 7) {
            const int r = i >> 5, g = (i >> 2) & 7, b = i & 3;
            table[i] = RGBQUAD { static_cast<std::uint8_t>(b * 255 / 3), static_cast<std::uint8_t>(g * 255 / 7),
                static_cast<std::uint8_t>(r * 255 / 7), 0 };
        } else {
            const auto v = static_cast<std::uint8_t>(i * 255 / std::max(im.entries - 1, 1));
            table[i] = RGBQUAD { v, v, v, 0 };
        }
    }
}

// Skips through the next newline.
void SkipLine(ByteStream* stream)
{
    for (int c = ByteStreamReadByte(stream); c >= 0 && c != '\n'; c = ByteStreamReadByte(stream)) { }
}

// True when the header after "P7" is netpbm's PAM form, keyword lines ("WIDTH 97") where the
// 3-3-2 thumbnail has its "332". Taken for a thumbnail, the keywords' numbers would give a
// picture of the wrong size filled with garbage; PAM is a format not read here. The stream is
// left where it was.
bool IsPamHeader(ByteStream* stream)
{
    const std::int32_t start = ByteStreamTell(stream);
    int c = ByteStreamReadByte(stream);
    for (;;) {
        while (c == ' ' || c == '\t' || c == '\r' || c == '\n')
            c = ByteStreamReadByte(stream);
        if (c != '#')
            break;
        SkipLine(stream);
        c = ByteStreamReadByte(stream);
    }
    std::string word;
    for (; word.size() <= 8 && ((c >= 'A' && c <= 'Z') || c == '_'); c = ByteStreamReadByte(stream))
        word.push_back(static_cast<char>(c));
    ByteStreamSeek(stream, start, kSeekSet);
    for (const char* keyword : { "WIDTH", "HEIGHT", "DEPTH", "MAXVAL", "TUPLTYPE", "ENDHDR" })
        if (word == keyword)
            return true;
    return false;
}

// The type character after "P" as a number; 0 for none this reader takes.
int ReadPnmType(ByteStream* stream)
{
    const int type = ByteStreamReadByte(stream) - '0';
    if (type < 1 || type > 7 || (type == 7 && IsPamHeader(stream)))
        return 0;
    return type;
}

// The header after "P" and the type character.
bool ReadHeader(ByteStream* stream, ImageDocument* document, PnmImage& im)
{
    std::uint32_t ignored = 0;
    if (im.type < 1 || im.type > 7 || (im.type == 7 && !ReadPnmToken(stream, 10, document, ignored))
        || !ReadPnmToken(stream, 10, document, im.width) || !ReadPnmToken(stream, 10, document, im.height))
        return false;
    if (im.type != 1 && im.type != 4 && !ReadPnmToken(stream, 10, document, im.maxval))
        return false;
    // A maxval of 0 leaves nothing to scale by; 16 bits is the most a sample holds.
    if (im.maxval == 0 || im.maxval > 65535 || im.width == 0 || im.height == 0)
        return false;
    im.wide = im.maxval >= 256;
    im.colour = im.type == 3 || im.type == 6;
    im.entries = im.colour ? 0 : static_cast<int>(std::min<std::uint32_t>(im.maxval + 1, 256));
    if (im.colour || im.wide) {
        im.scale.resize(std::size_t(im.maxval) + 1);
        for (std::uint32_t v = 0; v <= im.maxval; ++v)
            im.scale[v] = static_cast<std::uint8_t>(double(v) * 255.0 / im.maxval + 1e-11);
    }
    return true;
}

} // namespace

CDibImage* ReadPnmFile(const std::string& path, ImageDocument* document, int firstPageOnly)
{
    std::optional<std::string> data;
    ByteStream stream;
    if (!ByteStreamAttachFileBytes(path, data, &stream))
        return nullptr;
    PageChain chain;
    bool stoppedEarly = false;
    for (int c = ByteStreamReadByte(&stream); c == 'P'; c = ByteStreamReadByte(&stream)) {
        PnmImage im;
        im.type = ReadPnmType(&stream);
        if (!ReadHeader(&stream, document, im))
            return nullptr;
        if (!chain.Empty() && firstPageOnly) {
            stoppedEarly = true;
            break;
        }
        const std::uint64_t left = std::uint64_t(ByteStreamSize(&stream) - ByteStreamTell(&stream));
        if (LeastDataBytes(im) > left)
            return nullptr;
        HGLOBAL dib = CreateDib(static_cast<int>(im.width), static_cast<int>(im.height), im.colour ? 24 : 8);
        bool read = false;
        if (GlobalLockGuard lock(dib); lock) {
            if (!im.colour)
                FillPalette(im, reinterpret_cast<RGBQUAD*>(lock.bytes() + sizeof(BITMAPINFOHEADER)));
            read = ReadPixels(&stream, document, im, lock.data());
        }
        if (!read) {
            GlobalFree(dib);
            return nullptr;
        }
        std::unique_ptr<CDibImage> page = PageOf(dib);
        if (!page)
            return nullptr;
        page->SetDocument(document);
        chain.Append(std::move(page));
        if (im.type <= 3)
            SkipLine(&stream);
    }
    if (chain.Empty())
        return nullptr;
    if (document && !stoppedEarly)
        document->m_pageCount = chain.Count();
    return chain.Release();
}

bool ReadPnmSize(const std::string& path, std::int32_t size[2])
{
    std::optional<std::string> data;
    ByteStream stream;
    if (!ByteStreamAttachFileBytes(path, data, &stream))
        return false;
    PnmImage im;
    if (ByteStreamReadByte(&stream) != 'P')
        return false;
    im.type = ReadPnmType(&stream);
    std::uint32_t ignored = 0;
    if (im.type < 1 || im.type > 7 || (im.type == 7 && !ReadPnmToken(&stream, 10, nullptr, ignored))
        || !ReadPnmToken(&stream, 10, nullptr, im.width) || !ReadPnmToken(&stream, 10, nullptr, im.height)
        || im.width > 0x7FFFFFFF || im.height > 0x7FFFFFFF)
        return false;
    size[0] = static_cast<std::int32_t>(im.width);
    size[1] = static_cast<std::int32_t>(im.height);
    return true;
}

} // namespace app

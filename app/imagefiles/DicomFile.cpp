// DICOM reading. The file is read whole and its data elements walked through a byte stream up to
// the pixel data; explicit and implicit VR are told apart element by element with the help of the
// data dictionary. Every length is checked against the bytes left, a frame is made only when its
// pixel data are all there, and every table lookup is checked against the table.
#include "app/imagefiles/DicomFile.h"

#include "app/image/CDibImage.h"
#include "app/image/ImageDocument.h"
#include "app/image/PackedDib.h"
#include "app/imagefiles/ByteStream.h"
#include "app/imagefiles/JpegFile.h"
#include "app/imagefiles/LosslessJpeg.h"
#include "app/imagefiles/PageChain.h"
#include "platform/files.h"

#include <algorithm>
#include <cstring>
#include <limits>
#include <memory>
#include <optional>
#include <string_view>
#include <utility>
#include <vector>

namespace app {

using namespace platform;

namespace {

struct DictionaryEntry {
    std::uint32_t tag;
    char vr[3];
};

constexpr DictionaryEntry kDictionary[] = {
#include "app/imagefiles/DicomDictionary.inc"
};

// The VR that marks elements without a fixed VR, and every element the dictionary lacks.
constexpr std::string_view kAnyVr = "xs";

constexpr std::uint32_t Tag(std::uint16_t group, std::uint16_t element) { return std::uint32_t(group) << 16 | element; }

constexpr std::uint32_t kTransferSyntax = Tag(0x0002, 0x0010);
constexpr std::uint32_t kSamplesPerPixel = Tag(0x0028, 0x0002);
constexpr std::uint32_t kPlanarConfiguration = Tag(0x0028, 0x0006);
constexpr std::uint32_t kNumberOfFrames = Tag(0x0028, 0x0008);
constexpr std::uint32_t kRows = Tag(0x0028, 0x0010);
constexpr std::uint32_t kColumns = Tag(0x0028, 0x0011);
constexpr std::uint32_t kBitsAllocated = Tag(0x0028, 0x0100);
constexpr std::uint32_t kBitsStored = Tag(0x0028, 0x0101);
constexpr std::uint32_t kPixelRepresentation = Tag(0x0028, 0x0103);
constexpr std::uint32_t kGrayLookupTableData = Tag(0x0028, 0x1200);
constexpr std::uint32_t kRedPaletteData = Tag(0x0028, 0x1201);
constexpr std::uint32_t kGreenPaletteData = Tag(0x0028, 0x1202);
constexpr std::uint32_t kBluePaletteData = Tag(0x0028, 0x1203);
constexpr std::uint32_t kLutData = Tag(0x0028, 0x3006);
constexpr std::uint32_t kPixelData = Tag(0x7FE0, 0x0010);
constexpr std::uint32_t kItem = Tag(0xFFFE, 0xE000);
constexpr std::uint32_t kSequenceDelimiter = Tag(0xFFFE, 0xE0DD);

constexpr std::uint32_t kUndefinedLength = 0xFFFFFFFFu;

std::string_view DictionaryVr(std::uint32_t tag)
{
    static_assert(std::is_sorted(std::begin(kDictionary), std::end(kDictionary),
        [](const DictionaryEntry& a, const DictionaryEntry& b) { return a.tag < b.tag; }));
    auto found = std::lower_bound(std::begin(kDictionary), std::end(kDictionary), tag,
        [](const DictionaryEntry& entry, std::uint32_t t) { return entry.tag < t; });
    return found != std::end(kDictionary) && found->tag == tag ? std::string_view(found->vr, 2) : kAnyVr;
}

bool IsUpper(int c) { return c >= 'A' && c <= 'Z'; }

// VRs whose explicit form has two reserved bytes and a 32-bit length.
bool HasLongLength(std::string_view vr)
{
    static constexpr std::string_view kLong[] = { "OB", "OD", "OF", "OL", "OV", "OW", "SQ", "SV", "UC", "UN", "UR",
        "UT", "UV" };
    return std::find(std::begin(kLong), std::end(kLong), vr) != std::end(kLong);
}

enum class Encoding { Uncompressed, Jpeg, JpegLossless, Refused };

// What the header says about the pixels.
struct PixelFormat {
    Encoding encoding = Encoding::Uncompressed;
    unsigned samples = 1;
    bool planar = false;
    long frames = 1;
    unsigned rows = 0;
    unsigned columns = 0;
    unsigned sampleWidth = 1; // bytes
    unsigned maxValue = 255;
    unsigned mask = 65535;
    unsigned bitsAllocated = 8;
    bool signedSamples = false;
    bool badBitDepth = false; // a bit count this reader cannot address
    bool encapsulated = false; // the pixel data come in items of undefined total length
    std::vector<std::uint16_t> greyTable;
    std::vector<std::uint8_t> palette; // blue, green, red
    std::size_t paletteCount = 16;
    bool paletteMade = false;
};

std::uint32_t Integer(const std::vector<std::uint8_t>& v)
{
    switch (v.size()) {
    case 0:
        return 0;
    case 1:
        return v[0];
    case 4:
        return v[0] | v[1] << 8 | v[2] << 16 | std::uint32_t(v[3]) << 24;
    default:
        return v[0] | v[1] << 8;
    }
}

std::string Text(const std::vector<std::uint8_t>& v)
{
    std::string text(v.begin(), v.end());
    while (!text.empty() && (text.back() == '\0' || text.back() == ' '))
        text.pop_back();
    return text;
}

std::uint16_t WordAt(const std::vector<std::uint8_t>& v, std::size_t i)
{
    return static_cast<std::uint16_t>(v[2 * i] | v[2 * i + 1] << 8);
}

long Decimal(const std::vector<std::uint8_t>& v)
{
    std::string text = Text(v);
    std::size_t i = text.find_first_not_of(' ');
    if (i == std::string::npos)
        return 0;
    bool negative = text[i] == '-';
    if (text[i] == '-' || text[i] == '+')
        ++i;
    long value = 0;
    for (; i < text.size() && text[i] >= '0' && text[i] <= '9'; ++i)
        value = std::min<long>(value * 10 + (text[i] - '0'), std::numeric_limits<int>::max());
    return negative ? -value : value;
}

bool IsUsed(std::uint32_t tag)
{
    switch (tag) {
    case kTransferSyntax:
    case kSamplesPerPixel:
    case kPlanarConfiguration:
    case kNumberOfFrames:
    case kRows:
    case kColumns:
    case kBitsAllocated:
    case kBitsStored:
    case kPixelRepresentation:
    case kGrayLookupTableData:
    case kRedPaletteData:
    case kGreenPaletteData:
    case kBluePaletteData:
    case kLutData:
        return true;
    default:
        return false;
    }
}

std::int64_t Left(ByteStream* stream) { return std::int64_t(ByteStreamSize(stream)) - ByteStreamTell(stream); }

bool UseValue(std::uint32_t tag, const std::vector<std::uint8_t>& value, PixelFormat& f)
{
    const std::uint32_t number = Integer(value);
    switch (tag) {
    case kTransferSyntax: {
        const std::string syntax = Text(value);
        if (syntax == "1.2.840.10008.1.2.2" || syntax == "1.2.840.10008.1.2.5")
            f.encoding = Encoding::Refused;
        else if (syntax == "1.2.840.10008.1.2.4.50")
            f.encoding = Encoding::Jpeg;
        else if (syntax == "1.2.840.10008.1.2.4.57" || syntax == "1.2.840.10008.1.2.4.70")
            f.encoding = Encoding::JpegLossless;
        else
            f.encoding = Encoding::Uncompressed;
        return f.encoding != Encoding::Refused;
    }
    case kSamplesPerPixel:
        f.samples = number;
        break;
    case kPlanarConfiguration:
        f.planar = number == 1;
        break;
    case kNumberOfFrames:
        f.frames = Decimal(value);
        break;
    case kRows:
    case kColumns:
        // Both are 16-bit values; anything larger is no size (and fails as 0 does).
        (tag == kRows ? f.rows : f.columns) = number <= 0xFFFF ? number : 0;
        break;
    case kBitsAllocated:
        f.bitsAllocated = number;
        f.sampleWidth = number <= 8 ? 1 : 2;
        f.maxValue = number <= 8 ? 255 : 65535;
        // Only whole bytes, words and packed 12-bit pairs are read: other cells (1 bit, 32 bits)
        // would be read as something else.
        f.badBitDepth = f.badBitDepth || (number != 8 && number != 12 && number != 16);
        break;
    case kBitsStored:
        // No bits leave nothing to show; more than 16 do not fit the samples read.
        if (number == 0 || number > 16) {
            f.badBitDepth = true;
            break;
        }
        // The bits used within each sample: the sample's width is the bits allocated to it, so
        // eight or fewer bits stored in 16-bit cells are still read a word at a time.
        f.mask = (1u << number) - 1;
        break;
    case kPixelRepresentation:
        f.signedSamples = number == 1;
        break;
    case kGrayLookupTableData:
    case kLutData: {
        // Every entry the element holds: bytes for 8-bit samples, words for wider ones.
        const std::size_t entries = value.size() / f.sampleWidth;
        f.greyTable.resize(entries);
        for (std::size_t i = 0; i < entries; ++i)
            f.greyTable[i] = f.sampleWidth == 1 ? value[i] : WordAt(value, i);
        break;
    }
    case kRedPaletteData:
    case kGreenPaletteData:
    case kBluePaletteData: {
        const std::size_t n = value.size() / 2;
        if (!f.paletteMade && !MakeGrayRamp(f.palette, n))
            return false;
        // Tables of different lengths: entries past the palette made first have nowhere to go.
        const std::size_t component = tag == kRedPaletteData ? 2 : tag == kGreenPaletteData ? 1 : 0;
        const std::size_t fit = std::min(n, f.palette.size() / 3);
        for (std::size_t i = 0; i < fit; ++i)
            f.palette[3 * i + component] = static_cast<std::uint8_t>(WordAt(value, i) / 257);
        f.paletteCount = n;
        f.paletteMade = true;
        break;
    }
    default:
        break;
    }
    return true;
}

// Walks the data elements up to the pixel data, which the stream then stands at. False for a
// refused transfer syntax or data that end first.
bool ReadElements(ByteStream* stream, PixelFormat& f)
{
    // A 128-byte preamble and "DICM" (in any case) go before the elements; without them the
    // elements start at the first byte.
    char head[4] = {};
    bool dicm = ByteStreamSeek(stream, 128, kSeekSet) == 128 && ByteStreamRead(stream, 4, head) == 4;
    for (int i = 0; dicm && i < 4; ++i)
        dicm = (head[i] & ~0x20) == "DICM"[i];
    if (!dicm)
        ByteStreamSeek(stream, 0, kSeekSet);
    std::vector<std::uint8_t> value;
    for (;;) {
        if (Left(stream) < 6)
            return false;
        const std::uint16_t group = ByteStreamReadWordLE(stream);
        const std::uint16_t element = ByteStreamReadWordLE(stream);
        const std::uint32_t tag = Tag(group, element);
        std::string_view vr = DictionaryVr(tag);
        char candidate[2] = {};
        ByteStreamRead(stream, 2, candidate);
        if (vr == kAnyVr && IsUpper(candidate[0]) && IsUpper(candidate[1]))
            vr = std::string_view(candidate, 2);
        std::uint32_t length = 0;
        if (vr == std::string_view(candidate, 2)) {
            if (HasLongLength(vr)) {
                if (Left(stream) < 6)
                    return false;
                ByteStreamSeek(stream, 2, kSeekCur);
                length = ByteStreamReadDwordLE(stream);
            } else {
                if (Left(stream) < 2)
                    return false;
                length = ByteStreamReadWordLE(stream);
            }
        } else {
            ByteStreamSeek(stream, -2, kSeekCur);
            if (Left(stream) < 4)
                return false;
            length = ByteStreamReadDwordLE(stream);
        }
        if (tag == kPixelData) {
            f.encapsulated = length == kUndefinedLength;
            return true;
        }
        const bool words = vr == "US" || vr == "SS" || vr == kAnyVr;
        if (length == kUndefinedLength)
            length = words ? 0 : 8; // an undefined sequence: step over its first item's header
        if (length > Left(stream))
            return false;
        if (!IsUsed(tag)) {
            ByteStreamSeek(stream, static_cast<std::int32_t>(length), kSeekCur);
            continue;
        }
        value.resize(length);
        ByteStreamRead(stream, length, value.data());
        if (!UseValue(tag, value, f))
            return false;
    }
}

// The samples of the pixel data in order: bytes, little-endian words, or 12-bit samples packed
// in pairs.
class SampleReader {
public:
    SampleReader(ByteStream* stream, const PixelFormat& f)
        : stream_(stream)
        , width_(f.sampleWidth)
        , packed_(f.sampleWidth == 2 && f.bitsAllocated == 12 && f.samples == 1)
    {
    }
    void StartFrame() { pairOpen_ = false; }
    unsigned Next()
    {
        if (width_ == 1)
            return static_cast<unsigned>(ByteStreamReadByte(stream_)) & 0xFF;
        if (!packed_)
            return ByteStreamReadWordLE(stream_);
        // Pairs of 12-bit samples in three bytes, bits filled from the lowest: the first sample
        // is the first byte and the low half of the second, the second sample the rest.
        pairOpen_ = !pairOpen_;
        if (pairOpen_) {
            const unsigned word = ByteStreamReadWordLE(stream_);
            rest_ = word >> 12;
            return word & 0x0FFF;
        }
        return rest_ | (static_cast<unsigned>(ByteStreamReadByte(stream_)) & 0xFF) << 4;
    }
    // Bytes that `count` samples of a frame take.
    std::uint64_t Bytes(std::uint64_t count) const
    {
        return packed_ ? count / 2 * 3 + (count % 2) * 2 : count * width_;
    }

private:
    ByteStream* stream_;
    unsigned width_;
    bool packed_;
    bool pairOpen_ = false; // the first sample of a pair was read
    unsigned rest_ = 0; // the second sample's low four bits
};

// Maps samples to 8 bits: mask, sign, grey table, scale table and palette, each checked.
struct SampleMapping {
    const PixelFormat& f;
    std::vector<std::uint8_t> scale;
    unsigned signBit = 0;

    explicit SampleMapping(const PixelFormat& format)
        : f(format)
    {
        if (f.maxValue != 255) {
            const unsigned top = f.mask == 65535 ? f.maxValue : f.mask;
            scale.resize(std::size_t(top) + 1);
            for (unsigned i = 0; i <= top; ++i)
                scale[i] = static_cast<std::uint8_t>(std::uint64_t(i) * 255 / top);
        }
        // Two's complement samples become offset ones, so that black stays below white.
        if (f.signedSamples)
            signBit = ((f.mask & (f.sampleWidth == 1 ? 0xFFu : 0xFFFFu)) + 1) >> 1;
    }
    unsigned Masked(unsigned v) const
    {
        v &= f.mask;
        if (signBit)
            v ^= signBit;
        return v;
    }
    // A colour sample; false when it falls outside the scale table.
    bool Colour(unsigned v, std::uint8_t& out) const
    {
        v = Masked(v);
        if (!scale.empty()) {
            if (v >= scale.size())
                return false;
            v = scale[v];
        }
        out = static_cast<std::uint8_t>(v);
        return true;
    }
    // A palette index; false when the sample falls outside the grey or scale table.
    bool Index(unsigned v, std::uint8_t& out) const
    {
        v = Masked(v);
        if (f.mask == 65535 && v > f.maxValue)
            v = f.maxValue;
        if (!f.greyTable.empty()) {
            if (v >= f.greyTable.size())
                return false;
            v = f.greyTable[v];
        }
        if (!scale.empty()) {
            if (v >= scale.size())
                return false;
            v = scale[v];
        }
        if (v >= f.paletteCount)
            v = 0;
        out = static_cast<std::uint8_t>(v);
        return true;
    }
};

// Fills one page from the stream; false for a sample outside the tables.
bool ReadFrame(SampleReader& reader, const SampleMapping& map, const PixelFormat& f, void* header, CDibImage& page)
{
    const int width = static_cast<int>(f.columns), height = static_cast<int>(f.rows);
    reader.StartFrame();
    if (f.samples == 1) {
        for (int y = 0; y < height; ++y) {
            std::uint8_t* row = DibPixelAddress(header, 0, y);
            for (int x = 0; x < width; ++x)
                if (!map.Index(reader.Next(), row[x]))
                    return false;
        }
        return true;
    }
    const bool alpha = f.samples == 4;
    std::uint8_t value = 0;
    if (f.planar) {
        for (unsigned plane = 0; plane < f.samples; ++plane)
            for (int y = 0; y < height; ++y) {
                std::uint8_t* row = DibPixelAddress(header, 0, y);
                for (int x = 0; x < width; ++x) {
                    if (!map.Colour(reader.Next(), value))
                        return false;
                    if (plane < 3)
                        row[3 * std::size_t(x) + 2 - plane] = value;
                    else
                        *page.GetAlphaPtr(x, y) = static_cast<std::uint8_t>(255 - value);
                }
            }
        return true;
    }
    for (int y = 0; y < height; ++y) {
        std::uint8_t* row = DibPixelAddress(header, 0, y);
        for (int x = 0; x < width; ++x) {
            for (int c = 2; c >= 0; --c)
                if (!map.Colour(reader.Next(), row[3 * std::size_t(x) + std::size_t(c)]))
                    return false;
            // The fourth sample is taken as in planar data, not left to shift the next pixels.
            if (alpha) {
                if (!map.Colour(reader.Next(), value))
                    return false;
                *page.GetAlphaPtr(x, y) = static_cast<std::uint8_t>(255 - value);
            }
        }
    }
    return true;
}

// Makes one page from the frame's samples, which the reader stands at; null when memory is
// short or a sample falls outside the tables.
std::unique_ptr<CDibImage> ReadPage(
    SampleReader& reader, const SampleMapping& map, PixelFormat& f, ImageDocument* document)
{
    if (f.samples == 1 && !f.paletteMade) {
        const std::size_t entries = std::min(f.maxValue, 255u) + 1;
        if (!MakeGrayRamp(f.palette, entries))
            return nullptr;
        f.paletteCount = entries;
        f.paletteMade = true;
    }
    const int bits = f.samples == 1 ? 8 : 24;
    HGLOBAL dib = CreateDibForWriting(static_cast<int>(f.columns), static_cast<int>(f.rows), bits);
    if (!dib)
        return nullptr;
    std::unique_ptr<CDibImage> page = PageOf(dib);
    if (!page || (f.samples == 4 && !page->CreateAlpha(255)))
        return nullptr;
    page->SetDocument(document);
    bool read = false;
    if (GlobalLockGuard lock(page->GetHandle()); lock) {
        if (bits == 8) {
            auto* table = reinterpret_cast<RGBQUAD*>(lock.bytes() + sizeof(BITMAPINFOHEADER));
            const std::size_t count = std::min<std::size_t>(f.paletteCount, 256);
            for (std::size_t i = 0; i < count; ++i)
                table[i] = RGBQUAD { f.palette[3 * i], f.palette[3 * i + 1], f.palette[3 * i + 2], 0 };
        }
        read = ReadFrame(reader, map, f, lock.data(), *page);
    }
    if (!read)
        return nullptr;
    if (f.paletteMade && f.sampleWidth == 2)
        page->AutoContrast(nullptr);
    return page;
}

// Hands the chain over, with the page count for a document unless pages were left unread.
CDibImage* FinishPages(PageChain& chain, ImageDocument* document, bool stoppedEarly)
{
    if (chain.Empty())
        return nullptr;
    if (document && !stoppedEarly)
        document->m_pageCount = chain.Count();
    return chain.Release();
}

CDibImage* ReadUncompressed(ByteStream* stream, PixelFormat& f, ImageDocument* document, int firstPageOnly)
{
    const SampleMapping map(f);
    SampleReader reader(stream, f);
    const std::uint64_t frameBytes = reader.Bytes(std::uint64_t(f.columns) * f.rows * f.samples);
    PageChain chain;
    bool stoppedEarly = false;
    for (long j = 0; j < f.frames; ++j) {
        if (!chain.Empty() && firstPageOnly) {
            stoppedEarly = true;
            break;
        }
        // A frame cut short would be made up in part: the first one fails the file, a later
        // one ends the pages.
        if (frameBytes > std::uint64_t(Left(stream))) {
            if (chain.Empty())
                return nullptr;
            break;
        }
        std::unique_ptr<CDibImage> page = ReadPage(reader, map, f, document);
        if (!page)
            return nullptr;
        chain.Append(std::move(page));
        if (ByteStreamAtEnd(stream) || Left(stream) <= 0)
            break;
    }
    return FinishPages(chain, document, stoppedEarly);
}

// Where a fragment of encapsulated pixel data lies in the file.
struct Fragment {
    std::int32_t offset;
    std::uint32_t length;
};

// The frames of encapsulated pixel data, each the fragments of one JPEG stream. The items after
// the offset table are the fragments; one that opens with a JPEG start marker opens a frame
// (inside a stream FF is never followed by D8, so no other fragment can), and the rest carry on
// the frame before. Items end at the sequence delimiter; a frame whose last item is cut short or
// malformed is dropped, as only whole frames are decoded.
std::vector<std::vector<Fragment>> EncapsulatedFrames(ByteStream* stream, const std::string& data)
{
    std::vector<std::vector<Fragment>> frames;
    bool offsetTable = true;
    while (Left(stream) >= 8) {
        const std::uint16_t group = ByteStreamReadWordLE(stream);
        const std::uint16_t element = ByteStreamReadWordLE(stream);
        const std::uint32_t tag = Tag(group, element);
        const std::uint32_t length = ByteStreamReadDwordLE(stream);
        if (tag == kSequenceDelimiter)
            return frames;
        if (tag != kItem || length > Left(stream)) {
            if (!frames.empty())
                frames.pop_back();
            return frames;
        }
        const std::int32_t at = ByteStreamTell(stream);
        ByteStreamSeek(stream, static_cast<std::int32_t>(length), kSeekCur);
        if (std::exchange(offsetTable, false))
            continue;
        const bool opens = length >= 2 && std::uint8_t(data[std::size_t(at)]) == 0xFF
            && std::uint8_t(data[std::size_t(at) + 1]) == 0xD8;
        if (opens)
            frames.emplace_back();
        if (!frames.empty())
            frames.back().push_back({ at, length });
    }
    return frames;
}

// Encapsulated lossless JPEG: each frame is decoded to samples as the uncompressed data would
// hold them (interleaved), which then go through the same mapping to a page.
CDibImage* ReadLosslessJpeg(ByteStream* stream, const std::string& data, PixelFormat& f, ImageDocument* document,
    int firstPageOnly)
{
    // The decoded samples are bytes or whole words, as wide as the cells the header allocates;
    // the decoder refuses a stream whose precision does not fit them.
    if (!f.encapsulated || f.badBitDepth || f.bitsAllocated == 12)
        return nullptr;
    const unsigned sampleBytes = f.sampleWidth;
    f.planar = false;
    const LosslessJpegShape shape { f.columns, f.rows, f.samples, sampleBytes };
    const std::vector<std::vector<Fragment>> frames = EncapsulatedFrames(stream, data);
    const SampleMapping map(f);
    std::vector<std::uint8_t> jpeg, samples;
    PageChain chain;
    bool stoppedEarly = false;
    for (std::size_t j = 0; j < frames.size() && long(j) < f.frames; ++j) {
        if (!chain.Empty() && firstPageOnly) {
            stoppedEarly = true;
            break;
        }
        jpeg.clear();
        for (const Fragment& piece : frames[j]) {
            const auto* from = reinterpret_cast<const std::uint8_t*>(data.data()) + piece.offset;
            jpeg.insert(jpeg.end(), from, from + piece.length);
        }
        // As with uncompressed data, a bad first frame fails the file and a later one ends the pages.
        if (!DecodeLosslessJpegFrame(jpeg.data(), jpeg.size(), shape, samples)) {
            if (chain.Empty())
                return nullptr;
            break;
        }
        ByteStream frameStream;
        ByteStreamAttachMemory(samples.data(), static_cast<std::int32_t>(samples.size()), &frameStream);
        SampleReader reader(&frameStream, f);
        std::unique_ptr<CDibImage> page = ReadPage(reader, map, f, document);
        if (!page)
            return nullptr;
        chain.Append(std::move(page));
    }
    // A lossless stream is never progressive.
    if (document && !chain.Empty())
        document->m_interlaced = 0;
    return FinishPages(chain, document, stoppedEarly);
}

// The JPEG stream from its first FF D8 FF on to the end of the file, decoded from memory.
CDibImage* ReadEmbeddedJpeg(const std::string& data, std::int32_t from, ImageDocument* document)
{
    static constexpr char kStart[] = { '\xFF', '\xD8', '\xFF' };
    const std::size_t at = std::string_view(data).find(std::string_view(kStart, 3), std::size_t(from));
    if (at == std::string::npos)
        return nullptr;
    const auto* jpeg = reinterpret_cast<const std::uint8_t*>(data.data()) + at;
    const std::size_t length = data.size() - at;
    int progressive = 0;
    HGLOBAL dib = ReadJpegBytes(jpeg, length, &progressive);
    if (!dib)
        return nullptr;
    std::unique_ptr<CDibImage> page = PageOf(dib);
    if (!page)
        return nullptr;
    page->SetDocument(document);
    if (document) {
        document->m_interlaced = progressive;
        ReadJpegMarkerBytes(jpeg, length, document);
    }
    return page.release();
}


bool ReadHeader(const std::string& path, std::optional<std::string>& data, ByteStream& stream, PixelFormat& f)
{
    return ByteStreamAttachFileBytes(path, data, &stream) && ReadElements(&stream, f) && f.columns != 0 && f.rows != 0;
}

} // namespace

bool MakeGrayRamp(std::vector<std::uint8_t>& palette, std::size_t count)
{
    try {
        palette.assign(std::max<std::size_t>(count, 256) * 3, 0);
    } catch (const std::bad_alloc&) {
        return false;
    }
    const std::uint64_t divisor = count > 2 ? count - 1 : 1;
    for (std::size_t i = 0; i < count; ++i) {
        const auto v = static_cast<std::uint8_t>(std::uint64_t(i) * 255 / divisor);
        palette[3 * i] = palette[3 * i + 1] = palette[3 * i + 2] = v;
    }
    return true;
}

CDibImage* ReadDicomFile(const std::string& path, ImageDocument* document, int firstPageOnly)
{
    std::optional<std::string> data;
    ByteStream stream;
    PixelFormat f;
    if (!ReadHeader(path, data, stream, f))
        return nullptr;
    if (f.encoding == Encoding::Jpeg)
        return ReadEmbeddedJpeg(*data, ByteStreamTell(&stream), document);
    // Only one, three or four samples make a page.
    if (f.samples != 1 && f.samples != 3 && f.samples != 4)
        return nullptr;
    if (f.encoding == Encoding::JpegLossless)
        return ReadLosslessJpeg(&stream, *data, f, document, firstPageOnly);
    // Odd bit depths cannot be addressed; pixel data in items are compressed in a way this
    // reader does not decode, and read as samples they would make up a picture.
    if (f.badBitDepth || f.encapsulated)
        return nullptr;
    return ReadUncompressed(&stream, f, document, firstPageOnly);
}

bool ReadDicomSize(const std::string& path, std::int32_t size[2])
{
    std::optional<std::string> data;
    ByteStream stream;
    PixelFormat f;
    if (!ReadHeader(path, data, stream, f))
        return false;
    size[0] = static_cast<std::int32_t>(f.columns);
    size[1] = static_cast<std::int32_t>(f.rows);
    return true;
}

} // namespace app

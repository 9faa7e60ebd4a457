// JPEG 2000 reader over OpenJPEG, decoding strictly so that a truncated file fails.
#include "app/imagefiles/Jpeg2000File.h"

#include "app/image/PackedDib.h"
#include "platform/codecdib.h"

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <memory>
#include <optional>
#include <vector>

#include <openjpeg.h>

namespace app {

using namespace platform;

namespace {

struct CodecDeleter {
    void operator()(opj_codec_t* c) const { opj_destroy_codec(c); }
};
struct StreamDeleter {
    void operator()(opj_stream_t* s) const { opj_stream_destroy(s); }
};
struct ImageDeleter {
    void operator()(opj_image_t* i) const { opj_image_destroy(i); }
};

void Quiet(const char*, void*)
{
}

// Big-endian reads at absolute offsets of the open file; false past its end.
class FileBytes {
public:
    explicit FileBytes(std::FILE* file)
        : m_file(file)
    {
        if (file && fseeko(file, 0, SEEK_END) == 0) {
            off_t end = ftello(file);
            m_size = end > 0 ? static_cast<std::uint64_t>(end) : 0;
        }
    }
    std::uint64_t Size() const { return m_size; }
    bool Read(std::uint64_t offset, void* destination, std::size_t count) const
    {
        return offset <= m_size && count <= m_size - offset && fseeko(m_file, static_cast<off_t>(offset), SEEK_SET) == 0
            && std::fread(destination, 1, count, m_file) == count;
    }
    bool Read16(std::uint64_t offset, std::uint32_t& value) const { return ReadBig(offset, 2, value); }
    bool Read32(std::uint64_t offset, std::uint32_t& value) const { return ReadBig(offset, 4, value); }
    bool Read64(std::uint64_t offset, std::uint64_t& value) const
    {
        std::uint32_t high, low;
        if (!Read32(offset, high) || !Read32(offset + 4, low))
            return false;
        value = std::uint64_t(high) << 32 | low;
        return true;
    }

private:
    bool ReadBig(std::uint64_t offset, std::size_t count, std::uint32_t& value) const
    {
        std::uint8_t bytes[4];
        if (!Read(offset, bytes, count))
            return false;
        value = 0;
        for (std::size_t i = 0; i < count; ++i)
            value = value << 8 | bytes[i];
        return true;
    }
    std::FILE* m_file;
    std::uint64_t m_size = 0;
};

// Where the codestream lies in the file: [begin, end).
struct Span {
    std::uint64_t begin = 0;
    std::uint64_t end = 0;
};

constexpr std::uint8_t kJp2Signature[12] = { 0, 0, 0, 12, 'j', 'P', ' ', ' ', 0x0D, 0x0A, 0x87, 0x0A };

// JP2 files start with a signature box; a bare codestream with its SOC and SIZ markers.
bool DetectCodec(const FileBytes& file, OPJ_CODEC_FORMAT& format)
{
    std::uint8_t head[12] = {};
    if (file.Size() >= sizeof head && file.Read(0, head, sizeof head)
        && std::memcmp(head, kJp2Signature, sizeof head) == 0) {
        format = OPJ_CODEC_JP2;
        return true;
    }
    if (file.Read(0, head, 4) && head[0] == 0xFF && head[1] == 0x4F && head[2] == 0xFF && head[3] == 0x51) {
        format = OPJ_CODEC_J2K;
        return true;
    }
    return false;
}

// The contiguous codestream box of a JP2 file. A box that claims more bytes than the file has
// means the file was cut short, and it is refused rather than decoded from what is left.
std::optional<Span> FindCodestreamBox(const FileBytes& file)
{
    std::uint64_t at = 0;
    while (file.Size() - at >= 8) {
        std::uint32_t length32, type;
        if (!file.Read32(at, length32) || !file.Read32(at + 4, type))
            return std::nullopt;
        std::uint64_t header = 8, length = length32;
        if (length32 == 1) {
            if (!file.Read64(at + 8, length))
                return std::nullopt;
            header = 16;
        } else if (length32 == 0) {
            length = file.Size() - at;
        }
        if (length < header || length > file.Size() - at)
            return std::nullopt;
        if (type == 0x6A703263) // 'jp2c'
            return Span { at + header, at + length };
        at += length;
    }
    return std::nullopt;
}

// Marker codes of the codestream that the coverage check reads.
enum : std::uint32_t {
    kMarkerSoc = 0xFF4F,
    kMarkerSot = 0xFF90,
    kMarkerSod = 0xFF93,
    kMarkerEoc = 0xFFD9,
    kMarkerSiz = 0xFF51,
    kMarkerCod = 0xFF52,
    kMarkerCoc = 0xFF53,
    kMarkerPpm = 0xFF60,
};

// The fewest coding layers and decomposition levels any COD or COC marker names: counting
// packets with them never asks a tile for more bytes than its own markers make it need.
struct CodingMinimum {
    std::uint32_t layers = 0xFFFF;
    std::vector<std::uint32_t> levels; // per component
};

// Reads a COD or COC segment's layer count and decomposition levels into the minimum.
bool TakeCodingStyle(
    const FileBytes& file, std::uint32_t marker, std::uint64_t body, std::uint32_t length, CodingMinimum& minimum)
{
    if (marker == kMarkerCod) {
        std::uint8_t cod[6];
        if (length < 2 + sizeof cod || !file.Read(body, cod, sizeof cod))
            return false;
        minimum.layers = std::min<std::uint32_t>(minimum.layers, std::uint32_t(cod[2]) << 8 | cod[3]);
        for (std::uint32_t& levels : minimum.levels)
            levels = std::min<std::uint32_t>(levels, cod[5]);
        return true;
    }
    const bool wideIndex = minimum.levels.size() > 256;
    std::uint8_t coc[4];
    const std::size_t need = wideIndex ? 4 : 3;
    if (length < 2 + need || !file.Read(body, coc, need))
        return false;
    std::uint32_t component = wideIndex ? (std::uint32_t(coc[0]) << 8 | coc[1]) : coc[0];
    std::uint32_t levels = wideIndex ? coc[3] : coc[2];
    if (component >= minimum.levels.size())
        return false;
    minimum.levels[component] = std::min(minimum.levels[component], levels);
    return true;
}

std::uint64_t CeilDiv(std::uint64_t a, std::uint64_t b)
{
    return (a + b - 1) / b;
}

// The image and tile grid of the SIZ marker.
struct Grid {
    std::uint64_t x0, y0, x1, y1; // image area on the reference grid
    std::uint64_t tileX0, tileY0; // tile grid origin
    std::uint64_t tileW, tileH;
    std::uint64_t tilesAcross, tilesDown;
    std::vector<std::uint8_t> stepX, stepY; // component subsampling
};

std::optional<Grid> ReadSiz(const FileBytes& file, std::uint64_t at)
{
    std::uint32_t marker, length;
    if (!file.Read16(at, marker) || marker != kMarkerSiz || !file.Read16(at + 2, length) || length < 41)
        return std::nullopt;
    std::uint8_t fixed[36];
    if (!file.Read(at + 4, fixed, sizeof fixed))
        return std::nullopt;
    auto u32 = [&](int i) {
        return std::uint64_t(fixed[i]) << 24 | std::uint64_t(fixed[i + 1]) << 16 | std::uint64_t(fixed[i + 2]) << 8
            | fixed[i + 3];
    };
    Grid grid;
    grid.x1 = u32(2);
    grid.y1 = u32(6);
    grid.x0 = u32(10);
    grid.y0 = u32(14);
    grid.tileW = u32(18);
    grid.tileH = u32(22);
    grid.tileX0 = u32(26);
    grid.tileY0 = u32(30);
    std::uint32_t components = std::uint32_t(fixed[34]) << 8 | fixed[35];
    if (components == 0 || components > 16384 || length != 38 + 3 * components || grid.x1 <= grid.x0
        || grid.y1 <= grid.y0 || grid.tileW == 0 || grid.tileH == 0 || grid.tileX0 > grid.x0 || grid.tileY0 > grid.y0
        || grid.tileX0 + grid.tileW <= grid.x0 || grid.tileY0 + grid.tileH <= grid.y0)
        return std::nullopt;
    std::vector<std::uint8_t> perComponent(3 * components);
    if (!file.Read(at + 40, perComponent.data(), perComponent.size()))
        return std::nullopt;
    for (std::uint32_t c = 0; c < components; ++c) {
        if (perComponent[3 * c + 1] == 0 || perComponent[3 * c + 2] == 0)
            return std::nullopt;
        grid.stepX.push_back(perComponent[3 * c + 1]);
        grid.stepY.push_back(perComponent[3 * c + 2]);
    }
    grid.tilesAcross = CeilDiv(grid.x1 - grid.tileX0, grid.tileW);
    grid.tilesDown = CeilDiv(grid.y1 - grid.tileY0, grid.tileH);
    return grid;
}

// What the tile-parts of one tile hold.
struct TileBytes {
    std::uint64_t bytes = 0; // after each SOT marker segment and SOD marker
    std::uint32_t parts = 0;
    std::uint32_t partsDeclared = 0; // 0 when no tile-part says
};

// Non-empty resolution levels of one tile-component: each is coded as at least one packet of at
// least one byte in every layer, however little the picture holds there.
std::uint64_t NonEmptyResolutions(
    const Grid& grid, std::uint64_t tx, std::uint64_t ty, std::size_t component, std::uint32_t levels)
{
    std::uint64_t x0 = std::max(grid.tileX0 + tx * grid.tileW, grid.x0);
    std::uint64_t y0 = std::max(grid.tileY0 + ty * grid.tileH, grid.y0);
    std::uint64_t x1 = std::min(grid.tileX0 + (tx + 1) * grid.tileW, grid.x1);
    std::uint64_t y1 = std::min(grid.tileY0 + (ty + 1) * grid.tileH, grid.y1);
    x0 = CeilDiv(x0, grid.stepX[component]);
    x1 = CeilDiv(x1, grid.stepX[component]);
    y0 = CeilDiv(y0, grid.stepY[component]);
    y1 = CeilDiv(y1, grid.stepY[component]);
    std::uint64_t count = 0;
    for (std::uint32_t shift = 0; shift <= std::min<std::uint32_t>(levels, 40); ++shift) {
        std::uint64_t scale = std::uint64_t(1) << shift;
        if (CeilDiv(x1, scale) > CeilDiv(x0, scale) && CeilDiv(y1, scale) > CeilDiv(y0, scale))
            ++count;
        else
            break; // a level empty at one scale is empty at every coarser one
    }
    return count;
}

// True when the codestream's tile-parts can hold the picture its SIZ marker claims: every tile
// is present with all the tile-parts it declares, none runs past the end of the file, and each
// tile has at least one byte for every packet its coding style makes it write. OpenJPEG leaves a
// missing tile as flat grey, so a few hundred bytes could otherwise stand for hundreds of
// megapixels of made-up picture and seconds of work filling them.
bool TilesCoverPicture(const FileBytes& file, Span span)
{
    std::uint32_t marker;
    if (span.end - span.begin < 4 || !file.Read16(span.begin, marker) || marker != kMarkerSoc)
        return false;
    std::optional<Grid> grid = ReadSiz(file, span.begin + 2);
    if (!grid)
        return false;
    // Every tile needs a tile-part of at least an SOT marker segment and an SOD marker.
    constexpr std::uint64_t kSmallestTilePart = 14;
    // A tile-part numbers its tile in 16 bits, so more tiles than that can never all be present.
    if (grid->tilesAcross > 65535 || grid->tilesDown > 65535)
        return false;
    const std::uint64_t tileCount = grid->tilesAcross * grid->tilesDown;
    if (tileCount > 65535 || tileCount > (span.end - span.begin) / kSmallestTilePart)
        return false;
    // OpenJPEG keeps about a kilobyte of coding state for every tile-component: four million of
    // them would be gigabytes before the first pixel.
    constexpr std::uint64_t kMostTileComponents = std::uint64_t { 1 } << 22;
    if (tileCount * grid->stepX.size() > kMostTileComponents)
        return false;

    CodingMinimum coding;
    coding.levels.assign(grid->stepX.size(), 0xFF);
    std::uint64_t packedHeaderBytes = 0; // PPM: packet headers gathered in the main header
    bool packedHeaders = false;
    std::uint64_t at = span.begin + 2;
    for (;;) {
        std::uint32_t length;
        if (span.end - at < 4 || !file.Read16(at, marker) || (marker >> 8) != 0xFF)
            return false;
        if (marker == kMarkerSot)
            break;
        if (!file.Read16(at + 2, length) || length < 2 || length > span.end - at - 2)
            return false;
        if ((marker == kMarkerCod || marker == kMarkerCoc) && !TakeCodingStyle(file, marker, at + 4, length, coding))
            return false;
        if (marker == kMarkerPpm) {
            packedHeaders = true;
            packedHeaderBytes += length - 2;
        }
        at += 2 + length;
    }
    if (coding.layers == 0xFFFF)
        return false; // no COD: not a codestream anyone can decode

    std::vector<TileBytes> tiles(tileCount);
    while (span.end - at >= 2 && file.Read16(at, marker) && marker == kMarkerSot) {
        std::uint8_t sot[10];
        if (!file.Read(at + 2, sot, sizeof sot) || (std::uint32_t(sot[0]) << 8 | sot[1]) != 10)
            return false;
        std::uint32_t tile = std::uint32_t(sot[2]) << 8 | sot[3];
        std::uint64_t partLength
            = std::uint64_t(sot[4]) << 24 | std::uint64_t(sot[5]) << 16 | std::uint64_t(sot[6]) << 8 | sot[7];
        std::uint32_t declared = sot[9];
        if (tile >= tileCount)
            return false;
        if (partLength == 0) {
            // The last tile-part runs to the EOC marker or the end of the codestream.
            std::uint32_t closing;
            partLength = span.end - at;
            if (partLength >= kSmallestTilePart + 2 && file.Read16(span.end - 2, closing) && closing == kMarkerEoc)
                partLength -= 2;
        }
        if (partLength < kSmallestTilePart || partLength > span.end - at)
            return false;
        // Coding style markers in the tile-part header can lower the packet count of its tile.
        std::uint64_t inHeader = at + 12;
        for (;;) {
            std::uint32_t length;
            if (at + partLength - inHeader < 2 || !file.Read16(inHeader, marker) || (marker >> 8) != 0xFF)
                return false;
            if (marker == kMarkerSod)
                break;
            if (!file.Read16(inHeader + 2, length) || length < 2 || length > at + partLength - inHeader - 2)
                return false;
            if ((marker == kMarkerCod || marker == kMarkerCoc)
                && !TakeCodingStyle(file, marker, inHeader + 4, length, coding))
                return false;
            inHeader += 2 + length;
        }
        TileBytes& held = tiles[tile];
        held.bytes += partLength - kSmallestTilePart;
        ++held.parts;
        if (declared != 0)
            held.partsDeclared = declared;
        at += partLength;
    }

    // With the packet headers gathered in the main header, a tile's own bytes may be fewer than
    // its packets; only the whole codestream is held to them then.
    std::uint64_t heldInTotal = packedHeaderBytes, packetsInTotal = 0;
    for (const TileBytes& held : tiles) {
        if (held.parts == 0 || held.parts < held.partsDeclared)
            return false;
        heldInTotal += held.bytes;
    }
    for (std::uint64_t t = 0; t < tileCount; ++t) {
        const std::uint64_t room = packedHeaders ? heldInTotal - packetsInTotal : tiles[t].bytes;
        std::uint64_t packets = 0;
        for (std::size_t c = 0; c < coding.levels.size() && packets <= room; ++c)
            packets += coding.layers
                * NonEmptyResolutions(*grid, t % grid->tilesAcross, t / grid->tilesAcross, c, coding.levels[c]);
        if (packets > room)
            return false;
        packetsInTotal += packets;
    }
    return true;
}

// A component sample scaled to 0..255.
std::uint8_t Sample(const opj_image_comp_t& c, std::size_t i)
{
    std::int64_t v = c.data[i];
    if (c.sgnd)
        v += std::int64_t(1) << (c.prec - 1);
    if (c.prec > 8)
        v >>= c.prec - 8;
    else if (c.prec < 8)
        v = v * 255 / ((std::int64_t(1) << c.prec) - 1);
    return static_cast<std::uint8_t>(v < 0 ? 0 : v > 255 ? 255 : v);
}

} // namespace

HGLOBAL ReadJpeg2000File(const std::string& path)
{
    OPJ_CODEC_FORMAT format;
    {
        // Checked before OpenJPEG reads the header, which already sets aside memory per tile.
        std::unique_ptr<std::FILE, int (*)(std::FILE*)> file(std::fopen(path.c_str(), "rb"), std::fclose);
        if (!file)
            return nullptr;
        FileBytes bytes(file.get());
        OPJ_CODEC_FORMAT detected;
        if (!DetectCodec(bytes, detected))
            return nullptr;
        std::optional<Span> codestream
            = detected == OPJ_CODEC_JP2 ? FindCodestreamBox(bytes) : Span { 0, bytes.Size() };
        if (!codestream || !TilesCoverPicture(bytes, *codestream))
            return nullptr;
        format = detected;
    }
    std::unique_ptr<opj_codec_t, CodecDeleter> codec(opj_create_decompress(format));
    std::unique_ptr<opj_stream_t, StreamDeleter> stream(opj_stream_create_default_file_stream(path.c_str(), OPJ_TRUE));
    if (!codec || !stream)
        return nullptr;
    opj_set_info_handler(codec.get(), Quiet, nullptr);
    opj_set_warning_handler(codec.get(), Quiet, nullptr);
    opj_set_error_handler(codec.get(), Quiet, nullptr);
    opj_dparameters_t parameters;
    opj_set_default_decoder_parameters(&parameters);
    if (!opj_setup_decoder(codec.get(), &parameters) || !opj_decoder_set_strict_mode(codec.get(), OPJ_TRUE))
        return nullptr;

    opj_image_t* raw = nullptr;
    if (!opj_read_header(stream.get(), codec.get(), &raw))
        return nullptr;
    std::unique_ptr<opj_image_t, ImageDeleter> image(raw);
    std::int64_t width = std::int64_t(image->x1) - image->x0, height = std::int64_t(image->y1) - image->y0;
    if (width <= 0 || height <= 0 || width * height > kMaxPicturePixels || image->numcomps == 0)
        return nullptr;
    if (!opj_decode(codec.get(), stream.get(), image.get()) || !opj_end_decompress(codec.get(), stream.get()))
        return nullptr;

    int components = image->numcomps >= 3 ? 3 : 1;
    for (int c = 0; c < components; ++c) {
        const opj_image_comp_t& comp = image->comps[c];
        // Subsampled components are not supported: every component must cover the whole grid.
        if (!comp.data || comp.w != static_cast<OPJ_UINT32>(width) || comp.h != static_cast<OPJ_UINT32>(height)
            || comp.prec == 0 || comp.prec > 31)
            return nullptr;
    }
    int depth = components == 3 ? 24 : 8;
    HGLOBAL dib = CreateDib(static_cast<int>(width), static_cast<int>(height), depth);
    GlobalLockGuard lock(dib);
    if (!lock) {
        GlobalFree(dib);
        return nullptr;
    }
    void* header = lock.data();
    if (depth == 8) {
        auto* table = reinterpret_cast<RGBQUAD*>(lock.bytes() + sizeof(BITMAPINFOHEADER));
        for (int i = 0; i < 256; ++i)
            table[i] = RGBQUAD { static_cast<BYTE>(i), static_cast<BYTE>(i), static_cast<BYTE>(i), 0 };
    }
    for (int y = 0; y < height; ++y) {
        std::uint8_t* row = DibPixelAddress(header, 0, y);
        std::size_t base = static_cast<std::size_t>(y) * width;
        for (int x = 0; x < width; ++x) {
            if (depth == 8) {
                row[x] = Sample(image->comps[0], base + x);
            } else {
                row[x * 3] = Sample(image->comps[2], base + x);
                row[x * 3 + 1] = Sample(image->comps[1], base + x);
                row[x * 3 + 2] = Sample(image->comps[0], base + x);
            }
        }
    }
    return dib;
}

} // namespace app

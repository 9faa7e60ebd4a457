// Paint Shop Pro picture files: the block walk, the records and the channel data, decoded for
// both programs, each of which builds its own layered picture from them.
#pragma once

#include "platform/codecdib.h"

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace platform {

// Little-endian reads inside [position, end) of the file's bytes; every read that would pass the
// end fails.
struct PspCursor {
    const std::uint8_t* data = nullptr;
    std::size_t position = 0;
    std::size_t end = 0;

    std::size_t Left() const { return end - position; }
    bool Seek(std::size_t offset)
    {
        if (offset > end)
            return false;
        position = offset;
        return true;
    }
    bool Skip(std::uint64_t count) { return count <= Left() && Seek(position + std::size_t(count)); }
    bool Read(void* out, std::size_t count);
    template <typename T> bool Get(T& value) { return Read(&value, sizeof value); }
    // The part [position, position + length) as a cursor of its own; empty when it passes the end.
    std::optional<PspCursor> Part(std::uint64_t length) const;
};

enum PspBlockId : std::uint16_t {
    kPspAttributes = 0,
    kPspCreator = 1,
    kPspPalette = 2,
    kPspLayerBank = 3,
    kPspLayer = 4,
    kPspChannel = 5,
    kPspAlphaBank = 7,
    kPspAlphaChannel = 8,
    kPspComposite = 9,
    kPspTube = 11,
    kPspCompositeBank = 16,
    kPspCompositeAttributes = 17,
    kPspJpeg = 18,
};

enum PspCompression : std::uint16_t { kPspCompressNone = 0, kPspCompressRle = 1, kPspCompressDeflate = 2 };

struct PspRect {
    std::int32_t left = 0, top = 0, right = 0, bottom = 0;
    std::int64_t Width() const { return std::int64_t(right) - left; }
    std::int64_t Height() const { return std::int64_t(bottom) - top; }
};

struct PspAttributes {
    std::int32_t width = 0, height = 0;
    double resolution = 0; // per inch: a per-centimetre value is converted
    PspCompression compression = kPspCompressNone;
    std::uint16_t depth = 0; // 8 or 24
    bool grey = false;
};

struct PspChannel {
    std::uint32_t compressedLength = 0, uncompressedLength = 0;
    std::uint16_t bitmapType = 0; // 0 image, 1 transparency mask, 2 user mask
    std::uint16_t channelType = 0; // 0 composite, 1 red, 2 green, 3 blue
    PspCursor data; // the compressed bytes
    bool dataComplete = false; // false when the compressed length passes the channel's block
};

struct PspLayerRecord {
    std::string name;
    std::uint8_t type = 0;
    bool raster = false; // the layer type a reader draws
    PspRect imageRect, savedRect, maskRect, savedMaskRect;
    std::uint8_t opacity = 255, blend = 0, visible = 1, protectedAlpha = 0;
    std::uint16_t bitmapCount = 0, channelCount = 0;
    std::vector<PspChannel> channels;
};

struct PspAlphaRecord {
    std::string name;
    PspRect imageRect, savedRect;
    std::vector<PspChannel> channels;
};

// Creator texts: title, artist, copyright and description when present.
struct PspCreator {
    std::optional<std::string> title, artist, copyright, description;
    // Each present text and a line feed, the copyright after "Copyright ".
    std::string Comment() const;
};

struct PspTube {
    std::int32_t step = 0, columns = 0, rows = 0, cells = 0, placement = 0, selection = 0;
};

// How a picture tube's cells are laid out and picked, as brush tools read it.
struct BrushPipeParameters {
    std::int32_t step = 100;
    std::int32_t cellCount = 1;
    std::int32_t dimensions = 1;
    std::int32_t columns = 1;
    std::int32_t rows = 1;
    std::int32_t cellWidth = 1;
    std::int32_t cellHeight = 1;
    std::string placement = "constant";
    std::int32_t rank[4] = { 1, 0, 0, 0 };
    std::string selection[4] = { "random", "random", "random", "random" };
};
// The parameters of a tube over a picture of the size (a tube without columns or rows is one
// cell across that side).
BrushPipeParameters TubeBrushPipeParameters(const PspTube& tube, int width, int height);
// "ncells:%d cellwidth:%d cellheight:%d step:%d dim:%d cols:%d rows:%d placement:%s" and, for each
// dimension i (at most 4), " rank%d:%d" and " sel%d:%s".
std::string BrushPipeText(const BrushPipeParameters& parameters);

// What a program makes of the blocks; each call returns false to refuse the file.
class PspVisitor {
public:
    virtual ~PspVisitor() = default;
    virtual bool Attributes(const PspAttributes& attributes) = 0;
    virtual bool Palette(const std::vector<std::uint8_t>& rgb) = 0; // red, green, blue per entry, at most 256
    // Whether layer banks are still wanted (not after a composite was taken).
    virtual bool WantsLayers() = 0;
    // A raster layer with its channels; other layer types are passed over without a call.
    virtual bool Layer(const PspLayerRecord& layer) = 0;
    // Whether the layer bank added anything; an empty bank refuses the file when this is false.
    virtual bool EmptyLayerBankAllowed() { return false; }
    virtual bool WantsAlphaChannels() { return false; }
    virtual bool AlphaChannel(const PspAlphaRecord& alpha) { return (void)alpha, true; }
    virtual bool WantsCreator() = 0;
    virtual bool Creator(const PspCreator& creator) = 0;
    virtual bool WantsTube() = 0;
    virtual bool Tube(const PspTube& tube) = 0;
    // The bytes of a full composite stored as JPEG.
    virtual bool JpegComposite(const std::uint8_t* bytes, std::size_t size) = 0;
};

struct PspLimits {
    std::int64_t maxSide = 1 << 17;
    std::int64_t maxPixels = kMaxPicturePixels;
};

// Walks the file's blocks (the attributes first and only once) and hands them to the visitor.
// False for a wrong signature, a major version below 3, a bad block, a record cut short or a
// visitor's refusal.
bool WalkPspFile(const std::uint8_t* data, std::size_t size, PspVisitor& visitor, const PspLimits& limits = {});

// Decodes a channel of width x height samples into every `step`th byte of `out` from
// `out[offset]`. Plain rows are padded to 4 bytes in the file. False when the data does not
// hold the samples.
bool DecodePspChannel(
    const PspChannel& channel, PspCompression compression, int width, int height, std::uint8_t* out, int step);

// Whether `pixels` samples could come from a channel of `compressedBytes` bytes at all, so that a
// lying rectangle takes no memory.
bool PspChannelCanHold(std::int64_t pixels, std::size_t compressedBytes, PspCompression compression);

} // namespace platform

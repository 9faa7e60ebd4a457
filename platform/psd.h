// Photoshop PSD files: the sections, the layer records and the channel data, decoded from the
// file's bytes for both programs, each of which draws its own picture from them.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace platform {

// Big-endian reads inside [data, data + size); every read that would pass the end fails and
// leaves the position where it was.
class PsdCursor {
public:
    PsdCursor() = default;
    PsdCursor(const std::uint8_t* data, std::size_t size)
        : data_(data), size_(size)
    {
    }

    std::size_t Size() const { return size_; }
    std::size_t Position() const { return position_; }
    std::size_t Left() const { return size_ - position_; }
    bool AtEnd() const { return position_ >= size_; }
    const std::uint8_t* Here() const { return data_ + position_; }

    bool Read(void* out, std::size_t count);
    bool Skip(std::uint64_t count);
    bool ReadU8(std::uint8_t& value) { return Read(&value, 1); }
    bool ReadU16(std::uint16_t& value);
    bool Read16(std::int16_t& value);
    bool Read32(std::int32_t& value);
    bool ReadU32(std::uint32_t& value);
    // The next `count` bytes as a cursor of their own, stepped over here.
    bool Take(std::uint64_t count, PsdCursor& part);

private:
    const std::uint8_t* data_ = nullptr;
    std::size_t size_ = 0;
    std::size_t position_ = 0;
};

enum PsdColorMode : int {
    kPsdModeBitmap = 0,
    kPsdModeGrey = 1,
    kPsdModeIndexed = 2,
    kPsdModeRgb = 3,
    kPsdModeCmyk = 4,
    kPsdModeMultichannel = 7,
    kPsdModeDuotone = 8,
    kPsdModeLab = 9,
};

struct PsdFileHeader {
    std::int16_t version = 0;
    bool reservedZero = false;
    std::int16_t channels = 0;
    std::int32_t rows = 0;
    std::int32_t columns = 0;
    std::int16_t depth = 0;
    std::int16_t mode = 0;
};

// Where the file's sections lie. The image data is everything after the layer section.
struct PsdSections {
    PsdFileHeader header;
    PsdCursor colorModeData;
    PsdCursor resources;
    PsdCursor layers;
    PsdCursor imageData;
};

enum class PsdSplit { kOk, kBadHeader, kBadColorModeData, kBadResources, kBadLayerSection };

// Splits the file at its section lengths. The header needs the "8BPS" signature and version 1;
// a negative colour mode length stands for none, a negative or overlong other length fails.
PsdSplit SplitPsdFile(const std::uint8_t* data, std::size_t size, PsdSections& sections);

// One resource of the resources section.
struct PsdResource {
    std::uint16_t id = 0;
    PsdCursor content;
};
// The resources, each as its signature, id, padded counted name, size and content padded to an
// even size, until fewer than two bytes are left. False for a resource that passes the section.
bool ReadPsdResources(PsdCursor section, std::vector<PsdResource>& resources);

struct PsdLayerChannel {
    std::int16_t id = 0; // -1 transparency, -2 layer mask, 0 upward colour
    PsdCursor data; // its compression and its rows
};

struct PsdLayerRecord {
    std::int32_t top = 0, left = 0, bottom = 0, right = 0;
    std::vector<PsdLayerChannel> channels;
    char blendKey[4] = {};
    std::uint8_t opacity = 255;
    std::uint8_t clipping = 0;
    std::uint8_t flags = 0; // bit 0 transparency protected, bit 1 hidden
    bool hasMask = false;
    std::int32_t maskTop = 0, maskLeft = 0, maskBottom = 0, maskRight = 0;
    std::string name;

    std::int64_t Width() const { return std::int64_t(right) - left; }
    std::int64_t Height() const { return std::int64_t(bottom) - top; }
    std::int64_t MaskWidth() const { return std::int64_t(maskRight) - maskLeft; }
    std::int64_t MaskHeight() const { return std::int64_t(maskBottom) - maskTop; }
};

struct PsdLayerInfo {
    std::int16_t storedCount = 0; // negative: the merged image's first extra channel is its transparency
    std::vector<PsdLayerRecord> layers;
    bool fillsSection = false; // no global mask information follows
};

// The layer records and where each channel's data lies. False for a truncated or lying section,
// more layers or channels a layer than the limits, or a blend signature other than "8BIM".
bool ReadPsdLayerInfo(PsdCursor section, int maxLayers, int maxChannels, PsdLayerInfo& info);

// PackBits into exactly `size` bytes: a count n of 0 to 127 copies n + 1 bytes, -1 to -127
// repeats the next byte 1 - n times, -128 adds nothing. Nothing is written past the end; literal
// bytes beyond it are stepped over. False when the data ends first.
bool UnpackPsdBits(PsdCursor& in, std::uint8_t* out, std::size_t size);

// One layer channel (its 2-byte compression, then raw rows or row counts and PackBits) into
// width x height bytes; with 16-bit samples each value is the sample's high byte. False for a
// compression other than 0 or 1 or data that ends before its pixels.
bool DecodePsdLayerChannel(PsdCursor data, int width, int height, int depth, std::uint8_t* out);

enum class PsdPlanes { kOk, kShort, kBad };
// The first `planes` planes of the image data (after its compression word), each `rows` rows of
// `rowBytes` bytes, one after the other into `out`. Raw data: kShort when the file holds less.
// Run-length data: the row counts of all `channels` come first; with `seekByRowCounts` each plane
// starts where its counts put it, else the planes follow each other in the packed data.
PsdPlanes DecodePsdPlanes(PsdCursor in, int compression, int channels, int planes, std::int64_t rows,
    std::int64_t rowBytes, bool seekByRowCounts, std::vector<std::uint8_t>& out);

} // namespace platform

// Reading the orientation and the resolution out of an Exif segment. The segment comes from any file, so each read
// is held to the payload's own size.
#include "platform/exif.h"

#include <cstring>

namespace platform {

namespace {

constexpr std::uint8_t kExifSignature[6] = { 'E', 'x', 'i', 'f', 0, 0 };
constexpr std::uint16_t kOrientationTag = 0x0112;
constexpr std::uint16_t kXResolutionTag = 0x011A;
constexpr std::uint16_t kYResolutionTag = 0x011B;
constexpr std::uint16_t kResolutionUnitTag = 0x0128;
constexpr std::uint16_t kTypeShort = 3;
constexpr std::uint16_t kTypeRational = 5;
constexpr int kUnitInch = 2;
constexpr int kUnitCentimetre = 3;
constexpr std::size_t kEntryBytes = 12;

// The TIFF structure after the signature, read in its own byte order.
class TiffBytes {
public:
    TiffBytes(const std::uint8_t* data, std::size_t size, bool bigEndian)
        : data_(data)
        , size_(size)
        , bigEndian_(bigEndian)
    {
    }
    bool Has(std::size_t offset, std::size_t count) const { return offset <= size_ && count <= size_ - offset; }
    std::uint16_t U16(std::size_t offset) const
    {
        const std::uint8_t* p = data_ + offset;
        return bigEndian_ ? std::uint16_t(p[0] << 8 | p[1]) : std::uint16_t(p[1] << 8 | p[0]);
    }
    std::uint32_t U32(std::size_t offset) const
    {
        const std::uint32_t high = U16(offset), low = U16(offset + 2);
        return bigEndian_ ? high << 16 | low : low << 16 | high;
    }

private:
    const std::uint8_t* data_;
    std::size_t size_;
    bool bigEndian_;
};

// Calls `use` with the byte reader and each entry's offset in the first directory, until it
// returns true. False when the payload is no Exif segment.
template <typename Use> bool ForEachEntry(const std::uint8_t* payload, std::size_t size, Use use)
{
    if (!payload || size < sizeof kExifSignature + 8
        || std::memcmp(payload, kExifSignature, sizeof kExifSignature) != 0)
        return false;
    const std::uint8_t* tiff = payload + sizeof kExifSignature;
    const std::size_t tiffSize = size - sizeof kExifSignature;
    bool bigEndian = false;
    if (tiff[0] == 'M' && tiff[1] == 'M')
        bigEndian = true;
    else if (!(tiff[0] == 'I' && tiff[1] == 'I'))
        return false;
    const TiffBytes bytes(tiff, tiffSize, bigEndian);
    if (bytes.U16(2) != 42)
        return false;
    const std::size_t directory = bytes.U32(4);
    if (!bytes.Has(directory, 2))
        return false;
    const std::size_t entries = bytes.U16(directory);
    for (std::size_t i = 0; i < entries; ++i) {
        const std::size_t entry = directory + 2 + i * kEntryBytes;
        if (!bytes.Has(entry, kEntryBytes))
            break;
        if (use(bytes, entry))
            break;
    }
    return true;
}

} // namespace

int ExifOrientation(const std::uint8_t* payload, std::size_t size)
{
    int orientation = kOrientationUpright;
    ForEachEntry(payload, size, [&](const TiffBytes& bytes, std::size_t entry) {
        if (bytes.U16(entry) != kOrientationTag)
            return false;
        // A short held in the entry's value field; any other form is no orientation.
        if (bytes.U16(entry + 2) == kTypeShort && bytes.U32(entry + 4) == 1) {
            const int value = bytes.U16(entry + 8);
            if (value >= 1 && value <= kOrientationCount)
                orientation = value;
        }
        return true;
    });
    return orientation;
}

bool ExifDotsPerInch(const std::uint8_t* payload, std::size_t size, double& x, double& y)
{
    double values[2] = { 0, 0 };
    int unit = kUnitInch;
    ForEachEntry(payload, size, [&](const TiffBytes& bytes, std::size_t entry) {
        const std::uint16_t tag = bytes.U16(entry), type = bytes.U16(entry + 2);
        const bool one = bytes.U32(entry + 4) == 1;
        if ((tag == kXResolutionTag || tag == kYResolutionTag) && type == kTypeRational && one) {
            // A rational lies at the offset the entry holds: numerator, then denominator.
            const std::size_t at = bytes.U32(entry + 8);
            if (bytes.Has(at, 8) && bytes.U32(at + 4) != 0)
                values[tag == kXResolutionTag ? 0 : 1] = double(bytes.U32(at)) / bytes.U32(at + 4);
        } else if (tag == kResolutionUnitTag && type == kTypeShort && one) {
            unit = bytes.U16(entry + 8);
        }
        return false;
    });
    if (values[0] <= 0 || values[1] <= 0 || (unit != kUnitInch && unit != kUnitCentimetre))
        return false;
    const double scale = unit == kUnitCentimetre ? 2.54 : 1.0;
    x = values[0] * scale;
    y = values[1] * scale;
    return true;
}

} // namespace platform

// Reading the orientation out of an Exif segment. The segment comes from any file, so each read
// is held to the payload's own size.
#include "platform/exif.h"

#include <cstring>

namespace platform {

namespace {

constexpr std::uint8_t kExifSignature[6] = { 'E', 'x', 'i', 'f', 0, 0 };
constexpr std::uint16_t kOrientationTag = 0x0112;
constexpr std::uint16_t kTypeShort = 3;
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

} // namespace

int ExifOrientation(const std::uint8_t* payload, std::size_t size)
{
    if (!payload || size < sizeof kExifSignature + 8
        || std::memcmp(payload, kExifSignature, sizeof kExifSignature) != 0)
        return kOrientationUpright;
    const std::uint8_t* tiff = payload + sizeof kExifSignature;
    const std::size_t tiffSize = size - sizeof kExifSignature;
    bool bigEndian = false;
    if (tiff[0] == 'M' && tiff[1] == 'M')
        bigEndian = true;
    else if (!(tiff[0] == 'I' && tiff[1] == 'I'))
        return kOrientationUpright;
    const TiffBytes bytes(tiff, tiffSize, bigEndian);
    if (bytes.U16(2) != 42)
        return kOrientationUpright;
    const std::size_t directory = bytes.U32(4);
    if (!bytes.Has(directory, 2))
        return kOrientationUpright;
    const std::size_t entries = bytes.U16(directory);
    for (std::size_t i = 0; i < entries; ++i) {
        const std::size_t entry = directory + 2 + i * kEntryBytes;
        if (!bytes.Has(entry, kEntryBytes))
            break;
        if (bytes.U16(entry) != kOrientationTag)
            continue;
        // A short held in the entry's value field; any other form is no orientation.
        if (bytes.U16(entry + 2) != kTypeShort || bytes.U32(entry + 4) != 1)
            return kOrientationUpright;
        const int value = bytes.U16(entry + 8);
        return value >= 1 && value <= kOrientationCount ? value : kOrientationUpright;
    }
    return kOrientationUpright;
}

} // namespace platform

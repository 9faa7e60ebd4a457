// The editor's own image record on the clipboard, written and read through the archive.
#include "engine/document/ClipboardRecord.h"

#include "engine/core/Dib.h"
#include "engine/core/DibImage.h"
#include "platform/archive.h"
#include "platform/codecdib.h"

#include <cstdlib>
#include <cstring>

namespace engine {

namespace {

std::uint32_t readU32(std::span<const std::uint8_t> bytes, std::size_t at)
{
    std::uint32_t v = 0;
    for (int i = 3; i >= 0; --i)
        v = (v << 8) | bytes[at + static_cast<std::size_t>(i)];
    return v;
}

// The pixel count the record's picture header claims, looked at before anything is read into
// memory; -1 when there is no whole header to look at.
std::int64_t claimedPixels(std::span<const std::uint8_t> bytes)
{
    // The stored form starts with the DIB's size, or with the version mark 4 and then the size.
    if (bytes.size() < 8)
        return -1;
    const std::size_t header = readU32(bytes, 0) == 4 ? 8 : 4;
    if (bytes.size() < header + sizeof(platform::BITMAPCOREHEADER))
        return -1;
    const std::uint32_t headerSize = readU32(bytes, header);
    const std::size_t need = headerSize == sizeof(platform::BITMAPCOREHEADER) ? headerSize
                                                                              : sizeof(platform::BITMAPINFOHEADER);
    if (bytes.size() - header < need)
        return -1;
    const std::uint8_t* h = bytes.data() + header;
    return std::llabs(static_cast<long long>(DibWidth(h))) * std::llabs(static_cast<long long>(DibHeight(h)));
}

} // namespace

std::vector<std::uint8_t> StoreClipboardRecord(CDibImage& image)
{
    std::vector<std::uint8_t> bytes;
    platform::CArchive ar(bytes);
    image.Serialize(ar);
    return bytes;
}

ClipboardRecordResult LoadClipboardRecord(std::span<const std::uint8_t> bytes, CImageDoc* document)
{
    ClipboardRecordResult result;
    const std::int64_t pixels = claimedPixels(bytes);
    if (pixels < 0) {
        result.error = ClipboardRecordError::damaged;
        return result;
    }
    if (pixels > platform::kMaxPicturePixels) {
        result.error = ClipboardRecordError::tooLarge;
        return result;
    }
    auto image = std::make_unique<CDibImage>();
    try {
        platform::CArchive ar(bytes);
        image->Serialize(ar);
    } catch (const platform::ArchiveException&) {
        result.error = ClipboardRecordError::damaged;
        return result;
    }
    if (!image->HasDib()) {
        result.error = ClipboardRecordError::damaged;
        return result;
    }
    if (!image->PixelsAddressable() || (image->bitsPerPixel != 8 && image->bitsPerPixel != 24)) {
        result.error = ClipboardRecordError::unsupported;
        return result;
    }
    image->document = document;
    result.image = std::move(image);
    return result;
}

} // namespace engine

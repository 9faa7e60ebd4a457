// PNG files. Chunk checksums are made right before reading, so that mutations reach the chunk
// parsers instead of stopping at the checksum.
#include "FuzzInput.h"

#include "app/document/CImageDoc.h"
#include "app/image/CDibImage.h"
#include "app/imagefiles/PngFile.h"

#include <zlib.h>

#include <memory>
#include <vector>

namespace {

void FixChunkChecksums(std::vector<std::uint8_t>& bytes)
{
    std::size_t at = 8;
    while (at + 12 <= bytes.size()) {
        const std::size_t length = std::size_t { bytes[at] } << 24 | std::size_t { bytes[at + 1] } << 16
            | std::size_t { bytes[at + 2] } << 8 | bytes[at + 3];
        if (length > bytes.size() - at - 12)
            break;
        const uLong crc = crc32(0, bytes.data() + at + 4, static_cast<uInt>(length + 4));
        std::uint8_t* out = bytes.data() + at + 8 + length;
        out[0] = static_cast<std::uint8_t>(crc >> 24);
        out[1] = static_cast<std::uint8_t>(crc >> 16);
        out[2] = static_cast<std::uint8_t>(crc >> 8);
        out[3] = static_cast<std::uint8_t>(crc);
        at += length + 12;
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    std::vector<std::uint8_t> bytes(data, data + size);
    FixChunkChecksums(bytes);
    int interlaced = 0, depth = 0;
    platform::COLORREF transparentColour = 0;
    app::CImageDoc document;
    std::unique_ptr<app::CDibImage> picture(app::ReadPngFile(
        fuzz::InputPath(bytes.data(), bytes.size()), &interlaced, &transparentColour, &depth, &document));
    if (picture)
        app::FreeDibImageChain(picture->GetNextPage());
    return 0;
}

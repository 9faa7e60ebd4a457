// The engine's camera raw driver: the shared decoder's rows of red, green and blue turned into a
// 24-bit image.
#include "engine/core/RawFile.h"

#include "engine/core/DibImage.h"
#include "engine/core/JpegFile.h"
#include "engine/core/Services.h"
#include "platform/codecdib.h"

#include <memory>
#include <mutex>

namespace engine {

namespace {

// An embedded JPEG thumbnail is decoded while no other thumbnail decode runs.
HGLOBAL DecodeThumbnailJpeg(const std::uint8_t* bytes, std::size_t size)
{
    std::lock_guard guard(ThumbnailCriticalSection());
    return DecodeJpegMemory(bytes, size);
}

// Rows of red, green, blue bytes into a new 24-bit DIB (blue first); null without memory.
HGLOBAL DibFromRows(HGLOBAL block, int width, int height)
{
    platform::GlobalLockGuard rowsLock(block);
    if (!rowsLock || platform::GlobalSize(block) < std::size_t(width) * std::size_t(height) * 3)
        return nullptr;
    HGLOBAL dib = platform::NewCodecDib(width, height, 24, false);
    if (!dib)
        return nullptr;
    platform::GlobalLockGuard lock(dib);
    if (!lock) {
        platform::GlobalFree(dib);
        return nullptr;
    }
    const auto* rows = static_cast<const std::uint8_t*>(rowsLock.data());
    for (int y = 0; y < height; ++y) {
        const std::uint8_t* in = rows + std::size_t(y) * std::size_t(width) * 3;
        std::uint8_t* out = platform::CodecDibRow(lock.data(), y);
        for (int x = 0; x < width; ++x, in += 3, out += 3) {
            out[0] = in[2];
            out[1] = in[1];
            out[2] = in[0];
        }
    }
    return dib;
}

} // namespace

CDibImage* LoadRawImage(RawDecoderObject& decoder, const std::string& path)
{
    decoder.thumbnailRun = false;
    HGLOBAL block = platform::DecodeRawFile(decoder, path, DecodeThumbnailJpeg);
    if (!block)
        return nullptr;
    HGLOBAL dib = DibFromRows(block, decoder.outputWidth, decoder.outputHeight);
    platform::GlobalFree(block);
    if (!dib)
        return nullptr;
    auto image = std::make_unique<CDibImage>();
    if (!image->Attach(dib)) {
        platform::GlobalFree(dib);
        return nullptr;
    }
    return image.release();
}

} // namespace engine
